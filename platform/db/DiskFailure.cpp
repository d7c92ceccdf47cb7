// What a session is told when the data folder's disk refuses a write.
#include "platform/db/DiskFailure.h"

#include <string_view>
#include <utility>

#include <sqlite3.h>

namespace db {

namespace {

// The fixed wording of one kind's message. message() writes from it and findIn() searches for it,
// so one table keeps the two in step.
struct Sentences {
    DiskFailure::Kind kind;
    std::string_view opening; // up to the file
    std::string_view closing;
    std::string_view sqliteWords; // SQLite's, for a failure read back from its message
};

constexpr Sentences sentences[] = {
    {DiskFailure::Kind::Full, "O disco da pasta de dados está cheio", ": libere espaço e tente de novo.",
     "database or disk is full"},
    {DiskFailure::Kind::InputOutput, "O disco da pasta de dados falhou ao ler ou gravar",
     ": verifique o disco e tente de novo.", "disk I/O error"},
};

// Picks by position, so Full has to stay the first entry of the table and InputOutput the second.
const Sentences& sentencesOf(DiskFailure::Kind kind) { return sentences[kind == DiskFailure::Kind::Full ? 0 : 1]; }

} // namespace

DiskFailure::DiskFailure(Kind kind, std::string file, std::string sqliteWords)
    : m_kind(kind), m_file(std::move(file)), m_sqliteWords(std::move(sqliteWords))
{
}

bool DiskFailure::isDiskFailure(int code) noexcept
{
    // Extended codes keep the primary code in their low byte: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff gives 10, SQLITE_IOERR.
    return (code & 0xff) == SQLITE_FULL || (code & 0xff) == SQLITE_IOERR;
}

std::optional<DiskFailure> DiskFailure::of(sqlite3* handle, int code, std::string sqliteWords)
{
    if (!isDiskFailure(code))
        return std::nullopt;
    // SQLite may give a null name, which must not reach std::string; it becomes an empty one, and
    // the message then names no file.
    const char* file = handle ? sqlite3_db_filename(handle, "main") : nullptr;
    return DiskFailure((code & 0xff) == SQLITE_FULL ? Kind::Full : Kind::InputOutput, file ? file : "",
                       std::move(sqliteWords));
}

std::optional<DiskFailure::Found> DiskFailure::findIn(const std::string& text)
{
    std::optional<Found> first;
    for (const Sentences& s : sentences) {
        const auto start = text.find(s.opening);
        // Keeps the match that starts earliest in the text, whatever the order of the table.
        if (start == std::string::npos || (first && first->start < start))
            continue;
        const auto end = text.find(s.closing, start);
        if (end == std::string::npos)
            continue;
        // " (<file>)" when it names one.
        const std::string_view named(text.data() + start + s.opening.size(), end - start - s.opening.size());
        std::string file;
        // For " (a.db)", 7 bytes, substr(2, 4) gives "a.db". Nothing between the two parts means
        // no file was named; other words there rule the match out.
        if (named.size() >= 3 && named.starts_with(" (") && named.ends_with(')'))
            file = named.substr(2, named.size() - 3);
        else if (!named.empty())
            continue;
        // The length runs from the opening through the last byte of the closing, so start and
        // length cover the whole message.
        first = Found{DiskFailure(s.kind, std::move(file), std::string(s.sqliteWords)), start,
                      end + s.closing.size() - start};
    }
    return first;
}

std::string DiskFailure::message() const
{
    const Sentences& s = sentencesOf(m_kind);
    std::string text(s.opening);
    if (!m_file.empty())
        text += " (" + m_file + ")";
    return text + std::string(s.closing);
}

std::string DiskFailure::technical() const { return m_file.empty() ? m_sqliteWords : m_sqliteWords + ": " + m_file; }

} // namespace db
