// R-9000, the exclusion of an event the authority holds: model, XML writer (which signs and
// validates the document itself) and INI import.
#pragma once
#include <string>

#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfCampos.h"
#include "reinf/model/ReinfColecaoEventos.h"

namespace dfe {
class IniFile;
}

namespace ReinfR9000 {

using reinf::TideContri;
using reinf::TIdeEvento;

/// The event to exclude.
struct TinfoExclusao {
    std::string tpEvento; ///< six characters, as "R-2010"
    std::string nrRecEvt; ///< the receipt the authority gave it
    std::string perApur; ///< "yyyy-mm" or a full date "yyyy-mm-dd"
};

class TevtExclusao : public reinf::TReinfEvento {
public:
    explicit TevtExclusao(dfe::TComponenteDFe* AComponenteReinf);

    /// Generates the document and stores it through the XML property, which signs it, reads
    /// `Id` back from it and validates it. Any error, signing and validation included, is
    /// raised with its own message alone. When signing fails `XML` holds the unsigned text,
    /// when validation fails the signed one.
    bool GerarXML() override;
    /// Fills the event from an INI text (LerIni) and generates it (signed and validated);
    /// errors reach the caller.
    bool LerArqIni(const std::string& AIniString) override;
    /// Fills the event from an INI document, without generating it.
    void LerIni(const dfe::IniFile& ini);

    TIdeEvento ideEvento;
    TideContri ideContri;
    TinfoExclusao infoExclusao;

private:
    reinf::TContextoEvento contexto() const;
};

class TR9000CollectionItem : public reinf::TItemEvento<TevtExclusao, reinf::TTipoEvento::teR9000> {
public:
    using TItemEvento::TItemEvento;
    TevtExclusao& evtExclusao() { return Evento(); }
};

class TR9000Collection : public reinf::TColecaoEventos<TR9000CollectionItem> {
public:
    explicit TR9000Collection(dfe::TComponenteDFe* AComponenteReinf)
        : TColecaoEventos(AComponenteReinf, reinf::TTipoEvento::teR9000)
    {
    }
};

} // namespace ReinfR9000
