// Oracle's built-in functions with Oracle's meaning, and the clock, user, sequence and role routines.
#include <sqlite3.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <cmath>

#include "erpdb/OraDate.h"
#include "erpdb/Routines.h"
#include "erpdb/Session.h"

namespace erpdb {

namespace {

// Provides Oracle's SQL functions on top of SQLite as a list of Routine entries, whose bodies read
// their arguments from a Call and then set a result or throw RoutineError with an ORA code. Dates
// travel as ISO text: a body parses its argument into an OraDate, changes it and writes it back
// with formatIso, so one function's output can be the next one's input. The clock, user name,
// default date format and enabled roles come from the session, while NEXTVAL and SET_ROLE work on
// tables through the call's connection.
bool isNumeric(sqlite3_value* v)
{
    const int type = sqlite3_value_type(v);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

// A date argument: ISO text. TRUNC and TO_CHAR tell dates from numbers by this.
std::optional<OraDate> dateArg(const Call& call, int i)
{
    // Numbers are turned away before parsing, so a numeric argument is never taken for a date,
    // whatever its digits.
    if (call.isNull(i) || isNumeric(call.value(i)))
        return std::nullopt;
    return parseIsoDate(*call.text(i));
}

// For arguments that must be dates: a number, a NULL or text that is not ISO all end in the same
// error. Callers that want NULL in, NULL out test isNull first.
OraDate requireDate(const Call& call, int i)
{
    if (auto d = dateArg(call, i))
        return *d;
    throw RoutineError("ORA-01858: foi encontrado um caractere não numérico onde se esperava um numérico");
}

// DECODE's comparison: NULL matches NULL; a number against a text compares as numbers.
bool decodeMatches(const Call& call, int a, int b)
{
    // NULLs are settled first, so the dereferences below work on arguments that are not NULL.
    const bool nullA = call.isNull(a), nullB = call.isNull(b);
    if (nullA || nullB)
        return nullA && nullB;
    if (isNumeric(call.value(a)) || isNumeric(call.value(b)))
        return *call.number(a) == *call.number(b);
    // Two texts compare exactly, so '1' and '1.0' differ here, although the number 1 matches '1.0'
    // in the branch above.
    return *call.text(a) == *call.text(b);
}

// Cuts a date down to the unit that the format names, by resetting every smaller field to its
// lowest value. The format is taken by value because it is upper-cased in place.
OraDate truncDate(OraDate d, std::string format)
{
    for (char& c : format)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (format.empty() || format == "DD" || format == "DDD" || format == "J") {
        d.hour = d.minute = d.second = 0;
    } else if (format == "MM" || format == "MON" || format == "MONTH" || format == "RM") {
        d.day = 1;
        d.hour = d.minute = d.second = 0;
    } else if (format == "YYYY" || format == "YEAR" || format == "YYY" || format == "YY" || format == "Y"
               || format == "SYYYY" || format == "RRRR" || format == "RR") {
        d.month = d.day = 1;
        d.hour = d.minute = d.second = 0;
    } else if (format == "Q") {
        // Integer division finds the quarter's first month: August gives (8 - 1) / 3 * 3 + 1 = 7,
        // December gives 10.
        d.month = (d.month - 1) / 3 * 3 + 1;
        d.day = 1;
        d.hour = d.minute = d.second = 0;
    } else if (format == "HH" || format == "HH12" || format == "HH24") {
        d.minute = d.second = 0;
    } else if (format == "MI") {
        d.second = 0;
    } else {
        throw RoutineError("ORA-01898: muitos especificadores de precisão");
    }
    return d;
}

// Moves a date by whole months and keeps its time of day. A date on the last day of its month
// stays on the last day, so 28 February 2023 plus one month is 31 March.
OraDate addMonths(OraDate d, int months)
{
    const bool lastDay = d.day == core::DaysInMonth(d.year, d.month);
    // Months are counted from zero across years so that the division carries into the year:
    // December 2023 plus 1 is 2023 * 12 + 11 + 1 = 24288, which is year 2024, month 1.
    int index = d.year * 12 + (d.month - 1) + months;
    d.year = index / 12;
    d.month = index % 12 + 1;
    const int days = core::DaysInMonth(d.year, d.month);
    // The day is also lowered when the target month is too short: 30 January 2023 plus one month
    // becomes 28 February.
    if (lastDay || d.day > days)
        d.day = days;
    return d;
}

// Gives lower-case hex. SET_ROLE compares it byte for byte with PASSWORD_HASH, so stored hashes
// must have the same form.
std::string sha256Hex(const std::string& text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex().toStdString();
}

bool sameSecret(const std::string& a, const std::string& b)
{
    // Constant time in the length of the stored hash.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    // The loop runs over a, so the stored hash must be the first argument. A difference in length
    // is already recorded in diff, so a matching prefix is not enough.
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    return diff == 0;
}

// Maps case by Unicode rules through QString, so accented letters change too: "ção" becomes "ÇÃO",
// which a byte-wise toupper on UTF-8 would not do.
std::string caseMapped(const std::string& text, bool toUpper)
{
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    return (toUpper ? s.toUpper() : s.toLower()).toStdString();
}

// Shared body of LPAD and RPAD. A NULL argument, a width below 1 or an empty filler gives NULL.
void pad(Call& call, bool left)
{
    if (call.isNull(0) || call.isNull(1)) {
        call.resultNull();
        return;
    }
    const QString text = QString::fromStdString(*call.text(0));
    const double width = *call.number(1);
    if (width < 1) {
        call.resultNull();
        return;
    }
    QString filler = call.argc() > 2 ? (call.isNull(2) ? QString() : QString::fromStdString(*call.text(2))) : " ";
    // An empty filler must leave here, since the loop below would never reach its length with it.
    if (filler.isEmpty()) {
        call.resultNull();
        return;
    }
    const qsizetype n = qsizetype(width);
    if (text.size() >= n) {
        // Text that is too long loses its end in both directions, so LPAD('abcdef', 4) is 'abcd'.
        call.resultText(text.left(n).toStdString());
        return;
    }
    QString fill;
    // Whole fillers are appended until there is enough, then the surplus is cut: 'abc' to width 6
    // with 'xy' builds 'xyxy' and keeps 'xyx'.
    while (fill.size() < n - text.size())
        fill += filler;
    fill.truncate(n - text.size());
    call.resultText((left ? fill + text : text + fill).toStdString());
}

// SUBSTR with Oracle's positions: 0 counts as 1, a negative one counts from the end; an empty
// result is NULL.
void substr(Call& call)
{
    if (call.isNull(0) || call.isNull(1) || (call.argc() > 2 && call.isNull(2)))
        return call.resultNull();
    // Positions count code points, so a character outside the basic plane counts once and is never
    // split.
    const QList<uint> text = QString::fromStdString(*call.text(0)).toUcs4();
    const qsizetype size = text.size();
    qsizetype start = qsizetype(std::trunc(*call.number(1)));
    if (start == 0)
        start = 1;
    // In a text of 5 characters, -2 becomes 5 - 2 + 1 = 4, the fourth character. A start before
    // the text stays below 1 and gives NULL in the next test.
    if (start < 0)
        start = size + start + 1;
    if (start < 1 || start > size)
        return call.resultNull();
    qsizetype length = size - start + 1;
    if (call.argc() > 2) {
        const double wanted = std::trunc(*call.number(2));
        if (wanted < 1)
            return call.resultNull();
        // The length is capped at what remains from start, so asking for too much returns the rest
        // of the text.
        length = std::min<qsizetype>(length, qsizetype(wanted));
    }
    const QList<uint> part = text.mid(start - 1, length);
    call.resultText(QString::fromUcs4(reinterpret_cast<const char32_t*>(part.constData()), part.size()).toStdString());
}

// INSTR(text, search, position, occurrence): 1-based; a negative position searches backwards.
void instr(Call& call)
{
    for (int i = 0; i < call.argc(); ++i)
        if (call.isNull(i))
            return call.resultNull();
    const QList<uint> text = QString::fromStdString(*call.text(0)).toUcs4();
    const QList<uint> search = QString::fromStdString(*call.text(1)).toUcs4();
    const qsizetype position = call.argc() > 2 ? qsizetype(std::trunc(*call.number(2))) : 1;
    const qsizetype occurrence = call.argc() > 3 ? qsizetype(std::trunc(*call.number(3))) : 1;
    if (position == 0 || occurrence < 1)
        return call.resultInteger(0);
    // Checks its own bounds because the backward search starts near the end, where the search text
    // may no longer fit.
    auto matchesAt = [&](qsizetype at) {
        if (at < 0 || at + search.size() > text.size())
            return false;
        for (qsizetype k = 0; k < search.size(); ++k)
            if (text[at + k] != search[k])
                return false;
        return true;
    };
    qsizetype found = 0;
    if (position > 0) {
        // Advancing by one character lets matches overlap: 'aa' in 'aaa' has its second occurrence
        // at 2.
        for (qsizetype at = position - 1; at + search.size() <= text.size(); ++at)
            if (matchesAt(at) && ++found == occurrence)
                return call.resultInteger(at + 1);
    } else {
        // Position -1 starts at the last character. In 'banana', searching 'an' from -1 finds 4
        // first and 2 as the second occurrence; the result still counts from the left.
        for (qsizetype at = text.size() + position; at >= 0; --at)
            if (matchesAt(at) && ++found == occurrence)
                return call.resultInteger(at + 1);
    }
    call.resultInteger(0);
}

} // namespace

std::vector<Routine> oracleBuiltins()
{
    using K = RoutineKind;
    // Entries that depend on their arguments alone carry a trailing true; those that read the
    // session or the database leave it out. Keep to this when adding one.
    std::vector<Routine> r;
    r.push_back({"NVL", K::Function, 2,
                 [](Call& c) { c.resultValue(c.isNull(0) ? (c.isNull(1) ? nullptr : c.value(1)) : c.value(0)); },
                 true});
    r.push_back({"DECODE", K::Function, -1,
                 [](Call& c) {
                     // Registered with -1 instead of a fixed argument count, so the body has to
                     // check the minimum itself.
                     if (c.argc() < 3)
                         throw RoutineError("ORA-00938: argumentos insuficientes para a função");
                     int i = 1;
                     for (; i + 1 < c.argc(); i += 2)
                         if (decodeMatches(c, 0, i)) {
                             c.resultValue(c.isNull(i + 1) ? nullptr : c.value(i + 1));
                             return;
                         }
                     // After the pairs, i points at an unpaired last argument if there is one, and
                     // that is the default. With 4 arguments i ends at 3 and selects it; with 5 it
                     // ends at 5 and the result is NULL.
                     c.resultValue(i < c.argc() && !c.isNull(i) ? c.value(i) : nullptr);
                 },
                 true});
    for (int n : {1, 2}) {
        r.push_back({"TRUNC", K::Function, n,
                     [](Call& c) {
                         if (c.isNull(0)) {
                             c.resultNull();
                             return;
                         }
                         // Dates are tried first; what does not read as one is truncated as a
                         // number. A NULL format still truncates a date to the day, while NULL
                         // places make a numeric result NULL.
                         if (auto d = dateArg(c, 0)) {
                             c.resultText(formatIso(truncDate(*d, c.argc() > 1 && !c.isNull(1) ? *c.text(1) : "DD")));
                             return;
                         }
                         const double places = c.argc() > 1 ? (c.isNull(1) ? NAN : std::trunc(*c.number(1))) : 0;
                         if (std::isnan(places)) {
                             c.resultNull();
                             return;
                         }
                         const double scale = std::pow(10.0, places);
                         // The small nudge away from zero offsets binary error: 1.15 * 100 is
                         // stored just under 115 and would otherwise truncate to 1.14. Negative
                         // places also work: 1234 with -2 gives 1200.
                         c.resultNumber(std::trunc(*c.number(0) * scale + (*c.number(0) >= 0 ? 1e-9 : -1e-9)) / scale);
                     },
                     true});
    }
    r.push_back({"LAST_DAY", K::Function, 1,
                 [](Call& c) {
                     if (c.isNull(0))
                         return c.resultNull();
                     OraDate d = requireDate(c, 0);
                     // Only the day changes; the time of day is kept.
                     d.day = core::DaysInMonth(d.year, d.month);
                     c.resultText(formatIso(d));
                 },
                 true});
    r.push_back({"ADD_MONTHS", K::Function, 2,
                 [](Call& c) {
                     if (c.isNull(0) || c.isNull(1))
                         return c.resultNull();
                     c.resultText(formatIso(addMonths(requireDate(c, 0), int(std::trunc(*c.number(1))))));
                 },
                 true});
    for (int n : {1, 2}) {
        r.push_back({"TO_DATE", K::Function, n, [](Call& c) {
                         if (c.isNull(0))
                             return c.resultNull();
                         const std::string format =
                             c.argc() > 1 && !c.isNull(1) ? *c.text(1) : c.session().nlsDateFormat;
                         // Whatever the input format, the result is the stored ISO form, which
                         // dateArg needs to recognise it as a date later.
                         c.resultText(formatIso(parseDate(*c.text(0), format)));
                     }});
        r.push_back({"TO_CHAR", K::Function, n, [](Call& c) {
                         if (c.isNull(0))
                             return c.resultNull();
                         const std::string format = c.argc() > 1 && !c.isNull(1) ? *c.text(1) : std::string();
                         // The order decides the meaning: ISO text is formatted as a date, other
                         // text without a format is returned unchanged, and everything else goes
                         // to formatNumber.
                         if (auto d = dateArg(c, 0)) {
                             c.resultText(formatDate(*d, format.empty() ? c.session().nlsDateFormat : format));
                             return;
                         }
                         if (!isNumeric(c.value(0)) && format.empty()) {
                             c.resultText(*c.text(0));
                             return;
                         }
                         c.resultText(formatNumber(*c.number(0), format, ',', '.'));
                     }});
    }
    r.push_back({"UPPER", K::Function, 1,
                 [](Call& c) {
                     if (c.isNull(0))
                         return c.resultNull();
                     c.resultText(caseMapped(*c.text(0), true));
                 },
                 true});
    r.push_back({"LOWER", K::Function, 1,
                 [](Call& c) {
                     if (c.isNull(0))
                         return c.resultNull();
                     c.resultText(caseMapped(*c.text(0), false));
                 },
                 true});
    for (int n : {2, 3}) {
        r.push_back({"RPAD", K::Function, n, [](Call& c) { pad(c, false); }, true});
        r.push_back({"LPAD", K::Function, n, [](Call& c) { pad(c, true); }, true});
    }
    for (int n : {2, 3})
        r.push_back({"SUBSTR", K::Function, n, [](Call& c) { substr(c); }, true});
    for (int n : {2, 3, 4})
        r.push_back({"INSTR", K::Function, n, [](Call& c) { instr(c); }, true});
    r.push_back({"SYSDATE", K::Function, 0, [](Call& c) { c.resultText(formatIso(fromDateTime(c.session().now()))); }});
    // Oracle's CURRENT_DATE is the session's date and time; the server and the session share a zone.
    r.push_back(
        {"CURRENT_DATE", K::Function, 0, [](Call& c) { c.resultText(formatIso(fromDateTime(c.session().now()))); }});
    r.push_back({"USER", K::Function, 0, [](Call& c) { c.resultText(c.session().user); }});
    r.push_back(
        {"NEXTVAL", K::Function, 1, [](Call& c) {
             const std::string name = c.text(0).value_or("");
             std::string owner, sequence = name;
             // Splits at the first dot, so 'KAVRO_FIS.SQ_REINF_EVENTO' gives owner KAVRO_FIS and
             // sequence SQ_REINF_EVENTO.
             if (const auto dot = name.find('.'); dot != std::string::npos) {
                 owner = name.substr(0, dot);
                 sequence = name.substr(dot + 1);
             }
             std::vector<SqlRow> rows;
             if (!owner.empty()) {
                 // LAST_NUMBER holds the last number given out. One statement raises it and
                 // returns the new value, so 10 with an increment of 1 yields 11; code that
                 // reserves blocks of ids must count the same way.
                 rows = select(c.handle(),
                               "UPDATE main.ORA_SEQUENCE SET LAST_NUMBER = LAST_NUMBER + INCREMENT_BY "
                               "WHERE SEQUENCE_OWNER = upper(?1) AND SEQUENCE_NAME = upper(?2) RETURNING LAST_NUMBER",
                               {owner, sequence});
             } else {
                 // An unqualified name is found in any schema when it is unique there (a public synonym).
                 const auto owners =
                     select(c.handle(), "SELECT SEQUENCE_OWNER FROM main.ORA_SEQUENCE WHERE SEQUENCE_NAME = upper(?1)",
                            {sequence});
                 // A name found in several schemas is not guessed at: rows stays empty and the
                 // call fails like an unknown sequence.
                 if (owners.size() == 1)
                     rows = select(c.handle(),
                                   "UPDATE main.ORA_SEQUENCE SET LAST_NUMBER = LAST_NUMBER + INCREMENT_BY "
                                   "WHERE SEQUENCE_OWNER = ?1 AND SEQUENCE_NAME = upper(?2) RETURNING LAST_NUMBER",
                                   {owners[0][0], sequence});
             }
             if (rows.empty())
                 throw RoutineError("ORA-02289: a sequência " + name + " não existe");
             // NULL is the starting result, replaced only when the returned value is an integer or
             // a real.
             c.resultValue(nullptr);
             if (const auto* n = std::get_if<std::int64_t>(&rows[0][0]))
                 c.resultInteger(*n);
             else if (const auto* d = std::get_if<double>(&rows[0][0]))
                 c.resultNumber(*d);
         }});
    r.push_back({"SET_ROLE", K::Procedure, 2, [](Call& c) {
                     const std::string role = c.text(0).value_or("");
                     const auto rows =
                         select(c.handle(), "SELECT SALT, PASSWORD_HASH FROM main.ORA_ROLE WHERE ROLE_NAME = upper(?1)",
                                {role});
                     if (rows.empty())
                         throw RoutineError("ORA-01924: a função '" + role + "' não foi concedida ou não existe");
                     const std::string stored = asText(rows[0][1]);
                     // A role without a stored hash is enabled without looking at the password
                     // argument.
                     if (!stored.empty()) {
                         // The salt comes before the password in the hashed text, so whatever
                         // writes PASSWORD_HASH must join them in this order.
                         const std::string given = sha256Hex(asText(rows[0][0]) + c.text(1).value_or(""));
                         // A NULL password is refused outright, even though it was hashed as empty
                         // text above.
                         if (c.isNull(1) || !sameSecret(stored, given))
                             throw RoutineError("ORA-01979: senha ausente ou inválida para a função '" + role + "'");
                     }
                     std::string upperRole = role;
                     for (char& ch : upperRole)
                         ch = char(std::toupper(static_cast<unsigned char>(ch)));
                     // Reached only after the checks above have passed. The name goes in upper
                     // case, as in the table lookup, so a role has one spelling however the caller
                     // typed it.
                     c.session().enabledRoles.insert(upperRole);
                 }});
    return r;
}

} // namespace erpdb
