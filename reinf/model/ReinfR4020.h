// R-4020, payments and credits to legal entities: model, XML writer and INI import.
#pragma once
#include <string>

#include "platform/core/TDateTime.h"
#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfCampos.h"
#include "reinf/model/ReinfColecaoEventos.h"
#include "reinf/model/ReinfGruposPagamento.h"

namespace ReinfR4020 {

using reinf::TideContri;
using reinf::TIdeEvento2;
using TendExt = reinf::pagamentos::TendExt;
using TideAdvCollectionItem = reinf::pagamentos::TideAdvCollectionItem;
using TideAdvCollection = reinf::pagamentos::TideAdvCollection;
using TdespProcJud = reinf::pagamentos::TdespProcJud;
using TinfoProcJud = reinf::pagamentos::TinfoProcJud;

/// Federal taxes withheld; written only when a withheld amount (not a base) is not 0.
struct Tretencoes {
    // The amounts start at 0, which also means "not withheld": a zero set on purpose looks the
    // same as a field left alone.
    double vlrBaseIR = 0;
    double vlrIR = 0;
    double vlrBaseAgreg = 0;
    double vlrAgreg = 0;
    double vlrBaseCSLL = 0;
    double vlrCSLL = 0;
    double vlrBaseCofins = 0;
    double vlrCofins = 0;
    double vlrBasePP = 0;
    double vlrPP = 0;
};

// Shares its name with the R-4010 type but not its layout: here the amounts are split by tax. The
// namespaces keep them apart.
struct TinfoProcRetCollectionItem {
    reinf::TtpProc tpProcRet = reinf::TtpProc::tpAdministrativo;
    std::string nrProcRet;
    std::string codSusp;
    double vlrBaseSuspIR = 0;
    double vlrNIR = 0;
    double vlrDepIR = 0;
    double vlrBaseSuspCSLL = 0;
    double vlrNCSLL = 0;
    double vlrDepCSLL = 0;
    double vlrBaseSuspCofins = 0;
    double vlrNCofins = 0;
    double vlrDepCofins = 0;
    double vlrBaseSuspPP = 0;
    double vlrNPP = 0;
    double vlrDepPP = 0;
};

class TinfoProcRetCollection : public reinf::TListaReinf<TinfoProcRetCollectionItem> {};

/// Payment abroad; written only when frmTribut is set.
struct TinfoPgtoExt {
    reinf::TindNIF indNIF = reinf::TindNIF::nifCom;
    std::string nifBenef;
    // Has no counterpart in the R-4010 struct, and is obligatory once the group is written, so
    // fill it whenever frmTribut is set.
    std::string relFontPg;
    std::string frmTribut;
    TendExt endExt;
};

// One payment, with its taxes, processes and foreign data. Only dtFG and vlrBruto are obligatory
// among the plain fields.
struct TinfoPgtoCollectionItem {
    core::TDateTime dtFG;
    double vlrBruto = 0;
    std::string indFciScp;
    std::string nrInscFciScp;
    double percSCP = 0; ///< one decimal place
    std::string indJud;
    std::string paisResidExt;
    core::TDateTime dtEscrCont; ///< layout 2_01_02
    std::string observ; ///< layout 2_01_02
    // Present in each payment as a member; SeComRetencoes decides from its values whether the
    // element appears.
    Tretencoes retencoes;
    TinfoProcRetCollection infoProcRet;
    TinfoProcJud infoProcJud;
    TinfoPgtoExt infoPgtoExt;
};

class TinfoPgtoCollection : public reinf::TListaReinf<TinfoPgtoCollectionItem> {};

// Payments under one natRend. A second nature of income for the same company becomes another item,
// not another event.
struct TidePgtoCollectionItem {
    std::string natRend;
    std::string observ;
    TinfoPgtoCollection infoPgto;
};

class TidePgtoCollection : public reinf::TListaReinf<TidePgtoCollectionItem> {};

// The company paid, one for each event; further companies need further events in TR4020Collection.
struct TideBenef {
    std::string cnpjBenef;
    std::string nmBenef;
    /// tiiNenhum writes no element.
    reinf::TtpIsencaoImunidade isenImun = reinf::TtpIsencaoImunidade::tiiNenhum;
    std::string ideEvtAdic; ///< layout 2_01_02
    TidePgtoCollection idePgto;
};

struct TideEstab {
    reinf::TtpInsc tpInscEstab = reinf::TtpInsc::tiCNPJ;
    std::string nrInscEstab;
    TideBenef ideBenef;
};

// The body overrides are private and run through the base class. Both work from one table, so the
// members below and that table have to change together.
class TevtRetPJ : public reinf::pagamentos::TEventoPagamento {
public:
    explicit TevtRetPJ(dfe::TComponenteDFe* AComponenteReinf);

    // Filled by callers or by LerCorpo, then read by EscreverCorpo.
    TideEstab ideEstab;

private:
    void EscreverCorpo(const reinf::TContextoEvento& contexto) override;
    void LerCorpo(const reinf::TLeituraIni& leitura) override;
};

// Binds the event class to teR4020, so an item cannot hold another kind of event.
class TR4020CollectionItem : public reinf::TItemEvento<TevtRetPJ, reinf::TTipoEvento::teR4020> {
public:
    using TItemEvento::TItemEvento;
    // Returns the item's event by reference; edits through it need no writing back.
    TevtRetPJ& evtRetPJ() { return Evento(); }
};

class TR4020Collection : public reinf::TColecaoEventos<TR4020CollectionItem> {
public:
    // The type given here has to match the one in TR4020CollectionItem.
    explicit TR4020Collection(dfe::TComponenteDFe* AComponenteReinf)
        : TColecaoEventos(AComponenteReinf, reinf::TTipoEvento::teR4020)
    {
    }
};

} // namespace ReinfR4020
