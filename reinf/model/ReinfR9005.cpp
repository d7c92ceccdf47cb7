// R-9005 (evtRet) reader.
#include "reinf/model/ReinfR9005.h"

namespace ReinfR9005 {

using namespace CommonReinf;

namespace {

// Every item of one period list (the extra argument is the period part's row; none for the
// monthly list): the leaves are all looked up inside the item's own element, as the tax values
// sit in a nested group of the layout.
#define KAVRO_R9005_TOTAPUR(Suf, ...)                                                                  \
    Lista("totApur" #Suf, &TideEstab::totApur##Suf,                                                    \
          TGrupoRetorno<TtotApur##Suf##CollectionItem>{                                                \
              __VA_OPT__(__VA_ARGS__, ) Texto("CR" #Suf, &TtotApur##Suf##CollectionItem::CR##Suf),     \
              Decimal("vlrBaseCR" #Suf, &TtotApur##Suf##CollectionItem::vlrBaseCR##Suf),               \
              Decimal("vlrBaseCR" #Suf "Susp", &TtotApur##Suf##CollectionItem::vlrBaseCR##Suf##Susp),  \
              Texto("natRend", &TtotApur##Suf##CollectionItem::natRend),                               \
              Embutido(&TtotApur##Suf##CollectionItem::totApurTrib##Suf,                               \
                       TGrupoRetorno<TtotApurTrib##Suf>{                                               \
                           Decimal("vlrCR" #Suf "Inf", &TtotApurTrib##Suf::vlrCR##Suf##Inf),           \
                           Decimal("vlrCR" #Suf "Calc", &TtotApurTrib##Suf::vlrCR##Suf##Calc),         \
                           Decimal("vlrCR" #Suf "SuspInf", &TtotApurTrib##Suf::vlrCR##Suf##SuspInf),   \
                           Decimal("vlrCR" #Suf "SuspCalc", &TtotApurTrib##Suf::vlrCR##Suf##SuspCalc), \
                       }),                                                                             \
          })

// Describes the establishment: five plain fields, then the five period lists.
// KAVRO_R9005_TOTAPUR(Qui, ...), for example, yields the list totApurQui whose rows are
// perApurQui, CRQui, vlrBaseCRQui, vlrBaseCRQuiSusp, natRend and the four vlrCRQui values. The
// monthly list passes no period row, and __VA_OPT__ then drops the comma too. Qui, Dec and Sem
// convert their period to an enum, while Dia keeps the text.
const TGrupoRetorno<TideEstab>& descIdeEstab()
{
    using E = TideEstab;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. It holds element names and member pointers, no event data, and one table serves every
    // TevtRet.
    static const TGrupoRetorno<E> d{
        Codigo("tpInsc", &E::tpInsc, reinf::StrTotpInsc),
        Texto("nrInsc", &E::nrInsc),
        Texto("nrInscBenef", &E::nrInscBenef),
        Texto("nmBenef", &E::nmBenef),
        Texto("ideEvtAdic", &E::ideEvtAdic),
        KAVRO_R9005_TOTAPUR(Men),
        KAVRO_R9005_TOTAPUR(Qui,
                            Codigo("perApurQui", &TtotApurQuiCollectionItem::perApurQui, reinf::StrTotpPerApurQui)),
        KAVRO_R9005_TOTAPUR(Dec,
                            Codigo("perApurDec", &TtotApurDecCollectionItem::perApurDec, reinf::StrTotpPerApurDec)),
        KAVRO_R9005_TOTAPUR(Sem,
                            Codigo("perApurSem", &TtotApurSemCollectionItem::perApurSem, reinf::StrTotpPerApurSem)),
        KAVRO_R9005_TOTAPUR(Dia, Texto("perApurDia", &TtotApurDiaCollectionItem::perApurDia)),
    };
    return d;
}

#undef KAVRO_R9005_TOTAPUR

const TGrupoRetorno<TevtRet>& descEvtRet()
{
    using R = TevtRet;
    // The outer group confines the header and the totals to the evtRet element. The contributor's
    // member is passed explicitly because the return classes do not agree on its name: it is
    // IdeContrib here and IdeContri in R-9015.
    static const TGrupoRetorno<R> d{
        Grupo<R>("evtRet",
                 {
                     CabecalhoRetorno("evtRet", &R::IdeContrib,
                                      DescInfoRecEv<TInfoRecEv>("nrProtLote", &TInfoRecEv::nrProtLote)),
                     Grupo<R, TinfoTotal>("infoTotal", &R::InfoTotal,
                                          {Texto("nrRecArqBase", &TinfoTotal::nrRecArqBase),
                                           Grupo("ideEstab", &TinfoTotal::ideEstab, descIdeEstab())}),
                 })};
    return d;
}

} // namespace

// The batch return reader also calls this, on the content of one evento, and ignores the result,
// so false here does not stop the batch. Being noexcept, it relies on LerRetorno to turn errors
// into false; an exception that got out would end the program.
bool TevtRet::LerXML() noexcept { return LerRetorno(Leitor, descEvtRet(), *this, &XML); }

} // namespace ReinfR9005
