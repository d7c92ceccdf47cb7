// R-4040, payments to unidentified beneficiaries: model, XML writer and INI import.
#pragma once
#include <string>

#include "platform/core/TDateTime.h"
#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfCampos.h"
#include "reinf/model/ReinfColecaoEventos.h"
#include "reinf/model/ReinfGruposPagamento.h"

namespace ReinfR4040 {

using reinf::TideContri;
using reinf::TIdeEvento2;
using TinfoProcRetCollectionItem = reinf::pagamentos::TinfoProcRetIRCollectionItem;
using TinfoProcRetCollection = reinf::pagamentos::TinfoProcRetIRCollection;

// One payment with no payee recorded, which leaves the obligatory descr to say what it was for.
struct TinfoPgtoCollectionItem {
    core::TDateTime dtFG;
    double vlrLiq = 0;
    double vlrBaseIR = 0;
    double vlrIR = 0;
    core::TDateTime dtEscrCont; ///< layout 2_01_02
    std::string descr;
    // Uses the shared IR-only type, since IR is the one tax this event carries.
    TinfoProcRetCollection infoProcRet;
};

class TinfoPgtoCollection : public reinf::TListaReinf<TinfoPgtoCollectionItem> {};

// Payments of one natRend; a different nature needs its own item.
struct TideNatCollectionItem {
    std::string natRend;
    TinfoPgtoCollection infoPgto;
};

class TideNatCollection : public reinf::TListaReinf<TideNatCollectionItem> {};

// Holds the natures directly, without a beneficiary between them. ideEvtAdic is therefore a member
// here, while R-4010 and R-4020 keep it in TideBenef.
struct TideEstab {
    reinf::TtpInsc tpInscEstab = reinf::TtpInsc::tiCNPJ;
    std::string nrInscEstab;
    std::string ideEvtAdic; ///< layout 2_01_02
    TideNatCollection ideNat;
};

// Supplies just the body; the private overrides are called through the base class.
class TevtBenefNId : public reinf::pagamentos::TEventoPagamento {
public:
    explicit TevtBenefNId(dfe::TComponenteDFe* AComponenteReinf);

    // The whole body of the event, shared by import and writer.
    TideEstab ideEstab;

private:
    void EscreverCorpo(const reinf::TContextoEvento& contexto) override;
    void LerCorpo(const reinf::TLeituraIni& leitura) override;
};

// Fixes the event class and teR4040 together.
class TR4040CollectionItem : public reinf::TItemEvento<TevtBenefNId, reinf::TTipoEvento::teR4040> {
public:
    using TItemEvento::TItemEvento;
    // A reference into the item, valid no longer than the item.
    TevtBenefNId& evtBenefNId() { return Evento(); }
};

class TR4040Collection : public reinf::TColecaoEventos<TR4040CollectionItem> {
public:
    // Repeats the item's event type for the base list; keep both equal.
    explicit TR4040Collection(dfe::TComponenteDFe* AComponenteReinf)
        : TColecaoEventos(AComponenteReinf, reinf::TTipoEvento::teR4040)
    {
    }
};

} // namespace ReinfR4040
