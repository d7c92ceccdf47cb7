#pragma once
// Returns of a rejected R-2010 as the event store keeps them: the batch's answer with the event's
// totalizer (R-9001) and its occurrences, located at the invoices ("nfs[n]") or not.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <QString>

#include "erpdb/DemoDatabase.h"
#include "erpdb/Sql.h"

namespace reinfteste {

struct OcorrenciaR2010 {
    std::string local; ///< empty: an occurrence without location
    std::string codigo;
    std::string descricao; ///< as written in the XML (references allowed)
};

/// Location of an error in invoice `n` of the event.
inline std::string localNota(int n, const std::string& campo = "infoTpServ[1]/vlrBaseRet")
{
    return "/Reinf/evtServTom/infoServTom/ideEstabObra/idePrestServ/nfs[" + std::to_string(n) + "]/" + campo;
}

/// The totalizer of a rejected R-2010 (the authority's evtTotal of layout 2_01_02).
inline std::string totalizadorR2010(const std::vector<OcorrenciaR2010>& ocorrencias)
{
    std::string o;
    for (const auto& oc : ocorrencias)
        o += "<regOcorrs><tpOcorr>1</tpOcorr>"
            + (oc.local.empty() ? "" : "<localErroAviso>" + oc.local + "</localErroAviso>") + "<codResp>" + oc.codigo
            + "</codResp><dscResp>" + oc.descricao + "</dscResp></regOcorrs>";
    return "<Reinf xmlns=\"http://www.reinf.esocial.gov.br/schemas/evtTotal/v2_01_02\"><evtTotal "
           "id=\"ID9112223330000002024031214071100001\"><ideEvento><perApur>2024-03</perApur></ideEvento><ideContri>"
           "<tpInsc>1</tpInsc><nrInsc>11222333</nrInsc></ideContri><ideRecRetorno><ideStatus><cdRetorno>1</cdRetorno>"
           "<descRetorno>ERRO</descRetorno>"
        + o
        + "</ideStatus></ideRecRetorno><infoRecEv><nrProtEntr>2.202403.1234567</nrProtEntr><dhRecepcao>"
          "2024-04-05T14:07:10</dhRecepcao><dhProcess>2024-04-05T14:07:11</dhProcess><tpEv>R-2010</tpEv><idEv>"
          "ID1112223330000002024040514070000001</idEv><hash>bm9uZQ==</hash></infoRecEv></evtTotal>"
          // The authority's signature (its values are not checked here).
          "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
          "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
          "Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/><Reference URI=\"\"><Transforms><Transform "
          "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/><Transform "
          "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms><DigestMethod "
          "Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><DigestValue>cTF3MmUz</DigestValue></Reference>"
          "</SignedInfo><SignatureValue>ZmFrZQ==</SignatureValue><KeyInfo><X509Data><X509Certificate>ZmFrZQ=="
          "</X509Certificate></X509Data></KeyInfo></Signature></Reinf>";
}

/// The stored return: the batch's answer carrying the event's totalizer.
inline std::string retornoR2010(const std::vector<OcorrenciaR2010>& ocorrencias)
{
    return "<retornoLoteEventosAssincrono><ideContribuinte><tpInsc>1</tpInsc><nrInsc>11222333</nrInsc>"
           "</ideContribuinte><status><cdResposta>3</cdResposta><descResposta>Lote processado com ocorrências"
           "</descResposta></status><dadosRecepcaoLote><dhRecepcao>2024-04-05T14:07:10</dhRecepcao>"
           "<versaoAplicativoRecepcao>1.0</versaoAplicativoRecepcao><protocoloEnvio>2.202403.1234567</protocoloEnvio>"
           "</dadosRecepcaoLote><retornoEventos><evento Id=\"ID1112223330000002024040514070000001\"><retornoEvento>"
        + totalizadorR2010(ocorrencias) + "</retornoEvento></evento></retornoEventos></retornoLoteEventosAssincrono>";
}

/// xmllint's verdict on `xml` against the authority's R-9001 schema: "" when valid.
inline std::string validaTotalizador(const std::string& xml, const std::string& pasta)
{
    const std::string arquivo = pasta + "/totalizador.xml";
    std::ofstream(arquivo, std::ios::binary) << xml;
    const std::string comando = "xmllint --noout --schema '" KAVRO_SHARED_DIR
                                "/reference/reinf-xsd/2_01_02/R-9001-evtTotal-v2_01_02d.xsd' '"
        + arquivo + "' 2>&1";
    std::string saida;
    if (FILE* p = popen(comando.c_str(), "r")) {
        char linha[512];
        while (fgets(linha, sizeof linha, p))
            saida += linha;
        if (pclose(p) == 0)
            return {};
    }
    return saida.empty() ? "xmllint failed" : saida;
}

/// The demo month with a second invoice (999, entered after 1001 but numbered before it) of the
/// cleaning supplier at the head office; the branch keeps its one invoice (1002). Not computed.
struct MesDemoR2010 {
    std::int64_t marco = 0;
    std::int64_t fevereiro = 0;
    std::int64_t fornecedor = 0;
};

inline MesDemoR2010 preparaMesDemoR2010(sqlite3* handle, const QString& pasta)
{
    erpdb::fillDemoData(handle);
    erpdb::fillDemoMonth(handle, pasta);
    const auto inteiro = [handle](const char* select) {
        return std::get<std::int64_t>(erpdb::select(handle, select).at(0).at(0));
    };
    MesDemoR2010 mes;
    mes.marco = inteiro("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                        " AND DATA_INICIAL = '2024-03-01 00:00:00'");
    mes.fevereiro = inteiro("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                            " AND DATA_INICIAL = '2024-02-01 00:00:00'");
    mes.fornecedor = inteiro("SELECT CODIGO_FORNECEDOR FROM KAVRO_MAT.FORNECEDOR WHERE RAZAO_SOCIAL LIKE 'Limpeza%'");
    erpdb::execute(handle,
                   "INSERT INTO KAVRO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR,"
                   " CODIGO_CATEGORIA, ESPECIE, SERIE, NUMERO_NOTA, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL) VALUES"
                   " (9001, 1, ?1, 1, 'NFS-e', '1', 999, '2024-03-25 00:00:00', '2024-03-25 00:00:00', 2000)",
                   {mes.fornecedor});
    erpdb::execute(
        handle,
        "INSERT INTO KAVRO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA,"
        " CODIGO_MATERIAL, VALOR_TOTAL, PREV_POSSUI_CONTRIBUICAO, CODIGO_TIPO_SERVICO, PREV_BASE_CALCULO,"
        " PREV_ALIQUOTA, PREV_RETENCAO_PRINCIPAL) VALUES (9001, 9001, 1, 2000, 1, 100000001, 2000, 11, 220)");
    return mes;
}

} // namespace reinfteste
