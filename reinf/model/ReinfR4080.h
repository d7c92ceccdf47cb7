// R-4080, withholdings on receipts: model, XML writer and INI import.
#pragma once
#include <string>

#include "platform/core/TDateTime.h"
#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfCampos.h"
#include "reinf/model/ReinfColecaoEventos.h"
#include "reinf/model/ReinfGruposPagamento.h"

namespace dfe {
class IniFile;
}

namespace ReinfR4080 {

using reinf::TideContri;
using reinf::TIdeEvento2;
using TinfoProcRetCollectionItem = reinf::pagamentos::TinfoProcRetIRCollectionItem;
using TinfoProcRetCollection = reinf::pagamentos::TinfoProcRetIRCollection;

struct TinfoRecCollectionItem {
    core::TDateTime dtFG;
    double vlrBruto = 0;
    double vlrBaseIR = 0;
    double vlrIR = 0;
    std::string observ; ///< layout 2_01_02
    TinfoProcRetCollection infoProcRet;
};

class TinfoRecCollection : public reinf::TListaReinf<TinfoRecCollectionItem> {};

struct TideRendCollectionItem {
    std::string natRend;
    std::string observ;
    TinfoRecCollection infoRec;
};

class TideRendCollection : public reinf::TListaReinf<TideRendCollectionItem> {};

/// The paying source.
struct TideFont {
    std::string cnpjFont;
    TideRendCollection ideRend;
};

struct TideEstab {
    reinf::TtpInsc tpInscEstab = reinf::TtpInsc::tiCNPJ;
    std::string nrInscEstab;
    TideFont ideFont;
};

class TevtRetRec : public reinf::TReinfEvento {
public:
    explicit TevtRetRec(dfe::TComponenteDFe* AComponenteReinf);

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

class TR4080CollectionItem : public reinf::TItemEvento<TevtRetRec, reinf::TTipoEvento::teR4080> {
public:
    using TItemEvento::TItemEvento;
    TevtRetRec& evtRetRec() { return Evento(); }
};

class TR4080Collection : public reinf::TColecaoEventos<TR4080CollectionItem> {
public:
    explicit TR4080Collection(dfe::TComponenteDFe* AComponenteReinf)
        : TColecaoEventos(AComponenteReinf, reinf::TTipoEvento::teR4080)
    {
    }
};

} // namespace ReinfR4080
