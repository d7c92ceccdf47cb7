// The invoker through the generated proxies: what goes to the transport (quoted action, content
// type, body), answers as new objects the caller owns, var and out parameters, Faults, secrets
// masked in dumps, and the real HTTPS transport against a local server of the test PKI.
#include <string>

#include <gtest/gtest.h>

#include "ContractFixture.h"
#include "platform/soap/SoapError.h"
#include "platform/soap/SoapMessage.h"
#include "support/FakeAuthority.h"
#include "support/TestPki.h"
#include "testcontracts/Dominio_ObjetosDeValor_Embarcador_Carga.h"
#include "testcontracts/ICargasTeste.h"
#include "testcontracts/ICepTeste.h"
#include "testcontracts/ZIV_WebService.h"

namespace {

using namespace testcontracts; // the test catalogue's types

using namespace contractstest;
using namespace Dominio::ObjetosDeValor::Embarcador::Carga;

// Drives the generated proxies from the other side: what they send, and what they make of proper
// answers. Recording keeps a copy of each request and returns one fixed answer, so a test can make
// a call and then inspect the request. cargoAnswer builds answers with the run time's own writer,
// using the registered contract, so registration has to come first. The Https fixture reuses those
// answers behind a local TLS server, which takes the calls through the real transport.
class Recording : public soap::ISoapTransport {
public:
    explicit Recording(std::string answer, int status = 200) : m_answer(std::move(answer)), m_status(status) {}
    soap::SoapResponse exchange(const soap::SoapRequest& request) override
    {
        requests.push_back(request);
        return {m_status, m_answer};
    }
    std::vector<soap::SoapRequest> requests;

private:
    std::string m_answer;
    int m_status;
};

// A freight answer written by the run time itself, as a peer would send it.
std::string cargoAnswer(const std::string& operation)
{
    // The registry entry is dereferenced at once, so registerAll must have run; both fixtures see
    // to that through SetUpTestSuite.
    const auto& iface = *soap::InvRegistry().find("ICargasTeste");
    const soap::InterfaceInfo& info = *iface.info;
    for (int i = 0; i < info.operationCount; ++i) {
        if (operation != info.operations[i].name)
            continue;
        // The result type is fixed, whichever operation is named, so the name must be that of an
        // operation returning this type, such as BuscarVazio. The number 77 is what the callers
        // look for after the round trip.
        ZIV::WebService::RetornoOfCargaVQbIXuKl result;
        result.SetStatus(true);
        result.SetMensagem("ok");
        auto carga = std::make_unique<Carga>();
        carga->SetNumero(77);
        result.SetObjeto(std::move(carga));
        // The conversion to the TRemotable base is made here, where the concrete type is still
        // known. `result` is a local that owns the cargo, and it lives until the text has been
        // written.
        return soap::writeAnswer(iface, info.operations[i], static_cast<const soap::TRemotable*>(&result), {});
    }
    // An unknown operation name yields an empty answer, with no error raised here.
    return {};
}

class Invoker : public testing::Test {
protected:
    // The Https suite inherits this function and googletest calls it for that suite too, so
    // registerAll may run more than once in a process.
    static void SetUpTestSuite() { registerAll(); }
};

TEST_F(Invoker, SendsTheActionAndContentTypeAndReturnsAnOwnedResult)
{
    Recording t(cargoAnswer("BuscarVazio"));
    contracts::TestFreight::ICargasTesteProxy proxy(t);
    std::unique_ptr<ZIV::WebService::RetornoOfCargaVQbIXuKl> r = proxy.BuscarVazio();
    ASSERT_EQ(t.requests.size(), 1u);
    // The request holds the action without quotes; that they are present in the HTTP header is
    // checked in the Https test.
    EXPECT_EQ(t.requests[0].soapAction, "http://tempuri.org/ICargasTeste/BuscarVazio");
    EXPECT_EQ(t.requests[0].contentType, "text/xml; charset=utf-8");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->Status());
    EXPECT_EQ(r->Mensagem(), "ok");
    ASSERT_NE(r->Objeto(), nullptr);
    EXPECT_EQ(r->Objeto()->Numero(), 77);
    // the caller may take the nested object out; the rest goes with the result
    std::unique_ptr<Carga> taken = r->SetObjeto(nullptr);
    // The result is destroyed before the cargo is read, so the next line holds only if SetObjeto
    // really handed over ownership.
    r.reset();
    EXPECT_EQ(taken->Numero(), 77);
}

TEST_F(Invoker, RpcVarAndOutParametersComeBackByName)
{
    // The answer puts pTotal before the return element and pResto after it, so matching by
    // position would mix them up; the values 9, 3 and abc can each come only from their own
    // element.
    const std::string answer =
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
        "<SOAP-ENV:Body><NS1:ContarResponse xmlns:NS1=\"urn:Teste-ICep\"><pTotal xsi:type=\"xsd:int\">9</pTotal>"
        "<return xsi:type=\"xsd:int\">3</return><pResto xsi:type=\"xsd:string\">abc</pResto></NS1:ContarResponse>"
        "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    Recording t(answer);
    // Both variables start with values other than those in the answer, so an unchanged one is
    // noticed. The 5 must also turn up in the request.
    std::int32_t total = 5;
    std::string resto = "antes";
    EXPECT_EQ(contracts::TestCep::ICepTesteProxy(t).Contar("texto", total, resto), 3);
    EXPECT_EQ(total, 9);
    EXPECT_EQ(resto, "abc");
    const std::string& sent = t.requests.at(0).body;
    EXPECT_NE(sent.find("<pTotal xsi:type=\"xsd:int\">5</pTotal>"), std::string::npos) << sent; // var: sent
    EXPECT_EQ(sent.find("pResto"), std::string::npos) << sent; // out: not sent
    EXPECT_EQ(t.requests[0].soapAction, "urn:Teste-ICep#Contar");
}

TEST_F(Invoker, FaultRaisesWithCodeAndTextWhateverTheStatus)
{
    // SOAP 1.1 sends Faults with status 500, but a Fault under 200 must be raised as well, with
    // the same code and text. The code is compared with its prefix, s:Client.
    for (int status : {200, 500}) {
        Recording t(soap::writeFault("s:Client", "Token inválido"), status);
        try {
            contracts::TestFreight::ICargasTesteProxy(t).BuscarVazio();
            FAIL() << status;
        } catch (const soap::Fault& f) {
            EXPECT_EQ(f.faultCode(), "s:Client");
            EXPECT_STREQ(f.what(), "Token inválido");
        }
    }
}

TEST_F(Invoker, SecretsAreMaskedInDumpsOnly)
{
    const auto& iface = *soap::InvRegistry().find("ICargasTeste");
    // The index depends on the order of operations in the interface; if one is added or moved
    // ahead of this, the test would write another operation with these arguments.
    const soap::OperationInfo& op = iface.info->operations[4]; // EnviarArquivo
    const soap::ByteList file{1, 2, 3};
    const std::string token = "tok-123";
    // The arguments are passed as pointers in parameter order, file and then token, so the locals
    // must outlive the call. The bytes 1, 2, 3 split into the six-bit groups 0, 16, 8, 3, which
    // base64 writes as AQID.
    const std::string wire = soap::writeRequest(iface, op, {&file, &token});
    EXPECT_NE(wire.find(">tok-123<"), std::string::npos);
    EXPECT_NE(wire.find(">AQID<"), std::string::npos); // the byte list as base64
    soap::WriteOptions dump;
    dump.maskSecrets = true;
    // Same operation and arguments as before, with only the options changed, so the difference in
    // the text is due to maskSecrets.
    const std::string masked = soap::writeRequest(iface, op, {&file, &token}, {}, dump);
    EXPECT_EQ(masked.find("tok-123"), std::string::npos);
    EXPECT_NE(masked.find("<ns1:token>****</ns1:token>"), std::string::npos) << masked;

    // Masking must also hold for an object written on its own, outside a request.
    Carga carga;
    carga.SetSenha("s3nha");
    EXPECT_EQ(soap::writeObject(carga, dump).find("s3nha"), std::string::npos);
}

// The HTTPS transport against a local server: verified when its certificate comes from the trusted
// CA, refused when not.
class Https : public Invoker {
protected:
    // Built on first use and then shared by the tests of the suite, so that the server's
    // certificate and the CA text given to the transport come from the same PKI.
    static testsupport::TestPki& pki()
    {
        static testsupport::TestPki p;
        return p;
    }
    static std::unique_ptr<testsupport::FakeAuthority> server(bool trusted, const std::string& answer)
    {
        // The first argument is the negation of `trusted`: true asks for the certificate that the
        // transport is meant to refuse.
        const testsupport::CertificadoServidor cert =
            pki().emitirServidor(!trusted, trusted ? "soap-confiavel" : "soap-estranho");
        testsupport::OpcoesFake o;
        o.caClientes = pki().caPem();
        o.certServidor = cert.certPem;
        o.chaveServidor = cert.chavePem;
        // The transport in these tests is given no client certificate, so the server must not
        // insist on one.
        o.exigirCertificadoCliente = false;
        auto fake = std::make_unique<testsupport::FakeAuthority>(o);
        // The step called erroHttp serves here with status 200, as a way to send back a body of
        // the test's choosing.
        fake->roteiro({testsupport::PassoRoteiro::erroHttp(200, answer)});
        return fake;
    }
};

TEST_F(Https, CallsAVerifiedServerWithTheQuotedAction)
{
    auto fake = server(true, cargoAnswer("BuscarVazio"));
    soap::HttpsTransport transport({fake->base() + "/servico", 5000, pki().caPem()});
    auto r = contracts::TestFreight::ICargasTesteProxy(transport).BuscarVazio();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Objeto()->Numero(), 77);
    const auto requests = fake->requisicoes();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].metodo, "POST");
    // The fake server reports the media type alone, without the charset that the request carries.
    EXPECT_EQ(requests[0].contentType, "text/xml");
    EXPECT_TRUE(requests[0].soapActionComAspas);
    EXPECT_EQ(requests[0].soapAction, "http://tempuri.org/ICargasTeste/BuscarVazio");
    // The operation has no arguments, so its element is empty.
    EXPECT_NE(requests[0].corpo.find("<ns1:BuscarVazio/>"), std::string::npos);
}

TEST_F(Https, RefusesAnUntrustedServerAndPlainHttp)
{
    auto fake = server(false, cargoAnswer("BuscarVazio"));
    soap::HttpsTransport transport({fake->base() + "/servico", 5000, pki().caPem()});
    EXPECT_THROW(contracts::TestFreight::ICargasTesteProxy(transport).BuscarVazio(), soap::Error);
    // No request may have arrived: the refusal has to come before the message is sent, not after
    // the answer is read.
    EXPECT_TRUE(fake->requisicoes().empty());
    // Here the constructor itself must throw because of the http address; no call is made, so
    // nothing needs to listen on that port.
    EXPECT_THROW(soap::HttpsTransport({"http://127.0.0.1:1/x", 1000, {}}), soap::Error);
}

} // namespace
