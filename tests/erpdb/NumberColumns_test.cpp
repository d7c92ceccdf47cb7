// Columns declared NUMBER(p,s) keep what Oracle keeps: the value rounded to s decimals (halves away
// from zero, in decimal), a value too large for p refused; NUMBER(p) columns keep what they get.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <limits>
#include <optional>

#include "ErpFixture.h"
#include "erpdb/Routines.h"
#include "erpdb/SchemaFiles.h"

namespace {

using namespace erpdb::testing;

const char* const tooLarge = "ORA-01438: value larger than specified precision allowed for this column";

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
        EXPECT_STREQ(e.what(), tooLarge);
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
        EXPECT_STREQ(e.what(), tooLarge);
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
              tooLarge);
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
// not twice; a table whose name an earlier schema also has cannot be reached and is refused.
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
        // Written as the stand-in did before: no triggers on this handle, the step not applied.
        Handle h(db::openNativeHandle(erpdb::mainFilePath(folder)));
        for (const std::string& schema : erpdb::schemaNames())
            erpdb::execute(h.get(), "ATTACH DATABASE ?1 AS " + schema,
                           {QDir(folder).filePath(QString::fromStdString(schema) + ".db").toStdString()});
        erpdb::execute(h.get(), "DELETE FROM main.SCHEMA_VERSION WHERE VERSAO >= 9");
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

} // namespace
