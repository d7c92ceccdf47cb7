// The data folder's disk failures in the languages of the library.
#include "platform/ui/DiskFailureText.h"

#include <optional>
#include <string>

#include "platform/db/DiskFailure.h"
#include "platform/ui/LockRefusalText.h"

namespace ui {

namespace {

// Says the data-access layer's disk failures in Spanish or English, alone or inside a longer text.
// The text is searched for one failure after another; each is replaced by its translated sentence
// and what lies between is copied unchanged. Both sentence tables keep the same order, full disk
// then failing disk, because one index serves either language.
struct Sentences {
    const char* opening; // up to the file
    const char* closing;
};

// Spanish and English, full then failing; Portuguese is the data-access layer's own.
constexpr Sentences spanish[] = {
    {"El disco de la carpeta de datos está lleno", ": libere espacio e inténtelo de nuevo."},
    {"El disco de la carpeta de datos falló al leer o grabar", ": revise el disco e inténtelo de nuevo."},
};
constexpr Sentences english[] = {
    {"The data folder's disk is full", ": free some space and try again."},
    {"The data folder's disk failed to read or write", ": check the disk and try again."},
};

} // namespace

QString diskFailureMessage(const db::DiskFailure& failure, int language)
{
    if (language != 2 && language != 3)
        return QString::fromStdString(failure.message());
    const Sentences& s = (language == 2 ? spanish : english)[failure.kind() == db::DiskFailure::Kind::Full ? 0 : 1];
    QString text = QString::fromUtf8(s.opening);
    // The file goes between the two halves: "The data folder's disk is full (data.db): free some
    // space and try again."
    if (!failure.file().empty())
        text += QStringLiteral(" (") + QString::fromStdString(failure.file()) + QLatin1Char(')');
    return text + QString::fromUtf8(s.closing);
}

QString withDiskFailuresIn(const QString& text, int language)
{
    if (language != 2 && language != 3)
        return text;
    // The search runs on UTF-8 because start and length count bytes of a std::string, not QString
    // characters.
    const std::string utf8 = text.toStdString();
    std::string said;
    std::size_t from = 0;
    while (const std::optional<db::DiskFailure::Found> found = db::DiskFailure::findIn(utf8.substr(from))) {
        // findIn saw only the tail, so its start is rebased: with from 40 and a start of 5, the
        // failure begins at byte 45.
        const std::size_t start = from + found->start;
        said += utf8.substr(from, start - from) + diskFailureMessage(found->failure, language).toStdString();
        from = start + found->length;
    }
    return QString::fromStdString(said + utf8.substr(from));
}

QString withDatabaseFailuresIn(const QString& text, int language)
{
    return withDiskFailuresIn(withLockRefusalIn(text, language), language);
}

} // namespace ui
