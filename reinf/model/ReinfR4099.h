// R-4099, the closing or reopening of the 4000-series events of a period: model, XML writer and
// INI import.
#pragma once
#include <string>

#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfCampos.h"
#include "reinf/model/ReinfColecaoEventos.h"

namespace dfe {
class IniFile;
}

namespace ReinfR4099 {

using reinf::TideContri;
using reinf::TIdeEvento2;

/// The person responsible for the information.
struct TideRespInf {
    std::string nmResp;
    std::string cpfResp; ///< 11 digits
    std::string telefone;
    std::string email;
};

struct TinfoFech {
    reinf::TtpFechRet fechRet = reinf::TtpFechRet::tfrFechamento; ///< "0" closing, "1" reopening
};

class TevtFech : public reinf::TReinfEvento {
public:
    explicit TevtFech(dfe::TComponenteDFe* AComponenteReinf);

    /// Generates the document into `XML` (not signed) and sets `Id`.
    bool GerarXML() override;
    /// Fills the event from an INI text (LerIni), generates it and stores the document through
    /// the XML property, which signs and validates it. Errors reach the caller.
    bool LerArqIni(const std::string& AIniString) override;
    /// Takes the layout version from the settings, then fills the event from an INI document,
    /// without generating it. OrgaoPublico is left as it is.
    void LerIni(const dfe::IniFile& ini);

    /// Uses perApur, ProcEmi and VerProc; indRetif is never written.
    TIdeEvento2 ideEvento;
    TideContri ideContri;
    TideRespInf ideRespInf;
    TinfoFech infoFech;

private:
    reinf::TContextoEvento contexto() const;
};

class TR4099CollectionItem : public reinf::TItemEvento<TevtFech, reinf::TTipoEvento::teR4099> {
public:
    using TItemEvento::TItemEvento;
    TevtFech& evtFech() { return Evento(); }
};

class TR4099Collection : public reinf::TColecaoEventos<TR4099CollectionItem> {
public:
    explicit TR4099Collection(dfe::TComponenteDFe* AComponenteReinf)
        : TColecaoEventos(AComponenteReinf, reinf::TTipoEvento::teR4099)
    {
    }
};

} // namespace ReinfR4099
