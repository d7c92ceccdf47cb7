// R-5011 (evtTotalContrib of the layouts up to 1_05_01): consolidated totals reader, which also
// reads the receipt-list answer of the receipt query.
#pragma once
#include <string>

#include "platform/dfe/TLeitor.h"
#include "reinf/model/CommonReinfRetorno.h"
#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfRetEventos.h"

namespace ReinfRetConsulta {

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
    std::string cno; ///< construction-site registration number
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

struct TRetornoEventosCollectionItem : CommonReinf::TRetornoEventosCollectionItemBase {};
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

/// Reader of R-5011. Put the text into Leitor.Arquivo and call LerXml.
class TRetConsulta_R5011 {
public:
    dfe::TLeitor Leitor;
    std::string XML; ///< the text that was read
    TEvtTotalContrib evtTotalContrib;

    /// Never raises: false when an unreadable value stopped the read, with what was read kept.
    bool LerXml() noexcept;
};

/// Second name of the same reader.
using TRetConsulta = TRetConsulta_R5011;

} // namespace ReinfRetConsulta
