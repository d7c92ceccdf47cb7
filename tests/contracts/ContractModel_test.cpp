// The data-class rules of the contract model: presence flags, required members, ownership and the
// order members are released in, and how parameters of each kind are written.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ContractFixture.h"
#include "platform/soap/InvRegistry.h"
#include "platform/soap/SoapError.h"
#include "platform/soap/SoapMessage.h"
#include "testcontracts/Copia.h"
#include "testcontracts/Dominio_ObjetosDeValor_Embarcador_Carga.h"
#include "testcontracts/ICargasTeste.h"
#include "testcontracts/Viagem.h"
#include "testcontracts/ZIV_WebService.h"

namespace {

using namespace testcontracts; // the test catalogue's types

using namespace Dominio::ObjetosDeValor::Embarcador::Carga;
using contractstest::registerAll;
using soap::OwnedList;

class ContractModel : public testing::Test {
protected:
    // gtest calls this once, before the first test of the suite. The tests look up interfaces and
    // write objects through the registries, so the units have to be registered by then.
    static void SetUpTestSuite() { registerAll(); }
};

TEST_F(ContractModel, FreshObjectWritesOnlyItsRequiredElementsEmptyOrZero)
{
    // Nothing is assigned, so whatever is written is there because the contract requires it. For
    // this class that is a single text, written as an empty element.
    Carga carga;
    const std::string xml = soap::writeObject(carga);
    EXPECT_EQ(contractstest::rootChildren(xml), std::vector<std::string>{"Observacao"});
    EXPECT_NE(xml.find("<ns1:Observacao/>"), std::string::npos) << xml;

    Viagem::Viagem viagem; // required date unset: nil; required number: 0; optional ones absent
    const std::string v = soap::writeObject(viagem);
    // Comparing the whole vector checks the order as well and shows that no optional element
    // slipped in.
    EXPECT_EQ(contractstest::rootChildren(v), (std::vector<std::string>{"Inicio", "Codigo", "Nota"})) << v;
    EXPECT_NE(v.find("<ns1:Inicio xsi:nil=\"true\"/>"), std::string::npos) << v;
    EXPECT_NE(v.find("<ns1:Codigo>0</ns1:Codigo>"), std::string::npos) << v;
}

TEST_F(ContractModel, AssignedEmptyTextAndFalseStillCountAsPresent)
{
    Carga carga;
    // Presence follows the call of the setter, not the value: an empty text and false look like
    // defaults but must still be written.
    carga.SetSenha("");
    carga.SetAtiva(false);
    carga.SetNumero(7);
    carga.SetNumero(9); // the last value holds, the flag stays set
    EXPECT_TRUE(carga.Senha_Specified());
    EXPECT_TRUE(carga.Numero_Specified());
    const std::string xml = soap::writeObject(carga);
    // Elements come in the contract's order, not in that of the assignments: Senha was set first
    // and stands third. Observacao was never set and is there because it is required.
    EXPECT_EQ(contractstest::rootChildren(xml), (std::vector<std::string>{"Ativa", "Numero", "Senha", "Observacao"}));
    EXPECT_NE(xml.find("<ns1:Ativa>false</ns1:Ativa>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ns1:Numero>9</ns1:Numero>"), std::string::npos);
    EXPECT_NE(xml.find("<ns1:Senha/>"), std::string::npos);
}

TEST_F(ContractModel, AssignedNullObjectIsWrittenNil)
{
    Pedido pedido;
    // Three states differ on the wire: never assigned is left out, assigned null is written as
    // nil, and an assigned object is written with its content.
    pedido.SetVeiculo(nullptr);
    EXPECT_TRUE(pedido.Veiculo_Specified());
    const std::string xml = soap::writeObject(pedido);
    EXPECT_NE(xml.find("<ns1:Veiculo xsi:nil=\"true\"/>"), std::string::npos) << xml;
}

TEST_F(ContractModel, ReplacingANestedObjectHandsTheOldOneBack)
{
    Pedido pedido;
    auto first = std::make_unique<Veiculo>();
    // The address is noted before the move empties first. It is used only for comparison.
    Veiculo* firstRaw = first.get();
    // Null, because no vehicle was held before.
    EXPECT_EQ(pedido.SetVeiculo(std::move(first)), nullptr);
    auto second = std::make_unique<Veiculo>();
    second->SetPlaca("ABC1234");
    // The setter returns the replaced object as a unique_ptr. A caller that ignores the result
    // therefore frees the old object at that statement, and raw pointers to it die with it.
    std::unique_ptr<Veiculo> old = pedido.SetVeiculo(std::move(second));
    EXPECT_EQ(old.get(), firstRaw); // alive, and the caller's now
    EXPECT_EQ(pedido.Veiculo()->Placa(), "ABC1234");

    OwnedList<Veiculo> reboques;
    reboques.add(std::make_unique<Veiculo>());
    Veiculo v;
    EXPECT_TRUE(v.SetReboques(std::move(reboques)).empty());
    // Lists behave alike: setting an empty one returns the former list with its one item, still
    // owned.
    OwnedList<Veiculo> back = v.SetReboques({});
    EXPECT_EQ(back.size(), 1u);
}

// A vehicle that tells when it is freed; the list and object members of a class release in the
// contract's order: lists first (items first to last), then objects in declaration order.
std::vector<std::string>* g_log = nullptr;

// Each traced object adds its name to g_log as it dies. The destructor is virtual, so this works
// through the base pointers that the lists and members hold.
class TracedVeiculo : public Veiculo {
public:
    explicit TracedVeiculo(std::string name) : m_name(std::move(name)) {}
    // g_log is dereferenced without a check, so it must point to a living log whenever a traced
    // object is destroyed.
    ~TracedVeiculo() override { g_log->push_back(m_name); }

private:
    std::string m_name;
};

// The same trace for orders, so that the items of a Carga can be followed.
class TracedPedido : public Pedido {
public:
    explicit TracedPedido(std::string name) : m_name(std::move(name)) {}
    ~TracedPedido() override { g_log->push_back(m_name); }

private:
    std::string m_name;
};

TEST_F(ContractModel, DestructionFreesListItemsInOrderThenObjectsInDeclarationOrder)
{
    std::vector<std::string> log;
    // Set before the first traced object is made. The log is declared outside the block and so
    // outlives all of them.
    g_log = &log;
    {
        auto carga = std::make_unique<Carga>();
        OwnedList<Pedido> pedidos;
        pedidos.add(std::make_unique<TracedPedido>("p1"));
        pedidos.add(std::make_unique<TracedPedido>("p2"));
        pedidos.add(std::make_unique<TracedPedido>("p3"));
        carga->SetPedidos(std::move(pedidos));
        carga->SetProtocolos({1, 2, 3}); // values: nothing freed item by item
        auto pedido = std::make_unique<Pedido>();
        pedido->SetVeiculo(std::make_unique<TracedVeiculo>("v1"));
        auto holder = std::make_unique<Veiculo>();
        OwnedList<Veiculo> reboques;
        reboques.add(std::make_unique<TracedVeiculo>("r1"));
        reboques.add(std::make_unique<TracedVeiculo>("r2"));
        holder->SetReboques(std::move(reboques));
        // The three owners are released one at a time, with the log cleared in between, so each
        // expectation sees only the names of the owner just freed.
        carga.reset();
        EXPECT_EQ(log, (std::vector<std::string>{"p1", "p2", "p3"}));
        log.clear();
        holder.reset();
        EXPECT_EQ(log, (std::vector<std::string>{"r1", "r2"}));
        log.clear();
        pedido.reset();
        EXPECT_EQ(log, std::vector<std::string>{"v1"});
    }
    // Cleared only after the block, when no traced object is left that could write to it.
    g_log = nullptr;
}

TEST_F(ContractModel, ParametersOfEachKindAreWrittenByTheirRegistration)
{
    const auto& iface = *soap::InvRegistry().find(contracts::TestFreight::ICargasTeste_info);
    // Operations are found by position, so inserting one before it in the test contract shifts
    // this index.
    const soap::OperationInfo& op = contracts::TestFreight::ICargasTeste_info.operations[2]; // AverbarCarga
    const std::int32_t protocolo = 5;
    const soap::OpenEnum<Dominio::Enumeradores::TipoPessoa> forma = Dominio::Enumeradores::TipoPessoa::Juridica;
    // An empty string is still a value and gives an empty element. Only a null pointer in the
    // argument list gives nil, as for the third and fourth parameters.
    const std::string observacao;
    const std::string xml =
        soap::writeRequest(iface, op,
                           {&protocolo, static_cast<const soap::EnumSlot*>(&forma), nullptr, nullptr, &observacao});
    // int: in the operation's namespace, no nil mark; string: empty element; nil where no value
    EXPECT_NE(xml.find("<ns1:protocolo>5</ns1:protocolo>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ns1:forma>Juridica</ns1:forma>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ns1:novoValorMercadoria xsi:nil=\"true\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ns1:naoRetornarComplementares xsi:nil=\"true\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ns1:observacao/>"), std::string::npos) << xml;
}

TEST_F(ContractModel, AnIntListParameterHasItemsNamedIntInTheArraysNamespace)
{
    const auto& iface = *soap::InvRegistry().find(contracts::TestFreight::ICargasTeste_info);
    const soap::OperationInfo& op = contracts::TestFreight::ICargasTeste_info.operations[1]; // AgruparCargas
    // Two items show that each gets an element of its own, inside the one element named after the
    // parameter.
    const std::vector<std::int32_t> protocolos{10, 20};
    Carga carga;
    // Arguments are addresses in parameter order. The object goes in as a pointer to its
    // TRemotable base, the enumeration in the test above as one to EnumSlot.
    const std::string xml = soap::writeRequest(iface, op, {&protocolos, static_cast<const soap::TRemotable*>(&carga)});
    EXPECT_NE(xml.find("xmlns:ns2=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\""), std::string::npos)
        << xml;
    // Three namespaces meet in this message: ns1 for the operation and its parameters, ns2 for the
    // integers of the list, ns3 for the content of the Carga.
    EXPECT_NE(xml.find("<ns1:ProtocoloCargas><ns2:int>10</ns2:int><ns2:int>20</ns2:int></ns1:ProtocoloCargas>"),
              std::string::npos)
        << xml;
    // a data-type parameter's content carries its type's namespace
    EXPECT_NE(xml.find("<ns1:carga><ns3:Observacao/></ns1:carga>"), std::string::npos) << xml;
}

TEST_F(ContractModel, ExtensionWritesTheBaseElementsFirst)
{
    Copia::ParametrosCopia p;
    p.SetCodigo(3);
    p.SetOrigem("a");
    // Destino was never set and appears because it is required; its place after the other two is
    // part of the check.
    EXPECT_EQ(contractstest::rootChildren(soap::writeObject(p)),
              (std::vector<std::string>{"Codigo", "Origem", "Destino"}));
}

TEST_F(ContractModel, ABaseOfAnotherNamespaceKeepsItsElementsThere)
{
    ZIV::WebService::CargaDetalhada d;
    d.SetNumero(1);
    d.SetDetalhe("d");
    const std::string xml = soap::writeObject(d);
    // One object, two namespaces: Numero and Observacao come from the base and keep its ns2, while
    // Detalhe belongs to the derived class and is in ns1. The inherited Observacao is required, so
    // it appears without being set.
    EXPECT_NE(xml.find("<ns2:Numero>1</ns2:Numero><ns2:Observacao/><ns1:Detalhe>d</ns1:Detalhe>"), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("xmlns:ns2=\"http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.Embarcador.Carga\""),
              std::string::npos);
}

TEST_F(ContractModel, AListWithoutItemNameNamesItsItemsByTheirType)
{
    Viagem::Viagem v;
    soap::OwnedList<Viagem::Entrega> entregas;
    // The item is left fresh, so its required Endereco is written empty and the whole nested text
    // can be compared.
    entregas.add(std::make_unique<Viagem::Entrega>());
    v.SetEntregas(std::move(entregas));
    EXPECT_NE(soap::writeObject(v).find("<ns1:Entregas><ns1:Entrega><ns1:Endereco/></ns1:Entrega></ns1:Entregas>"),
              std::string::npos)
        << soap::writeObject(v);
}

TEST_F(ContractModel, OpenEnumerationKeepsAnUnknownIdentifier)
{
    Carga carga;
    // Stands for an identifier the enumeration does not know. The text itself is kept instead of
    // being dropped or mapped to a known value.
    carga.SetTipoPessoa(soap::OpenEnum<Dominio::Enumeradores::TipoPessoa>::unknown("Estrangeira"));
    const std::string xml = soap::writeObject(carga);
    EXPECT_NE(xml.find(">Estrangeira</"), std::string::npos) << xml;
    // Carga_info tells the reader which class to build, which is what makes the static_cast below
    // valid.
    auto back = soap::readObject(xml, Carga_info);
    const auto& read = static_cast<const Carga&>(*back);
    EXPECT_FALSE(read.TipoPessoa().known());
    EXPECT_EQ(read.TipoPessoa().rawText(), "Estrangeira");
    // Reading and writing again must give the identical text, so an unknown identifier passes
    // through unchanged.
    EXPECT_EQ(soap::writeObject(read), xml);
}

TEST_F(ContractModel, NonAsciiEnumeratorsKeepTheirWireText)
{
    Carga carga;
    carga.SetConta(Dominio::Enumeradores::TipoConta::Poupanca);
    // The C++ name is plain ASCII, while the wire text has the cedilla. The literal matches only
    // while this source file is stored as UTF-8.
    EXPECT_NE(soap::writeObject(carga).find(">Poupança</"), std::string::npos);
}

TEST_F(ContractModel, TheWriterRefusesTextXmlCannotCarry)
{
    const struct {
        const char* name;
        // The first text is joined from two literals because a hex escape takes in every hex digit
        // that follows: "\x01b" would be the single character 0x1B. In the others, C3 opens a
        // two-byte sequence that never ends, ED A0 80 encodes the surrogate U+D800, and EF BF BE
        // encodes U+FFFE.
        std::string text;
    } cases[] = {
        {"control character", std::string("a\x01") + "b"},
        {"bad UTF-8", "a\xC3"},
        {"surrogate", "\xED\xA0\x80"},
        {"U+FFFE", "\xEF\xBF\xBE"},
    };
    for (const auto& c : cases) {
        Carga carga;
        carga.SetObservacao(c.text);
        try {
            // The setter takes the text; the refusal comes only on writing. Reaching the next
            // statement means nothing was thrown, and ADD_FAILURE records that without ending the
            // loop, so the other cases still run.
            soap::writeObject(carga);
            ADD_FAILURE() << c.name;
        } catch (const soap::Error& e) {
            // The message has to name the element, so that the bad text can be found in a large
            // object.
            EXPECT_NE(std::string(e.what()).find("Observacao"), std::string::npos) << c.name << ": " << e.what();
        }
    }
    Carga ok;
    // The counterpart: tab, line feed and carriage return are the control characters below U+0020
    // that XML 1.0 allows, and a valid non-ASCII letter must pass too.
    ok.SetObservacao("tab\tline\ncr\r é");
    EXPECT_NO_THROW(soap::writeObject(ok));
}

} // namespace
