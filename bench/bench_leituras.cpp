// The reads of a session beside another process that commits small transactions on the same data
// folder. The folder holds the demo with its March copied to 100,000 items and computed, and a
// year of apportionments sent before it; the session reads the events of the folder's
// apportionments as a list shows them (a few hundred rows of REINF_EVENTO with its apportionment
// and company, through the data-access layer's query, every field read) over and over for some
// seconds, while the other process updates one of those events a commit, as fast as it can.
// Beside it the same reads on a copy of the folder that nobody writes, and on that copy while the
// writer commits on the folder (the processor's and the disk's share). Each read is timed alone:
// the worst and the median read of each case. Goal: the worst read beside the writer within 50 ms
// (a reader never waits for a writer). The runs of the cases are interleaved in a random order
// (unless --benchmark_enable_random_interleaving=false is given).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "MedianReporter.h"
#include "erpdb/Database.h"
#include "erpdb/Sql.h"
#include "platform/db/Database.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/Query.h"
#include "tests/support/LargeMonth.h"
#include "tests/support/ProcessosTeste.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What the session reads each time: every event of the folder, as a list of events shows them.
const char* const listaEventos =
    "SELECT E.ID_REINF_EVENTO, E.TIPO_EVENTO, E.SITUACAO_EVENTO, E.SITUACAO_RFB, E.REFERENCIA,\n"
    "       E.NUMERO_PROTOCOLO, E.NUMERO_RECIBO, E.DATA_TRANSMISSAO, E.MENSAGEM,\n"
    "       A.CODIGO_EMPRESA, A.DATA_INICIAL, EM.RAZAO_SOCIAL\n"
    "  FROM KAVRO_FIS.REINF_EVENTO E\n"
    "  JOIN KAVRO_FIS.REINF_APURACAO A ON A.ID_REINF_APURACAO = E.ID_REINF_APURACAO\n"
    "  LEFT JOIN KAVRO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = A.CODIGO_EMPRESA\n"
    " ORDER BY A.CODIGO_EMPRESA, A.DATA_INICIAL, E.TIPO_EVENTO, E.ID_REINF_EVENTO";

// How long a case reads, and the writer's limit should the bench never tell it to stop.
constexpr auto duracaoLeituras = 10s;
constexpr auto limiteGravador = 300s;
constexpr int repeticoes = 3;

// ---------------------------------------------------------------------------------------------
// The writer: another process, this program started with --gravador

constexpr const char* opcaoGravador = "--gravador";

// Commits one UPDATE of an event at a time on `pasta` (a different event each time) until `parar`
// exists; writes `pronto` after its first commit, and at the end its commits and its slowest.
int gravador(const fs::path& pasta, const fs::path& pronto, const fs::path& parar)
{
    try {
        db::OwnedHandle h(erpdb::openDatabase(QString::fromStdString(pasta.string())));
        std::vector<std::int64_t> eventos;
        for (const auto& r : erpdb::select(h.get(), "SELECT ID_REINF_EVENTO FROM KAVRO_FIS.REINF_EVENTO ORDER BY 1"))
            eventos.push_back(std::get<std::int64_t>(r.at(0)));
        if (eventos.empty())
            throw std::runtime_error("no events to update");
        long long commits = 0;
        double pior = 0;
        const auto fim = Clock::now() + limiteGravador;
        while (!fs::exists(parar) && Clock::now() < fim) {
            const auto inicio = Clock::now();
            erpdb::executeScript(h.get(), "BEGIN IMMEDIATE");
            erpdb::execute(h.get(), "UPDATE KAVRO_FIS.REINF_EVENTO SET MENSAGEM = ?1 WHERE ID_REINF_EVENTO = ?2",
                           {"gravação " + std::to_string(commits), eventos[std::size_t(commits) % eventos.size()]});
            erpdb::executeScript(h.get(), "COMMIT");
            pior = std::max(pior, std::chrono::duration<double, std::milli>(Clock::now() - inicio).count());
            if (++commits == 1)
                testsupport::gravarArquivo(pronto, "1");
        }
        std::printf("commits %lld pior %.3f\n", commits, pior);
        return 0;
    } catch (const std::exception& e) {
        std::printf("erro %s\n", e.what());
        return 1;
    }
}

/// The writer running on `pasta` until it goes; its commits once it went.
class Gravador {
public:
    Gravador(const fs::path& pasta, const fs::path& saidas)
        : m_pronto(saidas / "gravador-pronto"), m_parar(saidas / "gravador-parar")
    {
        fs::remove(m_pronto);
        fs::remove(m_parar);
        m_processo = std::make_unique<testsupport::Processo>(
            std::vector<std::string>{fs::read_symlink("/proc/self/exe").string(), opcaoGravador, pasta.string(),
                                     m_pronto.string(), m_parar.string()},
            std::map<std::string, std::string>{}, saidas / "gravador.txt");
        if (!testsupport::esperarArquivo(m_pronto, 60s))
            throw std::runtime_error("the writer did not commit: " + m_processo->saida());
    }
    ~Gravador()
    {
        if (!m_processo)
            return;
        try {
            parar();
        } catch (const std::exception&) {
            // a read failed first: that is the error the bench reports
        }
    }
    /// Stops the writer; its commits and its slowest commit in ms. Throws when it failed.
    std::pair<long long, double> parar()
    {
        testsupport::gravarArquivo(m_parar, "1");
        const int rc = m_processo->esperar(60s);
        const std::string saida = m_processo->saida();
        m_processo.reset();
        long long commits = 0;
        double pior = 0;
        if (rc != 0 || std::sscanf(saida.c_str(), "commits %lld pior %lf", &commits, &pior) != 2)
            throw std::runtime_error("the writer failed: " + saida);
        return {commits, pior};
    }

private:
    fs::path m_pronto, m_parar;
    std::unique_ptr<testsupport::Processo> m_processo;
};

// ---------------------------------------------------------------------------------------------
// The session

// A year of history before the large month: each month of 2023 of both demo companies an
// apportionment whose 15 events went and came back, with the XML of both ways.
void gravarHistorico(sqlite3* h)
{
    erpdb::executeScript(h, "BEGIN IMMEDIATE");
    erpdb::execute(h,
                   "WITH RECURSIVE M(K) AS (SELECT 1 UNION ALL SELECT K + 1 FROM M WHERE K < 12)"
                   " INSERT INTO KAVRO_FIS.REINF_APURACAO (ID_REINF_APURACAO, CODIGO_EMPRESA, DATA_INICIAL, SITUACAO)"
                   " SELECT \"NEXTVAL\"('KAVRO_FIS.SQ_REINF_APURACAO'), E.CODIGO_EMPRESA,"
                   " printf('2023-%02d-01 00:00:00', M.K), 'EV' FROM M, KAVRO_FIS.EMPRESA E"
                   " WHERE E.CODIGO_EMPRESA IN (1, 2) ORDER BY E.CODIGO_EMPRESA, M.K");
    erpdb::execute(
        h,
        "WITH RECURSIVE N(K) AS (SELECT 1 UNION ALL SELECT K + 1 FROM N WHERE K < 15)"
        " INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_EVENTO,"
        " SITUACAO_RFB, REFERENCIA, NUMERO_PROTOCOLO, NUMERO_RECIBO, DATA_TRANSMISSAO, MENSAGEM, XML_ENVIO,"
        " XML_RETORNO)"
        " SELECT \"NEXTVAL\"('KAVRO_FIS.SQ_REINF_EVENTO'), A.ID_REINF_APURACAO,"
        " CASE N.K % 5 WHEN 0 THEN 'R4010' WHEN 1 THEN 'R2010' WHEN 2 THEN 'R4020' WHEN 3 THEN 'R2010' ELSE 'R4020'"
        " END, 'N', 'A', 'Empresa ' || A.CODIGO_EMPRESA || ' / Fornecedor ' || N.K,"
        " '1.2.' || SUBSTR(A.DATA_INICIAL, 1, 4) || '.' || A.ID_REINF_APURACAO || '.' || N.K,"
        " N.K || '-' || A.ID_REINF_APURACAO || '-2023', DATE(A.DATA_INICIAL, '+1 month', '+' || N.K || ' days'),"
        " 'Sucesso', '<Reinf>' || REPLACE(HEX(ZEROBLOB(1200)), '0', 'x') || '</Reinf>',"
        " '<retornoEvento>' || REPLACE(HEX(ZEROBLOB(400)), '0', 'y') || '</retornoEvento>'"
        " FROM KAVRO_FIS.REINF_APURACAO A, N WHERE A.DATA_INICIAL < '2024-01-01 00:00:00'"
        " ORDER BY A.ID_REINF_APURACAO, N.K");
    erpdb::executeScript(h, "COMMIT");
}

/// The month's folder with its year of history, made once, and a copy of it that nobody writes.
struct Pastas {
    QTemporaryDir dir;
    fs::path raiz = dir.path().toStdString();
    fs::path pasta = raiz / "mes-grande";
    bench::LargeMonthFolder mes = bench::makeLargeMonthFolder(pasta, 100000);
    fs::path copia = raiz / "copia";

    Pastas()
    {
        {
            db::OwnedHandle h(erpdb::openDatabase(QString::fromStdString(pasta.string())));
            gravarHistorico(h.get());
        }
        bench::copyFolder(pasta, copia);
    }
};

Pastas& pastas()
{
    static Pastas p;
    return p;
}

/// A session of `pasta` reading the list; each read timed alone.
class Sessao {
public:
    explicit Sessao(const fs::path& pasta)
        : m_handle(erpdb::openDatabase(QString::fromStdString(pasta.string()))), m_database(QStringLiteral("Sessao"))
    {
        m_database.attachHandle(m_handle.get());
        m_query = std::make_unique<db::Query>(&m_database);
        m_query->SQL().Add(QString::fromUtf8(listaEventos));
    }
    ~Sessao()
    {
        m_query.reset();
        m_database.detachHandle();
    }

    /// One read: the query opened and every field of every row read as a grid shows it; its
    /// rows and its time in ms.
    std::pair<int, double> ler()
    {
        const auto inicio = Clock::now();
        m_query->Close();
        m_query->Open();
        int linhas = 0;
        std::size_t caracteres = 0;
        for (m_query->First(); !m_query->Eof(); m_query->Next()) {
            for (int c = 0; c < m_query->FieldCount(); ++c)
                caracteres += std::size_t(m_query->Fields(c).AsString().size());
            ++linhas;
        }
        benchmark::DoNotOptimize(caracteres);
        return {linhas, std::chrono::duration<double, std::milli>(Clock::now() - inicio).count()};
    }

private:
    db::OwnedHandle m_handle;
    db::Database m_database;
    std::unique_ptr<db::Query> m_query;
};

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// range(0): 1 reads the folder the writer commits on; 0 reads the copy, nobody writing; 2 reads
// the copy while the writer commits on the folder. The time of a run is its median read.
void BM_Leituras(benchmark::State& state)
{
    Pastas& p = pastas();
    const int caso = static_cast<int>(state.range(0));
    const fs::path lida = caso == 1 ? p.pasta : p.copia;
    std::vector<double> tempos;
    int linhas = -1;
    long long commits = 0;
    double piorCommit = 0;
    for (auto _ : state) {
        try {
            Sessao sessao(lida);
            const int esperadas = sessao.ler().first; // the pages read once
            std::unique_ptr<Gravador> gravador;
            if (caso != 0)
                gravador = std::make_unique<Gravador>(p.pasta, p.raiz);
            const auto fim = Clock::now() + duracaoLeituras;
            while (Clock::now() < fim) {
                const auto [n, ms] = sessao.ler();
                if (n != esperadas)
                    throw std::runtime_error("a read gave " + std::to_string(n) + " rows, not "
                                             + std::to_string(esperadas));
                tempos.push_back(ms);
            }
            if (gravador)
                std::tie(commits, piorCommit) = gravador->parar();
            linhas = esperadas;
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        state.SetIterationTime(mediana(tempos) / 1000.0);
    }
    if (tempos.empty())
        return;
    state.counters["linhas"] = linhas;
    state.counters["leituras"] = double(tempos.size());
    state.counters["pior_ms"] = *std::max_element(tempos.begin(), tempos.end());
    state.counters["mediana_ms"] = mediana(tempos);
    if (caso != 0) {
        state.counters["commits/s"] = double(commits) / std::chrono::duration<double>(duracaoLeituras).count();
        state.counters["pior_commit_ms"] = piorCommit;
    }
}

BENCHMARK(BM_Leituras)
    ->Arg(1)
    ->Arg(0)
    ->Arg(2)
    ->Iterations(1)
    ->Repetitions(repeticoes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// After the table: the worst read of all runs of each case and the median of their medians.
class Comparacao : public bench::MedianReporter {
public:
    void Finalize() override
    {
        MedianReporter::Finalize();
        const Caso& ao = m_casos[1];
        const Caso& sem = m_casos[0];
        const Caso& carga = m_casos[2];
        if (ao.piores.empty() || sem.piores.empty())
            return;
        std::printf("\nreads of the list of events (%d rows), %zu runs of %lld s each:\n", ao.linhas, ao.piores.size(),
                    static_cast<long long>(duracaoLeituras.count()));
        std::printf("%-46s worst %7.2f ms   median %6.2f ms   (%.0f reads, writer %.0f commits/s, its slowest"
                    " %.1f ms)\n",
                    "beside a writer's commits on the folder", maior(ao.piores), mediana(ao.medianas),
                    mediana(ao.leituras), mediana(ao.commits), maior(ao.piorCommit));
        std::printf("%-46s worst %7.2f ms   median %6.2f ms   (%.0f reads)\n", "on a copy nobody writes (reference)",
                    maior(sem.piores), mediana(sem.medianas), mediana(sem.leituras));
        if (!carga.piores.empty())
            std::printf("%-46s worst %7.2f ms   median %6.2f ms   (%.0f reads, writer %.0f commits/s)\n",
                        "on the copy, the writer on the folder", maior(carga.piores), mediana(carga.medianas),
                        mediana(carga.leituras), mediana(carga.commits));
        std::printf("%-46s worst x%.2f   median x%.2f   worst %.2f ms (goal <= 50 ms)\n",
                    "beside the writer against the reference", maior(ao.piores) / maior(sem.piores),
                    mediana(ao.medianas) / mediana(sem.medianas), maior(ao.piores));
    }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        MedianReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred || r.run_name.function_name != "BM_Leituras")
                continue;
            const auto contador = [&r](const char* nome) {
                const auto c = r.counters.find(nome);
                return c == r.counters.end() ? 0.0 : c->second.value;
            };
            Caso& c = m_casos[std::atoi(r.run_name.args.c_str())];
            c.piores.push_back(contador("pior_ms"));
            c.medianas.push_back(contador("mediana_ms"));
            c.leituras.push_back(contador("leituras"));
            c.commits.push_back(contador("commits/s"));
            c.piorCommit.push_back(contador("pior_commit_ms"));
            c.linhas = static_cast<int>(contador("linhas"));
        }
    }

private:
    struct Caso {
        std::vector<double> piores, medianas, leituras, commits, piorCommit;
        int linhas = 0;
    };
    static double maior(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }
    std::map<int, Caso> m_casos;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], opcaoGravador) == 0)
        return gravador(argv[2], argv[3], argv[4]);
    Comparacao reporter;
    return bench::runInterleaved(argc, argv, reporter);
}
