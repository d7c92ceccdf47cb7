// Tables of the groups shared by the readers of the authority's answers.
#include "reinf/model/CommonReinfRetorno.h"

namespace CommonReinf {

const TGrupoRetorno<TIdeEvento1>& DescIdeEvento()
{
    // Built on the first call and shared by reference from then on. Being local to the function,
    // it does not depend on the order in which other files' static objects are initialised.
    static const TGrupoRetorno<TIdeEvento1> d{Texto("perApur", &TIdeEvento1::perApur)};
    return d;
}

const TGrupoRetorno<TideContrib>& DescIdeContri()
{
    // tpInsc is converted by StrTotpInsc. When the element is absent, TpInsc keeps its initial
    // tiCNPJ.
    static const TGrupoRetorno<TideContrib> d{
        Codigo("tpInsc", &TideContrib::TpInsc, reinf::StrTotpInsc),
        Texto("nrInsc", &TideContrib::NrInsc),
    };
    return d;
}

const TGrupoRetorno<TideStatus>& DescIdeStatus()
{
    using O = TregOcorrsCollectionItem;
    // The inner rows describe one occurrence and so point at members of the item type, not of
    // TideStatus.
    static const TGrupoRetorno<TideStatus> d{
        Texto("cdRetorno", &TideStatus::cdRetorno),
        Texto("descRetorno", &TideStatus::descRetorno),
        Lista("regOcorrs", &TideStatus::regOcorrs,
              {Inteiro("tpOcorr", &O::tpOcorr), Texto("localErroAviso", &O::localErroAviso),
               Texto("codResp", &O::codResp), Texto("dscResp", &O::dscResp)}),
    };
    return d;
}

const TGrupoRetorno<TRetornoEventosCollectionItemBase>& DescReciboEvento()
{
    using R = TRetornoEventosCollectionItemBase;
    // The empty element name puts `id` on the receipt's own element, whereas CabecalhoRetorno
    // names the root. Dates and status are kept as the text received.
    static const TGrupoRetorno<R> d{
        Atributo("id", "", &R::id),
        Texto("iniValid", &R::iniValid),
        Texto("fimValid", &R::fimValid),
        Texto("dtHoraRecebimento", &R::dtHoraRecebimento),
        Texto("nrProtocolo", &R::nrProtocolo),
        Texto("nrRecibo", &R::nrRecibo),
        Texto("situacaoEvento", &R::situacaoEvento),
        Texto("aplicacaoRecepcao", &R::aplicacaoRecepcao),
    };
    return d;
}

} // namespace CommonReinf
