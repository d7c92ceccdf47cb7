// R-2055, acquisitions of rural production: model, XML writer and INI import.
#pragma once
#include <string>

#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfCampos.h"
#include "reinf/model/ReinfColecaoEventos.h"
#include "reinf/model/TReinfEventoPeriodico.h"

namespace ReinfR2055 {

/// A judicial process that prevents a withholding.
struct TinfoProcCollectionItem {
    reinf::TtpProc tpProc = reinf::TtpProc::tpAdministrativo; ///< kept, never written: judicial only
    std::string nrProc;
    std::string codSusp;
    double vlrCPNRet = 0;
    double vlrRatNRet = 0;
    double vlrSenarNRet = 0;
};

class TinfoProcCollection : public reinf::TListaReinf<TinfoProcCollectionItem> {};

/// An acquisition by kind (the XML group detAquis).
struct TtipoComCollectionItem {
    reinf::TdetAquis indAquis = reinf::TdetAquis::iaProdRuralPF;
    double vlrBruto = 0;
    double vlrCPDescPR = 0;
    double vlrRatDescPR = 0;
    double vlrSenarDesc = 0;
    TinfoProcCollection infoProc;
};

class TtipoComCollection : public reinf::TListaReinf<TtipoComCollectionItem> {};

/// The acquiring establishment and the producer (the XML groups ideEstabAdquir and ideProdutor).
struct TideEstab {
    reinf::TtpInsc tpInscAdq = reinf::TtpInsc::tiCNPJ;
    std::string nrInscAdq;
    reinf::TtpInsc tpInscProd = reinf::TtpInsc::tiCNPJ;
    std::string nrInscProd;
    std::string indOpcCP; ///< "S" or empty
    TtipoComCollection detAquis;
};

struct TinfoAquisProd {
    TideEstab ideEstabAdquir;
};

class TevtAqProd : public reinf::TReinfEventoPeriodico {
public:
    explicit TevtAqProd(dfe::TComponenteDFe* AComponenteReinf);

    /// Generates the document into `XML` (not signed) and sets `Id`.
    bool GerarXML() override;
    void LerIni(const dfe::IniFile& ini) override;

    TinfoAquisProd infoAquisProd;
};

class TR2055CollectionItem : public reinf::TItemEvento<TevtAqProd, reinf::TTipoEvento::teR2055> {
public:
    using TItemEvento::TItemEvento;
    TevtAqProd& evtAqProd() { return Evento(); }
};

class TR2055Collection : public reinf::TColecaoEventos<TR2055CollectionItem> {
public:
    explicit TR2055Collection(dfe::TComponenteDFe* AComponenteReinf)
        : TColecaoEventos(AComponenteReinf, reinf::TTipoEvento::teR2055)
    {
    }
};

} // namespace ReinfR2055
