/*
 * Holds the SQL texts of the traceability export and runs none of them. The results chain from one
 * query to the next: shipmentOrders gives the order numbers orderBoxes binds, and orderBoxes gives
 * the box and lot identifiers that boxRawMaterial and slaughterLots bind. The strings are built
 * during static initialization, so initializers of other source files must not count on them being
 * ready.
 */
#include "contracts/partners/TraceabilityExport.h"

namespace TraceabilityExport {

// ATIVO is returned, not filtered on: a company that is switched off still gives its row, and the
// caller has to look at the switch.
const std::string companySettings = "SELECT ATIVO, HOST, ENDERECO, USUARIO, SENHA, DESTINATARIO, TEXTO_AUTOMATICO\n"
                                    "  FROM KAVRO_VEN.PARAMETRO_RASTREABILIDADE\n"
                                    " WHERE CODIGO_EMPRESA = :codigo_empresa";

const std::string shipmentDates = "SELECT DATA_INICIO, DATA_FIM\n"
                                  "  FROM KAVRO_VEN.ROMANEIO\n"
                                  " WHERE CODIGO_EMPRESA = :codigo_empresa\n"
                                  "   AND NUMERO_ROMANEIO = :numero_romaneio";

// Orders of customers without the flag are left out: of orders 10, 11 and 12, where the customer
// of 11 has RASTREABILIDADE 0, only 10 and 12 come back.
const std::string shipmentOrders = "SELECT P.NUMERO_PEDIDO, P.DATA_PEDIDO, C.CODIGO_CLIENTE, E.NOME, E.CPF_CNPJ\n"
                                   "  FROM KAVRO_VEN.PEDIDO P\n"
                                   "  JOIN KAVRO_VEN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE\n"
                                   "  JOIN KAVRO_VEN.ENTIDADE E ON E.ID_ENTIDADE = C.ID_ENTIDADE\n"
                                   " WHERE P.CODIGO_EMPRESA = :codigo_empresa\n"
                                   "   AND P.NUMERO_ROMANEIO = :numero_romaneio\n"
                                   "   AND C.RASTREABILIDADE = 1\n"
                                   " ORDER BY P.NUMERO_PEDIDO";

// The inner joins drop a box without a deboning or slaughter lot row. A lot comes back once for
// each of its boxes, so five boxes from two lots give five rows.
const std::string orderBoxes =
    "SELECT CX.ID_CAIXA, CX.CODIGO_MATERIAL, CX.PESO_LIQUIDO, CX.DATA_PRODUCAO, CX.DATA_VALIDADE,\n"
    "       D.ID_DESOSSA, D.DATA_DESOSSA, L.ID_LOTE_ABATE, L.DATA_ABATE, L.CODIGO_PLANTA\n"
    "  FROM KAVRO_PCP.CAIXA CX\n"
    "  JOIN KAVRO_PCP.DESOSSA D ON D.ID_DESOSSA = CX.ID_DESOSSA\n"
    "  JOIN KAVRO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = D.ID_LOTE_ABATE\n"
    " WHERE CX.CODIGO_EMPRESA = :codigo_empresa\n"
    "   AND CX.NUMERO_PEDIDO = :numero_pedido\n"
    " ORDER BY CX.ID_CAIXA";

// One row per carcass, with the lot, plant and farm columns repeated on each; a lot without
// carcasses gives no row at all. The plant's and the farm's NOME get aliases because they would
// otherwise share one column name.
const std::string slaughterLots =
    "SELECT L.ID_LOTE_ABATE, L.DATA_ABATE, L.QUANTIDADE_ANIMAIS,\n"
    "       CA.NUMERO_CARCACA, CA.PESO, CA.SEXO, CA.CLASSIFICACAO,\n"
    "       PL.CODIGO_PLANTA, PL.NOME AS NOME_PLANTA, PL.NUMERO_SIF,\n"
    "       F.CODIGO_FAZENDA, F.NOME AS NOME_FAZENDA, F.MUNICIPIO, F.UF, F.CODIGO_SISBOV\n"
    "  FROM KAVRO_PEC.LOTE_ABATE L\n"
    "  JOIN KAVRO_PEC.CARCACA CA ON CA.ID_LOTE_ABATE = L.ID_LOTE_ABATE\n"
    "  JOIN KAVRO_PEC.PLANTA PL ON PL.CODIGO_PLANTA = L.CODIGO_PLANTA\n"
    "  JOIN KAVRO_PEC.FAZENDA F ON F.CODIGO_FAZENDA = L.CODIGO_FAZENDA\n"
    " WHERE L.ID_LOTE_ABATE = :id_lote_abate\n"
    " ORDER BY CA.NUMERO_CARCACA";

// A box may have several rows here, earliest slaughter date first; equal ones are not merged.
const std::string boxRawMaterial = "SELECT MP.DATA_ABATE, MP.NUMERO_INSPECAO\n"
                                   "  FROM KAVRO_PCP.MATERIA_PRIMA_CAIXA MP\n"
                                   " WHERE MP.ID_CAIXA = :id_caixa\n"
                                   " ORDER BY MP.DATA_ABATE";

// BETWEEN includes both ends, and a null bound matches nothing. COUNT gives one row even then,
// with 0.
const std::string slaughterCount = "SELECT COUNT(*) AS QUANTIDADE\n"
                                   "  FROM KAVRO_PEC.LOTE_ABATE\n"
                                   " WHERE CODIGO_PLANTA = :codigo_planta\n"
                                   "   AND DATA_ABATE BETWEEN :data_inicio AND :data_fim";

// Goes from the shipment through orders, boxes and lots to the plants, and DISTINCT reduces the
// many boxes to one row per plant. Unlike shipmentOrders it does not look at the customer's
// RASTREABILIDADE, so every order of the shipment counts. A plant with no link is left out.
const std::string plantLinks =
    "SELECT DISTINCT PL.CODIGO_PLANTA, PL.NOME, PL.LINK_BANCO\n"
    "  FROM KAVRO_VEN.PEDIDO P\n"
    "  JOIN KAVRO_PCP.CAIXA CX ON CX.CODIGO_EMPRESA = P.CODIGO_EMPRESA AND CX.NUMERO_PEDIDO = P.NUMERO_PEDIDO\n"
    "  JOIN KAVRO_PCP.DESOSSA D ON D.ID_DESOSSA = CX.ID_DESOSSA\n"
    "  JOIN KAVRO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = D.ID_LOTE_ABATE\n"
    "  JOIN KAVRO_PEC.PLANTA PL ON PL.CODIGO_PLANTA = L.CODIGO_PLANTA\n"
    " WHERE P.CODIGO_EMPRESA = :codigo_empresa\n"
    "   AND P.NUMERO_ROMANEIO = :numero_romaneio\n"
    "   AND PL.LINK_BANCO IS NOT NULL\n"
    " ORDER BY PL.CODIGO_PLANTA";

const std::string emptyText;

// The one text here that can change: a single object shared by the whole program, with no lock of
// its own.
std::string workText;

} // namespace TraceabilityExport
