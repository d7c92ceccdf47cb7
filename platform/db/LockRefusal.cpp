// What a session is told when another one held the data folder's write lock past its wait.
#include "platform/db/LockRefusal.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <sqlite3.h>

namespace db {

namespace {

constexpr std::string_view opening = "A pasta de dados está sendo gravada por outra sessão";
constexpr std::string_view closing = ": tente de novo em instantes.";
constexpr std::string_view sqliteLocked = "database is locked";
constexpr std::string_view closingSession = "Outra sessão está fechando o banco de dados";

// The file a message names between its opening and its closing: " (<file>)", or nothing.
std::optional<std::string> namedFile(std::string_view named)
{
    if (named.empty())
        return std::string();
    if (named.size() >= 3 && named.starts_with(" (") && named.ends_with(')'))
        return std::string(named.substr(2, named.size() - 3));
    return std::nullopt;
}

} // namespace

LockRefusal::LockRefusal(std::string file, std::string sqliteWords)
    : m_file(std::move(file)), m_sqliteWords(std::move(sqliteWords))
{
}

LockRefusal LockRefusal::of(sqlite3* handle, std::string sqliteWords)
{
    const char* file = handle ? sqlite3_db_filename(handle, "main") : nullptr;
    return LockRefusal(file ? file : "", std::move(sqliteWords));
}

LockRefusal LockRefusal::naming(std::string file) { return LockRefusal(std::move(file), std::string(sqliteLocked)); }

std::optional<std::string> LockRefusal::messageIn(const std::string& text)
{
    const std::optional<Found> found = findIn(text);
    if (!found)
        return std::nullopt;
    if (text.compare(found->start, opening.size(), opening) == 0)
        return text.substr(found->start, found->length);
    return found->refusal.message();
}

std::optional<LockRefusal::Found> LockRefusal::findIn(const std::string& text)
{
    if (const auto start = text.find(opening); start != std::string::npos)
        if (const auto end = text.find(closing, start); end != std::string::npos) {
            std::string file =
                namedFile({text.data() + start + opening.size(), end - start - opening.size()}).value_or(std::string());
            return Found{LockRefusal(std::move(file), std::string(sqliteLocked)), start, end + closing.size() - start};
        }
    const auto words = text.find(sqliteLocked);
    if (words == std::string::npos)
        return std::nullopt;
    // This layer names the file after a colon, up to the end of the line.
    std::string file;
    std::size_t length = sqliteLocked.size();
    if (text.compare(words + sqliteLocked.size(), 2, ": ") == 0) {
        const auto lineEnd = std::min(text.find_first_of("\r\n", words), text.size());
        file = text.substr(words + sqliteLocked.size() + 2, lineEnd - words - sqliteLocked.size() - 2);
        length = lineEnd - words;
    }
    return Found{LockRefusal(file, std::string(sqliteLocked)), words, length};
}

std::string LockRefusal::message() const
{
    std::string text(opening);
    if (!m_file.empty())
        text += " (" + m_file + ")";
    return text + std::string(closing);
}

std::string LockRefusal::technical() const { return m_file.empty() ? m_sqliteWords : m_sqliteWords + ": " + m_file; }

std::string closingSessionMessage(const std::string& file)
{
    return std::string(closingSession) + " (" + file + ")" + std::string(closing);
}

std::optional<ClosingSessionFound> findClosingSessionIn(const std::string& text)
{
    const auto start = text.find(closingSession);
    if (start == std::string::npos)
        return std::nullopt;
    const auto end = text.find(closing, start);
    if (end == std::string::npos)
        return std::nullopt;
    std::optional<std::string> file =
        namedFile({text.data() + start + closingSession.size(), end - start - closingSession.size()});
    if (!file)
        return std::nullopt;
    return ClosingSessionFound{std::move(*file), start, end + closing.size() - start};
}

} // namespace db
