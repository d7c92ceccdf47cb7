// R-2099, the closing of the periodic events of a period: model, XML writer and INI import.
#pragma once
#include <string>

#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfCampos.h"
#include "reinf/model/ReinfColecaoEventos.h"

namespace dfe {
class IniFile;
}

namespace ReinfR2099 {

using reinf::TideContri;
using reinf::TIdeEvento2;

/// The person responsible for the information.
struct TideRespInf {
    std::string nmResp;
    std::string cpfResp; ///< 11 digits
    std::string telefone;
    std::string email;
};

/// Whether the period carries each kind of periodic event; a flag nobody set is tpSim.
struct TinfoFech {
    reinf::TtpSimNao evtServTm = reinf::TtpSimNao::tpSim; ///< R-2010
    reinf::TtpSimNao evtServPr = reinf::TtpSimNao::tpSim; ///< R-2020
    reinf::TtpSimNao evtAssDespRec = reinf::TtpSimNao::tpSim; ///< R-2030
    reinf::TtpSimNao evtAssDespRep = reinf::TtpSimNao::tpSim; ///< R-2040
    reinf::TtpSimNao evtComProd = reinf::TtpSimNao::tpSim; ///< R-2050
    reinf::TtpSimNao evtCPRB = reinf::TtpSimNao::tpSim; ///< R-2060
    reinf::TtpSimNao evtAquis = reinf::TtpSimNao::tpSim; ///< R-2055, from layout 1_05_00
    reinf::TtpSimNao evtPgtos = reinf::TtpSimNao::tpSim; ///< R-2070, up to layout 1_05_00 and 2018-10
    std::string compSemMovto; ///< first period without movement, "yyyy-mm"
};

class TevtFechaEvPer : public reinf::TReinfEvento {
public:
    explicit TevtFechaEvPer(dfe::TComponenteDFe* AComponenteReinf);

    /// Generates the document into `XML` (not signed) and sets `Id`.
    bool GerarXML() override;
    /// Fills the event from an INI text (LerIni), generates it and stores the document through
    /// the XML property, which signs and validates it. Errors reach the caller.
    bool LerArqIni(const std::string& AIniString) override;
    /// Takes the layout version from the settings, then fills the event from an INI document
    /// (evtAquis is read only from layout 1_05_00), without generating it.
    void LerIni(const dfe::IniFile& ini);

    /// Uses perApur, ProcEmi and VerProc; indRetif is never written.
    TIdeEvento2 ideEvento;
    TideContri ideContri;
    TideRespInf ideRespInf;
    TinfoFech infoFech;

private:
    reinf::TContextoEvento contexto() const;
};

class TR2099CollectionItem : public reinf::TItemEvento<TevtFechaEvPer, reinf::TTipoEvento::teR2099> {
public:
    using TItemEvento::TItemEvento;
    TevtFechaEvPer& evtFechaEvPer() { return Evento(); }
};

class TR2099Collection : public reinf::TColecaoEventos<TR2099CollectionItem> {
public:
    explicit TR2099Collection(dfe::TComponenteDFe* AComponenteReinf)
        : TColecaoEventos(AComponenteReinf, reinf::TTipoEvento::teR2099)
    {
    }
};

} // namespace ReinfR2099
