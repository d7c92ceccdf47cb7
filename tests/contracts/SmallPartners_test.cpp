// The eight small partner contracts: their registrations as the registries record them, their
// requests against hand-written goldens and the generated schemas, and their answers (SOAP-encoded
// arrays, multi-references, var and out parameters) read into objects the caller owns.
#include <algorithm>
#include <map>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "ContractFixture.h"
#include "contracts/gen/ATMWebSvrPortType.h"
#include "contracts/gen/ActionWebService.h"
#include "contracts/gen/CopiaCTF.h"
#include "contracts/gen/ISDM.h"
#include "contracts/gen/ISDMCep.h"
#include "contracts/gen/InvoiceCareServicesSoap.h"
#include "contracts/gen/LeitorCarnesWS.h"
#include "contracts/gen/PamCard.h"
#include "contracts/gen/U_SDM.h"
#include "contracts/gen/WSTransacional.h"
#include "contracts/gen/WsCopiaSoap.h"
#include "contracts/model/RegistryDump.h"
#include "platform/soap/InvRegistry.h"
#include "platform/soap/RemClassRegistry.h"
#include "platform/soap/SoapMessage.h"
#include "support/FakeAuthority.h"
#include "support/TestPki.h"

namespace {

using namespace contractstest;
using soap::InvRegistry;
using soap::RemClassRegistry;

// A transport that sends nothing: exchange keeps the request and hands back the text given at
// construction, so a test can feed a proxy an answer and then look at what the proxy wrote. A
// second exchange overwrites last, so the checks on a request come before the next call over the
// same object.
class Canned : public soap::ISoapTransport {
public:
    explicit Canned(std::string answer) : m_answer(std::move(answer)) {}
    soap::SoapResponse exchange(const soap::SoapRequest& request) override
    {
        // Copied, because the request is only a reference into the caller and the tests read it
        // after the proxy call has returned.
        last = request;
        return {200, m_answer};
    }
    soap::SoapRequest last;

private:
    std::string m_answer;
};

// A well-formed envelope whose body holds only an unrelated element. Tests that look at the
// outgoing request alone use it; they catch nothing, so a proxy call must get through such an
// answer without throwing.
const char* const noResult = "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                             "<SOAP-ENV:Body><x/></SOAP-ENV:Body></SOAP-ENV:Envelope>";

// Names are relative to GOLDEN_DIR. The files serve both as expected requests and, for the
// multi-reference and AS_GetRecords tests, as canned answers.
std::string golden(const std::string& name) { return readFile(std::string(GOLDEN_DIR) + "/" + name); }

// An rpc/encoded answer around a response element's content.
std::string rpcAnswer(const std::string& response, const std::string& nameSpace, const std::string& inner,
                      const std::string& after = {})
{
    // The prefixes SOAP-ENC, xsd, xsi and a are declared on the envelope, so inner and after may
    // use them freely; another prefix must be declared in the text passed in. after lands behind
    // the response element but still inside the Body, which is where elements reached by href
    // stand. Nothing is escaped, so the arguments must already be XML.
    return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:a=\"urn:ActionWebService\"><SOAP-ENV:Body>"
           "<NS1:"
        + response + " xmlns:NS1=\"" + nameSpace + "\">" + inner + "</NS1:" + response + ">" + after
        + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// The filter for the type count below. The same eight names head the rows of
// EachUnitMakesItsRegistrationCalls.
const char* const smallUnits[] = {"WS_PamCard",
                                  "U_WSIntegracaoCTF",
                                  "InvoiceCareServices1",
                                  "U_RoterizacaoVisilogWS",
                                  "WSIntegracaoSafeTrace",
                                  "U_AverbacaoSeguroATM",
                                  "WS_CEP",
                                  "WS_MDE"};

// The tests here read the process-wide registries and do not change them, so they can run in any
// order once the registrations have been made.
class SmallPartners : public testing::Test {
protected:
    // Runs once before the first test of the suite. Several tests dereference the result of
    // InvRegistry().find directly and rely on the registrations being there.
    static void SetUpTestSuite() { registerAll(); }
};

// Counts the recorded registration calls by unit, then holds each partner's count, owning unit and
// number of operations against one table.
TEST_F(SmallPartners, EachUnitMakesItsRegistrationCalls)
{
    std::map<std::string, int> calls;
    // The record covers every unit that registered, so units outside the table are counted too but
    // never compared.
    for (const soap::RegistrationCall& c : soap::registrationCalls())
        ++calls[c.unit];
    // calls is the number of registry calls a unit makes, which is independent of its operations:
    // WS_PamCard needs ten calls for one operation, U_AverbacaoSeguroATM two for seven.
    const struct {
        const char* unit;
        const char* iface;
        int calls;
        int operations;
    } rows[] = {
        {"WS_PamCard", "WSTransacional", 10, 1},
        {"U_WSIntegracaoCTF", "WsCopiaSoap", 8, 2},
        {"InvoiceCareServices1", "InvoiceCareServicesSoap", 5, 2},
        {"U_RoterizacaoVisilogWS", "VisiLog_Rotas_PRO_WSSoap", 3, 3},
        {"WSIntegracaoSafeTrace", "LeitorCarnesWS", 3, 1},
        {"U_AverbacaoSeguroATM", "ATMWebSvrPortType", 2, 7},
        {"WS_CEP", "ISDMCep", 4, 9},
        {"WS_MDE", "ISDM", 4, 9},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.iface);
        // A unit that registered nothing is inserted by operator[] with 0, so it shows up as a
        // wrong count and not as an exception.
        EXPECT_EQ(calls[row.unit], row.calls);
        const soap::InterfaceRegistration* r = InvRegistry().find(row.iface);
        // ASSERT, because the next lines dereference r. It leaves the whole test, so the rows
        // after a missing interface are not checked.
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->unit, row.unit);
        EXPECT_EQ(r->info->operationCount, row.operations);
    }
}

// A type is counted when it is a class, at least one of the partner units registered it, and it is
// not a wrapper whose name ends in _Element.
TEST_F(SmallPartners, SevenDataTypesWithTwentyNineElements)
{
    int types = 0, elements = 0;
    for (const soap::TypeRegistration* t : RemClassRegistry().types()) {
        // This has to come before the cast below, which reads memberCount and makes sense only for
        // class types.
        if (t->type->typeKind != soap::TypeKind::Class)
            continue;
        // A type carries the list of units that registered it. One match is enough, and a type
        // shared by two partner units still counts once.
        const bool small = std::any_of(t->units.begin(), t->units.end(), [](const std::string& u) {
            return std::find(std::begin(smallUnits), std::end(smallUnits), u) != std::end(smallUnits);
        });
        const std::string name = t->type->name;
        // The suffix has 8 characters. The size test comes first because size() - 8 would wrap
        // around for a shorter name and make compare throw. SoapLogin_Element has 17 characters,
        // so it is compared from position 9 and skipped.
        if (!small || (name.size() > 8 && name.compare(name.size() - 8, 8, "_Element") == 0))
            continue;
        ++types;
        // memberCount is the number of elements the class itself declares in its info, added up
        // over the types that were kept.
        elements += reinterpret_cast<const soap::ClassInfo*>(t->type)->memberCount;
    }
    EXPECT_EQ(types, 7);
    EXPECT_EQ(elements, 29);
}

// Checks what decides the envelope of each contract. One operation stands for each interface in
// the action check.
TEST_F(SmallPartners, NamespacesEncodingsStylesAndActions)
{
    const struct {
        const char* iface;
        const char* nameSpace;
        const char* encoding;
        bool document;
        const char* operation;
        const char* action;
    } rows[] = {
        {"WSTransacional", "urn:kavro:unset:freight-payment", "", true, "execute", ""},
        {"WsCopiaSoap", "http://tempuri.org/", "utf-8", true, "RecuperarCopia", "http://tempuri.org/RecuperarCopia"},
        {"InvoiceCareServicesSoap", "http://tempuri.org/", "utf-8", true, "ObterDadosNFe",
         "http://tempuri.org/ObterDadosNFe"},
        {"VisiLog_Rotas_PRO_WSSoap", "http://tempuri.org/", "utf-8", true, "getRotasPer",
         "http://tempuri.org/getRotasPer"},
        {"LeitorCarnesWS", "urn:kavro:unset:traceability", "UTF-8", true, "xml", ""},
        {"ATMWebSvrPortType", "urn:ATMWebSvr", "ISO-8859-1", false, "averbaCTe", "urn:ATMWebSvr#averbaCTe"},
        {"ISDMCep", "urn:U_SDM-ISDMCep", "utf-8", false, "ConsultaCep", "urn:U_SDM-ISDMCep#ConsultaCep"},
        {"ISDM", "urn:U_SDM-ISDM", "utf-8", false, "ConsultaNotasDestinadas", "urn:U_SDM-ISDM#ConsultaNotasDestinadas"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.iface);
        const soap::InterfaceRegistration& r = *InvRegistry().find(row.iface);
        EXPECT_EQ(r.nameSpace, row.nameSpace);
        EXPECT_EQ(r.encoding, row.encoding);
        EXPECT_EQ(r.document, row.document);
        // An empty action is still a registered one, so this holds for the two rows with "" as
        // well.
        EXPECT_TRUE(r.actionRegistered);
        EXPECT_EQ(r.soapAction(row.operation), row.action);
        // Both sides are booleans: methods must be empty for every row but WSTransacional. The
        // std::string makes the comparison one of text, not of pointers.
        EXPECT_EQ(r.methods.empty(), std::string(row.iface) != "WSTransacional"); // operation info: one unit
    }
}

// Compares the order in which interfaces were registered with one fixed list, while allowing that
// some of the list are not registered in this program.
TEST_F(SmallPartners, InterfacesStandInTheLoadOrder)
{
    // Holds more than the eight partners, such as ICargas and INFe, because the position of a
    // partner is only meaningful among its neighbours.
    const std::vector<std::string> all = {"ISDMCep",
                                          "SiviraFullWebServiceSoap",
                                          "SiviraFullWebServiceHttpGet",
                                          "SiviraFullWebServiceHttpPost",
                                          "LeitorCarnesWS",
                                          "ICargas",
                                          "INFe",
                                          "ICTe",
                                          "IMDFe",
                                          "InvoiceCareServicesSoap",
                                          "ISDM",
                                          "VisiLog_Rotas_PRO_WSSoap",
                                          "ISMP",
                                          "WSTransacional",
                                          "ATMWebSvrPortType",
                                          "WsCopiaSoap"};
    std::vector<std::string> production;
    // rfind with position 0 can match only at the start, so this drops the interfaces of units
    // whose names begin with Test.
    for (const soap::InterfaceRegistration* r : InvRegistry().interfaces())
        if (r->unit.rfind("Test", 0) != 0)
            production.emplace_back(r->info->name);
    // Every contract registered so far, in the order of the whole set.
    std::vector<std::string> expected;
    // Walks the full list and keeps what is registered. With ISDMCep and ISDM registered, expected
    // is ISDMCep, ISDM; if they were registered the other way round, expected stays the same and
    // the comparison fails. A production interface unknown to the list fails too, since it appears
    // on one side only.
    for (const std::string& name : all)
        if (std::find(production.begin(), production.end(), name) != production.end())
            expected.push_back(name);
    EXPECT_EQ(production, expected);
    // Without this lower bound two empty lists would compare equal and the test would pass with
    // nothing registered.
    EXPECT_GE(production.size(), 8u);
}

// WSTransacional is the one partner with operation information, so its details are checked here:
// the marks on the argument and on the result, and the name of the array items.
TEST_F(SmallPartners, FreightPaymentCardOperationInformation)
{
    const soap::InterfaceRegistration& r = *InvRegistry().find("WSTransacional");
    // Guards the dereference of method("execute") on the next line.
    ASSERT_EQ(r.methods.size(), 1u);
    const soap::MethodRegistration& m = *r.method("execute");
    EXPECT_EQ(m.returnName, "return");
    // Marks are bit flags joined with |. The method-level entry has both optional and unqualified,
    // while the parameter-level entry for return, checked below, has unqualified alone.
    EXPECT_EQ(m.returnMarks, soap::mark::optional | soap::mark::unqualified);
    const soap::ParamRegistration* arg0 = m.param("arg0");
    ASSERT_NE(arg0, nullptr);
    EXPECT_EQ(arg0->marks, soap::mark::unqualified);
    EXPECT_EQ(arg0->nameSpace, "");
    // The result is also registered under its name among the parameters; that entry is the one
    // that holds the array item name.
    const soap::ParamRegistration* ret = m.param("return");
    ASSERT_NE(ret, nullptr);
    EXPECT_EQ(ret->marks, soap::mark::unqualified);
    EXPECT_EQ(ret->arrayItemName, "fields");
    // The same item name is registered for the fields member of the request class, so items are
    // called fields in the request and in the answer.
    EXPECT_EQ(RemClassRegistry().itemName(partners::PamCard::requestTO_info, "fields"), "fields");
}

// Checks the SOAP header of the copy service and a few types that are reached only through the
// type registry.
TEST_F(SmallPartners, CopyServiceHeaderAndTypes)
{
    const soap::InterfaceRegistration& r = *InvRegistry().find("WsCopiaSoap");
    ASSERT_EQ(r.headers.size(), 1u);
    // Compared by address: the header must point to this very class info, not to one with the same
    // contents.
    EXPECT_EQ(r.headers[0].headerClass, &partners::CopiaCTF::SoapLogin_Element_info);
    EXPECT_EQ(r.headers[0].name, "SoapLogin");
    EXPECT_EQ(r.headers[0].nameSpace, "http://tempuri.org/");
    EXPECT_EQ(r.headers[0].direction, soap::HeaderDirection::hmtAll);
    EXPECT_FALSE(r.headers[0].required);
    // Inheritance is recorded as a pointer from a class info to that of its parent, so this too is
    // a comparison of addresses.
    EXPECT_EQ(partners::CopiaCTF::ParametrosCopia_info.base, &partners::CopiaCTF::VO_info);
    // The lookup goes by the type info, and the name found is the one used in XML: the class
    // SoapLogin_Element stands there as SoapLogin.
    const soap::TypeRegistration* login = RemClassRegistry().find(partners::CopiaCTF::SoapLogin_Element_info.head);
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->xmlName, "SoapLogin");
    // These two results are registered by name as scalars, although the names could suggest
    // classes.
    for (const char* text : {"ObterDadosNFeResult", "ObterListagemNFeResult"}) {
        const soap::TypeInfo* t = RemClassRegistry().find("http://tempuri.org/", text);
        ASSERT_NE(t, nullptr) << text;
        EXPECT_EQ(t->typeKind, soap::TypeKind::Scalar);
    }
    // The array types are registered under the namespaces of their data types,
    // urn:ActionWebService and urn:U_SDM, and not under those of the services that return them.
    for (const auto& [ns, name] :
         {std::pair{"urn:ActionWebService", "CepStructArray"}, {"urn:U_SDM", "NFeStructArray"}})
        EXPECT_NE(RemClassRegistry().find(ns, name), nullptr) << name;
}

// Parameters are matched by position, so these checks hold their names, order and passing modes.
TEST_F(SmallPartners, OperationsAndParametersInOrder)
{
    // Collects name and mode of an operation's parameters in declared order. An unknown operation
    // gives an empty list, which the size checks below would catch. The search does not stop at
    // the first match, so operations sharing a name would have their parameters appended.
    auto params = [](const char* iface, const char* op) {
        std::vector<std::pair<std::string, soap::PassMode>> out;
        const soap::InterfaceInfo& info = *InvRegistry().find(iface)->info;
        for (int i = 0; i < info.operationCount; ++i)
            if (std::string(info.operations[i].name) == op)
                for (int k = 0; k < info.operations[i].paramCount; ++k)
                    out.emplace_back(info.operations[i].params[k].name, info.operations[i].params[k].mode);
        return out;
    };
    const auto atm = params("ATMWebSvrPortType", "averbaATM");
    // ASSERT, since the checks below index up to 48, the last of the 49.
    ASSERT_EQ(atm.size(), 49u);
    EXPECT_EQ(atm[0].first, "usuario");
    EXPECT_EQ(atm[1].first, "senha");
    // A sample from the middle: a parameter lost or added before it would shift the name to index
    // 32 or 34, even if a second slip kept the total at 49.
    EXPECT_EQ(atm[33].first, "ValorContainner");
    EXPECT_EQ(atm[48].first, "TipoDeViagem");
    EXPECT_EQ(params("ATMWebSvrPortType", "AddBackMail").size(), 10u);
    using soap::PassMode;
    // Both interfaces start with the same seven generic operations and add two of their own, which
    // makes the nine counted in the first test.
    for (const char* iface : {"ISDMCep", "ISDM"}) {
        SCOPED_TRACE(iface);
        const soap::InterfaceInfo& info = *InvRegistry().find(iface)->info;
        const char* const generic[] = {"AS_ApplyUpdates", "AS_GetRecords", "AS_DataRequest", "AS_GetProviderNames",
                                       "AS_GetParams",    "AS_RowRequest", "AS_Execute"};
        for (int i = 0; i < 7; ++i)
            EXPECT_STREQ(info.operations[i].name, generic[i]);
        EXPECT_FALSE(info.operations[6].hasResult); // AS_Execute is a procedure
        // A Value parameter goes out, an Out one only comes back, and a Var one travels both ways.
        // DataProviderCallsGiveBackVarAndOutParameters shows the same three on the wire.
        const std::vector<std::pair<std::string, PassMode>> records = {{"ProviderName", PassMode::Value},
                                                                       {"Count", PassMode::Value},
                                                                       {"Options", PassMode::Value},
                                                                       {"CommandText", PassMode::Value},
                                                                       {"Params", PassMode::Var},
                                                                       {"OwnerData", PassMode::Var},
                                                                       {"RecsOut", PassMode::Out}};
        EXPECT_EQ(params(iface, "AS_GetRecords"), records);
        EXPECT_EQ(params(iface, "AS_ApplyUpdates").back(), std::make_pair(std::string("ErrorCount"), PassMode::Out));
    }
    const soap::InterfaceInfo& mde = *InvRegistry().find("ISDM")->info;
    // Index 7 is the first operation after the generic ones, which take 0 to 6.
    EXPECT_EQ(mde.operations[7].resultKind, soap::Kind::UnsignedByte); // XmlArmazenado
}

// Each block makes one call over its own transport. Both the sent body and the golden pass through
// c14n before they are compared, and the two document-style calls are also checked against a
// schema, where an empty result means no complaint.
TEST_F(SmallPartners, RequestsMatchTheirGoldensAndTheSchemas)
{
    {
        SCOPED_TRACE("execute");
        Canned t(noResult);
        partners::PamCard::requestTO request;
        request.Setcontext("viagem.abertura");
        soap::OwnedList<partners::PamCard::fieldTO> fields;
        // The first pair fixes the element type for the second, which can then be written with
        // bare braces. The accented name puts a non-ASCII character into the request.
        for (const auto& [key, value] :
             {std::pair{"viagem.cartao.numero", "4321"}, {"viagem.favorecido.nome", "José"}}) {
            auto f = std::make_unique<partners::PamCard::fieldTO>();
            f->Setkey(key);
            f->Setvalue(value);
            fields.add(std::move(f));
        }
        // The list gives up its items here, and the request owns them from now on; fields must not
        // be used afterwards.
        request.Setfields(std::move(fields));
        contracts::WS_PamCard::WSTransacionalProxy(t).execute(&request);
        EXPECT_EQ(c14n(t.last.body, "out-partners-execute.xml"), c14n(golden("partners-execute.xml"), "pe.xml"));
        EXPECT_EQ(validateBody(t.last.body, CONTRACTS_XSD_DIR, "partners-execute"), "");
        EXPECT_EQ(t.last.soapAction, "");
        EXPECT_EQ(t.last.contentType, "text/xml; charset=utf-8");
    }
    {
        SCOPED_TRACE("RecuperarCopia");
        Canned t(noResult);
        // The proxy has a name here because the header must be set on its invoker before the
        // operation is called on the same proxy.
        contracts::U_WSIntegracaoCTF::WsCopiaSoapProxy proxy(t);
        partners::CopiaCTF::SoapLogin_Element login;
        login.Setlogin("ctf.integracao");
        // The invoker gets the address of login, so login is declared outside the call and stays
        // alive until the request has been written.
        proxy.invoker().setRequestHeaders({&login});
        // Left without values, so the golden also fixes how unset members of this class are
        // written.
        partners::CopiaCTF::ParametrosCopia parametros;
        proxy.RecuperarCopia(&parametros);
        EXPECT_EQ(c14n(t.last.body, "out-partners-copy.xml"), c14n(golden("partners-copy.xml"), "pc.xml"));
        EXPECT_EQ(validateBody(t.last.body, CONTRACTS_XSD_DIR, "partners-copy"), "");
    }
    {
        SCOPED_TRACE("ConsultaEndereco");
        Canned t(noResult);
        // An rpc-style call with accented texts, an integer between strings and an empty last
        // argument.
        contracts::WS_CEP::ISDMCepProxy(t).ConsultaEndereco("hash-de-acesso", "Rua da Consolação", "Centro",
                                                            "São Paulo", "SP", 20, "");
        EXPECT_EQ(c14n(t.last.body, "out-partners-endereco.xml"),
                  c14n(golden("partners-consulta-endereco.xml"), "pce.xml"));
        EXPECT_EQ(t.last.soapAction, "urn:U_SDM-ISDMCep#ConsultaEndereco");
    }
}

// An unset list must leave no trace, neither an empty element nor a nil one.
TEST_F(SmallPartners, UnsetFieldsWriteNoFieldsElement)
{
    Canned t(noResult);
    partners::PamCard::requestTO request;
    request.Setcontext("consulta");
    contracts::WS_PamCard::WSTransacionalProxy(t).execute(&request);
    // Searches the bare word, so an opening, closing or self-closing tag would be found alike. The
    // context text must therefore not contain it.
    EXPECT_EQ(t.last.body.find("fields"), std::string::npos) << t.last.body;
    // The literal has no prefixes or attributes, which matches the unqualified mark registered for
    // arg0.
    EXPECT_NE(t.last.body.find("<arg0><context>consulta</context></arg0>"), std::string::npos) << t.last.body;
}

// The registered ISO-8859-1 must show in three places that have to agree: the content type, the
// XML declaration and the bytes of the text.
TEST_F(SmallPartners, EndorsementTravelsInLatin1)
{
    Canned t(noResult);
    contracts::U_AverbacaoSeguroATM::ATMWebSvrPortTypeProxy(t).averbaCTe("operação", "s", "123", "<CTe/>");
    EXPECT_EQ(t.last.soapAction, "urn:ATMWebSvr#averbaCTe");
    EXPECT_EQ(t.last.contentType, "text/xml; charset=ISO-8859-1");
    // Only position 0 will do, because an XML declaration is valid only at the very start of a
    // document.
    EXPECT_EQ(t.last.body.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u);
    // ç is the single byte E7 in Latin-1 and ã is E3, where UTF-8 needs two bytes each. The last
    // escape ends before o because o is not a hex digit; a letter from a to f there would be taken
    // into it.
    EXPECT_NE(t.last.body.find("<usuario xsi:type=\"xsd:string\">opera\xE7\xE3o</usuario>"), std::string::npos);
    EXPECT_EQ(t.last.body.find("\xC3\xA7"), std::string::npos); // no UTF-8 "ç" left
}

// The traceability call goes over HTTPS with the quoted empty action.
TEST_F(SmallPartners, TraceabilityCallCarriesTheEmptyAction)
{
    // The test authority signs the server's certificate, and its own certificate goes to the
    // transport below, so that the TLS connection can be verified.
    testsupport::TestPki pki;
    const testsupport::CertificadoServidor cert = pki.emitirServidor(false, "rastreabilidade");
    testsupport::OpcoesFake o;
    o.caClientes = pki.caPem();
    o.certServidor = cert.certPem;
    o.chaveServidor = cert.chavePem;
    // The transport below is given no client certificate, so the server must not demand one.
    o.exigirCertificadoCliente = false;
    testsupport::FakeAuthority fake(o);
    // erroHttp takes any status; with 200 the scripted step is an ordinary successful answer with
    // this body.
    fake.roteiro({testsupport::PassoRoteiro::erroHttp(
        200,
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
        "<xmlResponse xmlns=\"urn:kavro:unset:traceability\"><xmlResult>OK 12</xmlResult></xmlResponse>"
        "</SOAP-ENV:Body></SOAP-ENV:Envelope>")});
    // Built after the fake server, because the address comes from fake.base().
    soap::HttpsTransport transport({fake.base() + "/leitor", 5000, pki.caPem()});
    EXPECT_EQ(contracts::WSIntegracaoSafeTrace::LeitorCarnesWSProxy(transport).xml("<lote/>", "10",
                                                                                   "segredo-SafeTrace"),
              "OK 12");
    const auto requests = fake.requisicoes();
    // Exactly one request: the call is not repeated. It also guards the indexes below.
    ASSERT_EQ(requests.size(), 1u);
    // The quotes and the value are checked apart, because the value alone is empty and says
    // nothing about how the header was written.
    EXPECT_TRUE(requests[0].soapActionComAspas);
    EXPECT_EQ(requests[0].soapAction, "");
    // The declaration must repeat the registered spelling, in capitals for this contract.
    EXPECT_NE(requests[0].corpo.find("encoding=\"UTF-8\""), std::string::npos) << requests[0].corpo;
}

// The same two records arrive in four encodings of an array, and one array is empty. The result
// must not depend on how the answer was encoded, so all filled cases share one set of
// expectations.
TEST_F(SmallPartners, CepArraysReadIntoOwningVectors)
{
    // The content is shared by the cases built here; the golden file of the first case must hold
    // the same values for the checks below.
    const std::string item1 = "<cod_munic>3550308</cod_munic><cep>01001000</cep><endereco>Praça da Sé</endereco>"
                              "<uf>SP</uf><nome_munic>São Paulo</nome_munic><bairro>Sé</bairro>";
    const std::string item2 = "<cod_munic>3509502</cod_munic><cep>13010000</cep><endereco>Rua Barão de Jaguara"
                              "</endereco><uf>SP</uf><nome_munic>Campinas</nome_munic><bairro>Centro</bairro>";
    const std::string ns = "urn:U_SDM-ISDMCep";
    const struct {
        const char* name;
        std::string answer;
        std::size_t count;
    } cases[] = {
        {"multi-references after the answer", golden("partners-cep-multiref.xml"), 2},
        {"items in place, typed",
         rpcAnswer("ConsultaCepResponse", ns,
                   "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"a:CepStruct[2]\">"
                   "<item xsi:type=\"a:CepStruct\">"
                       + item1 + "</item><item xsi:type=\"a:CepStruct\">" + item2 + "</item></return>"),
         2},
        {"items named by their type, untyped",
         rpcAnswer("ConsultaCepResponse", ns,
                   "<return SOAP-ENC:arrayType=\"a:CepStruct[2]\"><CepStruct>" + item1 + "</CepStruct><CepStruct>"
                       + item2 + "</CepStruct></return>"),
         2},
        {"the array itself a multi-reference",
         rpcAnswer("ConsultaCepResponse", ns, "<return href=\"#lista\"/>",
                   "<SOAP-ENC:Array id=\"lista\" SOAP-ENC:arrayType=\"a:CepStruct[2]\"><item href=\"#c1\"/>"
                   "<item href=\"#c2\"/></SOAP-ENC:Array><a:CepStruct id=\"c1\">"
                       + item1 + "</a:CepStruct><a:CepStruct id=\"c2\">" + item2 + "</a:CepStruct>"),
         2},
        {"an empty array",
         rpcAnswer("ConsultaCepResponse", ns,
                   "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"a:CepStruct[0]\"/>"),
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canned t(c.answer);
        soap::OwnedList<partners::ActionWebService::CepStruct> ceps =
            contracts::WS_CEP::ISDMCepProxy(t).ConsultaCep("hash", "01001000", "");
        // Leaves the test when the count is wrong, because the checks below index the items 0 and
        // 1.
        ASSERT_EQ(ceps.size(), c.count);
        if (c.count == 0)
            continue;
        EXPECT_EQ(ceps[0]->cod_munic(), "3550308");
        EXPECT_EQ(ceps[0]->endereco(), "Praça da Sé");
        EXPECT_EQ(ceps[0]->nome_munic(), "São Paulo");
        EXPECT_EQ(ceps[1]->cep(), "13010000");
        EXPECT_EQ(ceps[1]->bairro(), "Centro");
        // The caller owns the items: one can be taken out and outlive the list.
        std::unique_ptr<partners::ActionWebService::CepStruct> first = ceps.take(0);
        // Assigning an empty list destroys what the old one still held. If take had left the item
        // with the list, first would now point to a destroyed object.
        ceps = {};
        EXPECT_EQ(first->uf(), "SP");
    }
}

// Reads one record that mixes typed and untyped children, then a result that is a single small
// number.
TEST_F(SmallPartners, ReceivedInvoicesAndStoredXmlAnswers)
{
    // The prefix n is declared on the return element itself, because rpcAnswer does not declare
    // it. Some children carry xsi:type and others do not, and both kinds must be read by the
    // declared type of the member.
    Canned notas(rpcAnswer(
        "ConsultaNotasDestinadasResponse", "urn:U_SDM-ISDM",
        "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"n:NFeStruct[1]\" xmlns:n=\"urn:U_SDM\">"
        "<item xsi:type=\"n:NFeStruct\"><chave xsi:type=\"xsd:string\">35240312345678000190550010000001231000001234"
        "</chave><situacao>1</situacao><serie>1</serie><dtautorizacao>2024-03-05 10:11:12</dtautorizacao>"
        "<dtemissao>2024-03-05</dtemissao><dtcancelamento/><docdestinatario>12345678000190</docdestinatario>"
        "<nomedestinatario>Kavro Alimentos</nomedestinatario><cnpj>98765432000110</cnpj>"
        "<nnf xsi:type=\"xsd:int\">123</nnf><codnf xsi:type=\"xsd:int\">1234</codnf><xmldestinatario/>"
        "<eventos xsi:type=\"xsd:int\">2</eventos><email>nfe@example.com</email></item></return>"));
    soap::OwnedList<partners::U_SDM::NFeStruct> list =
        contracts::WS_MDE::ISDMProxy(notas).ConsultaNotasDestinadas("grupo", "12345678000190", "01/03/2024",
                                                                    "31/03/2024", 50, "");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->nnf(), 123);
    EXPECT_EQ(list[0]->codnf(), 1234);
    EXPECT_EQ(list[0]->eventos(), 2);
    // The element is present but empty, and reads as an empty string.
    EXPECT_EQ(list[0]->dtcancelamento(), "");
    EXPECT_EQ(list[0]->nomedestinatario(), "Kavro Alimentos");
    EXPECT_NE(notas.last.body.find("<limit xsi:type=\"xsd:int\">50</limit>"), std::string::npos);

    // The type in the answer is the one registered for the result of this operation, UnsignedByte.
    Canned stored(
        rpcAnswer("XmlArmazenadoResponse", "urn:U_SDM-ISDM", "<return xsi:type=\"xsd:unsignedByte\">1</return>"));
    EXPECT_EQ(contracts::WS_MDE::ISDMProxy(stored).XmlArmazenado("grupo", "3524..."), 1);
}

// Follows parameters in both directions: values set before the call must appear in the request,
// and the answer must replace them in the caller's variables.
TEST_F(SmallPartners, DataProviderCallsGiveBackVarAndOutParameters)
{
    Canned t(golden("partners-getrecords-answer.xml"));
    // Starts with one element and must come back with two, so a call that left it alone would fail
    // the size check.
    soap::Variant params(soap::Variant::Array{soap::Variant(std::int32_t(35))});
    soap::Variant owner("cursor-6");
    // A start value that differs from the expected 25, so the check proves that the call wrote it.
    std::int32_t recsOut = -1;
    const soap::Variant packet =
        contracts::WS_MDE::ISDMProxy(t).AS_GetRecords("dspNotas", -1, 0, "", params, owner, recsOut);
    EXPECT_EQ(packet.asString(), "pacote-de-dados");
    // The type is checked before asArray, and the size before the indexes, so a wrong answer fails
    // cleanly.
    ASSERT_EQ(params.type(), soap::Variant::Type::Array);
    ASSERT_EQ(params.asArray().size(), 2u);
    EXPECT_EQ(params.asArray()[0].asInt(), 35);
    EXPECT_EQ(params.asArray()[1].asString(), "2024-03");
    EXPECT_EQ(owner.asString(), "cursor-7");
    EXPECT_EQ(recsOut, 25);
    // var parameters went out with their values, the out one did not
    EXPECT_NE(t.last.body.find("<OwnerData xsi:type=\"xsd:string\">cursor-6</OwnerData>"), std::string::npos)
        << t.last.body;
    EXPECT_NE(t.last.body.find("<Params xsi:type=\"SOAP-ENC:Array\""), std::string::npos) << t.last.body;
    EXPECT_EQ(t.last.body.find("RecsOut"), std::string::npos);
    EXPECT_EQ(t.last.soapAction, "urn:U_SDM-ISDM#AS_GetRecords");

    // AS_Execute has no result, so the response starts directly with the var parameters. The nil
    // Params must be read without disturbing OwnerData after it.
    Canned none(rpcAnswer("AS_ExecuteResponse", "urn:U_SDM-ISDM",
                          "<Params xsi:nil=\"true\"/><OwnerData xsi:type=\"xsd:int\">8</OwnerData>"));
    soap::Variant execParams("p"), execOwner;
    contracts::WS_CEP::ISDMCepProxy(none).AS_Execute("dspCep", "", execParams, execOwner);
    EXPECT_EQ(execOwner.asInt(), 8);
}

// Credentials are masked in every dump; the copy header's password too.
TEST_F(SmallPartners, CredentialsAreMaskedInDumps)
{
    // The element that holds the credential has a different name in several contracts. For
    // WsCopiaSoap it is a member of the SOAP header and not a parameter.
    const struct {
        const char* iface;
        const char* op;
        const char* secret;
    } rows[] = {
        {"LeitorCarnesWS", "xml", "senha"},
        {"ATMWebSvrPortType", "averbaATM", "senha"},
        {"InvoiceCareServicesSoap", "ObterListagemNFe", "Password"},
        {"VisiLog_Rotas_PRO_WSSoap", "deletePedidosLote", "SeacAut"},
        {"ISDMCep", "ConsultaEndereco", "pHashAut"},
        {"WsCopiaSoap", "ListarTemplatesDisponiveis", "senha"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.op);
        const contracts::SampleRequest r = contracts::sampleRequest(row.iface, row.op);
        // The prefix and the xsi:type are optional, so one pattern fits qualified document-style
        // elements and typed rpc ones. It wants exactly four asterisks between the tags, so the
        // length of the value does not show either.
        const std::regex masked(std::string("<(ns1:)?") + row.secret + "( xsi:type=\"xsd:string\")?>\\*\\*\\*\\*<");
        EXPECT_TRUE(std::regex_search(r.message, masked)) << r.message;
    }
}

} // namespace
