// The closings' gate, their one row per action and what the last send left.
#include "reinf/apportionment/TEventoFechamento.h"

#include <utility>

#include <QStringList>

#include "reinf/apportionment/TGenericReinf.h"
#include "reinf/apportionment/TTransmissor.h"
#include "shell/U_KAVRO.h"

namespace reinf {

using namespace apuracao;

// Holds a closing back while an earlier row of its gate kinds is not authorized, and otherwise
// sends the first pending closing. enviarPrimeiro picks the row, lets the derived class load it
// through a callback, sends it and keeps status, protocol and date. When no row can go, it lists
// the rows still in process and writes the reason into the held closing. The derived loader reads
// its row with linhaFechamento, and the header it fills also tells the transmitter where the
// contact texts come from. The kind and the gate kinds given at construction drive these queries.
TEventoFechamento::TEventoFechamento(std::int64_t pIdApuracaoReinf, QString tipoEvento,
                                     std::vector<QString> tiposBloqueio)
    : TEventoApuracao(pIdApuracaoReinf), m_tipoEvento(std::move(tipoEvento)), m_tiposBloqueio(std::move(tiposBloqueio))
{
}

namespace {

// The gate kinds as an SQL list; they are the classes' own constants.
QString listaTipos(const std::vector<QString>& tiposBloqueio)
{
    // Gives, for the R-4099 closing, 'R4010', 'R4020', 'R4040', 'R4080'. The text goes straight
    // inside IN (...), so the gate needs at least one kind: an empty list would leave invalid SQL.
    QStringList tipos;
    for (const QString& t : tiposBloqueio)
        tipos << QStringLiteral("'") + t + QStringLiteral("'");
    return tipos.join(QStringLiteral(", "));
}

} // namespace

// The gate compares identifiers. With R4010 row 10 in "A", R4020 row 12 in "P" and the closing in
// row 15, row 12 holds the closing back; an unauthorized R4010 row 20 would not, as it comes
// later. One call sends at most one row, the lowest identifier that passes, and condicaoLinha can
// only narrow the choice.
bool TEventoFechamento::enviarPrimeiro(const std::function<void(std::int64_t)>& carregar, const QString& condicaoLinha)
{
    // Emptied first, so a closing that is sent, or a query that fails, does not leave the names of
    // an earlier hold.
    m_retidoPor.clear();
    // A row with no state never holds a closing back.
    auto q = consulta(QStringLiteral("SELECT e.id_reinf_evento FROM KAVRO_FIS.REINF_EVENTO e"
                                     " WHERE e.id_reinf_apuracao = :ID_REINF_APURACAO AND e.situacao_rfb = 'NE'"
                                     "   AND e.tipo_evento = :TIPO_EVENTO%2"
                                     "   AND NOT EXISTS (SELECT 1 FROM KAVRO_FIS.REINF_EVENTO g"
                                     "                    WHERE g.id_reinf_apuracao = e.id_reinf_apuracao"
                                     "                      AND g.id_reinf_evento < e.id_reinf_evento"
                                     "                      AND g.situacao_rfb <> 'A' AND g.tipo_evento IN (%1))"
                                     " ORDER BY e.id_reinf_evento")
                          .arg(listaTipos(m_tiposBloqueio),
                               condicaoLinha.isEmpty() ? QString() : QStringLiteral(" AND ") + condicaoLinha));
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(FIdReinfApuracao);
    q->ParamByName(QStringLiteral("TIPO_EVENTO")).setAsString(m_tipoEvento);
    const std::vector<Chave> linhas = lerChaves(*q, {QStringLiteral("id_reinf_evento")});
    if (linhas.empty()) {
        // Only a query of their protocols moves the rows still waiting for the authority on: the
        // caller names them, or the closing would stay back with nothing said. A status this
        // action's query of a waiting closing gave stays: it is the closing's outcome.
        m_retidoPor = linhasEmProcessamentoAntes();
        anotarRetencao();
        return false;
    }
    // Reset before the load, so that an error in carregar or in the send leaves "nothing sent" and
    // not the result of an earlier send.
    FStatus = -1;
    TTransmissor& transmissor = TTransmissor::getInstance();
    // Has to come before carregar: the loader of a closing registers the origins of the contact
    // texts with this same transmitter.
    transmissor.limparTransmissor();
    FIdEvento = linhas.front()[0];
    carregar(*FIdEvento);
    FStatus = transmissor.enviarEvento(*FIdEvento);
    FNumeroProtocolo = transmissor.vNumeroProtocolo();
    FDataTransmissao = shell::DataPadrao(transmissor.vDataProcessamento());
    return true;
}

// Looks only before the lowest pending closing. With closings pending in rows 15 and 20 and gate
// rows 12 and 18 in "P", the minimum is 15 and only row 12 is listed. With no closing pending, MIN
// gives null, the comparison is never true and the list is empty.
std::vector<TEventoFechamento::LinhaEmProcessamento> TEventoFechamento::linhasEmProcessamentoAntes() const
{
    auto q = consulta(QStringLiteral("SELECT g.tipo_evento, g.id_reinf_evento, g.numero_protocolo"
                                     "  FROM KAVRO_FIS.REINF_EVENTO g"
                                     " WHERE g.id_reinf_apuracao = :ID_REINF_APURACAO AND g.situacao_rfb = 'P'"
                                     "   AND g.tipo_evento IN (%1)"
                                     "   AND g.id_reinf_evento < (SELECT MIN(e.id_reinf_evento)"
                                     "                              FROM KAVRO_FIS.REINF_EVENTO e"
                                     "                             WHERE e.id_reinf_apuracao = g.id_reinf_apuracao"
                                     "                               AND e.situacao_rfb = 'NE'"
                                     "                               AND e.tipo_evento = :TIPO_EVENTO)"
                                     " ORDER BY g.id_reinf_evento")
                          .arg(listaTipos(m_tiposBloqueio)));
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(FIdReinfApuracao);
    q->ParamByName(QStringLiteral("TIPO_EVENTO")).setAsString(m_tipoEvento);
    q->Open();
    std::vector<LinhaEmProcessamento> linhas;
    const Colunas c(*q);
    for (; !q->Eof(); q->Next())
        linhas.push_back({QString::fromStdString(texto(c("tipo_evento"))), inteiro(c("id_reinf_evento")),
                          QString::fromStdString(texto(c("numero_protocolo")))});
    return linhas;
}

// The join gives one line per pair of pending closing and blocking row, ordered by closing. Pairs
// (15, 12), (15, 13) and (20, 12) yield a message for row 15 naming 12 and 13; the loop stops at
// 20.
void TEventoFechamento::anotarRetencao() const
{
    // The closing row held back says by which rows, and what moves each on.
    auto q = consulta(QStringLiteral("SELECT e.id_reinf_evento, g.tipo_evento, g.id_reinf_evento id_retido,"
                                     "       g.situacao_rfb, g.numero_protocolo"
                                     "  FROM KAVRO_FIS.REINF_EVENTO e, KAVRO_FIS.REINF_EVENTO g"
                                     " WHERE e.id_reinf_apuracao = :ID_REINF_APURACAO AND e.situacao_rfb = 'NE'"
                                     "   AND e.tipo_evento = :TIPO_EVENTO"
                                     "   AND g.id_reinf_apuracao = e.id_reinf_apuracao"
                                     "   AND g.id_reinf_evento < e.id_reinf_evento"
                                     "   AND g.situacao_rfb <> 'A' AND g.tipo_evento IN (%1)"
                                     " ORDER BY e.id_reinf_evento, g.id_reinf_evento")
                          .arg(listaTipos(m_tiposBloqueio)));
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(FIdReinfApuracao);
    q->ParamByName(QStringLiteral("TIPO_EVENTO")).setAsString(m_tipoEvento);
    q->Open();
    // Zero stands for "no line read yet". If it is still zero after the loop, no pending closing
    // is held back and nothing is written.
    std::int64_t fechamento = 0;
    QStringList retidos;
    const Colunas c(*q);
    for (; !q->Eof(); q->Next()) {
        if (fechamento == 0)
            fechamento = inteiro(c("id_reinf_evento"));
        if (inteiro(c("id_reinf_evento")) != fechamento)
            break;
        const QString situacao = QString::fromStdString(texto(c("situacao_rfb")));
        const bool comProtocolo = !texto(c("numero_protocolo")).empty();
        // Each part reads like "R4020 12 (em processamento: consulte o protocolo)". A row in "P"
        // without a protocol cannot be queried by it, so the text points to the receipts instead;
        // other states ask for a correction and a new send.
        retidos << QString::fromStdString(texto(c("tipo_evento"))) + QLatin1Char(' ')
                + QString::number(inteiro(c("id_retido"))) + QStringLiteral(" (")
                + (situacao == QLatin1String("P") ? (
                       comProtocolo ? QStringLiteral("em processamento: consulte o protocolo")
                                    : QStringLiteral("aguardando a Receita: consulte os recibos no painel do registro"))
                                                  : QStringLiteral("não autorizado: corrija-o e envie de novo"))
                + QLatin1Char(')');
    }
    // Ends the query before the update of the same table. The column reader c works through this
    // query, so it must not be used from here on.
    q.reset();
    if (fechamento == 0)
        return;
    // Changes only the message: the closing stays in "NE", so the next send finds it again.
    TGenericReinf::getInstance().registrarMensagem(fechamento,
                                                   QStringLiteral("Fechamento não enviado: aguarda os registros ")
                                                       + retidos.join(QStringLiteral(", "))
                                                       + QStringLiteral(". Depois use \"Enviar\" de novo."));
}

void TEventoFechamento::consultar(std::int64_t pIdEvento, const QString& pNumeroProtocolo)
{
    // A negative result says nothing new about the row, so the status already known stays.
    // Protocol and date are those of the last send and do not change here.
    const int resultado = TTransmissor::getInstance().consultar(pIdEvento, pNumeroProtocolo);
    if (resultado >= 0)
        FStatus = resultado;
}

void TEventoFechamento::nomearOrigemDoResponsavel() const
{
    // Pairs each field of the event with its column in REINF_APURACAO. They must match the contact
    // columns linhaFechamento selects, or the transmitter would be told a wrong origin for a text.
    static constexpr std::pair<const char*, const char*> responsavel[] = {{"ideRespInf/nmResp", "CONTATO_NOME"},
                                                                          {"ideRespInf/cpfResp", "CONTATO_CPF"},
                                                                          {"ideRespInf/telefone",
                                                                           "CONTATO_TEL_CELULAR"},
                                                                          {"ideRespInf/email", "CONTATO_EMAIL"}};
    for (const auto& [campo, coluna] : responsavel)
        TTransmissor::getInstance().origemDoTexto(campo, QStringLiteral("KAVRO_FIS.REINF_APURACAO"),
                                                  QString::fromLatin1(coluna), FIdReinfApuracao);
}

// The text of extra is appended right after the last column, so when not empty it must begin with
// a comma. The caller owns the query, which comes back already open, and has to test IsEmpty
// before reading.
std::unique_ptr<db::Query> TEventoFechamento::linhaFechamento(std::int64_t pIdEvento, const QString& extra) const
{
    auto q = consulta(QStringLiteral("SELECT ") + colunasCabecalho(QStringLiteral("e.id_reinf_evento"), true)
                      + QStringLiteral(", a.contato_nome nm_Resp, a.contato_cpf cpf_Resp,"
                                       " a.contato_tel_celular telefone, a.contato_email email")
                      + extra + QStringLiteral(" FROM KAVRO_FIS.REINF_EVENTO e") + juncaoApuracao()
                      + QStringLiteral(" WHERE e.id_reinf_evento = :ID_REINF_EVENTO"
                                       "   AND e.id_reinf_apuracao = a.id_reinf_apuracao"
                                       "   AND e.tipo_evento = :TIPO_EVENTO AND e.situacao_rfb = 'NE'"));
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(FIdReinfApuracao);
    q->ParamByName(QStringLiteral("ID_REINF_EVENTO")).setAsInteger(pIdEvento);
    q->ParamByName(QStringLiteral("TIPO_EVENTO")).setAsString(m_tipoEvento);
    q->Open();
    return q;
}

} // namespace reinf
