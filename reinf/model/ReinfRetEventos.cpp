// Batch return reader and the evtTotal (R-5001/R-9001) totalizer inside it.
#include "reinf/model/ReinfRetEventos.h"

#include <cstdint>

namespace ReinfRetEventos {

namespace {

using dfe::TLeitor;

template <class T> void lerCincoTotais(TLeitor& l, T& r)
{
    r.vlrTotalBaseRet = l.rCampoDecimal("vlrTotalBaseRet");
    r.vlrTotalRetPrinc = l.rCampoDecimal("vlrTotalRetPrinc");
    r.vlrTotalRetAdic = l.rCampoDecimal("vlrTotalRetAdic");
    r.vlrTotalNRetPrinc = l.rCampoDecimal("vlrTotalNRetPrinc");
    r.vlrTotalNRetAdic = l.rCampoDecimal("vlrTotalNRetAdic");
}

void lerInfoTotal(TLeitor& l, int nivel, TinfoTotal& t)
{
    bool ok = false; // unknown codes store the enumeration's first value
    t.nrRecArqBase = l.rCampoStr("nrRecArqBase");
    if (!l.rExtrai(nivel + 1, "RTom").empty()) {
        t.RTom.cnpjPrestador = l.rCampoStr("cnpjPrestador");
        lerCincoTotais(l, t.RTom);
        for (int n = 1; !l.rExtrai(nivel + 2, "infoCRTom", n).empty(); ++n) {
            auto& it = t.RTom.infoCRTom.New();
            it.CRTom = l.rCampoStr("CRTom");
            it.VlrCRTom = l.rCampoDecimal("VlrCRTom");
            it.VlrCRTomSusp = l.rCampoDecimal("VlrCRTomSusp");
        }
    }
    if (!l.rExtrai(nivel + 1, "RPrest").empty()) {
        t.RPrest.tpInscTomador = reinf::StrTotpInsc(ok, l.rCampoStr("tpInscTomador"));
        t.RPrest.nrInscTomador = l.rCampoStr("nrInscTomador");
        lerCincoTotais(l, t.RPrest);
    }
    LerTotaisRepetidos(l, nivel + 1, t.RRecRepAD, t.RComl, t.RAquis, t.RCPRB);
    if (!l.rExtrai(nivel + 1, "RRecEspetDesp").empty()) {
        auto& r = t.RRecEspetDesp;
        r.vlrReceitaTotal = l.rCampoDecimal("vlrReceitaTotal");
        r.vlrCPApurTotal = l.rCampoDecimal("vlrCPApurTotal");
        r.vlrCPSuspTotal = l.rCampoDecimal("vlrCPSuspTotal");
        r.CRRecEspetDesp = l.rCampoStr("CRRecEspetDesp");
        r.vlrCRRecEspetDesp = l.rCampoDecimal("vlrCRRecEspetDesp");
        r.vlrCRRecEspetDespSusp = l.rCampoDecimal("vlrCRRecEspetDespSusp");
    }
}

// The first attribute written exactly "id=" in the group, from its start on. On an evento start
// tag the authority writes "Id" (REST form), so the nested totalizer's own id is then found.
std::string primeiroId(const TLeitor& l)
{
    const std::string_view g = l.Grupo();
    const std::size_t p = g.find("id=");
    if (p == std::string_view::npos)
        return {};
    const std::size_t aspa = g.find_first_of("\"'", p + 3);
    if (aspa == std::string_view::npos)
        return {};
    const std::size_t fecha = g.find(g[aspa], aspa + 1);
    if (fecha == std::string_view::npos)
        return {};
    return TLeitor::DecodificarTexto(g.substr(aspa + 1, fecha - aspa - 1));
}

// The element's content: from the end of its start tag to the first "</evento" after it.
std::string conteudoEvento(std::string_view g)
{
    const std::size_t abre = g.find('>');
    if (abre == std::string_view::npos)
        return {};
    const std::size_t fecha = g.find("</evento", abre + 1);
    if (fecha == std::string_view::npos)
        return std::string(g.substr(abre + 1));
    return std::string(g.substr(abre + 1, fecha - abre - 1));
}

} // namespace

void LerTotaisRepetidos(TLeitor& leitor, int nivel, TRRecRepADCollection& RRecRepAD, TRComlCollection& RComl,
                        TRAquisCollection& RAquis, TRCPRBCollection& RCPRB)
{
    for (int n = 1; !leitor.rExtrai(nivel, "RRecRepAD", n).empty(); ++n) {
        auto& it = RRecRepAD.New();
        it.cnpjAssocDesp = leitor.rCampoStr("cnpjAssocDesp");
        it.vlrTotalRep = leitor.rCampoDecimal("vlrTotalRep");
        it.vlrTotalRet = leitor.rCampoDecimal("vlrTotalRet");
        it.vlrTotalNRet = leitor.rCampoDecimal("vlrTotalNRet");
        it.CRRecRepAD = leitor.rCampoStr("CRRecRepAD");
        it.vlrCRRecRepAD = leitor.rCampoDecimal("vlrCRRecRepAD");
        it.vlrCRRecRepADSusp = leitor.rCampoDecimal("vlrCRRecRepADSusp");
    }
    for (int n = 1; !leitor.rExtrai(nivel, "RComl", n).empty(); ++n) {
        auto& it = RComl.New();
        it.vlrCPApur = leitor.rCampoDecimal("vlrCPApur");
        it.vlrRatApur = leitor.rCampoDecimal("vlrRatApur");
        it.vlrSenarApur = leitor.rCampoDecimal("vlrSenarApur");
        it.vlrCPSusp = leitor.rCampoDecimal("vlrCPSusp");
        it.vlrRatSusp = leitor.rCampoDecimal("vlrRatSusp");
        it.vlrSenarSusp = leitor.rCampoDecimal("vlrSenarSusp");
        it.CRComl = leitor.rCampoStr("CRComl");
        it.vlrCRComl = leitor.rCampoDecimal("vlrCRComl");
        it.vlrCRComlSusp = leitor.rCampoDecimal("vlrCRComlSusp");
    }
    for (int n = 1; !leitor.rExtrai(nivel, "RAquis", n).empty(); ++n) {
        auto& it = RAquis.New();
        it.CRAquis = leitor.rCampoStr("CRAquis");
        it.vlrCRAquis = leitor.rCampoDecimal("vlrCRAquis");
        it.vlrCRAquisSusp = leitor.rCampoDecimal("vlrCRAquisSusp");
    }
    for (int n = 1; !leitor.rExtrai(nivel, "RCPRB", n).empty(); ++n) {
        auto& it = RCPRB.New();
        it.codRec = leitor.rCampoInt("codRec");
        it.vlrCPApurTotal = leitor.rCampoDecimal("vlrCPApurTotal");
        it.vlrCPRBSusp = leitor.rCampoDecimal("vlrCPRBSusp");
        it.CRCPRB = leitor.rCampoStr("CRCPRB");
        it.vlrCRCPRB = leitor.rCampoDecimal("vlrCRCPRB");
        it.vlrCRCPRBSusp = leitor.rCampoDecimal("vlrCRCPRBSusp");
    }
}

bool LerEvtTotal(TLeitor& leitor, int nivel, TEvtTotal& evtTotal)
{
    if (leitor.rExtrai(nivel, "evtTotal").empty())
        return false;
    evtTotal.Id = leitor.rAtributo("id", "evtTotal");
    CommonReinf::LerIdeEvento(leitor, nivel, evtTotal.IdeEvento);
    CommonReinf::LerIdeContri(leitor, nivel, evtTotal.IdeContrib);
    CommonReinf::LerIdeRecRetorno(leitor, nivel, evtTotal.IdeStatus);
    CommonReinf::LerInfoRecEv(leitor, nivel, evtTotal.InfoRecEv, "nrProtEntr", evtTotal.InfoRecEv.nrProtEntr);
    if (!leitor.rExtrai(nivel + 1, "infoTotal").empty())
        lerInfoTotal(leitor, nivel + 1, evtTotal.InfoTotal);
    return true;
}

bool TRetEnvioLote::LerXml() noexcept
{
    const std::string& texto = Leitor.Arquivo();
    if (texto.find("retornoLoteEventosAssincrono") != std::string::npos
        || texto.find("retornoRecibosChaveEvento") != std::string::npos)
        return LerXmlRetornadoAPIRest();
    return LerXmlRetornadoWebService();
}

bool TRetEnvioLote::LerXmlRetornadoWebService() noexcept
{
    try {
        if (Leitor.rExtrai(1, "retornoLoteEventos").empty())
            return true;
        Id = Leitor.rAtributo("id", "retornoLoteEventos");
        if (!Leitor.rExtrai(2, "ideTransmissor").empty())
            IdeTransmissor.IdTransmissor = Leitor.rCampoStr("IdTransmissor");
        if (!Leitor.rExtrai(2, "status").empty()) {
            Status.cdStatus = Leitor.rCampoInt("cdStatus");
            Status.descRetorno = Leitor.rCampoStr("descRetorno");
            if (!Leitor.rExtrai(3, "dadosRegistroOcorrenciaLote").empty()) {
                for (int n = 1; !Leitor.rExtrai(4, "ocorrencias", n).empty(); ++n) {
                    auto& it = Status.Ocorrencias.New();
                    it.Tipo = static_cast<std::uint8_t>(Leitor.rCampoInt("tipo"));
                    it.Localizacao = Leitor.rCampoStr("localizacaoErroAviso");
                    it.Codigo = Leitor.rCampoInt("codigo");
                    it.Descricao = Leitor.rCampoStr("descricao");
                }
            }
        }
        LerRetornoEventos();
        return true;
    } catch (...) {
        return false; // never raised to the caller; what was read stays
    }
}

bool TRetEnvioLote::LerXmlRetornadoAPIRest() noexcept
{
    try {
        if (!Leitor.rExtrai(1, "retornoLoteEventosAssincrono").empty()) {
            if (!Leitor.rExtrai(2, "ideContribuinte").empty()) {
                bool ok = false;
                IdeContribuinte.TpInsc = reinf::StrTotpInsc(ok, Leitor.rCampoStr("tpInsc"));
                IdeContribuinte.NrInsc = Leitor.rCampoStr("nrInsc");
            }
            if (!Leitor.rExtrai(2, "status").empty()) {
                Status.cdStatus = Leitor.rCampoIntEstrito("cdResposta");
                Status.descRetorno = Leitor.rCampoStr("descResposta");
                if (!Leitor.rExtrai(3, "ocorrencias").empty()) {
                    for (int n = 1; !Leitor.rExtrai(4, "ocorrencia", n).empty(); ++n) {
                        auto& it = Status.Ocorrencias.New();
                        it.Codigo = Leitor.rCampoInt("codigo");
                        it.Descricao = Leitor.rCampoStr("descricao");
                        it.Tipo = static_cast<std::uint8_t>(Leitor.rCampoInt("tipo"));
                        it.Localizacao = Leitor.rCampoStr("localizacao");
                    }
                }
            }
            if (!Leitor.rExtrai(2, "dadosRecepcaoLote").empty()) {
                dadosRecepcaoLote.dhRecepcao = Leitor.rCampoDataHora("dhRecepcao");
                dadosRecepcaoLote.versaoAplicativoRecepcao = Leitor.rCampoStr("versaoAplicativoRecepcao");
                dadosRecepcaoLote.protocoloEnvio = Leitor.rCampoStr("protocoloEnvio");
            }
            if (!Leitor.rExtrai(2, "dadosProcessamentoLote").empty())
                dadosProcessamentoLote.versaoAplicativoProcessamentoLote =
                    Leitor.rCampoStr("versaoAplicativoProcessamentoLote");
            LerRetornoEventos();
        } else if (!Leitor.rExtrai(1, "Reinf").empty()) {
            if (!Leitor.rExtrai(2, "ideStatus").empty()) {
                Status.cdStatus = Leitor.rCampoIntEstrito("cdRetorno");
                Status.descRetorno = Leitor.rCampoStr("descRetorno");
            }
            LerRetornoEventos();
        }
        return true;
    } catch (...) {
        return false; // never raised to the caller; what was read stays
    }
}

void TRetEnvioLote::LerRetornoEventos()
{
    if (Leitor.rExtrai(2, "retornoEventos").empty())
        return;
    for (int n = 1; !Leitor.rExtrai(3, "evento", n).empty(); ++n) {
        TeventoCollectionItem& item = evento.New();
        item.Id = primeiroId(Leitor);
        item.ArquivoReinf = conteudoEvento(Leitor.Grupo());
        if (!Leitor.rExtrai(4, "evtRet").empty()) {
            item.evtRet.Leitor.Arquivo(item.ArquivoReinf);
            item.evtRet.LerXML(); // its failure is its own: the next evento is still read
        } else {
            LerEvtTotal(Leitor, 4, item.evtTotal);
        }
    }
}

} // namespace ReinfRetEventos
