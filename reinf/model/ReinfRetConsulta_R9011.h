// R-9011 (evtTotalContrib of the layouts 2_01_xx): consolidated totals reader, which also
// reads the receipt-list answer of the receipt query.
#pragma once
#include <string>

#include "platform/dfe/TLeitor.h"
#include "reinf/model/CommonReinfRetorno.h"
#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfRetEventos.h"

namespace ReinfRetConsulta_R9011 {

// These lists have the same contents as in the batch return's totalizer.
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

/// Services taken, one item per provider.
struct TRTomCollectionItem {
    std::string cnpjPrestador;
    double vlrTotalBaseRet = 0;
    double vlrTotalRetPrinc = 0;
    double vlrTotalRetAdic = 0;
    double vlrTotalNRetPrinc = 0;
    double vlrTotalNRetAdic = 0;
    TinfoCRTomCollection infoCRTom;
};
using TRTomCollection = CommonReinf::TColecaoRetorno<TRTomCollectionItem>;

/// Services rendered, one item per taker.
struct TRPrestCollectionItem {
    reinf::TtpInsc tpInscTomador = reinf::TtpInsc::tiCNPJ;
    std::string nrInscTomador;
    double vlrTotalBaseRet = 0;
    double vlrTotalRetPrinc = 0;
    double vlrTotalRetAdic = 0;
    double vlrTotalNRetPrinc = 0;
    double vlrTotalNRetAdic = 0;
};
using TRPrestCollection = CommonReinf::TColecaoRetorno<TRPrestCollectionItem>;

struct TInfoTotalContrib {
    std::string nrRecArqBase;
    reinf::TindExistInfo indExistInfo = reinf::TindExistInfo::eiComMovComInfo;
    std::string identEscritDCTF; ///< identification of the related DCTF filing
    TRTomCollection RTom;
    TRPrestCollection RPrest;
    TRRecRepADCollection RRecRepAD;
    TRComlCollection RComl;
    TRAquisCollection RAquis;
    TRCPRBCollection RCPRB;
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

struct TEvtTotalContrib {
    std::string Id; ///< empty after a receipt-list answer
    CommonReinf::TIdeEvento1 IdeEvento;
    CommonReinf::TideContrib IdeContri;
    CommonReinf::TideStatus IdeStatus;
    TInfoRecEv InfoRecEv;
    TInfoTotalContrib InfoTotalContrib;
    TRetornoEventosCollection RetornoEventos;
};

/// Reader of R-9011. Put the text into Leitor.Arquivo and call LerXml.
class TRetConsulta_R9011 {
public:
    dfe::TLeitor Leitor;
    std::string XML; ///< the text that was read
    TEvtTotalContrib evtTotalContrib;

    /// Never raises: false when an unreadable value stopped the read, with what was read kept.
    bool LerXml() noexcept;
};

} // namespace ReinfRetConsulta_R9011
