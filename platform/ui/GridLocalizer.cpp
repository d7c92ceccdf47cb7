// Loading the grid layer's translation file.
#include "platform/ui/GridLocalizer.h"

#include <QFile>

#include "platform/core/Errors.h"

namespace ui {

namespace {
// Scans left to right and consumes each escape as a pair, so an escaped backslash followed by "n"
// gives a backslash and an "n", not a line break. Unknown escapes and a lone backslash at the end
// stay as they are.
QString unescape(const QString& raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == QLatin1Char('\\') && i + 1 < raw.size()) {
            const QChar next = raw[i + 1];
            if (next == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (next == QLatin1Char('\\')) {
                out += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        out += raw[i];
    }
    return out;
}
} // namespace

void GridLocalizer::LoadFromFile(const QString& path)
{
    // Cleared before opening, so that a failed read leaves nothing loaded. A successful load is
    // inactive too: `setActive(true)` has to follow it.
    m_languages.clear();
    m_active = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw core::Error("Não foi possível ler o arquivo de tradução \"" + path.toStdString() + "\"",
                          file.errorString().toStdString());
    const QString content = QString::fromUtf8(file.readAll());
    // `readAll` does not report a failure itself, so the error is checked before any line is
    // parsed.
    if (file.error() != QFileDevice::NoError)
        throw core::Error("Não foi possível ler o arquivo de tradução \"" + path.toStdString() + "\"",
                          file.errorString().toStdString());
    for (QString line : content.split(QLatin1Char('\n'))) {
        // Also strips the carriage return of Windows line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            m_languages.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || m_languages.empty())
            continue;
        // Only the first "=" splits, so values may contain more. Trimming comes before unescaping,
        // which keeps line breaks written as "\n" at either end of a value. A repeated key
        // replaces the earlier text.
        m_languages.back().texts.insert(line.left(eq).trimmed(), unescape(line.mid(eq + 1).trimmed()));
    }
}

QStringList GridLocalizer::languageNames() const
{
    QStringList names;
    for (const LanguageTexts& language : m_languages)
        names << language.name;
    return names;
}

QString GridLocalizer::text(const QString& id, const QString& builtIn) const
{
    // `setLanguageIndex` takes any number, so the range is checked here at each lookup.
    if (!m_active || m_index < 0 || m_index >= LanguageCount())
        return builtIn;
    const auto& texts = m_languages[static_cast<size_t>(m_index)].texts;
    const auto found = texts.find(id);
    return found == texts.end() ? builtIn : found.value();
}

} // namespace ui
