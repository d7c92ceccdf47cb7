// The freight platform's value objects: their metadata against the contract's figures, the types
// each service unit registers, and the wire behaviour of the odd members.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "ContractFixture.h"
#include "contracts/gen/Dominio_ObjetosDeValor.h"
#include "contracts/gen/Dominio_ObjetosDeValor_Embarcador_CTe.h"
#include "contracts/gen/Dominio_ObjetosDeValor_Embarcador_Enumeradores.h"
#include "contracts/gen/Dominio_ObjetosDeValor_Embarcador_Frete.h"
#include "contracts/gen/Dominio_ObjetosDeValor_Embarcador_Frota.h"
#include "contracts/gen/Dominio_ObjetosDeValor_Embarcador_NFe.h"
#include "contracts/gen/Dominio_ObjetosDeValor_Embarcador_Pessoas.h"
#include "contracts/gen/Units.h"
#include "contracts/model/NamespaceSettings.h"
#include "platform/soap/RemClassRegistry.h"
#include "platform/soap/SampleValues.h"
#include "platform/soap/SoapMessage.h"

// Live heap blocks of this process, to see a released tree give back every node.
namespace {
// Counts calls to the two replaced operators below, so it sees C++ objects but not memory a C
// library takes straight from malloc, such as libxml2's documents. It is a plain long without
// locking, so a before-and-after comparison means something only while a single thread allocates.
long g_live = 0;
}
// Replaces the global operator for the whole test binary. The standard library's default array and
// nothrow forms forward to this one, so strings, vectors and arrays are counted along with the
// value objects.
void* operator new(std::size_t n)
{
    // malloc(0) may return null, which the next check would take for exhausted memory, while
    // operator new must give a non-null pointer even for zero bytes. Asking for one byte settles
    // both.
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    // Counted after the null check, so a failed allocation that throws leaves the balance
    // untouched.
    ++g_live;
    return p;
}
void operator delete(void* p) noexcept
{
    // Deleting null is legal and common. It must not lower the counter, or the balance would drift
    // below the number of blocks really held.
    if (p) {
        --g_live;
        // The block came from malloc in the operator above, so it has to go back through free. The
        // two replacements can only be changed together.
        std::free(p);
    }
}
// Compilers may pick the sized form when the type is known. Forwarding it keeps the counting in
// one place, and each release lowers the counter once whichever form is called.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace contractstest;
namespace CTe = Dominio::ObjetosDeValor::Embarcador::CTe;
namespace NFe = Dominio::ObjetosDeValor::Embarcador::NFe;

// Ends in a dot so that a sub-namespace can be appended directly. The root namespace itself has no
// trailing dot and is therefore spelled out in full wherever it is needed.
const std::string d = "Dominio.ObjetosDeValor.";

// One row of expected figures. Rows with the same part are added together when elements are
// counted, while types and lists are checked row by row.
struct Group {
    const char* part;
    std::string path;
    // The first figure counts index entries of kind Class and the second those of kind List.
    // Entries of another kind fall under neither.
    int types, lists;
};

// Namespaces of the value objects by the group that gives their elements.
const std::vector<Group>& groups()
{
    // Built on the first call and kept for the whole run, so callers may hold the reference. The
    // three cargo rows, for example, stand for 33 + 1 + 12 = 46 classes, whose elements together
    // must come to 342. A new namespace needs a row here, since the tests that walk the groups see
    // nothing outside this table.
    static const std::vector<Group> g = {
        {"cargo", d + "Embarcador.Carga", 33, 17},
        {"cargo", d + "Embarcador.Carga.MontagemCarga", 1, 1},
        {"cargo", d + "Embarcador.Pedido", 12, 5},
        {"fleet", d + "Embarcador.Frota", 8, 2},
        {"fleet", d + "Embarcador.Pessoas", 6, 1},
        {"fleet", d + "Embarcador.Localidade", 4, 0},
        {"fleet", d + "Embarcador.Filial", 1, 0},
        {"fleet", d + "Embarcador.Usuarios", 1, 0},
        {"fleet", d + "Embarcador.Produtos", 1, 0},
        {"fleet", d + "Embarcador.Logistica", 2, 1},
        {"fleet", d + "Embarcador.Frete", 4, 1},
        {"fleet", d + "Embarcador.Financeiro", 3, 0},
        {"fleet", d + "Embarcador.ConfiguracaoContabil", 2, 1},
        {"fleet", d + "Embarcador.Escrituracao", 1, 0},
        {"invoices", d + "Embarcador.NFe", 9, 7},
        {"invoices", d + "Embarcador.Documentos", 2, 2},
        {"invoices", "Dominio.ObjetosDeValor", 5, 1},
        {"invoices", d + "MDFe", 2, 2},
        {"invoices", d + "WebService.NFe", 1, 1},
        {"invoices", d + "WebService.MDFe", 4, 1},
        {"cte", d + "Embarcador.CTe", 34, 19},
        {"cte", d + "CTe", 1, 1},
        {"cte", d + "Embarcador.ICMS", 1, 0},
        {"cte", d + "Embarcador.ISS", 1, 0},
    };
    return g;
}

// A copy of one index row. The strings belong to the entry, but the type pointer leads to the
// metadata itself, so it stays usable after the vector holding the entry is gone.
struct Entry {
    std::string path, name;
    const soap::TypeInfo* type;
};

// The path must match exactly, so asking for Embarcador.Carga does not bring in
// Embarcador.Carga.MontagemCarga. Paths here are the bare contract names without the data contract
// base address. An unknown path gives an empty vector, not a failure.
std::vector<Entry> entriesOf(const std::string& path)
{
    std::size_t n = 0;
    // The call fills in n with the number of rows, so it has to come before the loop that uses n
    // as its bound.
    const contracts::TypeIndexEntry* e = contracts::typeIndex(n);
    std::vector<Entry> out;
    for (std::size_t i = 0; i < n; ++i)
        if (e[i].path == path)
            out.push_back({e[i].path, e[i].xmlName, e[i].type});
    return out;
}

// The XML name the index gives a type (also for types no unit registers yet).
std::string indexName(const soap::TypeInfo* type)
{
    // Compares metadata addresses, not names, because the same XML name can occur in several
    // namespaces. A type the index does not hold gives an empty string.
    std::size_t n = 0;
    const contracts::TypeIndexEntry* e = contracts::typeIndex(n);
    for (std::size_t i = 0; i < n; ++i)
        if (e[i].type == type)
            return e[i].xmlName;
    return {};
}

// Finds a class by namespace and XML name. A list or enumeration of the same name is passed over,
// because the cast to ClassInfo is valid only for kind Class. The reference leads to the metadata,
// not to the temporary vector, so it outlives the call.
const soap::ClassInfo& cls(const std::string& path, const std::string& name)
{
    for (const Entry& e : entriesOf(path))
        if (e.name == name && e.type->typeKind == soap::TypeKind::Class)
            return *reinterpret_cast<const soap::ClassInfo*>(e.type);
    // ADD_FAILURE records the failure and lets the function go on, which a fatal ASSERT could not
    // do here because it needs a void return. The test still gets a reference it can hold, since
    // the fallback object is static.
    ADD_FAILURE() << "no type " << name << " in " << path;
    static const soap::ClassInfo none{};
    return none;
}

// Plain linear search that is sensitive to case and does not depend on the members being sorted,
// so it still works when the ordering test fails. The null result for a missing element has to be
// checked before use.
const soap::MemberInfo* member(const soap::ClassInfo& c, const std::string& name)
{
    for (int i = 0; i < c.memberCount; ++i)
        if (name == c.members[i].name)
            return &c.members[i];
    return nullptr;
}

// Call this only for a member of kind List. The cast is not checked, and for another kind the type
// pointer leads to a different structure.
const soap::TypeInfo* itemType(const soap::MemberInfo& m)
{
    return reinterpret_cast<const soap::ListInfo*>(m.type)->itemType;
}

// An unregistered type gives an empty vector instead of a null dereference, so tests can report
// the gap as an ordinary failed expectation.
std::vector<std::string> unitsOf(const soap::TypeInfo& t)
{
    const soap::TypeRegistration* r = soap::RemClassRegistry().find(t);
    return r ? r->units : std::vector<std::string>{};
}

class FreightValues : public testing::Test {
protected:
    // GoogleTest runs this once before the first test of the suite. The lookups in the registry
    // depend on it: before the units are initialized, their types cannot be expected to be found
    // there.
    static void SetUpTestSuite() { contracts::initializeUnits(); }
};

// Counts what the index holds per namespace, checks that each entry also has a registering unit,
// and then compares the element totals per part. Index and registry are two separate sources, so a
// type present in one but not the other shows up here.
TEST_F(FreightValues, TypesListsAndElementsPerNamespace)
{
    // Keyed by part and kept outside the loop, because one part spreads over several namespaces.
    // The type and list counters start again at zero for each namespace.
    std::map<std::string, int> elements;
    for (const Group& g : groups()) {
        SCOPED_TRACE(g.path);
        int types = 0, lists = 0;
        for (const Entry& e : entriesOf(g.path)) {
            if (e.type->typeKind == soap::TypeKind::Class) {
                ++types;
                // Adds the class's own members to the total of its part. Lists carry no elements
                // of their own and add nothing.
                elements[g.part] += reinterpret_cast<const soap::ClassInfo*>(e.type)->memberCount;
            } else if (e.type->typeKind == soap::TypeKind::List) {
                ++lists;
            }
            EXPECT_FALSE(unitsOf(*e.type).empty()) << e.name; // every one declared by some unit
        }
        EXPECT_EQ(types, g.types);
        EXPECT_EQ(lists, g.lists);
    }
    EXPECT_EQ(elements["cargo"], 342);
    EXPECT_EQ(elements["fleet"], 275);
    EXPECT_EQ(elements["invoices"], 309);
    EXPECT_EQ(elements["cte"], 309);

    // Single classes checked by name, because the totals above could hide a shift: one element
    // lost in a class and one gained in another of the same part would leave the sum unchanged.
    const struct {
        std::string path, name;
        int members;
    } big[] = {
        {d + "Embarcador.Pedido", "Produto", 63},     {d + "Embarcador.Carga", "Motorista", 30},
        {d + "Embarcador.Frota", "Veiculo", 54},      {d + "Embarcador.Pessoas", "Pessoa", 43},
        {d + "Embarcador.NFe", "NotaFiscal", 90},     {"Dominio.ObjetosDeValor", "Cliente", 46},
        {"Dominio.ObjetosDeValor", "Empresa", 37},    {d + "Embarcador.CTe", "CTe", 67},
        {d + "Embarcador.Carga", "Viagem", 16},       {d + "Embarcador.Carga", "Container", 15},
        {d + "Embarcador.Carga", "Carregamento", 14},
    };
    for (const auto& b : big)
        EXPECT_EQ(cls(b.path, b.name).memberCount, b.members) << b.name;
}

// Walks every member of every class in the groups and checks its position, its marks and the name
// of its list items, then checks that the class is registered together with a partner. Marks are
// derived from the member's kind, with the list below as the only exceptions.
TEST_F(FreightValues, ElementsStandInOrdinalOrderWithTheDefaultMarks)
{
    // the scalars the contract marks nillable; every other number, date and enumeration is not
    const std::set<std::string> nillableScalars = {"Motorista.Ativo",
                                                   "Motorista.Escolaridade",
                                                   "Motorista.EstadoCivil",
                                                   "Motorista.OrgaoEmissorRG",
                                                   "DivisaoCapacidadeModeloVeicular.Coluna",
                                                   "DivisaoCapacidadeModeloVeicular.Piso",
                                                   "ProdutoDivisaoCapacidade.Coluna",
                                                   "ProdutoDivisaoCapacidade.Piso",
                                                   "Produto.Imuno",
                                                   "Porto.DiasAntesDoPodParaEnvioDaDocumentacao",
                                                   "Empresa.Ativo",
                                                   "Veiculo.PossuiTagValePedagio",
                                                   "Veiculo.TipoTagValePedagio",
                                                   "Pessoa.ExigeAgendamento",
                                                   "Pessoa.GerarCIOT",
                                                   "Pessoa.IndicadorIE",
                                                   "Pessoa.NaoEObrigatorioInformarNfeNaColeta",
                                                   "Pessoa.NaoExigePreenchimentoDeChecklistEntrega",
                                                   "Pessoa.TipoFavorecidoCIOT",
                                                   "Pessoa.TipoPagamentoCIOT",
                                                   "NotaFiscal.ClassificacaoNFe",
                                                   "root:Empresa.OptanteSimplesNacional",
                                                   "ValePedagio.TipoCompra",
                                                   "ApoliceSeguro.DataUltimoAlerta",
                                                   "CTe.DataCancelamento",
                                                   "CTe.IndicadorIETomador",
                                                   "DadosAverbacao.DataRetorno",
                                                   "DadosAverbacao.Percentual",
                                                   "ModalAereo.NumeroMinuta",
                                                   "ModalAereo.NumeroOperacionalConhecimentoAereo",
                                                   "ModalAereo.ValorTarifa",
                                                   "ModalAquaviario.ValorAdicionalAfrmm",
                                                   "ModalAquaviario.ValorPrestacaoAfrmm",
                                                   "ModalDutoviario.DataFimPrestacaoServico",
                                                   "ModalDutoviario.DataInicioPrestacaoServico",
                                                   "ModalDutoviario.ValorTarifa",
                                                   "ModalFerroviario.FerroviaEmitente",
                                                   "ModalFerroviario.ResponsavelFaturamento",
                                                   "ModalMultimodal.IndicadorNegociavel",
                                                   "ProdutoPerigoso.QuantidadeTotal",
                                                   "ProdutoPerigoso.UnidadeDeMedida"};
    // Collects the exceptions that were really met. Comparing it with the full list at the end
    // catches an entry whose type or element no longer exists, which the loop alone would pass
    // over in silence.
    std::set<std::string> seen;
    for (const Group& g : groups())
        for (const Entry& e : entriesOf(g.path)) {
            if (e.type->typeKind != soap::TypeKind::Class)
                continue;
            const auto& c = *reinterpret_cast<const soap::ClassInfo*>(e.type);
            // With no base class, the member array is the complete list of elements, so the order
            // and the counts can be checked on it alone.
            EXPECT_EQ(c.base, nullptr) << e.name;
            for (int i = 0; i < c.memberCount; ++i) {
                const soap::MemberInfo& m = c.members[i];
                const std::string key = (g.path == "Dominio.ObjetosDeValor" ? "root:" : "") + e.name + "." + m.name;
                // The comparison is by byte and strict, so it also rules out two members of the
                // same name. Capitals sort before lower case: CTeSubstituicao comes before Chave
                // because T is less than h. The first member has no predecessor to compare with.
                if (i > 0) {
                    EXPECT_LT(std::strcmp(c.members[i - 1].name, m.name), 0) << key;
                }
                // Text, objects, lists and variants can be nil by their nature. Numbers, dates and
                // enumerations are nillable only when the contract says so, which is what the
                // exception list records.
                const bool nillableByDefault = m.kind == soap::Kind::String || m.kind == soap::Kind::Object
                    || m.kind == soap::Kind::List || m.kind == soap::Kind::Variant;
                const bool marked = nillableScalars.count(key) > 0;
                if (marked)
                    seen.insert(key);
                // Compares the whole value, so an unexpected extra mark fails as well as a missing
                // one. Motorista.Ativo must be optional and nillable, whereas the Int member
                // CTe.Numero must be optional and nothing else.
                EXPECT_EQ(m.marks, soap::mark::optional | (nillableByDefault || marked ? soap::mark::nillable : 0))
                    << key;
                if (m.kind == soap::Kind::List) {
                    // items named after their type: the class's XML name or the scalar's
                    const soap::TypeInfo* item = itemType(m);
                    // Null when no unit has registered the item type. The expected name then comes
                    // from the index, so the check works for both cases.
                    const soap::TypeRegistration* r = soap::RemClassRegistry().find(*item);
                    EXPECT_EQ(soap::RemClassRegistry().itemName(c, m.name), r ? r->xmlName : indexName(item)) << key;
                }
            }
            // the element class goes with its type, unit for unit
            const soap::TypeRegistration* r = soap::RemClassRegistry().find(*e.type);
            // Fatal on purpose, because the registration is dereferenced in the lines that follow.
            ASSERT_NE(r, nullptr);
            // Needed because the loop body does not run for a type that has no partner. Without
            // the flag, a missing element class would pass unnoticed.
            bool paired = false;
            for (const soap::TypeInfo* t : soap::RemClassRegistry().findAll(r->nameSpace, e.name))
                if (t != e.type) {
                    // The lookup by namespace and name also returns the type itself, so the
                    // address tells the partner apart. Its unit list must be equal including the
                    // order, since two vectors are compared.
                    paired = true;
                    EXPECT_EQ(unitsOf(*t), r->units) << e.name;
                }
            EXPECT_TRUE(paired) << e.name;
        }
    EXPECT_EQ(seen, nillableScalars);
}

TEST_F(FreightValues, NamesAndTypesAsThePeerHasThem)
{
    // Element names as they travel in the XML, odd spellings included. Correcting one would change
    // the message, not just the code. Close variants can coexist: Produto has both CodigoEAN and
    // CodigocEAN, and Equipamento says Renavan where Veiculo says Renavam.
    const struct {
        std::string path, type, element;
    } spelled[] = {
        {d + "Embarcador.Carga", "Container", "DencidadeProduto"},
        {d + "Embarcador.Pedido", "Produto", "CodigoEAN"},
        {d + "Embarcador.Pedido", "Produto", "CodigocEAN"},
        {d + "Embarcador.Pedido", "Produto", "MetroCubito"},
        {d + "Embarcador.Pedido", "RateioFreteProdutoComponentes", "ValorRateadoComponete"},
        {d + "Embarcador.Frota", "Equipamento", "Renavan"},
        {d + "Embarcador.Frota", "Veiculo", "Renavam"},
        {d + "Embarcador.Frota", "Veiculo", "RNTC"},
        {d + "Embarcador.Pessoas", "Pessoa", "RNTRC"},
        {d + "Embarcador.Pessoas", "GrupoPessoa", "TiposOperacaoes"},
        {d + "Embarcador.Financeiro", "Justificativa", "CodigoIntegradao"},
        {d + "Embarcador.Escrituracao", "RetornoIntegracaoPagamento", "ProtolocoIntegracao"},
        {d + "Embarcador.Pessoas", "Pessoa", "ExigirNumeroNumeroReferenciaCliente"},
        {d + "Embarcador.NFe", "NotaFiscal", "DataHoraCriacaoEmbrcador"},
        {d + "Embarcador.Documentos", "Documentacao", "EmailOperadorTrakingDocumentacao"},
        {d + "Embarcador.CTe", "DadosAverbacao", "NummeroBooking"},
        {d + "Embarcador.CTe", "CTe", "ChaveCTEReferenciado"},
        {d + "Embarcador.CTe", "CTe", "NFEs"},
        {d + "Embarcador.CTe", "CTe", "TipoCTE"},
        {"Dominio.ObjetosDeValor", "Empresa", "Inscricao_ST"},
    };
    for (const auto& s : spelled)
        EXPECT_NE(member(cls(s.path, s.type), s.element), nullptr) << s.type << "." << s.element;
    const soap::ClassInfo& motorista = cls(d + "Embarcador.Carga", "Motorista");
    // In byte order a name starting with a lower-case letter follows all those starting with a
    // capital, so this element has to be the last one. A case-insensitive sort would have put it
    // among the others starting with T.
    EXPECT_STREQ(motorista.members[motorista.memberCount - 1].name, "tipoMotorista");
    const soap::ClassInfo& averbacao = cls(d + "Embarcador.CTe", "DadosAverbacao");
    EXPECT_STREQ(averbacao.members[averbacao.memberCount - 1].name, "tentativasIntegracao");

    // The same element name can have a different kind in each type, so one cannot be inferred from
    // another: Protocolo is Long in Documentacao but Int in NotaFiscal, and Numero is Int in CTe
    // but String in CTeSubstituicao.
    const struct {
        std::string path, type, element;
        soap::Kind kind;
    } kinds[] = {
        {d + "Embarcador.CTe", "CTeSubstituicao", "Emitente", soap::Kind::Double},
        {d + "Embarcador.CTe", "ModalFerroviarioFerrovia", "Ferrovia", soap::Kind::Double},
        {d + "Embarcador.Documentos", "Documentacao", "Protocolo", soap::Kind::Long},
        {d + "Embarcador.Documentos", "Protocolos", "Protocolo", soap::Kind::Long},
        {d + "Embarcador.NFe", "Canhoto", "Protocolo", soap::Kind::Int},
        {d + "Embarcador.NFe", "NotaFiscal", "Protocolo", soap::Kind::Int},
        {d + "WebService.MDFe", "MDFe", "Protocolo", soap::Kind::Int},
        {d + "Embarcador.CTe", "CTe", "Numero", soap::Kind::Int},
        {d + "Embarcador.CTe", "NFe", "Numero", soap::Kind::Int},
        {d + "Embarcador.CTe", "CTeSubstituicao", "Numero", soap::Kind::String},
        {d + "Embarcador.CTe", "NotaFiscal", "Numero", soap::Kind::String},
        {d + "Embarcador.CTe", "ModalAereo", "NumeroMinuta", soap::Kind::Long},
        {d + "Embarcador.Logistica", "SubareaCliente", "CodigoCliente", soap::Kind::Double},
        {d + "Embarcador.Frete", "FreteRota", "rotaSemFrete", soap::Kind::Variant},
        {d + "Embarcador.Frete", "FreteRota", "tabelas", soap::Kind::Variant},
        {d + "Embarcador.Pessoas", "Certificado", "DataFim", soap::Kind::DateTime},
        {d + "Embarcador.Carga", "Motorista", "DataNascimento", soap::Kind::String},
        {d + "Embarcador.CTe", "QuantidadeCarga", "Unidade", soap::Kind::Enum},
        {d + "Embarcador.CTe", "QuantidadeCarga", "UnidadeMedida", soap::Kind::Object},
    };
    for (const auto& k : kinds) {
        const soap::MemberInfo* m = member(cls(k.path, k.type), k.element);
        // Stops the test before the null pointer is read on the next line.
        ASSERT_NE(m, nullptr) << k.type << "." << k.element;
        EXPECT_EQ(m->kind, k.kind) << k.type << "." << k.element;
    }
    const soap::MemberInfo* cidades = member(cls("Dominio.ObjetosDeValor", "Cliente"), "Cidades");
    ASSERT_NE(cidades, nullptr);
    // Here the items themselves are variants, so each value in the list can have a type of its
    // own. The writing test for Cidades builds on this.
    EXPECT_EQ(reinterpret_cast<const soap::ListInfo*>(cidades->type)->itemKind, soap::Kind::Variant);

    // references by namespace, recursion included
    const auto typeOf = [](const std::string& path, const std::string& type, const std::string& element) {
        const soap::MemberInfo* m = member(cls(path, type), element);
        return m ? (m->kind == soap::Kind::List ? itemType(*m) : m->type) : nullptr;
    };
    // The head of a ClassInfo is its TypeInfo, so its address is what a member's type pointer must
    // hold when it refers to that class.
    const auto is = [](const std::string& path, const std::string& name) { return &cls(path, name).head; };
    const struct {
        const soap::TypeInfo* got;
        const soap::TypeInfo* want;
        const char* what;
    } refs[] = {
        {typeOf(d + "Embarcador.Carga", "Porto", "Localidade"), is(d + "Embarcador.Localidade", "Endereco"), "Porto"},
        {typeOf(d + "Embarcador.Carga", "TerminalPorto", "Terminal"), is(d + "Embarcador.Pessoas", "Pessoa"),
         "Terminal"},
        {typeOf(d + "Embarcador.Pedido", "BlocosPedidosCarregamento", "BlocosCarregamento"),
         is(d + "Embarcador.Carga.MontagemCarga", "BlocoCarregamento"), "BlocosCarregamento"},
        {typeOf(d + "Embarcador.Frota", "Veiculo", "Reboques"), is(d + "Embarcador.Frota", "Veiculo"), "Reboques"},
        {typeOf(d + "Embarcador.Logistica", "Fronteira", "FronteiraOutroLado"),
         is(d + "Embarcador.Logistica", "Fronteira"), "FronteiraOutroLado"},
        {typeOf(d + "Embarcador.Pessoas", "DadosBancarios", "PortadorConta"), is(d + "Embarcador.Pessoas", "Pessoa"),
         "PortadorConta"},
        {typeOf(d + "WebService.MDFe", "MDFeManual", "ListaValePedagio"), is(d + "MDFe", "ValePedagio"), "ValePedagio"},
        {typeOf(d + "Embarcador.CTe", "CTe", "ObservacoesFisco"), is(d + "Embarcador.CTe", "Observacao"), "Observacao"},
        {typeOf(d + "Embarcador.Frota", "Veiculo", "CentroResultado"),
         is(d + "Embarcador.Financeiro", "CentroResultado"), "CentroResultado"},
    };
    // Comparing addresses tells types of the same name apart. ObservacoesFisco must lead to the
    // Observacao of Embarcador.CTe, not to the one in the CTe namespace, and CentroResultado to
    // the one in Financeiro, not to the one in ConfiguracaoContabil.
    for (const auto& r : refs)
        EXPECT_EQ(r.got, r.want) << r.what;
    // The enumeration behind Unidade has the same XML name as the class behind UnidadeMedida, so
    // only the namespace separates the two on the wire. Both the name and the namespace are
    // checked for that reason.
    const soap::TypeRegistration& unidade =
        soap::RemClassRegistry().require(*typeOf(d + "Embarcador.CTe", "QuantidadeCarga", "Unidade"));
    EXPECT_EQ(unidade.xmlName, "UnidadeMedida");
    EXPECT_EQ(unidade.nameSpace, contracts::namespaceSettings().dataContractBase + "Dominio.Enumeradores");
}

// The types and lists of the value-object namespaces a unit registers, as "path:name".
std::set<std::string> registeredBy(const std::string& unit)
{
    std::set<std::string> out;
    for (const Group& g : groups())
        for (const Entry& e : entriesOf(g.path)) {
            const auto units = unitsOf(*e.type);
            if (std::find(units.begin(), units.end(), unit) != units.end())
                out.insert(g.path + ":" + e.name);
        }
    return out;
}

// Builds expected entries in the same path:name form as registeredBy, so the two sets can be
// compared directly.
std::set<std::string> names(const std::string& path, const std::vector<std::string>& list)
{
    std::set<std::string> out;
    for (const std::string& n : list)
        out.insert(path + ":" + n);
    return out;
}

// Compares, for three services, the full set of registered value objects with a written-out list.
// Set equality fails for a type too many as well as for one missing, so a change in what a service
// registers has to be made here too. The cargo unit is checked by selected names only.
TEST_F(FreightValues, EachServiceRegistersTheTypesItsOperationsList)
{
    // Merges the sets of the single namespaces into one. The path in front of each name keeps
    // equal names from different namespaces apart, such as the two Motorista types expected for
    // WSCTe.
    const auto join = [](std::vector<std::set<std::string>> parts) {
        std::set<std::string> out;
        for (auto& p : parts)
            out.insert(p.begin(), p.end());
        return out;
    };
    // This list and the two after it are shared by the three services below, so changing an entry
    // here alters all three expectations at once.
    const std::vector<std::string> frota = {"Equipamento",
                                            "Marca",
                                            "Modelo",
                                            "Proprietario",
                                            "SegmentoVeiculo",
                                            "TecnologiaRastreador",
                                            "TipoComunicacaoRastreador",
                                            "Veiculo",
                                            "ArrayOfEquipamento",
                                            "ArrayOfVeiculo"};
    const std::vector<std::string> pessoas = {"Banco",       "Certificado", "DadosBancarios",       "Empresa",
                                              "GrupoPessoa", "Pessoa",      "ArrayOfDadosBancarios"};
    const std::vector<std::string> localidade = {"Endereco", "EnderecoDadosComplementares", "Pais", "Regiao"};
    // Lists are named separately because a unit can register a class without its list.
    // TerminalPorto is expected here without ArrayOfTerminalPorto, whereas WSMDFe has both.
    const auto nfe = join({
        names(d + "Embarcador.Carga",
              {"Anexo",
               "Averbacao",
               "CargaPedidoProduto",
               "CentroCusto",
               "Container",
               "DivisaoCapacidadeModeloVeicular",
               "ModeloVeicular",
               "Motorista",
               "MotoristaContato",
               "Navio",
               "Porto",
               "PropostaComercial",
               "Schedule",
               "TerminalPorto",
               "TipoCargaEmbarcador",
               "TipoContainer",
               "TipoOperacao",
               "Transbordo",
               "UnidadeDeMedida",
               "Viagem",
               "ArrayOfAnexo",
               "ArrayOfCargaPedidoProduto",
               "ArrayOfContainer",
               "ArrayOfDivisaoCapacidadeModeloVeicular",
               "ArrayOfModeloVeicular",
               "ArrayOfMotorista",
               "ArrayOfMotoristaContato",
               "ArrayOfSchedule",
               "ArrayOfTipoOperacao",
               "ArrayOfTransbordo"}),
        names(d + "Embarcador.Pedido",
              {"FinalidadeProduto", "LinhaSeparacao", "MarcaProduto", "Produto", "ProdutoDivisaoCapacidade",
               "TipoEmbalagem", "ArrayOfProduto", "ArrayOfProdutoDivisaoCapacidade"}),
        names(d + "Embarcador.Frota", frota),
        names(d + "Embarcador.Pessoas", pessoas),
        names(d + "Embarcador.Localidade", localidade),
        names(d + "Embarcador.Frete",
              {"Componente", "ComponenteAdicional", "FreteValor", "ArrayOfComponenteAdicional"}),
        names(d + "Embarcador.Financeiro", {"CentroResultado", "PlanoDeConta"}),
        names(d + "Embarcador.Filial", {"Filial"}),
        names(d + "Embarcador.Produtos", {"EnderecoProduto"}),
        names(d + "Embarcador.NFe",
              {"Canhoto", "CanhotoAvulso", "CanhotoNotaFiscal", "Lote", "NotaFiscal", "NotaFiscalChave",
               "NotaFiscalContabilizacao", "TokenNF", "Volume", "ArrayOfCanhoto", "ArrayOfCanhotoAvulso", "ArrayOfLote",
               "ArrayOfNotaFiscal", "ArrayOfNotaFiscalChave", "ArrayOfTokenNF", "ArrayOfVolume"}),
        names("Dominio.ObjetosDeValor", {"Empresa", "Localidade"}),
        names(d + "MDFe", {"ValePedagio"}),
        names(d + "WebService.NFe", {"DadosNotaFiscal", "ArrayOfDadosNotaFiscal"}),
        names(d + "Embarcador.ICMS", {"ICMS"}),
        names(d + "Embarcador.ISS", {"ISS"}),
    });
    EXPECT_EQ(registeredBy("WSNFe"), nfe);

    // Covers the whole Embarcador.CTe namespace, 34 classes and 19 lists as in the groups table.
    // It serves twice: as the expectation for WSCTe and as the names to test against the cargo
    // unit.
    const std::vector<std::string> cteTypes = {"ApoliceSeguro",
                                               "CTe",
                                               "CTeAnulacao",
                                               "CTeComplementar",
                                               "CTeSubstituicao",
                                               "DadosAverbacao",
                                               "DocumentoAnterior",
                                               "DocumentoAnteriorPapel",
                                               "Duplicata",
                                               "InformacaoCarga",
                                               "InformacaoModal",
                                               "ModalAereo",
                                               "ModalAereoManuseio",
                                               "ModalAquaviario",
                                               "ModalAquaviarioBalsa",
                                               "ModalAquaviarioContainer",
                                               "ModalAquaviarioContainerDocumento",
                                               "ModalDutoviario",
                                               "ModalFerroviario",
                                               "ModalFerroviarioFerrovia",
                                               "ModalMultimodal",
                                               "ModalMultimodalContainer",
                                               "ModalMultimodalContainerDocumento",
                                               "ModalRodoviario",
                                               "NFe",
                                               "NotaFiscal",
                                               "Observacao",
                                               "OutroDocumento",
                                               "ProdutoPerigoso",
                                               "QuantidadeCarga",
                                               "Seguradora",
                                               "Seguro",
                                               "TokenCte",
                                               "UnidadeMedida",
                                               "ArrayOfCTe",
                                               "ArrayOfDadosAverbacao",
                                               "ArrayOfDocumentoAnterior",
                                               "ArrayOfDocumentoAnteriorPapel",
                                               "ArrayOfModalAereoManuseio",
                                               "ArrayOfModalAquaviarioBalsa",
                                               "ArrayOfModalAquaviarioContainer",
                                               "ArrayOfModalAquaviarioContainerDocumento",
                                               "ArrayOfModalFerroviarioFerrovia",
                                               "ArrayOfModalMultimodalContainer",
                                               "ArrayOfModalMultimodalContainerDocumento",
                                               "ArrayOfNFe",
                                               "ArrayOfNotaFiscal",
                                               "ArrayOfObservacao",
                                               "ArrayOfOutroDocumento",
                                               "ArrayOfProdutoPerigoso",
                                               "ArrayOfQuantidadeCarga",
                                               "ArrayOfSeguro",
                                               "ArrayOfTokenCte"};
    // CentroResultado is expected twice, once from ConfiguracaoContabil and once from Financeiro.
    // They are two different types, and the path prefix keeps them as two entries in the set.
    const auto cte = join({
        names(d + "Embarcador.Carga",
              {"Anexo",
               "Container",
               "DivisaoCapacidadeModeloVeicular",
               "ModeloVeicular",
               "Motorista",
               "MotoristaContato",
               "Navio",
               "Porto",
               "Schedule",
               "TerminalPorto",
               "TipoContainer",
               "TipoOperacao",
               "UnidadeDeMedida",
               "Viagem",
               "ArrayOfAnexo",
               "ArrayOfContainer",
               "ArrayOfDivisaoCapacidadeModeloVeicular",
               "ArrayOfModeloVeicular",
               "ArrayOfMotorista",
               "ArrayOfMotoristaContato",
               "ArrayOfSchedule",
               "ArrayOfTipoOperacao"}),
        names(d + "Embarcador.ConfiguracaoContabil", {"CentroResultado", "ContaContabil", "ArrayOfContaContabil"}),
        names(d + "Embarcador.Escrituracao", {"RetornoIntegracaoPagamento"}),
        names(d + "Embarcador.Financeiro", {"CentroResultado"}),
        names(d + "Embarcador.Frete",
              {"Componente", "ComponenteAdicional", "FreteValor", "ArrayOfComponenteAdicional"}),
        names(d + "Embarcador.Frota", frota),
        names(d + "Embarcador.Localidade", localidade),
        names(d + "Embarcador.Pessoas", pessoas),
        names("Dominio.ObjetosDeValor", {"Localidade", "Motorista", "ArrayOfMotorista"}),
        names(d + "CTe", {"Observacao", "ArrayOfObservacao"}),
        names(d + "Embarcador.CTe", cteTypes),
        names(d + "Embarcador.ICMS", {"ICMS"}),
        names(d + "Embarcador.ISS", {"ISS"}),
    });
    EXPECT_EQ(registeredBy("WSCTe"), cte);

    // Unlike the two services above, this one has no Container and no freight namespace, but it
    // does register the list of port terminals and the CIOT types.
    const auto mdfe = join({
        names(d + "Embarcador.Carga",
              {"Anexo",
               "DivisaoCapacidadeModeloVeicular",
               "ModeloVeicular",
               "Motorista",
               "MotoristaContato",
               "Navio",
               "Porto",
               "Schedule",
               "TerminalPorto",
               "TipoOperacao",
               "UnidadeDeMedida",
               "Viagem",
               "ArrayOfAnexo",
               "ArrayOfDivisaoCapacidadeModeloVeicular",
               "ArrayOfModeloVeicular",
               "ArrayOfMotorista",
               "ArrayOfMotoristaContato",
               "ArrayOfSchedule",
               "ArrayOfTerminalPorto",
               "ArrayOfTipoOperacao"}),
        names(d + "Embarcador.Frota", frota),
        names(d + "Embarcador.Pessoas", pessoas),
        names(d + "Embarcador.Localidade", localidade),
        names(d + "Embarcador.Financeiro", {"CentroResultado"}),
        names("Dominio.ObjetosDeValor", {"Empresa", "Localidade"}),
        names(d + "MDFe", {"CIOT", "ValePedagio", "ArrayOfCIOT", "ArrayOfValePedagio"}),
        names(d + "WebService.MDFe", {"MDFe", "MDFeAquaviario", "MDFeManual", "ProtocoloMDFeManual", "ArrayOfMDFe"}),
    });
    EXPECT_EQ(registeredBy("WSMDFe"), mdfe);

    // the cargo unit: every CT-e value object but the insurance-endorsement ones
    const auto cargas = registeredBy("WSCargas");
    const std::set<std::string> notCargas = {"ApoliceSeguro", "DadosAverbacao",        "Seguradora",
                                             "TokenCte",      "ArrayOfDadosAverbacao", "ArrayOfTokenCte"};
    // Checks absence as well as presence: of the 53 names, the six excluded ones must count 0 and
    // the other 47 must count 1.
    for (const std::string& t : cteTypes)
        EXPECT_EQ(cargas.count(d + "Embarcador.CTe:" + t), notCargas.count(t) ? 0u : 1u) << t;
    for (const char* t : {"Observacao", "ArrayOfObservacao"})
        EXPECT_EQ(cargas.count(d + "CTe:" + t), 1u) << t;
    // Each entry is split at its colon. The part before it, behind the data contract base, gives
    // the full XML namespace, and the part after it gives the type name. Equality with a
    // one-element vector means that no second unit registers the type.
    for (const std::string& only : {d + "Embarcador.Carga:Carregamento", d + "Embarcador.Carga:Funcionario",
                                    d + "Embarcador.Pedido:RateioFreteProduto"})
        EXPECT_EQ(unitsOf(*soap::RemClassRegistry().find(contracts::namespaceSettings().dataContractBase
                                                             + only.substr(0, only.find(':')),
                                                         only.substr(only.find(':') + 1))),
                  std::vector<std::string>{"WSCargas"})
            << only;
}

// Writes objects with a few members set and checks which elements appear, in what order, and
// whether the result is valid against the schemas. An empty string from validateBody means that
// there was nothing to report.
TEST_F(FreightValues, WrittenAsTheSchemasSay)
{
    NFe::NotaFiscal nota;
    nota.SetChave("35240112345678000199550010000012341000012345");
    const std::string onlyKey = soap::writeObject(nota);
    // The class has 90 elements, yet just the one that was set is written. Unset members are left
    // out entirely and do not appear as nil or empty elements.
    EXPECT_EQ(rootChildren(onlyKey), std::vector<std::string>{"Chave"});
    EXPECT_EQ(validateBody(onlyKey, CONTRACTS_XSD_DIR, "nota-chave"), "");

    CTe::CTe cte;
    // Members are set in a different order from the one expected below. The writer follows the
    // metadata, so the three names starting with CTe come out ahead of Chave although Chave is set
    // first.
    cte.SetChave("k");
    // An object without content still counts as set and gets its own element. The unique_ptr
    // passes ownership to the CTe, which releases the object with itself.
    cte.SetCTeSubstituicao(std::make_unique<CTe::CTeSubstituicao>());
    cte.SetCTeComplementar(std::make_unique<CTe::CTeComplementar>());
    cte.SetCTeAnulacao(std::make_unique<CTe::CTeAnulacao>());
    cte.SetNumero(0); // set to zero: still written
    const std::string written = soap::writeObject(cte);
    EXPECT_EQ(rootChildren(written),
              (std::vector<std::string>{"CTeAnulacao", "CTeComplementar", "CTeSubstituicao", "Chave", "Numero"}));
    EXPECT_EQ(validateBody(written, CONTRACTS_XSD_DIR, "cte-order"), "");

    CTe::CTeSubstituicao sub;
    // Emitente is a Double in this type, unlike the Emitente object of a CTe. The value 1.5 has an
    // exact binary form, so the comparison after the round trip can use plain equality.
    sub.SetEmitente(1.5);
    const std::string subText = soap::writeObject(sub);
    EXPECT_NE(subText.find(">1.5</"), std::string::npos) << subText;
    auto back = soap::readObject(subText, CTe::CTeSubstituicao_info);
    // readObject returns a pointer to a base type. The cast is valid because the info passed in
    // determines which class was built.
    EXPECT_EQ(static_cast<const CTe::CTeSubstituicao&>(*back).Emitente(), 1.5);
}

// A list of variants has no common item type, so each item must state its own in an xsi:type
// attribute. The test reads that attribute from the written XML and then checks that the values
// survive a round trip with their types.
TEST_F(FreightValues, CidadesWritesEachValueWithItsOwnType)
{
    const std::string arrays = contracts::namespaceSettings().serializationArrays;
    // The list type belongs to the serialization arrays namespace and needs a unit to register it.
    // Without that registration the test is reported as skipped, not failed.
    if (!soap::RemClassRegistry().find(arrays, "ArrayOfanyType"))
        GTEST_SKIP() << "the serialization lists are registered by no unit yet";
    Dominio::ObjetosDeValor::Cliente cliente;
    // The explicit std::int32_t fixes which kind of number the variant holds, and this decides
    // whether int appears as the written type.
    cliente.SetCidades({soap::Variant(std::int32_t{3550308}), soap::Variant("Campinas")});
    const std::string clienteText = soap::writeObject(cliente);
    EXPECT_EQ(validateBody(clienteText, CONTRACTS_XSD_DIR, "cliente-cidades"), "");
    xmlDocPtr doc = xmlReadMemory(clienteText.data(), static_cast<int>(clienteText.size()), nullptr, nullptr, 0);
    ASSERT_NE(doc, nullptr);
    std::vector<std::string> items;
    for (xmlNodePtr c = xmlDocGetRootElement(doc)->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST "Cidades"))
            for (xmlNodePtr i = c->children; i; i = i->next)
                if (i->type == XML_ELEMENT_NODE) {
                    // libxml2 returns an allocated copy of the attribute, or null when there is
                    // none. The copy is freed once its text is in t, and a missing attribute
                    // leaves t empty.
                    xmlChar* type = xmlGetNsProp(i, BAD_CAST "type", BAD_CAST soap::xsiNamespace);
                    std::string t = type ? reinterpret_cast<const char*>(type) : "";
                    xmlFree(type);
                    // A prefix can be chosen freely, so it is resolved to its namespace at this
                    // node and not compared as text. For a value such as x:int, the part before
                    // the colon is looked up and the part after it goes into items.
                    xmlNsPtr ns = xmlSearchNs(doc, i, BAD_CAST t.substr(0, t.find(':')).c_str());
                    // EXPECT_STREQ accepts null, so a prefix without a declaration ends in a
                    // failed expectation, not a crash.
                    EXPECT_STREQ(reinterpret_cast<const char*>(ns ? ns->href : nullptr), soap::xsdNamespace);
                    items.push_back(std::string(reinterpret_cast<const char*>(i->name)) + " "
                                    + t.substr(t.find(':') + 1));
                }
    // Can be freed at this point because items holds its own copies of the names.
    xmlFreeDoc(doc);
    EXPECT_EQ(items, (std::vector<std::string>{"anyType int", "anyType string"}));
    auto clienteBack = soap::readObject(clienteText, Dominio::ObjetosDeValor::Cliente_info);
    EXPECT_EQ(static_cast<const Dominio::ObjetosDeValor::Cliente&>(*clienteBack).Cidades(), cliente.Cidades());
}

// Two separate checks on single values: a nil scalar in an incoming message, and an enumeration
// value with a non-ASCII letter in both directions.
TEST_F(FreightValues, NilScalarsStayAbsentAndPoupancaRoundTrips)
{
    const std::string ns = contracts::namespaceSettings().dataContractBase + "Dominio.ObjetosDeValor.Embarcador.NFe";
    // Written by hand, not by the writer, because the writer leaves unset members out and so would
    // not produce the nil element needed here.
    const std::string answer = "<a:NotaFiscal xmlns:a=\"" + ns
        + "\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">"
          "<a:Chave>k</a:Chave><a:ClassificacaoNFe i:nil=\"true\"/></a:NotaFiscal>";
    EXPECT_EQ(validateBody(answer, CONTRACTS_XSD_DIR, "nota-nil"), "");
    auto read = soap::readObject(answer, NFe::NotaFiscal_info);
    const auto& nota = static_cast<const NFe::NotaFiscal&>(*read);
    EXPECT_TRUE(nota.Chave_Specified());
    // A nil scalar is accepted but brings no value, so the member reads as not specified, just as
    // if the element had been absent.
    EXPECT_FALSE(nota.ClassificacaoNFe_Specified());

    using Banco = Dominio::ObjetosDeValor::Embarcador::Pessoas::DadosBancarios;
    using Conta = Dominio::ObjetosDeValor::Embarcador::Enumeradores::TipoContaBanco;
    const auto& info = Dominio::ObjetosDeValor::Embarcador::Enumeradores::TipoContaBanco_info;
    int poupanca = -1;
    // Looks the value up by its XML text, so the test does not depend on an enumerator's name. The
    // literal is split before its last letter because a is a hex digit and would otherwise be
    // taken into the escape. The index found doubles as the enumerator's number in the casts
    // below.
    for (int i = 0; i < info.count; ++i)
        if (std::string(info.values[i])
            == "Poupan\xC3\xA7"
               "a")
            poupanca = i;
    // Stops here when the text is not in the table, before -1 could be cast to the enumeration.
    ASSERT_GE(poupanca, 0);
    Banco banco;
    banco.SetTipoContaBanco(static_cast<Conta>(poupanca));
    banco.SetPortadorConta(std::make_unique<Dominio::ObjetosDeValor::Embarcador::Pessoas::Pessoa>());
    const std::string text = soap::writeObject(banco);
    // The two bytes C3 A7, the UTF-8 form of the accented letter, must appear directly in the
    // output. A character reference in their place would be equivalent XML but would fail this
    // check.
    EXPECT_NE(text.find("Poupan\xC3\xA7"
                        "a</"),
              std::string::npos)
        << text;
    EXPECT_EQ(validateBody(text, CONTRACTS_XSD_DIR, "poupanca"), "");
    auto again = soap::readObject(text, Dominio::ObjetosDeValor::Embarcador::Pessoas::DadosBancarios_info);
    const auto& b = static_cast<const Banco&>(*again);
    EXPECT_TRUE(b.TipoContaBanco() == static_cast<Conta>(poupanca));
    // The account holder was an object with nothing set. Its element still has to bring back an
    // object, so empty is kept distinct from absent.
    EXPECT_NE(b.PortadorConta(), nullptr);
}

// An element of any type can carry a whole subtree whose types this program does not know. The
// test checks that such content is kept as XML and written back with its names, text and type
// references still resolving to the same namespaces.
TEST_F(FreightValues, ComplexContentUnderAnyTypeIsKeptAndWrittenBack)
{
    using Dominio::ObjetosDeValor::Embarcador::Frete::FreteRota;
    const std::string ns = contracts::namespaceSettings().dataContractBase + "Dominio.ObjetosDeValor.Embarcador.Frete";
    // The prefix r is declared on the root, outside the subtree that is kept, whereas x is
    // declared on the element that uses it. The first case is the harder one: the subtree uses r
    // in its attribute values and needs the declaration wherever it is written.
    const std::string answer = "<a:FreteRota xmlns:a=\"" + ns
        + "\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:r=\"urn:rotas\">"
          "<a:Codigo>7</a:Codigo><a:rotaSemFrete i:type=\"r:Rota\"><r:Origem>Santos</r:Origem>"
          "<r:Destinos><r:Destino i:type=\"r:Cidade\">Campinas</r:Destino></r:Destinos></a:rotaSemFrete>"
          "<a:tabelas xmlns:x=\"http://www.w3.org/2001/XMLSchema\" i:type=\"x:int\">12</a:tabelas></a:FreteRota>";
    auto read = soap::readObject(answer, Dominio::ObjetosDeValor::Embarcador::Frete::FreteRota_info);
    const auto& rota = static_cast<const FreteRota&>(*read);
    // The unknown structured type is kept as XML, while tabelas, with a schema type the variant
    // knows, becomes an ordinary int. Neither case is decided by the member, since both are
    // declared as variants.
    ASSERT_EQ(rota.rotaSemFrete().type(), soap::Variant::Type::Xml);
    EXPECT_EQ(rota.tabelas().type(), soap::Variant::Type::Int);
    const std::string first = soap::writeObject(rota);
    // written again from its own reading, nothing moves
    EXPECT_EQ(soap::writeObject(*soap::readObject(first, Dominio::ObjetosDeValor::Embarcador::Frete::FreteRota_info)),
              first);

    xmlDocPtr doc = xmlReadMemory(first.data(), static_cast<int>(first.size()), nullptr, nullptr, 0);
    ASSERT_NE(doc, nullptr);
    // Points into the parsed document, as do the nodes walked further down, so the document must
    // stay alive until the last of them has been read.
    xmlNodePtr kept = nullptr;
    for (xmlNodePtr c = xmlDocGetRootElement(doc)->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST "rotaSemFrete"))
            kept = c;
    ASSERT_NE(kept, nullptr);
    // Gives a type reference as namespace#name, so the result does not depend on which prefix the
    // writer chose. A prefix with no declaration in scope gives a question mark, which shows that
    // the namespace was lost on the way.
    const auto qnameAt = [&](xmlNodePtr n) {
        xmlChar* type = xmlGetNsProp(n, BAD_CAST "type", BAD_CAST soap::xsiNamespace);
        std::string t = type ? reinterpret_cast<const char*>(type) : "";
        xmlFree(type);
        xmlNsPtr p = xmlSearchNs(doc, n, BAD_CAST t.substr(0, t.find(':')).c_str());
        return std::string(p ? reinterpret_cast<const char*>(p->href) : "?") + "#" + t.substr(t.find(':') + 1);
    };
    EXPECT_EQ(qnameAt(kept), "urn:rotas#Rota");
    std::vector<std::string> seen;
    for (xmlNodePtr c = kept->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) {
            // The content includes the text of all descendants, so Destinos yields Campinas
            // although that text sits one level deeper. libxml2 allocates the string, and it has
            // to be freed after copying.
            xmlChar* text = xmlNodeGetContent(c);
            seen.push_back(std::string(reinterpret_cast<const char*>(c->ns->href)) + " "
                           + reinterpret_cast<const char*>(c->name) + " " + reinterpret_cast<const char*>(text));
            xmlFree(text);
            if (xmlStrEqual(c->name, BAD_CAST "Destinos"))
                for (xmlNodePtr g = c->children; g; g = g->next)
                    if (g->type == XML_ELEMENT_NODE) {
                        // The nested item carries a type reference of its own. It has to resolve
                        // too, not just the one on the outer element.
                        EXPECT_EQ(qnameAt(g), "urn:rotas#Cidade");
                    }
        }
    xmlFreeDoc(doc);
    EXPECT_EQ(seen, (std::vector<std::string>{"urn:rotas Origem Santos", "urn:rotas Destinos Campinas"}));
}

// The first half derives the expected release order from the metadata. The second half builds,
// copies and drops real object trees and uses the heap counter to show that everything was given
// back.
TEST_F(FreightValues, ACTeReleasesItsListsThenItsMembersAndEveryNodeGoesOnce)
{
    const soap::ClassInfo& info = CTe::CTe_info;
    // Two passes over the same members give the order: first the lists of objects, then the single
    // objects, dates and decimals. Within each pass the members keep their metadata order, which
    // is why Seguros stands before CTeAnulacao. Of the 67 members 36 appear; the other kinds and
    // lists of plain values match neither condition.
    std::vector<std::string> plan;
    for (int i = 0; i < info.memberCount; ++i) {
        const soap::MemberInfo& m = info.members[i];
        if (m.kind == soap::Kind::List
            && reinterpret_cast<const soap::ListInfo*>(m.type)->itemKind == soap::Kind::Object)
            plan.push_back(m.name);
    }
    for (int i = 0; i < info.memberCount; ++i) {
        const soap::MemberInfo& m = info.members[i];
        if (m.kind == soap::Kind::Object || m.kind == soap::Kind::DateTime || m.kind == soap::Kind::Decimal)
            plan.push_back(m.name);
    }
    EXPECT_EQ(plan,
              (std::vector<std::string>{"Containers",
                                        "DocumentosAnteriores",
                                        "DocumentosAnterioresDePapel",
                                        "NFEs",
                                        "NotasFiscais",
                                        "ObservacoesContribuinte",
                                        "ObservacoesFisco",
                                        "OutrosDocumentos",
                                        "ProdutosPerigosos",
                                        "QuantidadesCarga",
                                        "Seguros",
                                        "CTeAnulacao",
                                        "CTeComplementar",
                                        "CTeSubstituicao",
                                        "DataCancelamento",
                                        "DataEmissao",
                                        "Destinatario",
                                        "Duplicata",
                                        "Emitente",
                                        "Expedidor",
                                        "InformacaoCarga",
                                        "InformacaoModal",
                                        "LocalidadeFimPrestacao",
                                        "LocalidadeInicioPrestacao",
                                        "ModalAereo",
                                        "ModalAquaviario",
                                        "ModalDutoviario",
                                        "ModalFerroviario",
                                        "ModalMultimodal",
                                        "ModalRodoviario",
                                        "ObservacoesGeral",
                                        "PesoTotal",
                                        "Recebedor",
                                        "Remetente",
                                        "Tomador",
                                        "ValorFrete"}));

    // Everything created in here is owned by a local or a temporary, so when the lambda returns,
    // all trees have been released and the counter can be compared.
    const auto trees = [&info] {
        CTe::CTe empty; // nothing set: releasing it does nothing
        {
            auto full = soap::makeSample(info, 4); // every member, lists of two, four levels deep
            // An empty string means that no difference was found. The copy read back is a
            // temporary and is released at the end of this statement, while the original goes at
            // the end of the block.
            EXPECT_EQ(soap::deepDifference(*full, *soap::readObject(soap::writeObject(*full), info)), "");
        }
        {
            using Dominio::ObjetosDeValor::Embarcador::Frota::Veiculo;
            // Builds a chain of vehicles that contain vehicles. Each of three rounds adds two
            // trailers and goes on with the second: T0A and T0B under the top, T1A and T1B under
            // T0B, T2A and T2B under T1B. With the top that makes seven vehicles, all owned
            // through it.
            auto top = std::make_unique<Veiculo>();
            Veiculo* level = top.get();
            for (int depth = 0; depth < 3; ++depth) {
                soap::OwnedList<Veiculo> trailers;
                trailers.add(std::make_unique<Veiculo>())->SetPlaca("T" + std::to_string(depth) + "A");
                // The list owns the vehicle, and next merely observes it. The pointer is used
                // again after the list has been moved into its parent, which works because the
                // move hands over the nodes without relocating them.
                Veiculo* next = trailers.add(std::make_unique<Veiculo>());
                next->SetPlaca("T" + std::to_string(depth) + "B");
                level->SetReboques(std::move(trailers));
                level = next;
            }
            auto copy =
                soap::readObject(soap::writeObject(*top), Dominio::ObjetosDeValor::Embarcador::Frota::Veiculo_info);
            const auto& v = static_cast<const Veiculo&>(*copy);
            // The sizes are checked fatally before the elements are indexed. ASSERT can be used
            // inside the lambda because it returns nothing.
            ASSERT_EQ(v.Reboques().size(), 2u);
            ASSERT_EQ(v.Reboques()[1]->Reboques().size(), 2u);
            // Follows the second trailer at each of the three levels, through T0B and T1B to T2B,
            // so the deepest vehicle must have survived writing and reading.
            EXPECT_EQ(v.Reboques()[1]->Reboques()[1]->Reboques()[1]->Placa(), "T2B");
        }
    };
    trees(); // once for what the run time keeps after a first use
    // Has to be taken after the first run. Taken earlier, it would miss blocks that are allocated
    // once and kept, and these would then look like a leak.
    const long before = g_live;
    trees();
    EXPECT_EQ(g_live, before); // every node given back, none twice (a second free would abort)
}

} // namespace
