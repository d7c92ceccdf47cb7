// R-9015 (evtRetCons) closing totals reader.
#include "reinf/model/ReinfRetConsulta_R9015.h"

namespace ReinfRetConsulta_R9015 {

using namespace CommonReinf;

namespace {

// The period lists of infoCR_CNR and of infoTotalCR share their item classes; infoTotalCR
// carries only the period, the code and the DCTF values. The extra argument is the period
// part's row (none for the monthly list) and `alternativa` the other spelling of the suspended calculated tax: the authority's schema
// writes the fortnightly one "vlrCRQuisSuspCalc", read when the regular one is absent.
#define KAVRO_R9015_LISTAS(Suf, alternativa, ...)                                                                 \
    using I##Suf = TtotApur##Suf##CollectionItem;                                                                 \
    const auto cnr##Suf =                                                                                         \
        Lista("totApur" #Suf, &TinfoCR_CNR::totApur##Suf,                                                         \
              TGrupoRetorno<I##Suf>{__VA_OPT__(__VA_ARGS__, ) Texto("CR" #Suf, &I##Suf::CR##Suf),                 \
                                    Decimal("vlrCR" #Suf "Inf", &I##Suf::vlrCR##Suf##Inf),                        \
                                    Decimal("vlrCR" #Suf "Calc", &I##Suf::vlrCR##Suf##Calc),                      \
                                    Decimal("vlrCR" #Suf "DCTF", &I##Suf::vlrCR##Suf##DCTF),                      \
                                    Decimal("vlrCR" #Suf "SuspInf", &I##Suf::vlrCR##Suf##SuspInf),                \
                                    Decimal("vlrCR" #Suf "SuspCalc", &I##Suf::vlrCR##Suf##SuspCalc, alternativa), \
                                    Decimal("vlrCR" #Suf "SuspDCTF", &I##Suf::vlrCR##Suf##SuspDCTF),              \
                                    Texto("natRend", &I##Suf::natRend)});                                         \
    const auto total##Suf =                                                                                       \
        Lista("totApur" #Suf, &TinfoTotalCR::totApur##Suf,                                                        \
              TGrupoRetorno<I##Suf>{__VA_OPT__(__VA_ARGS__, ) Texto("CR" #Suf, &I##Suf::CR##Suf),                 \
                                    Decimal("vlrCR" #Suf "DCTF", &I##Suf::vlrCR##Suf##DCTF),                      \
                                    Decimal("vlrCR" #Suf "SuspDCTF", &I##Suf::vlrCR##Suf##SuspDCTF)});

// Describes the whole answer as two alternatives: the evtRetCons element, or the receipt list read
// through RetornoRecibos. For each suffix the macro defines two constants that are placed in the
// table further down. With Qui, cnrQui reads the period, the code, six tax values and natRend for
// infoCR_CNR, while totalQui reads the period, the code and the two DCTF values for infoTotalCR.
// Both fill the same item class, so a field added to it needs a row in each constant that should
// read it.
const TGrupoRetorno<TevtRetCons>& descEvtRetCons()
{
    using E = TevtRetCons;
    using C = TinfoCR_CNR;
    // The lambda is there because the macro expands to declarations, which cannot stand inside an
    // initializer list. It runs once, on the first call, and keeps names such as IQui and cnrQui
    // local. The period rows can use &IQui::perApurQui because the macro declares that alias
    // before it expands its extra argument; moving the alias below the lists would break the
    // build.
    static const TGrupoRetorno<E> d = [] {
        KAVRO_R9015_LISTAS(Men, "")
        KAVRO_R9015_LISTAS(Qui, "vlrCRQuisSuspCalc", Texto("perApurQui", &IQui::perApurQui))
        KAVRO_R9015_LISTAS(Dec, "", Texto("perApurDec", &IDec::perApurDec))
        KAVRO_R9015_LISTAS(Sem, "", Texto("perApurSem", &ISem::perApurSem))
        KAVRO_R9015_LISTAS(Dia, "", Texto("perApurDia", &IDia::perApurDia))
        return TGrupoRetorno<E>{PrimeiroDe<E>({
            Grupo<E>("evtRetCons",
                     {
                         CabecalhoRetorno("evtRetCons", &E::IdeContri,
                                          DescInfoRecEv<TInfoRecEv>("nrProtLote", &TInfoRecEv::nrProtLote,
                                                                    {Codigo<TInfoRecEv>("fechRet", &TInfoRecEv::fechRet,
                                                                                        reinf::StrTotpFechRet)})),
                         Grupo<E, C>("infoCR_CNR", &E::infoCR_CNR,
                                     {Texto("nrRecArqBase", &C::nrRecArqBase),
                                      Codigo("indExistInfo", &C::indExistInfo, reinf::StrToindExistInfo),
                                      Texto("identEscritDCTF", &C::identEscritDCTF), cnrMen, cnrQui, cnrDec, cnrSem,
                                      cnrDia}),
                         Grupo<E, TinfoTotalCR>("infoTotalCR", &E::infoTotalCR,
                                                {totalMen, totalQui, totalDec, totalSem, totalDia}),
                     }),
            RetornoRecibos<E>(TGrupoRetorno<TRetornoEventosCollectionItem>{
                Embutido<TRetornoEventosCollectionItem>(DescReciboEvento())}),
        })};
    }();
    return d;
}

#undef KAVRO_R9015_LISTAS

} // namespace

// The rows are applied to the member evtRetCons and not to the reader itself, unlike in R-9005,
// where the fields sit directly on the reader class. XML belongs to the reader, outside that
// object, and is therefore passed apart. As the method is noexcept, LerRetorno has to report
// failures as false, since an exception leaving here would terminate the program.
bool TRetConsulta_R9015::LerXml() noexcept { return LerRetorno(Leitor, descEvtRetCons(), evtRetCons, &XML); }

} // namespace ReinfRetConsulta_R9015
