// Messages compared with hand-written goldens after canonicalisation (xmllint --c14n), and the
// document bodies validated against the schemas generated from the catalogue (xmllint --schema).
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ContractFixture.h"
#include "platform/soap/SoapError.h"
#include "platform/soap/SoapMessage.h"
#include "testcontracts/Cep.h"
#include "testcontracts/Copia.h"
#include "testcontracts/Dominio_ObjetosDeValor_Embarcador_Carga.h"
#include "testcontracts/IAverbacaoTeste.h"
#include "testcontracts/ICargasTeste.h"
#include "testcontracts/ICepTeste.h"
#include "testcontracts/ITransacional.h"
#include "testcontracts/IWsCopiaTeste.h"
#include "testcontracts/Pagamento.h"
#include "testcontracts/ZIV_WebService.h"

namespace {

using namespace testcontracts; // the test catalogue's types

using namespace contractstest;

// A transport that keeps the request and answers with a canned body.
class CannedTransport : public soap::ISoapTransport {
public:
    explicit CannedTransport(std::string answer = {}) : m_answer(std::move(answer)) {}
    // Copies the request, so it can be examined after the proxy call has returned. Each exchange
    // overwrites the previous one, and the answer is the same whatever was asked.
    soap::SoapResponse exchange(const soap::SoapRequest& request) override
    {
        last = request;
        return {200, m_answer};
    }
    soap::SoapRequest last;

private:
    std::string m_answer;
};

std::string golden(const std::string& name) { return readFile(std::string(GOLDEN_DIR) + "/" + name); }

// An answer that carries no result; enough for the proxies to return after the request is kept.
const char* const emptyAnswer = "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                "<SOAP-ENV:Body><x/></SOAP-ENV:Body></SOAP-ENV:Envelope>";

// One row of the request table. The golden's file name also serves as the trace label and as the
// base of the names given to the XML helpers.
struct Case {
    const char* golden;
    bool document; // validated against the generated schemas
    // Deferred, so the proxy call runs inside the loop under its trace rather than while the table
    // is being built.
    std::function<soap::SoapRequest()> request;
};

class Goldens : public testing::Test {
protected:
    // Runs once before the first test of this fixture, so the registration is in place before any
    // proxy writes or reads a message.
    static void SetUpTestSuite() { registerAll(); }
};

TEST_F(Goldens, RequestsMatchTheirGoldensAndTheSchemas)
{
    using namespace Dominio::ObjetosDeValor::Embarcador::Carga;
    const Case cases[] = {
        {"empty-request.xml", true,
         [] {
             CannedTransport t(emptyAnswer);
             contracts::TestFreight::ICargasTesteProxy(t).BuscarVazio();
             // Returns a copy, which is needed because the transport is a local of the lambda and
             // dies here.
             return t.last;
         }},
        {"int-list-other-namespace.xml", true,
         [] {
             CannedTransport t(emptyAnswer);
             Carga carga;
             carga.SetNumero(42);
             carga.SetTipoPessoa(Dominio::Enumeradores::TipoPessoa::Fisica);
             contracts::TestFreight::ICargasTesteProxy(t).AgruparCargas({1, 2}, &carga);
             return t.last;
         }},
        {"nil-parameter.xml", true,
         [] {
             CannedTransport t(emptyAnswer);
             // Passes three different kinds of "nothing" in one call: a null object, an empty
             // optional and an empty string. The golden fixes how each one is written.
             contracts::TestFreight::ICargasTesteProxy(t).AverbarCarga(7, Dominio::Enumeradores::TipoPessoa::Juridica,
                                                                       nullptr, std::nullopt, "");
             return t.last;
         }},
        {"inline-unqualified-list.xml", true,
         [] {
             CannedTransport t(emptyAnswer);
             Pagamento::requestTO request;
             soap::OwnedList<Pagamento::fieldTO> fields;
             for (const char* key : {"viagem.id", "viagem.cartao"}) {
                 auto f = std::make_unique<Pagamento::fieldTO>();
                 f->Setkey(key);
                 f->Setvalue("1");
                 // The list takes over each element, so f is empty after the move and a new one is
                 // made on every pass.
                 fields.add(std::move(f));
             }
             request.Setfields(std::move(fields));
             // The request is a local passed by address, so it stays owned here and must outlive
             // the call.
             contracts::TestPayment::ITransacionalProxy(t).execute(&request);
             return t.last;
         }},
        {"header.xml", true,
         [] {
             CannedTransport t(emptyAnswer);
             contracts::TestCopy::IWsCopiaTesteProxy proxy(t);
             Copia::SoapLogin_Element login;
             login.Setlogin("integracao");
             // Headers are set on the proxy's invoker and must be there before Copiar, which sends
             // the request. Only the address of login is handed over, so login has to live until
             // that call returns.
             proxy.invoker().setRequestHeaders({&login});
             Copia::ParametrosCopia p;
             p.SetCodigo(12);
             p.SetOrigem("A");
             p.SetDestino("B");
             proxy.Copiar(&p);
             return t.last;
         }},
        {"iso-8859-1-rpc.xml", false,
         [] {
             CannedTransport t(emptyAnswer);
             contracts::TestInsurance::IAverbacaoTesteProxy(t).averbaCTe("conceição", "segredo", "<CTe/>");
             return t.last;
         }},
        {"typed-rpc.xml", false,
         [] {
             CannedTransport t(emptyAnswer);
             // Mixes a string, an integer, a boolean and a fraction, so the golden covers the
             // written form of each kind.
             contracts::TestCep::ICepTesteProxy(t).ConsultaEndereco("SP", 7, true, 2.5);
             return t.last;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        const soap::SoapRequest r = c.request();
        // Canonical form evens out attribute order and spacing inside tags, so only real
        // differences fail. It is also UTF-8 without an XML declaration, so this comparison cannot
        // show which encoding was sent. The "out-" prefix keeps the two names apart.
        EXPECT_EQ(c14n(r.body, std::string("out-") + c.golden), c14n(golden(c.golden), c.golden)) << r.body;
        if (c.document) {
            // An empty string means that validation had nothing to report; otherwise the text
            // appears in the failure.
            EXPECT_EQ(validateBody(r.body, TEST_XSD_DIR, c.golden), "");
        }
    }
}

// Checks the raw request, because canonicalising would hide both the declared encoding and the
// actual bytes.
TEST_F(Goldens, IsoRpcCarriesLatin1BytesAndItsCharset)
{
    CannedTransport t(emptyAnswer);
    contracts::TestInsurance::IAverbacaoTesteProxy(t).averbaCTe("conceição", "segredo", "<CTe/>");
    EXPECT_EQ(t.last.contentType, "text/xml; charset=ISO-8859-1");
    EXPECT_EQ(t.last.soapAction, "urn:TesteAverba#averbaCTe");
    // Searching backwards from position 0 can match only at the start, so this requires the
    // declaration to be the very first thing in the body.
    EXPECT_EQ(t.last.body.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u);
    // In Latin-1 ç and ã are the single bytes E7 and E3, where UTF-8 would need two bytes each.
    // The second escape ends at "o" because that is not a hex digit.
    EXPECT_NE(t.last.body.find("concei\xE7\xE3o"), std::string::npos);
    // The document travels as escaped text inside its parameter, not as child elements.
    EXPECT_NE(t.last.body.find("&lt;CTe/&gt;"), std::string::npos);
}

TEST_F(Goldens, AnswerWithNilsReadsAbsentScalarsAndNullObjects)
{
    const std::string answer = golden("nils-answer.xml");
    // The canned answer is validated first, so the reading checks below rest on a message the
    // schemas accept.
    EXPECT_EQ(validateBody(answer, TEST_XSD_DIR, "nils-answer"), "");
    CannedTransport t(answer);
    auto r = contracts::TestFreight::ICargasTesteProxy(t).BuscarCargas(0, 3);
    // Stops the test here on a null result, since the lines below dereference it.
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->Status());
    EXPECT_FALSE(r->CodigoMensagem_Specified()); // nil: absent, not 0
    EXPECT_TRUE(r->Mensagem_Specified());
    // Present but empty, in contrast to the absent code above: an empty string still counts as
    // specified.
    EXPECT_EQ(r->Mensagem(), "");
    ASSERT_NE(r->Objeto(), nullptr);
    const auto& itens = r->Objeto()->Itens();
    ASSERT_EQ(itens.size(), 3u);
    EXPECT_EQ(itens[0]->Numero(), 1);
    EXPECT_FALSE(itens[1]->Ativa_Specified());
    EXPECT_FALSE(itens[1]->Numero_Specified());
    EXPECT_EQ(itens[1]->Valor(), nullptr);
    EXPECT_FALSE(itens[1]->Valor_Specified()); // a decimal is a scalar on the wire
    // A nil item keeps its place as a null pointer, so the list has three entries and callers must
    // test each before use.
    EXPECT_EQ(itens[2], nullptr);
    EXPECT_EQ(r->Objeto()->NumeroTotalDeRegistro(), 3);
}

TEST_F(Goldens, MultiReferenceArrayOfAnRpcAnswer)
{
    CannedTransport t(golden("multi-ref-answer.xml"));
    // The arguments do not influence the result, as the transport ignores them and replays the
    // golden. The order of the entries is checked too: São Paulo first, Campinas second.
    soap::OwnedList<Cep::CepStruct> ceps = contracts::TestCep::ICepTesteProxy(t).ConsultaCep("01001000", "hash");
    ASSERT_EQ(ceps.size(), 2u);
    EXPECT_EQ(ceps[0]->Cidade(), "São Paulo");
    EXPECT_EQ(ceps[0]->Codigo(), 1);
    EXPECT_EQ(ceps[1]->Cidade(), "Campinas");
    EXPECT_EQ(ceps[1]->UF(), "SP");
}

// Uses one golden in both directions: the writer must produce it and the proxy must read it back
// into the same code, text and detail.
TEST_F(Goldens, FaultIsWrittenAndRaisedWithCodeAndText)
{
    const std::string fault = soap::writeFault("SOAP-ENV:Server", "Carga não encontrada", "codigo 17");
    EXPECT_EQ(c14n(fault, "out-fault.xml"), c14n(golden("fault.xml"), "fault.xml"));
    // The transport answers with status 200 even here, so the fault has to be recognised from the
    // body and not from the HTTP status.
    CannedTransport t(golden("fault.xml"));
    try {
        contracts::TestFreight::ICargasTesteProxy(t).BuscarVazio();
        // Without this line, a call that returned normally would skip the handler and the test
        // would pass with nothing checked.
        FAIL() << "no fault raised";
    } catch (const soap::Fault& f) {
        EXPECT_EQ(f.faultCode(), "SOAP-ENV:Server");
        EXPECT_EQ(f.faultString(), "Carga não encontrada");
        EXPECT_EQ(f.detail(), "codigo 17");
    }
}

} // namespace
