// R-2030, resources received by a sports association: model, XML writer and INI import.
#pragma once
#include <string>

#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfCampos.h"
#include "reinf/model/ReinfColecaoEventos.h"

namespace dfe {
class IniFile;
}

namespace ReinfR2030 {

using reinf::TideContri;
using reinf::TIdeEvento2;

struct TinfoRecursoCollectionItem {
    reinf::TtpRepasse tpRepasse = reinf::TtpRepasse::trPatrocinio;
    std::string descRecurso;
    double vlrBruto = 0;
    double vlrRetApur = 0;
};

class TinfoRecursoCollection : public reinf::TListaReinf<TinfoRecursoCollectionItem> {};

struct TinfoProcCollectionItem {
    reinf::TtpProc tpProc = reinf::TtpProc::tpAdministrativo;
    std::string nrProc;
    std::string codSusp;
    double vlrNRet = 0;
};

class TinfoProcCollection : public reinf::TListaReinf<TinfoProcCollectionItem> {};

struct TrecursosRecCollectionItem {
    std::string cnpjOrigRecurso;
    std::string recEmprExt; ///< "S" for a foreign company; layout 2_01_02
    std::string nmEmprExt; ///< layout 2_01_02
    double vlrTotalRec = 0;
    double vlrTotalRet = 0;
    double vlrTotalNRet = 0;
    TinfoRecursoCollection infoRecurso;
    TinfoProcCollection infoProc;
};

class TrecursosRecCollection : public reinf::TListaReinf<TrecursosRecCollectionItem> {};

struct TideEstab {
    reinf::TtpInsc tpInscEstab = reinf::TtpInsc::tiCNPJ;
    std::string nrInscEstab;
    TrecursosRecCollection recursosRec;
};

/// Rows of the two detail lists of a resource; R-2040's resources carry the same lists.
const reinf::TGrupoCampos<TinfoRecursoCollectionItem>& descInfoRecurso();
const reinf::TGrupoCampos<TinfoProcCollectionItem>& descInfoProc();

class TevtAssocDespRec : public reinf::TReinfEvento {
public:
    explicit TevtAssocDespRec(dfe::TComponenteDFe* AComponenteReinf);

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

class TR2030CollectionItem : public reinf::TItemEvento<TevtAssocDespRec, reinf::TTipoEvento::teR2030> {
public:
    using TItemEvento::TItemEvento;
    TevtAssocDespRec& evtAssocDespRec() { return Evento(); }
};

class TR2030Collection : public reinf::TColecaoEventos<TR2030CollectionItem> {
public:
    explicit TR2030Collection(dfe::TComponenteDFe* AComponenteReinf)
        : TColecaoEventos(AComponenteReinf, reinf::TTipoEvento::teR2030)
    {
    }
};

} // namespace ReinfR2030
