// The claim of an apportionment: one row per apportionment being exchanged, written outside the
// caller's transaction, taken over only from a holder that is gone or that stopped renewing it.
#include "reinf/apportionment/ReservaApuracao.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <QDateTime>
#include <QSysInfo>

#include "platform/core/Errors.h"
#include "platform/core/Format.h"
#include "platform/core/TDateTime.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/Query.h"
#include "reinf/apportionment/EReservaPerdida.h"
#include "reinf/apportionment/TransacaoPropria.h"
#include "shell/LibraryContext.h"
#include "shell/U_KAVRO.h"

namespace reinf {

namespace {

/// Claims written by this process that lost a race to another claimant are tried again this often
/// before the claim is refused.
constexpr int tentativas = 3;
/// SQLite's primary code of a violated constraint (a row of the same key written meanwhile).
constexpr int restricaoViolada = 19;

/// Who writes a claim: this process on this machine.
struct Processo {
    QString maquina;
    /// The machine's identity ("/etc/machine-id", else "boot:" + the boot id), its boot id and the
    /// process namespace its number belongs to ("pid:[<inode>]"): host names are shared by cloned
    /// images and containers, and a cloned image shares its machine id and the inode of its first
    /// namespace too. Empty for a claim of an older version, "(...)" where it cannot be read.
    QString idMaquina;
    QString idBoot;
    QString namespacePid;
    /// The time namespace whose boot clock the process reads ("time:[<inode>]"); not in the claim,
    /// only in the keys of its first sights.
    QString namespaceTempo;
    std::int64_t numero = 0;
    /// Boot and start time of the process ("<boot id>/<start ticks>"), "" when unknown: a live
    /// process of the same number but another start is another process.
    QString inicio;
};

/// A claim as its row holds it.
struct Titular {
    QString usuario;
    Processo processo;
    core::TDateTime inicio;
    core::TDateTime renovacao;
    /// Renewals and take-overs so far: any change of the claim moves it.
    std::int64_t renovacoes = 0;
    QString acao;
};

/// Every value of the claim as one text: two looks at a claim that did not change give the same
/// text, any change of it (a renewal moves its count) another. Each value is preceded by its length,
/// so no value can pass for two.
QString estado(const Titular& t)
{
    QString texto;
    for (const QString& valor :
         {t.usuario, t.processo.maquina, t.processo.idMaquina, t.processo.idBoot, t.processo.namespacePid,
          QString::number(t.processo.numero), t.processo.inicio, QString::fromStdString(core::ToIsoText(t.inicio)),
          QString::fromStdString(core::ToIsoText(t.renovacao)), QString::number(t.renovacoes), t.acao})
        texto += QString::number(valor.size()) + QLatin1Char(':') + valor + QLatin1Char(';');
    return texto;
}

/// This boot's clock in milliseconds (CLOCK_BOOTTIME): it never goes back within a boot, whatever
/// is done to the wall clock, and the same reading holds for every process of the boot, so a first
/// sight taken by one process can be weighed by the next.
std::int64_t relogioDoBoot()
{
    timespec t{};
    ::clock_gettime(CLOCK_BOOTTIME, &t);
    return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

/// A claim of another session as this context first saw it (estado), and when on this boot's
/// clock: a claim seen unchanged for a whole lease is abandoned, whatever the machines' clocks say.
struct Observacao {
    QString visto;
    std::int64_t desde = 0;
};

/// A claim held by this library context.
struct ReservaAtiva {
    int contagem = 0;
    db::Database* base = nullptr;
    Processo processo;
    core::TDateTime inicio;
    /// The lease the claim was written under.
    std::chrono::milliseconds prazo{0};
    /// The caller had a transaction when the claim was written: it gets a new one at the end.
    bool reabrirTransacao = false;
    /// While the claim lasts, one write refused for the lock after its whole wait cuts the waits of
    /// the others (the release included) short: an action the lock stops ends after one wait.
    std::shared_ptr<db::OneWaitForWriteLock> umaEspera;
};

/// The claims of one library context, by apportionment.
struct Reservas {
    std::map<std::int64_t, ReservaAtiva> porApuracao;
    /// Ended claims whose row could not be removed: removed by the next claim of this context.
    std::map<std::int64_t, ReservaAtiva> liberacoesPendentes;
    /// Claims of others this context was refused by.
    std::map<std::int64_t, Observacao> observacoes;
};

std::map<std::int64_t, ReservaAtiva>* reservasDoContexto()
{
    shell::LibraryContext* contexto = shell::LibraryContext::current();
    return contexto ? &contexto->singleInstance<Reservas>().porApuracao : nullptr;
}

std::string primeiraLinha(const char* caminho)
{
    std::ifstream f(caminho);
    std::string linha;
    std::getline(f, linha);
    return linha;
}

/// The start of a process of this machine as Processo::inicio; "" when it cannot be read. `zumbi`
/// tells a process that ended but was not yet reaped by its parent.
QString inicioDoProcesso(std::int64_t numero, bool* zumbi = nullptr)
{
    const std::string stat = primeiraLinha(("/proc/" + std::to_string(numero) + "/stat").c_str());
    // The name in parentheses may hold spaces and parentheses: the fields start after the last ')'.
    const std::size_t fim = stat.rfind(')');
    if (fim == std::string::npos)
        return {};
    std::istringstream campos(stat.substr(fim + 1));
    std::string estado;
    std::string campo;
    campos >> estado;
    // The state is the third field of the line, the start time the twenty-second.
    for (int i = 4; i <= 22 && campos >> campo; ++i) {}
    if (!campos || campo.empty())
        return {};
    if (zumbi)
        *zumbi = estado == "Z" || estado == "X";
    static const std::string boot = primeiraLinha("/proc/sys/kernel/random/boot_id");
    return QString::fromStdString(boot + "/" + campo);
}

QString idDestaMaquina()
{
    if (const QString id = QString::fromStdString(primeiraLinha("/etc/machine-id")).trimmed(); !id.isEmpty())
        return id;
    if (const QString boot = QString::fromStdString(primeiraLinha("/proc/sys/kernel/random/boot_id")).trimmed();
        !boot.isEmpty())
        return QStringLiteral("boot:") + boot;
    return QStringLiteral("(sem identidade)");
}

QString bootDestaMaquina()
{
    const QString boot = QString::fromStdString(primeiraLinha("/proc/sys/kernel/random/boot_id")).trimmed();
    return boot.isEmpty() ? QStringLiteral("(sem boot)") : boot;
}

/// "pid:[<inode>]" or "time:[<inode>]" of this process; "(sem namespace)" where it cannot be read.
QString namespaceDesteProcesso(const char* tipo)
{
    std::error_code ec;
    const std::filesystem::path alvo = std::filesystem::read_symlink(std::string("/proc/self/ns/") + tipo, ec);
    return ec || alvo.empty() ? QStringLiteral("(sem namespace)") : QString::fromStdString(alvo.string());
}

Processo esteProcesso()
{
    Processo p;
    p.maquina = QSysInfo::machineHostName();
    if (p.maquina.isEmpty())
        p.maquina = QStringLiteral("(sem nome)");
    p.idMaquina = idDestaMaquina();
    p.idBoot = bootDestaMaquina();
    p.namespacePid = namespaceDesteProcesso("pid");
    p.namespaceTempo = namespaceDesteProcesso("time");
    p.numero = ::getpid();
    p.inicio = inicioDoProcesso(p.numero);
    return p;
}

enum class Vida { Vivo, Terminado, Incerto };

/// Whether the holder's process, of this machine, still runs.
Vida vidaNestaMaquina(const Processo& titular)
{
    if (titular.numero <= 0)
        return Vida::Incerto;
    if (::kill(static_cast<pid_t>(titular.numero), 0) != 0 && errno == ESRCH)
        return Vida::Terminado;
    bool zumbi = false;
    const QString inicio = inicioDoProcesso(titular.numero, &zumbi);
    if (inicio.isEmpty() || titular.inicio.isEmpty())
        return Vida::Incerto;
    if (zumbi)
        return Vida::Terminado;
    // The number was given to a process started later: the holder is gone.
    return inicio == titular.inicio ? Vida::Vivo : Vida::Terminado;
}

bool conhecida(const QString& identidade) { return !identidade.isEmpty() && !identidade.startsWith(QLatin1Char('(')); }

/// The holder's process numbers are this process's own: same host name, same machine identity,
/// same boot and same process namespace, each of them known. A cloned machine differs from its
/// original only by its boot id: there a number tells nothing of the holder's process.
bool mesmosNumeros(const Processo& a, const Processo& b)
{
    return a.maquina.compare(b.maquina, Qt::CaseInsensitive) == 0 && conhecida(a.idMaquina)
        && a.idMaquina == b.idMaquina && conhecida(a.idBoot) && a.idBoot == b.idBoot && conhecida(a.namespacePid)
        && a.namespacePid == b.namespacePid;
}

/// Whether the claim is taken over at once: its holder is a process of this machine and boot that
/// is gone, or this process itself (a row of its own left behind: no claim of it is active here,
/// or it would be counted).
bool titularSeFoi(const Processo& titular, const Processo& eu)
{
    return mesmosNumeros(titular, eu) && (titular.numero == eu.numero || vidaNestaMaquina(titular) == Vida::Terminado);
}

const QString tabelaVistas = QStringLiteral("KAVRO_FIS.REINF_APURACAO_RESERVA_VISTA");

/// This process's rows of first sight are those of its machine, boot and time namespace (the
/// clock it reads): where one of them is unknown nothing is kept beyond the process.
bool relogioConhecido(const Processo& eu)
{
    return conhecida(eu.idMaquina) && conhecida(eu.idBoot) && conhecida(eu.namespaceTempo);
}

void ligarRelogio(db::Query& q, std::int64_t idApuracao, const Processo& eu)
{
    q.ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(idApuracao);
    q.ParamByName(QStringLiteral("ID_MAQUINA")).setAsString(eu.idMaquina);
    q.ParamByName(QStringLiteral("ID_BOOT")).setAsString(eu.idBoot);
    q.ParamByName(QStringLiteral("NAMESPACE_TEMPO")).setAsString(eu.namespaceTempo);
}

const QString ondeRelogio = QStringLiteral(" WHERE ID_REINF_APURACAO = :ID_REINF_APURACAO AND ID_MAQUINA = :ID_MAQUINA"
                                           " AND ID_BOOT = :ID_BOOT AND NAMESPACE_TEMPO = :NAMESPACE_TEMPO");

std::optional<Observacao> vistaGravada(db::Database& base, std::int64_t idApuracao, const Processo& eu)
{
    db::Query q(&base);
    q.SQL().setText(QStringLiteral("SELECT RESERVA, DESDE FROM ") + tabelaVistas + ondeRelogio);
    ligarRelogio(q, idApuracao, eu);
    q.Open();
    if (q.IsEmpty())
        return std::nullopt;
    return Observacao{q.FieldByName(QStringLiteral("RESERVA")).AsString(),
                      q.FieldByName(QStringLiteral("DESDE")).AsLargeInt()};
}

void gravarVista(db::Database& base, std::int64_t idApuracao, const Processo& eu, const Observacao& vista)
{
    for (const QString& sql :
         {QStringLiteral("UPDATE ") + tabelaVistas + QStringLiteral(" SET RESERVA = :RESERVA, DESDE = :DESDE")
              + ondeRelogio,
          QStringLiteral("INSERT INTO ") + tabelaVistas
              + QStringLiteral(" (ID_REINF_APURACAO, ID_MAQUINA, ID_BOOT, NAMESPACE_TEMPO, RESERVA, DESDE) VALUES"
                               " (:ID_REINF_APURACAO, :ID_MAQUINA, :ID_BOOT, :NAMESPACE_TEMPO, :RESERVA, :DESDE)")}) {
        db::Query q(&base);
        q.SQL().setText(sql);
        ligarRelogio(q, idApuracao, eu);
        q.ParamByName(QStringLiteral("RESERVA")).setAsString(vista.visto);
        q.ParamByName(QStringLiteral("DESDE")).setAsInteger(vista.desde);
        if (q.ExecSQL() == 1)
            return;
    }
}

/// When, on this boot's clock, this machine first saw the claim `titular` as it stands: by this
/// context, or by any process of this machine and boot before it (a program closed and opened
/// again watches on from there); `agora` if never before. Records the sight for the next process.
std::int64_t primeiraVista(db::Database& base, std::int64_t idApuracao, const Titular& titular, const Processo& eu,
                           std::int64_t agora, std::map<std::int64_t, Observacao>& observacoes)
{
    const QString visto = estado(titular);
    std::int64_t desde = agora;
    if (const auto o = observacoes.find(idApuracao); o != observacoes.end() && o->second.visto == visto)
        desde = std::min(desde, o->second.desde);
    if (relogioConhecido(eu)) {
        try {
            const std::optional<Observacao> gravada = vistaGravada(base, idApuracao, eu);
            // A reading ahead of this clock is no sight of this boot.
            if (gravada && gravada->visto == visto && gravada->desde <= agora)
                desde = std::min(desde, gravada->desde);
            if (!gravada || gravada->visto != visto || gravada->desde != desde)
                gravarVista(base, idApuracao, eu, Observacao{visto, desde});
        } catch (...) {
            // A database that cannot keep the sight now (locked past its wait) still holds the
            // claim to refuse: this context watches on by itself.
        }
    }
    observacoes[idApuracao] = Observacao{visto, desde};
    return desde;
}

/// The sights of a claim that is no more: the apportionment's claim was just written anew.
void esquecerVistas(db::Database& base, std::int64_t idApuracao)
{
    try {
        db::Query q(&base);
        q.SQL().setText(QStringLiteral("DELETE FROM ") + tabelaVistas
                        + QStringLiteral(" WHERE ID_REINF_APURACAO = :ID_REINF_APURACAO"));
        q.ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(idApuracao);
        q.ExecSQL();
    } catch (...) {
        // A sight left behind describes a claim gone; no later claim matches it.
    }
}

/// When, on this boot's clock, a claim first seen unchanged at `desde` counts as abandoned.
std::int64_t abandonoDesde(std::int64_t desde, std::chrono::milliseconds prazo) { return desde + prazo.count(); }

/// When, on this boot's clock, the claim `titular` counts as abandoned if it stays as it is;
/// nullopt when this process may take it over now. A holder seen gone is taken over at once; any
/// other (alive, on another machine, boot or namespace, or written by an older version) only once
/// this machine has seen its row unchanged for a whole lease on its own boot's clock: a holder that
/// renews moves its count, whatever its clock says.
std::optional<std::int64_t> abandono(db::Database& base, std::int64_t idApuracao, const Titular& titular,
                                     const Processo& eu, std::chrono::milliseconds prazo,
                                     std::map<std::int64_t, Observacao>& observacoes)
{
    if (titularSeFoi(titular.processo, eu))
        return std::nullopt;
    // Judged at the moment of this look, not after the sight is written: a write slowed by the
    // disk must not make a claim seen moving just now count as abandoned.
    const std::int64_t agora = relogioDoBoot();
    const std::int64_t fim = abandonoDesde(primeiraVista(base, idApuracao, titular, eu, agora, observacoes), prazo);
    if (agora >= fim)
        return std::nullopt;
    return fim;
}

const QString variavelPrazo = QStringLiteral("KAVRO_REINF_RESERVA_MINUTOS");

/// The lease: a whole number of minutes within a day, or the tests' own lease in seconds.
std::chrono::milliseconds prazoDaReserva()
{
    const shell::Settings& s = shell::LibraryContext::instance().settings();
    if (s.reinfReservaSegundosTeste > 0)
        return std::chrono::seconds(s.reinfReservaSegundosTeste);
    if (s.reinfReservaMinutos <= 0 || s.reinfReservaMinutos >= 24 * 60)
        throw core::Error((variavelPrazo + QStringLiteral(" = \"")
                           + (s.reinfReservaMinutosTexto.isEmpty() ? QString::number(s.reinfReservaMinutos)
                                                                   : s.reinfReservaMinutosTexto)
                           + QString::fromUtf8("\" não é um prazo de reserva válido: informe um número inteiro de "
                                               "minutos de 1 a 1439. Nada foi enviado."))
                              .toStdString());
    return std::chrono::minutes(s.reinfReservaMinutos);
}

db::Database& baseDeDados()
{
    return shell::LibraryContext::instance().session().database(QStringLiteral("data_base"));
}

const QString tabela = QStringLiteral("KAVRO_FIS.REINF_APURACAO_RESERVA");

std::optional<Titular> titularAtual(db::Database& base, std::int64_t idApuracao)
{
    db::Query q(&base);
    q.SQL().setText(QStringLiteral("SELECT USUARIO, MAQUINA, ID_MAQUINA, ID_BOOT, NAMESPACE_PROCESSO, PROCESSO,"
                                   " INICIO_PROCESSO, INICIO, RENOVACAO, RENOVACOES, ACAO FROM ")
                    + tabela + QStringLiteral(" WHERE ID_REINF_APURACAO = :ID_REINF_APURACAO"));
    q.ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(idApuracao);
    q.Open();
    if (q.IsEmpty())
        return std::nullopt;
    Titular t;
    t.usuario = q.FieldByName(QStringLiteral("USUARIO")).AsString();
    t.processo.maquina = q.FieldByName(QStringLiteral("MAQUINA")).AsString();
    t.processo.idMaquina = q.FieldByName(QStringLiteral("ID_MAQUINA")).AsString();
    t.processo.idBoot = q.FieldByName(QStringLiteral("ID_BOOT")).AsString();
    t.processo.namespacePid = q.FieldByName(QStringLiteral("NAMESPACE_PROCESSO")).AsString();
    t.processo.numero = q.FieldByName(QStringLiteral("PROCESSO")).AsLargeInt();
    t.processo.inicio = q.FieldByName(QStringLiteral("INICIO_PROCESSO")).AsString();
    t.inicio = q.FieldByName(QStringLiteral("INICIO")).AsDateTime();
    t.renovacao = q.FieldByName(QStringLiteral("RENOVACAO")).AsDateTime();
    t.renovacoes = q.FieldByName(QStringLiteral("RENOVACOES")).AsLargeInt();
    t.acao = q.FieldByName(QStringLiteral("ACAO")).AsString();
    return t;
}

/// "<user> em <machine> (processo <pid>) desde <start> (<action>)"
QString descricao(const Titular& t)
{
    // One arg call: a text of the row holding "%1" is never read as a place marker.
    return QStringLiteral("%1 em %2 (processo %3) desde %4 (%5)")
        .arg(t.usuario, t.processo.maquina, QString::number(t.processo.numero),
             core::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), t.inicio), t.acao);
}

/// The moment `fim` of this boot's clock on this machine's wall clock, whole seconds rounded up:
/// for the person at this machine only, never stored nor compared.
QString horarioDestaMaquina(std::int64_t fim)
{
    QDateTime quando = QDateTime::currentDateTime().addMSecs(fim - relogioDoBoot());
    if (const int ms = quando.time().msec(); ms > 0)
        quando = quando.addMSecs(1000 - ms);
    return core::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), core::FromQDateTime(quando));
}

/// "Se a reserva continuar sem mudança, ela será tida como abandonada a partir de <moment> (horário
/// desta máquina)."; `fim`: when, on this boot's clock, the claim counts as abandoned.
QString abandonadaAPartirDe(std::int64_t fim)
{
    return QString::fromUtf8("Se a reserva continuar sem mudança, ela será tida como abandonada a partir de ")
        + horarioDestaMaquina(fim) + QString::fromUtf8(" (horário desta máquina).");
}

/// The refusal; `fim`: when, on this boot's clock, the claim counts as abandoned if it stays as it is.
core::Error emUso(std::int64_t idApuracao, const Titular& t, std::int64_t fim)
{
    return core::Error((QString::fromUtf8("A apuração %1 está em uso por ").arg(idApuracao) + descricao(t)
                        + QString::fromUtf8("; aguarde o término e tente de novo. ") + abandonadaAPartirDe(fim))
                           .toStdString());
}

void ligarTitular(db::Query& q, const QString& usuario, const Processo& eu, core::TDateTime agora, const QString& acao)
{
    q.ParamByName(QStringLiteral("USUARIO")).setAsString(usuario);
    q.ParamByName(QStringLiteral("MAQUINA")).setAsString(eu.maquina);
    q.ParamByName(QStringLiteral("ID_MAQUINA")).setAsString(eu.idMaquina);
    q.ParamByName(QStringLiteral("ID_BOOT")).setAsString(eu.idBoot);
    q.ParamByName(QStringLiteral("NAMESPACE_PROCESSO")).setAsString(eu.namespacePid);
    q.ParamByName(QStringLiteral("PROCESSO")).setAsInteger(eu.numero);
    q.ParamByName(QStringLiteral("INICIO_PROCESSO")).setAsString(eu.inicio);
    q.ParamByName(QStringLiteral("AGORA")).setAsDateTime(agora);
    q.ParamByName(QStringLiteral("ACAO")).setAsString(acao);
}

/// A claim where there was none; false when another claimant wrote its row first.
bool inserir(db::Database& base, std::int64_t idApuracao, const QString& usuario, const Processo& eu,
             core::TDateTime agora, const QString& acao)
{
    db::Query q(&base);
    q.SQL().setText(QStringLiteral("INSERT INTO ") + tabela
                    + QStringLiteral(" (ID_REINF_APURACAO, USUARIO, MAQUINA, ID_MAQUINA, ID_BOOT, NAMESPACE_PROCESSO,"
                                     " PROCESSO, INICIO_PROCESSO, INICIO, RENOVACAO, RENOVACOES, ACAO)"
                                     " SELECT :ID_REINF_APURACAO, :USUARIO, :MAQUINA, :ID_MAQUINA, :ID_BOOT,"
                                     " :NAMESPACE_PROCESSO, :PROCESSO, :INICIO_PROCESSO, :AGORA, :AGORA, 0, :ACAO"
                                     " FROM dual"
                                     " WHERE NOT EXISTS (SELECT 1 FROM ")
                    + tabela + QStringLiteral(" r WHERE r.ID_REINF_APURACAO = :ID_REINF_APURACAO)"));
    q.ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(idApuracao);
    ligarTitular(q, usuario, eu, agora, acao);
    try {
        return q.ExecSQL() == 1;
    } catch (const db::EDatabaseError& e) {
        if (e.primaryCode() == restricaoViolada)
            return false;
        throw;
    }
}

/// Takes the claim over from `antigo`, only as long as the row still holds exactly that claim (its
/// count of renewals included); false when another claimant took it, or the holder renewed it, first.
bool tomar(db::Database& base, std::int64_t idApuracao, const Titular& antigo, const QString& usuario,
           const Processo& eu, core::TDateTime agora, const QString& acao)
{
    db::Query q(&base);
    q.SQL().setText(
        QStringLiteral("UPDATE ") + tabela
        + QStringLiteral(" SET USUARIO = :USUARIO, MAQUINA = :MAQUINA, ID_MAQUINA = :ID_MAQUINA,"
                         " ID_BOOT = :ID_BOOT, NAMESPACE_PROCESSO = :NAMESPACE_PROCESSO, PROCESSO = :PROCESSO,"
                         " INICIO_PROCESSO = :INICIO_PROCESSO, INICIO = :AGORA, RENOVACAO = :AGORA,"
                         " RENOVACOES = RENOVACOES + 1, ACAO = :ACAO"
                         " WHERE ID_REINF_APURACAO = :ID_REINF_APURACAO AND MAQUINA = :MAQUINA_ANTES"
                         " AND PROCESSO = :PROCESSO_ANTES AND INICIO = :INICIO_ANTES"
                         " AND RENOVACAO = :RENOVACAO_ANTES AND RENOVACOES = :RENOVACOES_ANTES"));
    q.ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(idApuracao);
    ligarTitular(q, usuario, eu, agora, acao);
    q.ParamByName(QStringLiteral("MAQUINA_ANTES")).setAsString(antigo.processo.maquina);
    q.ParamByName(QStringLiteral("PROCESSO_ANTES")).setAsInteger(antigo.processo.numero);
    q.ParamByName(QStringLiteral("INICIO_ANTES")).setAsDateTime(antigo.inicio);
    q.ParamByName(QStringLiteral("RENOVACAO_ANTES")).setAsDateTime(antigo.renovacao);
    q.ParamByName(QStringLiteral("RENOVACOES_ANTES")).setAsInteger(antigo.renovacoes);
    return q.ExecSQL() == 1;
}

/// Binds the claim's own values to the WHERE of an update or delete of its row.
void ligarPropria(db::Query& q, std::int64_t idApuracao, const ReservaAtiva& r)
{
    q.ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(idApuracao);
    q.ParamByName(QStringLiteral("MAQUINA")).setAsString(r.processo.maquina);
    q.ParamByName(QStringLiteral("ID_MAQUINA")).setAsString(r.processo.idMaquina);
    q.ParamByName(QStringLiteral("ID_BOOT")).setAsString(r.processo.idBoot);
    q.ParamByName(QStringLiteral("NAMESPACE_PROCESSO")).setAsString(r.processo.namespacePid);
    q.ParamByName(QStringLiteral("PROCESSO")).setAsInteger(r.processo.numero);
    q.ParamByName(QStringLiteral("INICIO")).setAsDateTime(r.inicio);
}

const QString ondePropria = QStringLiteral(" WHERE ID_REINF_APURACAO = :ID_REINF_APURACAO AND MAQUINA = :MAQUINA"
                                           " AND ID_MAQUINA = :ID_MAQUINA AND ID_BOOT = :ID_BOOT"
                                           " AND NAMESPACE_PROCESSO = :NAMESPACE_PROCESSO"
                                           " AND PROCESSO = :PROCESSO AND INICIO = :INICIO");

/// Removes the row of an ended claim; false when the database refused (locked past its wait).
bool remover(std::int64_t idApuracao, const ReservaAtiva& r)
{
    try {
        db::Query q(r.base);
        q.SQL().setText(QStringLiteral("DELETE FROM ") + tabela + ondePropria);
        ligarPropria(q, idApuracao, r);
        q.ExecSQL();
        return true;
    } catch (...) {
        return false;
    }
}

/// One renewal of the context's own claim; throws EReservaPerdida, naming the new holder, when
/// the row is no longer this claim.
void renovarAtiva(std::int64_t idApuracao, const ReservaAtiva& r)
{
    db::Query q(r.base);
    q.SQL().setText(QStringLiteral("UPDATE ") + tabela
                    + QStringLiteral(" SET RENOVACAO = sysdate, RENOVACOES = RENOVACOES + 1") + ondePropria);
    ligarPropria(q, idApuracao, r);
    if (q.ExecSQL() == 1)
        return;
    const std::optional<Titular> atual = titularAtual(*r.base, idApuracao);
    if (atual)
        throw EReservaPerdida((QString::fromUtf8("A apuração %1 passou a ser usada por ").arg(idApuracao)
                               + descricao(*atual) + QString::fromUtf8("; esta ação foi interrompida."))
                                  .toStdString());
    throw EReservaPerdida(
        QString::fromUtf8("A reserva da apuração %1 foi desfeita por outra sessão; esta ação foi interrompida.")
            .arg(idApuracao)
            .toStdString());
}

} // namespace

ReservaApuracao::ReservaApuracao(std::int64_t pIdApuracao, const QString& pAcao) : m_idApuracao(pIdApuracao)
{
    std::map<std::int64_t, ReservaAtiva>& reservas =
        shell::LibraryContext::instance().singleInstance<Reservas>().porApuracao;
    if (auto ativa = reservas.find(pIdApuracao); ativa != reservas.end()) {
        ++ativa->second.contagem;
        return;
    }
    Reservas& contexto = shell::LibraryContext::instance().singleInstance<Reservas>();
    // A release that failed is tried again before anything else: its row would hold the month.
    for (auto p = contexto.liberacoesPendentes.begin(); p != contexto.liberacoesPendentes.end();)
        p = remover(p->first, p->second) ? contexto.liberacoesPendentes.erase(p) : std::next(p);
    const std::chrono::milliseconds prazo = prazoDaReserva();
    db::Database& base = baseDeDados();
    const Processo eu = esteProcesso();
    const QString usuario = shell::UsuarioBanco();
    const bool tinhaTransacao = base.InTransaction();
    bool comitada = false;
    core::TDateTime agora;
    try {
        for (int tentativa = 1;; ++tentativa) {
            agora = shell::DataHoraServidor();
            const std::optional<Titular> atual = titularAtual(base, pIdApuracao);
            if (atual)
                if (const std::optional<std::int64_t> fim =
                        abandono(base, pIdApuracao, *atual, eu, prazo, contexto.observacoes))
                    throw emUso(pIdApuracao, *atual, *fim);
            if (tentativa > tentativas)
                throw core::Error(QString::fromUtf8("A apuração %1 está em uso por outra sessão; aguarde o término e "
                                                    "tente de novo.")
                                      .arg(pIdApuracao)
                                      .toStdString());
            // Other sessions must see the claim at once: the caller's work so far is committed
            // first, as before an exchange.
            if (tinhaTransacao && !comitada) {
                base.Commit();
                comitada = true;
            }
            if (atual ? tomar(base, pIdApuracao, *atual, usuario, eu, agora, pAcao)
                      : inserir(base, pIdApuracao, usuario, eu, agora, pAcao))
                break;
        }
    } catch (...) {
        if (comitada && !base.InTransaction())
            base.StartTransaction();
        throw;
    }
    contexto.observacoes.erase(pIdApuracao);
    esquecerVistas(base, pIdApuracao);
    contexto.liberacoesPendentes.erase(pIdApuracao);
    ReservaAtiva& nova = reservas[pIdApuracao];
    nova.contagem = 1;
    nova.base = &base;
    nova.processo = eu;
    nova.inicio = agora;
    nova.prazo = prazo;
    nova.reabrirTransacao = tinhaTransacao;
    nova.umaEspera = std::make_shared<db::OneWaitForWriteLock>(base.Handle());
}

ReservaApuracao::~ReservaApuracao()
{
    if (!m_terminada)
        terminar();
}

QString ReservaApuracao::liberar() noexcept
{
    if (m_terminada)
        return {};
    return terminar();
}

QString ReservaApuracao::terminar() noexcept
{
    m_terminada = true;
    std::map<std::int64_t, ReservaAtiva>* reservas = reservasDoContexto();
    if (!reservas)
        return {};
    const auto ativa = reservas->find(m_idApuracao);
    if (ativa == reservas->end() || --ativa->second.contagem > 0)
        return {};
    ReservaAtiva r = std::move(ativa->second);
    reservas->erase(ativa);
    // After a write of the action refused for the lock, only what is left of its short wait.
    const bool removida = remover(m_idApuracao, r);
    r.umaEspera.reset();
    QString reservada;
    if (!removida) {
        // Nobody renews the row any more: others count it as abandoned a lease after they first
        // see it so (from now on), and this context's next claim removes it.
        reservada = QString::fromUtf8("A apuração %1 continua reservada por esta sessão: a reserva não pôde ser "
                                      "desfeita, e a próxima ação desta sessão a desfaz. ")
                        .arg(m_idApuracao)
            + abandonadaAPartirDe(abandonoDesde(relogioDoBoot(), r.prazo));
        shell::LibraryContext::current()->singleInstance<Reservas>().liberacoesPendentes[m_idApuracao] = r;
    }
    try {
        if (r.reabrirTransacao && !r.base->InTransaction())
            r.base->StartTransaction();
    } catch (...) {
        // the caller's commit or rollback then has nothing to act on
    }
    return reservada;
}

void ReservaApuracao::renovar(std::int64_t pIdApuracao)
{
    std::map<std::int64_t, ReservaAtiva>* reservas = reservasDoContexto();
    if (!reservas)
        return;
    const auto ativa = reservas->find(pIdApuracao);
    if (ativa == reservas->end())
        return;
    renovarAtiva(pIdApuracao, ativa->second);
}

void ReservaApuracao::gravarComReserva(std::int64_t pIdApuracao, const std::function<void()>& gravar)
{
    std::map<std::int64_t, ReservaAtiva>* reservas = reservasDoContexto();
    const ReservaAtiva* ativa = nullptr;
    if (reservas)
        if (const auto r = reservas->find(pIdApuracao); r != reservas->end())
            ativa = &r->second;
    if (!ativa) {
        gravar();
        return;
    }
    emTransacaoPropria(*ativa->base, [&] {
        // The renewal first: it takes the write lock, so no take-over can come between the check
        // and what is recorded with it.
        renovarAtiva(pIdApuracao, *ativa);
        gravar();
    });
}

} // namespace reinf
