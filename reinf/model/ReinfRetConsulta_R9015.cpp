// R-9015 (evtRetCons) closing totals reader.
#include "reinf/model/ReinfRetConsulta_R9015.h"

namespace ReinfRetConsulta_R9015 {

namespace {

using dfe::TLeitor;

// Every item of one period list of infoCR_CNR at level 3. The authority's schema spells the
// fortnightly suspended calculated tax "vlrCRQuisSuspCalc"; that spelling is read when the
// regular one is absent, so the value is not lost.
#define KAVRO_LER_CR_CNR(Suf, lista, lerPeriodo, alternativas)              \
    for (int n = 1; !l.rExtrai(3, "totApur" #Suf, n).empty(); ++n) {        \
        auto& it = lista.New();                                             \
        lerPeriodo;                                                         \
        it.CR##Suf = l.rCampoStr("CR" #Suf);                                \
        it.vlrCR##Suf##Inf = l.rCampoDecimal("vlrCR" #Suf "Inf");           \
        it.vlrCR##Suf##Calc = l.rCampoDecimal("vlrCR" #Suf "Calc");         \
        it.vlrCR##Suf##DCTF = l.rCampoDecimal("vlrCR" #Suf "DCTF");         \
        it.vlrCR##Suf##SuspInf = l.rCampoDecimal("vlrCR" #Suf "SuspInf");   \
        it.vlrCR##Suf##SuspCalc = l.rCampoDecimal("vlrCR" #Suf "SuspCalc"); \
        alternativas;                                                       \
        it.vlrCR##Suf##SuspDCTF = l.rCampoDecimal("vlrCR" #Suf "SuspDCTF"); \
        it.natRend = l.rCampoStr("natRend");                                \
    }

// Every item of one period list of infoTotalCR at level 3: only the period, code and DCTF values.
#define KAVRO_LER_TOTAL_CR(Suf, lista, lerPeriodo)                          \
    for (int n = 1; !l.rExtrai(3, "totApur" #Suf, n).empty(); ++n) {        \
        auto& it = lista.New();                                             \
        lerPeriodo;                                                         \
        it.CR##Suf = l.rCampoStr("CR" #Suf);                                \
        it.vlrCR##Suf##DCTF = l.rCampoDecimal("vlrCR" #Suf "DCTF");         \
        it.vlrCR##Suf##SuspDCTF = l.rCampoDecimal("vlrCR" #Suf "SuspDCTF"); \
    }

void lerInfoCR_CNR(TLeitor& l, TinfoCR_CNR& c)
{
    bool ok = false; // unknown codes store the enumeration's first value
    c.nrRecArqBase = l.rCampoStr("nrRecArqBase");
    c.indExistInfo = reinf::StrToindExistInfo(ok, l.rCampoStr("indExistInfo"));
    c.identEscritDCTF = l.rCampoStr("identEscritDCTF");
    KAVRO_LER_CR_CNR(Men, c.totApurMen, (void)0, (void)0)
    KAVRO_LER_CR_CNR(Qui, c.totApurQui, it.perApurQui = l.rCampoStr("perApurQui"),
                     if (l.rCampoTexto("vlrCRQuiSuspCalc").empty()) it.vlrCRQuiSuspCalc =
                         l.rCampoDecimal("vlrCRQuisSuspCalc"))
    KAVRO_LER_CR_CNR(Dec, c.totApurDec, it.perApurDec = l.rCampoStr("perApurDec"), (void)0)
    KAVRO_LER_CR_CNR(Sem, c.totApurSem, it.perApurSem = l.rCampoStr("perApurSem"), (void)0)
    KAVRO_LER_CR_CNR(Dia, c.totApurDia, it.perApurDia = l.rCampoStr("perApurDia"), (void)0)
}

void lerInfoTotalCR(TLeitor& l, TinfoTotalCR& t)
{
    KAVRO_LER_TOTAL_CR(Men, t.totApurMen, (void)0)
    KAVRO_LER_TOTAL_CR(Qui, t.totApurQui, it.perApurQui = l.rCampoStr("perApurQui"))
    KAVRO_LER_TOTAL_CR(Dec, t.totApurDec, it.perApurDec = l.rCampoStr("perApurDec"))
    KAVRO_LER_TOTAL_CR(Sem, t.totApurSem, it.perApurSem = l.rCampoStr("perApurSem"))
    KAVRO_LER_TOTAL_CR(Dia, t.totApurDia, it.perApurDia = l.rCampoStr("perApurDia"))
}

#undef KAVRO_LER_CR_CNR
#undef KAVRO_LER_TOTAL_CR

} // namespace

bool TRetConsulta_R9015::LerXml() noexcept
{
    try {
        XML = Leitor.Arquivo();
        auto& e = evtRetCons;
        if (Leitor.rExtrai(1, "evtRetCons").empty()) {
            CommonReinf::LerRetornoRecibos(Leitor, e.IdeStatus, e.RetornoEventos, [](TLeitor&, auto&) {});
            return true;
        }
        e.Id = Leitor.rAtributo("id", "evtRetCons");
        CommonReinf::LerIdeEvento(Leitor, 1, e.IdeEvento);
        CommonReinf::LerIdeContri(Leitor, 1, e.IdeContri);
        CommonReinf::LerIdeRecRetorno(Leitor, 1, e.IdeStatus);
        if (CommonReinf::LerInfoRecEv(Leitor, 1, e.InfoRecEv, "nrProtLote", e.InfoRecEv.nrProtLote)) {
            bool ok = false;
            e.InfoRecEv.fechRet = reinf::StrTotpFechRet(ok, Leitor.rCampoStr("fechRet"));
        }
        if (!Leitor.rExtrai(2, "infoCR_CNR").empty())
            lerInfoCR_CNR(Leitor, e.infoCR_CNR);
        if (!Leitor.rExtrai(2, "infoTotalCR").empty())
            lerInfoTotalCR(Leitor, e.infoTotalCR);
        return true;
    } catch (...) {
        return false; // never raised to the caller; what was read stays
    }
}

} // namespace ReinfRetConsulta_R9015
