// The claim of an apportionment: one row per apportionment being exchanged, written outside the
// caller's transaction, taken over only from a holder that is gone.
#include "reinf/apportionment/ReservaApuracao.h"

#include <cerrno>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include <signal.h>
#include <unistd.h>

#include <QSysInfo>

#include "platform/core/Errors.h"
#include "platform/core/Format.h"
#include "platform/core/TDateTime.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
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
    QString acao;
};

/// A claim held by this library context.
struct ReservaAtiva {
    int contagem = 0;
    db::Database* base = nullptr;
    Processo processo;
    core::TDateTime inicio;
    /// The caller had a transaction when the claim was written: it gets a new one at the end.
    bool reabrirTransacao = false;
};

/// The claims of one library context, by apportionment.
struct Reservas {
    std::map<std::int64_t, ReservaAtiva> porApuracao;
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

Processo esteProcesso()
{
    Processo p;
    p.maquina = QSysInfo::machineHostName();
    if (p.maquina.isEmpty())
        p.maquina = QStringLiteral("(sem nome)");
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

bool mesmaMaquina(const Processo& a, const Processo& b)
{
    return a.maquina.compare(b.maquina, Qt::CaseInsensitive) == 0;
}

/// Whether this process may take over the claim `titular` holds.
bool podeTomar(const Titular& titular, const Processo& eu, core::TDateTime agora, double prazoDias)
{
    if (mesmaMaquina(titular.processo, eu)) {
        // This process's number: a row of its own left behind (no claim of it is active here, or
        // it would be counted), or of a process gone whose number this one got.
        if (titular.processo.numero == eu.numero)
            return true;
        switch (vidaNestaMaquina(titular.processo)) {
        case Vida::Terminado: return true;
        case Vida::Vivo: return false;
        case Vida::Incerto: break;
        }
    }
    return titular.renovacao.value < (agora - prazoDias).value;
}

double prazoDias()
{
    const int minutos = shell::LibraryContext::instance().settings().reinfReservaMinutos;
    return (minutos > 0 ? minutos : 10) / (24.0 * 60.0);
}

db::Database& baseDeDados()
{
    return shell::LibraryContext::instance().session().database(QStringLiteral("data_base"));
}

const QString tabela = QStringLiteral("KAVRO_FIS.REINF_APURACAO_RESERVA");

std::optional<Titular> titularAtual(db::Database& base, std::int64_t idApuracao)
{
    db::Query q(&base);
    q.SQL().setText(QStringLiteral("SELECT USUARIO, MAQUINA, PROCESSO, INICIO_PROCESSO, INICIO, RENOVACAO, ACAO FROM ")
                    + tabela + QStringLiteral(" WHERE ID_REINF_APURACAO = :ID_REINF_APURACAO"));
    q.ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(idApuracao);
    q.Open();
    if (q.IsEmpty())
        return std::nullopt;
    Titular t;
    t.usuario = q.FieldByName(QStringLiteral("USUARIO")).AsString();
    t.processo.maquina = q.FieldByName(QStringLiteral("MAQUINA")).AsString();
    t.processo.numero = q.FieldByName(QStringLiteral("PROCESSO")).AsLargeInt();
    t.processo.inicio = q.FieldByName(QStringLiteral("INICIO_PROCESSO")).AsString();
    t.inicio = q.FieldByName(QStringLiteral("INICIO")).AsDateTime();
    t.renovacao = q.FieldByName(QStringLiteral("RENOVACAO")).AsDateTime();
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

core::Error emUso(std::int64_t idApuracao, const Titular& t)
{
    return core::Error((QString::fromUtf8("A apuração %1 está em uso por ").arg(idApuracao) + descricao(t)
                        + QStringLiteral("; aguarde o término e tente de novo."))
                           .toStdString());
}

void ligarTitular(db::Query& q, const QString& usuario, const Processo& eu, core::TDateTime agora, const QString& acao)
{
    q.ParamByName(QStringLiteral("USUARIO")).setAsString(usuario);
    q.ParamByName(QStringLiteral("MAQUINA")).setAsString(eu.maquina);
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
                    + QStringLiteral(" (ID_REINF_APURACAO, USUARIO, MAQUINA, PROCESSO, INICIO_PROCESSO, INICIO,"
                                     " RENOVACAO, ACAO)"
                                     " SELECT :ID_REINF_APURACAO, :USUARIO, :MAQUINA, :PROCESSO, :INICIO_PROCESSO,"
                                     " :AGORA, :AGORA, :ACAO FROM dual WHERE NOT EXISTS (SELECT 1 FROM ")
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

/// Takes the claim over from `antigo`, only as long as the row still holds exactly that claim;
/// false when another claimant took it, or the holder renewed it, first.
bool tomar(db::Database& base, std::int64_t idApuracao, const Titular& antigo, const QString& usuario,
           const Processo& eu, core::TDateTime agora, const QString& acao)
{
    db::Query q(&base);
    q.SQL().setText(QStringLiteral("UPDATE ") + tabela
                    + QStringLiteral(" SET USUARIO = :USUARIO, MAQUINA = :MAQUINA, PROCESSO = :PROCESSO,"
                                     " INICIO_PROCESSO = :INICIO_PROCESSO, INICIO = :AGORA, RENOVACAO = :AGORA,"
                                     " ACAO = :ACAO"
                                     " WHERE ID_REINF_APURACAO = :ID_REINF_APURACAO AND MAQUINA = :MAQUINA_ANTES"
                                     " AND PROCESSO = :PROCESSO_ANTES AND INICIO = :INICIO_ANTES"
                                     " AND RENOVACAO = :RENOVACAO_ANTES"));
    q.ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(idApuracao);
    ligarTitular(q, usuario, eu, agora, acao);
    q.ParamByName(QStringLiteral("MAQUINA_ANTES")).setAsString(antigo.processo.maquina);
    q.ParamByName(QStringLiteral("PROCESSO_ANTES")).setAsInteger(antigo.processo.numero);
    q.ParamByName(QStringLiteral("INICIO_ANTES")).setAsDateTime(antigo.inicio);
    q.ParamByName(QStringLiteral("RENOVACAO_ANTES")).setAsDateTime(antigo.renovacao);
    return q.ExecSQL() == 1;
}

/// Binds the claim's own values to the WHERE of an update or delete of its row.
void ligarPropria(db::Query& q, std::int64_t idApuracao, const ReservaAtiva& r)
{
    q.ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(idApuracao);
    q.ParamByName(QStringLiteral("MAQUINA")).setAsString(r.processo.maquina);
    q.ParamByName(QStringLiteral("PROCESSO")).setAsInteger(r.processo.numero);
    q.ParamByName(QStringLiteral("INICIO")).setAsDateTime(r.inicio);
}

const QString ondePropria = QStringLiteral(" WHERE ID_REINF_APURACAO = :ID_REINF_APURACAO AND MAQUINA = :MAQUINA"
                                           " AND PROCESSO = :PROCESSO AND INICIO = :INICIO");

} // namespace

ReservaApuracao::ReservaApuracao(std::int64_t pIdApuracao, const QString& pAcao) : m_idApuracao(pIdApuracao)
{
    std::map<std::int64_t, ReservaAtiva>& reservas =
        shell::LibraryContext::instance().singleInstance<Reservas>().porApuracao;
    if (auto ativa = reservas.find(pIdApuracao); ativa != reservas.end()) {
        ++ativa->second.contagem;
        return;
    }
    db::Database& base = baseDeDados();
    const Processo eu = esteProcesso();
    const double prazo = prazoDias();
    const QString usuario = shell::UsuarioBanco();
    const bool tinhaTransacao = base.InTransaction();
    bool comitada = false;
    core::TDateTime agora;
    try {
        for (int tentativa = 1;; ++tentativa) {
            agora = shell::DataHoraServidor();
            const std::optional<Titular> atual = titularAtual(base, pIdApuracao);
            if (atual && !podeTomar(*atual, eu, agora, prazo))
                throw emUso(pIdApuracao, *atual);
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
    ReservaAtiva& nova = reservas[pIdApuracao];
    nova.contagem = 1;
    nova.base = &base;
    nova.processo = eu;
    nova.inicio = agora;
    nova.reabrirTransacao = tinhaTransacao;
}

ReservaApuracao::~ReservaApuracao()
{
    std::map<std::int64_t, ReservaAtiva>* reservas = reservasDoContexto();
    if (!reservas)
        return;
    const auto ativa = reservas->find(m_idApuracao);
    if (ativa == reservas->end() || --ativa->second.contagem > 0)
        return;
    const ReservaAtiva r = ativa->second;
    reservas->erase(ativa);
    try {
        db::Query q(r.base);
        q.SQL().setText(QStringLiteral("DELETE FROM ") + tabela + ondePropria);
        ligarPropria(q, m_idApuracao, r);
        q.ExecSQL();
    } catch (...) {
        // The row stays: this process's next claim takes it over, other sessions once it is gone.
    }
    try {
        if (r.reabrirTransacao && !r.base->InTransaction())
            r.base->StartTransaction();
    } catch (...) {
        // the caller's commit or rollback then has nothing to act on
    }
}

void ReservaApuracao::renovar(std::int64_t pIdApuracao)
{
    std::map<std::int64_t, ReservaAtiva>* reservas = reservasDoContexto();
    if (!reservas)
        return;
    const auto ativa = reservas->find(pIdApuracao);
    if (ativa == reservas->end())
        return;
    db::Query q(ativa->second.base);
    q.SQL().setText(QStringLiteral("UPDATE ") + tabela + QStringLiteral(" SET RENOVACAO = sysdate") + ondePropria);
    ligarPropria(q, pIdApuracao, ativa->second);
    if (q.ExecSQL() == 1)
        return;
    const std::optional<Titular> atual = titularAtual(*ativa->second.base, pIdApuracao);
    if (atual)
        throw core::Error((QString::fromUtf8("A apuração %1 passou a ser usada por ").arg(pIdApuracao)
                           + descricao(*atual) + QString::fromUtf8("; esta ação foi interrompida."))
                              .toStdString());
    throw core::Error(
        QString::fromUtf8("A reserva da apuração %1 foi desfeita por outra sessão; esta ação foi interrompida.")
            .arg(pIdApuracao)
            .toStdString());
}

} // namespace reinf
