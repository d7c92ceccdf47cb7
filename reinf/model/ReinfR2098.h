// R-2098, the reopening of the periodic events of a period: model, XML writer and INI import.
#pragma once
#include <string>

#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfCampos.h"
#include "reinf/model/ReinfColecaoEventos.h"

namespace dfe {
class IniFile;
}

namespace ReinfR2098 {

using reinf::TideContri;
using reinf::TIdeEvento2;

/// The period to reopen and the contributor; the event has no body.
class TevtReabreEvPer : public reinf::TReinfEvento {
public:
    explicit TevtReabreEvPer(dfe::TComponenteDFe* AComponenteReinf);

    /// Generates the document into `XML` (not signed) and sets `Id`.
    bool GerarXML() override;
    /// Fills the event from an INI text (LerIni), generates it and stores the document through
    /// the XML property, which signs and validates it. Errors reach the caller.
    bool LerArqIni(const std::string& AIniString) override;
    /// Fills the event from an INI document, without generating it.
    void LerIni(const dfe::IniFile& ini);

    /// Uses perApur, ProcEmi and VerProc; indRetif is never written.
    TIdeEvento2 ideEvento;
    TideContri ideContri;
};

class TR2098CollectionItem : public reinf::TItemEvento<TevtReabreEvPer, reinf::TTipoEvento::teR2098> {
public:
    using TItemEvento::TItemEvento;
    TevtReabreEvPer& evtReabreEvPer() { return Evento(); }
};

class TR2098Collection : public reinf::TColecaoEventos<TR2098CollectionItem> {
public:
    explicit TR2098Collection(dfe::TComponenteDFe* AComponenteReinf)
        : TColecaoEventos(AComponenteReinf, reinf::TTipoEvento::teR2098)
    {
    }
};

} // namespace ReinfR2098
