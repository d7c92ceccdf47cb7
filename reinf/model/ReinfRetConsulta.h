// R-5011 (evtTotalContrib of the layouts up to 1_05_01): consolidated totals reader, which also
// reads the receipt-list answer of the receipt query.
#pragma once
#include <string>

#include "platform/dfe/TLeitor.h"
#include "reinf/model/CommonReinfRetorno.h"
#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfRetEventos.h"
#include "reinf/model/ReinfTotalContrib.h"

namespace ReinfRetConsulta {

// The lists with the same contents as in the batch return's totalizer.
using namespace ReinfTotalContrib::Listas;

/// Services taken, one item per provider, with the construction-site registration number.
struct TRTomCollectionItem : ReinfRetEventos::TRTom {
    std::string cno;
};
using TRTomCollection = CommonReinf::TColecaoRetorno<TRTomCollectionItem>;

/// Services rendered, one item per taker.
struct TRPrestCollectionItem : ReinfRetEventos::TRPrest {};
using TRPrestCollection = CommonReinf::TColecaoRetorno<TRPrestCollectionItem>;

struct TInfoTotalContrib : ReinfTotalContrib::TInfoTotalContribBase<TRTomCollection, TRPrestCollection> {};

/// Receipt data with the delivery protocol.
struct TInfoRecEv : CommonReinf::TInfoRecEvBase {
    std::string nrProtEntr;
};

struct TRetornoEventosCollectionItem : CommonReinf::TRetornoEventosCollectionItemBase {};
using TRetornoEventosCollection = CommonReinf::TColecaoRetorno<TRetornoEventosCollectionItem>;

struct TEvtTotalContrib
    : ReinfTotalContrib::TEvtTotalContribBase<TInfoRecEv, TInfoTotalContrib, TRetornoEventosCollection> {};

/// Reader of R-5011. Put the text into Leitor.Arquivo and call LerXml.
class TRetConsulta_R5011 : public ReinfTotalContrib::TRetConsultaTotalContrib<TEvtTotalContrib> {};

/// Second name of the same reader.
using TRetConsulta = TRetConsulta_R5011;

} // namespace ReinfRetConsulta
