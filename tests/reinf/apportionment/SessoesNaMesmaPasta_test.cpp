// Sessions of one machine on one data folder at once, as users of a terminal server work: two
// sessions send two months to the fake authority while a third recomputes another month over and
// over and hosts start beside them. No action fails for a lock, every row ends as the authority
// holds it, nothing is posted twice and the folder's file stays whole. A send beside another
// program's long writes waits for them outside its exchanges' time-out; beside another session's
// long read, a send and a recompute wait for nothing. A result read and refused by the lock ends
// the send with the lock's reason, and the next send records it, unless the query that follows
// recorded it, and the lock met by one of its writes ends it after one wait.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <QDateTime>
#include <gtest/gtest.h>

#include "erpdb/Database.h"
#include "erpdb/DemoDatabase.h"
#include "platform/db/NativeHandle.h"
#include "reinf/ReinfEventosTeste.h"
#include "reinf/apportionment/ApuracaoTeste.h"
#include "reinf/apportionment/TReinfApuracao.h"
#include "reinf/apportionment/TTransmissor.h"
#include "reinf/service/TComponenteReinf.h"
#include "support/FakeAuthority.h"
#include "support/LargeMonth.h"
#include "support/LibraryFixture.h"
#include "support/ProcessosTeste.h"
#include "support/StoppedHolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using reinf::TReinfApuracao;
using reinfteste::ambiente;
using reinfteste::erroDe;
using reinfteste::Pki;
using testsupport::esperarArquivo;
using testsupport::gravarArquivo;
using testsupport::lerArquivo;
using testsupport::Processo;

// What a session process of this program is told: its exchange folder (results, the stop file),
// the database folder, what it does ("enviar" or "apurar") to which apportionment, and where the
// fake authority is.
constexpr const char* kTroca = "KAVRO_SESSOES_TROCA";
constexpr const char* kBanco = "KAVRO_SESSOES_BANCO";
constexpr const char* kModo = "KAVRO_SESSOES_MODO";
constexpr const char* kApuracao = "KAVRO_SESSOES_APURACAO";
constexpr const char* kServicos = "KAVRO_SESSOES_SERVICOS";
constexpr const char* kCas = "KAVRO_SESSOES_CAS"; // the parent's CA: a session's own PKI is another
/// Set: the session, once it has opened the folder, writes "aberta" and acts when this file appears.
constexpr const char* kVai = "KAVRO_SESSOES_VAI";
/// Set: the file the session keeps its transmitter's log in.
constexpr const char* kLog = "KAVRO_SESSOES_LOG";

/// `INSERT INTO table SELECT ...` of the rows `onde` picks, with the columns `trocas` names
/// computed anew (column -> expression over the old row) and every date moved `meses` months on.
void copiarLinhas(sqlite3* h, const std::string& esquema, const std::string& tabela, const std::string& onde,
                  const std::map<std::string, std::string>& trocas, int meses)
{
    std::string colunas, valores;
    for (const auto& linha :
         erpdb::select(h, "SELECT name, type FROM pragma_table_info(?1, 'main')", {esquema + "." + tabela})) {
        const std::string nome = erpdb::asText(linha[0]);
        const std::string tipo = erpdb::asText(linha[1]);
        std::string valor = nome;
        if (const auto t = trocas.find(nome); t != trocas.end())
            valor = t->second;
        else if (tipo == "DATE")
            valor = "strftime('%Y-%m-%d %H:%M:%S', " + nome + ", '+" + std::to_string(meses) + " months')";
        colunas += (colunas.empty() ? "" : ", ") + nome;
        valores += (valores.empty() ? "" : ", ") + valor;
    }
    erpdb::execute(h, "INSERT INTO " + esquema + "." + tabela + " (" + colunas + ") SELECT " + valores + " FROM "
                          + esquema + "." + tabela + " WHERE " + onde);
}

/// March's invoices again `meses` months later (their numbers moved by `desloc`), and an open
/// apportionment of that month with March's settings; its id.
std::int64_t mesComoMarco(sqlite3* h, std::int64_t marco, int meses, std::int64_t desloc)
{
    const std::string d = std::to_string(desloc);
    const std::string notasDeMarco = "SELECT SEQUENCIAL_NOTA_ENTRADA FROM KAVRO_MAT.NOTA_ENTRADA WHERE DATA_ENTRADA"
                                     " >= '2024-03-01 00:00:00' AND DATA_ENTRADA < '2024-04-01 00:00:00'";
    erpdb::executeScript(h, "BEGIN IMMEDIATE");
    copiarLinhas(h, "KAVRO_MAT", "NOTA_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA IN (" + notasDeMarco + ")",
                 {{"SEQUENCIAL_NOTA_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA + " + d}, {"NUMERO_NOTA", "NUMERO_NOTA + " + d}},
                 meses);
    const std::string deMarco = "SEQUENCIAL_NOTA_ENTRADA IN (" + notasDeMarco + ")";
    copiarLinhas(h, "KAVRO_MAT", "ITEM_ENTRADA", deMarco,
                 {{"SEQUENCIAL_ITEM_ENTRADA", "SEQUENCIAL_ITEM_ENTRADA + " + d},
                  {"SEQUENCIAL_NOTA_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA + " + d}},
                 meses);
    copiarLinhas(h, "KAVRO_MAT", "TRIBUTACAO_ENTRADA", deMarco,
                 {{"SEQUENCIAL_NOTA_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA + " + d}}, meses);
    copiarLinhas(h, "KAVRO_MAT", "ITEM_ENTRADA_PROCESSO",
                 "SEQUENCIAL_ITEM_ENTRADA IN (SELECT SEQUENCIAL_ITEM_ENTRADA FROM KAVRO_MAT.ITEM_ENTRADA WHERE "
                     + deMarco + ")",
                 {{"ID_ITEM_ENTRADA_PROCESSO", "ID_ITEM_ENTRADA_PROCESSO + " + d},
                  {"SEQUENCIAL_ITEM_ENTRADA", "SEQUENCIAL_ITEM_ENTRADA + " + d}},
                 meses);
    const std::int64_t id =
        std::get<std::int64_t>(erpdb::select(h, "SELECT \"NEXTVAL\"('KAVRO_FIS.SQ_REINF_APURACAO')")[0][0]);
    // The contributor's data as March left them, no change of them to send again.
    copiarLinhas(h, "KAVRO_FIS", "REINF_APURACAO", "ID_REINF_APURACAO = " + std::to_string(marco),
                 {{"ID_REINF_APURACAO", std::to_string(id)},
                  {"SITUACAO", "'AB'"},
                  {"USUARIO_ALTERACAO", "NULL"},
                  {"DATA_ALTERACAO", "NULL"},
                  {"VALIDADE_INICIAL_CONTRIBUINTE", "VALIDADE_INICIAL_CONTRIBUINTE"}},
                 meses);
    erpdb::executeScript(h, "COMMIT");
    return id;
}

class SessoesNaMesmaPasta : public testing_support::LibraryFixture {
protected:
    void abrir(const fs::path& p)
    {
        context.reset();
        if (handle)
            db::closeNativeHandle(handle);
        erpdb::SessionOptions options;
        options.clock = serverClock;
        handle = erpdb::openDatabase(QString::fromStdString(p.string()), options);
    }
    void contexto(const std::string& servicos, const std::string& cas)
    {
        shell::Settings s;
        s.reinfIniServicos = QString::fromStdString(servicos);
        s.reinfArquivoCAs = QString::fromStdString(cas);
        makeContext(s);
        attached();
    }
    std::int64_t numero(const std::string& consulta, const std::vector<erpdb::SqlValue>& binds = {})
    {
        const auto r = rows(consulta, binds);
        return r.empty() || erpdb::isNull(r[0][0]) ? -1 : std::get<std::int64_t>(r[0][0]);
    }
    /// The fake authority of these tests.
    static testsupport::OpcoesFake opcoesFake()
    {
        testsupport::OpcoesFake o;
        o.caClientes = Pki::instancia().pki.caPem();
        o.certServidor = reinfteste::servidor().certPem;
        o.chaveServidor = reinfteste::servidor().chavePem;
        o.pastaSchemas = reinfteste::pastaSchemas().string();
        o.vidaMaximaSegundos = 240;
        return o;
    }
    /// The demo folder at `banco` with the test certificate, left open; March's apportionment.
    std::int64_t pastaDemo(const fs::path& banco)
    {
        erpdb::createDemoDatabase(QString::fromStdString(banco.string()));
        abrir(banco);
        sql("UPDATE KAVRO_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = ?1, SENHA_CERTIFICADO = ?2 WHERE CODIGO_EMPRESA = 1",
            {Pki::instancia().certificado.pfx, Pki::instancia().certificado.senha});
        return numero("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                      " AND DATA_INICIAL = '2024-03-01 00:00:00'");
    }
    /// Computes the open folder's months (closing those marked), then closes the folder.
    void apurar(const std::string& servicos, const std::vector<std::pair<std::int64_t, bool>>& meses)
    {
        contexto(servicos, Pki::instancia().pki.caPem());
        if (!fs::exists(fs::path(hostDir.path().toStdString()) / "Lib" / "Schemas" / "Reinf"))
            reinfteste::ligarSchemas(hostDir.path());
        for (const auto& [id, fechar] : meses) {
            TReinfApuracao motor(id);
            reinfteste::apurarMes(motor, context->dataModule().Database1, fechar);
        }
        context.reset();
        db::closeNativeHandle(handle);
        handle = nullptr;
    }
    /// Every row of the open folder's months `meses` as the authority holds it: "A", every event
    /// it posted held, the receipt of one of them taken. How many rows there are.
    std::size_t comoAReceitaTem(const testsupport::FakeAuthority& fake, const std::vector<std::int64_t>& meses)
    {
        std::map<std::string, std::string> reciboPorId;
        for (const auto& a : fake.aceitos())
            reciboPorId[a.id] = a.recibo;
        std::string lista;
        std::vector<erpdb::SqlValue> binds;
        for (const std::int64_t id : meses) {
            binds.emplace_back(id);
            lista += (lista.empty() ? "?" : ", ?") + std::to_string(binds.size());
        }
        std::size_t linhas = 0;
        for (const auto& r : rows("SELECT ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_RFB, NUMERO_RECIBO, XML_ENVIO"
                                  " FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO IN ("
                                      + lista + ")",
                                  binds)) {
            ++linhas;
            const std::string tipo = erpdb::asText(r[1]);
            SCOPED_TRACE(erpdb::asText(r[0]) + " " + tipo);
            EXPECT_EQ(erpdb::asText(r[2]), "A");
            // The events the row posted (a batch may carry several), all held by the authority; the
            // row took the receipt of one of them.
            const std::string xml = erpdb::asText(r[4]);
            std::set<std::string> recibos;
            for (std::size_t p = xml.find(" id=\"ID"); p != std::string::npos; p = xml.find(" id=\"ID", p + 1)) {
                const std::string evento = xml.substr(p + 5, xml.find('"', p + 5) - p - 5);
                EXPECT_TRUE(reciboPorId.count(evento)) << evento;
                recibos.insert(reciboPorId[evento]);
            }
            EXPECT_FALSE(recibos.empty()) << xml.substr(0, 300);
            if (tipo != "R2099" && tipo != "R4099") {
                EXPECT_TRUE(recibos.count(erpdb::asText(r[3]))) << erpdb::asText(r[3]);
            }
        }
        return linhas;
    }
};

/// A session process: this program again, running only the session test below.
std::unique_ptr<Processo> sessao(const fs::path& troca, const std::map<std::string, std::string>& env)
{
    fs::create_directories(troca);
    std::map<std::string, std::string> todas = env;
    todas[kTroca] = troca.string();
    return std::make_unique<Processo>(
        std::vector<std::string>{fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=SessoesFilho.Sessao"},
        todas, troca / "saida.txt");
}

/// What a session process on folder `banco` is told to do (`modo`) to apportionment `id`.
std::map<std::string, std::string> ambienteDaSessao(const fs::path& banco, const std::string& servicos,
                                                    const char* modo, std::int64_t id)
{
    return {{kBanco, banco.string()},
            {kModo, modo},
            {kApuracao, std::to_string(id)},
            {kServicos, servicos},
            {kCas, Pki::instancia().pki.caPem()}};
}

TEST_F(SessoesNaMesmaPasta, EnviosApuracaoEAberturasAoMesmoTempo)
{
    testsupport::FakeAuthority fake(opcoesFake());
    const std::string servicos = fake.gravarTabelaServicos(reinfteste::pastaTemporaria("tabela-sessoes").string());

    // The demo folder with the test certificate; March and April computed and closed, May open
    // and computed once.
    const fs::path banco = reinfteste::pastaTemporaria("sessoes-pasta") / "erp";
    const std::int64_t marco = pastaDemo(banco);
    const std::int64_t abril = mesComoMarco(handle, marco, 1, 100000);
    const std::int64_t maio = mesComoMarco(handle, marco, 2, 200000);
    apurar(servicos, {{marco, true}, {abril, true}, {maio, false}});

    const auto env = [&](const char* modo, std::int64_t id) { return ambienteDaSessao(banco, servicos, modo, id); };
    const fs::path troca = reinfteste::pastaTemporaria("sessoes-troca");
    auto recalculo = sessao(troca / "maio", env("apurar", maio));
    ASSERT_TRUE(esperarArquivo(troca / "maio" / "apurando", 60s)) << recalculo->saida();

    // Hosts start on the folder, a few at a time, while the others work.
    std::atomic<bool> parar{false};
    std::vector<std::string> hostsQueFalharam;
    int hosts = 0;
    std::thread aberturas([&] {
        const std::string host = std::string(KAVRO_BINARY_DIR) + "/host/kavro-host";
        while (!parar) {
            std::vector<std::unique_ptr<Processo>> juntos;
            for (int i = 0; i < 3; ++i)
                juntos.push_back(std::make_unique<Processo>(
                    std::vector<std::string>{host, "--data-dir", banco.string(), "--close-at-once"},
                    std::map<std::string, std::string>{{"QT_QPA_PLATFORM", "offscreen"}},
                    troca / ("host-" + std::to_string(hosts++) + ".txt")));
            for (auto& p : juntos)
                if (const int rc = p->esperar(120s); rc != 0)
                    hostsQueFalharam.push_back("exit " + std::to_string(rc) + ": " + p->saida());
        }
    });

    auto envioMarco = sessao(troca / "marco", env("enviar", marco));
    auto envioAbril = sessao(troca / "abril", env("enviar", abril));
    const int rcMarco = envioMarco->esperar(180s);
    const int rcAbril = envioAbril->esperar(180s);
    gravarArquivo(troca / "maio" / "parar", "");
    const int rcMaio = recalculo->esperar(120s);
    parar = true;
    aberturas.join();

    EXPECT_EQ(rcMarco, 0) << envioMarco->saida();
    EXPECT_EQ(rcAbril, 0) << envioAbril->saida();
    EXPECT_EQ(rcMaio, 0) << recalculo->saida();
    EXPECT_EQ(lerArquivo(troca / "marco" / "resultado"), "enviou");
    EXPECT_EQ(lerArquivo(troca / "abril" / "resultado"), "enviou");
    const std::string apuracoes = lerArquivo(troca / "maio" / "resultado");
    EXPECT_EQ(apuracoes.rfind("apurou ", 0), 0u) << apuracoes;
    EXPECT_TRUE(hostsQueFalharam.empty()) << hostsQueFalharam.front();
    EXPECT_GE(hosts, 3);
    RecordProperty("hosts", hosts);
    RecordProperty("apuracoes", apuracoes);

    // Every row of the two months as the authority holds it; each declaration held once.
    abrir(banco);
    std::multiset<std::string> declaracoes;
    for (const auto& a : fake.aceitos())
        if (!a.declaracao.empty())
            declaracoes.insert(a.tipoEvento + " " + a.declaracao);
    for (const auto& d : declaracoes)
        EXPECT_EQ(declaracoes.count(d), 1u) << d;
    EXPECT_GT(comoAReceitaTem(fake, {marco, abril}), 10u);
    // The month recomputed over and over is whole: one more computation here finds it as it is.
    const std::int64_t deixados = numero("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1", {maio});
    EXPECT_GT(deixados, 0);
    contexto(servicos, Pki::instancia().pki.caPem());
    {
        TReinfApuracao motor(maio);
        reinfteste::apurarMes(motor, context->dataModule().Database1, false);
    }
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1", {maio}), deixados);
    context.reset();
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open_v2((banco / erpdb::dataFileName).c_str(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_EQ(erpdb::asText(erpdb::select(h, "PRAGMA integrity_check")[0][0]), "ok");
    sqlite3_close_v2(h);
}

// Hosts start on a folder, a few at a time, while another session recomputes a large month over
// and over (March copied day for day to 30,000 items: each recompute one write of the folder of a
// few seconds, more than SQLite's cache holds). A start of an upgraded folder only reads it, beside
// the recompute's writes: neither waits the other out, so no start fails and every recompute ends.
TEST_F(SessoesNaMesmaPasta, ArranquesAoLadoDoRecalculoDeUmMesGrande)
{
    testsupport::FakeAuthority fake(opcoesFake());
    const std::string servicos = fake.gravarTabelaServicos(reinfteste::pastaTemporaria("tabela-grande").string());
    const fs::path banco = reinfteste::pastaTemporaria("grande-pasta") / "erp";
    const std::int64_t marco = pastaDemo(banco);
    const int itens = bench::copyMarch(handle, 30000);
    context.reset();
    db::closeNativeHandle(handle);
    handle = nullptr;
    ASSERT_GE(itens, 30000);

    const fs::path troca = reinfteste::pastaTemporaria("grande-troca");
    std::map<std::string, std::string> env = ambienteDaSessao(banco, servicos, "apurar", marco);
    env[db::busyWaitVariable] = "30"; // a start or a recompute waited out would end after it
    auto recalculo = sessao(troca / "marco", env);
    ASSERT_TRUE(esperarArquivo(troca / "marco" / "apurando", 180s)) << recalculo->saida();

    std::vector<std::string> falhas;
    int hosts = 0;
    const std::string host = std::string(KAVRO_BINARY_DIR) + "/host/kavro-host";
    for (int vez = 0; vez < 4; ++vez) {
        std::vector<std::unique_ptr<Processo>> juntos;
        for (int i = 0; i < 4; ++i)
            juntos.push_back(std::make_unique<Processo>(
                std::vector<std::string>{host, "--data-dir", banco.string(), "--close-at-once"},
                std::map<std::string, std::string>{{"QT_QPA_PLATFORM", "offscreen"}, {db::busyWaitVariable, "30"}},
                troca / ("host-" + std::to_string(hosts++) + ".txt")));
        for (auto& p : juntos)
            if (const int rc = p->esperar(180s); rc != 0)
                falhas.push_back("exit " + std::to_string(rc) + ": " + p->saida());
    }
    gravarArquivo(troca / "marco" / "parar", "");
    EXPECT_EQ(recalculo->esperar(180s), 0) << recalculo->saida();
    EXPECT_TRUE(falhas.empty()) << falhas.size() << " of " << hosts << ": " << falhas.front();
    const std::string apuracoes = lerArquivo(troca / "marco" / "resultado");
    EXPECT_EQ(apuracoes.rfind("apurou ", 0), 0u) << apuracoes;
    RecordProperty("apuracoes", apuracoes);
}

/// Another session's connection to the folder, writing (holding the folder's write lock) or reading
/// when told.
class OutraSessao {
public:
    explicit OutraSessao(const fs::path& banco) : m_handle(erpdb::openDatabase(QString::fromStdString(banco.string())))
    {
    }
    ~OutraSessao() { db::closeNativeHandle(m_handle); }
    OutraSessao(const OutraSessao&) = delete;
    OutraSessao& operator=(const OutraSessao&) = delete;

    /// Begins a write, waiting its turn.
    void gravar() { erpdb::executeScript(m_handle, "BEGIN IMMEDIATE"); }
    /// Begins a read, held until terminar (a long report or export): what it reads is the folder
    /// as it stood then.
    void ler()
    {
        erpdb::executeScript(m_handle, "BEGIN");
        erpdb::select(m_handle, "SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO");
    }
    void terminar() { erpdb::executeScript(m_handle, "COMMIT"); }
    /// How many rows of apportionment `id` hold what was posted of them, as this session reads.
    std::int64_t postadas(std::int64_t id)
    {
        return std::get<std::int64_t>(erpdb::select(m_handle,
                                                     "SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE"
                                                     " ID_REINF_APURACAO = ?1 AND XML_ENVIO IS NOT NULL",
                                                     {id})[0][0]);
    }

private:
    sqlite3* m_handle;
};

/// Sleeps `tempo`, or less when asked to stop.
void dormir(const std::stop_token& parar, std::chrono::milliseconds tempo)
{
    const auto fim = std::chrono::steady_clock::now() + tempo;
    while (!parar.stop_requested() && std::chrono::steady_clock::now() < fim)
        std::this_thread::sleep_for(10ms);
}

/// The demo folder with March computed and closed, and the fake authority to send it to.
class MarcoNaPasta : public SessoesNaMesmaPasta {
protected:
    MarcoNaPasta()
        : fake(opcoesFake()), servicos(fake.gravarTabelaServicos(reinfteste::pastaTemporaria("tabela-marco").string())),
          banco(reinfteste::pastaTemporaria("marco-pasta") / "erp"), marco(pastaDemo(banco))
    {
        apurar(servicos, {{marco, true}});
    }

    /// March sent while another session holds the folder's write lock 8 s at a time, longer than
    /// an exchange's time-out (5 s) and shorter than the wait for the lock, one hold after another
    /// a moment apart, for 40 s and until the send has made its first exchange (at most 150 s). The
    /// send ends right at its first try, every row as the authority holds it, and it exchanged
    /// while the other session held the folder.
    void enviarAoLadoDeOutraSessaoQueGrava(const std::string& nome)
    {
        std::atomic<int> vezes{0};
        std::atomic<std::size_t> trocasDuranteAOutra{0};
        std::jthread outra([&](std::stop_token parar) {
            OutraSessao sessao(banco);
            const auto inicio = std::chrono::steady_clock::now();
            const auto seguir = [&] {
                const auto passou = std::chrono::steady_clock::now() - inicio;
                return passou < 150s && (passou < 40s || fake.requisicoes().empty());
            };
            while (!parar.stop_requested() && seguir()) {
                sessao.gravar();
                ++vezes;
                dormir(parar, 8s);
                sessao.terminar();
                dormir(parar, 20ms);
            }
            trocasDuranteAOutra = fake.requisicoes().size();
        });
        while (vezes == 0)
            std::this_thread::sleep_for(1ms);

        const fs::path troca = reinfteste::pastaTemporaria(nome);
        auto envio = sessao(troca / "marco", ambienteDaSessao(banco, servicos, "enviar", marco));
        const int rc = envio->esperar(300s);
        if (rc != 0)
            outra.request_stop();
        outra.join();
        EXPECT_EQ(rc, 0) << envio->saida();
        EXPECT_EQ(lerArquivo(troca / "marco" / "resultado"), "enviou");
        EXPECT_GT(trocasDuranteAOutra.load(), 0u);
        EXPECT_GE(vezes.load(), 4);

        abrir(banco);
        EXPECT_GT(comoAReceitaTem(fake, {marco}), 10u);
    }

    testsupport::FakeAuthority fake;
    const std::string servicos;
    const fs::path banco;
    const std::int64_t marco;
};

TEST_F(MarcoNaPasta, EnvioEsperaAsGravacoesDeOutraSessaoForaDoTempoDaTroca)
{
    enviarAoLadoDeOutraSessaoQueGrava("espera-troca");
}

// Another session holds one read of the folder open (a long report) from before the send starts
// until it has ended: a read never holds a writer back, so the send ends right at its first try
// with no gap in the read to wait for, every row as the authority holds it, while the read still
// sees the month as it stood before the send.
TEST_F(MarcoNaPasta, EnvioNaoEsperaAsLeiturasDeOutraSessao)
{
    {
        OutraSessao outra(banco);
        outra.ler();
        ASSERT_EQ(outra.postadas(marco), 0);
        const fs::path troca = reinfteste::pastaTemporaria("leitura-troca");
        auto envio = sessao(troca / "marco", ambienteDaSessao(banco, servicos, "enviar", marco));
        ASSERT_EQ(envio->esperar(180s), 0) << envio->saida();
        EXPECT_EQ(lerArquivo(troca / "marco" / "resultado"), "enviou");
        EXPECT_FALSE(fake.requisicoes().empty());
        EXPECT_EQ(outra.postadas(marco), 0); // the read held all along
        outra.terminar();
        EXPECT_GT(outra.postadas(marco), 10);
    }
    abrir(banco);
    EXPECT_GT(comoAReceitaTem(fake, {marco}), 10u);
}

// Another program holds a read of the folder (a long report or export, stopped here so that it
// never ends by itself) from before a send and a recompute start until after they end: any wait of
// theirs for it would end in the lock's refusal after their wait (2 s). Both end right beside it,
// every row of the month sent as the authority holds it, the reader still holding its snapshot.
TEST_F(MarcoNaPasta, LeituraAlemDaEsperaNaoSeguraEnvioNemApuracao)
{
    // April open and computed once, to be recomputed.
    abrir(banco);
    const std::int64_t abril = mesComoMarco(handle, marco, 1, 100000);
    apurar(servicos, {{abril, false}});
    const fs::path troca = reinfteste::pastaTemporaria("leitura-longa-troca");
    const auto env = [&](const char* modo, std::int64_t id) {
        std::map<std::string, std::string> e = ambienteDaSessao(banco, servicos, modo, id);
        e[db::busyWaitVariable] = "2";
        return e;
    };
    fs::create_directories(troca / "abril");
    gravarArquivo(troca / "abril" / "parar", ""); // one recompute
    const std::string erp = (banco / erpdb::dataFileName).string();
    const testsupport::StoppedHolder leitor(erp, testsupport::StoppedHolder::Lock::Shared);
    ASSERT_TRUE(leitor.holds()) << leitor.why();
    ASSERT_EQ(testsupport::sqliteLockOf(leitor.pid(), erp), "READ");
    auto envio = sessao(troca / "marco", env("enviar", marco));
    auto recalculo = sessao(troca / "abril", env("apurar", abril));
    EXPECT_EQ(envio->esperar(180s), 0) << envio->saida();
    EXPECT_EQ(recalculo->esperar(180s), 0) << recalculo->saida();
    EXPECT_EQ(lerArquivo(troca / "marco" / "resultado"), "enviou");
    EXPECT_EQ(lerArquivo(troca / "abril" / "resultado"), "apurou 1");
    EXPECT_EQ(testsupport::sqliteLockOf(leitor.pid(), erp), "READ");
    abrir(banco);
    EXPECT_GT(comoAReceitaTem(fake, {marco}), 10u);
}

TEST_F(MarcoNaPasta, ResultadoQueNaoSePodeGravarEncerraOEnvioComOMotivo)
{
    // Another program begins a write as the authority answers the query of the R-4099 result and
    // holds it past the sender's wait for the lock (4 s), not past two of them.
    OutraSessao outra(banco);
    std::atomic<bool> gravando{false};
    fake.roteiro({testsupport::PassoRoteiro::aceitar().para("R-4099"),
                  testsupport::PassoRoteiro::aceitar().para("R-4099").antes([&] {
                      if (gravando)
                          return;
                      outra.gravar();
                      gravando = true;
                  })});
    std::jthread soltar([&](std::stop_token parar) {
        while (!parar.stop_requested() && !gravando)
            std::this_thread::sleep_for(1ms);
        if (!gravando)
            return;
        dormir(parar, 6s);
        outra.terminar();
    });
    const fs::path troca = reinfteste::pastaTemporaria("resultado-troca");
    std::map<std::string, std::string> env = ambienteDaSessao(banco, servicos, "enviar", marco);
    env[db::busyWaitVariable] = "4";
    auto envio = sessao(troca / "primeiro", env);
    ASSERT_EQ(envio->esperar(180s), 0) << envio->saida();
    soltar.join();
    ASSERT_TRUE(gravando);
    // The result was read and could not be written: the send says so, with the lock's reason.
    const std::string primeiro = lerArquivo(troca / "primeiro" / "resultado");
    EXPECT_EQ(primeiro.rfind("falhou\n", 0), 0u) << primeiro;
    EXPECT_NE(primeiro.find("sendo gravada por outra sessão"), std::string::npos) << primeiro;
    abrir(banco);
    const auto r4099 = rows("SELECT SITUACAO_RFB, MENSAGEM FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1"
                            " AND TIPO_EVENTO = 'R4099'",
                            {marco});
    ASSERT_EQ(r4099.size(), 1u);
    EXPECT_EQ(erpdb::asText(r4099[0][0]), "P");
    EXPECT_EQ(erpdb::asText(r4099[0][1]).find("o resultado vem pela consulta"), std::string::npos);
    db::closeNativeHandle(handle);
    handle = nullptr;

    // The next send reads the result again and records it.
    fake.roteiro({});
    auto segundo = sessao(troca / "segundo", ambienteDaSessao(banco, servicos, "enviar", marco));
    ASSERT_EQ(segundo->esperar(180s), 0) << segundo->saida();
    EXPECT_EQ(lerArquivo(troca / "segundo" / "resultado"), "enviou");
    abrir(banco);
    EXPECT_GT(comoAReceitaTem(fake, {marco}), 10u);
}

// Another program (the sqlite3 shell, stopped) takes the folder's write lock as the authority
// answers the send's first batch, and keeps it: the send's record of the answer is refused after
// its wait (3 s), and the send ends right then, not a wait later for each write on its way out,
// with the lock's message; the lock keeps the claim's release from being written too, so the
// message goes on saying that the month stays claimed and from when it counts as abandoned (a
// lease, 10 minutes, from now on this machine's clock). Once the program is gone, the next send
// takes the claim left behind at once and sends the month.
TEST_F(MarcoNaPasta, EnvioRecusadoPelaTravaTerminaDepoisDeUmaEspera)
{
    const std::string erp = (banco / erpdb::dataFileName).string();
    std::unique_ptr<testsupport::StoppedHolder> programa;
    std::chrono::steady_clock::time_point travada;
    std::atomic<bool> travou{false};
    fake.roteiro({testsupport::PassoRoteiro::aceitar().antes([&] {
        if (travou)
            return;
        programa = std::make_unique<testsupport::StoppedHolder>(erp, testsupport::StoppedHolder::Lock::Reserved);
        travada = std::chrono::steady_clock::now();
        travou = true;
    })});
    const fs::path troca = reinfteste::pastaTemporaria("envio-travado-troca");
    std::map<std::string, std::string> env = ambienteDaSessao(banco, servicos, "enviar", marco);
    env[db::busyWaitVariable] = "3";
    auto envio = sessao(troca / "primeiro", env);
    const bool terminou = esperarArquivo(troca / "primeiro" / "resultado", 180s);
    const auto levou = std::chrono::steady_clock::now() - travada;
    EXPECT_EQ(envio->esperar(60s), 0) << envio->saida();
    ASSERT_TRUE(terminou) << envio->saida();
    ASSERT_TRUE(travou);
    ASSERT_TRUE(programa->holds()) << programa->why();
    EXPECT_GE(levou, 3s);
    EXPECT_LT(levou, 5s);
    const QDateTime abandono = QDateTime::currentDateTime().addSecs(600);

    const std::string resultado = lerArquivo(troca / "primeiro" / "resultado");
    const std::string inicio =
        "falhou\nErro ao Tentar Transmitir. A pasta de dados está sendo gravada por outra sessão (" + erp
        + "): tente de novo em instantes.\nA apuração " + std::to_string(marco)
        + " continua reservada por esta sessão: a reserva não pôde ser desfeita, e a próxima ação desta sessão a"
          " desfaz. Se a reserva continuar sem mudança, ela será tida como abandonada a partir de ";
    const std::string fim = " (horário desta máquina).";
    ASSERT_TRUE(resultado.starts_with(inicio) && resultado.ends_with(fim)) << resultado;
    const QDateTime quando =
        QDateTime::fromString(QString::fromStdString(
                                  resultado.substr(inicio.size(), resultado.size() - inicio.size() - fim.size())),
                              "dd/MM/yyyy HH:mm:ss");
    ASSERT_TRUE(quando.isValid()) << resultado;
    EXPECT_LE(std::abs(quando.secsTo(abandono)), 3) << resultado;
    programa.reset();
    abrir(banco);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KAVRO_FIS.REINF_APURACAO_RESERVA WHERE ID_REINF_APURACAO = ?1"
                     " AND ACAO = 'Enviar Eventos'",
                     {marco}),
              1);
    db::closeNativeHandle(handle);
    handle = nullptr;

    fake.roteiro({});
    auto seguinte = sessao(troca / "seguinte", ambienteDaSessao(banco, servicos, "enviar", marco));
    ASSERT_EQ(seguinte->esperar(180s), 0) << seguinte->saida();
    EXPECT_EQ(lerArquivo(troca / "seguinte" / "resultado"), "enviou");
    abrir(banco);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KAVRO_FIS.REINF_APURACAO_RESERVA WHERE ID_REINF_APURACAO = ?1", {marco}), 0);
    EXPECT_GT(comoAReceitaTem(fake, {marco}), 10u);
}

// Another program begins a write as the authority answers the R-4099 batch and holds it past the
// sender's wait (3 s), until the sender has said that it could not record the reception: the query
// that follows records the result, and the send ends with it, the month sent.
TEST_F(MarcoNaPasta, ResultadoQueAConsultaGravouEncerraOEnvioComEle)
{
    OutraSessao outra(banco);
    std::atomic<bool> gravando{false};
    fake.roteiro({testsupport::PassoRoteiro::aceitar().para("R-4099").antes([&] {
        if (gravando)
            return;
        outra.gravar();
        gravando = true;
    })});
    const fs::path troca = reinfteste::pastaTemporaria("consulta-gravou-troca");
    const fs::path log = troca / "log.txt";
    std::jthread soltar([&](std::stop_token parar) {
        const auto ate = std::chrono::steady_clock::now() + 150s;
        while (!parar.stop_requested() && std::chrono::steady_clock::now() < ate
               && lerArquivo(log).find("não gravada no registro") == std::string::npos)
            std::this_thread::sleep_for(2ms);
        if (gravando)
            outra.terminar();
    });
    std::map<std::string, std::string> env = ambienteDaSessao(banco, servicos, "enviar", marco);
    env[db::busyWaitVariable] = "3";
    env[kLog] = log.string();
    auto envio = sessao(troca / "marco", env);
    ASSERT_EQ(envio->esperar(180s), 0) << envio->saida();
    soltar.request_stop();
    soltar.join();
    ASSERT_TRUE(gravando);
    EXPECT_EQ(lerArquivo(troca / "marco" / "resultado"), "enviou");
    const std::string linhas = lerArquivo(log);
    const auto recepcao = linhas.find("Recepção do lote (protocolo ");
    ASSERT_NE(recepcao, std::string::npos) << linhas;
    const std::string linha = linhas.substr(recepcao, linhas.find('\n', recepcao) - recepcao);
    EXPECT_NE(linha.find("A pasta de dados está sendo gravada por outra sessão ("), std::string::npos) << linha;
    EXPECT_NE(linha.find("A consulta do protocolo grava o resultado que ler."), std::string::npos) << linha;
    abrir(banco);
    const auto r4099 = rows("SELECT SITUACAO_RFB, NUMERO_PROTOCOLO FROM KAVRO_FIS.REINF_EVENTO"
                            " WHERE ID_REINF_APURACAO = ?1 AND TIPO_EVENTO = 'R4099'",
                            {marco});
    ASSERT_EQ(r4099.size(), 1u);
    EXPECT_EQ(erpdb::asText(r4099[0][0]), "A");
    EXPECT_FALSE(erpdb::asText(r4099[0][1]).empty());
    EXPECT_GT(comoAReceitaTem(fake, {marco}), 10u);
}

// A session of another process stopped inside its commit holds the write lock of the folder's file
// (as /proc/locks shows it), its pages written into the WAL and not committed: a send and a
// recompute end after the wait with the folder's lock message, whether they opened the folder
// before the holder stopped or after (an opening only reads: their first write meets the lock);
// once the holder is gone, the next send works and finds nothing of the holder's.
TEST_F(SessoesNaMesmaPasta, UmaSessaoParadaNoCommitRecusaEnvioEApuracaoComAMensagemDaPasta)
{
    testsupport::FakeAuthority fake(opcoesFake());
    const std::string servicos = fake.gravarTabelaServicos(reinfteste::pastaTemporaria("tabela-parada").string());
    // March computed and closed, to be sent; April open and computed once, to be recomputed.
    const fs::path banco = reinfteste::pastaTemporaria("parada-pasta") / "erp";
    const std::int64_t marco = pastaDemo(banco);
    const std::int64_t abril = mesComoMarco(handle, marco, 1, 100000);
    apurar(servicos, {{marco, true}, {abril, false}});

    const std::string erp = (banco / erpdb::dataFileName).string();
    const std::string mensagem =
        "A pasta de dados está sendo gravada por outra sessão (" + erp + "): tente de novo em instantes.";
    const fs::path troca = reinfteste::pastaTemporaria("parada-troca");
    const auto env = [&](const char* modo, std::int64_t id, bool antes) {
        std::map<std::string, std::string> e{{kBanco, banco.string()},       {kModo, modo},
                                             {kApuracao, std::to_string(id)}, {kServicos, servicos},
                                             {kCas, Pki::instancia().pki.caPem()}, {"KAVRO_BANCO_ESPERA_SEGUNDOS", "1"}};
        if (antes)
            e[kVai] = (troca / "vai").string();
        return e;
    };
    struct Caso {
        std::string nome;
        const char* modo;
        std::int64_t id;
        bool antes; // opened before the holder stopped
        std::string falha; // how its result starts
    };
    const std::vector<Caso> casos = {
        {"envio aberto antes", "enviar", marco, true, "falhou\n"},
        {"apuração aberta antes", "apurar", abril, true, "falhou na vez 1\n"},
        {"envio aberto depois", "enviar", marco, false, "falhou\n"},
        {"apuração aberta depois", "apurar", abril, false, "falhou na vez 1\n"},
    };
    std::vector<std::unique_ptr<Processo>> sessoes;
    for (const Caso& c : casos)
        if (c.antes) {
            sessoes.push_back(sessao(troca / c.nome, env(c.modo, c.id, true)));
            ASSERT_TRUE(esperarArquivo(troca / c.nome / "aberta", 60s)) << sessoes.back()->saida();
        }
    {
        testsupport::StoppedHolder parada(erp, testsupport::StoppedHolder::Lock::Exclusive);
        ASSERT_TRUE(parada.holds()) << parada.why();
        EXPECT_EQ(testsupport::sqliteLockOf(parada.pid(), erp), "WRITE");
        gravarArquivo(troca / "vai", "");
        for (const Caso& c : casos)
            if (!c.antes)
                sessoes.push_back(sessao(troca / c.nome, env(c.modo, c.id, false)));
        for (auto& p : sessoes)
            EXPECT_EQ(p->esperar(60s), 0) << p->saida();
    }
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string resultado = lerArquivo(troca / c.nome / "resultado");
        EXPECT_EQ(resultado.rfind(c.falha, 0), 0u) << resultado;
        EXPECT_NE(resultado.find(mensagem), std::string::npos) << resultado;
        EXPECT_EQ(resultado.find("database is locked"), std::string::npos) << resultado;
    }
    auto depois = sessao(troca / "envio seguinte", env("enviar", marco, false));
    EXPECT_EQ(depois->esperar(180s), 0) << depois->saida();
    EXPECT_EQ(lerArquivo(troca / "envio seguinte" / "resultado"), "enviou");
    abrir(banco);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM main.sqlite_master WHERE name = 'TESTE_SESSAO_PARADA'"), 0);
}

// ---- a session process ----------------------------------------------------------------------------

class SessoesFilho : public SessoesNaMesmaPasta {};

/// Run only as a session process of the test above.
TEST_F(SessoesFilho, Sessao)
{
    const std::string troca = ambiente(kTroca);
    if (troca.empty())
        GTEST_SKIP() << "a session of the test of sessions on one folder, started by it";
    const fs::path pastaTroca(troca);
    reinfteste::ligarSchemas(hostDir.path());
    if (const std::string erro = erroDe([&] { abrir(ambiente(kBanco)); }); erro != "sem erro") {
        gravarArquivo(pastaTroca / "resultado", "falhou ao abrir\n" + erro);
        return;
    }
    contexto(ambiente(kServicos), ambiente(kCas));
    if (const std::string log = ambiente(kLog); !log.empty())
        reinf::TTransmissor::getInstance().vComponenteReinf().OnGerarLog =
            [log, linhas = std::make_shared<std::string>()](const std::string& linha, bool&) {
                *linhas += linha + "\n";
                gravarArquivo(log, *linhas);
            };
    const std::int64_t id = std::stoll(ambiente(kApuracao));
    TReinfApuracao motor(id);
    motor.definirEspera([](std::chrono::milliseconds) {});
    if (const std::string vai = ambiente(kVai); !vai.empty()) {
        gravarArquivo(pastaTroca / "aberta", "");
        ASSERT_TRUE(esperarArquivo(vai, 120s));
    }
    if (ambiente(kModo) == "enviar") {
        const std::string erro = erroDe([&] { motor.enviarApuracao(); });
        gravarArquivo(pastaTroca / "resultado", erro == "sem erro" ? std::string("enviou") : "falhou\n" + erro);
        return;
    }
    // Recomputes the month until told to stop: the first failure ends it.
    int vezes = 0;
    std::string erro = "sem erro";
    while (erro == "sem erro" && (vezes == 0 || !fs::exists(pastaTroca / "parar"))) {
        erro = erroDe([&] { reinfteste::apurarMes(motor, context->dataModule().Database1, false); });
        if (erro == "sem erro" && ++vezes == 1)
            gravarArquivo(pastaTroca / "apurando", "");
    }
    gravarArquivo(pastaTroca / "resultado",
                  erro == "sem erro" ? "apurou " + std::to_string(vezes) : "falhou na vez " + std::to_string(vezes + 1)
                                                                                 + "\n" + erro);
}

} // namespace
