// R-9005 (evtRet) reader.
#include "reinf/model/ReinfR9005.h"

namespace ReinfR9005 {

namespace {

using dfe::TLeitor;

// Leaves of one period item, all looked up inside the item's own element: the tax values sit
// in a nested group of the layout.
#define KAVRO_LER_TOTAPUR(Suf, lista, lerPeriodo)                                            \
    for (int n = 1; !l.rExtrai(4, "totApur" #Suf, n).empty(); ++n) {                         \
        auto& it = lista.New();                                                              \
        lerPeriodo;                                                                          \
        it.CR##Suf = l.rCampoStr("CR" #Suf);                                                 \
        it.vlrBaseCR##Suf = l.rCampoDecimal("vlrBaseCR" #Suf);                               \
        it.vlrBaseCR##Suf##Susp = l.rCampoDecimal("vlrBaseCR" #Suf "Susp");                  \
        it.natRend = l.rCampoStr("natRend");                                                 \
        it.totApurTrib##Suf.vlrCR##Suf##Inf = l.rCampoDecimal("vlrCR" #Suf "Inf");           \
        it.totApurTrib##Suf.vlrCR##Suf##Calc = l.rCampoDecimal("vlrCR" #Suf "Calc");         \
        it.totApurTrib##Suf.vlrCR##Suf##SuspInf = l.rCampoDecimal("vlrCR" #Suf "SuspInf");   \
        it.totApurTrib##Suf.vlrCR##Suf##SuspCalc = l.rCampoDecimal("vlrCR" #Suf "SuspCalc"); \
    }

void lerIdeEstab(TLeitor& l, TideEstab& e)
{
    bool ok = false; // unknown codes store the enumeration's first value
    e.tpInsc = reinf::StrTotpInsc(ok, l.rCampoStr("tpInsc"));
    e.nrInsc = l.rCampoStr("nrInsc");
    e.nrInscBenef = l.rCampoStr("nrInscBenef");
    e.nmBenef = l.rCampoStr("nmBenef");
    e.ideEvtAdic = l.rCampoStr("ideEvtAdic");
    KAVRO_LER_TOTAPUR(Men, e.totApurMen, (void)0)
    KAVRO_LER_TOTAPUR(Qui, e.totApurQui, it.perApurQui = reinf::StrTotpPerApurQui(ok, l.rCampoStr("perApurQui")))
    KAVRO_LER_TOTAPUR(Dec, e.totApurDec, it.perApurDec = reinf::StrTotpPerApurDec(ok, l.rCampoStr("perApurDec")))
    KAVRO_LER_TOTAPUR(Sem, e.totApurSem, it.perApurSem = reinf::StrTotpPerApurSem(ok, l.rCampoStr("perApurSem")))
    KAVRO_LER_TOTAPUR(Dia, e.totApurDia, it.perApurDia = l.rCampoStr("perApurDia"))
}

#undef KAVRO_LER_TOTAPUR

} // namespace

bool TevtRet::LerXML() noexcept
{
    try {
        XML = Leitor.Arquivo();
        if (Leitor.rExtrai(1, "evtRet").empty())
            return true;
        Id = Leitor.rAtributo("id", "evtRet");
        CommonReinf::LerIdeEvento(Leitor, 1, IdeEvento);
        CommonReinf::LerIdeContri(Leitor, 1, IdeContrib);
        CommonReinf::LerIdeRecRetorno(Leitor, 1, IdeStatus);
        CommonReinf::LerInfoRecEv(Leitor, 1, InfoRecEv, "nrProtLote", InfoRecEv.nrProtLote);
        if (!Leitor.rExtrai(2, "infoTotal").empty()) {
            InfoTotal.nrRecArqBase = Leitor.rCampoStr("nrRecArqBase");
            if (!Leitor.rExtrai(3, "ideEstab").empty())
                lerIdeEstab(Leitor, InfoTotal.ideEstab);
        }
        return true;
    } catch (...) {
        // A reader never raises: what was stored before the failure stays.
        return false;
    }
}

} // namespace ReinfR9005
