// Reading of the groups shared by the readers of the authority's answers.
#include "reinf/model/CommonReinfRetorno.h"

namespace CommonReinf {

void LerIdeEvento(dfe::TLeitor& leitor, int nivelRaiz, TIdeEvento1& ideEvento)
{
    if (leitor.rExtrai(nivelRaiz + 1, "ideEvento").empty())
        return;
    ideEvento.perApur = leitor.rCampoStr("perApur");
}

void LerIdeContri(dfe::TLeitor& leitor, int nivelRaiz, TideContrib& ideContri)
{
    if (leitor.rExtrai(nivelRaiz + 1, "ideContri").empty())
        return;
    bool ok = false; // an unknown code stores the first value, it is no error
    ideContri.TpInsc = reinf::StrTotpInsc(ok, leitor.rCampoStr("tpInsc"));
    ideContri.NrInsc = leitor.rCampoStr("nrInsc");
}

void LerIdeStatus(dfe::TLeitor& leitor, int nivel, TideStatus& ideStatus)
{
    if (leitor.rExtrai(nivel, "ideStatus").empty())
        return;
    ideStatus.cdRetorno = leitor.rCampoStr("cdRetorno");
    ideStatus.descRetorno = leitor.rCampoStr("descRetorno");
    for (int n = 1; !leitor.rExtrai(nivel + 1, "regOcorrs", n).empty(); ++n) {
        TregOcorrsCollectionItem& item = ideStatus.regOcorrs.New();
        item.tpOcorr = leitor.rCampoInt("tpOcorr");
        item.localErroAviso = leitor.rCampoStr("localErroAviso");
        item.codResp = leitor.rCampoStr("codResp");
        item.dscResp = leitor.rCampoStr("dscResp");
    }
}

void LerIdeRecRetorno(dfe::TLeitor& leitor, int nivelRaiz, TideStatus& ideStatus)
{
    if (leitor.rExtrai(nivelRaiz + 1, "ideRecRetorno").empty())
        return;
    LerIdeStatus(leitor, nivelRaiz + 2, ideStatus);
}

bool LerInfoRecEv(dfe::TLeitor& leitor, int nivelRaiz, TInfoRecEvBase& info, std::string_view tagProtocolo,
                  std::string& protocolo)
{
    if (leitor.rExtrai(nivelRaiz + 1, "infoRecEv").empty())
        return false;
    info.nrRecArqBase = leitor.rCampoStr("nrRecArqBase");
    protocolo = leitor.rCampoStr(tagProtocolo);
    info.dhProcess = leitor.rCampoDataHora("dhProcess");
    info.dhRecepcao = leitor.rCampoDataHora("dhRecepcao");
    info.tpEv = leitor.rCampoStr("tpEv");
    info.idEv = leitor.rCampoStr("idEv");
    info.hash = leitor.rCampoStr("hash");
    return true;
}

void LerReciboEvento(dfe::TLeitor& leitor, TRetornoEventosCollectionItemBase& item)
{
    item.id = leitor.rAtributo("id");
    item.iniValid = leitor.rCampoStr("iniValid");
    item.fimValid = leitor.rCampoStr("fimValid");
    item.dtHoraRecebimento = leitor.rCampoStr("dtHoraRecebimento");
    item.nrProtocolo = leitor.rCampoStr("nrProtocolo");
    item.nrRecibo = leitor.rCampoStr("nrRecibo");
    item.situacaoEvento = leitor.rCampoStr("situacaoEvento");
    item.aplicacaoRecepcao = leitor.rCampoStr("aplicacaoRecepcao");
}

} // namespace CommonReinf
