// The invoice numbers of the R-2010 return messages.
#include "reinf/apportionment/MensagensRetornoR2010.h"

#include <memory>

#include "platform/db/Query.h"
#include "reinf/apportionment/TGenericReinf.h"

namespace reinf {

// Grouping folds an invoice's items into one row, so the row count is the number of invoices. The
// entry sequence breaks ties between equal invoice numbers; without it a position could point to a
// different invoice from one run to the next.
const char* const sqlNotasR2010 =
    "SELECT n.serie, n.numero_nota num_Docto, n.data_emissao dt_EmissaoNF, SUM(NVL(i.valor_total, 0)) vlr_Bruto,"
    " n.sequencial_nota_entrada"
    " FROM kavro_fis.reinf_servicos_tomados s"
    " JOIN kavro_mat.item_entrada i ON i.sequencial_item_entrada = s.sequencial_item_entrada"
    " JOIN kavro_mat.nota_entrada n ON n.sequencial_nota_entrada = i.sequencial_nota_entrada"
    " WHERE s.id_reinf_apuracao = :id_reinf_apuracao"
    " AND n.codigo_fornecedor = :codigo_fornecedor"
    " AND n.codigo_empresa = :codigo_empresa"
    " GROUP BY n.sequencial_nota_entrada, n.serie, n.numero_nota, n.data_emissao"
    " ORDER BY n.numero_nota, n.sequencial_nota_entrada";

// Positions refer to rows of sqlNotasR2010, so its order must stay the one the event was written
// in.
QString buscarNotaR2010(int pPosicao, double pIdApuracao, std::int64_t pCodigoFornecedor, std::int64_t pCodigoEmpresa)
{
    const std::unique_ptr<db::Query> notas = TGenericReinf::getInstance().getDataSet(QString::fromUtf8(sqlNotasR2010));
    notas->ParamByName(QStringLiteral("id_reinf_apuracao")).setAsFloat(pIdApuracao);
    notas->ParamByName(QStringLiteral("codigo_fornecedor")).setAsInteger(pCodigoFornecedor);
    notas->ParamByName(QStringLiteral("codigo_empresa")).setAsInteger(pCodigoEmpresa);
    notas->Open();
    // The running number of the loader's nfs is the row's place in this order.
    if (notas->RecordCount() == 1)
        return notas->FieldByName(QStringLiteral("num_Docto")).AsString();
    // Row numbers start at 1: with three invoices, position 2 gives the second one's number, while
    // 0 and 4 fall through to the empty string.
    if (pPosicao > 0 && pPosicao <= notas->RecordCount()) {
        notas->setRecNo(pPosicao);
        return notas->FieldByName(QStringLiteral("num_Docto")).AsString();
    }
    return {};
}

} // namespace reinf
