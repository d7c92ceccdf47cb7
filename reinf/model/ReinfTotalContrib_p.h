// Reading shared by the R-5011 and R-9011 readers, whose classes differ only in a few leaves
// (cno of R-5011; identEscritDCTF and the receipt's linked data of R-9011).
#pragma once
#include "reinf/model/CommonReinfRetorno.h"
#include "reinf/model/ReinfRetEventos.h"

namespace ReinfTotalContrib_p {

template <class Item> void lerCincoTotais(dfe::TLeitor& l, Item& it)
{
    it.vlrTotalBaseRet = l.rCampoDecimal("vlrTotalBaseRet");
    it.vlrTotalRetPrinc = l.rCampoDecimal("vlrTotalRetPrinc");
    it.vlrTotalRetAdic = l.rCampoDecimal("vlrTotalRetAdic");
    it.vlrTotalNRetPrinc = l.rCampoDecimal("vlrTotalNRetPrinc");
    it.vlrTotalNRetAdic = l.rCampoDecimal("vlrTotalNRetAdic");
}

/// The whole read of LerXml, raising dfe::ELeitorValor for an unreadable value.
template <class Evt> void lerEvtTotalContrib(dfe::TLeitor& l, Evt& evt)
{
    bool ok = false; // unknown codes store the enumeration's first value
    if (l.rExtrai(1, "evtTotalContrib").empty()) {
        CommonReinf::LerRetornoRecibos(l, evt.IdeStatus, evt.RetornoEventos, [](dfe::TLeitor& lr, auto& item) {
            if constexpr (requires { item.tpEntLig; }) {
                item.tpEntLig = lr.rCampoStr("tpEntLig");
                item.cnpjLig = lr.rCampoStr("cnpjLig");
                item.tpProc = lr.rCampoStr("tpProc");
                item.nrProc = lr.rCampoStr("nrProc");
            }
        });
        return;
    }
    evt.Id = l.rAtributo("id", "evtTotalContrib");
    CommonReinf::LerIdeEvento(l, 1, evt.IdeEvento);
    CommonReinf::LerIdeContri(l, 1, evt.IdeContri);
    CommonReinf::LerIdeRecRetorno(l, 1, evt.IdeStatus);
    CommonReinf::LerInfoRecEv(l, 1, evt.InfoRecEv, "nrProtEntr", evt.InfoRecEv.nrProtEntr);
    if (l.rExtrai(2, "infoTotalContrib").empty())
        return;
    auto& t = evt.InfoTotalContrib;
    t.nrRecArqBase = l.rCampoStr("nrRecArqBase");
    t.indExistInfo = reinf::StrToindExistInfo(ok, l.rCampoStr("indExistInfo"));
    if constexpr (requires { t.identEscritDCTF; })
        t.identEscritDCTF = l.rCampoStr("identEscritDCTF");
    for (int n = 1; !l.rExtrai(3, "RTom", n).empty(); ++n) {
        auto& it = t.RTom.New();
        it.cnpjPrestador = l.rCampoStr("cnpjPrestador");
        if constexpr (requires { it.cno; })
            it.cno = l.rCampoStr("cno");
        lerCincoTotais(l, it);
        for (int m = 1; !l.rExtrai(4, "infoCRTom", m).empty(); ++m) {
            auto& cr = it.infoCRTom.New();
            cr.CRTom = l.rCampoStr("CRTom");
            cr.VlrCRTom = l.rCampoDecimal("VlrCRTom");
            cr.VlrCRTomSusp = l.rCampoDecimal("VlrCRTomSusp");
        }
    }
    for (int n = 1; !l.rExtrai(3, "RPrest", n).empty(); ++n) {
        auto& it = t.RPrest.New();
        it.tpInscTomador = reinf::StrTotpInsc(ok, l.rCampoStr("tpInscTomador"));
        it.nrInscTomador = l.rCampoStr("nrInscTomador");
        lerCincoTotais(l, it);
    }
    ReinfRetEventos::LerTotaisRepetidos(l, 3, t.RRecRepAD, t.RComl, t.RAquis, t.RCPRB);
}

} // namespace ReinfTotalContrib_p
