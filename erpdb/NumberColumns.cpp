// Oracle's NUMBER(p,s) on write, for the columns declared with a scale: SQLite keeps whatever
// double it is given, Oracle keeps the value rounded to s decimals and refuses one too large for p.
#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "erpdb/Routines.h"
#include "erpdb/Sql.h"
#include "platform/db/Savepoint.h"

namespace erpdb {

namespace {

constexpr const char* valueFunction = "NUMBER_COLUMN_VALUE";
constexpr const char* checkFunction = "NUMBER_COLUMNS_CHANGED";
constexpr const char* tooLarge = "ORA-01438: value larger than specified precision allowed for this column";

// 10^n for the scales and precisions of a declaration (exact up to 10^22).
double powerOfTen(int n)
{
    static const double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    return n >= 0 && n <= 22 ? powers[n] : std::pow(10.0, n);
}

// The decimal digits of |v| in scientific form: `count` of them (0: the fewest that give back the
// same double) and the exponent of the first one.
struct DecimalDigits {
    int digits[17] = {};
    int count = 0;
    int exponent = 0;
};

DecimalDigits decimalDigits(double v, int count)
{
    char text[40];
    const auto written = count > 0
        ? std::to_chars(text, text + sizeof text, std::fabs(v), std::chars_format::scientific, count - 1)
        : std::to_chars(text, text + sizeof text, std::fabs(v), std::chars_format::scientific);
    DecimalDigits d;
    const char* p = text;
    for (; p < written.ptr && *p != 'e'; ++p)
        if (*p != '.')
            d.digits[d.count++] = *p - '0';
    ++p; // 'e'
    if (*p == '+')
        ++p;
    std::from_chars(p, written.ptr, d.exponent);
    return d;
}

// The value as NUMBER(precision, scale) holds it, nullopt when it does not fit: the decimal the
// double stands for, rounded to `scale` decimals, halves away from zero. That decimal is the
// double's 15 significant digits when the rounding digit lies among them (2.675, not the binary
// value just below it; 0.1 + 0.2 as 0.3), else the fewest digits that give back the same double
// (5000000000000.125 has 16): a large amount is rounded like a small one.
std::optional<double> numberValue(double v, int precision, int scale)
{
    if (!std::isfinite(v))
        return std::nullopt;
    if (v == 0)
        return 0.0;
    // Most values are already a decimal of the scale: the double nearest to n / 10^s.
    const double scaled = std::nearbyint(v * powerOfTen(scale));
    if (std::fabs(scaled) < 1e15 && scaled / powerOfTen(scale) == v) {
        if (std::fabs(scaled) >= powerOfTen(precision))
            return std::nullopt;
        return v;
    }
    const DecimalDigits shortest = decimalDigits(v, 0);
    int kept = shortest.exponent + 1 + scale; // the digits left of the rounding position
    if (kept >= shortest.count) {
        // Nothing beyond the scale: kept as given when its integer digits fit.
        if (std::max(shortest.exponent + 1, 0) > precision - scale)
            return std::nullopt;
        return v;
    }
    const DecimalDigits d = kept >= 15 ? shortest : decimalDigits(v, 15);
    kept = d.exponent + 1 + scale;
    if (kept < 0)
        return 0.0;
    std::int64_t n = 0;
    for (int i = 0; i < kept && i < d.count; ++i)
        n = n * 10 + d.digits[i];
    for (int i = d.count; i < kept; ++i)
        n *= 10;
    if (kept < d.count && d.digits[kept] >= 5)
        ++n;
    if (n == 0)
        return 0.0;
    // n holds every digit the column keeps: at most `precision` of them (n < 10^18).
    if (precision < 18 && n >= std::int64_t(powerOfTen(precision)))
        return std::nullopt;
    // The double nearest to n / 10^scale, read from its decimal text (n may pass 2^53).
    char text[48];
    auto end = std::to_chars(text, text + 24, n).ptr;
    *end++ = 'e';
    *end++ = '-';
    end = std::to_chars(end, text + sizeof text, scale).ptr;
    double rounded = 0;
    std::from_chars(text, end, rounded);
    return v < 0 ? -rounded : rounded;
}

bool integerFits(std::int64_t i, int precision, int scale)
{
    const int digits = precision - scale;
    if (digits >= 19)
        return true;
    if (digits <= 0)
        return i == 0;
    const std::uint64_t magnitude = i < 0 ? std::uint64_t(0) - std::uint64_t(i) : std::uint64_t(i);
    std::uint64_t limit = 1;
    for (int k = 0; k < digits; ++k)
        limit *= 10;
    return magnitude < limit;
}

enum class Kept { AsGiven, Rounded, TooLarge };

Kept keptReal(double v, int precision, int scale, double& rounded)
{
    const auto stored = numberValue(v, precision, scale);
    if (!stored)
        return Kept::TooLarge;
    if (*stored == v && !(v == 0 && std::signbit(v)))
        return Kept::AsGiven;
    rounded = *stored;
    return Kept::Rounded;
}

// What the column makes of `value`; `rounded` takes the value when it is Rounded. NULL, texts and
// blobs are kept as given.
Kept keptValue(sqlite3_value* value, int precision, int scale, double& rounded)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return integerFits(sqlite3_value_int64(value), precision, scale) ? Kept::AsGiven : Kept::TooLarge;
    case SQLITE_FLOAT: return keptReal(sqlite3_value_double(value), precision, scale, rounded);
    default: return Kept::AsGiven;
    }
}

// NUMBER_COLUMN_VALUE(value, precision, scale): the value as the column keeps it; NULL when it is
// too large (the triggers raise before they write it).
void numberColumnValue(sqlite3_context* context, int, sqlite3_value** argv)
{
    double rounded = 0;
    switch (keptValue(argv[0], sqlite3_value_int(argv[1]), sqlite3_value_int(argv[2]), rounded)) {
    case Kept::AsGiven: sqlite3_result_value(context, argv[0]); return;
    case Kept::Rounded:
        if (rounded == std::floor(rounded) && std::fabs(rounded) < 9e15)
            sqlite3_result_int64(context, std::int64_t(rounded));
        else
            sqlite3_result_double(context, rounded);
        return;
    case Kept::TooLarge: sqlite3_result_null(context);
    }
}

// NUMBER_COLUMNS_CHANGED(value, precision, scale, ...): 1 when a column keeps one of the values
// otherwise than given (rounded, or too large), else 0. One call per written row.
void numberColumnsChanged(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    double rounded = 0;
    for (int i = 0; i + 2 < argc; i += 3)
        if (keptValue(argv[i], sqlite3_value_int(argv[i + 1]), sqlite3_value_int(argv[i + 2]), rounded)
            != Kept::AsGiven) {
            sqlite3_result_int(context, 1);
            return;
        }
    sqlite3_result_int(context, 0);
}

void registerFunction(sqlite3* handle, const char* name, int argCount,
                      void (*body)(sqlite3_context*, int, sqlite3_value**))
{
    if (sqlite3_create_function_v2(handle, name, argCount, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, body, nullptr,
                                   nullptr, nullptr)
        != SQLITE_OK)
        throw SqlError(std::string("Não foi possível registrar a rotina ") + name + ": " + sqlite3_errmsg(handle),
                       sqlite3_extended_errcode(handle));
}

// "NUMBER(p,s)" with s given: p and s. NUMBER(p) and NUMBER keep their values as written.
std::optional<std::pair<int, int>> scaledNumber(const std::string& declared)
{
    std::string t;
    for (char c : declared)
        if (c != ' ')
            t += char(std::toupper(static_cast<unsigned char>(c)));
    if (t.rfind("NUMBER(", 0) != 0 || t.back() != ')')
        return std::nullopt;
    const std::size_t comma = t.find(',');
    if (comma == std::string::npos)
        return std::nullopt;
    int p = -1, s = -1;
    const auto pr = std::from_chars(t.data() + 7, t.data() + comma, p);
    const auto sr = std::from_chars(t.data() + comma + 1, t.data() + t.size() - 1, s);
    if (pr.ptr != t.data() + comma || sr.ptr != t.data() + t.size() - 1 || p <= 0 || s < 0)
        return std::nullopt;
    return std::pair{p, s};
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

struct ScaledColumn {
    std::string name;
    int precision, scale;
};

// The tables of the database file with NUMBER(p,s) columns, by name (an ERP schema's table by its
// dotted name), their columns in declared order.
std::map<std::string, std::vector<ScaledColumn>> scaledTables(sqlite3* handle)
{
    std::map<std::string, std::vector<ScaledColumn>> tables;
    for (const SqlRow& row :
         select(handle, "SELECT m.name, p.name, p.type FROM main.sqlite_master m, pragma_table_info(m.name, 'main') p"
                        " WHERE m.type = 'table' AND upper(p.type) LIKE 'NUMBER%,%' ORDER BY m.name, p.cid"))
        if (const auto ps = scaledNumber(asText(row[2])))
            tables[asText(row[0])].push_back({asText(row[1]), ps->first, ps->second});
    return tables;
}

// How a refusal names a table: an ERP schema's by its dotted name, one of the file's own by main's.
std::string shownName(const std::string& table)
{
    return table.find('.') == std::string::npos ? "main." + table : table;
}

// A text as a SQL literal.
std::string literal(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

std::string declaration(const ScaledColumn& c)
{
    return "NUMBER(" + std::to_string(c.precision) + "," + std::to_string(c.scale) + ")";
}

} // namespace

void enforceNumberColumns(sqlite3* handle)
{
    registerFunction(handle, valueFunction, 3, &numberColumnValue);
    registerFunction(handle, checkFunction, -1, &numberColumnsChanged);
    const std::vector<SqlRow> existing = select(handle,
                                                "SELECT name FROM temp.sqlite_master WHERE type = 'trigger'"
                                                " AND substr(name, 1, 15) = 'NUMBER_COLUMNS_'");
    // A TEMP trigger may watch a table of the file, but its UPDATE names the table unqualified,
    // which finds a temp table of that name first.
    std::set<std::string> temporary;
    for (const SqlRow& row : select(handle, "SELECT upper(name) FROM temp.sqlite_master WHERE type IN ('table', 'view')"))
        temporary.insert(asText(row[0]));
    const std::map<std::string, std::vector<ScaledColumn>> scaled = scaledTables(handle);

    // One transaction of the temp schema for all the triggers, not one per statement.
    db::Savepoint making(handle, db::Savepoint::Writes::TempOnly);
    for (const SqlRow& row : existing)
        executeScript(handle, "DROP TRIGGER temp." + quoted(asText(row[0])));
    for (const auto& [table, columns] : scaled) {
        std::string upper, flat;
        for (char c : table) {
            upper += char(std::toupper(static_cast<unsigned char>(c)));
            flat += c == '.' ? '_' : c;
        }
        const std::string shown = shownName(table);
        if (temporary.count(upper))
            throw SqlError("A tabela " + shown + " tem colunas NUMBER(p,s) e o mesmo nome de temp." + table
                           + ": o arredondamento não a alcança");
        const std::string target = "main." + quoted(table);
        const std::string name = "NUMBER_COLUMNS_" + flat;
        // The refusal names the column; the rounding writes the row's columns again.
        std::string changed, refusals, set;
        for (const ScaledColumn& c : columns) {
            const std::string column = quoted(c.name), newColumn = "NEW." + quoted(c.name);
            const std::string ps = ", " + std::to_string(c.precision) + ", " + std::to_string(c.scale);
            const std::string refusal = "SELECT RAISE(ABORT, "
                + literal(std::string(tooLarge) + " (" + shown + "." + c.name + ")") + ") WHERE " + newColumn
                + " IS NOT NULL AND " + valueFunction + "(" + newColumn + ps + ") IS NULL; ";
            const std::string rounding = column + " = " + valueFunction + "(" + column + ps + ")";
            changed += (changed.empty() ? "" : ", ") + newColumn + ps;
            refusals += refusal;
            set += (set.empty() ? "" : ", ") + rounding;
            // An update checks and rounds only the columns it writes, and a column written with
            // the value it held is left as it is: a value stored before the rule was enforced
            // does not block the row's other edits.
            executeScript(handle, "CREATE TEMP TRIGGER " + quoted(name + "_UPDATE_" + c.name) + " AFTER UPDATE OF "
                                      + column + " ON " + target + " WHEN " + newColumn + " IS NOT OLD." + column
                                      + " AND " + checkFunction + "(" + newColumn + ps + ") BEGIN " + refusal
                                      + "UPDATE " + quoted(table) + " SET " + rounding
                                      + " WHERE rowid = NEW.rowid; END");
        }
        executeScript(handle, "CREATE TEMP TRIGGER " + quoted(name + "_INSERT") + " AFTER INSERT ON " + target
                                  + " WHEN " + checkFunction + "(" + changed + ") BEGIN " + refusals + "UPDATE "
                                  + quoted(table) + " SET " + set + " WHERE rowid = NEW.rowid; END");
    }
    making.release();
}

std::vector<std::string> roundStoredNumbers(sqlite3* handle)
{
    std::vector<std::string> outOfRange;
    {
        for (const auto& [table, columns] : scaledTables(handle)) {
            // The row is named by its primary key (its rowid when it has none).
            std::vector<std::string> key;
            for (const SqlRow& row :
                 select(handle, "SELECT name FROM pragma_table_info(?1, 'main') WHERE pk > 0 ORDER BY pk", {table}))
                key.push_back(asText(row[0]));
            std::string read = "SELECT rowid";
            for (const std::string& k : key)
                read += ", " + quoted(k);
            for (const ScaledColumn& c : columns)
                read += ", " + quoted(c.name);
            const std::string target = "main." + quoted(table);
            for (const SqlRow& row : select(handle, read + " FROM " + target)) {
                for (std::size_t k = 0; k < columns.size(); ++k) {
                    const ScaledColumn& c = columns[k];
                    const SqlValue& value = row[1 + key.size() + k];
                    double rounded = 0;
                    Kept kept = Kept::AsGiven;
                    if (const auto* n = std::get_if<std::int64_t>(&value))
                        kept = integerFits(*n, c.precision, c.scale) ? Kept::AsGiven : Kept::TooLarge;
                    else if (const auto* d = std::get_if<double>(&value))
                        kept = keptReal(*d, c.precision, c.scale, rounded);
                    if (kept == Kept::Rounded)
                        execute(handle, "UPDATE " + target + " SET " + quoted(c.name) + " = ?1 WHERE rowid = ?2",
                                {rounded, row[0]});
                    else if (kept == Kept::TooLarge) {
                        std::string where;
                        for (std::size_t j = 0; j < key.size(); ++j)
                            where += (j ? ", " : "") + key[j] + " = " + asText(row[1 + j]);
                        if (key.empty())
                            where = "rowid = " + asText(row[0]);
                        outOfRange.push_back(shownName(table) + "." + c.name + " = " + asText(value) + " (" + where
                                             + ") não cabe em " + declaration(c)
                                             + ": não pode ser arredondado e ficou como estava");
                    }
                }
            }
        }
    }
    return outOfRange;
}

} // namespace erpdb
