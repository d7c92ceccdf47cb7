// R-4010, payments and credits to individuals: model, XML writer and INI import.
#pragma once
#include <string>

#include "platform/core/TDateTime.h"
#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfCampos.h"
#include "reinf/model/ReinfColecaoEventos.h"
#include "reinf/model/ReinfGruposPagamento.h"

namespace ReinfR4010 {

using reinf::TideContri;
using reinf::TIdeEvento2;
using TendExt = reinf::pagamentos::TendExt;
using TideAdvCollectionItem = reinf::pagamentos::TideAdvCollectionItem;
using TideAdvCollection = reinf::pagamentos::TideAdvCollection;
using TdespProcJud = reinf::pagamentos::TdespProcJud;
using TinfoProcJud = reinf::pagamentos::TinfoProcJud;

// One dependant of the beneficiary, held in TideBenef::ideDep. A new item already stands as
// ttdConjuge, so code that leaves relDep alone declares a spouse, not an unset value.
struct TideDepCollectionItem {
    std::string cpfDep;
    reinf::TtpDependente relDep = reinf::TtpDependente::ttdConjuge;
    std::string descrDep;
};

// Adds nothing to TListaReinf, but as a class of its own it stays a distinct type from the other
// lists in overloads and table templates.
class TideDepCollection : public reinf::TListaReinf<TideDepCollectionItem> {};

/// Alimony beneficiary of a deduction.
struct TbenefPenCollectionItem {
    std::string cpfDep;
    double vlrDepen = 0;
};

class TbenefPenCollection : public reinf::TListaReinf<TbenefPenCollectionItem> {};

// One deduction from a payment. The alimony beneficiaries hang on the deduction itself, so two
// deductions of the same payment keep separate lists.
struct TdetDedCollectionItem {
    reinf::TindTpDeducao indTpDeducao = reinf::TindTpDeducao::itdOficial;
    double vlrDeducao = 0;
    std::string infoEntid;
    std::string nrInscPrevComp;
    double vlrPatrocFunp = 0;
    TbenefPenCollection benefPen;
};

class TdetDedCollection : public reinf::TListaReinf<TdetDedCollectionItem> {};

// One exempt part of a payment. The kind starts as tiIsenta, under which a date put in dtLaudo
// stays out of the XML; set tpIsencao as well when there is a report.
struct TrendIsentoCollectionItem {
    reinf::TtpIsencao tpIsencao = reinf::TtpIsencao::tiIsenta;
    double vlrIsento = 0;
    std::string descRendimento;
    core::TDateTime dtLaudo; ///< medical report; written only for tiPensaoAposentadoria
};

class TrendIsentoCollection : public reinf::TListaReinf<TrendIsentoCollectionItem> {};

/// Alimony beneficiary of a suspended deduction (element `benefPen`).
struct TbenefPenSuspCollectionItem {
    std::string cpfDep;
    double vlrDepenSusp = 0;
};

class TbenefPenSuspCollection : public reinf::TListaReinf<TbenefPenSuspCollectionItem> {};

// Suspended counterpart of TdetDedCollectionItem. It belongs to a process instead of directly to
// the payment, and carries no entity fields.
struct TdedSuspCollectionItem {
    reinf::TindTpDeducao indTpDeducao = reinf::TindTpDeducao::itdOficial;
    double vlrDedSusp = 0;
    TbenefPenSuspCollection benefPenSusp;
};

class TdedSuspCollection : public reinf::TListaReinf<TdedSuspCollectionItem> {};

// One administrative or judicial process affecting the withholding. Nesting runs process,
// suspended deduction, alimony beneficiary, so a deduction suspended by two processes has to be
// entered under both.
struct TinfoProcRetCollectionItem {
    reinf::TtpProc tpProcRet = reinf::TtpProc::tpAdministrativo;
    std::string nrProcRet;
    std::string codSusp;
    double vlrNRetido = 0;
    double vlrDepJud = 0;
    double vlrCmpAnoCal = 0;
    double vlrCmpAnoAnt = 0;
    double vlrRendSusp = 0;
    TdedSuspCollection dedSusp;
};

class TinfoProcRetCollection : public reinf::TListaReinf<TinfoProcRetCollectionItem> {};

/// Cumulative income of previous years; written only when qtdMesesRRA > 0.
struct TinfoRRA {
    reinf::TtpProc tpProcRRA = reinf::TtpProc::tpAdministrativo;
    std::string nrProcRRA;
    reinf::TindOrigemRecursos indOrigRec = reinf::TindOrigemRecursos::iorProprios;
    std::string descRRA;
    // Acts as the switch for the whole group: while it is 0, the default, a process number,
    // description or expenses filled in beside it are not written.
    double qtdMesesRRA = 0; ///< one decimal place
    std::string cnpjOrigRecurso;
    TdespProcJud despProcJud;
};

/// Payment to a resident abroad; written only when frmTribut is set.
struct TinfoPgtoExt {
    reinf::TindNIF indNIF = reinf::TindNIF::nifCom;
    std::string nifBenef;
    // Decides whether the group exists, because indNIF cannot: it starts as nifCom even in a
    // payment that has nothing to do with another country.
    std::string frmTribut;
    TendExt endExt;
};

// One payment. The lists may stay empty, while infoRRA, infoProcJud and infoPgtoExt are plain
// members that exist in each item, so their presence in the XML has to be judged from their
// contents.
struct TinfoPgtoCollectionItem {
    core::TDateTime dtFG;
    core::TDateTime compFP; ///< payroll period; 0 = none
    // Set it together with compFP, whose format depends on it: with "S", a compFP in December 2023
    // is written as 2023, without the month.
    std::string indDecTerc; ///< "S": thirteenth salary, compFP written as the year alone
    double vlrRendBruto = 0;
    double vlrRendTrib = 0;
    double vlrIR = 0;
    std::string indRRA;
    std::string indFciScp;
    std::string nrInscFciScp;
    double percSCP = 0; ///< one decimal place
    std::string indJud;
    std::string paisResidExt;
    core::TDateTime dtEscrCont; ///< layout 2_01_02
    std::string observ; ///< layout 2_01_02
    TdetDedCollection detDed;
    TrendIsentoCollection rendIsento;
    TinfoProcRetCollection infoProcRet;
    TinfoRRA infoRRA;
    TinfoProcJud infoProcJud;
    TinfoPgtoExt infoPgtoExt;
};

class TinfoPgtoCollection : public reinf::TListaReinf<TinfoPgtoCollectionItem> {};

// Gathers the payments that share one natRend. The observ here describes the nature of income and
// is separate from the observ of a single payment.
struct TidePgtoCollectionItem {
    std::string natRend;
    std::string observ;
    TinfoPgtoCollection infoPgto;
};

class TidePgtoCollection : public reinf::TListaReinf<TidePgtoCollectionItem> {};

/// Reimbursement of the holder (`infoReemb`) or of a dependant (`infoReembDep`).
struct TinfoReembCollectionItem {
    reinf::TtpInsc tpInsc = reinf::TtpInsc::tiCNPJ;
    std::string nrInsc;
    double vlrReemb = 0;
    double vlrReembAnt = 0;
};

class TinfoReembCollection : public reinf::TListaReinf<TinfoReembCollectionItem> {};

// One dependant in the health plan, with a cost and reimbursements kept apart from those of the
// holder.
struct TinfoDependPlCollectionItem {
    std::string cpfDep;
    double vlrSaude = 0;
    // Same item type as the holder's infoReemb; only the list an item sits in tells whose
    // reimbursement it is.
    TinfoReembCollection infoReembDep;
};

class TinfoDependPlCollection : public reinf::TListaReinf<TinfoDependPlCollectionItem> {};

// One health operator. The holder's own cost is vlrSaude; costs of dependants go into infoDependPl
// and are not added in by this struct.
struct TideOpSaudeCollectionItem {
    std::string nrInsc;
    std::string regANS;
    double vlrSaude = 0;
    TinfoReembCollection infoReemb;
    TinfoDependPlCollection infoDependPl;
};

class TideOpSaudeCollection : public reinf::TListaReinf<TideOpSaudeCollectionItem> {};

// The person paid. The event holds exactly one, so paying two people takes two events in
// TR4010Collection.
struct TideBenef {
    std::string cpfBenef;
    std::string nmBenef;
    std::string ideEvtAdic; ///< layout 2_01_02
    TideDepCollection ideDep;
    TidePgtoCollection idePgto;
    TideOpSaudeCollection ideOpSaude;
};

struct TideEstab {
    reinf::TtpInsc tpInscEstab = reinf::TtpInsc::tiCNPJ;
    std::string nrInscEstab;
    TideBenef ideBenef;
};

// The overrides are private: callers reach them through the base class, which takes the component
// and calls the body steps by virtual dispatch.
class TevtRetPF : public reinf::pagamentos::TEventoPagamento {
public:
    explicit TevtRetPF(dfe::TComponenteDFe* AComponenteReinf);

    // Root of the event's own data. Callers or the INI import fill it, and the writer takes the
    // body from it.
    TideEstab ideEstab;

private:
    void EscreverCorpo(const reinf::TContextoEvento& contexto) override;
    void LerCorpo(const reinf::TLeituraIni& leitura) override;
};

// Ties the event class to teR4010 at compile time. The inherited constructors keep creation the
// same as for other event items.
class TR4010CollectionItem : public reinf::TItemEvento<TevtRetPF, reinf::TTipoEvento::teR4010> {
public:
    using TItemEvento::TItemEvento;
    // Gives a reference, so changes reach the event in the item; it must not be used after the
    // item is gone.
    TevtRetPF& evtRetPF() { return Evento(); }
};

class TR4010Collection : public reinf::TColecaoEventos<TR4010CollectionItem> {
public:
    // Passes the same teR4010 that the item type carries. The two must agree, so a copied class
    // needs both places changed.
    explicit TR4010Collection(dfe::TComponenteDFe* AComponenteReinf)
        : TColecaoEventos(AComponenteReinf, reinf::TTipoEvento::teR4010)
    {
    }
};

} // namespace ReinfR4010
