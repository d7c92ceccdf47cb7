#pragma once
// The registry of the database's stored functions and procedures, bodies in C++.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "erpdb/Sql.h"
#include "platform/core/TDateTime.h"

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace erpdb {

struct Session;

/// One call of a routine: its arguments, its result, its handle and session.
/// Oracle's rule holds for text arguments: an empty text is NULL.
class Call {
public:
    Call(sqlite3_context* context, int argc, sqlite3_value** argv, Session& session);

    int argc() const { return m_argc; }
    sqlite3_value* value(int i) const;
    /// NULL, or an empty text.
    bool isNull(int i) const;
    std::optional<std::string> text(int i) const;
    /// The argument as a number; a text that is not a number raises ORA-01722.
    std::optional<double> number(int i) const;
    /// The argument as a date (ISO text); anything else raises ORA-01858.
    std::optional<core::TDateTime> date(int i) const;

    void resultNull();
    /// An empty text is returned as NULL.
    void resultText(std::string_view text);
    void resultInteger(std::int64_t value);
    void resultNumber(double value); // integral values come back as integers
    void resultDate(core::TDateTime value);
    void resultValue(sqlite3_value* value);

    sqlite3* handle() const;
    Session& session() const { return m_session; }

private:
    sqlite3_context* m_context;
    int m_argc;
    sqlite3_value** m_argv;
    Session& m_session;
};

enum class RoutineKind {
    Function, ///< returns a value; runs inside the calling statement
    Procedure, ///< returns NULL; atomic: its writes are undone when it raises
};

/// A stored routine: its full dotted name as SQL calls it ("KAVRO.PKG_KAVRO.SET_EMPRESA"), its
/// kind, its argument count (-1 any) and its body. A body raises by throwing; the message reaches
/// the caller unchanged as the statement's error.
struct Routine {
    std::string name;
    RoutineKind kind = RoutineKind::Function;
    int argCount = 0;
    std::function<void(Call&)> body;
    bool deterministic = false;
};

/// Registers `routine` on the handle; its calls share `session`. Throws SqlError.
void registerRoutine(sqlite3* handle, const std::shared_ptr<Session>& session, Routine routine);

/// Raised by bodies with an Oracle-style message ("ORA-20001: ...").
class RoutineError : public core::Error {
public:
    using core::Error::Error;
};

/// A number given as text, as the sessions read it whatever the process locale: ',' or '.' as the
/// decimal point, blanks around. Raises ORA-01722 for anything else.
double numberFromText(std::string_view text);

/// The routine lists of the database, each in its own file.
std::vector<Routine> oracleBuiltins(); ///< NVL, DECODE, TRUNC, ..., SYSDATE, USER, NEXTVAL
std::vector<Routine> erpServices(); ///< session, PKG_KAVRO, PKG_ERRO, inconsistencies
std::vector<Routine> reinfApuracaoPackage(); ///< KAVRO_FIS.PKG_REINF_APURACAO

/// Oracle's NUMBER(p,s) on write for every column declared with a scale, by TEMP triggers on the
/// handle (made again on each call, for the tables it has then) and the functions they call
/// (NUMBER_COLUMN_VALUE, NUMBER_COLUMNS_CHANGED): the value rounded to s decimals, halves away from
/// zero, and one too large for p refused with ORA-01438. NUMBER(p) and NUMBER columns keep what
/// they get. Throws SqlError.
void enforceNumberColumns(sqlite3* handle);

/// Rounds the values already stored in the columns declared with a scale as a write would (the
/// schema step that brought the rule to older databases). A value too large for its column cannot
/// be rounded and stays as it is: the texts returned name each one (table, column, row, value).
/// Throws SqlError.
std::vector<std::string> roundStoredNumbers(sqlite3* handle);

/// The names of KAVRO_FIS.PKG_REINF_APURACAO whose bodies still raise "not yet computed".
std::vector<std::string> pendingReinfRoutines();

} // namespace erpdb
