// The event store on the shared connection.
#include "reinf/apportionment/TGenericReinf.h"

#include <array>
#include <cmath>

#include "platform/core/Errors.h"
#include "platform/db/Query.h"
#include "shell/LibraryContext.h"
#include "shell/U_KAVRO.h"

namespace reinf {

namespace {

// Reads and writes the rows of REINF_EVENTO and converts between event kinds and their stored
// codes. A row starts in novoEvento as "NE"; registrarEnvio stores the document being sent and
// clears the earlier answer, and atualizarEvento records the outcome. Between those two the row
// counts as sent without an answer, a state condicaoSemResposta defines once for the queries that
// look for such rows or spare them. Each operation uses a query of its own on the shared
// connection, and none commits here.
struct Kind {
    EnumTipoEvento tipo;
    int numero;
    // When false, the kind has no stored code: tipoEventoStr gives an empty text for it and
    // tipoEvento refuses its number.
    bool stored;
};

// In the enumeration's order.
constexpr std::array<Kind, 20> kinds = {{
    {EnumTipoEvento::teR1000, 1000, true},  {EnumTipoEvento::teR1050, 1050, true},
    {EnumTipoEvento::teR1070, 1070, true},  {EnumTipoEvento::teR2010, 2010, true},
    {EnumTipoEvento::teR2020, 2020, true},  {EnumTipoEvento::teR2030, 2030, false},
    {EnumTipoEvento::teR2040, 2040, false}, {EnumTipoEvento::teR2050, 2050, true},
    {EnumTipoEvento::teR2055, 2055, true},  {EnumTipoEvento::teR2060, 2060, true},
    {EnumTipoEvento::teR2070, 2070, false}, {EnumTipoEvento::teR2098, 2098, true},
    {EnumTipoEvento::teR2099, 2099, true},  {EnumTipoEvento::teR3010, 3010, false},
    {EnumTipoEvento::teR4010, 4010, true},  {EnumTipoEvento::teR4020, 4020, true},
    {EnumTipoEvento::teR4040, 4040, true},  {EnumTipoEvento::teR4080, 4080, true},
    {EnumTipoEvento::teR4099, 4099, true},  {EnumTipoEvento::teR9000, 9000, true},
}};

const QString alias = QStringLiteral("data_base");

// Makes a new query at each call and hands it to the caller, so SQL text and parameters of one
// operation cannot remain in the next.
std::unique_ptr<db::Query> transientQuery()
{
    return std::make_unique<db::Query>(shell::LibraryContext::instance().session(), alias);
}

} // namespace

TGenericReinf& TGenericReinf::getInstance()
{
    return shell::LibraryContext::instance().singleInstance<TGenericReinf>();
}

QString TGenericReinf::tipoEventoStr(EnumTipoEvento evento) const
{
    // The enumeration value is the index into the table, so a kind added to one must be added at
    // the same place in the other. A value past the end makes at() throw. teR4020 gives "R4020";
    // teR2030, which is not stored, gives an empty text.
    const Kind& kind = kinds.at(static_cast<std::size_t>(evento));
    return kind.stored ? QStringLiteral("R%1").arg(kind.numero) : QString();
}

EnumTipoEvento TGenericReinf::tipoEvento(const QString& pEventoStr) const
{
    // Only the digits count, so "R4020", "R-4020" and "4020" all give teR4020. A text without
    // digits or with a number too large for an int fails in toInt and ends in the error below, as
    // does "R2030", whose kind is not stored.
    QString digits;
    for (const QChar c : pEventoStr)
        if (c >= u'0' && c <= u'9')
            digits += c;
    bool ok = false;
    const int numero = digits.toInt(&ok);
    // Only the stored codes convert back: a number naming no kind is as unusable as no number.
    if (ok)
        for (const Kind& kind : kinds)
            if (kind.stored && kind.numero == numero)
                return kind.tipo;
    throw core::Error("Não foi possivel converter o texto do tipo de evento");
}

// The identifier is taken from the sequence before the insert, so it can be returned without
// reading the row back. The kind should be a stored one, as for the others the code written to
// TIPO_EVENTO is empty.
std::int64_t TGenericReinf::novoEvento(std::int64_t pIdApuracaoReinf, EnumTipoEvento pTipoEvento,
                                       const QString& pReferencia, const QString& pIdEventoReferencia)
{
    // The sequence value arrives as a floating-point number; rounding, unlike a plain cast, cannot
    // lose one unit if it lies just below the whole number.
    const auto id =
        static_cast<std::int64_t>(std::llround(shell::ProximoSequencial(QStringLiteral("KAVRO_FIS.SQ_REINF_EVENTO"))));
    auto query = transientQuery();
    query->SQL().Add(QStringLiteral("INSERT INTO KAVRO_FIS.REINF_EVENTO"));
    query->SQL().Add(
        QStringLiteral("  (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_EVENTO, SITUACAO_RFB,"));
    query->SQL().Add(QStringLiteral("   REFERENCIA, ID_REINF_EVENTO_REFERENCIA)"));
    query->SQL().Add(QStringLiteral("VALUES (:ID_REINF_EVENTO, :ID_REINF_APURACAO, :TIPO_EVENTO, :SITUACAO_EVENTO,"));
    query->SQL().Add(QStringLiteral("   :SITUACAO_RFB, :REFERENCIA, :ID_REINF_EVENTO_REFERENCIA)"));
    query->ParamByName(QStringLiteral("ID_REINF_EVENTO")).setAsInteger(id);
    query->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(pIdApuracaoReinf);
    query->ParamByName(QStringLiteral("TIPO_EVENTO")).setAsString(tipoEventoStr(pTipoEvento));
    query->ParamByName(QStringLiteral("SITUACAO_EVENTO")).setAsString(QStringLiteral("N"));
    // "NE" is the state the send queries look for, so the new row is pending as soon as it exists.
    query->ParamByName(QStringLiteral("SITUACAO_RFB")).setAsString(QStringLiteral("NE"));
    query->ParamByName(QStringLiteral("REFERENCIA")).setAsString(pReferencia);
    query->ParamByName(QStringLiteral("ID_REINF_EVENTO_REFERENCIA")).setAsString(pIdEventoReferencia);
    query->ExecSQL();
    return id;
}

void TGenericReinf::atualizarEvento(std::int64_t pIdEvento, const QString& pProtocolo, const QString& pMsgRetorno,
                                    core::TDateTime pDhProcesso, const QString& pXMLEnvio, const QString& pXMLRetorno,
                                    const QString& pSituacao, const QString& pNumeroRecibo)
{
    auto query = transientQuery();
    query->SQL().Add(QStringLiteral("UPDATE KAVRO_FIS.REINF_EVENTO"));
    // NVL keeps the stored protocol and receipt when the new value is null, so an answer that
    // brings only one of them does not erase the other. Date, state and message have no such
    // guard: each call replaces them.
    query->SQL().Add(QStringLiteral("   SET NUMERO_PROTOCOLO = NVL(:NUMERO_PROTOCOLO, NUMERO_PROTOCOLO),"));
    query->SQL().Add(QStringLiteral("       NUMERO_RECIBO = NVL(:NUMERO_RECIBO, NUMERO_RECIBO),"));
    query->SQL().Add(QStringLiteral("       DATA_TRANSMISSAO = :DATA_TRANSMISSAO,"));
    query->SQL().Add(QStringLiteral("       SITUACAO_RFB = :SITUACAO_RFB,"));
    query->SQL().Add(QStringLiteral("       MENSAGEM = :MENSAGEM"));
    // An empty XML leaves its column out of the statement, so recording a later answer without the
    // sent document keeps the one stored by registrarEnvio. The same tests guard the parameters
    // further down, because a parameter exists only if the text names it; the two places must
    // change together.
    if (!pXMLEnvio.isEmpty())
        query->SQL().Add(QStringLiteral("     , XML_ENVIO = :XML_ENVIO"));
    if (!pXMLRetorno.isEmpty())
        query->SQL().Add(QStringLiteral("     , XML_RETORNO = :XML_RETORNO"));
    query->SQL().Add(QStringLiteral(" WHERE ID_REINF_EVENTO = :ID_REINF_EVENTO"));
    query->ParamByName(QStringLiteral("NUMERO_PROTOCOLO")).setAsString(pProtocolo);
    query->ParamByName(QStringLiteral("NUMERO_RECIBO")).setAsString(pNumeroRecibo);
    query->ParamByName(QStringLiteral("DATA_TRANSMISSAO")).setAsDateTime(shell::DataPadrao(pDhProcesso));
    query->ParamByName(QStringLiteral("SITUACAO_RFB")).setAsString(pSituacao);
    query->ParamByName(QStringLiteral("MENSAGEM")).setAsString(pMsgRetorno);
    // Long texts: the XML of a batch easily passes any short-text limit.
    if (!pXMLEnvio.isEmpty()) {
        query->ParamByName(QStringLiteral("XML_ENVIO")).setAsString(pXMLEnvio);
        // Set after the value, so that the long-text type is the one in force when the statement
        // runs.
        query->ParamByName(QStringLiteral("XML_ENVIO")).setDataType(db::FieldType::Memo);
    }
    if (!pXMLRetorno.isEmpty()) {
        query->ParamByName(QStringLiteral("XML_RETORNO")).setAsString(pXMLRetorno);
        query->ParamByName(QStringLiteral("XML_RETORNO")).setDataType(db::FieldType::Memo);
    }
    query->ParamByName(QStringLiteral("ID_REINF_EVENTO")).setAsInteger(pIdEvento);
    query->ExecSQL();
}

void TGenericReinf::registrarEnvio(std::int64_t pIdEvento, const QString& pXMLEnvio, const QString& pMsgEnvio,
                                   core::TDateTime pDhEnvio)
{
    auto query = transientQuery();
    query->SQL().Add(QStringLiteral("UPDATE KAVRO_FIS.REINF_EVENTO"));
    // Protocol and answer of an earlier attempt are cleared together with the new document. If
    // either stayed, condicaoSemResposta would be false and the row would pass for answered.
    // SITUACAO_RFB is left as it is.
    query->SQL().Add(QStringLiteral("   SET XML_ENVIO = :XML_ENVIO, NUMERO_PROTOCOLO = NULL, XML_RETORNO = NULL,"));
    query->SQL().Add(QStringLiteral("       MENSAGEM = :MENSAGEM, DATA_TRANSMISSAO = :DATA_TRANSMISSAO"));
    query->SQL().Add(QStringLiteral(" WHERE ID_REINF_EVENTO = :ID_REINF_EVENTO"));
    query->ParamByName(QStringLiteral("XML_ENVIO")).setAsString(pXMLEnvio);
    query->ParamByName(QStringLiteral("XML_ENVIO")).setDataType(db::FieldType::Memo);
    query->ParamByName(QStringLiteral("MENSAGEM")).setAsString(pMsgEnvio);
    query->ParamByName(QStringLiteral("DATA_TRANSMISSAO")).setAsDateTime(shell::DataPadrao(pDhEnvio));
    query->ParamByName(QStringLiteral("ID_REINF_EVENTO")).setAsInteger(pIdEvento);
    query->ExecSQL();
}

void TGenericReinf::registrarMensagem(std::int64_t pIdEvento, const QString& pMensagem)
{
    auto query = transientQuery();
    query->SQL().Add(QStringLiteral("UPDATE KAVRO_FIS.REINF_EVENTO SET MENSAGEM = :MENSAGEM"));
    query->SQL().Add(QStringLiteral(" WHERE ID_REINF_EVENTO = :ID_REINF_EVENTO"));
    query->ParamByName(QStringLiteral("MENSAGEM")).setAsString(pMensagem);
    query->ParamByName(QStringLiteral("ID_REINF_EVENTO")).setAsInteger(pIdEvento);
    query->ExecSQL();
}

QString TGenericReinf::condicaoSemResposta(const QString& a)
{
    // An alias "E" gives the prefix "E."; an empty one gives none, as the DELETE without an alias
    // needs. The outer parentheses let callers put NOT in front of the whole condition, and since
    // IS NULL tests are never unknown, that NOT gives the exact opposite.
    const QString p = a.isEmpty() ? QString() : a + QLatin1Char('.');
    return QStringLiteral("(%1XML_ENVIO IS NOT NULL AND %1NUMERO_PROTOCOLO IS NULL AND %1XML_RETORNO IS NULL)").arg(p);
}

// Gives the stored document of a pending row that was sent and not answered. An empty text means
// the row is not in that state, since the condition demands a document.
QString TGenericReinf::envioSemResposta(std::int64_t pIdEvento)
{
    auto query = transientQuery();
    query->SQL().Add(QStringLiteral("SELECT E.XML_ENVIO FROM KAVRO_FIS.REINF_EVENTO E"));
    query->SQL().Add(QStringLiteral(" WHERE E.ID_REINF_EVENTO = :ID_REINF_EVENTO AND E.SITUACAO_RFB = 'NE'"));
    query->SQL().Add(QStringLiteral("   AND ") + condicaoSemResposta(QStringLiteral("E")));
    query->ParamByName(QStringLiteral("ID_REINF_EVENTO")).setAsInteger(pIdEvento);
    query->Open();
    return query->IsEmpty() ? QString() : query->FieldByName(QStringLiteral("XML_ENVIO")).AsString();
}

// A row counts only while no other row refers to it, whatever the state of that other row. With
// rows 10 and 14 authorized and an exclusion pointing to 10, the result is 14.
std::int64_t TGenericReinf::eventoAutorizadoNaReceita(std::int64_t pIdApuracaoReinf, EnumTipoEvento pTipoEvento)
{
    auto query = transientQuery();
    query->SQL().Add(QStringLiteral("SELECT MIN(E.ID_REINF_EVENTO) ID_REINF_EVENTO"));
    query->SQL().Add(QStringLiteral("  FROM KAVRO_FIS.REINF_EVENTO E"));
    query->SQL().Add(QStringLiteral(" WHERE E.ID_REINF_APURACAO = :ID_REINF_APURACAO"));
    query->SQL().Add(QStringLiteral("   AND E.TIPO_EVENTO = :TIPO_EVENTO"));
    query->SQL().Add(QStringLiteral("   AND E.SITUACAO_RFB = 'A'"));
    query->SQL().Add(QStringLiteral("   AND NOT EXISTS (SELECT 1 FROM KAVRO_FIS.REINF_EVENTO R"));
    query->SQL().Add(QStringLiteral("                    WHERE R.ID_REINF_EVENTO_REFERENCIA = E.ID_REINF_EVENTO)"));
    query->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(pIdApuracaoReinf);
    query->ParamByName(QStringLiteral("TIPO_EVENTO")).setAsString(tipoEventoStr(pTipoEvento));
    query->Open();
    const db::Field& id = query->FieldByName(QStringLiteral("ID_REINF_EVENTO"));
    // MIN without grouping returns one line even when nothing matches, with a null in it, so the
    // test for null is what turns "none" into 0.
    return query->IsEmpty() || id.IsNull() ? 0 : id.AsLargeInt();
}

void TGenericReinf::excluirEventoNaoEnviado(std::int64_t pIdReinfApuracao, EnumTipoEvento pTipoEvento)
{
    auto query = transientQuery();
    query->SQL().Add(QStringLiteral("DELETE FROM KAVRO_FIS.REINF_EVENTO"));
    query->SQL().Add(QStringLiteral(" WHERE ID_REINF_APURACAO = :ID_REINF_APURACAO"));
    query->SQL().Add(QStringLiteral("   AND TIPO_EVENTO = :TIPO_EVENTO"));
    query->SQL().Add(QStringLiteral("   AND SITUACAO_RFB = 'NE'"));
    // A row sent without an answer is still "NE", but the authority may have received it. Deleting
    // it would lose the document that envioSemResposta has to return.
    query->SQL().Add(QStringLiteral("   AND NOT ") + condicaoSemResposta({}));
    query->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(pIdReinfApuracao);
    query->ParamByName(QStringLiteral("TIPO_EVENTO")).setAsString(tipoEventoStr(pTipoEvento));
    query->ExecSQL();
}

// The query comes back with its text set but not opened, so the caller can still bind parameters;
// the caller also owns it.
std::unique_ptr<db::Query> TGenericReinf::getDataSet(const QString& pSql)
{
    auto query = transientQuery();
    query->SQL().Add(pSql);
    return query;
}

} // namespace reinf
