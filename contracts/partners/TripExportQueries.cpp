/*
 * Holds the SQL texts of the trip export and runs none of them. The results chain: each deliveries
 * row gives the customer and delivery place that invoices binds, and each invoice gives the
 * sequencial_nota_saida that items binds. loadSet and packingWeight are spliced into the later
 * texts while these are built at program start, so they must stay defined above them. A spliced
 * fragment repeats its bind names, so a value bound by name has to reach every occurrence. Except
 * in settings, QTDE_REG repeats the total on each row: three invoices give three rows, each with
 * 3.
 */
#include "contracts/partners/TripExportQueries.h"

namespace TripExportQueries {

namespace {

// The loads whose orders and invoices make the trip: the load itself when it has no
// transshipment loads, and every transshipment load it is the master of.
const std::string loadSet = "SELECT L.SEQUENCIAL_ROMANEIO\n"
                            "      FROM KAVRO_VEN.ROMANEIO L\n"
                            "     WHERE (L.SEQUENCIAL_ROMANEIO = :sequencial_romaneio\n"
                            "            AND L.POSSUI_ROMANEIO_TRANSBORDO = 0)\n"
                            "        OR (L.SEQUENCIAL_ROMANEIO_MESTRE = :sequencial_romaneio\n"
                            "            AND L.TRANSBORDO_CARGA = 1)";

// The weight of a product's packings, per packing: the individual packings inside it, the
// packing itself and the tare production adds.
const std::string packingWeight =
    "(COALESCE(EB.PESO_EMBALAGEM_INDIVIDUAL, 0) * COALESCE(EB.QUANTIDADE_EMBALAGEM_INDIVIDUAL, 0)"
    " + COALESCE(EB.PESO_EMBALAGEM, 0) + PP.TARA_PRODUCAO)";

} // namespace

// Defined last to first, so that they are released first to last.

const std::string items =
    "SELECT ROW_NUMBER() OVER (ORDER BY I.SEQUENCIAL_ITEM_SAIDA_PRODUTO) AS SEQUENCIA,\n"
    "       PR.CODIGO_PRODUTO AS CODIGO,\n"
    "       PR.DESCRICAO AS DESCRICAO,\n"
    "       U.DESCRICAO AS UNIDADE,\n"
    "       I.QUANTIDADE AS QUANTIDADE,\n"
    "       I.VALOR_UNITARIO AS VALOR_UNITARIO,\n"
    "       I.PESO AS PESO_UNITARIO,\n"
    "       I.PESO AS PESO_TOTAL_LIQUIDO,\n"
    "       CASE WHEN COALESCE(L.PESO_LOTES, 0) > 0 THEN L.PESO_LOTES + L.TARA_LOTES\n"
    "            ELSE COALESCE(W.PESO_EMBARCADO, 0) END AS PESO_TOTAL_BRUTO,\n"
    "       L.FABRICADO AS FABRICADO_EM,\n"
    "       L.VALIDADE AS VALIDO_ATE,\n"
    "       TO_CHAR(L.VALIDADE, 'J') - TO_CHAR(SYSDATE, 'J') AS DIAS_VALIDADE,\n"
    "       0 AS CUBAGEM_UNITARIO,\n"
    "       0 AS PESO_LIQUIDO_UNITARIO,\n"
    "       ' ' AS LOTE,\n"
    "       COUNT(*) OVER () AS QTDE_REG\n"
    "  FROM KAVRO_FIS.ITEM_SAIDA_PRODUTO I\n"
    "  JOIN KAVRO_FIS.NOTA_SAIDA N ON N.SEQUENCIAL_NOTA_SAIDA = I.SEQUENCIAL_NOTA_SAIDA\n"
    "  JOIN KAVRO_VEN.PRODUTO PR ON PR.CODIGO_PRODUTO = I.CODIGO_PRODUTO\n"
    "  LEFT JOIN KAVRO_MAT.UNIDADE_MEDIDA U ON U.CODIGO_UNIDADE = COALESCE(I.CODIGO_UNIDADE, PR.CODIGO_UNIDADE)\n"
    "  LEFT JOIN (SELECT IP.CODIGO_PRODUTO,\n"
    "                    MIN(LE.DATA_PRODUCAO) AS FABRICADO,\n"
    "                    MIN(LE.DATA_VALIDADE) AS VALIDADE,\n"
    "                    SUM(LE.PESO) AS PESO_LOTES,\n"
    "                    SUM(COALESCE(LE.TARA, IPL.QUANTIDADE * "
    + packingWeight
    + ")) AS TARA_LOTES\n"
      "               FROM KAVRO_FIS.NOTA_SAIDA NS\n"
      "               JOIN KAVRO_VEN.ITEM_PEDIDO IP ON IP.CODIGO_EMPRESA = NS.CODIGO_EMPRESA\n"
      "                                            AND IP.NUMERO_PEDIDO = NS.NUMERO_PEDIDO\n"
      "               JOIN KAVRO_VEN.ITEM_PEDIDO_LOTE IPL ON IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO\n"
      "               JOIN KAVRO_PCP.LOTE_ENTRADA LE ON LE.SEQUENCIAL_LOTE_ENTRADA = IPL.SEQUENCIAL_LOTE_ENTRADA\n"
      "               JOIN KAVRO_VEN.PRODUTO PP ON PP.CODIGO_PRODUTO = IP.CODIGO_PRODUTO\n"
      "               LEFT JOIN KAVRO_VEN.EMBALAGEM EB ON EB.CODIGO_EMBALAGEM = PP.CODIGO_EMBALAGEM\n"
      "              WHERE NS.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA_SAIDA\n"
      "              GROUP BY IP.CODIGO_PRODUTO) L ON L.CODIGO_PRODUTO = I.CODIGO_PRODUTO\n"
      "  LEFT JOIN (SELECT IP.CODIGO_PRODUTO,\n"
      "                    SUM(CASE WHEN IP.MODO_EMBARQUE = 'B' THEN IP.PESO_QUANTIDADE_BRUTO\n"
      "                             ELSE IP.PESO_QUANTIDADE_LIQUIDO\n"
      "                                  + CASE WHEN PP.CLASSIFICACAO = 'CCO' THEN 0\n"
      "                                         ELSE IP.QUANTIDADE_FATURAR * "
    + packingWeight
    + " END\n"
      "                        END) AS PESO_EMBARCADO\n"
      "               FROM KAVRO_FIS.NOTA_SAIDA NS\n"
      "               JOIN KAVRO_VEN.ITEM_PEDIDO IP ON IP.CODIGO_EMPRESA = NS.CODIGO_EMPRESA\n"
      "                                            AND IP.NUMERO_PEDIDO = NS.NUMERO_PEDIDO\n"
      "               JOIN KAVRO_VEN.PRODUTO PP ON PP.CODIGO_PRODUTO = IP.CODIGO_PRODUTO\n"
      "               LEFT JOIN KAVRO_VEN.EMBALAGEM EB ON EB.CODIGO_EMBALAGEM = PP.CODIGO_EMBALAGEM\n"
      "              WHERE NS.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA_SAIDA\n"
      "              GROUP BY IP.CODIGO_PRODUTO) W ON W.CODIGO_PRODUTO = I.CODIGO_PRODUTO\n"
      " WHERE N.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA_SAIDA\n"
      "   AND N.SITUACAO = 'I'\n"
      " ORDER BY I.SEQUENCIAL_ITEM_SAIDA_PRODUTO";

// The customer branch answers only a delivery row of the customer's own address (place 0): a
// delivery place's row never takes the customer's invoices without place a second time.
const std::string invoices =
    "SELECT P.ORDEM_CARREGAMENTO AS SEQUENCIA,\n"
    "       N.NUMERO_NOTA AS NUMERO,\n"
    "       N.SERIE AS SERIE,\n"
    "       N.PESO_BRUTO AS PESO,\n"
    "       N.PESO_LIQUIDO AS PESO_LIQUIDO,\n"
    "       N.VALOR_TOTAL AS VALOR,\n"
    "       COALESCE(N.OBSERVACAO, '') || ' ' || COALESCE(N.OBSERVACAO_ADICIONAL, '') AS OBSERVACOES,\n"
    "       EC.NOME AS REFERENCIA,\n"
    "       MAX(COALESCE(P.DATA_ENTREGA, N.DATA_SAIDA)) OVER () AS ESTIMATIVA_INICIO,\n"
    "       MAX(COALESCE(P.DATA_ENTREGA, N.DATA_SAIDA)) OVER () AS ESTIMATIVA_FIM,\n"
    "       RP.CODIGO_REPRESENTANTE AS CODIGO_VENDEDOR,\n"
    "       RP.NOME AS NOME_VENDEDOR,\n"
    "       RP.TELEFONE AS FONE_VENDEDOR,\n"
    "       RP.EMAIL AS EMAIL_VENDEDOR,\n"
    "       0 AS CUBAGEM,\n"
    "       1 AS DIVISAO_EMPRESARIAL,\n"
    "       'E' AS TIPO_OPERACAO,\n"
    "       ' ' AS CODIGO_PROMOTOR, ' ' AS NOME_PROMOTOR, ' ' AS FONE_PROMOTOR, ' ' AS EMAIL_PROMOTOR,\n"
    "       ' ' AS CODIGO_SUPERVISOR, ' ' AS NOME_SUPERVISOR, ' ' AS FONE_SUPERVISOR,\n"
    "       ' ' AS EMAIL_SUPERVISOR,\n"
    "       ' ' AS CODIGO_GERENTE, ' ' AS NOME_GERENTE, ' ' AS FONE_GERENTE, ' ' AS EMAIL_GERENTE,\n"
    "       N.SEQUENCIAL_NOTA_SAIDA AS sequencial_nota_saida,\n"
    "       COUNT(*) OVER () AS QTDE_REG\n"
    "  FROM KAVRO_FIS.NOTA_SAIDA N\n"
    "  JOIN KAVRO_VEN.PEDIDO P ON P.CODIGO_EMPRESA = N.CODIGO_EMPRESA AND P.NUMERO_PEDIDO = N.NUMERO_PEDIDO\n"
    "  JOIN KAVRO_VEN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE\n"
    "  JOIN KAVRO_VEN.ENTIDADE EC ON EC.ID_ENTIDADE = C.ID_ENTIDADE\n"
    "  LEFT JOIN KAVRO_VEN.REPRESENTANTE RP ON RP.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE\n"
    " WHERE N.SITUACAO = 'I'\n"
    "   AND N.SEQUENCIAL_ROMANEIO IN ("
    + loadSet
    + ")\n"
      "   AND ((COALESCE(P.SEQUENCIAL_LOCAL_ENTREGA, 0) <> 0\n"
      "         AND P.SEQUENCIAL_LOCAL_ENTREGA = :sequencial_local_entrega)\n"
      "     OR (COALESCE(P.SEQUENCIAL_LOCAL_ENTREGA, 0) = 0 AND :sequencial_local_entrega = 0\n"
      "         AND P.CODIGO_CLIENTE = :codigo_cliente))\n"
      " ORDER BY P.ORDEM_CARREGAMENTO, N.NUMERO_NOTA";

// Each delivery place's estimates are the latest delivery date over the whole load set.
const std::string deliveries =
    "SELECT MAX(P.ORDEM_CARREGAMENTO) AS SEQUENCIA,\n"
    "       MAX(CASE WHEN LE.SEQUENCIAL_LOCAL_ENTREGA IS NULL THEN EC.CPF_CNPJ ELSE LE.CODIGO END) AS CODIGO,\n"
    "       MAX(EC.NOME) AS REFERENCIA,\n"
    "       MAX(COALESCE(CASE WHEN LE.SEQUENCIAL_LOCAL_ENTREGA IS NULL THEN C.LATITUDE ELSE LE.LATITUDE END, 0))\n"
    "           AS LATITUDE,\n"
    "       MAX(COALESCE(CASE WHEN LE.SEQUENCIAL_LOCAL_ENTREGA IS NULL THEN C.LONGITUDE ELSE LE.LONGITUDE END, 0))\n"
    "           AS LONGITUDE,\n"
    "       MAX(MAX(COALESCE(P.DATA_ENTREGA, N.DATA_SAIDA))) OVER () AS ESTIMATIVA_INICIO,\n"
    "       MAX(MAX(COALESCE(P.DATA_ENTREGA, N.DATA_SAIDA))) OVER () AS ESTIMATIVA_FIM,\n"
    "       0 AS PESO,\n"
    "       0 AS CUBAGEM,\n"
    "       0 AS VALOR,\n"
    "       MAX(CASE WHEN LE.SEQUENCIAL_LOCAL_ENTREGA IS NULL\n"
    "                THEN COALESCE(C.ENDERECO, '') || ' ' || COALESCE(C.NUMERO, '')\n"
    "                ELSE COALESCE(LE.ENDERECO, '') || ' ' || COALESCE(LE.NUMERO, '') END) AS ENDERECO,\n"
    "       MAX(CASE WHEN LE.SEQUENCIAL_LOCAL_ENTREGA IS NULL THEN C.BAIRRO ELSE LE.BAIRRO END) AS BAIRRO,\n"
    "       MAX(CASE WHEN LE.SEQUENCIAL_LOCAL_ENTREGA IS NULL THEN CC.NOME ELSE CL.NOME END) AS CIDADE,\n"
    "       MAX(P.CODIGO_CLIENTE) AS CODIGO_CLIENTE,\n"
    "       MAX(COALESCE(P.SEQUENCIAL_LOCAL_ENTREGA, 0)) AS SEQUENCIAL_LOCAL_ENTREGA,\n"
    "       COUNT(*) OVER () AS QTDE_REG\n"
    "  FROM KAVRO_FIS.NOTA_SAIDA N\n"
    "  JOIN KAVRO_VEN.PEDIDO P ON P.CODIGO_EMPRESA = N.CODIGO_EMPRESA AND P.NUMERO_PEDIDO = N.NUMERO_PEDIDO\n"
    "  JOIN KAVRO_VEN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE\n"
    "  JOIN KAVRO_VEN.ENTIDADE EC ON EC.ID_ENTIDADE = C.ID_ENTIDADE\n"
    "  LEFT JOIN KAVRO_VEN.LOCAL_ENTREGA LE ON LE.SEQUENCIAL_LOCAL_ENTREGA = P.SEQUENCIAL_LOCAL_ENTREGA\n"
    "  LEFT JOIN KAVRO_FIN.CIDADE CL ON CL.CODIGO_MUNICIPIO = LE.CODIGO_MUNICIPIO\n"
    "  LEFT JOIN KAVRO_FIN.CIDADE CC ON CC.CODIGO_MUNICIPIO = C.CODIGO_MUNICIPIO\n"
    " WHERE N.SITUACAO = 'I'\n"
    "   AND P.SEQUENCIAL_ROMANEIO IN ("
    + loadSet
    + ")\n"
      " GROUP BY P.CODIGO_CLIENTE, COALESCE(P.SEQUENCIAL_LOCAL_ENTREGA, 0)\n"
      " ORDER BY SEQUENCIA";

// The left joins let a load without a driver or a weighing still give its row, with MOTORISTA,
// FONE_MOTORISTA or PESO null. The other joins are inner: if the company's postal code, its city,
// the sales region or the company's PARAMETROS row is missing, there is no trip row at all. The
// load is the bound one itself, not the load set that deliveries and invoices use. Columns without
// a source get 0 or a single space, since Oracle treats an empty string as null. Both estimates
// are the moment the query runs.
const std::string trip =
    "SELECT E.CGC AS CNPJ_UNIDADE,\n"
    "       R.CODIGO_REGIAO_VENDA AS CODIGO_DESTINO,\n"
    "       CI.CODIGO_MUNICIPIO_IBGE AS CODIGO_ORIGEM,\n"
    "       RV.NOME AS DESTINO,\n"
    "       EM.TELEFONE AS FONE_MOTORISTA,\n"
    "       R.NUMERO_ROMANEIO AS IDENTIFICADOR,\n"
    "       R.CODIGO_TRANSPORTADORA AS ID_TRANSPORTADORA,\n"
    "       EM.NOME AS MOTORISTA,\n"
    "       PS.PESO_BRUTO AS PESO,\n"
    "       R.PLACA AS PLACA,\n"
    "       PA.TEMPERATURA_MAXIMA AS TEMPERATURA_MAXIMA,\n"
    "       PA.TEMPERATURA_MINIMA AS TEMPERATURA_MINIMA,\n"
    "       PA.TIPO_MONITORAMENTO AS TIPO,\n"
    "       0 AS CUBAGEM, 0 AS ID_CLIENTE, 0 AS ID_COOPERATIVA, 0 AS ID_EMBARCADOR, 0 AS ID_UNIDADE,\n"
    "       0 AS VALOR, 0 AS VIAGEM_PRIORITARIA,\n"
    "       ' ' AS OBSERVACOES, ' ' AS ORIGEM, ' ' AS PRODUTO,\n"
    "       SYSDATE AS ESTIMATIVA_INICIO,\n"
    "       SYSDATE AS ESTIMATIVA_FIM,\n"
    "       COUNT(*) OVER () AS QTDE_REG\n"
    "  FROM KAVRO_VEN.ROMANEIO R\n"
    "  JOIN KAVRO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = R.CODIGO_EMPRESA\n"
    "  JOIN KAVRO_FIN.CEP CE ON CE.CEP = E.CEP\n"
    "  JOIN KAVRO_FIN.CIDADE CI ON CI.CODIGO_MUNICIPIO = CE.CODIGO_MUNICIPIO\n"
    "  JOIN KAVRO_VEN.REGIAO_VENDA RV ON RV.CODIGO_REGIAO_VENDA = R.CODIGO_REGIAO_VENDA\n"
    "  LEFT JOIN KAVRO_RH.FUNCIONARIO F ON F.CODIGO_FUNCIONARIO = R.CODIGO_MOTORISTA\n"
    "  LEFT JOIN KAVRO_VEN.ENTIDADE EM ON EM.ID_ENTIDADE = F.ID_ENTIDADE\n"
    "  LEFT JOIN KAVRO_MAT.PESAGEM PS ON PS.SEQUENCIAL_PESAGEM = R.SEQUENCIAL_PESAGEM\n"
    "  JOIN KAVRO_VEN.PARAMETROS PA ON PA.CODIGO_EMPRESA = R.CODIGO_EMPRESA\n"
    " WHERE R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio";

// Bound by company, while the other queries start from a load or an invoice. The
// utiliza_monitoramento_viagem switch is only returned, so a company that has it off still gives a
// row and the caller must check it. The trip query joins this same table for its temperatures and
// monitoring type, so a company with no row here gets no trip row either.
const std::string settings = "SELECT utiliza_monitoramento_viagem, web_service_host, web_service_url,\n"
                             "       web_service_usuario, web_service_senha, caminho_exportacao_xml,\n"
                             "       codigo_cancelamento, tipo_monitoramento, layout_integracao\n"
                             "  FROM KAVRO_VEN.PARAMETROS\n"
                             " WHERE codigo_empresa = :codigo_empresa";

} // namespace TripExportQueries
