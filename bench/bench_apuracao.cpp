// APURARSERVICOSTOMADOS on a generated month beside one hand-written INSERT ... SELECT ... GROUP BY
// doing the same grouping into the same tables on the same data, measured in the same run.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "erpdb/Database.h"
#include "erpdb/DemoDatabase.h"
#include "erpdb/Sql.h"
#include "platform/db/NativeHandle.h"

namespace {

constexpr int suppliers = 250;
constexpr int itemsPerInvoice = 4;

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
    sqlite3_stmt* nota = nullptr;
    sqlite3_stmt* item = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO KAVRO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR,"
                       " NUMERO_NOTA, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL) VALUES (?1, ?2, ?3, ?1, ?4, ?4, 4000)",
                       -1, &nota, nullptr);
    sqlite3_prepare_v2(h,
                       "INSERT INTO KAVRO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA,"
                       " VALOR_TOTAL, PREV_POSSUI_CONTRIBUICAO, CODIGO_TIPO_SERVICO, PREV_BASE_CALCULO, PREV_ALIQUOTA,"
                       " PREV_RETENCAO_PRINCIPAL, PREV_RETENCAO_SUBCONTRATADO, PREV_RETENCAO_ADICIONAL)"
                       " VALUES (?1, ?2, 1000, 1, 100000001, 1000, 11, 110, 0, 0)",
                       -1, &item, nullptr);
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
        sqlite3_step(nota);
        sqlite3_reset(nota);
        for (int i = 0; i < itemsPerInvoice; ++i) {
            sqlite3_bind_int(item, 1, ++seqItem);
            sqlite3_bind_int(item, 2, n);
            sqlite3_step(item);
            sqlite3_reset(item);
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

// Prints the procedure beside the hand-written statement, and its time per item at each size
// against the smallest.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                m_times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        double smallest = 0;
        for (const int items : {10000, 30000, 100000}) {
            const auto o = m_times.find("BM_Apurar/" + std::to_string(items));
            const auto r = m_times.find("BM_HandWritten/" + std::to_string(items));
            if (o == m_times.end() || r == m_times.end() || r->second <= 0)
                continue;
            const double perItem = o->second / items;
            if (smallest == 0)
                smallest = perItem;
            std::printf("%7d items: APURARSERVICOSTOMADOS %9.2f ms   hand-written %9.2f ms   ratio %.2f (goal <= 3.00)"
                        "   per item x%.2f of 10,000 (goal <= 1.50)\n",
                        items, o->second, r->second, o->second / r->second, perItem / smallest);
        }
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

BENCHMARK(BM_HandWritten)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Apurar)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
