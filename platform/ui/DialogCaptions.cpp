// Dialog captions per language and file-filter conversion.
#include "platform/ui/DialogCaptions.h"

#include <QFileInfo>
#include <QStringList>

namespace ui {

namespace {

// Looks captions up in fixed tables and rewrites file names and file-dialog filters. The title and
// button functions take the row for their enum value, and the language number picks the text in
// it: 2 gives index 1, 3 gives index 2, and any other number gives index 0, Portuguese. The filter
// and extension conversions are plain string work that uses neither the tables nor the language.
int column(int language) { return language == 2 || language == 3 ? language - 1 : 0; }

struct Captions {
    const char* texts[3];
}; // Portuguese, Spanish, English

// Portuguese keeps the platform's English captions where the original translation had none; the
// Spanish column is complete.
Captions titleCaptions(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning: return {{"Advertência", "Advertencia", "Warning"}};
    case MsgDlgType::Error: return {{"Erro", "Error", "Error"}};
    case MsgDlgType::Information: return {{"Informação", "Información", "Information"}};
    case MsgDlgType::Confirmation: return {{"Confirmação", "Confirmación", "Confirm"}};
    case MsgDlgType::Custom: return {{"", "", ""}};
    }
    // The switch names each enumerator, so this is reached only by a number outside the enum,
    // which reads as an empty title.
    return {{"", "", ""}};
}

Captions buttonCaptions(MsgDlgBtn button)
{
    switch (button) {
    case MsgDlgBtn::Yes: return {{"&Sim", "&Sí", "&Yes"}};
    case MsgDlgBtn::No: return {{"&Não", "&No", "&No"}};
    case MsgDlgBtn::OK: return {{"OK", "OK", "OK"}};
    case MsgDlgBtn::Cancel: return {{"Cancela", "Cancela", "Cancel"}};
    case MsgDlgBtn::Abort: return {{"&Aborta", "&Aborta", "&Abort"}};
    case MsgDlgBtn::Retry: return {{"&Retry", "&Reintenta", "&Retry"}};
    case MsgDlgBtn::Ignore: return {{"&Ignore", "&Ignora", "&Ignore"}};
    case MsgDlgBtn::All: return {{"&All", "&Todos", "&All"}};
    case MsgDlgBtn::NoToAll: return {{"N&o to All", "N&o a todos", "N&o to All"}};
    case MsgDlgBtn::YesToAll: return {{"Yes to &All", "Sí a &todos", "Yes to &All"}};
    case MsgDlgBtn::Help: return {{"&Help", "&Ayuda", "&Help"}};
    }
    return {{"", "", ""}};
}

} // namespace

QString dialogTitle(MsgDlgType type, int language)
{
    return QString::fromUtf8(titleCaptions(type).texts[column(language)]);
}

QString buttonCaption(MsgDlgBtn button, int language)
{
    return QString::fromUtf8(buttonCaptions(button).texts[column(language)]);
}

QString qtFileFilter(const QString& originalFilter)
{
    if (originalFilter.isEmpty())
        return {};
    const QStringList parts = originalFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Names and patterns alternate, hence the step of two; a last name without patterns gets "*".
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        const QString patterns = i + 1 < parts.size() ? parts[i + 1] : QStringLiteral("*");
        QStringList globs;
        for (const QString& raw : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString glob = raw.trimmed();
            if (!globs.contains(glob))
                globs << glob;
            // "*.XLS;*.xls" gives two globs, not four: the first adds itself and its lower-case
            // form, and the second finds both already listed.
            if (!globs.contains(glob.toLower()))
                globs << glob.toLower();
        }
        // Qt reads the patterns from the parentheses of the name, so the name's own pattern text
        // is replaced by the real one.
        const qsizetype paren = name.indexOf(QLatin1Char('('));
        if (paren >= 0)
            name = name.left(paren).trimmed();
        // Both values go in through one arg call, so a "%2" inside a name is not substituted a
        // second time.
        filters << QStringLiteral("%1 (%2)").arg(name, globs.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

QString withDefaultExtension(const QString& fileName, const QString& defaultExt)
{
    // The suffix is what follows the last dot: "report" gains the extension, while "report.v2"
    // counts as having one and stays as typed.
    if (fileName.isEmpty() || defaultExt.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + QLatin1Char('.') + defaultExt;
}

} // namespace ui
