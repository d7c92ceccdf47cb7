// What the registrations record, as the registries' queries show it: interfaces in order with
// namespace, encoding, style and SOAP action; operation and parameter information by kind; types
// by namespace and name; item names; the unit of every entry; the once-only guard.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "ContractFixture.h"
#include "platform/soap/InvRegistry.h"
#include "platform/soap/RemClassRegistry.h"
#include "platform/soap/SoapError.h"
#include "platform/soap/SoapMessage.h"
#include "testcontracts/Copia.h"
#include "testcontracts/Dominio_ObjetosDeValor_Embarcador_Carga.h"
#include "testcontracts/ICargasTeste.h"

namespace {

using namespace testcontracts; // the test catalogue's types

using namespace contractstest;
using soap::InvRegistry;
using soap::RemClassRegistry;

// Queries the two process-wide registries and the call log after registerAll has filled them,
// comparing the answers with tables written out by hand. Entries are found by name, by namespace
// and name, or by the address of a type's descriptor, so several checks compare pointers and not
// contents. The tests share that state: one raises and lowers the unit guard by one step, and the
// last adds an interface of its own, which stays registered.
const std::string base = "http://schemas.datacontract.org/2004/07/";

class Registry : public testing::Test {
protected:
    static void SetUpTestSuite() { registerAll(); }
};

TEST_F(Registry, InterfacesInOrderWithNamespaceEncodingStyleAndAction)
{
    // The rows show four forms of action: namespace, interface and operation joined by slashes;
    // namespace and operation joined by a hash sign; namespace followed directly by the operation;
    // and an empty action. Row order matters too, as it is the expected registration order.
    const struct {
        const char* name;
        const char* nameSpace;
        const char* encoding;
        bool document;
        const char* operation;
        const char* action;
    } rows[] = {
        {"ICargasTeste", "http://tempuri.org/", "utf-8", true, "BuscarCargas",
         "http://tempuri.org/ICargasTeste/BuscarCargas"},
        {"ICepTeste", "urn:Teste-ICep", "utf-8", false, "ConsultaCep", "urn:Teste-ICep#ConsultaCep"},
        {"IAverbacaoTeste", "urn:TesteAverba", "ISO-8859-1", false, "averbaCTe", "urn:TesteAverba#averbaCTe"},
        {"ITransacional", "urn:kavro:unset:freight-payment", "", true, "execute", ""},
        {"IWsCopiaTeste", "http://tempuri.org/", "utf-8", true, "Copiar", "http://tempuri.org/Copiar"},
    };
    std::vector<std::string> names;
    for (const soap::InterfaceRegistration* r : InvRegistry().interfaces())
        names.emplace_back(r->info->name);
    std::vector<std::string> expected;
    for (const auto& row : rows)
        expected.emplace_back(row.name);
    // the test units register after the production ones
    ASSERT_GE(names.size(), expected.size());
    // Compares only the tail of the list. With five rows the range starts five before the end, so
    // the number of production interfaces does not matter. The size assertion above keeps that
    // subtraction inside the vector.
    EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<std::ptrdiff_t>(expected.size()), names.end()),
              expected);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const soap::InterfaceRegistration* r = InvRegistry().find(row.name);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->nameSpace, row.nameSpace);
        EXPECT_EQ(r->encoding, row.encoding);
        EXPECT_EQ(r->document, row.document);
        EXPECT_EQ(r->soapAction(row.operation), row.action);
        // A prefix test: rfind with position 0 can match only at the start, so 0 means the unit
        // name begins with Test.
        EXPECT_EQ(r->unit.rfind("Test", 0), 0u);
    }
}

TEST_F(Registry, ParameterInformationByKind)
{
    const soap::InterfaceRegistration& freight = *InvRegistry().find("ICargasTeste");
    // An entry exists only where there is something to record. The forma row has a namespace and
    // no marks, observacao has a mark and no namespace, and both are registered; protocolo has
    // neither, so param returns null for it.
    const struct {
        const char* operation;
        const char* param;
        bool registered;
        std::string nameSpace;
        const char* item;
        soap::Marks marks;
    } rows[] = {
        {"AgruparCargas", "ProtocoloCargas", true, "http://schemas.microsoft.com/2003/10/Serialization/Arrays", "int",
         soap::mark::nillable},
        {"AgruparCargas", "carga", true, base + "Dominio.ObjetosDeValor.Embarcador.Carga", "", soap::mark::nillable},
        {"AverbarCarga", "forma", true, base + "Dominio.Enumeradores", "", 0},
        {"AverbarCarga", "protocolo", false, "", "", 0},
        {"AverbarCarga", "novoValorMercadoria", false, "", "", 0},
        {"AverbarCarga", "naoRetornarComplementares", true, "", "", soap::mark::nillable},
        {"AverbarCarga", "observacao", true, "", "", soap::mark::nillable},
        {"EnviarArquivo", "arquivo", true, "http://schemas.microsoft.com/Message", "", 0},
        {"BuscarCargas", "BuscarCargasResult", true, base + "ZIV.WebService", "", soap::mark::nillable},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.operation) + "." + row.param);
        const soap::MethodRegistration* m = freight.method(row.operation);
        ASSERT_NE(m, nullptr);
        // The result element follows the operation name, so AgruparCargas gives
        // AgruparCargasResult, and the same name finds its parameter entry, as the last row shows.
        EXPECT_EQ(m->returnName, std::string(row.operation) + "Result");
        EXPECT_EQ(m->returnMarks, soap::mark::optional | soap::mark::nillable);
        const soap::ParamRegistration* p = m->param(row.param);
        // Checks presence both ways: a missing entry fails a registered row, and an unexpected
        // entry fails an unregistered one. Only then is it right to skip the null pointer.
        ASSERT_EQ(p != nullptr, row.registered);
        if (!p)
            continue;
        EXPECT_EQ(p->nameSpace, row.nameSpace);
        EXPECT_EQ(p->arrayItemName, row.item);
        EXPECT_EQ(p->marks, row.marks);
    }
    const soap::MethodRegistration* execute = InvRegistry().find("ITransacional")->method("execute");
    ASSERT_NE(execute, nullptr);
    // This interface names its result element itself, so the Result suffix cannot be assumed; the
    // entry is looked up under return.
    EXPECT_EQ(execute->returnName, "return");
    EXPECT_EQ(execute->returnMarks, soap::mark::optional | soap::mark::unqualified);
    ASSERT_NE(execute->param("return"), nullptr);
    EXPECT_EQ(execute->param("return")->arrayItemName, "fields");
    EXPECT_EQ(execute->param("arg0")->marks, soap::mark::unqualified);
    // A null method entry does not mean the operation is unknown: ConsultaCep still has a SOAP
    // action, as the first test shows.
    EXPECT_EQ(InvRegistry().find("ICepTeste")->method("ConsultaCep"), nullptr); // none registered
    const auto& headers = InvRegistry().find("IWsCopiaTeste")->headers;
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].name, "SoapLogin");
    EXPECT_EQ(headers[0].direction, soap::HeaderDirection::hmtAll);
    EXPECT_FALSE(headers[0].required);
}

TEST_F(Registry, TypesByNamespaceAndNameWithTheirItemNamesAndUnits)
{
    using namespace Dominio::ObjetosDeValor::Embarcador::Carga;
    const std::string ns = base + "Dominio.ObjetosDeValor.Embarcador.Carga";
    // the complex-type class first, then its element class under the same name
    const auto all = RemClassRegistry().findAll(ns, "Carga");
    ASSERT_EQ(all.size(), 2u);
    // Order decides what the single lookup returns: find gives the first of the two, so the
    // complex-type class must register before its element class.
    EXPECT_EQ(all[0], &Carga_info.head);
    EXPECT_EQ(all[1], &Carga_Element_info.head);
    EXPECT_EQ(RemClassRegistry().find(ns, "Carga"), &Carga_info.head);
    // The item name belongs to the list member, not to the list type, hence the lookup by class
    // and member name.
    EXPECT_EQ(RemClassRegistry().itemName(Carga_info, "Pedidos"), "Pedido");
    EXPECT_EQ(RemClassRegistry().itemName(Carga_Element_info, "Protocolos"), "int"); // found through the base
    EXPECT_EQ(RemClassRegistry().find(Carga_info.head)->units, std::vector<std::string>{"TestFreight"});
    // one local name in two namespaces: both known, each under its own
    EXPECT_NE(RemClassRegistry().find(base + "Dominio.Enumeradores", "TipoPessoa"), nullptr);
    // The lookup uses the pair of namespace and name, so the right name under the wrong namespace
    // finds nothing.
    EXPECT_EQ(RemClassRegistry().find(ns, "TipoPessoa"), nullptr);
    // Built-in schema types are found in the same registry, under the XML Schema namespace.
    EXPECT_EQ(RemClassRegistry().find(soap::xsdNamespace, "dateTime"), &soap::xs::dateTime.head);
}

TEST_F(Registry, EveryCallIsLoggedInItsOrderWithItsUnit)
{
    // Works on a copy of the log, so the iterators below stay valid whatever is registered later.
    std::vector<soap::RegistrationCall> calls = soap::registrationCalls();
    // Finds the first call of a given kind whose first argument matches, among units starting with
    // Test. The prefix keeps a production type of the same name from being picked up. No match
    // yields the end iterator.
    auto at = [&](const std::string& call, const std::string& first) {
        return std::find_if(calls.begin(), calls.end(), [&](const soap::RegistrationCall& c) {
            return c.unit.rfind("Test", 0) == 0 && c.call == call && !c.arguments.empty() && c.arguments[0] == first;
        });
    };
    auto cls = at("RegisterXSClass", "Carga");
    auto item = at("RegisterExternalPropName", "Carga");
    auto element = at("RegisterXSClass", "Carga_Element");
    ASSERT_NE(cls, calls.end());
    // Iterators into one vector compare by position, so less-than means logged earlier.
    EXPECT_LT(cls, item);
    EXPECT_LT(item, element);
    // The fourth argument is the name used in the XML, which the element class shares with its
    // base although its own name is Carga_Element.
    EXPECT_EQ(element->arguments[3], "Carga");
    EXPECT_EQ(item->arguments, (std::vector<std::string>{"Carga", "Pedidos", "[ArrayItemName=\"Pedido\"]"}));
    // a unit's interfaces come before its operation information and its types
    auto iface = at("RegisterInterface", "ICargasTeste");
    auto method = at("RegisterMethodInfo", "ICargasTeste");
    EXPECT_LT(iface, method);
    EXPECT_LT(method, at("RegisterXSInfo", "TipoPessoa"));
    EXPECT_EQ(iface->unit, "TestFreight");
}

TEST_F(Registry, ASecondInitializeAddsNothingAndFinalizeLeavesTheEntries)
{
    // Sizes are taken before the extra call, so the check holds however many units the process has
    // registered.
    const std::size_t before = soap::registrationCalls().size();
    const std::size_t types = RemClassRegistry().types().size();
    testcontracts::initializeUnits();
    EXPECT_EQ(soap::registrationCalls().size(), before);
    EXPECT_EQ(RemClassRegistry().types().size(), types);
    // The guard goes from 1 to 2 although nothing was added, and the finalizeUnits below brings it
    // back to 1, the value the other tests left it at.
    EXPECT_EQ(testcontracts::unitCount("TestFreight"), 2);
    testcontracts::finalizeUnits();
    EXPECT_EQ(testcontracts::unitCount("TestFreight"), 1);
    EXPECT_NE(InvRegistry().find("ICargasTeste"), nullptr);
    // An unknown unit gives -1, which keeps it distinct from a known unit that has not been
    // initialised, whose count is 0.
    EXPECT_EQ(testcontracts::unitCount("NoSuchUnit"), -1);
}

// An interface and a class of this test alone, to probe the registries' refusals.
const soap::OperationInfo probeOperations[] = {{"Ping", nullptr, 0, true, soap::Kind::String, &soap::xs::string.head}};
const soap::InterfaceInfo probe{"IProbe", probeOperations, 1};

// A minimal remotable type that is never registered. It has no members, so field has nothing to
// point at and returns a null reference pair. The object from create belongs to whoever calls it.
class Unregistered : public soap::TRemotable {
public:
    const soap::ClassInfo& classInfo() const override;
    static soap::TRemotable* create() { return new Unregistered; }
    static soap::FieldRef field(soap::TRemotable&, int) { return {nullptr, nullptr}; }
};
const soap::ClassInfo unregisteredInfo{
    {soap::TypeKind::Class, "Unregistered"}, nullptr, nullptr, 0, false, &Unregistered::create, &Unregistered::field};
const soap::ClassInfo& Unregistered::classInfo() const { return unregisteredInfo; }

// Each call is wrong in one respect, so the exception can be traced to one rule. The probe
// interface must first register successfully, or the later refusals could come from its absence.
// It stays in the registry afterwards, so this test has to run after the one that compares the end
// of the interface list.
TEST_F(Registry, RefusesWhatItCannotHonour)
{
    InvRegistry().RegisterInterface(probe, "urn:probe", "utf-8");
    EXPECT_THROW(InvRegistry().RegisterInterface(probe, "urn:probe", "utf-8"), soap::Error);
    // These four marks are refused on a method's result; optional, nillable and unqualified appear
    // on results elsewhere in these tests.
    for (soap::Marks m : {soap::mark::attribute, soap::mark::text, soap::mark::any, soap::mark::qualified})
        EXPECT_THROW(InvRegistry().RegisterMethodInfo(probe, "Ping", "", "", m), soap::Error) << m;
    // Pong is not among the probe's operations, and in the next call x is not a parameter of Ping.
    EXPECT_THROW(InvRegistry().RegisterMethodInfo(probe, "Pong", "", "", 0), soap::Error);
    EXPECT_THROW(InvRegistry().RegisterParamInfo(probe, "Ping", "x", "", "", 0), soap::Error);
    // The parameter name is right this time, so the refusal comes from the option text.
    EXPECT_THROW(InvRegistry().RegisterParamInfo(probe, "Ping", "PingResult", "", "[ReturnName=\"x\"]", 0),
                 soap::Error);
    EXPECT_THROW(RemClassRegistry().RegisterXSClass(Copia::VO_info, "urn:other", "VO"), soap::Error);
    try {
        soap::writeObject(Unregistered());
        // Reached only if writeObject returns normally. It records a failure and leaves the test,
        // and is not caught by the handler below.
        FAIL();
    } catch (const soap::Error& e) {
        EXPECT_STREQ(e.what(), "Remotable Type Unregistered not registered");
    }
}

} // namespace
