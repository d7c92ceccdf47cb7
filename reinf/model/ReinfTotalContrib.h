// The consolidated totalizer evtTotalContrib as both its readers hold it (R-5011 of the layouts
// up to 1_05_01, R-9011 of the layouts 2_01_xx): each reader's scope derives its own classes
// from these, with its own item classes.
#pragma once
#include <string>

#include "platform/dfe/TLeitor.h"
#include "reinf/model/CommonReinfRetorno.h"
#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfRetEventos.h"

namespace ReinfTotalContrib {

/// The lists both readers share with the batch return's totalizer, named in each reader's scope.
namespace Listas {
using ReinfRetEventos::TinfoCRTomCollection;
using ReinfRetEventos::TinfoCRTomCollectionItem;
using ReinfRetEventos::TRAquisCollection;
using ReinfRetEventos::TRAquisCollectionItem;
using ReinfRetEventos::TRComlCollection;
using ReinfRetEventos::TRComlCollectionItem;
using ReinfRetEventos::TRCPRBCollection;
using ReinfRetEventos::TRCPRBCollectionItem;
using ReinfRetEventos::TRRecRepADCollection;
using ReinfRetEventos::TRRecRepADCollectionItem;
} // namespace Listas

/// The totals: receipt, whether there was movement, services taken and rendered (one item per
/// provider or taker) and the lists of the batch return's totalizer.
template <class RTomLista, class RPrestLista> struct TInfoTotalContribBase {
    std::string nrRecArqBase;
    reinf::TindExistInfo indExistInfo = reinf::TindExistInfo::eiComMovComInfo;
    RTomLista RTom;
    RPrestLista RPrest;
    ReinfRetEventos::TRRecRepADCollection RRecRepAD;
    ReinfRetEventos::TRComlCollection RComl;
    ReinfRetEventos::TRAquisCollection RAquis;
    ReinfRetEventos::TRCPRBCollection RCPRB;
};

template <class InfoRec, class InfoTotal, class Recibos> struct TEvtTotalContribBase {
    std::string Id; ///< empty after a receipt-list answer
    CommonReinf::TIdeEvento1 IdeEvento;
    CommonReinf::TideContrib IdeContri;
    CommonReinf::TideStatus IdeStatus;
    InfoRec InfoRecEv;
    InfoTotal InfoTotalContrib;
    Recibos RetornoEventos;
};

/// Reader of evtTotalContrib into the event class of a reader's scope. Put the text into
/// Leitor.Arquivo and call LerXml.
template <class Evt> class TRetConsultaTotalContrib {
public:
    dfe::TLeitor Leitor;
    std::string XML; ///< the text that was read
    Evt evtTotalContrib;

    /// Never raises: false when an unreadable value stopped the read, with what was read kept.
    bool LerXml() noexcept;
};

} // namespace ReinfTotalContrib
