// Oracle's NUMBER(p,s) on write, for the columns declared with a scale: SQLite keeps whatever
// double it is given, Oracle keeps the value rounded to s decimals and refuses one too large for p.
#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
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

// The value as NUMBER(precision, scale) holds it, nullopt when it does not fit. The double is read
// as its 15 significant digits, the digits a program meant (2.675, not the binary value just
// below it), and rounded there, halves away from zero.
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
    char text[40];
    const auto written = std::to_chars(text, text + sizeof text, std::fabs(v), std::chars_format::scientific, 14);
    // "d.dddddddddddddde+XX": 15 digits, then the exponent of the first one.
    int digits[15];
    digits[0] = text[0] - '0';
    for (int i = 1; i < 15; ++i)
        digits[i] = text[i + 1] - '0';
    const char* e = text + 17;
    if (*e == '+')
        ++e;
    int exponent = 0;
    std::from_chars(e, written.ptr, exponent);
    const int kept = exponent + 1 + scale; // the digits left of the rounding position
    if (kept >= 15) {
        if (std::max(exponent + 1, 0) > precision - scale)
            return std::nullopt;
        return v;
    }
    if (kept < 0)
        return 0.0;
    std::int64_t n = 0;
    for (int i = 0; i < kept; ++i)
        n = n * 10 + digits[i];
    if (digits[kept] >= 5)
        ++n;
    if (n == 0)
        return 0.0;
    // n holds every digit the column keeps: at most `precision` of them.
    if (double(n) >= powerOfTen(precision))
        return std::nullopt;
    const double rounded = double(n) / powerOfTen(scale);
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

// What the column makes of `value`; `rounded` takes the value when it is Rounded. NULL, texts and
// blobs are kept as given.
Kept keptValue(sqlite3_value* value, int precision, int scale, double& rounded)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return integerFits(sqlite3_value_int64(value), precision, scale) ? Kept::AsGiven : Kept::TooLarge;
    case SQLITE_FLOAT: {
        const double v = sqlite3_value_double(value);
        const auto stored = numberValue(v, precision, scale);
        if (!stored)
            return Kept::TooLarge;
        if (*stored == v && !(v == 0 && std::signbit(v)))
            return Kept::AsGiven;
        rounded = *stored;
        return Kept::Rounded;
    }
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

} // namespace

void enforceNumberColumns(sqlite3* handle)
{
    registerFunction(handle, valueFunction, 3, &numberColumnValue);
    registerFunction(handle, checkFunction, -1, &numberColumnsChanged);
    // One transaction of the temp schema for all the triggers, not one per statement.
    db::Savepoint making(handle);
    for (const SqlRow& row : select(handle,
                                    "SELECT name FROM temp.sqlite_master WHERE type = 'trigger'"
                                    " AND substr(name, 1, 15) = 'NUMBER_COLUMNS_'"))
        executeScript(handle, "DROP TRIGGER temp." + quoted(asText(row[0])));
    // A TEMP trigger may watch a table of any schema, but its UPDATE names the table unqualified,
    // which finds the first schema that has one of that name: temp, main, then the attached ones.
    std::vector<std::string> schemas = {"temp", "main"};
    for (const SqlRow& row : select(handle, "SELECT name FROM pragma_database_list WHERE seq > 1 ORDER BY seq"))
        schemas.push_back(asText(row[0]));
    std::map<std::string, std::string> firstSchemaOf;
    for (const std::string& schema : schemas)
        for (const SqlRow& row :
             select(handle,
                    "SELECT upper(name) FROM " + quoted(schema) + ".sqlite_master WHERE type IN ('table', 'view')"))
            firstSchemaOf.emplace(asText(row[0]), schema);

    for (std::size_t i = 1; i < schemas.size(); ++i) {
        const std::string& schema = schemas[i];
        std::map<std::string, std::vector<ScaledColumn>> tables;
        for (const SqlRow& row :
             select(handle,
                    "SELECT m.name, p.name, p.type FROM " + quoted(schema)
                        + ".sqlite_master m, pragma_table_info(m.name, ?1) p"
                          " WHERE m.type = 'table' AND upper(p.type) LIKE 'NUMBER%,%' ORDER BY m.name, p.cid",
                    {schema}))
            if (const auto ps = scaledNumber(asText(row[2])))
                tables[asText(row[0])].push_back({asText(row[1]), ps->first, ps->second});
        for (const auto& [table, columns] : tables) {
            std::string upper;
            for (char c : table)
                upper += char(std::toupper(static_cast<unsigned char>(c)));
            if (firstSchemaOf[upper] != schema)
                throw SqlError("A tabela " + schema + "." + table + " tem colunas NUMBER(p,s) e o mesmo nome de "
                               + firstSchemaOf[upper] + "." + table + ": o arredondamento não a alcança");
            std::string changed, tooLargeWhere, set, names;
            for (const ScaledColumn& c : columns) {
                const std::string column = quoted(c.name), newColumn = "NEW." + quoted(c.name);
                const std::string ps = ", " + std::to_string(c.precision) + ", " + std::to_string(c.scale);
                const bool first = names.empty();
                changed += (first ? "" : ", ") + newColumn + ps;
                tooLargeWhere += (first ? "(" : " OR (") + newColumn + " IS NOT NULL AND " + valueFunction + "("
                    + newColumn + ps + ") IS NULL)";
                set += (first ? "" : ", ") + column + " = " + valueFunction + "(" + column + ps + ")";
                names += (first ? "" : ", ") + column;
            }
            const std::string body = std::string(" WHEN ") + checkFunction + "(" + changed
                + ") BEGIN SELECT RAISE(ABORT, '" + tooLarge + "') WHERE " + tooLargeWhere + "; UPDATE " + quoted(table)
                + " SET " + set + " WHERE rowid = NEW.rowid; END";
            const std::string target = quoted(schema) + "." + quoted(table);
            const std::string name = "NUMBER_COLUMNS_" + schema + "_" + table;
            executeScript(handle,
                          "CREATE TEMP TRIGGER " + quoted(name + "_INSERT") + " AFTER INSERT ON " + target + body);
            executeScript(handle,
                          "CREATE TEMP TRIGGER " + quoted(name + "_UPDATE") + " AFTER UPDATE OF " + names + " ON "
                              + target + body);
        }
    }
    making.release();
}

} // namespace erpdb
