// The freight platform's shared vocabulary: the type index by namespace, the result and page
// wrappers and the enumerations, checked against the figures the contract states, and the wire
// behaviour of a few wrappers.
#include <cctype>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "ContractFixture.h"
#include "contracts/gen/Dominio_Enumeradores.h"
#include "contracts/gen/Dominio_ObjetosDeValor_Embarcador_Enumeradores.h"
#include "contracts/gen/Dominio_ObjetosDeValor_WebService_CTe.h"
#include "contracts/gen/Units.h"
#include "contracts/gen/ZIV_WebService.h"
#include "contracts/model/NamespaceSettings.h"
#include "platform/soap/RemClassRegistry.h"
#include "platform/soap/SoapMessage.h"

namespace {

using namespace contractstest;

// Compares the generated type tables and the runtime registry with fixed figures, then checks how
// selected wrappers and enumerations are written, read and validated against the generated
// schemas. The index tests walk the array from typeIndex and look types up in RemClassRegistry, so
// both test fixtures initialise the contract units before any test runs. Counts collects the
// per-namespace tallies that indexCounts hands to the first test. The later tests send values
// through writeObject, readObject and xmllint, and the Sonda probe class supplies its own member
// table and schema for enumerations that need closer checks. The registry is shared by the whole
// process, so counting tests filter out other partners' types and the probe.
struct Counts {
    int types = 0, lists = 0, enums = 0;
};

// Registered only by units outside the freight platform (the other partners' contracts).
bool otherPartners(const soap::TypeRegistration* r)
{
    // A type that the index lists but no unit has registered is not treated as foreign, so it
    // still counts towards the freight figures.
    if (!r || r->units.empty())
        return false;
    // One freight unit is enough to keep a type, even when other partners registered it as well.
    for (const std::string& u : r->units)
        if (u == "WSCargas" || u == "WSNFe" || u == "WSCTe" || u == "WSMDFe")
            return false;
    return true;
}

// Tallies index entries per namespace path, leaving out those that otherPartners recognises. The
// result is ordered by path and holds only paths with at least one entry kept.
std::map<std::string, Counts> indexCounts()
{
    std::size_t n = 0;
    // The call sets n to the number of entries, so it has to come before the loop reads n.
    const contracts::TypeIndexEntry* e = contracts::typeIndex(n);
    std::map<std::string, Counts> out;
    for (std::size_t i = 0; i < n; ++i) {
        if (otherPartners(soap::RemClassRegistry().find(*e[i].type)))
            continue;
        // The subscript creates the namespace's entry before the kind is known, so a namespace
        // holding only scalars would still add one to the map's size.
        Counts& c = out[e[i].path];
        switch (e[i].type->typeKind) {
        case soap::TypeKind::Class: ++c.types; break;
        case soap::TypeKind::List: ++c.lists; break;
        case soap::TypeKind::Enum: ++c.enums; break;
        // Scalars belong to none of the three tallies, so the 509 in the test name is 295 classes
        // plus 109 lists plus 105 enumerations.
        case soap::TypeKind::Scalar: break;
        }
    }
    return out;
}

class FreightTypes : public testing::Test {
protected:
    // Runs once per suite, before its first test. The derived fixture calls it again in the same
    // process, so initialising the units has to tolerate repetition.
    static void SetUpTestSuite() { contracts::initializeUnits(); }
};

// Checks in both directions: every row must be in the index, and the map's size must equal the 42
// rows, so a namespace added to the index without a row fails too.
TEST_F(FreightTypes, TheIndexHolds509TypesIn42Namespaces)
{
    const std::string d = "Dominio.ObjetosDeValor.";
    const struct {
        std::string path;
        int types, lists, enums;
    } rows[] = {
        {"ZIV.WebService", 68, 0, 0},
        {"Dominio.Enumeradores", 0, 0, 24},
        {d + "Embarcador.Enumeradores", 0, 1, 80},
        {d + "Enumerador", 0, 0, 1},
        {d + "Embarcador.Carga", 33, 17, 0},
        {d + "Embarcador.Carga.MontagemCarga", 1, 1, 0},
        {d + "Embarcador.Pedido", 12, 5, 0},
        {d + "Embarcador.ConfiguracaoContabil", 2, 1, 0},
        {d + "Embarcador.Escrituracao", 1, 0, 0},
        {d + "Embarcador.Filial", 1, 0, 0},
        {d + "Embarcador.Financeiro", 3, 0, 0},
        {d + "Embarcador.Frete", 4, 1, 0},
        {d + "Embarcador.Frota", 8, 2, 0},
        {d + "Embarcador.Localidade", 4, 0, 0},
        {d + "Embarcador.Logistica", 2, 1, 0},
        {d + "Embarcador.Pessoas", 6, 1, 0},
        {d + "Embarcador.Produtos", 1, 0, 0},
        {d + "Embarcador.Usuarios", 1, 0, 0},
        {"Dominio.ObjetosDeValor", 5, 1, 0},
        {d + "Embarcador.Documentos", 2, 2, 0},
        {d + "Embarcador.NFe", 9, 7, 0},
        {d + "MDFe", 2, 2, 0},
        {d + "WebService.MDFe", 4, 1, 0},
        {d + "WebService.NFe", 1, 1, 0},
        {d + "CTe", 1, 1, 0},
        {d + "Embarcador.CTe", 34, 19, 0},
        {d + "Embarcador.ICMS", 1, 0, 0},
        {d + "Embarcador.ISS", 1, 0, 0},
        {d + "WebService.Carga", 40, 12, 0},
        {d + "WebService", 5, 0, 0},
        {d + "WebService.Carga.Agrupamento", 3, 2, 0},
        {d + "WebService.Carga.Resumo", 3, 2, 0},
        {d + "WebService.CargaCancelamento", 5, 3, 0},
        {d + "WebService.Carregamento.EncaixeRetira", 3, 2, 0},
        {d + "WebService.GestaoPatio", 1, 1, 0},
        {d + "WebService.Ocorrencia", 2, 1, 0},
        {d + "WebService.Pedido", 4, 3, 0},
        {d + "WebService.Rest", 3, 2, 0},
        {d + "WebService.Rest.Shipper", 2, 2, 0}, // the shipper namespace
        {"Serialization.Message", 0, 1, 0},
        {"Serialization.Arrays", 0, 3, 0},
        {d + "WebService.CTe", 17, 11, 0},
    };
    const auto counts = indexCounts();
    // Catches namespaces the table does not mention, which the loop over the rows would pass by.
    EXPECT_EQ(counts.size(), 42u);
    int types = 0, lists = 0, enums = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        // Stops the test here because at() below throws for a missing path.
        ASSERT_EQ(counts.count(r.path), 1u);
        const Counts& c = counts.at(r.path);
        EXPECT_EQ(c.types, r.types);
        EXPECT_EQ(c.lists, r.lists);
        EXPECT_EQ(c.enums, r.enums);
        // The totals add up what the index holds, not the expected figures, so they also catch a
        // table whose rows were edited without the overall count.
        types += c.types;
        lists += c.lists;
        enums += c.enums;
    }
    EXPECT_EQ(types, 295);
    EXPECT_EQ(lists, 109);
    EXPECT_EQ(enums, 105);
}

// Two types may share an XML name if their namespaces differ, so a lookup needs both parts. The
// test counts such names and follows one, UnidadeMedida, which is an enumeration in one namespace
// and a class in another.
TEST_F(FreightTypes, RepeatedNamesResolveByNamespace)
{
    std::size_t n = 0;
    const contracts::TypeIndexEntry* e = contracts::typeIndex(n);
    // A set of paths per name, so a name is repeated only when it occurs in different namespaces.
    std::map<std::string, std::set<std::string>> byName;
    std::map<std::pair<std::string, std::string>, soap::TypeKind> kinds;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string path = e[i].path;
        // rfind with position 0 is a prefix test. This filter goes by path, unlike indexCounts,
        // which goes by the units that registered the type.
        if (path == "Ravex" || path.rfind("ApisulLog.", 0) == 0)
            continue; // the trip-monitoring and risk-management types share names with the freight ones
        byName[e[i].xmlName].insert(e[i].path);
        kinds[{e[i].path, e[i].xmlName}] = e[i].type->typeKind;
    }
    int repeated = 0;
    for (const auto& [name, paths] : byName)
        repeated += paths.size() > 1;
    EXPECT_EQ(repeated, 28);
    EXPECT_EQ(byName["Motorista"].size(), 3u);
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between the macro's arguments.
    EXPECT_EQ((kinds[{"Dominio.Enumeradores", "UnidadeMedida"}]), soap::TypeKind::Enum);
    EXPECT_EQ((kinds[{"Dominio.ObjetosDeValor.Embarcador.CTe", "UnidadeMedida"}]), soap::TypeKind::Class);
    // registered: the enumeration under its namespace; the data type waits for its elements' catalogue
    const std::string base = contracts::namespaceSettings().dataContractBase;
    // The registry is keyed by the full XML namespace, so the data contract base goes in front of
    // the path the index uses.
    const soap::TypeInfo* t = soap::RemClassRegistry().find(base + "Dominio.Enumeradores", "UnidadeMedida");
    // Has to be fatal, as the next line dereferences the result.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->typeKind, soap::TypeKind::Enum);
}

// Gives the units in the order the registry holds them. An unregistered type yields an empty list,
// so a comparison fails with a readable difference instead of following a null pointer.
std::vector<std::string> unitsOf(const soap::TypeInfo& t)
{
    const soap::TypeRegistration* r = soap::RemClassRegistry().find(t);
    return r ? r->units : std::vector<std::string>{};
}

// Walks the registry rather than the index and counts per unit, so a type shared by several units
// adds one to each of them. RetornoOfboolean, for instance, is in the results of all four.
TEST_F(FreightTypes, WrappersAndEnumerationsPerUnit)
{
    const std::string ziv = contracts::namespaceSettings().dataContractBase + "ZIV.WebService";
    const std::string enumerators =
        contracts::namespaceSettings().dataContractBase + "Dominio.ObjetosDeValor.Embarcador.Enumeradores";
    std::map<std::string, int> results, pages, enumerations, lists;
    std::set<std::string> elementClassesSeen;
    for (const soap::TypeRegistration* r : soap::RemClassRegistry().types()) {
        // Units whose name begins with Test are skipped because FreightEnumerationWire registers
        // its probe in this same registry. Without that, the outcome could depend on which suite
        // ran first.
        if (r->units.empty() || r->units.front().rfind("Test", 0) == 0 || otherPartners(r))
            continue;
        for (const std::string& u : r->units) {
            // The order of the branches matters: enumerations are taken from every namespace,
            // lists only from the enumerators namespace, and wrappers only where type name and XML
            // name agree, which leaves element classes out. A wrapper not starting with RetornoOf
            // is counted as a page.
            if (r->type->typeKind == soap::TypeKind::Enum)
                ++enumerations[u];
            else if (r->type->typeKind == soap::TypeKind::List && r->nameSpace == enumerators)
                ++lists[u];
            else if (r->nameSpace == ziv && std::string(r->type->name) == r->xmlName)
                ++(r->xmlName.rfind("RetornoOf", 0) == 0 ? results : pages)[u];
        }
        // A class in the wrapper namespace whose type name differs from its XML name is an element
        // class. The kind is tested first because the cast to ClassInfo below is valid only for
        // class entries.
        if (r->type->typeKind == soap::TypeKind::Class && r->nameSpace == ziv
            && std::string(r->type->name) != r->xmlName) {
            // an element class: registered by the same units as its complex-type class
            const auto* cls = reinterpret_cast<const soap::ClassInfo*>(r->type);
            // Compares whole vectors, so the units must match in order as well as in content. The
            // base is dereferenced directly, which requires every element class to have one.
            EXPECT_EQ(r->units, unitsOf(cls->base->head)) << r->xmlName;
            elementClassesSeen.insert(r->xmlName);
        }
    }
    // The same number as the classes the index test expects in ZIV.WebService, one element class
    // for each wrapper.
    EXPECT_EQ(elementClassesSeen.size(), 68u);
    EXPECT_EQ(results["WSCargas"], 29);
    EXPECT_EQ(pages["WSCargas"], 9);
    EXPECT_EQ(results["WSCTe"], 14);
    EXPECT_EQ(pages["WSCTe"], 6);
    EXPECT_EQ(results["WSNFe"], 10);
    EXPECT_EQ(pages["WSNFe"], 5);
    EXPECT_EQ(results["WSMDFe"], 6);
    EXPECT_EQ(pages["WSMDFe"], 1);
    // Agrees with the letters in the enumeration table further down: 14 of its 105 rows lack a C,
    // which leaves 91 for WSCargas.
    EXPECT_EQ(enumerations["WSCargas"], 91);
    EXPECT_EQ(enumerations["WSNFe"], 50);
    EXPECT_EQ(enumerations["WSCTe"], 62);
    EXPECT_EQ(enumerations["WSMDFe"], 32);
    EXPECT_EQ(lists["WSCargas"], 1); // ArrayOfDiaSemana
    // The order is part of the expectation, since unitsOf returns the units as registered.
    const std::vector<std::string> four{"WSCargas", "WSNFe", "WSCTe", "WSMDFe"};
    EXPECT_EQ(unitsOf(ZIV::WebService::RetornoOfboolean_info.head), four);
    EXPECT_EQ(unitsOf(ZIV::WebService::RetornoOfstring_info.head), four);
    EXPECT_EQ(unitsOf(ZIV::WebService::PaginacaoOfint_info.head), (std::vector<std::string>{"WSCargas", "WSCTe"}));
}

// The units that registered a type, as letters: C cargo, N invoice, T CT-e, M MDF-e.
std::string unitLetters(const soap::TypeInfo& t)
{
    std::string out;
    // A unit outside the four becomes a question mark, so an unexpected registration shows up in
    // the comparison instead of vanishing. A type with no registration gives an empty string.
    for (const std::string& u : unitsOf(t))
        out += u == "WSCargas" ? "C" : u == "WSNFe" ? "N" : u == "WSCTe" ? "T" : u == "WSMDFe" ? "M" : "?";
    return out;
}

// An enumeration records how many values the contract declares and how many identifiers are
// actually given. The totals differ by 116: one from TipoComercial (9 against 8) and 115 from
// TipoIntegracao (117 against 2).
TEST_F(FreightTypes, EnumerationValuesAsDeclared)
{
    std::size_t n = 0;
    const contracts::TypeIndexEntry* e = contracts::typeIndex(n);
    int declared = 0, given = 0;
    // Keyed by path and name because an XML name alone may repeat. The pointers refer to the
    // tables behind the index and are not owned here.
    std::map<std::pair<std::string, std::string>, const soap::EnumInfo*> perEnum;
    std::set<std::string> identifiers;
    for (std::size_t i = 0; i < n; ++i) {
        if (e[i].type->typeKind != soap::TypeKind::Enum)
            continue;
        // Valid because entries of other kinds were skipped just above.
        const auto* info = reinterpret_cast<const soap::EnumInfo*>(e[i].type);
        declared += info->declared;
        given += info->count;
        perEnum[{e[i].path, e[i].xmlName}] = info;
        // Bounded by the identifiers given, not by the values declared: for TipoIntegracao this
        // reads 2 entries, not 117.
        for (int v = 0; v < info->count; ++v)
            identifiers.insert(info->values[v]);
    }
    EXPECT_EQ(declared, 739);
    EXPECT_EQ(given, 623);
    // declared values, identifiers given, registering units
    const std::string dom = "Dominio.Enumeradores", emb = "Dominio.ObjetosDeValor.Embarcador.Enumeradores",
                      orgao = "Dominio.ObjetosDeValor.Enumerador";
    const struct {
        // A reference to one of the three path strings declared above, so those have to outlive
        // the table.
        const std::string& path;
        const char* name;
        int declared, given;
        // The exact text unitLetters must return, so the order of the letters matters as well as
        // the set.
        const char* units;
    } rows[] = {
        {dom, "FormaAverbacaoCTE", 2, 2, "CNT"},
        {dom, "IntegradoraAverbacao", 6, 6, "T"},
        {dom, "OpcaoSimNao", 3, 3, "CT"},
        {dom, "StatusAverbacaoCTe", 8, 8, "CT"},
        {dom, "StatusCCe", 5, 5, "T"},
        {dom, "StatusMDFe", 13, 13, "CTM"},
        {dom, "TipoAmbiente", 3, 3, "CT"},
        {dom, "TipoAverbacaoCTe", 2, 2, "CT"},
        {dom, "TipoCTE", 5, 5, "CT"},
        {dom, "TipoCampoCCe", 5, 5, "T"},
        {dom, "TipoCompraValePedagio", 4, 4, "NM"},
        {dom, "TipoDocumentoAnulacao", 3, 3, "CT"},
        {dom, "TipoDocumentoAverbacao", 2, 2, "CN"},
        {dom, "TipoDocumentoCTe", 3, 3, "CT"},
        {dom, "TipoImpressao", 2, 2, "CT"},
        {dom, "TipoPagamento", 3, 3, "CNT"},
        {dom, "TipoPessoa", 2, 2, "CNTM"},
        {dom, "TipoPropostaFeeder", 4, 4, "CNT"},
        {dom, "TipoProprietarioVeiculo", 3, 3, "CNTM"},
        {dom, "TipoRateioProdutos", 3, 3, "C"},
        {dom, "TipoSeguro", 6, 6, "CT"},
        {dom, "TipoServico", 8, 8, "CT"},
        {dom, "TipoTomador", 7, 7, "CNT"},
        {dom, "UnidadeMedida", 7, 7, "CNTM"},
        {emb, "AcondicionamentoCarga", 6, 6, "C"},
        {emb, "ClassificacaoNFe", 9, 9, "CN"},
        {emb, "DiaSemana", 7, 7, "C"},
        {emb, "DirecaoViagemMultimodal", 5, 5, "CNTM"},
        {emb, "Escolaridade", 7, 7, "CNTM"},
        {emb, "EstadoCivil", 6, 6, "CNTM"},
        {emb, "FerroviaResponsavel", 2, 2, "CT"},
        {emb, "FretePrepaid", 3, 3, "C"},
        {emb, "IndicadorIE", 3, 3, "CNTM"},
        {emb, "IndicativoColetaEntrega", 3, 3, "C"},
        {emb, "InformacaoManuseio", 16, 16, "CT"},
        {emb, "ModalPropostaMultimodal", 5, 5, "CNTM"},
        {emb, "ModalidadePagamentoFrete", 4, 4, "CN"},
        {emb, "ModeloNotaFiscal", 2, 2, "CT"},
        {emb, "ModoCompraValePedagioTarget", 4, 4, "CNTM"},
        {emb, "PagamentoMaritimo", 4, 4, "C"},
        {emb, "ParametroRateioFormula", 12, 12, "CNTM"},
        {emb, "RegimeTributario", 4, 4, "CNTM"},
        {emb, "ResponsavelSeguro", 2, 2, "T"},
        {emb, "RetornoSolicitacaoCancelamento", 4, 4, "CN"},
        {emb, "SeguradoraAverbacao", 6, 6, "T"},
        {emb, "SituacaoAlteracaoPedido", 4, 4, "C"},
        {emb, "SituacaoAverbacaoFechamento", 4, 4, "T"},
        {emb, "SituacaoCTeSefaz", 18, 18, "CT"},
        {emb, "SituacaoCancelamentoCarga", 14, 14, "C"},
        {emb, "SituacaoCanhoto", 9, 9, "CN"},
        {emb, "SituacaoCarga", 17, 17, "C"},
        {emb, "SituacaoDigitalizacaoCanhoto", 6, 6, "CN"},
        {emb, "SituacaoDocumento", 4, 4, "T"},
        {emb, "SituacaoFatura", 9, 9, "T"},
        {emb, "SituacaoFilial", 9, 9, "CN"},
        {emb, "SituacaoNFeSefaz", 3, 3, "CN"},
        {emb, "SituacaoRetornoFreteRota", 6, 6, "C"},
        {emb, "SituacaoTrackingDocumentacao", 3, 3, "C"},
        {emb, "StatusEXP", 8, 8, "C"},
        {emb, "StatusNfe", 2, 2, "N"},
        {emb, "StatusPedidoEmbarcador", 8, 8, "C"},
        {emb, "StatusTitulo", 7, 7, "T"},
        {emb, "TipoArea", 3, 3, "C"},
        {emb, "TipoCalculoCargaFracionada", 3, 3, "C"},
        {emb, "TipoCancelamentoCarga", 2, 2, "C"},
        {emb, "TipoCanhoto", 5, 5, "CN"},
        {emb, "TipoCarroceria", 8, 8, "CNTM"},
        {emb, "TipoCobrancaMultimodal", 6, 6, "CNTM"},
        {emb, "TipoComercial", 9, 8, "C"},
        {emb, "TipoComponenteFrete", 13, 13, "CNT"},
        {emb, "TipoContaBanco", 4, 4, "CNTM"},
        {emb, "TipoDocumentoRetorno", 4, 4, "TM"},
        {emb, "TipoEmbarcacao", 56, 56, "CNTM"},
        {emb, "TipoEmissaoCTeDocumentos", 6, 6, "CNTM"},
        {emb, "TipoFavorecidoCIOT", 2, 2, "CNTM"},
        {emb, "TipoFilial", 3, 3, "CN"},
        {emb, "TipoIMO", 3, 3, "C"},
        {emb, "TipoInclusaoPedagioBaseCalculoICMS", 3, 3, "CNM"},
        {emb, "TipoIntegracao", 117, 2, "C"},
        {emb, "TipoModal", 7, 7, "CT"},
        {emb, "TipoModalMDFe", 3, 3, "M"},
        {emb, "TipoModeloVeicularCarga", 5, 5, "CNTM"},
        {emb, "TipoMotorista", 3, 3, "CNTM"},
        {emb, "TipoNotaFiscalIntegrada", 2, 2, "N"},
        {emb, "TipoOperacaoNotaFiscal", 2, 2, "CN"},
        {emb, "TipoOutroDocumento", 3, 3, "CT"},
        {emb, "TipoPagamentoCIOT", 4, 4, "CNTM"},
        {emb, "TipoParentesco", 18, 18, "CNTM"},
        {emb, "TipoPedido", 3, 3, "C"},
        {emb, "TipoProbe", 3, 3, "C"},
        {emb, "TipoPropostaMultimodal", 9, 9, "CNTM"},
        {emb, "TipoPropriedadeContainer", 3, 3, "CNT"},
        {emb, "TipoPropriedadeVeiculo", 2, 2, "CNTM"},
        {emb, "TipoRodado", 7, 7, "CNTM"},
        {emb, "TipoServicoCarga", 9, 9, "CN"},
        {emb, "TipoServicoMultimodal", 7, 7, "CNTM"},
        {emb, "TipoTipoSubareaCliente", 6, 6, "C"},
        {emb, "TipoTrackingDocumentacao", 3, 3, "C"},
        {emb, "TipoTrafego", 4, 4, "CT"},
        {emb, "TipoUltimoPontoRoteirizacao", 4, 4, "C"},
        {emb, "TipoVeiculo", 2, 2, "CNTM"},
        {emb, "UnidadeDeMedidaCTeAereo", 5, 5, "CT"},
        {emb, "UsoMaterial", 4, 4, "CN"},
        {emb, "Vazio", 3, 3, "C"},
        {orgao, "OrgaoEmissorRG", 17, 17, "CNTM"},
    };
    // Made up of 24 in Dominio.Enumeradores, 80 under Embarcador.Enumeradores and the single
    // OrgaoEmissorRG.
    EXPECT_EQ(std::size(rows), 105u);
    // Equal sizes, together with finding every row below, mean that no enumeration in the index is
    // left without a row.
    EXPECT_EQ(perEnum.size(), std::size(rows));
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const auto it = perEnum.find({r.path, r.name});
        // Fatal because the following checks dereference the iterator.
        ASSERT_NE(it, perEnum.end());
        EXPECT_EQ(it->second->declared, r.declared);
        EXPECT_EQ(it->second->count, r.given);
        EXPECT_EQ(unitLetters(it->second->head), r.units);
    }
    for (const soap::TypeRegistration* r : soap::RemClassRegistry().types())
        identifiers.insert(r->xmlName); // type names are registered identifiers too
    for (const char* spelled :
         {"Atrazada", "SemSitaucao", "RecibidoDeMRDR", "EmAntamento", "PendeciaDocumentos", "AgAprovocao",
          "MetroCubito", "CTEAquaviario", "EXPEXPParcialDistrib", "todos", "TODOS", "ValorKM", "TipoTipoSubareaCliente",
          "Poupança", "LançamentoDeLinhas", "TAkePayCabotagem"})
        EXPECT_EQ(identifiers.count(spelled), 1u) << spelled;
}

// Covers three behaviours on small objects: telling an unset value from a false one, keeping an
// enumeration value the type does not know, and holding a non-ASCII identifier as UTF-8.
TEST_F(FreightTypes, WrapperSpotChecks)
{
    ZIV::WebService::RetornoOfboolean b;
    // Nothing has been set, so the root element must come out with no children at all rather than
    // with default values.
    EXPECT_EQ(rootChildren(soap::writeObject(b)), std::vector<std::string>{});
    // False is what an unset boolean would look like too, so the element may be left out only on
    // the strength of the specified flag, not of the value.
    b.SetObjeto(false);
    EXPECT_NE(soap::writeObject(b).find("<ns1:Objeto>false</ns1:Objeto>"), std::string::npos);

    // No Objeto: the first value, flag clear; an identifier StatusMDFe lacks stays as it came.
    const std::string none = soap::writeObject(ZIV::WebService::RetornoOfStatusMDFeCgwIm_SdB());
    auto read = soap::readObject(none, ZIV::WebService::RetornoOfStatusMDFeCgwIm_SdB_info);
    // The reference points into the object that read holds, so read has to stay in scope while s
    // is used.
    const auto& s = static_cast<const ZIV::WebService::RetornoOfStatusMDFeCgwIm_SdB&>(*read);
    EXPECT_FALSE(s.Objeto_Specified());
    EXPECT_TRUE(s.Objeto() == Dominio::Enumeradores::StatusMDFe::Todos);
    ZIV::WebService::RetornoOfStatusMDFeCgwIm_SdB odd;
    // Builds a value that carries its text without matching an enumerator.
    odd.SetObjeto(soap::OpenEnum<Dominio::Enumeradores::StatusMDFe>::unknown("EmHomologacao"));
    const std::string oddText = soap::writeObject(odd);
    // The two texts are compared byte for byte, so any loss of the unknown identifier on reading
    // would show. The temporary object lives until the whole expression has been evaluated.
    EXPECT_EQ(soap::writeObject(*soap::readObject(oddText, ZIV::WebService::RetornoOfStatusMDFeCgwIm_SdB_info)),
              oddText);

    // "Poupança": its UTF-8 bytes on the wire, and back
    const auto* info = &Dominio::ObjetosDeValor::Embarcador::Enumeradores::TipoContaBanco_info;
    // Minus one means not found, and the assertion after the loop keeps it from being used as an
    // index.
    int poupanca = -1;
    // The expected literal is split before its last letter because a hex escape takes in every hex
    // digit after it: written in one piece, the final a would become part of the escape.
    for (int i = 0; i < info->count; ++i)
        if (std::string(info->values[i])
            == "Poupan\xC3\xA7"
               "a")
            poupanca = i;
    ASSERT_GE(poupanca, 0);
    const std::string bytes = info->values[poupanca];
    // Nine bytes for eight letters, as ç takes two bytes in UTF-8.
    EXPECT_EQ(bytes, std::string("\x50\x6F\x75\x70\x61\x6E\xC3\xA7\x61"));
}

// Reads a hand-written answer with prefixes and nil attributes that differ from what writeObject
// produces, so the reader is tested apart from the writer.
TEST_F(FreightTypes, PagedIntAnswerWithNilsReadsIntoTheWrapper)
{
    const std::string answer =
        "<a:RetornoOfPaginacaoOfint51p1vPsU xmlns:a=\"http://schemas.datacontract.org/2004/07/ZIV.WebService\" "
        "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><a:CodigoMensagem>0</a:CodigoMensagem>"
        "<a:DataRetorno i:nil=\"true\"/><a:Mensagem i:nil=\"true\"/><a:Objeto><a:Itens "
        "xmlns:b=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\"><b:int>1</b:int><b:int>2</b:int>"
        "<b:int>3</b:int></a:Itens><a:NumeroTotalDeRegistro>10</a:NumeroTotalDeRegistro></a:Objeto>"
        "<a:Status>true</a:Status></a:RetornoOfPaginacaoOfint51p1vPsU>";
    // An empty report means the message is valid, which shows first that the sample itself fits
    // the schema.
    EXPECT_EQ(validateBody(answer, CONTRACTS_XSD_DIR, "paged-int"), "");
    auto r = soap::readObject(answer, ZIV::WebService::RetornoOfPaginacaoOfint51p1vPsU_info);
    const auto& w = static_cast<const ZIV::WebService::RetornoOfPaginacaoOfint51p1vPsU&>(*r);
    EXPECT_FALSE(w.DataRetorno_Specified());
    EXPECT_FALSE(w.Mensagem_Specified()); // nil text: absent
    // Fatal because the checks below go through this pointer.
    ASSERT_NE(w.Objeto(), nullptr);
    EXPECT_EQ(w.Objeto()->Itens(), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(w.Objeto()->NumeroTotalDeRegistro(), 10); // not checked against the items
}

// Ownership moves step by step, from items to list to page to result, and everything is released
// when the test ends. The page part has no expectation of its own: a double free or a leak shows
// only in a build with a sanitizer.
TEST_F(FreightTypes, FreeingPagesAndStringListsFreesEachItemOnce)
{
    auto page = std::make_unique<ZIV::WebService::PaginacaoOfCTepIzbOyUQ>();
    soap::OwnedList<Dominio::ObjetosDeValor::WebService::CTe::CTe> items;
    for (int i = 0; i < 3; ++i)
        items.add(std::make_unique<Dominio::ObjetosDeValor::WebService::CTe::CTe>());
    // After this move the page owns the three items and the local list must not be used for them
    // again.
    page->SetItens(std::move(items));
    ZIV::WebService::RetornoOfPaginacaoOfCTepIzbOyUQ51p1vPsU result;
    result.SetObjeto(std::move(page)); // ASan sees each item freed once with the result
    ZIV::WebService::RetornoOfArrayOfstringuHEDJ7Dj strings;
    strings.SetObjeto({"a", "b", "c", "d", "e"});
    EXPECT_EQ(strings.Objeto().size(), 5u);
}

// A record with elements of the enumerations whose values need more than ASCII or are not all
// known, standing in for the value objects that carry them.
namespace E = Dominio::ObjetosDeValor::Embarcador::Enumeradores;

// A namespace of its own keeps the probe from colliding with any contract type in the registry.
const char* const probeNamespace = "urn:kavro:test:enumeration-probe";

// Each element is a pair of a value and a flag. Assigning the value does not touch the flag, so
// code that fills a Sonda has to set both, unlike the generated setters used above.
class Sonda : public soap::TRemotable {
public:
    const soap::ClassInfo& classInfo() const override;
    soap::OpenEnum<E::TipoContaBanco> conta;
    bool contaSpecified = false;
    soap::OpenEnum<E::TipoEmbarcacao> embarcacao;
    bool embarcacaoSpecified = false;
    soap::OpenEnum<E::TipoIntegracao> integracao;
    bool integracaoSpecified = false;
};

// Factory entered in sondaInfo. Nothing here keeps the pointer, so the caller takes over the
// object.
soap::TRemotable* createSonda() { return new Sonda; }

// Maps a member's position to its value and its specified flag. The case numbers have to follow
// the order of sondaMembers: index 1 is TipoEmbarcacao in both.
soap::FieldRef sondaField(soap::TRemotable& object, int index)
{
    // An unchecked cast: the function may be called only with a Sonda, which holds as long as it
    // is reached through sondaInfo.
    auto& s = static_cast<Sonda&>(object);
    switch (index) {
    // The three members have different types, so each is passed as its common EnumSlot base.
    case 0: return {static_cast<soap::EnumSlot*>(&s.conta), &s.contaSpecified};
    case 1: return {static_cast<soap::EnumSlot*>(&s.embarcacao), &s.embarcacaoSpecified};
    case 2: return {static_cast<soap::EnumSlot*>(&s.integracao), &s.integracaoSpecified};
    }
    // An index outside 0 to 2 gives a pair of null pointers.
    return {nullptr, nullptr};
}

// The order is shared with sondaField and with the sequence that validateSonda writes, so a new
// element has to go into all three at the same position. Each row points to the enumeration's own
// table.
const soap::MemberInfo sondaMembers[] = {
    {"TipoContaBanco", soap::Kind::Enum, soap::mark::optional, &E::TipoContaBanco_info.head},
    {"TipoEmbarcacao", soap::Kind::Enum, soap::mark::optional, &E::TipoEmbarcacao_info.head},
    {"TipoIntegracao", soap::Kind::Enum, soap::mark::optional, &E::TipoIntegracao_info.head},
};
// The 3 is the number of rows in sondaMembers and must be changed along with it.
const soap::ClassInfo
    sondaInfo{{soap::TypeKind::Class, "Sonda"}, nullptr, sondaMembers, 3, false, &createSonda, &sondaField};
const soap::ClassInfo& Sonda::classInfo() const { return sondaInfo; }

// The generated schema file of a namespace: its text with every run of other characters as "_".
std::string schemaFileOf(const std::string& nameSpace)
{
    std::string out;
    for (char c : nameSpace)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += c;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return std::string(CONTRACTS_XSD_DIR) + "/" + out + ".xsd";
}

// Validates a Sonda document against a schema of its own over the generated enumeration schema.
std::string validateSonda(const std::string& xml, const std::string& name)
{
    const std::string emb =
        contracts::namespaceSettings().dataContractBase + "Dominio.ObjetosDeValor.Embarcador.Enumeradores";
    // The wrapper schema only declares the Sonda element and imports the generated enumeration
    // schema, so the value rules being tested are the generated ones.
    std::string xsd = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" elementFormDefault=\"qualified\" "
                      "targetNamespace=\""
        + std::string(probeNamespace) + "\" xmlns:e=\"" + emb
        + "\">"
          "<xs:import namespace=\""
        + emb + "\" schemaLocation=\"" + schemaFileOf(emb)
        + "\"/>"
          "<xs:element name=\"Sonda\"><xs:complexType><xs:sequence>";
    // Each name serves as both the element and its type in the imported namespace. All are
    // optional, so a document may carry just one, but those present must keep this order.
    for (const char* m : {"TipoContaBanco", "TipoEmbarcacao", "TipoIntegracao"})
        xsd += "<xs:element minOccurs=\"0\" name=\"" + std::string(m) + "\" type=\"e:" + m + "\"/>";
    xsd += "</xs:sequence></xs:complexType></xs:element></xs:schema>";
    int status = 0;
    // Named variables, not temporaries, because both files must still exist while xmllint runs on
    // the next line.
    const ScopedTempFile schema(name + ".xsd", xsd), document(name + ".xml", xml);
    const std::string report =
        run("xmllint --noout --schema '" + schema.path + "' '" + document.path + "'", &status);
    // The exit status decides, so text printed on success is dropped.
    return status == 0 ? std::string() : report;
}

// A separate fixture, so that the probe is registered only when one of the tests needing it is
// run.
class FreightEnumerationWire : public FreightTypes {
protected:
    static void SetUpTestSuite()
    {
        // A static SetUpTestSuite hides the one in the base class, so the contract units have to
        // be initialised by an explicit call.
        FreightTypes::SetUpTestSuite();
        // Has to be alive when the class is registered below. The name must keep its Test prefix,
        // by which WrappersAndEnumerationsPerUnit recognises and skips the probe.
        soap::RegistrationScope scope("TestProbe");
        soap::RemClassRegistry().RegisterXSClass(sondaInfo, probeNamespace);
    }
};

// Compares the written text with a stored document, then reads that stored document, so a matching
// mistake in writer and reader cannot cancel out.
TEST_F(FreightEnumerationWire, NonAsciiIdentifiersAreTheirUtf8BytesBothWays)
{
    Sonda s;
    // The C++ enumerator is plain ASCII, while the identifier expected on the wire contains ç.
    s.conta = E::TipoContaBanco::Poupanca;
    s.contaSpecified = true;
    s.embarcacao = E::TipoEmbarcacao::LancamentoDeLinhas;
    s.embarcacaoSpecified = true;
    const std::string written = soap::writeObject(s);
    const std::string expected = readFile(std::string(GOLDEN_DIR) + "/freight-non-ascii-enumerations.xml");
    // Canonical form removes differences that carry no meaning in XML, such as attribute order or
    // quoting.
    EXPECT_EQ(c14n(written, "non-ascii-out.xml"), c14n(expected, "non-ascii-golden.xml"));
    // "Poupança" and "LançamentoDeLinhas" in UTF-8, byte by byte, as written and in the golden
    for (const std::string* text : {&written, &expected}) {
        // Canonical form would also equate a character reference with the real character, so the
        // raw text is searched too. The angle brackets make the match cover the whole element
        // content.
        EXPECT_NE(text->find(">\x50\x6F\x75\x70\x61\x6E\xC3\xA7\x61<"), std::string::npos) << *text;
        EXPECT_NE(text->find(">\x4C\x61\x6E\xC3\xA7\x61\x6D\x65\x6E\x74\x6F\x44\x65\x4C\x69\x6E\x68\x61\x73<"),
                  std::string::npos)
            << *text;
    }
    EXPECT_EQ(validateSonda(expected, "non-ascii"), "");

    auto read = soap::readObject(expected, sondaInfo);
    const auto& back = static_cast<const Sonda&>(*read);
    EXPECT_TRUE(back.contaSpecified);
    EXPECT_TRUE(back.conta == E::TipoContaBanco::Poupanca);
    EXPECT_TRUE(back.embarcacaoSpecified);
    // Shows that the non-ASCII text was matched to an enumerator and not merely kept as unknown
    // text.
    EXPECT_TRUE(back.embarcacao.known());
    EXPECT_TRUE(back.embarcacao == E::TipoEmbarcacao::LancamentoDeLinhas);
    EXPECT_FALSE(back.integracaoSpecified);
    EXPECT_TRUE(back.integracao == E::TipoIntegracao::NaoInformada); // absent: the first value
}

// Whether a schema accepts other identifiers depends on whether the contract's values are all
// known. TipoIntegracao gives 2 of 117 and accepts a new one, while TipoEmbarcacao gives all 56
// and rejects it.
TEST_F(FreightEnumerationWire, PartnerIdentifiersTheContractLacksStayOpen)
{
    // TipoIntegracao declares 117 values of which two are known: a partner's travels as it came
    const std::string in = std::string("<ns1:Sonda xmlns:ns1=\"") + probeNamespace
        + "\"><ns1:TipoIntegracao>Parceiro42</ns1:TipoIntegracao></ns1:Sonda>";
    // Checked before reading, so that the sample is known to be acceptable to the schema as well
    // as to the reader.
    EXPECT_EQ(validateSonda(in, "open"), "");
    auto read = soap::readObject(in, sondaInfo);
    const auto& s = static_cast<const Sonda&>(*read);
    EXPECT_FALSE(s.integracao.known());
    EXPECT_EQ(s.integracao.rawText(), "Parceiro42");
    // Written from the object just read, so the text must have survived in the value even though
    // no enumerator matches it.
    EXPECT_NE(soap::writeObject(s).find(">Parceiro42<"), std::string::npos);
    // an enumeration whose values are all known keeps its schema closed
    const std::string ascii = std::string("<ns1:Sonda xmlns:ns1=\"") + probeNamespace
        + "\"><ns1:TipoEmbarcacao>LancamentoDeLinhas</ns1:TipoEmbarcacao></ns1:Sonda>";
    // The text is the C++ enumerator's spelling without ç, which is not the identifier on the
    // wire, so a closed schema has to report it.
    EXPECT_NE(validateSonda(ascii, "closed"), "");
}

// Runs valid and invalid messages through the same validation, so the schemas are shown to reject
// as well as to accept.
TEST_F(FreightTypes, GeneratedSchemasValidateTheWrapperMessages)
{
    namespace W = ZIV::WebService;
    // An empty optional leaves SetObjeto uncalled, which differs from passing false: the first
    // omits the element and the second writes it.
    const auto boolean = [](std::optional<bool> value) {
        W::RetornoOfboolean r;
        r.SetCodigoMensagem(200);
        r.SetDataRetorno("15/12/2026 10:00:00");
        r.SetMensagem("ok");
        if (value)
            r.SetObjeto(*value);
        r.SetStatus(true);
        return soap::writeObject(r);
    };
    // Sets only Status and, if given, Objeto, so these rows also show that the other elements may
    // be missing.
    const auto statusMDFe = [](std::optional<soap::OpenEnum<Dominio::Enumeradores::StatusMDFe>> value) {
        W::RetornoOfStatusMDFeCgwIm_SdB r;
        r.SetStatus(true);
        if (value)
            r.SetObjeto(*value);
        return soap::writeObject(r);
    };
    // Answers as the peer writes them: a list payload's list type (and a page's item class) is
    // registered with the catalogue of its items' elements, so these are not written here.
    const std::string ziv = "xmlns:a=\"http://schemas.datacontract.org/2004/07/ZIV.WebService\" "
                            "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"";
    const std::string intPage = "<a:RetornoOfPaginacaoOfint51p1vPsU " + ziv
        + "><a:CodigoMensagem>0</a:CodigoMensagem>"
          "<a:DataRetorno i:nil=\"true\"/><a:Mensagem i:nil=\"true\"/><a:Objeto><a:Itens "
          "xmlns:b=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\"><b:int>1</b:int><b:int>2</b:int>"
          "<b:int>3</b:int></a:Itens><a:NumeroTotalDeRegistro>10</a:NumeroTotalDeRegistro></a:Objeto>"
          "<a:Status>true</a:Status></a:RetornoOfPaginacaoOfint51p1vPsU>";
    // The three items are empty elements, so the message tests the page's structure and not the
    // content of a CTe.
    const std::string ctePage = "<a:RetornoOfPaginacaoOfCTepIzbOyUQ51p1vPsU " + ziv
        + "><a:CodigoMensagem>0</a:CodigoMensagem>"
          "<a:DataRetorno>15/12/2026 10:00:00</a:DataRetorno><a:Mensagem i:nil=\"true\"/><a:Objeto><a:Itens "
          "xmlns:b=\"http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.WebService.CTe\"><b:CTe/><b:CTe/>"
          "<b:CTe/></a:Itens><a:NumeroTotalDeRegistro>3</a:NumeroTotalDeRegistro></a:Objeto><a:Status>true</a:Status>"
          "</a:RetornoOfPaginacaoOfCTepIzbOyUQ51p1vPsU>";
    const std::string strings = "<a:RetornoOfArrayOfstringuHEDJ7Dj " + ziv
        + "><a:Mensagem>ok</a:Mensagem><a:Objeto "
          "xmlns:b=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\"><b:string>a</b:string>"
          "<b:string>b</b:string><b:string>c</b:string><b:string>d</b:string><b:string>e</b:string></a:Objeto>"
          "<a:Status>true</a:Status></a:RetornoOfArrayOfstringuHEDJ7Dj>";
    // the same page with Status before Objeto: out of the sequence
    std::string swapped = ctePage;
    // The text is 25 characters long: 10 for the opening tag, 4 for true and 11 for the closing
    // tag. It has to be removed before the new one goes in, since the search would otherwise find
    // the inserted copy and undo the change.
    swapped.replace(swapped.find("<a:Status>true</a:Status>"), 25, "");
    swapped.insert(swapped.find("<a:Objeto>"), "<a:Status>true</a:Status>");
    const struct {
        const char* name;
        std::string message;
        // Whether an empty report is expected. For invalid rows any report will do, as its wording
        // is not compared.
        bool valid;
    } rows[] = {
        {"boolean-true", boolean(true), true},
        {"boolean-false", boolean(false), true},
        {"boolean-unset", boolean(std::nullopt), true},
        {"mdfe-status", statusMDFe(Dominio::Enumeradores::StatusMDFe::Encerrado), true},
        {"mdfe-no-status", statusMDFe(std::nullopt), true},
        // kept and written back by the open form, but outside the enumeration the schema lists
        {"mdfe-unknown-status", statusMDFe(soap::OpenEnum<Dominio::Enumeradores::StatusMDFe>::unknown("EmHomologacao")),
         false},
        {"int-page", intPage, true},
        {"cte-page", ctePage, true},
        {"five-strings", strings, true},
        {"cte-page-out-of-order", swapped, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string report = validateBody(r.message, CONTRACTS_XSD_DIR, r.name);
        EXPECT_EQ(report.empty(), r.valid) << report << r.message;
    }
    // Reads back the same message that passed validation, showing that the list keeps its five
    // strings and their order.
    auto five = soap::readObject(strings, W::RetornoOfArrayOfstringuHEDJ7Dj_info);
    EXPECT_EQ(static_cast<const W::RetornoOfArrayOfstringuHEDJ7Dj&>(*five).Objeto(),
              (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

} // namespace
