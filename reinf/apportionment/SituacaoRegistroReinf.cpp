/*
 * Builds the SQL fragments that give a grid row its state at the authority, then turns the fetched
 * state into what the row's buttons allow. The join supplies event alias E, and the select-list
 * items read it, so a grid query needs both. The resulting AGUARDANDO_RECEITA is read back from
 * the dataset and passed to the button rules as their waiting flag.
 */
#include "reinf/apportionment/SituacaoRegistroReinf.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "reinf/apportionment/TGenericReinf.h"

namespace reinf {

QString juncaoEventoRegistro(const JuncaoEvento& j)
{
    // These conditions stay in the ON clause: an event they reject leaves E null and the data row
    // still listed, whereas in a WHERE they would drop the row.
    QString sql =
        QStringLiteral("  LEFT JOIN KAVRO_FIS.REINF_EVENTO E ON E.ID_REINF_EVENTO = %1.ID_REINF_EVENTO\n").arg(j.alias);
    if (j.eventoDaApuracao)
        sql += QStringLiteral("       AND E.ID_REINF_APURACAO = %1.ID_REINF_APURACAO\n").arg(j.alias);
    if (j.tipoOculto.isEmpty())
        return sql;
    sql += QStringLiteral("       AND NOT EXISTS (SELECT 1 FROM KAVRO_FIS.REINF_EVENTO X\n"
                          "                        WHERE X.ID_REINF_EVENTO_REFERENCIA = E.ID_REINF_EVENTO\n"
                          "                          AND X.TIPO_EVENTO = '%1'")
               .arg(j.tipoOculto);
    // An exclusion releases the row only once the authority accepted it: till then the row keeps
    // its event, as the authority does.
    if (j.tipoOculto == QLatin1String("R9000"))
        sql += QStringLiteral(" AND X.SITUACAO_RFB = 'A'");
    if (j.ocultoDaApuracao)
        sql += QStringLiteral(" AND X.ID_REINF_APURACAO = %1.ID_REINF_APURACAO").arg(j.alias);
    return sql + QStringLiteral(")\n");
}

// Wider than condicaoLegendaAguardando: a "P" row with a protocol is locked here too, though its
// caption reads "Processamento".
QString condicaoAguardaReceita(const QString& e)
{
    return QStringLiteral("(%1.SITUACAO_RFB = 'P' OR (%1.SITUACAO_RFB = 'NE' AND %2))")
        .arg(e, TGenericReinf::condicaoSemResposta(e));
}

QString legendaAguardandoReceita() { return QStringLiteral("Aguardando Receita"); }

QString condicaoLegendaAguardando(const QString& e)
{
    // A "P" row with no protocol was posted but never got one back: nothing is processing it yet.
    return QStringLiteral(
               "((%1.SITUACAO_RFB = 'P' AND %1.NUMERO_PROTOCOLO IS NULL) OR (%1.SITUACAO_RFB = 'NE' AND %2))")
        .arg(e, TGenericReinf::condicaoSemResposta(e));
}

QString colunasSituacaoRegistro()
{
    // The caption test comes before the plain "P" test, or a "P" row without protocol would read
    // "Processamento". With no event, each comparison on E is unknown, so the ELSE branches give
    // "Não Enviado" and 0.
    const QString e = QStringLiteral("E");
    return QString::fromUtf8("COALESCE(E.SITUACAO_RFB, 'NE') SITUACAO_RFB,\n"
                             "       CASE WHEN %1 THEN '%3' WHEN E.SITUACAO_RFB = 'P' THEN 'Processamento'"
                             " WHEN E.SITUACAO_RFB = 'A' THEN 'Autorizado'\n"
                             "            ELSE 'Não Enviado' END SITUACAO_RFB_DESC,\n"
                             "       CASE WHEN %2 THEN 1 ELSE 0 END AGUARDANDO_RECEITA")
        .arg(condicaoLegendaAguardando(e), condicaoAguardaReceita(e), legendaAguardandoReceita());
}

QString colunasSituacaoCodigo()
{
    return colunasSituacaoRegistro()
        + QStringLiteral(",\n       CASE WHEN %1 THEN '%2' ELSE COALESCE(E.SITUACAO_RFB, 'NE') END SIT_EVENTO")
              .arg(condicaoLegendaAguardando(QStringLiteral("E")), legendaAguardandoReceita());
}

bool aguardaReceita(db::Dataset& grade)
{
    if (!grade.Active() || grade.IsEmpty())
        return false;
    const db::Field* f = grade.FindField(QStringLiteral("AGUARDANDO_RECEITA"));
    return f && f->AsInteger() == 1;
}

RegrasLinha regrasLinha(const QString& situacaoApuracao, bool somenteLeitura, bool vazia, const QString& situacaoRfb,
                        bool aguardando)
{
    // Starts with nothing allowed. In an open, editable apportionment, "NE" gives alterar and
    // alterarTabela, "A" gives retificar and alterarTabela, and a waiting row gives none.
    RegrasLinha r;
    // The waiting flag counts only when there is a row, so an empty grid can still insert.
    if (situacaoApuracao != QLatin1String("AB") || somenteLeitura || (aguardando && !vazia))
        return r;
    r.alterar = vazia || situacaoRfb == QLatin1String("NE");
    r.retificar = !vazia && situacaoRfb == QLatin1String("A");
    r.alterarTabela = true;
    return r;
}

QString textoAguardandoReceita()
{
    return QString::fromUtf8(
        "Este registro foi enviado à Receita e aguarda a resposta: até que ela seja conhecida, seus dados não podem "
        "ser alterados nem removidos.\rPara obtê-la, use o link \"consultar\" do painel ou, com a apuração "
        "fechada, \"Enviar Eventos\".");
}

bool exclusaoAceita(db::Database& banco, std::int64_t idEvento)
{
    db::Query q(&banco);
    // Counts exclusions from any apportionment, unlike the join with ocultoDaApuracao set. COUNT
    // returns one row even without matches, so the field can be read directly.
    q.SQL().setText(QStringLiteral("SELECT COUNT(*) QUANTIDADE FROM KAVRO_FIS.REINF_EVENTO X\n"
                                   " WHERE X.ID_REINF_EVENTO_REFERENCIA = :id_reinf_evento\n"
                                   "   AND X.TIPO_EVENTO = 'R9000' AND X.SITUACAO_RFB = 'A'"));
    q.ParamByName(QStringLiteral("id_reinf_evento")).setValue(idEvento);
    q.Open();
    return q.FieldByName(QStringLiteral("QUANTIDADE")).AsInteger() > 0;
}

} // namespace reinf
