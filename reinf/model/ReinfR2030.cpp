// R-2030 writer and INI import, both from one description of the event's groups.
#include "reinf/model/ReinfR2030.h"

#include "platform/dfe/IniFile.h"

namespace ReinfR2030 {

using namespace reinf;
// Describes the resources an association received, each with its own breakdown and processes, and
// uses the tables for both XML and INI. Unlike an event with a group of its own under the root,
// the establishment is written inside ideContri, through a callback. The layout version governs
// which resource fields exist and when the INI list ends, so it has to be settled before the
// import context is built.
constexpr auto Obr = TOcorrencia::Obrigatoria;
constexpr auto Opc = TOcorrencia::Opcional;

const TGrupoCampos<TinfoRecursoCollectionItem>& descInfoRecurso()
{
    using I = TinfoRecursoCollectionItem;
    // This table and descInfoProc stand outside the unnamed namespace and so have external
    // linkage: other sources can use them, and a change here may reach those too.
    static const TGrupoCampos<I> d{
        Codigo("tpRepasse", &I::tpRepasse, tpRepasseToStr, StrTotpRepasse, 1, 1, Obr),
        Texto("descRecurso", &I::descRecurso, 1, 20, Obr),
        Decimal("vlrBruto", &I::vlrBruto, 1, 14, Obr),
        Decimal("vlrRetApur", &I::vlrRetApur, 1, 14, Obr),
    };
    return d;
}

const TGrupoCampos<TinfoProcCollectionItem>& descInfoProc()
{
    using I = TinfoProcCollectionItem;
    static const TGrupoCampos<I> d{
        Codigo("tpProc", &I::tpProc, tpProcToStr, StrTotpProc, 1, 1, Obr),
        Texto("nrProc", &I::nrProc, 1, 21, Obr),
        Texto("codSusp", &I::codSusp, 1, 14, Opc),
        Decimal("vlrNRet", &I::vlrNRet, 1, 14, Obr),
    };
    return d;
}

namespace {

// A foreign company has no Brazilian tax number: from layout 2_01_02 its resource is told by
// recEmprExt, so the INI list goes on while either key is filled.
bool continuaRecursoRec(const TLeituraIni& l, const std::string& secao)
{
    // "FIM" is the default handed to Ler, so a missing key gives it back. A missing key, an empty
    // value and a literal "FIM" all count as not filled.
    auto preenchido = [&](const char* chave) {
        const std::string v = l.Ler(secao, chave, "FIM");
        return !v.empty() && v != "FIM";
    };
    // With cnpjOrigRecurso empty and recEmprExt filled, the list goes on under v2_01_02 but stops
    // under an earlier layout, where the second key is not even read.
    return preenchido("cnpjOrigRecurso") || (l.Contexto.VersaoDF >= TVersaoReinf::v2_01_02 && preenchido("recEmprExt"));
}

const TGrupoCampos<TrecursosRecCollectionItem>& descRecursosRec()
{
    using I = TrecursosRecCollectionItem;
    const auto v2_01_02 = TVersaoReinf::v2_01_02;
    // recEmprExt and nmEmprExt carry the version twice, in .se for writing and in .seIni for
    // import. Change both together, or a value could be imported and then not written.
    static const TGrupoCampos<I> d{
        Texto("cnpjOrigRecurso", &I::cnpjOrigRecurso, 14, 14, Opc),
        Texto("recEmprExt", &I::recEmprExt, 1, 1, Opc, {.se = APartirDe<I>(v2_01_02), .seIni = IniAPartirDe(v2_01_02)}),
        Texto("nmEmprExt", &I::nmEmprExt, 1, 70, Opc, {.se = APartirDe<I>(v2_01_02), .seIni = IniAPartirDe(v2_01_02)}),
        Decimal("vlrTotalRec", &I::vlrTotalRec, 1, 14, Obr),
        Decimal("vlrTotalRet", &I::vlrTotalRet, 1, 14, Obr),
        Decimal("vlrTotalNRet", &I::vlrTotalNRet, 1, 14, Opc),
        Lista("infoRecurso", &I::infoRecurso, descInfoRecurso(), 999, "Lista de Detalhamento de Recursos", 3),
        Lista("infoProc", &I::infoProc, descInfoProc(), 50, "Lista de Informações de Processos", 2),
    };
    return d;
}

const TGrupoCampos<TideEstab>& descIdeEstab()
{
    // The list brings its own continuation test because cnpjOrigRecurso, the first field of a
    // resource, is optional and cannot mark the end alone.
    static const TGrupoCampos<TideEstab> d{
        Codigo("tpInscEstab", &TideEstab::tpInscEstab, tpInscToStr, StrTotpInsc, 1, 1, Obr, {.padraoIni = "1"}),
        Texto("nrInscEstab", &TideEstab::nrInscEstab, 1, 14, Obr),
        Lista("recursosRec", &TideEstab::recursosRec, descRecursosRec(), 999, "Lista de Recursos Recebidos", 3,
              {.continuaIni = continuaRecursoRec}),
    };
    return d;
}

// The establishment stands inside ideContri.
const TGrupoCampos<TevtAssocDespRec>& descEstabelecimento()
{
    // Described on the event itself, since ideEstab is its direct member; that is why Escrever and
    // Ler receive *this.
    static const TGrupoCampos<TevtAssocDespRec> d{
        Grupo("ideEstab", &TevtAssocDespRec::ideEstab, descIdeEstab()),
    };
    return d;
}

} // namespace

TevtAssocDespRec::TevtAssocDespRec(dfe::TComponenteDFe* AComponenteReinf) : TReinfEvento(AComponenteReinf) {}

bool TevtAssocDespRec::GerarXML()
{
    return GerarDocumento("evtRecursoRecebidoAssociacao", "evtAssocDespRec", ideContri, [this] {
        GerarIdeEvento2(ideEvento);
        GerarIdeContriCom(ideContri, [this] {
            // No operation is passed to the context: this event has no ModoLancamento.
            descEstabelecimento().Escrever(Gerador, *this, ContextoDoEvento(*this, ideContri.TpInsc));
        });
    });
}

void TevtAssocDespRec::LerIni(const dfe::IniFile& ini)
{
    // Which keys a resource has depends on the layout.
    VersaoDF = Configuracoes().Geral().VersaoDF;
    LerIniCabecalhoPeriodico(ini, "evtAssocDespRec", *this, ideEvento, ideContri,
                             Configuracoes().Geral().TipoContribuinte);
    // Built last, as it draws on the layout set above and on ideContri.TpInsc, which the header
    // call is given to fill.
    TLeituraIni leitura{ini, ContextoDoEvento(*this, ideContri.TpInsc), ""};
    descEstabelecimento().Ler(*this, "", leitura);
}

bool TevtAssocDespRec::LerArqIni(const std::string& AIniString)
{
    return ImportarIni(*this, AIniString, [this](const dfe::IniFile& ini) { LerIni(ini); });
}

} // namespace ReinfR2030
