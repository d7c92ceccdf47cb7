// Oracle's functions as the database registers them, with Oracle's meaning.
#include <gtest/gtest.h>

#include "ErpFixture.h"
#include "support/ScopedLocale.h"

namespace {

using namespace erpdb::testing;

// One call and the text it must give. The first test compares the whole value, the second looks
// for expected inside an error message, and the locale test takes it as a value, a whole error
// message or, when it begins with SELECT, a query whose own result is expected.
struct Case {
    const char* sql;
    // "<NULL>" is how a NULL result comes back from scalar as text. An empty string counts as NULL
    // too, so NVL(NULL, '') gives "<NULL>" and not an empty text.
    const char* expected;
};

// The rows run in order on one handle, so a row added here must not change anything a later row
// reads.
TEST(OracleFunctions, GiveOraclesResults)
{
    // The SYSDATE, current_date and USER rows need the fixed clock and the user this handle starts
    // with.
    Handle h = demoHandle();
    // The edge cases stand in neighbouring rows. ADD_MONTHS clamps 31 January to 29 February 2024,
    // yet takes 28 February 2023 to 31 March, because the last day of a month goes to the last
    // day. 'J' counts whole days, so 4 April less 5 March 10:20:30 is 30. A number format keeps
    // one place for the sign: '990' writes -5 in four characters, and 12345 under '99' overflows
    // into three '#'.
    constexpr Case cases[] = {
        {"SELECT NVL(NULL, 5)", "5"},
        {"SELECT NVL('', 'x')", "x"},
        {"SELECT NVL('a', 'x')", "a"},
        {"SELECT NVL(0, 1)", "0"},
        {"SELECT NVL(NULL, '')", "<NULL>"},
        {"SELECT DECODE(NULL, NULL, 'nulo', 'outro')", "nulo"},
        {"SELECT DECODE(2, 1, 'a', 2, 'b', 'c')", "b"},
        {"SELECT DECODE(3, 1, 'a', 'c')", "c"},
        {"SELECT DECODE(3, 1, 'a')", "<NULL>"},
        {"SELECT DECODE('NE', 'A', 0, 'NE', 1, 2)", "1"},
        {"SELECT DECODE(1, '1', 'texto igual ao numero', 'x')", "texto igual ao numero"},
        {"SELECT TRUNC('2024-02-15 13:45:10')", "2024-02-15 00:00:00"},
        {"SELECT TRUNC('2024-02-15 13:45:10', 'MM')", "2024-02-01 00:00:00"},
        {"SELECT TRUNC('2024-02-15', 'MONTH')", "2024-02-01 00:00:00"},
        {"SELECT TRUNC('2024-08-15', 'YYYY')", "2024-01-01 00:00:00"},
        {"SELECT TRUNC(15.79)", "15"},
        {"SELECT TRUNC(15.79, 1)", "15.7"},
        {"SELECT TRUNC(-15.79)", "-15"},
        {"SELECT LAST_DAY('2024-02-10')", "2024-02-29 00:00:00"},
        {"SELECT LAST_DAY('2023-02-10 08:00:00')", "2023-02-28 08:00:00"},
        {"SELECT ADD_MONTHS('2024-01-31', 1)", "2024-02-29 00:00:00"},
        {"SELECT ADD_MONTHS('2023-02-28', 1)", "2023-03-31 00:00:00"},
        {"SELECT ADD_MONTHS('2024-03-15 09:00:00', -3)", "2023-12-15 09:00:00"},
        {"SELECT ADD_MONTHS('0099-01-05 01:02:03', 1)", "0099-02-05 01:02:03"},
        {"SELECT TO_DATE('31/12/2099')", "2099-12-31 00:00:00"},
        {"SELECT TO_DATE('01/12/2099 10:20:30', 'DD/MM/YYYY HH24:MI:SS')", "2099-12-01 10:20:30"},
        {"SELECT TO_DATE('2024-05-06', 'YYYY-MM-DD')", "2024-05-06 00:00:00"},
        {"SELECT TO_DATE('05/2024', 'MM/YYYY')", "2024-05-01 00:00:00"},
        {"SELECT TO_DATE('')", "<NULL>"},
        {"SELECT TO_CHAR('2024-03-05 14:07:09', 'DD/MM/YYYY HH24:MI:SS')", "05/03/2024 14:07:09"},
        {"SELECT TO_CHAR('2024-03-05 14:07:09', 'YYYY-MM')", "2024-03"},
        {"SELECT TO_CHAR('2024-03-05 14:07:09')", "05/03/2024"},
        {"SELECT TO_CHAR('2024-03-05', 'Mon/YY')", "Mar/24"},
        {"SELECT TO_CHAR('2024-03-05 14:07:09', 'J')", "2460375"},
        {"SELECT TO_CHAR('1858-11-17', 'J')", "2400001"},
        {"SELECT TO_CHAR('2024-04-04', 'J') - TO_CHAR('2024-03-05 10:20:30', 'J')", "30"},
        {"SELECT TO_CHAR('2024-03-05', 'FMDD \"de\" MONTH')", "5 de MARÇO"},
        {"SELECT TO_CHAR(1, '09')", " 01"},
        {"SELECT TO_CHAR(12, 'FM09')", "12"},
        {"SELECT TO_CHAR(1234.5, 'FM999G990D00')", "1.234,50"},
        {"SELECT TO_CHAR(0, '990D99')", "   0,00"},
        {"SELECT TO_CHAR(-5, '990')", "  -5"},
        {"SELECT TO_CHAR(12345, '99')", "###"},
        {"SELECT TO_CHAR(0.5)", ",5"},
        {"SELECT TO_CHAR(42)", "42"},
        {"SELECT UPPER('ção')", "ÇÃO"},
        {"SELECT LOWER('ÇÃO Ñ')", "ção ñ"},
        {"SELECT UPPER(NULL)", "<NULL>"},
        {"SELECT 'abc' LIKE 'ABC'", "0"},
        {"SELECT 'abc' LIKE 'a%'", "1"},
        {"SELECT '*BDE*SERVER NAME' LIKE '*BDE*%'", "1"},
        {"SELECT '*bde*language' LIKE '*BDE*%'", "0"},
        {"SELECT RPAD('ab', 5) || '|'", "ab   |"},
        {"SELECT LPAD('7', 3, '0')", "007"},
        {"SELECT LENGTH(RPAD(' ', 30))", "30"},
        {"SELECT RPAD('ação', 2)", "aç"},
        {"SELECT SUBSTR('abcdef', 0, 2)", "ab"},
        {"SELECT SUBSTR('abcdef', 2)", "bcdef"},
        {"SELECT SUBSTR('abcdef', -3)", "def"},
        {"SELECT SUBSTR('ação', 2, 2)", "çã"},
        {"SELECT SUBSTR('abc', 5)", "<NULL>"},
        {"SELECT SUBSTR('abc', 1, 0)", "<NULL>"},
        {"SELECT INSTR('a-b-c', '-', 1, 2)", "4"},
        {"SELECT INSTR('a-b-c', '-', -1)", "4"},
        {"SELECT INSTR('ação', 'ã')", "3"},
        {"SELECT INSTR('abc', 'z')", "0"},
        {"SELECT DUMMY FROM DUAL", "X"},
        {"SELECT SYSDATE()", "2026-12-15 10:30:45"},
        {"SELECT current_date", "2026-12-15 10:30:45"},
        {"SELECT USER()", "KAVRO"},
    };
    for (const Case& c : cases) {
        // All rows share the one EXPECT below, so the trace is what names the failing call.
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(scalar(h.get(), c.sql), c.expected);
    }
}

// The date rows separate near errors: day 32 exists in no month (01847), day 31 is only too large
// for February (01839), month 13 is no month (01843), and text left over after the format is
// 01830. LAST_DAY refuses '31/12/2024', which TO_DATE without a format reads, because it wants the
// year first.
TEST(OracleFunctions, RaiseOraclesErrors)
{
    Handle h = demoHandle();
    constexpr Case cases[] = {
        {"SELECT TO_DATE('32/01/2024')", "ORA-01847"},
        {"SELECT TO_DATE('31/02/2024')", "ORA-01839"},
        {"SELECT TO_DATE('31/13/2024')", "ORA-01843"},
        {"SELECT TO_DATE('31/12/2024 10', 'DD/MM/YYYY')", "ORA-01830"},
        {"SELECT TRUNC('abc')", "ORA-01722"},
        {"SELECT LAST_DAY('31/12/2024')", "ORA-01858"},
        {"SELECT NEXTVAL('KAVRO_FIS.SQ_NAO_EXISTE')", "ORA-02289: a sequência KAVRO_FIS.SQ_NAO_EXISTE não existe"},
        {"SELECT DECODE(1, 2)", "ORA-00938"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // errorOf gives an empty text when the statement succeeds, so a call that wrongly works
        // fails here as well. The streamed message is evaluated only on failure.
        EXPECT_NE(errorOf(h.get(), c.sql).find(c.expected), std::string::npos) << errorOf(h.get(), c.sql);
    }
}

// The routines that take numbers read a text with '.' or ',' as the decimal point, and write
// numbers, alike whatever the C library's locale (the host runs under the user's).
TEST(OracleFunctions, NumbersGivenAsTextReadAlikeUnderEveryLocale)
{
    // Both separators in one text, as in '1.234,5', are refused and not taken as grouping. TRUNC
    // cuts towards zero (-7.25 to -7.2), ROUND takes halves away from zero (-2.5 to -3), and
    // ADD_MONTHS drops the fraction of -3.7 and goes back three months. In the row with COALESCE
    // the setter runs first and, yielding NULL, lets the getter read the company back in the same
    // statement.
    constexpr Case cases[] = {
        {"SELECT TRUNC('7.9')", "7"},
        {"SELECT TRUNC('7,9')", "7"},
        {"SELECT TRUNC('-7.25', 1)", "-7.2"},
        {"SELECT TRUNC('-7,25', '1,0')", "-7.2"},
        {"SELECT TRUNC(' 15.79 ')", "15"},
        {"SELECT TRUNC('+0.5e1')", "5"},
        {"SELECT TRUNC('1.234,5')", "ORA-01722: número inválido"},
        {"SELECT TRUNC('7.9x')", "ORA-01722: número inválido"},
        {"SELECT ROUND('7.25', 1)", "7.3"},
        {"SELECT ROUND('-2.5')", "-3"},
        {"SELECT ADD_MONTHS('2024-01-31', '1.0')", "2024-02-29 00:00:00"},
        {"SELECT ADD_MONTHS('2024-01-31', '1,0')", "2024-02-29 00:00:00"},
        {"SELECT ADD_MONTHS('2024-03-15', '-3.7')", "2023-12-15 00:00:00"},
        {"SELECT TO_CHAR(1e20)", "100000000000000000000"},
        {"SELECT TO_CHAR(-1.5e-7)", "-,00000015"},
        {"SELECT TO_CHAR(-0.5)", "-,5"},
        {"SELECT TO_CHAR('0.25', 'FM0D00')", "0,25"},
        {"SELECT TO_CHAR('-0,5', 'FM990D0')", "-0,5"},
        {"SELECT TO_CHAR(1234.5)", "1234,5"},
        {"SELECT TO_CHAR('1234.5', 'FM999G990D00')", "1.234,50"},
        {"SELECT TO_CHAR('1234,5', 'FM999G990D00')", "1.234,50"},
        {"SELECT TO_CHAR(1e20, 'FM999')", "####"},
        {"SELECT \"KAVRO.PKG_KAVRO.SET_EMPRESA\"('99.0')", "ORA-20001: Empresa 99 não cadastrada."},
        {"SELECT \"KAVRO.PKG_KAVRO.SET_EMPRESA\"('2,5')", "ORA-20001: Empresa 2.5 não cadastrada."},
        {"SELECT COALESCE(\"KAVRO.PKG_KAVRO.SET_EMPRESA\"('3,0'), \"KAVRO.PKG_KAVRO.GET_EMPRESA\"())", "3"},
        {"SELECT \"KAVRO_FIS.PKG_REINF_APURACAO.PRIMEIRAAPURACAOSEMMOVTO\"('987.0')",
         "ORA-20003: Apuração 987 não cadastrada."},
        {"SELECT \"KAVRO_FIS.PKG_REINF_APURACAO.PRIMEIRAAPURACAOSEMMOVTO\"('987,0')",
         "ORA-20003: Apuração 987 não cadastrada."},
        {"SELECT \"KAVRO_FIS.PKG_REINF_APURACAO.LIBERARR2010EXCLUIDO\"('1,0e3')",
         "ORA-20002: O evento 1000 não é uma exclusão (R9000)."},
        // An expected "SELECT ..." is what the same call with numbers gives.
        {"SELECT \"KAVRO_FIS.PKG_REINF_APURACAO.PRIMEIRATRANSMISSAOR1000\"('1.0')",
         "SELECT \"KAVRO_FIS.PKG_REINF_APURACAO.PRIMEIRATRANSMISSAOR1000\"(1)"},
        {"SELECT \"KAVRO_FIS.PKG_REINF_APURACAO.HABILITARDADOSCONTRIBUINTE\"('1,0', '0.0')",
         "SELECT \"KAVRO_FIS.PKG_REINF_APURACAO.HABILITARDADOSCONTRIBUINTE\"(1, 0)"},
    };
    // A statement that succeeds runs twice, once for its error and once for its value, so the
    // calls in the table must give the same result when repeated.
    const auto result = [](sqlite3* h, const std::string& sql) {
        const std::string error = errorOf(h, sql);
        return error.empty() ? scalar(h, sql) : error;
    };
    testsupport::underEachUsersLocale([&] {
        // Opened inside the callback, so the connection and its session start afresh under the
        // locale being tried.
        Handle h = demoHandle();
        // A company kept as text in a number column, read by the session before SET_EMPRESA.
        erpdb::execute(h.get(), "UPDATE KAVRO.USUARIO SET EMPRESA_PADRAO = '2,0' WHERE USUARIO = 'KAVRO'");
        // Must come before the loop, since one of the rows sets the company to 3.
        EXPECT_EQ(result(h.get(), "SELECT \"KAVRO.PKG_KAVRO.GET_EMPRESA\"()"), "2");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.sql);
            // The call with numbers runs first, on the same handle and under the same locale, so
            // only the way the arguments are written differs.
            const std::string expected = std::string_view(c.expected).starts_with("SELECT ")
                                             ? result(h.get(), c.expected)
                                             : std::string(c.expected);
            EXPECT_EQ(result(h.get(), c.sql), expected);
        }
    });
}

// Both ways of changing the count are refused, and the final count shows that neither attempt left
// a trace.
TEST(OracleFunctions, DualKeepsItsOneRow)
{
    Handle h = demoHandle();
    EXPECT_NE(errorOf(h.get(), "INSERT INTO DUAL VALUES ('Y')").find("DUAL tem exatamente uma linha"),
              std::string::npos);
    EXPECT_NE(errorOf(h.get(), "DELETE FROM DUAL"), "");
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM DUAL"), "1");
}

// Upper case, lower case and unqualified names all advance one counter, hence 4, 5, 6. An
// unqualified name works only while a single schema holds it.
TEST(OracleFunctions, SequencesCountPerNameAndResolveUnqualifiedNames)
{
    Handle h = demoHandle();
    EXPECT_EQ(scalar(h.get(), "SELECT NEXTVAL('KAVRO_FIS.SQ_EMPRESA')"), "4");
    EXPECT_EQ(scalar(h.get(), "SELECT NEXTVAL('kavro_fis.sq_empresa')"), "5");
    EXPECT_EQ(scalar(h.get(), "SELECT NEXTVAL('SQ_EMPRESA')"), "6");
    erpdb::execute(h.get(),
                   "INSERT INTO main.ORA_SEQUENCE (SEQUENCE_OWNER, SEQUENCE_NAME, INCREMENT_BY) VALUES ('KAVRO', "
                   "'SQ_EMPRESA', 10)");
    // The row inserted above names no last value, so the first number is one whole increment, 10.
    EXPECT_EQ(scalar(h.get(), "SELECT NEXTVAL('KAVRO.SQ_EMPRESA')"), "10");
    // Two schemas hold the name now: an unqualified name no longer tells which.
    EXPECT_NE(errorOf(h.get(), "SELECT NEXTVAL('SQ_EMPRESA')").find("ORA-02289"), std::string::npos);
}

TEST(OracleFunctions, ClockIsTheSessionsAndMovesWithIt)
{
    auto clock = fixedClock();
    Handle h = demoHandle("kavro", clock);
    // Set after the handle is open: the session must ask the clock at each call and not keep the
    // time of opening. The 900 milliseconds are cut, not rounded up to second 6.
    clock->set(core::EncodeDateTime(2027, 1, 2, 3, 4, 5, 900));
    EXPECT_EQ(scalar(h.get(), "SELECT SYSDATE()"), "2027-01-02 03:04:05");
}

} // namespace
