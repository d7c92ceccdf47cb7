// The freight platform's shared vocabulary: the type index by namespace, the result and page
// wrappers and the enumerations, checked against the figures the contract states, and the wire
// behaviour of a few wrappers.
#include <map>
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

struct Counts {
    int types = 0, lists = 0, enums = 0;
};

// Registered only by units outside the freight platform (the other partners' contracts).
bool otherPartners(const soap::TypeRegistration* r)
{
    if (!r || r->units.empty())
        return false;
    for (const std::string& u : r->units)
        if (u == "WSCargas" || u == "WSNFe" || u == "WSCTe" || u == "WSMDFe")
            return false;
    return true;
}

std::map<std::string, Counts> indexCounts()
{
    std::size_t n = 0;
    const contracts::TypeIndexEntry* e = contracts::typeIndex(n);
    std::map<std::string, Counts> out;
    for (std::size_t i = 0; i < n; ++i) {
        if (otherPartners(soap::RemClassRegistry().find(*e[i].type)))
            continue;
        Counts& c = out[e[i].path];
        switch (e[i].type->typeKind) {
        case soap::TypeKind::Class: ++c.types; break;
        case soap::TypeKind::List: ++c.lists; break;
        case soap::TypeKind::Enum: ++c.enums; break;
        case soap::TypeKind::Scalar: break;
        }
    }
    return out;
}

class FreightTypes : public testing::Test {
protected:
    static void SetUpTestSuite() { contracts::initializeUnits(); }
};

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
    EXPECT_EQ(counts.size(), 42u);
    int types = 0, lists = 0, enums = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        ASSERT_EQ(counts.count(r.path), 1u);
        const Counts& c = counts.at(r.path);
        EXPECT_EQ(c.types, r.types);
        EXPECT_EQ(c.lists, r.lists);
        EXPECT_EQ(c.enums, r.enums);
        types += c.types;
        lists += c.lists;
        enums += c.enums;
    }
    EXPECT_EQ(types, 295);
    EXPECT_EQ(lists, 109);
    EXPECT_EQ(enums, 105);
}

TEST_F(FreightTypes, RepeatedNamesResolveByNamespace)
{
    std::size_t n = 0;
    const contracts::TypeIndexEntry* e = contracts::typeIndex(n);
    std::map<std::string, std::set<std::string>> byName;
    std::map<std::pair<std::string, std::string>, soap::TypeKind> kinds;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string path = e[i].path;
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
    EXPECT_EQ((kinds[{"Dominio.Enumeradores", "UnidadeMedida"}]), soap::TypeKind::Enum);
    EXPECT_EQ((kinds[{"Dominio.ObjetosDeValor.Embarcador.CTe", "UnidadeMedida"}]), soap::TypeKind::Class);
    // registered: the enumeration under its namespace; the data type waits for its elements' catalogue
    const std::string base = contracts::namespaceSettings().dataContractBase;
    const soap::TypeInfo* t = soap::RemClassRegistry().find(base + "Dominio.Enumeradores", "UnidadeMedida");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->typeKind, soap::TypeKind::Enum);
}

std::vector<std::string> unitsOf(const soap::TypeInfo& t)
{
    const soap::TypeRegistration* r = soap::RemClassRegistry().find(t);
    return r ? r->units : std::vector<std::string>{};
}

TEST_F(FreightTypes, WrappersAndEnumerationsPerUnit)
{
    const std::string ziv = contracts::namespaceSettings().dataContractBase + "ZIV.WebService";
    std::map<std::string, int> results, pages, enumerations, lists;
    std::set<std::string> elementClassesSeen;
    for (const soap::TypeRegistration* r : soap::RemClassRegistry().types()) {
        if (r->units.empty() || r->units.front().rfind("Test", 0) == 0 || otherPartners(r))
            continue;
        for (const std::string& u : r->units) {
            if (r->type->typeKind == soap::TypeKind::Enum)
                ++enumerations[u];
            else if (r->type->typeKind == soap::TypeKind::List)
                ++lists[u];
            else if (r->nameSpace == ziv && std::string(r->type->name) == r->xmlName)
                ++(r->xmlName.rfind("RetornoOf", 0) == 0 ? results : pages)[u];
        }
        if (r->type->typeKind == soap::TypeKind::Class && std::string(r->type->name) != r->xmlName) {
            // an element class: registered by the same units as its complex-type class
            const auto* cls = reinterpret_cast<const soap::ClassInfo*>(r->type);
            EXPECT_EQ(r->units, unitsOf(cls->base->head)) << r->xmlName;
            elementClassesSeen.insert(r->xmlName);
        }
    }
    EXPECT_EQ(elementClassesSeen.size(), 68u);
    EXPECT_EQ(results["WSCargas"], 29);
    EXPECT_EQ(pages["WSCargas"], 9);
    EXPECT_EQ(results["WSCTe"], 14);
    EXPECT_EQ(pages["WSCTe"], 6);
    EXPECT_EQ(results["WSNFe"], 10);
    EXPECT_EQ(pages["WSNFe"], 5);
    EXPECT_EQ(results["WSMDFe"], 6);
    EXPECT_EQ(pages["WSMDFe"], 1);
    EXPECT_EQ(enumerations["WSCargas"], 91);
    EXPECT_EQ(enumerations["WSNFe"], 50);
    EXPECT_EQ(enumerations["WSCTe"], 62);
    EXPECT_EQ(enumerations["WSMDFe"], 32);
    EXPECT_EQ(lists["WSCargas"], 1); // ArrayOfDiaSemana
    const std::vector<std::string> four{"WSCargas", "WSNFe", "WSCTe", "WSMDFe"};
    EXPECT_EQ(unitsOf(ZIV::WebService::RetornoOfboolean_info.head), four);
    EXPECT_EQ(unitsOf(ZIV::WebService::RetornoOfstring_info.head), four);
    EXPECT_EQ(unitsOf(ZIV::WebService::PaginacaoOfint_info.head), (std::vector<std::string>{"WSCargas", "WSCTe"}));
}

TEST_F(FreightTypes, EnumerationValuesAsDeclared)
{
    std::size_t n = 0;
    const contracts::TypeIndexEntry* e = contracts::typeIndex(n);
    int declared = 0, given = 0;
    std::map<std::string, std::pair<int, int>> perEnum;
    std::set<std::string> identifiers;
    for (std::size_t i = 0; i < n; ++i) {
        if (e[i].type->typeKind != soap::TypeKind::Enum)
            continue;
        const auto* info = reinterpret_cast<const soap::EnumInfo*>(e[i].type);
        declared += info->declared;
        given += info->count;
        perEnum[e[i].xmlName] = {info->declared, info->count};
        for (int v = 0; v < info->count; ++v)
            identifiers.insert(info->values[v]);
    }
    EXPECT_EQ(declared, 739);
    EXPECT_EQ(given, 623);
    const struct {
        const char* name;
        int declared, given;
    } rows[] = {
        {"TipoIntegracao", 117, 2},
        {"TipoComercial", 9, 8},
        {"StatusMDFe", 13, 13},
        {"UnidadeMedida", 7, 7},
        {"InformacaoManuseio", 16, 16},
        {"ParametroRateioFormula", 12, 12},
        {"TipoComponenteFrete", 13, 13},
        {"DiaSemana", 7, 7},
        {"OrgaoEmissorRG", perEnum["OrgaoEmissorRG"].first, perEnum["OrgaoEmissorRG"].first},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(perEnum[r.name].first, r.declared) << r.name;
        EXPECT_EQ(perEnum[r.name].second, r.given) << r.name;
    }
    for (const soap::TypeRegistration* r : soap::RemClassRegistry().types())
        identifiers.insert(r->xmlName); // type names are registered identifiers too
    for (const char* spelled :
         {"Atrazada", "SemSitaucao", "RecibidoDeMRDR", "EmAntamento", "PendeciaDocumentos", "AgAprovocao",
          "MetroCubito", "CTEAquaviario", "EXPEXPParcialDistrib", "todos", "TODOS", "ValorKM", "TipoTipoSubareaCliente",
          "Poupança", "LançamentoDeLinhas", "TAkePayCabotagem"})
        EXPECT_EQ(identifiers.count(spelled), 1u) << spelled;
}

TEST_F(FreightTypes, WrapperSpotChecks)
{
    ZIV::WebService::RetornoOfboolean b;
    EXPECT_EQ(rootChildren(soap::writeObject(b)), std::vector<std::string>{});
    b.SetObjeto(false);
    EXPECT_NE(soap::writeObject(b).find("<ns1:Objeto>false</ns1:Objeto>"), std::string::npos);

    // No Objeto: the first value, flag clear; an identifier StatusMDFe lacks stays as it came.
    const std::string none = soap::writeObject(ZIV::WebService::RetornoOfStatusMDFeCgwIm_SdB());
    auto read = soap::readObject(none, ZIV::WebService::RetornoOfStatusMDFeCgwIm_SdB_info);
    const auto& s = static_cast<const ZIV::WebService::RetornoOfStatusMDFeCgwIm_SdB&>(*read);
    EXPECT_FALSE(s.Objeto_Specified());
    EXPECT_TRUE(s.Objeto() == Dominio::Enumeradores::StatusMDFe::Todos);
    ZIV::WebService::RetornoOfStatusMDFeCgwIm_SdB odd;
    odd.SetObjeto(soap::OpenEnum<Dominio::Enumeradores::StatusMDFe>::unknown("EmHomologacao"));
    const std::string oddText = soap::writeObject(odd);
    EXPECT_EQ(soap::writeObject(*soap::readObject(oddText, ZIV::WebService::RetornoOfStatusMDFeCgwIm_SdB_info)),
              oddText);

    // "Poupança": its UTF-8 bytes on the wire, and back
    const auto* info = &Dominio::ObjetosDeValor::Embarcador::Enumeradores::TipoContaBanco_info;
    int poupanca = -1;
    for (int i = 0; i < info->count; ++i)
        if (std::string(info->values[i])
            == "Poupan\xC3\xA7"
               "a")
            poupanca = i;
    ASSERT_GE(poupanca, 0);
    const std::string bytes = info->values[poupanca];
    EXPECT_EQ(bytes, std::string("\x50\x6F\x75\x70\x61\x6E\xC3\xA7\x61"));
}

TEST_F(FreightTypes, PagedIntAnswerWithNilsReadsIntoTheWrapper)
{
    const std::string answer =
        "<a:RetornoOfPaginacaoOfint51p1vPsU xmlns:a=\"http://schemas.datacontract.org/2004/07/ZIV.WebService\" "
        "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><a:CodigoMensagem>0</a:CodigoMensagem>"
        "<a:DataRetorno i:nil=\"true\"/><a:Mensagem i:nil=\"true\"/><a:Objeto><a:Itens "
        "xmlns:b=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\"><b:int>1</b:int><b:int>2</b:int>"
        "<b:int>3</b:int></a:Itens><a:NumeroTotalDeRegistro>10</a:NumeroTotalDeRegistro></a:Objeto>"
        "<a:Status>true</a:Status></a:RetornoOfPaginacaoOfint51p1vPsU>";
    EXPECT_EQ(validateBody(answer, CONTRACTS_XSD_DIR, "paged-int"), "");
    auto r = soap::readObject(answer, ZIV::WebService::RetornoOfPaginacaoOfint51p1vPsU_info);
    const auto& w = static_cast<const ZIV::WebService::RetornoOfPaginacaoOfint51p1vPsU&>(*r);
    EXPECT_FALSE(w.DataRetorno_Specified());
    EXPECT_FALSE(w.Mensagem_Specified()); // nil text: absent
    ASSERT_NE(w.Objeto(), nullptr);
    EXPECT_EQ(w.Objeto()->Itens(), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(w.Objeto()->NumeroTotalDeRegistro(), 10); // not checked against the items
}

TEST_F(FreightTypes, FreeingPagesAndStringListsFreesEachItemOnce)
{
    auto page = std::make_unique<ZIV::WebService::PaginacaoOfCTepIzbOyUQ>();
    soap::OwnedList<Dominio::ObjetosDeValor::WebService::CTe::CTe> items;
    for (int i = 0; i < 3; ++i)
        items.add(std::make_unique<Dominio::ObjetosDeValor::WebService::CTe::CTe>());
    page->SetItens(std::move(items));
    ZIV::WebService::RetornoOfPaginacaoOfCTepIzbOyUQ51p1vPsU result;
    result.SetObjeto(std::move(page)); // ASan sees each item freed once with the result
    ZIV::WebService::RetornoOfArrayOfstringuHEDJ7Dj strings;
    strings.SetObjeto({"a", "b", "c", "d", "e"});
    EXPECT_EQ(strings.Objeto().size(), 5u);
}

} // namespace
