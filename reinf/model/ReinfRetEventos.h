// Batch return (TRetEnvioLote) and the R-5001/R-9001 totalizer (evtTotal) it carries.
#pragma once
#include <string>

#include "platform/dfe/TLeitor.h"
#include "reinf/model/CommonReinfRetorno.h"
#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfR9005.h"

namespace ReinfRetEventos {

struct TinfoCRTomCollectionItem {
    std::string CRTom;
    double VlrCRTom = 0;
    double VlrCRTomSusp = 0;
};
using TinfoCRTomCollection = CommonReinf::TColecaoRetorno<TinfoCRTomCollectionItem>;

/// The five totals of services taken or rendered: base, main and additional withholding, main
/// and additional not withheld.
struct TTotaisServico {
    double vlrTotalBaseRet = 0;
    double vlrTotalRetPrinc = 0;
    double vlrTotalRetAdic = 0;
    double vlrTotalNRetPrinc = 0;
    double vlrTotalNRetAdic = 0;
};

/// Services taken.
struct TRTom : TTotaisServico {
    std::string cnpjPrestador;
    TinfoCRTomCollection infoCRTom;
};

/// Services rendered.
struct TRPrest : TTotaisServico {
    reinf::TtpInsc tpInscTomador = reinf::TtpInsc::tiCNPJ;
    std::string nrInscTomador;
};

/// Resources received by or passed to sports associations.
struct TRRecRepADCollectionItem {
    std::string cnpjAssocDesp;
    double vlrTotalRep = 0;
    double vlrTotalRet = 0;
    double vlrTotalNRet = 0;
    std::string CRRecRepAD;
    double vlrCRRecRepAD = 0;
    double vlrCRRecRepADSusp = 0;
};
using TRRecRepADCollection = CommonReinf::TColecaoRetorno<TRRecRepADCollectionItem>;

/// Sales of rural production.
struct TRComlCollectionItem {
    double vlrCPApur = 0;
    double vlrRatApur = 0;
    double vlrSenarApur = 0;
    double vlrCPSusp = 0;
    double vlrRatSusp = 0;
    double vlrSenarSusp = 0;
    std::string CRComl;
    double vlrCRComl = 0;
    double vlrCRComlSusp = 0;
};
using TRComlCollection = CommonReinf::TColecaoRetorno<TRComlCollectionItem>;

/// Acquisition of rural production.
struct TRAquisCollectionItem {
    std::string CRAquis;
    double vlrCRAquis = 0;
    double vlrCRAquisSusp = 0;
};
using TRAquisCollection = CommonReinf::TColecaoRetorno<TRAquisCollectionItem>;

/// Contribution on gross revenue.
struct TRCPRBCollectionItem {
    int codRec = 0;
    double vlrCPApurTotal = 0;
    double vlrCPRBSusp = 0;
    std::string CRCPRB;
    double vlrCRCPRB = 0;
    double vlrCRCPRBSusp = 0;
};
using TRCPRBCollection = CommonReinf::TColecaoRetorno<TRCPRBCollectionItem>;

/// Sports-show receipts.
struct TRRecEspetDesp {
    double vlrReceitaTotal = 0;
    double vlrCPApurTotal = 0;
    double vlrCPSuspTotal = 0;
    std::string CRRecEspetDesp;
    double vlrCRRecEspetDesp = 0;
    double vlrCRRecEspetDespSusp = 0;
};

struct TinfoTotal {
    std::string nrRecArqBase;
    TRTom RTom;
    TRPrest RPrest;
    TRRecRepADCollection RRecRepAD;
    TRComlCollection RComl;
    TRAquisCollection RAquis;
    TRCPRBCollection RCPRB;
    TRRecEspetDesp RRecEspetDesp;
};

/// Receipt data with the delivery protocol.
struct TInfoRecEv : CommonReinf::TInfoRecEvBase {
    std::string nrProtEntr;
};

/// R-5001 / R-9001 totalizer. The batch reader fills it in place.
struct TEvtTotal {
    std::string Id; ///< id attribute of evtTotal; empty when none came
    CommonReinf::TIdeEvento1 IdeEvento;
    CommonReinf::TideContrib IdeContrib;
    CommonReinf::TideStatus IdeStatus;
    TInfoRecEv InfoRecEv;
    TinfoTotal InfoTotal;
};

// Tables of the groups the consolidated totals readers share with this totalizer.

/// cnpjPrestador, the five totals, then every infoCRTom.
const CommonReinf::TGrupoRetorno<TRTom>& DescRTom();
const CommonReinf::TGrupoRetorno<TTotaisServico>& DescTotaisServico();
const CommonReinf::TGrupoRetorno<TinfoCRTomCollectionItem>& DescInfoCRTom();
/// tpInscTomador, nrInscTomador, the five totals.
const CommonReinf::TGrupoRetorno<TRPrest>& DescRPrest();
const CommonReinf::TGrupoRetorno<TRRecRepADCollectionItem>& DescRRecRepAD();
const CommonReinf::TGrupoRetorno<TRComlCollectionItem>& DescRComl();
const CommonReinf::TGrupoRetorno<TRAquisCollectionItem>& DescRAquis();
const CommonReinf::TGrupoRetorno<TRCPRBCollectionItem>& DescRCPRB();

/// The lists RRecRepAD, RComl, RAquis and RCPRB of a totals group, one list after the other.
template <class T> CommonReinf::TLinhaRetorno<T> TotaisRepetidos()
{
    using namespace CommonReinf;
    return Embutido<T>({
        Lista("RRecRepAD", &T::RRecRepAD, DescRRecRepAD()),
        Lista("RComl", &T::RComl, DescRComl()),
        Lista("RAquis", &T::RAquis, DescRAquis()),
        Lista("RCPRB", &T::RCPRB, DescRCPRB()),
    });
}

struct TdadosRecepcaoLote {
    core::TDateTime dhRecepcao;
    std::string versaoAplicativoRecepcao;
    std::string protocoloEnvio;
};

struct TdadosProcessamentoLote {
    std::string versaoAplicativoProcessamentoLote;
};

/// One returned event: its identifier, its XML and the totalizer read from it (at most one of
/// evtTotal and evtRet is filled; the other keeps an empty Id).
struct TeventoCollectionItem {
    std::string Id;
    std::string ArquivoReinf;
    TEvtTotal evtTotal;
    ReinfR9005::TevtRet evtRet;
};
using TeventoCollection = CommonReinf::TColecaoRetorno<TeventoCollectionItem>;

/// Reader of the authority's answer to a batch: the web-service form (retornoLoteEventos), the
/// REST form (retornoLoteEventosAssincrono) and a bare Reinf answer. Put the text into
/// Leitor.Arquivo and call LerXml. No operation raises.
class TRetEnvioLote {
public:
    dfe::TLeitor Leitor;
    std::string Id; ///< web-service form only
    CommonReinf::TIdeTransmissor IdeTransmissor; ///< web-service form only
    CommonReinf::TideContrib IdeContribuinte; ///< REST form only
    CommonReinf::TStatus Status;
    TdadosRecepcaoLote dadosRecepcaoLote; ///< REST form only
    TdadosProcessamentoLote dadosProcessamentoLote; ///< REST form only
    TeventoCollection evento;

    /// Reads the answer in the form its text shows; false when an unreadable value stopped it.
    bool LerXml() noexcept;
    bool LerXmlRetornadoWebService() noexcept;
    bool LerXmlRetornadoAPIRest() noexcept;
    /// The returned events inside the main element last extracted at level 1. Raises
    /// dfe::ELeitorValor when an evtTotal holds an unreadable value.
    void LerRetornoEventos();
};

} // namespace ReinfRetEventos
