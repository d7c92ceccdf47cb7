// R-2050, sales of the contributor's own rural production: model, XML writer and INI import.
#pragma once
#include <string>

#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfCampos.h"
#include "reinf/model/ReinfColecaoEventos.h"
#include "reinf/model/TReinfEventoPeriodico.h"

namespace ReinfR2050 {

/// A process suspending the contributions of a kind of sale.
struct TinfoProcCollectionItem {
    reinf::TtpProc tpProc = reinf::TtpProc::tpAdministrativo;
    std::string nrProc;
    std::string codSusp;
    double vlrCPSusp = 0;
    double vlrRatSusp = 0;
    double vlrSenarSusp = 0;
};

class TinfoProcCollection : public reinf::TListaReinf<TinfoProcCollectionItem> {};

/// A kind of sale with its gross revenue.
struct TtipoComCollectionItem {
    reinf::TindCom indCom = reinf::TindCom::icProdRural;
    double vlrRecBruta = 0;
    TinfoProcCollection infoProc;
};

class TtipoComCollection : public reinf::TListaReinf<TtipoComCollectionItem> {};

struct TideEstab {
    reinf::TtpInsc tpInscEstab = reinf::TtpInsc::tiCNPJ;
    std::string nrInscEstab;
    double vlrRecBrutaTotal = 0;
    double vlrCPApur = 0;
    double vlrRatApur = 0;
    double vlrSenarApur = 0;
    double vlrCPSuspTotal = 0;
    double vlrRatSuspTotal = 0;
    double vlrSenarSuspTotal = 0;
    TtipoComCollection tipoCom;
};

struct TinfoComProd {
    TideEstab ideEstab;
};

class TevtComProd : public reinf::TReinfEventoPeriodico {
public:
    explicit TevtComProd(dfe::TComponenteDFe* AComponenteReinf);

    /// Generates the document into `XML` (not signed) and sets `Id`.
    bool GerarXML() override;
    void LerIni(const dfe::IniFile& ini) override;

    TinfoComProd infoComProd;
};

class TR2050CollectionItem : public reinf::TItemEvento<TevtComProd, reinf::TTipoEvento::teR2050> {
public:
    using TItemEvento::TItemEvento;
    TevtComProd& evtComProd() { return Evento(); }
};

class TR2050Collection : public reinf::TColecaoEventos<TR2050CollectionItem> {
public:
    explicit TR2050Collection(dfe::TComponenteDFe* AComponenteReinf)
        : TColecaoEventos(AComponenteReinf, reinf::TTipoEvento::teR2050)
    {
    }
};

} // namespace ReinfR2050
