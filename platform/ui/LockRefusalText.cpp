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
};

// Spanish and English; Portuguese is the data-access layer's own.
constexpr Sentences spanish{"La carpeta de datos está siendo grabada por otra sesión",
                            ": inténtelo de nuevo en unos instantes."};
constexpr Sentences english{"The data folder is being written by another session", ": try again in a moment."};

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
    return QString::fromStdString(said + utf8.substr(from));
}

} // namespace ui
