// Registration of the database routines as SQLite application functions.
#include "erpdb/Routines.h"

#include <sqlite3.h>

#include <cmath>

#include "erpdb/OraDate.h"
#include "erpdb/Session.h"
#include "platform/core/NumberText.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Savepoint.h"

namespace erpdb {

// Lets C++ bodies run as SQL functions: registerRoutine gives SQLite a heap-allocated entry with
// the body and the shared session, and SQLite hands that entry back to trampoline on every call.
// trampoline wraps the raw arguments in a Call, runs the body and turns whatever it throws into an
// SQLite error, so no exception crosses the C library. Bodies read arguments through text, number
// and date, which answer a missing argument, NULL and empty text alike with no value, and leave
// their result on the same context.
Call::Call(sqlite3_context* context, int argc, sqlite3_value** argv, Session& session)
    : m_context(context), m_argc(argc), m_argv(argv), m_session(session)
{
}

sqlite3_value* Call::value(int i) const { return i < m_argc ? m_argv[i] : nullptr; }

bool Call::isNull(int i) const
{
    sqlite3_value* v = value(i);
    if (!v || sqlite3_value_type(v) == SQLITE_NULL)
        return true;
    return sqlite3_value_type(v) == SQLITE_TEXT && sqlite3_value_bytes(v) == 0;
}

std::optional<std::string> Call::text(int i) const
{
    if (isNull(i))
        return std::nullopt;
    sqlite3_value* v = value(i);
    if (sqlite3_value_type(v) == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(v);
        // Integral values print without a decimal part, 1500.0 as "1500". Below 9e15 a double
        // still holds every integer exactly and the cast cannot overflow.
        if (d == std::floor(d) && std::fabs(d) < 9e15)
            return std::to_string(static_cast<std::int64_t>(d));
        char buf[64];
        // SQLite's own formatter writes '.' whatever the process locale; 15 digits turn 0.1 + 0.2
        // into "0.3".
        sqlite3_snprintf(sizeof buf, buf, "%!.15g", sqlite3_value_double(v));
        return std::string(buf);
    }
    // The text is fetched before its length because this call may convert the value, and the byte
    // count must be that of the converted form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return std::string(text, size_t(sqlite3_value_bytes(v)));
}

std::optional<double> Call::number(int i) const
{
    if (isNull(i))
        return std::nullopt;
    sqlite3_value* v = value(i);
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return sqlite3_value_double(v);
    return numberFromText(*text(i));
}

double numberFromText(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        if (c == ',')
            c = '.';
    const core::LeadingNumber n = core::readLeadingNumber(s);
    std::size_t end = n.length;
    while (end < s.size() && s[end] == ' ')
        ++end;
    // The number and its trailing blanks must cover the whole text: with "12x", a length of 2
    // leaves end at 2 of 3 and raises.
    if (n.length == 0 || end != s.size())
        throw RoutineError("ORA-01722: número inválido");
    return n.value;
}

std::optional<core::TDateTime> Call::date(int i) const
{
    if (isNull(i))
        return std::nullopt;
    const auto parsed = parseIsoDate(*text(i));
    if (!parsed)
        throw RoutineError("ORA-01858: foi encontrado um caractere não numérico onde se esperava um numérico");
    return toDateTime(*parsed);
}

void Call::resultNull() { sqlite3_result_null(m_context); }

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may point into a temporary, as it does
// from resultDate.
void Call::resultText(std::string_view text)
{
    if (text.empty())
        sqlite3_result_null(m_context);
    else
        sqlite3_result_text(m_context, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

void Call::resultInteger(std::int64_t value) { sqlite3_result_int64(m_context, value); }

void Call::resultNumber(double value)
{
    // 3.0 goes back as integer 3, 2.5 stays a real; SQLite itself turns a NaN result into NULL.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9e15)
        sqlite3_result_int64(m_context, std::int64_t(value));
    else
        sqlite3_result_double(m_context, value);
}

void Call::resultDate(core::TDateTime value) { resultText(formatIso(fromDateTime(value))); }

void Call::resultValue(sqlite3_value* value)
{
    if (value)
        sqlite3_result_value(m_context, value);
    else
        sqlite3_result_null(m_context);
}

sqlite3* Call::handle() const { return sqlite3_context_db_handle(m_context); }

namespace {

// The shared_ptr keeps the session alive until SQLite destroys the last routine registered with
// it.
struct Registered {
    Routine routine;
    std::shared_ptr<Session> session;
};

// The SQLite code of a failure inside a body, when a statement of the body failed.
int codeOf(const std::exception& e)
{
    // A code of 0 would read as SQLITE_OK, so a failure without a code is reported as
    // SQLITE_ERROR.
    if (const auto* sql = dynamic_cast<const SqlError*>(&e))
        return sql->code() ? sql->code() : SQLITE_ERROR;
    if (const auto* database = dynamic_cast<const db::EDatabaseError*>(&e))
        return database->code() ? database->code() : SQLITE_ERROR;
    return SQLITE_ERROR;
}

void trampoline(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    auto* entry = static_cast<Registered*>(sqlite3_user_data(context));
    sqlite3* handle = sqlite3_context_db_handle(context);
    Call call(context, argc, argv, *entry->session);
    const bool procedure = entry->routine.kind == RoutineKind::Procedure;
    try {
        if (procedure) {
            // When the body raises, the procedure's own writes go; the caller's transaction stays.
            db::Savepoint atomic(handle);
            entry->routine.body(call);
            // Reached only when the body returns; a throw skips it, leaving the savepoint
            // unreleased.
            atomic.release();
            // Comes after the body, so it replaces any result the body set.
            call.resultNull();
        } else {
            entry->routine.body(call);
        }
    } catch (const std::exception& e) {
        sqlite3_result_error(context, e.what(), -1);
        // Must follow sqlite3_result_error, which resets the code to SQLITE_ERROR.
        sqlite3_result_error_code(context, codeOf(e));
    } catch (...) {
        sqlite3_result_error(context, "Erro desconhecido em rotina do banco", -1);
    }
}

void destroy(void* data) { delete static_cast<Registered*>(data); }

} // namespace

void registerRoutine(sqlite3* handle, const std::shared_ptr<Session>& session, Routine routine)
{
    int flags = SQLITE_UTF8;
    // SQLite may reuse one result for equal arguments within a statement, so a body that reads the
    // clock or changing session state must leave this flag off.
    if (routine.deterministic)
        flags |= SQLITE_DETERMINISTIC;
    // Copied before routine is moved into the entry, since the registration and its error message
    // still need them.
    const std::string name = routine.name;
    const int argCount = routine.argCount;
    auto* entry = new Registered{std::move(routine), session};
    // On failure SQLite has already called destroy on the user data.
    if (sqlite3_create_function_v2(handle, name.c_str(), argCount, flags, entry, &trampoline, nullptr, nullptr,
                                   &destroy)
        != SQLITE_OK)
        throw SqlError("Não foi possível registrar a rotina " + name + ": " + sqlite3_errmsg(handle),
                       sqlite3_extended_errcode(handle));
}

} // namespace erpdb
