// TReinfApuracao::enviarApuracao of a month holding 200 and 2,000 pending R-4020 rows (one per
// supplier: three invoices with IR and the aggregated withholding) on a fresh demo database,
// against the fake authority answering at once without its own checks and keeping its
// connections open, as the authority's servers do; beside it, in the same
// run, the same events generated, signed and validated alone (no store, no HTTPS). Goal: the
// engine's own work adds at most half again to the signing (ratio <= 1.5) and its time per row
// stays the same from 200 to 2,000 rows.
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "MedianReporter.h"
#include "erpdb/Database.h"
#include "erpdb/DemoDatabase.h"
#include "erpdb/Sql.h"
#include "platform/core/TDateTime.h"
#include "platform/db/NativeHandle.h"
#include "reinf/apportionment/TEvento4020.h"
#include "reinf/apportionment/TReinfApuracao.h"
#include "reinf/apportionment/TTransmissor.h"
#include "reinf/service/TComponenteReinf.h"
#include "shell/LibraryContext.h"
#include "shell/TDataModule_Library.h"
#include "tests/support/FakeAuthority.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestPki.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMenor = 200;
constexpr int kMaior = 2000;

sqlite3* abrir(const std::shared_ptr<core::FixedClock>& relogio)
{
    erpdb::SessionOptions opcoes;
    opcoes.clock = relogio;
    return erpdb::openMemoryDatabase(opcoes);
}

/// The library as the host runs it: one context whose Database1 is an in-memory ERP database,
/// the transmitter pointed at the fake with the test PKI's certificate. Each month is built once
/// and copied over that database before every run.
struct Ambiente {
    testsupport::TestPki pki;
    testsupport::CertificadoEmitido cert = pki.emitir();
    testsupport::CertificadoServidor servidor = pki.emitirServidor(false, "servidor");
    std::unique_ptr<testsupport::FakeAuthority> fake;
    QTemporaryDir hostDir;
    std::shared_ptr<core::FixedClock> relogio =
        std::make_shared<core::FixedClock>(core::EncodeDateTime(2026, 12, 15, 12, 0, 0));
    sqlite3* handle = abrir(relogio);
    std::unique_ptr<shell::LibraryContext> contexto;
    std::map<int, sqlite3*> meses;
    std::int64_t marco = 0;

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

        const fs::path host = hostDir.path().toStdString();
        fs::create_directories(host / "Lib" / "Schemas");
        fs::create_directory_symlink(fs::path(KAVRO_BINARY_DIR) / "host" / "Lib" / "Schemas" / "Reinf",
                                     host / "Lib" / "Schemas" / "Reinf");
        shell::LibraryContext::Services servicos;
        servicos.dialogs = std::make_unique<testing_support::ScriptedDialogs>();
        servicos.clock = relogio;
        servicos.hostDirectory = hostDir.path();
        servicos.settings.reinfIniServicos =
            QString::fromStdString(fake->gravarTabelaServicos((host / "tabela").string()));
        servicos.settings.reinfArquivoCAs = QString::fromStdString(pki.caPem());
        contexto = std::make_unique<shell::LibraryContext>(std::move(servicos));
        contexto->createDataModule();
        contexto->dataModule().Database1.attachHandle(handle);
    }
    ~Ambiente()
    {
        contexto.reset();
        for (auto& [n, h] : meses)
            db::closeNativeHandle(h);
        db::closeNativeHandle(handle);
    }

    /// The demo database with its month of March 2024, where `linhas` legal-entity suppliers of
    /// nature 17001 each bring three invoices with IR and the aggregated CSLL/COFINS/PIS withheld,
    /// computed into as many pending R-4020 rows (the demo's own consulting supplier among them).
    sqlite3* mes(int linhas)
    {
        if (const auto m = meses.find(linhas); m != meses.end())
            return m->second;
        sqlite3* h = abrir(relogio);
        erpdb::fillDemoData(h);
        erpdb::fillDemoMonth(h, hostDir.path());
        erpdb::execute(h,
                       "UPDATE KAVRO_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = ?1, SENHA_CERTIFICADO = ?2"
                       " WHERE CODIGO_EMPRESA = 1",
                       {cert.pfx, cert.senha});
        const auto proximo = [h](const char* sequencia) {
            return erpdb::select(h, "SELECT \"NEXTVAL\"(?1)", {std::string(sequencia)})[0][0];
        };
        erpdb::executeScript(h, "BEGIN");
        for (int f = 1; f < linhas; ++f) {
            const std::string numero = std::to_string(f);
            const std::string cnpj =
                erpdb::cnpjWithCheckDigits("6" + std::string(7 - numero.size(), '0') + numero + "0001");
            const std::string nome = "Fornecedor de Serviços " + std::to_string(f) + " Ltda.";
            const erpdb::SqlValue entidade = proximo("KAVRO_VEN.SQ_ENTIDADE");
            erpdb::execute(
                h,
                "INSERT INTO KAVRO_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ, TIPO_ENTIDADE,"
                " ATIVA, UF) VALUES (?1, ?2, ?3, ?4, 'J', 1, 'SP')",
                {entidade, std::int64_t(10000 + f), nome, cnpj});
            const erpdb::SqlValue fornecedor = proximo("KAVRO_MAT.SQ_FORNECEDOR");
            erpdb::execute(h,
                           "INSERT INTO KAVRO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC,"
                           " PREVIDENCIA_SOBRE_RECEITA_BRU, ID_ENTIDADE, CODIGO_NATUREZA_RENDIMENTO)"
                           " VALUES (?1, ?2, ?3, 0, ?4, 17001)",
                           {fornecedor, nome, cnpj, entidade});
            for (int dia = 5; dia <= 25; dia += 10) {
                const double total = 10000 + f;
                const erpdb::SqlValue nota = proximo("KAVRO_MAT.SQ_NOTA_ENTRADA");
                const std::string data = (dia < 10 ? "2024-03-0" : "2024-03-") + std::to_string(dia) + " 00:00:00";
                erpdb::execute(h,
                               "INSERT INTO KAVRO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA,"
                               " CODIGO_FORNECEDOR, CODIGO_CATEGORIA, ESPECIE, SERIE, NUMERO_NOTA, DATA_EMISSAO,"
                               " DATA_ENTRADA, VALOR_TOTAL) VALUES (?1, 1, ?2, 1, 'NFS-e', '1', ?3, ?4, ?4, ?5)",
                               {nota, fornecedor, std::int64_t(f * 100 + dia), data, total});
                erpdb::execute(h,
                               "INSERT INTO KAVRO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA,"
                               " CODIGO_MATERIAL, VALOR_TOTAL) VALUES (?1, ?2, 2, ?3)",
                               {proximo("KAVRO_MAT.SQ_ITEM_ENTRADA"), nota, total});
                for (const auto& [tipo, aliquota] : {std::pair{1, 1.5}, std::pair{2, 4.65}})
                    erpdb::execute(h,
                                   "INSERT INTO KAVRO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_NOTA_ENTRADA,"
                                   " CODIGO_TIPO_IMPOSTO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO)"
                                   " VALUES (?1, ?2, ?3, ?4, ?5)",
                                   {nota, std::int64_t(tipo), total, aliquota, total * aliquota / 100});
            }
        }
        marco = std::get<std::int64_t>(erpdb::select(h,
                                                     "SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO"
                                                     " WHERE CODIGO_EMPRESA = 1"
                                                     " AND DATA_INICIAL = '2024-03-01 00:00:00'")[0][0]);
        erpdb::select(h, "SELECT \"KAVRO_FIS.PKG_REINF_APURACAO.APURARCREDITOPESSOAJURIDICA\"(?1)", {marco});
        erpdb::executeScript(h, "COMMIT");
        meses[linhas] = h;
        return h;
    }

    /// Database1 becomes a fresh copy of the month: its one database, main, holds every schema.
    void copiar(int linhas)
    {
        sqlite3* origem = mes(linhas);
        sqlite3_backup* copia = sqlite3_backup_init(handle, "main", origem, "main");
        const int rc = copia ? sqlite3_backup_step(copia, -1) : SQLITE_ERROR;
        sqlite3_backup_finish(copia);
        if (rc != SQLITE_DONE)
            throw std::runtime_error("cópia do mês: " + std::string(sqlite3_errmsg(handle)));
    }

    std::int64_t contar(const char* situacao)
    {
        return std::get<std::int64_t>(erpdb::select(handle,
                                                    "SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE"
                                                    " ID_REINF_APURACAO = ?1 AND TIPO_EVENTO = 'R4020'"
                                                    " AND SITUACAO_RFB = ?2",
                                                    {marco, std::string(situacao)})[0][0]);
    }
};

Ambiente& ambiente()
{
    static Ambiente a;
    return a;
}

void BM_EnviarApuracao(benchmark::State& state)
{
    Ambiente& a = ambiente();
    const int linhas = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        a.copiar(linhas);
        // The same declarations under the same Ids each time: an authority that kept them would
        // refuse them as second originals.
        a.fake->esquecerRecebidos();
        if (a.contar("NE") != linhas) {
            state.SkipWithError("o mês não tem as linhas pendentes");
            break;
        }
        auto motor = std::make_unique<reinf::TReinfApuracao>(a.marco);
        state.ResumeTiming();
        try {
            motor->enviarApuracao();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        state.PauseTiming();
        if (a.contar("A") != linhas) {
            state.SkipWithError("linhas não autorizadas");
            break;
        }
        motor.reset();
        state.ResumeTiming();
    }
    state.counters["eventos/s"] = benchmark::Counter(linhas, benchmark::Counter::kIsIterationInvariantRate);
}

// The same events, each loaded (not timed) into the component's set alone as the engine loads it,
// then generated, signed and validated.
void BM_AssinarSozinho(benchmark::State& state)
{
    Ambiente& a = ambiente();
    const int linhas = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        a.copiar(linhas);
        auto& transmissor = reinf::TTransmissor::getInstance();
        transmissor.configurarTransmissor(a.marco);
        reinf::TEvento4020 evento(a.marco);
        const auto chaves = erpdb::select(a.handle,
                                          "SELECT DISTINCT r.codigo_fornecedor, e.id_reinf_evento"
                                          " FROM KAVRO_FIS.REINF_EVENTO e JOIN KAVRO_FIS.REINF_4020 r"
                                          " ON r.id_reinf_evento = e.id_reinf_evento"
                                          " WHERE e.id_reinf_apuracao = ?1 AND e.situacao_rfb = 'NE'"
                                          " ORDER BY 1, 2",
                                          {a.marco});
        state.ResumeTiming();
        for (const auto& chave : chaves) {
            state.PauseTiming();
            transmissor.limparTransmissor();
            evento.carregarDados(std::get<std::int64_t>(chave[1]), std::get<std::int64_t>(chave[0]), a.marco);
            state.ResumeTiming();
            transmissor.vComponenteReinf().AssinarEventos();
        }
        if (static_cast<int>(chaves.size()) != linhas) {
            state.SkipWithError("o mês não tem as linhas pendentes");
            break;
        }
    }
    state.counters["eventos/s"] = benchmark::Counter(linhas, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_EnviarApuracao)->Arg(kMenor)->Arg(kMaior)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AssinarSozinho)->Arg(kMenor)->Arg(kMaior)->Unit(benchmark::kMillisecond)->UseRealTime();

// After the table: both rates at each size and their ratio, then the time per row at 2,000
// against 200, from the medians of the runs (also under --benchmark_repetitions).
class Comparacao : public bench::MedianReporter {
public:
    void Finalize() override
    {
        MedianReporter::Finalize();
        std::printf("\n");
        for (const int n : {kMenor, kMaior}) {
            const auto motor = median("BM_EnviarApuracao/" + std::to_string(n) + "/real_time");
            const auto sozinho = median("BM_AssinarSozinho/" + std::to_string(n) + "/real_time");
            if (!motor || !sozinho || *motor <= 0 || *sozinho <= 0)
                continue;
            std::printf("%5d R-4020: enviarApuracao %7.0f events/s   signing alone %7.0f events/s   ratio %.2f"
                        " (goal <= 1.50)\n",
                        n, n * 1000.0 / *motor, n * 1000.0 / *sozinho, *motor / *sozinho);
        }
        const auto menor = median("BM_EnviarApuracao/" + std::to_string(kMenor) + "/real_time");
        const auto maior = median("BM_EnviarApuracao/" + std::to_string(kMaior) + "/real_time");
        if (menor && maior && *menor > 0)
            std::printf("enviarApuracao time per row at %d against %d: x%.2f (linear: 1.00)\n", kMaior, kMenor,
                        (*maior / kMaior) / (*menor / kMenor));
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Comparacao reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
