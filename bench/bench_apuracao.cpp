// The apportionment's computations on months of two shapes, each beside hand-written SQL doing the
// same work into the same tables on the same data, measured in the same run:
// - generated suppliers: 250 suppliers with 4 service items per invoice; APURARSERVICOSTOMADOS
//   beside one INSERT ... SELECT ... GROUP BY, at 10,000, 30,000 and 100,000 items;
// - the demo's March (erpdb/DemoMonth.cpp) with its invoices copied day for day to about 100,000
//   items; APURARCREDITOPESSOAFISICA and APURARCREDITOPESSOAJURIDICA (R-4010 and R-4020) beside
//   INSERT ... SELECT statements computing the same rows, and the whole recompute of the month as
//   one write of a data folder (what it holds the folder's write lock for, wall and processor).
// Every connection is opened as the library opens its own, with its page cache (checked before timing).
// Goal: each computation within 3 times its hand-written SQL.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "MedianReporter.h"
#include "erpdb/Database.h"
#include "erpdb/DemoDatabase.h"
#include "erpdb/Sql.h"
#include "platform/db/NativeHandle.h"
#include "tests/support/LargeMonth.h"

namespace {

using bench::copyMarch;
using bench::inMarch;
using bench::marchOf;

constexpr int suppliers = 250;
constexpr int itemsPerInvoice = 4;
constexpr int demoItems = 100000;

sqlite3_stmt* prepareRaw(sqlite3* h, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("preparing the month: ") + sqlite3_errmsg(h));
    return st;
}

void stepRaw(sqlite3* h, sqlite3_stmt* st)
{
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(std::string("filling the month: ") + sqlite3_errmsg(h));
}

// The connection's page cache, in KiB (SQLite gives a size in KiB as a negative number).
bool hasPageCache(sqlite3* h)
{
    return erpdb::select(h, "PRAGMA cache_size").at(0).at(0) == erpdb::SqlValue(std::int64_t(-db::pageCacheKiB));
}

// The demo companies, one apportionment of company 1 for March 2024, and `items` items with
// contribution in March (head office and branch) plus as many in February, which stay out.
sqlite3* makeMonth(int items)
{
    sqlite3* h = erpdb::openMemoryDatabase();
    erpdb::fillDemoData(h);
    erpdb::executeScript(h, "BEGIN");
    erpdb::execute(h,
                   "INSERT INTO KAVRO_FIS.REINF_APURACAO (ID_REINF_APURACAO, CODIGO_EMPRESA, DATA_INICIAL) VALUES"
                   " (1, 1, '2024-03-01 00:00:00')");
    for (int f = 1; f <= suppliers; ++f)
        erpdb::execute(h, "INSERT INTO KAVRO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL) VALUES (?1, ?2)",
                       {std::int64_t(f), "Fornecedor " + std::to_string(f)});
    // Raw statements for speed: SQLite reads the tables by the dotted names the file holds.
    sqlite3_stmt* nota = prepareRaw(h,
                                    "INSERT INTO \"KAVRO_MAT.NOTA_ENTRADA\" (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA,"
                                    " CODIGO_FORNECEDOR, NUMERO_NOTA, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL)"
                                    " VALUES (?1, ?2, ?3, ?1, ?4, ?4, 4000)");
    sqlite3_stmt* item =
        prepareRaw(h,
                   "INSERT INTO \"KAVRO_MAT.ITEM_ENTRADA\" (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA,"
                   " VALOR_TOTAL, PREV_POSSUI_CONTRIBUICAO, CODIGO_TIPO_SERVICO, PREV_BASE_CALCULO, PREV_ALIQUOTA,"
                   " PREV_RETENCAO_PRINCIPAL, PREV_RETENCAO_SUBCONTRATADO, PREV_RETENCAO_ADICIONAL)"
                   " VALUES (?1, ?2, 1000, 1, 100000001, 1000, 11, 110, 0, 0)");
    const int invoices = items / itemsPerInvoice;
    int seqItem = 0;
    for (int n = 1; n <= 2 * invoices; ++n) {
        const bool march = n <= invoices;
        const std::string day = std::string(march ? "2024-03-" : "2024-02-") + (n % 28 < 9 ? "0" : "")
            + std::to_string(n % 28 + 1) + " 00:00:00";
        sqlite3_bind_int(nota, 1, n);
        sqlite3_bind_int(nota, 2, n % 2 + 1);
        sqlite3_bind_int(nota, 3, n % suppliers + 1);
        sqlite3_bind_text(nota, 4, day.c_str(), -1, SQLITE_TRANSIENT);
        stepRaw(h, nota);
        for (int i = 0; i < itemsPerInvoice; ++i) {
            sqlite3_bind_int(item, 1, ++seqItem);
            sqlite3_bind_int(item, 2, n);
            stepRaw(h, item);
        }
    }
    sqlite3_finalize(nota);
    sqlite3_finalize(item);
    erpdb::executeScript(h, "COMMIT; ANALYZE");
    return h;
}

void clear(sqlite3* h)
{
    erpdb::executeScript(h, "DELETE FROM KAVRO_FIS.REINF_SERVICOS_TOMADOS; DELETE FROM KAVRO_FIS.REINF_EVENTO");
}

// The grouping written by hand for this data: one event per company and supplier, one link per
// item, numbered by rank.
void handWritten(sqlite3* h)
{
    const char* from = " FROM KAVRO_MAT.NOTA_ENTRADA N JOIN KAVRO_MAT.ITEM_ENTRADA I ON I.SEQUENCIAL_NOTA_ENTRADA ="
                       " N.SEQUENCIAL_NOTA_ENTRADA WHERE N.CODIGO_EMPRESA IN (1, 2) AND N.DATA_ENTRADA >="
                       " '2024-03-01 00:00:00' AND N.DATA_ENTRADA < '2024-04-01 00:00:00' AND"
                       " I.PREV_POSSUI_CONTRIBUICAO = 1";
    erpdb::executeScript(h, "BEGIN");
    erpdb::execute(h,
                   std::string("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO,"
                               " SITUACAO_EVENTO, SITUACAO_RFB) SELECT ROW_NUMBER() OVER (ORDER BY N.CODIGO_EMPRESA,"
                               " N.CODIGO_FORNECEDOR), 1, 'R2010', 'N', 'NE'")
                       + from + " GROUP BY N.CODIGO_EMPRESA, N.CODIGO_FORNECEDOR");
    erpdb::execute(h,
                   std::string("INSERT INTO KAVRO_FIS.REINF_SERVICOS_TOMADOS (ID_REINF_SERVICOS_TOMADOS,"
                               " ID_REINF_APURACAO, ID_REINF_EVENTO, SEQUENCIAL_ITEM_ENTRADA) SELECT"
                               " I.SEQUENCIAL_ITEM_ENTRADA, 1, DENSE_RANK() OVER (ORDER BY N.CODIGO_EMPRESA,"
                               " N.CODIGO_FORNECEDOR), I.SEQUENCIAL_ITEM_ENTRADA")
                       + from);
    erpdb::executeScript(h, "COMMIT");
}

void procedure(sqlite3* h)
{
    erpdb::executeScript(h, "BEGIN");
    erpdb::select(h, "SELECT \"KAVRO_FIS.PKG_REINF_APURACAO.APURARSERVICOSTOMADOS\"(1)");
    erpdb::executeScript(h, "COMMIT");
}

template <void (*Run)(sqlite3*)> void measure(benchmark::State& state)
{
    const int items = int(state.range(0));
    sqlite3* h = makeMonth(items);
    if (!hasPageCache(h))
        state.SkipWithError("the connection has not the layer's page cache");
    for (auto _ : state) {
        state.PauseTiming();
        clear(h);
        state.ResumeTiming();
        Run(h);
    }
    const auto links = erpdb::select(h, "SELECT COUNT(*) FROM KAVRO_FIS.REINF_SERVICOS_TOMADOS");
    if (erpdb::asText(links.at(0).at(0)) != std::to_string(items))
        state.SkipWithError("wrong number of links");
    state.counters["items"] = items;
    db::closeNativeHandle(h);
}

void BM_HandWritten(benchmark::State& state) { measure<&handWritten>(state); }
void BM_Apurar(benchmark::State& state) { measure<&procedure>(state); }

// ---------------------------------------------------------------------------------------------
// The demo's March, copied

// One payment step: its kind, table, the procedure and the person type of its suppliers.
struct Payments {
    const char *tipo, *table, *procedure, *pessoa;
};

constexpr Payments r4010{"R4010", "REINF_4010", "APURARCREDITOPESSOAFISICA", "F"};
constexpr Payments r4020{"R4020", "REINF_4020", "APURARCREDITOPESSOAJURIDICA", "J"};

void clearPayments(sqlite3* h, const Payments& p, std::int64_t apuracao)
{
    erpdb::execute(h, std::string("DELETE FROM KAVRO_FIS.") + p.table + " WHERE ID_REINF_APURACAO = ?1", {apuracao});
    erpdb::execute(h, "DELETE FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1 AND TIPO_EVENTO = ?2",
                   {apuracao, std::string(p.tipo)});
}

void paymentsByProcedure(sqlite3* h, const Payments& p, std::int64_t apuracao)
{
    erpdb::executeScript(h, "BEGIN");
    erpdb::select(h, std::string("SELECT \"KAVRO_FIS.PKG_REINF_APURACAO.") + p.procedure + "\"(?1)", {apuracao});
    erpdb::executeScript(h, "COMMIT");
}

// The payments written by hand: the month's invoice taxes withheld at source of suppliers of the
// person type, the pairs of the nature's rule as CASE expressions, one event per company and
// supplier, numbered by rank in the procedure's order.
void paymentsByHand(sqlite3* h, const Payments& p, std::int64_t apuracao)
{
    const bool pj = std::string(p.pessoa) == "J";
    // The description's words and the nature's list, as the rule reads them.
    const std::string d = "UPPER(TI.DESCRICAO)";
    const std::string ir = "INSTR(" + d + ", 'IR') > 0", csll = "INSTR(" + d + ", 'CSLL') > 0",
                      cofins = "INSTR(" + d + ", 'COFINS') > 0",
                      pis = "(INSTR(" + d + ", 'PIS') > 0 OR INSTR(" + d + ", 'PASEP') > 0)";
    const std::string joint = "(" + csll + " AND (" + pis + " OR " + cofins + "))";
    const std::string from =
        " FROM KAVRO_MAT.NOTA_ENTRADA N JOIN KAVRO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR"
        " LEFT JOIN KAVRO_VEN.ENTIDADE ENT ON ENT.ID_ENTIDADE = F.ID_ENTIDADE"
        " JOIN KAVRO_MAT.TRIBUTACAO_ENTRADA T ON T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA"
        " JOIN KAVRO_FIS.TIPO_IMPOSTO TI ON TI.CODIGO_TIPO_IMPOSTO = T.CODIGO_TIPO_IMPOSTO AND TI.RETENCAO_FONTE = 1"
        " LEFT JOIN KAVRO_FIS.NATUREZA_RENDIMENTOS NR ON NR.CODIGO_NATUREZA_RENDIMENTO = F.CODIGO_NATUREZA_RENDIMENTO"
        " LEFT JOIN KAVRO_FIS.NATUREZA_RENDIMENTOS_IMPOSTOS NI ON NI.CODIGO_NATUREZA_RENDIMENTO ="
        " F.CODIGO_NATUREZA_RENDIMENTO AND NI.CODIGO_TIPO_IMPOSTO = T.CODIGO_TIPO_IMPOSTO"
        " WHERE N.CODIGO_EMPRESA IN (1, 2) AND "
        + std::string(inMarch)
        + " AND COALESCE(ENT.TIPO_ENTIDADE, CASE WHEN LENGTH(\"KAVRO.SO_NUMERO\"(F.CGC)) = 11 THEN 'F' ELSE 'J' END) = "
          "'"
        + p.pessoa + "' AND " + (pj ? "(" + ir + " OR " + csll + " OR " + cofins + " OR " + pis + ")" : ir);
    const std::string group = "N.CODIGO_EMPRESA, N.CODIGO_FORNECEDOR";
    const std::string order = group + ", N.DATA_ENTRADA, N.NUMERO_NOTA, T.CODIGO_TIPO_IMPOSTO";
    erpdb::executeScript(h, "BEGIN");
    erpdb::execute(h,
                   "INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO,"
                   " SITUACAO_EVENTO, SITUACAO_RFB, REFERENCIA) SELECT 10000000 + ROW_NUMBER() OVER (ORDER BY "
                       + group
                       + "), ?1, ?2, 'N', 'NE', 'Empresa ' || N.CODIGO_EMPRESA || ' / Fornecedor ' ||"
                         " N.CODIGO_FORNECEDOR"
                       + from + " GROUP BY " + group,
                   {apuracao, std::string(p.tipo)});
    const std::string head = "SELECT 10000000 + ROW_NUMBER() OVER (ORDER BY " + order
        + "), ?1, 10000000 + DENSE_RANK() OVER"
          " (ORDER BY "
        + group
        + "), N.CODIGO_EMPRESA, T.CODIGO_TIPO_IMPOSTO, N.SEQUENCIAL_NOTA_ENTRADA, N.DATA_ENTRADA,"
          " N.CODIGO_FORNECEDOR, F.CODIGO_NATUREZA_RENDIMENTO, ROUND(N.VALOR_TOTAL, 2)";
    const std::string columns = "ID_" + std::string(p.table)
        + ", ID_REINF_APURACAO, ID_REINF_EVENTO, CODIGO_EMPRESA,"
          " CODIGO_TIPO_IMPOSTO, SEQUENCIAL_NOTA_ENTRADA, DATA, CODIGO_FORNECEDOR,"
          " CODIGO_NATUREZA_RENDIMENTO, VALOR_BRUTO";
    if (!pj) {
        erpdb::execute(h,
                       "INSERT INTO KAVRO_FIS.REINF_4010 (" + columns + ", RENDIMENTO_TRIBUTAVEL, VALOR_IR) " + head
                           + ", ROUND(T.BASE_CALCULO, 2), ROUND(T.IMPOSTO_CREDITADO, 2)" + from,
                       {apuracao});
    } else {
        // A pair is filled when the nature lists the tax type and the rule names the pair.
        const std::string agregado = "(" + joint + " AND (INSTR(" + d
            + ", 'IVA') > 0 OR INSTR(UPPER(NR.TRIBUTO),"
              " 'AGREG') > 0))";
        auto pair = [&](const std::string& on) {
            return ", CASE WHEN NI.CODIGO_TIPO_IMPOSTO IS NOT NULL AND " + on
                + " THEN ROUND(T.BASE_CALCULO, 2) ELSE 0 END, CASE WHEN NI.CODIGO_TIPO_IMPOSTO IS NOT NULL AND " + on
                + " THEN ROUND(T.IMPOSTO_CREDITADO, 2) ELSE 0 END";
        };
        erpdb::execute(h,
                       "INSERT INTO KAVRO_FIS.REINF_4020 (" + columns
                           + ", BASE_IR, VALOR_IR, BASE_AGREGADO, VALOR_AGREGADO, BASE_CSLL, VALOR_CSLL, BASE_COFINS,"
                             " VALOR_COFINS, BASE_PIS_PASEP, VALOR_PIS_PASEP) "
                           + head + pair(ir) + pair(agregado) + pair(csll + " AND NOT " + joint)
                           + pair(cofins + " AND NOT " + joint) + pair(pis + " AND NOT " + joint) + from,
                       {apuracao});
    }
    erpdb::executeScript(h, "COMMIT");
}

// The step's rows as text, keys aside: the row's values, its event's, and the ranks of both keys.
std::vector<std::string> paymentRows(sqlite3* h, const Payments& p, std::int64_t apuracao)
{
    std::string columns;
    for (const auto& c :
         erpdb::select(h, "SELECT name FROM pragma_table_info('KAVRO_FIS.' || ?1, 'main')", {std::string(p.table)}))
        if (const std::string name = erpdb::asText(c[0]); name.rfind("ID_", 0) != 0)
            columns += " || '|' || COALESCE(R." + name + ", '~')";
    std::vector<std::string> rows;
    for (const auto& r : erpdb::select(h,
                                       "SELECT ROW_NUMBER() OVER (ORDER BY R.ID_" + std::string(p.table)
                                           + ") || '|' || DENSE_RANK() OVER (ORDER BY R.ID_REINF_EVENTO) || '|' ||"
                                             " E.TIPO_EVENTO || '|' || E.SITUACAO_RFB || '|' || E.REFERENCIA"
                                           + columns + " FROM KAVRO_FIS." + p.table
                                           + " R JOIN KAVRO_FIS.REINF_EVENTO E ON E.ID_REINF_EVENTO = R.ID_REINF_EVENTO"
                                             " WHERE R.ID_REINF_APURACAO = ?1 ORDER BY R.ID_"
                                           + p.table,
                                       {apuracao}))
        rows.push_back(erpdb::asText(r[0]));
    return rows;
}

// The demo's March copied to demoItems items, in memory; built once for every step.
struct DemoMonth {
    sqlite3* h = nullptr;
    std::int64_t march = 0;
    int items = 0;

    DemoMonth()
    {
        h = erpdb::openMemoryDatabase();
        erpdb::fillDemoData(h);
        erpdb::fillDemoMonth(h, QStringLiteral("."));
        march = marchOf(h);
        items = copyMarch(h, demoItems);
    }
    ~DemoMonth() { db::closeNativeHandle(h); }
};

DemoMonth& demoMonth()
{
    static DemoMonth month;
    return month;
}

// The procedure's rows and the hand-written ones must be the same: checked once before timing.
template <const Payments& P, void (*Run)(sqlite3*, const Payments&, std::int64_t)>
void measurePayments(benchmark::State& state)
{
    DemoMonth& m = demoMonth();
    if (!hasPageCache(m.h))
        state.SkipWithError("the connection has not the layer's page cache");
    clearPayments(m.h, P, m.march);
    paymentsByProcedure(m.h, P, m.march);
    const auto expected = paymentRows(m.h, P, m.march);
    clearPayments(m.h, P, m.march);
    Run(m.h, P, m.march);
    if (expected.empty() || paymentRows(m.h, P, m.march) != expected)
        state.SkipWithError("the hand-written rows differ from the procedure's");
    for (auto _ : state) {
        state.PauseTiming();
        clearPayments(m.h, P, m.march);
        state.ResumeTiming();
        Run(m.h, P, m.march);
    }
    state.counters["items"] = m.items;
    state.counters["rows"] = double(expected.size());
}

void BM_Demo4010HandWritten(benchmark::State& state) { measurePayments<r4010, &paymentsByHand>(state); }
void BM_Demo4010Apurar(benchmark::State& state) { measurePayments<r4010, &paymentsByProcedure>(state); }
void BM_Demo4020HandWritten(benchmark::State& state) { measurePayments<r4020, &paymentsByHand>(state); }
void BM_Demo4020Apurar(benchmark::State& state) { measurePayments<r4020, &paymentsByProcedure>(state); }

// The whole recompute of the copied March on a data folder, as "Apurar" of every family and the
// closing run it: one write transaction, the time the folder's write lock is held (the first run,
// not timed, computes the month; each timed one recomputes it).
void BM_DemoRecomputeInFolder(benchmark::State& state)
{
    QTemporaryDir folder;
    erpdb::createDemoDatabase(folder.path() + "/dados");
    sqlite3* h = erpdb::openDatabase(folder.path() + "/dados");
    if (!hasPageCache(h))
        state.SkipWithError("the connection has not the layer's page cache");
    const int items = copyMarch(h, demoItems);
    const std::int64_t march = marchOf(h);
    const auto recompute = [&] { bench::recomputeMonth(h, march); };
    recompute();
    for (auto _ : state)
        recompute();
    state.counters["items"] = items;
    db::closeNativeHandle(h);
}

} // namespace

BENCHMARK(BM_HandWritten)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Apurar)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Demo4010HandWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Demo4010Apurar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Demo4020HandWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Demo4020Apurar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoRecomputeInFolder)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// After the table: each shape's computation beside its hand-written SQL, the first shape's time
// per item at each size against the smallest (its growth from 10,000 to 100,000, beside the hand-written
// SQL's), and the recompute's hold of the lock.
class Comparison : public bench::MedianReporter {
public:
    void Finalize() override
    {
        MedianReporter::Finalize();
        std::printf("\n250 suppliers, 4 service items per invoice (R-2010, APURARSERVICOSTOMADOS):\n");
        for (const int items : {10000, 30000, 100000}) {
            const std::string n = std::to_string(items);
            printRatio("R-2010, " + n + " items", "BM_Apurar/" + n, "BM_HandWritten/" + n, 3.0, "ours", "hand-written");
            const auto ours = perItemGrowth("BM_Apurar/", items), hand = perItemGrowth("BM_HandWritten/", items);
            if (items != 10000 && ours && hand)
                std::printf("%-34s per item x%.2f of 10,000 (goal <= 1.50)   hand-written x%.2f\n", "", *ours, *hand);
        }
        // The time per item at 100,000 against 10,000: 1.00 when the time grows as the items do.
        const auto ours = perItemGrowth("BM_Apurar/", 100000), hand = perItemGrowth("BM_HandWritten/", 100000);
        if (ours && hand)
            std::printf("%-34s ours x%.2f   hand-written x%.2f   (time(100,000) / time(10,000) / 10)\n",
                        "R-2010, growth per item", *ours, *hand);
        std::printf("\nthe demo's March, its invoices copied day for day to %d items (R-4010, R-4020):\n", demoItems);
        printRatio("R-4010, 100,000 items", "BM_Demo4010Apurar", "BM_Demo4010HandWritten", 3.0, "ours", "hand-written");
        printRatio("R-4020, 100,000 items", "BM_Demo4020Apurar", "BM_Demo4020HandWritten", 3.0, "ours", "hand-written");
        if (!m_recomputeWall.empty())
            std::printf("%-34s holds the write lock %.0f ms (%.0f ms of processor), median of %zu runs\n",
                        "recompute of the month, a folder", middle(m_recomputeWall), middle(m_recomputeCpu),
                        m_recomputeWall.size());
    }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        MedianReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred
                && r.run_name.function_name == "BM_DemoRecomputeInFolder") {
                m_recomputeWall.push_back(r.GetAdjustedRealTime());
                m_recomputeCpu.push_back(r.GetAdjustedCPUTime());
            }
    }

private:
    // The time per item of `items` items against 10,000 items' (time(items) / time(10,000) / (items / 10,000)).
    std::optional<double> perItemGrowth(const std::string& benchmark, int items) const
    {
        const auto at = median(benchmark + std::to_string(items)), smallest = median(benchmark + "10000");
        if (!at || !smallest || *smallest <= 0)
            return std::nullopt;
        return (*at / *smallest) / (items / 10000.0);
    }
    static double middle(std::vector<double> times)
    {
        std::sort(times.begin(), times.end());
        const std::size_t n = times.size();
        return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    }
    std::vector<double> m_recomputeWall, m_recomputeCpu;
};

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Comparison reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
