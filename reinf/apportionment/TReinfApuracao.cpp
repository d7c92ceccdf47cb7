// The apportionment engine: the order of a whole send, the closing waits and the wrapping of its
// failures.
#include "reinf/apportionment/TReinfApuracao.h"

#include <thread>

#include <QStringList>

#include "platform/core/Errors.h"
#include "platform/db/Query.h"
#include "reinf/apportionment/EventoApuracao.h"
#include "reinf/apportionment/ReservaApuracao.h"
#include "reinf/apportionment/TEvento1000.h"
#include "reinf/apportionment/TEvento1050.h"
#include "reinf/apportionment/TEvento1070.h"
#include "reinf/apportionment/TEvento2010.h"
#include "reinf/apportionment/TEvento2050.h"
#include "reinf/apportionment/TEvento2055.h"
#include "reinf/apportionment/TEvento2060.h"
#include "reinf/apportionment/TEvento2098.h"
#include "reinf/apportionment/TEvento2099.h"
#include "reinf/apportionment/TEvento4010.h"
#include "reinf/apportionment/TEvento4020.h"
#include "reinf/apportionment/TEvento4040.h"
#include "reinf/apportionment/TEvento4080.h"
#include "reinf/apportionment/TEvento4099.h"
#include "reinf/apportionment/TEvento9000.h"
#include "reinf/apportionment/TGenericReinf.h"
#include "reinf/apportionment/TTransmissor.h"
#include "shell/ErroComAviso.h"

namespace reinf {

namespace {

// Used once for each closing in enviarApuracao, so a whole send sleeps at most twice, 6 seconds in
// all.
constexpr std::chrono::milliseconds esperaFechamento{3000};

// An R-4099 row whose stored document is a reopening.
const QString reabertura4099 = TEvento4099::condicaoDocumento(QStringLiteral("e"), 1);
// Both fragments are built for the alias "e", so they fit only in queries that name REINF_EVENTO
// "e", as those below do.
const QString semResposta = TGenericReinf::condicaoSemResposta(QStringLiteral("e"));

// The two series differ in how a reopening is told from a closing: the first has a type of its own
// for each (R2098, R2099), the second stores both as R4099 and only the document of the row
// separates them.
enum class Serie { s2000, s4000 };

/// The closings of a series as the authority holds them: an authorized closing no exclusion names.
QString fechamentos(Serie serie)
{
    // The parentheses round the choice are needed: "+" binds tighter than "?:", so without them
    // the state and exclusion tests would be added to the R4099 branch alone and every R2099 row
    // would count as a closing. An exclusion that is still pending or refused leaves the closing
    // standing, since only an R9000 in state "A" removes it.
    return (serie == Serie::s2000
                ? QStringLiteral("e.tipo_evento = 'R2099'")
                : QStringLiteral("e.tipo_evento = 'R4099' AND NOT (") + reabertura4099 + QStringLiteral(")"))
        + QStringLiteral(" AND e.situacao_rfb = 'A' AND NOT EXISTS (SELECT 1 FROM KAVRO_FIS.REINF_EVENTO x"
                         " WHERE x.id_reinf_evento_referencia = e.id_reinf_evento AND x.tipo_evento = 'R9000'"
                         " AND x.situacao_rfb = 'A')");
}

/// The reopening rows of a series (for R-4099, those not authorized as closings).
QString reaberturas(Serie serie)
{
    // The R4099 branch is wider than the reopening test: it drops only the authorized closings, so
    // a row that has no document yet can still be described by comoEstaAReabertura.
    return serie == Serie::s2000 ? QStringLiteral("e.tipo_evento = 'R2098'")
                                 : QStringLiteral("e.tipo_evento = 'R4099' AND NOT (e.situacao_rfb = 'A' AND NOT (")
            + reabertura4099 + QStringLiteral("))");
}

// Returns the highest identifier among the rows of the apportionment that meet the condition, 0
// when none does. The condition is joined as text after an AND, so one with an OR at its top level
// must come in parentheses, or it would reach rows of other apportionments.
std::int64_t maiorId(std::int64_t idApuracao, const QString& condicao)
{
    auto q = apuracao::consulta(QStringLiteral("SELECT MAX(e.id_reinf_evento) id FROM KAVRO_FIS.REINF_EVENTO e"
                                               " WHERE e.id_reinf_apuracao = :ID_REINF_APURACAO AND ")
                                + condicao);
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(idApuracao);
    q->Open();
    const db::Field& id = q->FieldByName(QStringLiteral("id"));
    // MAX without a GROUP BY gives one row even when nothing matches, with a null value; the null
    // test is therefore what turns "no such row" into 0.
    return q->IsEmpty() || id.IsNull() ? 0 : id.AsLargeInt();
}

/// Whether the series stands reopened at the authority: its latest authorized reopening comes
/// after its latest authorized closing, or it was never closed.
bool serieReaberta(std::int64_t idApuracao, Serie serie)
{
    // Identifiers come from a sequence, so the higher one is taken as the later event. With a
    // closing 120 and an authorized reopening 135 the series is open; a new authorized closing 150
    // makes it closed again, because 135 > 150 fails.
    const std::int64_t fechamento = maiorId(idApuracao, fechamentos(serie));
    // A series without a standing closing counts as reopened, so reabrirReinf sends nothing for it
    // and does not report it as missing.
    if (fechamento == 0)
        return true;
    const QString reaberturaAutorizada = serie == Serie::s2000
        ? QStringLiteral("e.tipo_evento = 'R2098' AND e.situacao_rfb = 'A'")
        : QStringLiteral("e.tipo_evento = 'R4099' AND e.situacao_rfb = 'A' AND ") + reabertura4099;
    return maiorId(idApuracao, reaberturaAutorizada) > fechamento;
}

/// A reopening row and how it stands at the authority.
struct Reabertura {
    // The type as stored, such as "R2098", without the hyphen that descricao puts in.
    QString tipo;
    std::int64_t id = 0;
    QString situacao;
    QString protocolo;
    QString mensagem;
    // Whether the row has a stored document to send.
    bool enviada = false;
    // Whether a protocol or a returned document is stored; either one counts as an answer.
    bool respondida = false;

    // The order of the tests matters: states "P" and "A" are settled first, then a row without
    // document, then one without answer. What is left was answered without being authorized or
    // pending, and is told as a refusal with the stored message.
    QString descricao() const
    {
        // Type "R2098" with identifier 57 gives "R-2098 (registro 57): ".
        const QString cabeca =
            QStringLiteral("%1 (registro %2): ").arg(tipo.left(1) + QStringLiteral("-") + tipo.mid(1)).arg(id);
        if (situacao == QLatin1String("P"))
            return cabeca + QString::fromUtf8("aguardando o processamento da Receita (protocolo %1)").arg(protocolo);
        if (situacao == QLatin1String("A"))
            return cabeca + QStringLiteral("autorizado");
        if (!enviada)
            return cabeca + QString::fromUtf8("não enviado");
        if (!respondida)
            return cabeca + QString::fromUtf8("enviado, sem resposta registrada da Receita");
        return cabeca + QString::fromUtf8("recusado pela Receita: ") + mensagem;
    }
};

// Reads the current row only and does not move the query. The query must be open on a row and
// carry the columns of colunasReabertura, including the two computed flags.
Reabertura lerReabertura(db::Query& q)
{
    Reabertura r;
    r.tipo = q.FieldByName(QStringLiteral("tipo_evento")).AsString();
    r.id = q.FieldByName(QStringLiteral("id_reinf_evento")).AsLargeInt();
    r.situacao = q.FieldByName(QStringLiteral("situacao_rfb")).AsString();
    r.protocolo = q.FieldByName(QStringLiteral("numero_protocolo")).AsString();
    r.mensagem = q.FieldByName(QStringLiteral("mensagem")).AsString();
    r.enviada = q.FieldByName(QStringLiteral("enviada")).AsInteger() == 1;
    r.respondida = q.FieldByName(QStringLiteral("respondida")).AsInteger() == 1;
    return r;
}

// Ends in "AND", so each user has to append a condition and bind ID_REINF_APURACAO. The flags are
// computed in the database, which spares fetching the XML columns just to see whether they are
// filled.
const QString colunasReabertura =
    QStringLiteral("SELECT e.tipo_evento, e.id_reinf_evento, e.situacao_rfb, e.numero_protocolo, e.mensagem,"
                   " CASE WHEN e.xml_envio IS NULL THEN 0 ELSE 1 END enviada,"
                   " CASE WHEN e.numero_protocolo IS NULL AND e.xml_retorno IS NULL THEN 0 ELSE 1 END respondida"
                   " FROM KAVRO_FIS.REINF_EVENTO e WHERE e.id_reinf_apuracao = :ID_REINF_APURACAO AND ");

/// The reopening rows still waiting for the authority: processing, or posted with no answer.
std::vector<Reabertura> reaberturasPendentes(std::int64_t idApuracao)
{
    // The OR pairs are each in parentheses so that the apportionment filter applies to both sides.
    // An R4099 row is taken only when its stored document is a reopening; a pending closing of
    // that type is left out.
    auto q = apuracao::consulta(
        colunasReabertura + QStringLiteral("(e.tipo_evento = 'R2098' OR (e.tipo_evento = 'R4099' AND ") + reabertura4099
        + QStringLiteral(")) AND (e.situacao_rfb = 'P' OR (e.situacao_rfb = 'NE' AND ") + semResposta
        + QStringLiteral(")) ORDER BY e.id_reinf_evento"));
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(idApuracao);
    // The rows are copied out and the query ends with this function, so callers can transmit,
    // which changes these same rows, without a cursor open over them.
    std::vector<Reabertura> linhas;
    q->Open();
    for (; !q->Eof(); q->Next())
        linhas.push_back(lerReabertura(*q));
    return linhas;
}

/// How the reopening of a series that is not reopened stands: its latest row after the closing.
QString comoEstaAReabertura(std::int64_t idApuracao, Serie serie)
{
    const QString nome = serie == Serie::s2000 ? QStringLiteral("R-2098") : QStringLiteral("R-4099");
    // Descending order puts the latest attempt first and only that row is read. With a closing 120
    // and reopening rows 110, 130 and 140, row 140 is the one described; 110 belongs to the time
    // before the closing.
    auto q =
        apuracao::consulta(colunasReabertura + reaberturas(serie)
                           + QStringLiteral(" AND e.id_reinf_evento > :FECHAMENTO ORDER BY e.id_reinf_evento DESC"));
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(idApuracao);
    // Without a standing closing this binds 0, which lets every reopening row through.
    q->ParamByName(QStringLiteral("FECHAMENTO")).setAsInteger(maiorId(idApuracao, fechamentos(serie)));
    q->Open();
    if (q->IsEmpty())
        return nome + QString::fromUtf8(": nenhuma reabertura enviada");
    return lerReabertura(*q).descricao();
}

/// Asks every reopening row still waiting for the authority again, or posts it again when its
/// answer never came.
void resolverReaberturas(const std::vector<Reabertura>& pendentes)
{
    // The results of the calls are not looked at here: both callers read the rows again afterwards
    // to see what came of them.
    TTransmissor& transmissor = TTransmissor::getInstance();
    for (const Reabertura& r : pendentes) {
        // Whatever is not "P" is posted again, so the list must come from reaberturasPendentes,
        // where the only other rows are those in "NE" that went out and got no answer.
        if (r.situacao == QLatin1String("P")) {
            // Without protocol it waits on what the authority holds: the receipt query asks.
            transmissor.consultar(r.id, r.protocolo);
            continue;
        }
        // Posted, its answer lost: the stored document goes again, as it was.
        transmissor.limparTransmissor();
        transmissor.enviarEvento(r.id);
    }
}

} // namespace

// Each event object is bound to the same apportionment for the whole life of the engine, and so
// keeps what its last action left in it; see reiniciarStatus.
TReinfApuracao::TReinfApuracao(std::int64_t pIdAPuracao)
    : FIdApuracaoReinf(pIdAPuracao), m_espera([](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }),
      FEvento1000(std::make_unique<TEvento1000>(pIdAPuracao)), FEvento1050(std::make_unique<TEvento1050>(pIdAPuracao)),
      FEvento1070(std::make_unique<TEvento1070>(pIdAPuracao)), FEvento2010(std::make_unique<TEvento2010>(pIdAPuracao)),
      FEvento2050(std::make_unique<TEvento2050>(pIdAPuracao)), FEvento2055(std::make_unique<TEvento2055>(pIdAPuracao)),
      FEvento2060(std::make_unique<TEvento2060>(pIdAPuracao)), FEvento2098(std::make_unique<TEvento2098>(pIdAPuracao)),
      FEvento2099(std::make_unique<TEvento2099>(pIdAPuracao)), FEvento4010(std::make_unique<TEvento4010>(pIdAPuracao)),
      FEvento4020(std::make_unique<TEvento4020>(pIdAPuracao)), FEvento4040(std::make_unique<TEvento4040>(pIdAPuracao)),
      FEvento4080(std::make_unique<TEvento4080>(pIdAPuracao)), FEvento4099(std::make_unique<TEvento4099>(pIdAPuracao)),
      FEvento9000(std::make_unique<TEvento9000>(pIdAPuracao))
{
}

// Defaulted here and not in the header because the event classes are only declared there, and
// unique_ptr needs the complete types to delete them.
TReinfApuracao::~TReinfApuracao() = default;

// ---- computations ------------------------------------------------------------------------------------

void TReinfApuracao::gerarDadosContribuinteReinf() { FEvento1000->apurarEvento(); }
void TReinfApuracao::gerarEntidadesLigadas() { FEvento1050->apurarEvento(); }
void TReinfApuracao::gerarProcessosJudiciais() { FEvento1070->apurarEvento(); }
void TReinfApuracao::gerarServicosTomados() { FEvento2010->apurarEvento(); }
void TReinfApuracao::gerarComercializacaoProducao() { FEvento2050->apurarEvento(); }
void TReinfApuracao::gerarAquisicaoProducaoRural() { FEvento2055->apurarEvento(); }
void TReinfApuracao::gerarCPRB() { FEvento2060->apurarEvento(); }
// The classes for R-4010 to R-4080 spell these methods ApurarEvento and Enviar; the others,
// TEvento4099 included, start them in lower case.
void TReinfApuracao::GerarPagamentosCreditosPessoaFisica() { FEvento4010->ApurarEvento(); }
void TReinfApuracao::GerarPagamentosCreditosPessoaJuridica() { FEvento4020->ApurarEvento(); }
void TReinfApuracao::GerarPagamentosCreditosNaoIdentificados() { FEvento4040->ApurarEvento(); }
void TReinfApuracao::GerarRetencaRecebimento() { FEvento4080->ApurarEvento(); }
void TReinfApuracao::gerarFechamento() { FEvento2099->apurarEvento(); }
void TReinfApuracao::gerarFechamento4099() { FEvento4099->apurarEvento(); }
void TReinfApuracao::reabrirApuracao() { apuracao::executarPacote("REABRIRAPURACAO", FIdApuracaoReinf); }

// ---- actions -------------------------------------------------------------------------------------------

void TReinfApuracao::configurar() { TTransmissor::getInstance().configurarTransmissor(FIdApuracaoReinf); }

// The closing and reopening objects outlive a single action, so a status or protocol from an
// earlier one would still be there. enviarApuracao and reabrirReinf therefore call this before
// anything that can set a new one.
void TReinfApuracao::reiniciarStatus()
{
    FEvento2098->reiniciarStatus();
    FEvento2099->reiniciarStatus();
    FEvento4099->reiniciarStatus();
}

// Works for any class with Status, NumeroProtocolo, IdEvento and consultar; used for TEvento2099
// and TEvento4099.
template <class TFechamento> void TReinfApuracao::esperarEConsultar(TFechamento& fechamento)
{
    // Returns without sleeping unless there is something to ask about. The test on IdEvento also
    // guards the dereference below.
    if (fechamento.Status() != 2 || fechamento.NumeroProtocolo().isEmpty() || !fechamento.IdEvento())
        return;
    m_espera(esperaFechamento);
    // One query and no loop: a row still in "P" after it is picked up by consultarPendentes in the
    // next send.
    fechamento.consultar(*fechamento.IdEvento(), fechamento.NumeroProtocolo());
}

void TReinfApuracao::enviarApuracao()
{
    // Stands outside the try for two reasons: the handler needs it to release the claim, and a
    // refused claim reaches the caller without the "Erro ao Tentar Transmitir. " prefix.
    ReservaApuracao reserva(FIdApuracaoReinf, QStringLiteral("Enviar Eventos"));
    reiniciarStatus();
    try {
        configurar();
        // A kind the layout has no schema for, or a company's R-4040 it cannot take, would stop
        // the send half-way: refused before anything goes.
        TTransmissor::getInstance().verificarSchemas(FIdApuracaoReinf);
        FEvento4040->verificarLeiaute();
        // Runs after the checks and before the first new event, so the exclusions and sends below
        // start from the states the authority has given by now.
        consultarPendentes();
        FEvento9000->enviar();
        FEvento1000->enviar();
        FEvento1050->enviar();
        FEvento1070->enviar();
        FEvento2010->enviar();
        FEvento2050->enviar();
        FEvento2055->enviar();
        FEvento2060->enviar();
        FEvento4010->Enviar();
        FEvento4020->Enviar();
        FEvento4040->Enviar();
        FEvento4080->Enviar();
        // The wait and query for R-2099 finish before the R-4099 is tried.
        if (FEvento2099->enviar())
            esperarEConsultar(*FEvento2099);
        // The argument 0 sends the R-4099 as a closing; reabrirReinf passes 1 to send it as a
        // reopening.
        if (FEvento4099->enviar(0))
            esperarEConsultar(*FEvento4099);
    } catch (const std::exception& erro) {
        // Built before the claim is released, so the cause is already copied into the new error
        // when liberar runs. A cause "X" becomes "Erro ao Tentar Transmitir. X".
        const core::Error falha(std::string("Erro ao Tentar Transmitir. ") + erro.what());
        // Released before the failure is said: a claim the lock keeps says so after it.
        if (const QString reservada = reserva.liberar(); !reservada.isEmpty())
            throw shell::ErroComAviso(falha, reservada.toStdString());
        throw falha;
    }
}

void TReinfApuracao::consultarRegistro(std::int64_t pIdEvento, const QString& pNumeroProtocolo)
{
    const ReservaApuracao reserva(FIdApuracaoReinf, QStringLiteral("Consultar"));
    configurar();
    consultarUm(pIdEvento, pNumeroProtocolo);
}

void TReinfApuracao::consultarPendentes()
{
    // The flag is worked out in SQL because the type R4099 alone does not say whether the row
    // closes or reopens.
    auto q = apuracao::consulta(QStringLiteral("SELECT e.id_reinf_evento, e.tipo_evento, e.numero_protocolo,"
                                               " CASE WHEN e.tipo_evento = 'R4099' AND ")
                                + reabertura4099
                                + QStringLiteral(" THEN 1 ELSE 0 END reabertura FROM KAVRO_FIS.REINF_EVENTO e"
                                                 " WHERE e.id_reinf_apuracao = :ID_REINF_APURACAO"
                                                 "   AND e.situacao_rfb = 'P' ORDER BY e.id_reinf_evento"));
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(FIdApuracaoReinf);
    struct Pendente {
        std::int64_t id;
        QString tipo;
        QString protocolo;
        bool reabertura;
    };
    std::vector<Pendente> linhas;
    q->Open();
    for (; !q->Eof(); q->Next())
        linhas.push_back({q->FieldByName(QStringLiteral("id_reinf_evento")).AsLargeInt(),
                          q->FieldByName(QStringLiteral("tipo_evento")).AsString(),
                          q->FieldByName(QStringLiteral("numero_protocolo")).AsString(),
                          q->FieldByName(QStringLiteral("reabertura")).AsInteger() == 1});
    // Closes the query before the loop, whose calls update the rows it was reading.
    q.reset();
    // Closings too: their outcome is this action's, as if they had been sent in it.
    for (const Pendente& p : linhas) {
        // Closings go through their own objects so that these hold the outcome; an R4099 reopening
        // goes the general way, so its outcome is not taken for that of a closing.
        if (p.tipo == QLatin1String("R2099"))
            FEvento2099->consultar(p.id, p.protocolo);
        else if (p.tipo == QLatin1String("R4099") && !p.reabertura)
            FEvento4099->consultar(p.id, p.protocolo);
        else
            consultarUm(p.id, p.protocolo);
    }
}

void TReinfApuracao::consultarUm(std::int64_t pIdEvento, const QString& pNumeroProtocolo)
{
    const int resultado = TTransmissor::getInstance().consultar(pIdEvento, pNumeroProtocolo);
    // A contributor event authorized by a later query: its validity is the authorized one now.
    if (resultado != 0)
        return;
    // The caller gives only an identifier, so the type is read from the row. The filter on the
    // apportionment keeps a row of another one from changing the validity through this engine's
    // R-1000 object.
    auto q = apuracao::consulta(QStringLiteral("SELECT tipo_evento FROM KAVRO_FIS.REINF_EVENTO"
                                               " WHERE id_reinf_evento = :ID_REINF_EVENTO"
                                               "   AND id_reinf_apuracao = :ID_REINF_APURACAO"));
    q->ParamByName(QStringLiteral("ID_REINF_EVENTO")).setAsInteger(pIdEvento);
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(FIdApuracaoReinf);
    q->Open();
    if (!q->IsEmpty() && q->FieldByName(QStringLiteral("tipo_evento")).AsString() == QLatin1String("R1000"))
        FEvento1000->gravarValidadeAutorizada();
}

// Asks through the R-2099 object and not through consultarUm, so that Evento2099() shows the
// outcome to its readers.
void TReinfApuracao::consultarFechamento(std::int64_t pIdEvento, const QString& pNumeroProtocolo)
{
    const ReservaApuracao reserva(FIdApuracaoReinf, QStringLiteral("Consultar"));
    configurar();
    FEvento2099->consultar(pIdEvento, pNumeroProtocolo);
}

void TReinfApuracao::consultarFechamento4099(std::int64_t pIdEvento, const QString& pNumeroProtocolo)
{
    const ReservaApuracao reserva(FIdApuracaoReinf, QStringLiteral("Consultar"));
    configurar();
    FEvento4099->consultar(pIdEvento, pNumeroProtocolo);
}

void TReinfApuracao::reabrirReinf()
{
    const ReservaApuracao reserva(FIdApuracaoReinf, QStringLiteral("Reabrir"));
    reiniciarStatus();
    configurar();
    // Has to come before the tests below: a reopening authorized by this step makes serieReaberta
    // true, and no second one is computed for that series.
    resolverReaberturas(reaberturasPendentes(FIdApuracaoReinf));
    // Each series is decided by itself, so calling again after a partial success leaves the series
    // already reopened alone.
    if (!serieReaberta(FIdApuracaoReinf, Serie::s2000)) {
        FEvento2098->apurarEvento();
        FEvento2098->enviar();
    }
    if (!serieReaberta(FIdApuracaoReinf, Serie::s4000)) {
        FEvento4099->apurarEvento();
        FEvento4099->enviar(1);
    }
    // Success is judged from the stored rows and not from what enviar returned, which also covers
    // the reopenings settled by the queries above. If only the second series is still closed, the
    // message has one line, for R-4099.
    QStringList faltam;
    for (const Serie serie : {Serie::s2000, Serie::s4000})
        if (!serieReaberta(FIdApuracaoReinf, serie))
            faltam << comoEstaAReabertura(FIdApuracaoReinf, serie);
    if (!faltam.isEmpty())
        throw core::Error((QString::fromUtf8("A reabertura na Receita não foi concluída, e a apuração continua como "
                                             "estava:\r")
                           + faltam.join(QLatin1Char('\r'))
                           + QString::fromUtf8("\rClique em \"Reabrir\" outra vez: a reabertura pendente é consultada "
                                               "na Receita e concluída."))
                              .toStdString());
}

void TReinfApuracao::verificarReaberturas()
{
    const ReservaApuracao reserva(FIdApuracaoReinf, QStringLiteral("Fechar"));
    // Read before the transmitter is configured, so a closing with no reopening pending needs no
    // contact with the authority.
    const std::vector<Reabertura> pendentes = reaberturasPendentes(FIdApuracaoReinf);
    if (pendentes.empty())
        return;
    configurar();
    resolverReaberturas(pendentes);
    // The rows are read a second time to see the result. A reopening the authority has answered
    // with a refusal is no longer in the list, so it does not hold the closing back.
    QStringList linhas;
    for (const Reabertura& r : reaberturasPendentes(FIdApuracaoReinf))
        linhas << r.descricao();
    if (!linhas.isEmpty())
        throw core::Error((QString::fromUtf8("Não é possível fechar: a reabertura na Receita ainda não terminou:\r")
                           + linhas.join(QLatin1Char('\r'))
                           + QString::fromUtf8("\rClique em \"Fechar\" outra vez mais tarde: a reabertura é consultada "
                                               "na Receita antes do fechamento."))
                              .toStdString());
}

// The common frame of the exclusions: the claim covers both the preparing of the R-9000 rows and
// their sending. An error in the preparing step leaves before anything is sent.
template <class F> void TReinfApuracao::excluir(F gerarExclusao)
{
    const ReservaApuracao reserva(FIdApuracaoReinf, QStringLiteral("Excluir"));
    configurar();
    gerarExclusao();
    // While deferred, the prepared rows stay for excluirPendentes; the claim and the configuration
    // are still made for each call.
    if (!m_exclusoesAdiadas)
        FEvento9000->enviar();
}

void TReinfApuracao::excluirPendentes()
{
    // Cleared first, so that a refused claim or a failed configuration does not leave later
    // exclusions deferred.
    m_exclusoesAdiadas = false;
    const ReservaApuracao reserva(FIdApuracaoReinf, QStringLiteral("Excluir"));
    configurar();
    FEvento9000->enviar();
}

// Takes no identifier, unlike the exclusions below: the choice of rows is left to the R-2010
// object.
void TReinfApuracao::excluirServicosTomados()
{
    excluir([this] { FEvento2010->gerarEventoExclusao(); });
}
void TReinfApuracao::ExcluirEntidadeLigada(std::int64_t id)
{
    // Capturing by reference is enough here and below, since excluir runs the function before it
    // returns and does not keep it.
    excluir([&] { FEvento1050->gerarEventoExclusao(id); });
}
void TReinfApuracao::excluirComercializacaoProducao(std::int64_t id)
{
    excluir([&] { FEvento2050->gerarEventoExclusao(id); });
}
void TReinfApuracao::excluiraAquisicaoProducaoRural(std::int64_t id)
{
    excluir([&] { FEvento2055->gerarEventoExclusao(id); });
}
void TReinfApuracao::excluirCPRB(std::int64_t id)
{
    excluir([&] { FEvento2060->gerarEventoExclusao(id); });
}
void TReinfApuracao::ExcluirPagamentosCreditosPessoaFisica(std::int64_t id)
{
    excluir([&] { FEvento4010->gerarEventoExclusao(id); });
}
void TReinfApuracao::ExcluirPagamentosCreditosPessoaJuridica(std::int64_t id)
{
    excluir([&] { FEvento4020->gerarEventoExclusao(id); });
}
void TReinfApuracao::ExcluirPagamentosCreditosBeneficiarioNI(std::int64_t id)
{
    excluir([&] { FEvento4040->gerarEventoExclusao(id); });
}
void TReinfApuracao::ExcluirRetencaoRecebimento(std::int64_t id)
{
    excluir([&] { FEvento4080->gerarEventoExclusao(id); });
}

// Looks at R-2099 only; an authorized R-4099 does not count. The store gives 0 for "none", and a
// row named by any other row is passed over, whereas fechamentos drops a closing only for an
// authorized R9000.
bool TReinfApuracao::PossuiFechamentoAutrorizado() const
{
    return TGenericReinf::getInstance().eventoAutorizadoNaReceita(FIdApuracaoReinf, EnumTipoEvento::teR2099) > 0;
}

} // namespace reinf
