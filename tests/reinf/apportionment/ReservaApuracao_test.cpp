// The claim of an apportionment on a database folder: refusal naming the holder, re-entrance,
// release, the caller's transaction, take-overs of holders gone; then real processes of this
// program (re-run as a second session) claiming and sending one month to the fake authority at once.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QSysInfo>
#include <gtest/gtest.h>

#include "erpdb/Database.h"
#include "erpdb/DemoDatabase.h"
#include "platform/core/Errors.h"
#include "reinf/ReinfEventosTeste.h"
#include "reinf/apportionment/ApuracaoTeste.h"
#include "reinf/apportionment/ReservaApuracao.h"
#include "reinf/apportionment/TReinfApuracao.h"
#include "reinf/apportionment/TTransmissor.h"
#include "reinf/service/TComponenteReinf.h"
#include "support/FakeAuthority.h"
#include "support/LibraryFixture.h"
#include "support/ProcessosTeste.h"
#include "support/ScopedEnv.h"
#include "support/StoppedHolder.h"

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

/// "reservar": the claim renewed every few milliseconds while held; a renewal refused ends the
/// hold with "perdeu" and the message in "resultado-r-fim".
constexpr const char* kRenovar = "KAVRO_RESERVA_RENOVAR";
/// "reservar": the release meets the database locked by another connection past its wait.
constexpr const char* kTravarLiberacao = "KAVRO_RESERVA_TRAVAR_LIBERACAO";
/// "enviar": the session stops itself (SIGSTOP) once its first batch is signed, before it is posted.
constexpr const char* kPararAoAssinar = "KAVRO_RESERVA_PARAR_AO_ASSINAR";
/// When set, a session looks at the claim once (and is refused) after the file KAVRO_RESERVA_OLHAR
/// + "-r" appears and before it writes "pronto-r": it has seen the row when the round starts.
constexpr const char* kOlhar = "KAVRO_RESERVA_OLHAR";
/// The lease in seconds, the tests' own knob.
constexpr const char* kSegundos = "KAVRO_TESTE_RESERVA_SEGUNDOS";

std::string daRodada(const std::string& nome, int rodada) { return nome + "-" + std::to_string(rodada); }
constexpr const char* kServicos = "KAVRO_RESERVA_SERVICOS";
constexpr const char* kCas = "KAVRO_RESERVA_CAS";

using testsupport::esperarArquivo;

/// A session's process: this program again, running only the child test with `env` added; its
/// output goes to "saida.txt" of its exchange folder.
struct Sessao {
    fs::path pasta;
    std::optional<testsupport::Processo> processo;
    /// The process's number while it runs.
    pid_t pid = -1;

    fs::path resultado(int rodada = 1) const { return pasta / daRodada("resultado", rodada); }
    fs::path pronto(int rodada = 1) const { return pasta / daRodada("pronto", rodada); }
    fs::path liberou(int rodada = 1) const { return pasta / daRodada("liberou", rodada); }
    std::string saida() const { return testsupport::lerArquivo(pasta / "saida.txt"); }

    /// The exit status, waited for at most `limite` (then killed).
    int esperar(std::chrono::milliseconds limite = 60s)
    {
        const int status = processo->esperar(limite);
        pid = -1;
        return status;
    }
    void matar()
    {
        processo.reset();
        pid = -1;
    }
};

/// Runs the session under `antes` (a command that then runs this program, as `unshare` does) when given.
std::unique_ptr<Sessao> iniciarSessao(const fs::path& pasta, const std::map<std::string, std::string>& env,
                                      const std::vector<std::string>& antes = {})
{
    auto s = std::make_unique<Sessao>();
    s->pasta = pasta;
    fs::create_directories(pasta);
    std::vector<std::string> args = antes;
    args.push_back(fs::read_symlink("/proc/self/exe").string());
    args.push_back("--gtest_filter=ReservaApuracaoFilho.Sessao");
    std::map<std::string, std::string> vars = env;
    vars[kFilho] = pasta.string();
    s->processo.emplace(args, vars, pasta / "saida.txt");
    s->pid = s->processo->pid();
    return s;
}

/// Whether process `pid` is stopped (by a signal), waited for at most `limite`.
bool esperarParado(pid_t pid, std::chrono::milliseconds limite)
{
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fim) {
        const std::string stat = testsupport::lerArquivo("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t p = stat.rfind(')');
        if (p != std::string::npos && p + 2 < stat.size() && (stat[p + 2] == 'T' || stat[p + 2] == 't'))
            return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

/// This machine's identity and this process's namespace, as a claim names them.
std::string estaIdentidade()
{
    std::string id;
    std::ifstream("/etc/machine-id") >> id;
    if (id.empty()) {
        std::ifstream("/proc/sys/kernel/random/boot_id") >> id;
        id = "boot:" + id;
    }
    return id;
}
std::string esteNamespace() { return fs::read_symlink("/proc/self/ns/pid").string(); }
std::string esteBoot()
{
    std::string boot;
    std::ifstream("/proc/sys/kernel/random/boot_id") >> boot;
    return boot;
}

/// The command that runs a session as on a clone of this machine: same host name, machine id and
/// process namespace, another boot id (a file bound over the kernel's in a mount namespace).
std::vector<std::string> comoClone(const fs::path& arquivoBoot, const std::string& boot)
{
    testsupport::gravarArquivo(arquivoBoot, boot + "\n");
    return {"unshare",
            "--mount",
            "--",
            "sh",
            "-c",
            "mount --bind '" + arquivoBoot.string() + "' /proc/sys/kernel/random/boot_id && exec \"$0\" \"$@\""};
}

/// A clone of this machine can be made here: as root, with unshare and a bind mount over the boot id.
bool comClone()
{
    if (::geteuid() != 0)
        return false;
    const std::string outro = "00000000-0000-4000-8000-000000000001";
    const fs::path arquivo = fs::temp_directory_path() / ("kavro-boot-" + std::to_string(::getpid()));
    testsupport::gravarArquivo(arquivo, outro + "\n");
    const std::string linha = "unshare --mount -- sh -c \"mount --bind '" + arquivo.string()
        + "' /proc/sys/kernel/random/boot_id && grep -q " + outro
        + " /proc/sys/kernel/random/boot_id\""
          " >/dev/null 2>&1";
    const bool ok = std::system(linha.c_str()) == 0 && esteBoot() != outro;
    fs::remove(arquivo);
    return ok;
}

/// The moment a refusal says the claim counts as abandoned ("dd/mm/yyyy hh:nn:ss"), "" when none.
std::string abandonoDito(const std::string& erro)
{
    const std::string marca = "ela será tida como abandonada a partir de ";
    const std::size_t p = erro.find(marca);
    return p == std::string::npos ? std::string() : erro.substr(p + marca.size(), 19);
}
QDateTime momento(const std::string& texto)
{
    return QDateTime::fromString(QString::fromStdString(texto), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}
/// Seconds from now on this machine's clock to the moment a refusal names (a large number when none).
double segundosAte(const std::string& erro)
{
    const QDateTime m = momento(abandonoDito(erro));
    return m.isValid() ? QDateTime::currentDateTime().msecsTo(m) / 1000.0 : 1e9;
}

/// Separate process (and host-name) namespaces can be made here: as root, with unshare.
bool comNamespaces()
{
    return ::geteuid() == 0 && std::system("unshare --pid --uts --fork --mount-proc -- true >/dev/null 2>&1") == 0;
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

class ReservaApuracaoTest : public testing_support::LibraryFixture {
protected:
    void SetUp() override
    {
        iniciarFake(true);
        reinfteste::ligarSchemas(hostDir.path());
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
        reinfteste::apurarMes(motor, context->dataModule().Database1, true);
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

    /// A fresh library context on the connection (the lease in minutes as given, 0: the default;
    /// or in seconds through the tests' knob).
    void contexto(int prazoMinutos = 0, int prazoSegundos = 0)
    {
        context.reset();
        shell::Settings s;
        s.reinfIniServicos = QString::fromStdString(servicos);
        s.reinfArquivoCAs = QString::fromStdString(Pki::instancia().pki.caPem());
        if (prazoMinutos > 0)
            s.reinfReservaMinutos = prazoMinutos;
        s.reinfReservaSegundosTeste = prazoSegundos;
        makeContext(s);
        attached();
    }

    /// The engine's send, waiting nothing between a closing and its query.
    std::string enviarMes()
    {
        TReinfApuracao motor(marco);
        motor.definirEspera([](std::chrono::milliseconds) {});
        return erroDe([&] { motor.enviarApuracao(); });
    }

    /// Each declaration the fake holds, held once.
    void cadaDeclaracaoUmaVez()
    {
        std::multiset<std::string> declaracoes;
        for (const auto& a : fake->aceitos())
            declaracoes.insert(a.tipoEvento + " " + a.declaracao);
        EXPECT_FALSE(declaracoes.empty());
        for (const auto& d : declaracoes)
            EXPECT_EQ(declaracoes.count(d), 1u) << d;
    }

    std::size_t posts() const
    {
        std::size_t n = 0;
        for (const auto& r : fake->requisicoes())
            n += r.metodo == "POST";
        return n;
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
    /// A claim row of someone else, as its session wrote it (an older version wrote no machine
    /// identity nor namespace: null).
    void reservaDe(std::int64_t id, const std::string& maquina, std::int64_t processo,
                   const erpdb::SqlValue& inicioProcesso, const std::string& renovacao,
                   const std::string& usuario = "FISCAL", const std::string& inicio = "2026-12-15 11:38:07",
                   const std::string& acao = "Enviar Eventos", const erpdb::SqlValue& idMaquina = std::monostate{},
                   const erpdb::SqlValue& namespacePid = std::monostate{},
                   const erpdb::SqlValue& idBoot = std::monostate{})
    {
        sql("DELETE FROM KAVRO_FIS.REINF_APURACAO_RESERVA WHERE ID_REINF_APURACAO = ?1", {id});
        sql("INSERT INTO KAVRO_FIS.REINF_APURACAO_RESERVA (ID_REINF_APURACAO, USUARIO, MAQUINA, PROCESSO,"
            " INICIO_PROCESSO, INICIO, RENOVACAO, ACAO, ID_MAQUINA, NAMESPACE_PROCESSO, ID_BOOT)"
            " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
            {id, usuario, maquina, processo, inicioProcesso, inicio, renovacao, acao, idMaquina, namespacePid, idBoot});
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
          " aguarde o término e tente de novo. Se a reserva continuar sem mudança, ela será tida como abandonada a"
          " partir de ";
    const std::string erro = erroDe([&] { ReservaApuracao r(marco, QStringLiteral("Reabrir")); });
    EXPECT_EQ(erro.substr(0, esperado.size()), esperado);
    EXPECT_EQ(erro.substr(esperado.size() + 19), " (horário desta máquina).");
    // Ten minutes (the default lease) from now, on this machine's clock.
    EXPECT_NEAR(segundosAte(erro), 600, 5) << erro;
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

// Which rows left by others are taken over at once, and which only after this session saw them
// unchanged for a whole lease (1 s here) on its own clock, whatever their renewal's date says
// (server clock 12:00:00).
TEST_F(ReservaApuracaoTest, TomadaSoDeQuemSeFoi)
{
    const pid_t terminado = processoTerminado();
    const pid_t vivo = getppid(); // a live process of this machine that never held a claim
    const std::string id = estaIdentidade();
    const std::string ns = esteNamespace();
    const std::string boot = esteBoot();
    const erpdb::SqlValue nulo = std::monostate{};
    struct Caso {
        const char* nome;
        std::string maquina;
        erpdb::SqlValue idMaquina;
        erpdb::SqlValue namespacePid;
        erpdb::SqlValue idBoot;
        std::int64_t processo;
        erpdb::SqlValue inicioProcesso;
        std::string renovacao;
        bool tomadaJa; // else only after the lease
    };
    const std::string b2 = "b2b2b2b2-0000-4000-8000-000000000002";
    const std::vector<Caso> casos = {
        {"outra máquina, renovada há 1 minuto", "estacao-fiscal", std::string("m2"), std::string("pid:[1]"), b2, 4711,
         std::string("b/1"), "2026-12-15 11:59:00", false},
        {"outra máquina, renovada há 11 minutos pelo seu relógio", "estacao-fiscal", std::string("m2"),
         std::string("pid:[1]"), b2, 4711, std::string("b/1"), "2026-12-15 11:49:00", false},
        {"outra máquina, renovada 'amanhã' pelo seu relógio", "estacao-fiscal", std::string("m2"),
         std::string("pid:[1]"), b2, 4711, std::string("b/1"), "2026-12-16 12:00:00", false},
        {"esta máquina, processo terminado", estaMaquina(), id, ns, boot, terminado, std::string("b/1"), agoraFixo,
         true},
        {"esta máquina, número dado a outro processo", estaMaquina(), id, ns, boot, vivo, std::string("outro-boot/1"),
         agoraFixo, true},
        {"esta máquina, processo vivo sem início gravado", estaMaquina(), id, ns, boot, vivo, nulo, agoraFixo, false},
        {"esta máquina, processo vivo que parou de renovar", estaMaquina(), id, ns, boot, vivo, nulo,
         "2026-12-15 11:49:00", false},
        {"deixada por este processo", estaMaquina(), id, ns, boot, ::getpid(), std::string("b/1"), agoraFixo, true},
        // The same host name is no proof of the same machine or of the same process numbers.
        {"mesmo nome, outra máquina, número terminado aqui", estaMaquina(), std::string("clone"), ns, boot, terminado,
         std::string("b/1"), agoraFixo, false},
        {"mesmo nome e máquina, outro namespace, número terminado aqui", estaMaquina(), id, std::string("pid:[1]"),
         boot, terminado, std::string("b/1"), agoraFixo, false},
        {"mesmo nome, outro namespace, o número deste processo", estaMaquina(), id, std::string("pid:[1]"), boot,
         ::getpid(), std::string("b/1"), agoraFixo, false},
        // A cloned machine: host name, machine id and namespace the same, another boot.
        {"clone: outro boot, número terminado aqui", estaMaquina(), id, ns, b2, terminado, b2 + "/1", agoraFixo, false},
        {"clone: outro boot, o número deste processo", estaMaquina(), id, ns, b2, ::getpid(), b2 + "/1", agoraFixo,
         false},
        {"clone: outro boot, número de um processo vivo daqui", estaMaquina(), id, ns, b2, vivo, b2 + "/1", agoraFixo,
         false},
        {"de uma versão anterior, número terminado aqui", estaMaquina(), nulo, nulo, nulo, terminado,
         std::string("b/1"), agoraFixo, false},
        {"de uma versão sem o boot, número terminado aqui", estaMaquina(), id, ns, nulo, terminado, std::string("b/1"),
         agoraFixo, false},
        {"boot ilegível, número terminado aqui", estaMaquina(), id, ns, std::string("(sem boot)"), terminado,
         std::string("b/1"), agoraFixo, false},
    };
    const std::string minha = "KAVRO|" + estaMaquina() + "|" + esteProcesso() + "|Consultar";
    const auto tentar = [&](const Caso& c) {
        return erroDe([&] {
            ReservaApuracao r(marco, QStringLiteral("Consultar"));
            EXPECT_EQ(reserva(marco), minha);
        });
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        contexto(0, 1);
        reservaDe(marco, c.maquina, c.processo, c.inicioProcesso, c.renovacao, "FISCAL", "2026-12-15 11:38:07",
                  "Enviar Eventos", c.idMaquina, c.namespacePid, c.idBoot);
        const std::string erro = tentar(c);
        if (c.tomadaJa) {
            EXPECT_EQ(erro, "sem erro");
            EXPECT_EQ(reserva(marco), "");
            continue;
        }
        EXPECT_NE(erro.find("está em uso por FISCAL em " + c.maquina + " (processo " + std::to_string(c.processo)
                            + ") desde 15/12/2026 11:38:07 (Enviar Eventos); aguarde o término e tente de novo."),
                  std::string::npos)
            << erro;
        EXPECT_EQ(reserva(marco), "FISCAL|" + c.maquina + "|" + std::to_string(c.processo) + "|Enviar Eventos");
        // Unchanged for a whole lease since this session first saw it: abandoned.
        std::this_thread::sleep_for(1100ms);
        EXPECT_EQ(tentar(c), "sem erro");
        EXPECT_EQ(reserva(marco), "");
    }
}

// A claim that moves is never abandoned, however long ago its date says it was renewed; one that
// stays the same is, once seen so for a whole lease; a lease of 30 minutes is not over at once.
TEST_F(ReservaApuracaoTest, SoOQueNaoMudaPorUmPrazoInteiroETomado)
{
    contexto(0, 1);
    reservaDe(marco, "estacao-fiscal", 4711, std::string("b/1"), "2026-12-15 09:00:00", "FISCAL", "2026-12-15 08:00:00",
              "Enviar Eventos", std::string("m2"), std::string("pid:[1]"));
    const auto tentar = [&] { return erroDe([&] { ReservaApuracao r(marco, QStringLiteral("Enviar Eventos")); }); };
    EXPECT_NE(tentar(), "sem erro");
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(1100ms);
        // The holder renewed meanwhile (its clock still says 09:00): seen anew.
        sql("UPDATE KAVRO_FIS.REINF_APURACAO_RESERVA SET RENOVACOES = RENOVACOES + 1");
        EXPECT_NE(tentar(), "sem erro") << i;
    }
    std::this_thread::sleep_for(1100ms);
    EXPECT_EQ(tentar(), "sem erro");

    contexto(30);
    reservaDe(marco, "estacao-fiscal", 4711, std::string("b/1"), "2026-12-15 09:00:00");
    EXPECT_NE(tentar(), "sem erro");
    EXPECT_NE(tentar(), "sem erro");
}

// A look is judged at the moment it read the claim: one seen moving just now is refused, however
// long writing its sight then waits for another session's write (longer than the lease here).
TEST_F(ReservaApuracaoTest, VistaQueEsperaOBancoNaoFazAReservaAbandonada)
{
    contexto(0, 1);
    reservaDe(marco, "estacao-fiscal", 4711, std::string("b/1"), "2026-12-15 09:00:00", "FISCAL", "2026-12-15 08:00:00",
              "Enviar Eventos", std::string("m2"), std::string("pid:[1]"));
    sqlite3* outra = erpdb::openDatabase(QString::fromStdString(banco.string()));
    erpdb::execute(outra, "BEGIN IMMEDIATE", {});
    std::thread soltar([&] {
        std::this_thread::sleep_for(1500ms);
        erpdb::execute(outra, "ROLLBACK", {});
    });
    const auto antes = std::chrono::steady_clock::now();
    const std::string erro = erroDe([&] { ReservaApuracao r(marco, QStringLiteral("Enviar Eventos")); });
    const auto esperou = std::chrono::steady_clock::now() - antes;
    soltar.join();
    db::closeNativeHandle(outra);
    // The sight's write did wait for the other session, past the lease.
    EXPECT_GE(esperou, 1400ms);
    EXPECT_NE(erro.find("está em uso por FISCAL em estacao-fiscal (processo 4711)"), std::string::npos) << erro;
    EXPECT_EQ(reserva(marco), "FISCAL|estacao-fiscal|4711|Enviar Eventos");
}

// The first sight of a claim is kept for this machine, boot and time namespace: a new session of
// this machine watches on from it and names the same moment, and takes the claim over once a whole
// lease has passed since it; a sight kept under another boot is never weighed against this clock.
TEST_F(ReservaApuracaoTest, PrimeiraVistaGuardadaParaEstaMaquinaEBoot)
{
    const auto tentar = [&] { return erroDe([&] { ReservaApuracao r(marco, QStringLiteral("Consultar")); }); };
    const auto vistas = [&] {
        return texto("SELECT GROUP_CONCAT(ID_MAQUINA || '|' || ID_BOOT || '|' || NAMESPACE_TEMPO, ',')"
                     " FROM KAVRO_FIS.REINF_APURACAO_RESERVA_VISTA WHERE ID_REINF_APURACAO = ?1",
                     {marco});
    };
    const std::string minhaVista =
        estaIdentidade() + "|" + esteBoot() + "|" + fs::read_symlink("/proc/self/ns/time").string();
    reservaDe(marco, "estacao-fiscal", 4711, std::string("b/1"), "2026-12-15 11:59:00", "FISCAL", "2026-12-15 11:38:07",
              "Enviar Eventos", std::string("m2"), std::string("pid:[1]"), std::string("b2"));
    contexto(0, 60);
    const std::string primeira = tentar();
    EXPECT_NEAR(segundosAte(primeira), 60, 3) << primeira;
    EXPECT_EQ(vistas(), minhaVista);
    std::this_thread::sleep_for(1100ms);
    // A new session (the program closed and opened again): the same moment, not a new lease.
    contexto(0, 60);
    const std::string segunda = tentar();
    EXPECT_EQ(abandonoDito(segunda), abandonoDito(primeira)) << segunda;
    EXPECT_EQ(vistas(), minhaVista);
    // The lease passed since the first sight (as if it had been taken a minute ago): taken over,
    // and the sights of the claim that was are gone.
    sql("UPDATE KAVRO_FIS.REINF_APURACAO_RESERVA_VISTA SET DESDE = DESDE - 61000");
    contexto(0, 60);
    EXPECT_EQ(tentar(), "sem erro");
    EXPECT_EQ(vistas(), "");

    // A sight of another boot (a clock of its own, here at its very start) counts for nothing here.
    reservaDe(marco, "estacao-fiscal", 4711, std::string("b/1"), "2026-12-15 11:59:00", "FISCAL", "2026-12-15 11:38:07",
              "Enviar Eventos", std::string("m2"), std::string("pid:[1]"), std::string("b2"));
    contexto(0, 60);
    EXPECT_NE(tentar(), "sem erro");
    sql("UPDATE KAVRO_FIS.REINF_APURACAO_RESERVA_VISTA SET ID_BOOT = 'outro-boot', DESDE = 0");
    contexto(0, 60);
    const std::string depois = tentar();
    EXPECT_NEAR(segundosAte(depois), 60, 3) << depois;
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KAVRO_FIS.REINF_APURACAO_RESERVA_VISTA WHERE ID_BOOT = 'outro-boot'"
                     " AND DESDE = 0"),
              1);
    // A claim that moved is seen anew: a later moment.
    std::this_thread::sleep_for(1100ms);
    sql("UPDATE KAVRO_FIS.REINF_APURACAO_RESERVA SET RENOVACOES = RENOVACOES + 1");
    contexto(0, 60);
    const std::string movida = tentar();
    EXPECT_GT(momento(abandonoDito(movida)), momento(abandonoDito(depois))) << movida;
}

// The lease is a whole number of minutes within a day; anything else stops the action before any
// exchange, naming the setting and its value.
TEST_F(ReservaApuracaoTest, PrazoForaDaFaixaParaAAcao)
{
    struct Caso {
        const char* valor;
        bool aceito;
    };
    const std::vector<Caso> casos = {{"0", false},           {"-5", false},   {"abc", false}, {"1.5", false},
                                     {"99999999999", false}, {"1440", false}, {"", true},     {"1", true},
                                     {"1439", true},         {" 15 ", true},  {"   ", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string("\"") + c.valor + "\"");
        qputenv("KAVRO_REINF_RESERVA_MINUTOS", c.valor);
        shell::Settings s = shell::Settings::fromEnvironment();
        qunsetenv("KAVRO_REINF_RESERVA_MINUTOS");
        context.reset();
        s.reinfIniServicos = QString::fromStdString(servicos);
        s.reinfArquivoCAs = QString::fromStdString(Pki::instancia().pki.caPem());
        makeContext(s);
        attached();
        const std::string erro = erroDe([&] { ReservaApuracao r(marco, QStringLiteral("Enviar Eventos")); });
        if (c.aceito) {
            EXPECT_EQ(erro, "sem erro");
            // Empty or blank: unset, the default.
            if (QString::fromUtf8(c.valor).trimmed().isEmpty()) {
                EXPECT_EQ(s.reinfReservaMinutos, 10);
            }
            continue;
        }
        EXPECT_EQ(erro,
                  std::string("KAVRO_REINF_RESERVA_MINUTOS = \"") + c.valor
                      + "\" não é um prazo de reserva válido: informe um número inteiro de minutos de 1 a 1439."
                        " Nada foi enviado.");
        EXPECT_EQ(reserva(marco), "");
        const std::size_t antes = fake->requisicoes().size();
        EXPECT_NE(enviarMes().find("KAVRO_REINF_RESERVA_MINUTOS = \""), std::string::npos);
        EXPECT_EQ(fake->requisicoes().size(), antes);
    }
    // Unset: ten minutes.
    qunsetenv("KAVRO_REINF_RESERVA_MINUTOS");
    EXPECT_EQ(shell::Settings::fromEnvironment().reinfReservaMinutos, 10);
}

// A release the database refused (locked past its wait) leaves the row: this session's next claim
// removes it.
TEST_F(ReservaApuracaoTest, LiberacaoQueFalhouEDesfeitaNaProximaReserva)
{
    std::optional<ReservaApuracao> r(std::in_place, marco, QStringLiteral("Consultar"));
    sqlite3* outra = erpdb::openDatabase(QString::fromStdString(banco.string()));
    erpdb::execute(outra, "BEGIN EXCLUSIVE", {});
    sqlite3_busy_timeout(handle, 500); // a short wait, not the sessions' minute
    r.reset(); // waits the database's busy time, then leaves the row
    erpdb::execute(outra, "ROLLBACK", {});
    db::closeNativeHandle(outra);
    EXPECT_EQ(reservaVistaDeFora(marco), "KAVRO|" + estaMaquina() + "|" + esteProcesso());
    ReservaApuracao outraApuracao(fevereiro, QStringLiteral("Consultar"));
    EXPECT_EQ(reserva(marco), "");
}

// Another program (the sqlite3 shell, stopped) holds the folder's write lock while a claim lasts:
// the claim's first write refused waits the whole wait (1 s), the next ones and the release only a
// tenth of it more, all together. The release written when the program has let go by then, else the month stays
// claimed, said with when others count it as abandoned (now and a lease, on this machine's clock),
// and removed by this session's next claim. Once the claim has ended, a write waits a whole wait
// again.
TEST_F(ReservaApuracaoTest, TravaDeOutroProgramaCustaUmaEsperaSoAoLongoDaReserva)
{
    using relogio = std::chrono::steady_clock;
    const testsupport::ScopedEnv espera("KAVRO_BANCO_ESPERA_SEGUNDOS", "1");
    abrir(banco);
    contexto();
    const std::string erp = (banco / erpdb::dataFileName).string();
    const std::string trava =
        "A pasta de dados está sendo gravada por outra sessão (" + erp + "): tente de novo em instantes.";
    const auto recusada = [&](const std::function<void()>& gravar) {
        const auto inicio = relogio::now();
        EXPECT_EQ(erroDe(gravar), trava);
        return relogio::now() - inicio;
    };
    for (const bool soltaAntes : {true, false}) {
        SCOPED_TRACE(soltaAntes ? "the program lets go before the release" : "the program holds on");
        std::optional<ReservaApuracao> r(std::in_place, marco, QStringLiteral("Enviar Eventos"));
        auto programa = std::make_unique<testsupport::StoppedHolder>(erp, testsupport::StoppedHolder::Lock::Reserved);
        ASSERT_TRUE(programa->holds()) << programa->why();
        EXPECT_GE(recusada([&] { ReservaApuracao::renovar(marco); }), 950ms);
        EXPECT_LT(recusada([&] { ReservaApuracao::gravarComReserva(marco, [] {}); }), 300ms);
        EXPECT_LT(recusada([&] { sql("UPDATE KAVRO_FIS.REINF_APURACAO SET SITUACAO = SITUACAO"); }), 300ms);
        if (soltaAntes)
            programa.reset();
        const auto inicio = relogio::now();
        const QString dito = r->liberar();
        EXPECT_LT(relogio::now() - inicio, 300ms);
        const QDateTime abandonoEsperado = QDateTime::currentDateTime().addSecs(600);
        r.reset();
        programa.reset();
        if (soltaAntes) {
            EXPECT_EQ(dito, QString());
            EXPECT_EQ(reservaVistaDeFora(marco), "");
            continue;
        }
        EXPECT_EQ(reservaVistaDeFora(marco), "KAVRO|" + estaMaquina() + "|" + esteProcesso());
        const QString inicioDito = QString::fromUtf8("A apuração %1 continua reservada por esta sessão: a reserva não "
                                                     "pôde ser desfeita, e a próxima ação desta sessão a desfaz. Se a "
                                                     "reserva continuar sem mudança, ela será tida como abandonada a "
                                                     "partir de ")
                                       .arg(marco);
        const QString fimDito = QString::fromUtf8(" (horário desta máquina).");
        ASSERT_TRUE(dito.startsWith(inicioDito) && dito.endsWith(fimDito)) << dito.toStdString();
        const QDateTime quando =
            QDateTime::fromString(dito.mid(inicioDito.size(), dito.size() - inicioDito.size() - fimDito.size()),
                                  "dd/MM/yyyy HH:mm:ss");
        ASSERT_TRUE(quando.isValid()) << dito.toStdString();
        EXPECT_LE(std::abs(quando.secsTo(abandonoEsperado)), 2) << dito.toStdString();
    }
    // The claim that stayed is removed by the next one of this session.
    {
        ReservaApuracao outraApuracao(fevereiro, QStringLiteral("Consultar"));
        EXPECT_EQ(reserva(marco), "");
    }
    // No claim under way: a write waits its whole wait again.
    testsupport::StoppedHolder programa(erp, testsupport::StoppedHolder::Lock::Reserved);
    ASSERT_TRUE(programa.holds()) << programa.why();
    EXPECT_GE(recusada([&] { sql("UPDATE KAVRO_FIS.REINF_APURACAO SET SITUACAO = SITUACAO"); }), 950ms);
    EXPECT_GE(recusada([&] { sql("UPDATE KAVRO_FIS.REINF_APURACAO SET SITUACAO = SITUACAO"); }), 950ms);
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
    testsupport::gravarArquivo(daRodada(vai.string(), 1), "");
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
        testsupport::gravarArquivo(daRodada(vai.string(), rodada), "");
        std::map<std::string, pid_t> porResultado;
        std::string recusa;
        for (auto& s : sessoes) {
            ASSERT_TRUE(esperarArquivo(s->resultado(rodada), 60s)) << s->saida();
            const std::string r = testsupport::lerArquivo(s->resultado(rodada));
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
    for (auto& s : sessoes) {
        if (!HasFailure()) {
            EXPECT_EQ(s->esperar(), 0) << s->saida();
        }
    }
}

// Four sessions that saw one claim left by a machine gone unchanged for a lease take it over at the
// same moment: one gets it, the others are refused naming that one.
TEST_F(ReservaApuracaoTest, TomadasSimultaneasSoUmaVence)
{
    constexpr int rodadas = 3;
    const fs::path vai = pasta / "vai";
    const fs::path fim = pasta / "fim";
    const fs::path olhar = pasta / "olhar";
    reservaDe(marco, "estacao-desligada", 4711, std::string("b/1"), "2026-12-15 11:00:00");
    std::vector<std::unique_ptr<Sessao>> sessoes;
    for (int i = 0; i < 4; ++i) {
        auto env = ambienteSessao("reservar", banco, vai, fim, rodadas);
        env[kOlhar] = olhar.string();
        // The four share this machine's first sight: every look must fall inside one lease, even
        // when a loaded machine spreads them over a second or two.
        env[kSegundos] = "4";
        sessoes.push_back(iniciarSessao(pasta / std::to_string(i), env));
    }
    for (int rodada = 1; rodada <= rodadas; ++rodada) {
        SCOPED_TRACE("rodada " + std::to_string(rodada));
        // Each session sees the row left behind, and a whole lease passes with it unchanged.
        testsupport::gravarArquivo(daRodada(olhar.string(), rodada), "");
        for (auto& s : sessoes)
            ASSERT_TRUE(esperarArquivo(s->pronto(rodada), 30s)) << s->saida();
        std::this_thread::sleep_for(4100ms);
        testsupport::gravarArquivo(daRodada(vai.string(), rodada), "");
        for (auto& s : sessoes)
            ASSERT_TRUE(esperarArquivo(s->resultado(rodada), 30s)) << s->saida();
        std::vector<pid_t> vencedores;
        std::vector<std::string> recusas;
        for (auto& s : sessoes) {
            const std::string r = testsupport::lerArquivo(s->resultado(rodada));
            if (r.rfind("tomou", 0) == 0)
                vencedores.push_back(s->pid);
            else
                recusas.push_back(r);
        }
        ASSERT_EQ(vencedores.size(), 1u);
        EXPECT_EQ(reserva(marco), "KAVRO|" + estaMaquina() + "|" + std::to_string(vencedores[0]) + "|Consultar");
        for (const std::string& r : recusas)
            EXPECT_NE(r.find("(processo " + std::to_string(vencedores[0]) + ")"), std::string::npos) << r;
        testsupport::gravarArquivo(daRodada(fim.string(), rodada), "");
        for (auto& s : sessoes)
            ASSERT_TRUE(esperarArquivo(s->liberou(rodada), 30s)) << s->saida();
        EXPECT_EQ(reserva(marco), "");
        // Left behind again for the next round.
        reservaDe(marco, "estacao-desligada", 4711, std::string("b/1"), "2026-12-15 11:00:00");
    }
    for (auto& s : sessoes)
        EXPECT_EQ(s->esperar(), 0) << s->saida();
}

// A holder that renews is never taken over by a session whose clock is ahead of its own by far more
// than the lease (11 minutes against 1 second): only a count that stops moving counts.
TEST_F(ReservaApuracaoTest, RenovadaNaoETomadaPorRelogioAdiantado)
{
    const fs::path vai = pasta / "vai";
    const fs::path fim = pasta / "fim";
    auto env = ambienteSessao("reservar", banco, vai, fim);
    env[kRenovar] = "1";
    env[kSegundos] = "1";
    auto titular = iniciarSessao(pasta / "titular", env);
    ASSERT_TRUE(esperarArquivo(titular->pronto(), 30s)) << titular->saida();
    testsupport::gravarArquivo(daRodada(vai.string(), 1), "");
    ASSERT_TRUE(esperarArquivo(titular->resultado(), 30s)) << titular->saida();
    ASSERT_EQ(testsupport::lerArquivo(titular->resultado()).rfind("tomou", 0), 0u);
    contexto(0, 1);
    serverClock->advance(11.0 / (24 * 60));
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const std::string erro = erroDe([&] { ReservaApuracao r(marco, QStringLiteral("Enviar Eventos")); });
        EXPECT_NE(erro.find("está em uso por KAVRO em " + estaMaquina() + " (processo " + std::to_string(titular->pid)
                            + ") desde "),
                  std::string::npos)
            << erro;
        std::this_thread::sleep_for(500ms);
    }
    testsupport::gravarArquivo(daRodada(fim.string(), 1), "");
    ASSERT_TRUE(esperarArquivo(titular->liberou(), 30s)) << titular->saida();
    EXPECT_FALSE(fs::exists(titular->pasta / "perdeu-1")) << testsupport::lerArquivo(titular->pasta / "perdeu-1");
    EXPECT_EQ(erroDe([&] { ReservaApuracao r(marco, QStringLiteral("Enviar Eventos")); }), "sem erro");
    EXPECT_EQ(titular->esperar(), 0) << titular->saida();
}

// A live holder of this machine that stopped renewing is taken over after the lease like any
// other: one suspended (it learns so at its next renewal), and one whose release the database
// refused and that lives on.
TEST_F(ReservaApuracaoTest, VivoQueNaoRenovaNaMesmaMaquinaETomadoDepoisDoPrazo)
{
    contexto(0, 1);
    const std::string minha = "KAVRO|" + estaMaquina() + "|" + esteProcesso();
    {
        SCOPED_TRACE("suspenso");
        const fs::path vai = pasta / "vai-s";
        const fs::path fim = pasta / "fim-s";
        auto env = ambienteSessao("reservar", banco, vai, fim);
        env[kRenovar] = "1";
        env[kSegundos] = "1";
        auto titular = iniciarSessao(pasta / "suspenso", env);
        ASSERT_TRUE(esperarArquivo(titular->pronto(), 30s)) << titular->saida();
        testsupport::gravarArquivo(daRodada(vai.string(), 1), "");
        ASSERT_TRUE(esperarArquivo(titular->resultado(), 30s)) << titular->saida();
        testsupport::gravarArquivo(titular->pasta / "parar", "");
        ASSERT_TRUE(esperarParado(titular->pid, 10s));
        EXPECT_NE(erroDe([&] { ReservaApuracao r(marco, QStringLiteral("Consultar")); }), "sem erro");
        std::this_thread::sleep_for(1100ms);
        std::optional<ReservaApuracao> tomada;
        EXPECT_EQ(erroDe([&] { tomada.emplace(marco, QStringLiteral("Consultar")); }), "sem erro");
        EXPECT_EQ(reservaVistaDeFora(marco), minha);
        ::kill(titular->pid, SIGCONT);
        ASSERT_TRUE(esperarArquivo(titular->pasta / "perdeu-1", 30s)) << titular->saida();
        EXPECT_NE(testsupport::lerArquivo(titular->pasta / "perdeu-1")
                      .find("passou a ser usada por KAVRO em " + estaMaquina() + " (processo " + esteProcesso() + ")"),
                  std::string::npos)
            << testsupport::lerArquivo(titular->pasta / "perdeu-1");
        testsupport::gravarArquivo(daRodada(fim.string(), 1), "");
        EXPECT_EQ(titular->esperar(), 0) << titular->saida();
        EXPECT_EQ(reservaVistaDeFora(marco), minha); // its release took nothing of this claim
    }
    {
        SCOPED_TRACE("liberação recusada");
        const fs::path vai = pasta / "vai-l";
        const fs::path fim = pasta / "fim-l";
        auto env = ambienteSessao("reservar", banco, vai, fim);
        env[kTravarLiberacao] = "1";
        env[kSegundos] = "1";
        auto titular = iniciarSessao(pasta / "travada", env);
        ASSERT_TRUE(esperarArquivo(titular->pronto(), 30s)) << titular->saida();
        testsupport::gravarArquivo(daRodada(vai.string(), 1), "");
        ASSERT_TRUE(esperarArquivo(titular->resultado(), 30s)) << titular->saida();
        testsupport::gravarArquivo(daRodada(fim.string(), 1), "");
        ASSERT_TRUE(esperarArquivo(titular->liberou(), 30s)) << titular->saida();
        const std::string dela = "KAVRO|" + estaMaquina() + "|" + std::to_string(titular->pid);
        EXPECT_EQ(reservaVistaDeFora(marco), dela);
        EXPECT_NE(erroDe([&] { ReservaApuracao r(marco, QStringLiteral("Consultar")); }), "sem erro");
        std::this_thread::sleep_for(1100ms);
        EXPECT_EQ(erroDe([&] {
                      ReservaApuracao r(marco, QStringLiteral("Consultar"));
                      EXPECT_EQ(reservaVistaDeFora(marco), minha);
                  }),
                  "sem erro");
        testsupport::gravarArquivo(titular->pasta / "sair", "");
        EXPECT_EQ(titular->esperar(), 0) << titular->saida();
    }
}

// A session stopped (SIGSTOP) once its first batch is signed, for longer than the lease, while
// another session takes the month over and sends it: resumed, it posts nothing and its action ends
// naming who took the month; the authority holds each declaration once.
TEST_F(ReservaApuracaoTest, SessaoParadaAntesDePostarNaoPostaDepoisDaTomada)
{
    menosPeriodicos(handle);
    contexto(0, 1);
    const fs::path vai = pasta / "vai";
    auto env = ambienteSessao("enviar", banco, vai);
    env[kPararAoAssinar] = "1";
    env[kSegundos] = "1";
    auto parada = iniciarSessao(pasta / "parada", env);
    ASSERT_TRUE(esperarArquivo(parada->pronto(), 30s)) << parada->saida();
    testsupport::gravarArquivo(daRodada(vai.string(), 1), "");
    ASSERT_TRUE(esperarParado(parada->pid, 30s)) << parada->saida();
    EXPECT_EQ(posts(), 0u);
    EXPECT_NE(enviarMes().find("está em uso por KAVRO em " + estaMaquina() + " (processo " + std::to_string(parada->pid)
                               + ")"),
              std::string::npos);
    std::this_thread::sleep_for(1100ms);
    std::optional<ReservaApuracao> minha(std::in_place, marco, QStringLiteral("Enviar Eventos"));
    EXPECT_EQ(enviarMes(), "sem erro");
    const std::size_t postados = posts();
    EXPECT_GT(postados, 0u);
    ::kill(parada->pid, SIGCONT);
    ASSERT_TRUE(esperarArquivo(parada->resultado(), 30s)) << parada->saida();
    const std::string r = testsupport::lerArquivo(parada->resultado());
    EXPECT_EQ(r.rfind("recusada\n", 0), 0u) << r;
    EXPECT_NE(r.find("A apuração " + std::to_string(marco) + " passou a ser usada por KAVRO em " + estaMaquina()
                     + " (processo " + esteProcesso() + ")"),
              std::string::npos)
        << r;
    EXPECT_EQ(posts(), postados);
    cadaDeclaracaoUmaVez();
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1"
                     " AND COALESCE(SITUACAO_RFB, ' ') <> 'A'",
                     {marco}),
              0);
    minha.reset();
    EXPECT_EQ(parada->esperar(), 0) << parada->saida();
}

// A session stopped while it waits for the answer to its first batch; another session takes the
// month over, settles that row by the authority's receipts and sends the rest. The late answer
// then reaches a row that is no longer as the first session left it: nothing of it is written.
TEST_F(ReservaApuracaoTest, RespostaAtrasadaNaoMudaALinhaDaOutraSessao)
{
    menosPeriodicos(handle);
    contexto(0, 1);
    fake->roteiro({testsupport::PassoRoteiro::aceitar(1500), testsupport::PassoRoteiro::aceitar()});
    const fs::path vai = pasta / "vai";
    auto env = ambienteSessao("enviar", banco, vai);
    env[kSegundos] = "1";
    auto lenta = iniciarSessao(pasta / "lenta", env);
    ASSERT_TRUE(esperarArquivo(lenta->pronto(), 30s)) << lenta->saida();
    testsupport::gravarArquivo(daRodada(vai.string(), 1), "");
    const auto limite = std::chrono::steady_clock::now() + 30s;
    while (posts() == 0 && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(1ms);
    ::kill(lenta->pid, SIGSTOP);
    ASSERT_TRUE(esperarParado(lenta->pid, 10s));
    ASSERT_EQ(posts(), 1u);
    const std::int64_t linha = numero("SELECT MIN(ID_REINF_EVENTO) FROM KAVRO_FIS.REINF_EVENTO"
                                      " WHERE ID_REINF_APURACAO = ?1 AND XML_ENVIO IS NOT NULL",
                                      {marco});
    ASSERT_GT(linha, 0);
    EXPECT_NE(enviarMes(), "sem erro");
    std::this_thread::sleep_for(1100ms);
    std::optional<ReservaApuracao> minha(std::in_place, marco, QStringLiteral("Enviar Eventos"));
    EXPECT_EQ(enviarMes(), "sem erro");
    const auto comoEsta = [&] {
        return texto("SELECT SITUACAO_RFB || '|' || COALESCE(NUMERO_RECIBO, '') || '|' || COALESCE(NUMERO_PROTOCOLO,"
                     " '') || '|' || COALESCE(MENSAGEM, '') || '|' || LENGTH(XML_ENVIO) || '|' ||"
                     " COALESCE(LENGTH(XML_RETORNO), 0) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1",
                     {linha});
    };
    const std::string assentada = comoEsta();
    EXPECT_EQ(assentada.rfind("A|", 0), 0u) << assentada;
    const std::size_t postados = posts();
    ::kill(lenta->pid, SIGCONT);
    ASSERT_TRUE(esperarArquivo(lenta->resultado(), 30s)) << lenta->saida();
    const std::string r = testsupport::lerArquivo(lenta->resultado());
    EXPECT_NE(r.find("passou a ser usada por KAVRO em " + estaMaquina() + " (processo " + esteProcesso() + ")"),
              std::string::npos)
        << r;
    EXPECT_EQ(comoEsta(), assentada);
    EXPECT_EQ(posts(), postados);
    cadaDeclaracaoUmaVez();
    minha.reset();
    EXPECT_EQ(lenta->esperar(), 0) << lenta->saida();
}

// Two senders on one machine under one host name, each in a process namespace of its own (where
// both are process 1): one sends the month, the other is refused naming it.
TEST_F(ReservaApuracaoTest, MesmoNomeEmOutroNamespaceERecusado)
{
    if (!comNamespaces())
        GTEST_SKIP() << "separate process namespaces need root and unshare";
    menosPeriodicos(handle);
    fake->roteiro({testsupport::PassoRoteiro::aceitar(300), testsupport::PassoRoteiro::aceitar()});
    const fs::path vai = pasta / "vai";
    const std::vector<std::string> isolado = {"unshare", "--pid",        "--uts",
                                              "--fork",  "--mount-proc", "--",
                                              "sh",      "-c",           "hostname kavro-clone && exec \"$0\" \"$@\""};
    std::vector<std::unique_ptr<Sessao>> sessoes;
    for (const char* nome : {"a", "b"})
        sessoes.push_back(iniciarSessao(pasta / nome, ambienteSessao("enviar", banco, vai), isolado));
    for (auto& s : sessoes)
        ASSERT_TRUE(esperarArquivo(s->pronto(), 30s)) << s->saida();
    testsupport::gravarArquivo(daRodada(vai.string(), 1), "");
    std::multiset<std::string> tipos;
    std::string recusa;
    for (auto& s : sessoes) {
        ASSERT_TRUE(esperarArquivo(s->resultado(), 60s)) << s->saida();
        const std::string r = testsupport::lerArquivo(s->resultado());
        tipos.insert(r.substr(0, r.find('\n')));
        if (r.rfind("recusada", 0) == 0)
            recusa = r;
    }
    EXPECT_EQ(tipos, (std::multiset<std::string>{"enviou", "recusada"}));
    EXPECT_NE(recusa.find("está em uso por KAVRO em kavro-clone (processo 1) desde "), std::string::npos) << recusa;
    cadaDeclaracaoUmaVez();
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1"
                     " AND COALESCE(SITUACAO_RFB, ' ') <> 'A'",
                     {marco}),
              0);
    for (auto& s : sessoes)
        EXPECT_EQ(s->esperar(), 0) << s->saida();
}

// A claim of another machine that stays unchanged (as one whose release the database refused) while
// the program here is closed and opened again: each new session is refused naming the same moment,
// counted from the first session's sight, and the first session after that moment takes it over.
TEST_F(ReservaApuracaoTest, ReinicioNaoRecomecaAVigia)
{
    constexpr auto prazo = 8s;
    reservaDe(marco, "estacao-fiscal", 4711, std::string("b/1"), "2026-12-15 11:59:00", "FISCAL", "2026-12-15 11:38:07",
              "Enviar Eventos", std::string("m2"), std::string("pid:[1]"), std::string("b2"));
    const fs::path fim = pasta / "fim";
    testsupport::gravarArquivo(daRodada(fim.string(), 1), ""); // a session that takes the claim releases it at once
    // One session of the program from start to end, told to claim at `naoAntes` at the earliest.
    const auto sessao = [&](const std::string& nome, std::chrono::steady_clock::time_point naoAntes) {
        const fs::path vai = pasta / ("vai-" + nome);
        auto env = ambienteSessao("reservar", banco, vai, fim);
        env[kSegundos] = std::to_string(std::chrono::seconds(prazo).count());
        auto s = iniciarSessao(pasta / nome, env);
        EXPECT_TRUE(esperarArquivo(s->pronto(), 30s)) << s->saida();
        std::this_thread::sleep_until(naoAntes);
        testsupport::gravarArquivo(daRodada(vai.string(), 1), "");
        EXPECT_TRUE(esperarArquivo(s->resultado(), 30s)) << s->saida();
        const std::string r = testsupport::lerArquivo(s->resultado());
        EXPECT_EQ(s->esperar(), 0) << s->saida();
        return r;
    };
    const std::string a = sessao("a", std::chrono::steady_clock::now());
    const auto depoisDeA = std::chrono::steady_clock::now(); // the first sight was before this
    ASSERT_EQ(a.rfind("recusada\n", 0), 0u) << a;
    EXPECT_NEAR(segundosAte(a), 8, 2) << a;
    const std::string b = sessao("b", std::chrono::steady_clock::now());
    ASSERT_EQ(b.rfind("recusada\n", 0), 0u) << b;
    EXPECT_EQ(abandonoDito(b), abandonoDito(a)) << b;
    const std::string c = sessao("c", depoisDeA + prazo + 200ms);
    EXPECT_EQ(c.rfind("tomou\n", 0), 0u) << c;
}

// A sender on a clone of this machine (same host name, machine id and first process namespace,
// another boot id) while a sender here holds the month, stopped before its first post: the
// holder's process number means nothing on the clone, which is refused naming it. The holder then
// dies: this machine takes its claim over at once, the clone only after the lease.
TEST_F(ReservaApuracaoTest, ClonarAMaquinaNaoFazOTitularSumir)
{
    if (!comClone())
        GTEST_SKIP() << "a clone of this machine needs root, unshare and a mount over the boot id";
    menosPeriodicos(handle);
    const fs::path vai = pasta / "vai";
    auto env = ambienteSessao("enviar", banco, vai);
    env[kPararAoAssinar] = "1";
    auto aqui = iniciarSessao(pasta / "aqui", env);
    ASSERT_TRUE(esperarArquivo(aqui->pronto(), 30s)) << aqui->saida();
    testsupport::gravarArquivo(daRodada(vai.string(), 1), "");
    ASSERT_TRUE(esperarParado(aqui->pid, 30s)) << aqui->saida();
    const std::vector<std::string> clonada = comoClone(pasta / "boot_id", "c1c1c1c1-0000-4000-8000-000000000003");
    const std::string dela =
        "está em uso por KAVRO em " + estaMaquina() + " (processo " + std::to_string(aqui->pid) + ") desde ";
    {
        SCOPED_TRACE("envio no clone");
        const fs::path vaiClone = pasta / "vai-clone";
        auto clone = iniciarSessao(pasta / "clone", ambienteSessao("enviar", banco, vaiClone), clonada);
        ASSERT_TRUE(esperarArquivo(clone->pronto(), 30s)) << clone->saida();
        testsupport::gravarArquivo(daRodada(vaiClone.string(), 1), "");
        ASSERT_TRUE(esperarArquivo(clone->resultado(), 60s)) << clone->saida();
        const std::string r = testsupport::lerArquivo(clone->resultado());
        EXPECT_EQ(r.rfind("recusada\n", 0), 0u) << r;
        EXPECT_NE(r.find(dela), std::string::npos) << r;
        EXPECT_NEAR(segundosAte(r), 600, 5) << r;
        EXPECT_EQ(posts(), 0u);
        EXPECT_EQ(clone->esperar(), 0) << clone->saida();
    }
    aqui->matar();
    {
        SCOPED_TRACE("titular morto, visto do clone");
        const fs::path vaiClone = pasta / "vai-clone-2";
        const fs::path fim = pasta / "fim-clone-2";
        testsupport::gravarArquivo(daRodada(fim.string(), 1), "");
        auto clone = iniciarSessao(pasta / "clone-2", ambienteSessao("reservar", banco, vaiClone, fim), clonada);
        ASSERT_TRUE(esperarArquivo(clone->pronto(), 30s)) << clone->saida();
        testsupport::gravarArquivo(daRodada(vaiClone.string(), 1), "");
        ASSERT_TRUE(esperarArquivo(clone->resultado(), 60s)) << clone->saida();
        const std::string r = testsupport::lerArquivo(clone->resultado());
        EXPECT_EQ(r.rfind("recusada\n", 0), 0u) << r;
        EXPECT_NE(r.find(dela), std::string::npos) << r;
        EXPECT_EQ(clone->esperar(), 0) << clone->saida();
    }
    // Here the holder is a process of this boot that is gone.
    EXPECT_EQ(erroDe([&] { ReservaApuracao r(marco, QStringLiteral("Enviar Eventos")); }), "sem erro");
    EXPECT_EQ(posts(), 0u);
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
    reinfteste::ligarSchemas(hostDir.path());
    shell::Settings configuracao;
    configuracao.reinfIniServicos = QString::fromStdString(ambiente(kServicos));
    configuracao.reinfArquivoCAs = QString::fromStdString(ambiente(kCas));
    if (const std::string segundos = ambiente(kSegundos); !segundos.empty())
        configuracao.reinfReservaSegundosTeste = std::stoi(segundos);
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
        if (!ambiente(kPararAoAssinar).empty())
            reinf::TTransmissor::getInstance().vComponenteReinf().OnTransmissaoEventos =
                [parou = false](const std::string&, reinf::TEventosReinf tipo) mutable {
                    if (tipo == reinf::TEventosReinf::erEnvioLote && !parou) {
                        parou = true;
                        ::raise(SIGSTOP); // signed, not yet posted
                    }
                };
        if (const std::string olhar = ambiente(kOlhar); !olhar.empty()) {
            ASSERT_TRUE(esperarArquivo(daRodada(olhar, rodada), 60s));
            EXPECT_NE(erroDe([&] { ReservaApuracao r(id, QStringLiteral("Consultar")); }), "sem erro");
        }
        testsupport::gravarArquivo(pastaTroca / daRodada("pronto", rodada), "");
        ASSERT_TRUE(esperarArquivo(daRodada(ambiente(kVai), rodada), 60s));
        if (modo == "enviar") {
            const std::string erro = erroDe([&] { motor.enviarApuracao(); });
            testsupport::gravarArquivo(pastaTroca / daRodada("resultado", rodada),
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
        testsupport::gravarArquivo(pastaTroca / daRodada("resultado", rodada),
                    erro.empty() ? std::string("tomou\n") : "recusada\n" + erro);
        const std::string fim = ambiente(kFim);
        const fs::path ate = fim.empty() ? pastaTroca / "nunca" : fs::path(daRodada(fim, rodada));
        if (!ambiente(kRenovar).empty()) {
            const auto limite = std::chrono::steady_clock::now() + 60s;
            bool parou = false;
            while (!fs::exists(ate) && std::chrono::steady_clock::now() < limite) {
                // Suspended between two renewals: a process stopped inside a write would hold the
                // database itself, not only the claim.
                if (!parou && fs::exists(pastaTroca / "parar")) {
                    parou = true;
                    ::raise(SIGSTOP);
                }
                const std::string perdeu = erroDe([&] { ReservaApuracao::renovar(id); });
                if (perdeu != "sem erro") {
                    testsupport::gravarArquivo(pastaTroca / daRodada("perdeu", rodada), perdeu);
                    break;
                }
                std::this_thread::sleep_for(20ms);
            }
        }
        ASSERT_TRUE(esperarArquivo(ate, 60s));
        if (!ambiente(kTravarLiberacao).empty()) {
            // Another connection holds the database past the release's wait.
            sqlite3* outra = erpdb::openDatabase(QString::fromStdString(banco));
            erpdb::execute(outra, "BEGIN EXCLUSIVE");
            sqlite3_busy_timeout(handle, 500); // a short wait, not the sessions' minute
            reserva.reset();
            erpdb::execute(outra, "ROLLBACK");
            db::closeNativeHandle(outra);
            testsupport::gravarArquivo(pastaTroca / daRodada("liberou", rodada), "");
            // Alive, and never renewing what it left.
            ASSERT_TRUE(esperarArquivo(pastaTroca / "sair", 60s));
            continue;
        }
        reserva.reset();
        testsupport::gravarArquivo(pastaTroca / daRodada("liberou", rodada), "");
    }
}

} // namespace
