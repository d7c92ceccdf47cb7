// R-2060, social-security contribution on gross revenue: model, XML writer and INI import.
#pragma once
#include <string>

#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfCampos.h"
#include "reinf/model/ReinfColecaoEventos.h"
#include "reinf/model/TReinfEventoPeriodico.h"

namespace ReinfR2060 {

/// An adjustment of an activity's contribution.
struct TtipoAjusteCollectionItem {
    // The enum defaults give a new item a defined value before the caller or the INI sets one.
    reinf::TtpAjuste tpAjuste = reinf::TtpAjuste::taReducao;
    reinf::TcodAjuste codAjuste = reinf::TcodAjuste::caRegimeCaixa;
    double vlrAjuste = 0;
    // The table in the .cpp allows 1 to 20 characters.
    std::string descAjuste;
    std::string dtAjuste; ///< "yyyy-mm"
};

class TtipoAjusteCollection : public reinf::TListaReinf<TtipoAjusteCollectionItem> {};

/// A process suspending an activity's contribution.
struct TinfoProcCollectionItem {
    reinf::TtpProc tpProc = reinf::TtpProc::tpAdministrativo;
    std::string nrProc;
    std::string codSusp;
    double vlrCPRBSusp = 0;
};

class TinfoProcCollection : public reinf::TListaReinf<TinfoProcCollectionItem> {};

/// Revenue of one economic-activity code.
struct TtipoCodCollectionItem {
    // Kept as text of up to 8 characters, so leading zeros survive.
    std::string codAtivEcon;
    double vlrRecBrutaAtiv = 0;
    double vlrExcRecBruta = 0;
    double vlrAdicRecBruta = 0;
    double vlrBcCPRB = 0;
    // Left out of the XML at 0, unlike the other amounts of the activity.
    double vlrCPRBapur = 0;
    TtipoAjusteCollection tipoAjuste;
    TinfoProcCollection infoProc;
};

class TtipoCodCollection : public reinf::TListaReinf<TtipoCodCollectionItem> {};

// Totals are stored beside the activities and are not updated when tipoCod changes, so whoever
// fills the event must keep them in step.
struct TideEstab {
    reinf::TtpInsc tpInscEstab = reinf::TtpInsc::tiCNPJ;
    std::string nrInscEstab;
    double vlrRecBrutaTotal = 0;
    double vlrCPApurTotal = 0;
    double vlrCPRBSuspTotal = 0;
    TtipoCodCollection tipoCod;
};

struct TinfoCPRB {
    TideEstab ideEstab;
};

// Fill infoCPRB, by hand or through LerIni, before calling GerarXML, which writes what the object
// holds at that moment.
class TevtCPRB : public reinf::TReinfEventoPeriodico {
public:
    explicit TevtCPRB(dfe::TComponenteDFe* AComponenteReinf);

    /// Generates the document into `XML` (not signed) and sets `Id`.
    bool GerarXML() override;
    void LerIni(const dfe::IniFile& ini) override;

    TinfoCPRB infoCPRB;
};

class TR2060CollectionItem : public reinf::TItemEvento<TevtCPRB, reinf::TTipoEvento::teR2060> {
public:
    using TItemEvento::TItemEvento;
    // Returns a reference, so changes made through it reach the event held by the item.
    TevtCPRB& evtCPRB() { return Evento(); }
};

class TR2060Collection : public reinf::TColecaoEventos<TR2060CollectionItem> {
public:
    // The event type passed here must stay equal to the one in TR2060CollectionItem's template
    // argument.
    explicit TR2060Collection(dfe::TComponenteDFe* AComponenteReinf)
        : TColecaoEventos(AComponenteReinf, reinf::TTipoEvento::teR2060)
    {
    }
};

} // namespace ReinfR2060
