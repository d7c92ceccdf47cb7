// The apportionment package's computations: hand-computed fixtures, the demo month computed and
// closed, repeated runs, the rows a run never touches, and the fresh demo database.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <map>

#include "ErpFixture.h"

namespace {

using namespace erpdb::testing;
using erpdb::SqlValue;

// The binds are numbered from ?1 in the order of the vector, and one number may be used several
// times in the text.
void sql(sqlite3* h, const std::string& text, const std::vector<SqlValue>& binds = {})
{
    erpdb::execute(h, text, binds);
}

// The package's procedures are SQL functions here, so a SELECT is what runs them, and its value is
// dropped. The name is pasted into the text and must be one of the constants below; only the
// identifier is bound.
void run(sqlite3* h, const std::string& procedure, std::int64_t apuracao)
{
    // The quotes make the dotted name a single identifier. Without them SQLite would split it at
    // the dots.
    erpdb::select(h, "SELECT \"KAVRO_FIS.PKG_REINF_APURACAO." + procedure + "\"(?1)", {apuracao});
}

// What "Apurar" runs per family, then what the closing runs, in the form's order.
const char* const apurar[] = {"APURARSERVICOSTOMADOS", "APURARPRODUCAORURAL", "APURARCREDITOPESSOAFISICA",
                              "APURARCREDITOPESSOAJURIDICA"};
// The order is part of what is tested: GERAREVENTOR2099 and GERAREVENTOR4099 stand last, after the
// procedures that generate the month's other events.
const char* const fechar[] = {"GERAREVENTOR1000", "APURARENTIDADESLIGADAS", "APURARPROCESSOSJUDICIAIS",
                              "GERAREVENTOR2050", "GERAREVENTOR4040",       "GERAREVENTOR4080",
                              "GERAREVENTOR2060", "GERAREVENTOR2099",       "GERAREVENTOR4099"};

// Takes a month from its invoices to its closing events. The tests also call it on a month already
// closed or partly sent, where it must leave the sent rows alone.
void computeAndClose(sqlite3* h, std::int64_t apuracao)
{
    for (const char* p : apurar)
        run(h, p, apuracao);
    for (const char* p : fechar)
        run(h, p, apuracao);
}

// Every row of the apportionment's tables and of the invoice items, identifiers aside, sorted.
std::vector<std::string> dump(sqlite3* h)
{
    // The runs write computed bases and retentions back into the invoice items, so these belong to
    // the state being compared.
    std::vector<std::pair<std::string, std::string>> tables = {{"KAVRO_MAT", "ITEM_ENTRADA"}};
    // The tables come from the catalogue, so a new REINF table joins the comparison without a
    // change here. The two left out by name are not compared.
    for (const auto& t : erpdb::select(h,
                                       "SELECT name FROM KAVRO_FIS.sqlite_master WHERE type = 'table' AND name LIKE"
                                       " 'REINF%' AND name NOT IN ('REINF_TABELA_CODIGO', 'REINF_VERSAO')"))
        tables.emplace_back("KAVRO_FIS", erpdb::asText(t[0]));
    std::vector<std::string> lines;
    for (const auto& [schema, table] : tables) {
        std::string columns;
        // The one file holds the table under its dotted name.
        for (const auto& c :
             erpdb::select(h, "SELECT name FROM pragma_table_info(?1, 'main')", {schema + "." + table})) {
            const std::string name = erpdb::asText(c[0]);
            // A row computed again may get a new identifier, so all columns beginning with ID_ are
            // left out. The links between rows are lost with them, which is why keptRows compares
            // whole rows instead. COALESCE is needed because one NULL would turn the entire
            // concatenated line into NULL.
            if (name.rfind("ID_", 0) != 0)
                columns += (columns.empty() ? "" : " || '|' || ") + ("COALESCE(" + name + ", '~')");
        }
        for (const auto& r : erpdb::select(h, "SELECT " + columns + " FROM " + schema + "." + table))
            lines.push_back(table + ": " + erpdb::asText(r[0]));
    }
    // The queries ask for no order, so two equal states could otherwise give their lines in
    // different sequences.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Check digits computed apart from the builder: modulus 11 with the published weights.
bool validDocument(const std::string& text)
{
    // Only the digits count, so a number is accepted with or without its punctuation.
    std::string d;
    for (char c : text)
        if (c >= '0' && c <= '9')
            d += c;
    // Eleven digits are a CPF and fourteen a CNPJ; any other length is no document.
    if (d.size() != 11 && d.size() != 14)
        return false;
    // The digits before the two check digits: 9 for a CPF, 12 for a CNPJ.
    const std::size_t n = d.size() - 2;
    // The second pass takes in the first check digit as well, so the two must be checked in this
    // order.
    for (std::size_t k = 0; k < 2; ++k) {
        int sum = 0;
        for (std::size_t i = 0; i < n + k; ++i) {
            // A CPF's weights fall from 10 to 2 for the first digit and from 11 to 2 for the
            // second. A CNPJ's run from 2 to 9 counted from the right and begin again, which read
            // from the left is 5, 4, 3, 2, 9 down to 2 for the first digit and starts at 6 for the
            // second.
            const int weight = d.size() == 11 ? int(n + k + 1 - i) : int((n + k - 1 - i) % 8 + 2);
            sum += (d[i] - '0') * weight;
        }
        // For 529982247 the first sum is 295, remainder 9, digit 2; with that 2 appended the sum
        // is 347, remainder 6, digit 5. Remainders 0 and 1 would give 11 and 10, which are not
        // single digits, so they become 0.
        const int digit = sum % 11 < 2 ? 0 : 11 - sum % 11;
        if (d[n + k] - '0' != digit)
            return false;
    }
    return true;
}

// The demo data is judged by this routine further down, so the routine is first shown to accept
// known good numbers and to refuse the same ones with the last digit changed.
TEST(ReinfApuracaoCalculo, CheckDigitRoutineOfTheTests)
{
    EXPECT_TRUE(validDocument("11.222.333/0001-81"));
    EXPECT_TRUE(validDocument("529.982.247-25"));
    EXPECT_FALSE(validDocument("529.982.247-24"));
    EXPECT_FALSE(validDocument("11.222.333/0001-80"));
    // The builder, given nine digits, has to arrive at the same check digits and adds the
    // punctuation.
    EXPECT_EQ(erpdb::cpfWithCheckDigits("529982247"), "529.982.247-25");
}

// A month of invoices with hand-computed amounts, on the demo companies (1 and 2 share a root).
class Fixtures : public ::testing::Test {
protected:
    // Runs before each test of the class on a new object, so the tests may change the rows freely.
    void SetUp() override
    {
        h = demoHandle();
        sql(h.get(),
            "INSERT INTO KAVRO_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ, TIPO_ENTIDADE) VALUES"
            " (1, 1, 'Limpeza', '22.333.444/0001-25', 'J'), (2, 2, 'Consultoria', '33.444.555/0001-07', 'J'),"
            " (3, 3, 'Produtor', '123.456.789-09', 'F')");
        // Only the second supplier has an income nature, and its code 17001 must turn up in the
        // R-4020 rows. The tax numbers repeat those of the linked entities.
        sql(h.get(),
            "INSERT INTO KAVRO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, ID_ENTIDADE,"
            " CODIGO_NATUREZA_RENDIMENTO) VALUES (1, 'Limpeza', '22.333.444/0001-25', 1, NULL),"
            " (2, 'Consultoria', '33.444.555/0001-07', 2, 17001), (3, 'Produtor', '123.456.789-09', 3, NULL)");
        // Category 2 marks a rural purchase. Its indicator 1 is what the R-2055 purchase row is
        // expected to show.
        sql(h.get(),
            "INSERT INTO KAVRO_MAT.CATEGORIA_NOTA_ENTRADA (CODIGO_CATEGORIA, DESCRICAO, IND_AQUISICAO) VALUES"
            " (1, 'Serviços', NULL), (2, 'Produção rural', 1)");
        // The month belongs to company 1, yet company 2's invoices must be taken into it as well,
        // because the two share a root.
        sql(h.get(),
            "INSERT INTO KAVRO_FIS.REINF_APURACAO (ID_REINF_APURACAO, CODIGO_EMPRESA, DATA_INICIAL) VALUES"
            " (50, 1, '2024-03-01 00:00:00')");
        // The columns that differ between invoices; the insert below derives the others from
        // these.
        struct Nota {
            int seq, empresa, fornecedor, categoria;
            const char* entrada;
            double total;
        };
        // Each invoice tries one rule. Invoices 2 and 3 lie one day outside the month, on 29
        // February and 1 April, while 7 and 8 fall on its last day and count. Invoice 4 is of
        // company 3, which has another root. Invoice 5 carries the taxes of a legal entity and 6
        // is the purchase from the producer.
        const Nota notas[] = {
            {1, 1, 1, 1, "2024-03-10", 15000}, {2, 2, 1, 1, "2024-02-29", 7000},   {3, 1, 1, 1, "2024-04-01", 7000},
            {4, 3, 1, 1, "2024-03-10", 7000},  {5, 1, 2, 1, "2024-03-15", 20000},  {6, 1, 3, 2, "2024-03-20", 50000},
            {7, 2, 1, 1, "2024-03-31", 1000},  {8, 2, 1, 1, "2024-03-31", 1234.5},
        };
        // Six binds fill eight columns: the sequence serves as the invoice number too, and the one
        // date as both issue and entry date.
        for (const Nota& n : notas)
            sql(h.get(),
                "INSERT INTO KAVRO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR,"
                " CODIGO_CATEGORIA, NUMERO_NOTA, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL) VALUES (?1, ?2, ?3, ?4, ?1,"
                " ?5, ?5, ?6)",
                {std::int64_t(n.seq), std::int64_t(n.empresa), std::int64_t(n.fornecedor), std::int64_t(n.categoria),
                 std::string(n.entrada) + " 00:00:00", n.total});
        // Bases and rates only: the retentions are computed, except on invoice 7.
        sql(h.get(),
            "INSERT INTO KAVRO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, VALOR_TOTAL,"
            " PREV_POSSUI_CONTRIBUICAO, CODIGO_TIPO_SERVICO, PREV_BASE_CALCULO, PREV_ALIQUOTA,"
            " PREV_RETENCAO_PRINCIPAL, PREV_BASE_15_ANOS, PREV_ALIQUOTA_15_ANOS) VALUES"
            " (11, 1, 10000, 1, 100000001, 10000, 11, NULL, 1000, 4),"
            " (12, 1, 5000, 1, 100000001, 5000, 11, NULL, NULL, NULL),"
            " (13, 1, 80, 0, NULL, NULL, NULL, NULL, NULL, NULL),"
            " (21, 2, 7000, 1, 100000001, 7000, 11, NULL, NULL, NULL),"
            " (31, 3, 7000, 1, 100000001, 7000, 11, NULL, NULL, NULL),"
            " (41, 4, 7000, 1, 100000001, 7000, 11, NULL, NULL, NULL),"
            " (71, 7, 1000, 1, 100000001, 1000, 11, 110, NULL, NULL),"
            " (81, 8, 1234.5, 1, 100000001, NULL, 11, NULL, NULL, NULL)");
        // Here the amounts are given and not computed, such as 1.5 % of 20000 being 300. Types 6
        // and 12 on invoice 5 are there to be left out of R-4020. Types 7, 8 and 9 on invoice 6
        // become the three contributions of the R-2055 purchase.
        sql(h.get(),
            "INSERT INTO KAVRO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO,"
            " BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO) VALUES (5, 1, 20000, 1.5, 300), (5, 2, 20000, 4.65, 930),"
            " (5, 6, 20000, 11, 2200), (5, 12, 20000, 2, 400), (6, 7, 50000, 1.2, 600), (6, 8, 50000, 0.1, 50),"
            " (6, 9, 50000, 0.2, 100)");
    }
    std::string text(const std::string& query) { return scalar(h.get(), query); }

    Handle h;
};

// Runs the four family procedures on month 50 and compares what they wrote with sums done by hand
// from the rows of SetUp.
TEST_F(Fixtures, HandComputedAmounts)
{
    for (const char* p : apurar)
        run(h.get(), p, 50);
    // The first text states the rule being checked and is what a failure prints.
    struct Case {
        const char* what;
        const char* query;
        const char* expected;
    };
    // The services come from invoices 1, 7 and 8. Items 11 and 12 give 11 % of 10000 and 5000,
    // together 1650.00, and item 11 adds 4 % of 1000, 40.00. Item 81 has no base, so its value
    // 1234.50 is used, and 11 % of it is 135.795, stored as 135.80. There are two R-2010 events,
    // not three, because invoices 7 and 8 have the same company and supplier.
    const Case cases[] = {
        {"one R-2010 event per invoice company and supplier",
         "SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE TIPO_EVENTO = 'R2010' AND SITUACAO_RFB = 'NE'", "2"},
        {"the head office's two items share one event",
         "SELECT COUNT(*) || '/' || COUNT(DISTINCT S.ID_REINF_EVENTO) FROM KAVRO_FIS.REINF_SERVICOS_TOMADOS S"
         " JOIN KAVRO_MAT.ITEM_ENTRADA I ON I.SEQUENCIAL_ITEM_ENTRADA = S.SEQUENCIAL_ITEM_ENTRADA"
         " WHERE I.SEQUENCIAL_NOTA_ENTRADA = 1",
         "2/1"},
        {"retention 11 % and additional 4 % of the 15-year base",
         "SELECT printf('%.2f %.2f', SUM(I.PREV_RETENCAO_PRINCIPAL), SUM(I.PREV_RETENCAO_ADICIONAL))"
         " FROM KAVRO_FIS.REINF_SERVICOS_TOMADOS S JOIN KAVRO_MAT.ITEM_ENTRADA I"
         " ON I.SEQUENCIAL_ITEM_ENTRADA = S.SEQUENCIAL_ITEM_ENTRADA WHERE I.SEQUENCIAL_NOTA_ENTRADA = 1",
         "1650.00 40.00"},
        {"a stored retention stays",
         "SELECT printf('%.2f', PREV_RETENCAO_PRINCIPAL) FROM KAVRO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = "
         "71",
         "110.00"},
        {"half a cent rounds away from zero, the base is the item's value",
         "SELECT printf('%.2f %.2f', PREV_BASE_CALCULO, PREV_RETENCAO_PRINCIPAL) FROM KAVRO_MAT.ITEM_ENTRADA"
         " WHERE SEQUENCIAL_ITEM_ENTRADA = 81",
         "1234.50 135.80"},
        {"items without contribution are not taken",
         "SELECT COUNT(*) FROM KAVRO_FIS.REINF_SERVICOS_TOMADOS WHERE SEQUENCIAL_ITEM_ENTRADA = 13", "0"},
        {"invoices outside the month or the root are left out",
         "SELECT COUNT(*) FROM KAVRO_FIS.REINF_SERVICOS_TOMADOS WHERE SEQUENCIAL_ITEM_ENTRADA IN (21, 31, 41)", "0"},
        {"R-4020: IRRF fills the IR pair, CSRF the aggregated one; INSS and ISS are not declared",
         "SELECT group_concat(X, ' ') FROM (SELECT CODIGO_TIPO_IMPOSTO || ':' || printf('%.2f/%.2f/%.2f/%.2f/%.2f',"
         " BASE_IR, VALOR_IR, BASE_AGREGADO, VALOR_AGREGADO, VALOR_CSLL + VALOR_COFINS + VALOR_PIS_PASEP) X"
         " FROM KAVRO_FIS.REINF_4020 ORDER BY CODIGO_TIPO_IMPOSTO)",
         "1:20000.00/300.00/0.00/0.00/0.00 2:0.00/0.00/20000.00/930.00/0.00"},
        {"R-4020: the invoice's value, date and the supplier's nature",
         "SELECT DISTINCT printf('%.2f', VALOR_BRUTO) || ' ' || DATA || ' ' || CODIGO_NATUREZA_RENDIMENTO || ' ' ||"
         " CODIGO_EMPRESA FROM KAVRO_FIS.REINF_4020",
         "20000.00 2024-03-15 00:00:00 17001 1"},
        {"R-4020: one event for the company and supplier",
         "SELECT COUNT(DISTINCT ID_REINF_EVENTO) || '/' || (SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO"
         " WHERE TIPO_EVENTO = 'R4020') FROM KAVRO_FIS.REINF_4020",
         "1/1"},
        {"no individual with income tax: no R-4010", "SELECT COUNT(*) FROM KAVRO_FIS.REINF_4010", "0"},
        {"R-2055: the producer's CPF as position 1",
         "SELECT TIPO_INSCRICAO || ' ' || NUMERO_INSCRICAO || ' ' || CODIGO_EMPRESA FROM KAVRO_FIS.REINF_2055",
         "1 12345678909 1"},
        {"R-2055: the purchase's gross value and its three contributions",
         "SELECT printf('%d %.2f %.2f %.2f %.2f', IND_AQUISICAO, VALOR_RECEITA_BRUTA, VALOR_CONTRIBUICAO,"
         " VALOR_CONTRIBUICAO_GILRAT, VALOR_CONTRIBUICAO_SENAR) FROM KAVRO_FIS.REINF_2055_AQUISICAO",
         "1 50000.00 600.00 50.00 100.00"},
        {"R-2055: one pending event", "SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE TIPO_EVENTO = 'R2055'", "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.query), c.expected) << c.what;
}

TEST_F(Fixtures, UnknownApportionmentRaises)
{
    // An unknown month must raise in all four; a procedure that found no invoices and ended
    // quietly would look like success.
    for (const char* p : apurar)
        EXPECT_EQ(errorOf(h.get(), "SELECT \"KAVRO_FIS.PKG_REINF_APURACAO." + std::string(p) + "\"(404)"),
                  "ORA-20003: Apuração 404 não cadastrada.")
            << p;
}

// The demo data with the demo month, in memory.
class DemoMonth : public ::testing::Test {
protected:
    // Gives each test its own month, not yet computed, so a test decides itself how far the month
    // has gone.
    void SetUp() override
    {
        h = demoHandle();
        erpdb::fillDemoMonth(h.get(), QStringLiteral("/srv/kavro/demo"));
        // The identifier is looked up by date and not assumed. Were the month missing, the text
        // would be no number and stoll would throw, so no test would run against identifier 0.
        marco = std::stoll(text("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE DATA_INICIAL = "
                                "'2024-03-01 00:00:00'"));
    }
    std::string text(const std::string& query, const std::vector<SqlValue>& binds = {})
    {
        return scalar(h.get(), query, binds);
    }
    // Counts the events of March alone, in one state. A kind without events has no entry, so
    // indexing the returned map gives 0 for it, while comparing the whole map also catches a kind
    // that should not be there.
    std::map<std::string, int> eventsPerKind(const char* situacao = "NE")
    {
        std::map<std::string, int> kinds;
        for (const auto& r : erpdb::select(h.get(),
                                           "SELECT TIPO_EVENTO, COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE"
                                           " ID_REINF_APURACAO = ?1 AND SITUACAO_RFB = ?2 GROUP BY 1",
                                           {marco, std::string(situacao)}))
            kinds[erpdb::asText(r[0])] = int(std::get<std::int64_t>(r[1]));
        return kinds;
    }

    Handle h;
    // The identifier of the March apportionment, set in SetUp.
    std::int64_t marco = 0;
};

// Nothing is reset between the procedures, so each is repeated on the state its predecessors left,
// as it would find it in a real closing.
TEST_F(DemoMonth, EveryProcedureRunTwiceLeavesTheSameRows)
{
    std::vector<const char*> all(std::begin(apurar), std::end(apurar));
    all.insert(all.end(), std::begin(fechar), std::end(fechar));
    // These two work on a closed month and therefore follow the whole closing. The reopening comes
    // last because it takes that closing away.
    all.push_back("GERAREVENTOR2098");
    all.push_back("REABRIRAPURACAO");
    for (const char* p : all) {
        SCOPED_TRACE(p);
        run(h.get(), p, marco);
        // Taken after the first run, which may well add rows; only the second has to change
        // nothing.
        const auto once = dump(h.get());
        run(h.get(), p, marco);
        EXPECT_EQ(dump(h.get()), once);
    }
    // The whole closing again, after the reopening, gives the same rows as the first time.
    computeAndClose(h.get(), marco);
    // The loop above ended with a reopening, so this closing starts from a reopened month, just as
    // the next one does.
    const auto closed = dump(h.get());
    run(h.get(), "REABRIRAPURACAO", marco);
    computeAndClose(h.get(), marco);
    EXPECT_EQ(dump(h.get()), closed);
}

// The rows standing at the authority, or named by an exclusion, with every data row that
// points to them and the items those name.
std::vector<std::string> keptRows(sqlite3* h, const std::string& ids)
{
    // The identifiers come as a comma-separated list that is pasted into the IN clauses. An empty
    // list would match nothing and make the comparison meaningless, so the callers check what they
    // pass or what comes back.
    std::vector<std::string> lines;
    // Adds one line per row with all its columns, identifiers included. Here, unlike in dump, a
    // row deleted and made again with the same contents must show as a difference.
    auto add = [&](const std::string& query) {
        for (const auto& r : erpdb::select(h, query)) {
            std::string line;
            for (const SqlValue& v : r)
                line += (erpdb::isNull(v) ? std::string("~") : erpdb::asText(v)) + "|";
            lines.push_back(line);
        }
    };
    // Ordered by the first column, so two calls can be compared line by line.
    add("SELECT * FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO IN (" + ids + ") ORDER BY 1");
    for (const char* t : {"REINF_SERVICOS_TOMADOS", "REINF_1050", "REINF_APURACAO_PROCESSO", "REINF_2050", "REINF_2055",
                          "REINF_2060", "REINF_4010", "REINF_4020", "REINF_4040", "REINF_4080"})
        add(std::string("SELECT * FROM KAVRO_FIS.") + t + " WHERE ID_REINF_EVENTO IN (" + ids + ") ORDER BY 1");
    // A purchase is reached through its REINF_2055 row, by which it belongs to the event.
    add("SELECT A.* FROM KAVRO_FIS.REINF_2055_AQUISICAO A JOIN KAVRO_FIS.REINF_2055 R ON R.ID_REINF_2055 = "
        "A.ID_REINF_2055"
        " WHERE R.ID_REINF_EVENTO IN ("
        + ids + ") ORDER BY 1");
    // The items are included because a new computation could rewrite their bases and retentions
    // even while the event itself stayed untouched.
    add("SELECT I.* FROM KAVRO_MAT.ITEM_ENTRADA I JOIN KAVRO_FIS.REINF_SERVICOS_TOMADOS S ON S.SEQUENCIAL_ITEM_ENTRADA "
        "="
        " I.SEQUENCIAL_ITEM_ENTRADA WHERE S.ID_REINF_EVENTO IN ("
        + ids + ") ORDER BY 1");
    return lines;
}

// Puts events of a closed month into states that forbid changes, then reopens, computes and closes
// again. Those rows must come out identical, while the pending ones around them may be redone.
TEST_F(DemoMonth, SentProcessingAndExcludedRowsAreNeverTouched)
{
    computeAndClose(h.get(), marco);
    // The lowest identifier of a kind, as text ready to be joined into the lists below.
    auto first = [&](const char* tipo) {
        return text("SELECT MIN(ID_REINF_EVENTO) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1 AND"
                    " TIPO_EVENTO = ?2",
                    {marco, std::string(tipo)});
    };
    // The month has two R-2010 events and only the first is marked as sent. The other stays
    // pending, so that the run has something it is allowed to redo.
    const std::string r2010 = first("R2010"), r2055 = first("R2055"), r4020 = first("R4020"), r2050 = first("R2050"),
                      r4040 = first("R4040"), r1070 = first("R1070"), r1050 = first("R1050");
    sql(h.get(),
        "UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = 'A', NUMERO_RECIBO = 'R-' || ID_REINF_EVENTO WHERE"
        " ID_REINF_EVENTO IN ("
            + r2010 + ", " + r2055 + ", " + r2050 + ", " + r1070 + ", " + r1050 + ")");
    // P is the second protected state: sent and still being processed, with no receipt yet.
    sql(h.get(),
        "UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = 'P' WHERE ID_REINF_EVENTO IN (" + r4020 + ", " + r4040 + ")");
    // The authorized R-2055 is being excluded.
    sql(h.get(),
        "INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_EVENTO,"
        " SITUACAO_RFB, ID_REINF_EVENTO_REFERENCIA) VALUES (9000, ?1, 'R9000', 'N', 'NE', ?2)",
        {marco, std::stoll(r2055)});
    // The exclusion 9000 is itself still pending, yet it has to survive the reopening together
    // with the event it names.
    const std::string ids =
        r2010 + ", " + r2055 + ", " + r2050 + ", " + r1070 + ", " + r1050 + ", " + r4020 + ", " + r4040 + ", 9000";
    const auto before = keptRows(h.get(), ids);
    // Guards the comparison further down, which two nearly empty lists would also pass.
    ASSERT_GT(before.size(), 15u);
    // The reopening goes first because it is the step that removes pending events; the
    // computations then try to fill whatever it left open.
    run(h.get(), "REABRIRAPURACAO", marco);
    computeAndClose(h.get(), marco);
    run(h.get(), "GERAREVENTOR2098", marco);
    EXPECT_EQ(keptRows(h.get(), ids), before);
    // Nothing was computed twice: the items and invoices of the kept rows are in no other row.
    EXPECT_EQ(text("SELECT COUNT(*) FROM KAVRO_FIS.REINF_SERVICOS_TOMADOS GROUP BY SEQUENCIAL_ITEM_ENTRADA HAVING"
                   " COUNT(*) > 1"),
              "<0 rows>");
    // The key includes the tax type because one invoice rightly gives a row per tax. The text "<0
    // rows>" means the query found no duplicate.
    EXPECT_EQ(text("SELECT COUNT(*) FROM KAVRO_FIS.REINF_4020 GROUP BY SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO"
                   " HAVING COUNT(*) > 1"),
              "<0 rows>");
    // The purchase still hangs from the authorized event. A second row here would declare it
    // twice.
    EXPECT_EQ(text("SELECT COUNT(*) FROM KAVRO_FIS.REINF_2055"), "1");
    // The branch's R-2010, not sent, is computed again; the authorized linked entity is not.
    EXPECT_EQ(eventsPerKind()["R2010"], 1);
    // The month's only R-1050 is authorized, so no pending one may appear beside it.
    EXPECT_EQ(eventsPerKind()["R1050"], 0);
}

// An event whose XML went out without a recorded answer may have been accepted. Recomputing it
// could declare the same data twice, so such rows have to be kept even when their state still
// reads NE.
TEST_F(DemoMonth, RowsWhoseFateAtTheAuthorityIsUnknownAreNeverRecomputed)
{
    computeAndClose(h.get(), marco);
    // One event of each family posted with no answer recorded; two of them waiting as "P"
    // without a protocol.
    std::string ids;
    for (const char* tipo : {"R1050", "R2010", "R2050", "R2055", "R2060", "R4010", "R4020", "R4040", "R4080"}) {
        SCOPED_TRACE(tipo);
        // MIN over no rows is NULL, turned into 0 here, so that a missing kind stops the test at
        // the assertion below and does not end up in the list.
        const std::string id = text("SELECT COALESCE(MIN(ID_REINF_EVENTO), 0) FROM KAVRO_FIS.REINF_EVENTO"
                                    " WHERE ID_REINF_APURACAO = ?1 AND TIPO_EVENTO = ?2",
                                    {marco, std::string(tipo)});
        ASSERT_NE(id, "0");
        ids += (ids.empty() ? "" : ", ") + id;
    }
    // This combination is the mark of an unknown outcome: the sent XML is there, but neither a
    // protocol nor an answer.
    sql(h.get(),
        "UPDATE KAVRO_FIS.REINF_EVENTO SET XML_ENVIO = '<Reinf/>', NUMERO_PROTOCOLO = NULL, XML_RETORNO = NULL"
        " WHERE ID_REINF_EVENTO IN ("
            + ids + ")");
    sql(h.get(),
        "UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = 'P' WHERE ID_REINF_EVENTO IN (" + ids
            + ") AND TIPO_EVENTO IN ('R2060', 'R4010')");
    // Nine events less the two set to P leaves seven. They are the delicate ones, since by their
    // state alone they look as if they had never been sent.
    ASSERT_EQ(text("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE SITUACAO_RFB = 'NE' AND ID_REINF_EVENTO IN ("
                   + ids + ")"),
              "7");
    const auto before = keptRows(h.get(), ids);
    run(h.get(), "REABRIRAPURACAO", marco);
    // The families run here and again inside computeAndClose, so a second computation on the
    // reopened month is tried too.
    for (const char* p : apurar)
        run(h.get(), p, marco);
    computeAndClose(h.get(), marco);
    EXPECT_EQ(keptRows(h.get(), ids), before);
    // Nothing of theirs was computed a second time.
    EXPECT_EQ(text("SELECT COUNT(*) FROM KAVRO_FIS.REINF_SERVICOS_TOMADOS GROUP BY SEQUENCIAL_ITEM_ENTRADA HAVING"
                   " COUNT(*) > 1"),
              "<0 rows>");
    // The same check for the R-4020 rows, again by invoice and tax type, and then for R-4010.
    EXPECT_EQ(text("SELECT COUNT(*) FROM KAVRO_FIS.REINF_4020 GROUP BY SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO"
                   " HAVING COUNT(*) > 1"),
              "<0 rows>");
    EXPECT_EQ(text("SELECT COUNT(*) FROM KAVRO_FIS.REINF_4010 GROUP BY SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO"
                   " HAVING COUNT(*) > 1"),
              "<0 rows>");
}

// A sent event cannot take in another invoice. The late one must therefore get an event of its
// own, though company and supplier already have one.
TEST_F(DemoMonth, ANewInvoiceAfterASentMonthGetsANewEvent)
{
    run(h.get(), "APURARSERVICOSTOMADOS", marco);
    // Marks the whole month as authorized, so no pending event is left that the late invoice could
    // join.
    sql(h.get(), "UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = 'A' WHERE ID_REINF_APURACAO = ?1", {marco});
    // Any item already taken will do: it leads to an invoice whose company, supplier and category
    // the late one copies.
    const std::string item = text("SELECT MIN(SEQUENCIAL_ITEM_ENTRADA) FROM KAVRO_FIS.REINF_SERVICOS_TOMADOS WHERE"
                                  " ID_REINF_APURACAO = ?1",
                                  {marco});
    // A late invoice of the same supplier and company, entered in the month.
    sql(h.get(),
        "INSERT INTO KAVRO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR,"
        " CODIGO_CATEGORIA, NUMERO_NOTA, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL) SELECT 900, CODIGO_EMPRESA,"
        " CODIGO_FORNECEDOR, CODIGO_CATEGORIA, 1099, DATA_EMISSAO, '2024-03-28 00:00:00', 2000 FROM"
        " KAVRO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = (SELECT SEQUENCIAL_NOTA_ENTRADA FROM"
        " KAVRO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = ?1)",
        {std::stoll(item)});
    // No retention is given, so the run has to compute it: 11 % of 2000 is 220.00, the amount
    // expected below.
    sql(h.get(),
        "INSERT INTO KAVRO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, VALOR_TOTAL,"
        " PREV_POSSUI_CONTRIBUICAO, CODIGO_TIPO_SERVICO, PREV_BASE_CALCULO, PREV_ALIQUOTA) VALUES"
        " (9001, 900, 2000, 1, 100000001, 2000, 11)");
    run(h.get(), "APURARSERVICOSTOMADOS", marco);
    // The two authorized events, one per company, are still there and still authorized.
    EXPECT_EQ(eventsPerKind("A")["R2010"], 2);
    EXPECT_EQ(eventsPerKind("NE")["R2010"], 1);
    // The new event holds the late item alone. Had the earlier items been taken again, both the
    // count and the sum would be higher.
    EXPECT_EQ(text("SELECT printf('%d %.2f', COUNT(*), SUM(I.PREV_RETENCAO_PRINCIPAL)) FROM"
                   " KAVRO_FIS.REINF_SERVICOS_TOMADOS S JOIN KAVRO_FIS.REINF_EVENTO E ON E.ID_REINF_EVENTO ="
                   " S.ID_REINF_EVENTO JOIN KAVRO_MAT.ITEM_ENTRADA I ON I.SEQUENCIAL_ITEM_ENTRADA ="
                   " S.SEQUENCIAL_ITEM_ENTRADA WHERE E.SITUACAO_RFB = 'NE'"),
              "1 220.00");
}

// Follows data through an exclusion: sent, exclusion pending, exclusion accepted, released,
// computed again. The data may move to a new event only after the release.
TEST_F(DemoMonth, DataReleasedAfterAnAcceptedExclusionAreCandidatesAgain)
{
    for (const char* p : apurar)
        run(h.get(), p, marco);
    // The number of service links before the exclusion, compared at the end to show that none was
    // lost or doubled.
    const std::string links =
        text("SELECT COUNT(*) FROM KAVRO_FIS.REINF_SERVICOS_TOMADOS WHERE ID_REINF_APURACAO = ?1", {marco});
    sql(h.get(), "UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = 'A' WHERE ID_REINF_APURACAO = ?1", {marco});
    // The R-2010 exclusions are asked for by month, while the R-4020 one below takes the month and
    // the event to exclude.
    run(h.get(), "GERAREVENTOEXCLUSAOR2010", marco);
    const std::string r4020 = text("SELECT ID_REINF_EVENTO FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1 AND"
                                   " TIPO_EVENTO = 'R4020'",
                                   {marco});
    erpdb::select(h.get(), "SELECT \"KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOEXCLUSAOR4020\"(?1, ?2)",
                  {marco, std::stoll(r4020)});
    // Pending exclusions keep the data where they are.
    for (const char* p : apurar)
        run(h.get(), p, marco);
    // The excluded events are still authorized until the exclusion is accepted, so new events now
    // would declare the same data twice.
    EXPECT_EQ(eventsPerKind("NE")["R2010"], 0);
    EXPECT_EQ(eventsPerKind("NE")["R4020"], 0);
    // Accepted: released, then computed again under new events.
    sql(h.get(), "UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = 'A' WHERE TIPO_EVENTO = 'R9000'");
    // The release procedure depends on the kind of the event that the exclusion names: an R2010
    // leads to LIBERARR2010EXCLUIDO. Its argument is the identifier of the R9000, not of the
    // excluded event.
    for (const auto& r : erpdb::select(h.get(),
                                       "SELECT E.ID_REINF_EVENTO, X.TIPO_EVENTO FROM KAVRO_FIS.REINF_EVENTO E"
                                       " JOIN KAVRO_FIS.REINF_EVENTO X ON X.ID_REINF_EVENTO ="
                                       " E.ID_REINF_EVENTO_REFERENCIA WHERE E.TIPO_EVENTO = 'R9000'"))
        erpdb::select(h.get(), "SELECT \"KAVRO_FIS.PKG_REINF_APURACAO.LIBERAR" + erpdb::asText(r[1]) + "EXCLUIDO\"(?1)",
                      {r[0]});
    for (const char* p : apurar)
        run(h.get(), p, marco);
    // One per company again, as in the first computation.
    EXPECT_EQ(eventsPerKind("NE")["R2010"], 2);
    EXPECT_EQ(eventsPerKind("NE")["R4020"], 1);
    EXPECT_EQ(text("SELECT COUNT(*) FROM KAVRO_FIS.REINF_SERVICOS_TOMADOS WHERE ID_REINF_APURACAO = ?1", {marco}),
              links);
}

// Leads one month through the states that decide whether an R-1000 is due, then tries other months
// and another root. The steps build on each other and cannot be reordered.
TEST_F(DemoMonth, ContributorEventOnlyWhenSomethingChanged)
{
    // ?1 is the month and ?2 the state, so the same query serves the other months added below.
    const std::string count = "SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1 AND TIPO_EVENTO"
                              " = 'R1000' AND SITUACAO_RFB = ?2";
    // Changed data and validity: an alteration (the root has an authorized R-1000).
    run(h.get(), "GERAREVENTOR1000", marco);
    EXPECT_EQ(text(count, {marco, "NE"}), "1");
    // Zero means this is not the first transmission: company 1's root already has an authorized
    // R-1000, so the pending event is an alteration.
    EXPECT_EQ(text("SELECT \"KAVRO_FIS.PKG_REINF_APURACAO.PRIMEIRATRANSMISSAOR1000\"(1, ?1)", {marco}), "0");
    // Processing: nothing new.
    sql(h.get(),
        "UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = 'P' WHERE ID_REINF_APURACAO = ?1 AND TIPO_EVENTO ="
        " 'R1000'",
        {marco});
    run(h.get(), "GERAREVENTOR1000", marco);
    EXPECT_EQ(text(count, {marco, "NE"}), "0");
    // Authorized after the change, its validity written back: nothing more to send.
    sql(h.get(),
        "UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = 'A', DATA_TRANSMISSAO = '2024-03-06 08:00:00' WHERE"
        " ID_REINF_APURACAO = ?1 AND TIPO_EVENTO = 'R1000'",
        {marco});
    // Stands in for what follows an authorization. While the two validities differ there is still
    // something to send.
    sql(h.get(),
        "UPDATE KAVRO_FIS.REINF_APURACAO SET VALIDADE_INICIAL_AUTORIZADA = VALIDADE_INICIAL_CONTRIBUINTE WHERE"
        " ID_REINF_APURACAO = ?1",
        {marco});
    run(h.get(), "GERAREVENTOR1000", marco);
    EXPECT_EQ(text(count, {marco, "NE"}), "0");
    // "Alterar dados na Receita" again, after that send: a new one.
    sql(h.get(),
        "UPDATE KAVRO_FIS.REINF_APURACAO SET DATA_ALTERACAO = '2024-03-07 08:00:00' WHERE ID_REINF_APURACAO = ?1",
        {marco});
    // The change is dated 7 March and the last transmission 6 March, and this order of dates is
    // what makes a new event due.
    run(h.get(), "GERAREVENTOR1000", marco);
    EXPECT_EQ(text(count, {marco, "NE"}), "1");
    // A later month of the root: its validity against March's authorized one.
    sql(h.get(),
        "INSERT INTO KAVRO_FIS.REINF_APURACAO (ID_REINF_APURACAO, CODIGO_EMPRESA, DATA_INICIAL,"
        " VALIDADE_INICIAL_CONTRIBUINTE) VALUES (901, 2, '2024-04-01 00:00:00', '2024-03-01 00:00:00'),"
        " (902, 1, '2024-05-01 00:00:00', '2024-05-01 00:00:00')");
    // Month 901 is of company 2, which shares the root, and repeats the validity of 2024-03-01, so
    // nothing is due. Month 902 moves it to 2024-05-01 and gets its event.
    run(h.get(), "GERAREVENTOR1000", 901);
    run(h.get(), "GERAREVENTOR1000", 902);
    EXPECT_EQ(text(count, {std::int64_t(901), "NE"}), "0");
    EXPECT_EQ(text(count, {std::int64_t(902), "NE"}), "1");
    // A company of its own root with nothing authorized: its first R-1000.
    sql(h.get(),
        "INSERT INTO KAVRO_FIS.REINF_APURACAO (ID_REINF_APURACAO, CODIGO_EMPRESA, DATA_INICIAL) VALUES (900, 3,"
        " '2024-03-01 00:00:00')");
    // Company 3 does not share the root, so the R-1000 authorized for companies 1 and 2 does not
    // count for it.
    run(h.get(), "GERAREVENTOR1000", 900);
    EXPECT_EQ(text(count, {std::int64_t(900), "NE"}), "1");
}

// Compares the month before the closing with the month after closing and reopening, first with one
// closing event already sent and then without it.
TEST_F(DemoMonth, ReopeningUndoesTheClosingOnly)
{
    for (const char* p : apurar)
        run(h.get(), p, marco);
    // The state to come back to: families computed, nothing closed.
    const auto apurado = dump(h.get());
    for (const char* p : fechar)
        run(h.get(), p, marco);
    // One event of the closing is made to look sent, so the first reopening has to leave it.
    sql(h.get(),
        "UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = 'A' WHERE ID_REINF_APURACAO = ?1 AND TIPO_EVENTO ="
        " 'R4080'",
        {marco});
    run(h.get(), "REABRIRAPURACAO", marco);
    // Only the events of the four families remain pending. The whole map is compared, so a closing
    // event left behind would show as an extra entry.
    EXPECT_EQ(eventsPerKind(), (std::map<std::string, int>{{"R2010", 2}, {"R2055", 1}, {"R4010", 2}, {"R4020", 1}}));
    EXPECT_EQ(eventsPerKind("A"), (std::map<std::string, int>{{"R4080", 1}}));
    // A row entered by the user outlives its event and only loses the link. The R-4080 row keeps
    // its link because its event was sent, while the R-4040 rows have lost theirs.
    EXPECT_EQ(text("SELECT COUNT(*) FROM KAVRO_FIS.REINF_4080 WHERE ID_REINF_EVENTO IS NOT NULL"), "1");
    EXPECT_EQ(text("SELECT COUNT(*) FROM KAVRO_FIS.REINF_4040 WHERE ID_REINF_EVENTO IS NOT NULL"), "0");
    EXPECT_EQ(text("SELECT COUNT(*) FROM KAVRO_FIS.REINF_APURACAO_PROCESSO WHERE ID_REINF_APURACAO = ?1", {marco}),
              "0");
    // With the event pending again, a second reopening may remove it, and the month must then
    // equal the snapshot in full.
    sql(h.get(), "UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = 'NE' WHERE TIPO_EVENTO = 'R4080'");
    run(h.get(), "REABRIRAPURACAO", marco);
    EXPECT_EQ(dump(h.get()), apurado);
}

TEST(DemoDatabaseMonth, AFreshDemoDatabaseComputesEveryEventKind)
{
    QTemporaryDir temp;
    // A path that does not exist yet inside the temporary directory, so the database is created
    // from nothing.
    const QString folder = temp.filePath("demo");
    erpdb::createDemoDatabase(folder);
    // Declared after the temporary directory and so destroyed before it: the database is closed by
    // the time its files are removed.
    Handle h(erpdb::openDatabase(folder));
    auto text = [&](const std::string& q, const std::vector<SqlValue>& b = {}) { return scalar(h.get(), q, b); };

    // The list: February sent, March open; February's rows authorized with their receipts.
    EXPECT_EQ(text("SELECT group_concat(X, ' ') FROM (SELECT CODIGO_EMPRESA || ':' || SUBSTR(DATA_INICIAL, 1, 7) || ':'"
                   " || SITUACAO X FROM KAVRO_FIS.REINF_APURACAO ORDER BY DATA_INICIAL)"),
              "1:2024-02:EV 1:2024-03:AB");
    EXPECT_EQ(text("SELECT group_concat(X, ' ') FROM (SELECT DISTINCT E.TIPO_EVENTO || '/' || E.SITUACAO_RFB X FROM"
                   " KAVRO_FIS.REINF_EVENTO E WHERE E.NUMERO_RECIBO IS NOT NULL ORDER BY 1)"),
              "R1000/A R2010/A R2099/A R4010/A R4020/A R4099/A");
    // No event lacks a receipt, so March has none yet and the counts below come from this test's
    // run alone.
    EXPECT_EQ(text("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE NUMERO_RECIBO IS NULL"), "0");
    // The certificate is the deployer's: a path under the folder, no password.
    EXPECT_EQ(text("SELECT CAMINHO_CERTIFICADO || '|' || COALESCE(SENHA_CERTIFICADO, '~') FROM KAVRO_NFE.PARAMETROS"),
              QDir(folder).absoluteFilePath("certificado/kavro-alimentos.pfx").toStdString() + "|~");

    // Works only while a single month is open, which the list checked above shows.
    const std::int64_t marco = std::stoll(text("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE SITUACAO ="
                                               " 'AB'"));
    computeAndClose(h.get(), marco);
    std::map<std::string, int> kinds;
    for (const auto& r :
         erpdb::select(h.get(),
                       "SELECT TIPO_EVENTO, COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO ="
                       " ?1 AND SITUACAO_RFB = 'NE' GROUP BY 1",
                       {marco}))
        kinds[erpdb::asText(r[0])] = int(std::get<std::int64_t>(r[1]));
    // The R-2010 events are one per company. Comparing whole maps makes a missing kind and an
    // unexpected one fail alike.
    const std::map<std::string, int> expected = {{"R1000", 1}, {"R1050", 1}, {"R1070", 1}, {"R2010", 2}, {"R2050", 1},
                                                 {"R2055", 1}, {"R2060", 1}, {"R2099", 1}, {"R4010", 2}, {"R4020", 1},
                                                 {"R4040", 1}, {"R4080", 1}, {"R4099", 1}};
    EXPECT_EQ(kinds, expected);
    // An alteration: the root's R-1000 of February is authorized.
    EXPECT_EQ(text("SELECT \"KAVRO_FIS.PKG_REINF_APURACAO.PRIMEIRATRANSMISSAOR1000\"(1, ?1)", {marco}), "0");

    // As in the hand-computed test, the first text names the rule and is printed on failure.
    struct Total {
        const char* what;
        const char* query;
        const char* expected;
    };
    // Each query is limited to the March month by ?1, because February's rows are in the same
    // tables. Company 2 has no suspended amount, so its sum is NULL or zero, and SQLite's printf
    // writes 0.00 for both. In R-4010 the tax of 900.00 is 15 % of 6000.00. The last query adds up
    // the rows still without an event in four tables, so its 0 means that none was passed over.
    const Total totals[] = {
        {"R-2010 per company: retention, additional, its suspension",
         "SELECT group_concat(X, ' ') FROM (SELECT N.CODIGO_EMPRESA || ':' || printf('%.2f/%.2f/%.2f',"
         " SUM(I.PREV_RETENCAO_PRINCIPAL), SUM(I.PREV_RETENCAO_ADICIONAL), SUM((SELECT SUM(P.VALOR) FROM"
         " KAVRO_MAT.ITEM_ENTRADA_PROCESSO P WHERE P.SEQUENCIAL_ITEM_ENTRADA = I.SEQUENCIAL_ITEM_ENTRADA AND P.TIPO ="
         " 'A'))) X FROM KAVRO_FIS.REINF_SERVICOS_TOMADOS S JOIN KAVRO_MAT.ITEM_ENTRADA I ON I.SEQUENCIAL_ITEM_ENTRADA "
         "="
         " S.SEQUENCIAL_ITEM_ENTRADA JOIN KAVRO_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA ="
         " I.SEQUENCIAL_NOTA_ENTRADA WHERE S.ID_REINF_APURACAO = ?1 GROUP BY N.CODIGO_EMPRESA ORDER BY 1)",
         "1:1650.00/40.00/40.00 2:330.00/0.00/0.00"},
        {"R-1070: the process with both suspensions",
         "SELECT COUNT(*) || ' ' || COUNT(DISTINCT ID_REINF_EVENTO) FROM KAVRO_FIS.REINF_APURACAO_PROCESSO WHERE"
         " ID_REINF_APURACAO = ?1",
         "2 1"},
        {"R-2055: purchase and contributions",
         "SELECT printf('%.2f %.2f %.2f %.2f', VALOR_RECEITA_BRUTA, VALOR_CONTRIBUICAO, VALOR_CONTRIBUICAO_GILRAT,"
         " VALOR_CONTRIBUICAO_SENAR) FROM KAVRO_FIS.REINF_2055_AQUISICAO A JOIN KAVRO_FIS.REINF_2055 R ON"
         " R.ID_REINF_2055 = A.ID_REINF_2055 WHERE R.ID_REINF_APURACAO = ?1",
         "50000.00 600.00 50.00 100.00"},
        {"R-4010: income tax in Brazil and abroad",
         "SELECT group_concat(X, ' ') FROM (SELECT printf('%.2f/%.2f', RENDIMENTO_TRIBUTAVEL, VALOR_IR) X FROM"
         " KAVRO_FIS.REINF_4010 WHERE ID_REINF_APURACAO = ?1 ORDER BY VALOR_IR)",
         "4000.00/204.00 6000.00/900.00"},
        {"R-4020: IRRF and CSRF",
         "SELECT printf('%.2f %.2f', SUM(VALOR_IR), SUM(VALOR_AGREGADO)) FROM KAVRO_FIS.REINF_4020 WHERE"
         " ID_REINF_APURACAO = ?1",
         "300.00 930.00"},
        {"R-4040: both payments under the company's one event",
         "SELECT COUNT(*) || ' ' || COUNT(DISTINCT ID_REINF_EVENTO) || ' ' || printf('%.2f', SUM(VALOR_IR)) FROM"
         " KAVRO_FIS.REINF_4040 WHERE ID_REINF_APURACAO = ?1",
         "2 1 4200.00"},
        {"every user-entered row linked",
         "SELECT (SELECT COUNT(*) FROM KAVRO_FIS.REINF_1050 WHERE ID_REINF_APURACAO = ?1 AND ID_REINF_EVENTO IS NULL)"
         " + (SELECT COUNT(*) FROM KAVRO_FIS.REINF_2050 WHERE ID_REINF_APURACAO = ?1 AND ID_REINF_EVENTO IS NULL)"
         " + (SELECT COUNT(*) FROM KAVRO_FIS.REINF_2060 WHERE ID_REINF_APURACAO = ?1 AND ID_REINF_EVENTO IS NULL)"
         " + (SELECT COUNT(*) FROM KAVRO_FIS.REINF_4080 WHERE ID_REINF_APURACAO = ?1 AND ID_REINF_EVENTO IS NULL)",
         "0"},
    };
    for (const Total& t : totals)
        EXPECT_EQ(text(t.query, {marco}), t.expected) << t.what;

    // Every tax number of the demo data has valid check digits.
    int documents = 0;
    // Some of these columns hold punctuated numbers and others bare digits; validDocument reads
    // both.
    for (const char* q :
         {"SELECT CGC FROM KAVRO_FIS.EMPRESA", "SELECT CGC FROM KAVRO_MAT.FORNECEDOR",
          "SELECT CPF_CNPJ FROM KAVRO_VEN.ENTIDADE", "SELECT CNPJ FROM KAVRO_FIS.REINF_1050",
          "SELECT NUMERO_INSCRICAO FROM KAVRO_FIS.REINF_2050", "SELECT NUMERO_INSCRICAO FROM KAVRO_FIS.REINF_2055",
          "SELECT CONTATO_CPF FROM KAVRO_FIS.REINF_APURACAO"})
        for (const auto& r : erpdb::select(h.get(), q)) {
            ++documents;
            EXPECT_TRUE(validDocument(erpdb::asText(r[0]))) << q << ": " << erpdb::asText(r[0]);
        }
    // Without a lower bound the loop would also pass on empty tables, having checked nothing.
    EXPECT_GE(documents, 20);
}

} // namespace
