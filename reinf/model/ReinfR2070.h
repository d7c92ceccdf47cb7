// R-2070, miscellaneous payments to one beneficiary: model, XML writer and INI import. The
// event never went into production and has no schema: it is generated and signed, not validated.
#pragma once
#include <string>

#include "platform/core/TDateTime.h"
#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfCampos.h"
#include "reinf/model/ReinfColecaoEventos.h"

namespace dfe {
// Models the event as a tree of plain structs held by value, with TevtPgtosDivs at the root. Under
// the beneficiary come the establishments, and under each of these its payments with their
// deductions, exemptions and court processes. A caller either fills the public members and calls
// GerarXML, or lets LerIni fill them; LerArqIni does both steps from one text. TR2070Collection
// holds such events for a batch.
class IniFile;
}

namespace ReinfR2070 {

using reinf::TideContri;
using reinf::TIdeEvento2;

// Every part is text, the house number and postal code included, so letters and leading zeros are
// kept.
struct TinfoEnder {
    std::string paisResid;
    std::string dscLograd;
    std::string nrLograd;
    std::string complem;
    std::string bairro;
    std::string cidade;
    std::string codPostal;
};

struct TinfoFiscal {
    // There is no unset state: this is nifCom until assigned, even while nifBenef is still empty.
    reinf::TindNIF indNIF = reinf::TindNIF::nifCom;
    std::string nifBenef;
    std::string relFontePagad;
};

// Both parts are held by value, so they exist for a beneficiary living in the country too; only
// their contents can tell whether the group applies.
struct TinfoResidExt {
    TinfoEnder infoEnder;
    TinfoFiscal infoFiscal;
};

struct TinfoMolestia {
    core::TDateTime dtLaudo; ///< 0 = no report: the group is left out
};

struct TideAdvogadoCollectionItem {
    reinf::TtpInsc tpInscAdvogado = reinf::TtpInsc::tiCNPJ;
    std::string nrInscAdvogado;
    double vlrAdvogado = 0;
};

// Adds nothing to the list template, but being a class of its own it is a distinct type from the
// other lists.
class TideAdvogadoCollection : public reinf::TListaReinf<TideAdvogadoCollectionItem> {};

// Shared by the court processes (TinfoProcJudCollectionItem) and the accumulated income
// (TinfoRRACollectionItem), so a new field here appears in both.
struct TdespProcJud {
    double vlrDespCustas = 0;
    double vlrDespAdvogados = 0;
    TideAdvogadoCollection ideAdvogado;
};

struct TorigemRecursos {
    std::string cnpjOrigemRecursos;
};

struct TinfoProcJudCollectionItem {
    std::string nrProcJud;
    std::string codSusp;
    // Starts at iorProprios; origemRecursos below exists whatever the value, so the two have to be
    // set together.
    reinf::TindOrigemRecursos indOrigemRecursos = reinf::TindOrigemRecursos::iorProprios;
    TdespProcJud despProcJud;
    TorigemRecursos origemRecursos;
};

// Used by payments to individuals and to companies alike.
class TinfoProcJudCollection : public reinf::TListaReinf<TinfoProcJudCollectionItem> {};

struct TdetDeducaoCollectionItem {
    reinf::TindTpDeducao indTpDeducao = reinf::TindTpDeducao::itdOficial;
    double vlrDeducao = 0;
};

class TdetDeducaoCollection : public reinf::TListaReinf<TdetDeducaoCollectionItem> {};

struct TrendIsentoCollectionItem {
    reinf::TtpIsencao tpIsencao = reinf::TtpIsencao::tiIsenta;
    double vlrIsento = 0;
    std::string descRendimento;
};

class TrendIsentoCollection : public reinf::TListaReinf<TrendIsentoCollectionItem> {};

struct TdetCompetCollectionItem {
    reinf::TindPerReferencia indPerReferencia = reinf::TindPerReferencia::iprMensal;
    std::string perRefPagto; ///< "yyyy-mm"
    double vlrRendTributavel = 0;
};

class TdetCompetCollection : public reinf::TListaReinf<TdetCompetCollectionItem> {};

struct TcompJud {
    double vlrCompAnoCalend = 0;
    double vlrCompAnoAnt = 0;
};

// Has its own process number and suspension code beside the same expenses struct as
// TinfoProcJudCollectionItem, but no origin of the resources.
struct TinfoRRACollectionItem {
    reinf::TtpProc tpProcRRA = reinf::TtpProc::tpAdministrativo;
    std::string nrProcRRA;
    std::string codSusp;
    std::string natRRA;
    int qtdMesesRRA = 0;
    TdespProcJud despProcJud;
};

class TinfoRRACollection : public reinf::TListaReinf<TinfoRRACollectionItem> {};

struct TdepJudicial {
    double vlrDepJudicial = 0;
};

struct TpgtoPFCollectionItem {
    core::TDateTime dtPgto;
    // Both flags start at yes, so a payment filled in code declares a suspension and a third-party
    // deduction unless the caller changes them.
    reinf::TtpSimNao indSuspExig = reinf::TtpSimNao::tpSim;
    reinf::TtpSimNao indDecTerceiro = reinf::TtpSimNao::tpSim;
    double vlrRendTributavel = 0;
    double vlrIRRF = 0;
    TdetDeducaoCollection detDeducao;
    TrendIsentoCollection rendIsento;
    TdetCompetCollection detCompet;
    TcompJud compJud;
    TinfoRRACollection infoRRA;
    TinfoProcJudCollection infoProcJud;
    TdepJudicial depJudicial;
};

class TpgtoPFCollection : public reinf::TListaReinf<TpgtoPFCollectionItem> {};

// Of the detail lists of a payment to an individual, only the court processes exist here. The date
// is spelled dtPagto, against dtPgto there.
struct TpgtoPJCollectionItem {
    core::TDateTime dtPagto;
    double vlrRendTributavel = 0;
    double vlrRet = 0;
    TinfoProcJudCollection infoProcJud;
};

class TpgtoPJCollection : public reinf::TListaReinf<TpgtoPJCollectionItem> {};

struct TpgtoResidExt {
    core::TDateTime dtPagto;
    std::string tpRendimento; ///< up to 3 characters
    std::string formaTributacao; ///< up to 2 characters
    double vlrPgto = 0;
    double vlrRet = 0;
};

// The three kinds of payment stand side by side and the struct does not make them exclude one
// another. The first two are lists; the payment abroad is a single record, so an establishment has
// at most one.
struct TideEstabCollectionItem {
    reinf::TtpInsc tpInsc = reinf::TtpInsc::tiCNPJ;
    std::string nrInsc;
    TpgtoPFCollection pgtoPF;
    TpgtoPJCollection pgtoPJ;
    TpgtoResidExt pgtoResidExt;
};

class TideEstabCollection : public reinf::TListaReinf<TideEstabCollectionItem> {};

struct TideBenef {
    std::string codPgto; ///< up to 4 characters
    // Starts at CNPJ, so for an individual it must be changed along with nrInscBenef.
    reinf::TtpInsc tpInscBenef = reinf::TtpInsc::tiCNPJ;
    std::string nrInscBenef;
    std::string nmRazaoBenef;
    TinfoResidExt infoResidExt;
    TinfoMolestia infoMolestia;
    TideEstabCollection ideEstab;
};

class TevtPgtosDivs : public reinf::TReinfEvento {
public:
    explicit TevtPgtosDivs(dfe::TComponenteDFe* AComponenteReinf);

    /// Generates the document into `XML` (not signed) and sets `Id`.
    bool GerarXML() override;
    /// Fills the event from an INI text (LerIni), generates it and stores the document through
    /// the XML property, which signs it (there is no schema to validate it). Errors reach the
    /// caller.
    bool LerArqIni(const std::string& AIniString) override;
    /// Fills the event from an INI document, without generating it.
    void LerIni(const dfe::IniFile& ini);

    TIdeEvento2 ideEvento;
    TideContri ideContri;
    TideBenef ideBenef;
};

// Binds the event class to its type code at compile time; the collection below passes the same
// code to its base, and the two must agree.
class TR2070CollectionItem : public reinf::TItemEvento<TevtPgtosDivs, reinf::TTipoEvento::teR2070> {
public:
    using TItemEvento::TItemEvento;
    // Gives a reference, so the caller edits the event held by the item and not a copy.
    TevtPgtosDivs& evtPgtosDivs() { return Evento(); }
};

class TR2070Collection : public reinf::TColecaoEventos<TR2070CollectionItem> {
public:
    explicit TR2070Collection(dfe::TComponenteDFe* AComponenteReinf)
        : TColecaoEventos(AComponenteReinf, reinf::TTipoEvento::teR2070)
    {
    }
};

} // namespace ReinfR2070
