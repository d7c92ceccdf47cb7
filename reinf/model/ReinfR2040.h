// R-2040, resources passed on to sports associations: model, XML writer and INI import.
#pragma once
#include <string>

#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfCampos.h"
#include "reinf/model/ReinfColecaoEventos.h"
#include "reinf/model/ReinfR2030.h"

namespace dfe {
class IniFile;
}

namespace ReinfR2040 {

using reinf::TideContri;
using reinf::TIdeEvento2;
// The detail lists of a resource passed on are those of a resource received.
using ReinfR2030::TinfoProcCollection;
using ReinfR2030::TinfoProcCollectionItem;
using ReinfR2030::TinfoRecursoCollection;
using ReinfR2030::TinfoRecursoCollectionItem;

struct TrecursosRepCollectionItem {
    std::string cnpjAssocDesp;
    double vlrTotalRep = 0;
    double vlrTotalRet = 0;
    double vlrTotalNRet = 0;
    TinfoRecursoCollection infoRecurso;
    TinfoProcCollection infoProc;
};

class TrecursosRepCollection : public reinf::TListaReinf<TrecursosRepCollectionItem> {};

struct TideEstab {
    reinf::TtpInsc tpInscEstab = reinf::TtpInsc::tiCNPJ;
    std::string nrInscEstab;
    TrecursosRepCollection recursosRep;
};

class TevtAssocDespRep : public reinf::TReinfEvento {
public:
    explicit TevtAssocDespRep(dfe::TComponenteDFe* AComponenteReinf);

    /// Generates the document into `XML` (not signed) and sets `Id`.
    bool GerarXML() override;
    /// Fills the event from an INI text (LerIni), generates it and stores the document through
    /// the XML property, which signs and validates it. Errors reach the caller.
    bool LerArqIni(const std::string& AIniString) override;
    /// Fills the event from an INI document, without generating it.
    void LerIni(const dfe::IniFile& ini);

    TIdeEvento2 ideEvento;
    TideContri ideContri;
    TideEstab ideEstab;
};

class TR2040CollectionItem : public reinf::TItemEvento<TevtAssocDespRep, reinf::TTipoEvento::teR2040> {
public:
    using TItemEvento::TItemEvento;
    TevtAssocDespRep& evtAssocDespRep() { return Evento(); }
};

class TR2040Collection : public reinf::TColecaoEventos<TR2040CollectionItem> {
public:
    explicit TR2040Collection(dfe::TComponenteDFe* AComponenteReinf)
        : TColecaoEventos(AComponenteReinf, reinf::TTipoEvento::teR2040)
    {
    }
};

} // namespace ReinfR2040
