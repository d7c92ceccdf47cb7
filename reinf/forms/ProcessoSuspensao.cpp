/*
 * Supplies the SELECT that lists suspensions for a lookup, and copies the chosen one into a
 * process row. The id is stored as the row's reference, while the description and process number
 * are read again from the database by that id, so the caller passes nothing else from the list.
 */
#include "reinf/forms/ProcessoSuspensao.h"

#include "platform/db/Dataset.h"
#include "shell/U_KAVRO.h"

namespace reinf {

QString consultaSuspensoes()
{
    // The inner joins leave out a suspension without a matching process or indicative. A process
    // type other than 1 or 2 shows as Null.
    return QString::fromUtf8(
        "SELECT S.ID_REINF_PROCESSO_SUSPENSAO \"ID\", P.NUMERO_PROCESSO \"Numero Processo\",\n"
        "       I.DESCRICAO \"Indicativo Suspensão\",\n"
        "       CASE P.CODIGO_TIPO_PROCESSO WHEN 1 THEN 'Administrativo' WHEN 2 THEN 'Judicial' END \"Tipo "
        "Processo\",\n"
        "       P.INICIO_VALIDADE \"Inicio Validade\", P.FIM_VALIDADE \"Fim Validade\"\n"
        "  FROM KAVRO_FIS.REINF_PROCESSO P\n"
        "  JOIN KAVRO_FIS.REINF_PROCESSO_SUSPENSAO S ON S.ID_REINF_PROCESSO = P.ID_REINF_PROCESSO\n"
        "  JOIN KAVRO_FIS.V_REINF_INDICATIVO_SUSPENSAO I ON I.CODIGO = S.CODIGO_INDICATIVO_SUSPENSAO");
}

void preencheSuspensao(db::Dataset& processo, const core::Variant& id)
{
    // A row being inserted stays so.
    if (processo.State() != db::DataSetState::Edit && processo.State() != db::DataSetState::Insert)
        processo.Edit();
    processo.FieldByName(QStringLiteral("id_reinf_processo_suspensao")).setValue(id);
    processo.FieldByName(QStringLiteral("descricao_indicativo_suspensao"))
        .setValue(
            shell::BuscaValor(QStringLiteral(
                                  "kavro_fis.reinf_processo_suspensao s, kavro_fis.v_reinf_indicativo_suspensao i"),
                              QStringLiteral("i.descricao"), QStringLiteral("s.id_reinf_processo_suspensao"),
                              QStringLiteral("i.codigo = s.codigo_indicativo_suspensao"), id));
    processo.FieldByName(QStringLiteral("numero_processo"))
        .setValue(shell::BuscaValor(QStringLiteral("kavro_fis.reinf_processo_suspensao s, kavro_fis.reinf_processo i"),
                                    QStringLiteral("i.numero_processo"),
                                    QStringLiteral("s.id_reinf_processo_suspensao"),
                                    QStringLiteral("i.id_reinf_processo = s.id_reinf_processo"), id));
}

} // namespace reinf
