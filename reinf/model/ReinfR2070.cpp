// R-2070 writer and INI import, both from one description of the event's groups.
#include "reinf/model/ReinfR2070.h"

#include "platform/dfe/IniFile.h"

namespace ReinfR2070 {

using namespace reinf;
// Tables of rows describe the beneficiary, its establishments and the payments below them, and the
// same tables drive both Escrever in GerarXML and Ler in LerIni. Many groups are conditional: a
// predicate on the object decides whether the XML gets the group, while a separate test on the INI
// decides whether it is read. The expenses and processes of a judicial process occur in several
// places under different INI sections, so their tables are built once per place, selected by
// TLugar. LerIni must read the header before the body, because the body's context depends on the
// contributor's registration type.
constexpr auto Obr = TOcorrencia::Obrigatoria;
constexpr auto Opc = TOcorrencia::Opcional;

namespace {

// ---- groups written by their content ---------------------------------------------------------

bool comLaudo(const TideBenef& b, const TContextoEvento&) { return !b.infoMolestia.dtLaudo.isNull(); }

// One non-zero amount is enough: 0 and 50 keep the group, 0 and 0 drop it.
bool comCompensacao(const TpgtoPFCollectionItem& p, const TContextoEvento&)
{
    return p.compJud.vlrCompAnoCalend != 0 || p.compJud.vlrCompAnoAnt != 0;
}

bool comDeposito(const TpgtoPFCollectionItem& p, const TContextoEvento&) { return p.depJudicial.vlrDepJudicial != 0; }

// Costs or fees; lawyers alone do not make the group.
template <class T> bool comDespesas(const T& o, const TContextoEvento&)
{
    // Works for both types that have a despProcJud member, the RRA item and the judicial process.
    // With costs 0, fees 0 and two lawyers listed, the group and its lawyers are left out.
    return o.despProcJud.vlrDespCustas != 0 || o.despProcJud.vlrDespAdvogados != 0;
}

bool comOrigem(const TinfoProcJudCollectionItem& p, const TContextoEvento&)
{
    // A CNPJ made of blanks, tabs or line breaks counts as empty, so it does not produce a group.
    return p.origemRecursos.cnpjOrigemRecursos.find_first_not_of(" \t\r\n") != std::string::npos;
}

bool comPagamentoExterior(const TideEstabCollectionItem& e, const TContextoEvento&)
{
    const TpgtoResidExt& p = e.pgtoResidExt;
    // Any single filled field keeps the group, so a payment with just vlrRet set is still written
    // and its missing mandatory fields are not hidden by dropping the group.
    return !p.dtPagto.isNull() || !p.tpRendimento.empty() || !p.formaTributacao.empty() || p.vlrPgto != 0
        || p.vlrRet != 0;
}

// Payments to individuals or to legal entities: an establishment with legal-entity payments
// alone keeps them.
bool comPagamentoNoBrasil(const TideEstabCollectionItem& e, const TContextoEvento&)
{
    return e.pgtoPF.Count() > 0 || e.pgtoPJ.Count() > 0;
}

// ---- the expenses and processes of a judicial process, shared by every place they occur -------

// Their INI sections are named after the place: "infoRRA_despProcJud",
// "pgtoPF_infoProcJud_ideAdvogado", ...
enum class TLugar { infoRRA, pgtoPF_infoProcJud, pgtoPJ_infoProcJud };

// Gives the first part of the INI section names. A new TLugar value needs its own case here, since
// default would give it the pgtoPJ sections, and its own entry in descDespProcJud.
std::string prefixo(TLugar lugar)
{
    switch (lugar) {
    case TLugar::infoRRA: return "infoRRA";
    case TLugar::pgtoPF_infoProcJud: return "pgtoPF_infoProcJud";
    default: return "pgtoPJ_infoProcJud";
    }
}

const TGrupoCampos<TideAdvogadoCollectionItem>& descIdeAdvogado()
{
    using I = TideAdvogadoCollectionItem;
    // chaveIni is needed because the INI key is spelled "nrinscAdvogado", with a small "i", while
    // the XML element is nrInscAdvogado.
    static const TGrupoCampos<I> d{
        Codigo("tpInscAdvogado", &I::tpInscAdvogado, tpInscToStr, StrTotpInsc, 1, 1, Obr),
        Texto("nrInscAdvogado", &I::nrInscAdvogado, 1, 14, Obr, {.chaveIni = "nrinscAdvogado"}),
        Decimal("vlrAdvogado", &I::vlrAdvogado, 1, 14, Obr),
    };
    return d;
}

// Returns a new table by value, because the lawyers' section name depends on the place and one
// shared static table could hold just one name.
TGrupoCampos<TdespProcJud> montarDespProcJud(TLugar lugar)
{
    using D = TdespProcJud;
    // For pgtoPF_infoProcJud the lawyers are read from sections based on
    // "pgtoPF_infoProcJud_ideAdvogado"; the XML element is ideAdvogado in all three places.
    return {
        Decimal("vlrDespCustas", &D::vlrDespCustas, 1, 14, Obr),
        Decimal("vlrDespAdvogados", &D::vlrDespAdvogados, 1, 14, Obr),
        Lista("ideAdvogado", &D::ideAdvogado, descIdeAdvogado(), 999, "Lista de Identificação de Advogados", 3,
              {.secaoIni = prefixo(lugar) + "_ideAdvogado"}),
    };
}

const TGrupoCampos<TdespProcJud>& descDespProcJud(TLugar lugar)
{
    // The entries must stand in the order of TLugar, because the enum value is the index: infoRRA
    // is 0, pgtoPF_infoProcJud 1 and pgtoPJ_infoProcJud 2. Swapping two of them would read the
    // expenses from another place's sections.
    static const TGrupoCampos<TdespProcJud> tabelas[] = {
        montarDespProcJud(TLugar::infoRRA),
        montarDespProcJud(TLugar::pgtoPF_infoProcJud),
        montarDespProcJud(TLugar::pgtoPJ_infoProcJud),
    };
    return tabelas[static_cast<int>(lugar)];
}

template <class T> TLinha<T> despProcJud(TLugar lugar)
{
    // Writing looks at the amounts in the object, while reading looks for a filled vlrDespCustas
    // key. The two tests are separate because the object is not yet filled when the INI is read.
    return Grupo("despProcJud", &T::despProcJud, descDespProcJud(lugar),
                 {.se = comDespesas<T>,
                  .seIni = ChavePreenchida("vlrDespCustas"),
                  .secaoIni = prefixo(lugar) + "_despProcJud"});
}

const TGrupoCampos<TorigemRecursos>& descOrigemRecursos()
{
    // Exactly 14 characters, the length of a CNPJ without punctuation.
    static const TGrupoCampos<TorigemRecursos> d{
        Texto("cnpjOrigemRecursos", &TorigemRecursos::cnpjOrigemRecursos, 14, 14, Obr),
    };
    return d;
}

TGrupoCampos<TinfoProcJudCollectionItem> montarInfoProcJud(TLugar lugar)
{
    using I = TinfoProcJudCollectionItem;
    // Expenses and origin of the resources both take the place's prefix, so a payment to a legal
    // entity reads its origin from "pgtoPJ_infoProcJud_origemRecursos". nrProcJud and
    // indOrigemRecursos are mandatory, codSusp is not.
    return {
        Texto("nrProcJud", &I::nrProcJud, 1, 21, Obr),
        Texto("codSusp", &I::codSusp, 1, 14, Opc),
        Codigo("indOrigemRecursos", &I::indOrigemRecursos, indOrigemRecursosToStr, StrToindOrigemRecursos, 1, 1, Obr),
        despProcJud<I>(lugar),
        Grupo("origemRecursos", &I::origemRecursos, descOrigemRecursos(),
              {.se = comOrigem,
               .seIni = ChavePreenchida("cnpjOrigemRecursos"),
               .secaoIni = prefixo(lugar) + "_origemRecursos"}),
    };
}

// The processes of a payment to an individual or to a legal entity.
const TGrupoCampos<TinfoProcJudCollectionItem>& descInfoProcJud(TLugar lugar)
{
    // One table per kind of payment, built together on the first call. They differ in their INI
    // section names, not in their XML.
    static const TGrupoCampos<TinfoProcJudCollectionItem> pf = montarInfoProcJud(TLugar::pgtoPF_infoProcJud);
    static const TGrupoCampos<TinfoProcJudCollectionItem> pj = montarInfoProcJud(TLugar::pgtoPJ_infoProcJud);
    // Each place other than pgtoPJ_infoProcJud gets the table for individuals, so infoRRA is not
    // meant to be passed here; its expenses come directly from despProcJud.
    return lugar == TLugar::pgtoPJ_infoProcJud ? pj : pf;
}

template <class T> TLinha<T> infoProcJud(TLugar lugar)
{
    // The section is the bare prefix: the XML calls the list infoProcJud under both kinds of
    // payment, and the INI needs the prefix to tell them apart.
    return Lista("infoProcJud", &T::infoProcJud, descInfoProcJud(lugar), 999, "Lista de Informações de Processos", 3,
                 {.secaoIni = prefixo(lugar)});
}

// ---- payments to individuals ------------------------------------------------------------------

const TGrupoCampos<TdetDeducaoCollectionItem>& descDetDeducao()
{
    using I = TdetDeducaoCollectionItem;
    static const TGrupoCampos<I> d{
        Codigo("indTpDeducao", &I::indTpDeducao, indTpDeducaoToStr, StrToindTpDeducao, 1, 1, Obr),
        Decimal("vlrDeducao", &I::vlrDeducao, 1, 14, Obr),
    };
    return d;
}

const TGrupoCampos<TrendIsentoCollectionItem>& descRendIsento()
{
    using I = TrendIsentoCollectionItem;
    // The description is optional, while the kind of exemption and its amount are mandatory for
    // each item.
    static const TGrupoCampos<I> d{
        Codigo("tpIsencao", &I::tpIsencao, tpIsencaoToStr, StrTotpIsencao, 1, 2, Obr),
        Decimal("vlrIsento", &I::vlrIsento, 1, 14, Obr),
        Texto("descRendimento", &I::descRendimento, 1, 100, Opc),
    };
    return d;
}

const TGrupoCampos<TdetCompetCollectionItem>& descDetCompet()
{
    using I = TdetCompetCollectionItem;
    // perRefPagto must have exactly 7 characters, so it is a text row and not a Data row, which
    // the payment dates use.
    static const TGrupoCampos<I> d{
        Codigo("indPerReferencia", &I::indPerReferencia, indPerReferenciaToStr, StrToindPerReferencia, 1, 1, Obr),
        Texto("perRefPagto", &I::perRefPagto, 7, 7, Obr),
        Decimal("vlrRendTributavel", &I::vlrRendTributavel, 1, 14, Obr),
    };
    return d;
}

const TGrupoCampos<TcompJud>& descCompJud()
{
    // Both amounts are optional because comCompensacao has already ensured that one is non-zero:
    // with 0 and 50, the group holds vlrCompAnoAnt alone.
    static const TGrupoCampos<TcompJud> d{
        Decimal("vlrCompAnoCalend", &TcompJud::vlrCompAnoCalend, 1, 14, Opc),
        Decimal("vlrCompAnoAnt", &TcompJud::vlrCompAnoAnt, 1, 14, Opc),
    };
    return d;
}

const TGrupoCampos<TinfoRRACollectionItem>& descInfoRRA()
{
    using I = TinfoRRACollectionItem;
    // All the plain fields are optional, so an item may be given with just the part that is known.
    // The expenses use the infoRRA sections.
    static const TGrupoCampos<I> d{
        Codigo("tpProcRRA", &I::tpProcRRA, tpProcToStr, StrTotpProc, 1, 1, Opc),
        Texto("nrProcRRA", &I::nrProcRRA, 1, 21, Opc),
        Texto("codSusp", &I::codSusp, 1, 14, Opc),
        Texto("natRRA", &I::natRRA, 1, 50, Opc),
        Inteiro("qtdMesesRRA", &I::qtdMesesRRA, 1, 5, Opc),
        despProcJud<I>(TLugar::infoRRA),
    };
    return d;
}

const TGrupoCampos<TdepJudicial>& descDepJudicial()
{
    // Optional in the table, yet present whenever the group is, since comDeposito demands a
    // non-zero amount.
    static const TGrupoCampos<TdepJudicial> d{
        Decimal("vlrDepJudicial", &TdepJudicial::vlrDepJudicial, 1, 14, Opc),
    };
    return d;
}

const TGrupoCampos<TpgtoPFCollectionItem>& descPgtoPF()
{
    using I = TpgtoPFCollectionItem;
    // The two indicators default to "S" on import: an INI that omits indSuspExig or indDecTerceiro
    // gives yes, not no. An INI that means no has to say so.
    static const TGrupoCampos<I> d{
        Data("dtPgto", &I::dtPgto, Obr),
        Codigo("indSuspExig", &I::indSuspExig, SimNaoToStr, StrToSimNao, 1, 1, Obr, {.padraoIni = "S"}),
        Codigo("indDecTerceiro", &I::indDecTerceiro, SimNaoToStr, StrToSimNao, 1, 1, Obr, {.padraoIni = "S"}),
        Decimal("vlrRendTributavel", &I::vlrRendTributavel, 1, 14, Obr),
        Decimal("vlrIRRF", &I::vlrIRRF, 1, 14, Obr),
        Lista("detDeducao", &I::detDeducao, descDetDeducao(), 6, "Lista de Detalhamento de Deduções", 1),
        Lista("rendIsento", &I::rendIsento, descRendIsento(), 999, "Lista de Rendimentos Isentos", 3),
        Lista("detCompet", &I::detCompet, descDetCompet(), 999, "Lista de Detalhamento de Competências", 3),
        Grupo("compJud", &I::compJud, descCompJud(),
              {.se = comCompensacao, .seIni = ChavePreenchida("vlrCompAnoCalend")}),
        Lista("infoRRA", &I::infoRRA, descInfoRRA(), 999, "Lista de Informações RRA", 3),
        infoProcJud<I>(TLugar::pgtoPF_infoProcJud),
        Grupo("depJudicial", &I::depJudicial, descDepJudicial(),
              {.se = comDeposito, .seIni = ChavePreenchida("vlrDepJudicial")}),
    };
    return d;
}

// ---- payments to legal entities and abroad, establishments, beneficiary ------------------------

const TGrupoCampos<TpgtoPJCollectionItem>& descPgtoPJ()
{
    using I = TpgtoPJCollectionItem;
    // The date is named dtPagto here and dtPgto in descPgtoPF; the names are also the INI keys, so
    // they must not be unified.
    static const TGrupoCampos<I> d{
        Data("dtPagto", &I::dtPagto, Obr),
        Decimal("vlrRendTributavel", &I::vlrRendTributavel, 1, 14, Obr),
        Decimal("vlrRet", &I::vlrRet, 1, 14, Obr),
        infoProcJud<I>(TLugar::pgtoPJ_infoProcJud),
    };
    return d;
}

const TGrupoCampos<TpgtoResidExt>& descPgtoResidExt()
{
    using P = TpgtoResidExt;
    // All five fields are mandatory once the group is written, though comPagamentoExterior keeps
    // it when one of them is filled.
    static const TGrupoCampos<P> d{
        Data("dtPagto", &P::dtPagto, Obr),
        Texto("tpRendimento", &P::tpRendimento, 1, 3, Obr),
        Texto("formaTributacao", &P::formaTributacao, 1, 2, Obr),
        Decimal("vlrPgto", &P::vlrPgto, 1, 14, Obr),
        Decimal("vlrRet", &P::vlrRet, 1, 14, Obr),
    };
    return d;
}

const TGrupoCampos<TideEstabCollectionItem>& descIdeEstab()
{
    using E = TideEstabCollectionItem;
    // pgtoResidBR has no INI section of its own: its lists are read from "pgtoPF" and "pgtoPJ".
    static const TGrupoCampos<E> residentes{
        Lista("pgtoPF", &E::pgtoPF, descPgtoPF(), 999, "Lista de Beneficiários PF", 3),
        Lista("pgtoPJ", &E::pgtoPJ, descPgtoPJ(), 999, "Lista de Beneficiarios PJ", 3),
    };
    // Envolver adds the pgtoResidBR element around the two payment lists without a matching member
    // in the item, so its rows work on the same establishment object. Its condition keeps an empty
    // element out of the XML when both lists are empty. Unlike other registration types in this
    // event, tpInsc has no INI default.
    static const TGrupoCampos<E> d{
        Codigo("tpInsc", &E::tpInsc, tpInscToStr, StrTotpInsc, 1, 1, Obr),
        Texto("nrInsc", &E::nrInsc, 1, 14, Obr),
        Envolver<E>([](const TContextoEvento&) { return std::string("pgtoResidBR"); }, residentes,
                    {.se = comPagamentoNoBrasil}),
        Grupo("pgtoResidExt", &E::pgtoResidExt, descPgtoResidExt(),
              {.se = comPagamentoExterior, .seIni = ChavePreenchida("dtPagto")}),
    };
    return d;
}

const TGrupoCampos<TinfoEnder>& descInfoEnder()
{
    using T = TinfoEnder;
    // Just the country and the street are mandatory; the remaining address fields may be missing.
    static const TGrupoCampos<T> d{
        Texto("paisResid", &T::paisResid, 1, 3, Obr),  Texto("dscLograd", &T::dscLograd, 1, 80, Obr),
        Texto("nrLograd", &T::nrLograd, 1, 10, Opc),   Texto("complem", &T::complem, 1, 30, Opc),
        Texto("bairro", &T::bairro, 1, 60, Opc),       Texto("cidade", &T::cidade, 1, 30, Opc),
        Texto("codPostal", &T::codPostal, 1, 12, Opc),
    };
    return d;
}

const TGrupoCampos<TinfoFiscal>& descInfoFiscal()
{
    using T = TinfoFiscal;
    // indNIF falls back to "1" when the INI omits it, but the group is read only if the country in
    // the "infoEnder" section is filled.
    static const TGrupoCampos<T> d{
        Codigo("indNIF", &T::indNIF, indNIFToStr, StrToindNIF, 1, 1, Obr, {.padraoIni = "1"}),
        Texto("nifBenef", &T::nifBenef, 1, 20, Opc),
        Texto("relFontePagad", &T::relFontePagad, 1, 3, Opc),
    };
    return d;
}

// Always written, also for a beneficiary resident in Brazil. The INI reads the address and the
// foreign tax data only when the country is given.
const TGrupoCampos<TinfoResidExt>& descInfoResidExt()
{
    using T = TinfoResidExt;
    // infoFiscal depends on a key in another section, so its test is a lambda that reads
    // "infoEnder" directly, not ChavePreenchida as in the row above.
    static const TGrupoCampos<T> d{
        Grupo("infoEnder", &T::infoEnder, descInfoEnder(), {.seIni = ChavePreenchida("paisResid")}),
        Grupo("infoFiscal", &T::infoFiscal, descInfoFiscal(),
              {.seIni = [](const TLeituraIni& l,
                           const std::string&) { return !l.Ler("infoEnder", "paisResid", "").empty(); }}),
    };
    return d;
}

const TGrupoCampos<TinfoMolestia>& descInfoMolestia()
{
    static const TGrupoCampos<TinfoMolestia> d{
        Data("dtLaudo", &TinfoMolestia::dtLaudo, Obr),
    };
    return d;
}

const TGrupoCampos<TideBenef>& descIdeBenef()
{
    using B = TideBenef;
    // A table of its own for the establishments, so that Envolver can place them inside infoPgto.
    // It is static like the table that uses it and is declared before it.
    static const TGrupoCampos<B> pagamentos{
        Lista("ideEstab", &B::ideEstab, descIdeEstab(), 999, "Lista de Estabelecimentos", 3),
    };
    // nrInscBenef is optional and nmRazaoBenef mandatory, so a beneficiary can be reported by name
    // alone. infoMolestia is the one conditional group at this level: without a report date it is
    // neither written nor read.
    static const TGrupoCampos<B> d{
        Texto("codPgto", &B::codPgto, 1, 4, Obr),
        Codigo("tpInscBenef", &B::tpInscBenef, tpInscToStr, StrTotpInsc, 1, 1, Opc, {.padraoIni = "1"}),
        Texto("nrInscBenef", &B::nrInscBenef, 1, 14, Opc),
        Texto("nmRazaoBenef", &B::nmRazaoBenef, 1, 150, Obr),
        Grupo("infoResidExt", &B::infoResidExt, descInfoResidExt()),
        Grupo("infoMolestia", &B::infoMolestia, descInfoMolestia(),
              {.se = comLaudo, .seIni = ChavePreenchida("dtLaudo")}),
        // infoPgto is written also without establishments.
        Envolver<B>([](const TContextoEvento&) { return std::string("infoPgto"); }, pagamentos),
    };
    return d;
}

const TGrupoCampos<TevtPgtosDivs>& descCorpo()
{
    // The event itself is the object of the root table, so Escrever and Ler are called with *this.
    static const TGrupoCampos<TevtPgtosDivs> d{
        Grupo("ideBenef", &TevtPgtosDivs::ideBenef, descIdeBenef()),
    };
    return d;
}

} // namespace

TevtPgtosDivs::TevtPgtosDivs(dfe::TComponenteDFe* AComponenteReinf) : TReinfEvento(AComponenteReinf) {}

bool TevtPgtosDivs::GerarXML()
{
    // The document type and the event share one name here. ideBenef is written after ideContri has
    // been completed, as its sibling, so GerarIdeContri is used without a nested writer.
    return GerarDocumento("evtPgtosDivs", "evtPgtosDivs", ideContri, [this] {
        GerarIdeEvento2(ideEvento);
        GerarIdeContri(ideContri);
        descCorpo().Escrever(Gerador, *this, ContextoDoEvento(*this, ideContri.TpInsc));
    });
}

void TevtPgtosDivs::LerIni(const dfe::IniFile& ini)
{
    // Reads the period and contributor first and takes the configured contributor type as an
    // argument. If it ran after the next line, the context would be built from the TpInsc left
    // from before the import.
    LerIniCabecalhoPeriodico(ini, "evtPgtosDivs", *this, ideEvento, ideContri,
                             Configuracoes().Geral().TipoContribuinte);
    TLeituraIni leitura{ini, ContextoDoEvento(*this, ideContri.TpInsc), ""};
    // Fills the existing object through the same table that GerarXML writes from. Nothing here
    // clears the event beforehand, so start from a new one if earlier content must not remain.
    descCorpo().Ler(*this, "", leitura);
}

bool TevtPgtosDivs::LerArqIni(const std::string& AIniString)
{
    // ImportarIni receives LerIni as a callback and calls it with the parsed INI; its result is
    // returned unchanged.
    return ImportarIni(*this, AIniString, [this](const dfe::IniFile& ini) { LerIni(ini); });
}

} // namespace ReinfR2070
