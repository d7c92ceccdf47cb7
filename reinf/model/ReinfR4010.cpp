// R-4010 writer and INI import, both from one description of the event's groups.
#include "reinf/model/ReinfR4010.h"

namespace ReinfR4010 {

using namespace reinf;
using namespace reinf::pagamentos;
// Describes the body of a payment event to an individual as nested tables, from the establishment
// through the beneficiary to each payment, its deductions and its processes. TevtRetPF supplies
// only this body: EscreverCorpo and LerCorpo walk the same tables from descEvento, one to write
// and one to read. Groups held by value always exist in the model, so conditions on their contents
// decide whether they are written. CompetenciaFP is the one field with hand-written code, because
// its text changes shape.
constexpr auto Obr = TOcorrencia::Obrigatoria;
constexpr auto Opc = TOcorrencia::Opcional;
// Number format given to percSCP and qtdMesesRRA, the two decimals here that are not amounts of
// money.
constexpr auto De1 = TTipoCampo::tcDe1;

namespace {

using TinfoPgto = TinfoPgtoCollectionItem;

// compFP: the payroll month as "yyyy-mm", the year alone for the thirteenth salary. The INI
// gives "03/2024" or "2024", read as the first day of that month or year.
TLinha<TinfoPgto> CompetenciaFP()
{
    // Takes two functions, the first for writing and the second for reading; a plain date field
    // could not switch between a month and a year.
    return Especial<TinfoPgto>(
        [](dfe::TGerador& g, TinfoPgto& p, const TContextoEvento&) {
            // Zero is the unset date: the element is left out without any complaint.
            if (p.compFP.value <= 0)
                return;
            const core::DateParts d = core::DecodeDate(p.compFP);
            // Only an exact "S" selects the year. With compFP at 1 March 2024 the element holds
            // "2024", and with any other indDecTerc, an empty one included, "2024-03".
            if (p.indDecTerc == "S")
                g.wCampo(TTipoCampo::tcStr, "", "compFP", 4, 4, 0, FormatarInteiro(d.year, 4));
            else
                g.wCampo(TTipoCampo::tcStr, "", "compFP", 7, 7, 0,
                         FormatarInteiro(d.year, 4) + "-" + FormatarInteiro(d.month, 2));
        },
        [](TinfoPgto& p, const std::string& secao, const TLeituraIni& l) {
            // A missing key clears the date, so a value left in the item before the import does
            // not survive it.
            std::string valor = l.Ler(secao, "compFP", "");
            if (valor.empty()) {
                p.compFP = {};
                return;
            }
            // The length of the text decides here, not indDecTerc. "2024" becomes "01/2024" and
            // then "01/01/2024"; "03/2024" skips this step and becomes "01/03/2024".
            if (valor.size() == 4)
                valor = "01/" + valor;
            p.compFP = LerDataIni("01/" + valor, secao, "compFP");
        });
}

// dtLaudo belongs to the exemption for serious illness (code "6").
TCondicao<TrendIsentoCollectionItem> SeMolestiaGrave()
{
    // For other exemptions a date left in dtLaudo stays in the model but is not written.
    return [](const TrendIsentoCollectionItem& r, const TContextoEvento&) {
        return r.tpIsencao == TtpIsencao::tiPensaoAposentadoria;
    };
}

TCondicao<TinfoPgto> SeComRRA()
{
    // The number of months marks the group as present. It may be a fraction, so 0.5 is enough to
    // write it, while 0 drops the group even if its other fields are filled.
    return [](const TinfoPgto& p, const TContextoEvento&) { return p.infoRRA.qtdMesesRRA > 0; };
}

const TGrupoCampos<TideDepCollectionItem>& descIdeDep()
{
    using D = TideDepCollectionItem;
    // cpfDep accepts 1 to 11 characters here, whereas the pension and health plan tables ask for
    // exactly 11.
    static const TGrupoCampos<D> d{
        Texto("cpfDep", &D::cpfDep, 1, 11, Obr),
        Codigo("relDep", &D::relDep, tpDependenteToStr, StrTotpDependente, 1, 1, Obr),
        Texto("descrDep", &D::descrDep, 1, 30, Opc),
    };
    return d;
}

const TGrupoCampos<TbenefPenCollectionItem>& descBenefPen()
{
    using B = TbenefPenCollectionItem;
    // One line per person who receives the pension; both fields are mandatory.
    static const TGrupoCampos<B> d{
        Texto("cpfDep", &B::cpfDep, 11, 11, Obr),
        Decimal("vlrDepen", &B::vlrDepen, 1, 14, Obr),
    };
    return d;
}

const TGrupoCampos<TdetDedCollectionItem>& descDetDed()
{
    using D = TdetDedCollectionItem;
    // The beneficiaries hang from the single deduction, so each deduction carries its own list of
    // up to 99.
    static const TGrupoCampos<D> d{
        Codigo("indTpDeducao", &D::indTpDeducao, indTpDeducaoToStr, StrToindTpDeducao, 1, 2, Obr),
        Decimal("vlrDeducao", &D::vlrDeducao, 1, 14, Obr),
        Texto("infoEntid", &D::infoEntid, 1, 1, Opc),
        Texto("nrInscPrevComp", &D::nrInscPrevComp, 14, 14, Opc),
        Decimal("vlrPatrocFunp", &D::vlrPatrocFunp, 1, 14, Opc),
        Lista("benefPen", &D::benefPen, descBenefPen(), 99,
              "Informação dos dependentes e beneficiários da pensão alimentícia", 3),
    };
    return d;
}

const TGrupoCampos<TrendIsentoCollectionItem>& descRendIsento()
{
    using R = TrendIsentoCollectionItem;
    // dtLaudo is optional and also tied to the kind of exemption, so two things must hold before
    // it appears: the right code and a date.
    static const TGrupoCampos<R> d{
        Codigo("tpIsencao", &R::tpIsencao, tpIsencaoToStr, StrTotpIsencao, 1, 2, Obr),
        Decimal("vlrIsento", &R::vlrIsento, 1, 14, Obr),
        Texto("descRendimento", &R::descRendimento, 1, 100, Opc),
        Data("dtLaudo", &R::dtLaudo, Opc, {.se = SeMolestiaGrave()}),
    };
    return d;
}

const TGrupoCampos<TbenefPenSuspCollectionItem>& descBenefPenSusp()
{
    using B = TbenefPenSuspCollectionItem;
    // Same shape as descBenefPen, but the amount is vlrDepenSusp and the item class differs, so
    // the two tables cannot be merged.
    static const TGrupoCampos<B> d{
        Texto("cpfDep", &B::cpfDep, 11, 11, Obr),
        Decimal("vlrDepenSusp", &B::vlrDepenSusp, 1, 14, Obr),
    };
    return d;
}

const TGrupoCampos<TdedSuspCollectionItem>& descDedSusp()
{
    using D = TdedSuspCollectionItem;
    // The element and the INI section have different names for this list: the XML says benefPen,
    // while an INI text must use sections that start with benefPenSusp.
    static const TGrupoCampos<D> d{
        Codigo("indTpDeducao", &D::indTpDeducao, indTpDeducaoToStr, StrToindTpDeducao, 1, 1, Obr),
        Decimal("vlrDedSusp", &D::vlrDedSusp, 1, 14, Opc),
        // The schema names the suspended beneficiaries benefPen, as under detDed.
        Lista("benefPen", &D::benefPenSusp, descBenefPenSusp(), 99,
              "Informação das deduções suspensas por dependentes e beneficiários da pensão alimentícia", 3,
              {.secaoIni = "benefPenSusp"}),
    };
    return d;
}

const TGrupoCampos<TinfoProcRetCollectionItem>& descInfoProcRet()
{
    using P = TinfoProcRetCollectionItem;
    // Apart from the kind and number of the process all fields are optional, so a process may be
    // reported with only the amounts that apply to it.
    static const TGrupoCampos<P> d{
        Codigo("tpProcRet", &P::tpProcRet, tpProcToStr, StrTotpProc, 1, 1, Obr),
        Texto("nrProcRet", &P::nrProcRet, 1, 21, Obr),
        Texto("codSusp", &P::codSusp, 1, 14, Opc),
        Decimal("vlrNRetido", &P::vlrNRetido, 1, 14, Opc),
        Decimal("vlrDepJud", &P::vlrDepJud, 1, 14, Opc),
        Decimal("vlrCmpAnoCal", &P::vlrCmpAnoCal, 1, 14, Opc),
        Decimal("vlrCmpAnoAnt", &P::vlrCmpAnoAnt, 1, 14, Opc),
        Decimal("vlrRendSusp", &P::vlrRendSusp, 1, 14, Opc),
        Lista("dedSusp", &P::dedSusp, descDedSusp(), 25, "Detalhamento das deduções com exigibilidade suspensa", 3),
    };
    return d;
}

const TGrupoCampos<TinfoRRA>& descInfoRRA()
{
    using R = TinfoRRA;
    // Built before d, which uses it for the despProcJud entry. The section prefix of the lawyers
    // is part of the table, which is why infoRRA and infoProcJud each need their own copy.
    static const TGrupoCampos<TdespProcJud> despesas = TabelaDespProcJud("infoRRA.ideAdv");
    // The group is written only when SeComRRA finds months, so the mandatory mark on qtdMesesRRA
    // matters only once the group is there.
    static const TGrupoCampos<R> d{
        Codigo("tpProcRRA", &R::tpProcRRA, tpProcToStr, StrTotpProc, 1, 1, Obr),
        Texto("nrProcRRA", &R::nrProcRRA, 1, 21, Opc),
        Codigo("indOrigRec", &R::indOrigRec, indOrigemRecursosToStr, StrToindOrigemRecursos, 1, 1, Obr),
        Texto("descRRA", &R::descRRA, 1, 50, Opc),
        Decimal("qtdMesesRRA", &R::qtdMesesRRA, 1, 4, Obr, {}, De1),
        Texto("cnpjOrigRecurso", &R::cnpjOrigRecurso, 14, 14, Opc),
        Grupo("despProcJud", &R::despProcJud, despesas, {.se = SeComDespesas<R>(), .secaoIni = "infoRRA.despProcJud"}),
    };
    return d;
}

const TGrupoCampos<TinfoProcJud>& descInfoProcJud()
{
    // Same expenses table as for infoRRA but with the infoProcJud prefix, so the lawyers of the
    // two groups are read from different sections.
    static const TGrupoCampos<TdespProcJud> despesas = TabelaDespProcJud("infoProcJud.ideAdv");
    static const TGrupoCampos<TinfoProcJud> d = TabelaInfoProcJud(despesas, "infoProcJud.despProcJud");
    return d;
}

const TGrupoCampos<TinfoPgtoExt>& descInfoPgtoExt()
{
    using X = TinfoPgtoExt;
    // frmTribut must have exactly two characters, while the foreign tax number may be missing. The
    // address is a nested group with its own condition and can be absent from a group that is
    // written.
    static const TGrupoCampos<X> d{
        Codigo("indNIF", &X::indNIF, indNIFToStr, StrToindNIF, 1, 1, Obr),
        Texto("nifBenef", &X::nifBenef, 1, 30, Opc),
        Texto("frmTribut", &X::frmTribut, 2, 2, Obr),
        Grupo("endExt", &X::endExt, descEndExt(), {.se = SeComEndereco<X>()}),
    };
    return d;
}

const TGrupoCampos<TinfoPgto>& descInfoPgto()
{
    using P = TinfoPgto;
    // Entries follow the element order of the document, simple fields first, then the lists, then
    // the groups. indRRA does not control the infoRRA group: that depends on qtdMesesRRA alone, so
    // a caller sets both. dtEscrCont and observ carry a layout condition and are left out under
    // layouts it does not accept.
    static const TGrupoCampos<P> d{
        Data("dtFG", &P::dtFG, Obr),
        CompetenciaFP(),
        Texto("indDecTerc", &P::indDecTerc, 1, 1, Opc),
        Decimal("vlrRendBruto", &P::vlrRendBruto, 1, 14, Obr),
        Decimal("vlrRendTrib", &P::vlrRendTrib, 1, 14, Opc),
        Decimal("vlrIR", &P::vlrIR, 1, 14, Opc),
        Texto("indRRA", &P::indRRA, 1, 1, Opc),
        Texto("indFciScp", &P::indFciScp, 1, 1, Opc),
        Texto("nrInscFciScp", &P::nrInscFciScp, 14, 14, Opc),
        Decimal("percSCP", &P::percSCP, 1, 4, Opc, {}, De1),
        Texto("indJud", &P::indJud, 1, 1, Opc),
        Texto("paisResidExt", &P::paisResidExt, 1, 3, Opc),
        Data("dtEscrCont", &P::dtEscrCont, Opc, SoEmV2_01_02<P>()),
        Texto("observ", &P::observ, 1, 200, Opc, SoEmV2_01_02<P>()),
        Lista("detDed", &P::detDed, descDetDed(), 25, "Informações relativas às deduções do rendimento tributável", 3),
        Lista("rendIsento", &P::rendIsento, descRendIsento(), 25, "Rendimentos isentos ou não tributáveis", 3),
        Lista("infoProcRet", &P::infoProcRet, descInfoProcRet(), 50,
              "Informações de processos relacionados a não retenção de tributos ou a depósitos judiciais", 3),
        Grupo("infoRRA", &P::infoRRA, descInfoRRA(), {.se = SeComRRA()}),
        Grupo("infoProcJud", &P::infoProcJud, descInfoProcJud(), {.se = SeComProcessoJudicial<P>()}),
        Grupo("infoPgtoExt", &P::infoPgtoExt, descInfoPgtoExt(), {.se = SeTributadoNoExterior<P>()}),
    };
    return d;
}

const TGrupoCampos<TidePgtoCollectionItem>& descIdePgto()
{
    using P = TidePgtoCollectionItem;
    // This observ is limited to 30 characters and has no layout condition, unlike the
    // 200-character one of each payment. An infoPgto section carries 3 + 3 = 6 index digits,
    // income then payment, and a detDed section below it 9.
    static const TGrupoCampos<P> d{
        Texto("natRend", &P::natRend, 5, 5, Obr),
        Texto("observ", &P::observ, 1, 30, Opc),
        Lista("infoPgto", &P::infoPgto, descInfoPgto(), 999, "Informações relativas ao rendimento pago/creditado", 3),
    };
    return d;
}

// The holder's and the dependants' reimbursements share one item class and one table.
const TGrupoCampos<TinfoReembCollectionItem>& descInfoReemb()
{
    using R = TinfoReembCollectionItem;
    // The length range covers both a CPF of 11 digits and a CNPJ of 14; tpInsc says which one it
    // is.
    static const TGrupoCampos<R> d{
        Codigo("tpInsc", &R::tpInsc, tpInscToStr, StrTotpInsc, 1, 1, Obr),
        Texto("nrInsc", &R::nrInsc, 11, 14, Obr),
        Decimal("vlrReemb", &R::vlrReemb, 1, 14, Opc),
        Decimal("vlrReembAnt", &R::vlrReembAnt, 1, 14, Opc),
    };
    return d;
}

const TGrupoCampos<TinfoDependPlCollectionItem>& descInfoDependPl()
{
    using D = TinfoDependPlCollectionItem;
    // The list is called infoReembDep and not infoReemb, so although the table is shared the
    // dependant's refunds have their own element and INI sections.
    static const TGrupoCampos<D> d{
        Texto("cpfDep", &D::cpfDep, 11, 11, Obr),
        Decimal("vlrSaude", &D::vlrSaude, 1, 14, Obr),
        Lista("infoReembDep", &D::infoReembDep, descInfoReemb(), 99,
              "Informação de reembolso do dependente do plano de saúde coletivo empresarial", 3),
    };
    return d;
}

const TGrupoCampos<TideOpSaudeCollectionItem>& descIdeOpSaude()
{
    using O = TideOpSaudeCollectionItem;
    // vlrSaude is the holder's own amount; each dependant has a separate vlrSaude in infoDependPl.
    static const TGrupoCampos<O> d{
        Texto("nrInsc", &O::nrInsc, 14, 14, Obr),
        Texto("regANS", &O::regANS, 1, 6, Opc),
        Decimal("vlrSaude", &O::vlrSaude, 1, 14, Obr),
        Lista("infoReemb", &O::infoReemb, descInfoReemb(), 99,
              "Informação de reembolso do titular do plano de saúde coletivo empresarial", 3),
        Lista("infoDependPl", &O::infoDependPl, descInfoDependPl(), 99,
              "Informações de dependente do plano de saúde coletivo empresarial", 3),
    };
    return d;
}

const TGrupoCampos<TideBenef>& descIdeBenef()
{
    using B = TideBenef;
    // Dependants, income and health plans are three independent lists, each numbered from the
    // beneficiary with three digits. ideDep lists the dependants once, and the later groups refer
    // to a person again by CPF.
    static const TGrupoCampos<B> d{
        Texto("cpfBenef", &B::cpfBenef, 11, 11, Obr),
        Texto("nmBenef", &B::nmBenef, 1, 70, Opc),
        Texto("ideEvtAdic", &B::ideEvtAdic, 1, 8, Opc, SoEmV2_01_02<B>()),
        Lista("ideDep", &B::ideDep, descIdeDep(), 999, "Lista de Dependentes", 3),
        Lista("idePgto", &B::idePgto, descIdePgto(), 100, "Identificação do rendimento", 3),
        Lista("ideOpSaude", &B::ideOpSaude, descIdeOpSaude(), 99,
              "Identificação da operadora do plano privado coletivo empresarial de assistência à saúde", 3),
    };
    return d;
}

const TGrupoCampos<TevtRetPF>& descEvento()
{
    // The establishment and the beneficiary are groups and not lists, so one event covers one
    // beneficiary at one establishment; a second beneficiary needs another event. An INI text
    // without tpInscEstab is read as "1".
    static const TGrupoCampos<TideEstab> estab{
        Codigo("tpInscEstab", &TideEstab::tpInscEstab, tpInscToStr, StrTotpInsc, 1, 1, Obr, {.padraoIni = "1"}),
        Texto("nrInscEstab", &TideEstab::nrInscEstab, 1, 14, Obr),
        Grupo("ideBenef", &TideEstab::ideBenef, descIdeBenef()),
    };
    // Wraps the establishment in a table over the event itself, which gives Escrever and Ler a
    // single starting point. It uses estab, so it has to come after it.
    static const TGrupoCampos<TevtRetPF> d{Grupo("ideEstab", &TevtRetPF::ideEstab, estab)};
    return d;
}

} // namespace

TevtRetPF::TevtRetPF(dfe::TComponenteDFe* AComponenteReinf)
    : TEventoPagamento(AComponenteReinf, {"evt4010PagtoBeneficiarioPF", "evtRetPF", true})
{
}

// The context comes from the caller and is passed on to the conditions in the tables, such as
// those that depend on the layout.
void TevtRetPF::EscreverCorpo(const TContextoEvento& contexto) { descEvento().Escrever(Gerador, *this, contexto); }

// The empty string is the index of the root: establishment and beneficiary add no digits, and the
// first ones come from the lists under the beneficiary.
void TevtRetPF::LerCorpo(const TLeituraIni& leitura) { descEvento().Ler(*this, "", leitura); }

} // namespace ReinfR4010
