// The data folder's lock refusal in the languages of the library.
#include "platform/ui/LockRefusalText.h"

#include <optional>
#include <string>

#include "platform/db/LockRefusal.h"

namespace ui {

namespace {

struct Sentences {
    const char* written; // the folder written by another session, up to the file
    const char* closing;
    const char* closingSession; // another session folding the WAL as it closes, up to the file
};

// Spanish and English; Portuguese is the data-access layer's own.
constexpr Sentences spanish{"La carpeta de datos está siendo grabada por otra sesión",
                            ": inténtelo de nuevo en unos instantes.", "Otra sesión está cerrando la base de datos"};
constexpr Sentences english{"The data folder is being written by another session", ": try again in a moment.",
                            "Another session is closing the database"};

// `text` with each closing session's message it holds said with `s`.
std::string withClosingSessionIn(const std::string& text, const Sentences& s)
{
    std::string said;
    std::size_t from = 0;
    while (const std::optional<db::ClosingSessionFound> found = db::findClosingSessionIn(text.substr(from))) {
        said += text.substr(from, found->start) + s.closingSession;
        if (!found->file.empty())
            said += " (" + found->file + ")";
        said += s.closing;
        from += found->start + found->length;
    }
    return said + text.substr(from);
}

} // namespace

QString lockRefusalMessage(const db::LockRefusal& refusal, int language)
{
    if (language != 2 && language != 3)
        return QString::fromStdString(refusal.message());
    const Sentences& s = language == 2 ? spanish : english;
    QString text = QString::fromUtf8(s.written);
    if (!refusal.file().empty())
        text += QStringLiteral(" (") + QString::fromStdString(refusal.file()) + QLatin1Char(')');
    return text + QString::fromUtf8(s.closing);
}

QString withLockRefusalIn(const QString& text, int language)
{
    if (language != 2 && language != 3)
        return text;
    const std::string utf8 = text.toStdString();
    std::string said;
    std::size_t from = 0;
    while (const std::optional<db::LockRefusal::Found> found = db::LockRefusal::findIn(utf8.substr(from))) {
        const std::size_t start = from + found->start;
        said += utf8.substr(from, start - from);
        // Only the message itself: SQLite's words belong to the technical text.
        if (utf8.compare(start, found->length, found->refusal.message()) == 0)
            said += lockRefusalMessage(found->refusal, language).toStdString();
        else
            said += utf8.substr(start, found->length);
        from = start + found->length;
    }
    return QString::fromStdString(withClosingSessionIn(said + utf8.substr(from), language == 2 ? spanish : english));
}

} // namespace ui
