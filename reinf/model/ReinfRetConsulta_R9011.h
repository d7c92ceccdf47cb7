// R-9011 (evtTotalContrib of the layouts 2_01_xx): consolidated totals reader, which also
// reads the receipt-list answer of the receipt query.
#pragma once
#include <string>

#include "platform/dfe/TLeitor.h"
#include "reinf/model/CommonReinfRetorno.h"
#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfRetEventos.h"
#include "reinf/model/ReinfTotalContrib.h"

namespace ReinfRetConsulta_R9011 {

// The lists with the same contents as in the batch return's totalizer.
using namespace ReinfTotalContrib::Listas;

/// Services taken, one item per provider.
struct TRTomCollectionItem : ReinfRetEventos::TRTom {};
using TRTomCollection = CommonReinf::TColecaoRetorno<TRTomCollectionItem>;

/// Services rendered, one item per taker.
struct TRPrestCollectionItem : ReinfRetEventos::TRPrest {};
using TRPrestCollection = CommonReinf::TColecaoRetorno<TRPrestCollectionItem>;

struct TInfoTotalContrib : ReinfTotalContrib::TInfoTotalContribBase<TRTomCollection, TRPrestCollection> {
    std::string identEscritDCTF; ///< identification of the related DCTF filing
};

/// Receipt data with the delivery protocol.
struct TInfoRecEv : CommonReinf::TInfoRecEvBase {
    std::string nrProtEntr;
};

/// A receipt with the linked entity and process data.
struct TRetornoEventosCollectionItem : CommonReinf::TRetornoEventosCollectionItemBase {
    std::string tpEntLig;
    std::string cnpjLig;
    std::string tpProc;
    std::string nrProc;
};
using TRetornoEventosCollection = CommonReinf::TColecaoRetorno<TRetornoEventosCollectionItem>;

struct TEvtTotalContrib
    : ReinfTotalContrib::TEvtTotalContribBase<TInfoRecEv, TInfoTotalContrib, TRetornoEventosCollection> {};

/// Reader of R-9011. Put the text into Leitor.Arquivo and call LerXml.
class TRetConsulta_R9011 : public ReinfTotalContrib::TRetConsultaTotalContrib<TEvtTotalContrib> {};

} // namespace ReinfRetConsulta_R9011
