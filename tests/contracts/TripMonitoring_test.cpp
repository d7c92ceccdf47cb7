// The trip-monitoring contract: its registrations counted against the figures of the contract,
// the trip's required elements on the wire, the dataset answer with its schema reference and
// rows, the SOAP and HTTP POST bindings reading the same lists, the GET binding refusing to send,
// and the service login kept out of every message and dump.
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "ContractFixture.h"
#include "contracts/gen/Ravex.h"
#include "contracts/gen/SiviraFullWebServiceHttpGet.h"
#include "contracts/gen/SiviraFullWebServiceHttpPost.h"
#include "contracts/gen/SiviraFullWebServiceSoap.h"
#include "contracts/model/RegistryDump.h"
#include "platform/soap/InvRegistry.h"
#include "platform/soap/RemClassRegistry.h"
#include "platform/soap/SoapError.h"
#include "platform/soap/SoapMessage.h"
#include "support/FakeAuthority.h"
#include "support/TestPki.h"

namespace {

using namespace contractstest;
namespace Ravex = partners::Ravex;
using contracts::WSIntegracaoRavex::SiviraFullWebServiceHttpGetProxy;
using contracts::WSIntegracaoRavex::SiviraFullWebServiceHttpPostProxy;
using contracts::WSIntegracaoRavex::SiviraFullWebServiceSoapProxy;
using soap::InvRegistry;
using soap::RemClassRegistry;

// Namespace that the registrations must carry and that the prepared answers declare as their
// default, so both sides of a call are held to the same value.
const std::string tripNs = "urn:kavro:unset:trip-monitoring";
const std::string marker = "Senha-Marcador-7731";

using Canned = CannedAnswer;

// Wraps a fragment as the SOAP answer of an operation, following the Response and Result naming.
// The fragment goes in unescaped, so it must be well-formed XML; its elements take the namespace
// declared on the Response element.
std::string soapAnswer(const std::string& op, const std::string& inner)
{
    return "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><" + op
        + "Response xmlns=\"" + tripNs + "\"><" + op + "Result>" + inner + "</" + op + "Result></" + op
        + "Response></soap:Body></soap:Envelope>";
}

// Two entries, one full and one sparse. The first has a nested item with a nil weight, the second
// leaves out several elements, including the returned items. The xsi prefix is declared on the nil
// element itself, so the fragment can stand in either binding's answer.
const std::string anomalies =
    "<Anomalia><TipoRetorno>2</TipoRetorno><SenhaControle>A1</SenhaControle><Motivo>Avaria</Motivo>"
    "<IdSetor>4</IdSetor><IdArea>1</IdArea><IdUsuario>0</IdUsuario><IdOperador>9</IdOperador>"
    "<NumeroNF>1234</NumeroNF><IdViagem>70</IdViagem><DevolucaoContabil>true</DevolucaoContabil>"
    "<ItensDevolvidos><ItemAnomalia><Codigo>P-10</Codigo><QtdeDevolvida>2.5</QtdeDevolvida>"
    "<PesoBrutoDevolvido xsi:nil=\"true\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"/>"
    "<IdSetor>4</IdSetor><IdArea>1</IdArea></ItemAnomalia></ItensDevolvidos></Anomalia>"
    "<Anomalia><TipoRetorno>1</TipoRetorno><Motivo>Atraso</Motivo><IdSetor>0</IdSetor><IdArea>0</IdArea>"
    "<IdUsuario>0</IdUsuario><IdOperador>0</IdOperador><IdViagem>71</IdViagem>"
    "<DevolucaoContabil>false</DevolucaoContabil></Anomalia>";

// The tests read the global registries, which registerAll fills once before the first of them.
// None of them registers anything itself, so their order does not matter.
class TripMonitoring : public testing::Test {
protected:
    static void SetUpTestSuite() { registerAll(); }
};

TEST_F(TripMonitoring, RegistrationCallsOfTheUnit)
{
    // Indexing a missing key yields 0, so a kind of call that never happened compares as zero,
    // which the check on method and parameter calls relies on.
    std::map<std::string, int> calls;
    for (const soap::RegistrationCall& c : soap::registrationCalls())
        if (c.unit == "WSIntegracaoRavex")
            ++calls[c.call];
    // The three kinds are checked as a sum, so a shift from one kind to another with the same
    // total would pass here.
    EXPECT_EQ(calls["RegisterInterface"] + calls["RegisterDefaultSOAPAction"] + calls["RegisterInvokeOptions"], 7);
    EXPECT_EQ(calls["RegisterMethodInfo"] + calls["RegisterParamInfo"], 0);
    EXPECT_EQ(calls["RegisterXSClass"], 35);
    EXPECT_EQ(calls["RegisterXSInfo"], 16);
    EXPECT_EQ(calls["RegisterExternalPropName"], 6);
    // Sum of the three figures above it, 35 + 16 + 6, kept as the total to set against the
    // contract.
    EXPECT_EQ(calls["RegisterXSClass"] + calls["RegisterXSInfo"] + calls["RegisterExternalPropName"], 57);
}

TEST_F(TripMonitoring, InterfacesOperationsAndActions)
{
    // Expected shape of each binding. The HTTP ones have 11 operations against 27, are not
    // document style and have an empty action.
    const struct {
        const char* iface;
        int operations;
        bool document;
        const char* action;
    } rows[] = {
        {"SiviraFullWebServiceSoap", 27, true, "urn:kavro:unset:trip-monitoring/RetornarAnomalias"},
        {"SiviraFullWebServiceHttpGet", 11, false, ""},
        {"SiviraFullWebServiceHttpPost", 11, false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.iface);
        const soap::InterfaceRegistration& r = *InvRegistry().find(row.iface);
        EXPECT_EQ(r.unit, "WSIntegracaoRavex");
        EXPECT_EQ(r.nameSpace, tripNs);
        EXPECT_EQ(r.encoding, "utf-8");
        EXPECT_EQ(r.document, row.document);
        // Holds for the HTTP bindings too, whose action is empty: a registered empty action is
        // something other than no registration.
        EXPECT_TRUE(r.actionRegistered);
        EXPECT_EQ(r.soapAction("RetornarAnomalias"), row.action);
        EXPECT_TRUE(r.methods.empty());
        ASSERT_EQ(r.info->operationCount, row.operations);
        for (int i = 0; i < r.info->operationCount; ++i) {
            const soap::OperationInfo& op = r.info->operations[i];
            SCOPED_TRACE(op.name);
            // Fatal on purpose, because the lines after it read the first two parameters without
            // looking at the count.
            ASSERT_GE(op.paramCount, 2);
            EXPECT_STREQ(op.params[0].name, "Login");
            EXPECT_STREQ(op.params[1].name, "Senha");
            // The bitwise and of both marks leaves the secret bit set just when both parameters
            // carry it, so one unmarked login parameter fails the check. The masking in dumps is
            // tested further down.
            EXPECT_TRUE(op.params[0].marks & op.params[1].marks & soap::mark::secret);
            // GravarLog is the single operation without a result; for it both sides of the
            // comparison are false.
            EXPECT_EQ(op.hasResult, std::string(op.name) != "GravarLog");
            // The HTTP bindings send their parameters as text fields, so each of them is declared
            // as a string, even those that are booleans or numbers in the SOAP binding.
            if (!row.document) {
                for (int k = 0; k < op.paramCount; ++k)
                    EXPECT_EQ(op.params[k].kind, soap::Kind::String) << op.params[k].name;
            }
        }
    }
    // The SOAP results are the complex-type classes and second lists, the HTTP ones the element
    // classes and first lists.
    const soap::InterfaceInfo& soapIface = *InvRegistry().find("SiviraFullWebServiceSoap")->info;
    const soap::InterfaceInfo& post = *InvRegistry().find("SiviraFullWebServiceHttpPost")->info;
    // Finds an operation's result type by name. The cast on the null return gives both return
    // statements the same type, as a lambda without a declared return type requires; an unknown
    // operation yields null and fails the comparison.
    auto result = [](const soap::InterfaceInfo& i, const char* op) {
        for (int k = 0; k < i.operationCount; ++k)
            if (std::string(i.operations[k].name) == op)
                return i.operations[k].resultType;
        return static_cast<const soap::TypeInfo*>(nullptr);
    };
    // Compared by address, because two descriptors can share an XML name and still belong to
    // different C++ classes.
    EXPECT_EQ(result(soapIface, "Autenticar"), &Ravex::Retorno_info.head);
    EXPECT_EQ(result(post, "Autenticar"), &Ravex::Retorno_Element_info.head);
    EXPECT_EQ(result(soapIface, "RetornarAnomalias"), &Ravex::ArrayOfAnomalia2_info.head);
    EXPECT_EQ(result(post, "RetornarAnomalias"), &Ravex::ArrayOfAnomalia_info.head);
    // The classes ending in 2 exist in C++ alone: on the wire they use the same name as the first
    // class, which is why a lookup by XML name has to settle on one of them.
    EXPECT_EQ(RemClassRegistry().find(Ravex::ArrayOfAnomalia2_info.head)->xmlName, "ArrayOfAnomalia");
    EXPECT_EQ(RemClassRegistry().find(Ravex::ReturnDataset2_info.head)->xmlName, "ReturnDataset");
    EXPECT_EQ(RemClassRegistry().find(tripNs, "ReturnDataset"), &Ravex::ReturnDataset_info.head); // first wins
}

TEST_F(TripMonitoring, TypesElementsAndItemNames)
{
    int classes = 0, lists = 0, elements = 0;
    std::set<std::string> xmlTypes;
    for (const soap::TypeRegistration* t : RemClassRegistry().types()) {
        // Takes the types registered by this unit and no other; a type shared with a second unit
        // has a longer list and is passed over.
        if (t->units != std::vector<std::string>{"WSIntegracaoRavex"})
            continue;
        EXPECT_EQ(t->nameSpace, tripNs);
        // Lists are counted and left here, before the cast further down, which is meant for class
        // descriptors.
        if (t->type->typeKind == soap::TypeKind::List) {
            ++lists;
            continue;
        }
        ++classes;
        // Insert reports whether the XML name is new, so the members of a type are counted once
        // even if two classes stand for it. The cast goes from the head back to the class
        // descriptor it belongs to.
        if (xmlTypes.insert(t->xmlName).second)
            elements += reinterpret_cast<const soap::ClassInfo*>(t->type)->memberCount;
        else
            EXPECT_TRUE(isElementClass(t->type->name) || std::string(t->type->name) == "ReturnDataset2")
                << t->type->name;
    }
    EXPECT_EQ(classes, 35);
    // Five fewer than the classes, so five classes repeat an XML name; the branch above requires
    // each of those to be an element class or ReturnDataset2.
    EXPECT_EQ(xmlTypes.size(), 30u);
    EXPECT_EQ(lists, 16);
    EXPECT_EQ(elements, 345);
    int required = 0;
    // Counts the members without the optional mark; each true adds 1. These are the elements a
    // trip writes even when nobody set them.
    for (int i = 0; i < Ravex::Viagem_info.memberCount; ++i)
        required += !(Ravex::Viagem_info.members[i].marks & soap::mark::optional);
    EXPECT_EQ(Ravex::Viagem_info.memberCount, 32);
    EXPECT_EQ(required, 18);
    EXPECT_EQ(Ravex::Entrega_info.memberCount, 21);
    EXPECT_EQ(Ravex::NotaFiscal_info.memberCount, 37);
    EXPECT_EQ(Ravex::Item_info.memberCount, 15);
    // Expected item names inside list elements. An empty name means that none is registered for
    // the member, and its items then go out under the name of their type, as the test on
    // deliveries, invoices and items shows.
    const struct {
        const soap::ClassInfo& cls;
        const char* member;
        const char* item;
    } names[] = {
        {Ravex::sgrRetornaReservasCliente_info, "Table", "Table1"},
        {Ravex::programacao_info, "destinatarios", "DestinatarioProgramacao"},
        {Ravex::Anomalia_info, "ItensDevolvidos", "ItemAnomalia"},
        {Ravex::RoteiroViagem_info, "Coordenadas", "CoordenadaRoteiro"},
        {Ravex::ViagemPlanejada_info, "Entregas", "EntregaPlanejada"},
        {Ravex::RetornoDevolucao_info, "ItensDevolvidos", "ItemDevolucao"},
        {Ravex::Viagem_info, "Entregas", ""},
        {Ravex::Entrega_info, "NotasFiscais", ""},
        {Ravex::NotaFiscal_info, "Itens", ""},
    };
    for (const auto& n : names)
        EXPECT_EQ(RemClassRegistry().itemName(n.cls, n.member), n.item) << n.member;
    // so spelled
    EXPECT_STREQ(Ravex::CoordenadaRoteiro_info.members[2].name, "Orderm");
    EXPECT_STREQ(Ravex::ItemDevolucao_info.members[5].name, "CubagemDevolida");
}

TEST_F(TripMonitoring, TripWithOnlyItsIdentifierWritesItsRequiredElements)
{
    Canned t(soapAnswer("ImportarViagem", "<Id>1</Id>"));
    // Just the identifier is set, so every other element in the request is there because it is
    // required.
    Ravex::Viagem viagem;
    viagem.SetIdentificador("ROM-4471");
    // The trip is lent by address and stays with the test, which writes it once more below. The
    // transport keeps the request in its last member, where the assertions find it.
    SiviraFullWebServiceSoapProxy(t).ImportarViagem("usuario", "senha", &viagem);
    EXPECT_EQ(t.last.soapAction, tripNs + "/ImportarViagem");
    EXPECT_EQ(wrapperChildren(t.last.body), (std::vector<std::string>{"Login", "Senha", "Viagem"}));
    // An unset required date goes out as a nil element right after the identifier; leaving it out
    // would break the contract's order of elements.
    EXPECT_NE(t.last.body.find("<ns1:Viagem><ns1:Identificador>ROM-4471</ns1:Identificador><ns1:EstimativaInicio "
                               "xsi:nil=\"true\"/>"),
              std::string::npos)
        << t.last.body;
    const std::string inner = soap::writeObject(viagem);
    // Nineteen names: the 18 required elements counted in the types test, plus the identifier that
    // was set. The list is ordered, so this checks the sequence as well.
    EXPECT_EQ(rootChildren(inner),
              (std::vector<std::string>{"Identificador", "EstimativaInicio", "EstimativaFim", "IdCliente",
                                        "IdEmbarcador", "IdUnidade", "IdCooperativa", "IdTransportadora",
                                        "TemperaturaMinima", "TemperaturaMaxima", "Peso", "Valor", "Cubagem",
                                        "ViagemPrioritaria", "QtdCaixas", "PossuiOrdemEspecial", "InicioCarregamento",
                                        "FimCarregamento", "InicioPreFrio"}))
        << inner;
    // An empty text means that the body is valid against the schema; otherwise the returned
    // message is shown by the failed comparison.
    EXPECT_EQ(validateBody(t.last.body, CONTRACTS_XSD_DIR, "trip-viagem"), "");
}

TEST_F(TripMonitoring, DeliveriesInvoicesAndItemsGoByTheirTypeNames)
{
    Canned t(soapAnswer("ImportarViagem", "<Id>1</Id>"));
    // Built from the inside out, because each level is moved into the list of the next one. After
    // its move a local pointer is empty, so all values of an object have to be set before it is
    // handed on.
    auto item = std::make_unique<Ravex::Item>();
    item->SetSequencia(255);
    item->SetCodigo("P-10");
    // The decimal is made from text and handed over as an owned object, so 12.5 is not passed
    // through a binary floating-point number.
    item->SetQuantidade(std::make_unique<soap::TXSDecimal>(soap::TXSDecimal::fromXSDecimal("12.5")));
    auto nota = std::make_unique<Ravex::NotaFiscal>();
    nota->SetNumero("1234");
    soap::OwnedList<Ravex::Item> itens;
    itens.add(std::move(item));
    nota->SetItens(std::move(itens));
    auto entrega = std::make_unique<Ravex::Entrega>();
    soap::OwnedList<Ravex::NotaFiscal> notas;
    notas.add(std::move(nota));
    entrega->SetNotasFiscais(std::move(notas));
    Ravex::Viagem viagem;
    soap::OwnedList<Ravex::Entrega> entregas;
    entregas.add(std::move(entrega));
    viagem.SetEntregas(std::move(entregas));
    SiviraFullWebServiceSoapProxy(t).ImportarViagemFaturada("u", "s", &viagem);
    // Searches for list, item and first field as one run of text, which also shows that nothing is
    // written between the list element and its item.
    for (const char* tag : {"<ns1:Entregas><ns1:Entrega>", "<ns1:NotasFiscais><ns1:NotaFiscal>",
                            "<ns1:Itens><ns1:Item><ns1:Sequencia>255</ns1:Sequencia>"})
        EXPECT_NE(t.last.body.find(tag), std::string::npos) << tag << "\n" << t.last.body;
    EXPECT_EQ(validateBody(t.last.body, CONTRACTS_XSD_DIR, "trip-viagem-faturada"), "");
}

TEST_F(TripMonitoring, DatasetKeepsItsSchemaAndRowsForTheCaller)
{
    // An answer in the form of a .NET DataSet: an inline schema followed by a diffgram with the
    // rows. The generated type has a member for the schema and none for the diffgram.
    const std::string dataset =
        "<ReturnID>0</ReturnID><ReturnDescription>Programação incluída</ReturnDescription><ReturnDataset>"
        "<xs:schema id=\"NewDataSet\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"NewDataSet\"/>"
        "</xs:schema><diffgr:diffgram xmlns:diffgr=\"urn:schemas-microsoft-com:xml-diffgram-v1\"><NewDataSet "
        "xmlns=\"\"><Table><NRPROGRAMACAO>77</NRPROGRAMACAO></Table></NewDataSet></diffgr:diffgram></ReturnDataset>";
    Canned t(soapAnswer("sgrAdicionarProgramacao", dataset));
    Ravex::programacao programacao;
    std::unique_ptr<Ravex::sgrAdicionarProgramacaoResult> result =
        SiviraFullWebServiceSoapProxy(t).sgrAdicionarProgramacao("u", "s", "12345678000190", 3, &programacao);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->ReturnDescription(), "Programação incluída");
    ASSERT_NE(result->ReturnDataset(), nullptr);
    // A reference into the result, so it may be used until the reset further down and not after
    // it.
    const Ravex::ReturnDataset& ds = *result->ReturnDataset();
    // The diffgram alone counts as unknown; the schema was read into its member and must not turn
    // up here a second time.
    ASSERT_EQ(ds.unknownElements().size(), 1u);
    EXPECT_NE(ds.unknownElements()[0].find("<NRPROGRAMACAO>77</NRPROGRAMACAO>"), std::string::npos)
        << ds.unknownElements()[0];
    // The element is kept with its prefix declaration, without which the stored text could not be
    // parsed by itself.
    EXPECT_NE(ds.unknownElements()[0].find("xmlns:diffgr=\"urn:schemas-microsoft-com:xml-diffgram-v1\""),
              std::string::npos);
    // The wire stays as the contract has it: the rows are not written back.
    const std::string written = soap::writeObject(ds);
    // This name comes from the schema, which is written back; the absence of the diffgram is
    // checked next.
    EXPECT_NE(written.find("NewDataSet"), std::string::npos) << written;
    EXPECT_EQ(written.find("diffgram"), std::string::npos) << written;
    // Another holder keeps the schema document alive after the result goes.
    soap::XmlDocument held = ds.schema();
    EXPECT_EQ(held.useCount(), 2);
    // Destroying the result gives up its share and the count drops to 1. The document must still
    // be readable through the copy, which the search for the schema's element proves.
    result.reset();
    EXPECT_EQ(held.useCount(), 1);
    EXPECT_NE(held.xml().find("<xs:element name=\"NewDataSet\"/>"), std::string::npos) << held.xml();

    // The edit answer holds the second ReturnDataset class, read alike.
    Canned edit(soapAnswer("sgrEditarProgramacao", dataset));
    const auto edited = SiviraFullWebServiceSoapProxy(edit).sgrEditarProgramacao("u", "s", "1", 3, &programacao);
    ASSERT_NE(edited->ReturnDataset(), nullptr);
    // Checks the class actually created. Both classes use one XML name, so a lookup by name alone
    // could have picked the first.
    EXPECT_EQ(&edited->ReturnDataset()->classInfo(), &Ravex::ReturnDataset2_info);
    EXPECT_FALSE(edited->ReturnDataset()->schema().isNull());
    EXPECT_EQ(edited->ReturnDataset()->unknownElements().size(), 1u);
}

TEST_F(TripMonitoring, SoapAndPostBindingsReadTheSameAnomalies)
{
    Canned soapT(soapAnswer("RetornarAnomalias", anomalies));
    // The HTTP answer has the list as its root element, with no envelope and no Response or Result
    // around it, while the entries inside are identical.
    Canned postT("<?xml version=\"1.0\" encoding=\"utf-8\"?><ArrayOfAnomalia xmlns=\"" + tripNs + "\">" + anomalies
                 + "</ArrayOfAnomalia>");
    const soap::OwnedList<Ravex::Anomalia> bySoap =
        SiviraFullWebServiceSoapProxy(soapT).RetornarAnomalias("u", "s", "12345678000190", true, false, 24);
    // The same arguments as in the SOAP call, given as the text that the form will carry.
    const soap::OwnedList<Ravex::Anomalia> byPost =
        SiviraFullWebServiceHttpPostProxy(postT).RetornarAnomalias("u", "s", "12345678000190", "true", "false", "24");
    ASSERT_EQ(bySoap.size(), 2u);
    ASSERT_EQ(byPost.size(), 2u);
    // Writing both objects out and comparing the texts covers all their fields, nested items
    // included, without naming each one. The sizes were asserted first so that the indexes are
    // valid.
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(soap::writeObject(*bySoap[i]), soap::writeObject(*byPost[i]));
    EXPECT_EQ(byPost[0]->Motivo(), "Avaria");
    EXPECT_TRUE(byPost[0]->DevolucaoContabil());
    ASSERT_EQ(byPost[0]->ItensDevolvidos().size(), 1u);
    EXPECT_EQ(byPost[0]->ItensDevolvidos()[0]->QtdeDevolvida()->DecimalString(), "2.5");
    // A nil element is read as a null pointer, which keeps "no weight given" apart from a weight
    // of zero.
    EXPECT_EQ(byPost[0]->ItensDevolvidos()[0]->PesoBrutoDevolvido(), nullptr);
    EXPECT_EQ(byPost[1]->IdViagem(), 71);
    // The SOAP request carries typed values, the POST one text fields to the operation's address.
    EXPECT_NE(soapT.last.body.find("<ns1:viagemFechadas>true</ns1:viagemFechadas>"), std::string::npos);
    // The operation is addressed by path, and the checks after it confirm that no action header is
    // sent.
    EXPECT_EQ(postT.last.path, "/RetornarAnomalias");
    EXPECT_FALSE(postT.last.soapActionHeader);
    EXPECT_EQ(postT.last.contentType, "application/x-www-form-urlencoded; charset=utf-8");
    // Fields follow the order of the operation's parameters, and their names are the contract's
    // own, mixed case included.
    EXPECT_EQ(postT.last.body,
              "Login=u&Senha=s&CNPJEmissor=12345678000190&viagemFechadas=true&viagensCanceladas=false&periodoHoras=24");
}

TEST_F(TripMonitoring, PostFieldsAreEncodedAsUtf8FormText)
{
    Canned t("<StatusVeiculo xmlns=\"" + tripNs
             + "\"><Placa>ABC 1D23</Placa><Status>Em viagem</Status><CodigoStatus>3</CodigoStatus></StatusVeiculo>");
    // The arguments hold each kind of character that needs care: letters outside ASCII, the
    // separators & and =, the plus, the percent sign and a space.
    const auto status = SiviraFullWebServiceHttpPostProxy(t).RetornarStatusVeiculo("operação", "a&b=c+d%", "ABC 1D23");
    // Letters outside ASCII are encoded byte by byte, so ç becomes %C3%A7. A space becomes a plus,
    // hence a real plus has to be written as %2B, or the server would read it as a space.
    EXPECT_EQ(t.last.body, "Login=opera%C3%A7%C3%A3o&Senha=a%26b%3Dc%2Bd%25&Placa=ABC+1D23");
    ASSERT_NE(status, nullptr);
    // Over HTTP the answer's root element is read into the element class, as the result types
    // checked above lay down.
    EXPECT_EQ(&status->classInfo(), &Ravex::StatusVeiculo_Element_info);
    EXPECT_EQ(status->Status(), "Em viagem");
    EXPECT_EQ(status->CodigoStatus(), 3);

    // An empty answer body must be accepted here, as the operation has no result to read; trying
    // to parse it as XML would fail.
    Canned log("");
    SiviraFullWebServiceHttpPostProxy(log).GravarLog("u", "s", "texto", "arquivo.log"); // a procedure
    EXPECT_EQ(log.last.path, "/GravarLog");

    // A server error with an HTML body has to surface as a soap::Error and not as an empty or
    // half-read result.
    Canned refused("<html>erro</html>", 500);
    EXPECT_THROW(SiviraFullWebServiceHttpPostProxy(refused).Autenticar("u", "s"), soap::Error);
}

TEST_F(TripMonitoring, GetBindingSendsNothing)
{
    // The prepared answer is a usable one, so a request that did go out would succeed and the
    // expected throw would be missing.
    Canned t("<Retorno xmlns=\"" + tripNs + "\"><Id>1</Id></Retorno>");
    SiviraFullWebServiceHttpGetProxy proxy(t);
    EXPECT_THROW(proxy.Autenticar("u", marker), soap::Error);
    EXPECT_THROW(proxy.RetornarStatusVeiculo("u", marker, "ABC1D23"), soap::Error);
    // The count of calls shows that the refusal comes before the transport is reached, not after
    // an exchange.
    EXPECT_EQ(t.calls, 0);
}

TEST_F(TripMonitoring, ServicePasswordStaysOutOfMessagesAndDumps)
{
    // Console output is captured from here on, so that text printed by the calls below is searched
    // together with the messages.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::vector<std::string> texts;
    // Runs a call and keeps its error text. A call that does not throw adds nothing, which the
    // count of three messages checked below would reveal.
    auto failure = [&](auto&& call) {
        try {
            call();
        } catch (const std::exception& e) {
            texts.emplace_back(e.what());
        }
    };
    Canned get("");
    // The marker is passed as user and as password, so a leak of either one is found.
    failure([&] { SiviraFullWebServiceHttpGetProxy(get).Autenticar(marker, marker); });
    // The server's answer repeats the marker as well: an error message that quoted the answer body
    // would be caught even though it never touched the arguments.
    Canned post("<erro>" + marker + "</erro>", 500);
    failure([&] { SiviraFullWebServiceHttpPostProxy(post).Autenticar(marker, marker); });
    Canned soapFailure("<html>" + marker + "</html>", 500);
    failure([&] { SiviraFullWebServiceSoapProxy(soapFailure).Autenticar(marker, marker); });
    ASSERT_EQ(texts.size(), 3u);
    // Dumps mask the login of every operation.
    const soap::InterfaceRegistration& r = *InvRegistry().find("SiviraFullWebServiceSoap");
    // Goes through all operations of the interface, so one whose login parameters are not marked
    // as secret fails here by name.
    for (int i = 0; i < r.info->operationCount; ++i) {
        const std::string op = r.info->operations[i].name;
        const contracts::SampleRequest s = contracts::sampleRequest("SiviraFullWebServiceSoap", op);
        EXPECT_NE(s.message.find("<ns1:Senha>****</ns1:Senha>"), std::string::npos) << s.message;
        EXPECT_NE(s.message.find("<ns1:Login>****</ns1:Login>"), std::string::npos) << op;
    }
    Ravex::Viagem viagem;
    soap::WriteOptions dump;
    // Masking is an option of the writer. The real request must carry the login, which is why a
    // dump has to ask for it.
    dump.maskSecrets = true;
    // The operation is looked up in the registered table because writeRequest works from its
    // description.
    const soap::OperationInfo* importar = nullptr;
    for (int i = 0; i < r.info->operationCount; ++i)
        if (std::string(r.info->operations[i].name) == "ImportarViagem")
            importar = &r.info->operations[i];
    // A named string, since the arguments are passed by address and must stay alive during the
    // call. One address serves for both login parameters.
    const std::string login = marker;
    // The trip is passed as a pointer to its TRemotable base, so the cast has to happen here,
    // where the concrete type is still known.
    texts.push_back(
        soap::writeRequest(r, *importar, {&login, &login, static_cast<const soap::TRemotable*>(&viagem)}, {}, dump));
    std::ostringstream lines;
    contracts::writeRegistrationLines(lines);
    texts.push_back(lines.str());
    // Fetched last, after everything that could print has run. Fetching also ends the capture, so
    // the failure messages of the loop below reach the console again.
    texts.push_back(testing::internal::GetCapturedStdout());
    texts.push_back(testing::internal::GetCapturedStderr());
    for (const std::string& text : texts)
        EXPECT_EQ(text.find(marker), std::string::npos) << text;
}

// Over HTTPS to a local server: the POST goes to the operation's address, with no SOAP action.
TEST_F(TripMonitoring, PostBindingOverHttps)
{
    // One test authority issues the server's certificate and is given to the client as its trusted
    // root; without that the TLS handshake would be refused.
    testsupport::TestPki pki;
    const testsupport::CertificadoServidor cert = pki.emitirServidor(false, "monitoramento");
    testsupport::OpcoesFake o;
    o.caClientes = pki.caPem();
    o.certServidor = cert.certPem;
    o.chaveServidor = cert.chavePem;
    // The client presents no certificate in this test, so the server must not ask for one.
    o.exigirCertificadoCliente = false;
    testsupport::FakeAuthority fake(o);
    // Queues a single answer. The step is built with the helper for HTTP errors, but with status
    // 200, which makes it an ordinary answer with a body of the test's choosing.
    fake.roteiro(
        {testsupport::PassoRoteiro::erroHttp(200,
                                             "<Retorno xmlns=\"" + tripNs
                                                 + "\"><Id>5</Id><Mensagem>Autenticado</Mensagem></Retorno>")});
    // The address ends at the service; the binding itself adds the operation to it.
    soap::HttpsTransport transport({fake.base() + "/SiviraFullWebService.asmx", 5000, pki.caPem()});
    const auto r = SiviraFullWebServiceHttpPostProxy(transport).Autenticar("usuario", "s3nha");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Id(), 5);
    EXPECT_EQ(r->Mensagem(), "Autenticado");
    const auto requests = fake.requisicoes();
    // Exactly one request: no probing beforehand and no repeat. It also makes the indexing below
    // valid.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].metodo, "POST");
    EXPECT_EQ(requests[0].caminho, "/SiviraFullWebService.asmx/Autenticar");
    // The server side reports the media type without its charset parameter, whereas the prepared
    // transport above sees the whole header value.
    EXPECT_EQ(requests[0].contentType, "application/x-www-form-urlencoded");
    // Tells a missing action from one sent as an empty pair of quotes, which the empty text alone
    // would leave open.
    EXPECT_FALSE(requests[0].soapActionComAspas);
    EXPECT_EQ(requests[0].soapAction, "");
    EXPECT_EQ(requests[0].corpo, "Login=usuario&Senha=s3nha");
}

} // namespace
