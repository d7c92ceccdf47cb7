// R-1050, the table of entities linked to the contributor: model, XML writer and INI import.
#pragma once
#include <string>

#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfCampos.h"
#include "reinf/model/ReinfColecaoEventos.h"

namespace dfe {
class IniFile;
}

namespace ReinfR1050 {

using reinf::TideContri;
using reinf::TIdeEvento;
using reinf::TidePeriodo;

struct TideEntLig {
    reinf::TtpEntLig tpEntLig = reinf::TtpEntLig::telFundoInvestimento;
    std::string cnpjLig;
    std::string IniValid; ///< "yyyy-mm"
    std::string FimValid; ///< "yyyy-mm"
};

/// The linked entity; an alteration may carry a new validity.
struct TinfoLig : reinf::TComNovaValidade {
    TideEntLig ideEntLig;
};

class TevtTabLig : public reinf::TReinfEvento {
public:
    explicit TevtTabLig(dfe::TComponenteDFe* AComponenteReinf);

    /// Generates the document into `XML` (not signed) and sets `Id`.
    bool GerarXML() override;
    /// Fills the event from an INI text (LerIni), generates it and stores the document through
    /// the XML property, which signs and validates it. Errors reach the caller.
    bool LerArqIni(const std::string& AIniString) override;
    /// Fills the event from an INI document, without generating it.
    void LerIni(const dfe::IniFile& ini);

    reinf::TTipoOperacao ModoLancamento = reinf::TTipoOperacao::toInclusao;
    TIdeEvento ideEvento;
    TideContri ideContri;
    TinfoLig infoLig;

private:
    reinf::TContextoEvento contexto() const;
};

class TR1050CollectionItem : public reinf::TItemEvento<TevtTabLig, reinf::TTipoEvento::teR1050> {
public:
    using TItemEvento::TItemEvento;
    TevtTabLig& evtTabLig() { return Evento(); }
};

class TR1050Collection : public reinf::TColecaoEventos<TR1050CollectionItem> {
public:
    explicit TR1050Collection(dfe::TComponenteDFe* AComponenteReinf)
        : TColecaoEventos(AComponenteReinf, reinf::TTipoEvento::teR1050)
    {
    }
};

} // namespace ReinfR1050
