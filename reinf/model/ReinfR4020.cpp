// R-4020 writer and INI import, both from one description of the event's groups.
#include "reinf/model/ReinfR4020.h"

namespace ReinfR4020 {

using namespace reinf;
using namespace reinf::pagamentos;
// Short forms for the occurrence column of the tables below, where nearly each row needs one.
constexpr auto Obr = TOcorrencia::Obrigatoria;
constexpr auto Opc = TOcorrencia::Opcional;

namespace {

using TinfoPgto = TinfoPgtoCollectionItem;

// Only withheld amounts make the group: bases alone are no withholding.
TCondicao<TinfoPgto> SeComRetencoes()
{
    // Tests for difference from 0, so a negative amount also counts. With vlrBaseIR 1000 and the
    // five withheld amounts at 0 the result is false and the group is left out; with vlrIR 15 it
    // is true and the base goes along. The context is unnamed because the answer does not depend
    // on the layout.
    return [](const TinfoPgto& p, const TContextoEvento&) {
        const Tretencoes& r = p.retencoes;
        return r.vlrIR != 0 || r.vlrAgreg != 0 || r.vlrCSLL != 0 || r.vlrCofins != 0 || r.vlrPP != 0;
    };
}

// Pairs each base with its withheld amount. A further tax needs a row here and also a term in
// SeComRetencoes, otherwise a payment with only that tax would lose the whole group.
const TGrupoCampos<Tretencoes>& descRetencoes()
{
    using R = Tretencoes;
    // Built on the first call and kept until the program ends, so outer tables can take it in
    // without depending on the initialisation order of globals. C++ makes this first construction
    // thread-safe.
    static const TGrupoCampos<R> d{
        Decimal("vlrBaseIR", &R::vlrBaseIR, 1, 14, Opc),         Decimal("vlrIR", &R::vlrIR, 1, 14, Opc),
        Decimal("vlrBaseAgreg", &R::vlrBaseAgreg, 1, 14, Opc),   Decimal("vlrAgreg", &R::vlrAgreg, 1, 14, Opc),
        Decimal("vlrBaseCSLL", &R::vlrBaseCSLL, 1, 14, Opc),     Decimal("vlrCSLL", &R::vlrCSLL, 1, 14, Opc),
        Decimal("vlrBaseCofins", &R::vlrBaseCofins, 1, 14, Opc), Decimal("vlrCofins", &R::vlrCofins, 1, 14, Opc),
        Decimal("vlrBasePP", &R::vlrBasePP, 1, 14, Opc),         Decimal("vlrPP", &R::vlrPP, 1, 14, Opc),
    };
    return d;
}

// Has three amounts for each of IR, CSLL, Cofins and PP. Tretencoes also has an Agreg pair, which
// has no counterpart here. Codigo gets both converters, one for each direction, so a change to the
// codes must keep them inverse to each other.
const TGrupoCampos<TinfoProcRetCollectionItem>& descInfoProcRet()
{
    using P = TinfoProcRetCollectionItem;
    static const TGrupoCampos<P> d{
        Codigo("tpProcRet", &P::tpProcRet, tpProcToStr, StrTotpProc, 1, 1, Obr),
        Texto("nrProcRet", &P::nrProcRet, 1, 21, Obr),
        Texto("codSusp", &P::codSusp, 1, 14, Opc),
        Decimal("vlrBaseSuspIR", &P::vlrBaseSuspIR, 1, 14, Opc),
        Decimal("vlrNIR", &P::vlrNIR, 1, 14, Opc),
        Decimal("vlrDepIR", &P::vlrDepIR, 1, 14, Opc),
        Decimal("vlrBaseSuspCSLL", &P::vlrBaseSuspCSLL, 1, 14, Opc),
        Decimal("vlrNCSLL", &P::vlrNCSLL, 1, 14, Opc),
        Decimal("vlrDepCSLL", &P::vlrDepCSLL, 1, 14, Opc),
        Decimal("vlrBaseSuspCofins", &P::vlrBaseSuspCofins, 1, 14, Opc),
        Decimal("vlrNCofins", &P::vlrNCofins, 1, 14, Opc),
        Decimal("vlrDepCofins", &P::vlrDepCofins, 1, 14, Opc),
        Decimal("vlrBaseSuspPP", &P::vlrBaseSuspPP, 1, 14, Opc),
        Decimal("vlrNPP", &P::vlrNPP, 1, 14, Opc),
        Decimal("vlrDepPP", &P::vlrDepPP, 1, 14, Opc),
    };
    return d;
}

const TGrupoCampos<TinfoProcJud>& descInfoProcJud()
{
    // Has to come before the next table, whose initialiser uses it. Both are built by shared
    // helpers; this event supplies only the element names.
    static const TGrupoCampos<TdespProcJud> despesas = TabelaDespProcJud("ideAdv");
    static const TGrupoCampos<TinfoProcJud> d = TabelaInfoProcJud(despesas, "despProcJud");
    return d;
}

// The parent decides with SeTributadoNoExterior whether this group appears at all. Inside it, the
// address has its own condition, so a foreign payment can be described without endExt.
const TGrupoCampos<TinfoPgtoExt>& descInfoPgtoExt()
{
    using X = TinfoPgtoExt;
    static const TGrupoCampos<X> d{
        Codigo("indNIF", &X::indNIF, indNIFToStr, StrToindNIF, 1, 1, Obr),
        Texto("nifBenef", &X::nifBenef, 1, 30, Opc),
        Texto("relFontPg", &X::relFontPg, 3, 3, Obr),
        Texto("frmTribut", &X::frmTribut, 2, 2, Obr),
        Grupo("endExt", &X::endExt, descEndExt(), {.se = SeComEndereco<X>()}),
    };
    return d;
}

const TGrupoCampos<TinfoPgto>& descInfoPgto()
{
    using P = TinfoPgto;
    // The three single groups carry a condition because their members exist in each payment, while
    // infoProcRet is a list and can simply be empty. In the percSCP row the empty braces fill the
    // condition's place so that tcDe1, one decimal, can follow. The SoEmV2_01_02 rows depend on
    // the layout in the context.
    static const TGrupoCampos<P> d{
        Data("dtFG", &P::dtFG, Obr),
        Decimal("vlrBruto", &P::vlrBruto, 1, 14, Obr),
        Texto("indFciScp", &P::indFciScp, 1, 1, Opc),
        Texto("nrInscFciScp", &P::nrInscFciScp, 14, 14, Opc),
        Decimal("percSCP", &P::percSCP, 1, 4, Opc, {}, TTipoCampo::tcDe1),
        Texto("indJud", &P::indJud, 1, 1, Opc),
        Texto("paisResidExt", &P::paisResidExt, 1, 3, Opc),
        Data("dtEscrCont", &P::dtEscrCont, Opc, SoEmV2_01_02<P>()),
        Texto("observ", &P::observ, 1, 200, Opc, SoEmV2_01_02<P>()),
        Grupo("retencoes", &P::retencoes, descRetencoes(), {.se = SeComRetencoes()}),
        Lista("infoProcRet", &P::infoProcRet, descInfoProcRet(), 50,
              "Informações de processos relacionados a não retenção de tributos ou a depósitos judiciais", 3),
        Grupo("infoProcJud", &P::infoProcJud, descInfoProcJud(), {.se = SeComProcessoJudicial<P>()}),
        Grupo("infoPgtoExt", &P::infoPgtoExt, descInfoPgtoExt(), {.se = SeTributadoNoExterior<P>()}),
    };
    return d;
}

// This observ has no layout condition, unlike the field of the same name in descInfoPgto, so the
// two rows are not interchangeable.
const TGrupoCampos<TidePgtoCollectionItem>& descIdePgto()
{
    using P = TidePgtoCollectionItem;
    static const TGrupoCampos<P> d{
        Texto("natRend", &P::natRend, 5, 5, Obr),
        Texto("observ", &P::observ, 1, 30, Opc),
        Lista("infoPgto", &P::infoPgto, descInfoPgto(), 999, "Informações relativas ao rendimento pago/creditado", 3),
    };
    return d;
}

// The tables are built from the inside out, beneficiary, establishment, event, since each one
// refers to the one before it.
const TGrupoCampos<TevtRetPJ>& descEvento()
{
    using B = TideBenef;
    static const TGrupoCampos<B> benef{
        Texto("cnpjBenef", &B::cnpjBenef, 14, 14, Obr),
        Texto("nmBenef", &B::nmBenef, 1, 70, Opc),
        Codigo("isenImun", &B::isenImun, tpIsencaoImunidadeToStr, StrTotpIsencaoImunidade, 1, 1, Opc),
        Texto("ideEvtAdic", &B::ideEvtAdic, 1, 8, Opc, SoEmV2_01_02<B>()),
        Lista("idePgto", &B::idePgto, descIdePgto(), 100, "Identificação do rendimento", 3),
    };
    // padraoIni gives the import "1" for tpInscEstab, so an INI without that key still yields a
    // registration type.
    static const TGrupoCampos<TideEstab> estab{
        Codigo("tpInscEstab", &TideEstab::tpInscEstab, tpInscToStr, StrTotpInsc, 1, 1, Obr, {.padraoIni = "1"}),
        Texto("nrInscEstab", &TideEstab::nrInscEstab, 1, 14, Obr),
        Grupo("ideBenef", &TideEstab::ideBenef, benef),
    };
    // The outermost table is typed on the event itself, which lets writer and import pass *this
    // and start at ideEstab.
    static const TGrupoCampos<TevtRetPJ> d{Grupo("ideEstab", &TevtRetPJ::ideEstab, estab)};
    return d;
}

} // namespace

// Hands the base class the event's two names and a flag, which is true here but false for R-4040
// and R-4080.
TevtRetPJ::TevtRetPJ(dfe::TComponenteDFe* AComponenteReinf)
    : TEventoPagamento(AComponenteReinf, {"evt4020PagtoBeneficiarioPJ", "evtRetPJ", true})
{
}

// The model is walked by the table, and the output goes to the Gerador inherited from the base. A
// new field therefore needs a member and a row, with no code here.
void TevtRetPJ::EscreverCorpo(const TContextoEvento& contexto) { descEvento().Escrever(Gerador, *this, contexto); }

// Fills this object from the same table the writer uses, so field names cannot drift apart between
// the XML and the INI.
void TevtRetPJ::LerCorpo(const TLeituraIni& leitura) { descEvento().Ler(*this, "", leitura); }

} // namespace ReinfR4020
