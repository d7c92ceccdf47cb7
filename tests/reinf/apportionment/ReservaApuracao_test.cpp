// The claim of an apportionment on a database folder: refusal naming the holder, re-entrance,
// release, the caller's transaction, take-overs of holders gone; then real processes of this
// program (re-run as a second session) claiming and sending one month to the fake authority at once.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSysInfo>
#include <gtest/gtest.h>

#include "erpdb/Database.h"
#include "erpdb/DemoDatabase.h"
#include "platform/core/Errors.h"
#include "reinf/ReinfEventosTeste.h"
#include "reinf/apportionment/ReservaApuracao.h"
#include "reinf/apportionment/TReinfApuracao.h"
#include "support/FakeAuthority.h"
#include "support/LibraryFixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using reinf::ReservaApuracao;
using reinf::TReinfApuracao;
using reinfteste::ambiente;
using reinfteste::erroDe;
using reinfteste::Pki;

// What a second session of this program is told (KAVRO_RESERVA_FILHO is its exchange folder).
// It runs rounds 1 to KAVRO_RESERVA_RODADAS; in round r it opens the database folder
// KAVRO_RESERVA_BANCO (with "%r" replaced by r), writes "pronto-r" in its folder, waits for the
// file KAVRO_RESERVA_VAI + "-r" that starts every session at once, acts, and writes "resultado-r".
constexpr const char* kFilho = "KAVRO_RESERVA_FILHO";
constexpr const char* kBanco = "KAVRO_RESERVA_BANCO";
constexpr const char* kRodadas = "KAVRO_RESERVA_RODADAS";
constexpr const char* kModo = "KAVRO_RESERVA_MODO"; // "reservar" or "enviar"
constexpr const char* kApuracao = "KAVRO_RESERVA_APURACAO";
constexpr const char* kVai = "KAVRO_RESERVA_VAI";
/// "reservar": the claim is held until the file KAVRO_RESERVA_FIM + "-r" appears (unset: until
/// the session is killed), then released and "liberou-r" written.
constexpr const char* kFim = "KAVRO_RESERVA_FIM";

std::string daRodada(const std::string& nome, int rodada) { return nome + "-" + std::to_string(rodada); }
constexpr const char* kServicos = "KAVRO_RESERVA_SERVICOS";
constexpr const char* kCas = "KAVRO_RESERVA_CAS";

std::string lerTexto(const fs::path& p)
{
    std::ifstream f(p);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

/// Written whole under another name, then renamed: a reader never sees half of it.
void gravarTexto(const fs::path& p, const std::string& texto)
{
    const fs::path tmp = p.string() + ".tmp";
    std::ofstream(tmp) << texto;
    fs::rename(tmp, p);
}

bool esperarArquivo(const fs::path& p, std::chrono::milliseconds limite)
{
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (!fs::exists(p)) {
        if (std::chrono::steady_clock::now() > fim)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

/// A session's process: this program again, running only the child test with `env` added; its
/// output goes to "saida.txt" of its exchange folder.
struct Sessao {
    pid_t pid = -1;
    fs::path pasta;

    fs::path resultado(int rodada = 1) const { return pasta / daRodada("resultado", rodada); }
    fs::path pronto(int rodada = 1) const { return pasta / daRodada("pronto", rodada); }
    fs::path liberou(int rodada = 1) const { return pasta / daRodada("liberou", rodada); }
    std::string saida() const { return lerTexto(pasta / "saida.txt"); }

    /// The exit status, waited for at most `limite` (then killed).
    int esperar(std::chrono::milliseconds limite = 60s)
    {
        const auto fim = std::chrono::steady_clock::now() + limite;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > fim) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                pid = -1;
                return -1;
            }
            std::this_thread::sleep_for(2ms);
        }
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void matar()
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~Sessao()
    {
        if (pid > 0)
            matar();
    }
};

std::unique_ptr<Sessao> iniciarSessao(const fs::path& pasta, const std::map<std::string, std::string>& env)
{
    auto s = std::make_unique<Sessao>();
    s->pasta = pasta;
    fs::create_directories(pasta);
    const std::string programa = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {programa, "--gtest_filter=ReservaApuracaoFilho.Sessao"};
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e)
        vars.emplace_back(*e);
    for (const auto& [nome, valor] : env)
        vars.push_back(nome + "=" + valor);
    vars.push_back(std::string(kFilho) + "=" + pasta.string());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    const std::string saida = (pasta / "saida.txt").string();
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 1, saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&acoes, 1, 2);
    const int rc = posix_spawn(&s->pid, programa.c_str(), &acoes, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    if (rc != 0)
        throw std::runtime_error("posix_spawn: " + std::to_string(rc));
    return s;
}

/// A process number that belonged to a process of this machine now gone.
pid_t processoTerminado()
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

const std::string agoraFixo = "2026-12-15 12:00:00"; // the fixture's server clock

/// The product's schema folder under the host folder, where the transmitter looks for it.
void ligarSchemas(const QString& pastaHost)
{
    const fs::path schemas = fs::path(pastaHost.toStdString()) / "Lib" / "Schemas";
    fs::create_directories(schemas);
    fs::create_directory_symlink(reinfteste::pastaSchemas(), schemas / "Reinf");
}

class ReservaApuracaoTest : public testing_support::LibraryFixture {
protected:
    void SetUp() override
    {
        iniciarFake(true);
        ligarSchemas(hostDir.path());
        const fs::path& m = modelo();
        const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
        pasta = reinfteste::pastaTemporaria(std::string("reserva-") + t->name());
        banco = pasta / "erp";
        fs::copy(m, banco, fs::copy_options::recursive);
        abrir(banco);
        marco = numero("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                       " AND DATA_INICIAL = '2024-03-01 00:00:00'");
        fevereiro = numero("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                           " AND DATA_INICIAL = '2024-02-01 00:00:00'");
        contexto();
    }

    /// A fake authority (checking each event's signature and schema, or only reading it) and its
    /// service table.
    void iniciarFake(bool verificar)
    {
        fake.reset();
        testsupport::OpcoesFake o;
        o.caClientes = Pki::instancia().pki.caPem();
        o.certServidor = reinfteste::servidor().certPem;
        o.chaveServidor = reinfteste::servidor().chavePem;
        if (verificar)
            o.pastaSchemas = reinfteste::pastaSchemas().string();
        o.verificarAssinaturas = verificar;
        fake = std::make_unique<testsupport::FakeAuthority>(o);
        servicos = fake->gravarTabelaServicos(reinfteste::pastaTemporaria("tabela-reserva").string());
    }

    /// The demo database with its month computed and closed, and the test certificate, made once
    /// per program.
    const fs::path& modelo()
    {
        static const fs::path p = [this] {
            const fs::path pasta = reinfteste::pastaTemporaria("reserva-modelo") / "erp";
            erpdb::createDemoDatabase(QString::fromStdString(pasta.string()));
            abrir(pasta);
            sql("UPDATE KAVRO_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = ?1, SENHA_CERTIFICADO = ?2"
                " WHERE CODIGO_EMPRESA = 1",
                {Pki::instancia().certificado.pfx, Pki::instancia().certificado.senha});
            contexto();
            const std::int64_t id = numero("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE"
                                           " CODIGO_EMPRESA = 1 AND DATA_INICIAL = '2024-03-01 00:00:00'");
            apurarEFechar(id);
            context.reset();
            db::closeNativeHandle(handle);
            handle = nullptr;
            return pasta;
        }();
        return p;
    }

    /// The detail form's computations and closing, committed.
    void apurarEFechar(std::int64_t id)
    {
        TReinfApuracao motor(id);
        auto& base = context->dataModule().Database1;
        base.StartTransaction();
        motor.gerarServicosTomados();
        motor.gerarAquisicaoProducaoRural();
        motor.GerarPagamentosCreditosPessoaFisica();
        motor.GerarPagamentosCreditosPessoaJuridica();
        motor.gerarDadosContribuinteReinf();
        motor.gerarEntidadesLigadas();
        motor.gerarProcessosJudiciais();
        motor.gerarComercializacaoProducao();
        motor.GerarPagamentosCreditosNaoIdentificados();
        motor.GerarRetencaRecebimento();
        motor.gerarCPRB();
        motor.gerarFechamento();
        motor.gerarFechamento4099();
        base.Commit();
    }

    /// This fixture's connection on `pasta`, with the fixed server clock.
    void abrir(const fs::path& p)
    {
        if (context)
            context.reset();
        if (handle)
            db::closeNativeHandle(handle);
        erpdb::SessionOptions options;
        options.clock = serverClock;
        handle = erpdb::openDatabase(QString::fromStdString(p.string()), options);
    }

    /// A fresh library context on the connection (the lease in minutes as given; 0: the default).
    void contexto(int prazoMinutos = 0)
    {
        context.reset();
        shell::Settings s;
        s.reinfIniServicos = QString::fromStdString(servicos);
        s.reinfArquivoCAs = QString::fromStdString(Pki::instancia().pki.caPem());
        if (prazoMinutos > 0)
            s.reinfReservaMinutos = prazoMinutos;
        makeContext(s);
        attached();
    }

    db::Database& base() { return context->dataModule().Database1; }

    std::int64_t numero(const std::string& consulta, const std::vector<erpdb::SqlValue>& binds = {})
    {
        const auto r = rows(consulta, binds);
        return r.empty() || erpdb::isNull(r[0][0]) ? -1 : std::get<std::int64_t>(r[0][0]);
    }
    std::string texto(const std::string& consulta, const std::vector<erpdb::SqlValue>& binds = {})
    {
        const auto r = rows(consulta, binds);
        return r.empty() || erpdb::isNull(r[0][0]) ? std::string() : erpdb::asText(r[0][0]);
    }

    /// The claim's row as "user|machine|process|action", "" when there is none.
    std::string reserva(std::int64_t id)
    {
        return texto("SELECT USUARIO || '|' || MAQUINA || '|' || PROCESSO || '|' || ACAO"
                     " FROM KAVRO_FIS.REINF_APURACAO_RESERVA WHERE ID_REINF_APURACAO = ?1",
                     {id});
    }
    /// The same, read by a connection of its own: what another session sees.
    std::string reservaVistaDeFora(std::int64_t id)
    {
        sqlite3* outra = erpdb::openDatabase(QString::fromStdString(banco.string()));
        std::string r;
        const auto linhas = erpdb::select(outra,
                                          "SELECT USUARIO || '|' || MAQUINA || '|' || PROCESSO FROM"
                                          " KAVRO_FIS.REINF_APURACAO_RESERVA WHERE ID_REINF_APURACAO = ?1",
                                          {id});
        if (!linhas.empty())
            r = erpdb::asText(linhas[0][0]);
        db::closeNativeHandle(outra);
        return r;
    }
    /// A claim row of someone else, as its session wrote it.
    void reservaDe(std::int64_t id, const std::string& maquina, std::int64_t processo,
                   const erpdb::SqlValue& inicioProcesso, const std::string& renovacao,
                   const std::string& usuario = "FISCAL", const std::string& inicio = "2026-12-15 11:38:07",
                   const std::string& acao = "Enviar Eventos")
    {
        sql("DELETE FROM KAVRO_FIS.REINF_APURACAO_RESERVA WHERE ID_REINF_APURACAO = ?1", {id});
        sql("INSERT INTO KAVRO_FIS.REINF_APURACAO_RESERVA (ID_REINF_APURACAO, USUARIO, MAQUINA, PROCESSO,"
            " INICIO_PROCESSO, INICIO, RENOVACAO, ACAO) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
            {id, usuario, maquina, processo, inicioProcesso, inicio, renovacao, acao});
    }

    /// Unsent events may go while their data stay: what is left to send is the table events, two
    /// periodic kinds and both closings (seven events), a shorter month to send again and again.
    void menosPeriodicos(sqlite3* h)
    {
        erpdb::execute(h,
                       "DELETE FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1"
                       " AND TIPO_EVENTO IN ('R2010', 'R2050', 'R2055', 'R4010', 'R4020', 'R4040')",
                       {marco});
    }

    static std::string estaMaquina() { return QSysInfo::machineHostName().toStdString(); }
    static std::string esteProcesso() { return std::to_string(::getpid()); }

    /// Environment of a session process on `pastaBanco`.
    std::map<std::string, std::string> ambienteSessao(const std::string& modo, const fs::path& pastaBanco,
                                                      const fs::path& vai, const fs::path& fim = {}, int rodadas = 1)
    {
        std::map<std::string, std::string> env = {{kBanco, pastaBanco.string()},
                                                  {kRodadas, std::to_string(rodadas)},
                                                  {kModo, modo},
                                                  {kApuracao, std::to_string(marco)},
                                                  {kVai, vai.string()},
                                                  {kServicos, servicos},
                                                  {kCas, Pki::instancia().pki.caPem()}};
        if (!fim.empty())
            env[kFim] = fim.string();
        return env;
    }

    std::unique_ptr<testsupport::FakeAuthority> fake;
    std::string servicos;
    fs::path pasta;
    fs::path banco;
    std::int64_t marco = 0;
    std::int64_t fevereiro = 0;
};

// ---- in one session -------------------------------------------------------------------------------

TEST_F(ReservaApuracaoTest, OutraSessaoERecusadaComQuemAUsaEDesdeQuando)
{
    reservaDe(marco, "estacao-fiscal", 4711, std::string("b/1"), "2026-12-15 11:59:00");
    const std::string esperado = "A apuração " + std::to_string(marco)
        + " está em uso por FISCAL em estacao-fiscal (processo 4711) desde 15/12/2026 11:38:07 (Enviar Eventos);"
          " aguarde o término e tente de novo.";
    EXPECT_EQ(erroDe([&] { ReservaApuracao r(marco, QStringLiteral("Reabrir")); }), esperado);
    EXPECT_EQ(reserva(marco), "FISCAL|estacao-fiscal|4711|Enviar Eventos");
    // Another month is free.
    EXPECT_NO_THROW(ReservaApuracao(fevereiro, QStringLiteral("Consultar")));
}

TEST_F(ReservaApuracaoTest, ReentranteLiberadaPelaMaisExterna)
{
    const std::string minha = "KAVRO|" + estaMaquina() + "|" + esteProcesso();
    {
        ReservaApuracao externa(marco, QStringLiteral("Enviar Eventos"));
        EXPECT_EQ(reservaVistaDeFora(marco), minha);
        {
            ReservaApuracao interna(marco, QStringLiteral("Consultar"));
            ReservaApuracao outraApuracao(fevereiro, QStringLiteral("Consultar"));
            EXPECT_EQ(reserva(marco), minha + "|Enviar Eventos");
        }
        EXPECT_EQ(reserva(marco), minha + "|Enviar Eventos");
        EXPECT_EQ(reserva(fevereiro), "");
    }
    EXPECT_EQ(reservaVistaDeFora(marco), "");
}

TEST_F(ReservaApuracaoTest, LiberadaTambemQuandoAAcaoFalha)
{
    EXPECT_THROW(
        {
            ReservaApuracao r(marco, QStringLiteral("Excluir"));
            throw core::Error("falhou no meio");
        },
        core::Error);
    EXPECT_EQ(reserva(marco), "");
    EXPECT_NO_THROW(ReservaApuracao(marco, QStringLiteral("Excluir")));
}

// The forms claim inside a transaction of their own: the claim is seen by other sessions at once,
// and the caller goes on in a transaction whose rollback takes nothing of the claim with it.
TEST_F(ReservaApuracaoTest, ForaDaTransacaoDoChamador)
{
    base().StartTransaction();
    {
        ReservaApuracao r(marco, QStringLiteral("Fechar"));
        EXPECT_EQ(reservaVistaDeFora(marco), "KAVRO|" + estaMaquina() + "|" + esteProcesso());
    }
    EXPECT_TRUE(base().InTransaction());
    sql("UPDATE KAVRO_FIS.REINF_APURACAO SET CONTATO_NOME = 'depois da reserva' WHERE ID_REINF_APURACAO = ?1", {marco});
    base().Rollback();
    EXPECT_EQ(reservaVistaDeFora(marco), "");
    EXPECT_NE(texto("SELECT CONTATO_NOME FROM KAVRO_FIS.REINF_APURACAO WHERE ID_REINF_APURACAO = ?1", {marco}),
              "depois da reserva");
}

TEST_F(ReservaApuracaoTest, RecusadaDeixaATransacaoDoChamadorComoEstava)
{
    reservaDe(marco, "estacao-fiscal", 4711, std::string("b/1"), "2026-12-15 11:59:00");
    const std::string antes =
        texto("SELECT CONTATO_NOME FROM KAVRO_FIS.REINF_APURACAO WHERE ID_REINF_APURACAO = ?1", {marco});
    base().StartTransaction();
    sql("UPDATE KAVRO_FIS.REINF_APURACAO SET CONTATO_NOME = 'desfeito' WHERE ID_REINF_APURACAO = ?1", {marco});
    EXPECT_THROW(ReservaApuracao(marco, QStringLiteral("Excluir")), core::Error);
    ASSERT_TRUE(base().InTransaction());
    base().Rollback();
    EXPECT_EQ(texto("SELECT CONTATO_NOME FROM KAVRO_FIS.REINF_APURACAO WHERE ID_REINF_APURACAO = ?1", {marco}), antes);
}

// Which rows left by others are taken over, and which refuse the claim (server clock 12:00:00).
TEST_F(ReservaApuracaoTest, TomadaSoDeQuemSeFoi)
{
    const pid_t terminado = processoTerminado();
    const pid_t vivo = getppid(); // a live process of this machine that never held a claim
    struct Caso {
        const char* nome;
        std::string maquina;
        std::int64_t processo;
        erpdb::SqlValue inicioProcesso;
        std::string renovacao;
        int prazoMinutos; // 0: the default of 10
        bool tomada;
    };
    const std::vector<Caso> casos = {
        {"outra máquina, renovada há 1 minuto", "estacao-fiscal", 4711, std::string("b/1"), "2026-12-15 11:59:00", 0,
         false},
        {"outra máquina, há 9 minutos", "estacao-fiscal", 4711, std::string("b/1"), "2026-12-15 11:51:00", 0, false},
        {"outra máquina, há 11 minutos", "estacao-fiscal", 4711, std::string("b/1"), "2026-12-15 11:49:00", 0, true},
        {"outra máquina, há 11 minutos, prazo de 30", "estacao-fiscal", 4711, std::string("b/1"), "2026-12-15 11:49:00",
         30, false},
        {"esta máquina, processo terminado, renovada agora", estaMaquina(), terminado, std::string("b/1"), agoraFixo, 0,
         true},
        {"esta máquina, número dado a outro processo", estaMaquina(), vivo, std::string("outro-boot/1"), agoraFixo, 0,
         true},
        {"esta máquina, processo vivo sem início gravado", estaMaquina(), vivo, std::monostate{}, agoraFixo, 0, false},
        {"o mesmo, há 11 minutos", estaMaquina(), vivo, std::monostate{}, "2026-12-15 11:49:00", 0, true},
        {"deixada por este processo", estaMaquina(), ::getpid(), std::string("b/1"), agoraFixo, 0, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        contexto(c.prazoMinutos);
        reservaDe(marco, c.maquina, c.processo, c.inicioProcesso, c.renovacao);
        const std::string erro = erroDe([&] {
            ReservaApuracao r(marco, QStringLiteral("Consultar"));
            EXPECT_EQ(reserva(marco), "KAVRO|" + estaMaquina() + "|" + esteProcesso() + "|Consultar");
        });
        if (c.tomada) {
            EXPECT_EQ(erro, "sem erro");
            EXPECT_EQ(reserva(marco), "");
        } else {
            EXPECT_NE(erro.find("está em uso por FISCAL em " + c.maquina + " (processo " + std::to_string(c.processo)
                                + ")"),
                      std::string::npos)
                << erro;
            EXPECT_EQ(reserva(marco), "FISCAL|" + c.maquina + "|" + std::to_string(c.processo) + "|Enviar Eventos");
        }
    }
}

TEST_F(ReservaApuracaoTest, RenovarAtualizaOuDizQueFoiTomada)
{
    EXPECT_NO_THROW(ReservaApuracao::renovar(marco)); // no claim: nothing to do
    EXPECT_EQ(reserva(marco), "");
    ReservaApuracao r(marco, QStringLiteral("Enviar Eventos"));
    sql("UPDATE KAVRO_FIS.REINF_APURACAO_RESERVA SET RENOVACAO = '2026-12-15 11:30:00'");
    ReservaApuracao::renovar(marco);
    EXPECT_EQ(texto("SELECT RENOVACAO FROM KAVRO_FIS.REINF_APURACAO_RESERVA"), agoraFixo);
    // Taken over meanwhile (this session seemed gone): the action must stop, naming the new holder.
    reservaDe(marco, "estacao-fiscal", 4711, std::string("b/1"), agoraFixo);
    EXPECT_NE(erroDe([&] {
                  ReservaApuracao::renovar(marco);
              }).find("passou a ser usada por FISCAL em estacao-fiscal (processo 4711) desde 15/12/2026 11:38:07"),
              std::string::npos);
}

// Every engine action that talks to the authority is refused while another session holds the
// month, before anything is sent; the message reaches the caller as it stands.
TEST_F(ReservaApuracaoTest, AcoesDoMotorRecusadasAntesDeEnviar)
{
    reservaDe(marco, "estacao-fiscal", 4711, std::string("b/1"), "2026-12-15 11:59:00");
    TReinfApuracao motor(marco);
    motor.definirEspera([](std::chrono::milliseconds) {});
    const std::int64_t r2050 = numero("SELECT MIN(ID_REINF_EVENTO) FROM KAVRO_FIS.REINF_EVENTO"
                                      " WHERE ID_REINF_APURACAO = ?1 AND TIPO_EVENTO = 'R2050'",
                                      {marco});
    const std::vector<std::pair<const char*, std::function<void()>>> acoes = {
        {"enviarApuracao", [&] { motor.enviarApuracao(); }},
        {"consultarRegistro", [&] { motor.consultarRegistro(r2050, QStringLiteral("1.2.3")); }},
        {"consultarFechamento", [&] { motor.consultarFechamento(r2050, QStringLiteral("1.2.3")); }},
        {"consultarFechamento4099", [&] { motor.consultarFechamento4099(r2050, QStringLiteral("1.2.3")); }},
        {"reabrirReinf", [&] { motor.reabrirReinf(); }},
        {"verificarReaberturas", [&] { motor.verificarReaberturas(); }},
        {"excluirComercializacaoProducao", [&] { motor.excluirComercializacaoProducao(r2050); }},
        {"excluirServicosTomados", [&] { motor.excluirServicosTomados(); }},
        {"excluirPendentes", [&] { motor.excluirPendentes(); }},
    };
    const auto r9000 = [&] {
        return numero("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1"
                      " AND TIPO_EVENTO = 'R9000'",
                      {marco});
    };
    const std::int64_t exclusoes = r9000();
    for (const auto& [nome, acao] : acoes) {
        SCOPED_TRACE(nome);
        const std::string erro = erroDe(acao);
        EXPECT_EQ(erro.rfind("A apuração " + std::to_string(marco) + " está em uso por FISCAL em estacao-fiscal", 0),
                  0u)
            << erro;
    }
    EXPECT_TRUE(fake->requisicoes().empty());
    EXPECT_EQ(r9000(), exclusoes);
}

// ---- in several processes ------------------------------------------------------------------------

// A session killed while it holds the month: another session is refused while it lives, and takes
// the month over at once when it is gone; the next send ends the month with each declaration held
// once by the authority.
TEST_F(ReservaApuracaoTest, SessaoMortaNaoSeguraOMes)
{
    menosPeriodicos(handle);
    const fs::path vai = pasta / "vai";
    // The first batch's answer comes late: the session dies waiting for it.
    fake->roteiro({testsupport::PassoRoteiro::aceitar(800), testsupport::PassoRoteiro::aceitar()});
    auto sessao = iniciarSessao(pasta / "sessao", ambienteSessao("enviar", banco, vai));
    ASSERT_TRUE(esperarArquivo(sessao->pronto(), 30s)) << sessao->saida();
    gravarTexto(daRodada(vai.string(), 1), "");
    const auto fim = std::chrono::steady_clock::now() + 20s;
    while (fake->requisicoes().empty() && std::chrono::steady_clock::now() < fim)
        std::this_thread::sleep_for(2ms);
    ASSERT_FALSE(fake->requisicoes().empty()) << sessao->saida();
    const std::string erro = erroDe([&] { ReservaApuracao r(marco, QStringLiteral("Enviar Eventos")); });
    EXPECT_NE(erro.find("está em uso por KAVRO em " + estaMaquina() + " (processo " + std::to_string(sessao->pid)
                        + ") desde "),
              std::string::npos)
        << erro;
    EXPECT_NE(erro.find("(Enviar Eventos); aguarde o término e tente de novo."), std::string::npos) << erro;
    sessao->matar();

    TReinfApuracao motor(marco);
    motor.definirEspera([](std::chrono::milliseconds) {});
    EXPECT_NO_THROW(motor.enviarApuracao());
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1"
                     " AND COALESCE(SITUACAO_RFB, ' ') <> 'A'",
                     {marco}),
              0);
    std::multiset<std::string> declaracoes;
    for (const auto& a : fake->aceitos())
        declaracoes.insert(a.tipoEvento + " " + a.declaracao);
    for (const auto& d : declaracoes)
        EXPECT_EQ(declaracoes.count(d), 1u) << d;
    EXPECT_EQ(reserva(marco), "");
}

// Two sessions press "Enviar" on one month at the same moment, ten times: one sends the month, the
// other is refused naming it; no event reaches the authority twice. Each round has a copy of the
// closed month of its own, its table events, two periodic kinds and both closings to send.
TEST_F(ReservaApuracaoTest, DoisEnviosAoMesmoTempo)
{
    context.reset();
    db::closeNativeHandle(handle);
    handle = nullptr;
    // What the events hold is not in question here: the fake only reads them, the rounds go faster.
    iniciarFake(false);
    constexpr int rodadas = 10;
    const auto pastaBanco = [&](int rodada) { return pasta / std::to_string(rodada) / "erp"; };
    const auto preparar = [&](int rodada) {
        fs::create_directories(pastaBanco(rodada).parent_path());
        fs::copy(modelo(), pastaBanco(rodada), fs::copy_options::recursive);
        sqlite3* h = erpdb::openDatabase(QString::fromStdString(pastaBanco(rodada).string()));
        menosPeriodicos(h);
        db::closeNativeHandle(h);
    };
    const fs::path vai = pasta / "vai";
    for (int rodada = 1; rodada <= rodadas; ++rodada)
        preparar(rodada);
    std::vector<std::unique_ptr<Sessao>> sessoes;
    for (const char* nome : {"a", "b"})
        sessoes.push_back(
            iniciarSessao(pasta / nome, ambienteSessao("enviar", pasta / "%r" / "erp", vai, {}, rodadas)));
    for (int rodada = 1; rodada <= rodadas; ++rodada) {
        SCOPED_TRACE("rodada " + std::to_string(rodada));
        fake->esquecerRecebidos();
        // The first answer waits a little: the winner still holds the month when the other asks.
        fake->roteiro({testsupport::PassoRoteiro::aceitar(100), testsupport::PassoRoteiro::aceitar()});
        const std::size_t antes = fake->requisicoes().size();
        for (auto& s : sessoes)
            ASSERT_TRUE(esperarArquivo(s->pronto(rodada), 30s)) << s->saida();
        gravarTexto(daRodada(vai.string(), rodada), "");
        std::map<std::string, pid_t> porResultado;
        std::string recusa;
        for (auto& s : sessoes) {
            ASSERT_TRUE(esperarArquivo(s->resultado(rodada), 60s)) << s->saida();
            const std::string r = lerTexto(s->resultado(rodada));
            const std::string tipo = r.substr(0, r.find('\n'));
            porResultado[tipo] = s->pid;
            if (tipo == "recusada")
                recusa = r.substr(r.find('\n') + 1);
            else
                EXPECT_EQ(tipo, "enviou") << r;
        }
        ASSERT_EQ(porResultado.size(), 2u);
        EXPECT_EQ(recusa.rfind("A apuração " + std::to_string(marco) + " está em uso por KAVRO em " + estaMaquina()
                                   + " (processo " + std::to_string(porResultado["enviou"]) + ") desde ",
                               0),
                  0u)
            << recusa;
        EXPECT_NE(recusa.find("(Enviar Eventos); aguarde o término e tente de novo."), std::string::npos) << recusa;
        // Each event posted once, each declaration held once.
        std::multiset<std::string> ids;
        const auto todas = fake->requisicoes();
        for (std::size_t i = antes; i < todas.size(); ++i)
            if (todas[i].metodo == "POST")
                for (const auto& e : todas[i].eventos)
                    ids.insert(e.tipoEvento + " " + e.id);
        EXPECT_EQ(ids.size(), 7u);
        for (const auto& id : ids)
            EXPECT_EQ(ids.count(id), 1u) << id;
        std::multiset<std::string> declaracoes;
        for (const auto& a : fake->aceitos())
            declaracoes.insert(a.tipoEvento + " " + a.declaracao);
        EXPECT_EQ(declaracoes.size(), 7u);
        for (const auto& d : declaracoes)
            EXPECT_EQ(declaracoes.count(d), 1u) << d;
        sqlite3* h = erpdb::openDatabase(QString::fromStdString(pastaBanco(rodada).string()));
        EXPECT_EQ(std::get<std::int64_t>(erpdb::select(h,
                                                       "SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE"
                                                       " ID_REINF_APURACAO = ?1 AND COALESCE(SITUACAO_RFB, ' ') <> 'A'",
                                                       {marco})[0][0]),
                  0);
        EXPECT_EQ(std::get<std::int64_t>(
                      erpdb::select(h, "SELECT COUNT(*) FROM KAVRO_FIS.REINF_APURACAO_RESERVA")[0][0]),
                  0);
        db::closeNativeHandle(h);
        if (HasFailure())
            break;
    }
    for (auto& s : sessoes)
        if (!HasFailure())
            EXPECT_EQ(s->esperar(), 0) << s->saida();
}

// Four sessions take over one claim left by a machine gone, at the same moment: one gets it, the
// others are refused naming that one.
TEST_F(ReservaApuracaoTest, TomadasSimultaneasSoUmaVence)
{
    constexpr int rodadas = 3;
    const fs::path vai = pasta / "vai";
    const fs::path fim = pasta / "fim";
    reservaDe(marco, "estacao-desligada", 4711, std::string("b/1"), "2026-12-15 11:00:00");
    std::vector<std::unique_ptr<Sessao>> sessoes;
    for (int i = 0; i < 4; ++i)
        sessoes.push_back(
            iniciarSessao(pasta / std::to_string(i), ambienteSessao("reservar", banco, vai, fim, rodadas)));
    for (int rodada = 1; rodada <= rodadas; ++rodada) {
        SCOPED_TRACE("rodada " + std::to_string(rodada));
        for (auto& s : sessoes)
            ASSERT_TRUE(esperarArquivo(s->pronto(rodada), 30s)) << s->saida();
        gravarTexto(daRodada(vai.string(), rodada), "");
        for (auto& s : sessoes)
            ASSERT_TRUE(esperarArquivo(s->resultado(rodada), 30s)) << s->saida();
        std::vector<pid_t> vencedores;
        std::vector<std::string> recusas;
        for (auto& s : sessoes) {
            const std::string r = lerTexto(s->resultado(rodada));
            if (r.rfind("tomou", 0) == 0)
                vencedores.push_back(s->pid);
            else
                recusas.push_back(r);
        }
        ASSERT_EQ(vencedores.size(), 1u);
        EXPECT_EQ(reserva(marco), "KAVRO|" + estaMaquina() + "|" + std::to_string(vencedores[0]) + "|Consultar");
        for (const std::string& r : recusas)
            EXPECT_NE(r.find("(processo " + std::to_string(vencedores[0]) + ")"), std::string::npos) << r;
        gravarTexto(daRodada(fim.string(), rodada), "");
        for (auto& s : sessoes)
            ASSERT_TRUE(esperarArquivo(s->liberou(rodada), 30s)) << s->saida();
        EXPECT_EQ(reserva(marco), "");
        // Left behind again for the next round.
        reservaDe(marco, "estacao-desligada", 4711, std::string("b/1"), "2026-12-15 11:00:00");
    }
    for (auto& s : sessoes)
        EXPECT_EQ(s->esperar(), 0) << s->saida();
}

// ---- the second session --------------------------------------------------------------------------

class ReservaApuracaoFilho : public testing_support::LibraryFixture {};

/// Run only as a session process of the tests above.
TEST_F(ReservaApuracaoFilho, Sessao)
{
    const std::string troca = ambiente(kFilho);
    if (troca.empty())
        GTEST_SKIP() << "a second session of the claim tests, started by them";
    const fs::path pastaTroca(troca);
    ligarSchemas(hostDir.path());
    shell::Settings configuracao;
    configuracao.reinfIniServicos = QString::fromStdString(ambiente(kServicos));
    configuracao.reinfArquivoCAs = QString::fromStdString(ambiente(kCas));
    const std::int64_t id = std::stoll(ambiente(kApuracao));
    const std::string modo = ambiente(kModo);
    const int rodadas = std::stoi(ambiente(kRodadas));
    for (int rodada = 1; rodada <= rodadas; ++rodada) {
        // A session of its own each round: a new connection on the round's folder, a new context.
        context.reset();
        db::closeNativeHandle(handle);
        std::string banco = ambiente(kBanco);
        if (const std::size_t p = banco.find("%r"); p != std::string::npos)
            banco.replace(p, 2, std::to_string(rodada));
        erpdb::SessionOptions options;
        options.clock = serverClock;
        handle = erpdb::openDatabase(QString::fromStdString(banco), options);
        makeContext(configuracao);
        attached();
        TReinfApuracao motor(id);
        motor.definirEspera([](std::chrono::milliseconds) {});
        gravarTexto(pastaTroca / daRodada("pronto", rodada), "");
        ASSERT_TRUE(esperarArquivo(daRodada(ambiente(kVai), rodada), 60s));
        if (modo == "enviar") {
            const std::string erro = erroDe([&] { motor.enviarApuracao(); });
            gravarTexto(pastaTroca / daRodada("resultado", rodada),
                        erro == "sem erro" ? std::string("enviou\n") : "recusada\n" + erro);
            continue;
        }
        std::string erro;
        std::optional<ReservaApuracao> reserva;
        try {
            reserva.emplace(id, QStringLiteral("Consultar"));
        } catch (const std::exception& e) {
            erro = e.what();
        }
        gravarTexto(pastaTroca / daRodada("resultado", rodada),
                    erro.empty() ? std::string("tomou\n") : "recusada\n" + erro);
        const std::string fim = ambiente(kFim);
        ASSERT_TRUE(esperarArquivo(fim.empty() ? pastaTroca / "nunca" : fs::path(daRodada(fim, rodada)), 60s));
        reserva.reset();
        gravarTexto(pastaTroca / daRodada("liberou", rodada), "");
    }
}

} // namespace
