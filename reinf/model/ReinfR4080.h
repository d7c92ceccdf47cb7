// R-4080, withholdings on receipts: model, XML writer and INI import.
#pragma once
#include <string>

#include "platform/core/TDateTime.h"
#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfCampos.h"
#include "reinf/model/ReinfColecaoEventos.h"
#include "reinf/model/ReinfGruposPagamento.h"

namespace ReinfR4080 {

using reinf::TideContri;
using reinf::TIdeEvento2;
using TinfoProcRetCollectionItem = reinf::pagamentos::TinfoProcRetIRCollectionItem;
using TinfoProcRetCollection = reinf::pagamentos::TinfoProcRetIRCollection;

// Holds one withholding-on-receipts event as nested plain structs: the establishment has one
// paying source, which has a list of incomes by nature, each with a list of receipts, each with
// its own list of process records. TevtRetRec owns that tree and supplies the two body steps,
// EscreverCorpo and LerCorpo, as overrides of its base class. The collection classes at the end
// bind item and list to the same event type, teR4080, so the two must be changed together.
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

class TevtRetRec : public reinf::pagamentos::TEventoPagamento {
public:
    explicit TevtRetRec(dfe::TComponenteDFe* AComponenteReinf);

    TideEstab ideEstab;

private:
    // Both overrides are private, so they are reached through the base class's virtual calls and
    // not from code holding a TevtRetRec.
    void EscreverCorpo(const reinf::TContextoEvento& contexto) override;
    void LerCorpo(const reinf::TLeituraIni& leitura) override;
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
