// TReinfApuracao::enviarApuracao of the demo's March on a data folder, against the fake authority,
// while a storm of host starts (16, then 32 processes, each starting the host with --close-at-once
// over and over) runs on the same folder, and beside it the same send while the same storm runs on
// another folder (the same processor load, no lock shared). Goal: the starts write nothing to the
// folder, so the send on the shared folder takes no longer than beside it (ratio near 1).
// And the recompute of a large month (the demo's March copied day for day to 100,000 items, one
// write of the folder of several seconds) alone, beside 8 and 16 hosts starting on its folder and
// beside the same storm on a copy of that folder (the same processor load, no lock shared). Goal:
// the starts neither wait for the recompute nor make it wait: none fails, and the recompute beside
// them takes at most 1.5 times as long as alone. With it the size of the folder's WAL file right
// after the recompute, the hosts still starting, and after every session closed (goal: 0 or no
// file, the last session folds it in). The hosts started are this build's, or those of
// KAVRO_ARRANQUES_HOST (another build's, to compare).
// The repetitions of every case run interleaved in a random order (unless
// --benchmark_enable_random_interleaving=false is given): a shared machine's speed drifts from
// minute to minute, and a ratio of cases run one after the other would measure the drift.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "MedianReporter.h"
#include "erpdb/Database.h"
#include "erpdb/DemoDatabase.h"
#include "erpdb/Sql.h"
#include "platform/db/NativeHandle.h"
#include "reinf/apportionment/TReinfApuracao.h"
#include "shell/LibraryContext.h"
#include "shell/TDataModule_Library.h"
#include "tests/support/FakeAuthority.h"
#include "tests/support/LargeMonth.h"
#include "tests/support/ProcessosTeste.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestPki.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string hostProgram()
{
    const char* other = std::getenv("KAVRO_ARRANQUES_HOST");
    return other && *other ? other : std::string(KAVRO_BINARY_DIR) + "/host/kavro-host";
}

/// The demo folder with the test certificate and March computed, copied afresh for every send.
struct Ambiente {
    testsupport::TestPki pki;
    testsupport::CertificadoEmitido cert = pki.emitir();
    testsupport::CertificadoServidor servidor = pki.emitirServidor(false, "servidor");
    std::unique_ptr<testsupport::FakeAuthority> fake;
    QTemporaryDir dir;
    fs::path modelo = fs::path(dir.path().toStdString()) / "modelo";
    std::int64_t marco = 0;
    std::string tabela;

    Ambiente()
    {
        testsupport::OpcoesFake o;
        o.caClientes = pki.caPem();
        o.certServidor = servidor.certPem;
        o.chaveServidor = servidor.chavePem;
        o.verificarAssinaturas = false;
        o.manterConexoes = true;
        o.vidaMaximaSegundos = 24 * 3600;
        fake = std::make_unique<testsupport::FakeAuthority>(o);
        tabela = fake->gravarTabelaServicos((fs::path(dir.path().toStdString()) / "tabela").string());
        const fs::path host = fs::path(dir.path().toStdString()) / "host";
        fs::create_directories(host / "Lib" / "Schemas");
        fs::create_directory_symlink(fs::path(KAVRO_BINARY_DIR) / "host" / "Lib" / "Schemas" / "Reinf",
                                     host / "Lib" / "Schemas" / "Reinf");
        erpdb::createDemoDatabase(QString::fromStdString(modelo.string()));
        db::OwnedHandle h(erpdb::openDatabase(QString::fromStdString(modelo.string())));
        erpdb::execute(h.get(),
                       "UPDATE KAVRO_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = ?1, SENHA_CERTIFICADO = ?2"
                       " WHERE CODIGO_EMPRESA = 1",
                       {cert.pfx, cert.senha});
        marco = std::get<std::int64_t>(erpdb::select(h.get(),
                                                     "SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO"
                                                     " WHERE CODIGO_EMPRESA = 1"
                                                     " AND DATA_INICIAL = '2024-03-01 00:00:00'")[0][0]);
        erpdb::select(h.get(), "SELECT \"KAVRO_FIS.PKG_REINF_APURACAO.APURARCREDITOPESSOAJURIDICA\"(?1)", {marco});
    }

    fs::path copia(const std::string& nome)
    {
        const fs::path to = fs::path(dir.path().toStdString()) / nome;
        bench::copyFolder(modelo, to);
        return to;
    }

    /// The library as the host runs it, on `pasta`.
    std::unique_ptr<shell::LibraryContext> contexto(sqlite3* handle)
    {
        shell::LibraryContext::Services servicos;
        servicos.dialogs = std::make_unique<testing_support::ScriptedDialogs>();
        servicos.hostDirectory = QString::fromStdString((fs::path(dir.path().toStdString()) / "host").string());
        servicos.settings.reinfIniServicos = QString::fromStdString(tabela);
        servicos.settings.reinfArquivoCAs = QString::fromStdString(pki.caPem());
        auto c = std::make_unique<shell::LibraryContext>(std::move(servicos));
        c->createDataModule();
        c->dataModule().Database1.attachHandle(handle);
        return c;
    }
};

Ambiente& ambiente()
{
    static Ambiente a;
    return a;
}

/// `hosts` processes starting the host on `pasta` one start after the other, until it goes.
class Tempestade {
public:
    Tempestade(int hosts, const fs::path& pasta, const fs::path& saidas)
    {
        for (int i = 0; i < hosts; ++i)
            m_threads.emplace_back([this, pasta, saida = saidas / ("host-" + std::to_string(i) + ".txt")] {
                while (!m_parar) {
                    try {
                        testsupport::Processo host({hostProgram(), "--close-at-once", "--data-dir", pasta.string()},
                                                   {{"QT_QPA_PLATFORM", "offscreen"}}, saida);
                        if (host.esperar(120s) != 0)
                            ++m_falhas;
                    } catch (const std::exception&) {
                        ++m_falhas; // not started (the program being rebuilt): a failed start, not the bench's end
                        std::this_thread::sleep_for(100ms);
                    }
                    ++m_arranques;
                }
            });
    }
    ~Tempestade()
    {
        m_parar = true;
        for (std::thread& t : m_threads)
            t.join();
    }
    int arranques() const { return m_arranques; }
    int falhas() const { return m_falhas; }

private:
    std::atomic<bool> m_parar{false};
    std::atomic<int> m_arranques{0}, m_falhas{0};
    std::vector<std::thread> m_threads;
};

// A send takes a few hundred milliseconds, the starts beside it vary by half: one alone says little.
constexpr int sendRepetitions = 9;

// range(0): hosts in the storm; range(1): 1 when the storm works on the folder of the send.
void BM_EnvioComArranques(benchmark::State& state)
{
    Ambiente& a = ambiente();
    const int hosts = static_cast<int>(state.range(0));
    const bool mesmaPasta = state.range(1) == 1;
    int arranques = 0, falhas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path envio = a.copia("envio");
        const fs::path outra = mesmaPasta ? envio : a.copia("outra");
        a.fake->esquecerRecebidos();
        sqlite3* handle = erpdb::openDatabase(QString::fromStdString(envio.string()));
        auto contexto = a.contexto(handle);
        {
            Tempestade tempestade(hosts, outra, fs::path(a.dir.path().toStdString()));
            std::this_thread::sleep_for(2s); // every process of the storm under way
            state.ResumeTiming();
            try {
                reinf::TReinfApuracao(a.marco).enviarApuracao();
            } catch (const std::exception& e) {
                state.SkipWithError(e.what());
            }
            state.PauseTiming();
            arranques += tempestade.arranques();
            falhas += tempestade.falhas();
        }
        contexto.reset();
        db::closeNativeHandle(handle);
        state.ResumeTiming();
    }
    state.counters["arranques"] = arranques;
    state.counters["falhas"] = falhas;
}

BENCHMARK(BM_EnvioComArranques)
    ->Args({16, 1})
    ->Args({16, 0})
    ->Args({32, 1})
    ->Args({32, 0})
    ->Iterations(1)
    ->Repetitions(sendRepetitions)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// The large month's folder, made once: the demo with March copied to 100,000 items, computed once.
struct MesGrande {
    fs::path pasta = fs::path(ambiente().dir.path().toStdString()) / "mes-grande";
    bench::LargeMonthFolder mes = bench::makeLargeMonthFolder(pasta, 100000);
};

MesGrande& mesGrande()
{
    static MesGrande m;
    return m;
}

/// The WAL file of the folder's database file.
fs::path arquivoWal(const fs::path& pasta)
{
    return erpdb::mainFilePath(QString::fromStdString(pasta.string())).toStdString() + "-wal";
}

/// The size in bytes of the folder's WAL file; -1 when there is none.
double tamanhoWal(const fs::path& pasta)
{
    std::error_code erro;
    const auto tamanho = fs::file_size(arquivoWal(pasta), erro);
    return erro ? -1.0 : static_cast<double>(tamanho);
}

// range(0): 0 alone, 1 beside range(1) hosts starting on the month's folder, 2 beside them on a
// copy of it. Also the size of the folder's WAL file right after the recompute (the hosts still
// starting) and after every session of the folder closed (the last one folds the WAL in).
void BM_ApuracaoComArranques(benchmark::State& state)
{
    MesGrande& m = mesGrande();
    const int onde = static_cast<int>(state.range(0));
    const int hosts = static_cast<int>(state.range(1));
    sqlite3* h = erpdb::openDatabase(QString::fromStdString(m.pasta.string()));
    int arranques = 0, falhas = 0;
    double walDepois = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Tempestade> tempestade;
        if (onde != 0) {
            fs::path outra = m.pasta;
            if (onde == 2) {
                // A copy of the month's folder: the same reads for the starts, no lock shared.
                outra = fs::path(ambiente().dir.path().toStdString()) / "outra-grande";
                bench::copyFolder(m.pasta, outra);
            }
            tempestade = std::make_unique<Tempestade>(hosts, outra, fs::path(ambiente().dir.path().toStdString()));
            std::this_thread::sleep_for(2s); // every host of the storm under way
        }
        state.ResumeTiming();
        try {
            bench::recomputeMonth(h, m.mes.march);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
        state.PauseTiming();
        walDepois = tamanhoWal(m.pasta);
        if (tempestade) {
            arranques += tempestade->arranques();
            falhas += tempestade->falhas();
        }
        tempestade.reset();
        state.ResumeTiming();
    }
    db::closeNativeHandle(h);
    state.counters["itens"] = m.mes.items;
    state.counters["arranques"] = arranques;
    state.counters["falhas"] = falhas;
    state.counters["wal_depois_MiB"] = walDepois < 0 ? -1.0 : walDepois / (1024.0 * 1024.0);
    state.counters["wal_fechada_B"] = tamanhoWal(m.pasta); // -1: no WAL file
}

BENCHMARK(BM_ApuracaoComArranques)
    ->Args({0, 0})
    ->Args({1, 8})
    ->Args({2, 8})
    ->Args({1, 16})
    ->Args({2, 16})
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

class Comparacao : public bench::MedianReporter {
public:
    void Finalize() override
    {
        MedianReporter::Finalize();
        std::printf("\n");
        const std::string repeats = "/iterations:1/repeats:" + std::to_string(sendRepetitions) + "/real_time";
        for (const int n : {16, 32}) {
            const auto mesma = median("BM_EnvioComArranques/" + std::to_string(n) + "/1" + repeats);
            const auto outra = median("BM_EnvioComArranques/" + std::to_string(n) + "/0" + repeats);
            if (mesma && outra && *outra > 0)
                std::printf("%2d starting hosts: send on their folder %7.0f ms, on another %7.0f ms: x%.2f"
                            " (goal near 1), medians of %d\n",
                            n, *mesma, *outra, *mesma / *outra, sendRepetitions);
        }
        const auto sozinha = middle(m_apuracoes[{0, 0}].tempos);
        for (const int n : {8, 16}) {
            const Apuracoes& aoLado = m_apuracoes[{1, n}];
            const auto mesma = middle(aoLado.tempos), copia = middle(m_apuracoes[{2, n}].tempos);
            if (sozinha && mesma && *sozinha > 0)
                std::printf("recompute of 100,000 items: alone %7.0f ms, beside %2d hosts starting on its folder"
                            " %7.0f ms: x%.2f (goal <= 1.50); %d starts, %d failed\n",
                            *sozinha, n, *mesma, *mesma / *sozinha, aoLado.arranques, aoLado.falhas);
            if (sozinha && copia && *sozinha > 0)
                std::printf("%26s beside them on a copy of its folder %7.0f ms: x%.2f (the processor's share)\n", "",
                            *copia, *copia / *sozinha);
        }
        // The WAL a recompute leaves, and what is left of it once every session closed.
        for (const auto& [chave, a] : m_apuracoes) {
            if (a.walDepois.empty())
                continue;
            const auto [onde, n] = chave;
            const std::string ao = onde == 0
                ? std::string("alone")
                : "beside " + std::to_string(n) + " hosts starting on " + (onde == 1 ? "its folder" : "a copy");
            const double maior = *std::max_element(a.walDepois.begin(), a.walDepois.end());
            const double fechada = *std::max_element(a.walFechada.begin(), a.walFechada.end());
            std::string fim = "absent";
            if (fechada >= 0)
                fim = std::to_string(static_cast<long long>(fechada)) + " bytes"
                    + (fechada > 0 ? " (goal: 0 or absent)" : "");
            std::printf("%s, recompute %-42s after it %7.1f MiB (largest %.1f), every session closed: %s;"
                        " %zu runs\n",
                        arquivoWal(".").filename().c_str(), ao.c_str(), *middle(a.walDepois), maior, fim.c_str(),
                        a.walDepois.size());
        }
    }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        MedianReporter::ReportRuns(runs);
        // Each recompute by where the storm ran and its hosts, the starts beside it, its WAL.
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred
                || r.run_name.function_name != "BM_ApuracaoComArranques")
                continue;
            int onde = 0, hosts = 0;
            std::sscanf(r.run_name.args.c_str(), "%d/%d", &onde, &hosts);
            Apuracoes& a = m_apuracoes[{onde, hosts}];
            a.tempos.push_back(r.GetAdjustedRealTime());
            const auto contador = [&r](const char* nome) {
                const auto c = r.counters.find(nome);
                return c == r.counters.end() ? 0.0 : c->second.value;
            };
            a.arranques += static_cast<int>(contador("arranques"));
            a.falhas += static_cast<int>(contador("falhas"));
            a.walDepois.push_back(contador("wal_depois_MiB"));
            a.walFechada.push_back(contador("wal_fechada_B"));
        }
    }

private:
    struct Apuracoes {
        std::vector<double> tempos, walDepois, walFechada;
        int arranques = 0, falhas = 0;
    };
    static std::optional<double> middle(std::vector<double> times)
    {
        if (times.empty())
            return std::nullopt;
        std::sort(times.begin(), times.end());
        const std::size_t n = times.size();
        return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    }
    std::map<std::pair<int, int>, Apuracoes> m_apuracoes; // by where the storm ran and its hosts
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Comparacao reporter;
    return bench::runInterleaved(argc, argv, reporter);
}
