// Columns declared NUMBER(p,s) keep what Oracle keeps: the value rounded to s decimals (halves away
// from zero, in decimal), a value too large for p refused; NUMBER(p) columns keep what they get.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "ErpFixture.h"
#include "erpdb/Routines.h"
#include "erpdb/SchemaFiles.h"

namespace {

using namespace erpdb::testing;

const char* const tooLarge = "ORA-01438: value larger than specified precision allowed for this column";

// The refusal of a value too large, naming the column it was written to.
std::string tooLargeFor(const std::string& column) { return std::string(tooLarge) + " (" + column + ")"; }

/// A memory database with a table of each kind of number column, the triggers made again for it.
Handle numbersHandle()
{
    Handle h(erpdb::openMemoryDatabase());
    erpdb::executeScript(h.get(),
                         "CREATE TABLE KAVRO.NUMEROS (ID NUMBER(18) PRIMARY KEY, V15_2 NUMBER(15,2),"
                         " V5_2 NUMBER(5, 2), V9_0 NUMBER(9,0), V10_6 NUMBER(10,6), V18 NUMBER(18), V NUMBER)");
    erpdb::enforceNumberColumns(h.get());
    return h;
}

struct Case {
    const char* name;
    const char* column;
    erpdb::SqlValue value;
    const char* stored; // the column's value as text; nullptr: refused with ORA-01438
};

const Case cases[] = {
    {"a quotient to cents", "V15_2", 153.846153846154, "153.85"},
    {"the decimal half, not the binary value below it", "V15_2", 2.675, "2.68"},
    {"a negative half away from zero", "V15_2", -2.675, "-2.68"},
    {"another binary half", "V15_2", 1.005, "1.01"},
    {"a sum with binary noise", "V15_2", 0.1 + 0.2, "0.3"},
    {"below half a cent", "V15_2", 0.004, "0"},
    {"below half a cent, negative", "V15_2", -0.004, "0"},
    {"a whole amount", "V15_2", 100.0, "100"},
    {"an integer", "V15_2", std::int64_t(250), "250"},
    {"the largest amount", "V15_2", 9999999999999.99, "9999999999999.99"},
    {"one integer digit too many", "V15_2", std::int64_t(10000000000000), nullptr},
    {"a real with one integer digit too many", "V15_2", 1.0e13, nullptr},
    {"NULL", "V15_2", std::monostate{}, "<NULL>"},
    {"text that is a number", "V15_2", std::string("2.675"), "2.68"},
    {"text that is no number stays as written", "V15_2", std::string("abc"), "abc"},
    {"NUMBER(5,2) refuses four integer digits", "V5_2", 1234.5, nullptr},
    {"NUMBER(5,2) takes its largest value", "V5_2", 999.99, "999.99"},
    {"NUMBER(5,2) refuses what rounds up past it", "V5_2", 999.995, nullptr},
    {"NUMBER(5,2) negative", "V5_2", -999.994, "-999.99"},
    {"NUMBER(5,2) refuses an integer too large", "V5_2", std::int64_t(1000), nullptr},
    {"NUMBER(p,0) rounds to a whole number", "V9_0", 2.5, "3"},
    {"NUMBER(p,0) negative half", "V9_0", -2.5, "-3"},
    {"NUMBER(p,0) takes nine digits", "V9_0", std::int64_t(999999999), "999999999"},
    {"NUMBER(p,0) refuses ten", "V9_0", std::int64_t(1000000000), nullptr},
    {"six decimals", "V10_6", -23.55052039, "-23.55052"},
    {"NUMBER(18) is left as written", "V18", 12.5, "12.5"},
    {"NUMBER(18) keeps a large integer exactly", "V18", std::int64_t(123456789012345678), "123456789012345678"},
    {"NUMBER is left as written", "V", 153.846153846154, "153.846153846154"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class NumberColumns : public ::testing::TestWithParam<Case> {};

TEST_P(NumberColumns, InsertAndUpdateKeepWhatOracleKeeps)
{
    const Case& c = GetParam();
    Handle h = numbersHandle();
    const std::string column = c.column;
    const std::string read = "SELECT " + column + " FROM KAVRO.NUMEROS WHERE ID = 1";
    try {
        erpdb::execute(h.get(), "INSERT INTO KAVRO.NUMEROS (ID, " + column + ") VALUES (1, ?1)", {c.value});
        EXPECT_TRUE(c.stored) << "taken as " << scalar(h.get(), read);
    } catch (const erpdb::SqlError& e) {
        EXPECT_FALSE(c.stored) << e.what();
        EXPECT_EQ(e.what(), tooLargeFor("KAVRO.NUMEROS." + column));
    }
    if (c.stored)
        EXPECT_EQ(scalar(h.get(), read), c.stored);
    else
        EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO.NUMEROS"), "0");

    // An update of the column does the same; a refused one leaves the row as it was.
    erpdb::execute(h.get(), "INSERT OR REPLACE INTO KAVRO.NUMEROS (ID, " + column + ") VALUES (1, 7)");
    try {
        erpdb::execute(h.get(), "UPDATE KAVRO.NUMEROS SET " + column + " = ?1 WHERE ID = 1", {c.value});
        EXPECT_TRUE(c.stored);
    } catch (const erpdb::SqlError& e) {
        EXPECT_FALSE(c.stored) << e.what();
        EXPECT_EQ(e.what(), tooLargeFor("KAVRO.NUMEROS." + column));
    }
    EXPECT_EQ(scalar(h.get(), read), c.stored ? c.stored : "7");
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberColumns, ::testing::ValuesIn(cases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// One statement writing several rows is refused whole; the transaction around it stays.
TEST(NumberColumnsStatement, ARefusedRowUndoesItsStatementOnly)
{
    Handle h = numbersHandle();
    erpdb::executeScript(h.get(), "BEGIN");
    erpdb::execute(h.get(), "INSERT INTO KAVRO.NUMEROS (ID, V5_2) VALUES (1, 1.005)");
    EXPECT_EQ(errorOf(h.get(), "INSERT INTO KAVRO.NUMEROS (ID, V5_2) SELECT 2, 1.5 UNION ALL SELECT 3, 1234.5"),
              tooLargeFor("KAVRO.NUMEROS.V5_2"));
    erpdb::executeScript(h.get(), "COMMIT");
    EXPECT_EQ(scalar(h.get(), "SELECT GROUP_CONCAT(ID || '=' || V5_2) FROM KAVRO.NUMEROS"), "1=1.01");
}

// The other columns of the row and the columns of other tables are not touched: an update of a
// column without scale leaves a stored value alone.
TEST(NumberColumnsStatement, OnlyTheWrittenRowIsRounded)
{
    Handle h = numbersHandle();
    erpdb::execute(h.get(), "INSERT INTO KAVRO.NUMEROS (ID, V15_2, V18) VALUES (1, 2.675, 1), (2, 1.115, 2)");
    erpdb::execute(h.get(), "UPDATE KAVRO.NUMEROS SET V18 = 5, V = 0.125 WHERE ID = 1");
    EXPECT_EQ(scalar(h.get(),
                     "SELECT GROUP_CONCAT(ID || '=' || V15_2 || '/' || V18 || '/' || COALESCE(V, '-'), ' ')"
                     " FROM KAVRO.NUMEROS"),
              "1=2.68/5/0.125 2=1.12/2/-");
}

// The stand-in's own money columns: the R-4040 base that the detail form computes as the net
// amount / 0.65, and what its grid's footer sums.
TEST(NumberColumnsStatement, TheR4040BaseIsKeptInCentsAndSumsAsItsRows)
{
    Handle h = demoHandle();
    erpdb::execute(h.get(),
                   "INSERT INTO KAVRO_FIS.REINF_APURACAO (ID_REINF_APURACAO, CODIGO_EMPRESA, DATA_INICIAL)"
                   " VALUES (90, 1, '2024-03-01 00:00:00')");
    for (int id : {1, 2, 3})
        erpdb::execute(h.get(),
                       "INSERT INTO KAVRO_FIS.REINF_4040 (ID_REINF_4040, ID_REINF_APURACAO, CODIGO_EMPRESA,"
                       " DATA_FATO_GERADOR, CODIGO_NATUREZA_RENDIMENTO, VALOR_LIQUIDO, VALOR_BASE_IR, VALOR_IR)"
                       " VALUES (?1, 90, 1, '2024-03-10 00:00:00', 19001, 100, ?2, 53.846153846154)",
                       {std::int64_t(id), 100 / 0.65});
    EXPECT_EQ(scalar(h.get(),
                     "SELECT GROUP_CONCAT(VALOR_BASE_IR || '/' || VALOR_IR, ' ') FROM KAVRO_FIS.REINF_4040"
                     " WHERE ID_REINF_APURACAO = 90"),
              "153.85/53.85 153.85/53.85 153.85/53.85");
    EXPECT_EQ(scalar(h.get(), "SELECT SUM(VALOR_BASE_IR) FROM KAVRO_FIS.REINF_4040 WHERE ID_REINF_APURACAO = 90"),
              "461.55");
}

// Registering the routines again (a second session on the handle) makes the triggers once more,
// not twice. Tables of one name in two schemas are two tables of the one file, each reached; a
// temp table of a scaled table's name would hide it from the triggers' writes, and is refused.
TEST(NumberColumnsStatement, TriggersAreMadeOncePerHandleAndReachTheirTable)
{
    Handle h = numbersHandle();
    const std::string triggers = "SELECT COUNT(*) FROM temp.sqlite_master WHERE type = 'trigger'";
    const std::string count = scalar(h.get(), triggers);
    erpdb::registerRoutines(h.get());
    EXPECT_EQ(scalar(h.get(), triggers), count);
    erpdb::execute(h.get(), "INSERT INTO KAVRO.NUMEROS (ID, V15_2) VALUES (1, 2.675)");
    EXPECT_EQ(scalar(h.get(), "SELECT V15_2 FROM KAVRO.NUMEROS"), "2.68");

    erpdb::executeScript(h.get(), "CREATE TABLE KAVRO_FIS.NUMEROS (ID NUMBER(18), V NUMBER(15,2))");
    erpdb::enforceNumberColumns(h.get());
    EXPECT_EQ(scalar(h.get(), triggers), std::to_string(std::stoi(count) + 2)); // its insert and its update
    erpdb::execute(h.get(), "INSERT INTO KAVRO_FIS.NUMEROS (ID, V) VALUES (1, 1.005)");
    EXPECT_EQ(scalar(h.get(), "SELECT V FROM KAVRO_FIS.NUMEROS"), "1.01");
    erpdb::execute(h.get(), "UPDATE KAVRO.NUMEROS SET V15_2 = -2.675");
    EXPECT_EQ(scalar(h.get(), "SELECT V15_2 FROM KAVRO.NUMEROS"), "-2.68");
    try {
        erpdb::execute(h.get(), "UPDATE KAVRO_FIS.NUMEROS SET V = 1.0e13");
        ADD_FAILURE() << "a value too large was taken";
    } catch (const erpdb::SqlError& e) {
        EXPECT_EQ(std::string(e.what()), tooLargeFor("KAVRO_FIS.NUMEROS.V"));
    }

    erpdb::executeScript(h.get(), "CREATE TEMP TABLE \"KAVRO_FIS.NUMEROS\" (ID NUMBER)");
    try {
        erpdb::enforceNumberColumns(h.get());
        ADD_FAILURE() << "KAVRO_FIS.NUMEROS cannot be reached";
    } catch (const erpdb::SqlError& e) {
        EXPECT_NE(std::string(e.what()).find("KAVRO_FIS.NUMEROS"), std::string::npos) << e.what();
    }
}

// A folder written before the rounding (its values as the form computed them) is opened now: the
// schema step rounds what it holds, and the next writes are rounded by the triggers.
TEST(NumberColumnsStatement, AnExistingDatabaseIsRoundedWhenOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = copyDemoDatabase(dir.filePath("demo"));
    {
        // Written as the stand-in did before: no triggers on this handle, the step not applied;
        // the schemas' tables named by their dotted names in the one file.
        Handle h(db::openNativeHandle(erpdb::mainFilePath(folder), db::OpenMode::ExistingOnly));
        db::setSchemas(h.get(), erpdb::schemaNames());
        erpdb::execute(h.get(), "DELETE FROM main.SCHEMA_VERSION WHERE VERSAO >= 9");
        // What later steps made was not there either.
        erpdb::execute(h.get(), "DROP TABLE KAVRO_FIS.REINF_APURACAO_RESERVA");
        erpdb::execute(h.get(), "DROP TABLE KAVRO_FIS.REINF_APURACAO_RESERVA_VISTA");
        erpdb::execute(h.get(),
                       "UPDATE KAVRO_FIS.REINF_4040 SET VALOR_BASE_IR = 153.846153846154, VALOR_IR = 'texto'"
                       " WHERE ID_REINF_4040 = (SELECT MIN(ID_REINF_4040) FROM KAVRO_FIS.REINF_4040)");
        erpdb::execute(h.get(), "UPDATE KAVRO_MAT.ITEM_ENTRADA SET PREV_ALIQUOTA = 11.00006");
    }
    Handle h(erpdb::openDatabase(folder));
    EXPECT_EQ(scalar(h.get(),
                     "SELECT VALOR_BASE_IR || '/' || VALOR_IR FROM KAVRO_FIS.REINF_4040"
                     " WHERE ID_REINF_4040 = (SELECT MIN(ID_REINF_4040) FROM KAVRO_FIS.REINF_4040)"),
              "153.85/texto");
    EXPECT_EQ(scalar(h.get(),
                     "SELECT COUNT(*) > 0 AND COUNT(*) = SUM(PREV_ALIQUOTA = 11.0001)"
                     " FROM KAVRO_MAT.ITEM_ENTRADA"),
              "1");
    erpdb::execute(h.get(), "UPDATE KAVRO_FIS.REINF_4040 SET VALOR_IR = 2.675");
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO_FIS.REINF_4040 WHERE VALOR_IR <> 2.68"), "0");
}

// The rule at every magnitude: each value a decimal text whose double gives back the same digits,
// one digit past the column's scale. Expected is the text rounded half away from zero, worked out
// on the digits here; nullptr when the rounded value has too many integer digits.
struct Magnitude {
    const char* column;
    int precision, scale;
};
const Magnitude magnitudes[] = {{"V15_2", 15, 2}, {"V15_4", 15, 4}, {"V12_3", 12, 3}, {"V9_3", 9, 3},
                                {"V7_4", 7, 4},   {"V10_6", 10, 6}, {"V9_0", 9, 0}};

struct Rounding {
    std::string column, text;
    std::optional<std::string> expected;
};

// `digits` ("1234" for 12.34 at scale 2) rounded at the last digit, halves away from zero.
std::string roundedText(std::string digits, int scale, bool negative)
{
    const bool up = digits.back() >= '5';
    digits.pop_back();
    if (up) {
        int i = int(digits.size()) - 1;
        for (; i >= 0 && digits[std::size_t(i)] == '9'; --i)
            digits[std::size_t(i)] = '0';
        if (i < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[std::size_t(i)];
    }
    std::string whole = digits.substr(0, digits.size() - std::size_t(scale));
    std::string fraction = digits.substr(digits.size() - std::size_t(scale));
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    if (whole.empty())
        whole = "0";
    return (negative ? "-" : "") + whole + (scale ? "." + fraction : "");
}

double parsed(const std::string& text)
{
    double d = 0;
    std::from_chars(text.data(), text.data() + text.size(), d);
    return d;
}

// The shortest text that gives back the double, fixed notation.
std::string shortestText(double d)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, d, std::chars_format::fixed).ptr;
    return std::string(text, end);
}

std::vector<Rounding> roundings()
{
    std::vector<Rounding> all;
    for (const Magnitude& m : magnitudes) {
        const int integerDigits = m.precision - m.scale;
        auto add = [&](const std::string& whole, const std::string& fraction, bool negative) {
            const std::string text = (negative ? "-" : "") + whole + "." + fraction;
            if (shortestText(parsed(text)) != text)
                return; // more digits than the double holds
            const std::string rounded = roundedText(whole + fraction, m.scale, negative);
            const std::size_t wholeDigits = rounded.find('.') == std::string::npos
                ? rounded.size() - (negative ? 1 : 0)
                : rounded.find('.') - (negative ? 1 : 0);
            all.push_back({m.column, text,
                           int(wholeDigits) > integerDigits && rounded.find_first_not_of("-0.") != std::string::npos
                               ? std::nullopt
                               : std::optional(rounded)});
        };
        const std::string fraction = std::string("1234567").substr(0, std::size_t(m.scale));
        // 10^0 to 10^13, as far as the column and a double's digits reach.
        for (int k = 0; k <= 13 && k <= integerDigits && k + 1 + m.scale + 1 <= 17; ++k) {
            const std::string five = "5" + std::string(std::size_t(k), '0');
            const std::string mixed = std::string("1234567890123456").substr(0, std::size_t(k) + 1);
            add(five, fraction + "5", false); // a half: away from zero
            add(five, fraction + "5", true);
            add(mixed, fraction + "4", false); // below a half
            add(mixed, fraction + "6", true); // above a half
        }
        // The limits: the largest value, what rounds up past it, what rounds back into it.
        const std::string nines(std::size_t(integerDigits), '9'), scaleNines(std::size_t(m.scale), '9');
        add(nines, scaleNines + "4", false);
        add(nines, scaleNines + "5", false);
        add(nines, scaleNines + "5", true);
        add("0", std::string(std::size_t(m.scale), '0') + "5", false); // the smallest unit, from a half
        add("0", std::string(std::size_t(m.scale), '0') + "4", true); // below it: zero
    }
    // At 10^13 a double has no ...995: the text's nearest double is 9999999999999.994140625, whose
    // own digits are ...994, and it rounds into the column; ...996 is a double above the half.
    all.push_back({"V15_2", "9999999999999.995", std::string("9999999999999.99")});
    all.push_back({"V15_2", "9999999999999.996", std::nullopt});
    all.push_back({"V15_2", "1234567890123.455", std::string("1234567890123.46")});
    all.push_back({"V15_4", "12345678901.23455", std::string("12345678901.2346")});
    all.push_back({"V15_4", "-98765432109.87645", std::string("-98765432109.8765")});
    return all;
}

std::optional<double> storedNumber(sqlite3* h, const std::string& column, std::int64_t id)
{
    const auto rows = erpdb::select(h, "SELECT " + column + " FROM KAVRO.NUMEROS WHERE ID = ?1", {id});
    if (rows.empty() || erpdb::isNull(rows[0][0]))
        return std::nullopt;
    if (const auto* n = std::get_if<std::int64_t>(&rows[0][0]))
        return double(*n);
    if (const auto* d = std::get_if<double>(&rows[0][0]))
        return *d;
    return std::nullopt;
}

const char* const numerosTable = "CREATE TABLE KAVRO.NUMEROS (ID NUMBER(18) PRIMARY KEY, V15_2 NUMBER(15,2),"
                                 " V15_4 NUMBER(15,4), V12_3 NUMBER(12,3), V9_3 NUMBER(9,3), V7_4 NUMBER(7,4),"
                                 " V10_6 NUMBER(10,6), V9_0 NUMBER(9,0))";

// Every value is written twice: stored as it is in a folder of schema version 8 (before the rule)
// and rounded by the upgrade's step, and written through the rule on the upgraded connection.
// Both give the decimally rounded value; a value too large is refused on write, and kept and named
// by the upgrade.
TEST(NumberColumnsMagnitudes, WritesAndTheUpgradeRoundAlikeAtEveryMagnitude)
{
    const std::vector<Rounding> all = roundings();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = olderDatabase(dir.filePath("v8"), 8);
    {
        db::OwnedHandle raw = rawHandle(folder);
        erpdb::executeScript(raw.get(), std::string(numerosTable) + "; BEGIN");
        for (std::size_t i = 0; i < all.size(); ++i)
            erpdb::execute(raw.get(), "INSERT INTO KAVRO.NUMEROS (ID, " + all[i].column + ") VALUES (?1, ?2)",
                           {std::int64_t(i), parsed(all[i].text)});
        erpdb::executeScript(raw.get(), "COMMIT");
    }

    std::vector<std::string> notices;
    erpdb::SessionOptions options;
    options.upgradeNotice = [&](const std::string& text) { notices.push_back(text); };
    Handle h(erpdb::openDatabase(folder, options));
    erpdb::executeScript(h.get(), "BEGIN"); // a refused row undoes its statement only
    std::size_t refused = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Rounding& r = all[i];
        SCOPED_TRACE(r.column + " " + r.text);
        const std::int64_t upgraded = std::int64_t(i), written = std::int64_t(all.size() + i);
        const std::string error = errorOf(h.get(), "INSERT INTO KAVRO.NUMEROS (ID, " + r.column + ") VALUES (?1, ?2)",
                                          {written, parsed(r.text)});
        if (!r.expected) {
            ++refused;
            EXPECT_EQ(error, tooLargeFor("KAVRO.NUMEROS." + r.column));
            EXPECT_EQ(storedNumber(h.get(), r.column, upgraded), parsed(r.text)); // kept as it was
            const std::string named = "KAVRO.NUMEROS." + r.column + " = ";
            EXPECT_EQ(std::count_if(notices.begin(), notices.end(),
                                    [&](const std::string& n) {
                                        return n.find(named) != std::string::npos
                                            && n.find("(ID = " + std::to_string(i) + ")") != std::string::npos;
                                    }),
                      1);
            continue;
        }
        EXPECT_EQ(error, "");
        const double expected = parsed(*r.expected);
        EXPECT_EQ(storedNumber(h.get(), r.column, written), expected) << *r.expected;
        EXPECT_EQ(storedNumber(h.get(), r.column, upgraded), expected) << *r.expected;
    }
    EXPECT_EQ(notices.size(), refused);
    EXPECT_GT(refused, 10u);
    EXPECT_GT(all.size(), 200u);
}

// A value stored before the rule, too large for its column (the upgrade cannot round it), does not
// block the row's other edits: an update checks only the columns it writes, and a column written
// again with the value it holds (as a form's update writes every column) is no new value.
TEST(NumberColumnsStatement, AnOldValueOutOfRangeDoesNotBlockTheRowsOtherEdits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = olderDatabase(dir.filePath("v8"), 8);
    writeRaw(folder,
             "INSERT INTO KAVRO_FIS.REINF_APURACAO (ID_REINF_APURACAO, CODIGO_EMPRESA, DATA_INICIAL)"
             " VALUES (90, 1, '2024-03-01 00:00:00');"
             "INSERT INTO KAVRO_FIS.REINF_4040 (ID_REINF_4040, ID_REINF_APURACAO, CODIGO_EMPRESA, VALOR_LIQUIDO,"
             " VALOR_BASE_IR, VALOR_IR) VALUES (7, 90, 1, 100.005, 153.846153846154, 1e15)");
    std::vector<std::string> notices;
    erpdb::SessionOptions options;
    options.upgradeNotice = [&](const std::string& text) { notices.push_back(text); };
    Handle h(erpdb::openDatabase(folder, options));
    EXPECT_EQ(notices,
              std::vector<std::string>{"Arquivo de esquema 009_numeros_com_escala.sql: "
                                       "KAVRO_FIS.REINF_4040.VALOR_IR = 1000000000000000 (ID_REINF_4040 = 7)"
                                       " não cabe em NUMBER(15,2): não pode ser arredondado e ficou como "
                                       "estava"});
    const std::string row = "SELECT VALOR_LIQUIDO || '/' || VALOR_BASE_IR || '/' || VALOR_IR FROM KAVRO_FIS.REINF_4040"
                            " WHERE ID_REINF_4040 = 7";
    EXPECT_EQ(scalar(h.get(), row), "100.01/153.85/1000000000000000");

    erpdb::execute(h.get(), "UPDATE KAVRO_FIS.REINF_4040 SET VALOR_LIQUIDO = 10.5 WHERE ID_REINF_4040 = 7");
    erpdb::execute(h.get(),
                   "UPDATE KAVRO_FIS.REINF_4040 SET VALOR_LIQUIDO = ?1, VALOR_BASE_IR = ?2, VALOR_IR = ?3,"
                   " DESCRICAO_PAGAMENTO = 'aluguel' WHERE ID_REINF_4040 = 7",
                   {10.504, 20.125, 1e15});
    EXPECT_EQ(scalar(h.get(), row), "10.5/20.13/1000000000000000");
    // A new value out of range is refused, naming table and column; the row stays as it was.
    EXPECT_EQ(errorOf(h.get(),
                      "UPDATE KAVRO_FIS.REINF_4040 SET VALOR_IR = 2e15, VALOR_LIQUIDO = 1 WHERE ID_REINF_4040 = 7"),
              tooLargeFor("KAVRO_FIS.REINF_4040.VALOR_IR"));
    EXPECT_EQ(errorOf(h.get(), "UPDATE KAVRO_FIS.REINF_4040 SET VALOR_BASE_IR = 1e13 WHERE ID_REINF_4040 = 7"),
              tooLargeFor("KAVRO_FIS.REINF_4040.VALOR_BASE_IR"));
    EXPECT_EQ(scalar(h.get(), row), "10.5/20.13/1000000000000000");
    // Mended, the value is rounded as every other.
    erpdb::execute(h.get(), "UPDATE KAVRO_FIS.REINF_4040 SET VALOR_IR = 53.845 WHERE ID_REINF_4040 = 7");
    EXPECT_EQ(scalar(h.get(), row), "10.5/20.13/53.85");
    // Opened again: nothing left to say.
    h.reset();
    notices.clear();
    h.reset(erpdb::openDatabase(folder, options));
    EXPECT_EQ(notices, std::vector<std::string>{});
}

} // namespace
