// Answers are outside input: a table of malformed and hostile answers, each refused with a
// message naming what was wrong, and the open points read the sound way.
#include <string>

#include <gtest/gtest.h>

#include "ContractFixture.h"
#include "platform/soap/SoapError.h"
#include "testcontracts/ICargasTeste.h"
#include "testcontracts/ICepTeste.h"

namespace {

using namespace testcontracts; // the test catalogue's types

using namespace contractstest;

class Canned : public soap::ISoapTransport {
public:
    explicit Canned(std::string body, int status = 200) : m_body(std::move(body)), m_status(status) {}
    soap::SoapResponse exchange(const soap::SoapRequest&) override { return {m_status, m_body}; }

private:
    std::string m_body;
    int m_status;
};

const std::string envelopeHead = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                 "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><s:Body>";
const std::string envelopeTail = "</s:Body></s:Envelope>";

// An answer of BuscarCargas whose one cargo item holds `cargo` (the item's elements).
std::string pageWith(const std::string& cargo)
{
    return envelopeHead
        + "<BuscarCargasResponse xmlns=\"http://tempuri.org/\"><BuscarCargasResult "
          "xmlns:a=\"http://schemas.datacontract.org/2004/07/ZIV.WebService\"><a:Objeto><a:Itens "
          "xmlns:b=\"http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.Embarcador.Carga\"><b:Carga>"
        + cargo + "</b:Carga></a:Itens></a:Objeto></BuscarCargasResult></BuscarCargasResponse>" + envelopeTail;
}

std::string nestedVehicles(int depth)
{
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<b:Reboques><b:Veiculo>";
        close += "</b:Veiculo></b:Reboques>";
    }
    return "<b:Pedidos><b:Pedido><b:Veiculo>" + open + close + "</b:Veiculo></b:Pedido></b:Pedidos>";
}

class HostileAnswers : public testing::Test {
protected:
    static void SetUpTestSuite() { registerAll(); }
};

TEST_F(HostileAnswers, AreRefusedNamingWhatIsWrong)
{
    const struct {
        const char* name;
        std::string body;
        const char* expected; // part of the message
    } cases[] = {
        {"not XML", "garbage", "não é um documento XML"},
        {"not an envelope", "<x/>", "não é um envelope SOAP"},
        {"no body", "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"/>", "sem corpo"},
        {"internal DTD with an entity",
         "<!DOCTYPE s:Envelope [<!ENTITY e \"boom\">]>" + pageWith("<b:Observacao>&e;</b:Observacao>"), "DTD"},
        {"external entity", "<!DOCTYPE s:Envelope SYSTEM \"file:///etc/passwd\">" + pageWith(""), "DTD"},
        {"letters in an int", pageWith("<b:Numero>12a</b:Numero>"), "Numero"},
        {"short out of range", pageWith("<b:CodigoCurto>40000</b:CodigoCurto>"), "CodigoCurto"},
        {"unsignedByte out of range", pageWith("<b:Etapa>256</b:Etapa>"), "Etapa"},
        {"negative unsignedByte", pageWith("<b:Etapa>-1</b:Etapa>"), "Etapa"},
        {"long out of range", pageWith("<b:Codigo>9223372036854775808</b:Codigo>"), "Codigo"},
        {"bad boolean", pageWith("<b:Ativa>yes</b:Ativa>"), "Ativa"},
        {"decimal with exponent", pageWith("<b:Valor>1e5</b:Valor>"), "Valor"},
        {"bad date", pageWith("<b:DataCriacao>2024-02-30T00:00:00</b:DataCriacao>"), "DataCriacao"},
        {"bad base64", pageWith("<b:Foto>@@@@</b:Foto>"), "Foto"},
        {"nesting beyond the bound", pageWith(nestedVehicles(80)), "limite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canned t(c.body);
        try {
            contracts::TestFreight::ICargasTesteProxy(t).BuscarCargas(0, 1);
            ADD_FAILURE() << "accepted";
        } catch (const soap::Fault&) {
            ADD_FAILURE() << "taken for a fault";
        } catch (const soap::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

TEST_F(HostileAnswers, SizeBoundIsCheckedBeforeParsing)
{
    Canned t(pageWith(std::string(2000, ' ')));
    contracts::TestFreight::ICargasTesteProxy proxy(t);
    proxy.invoker().limits().maxBytes = 1000;
    EXPECT_THROW(proxy.BuscarCargas(0, 1), soap::Error);
}

TEST_F(HostileAnswers, MultiReferenceCyclesAndDanglingReferencesAreRefused)
{
    const std::string head = "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                             "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>"
                             "<NS1:ConsultaCepResponse xmlns:NS1=\"urn:Teste-ICep\">";
    const struct {
        const char* name;
        std::string rest;
        const char* expected;
    } cases[] = {
        {"cycle", "<return href=\"#a\"/></NS1:ConsultaCepResponse><m id=\"a\" href=\"#b\"/><m id=\"b\" href=\"#a\"/>",
         "circular"},
        {"self", "<return href=\"#a\"/></NS1:ConsultaCepResponse><m id=\"a\" href=\"#a\"/>", "circular"},
        {"dangling", "<return href=\"#z\"/></NS1:ConsultaCepResponse>", "sem destino"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canned t(head + c.rest + "</SOAP-ENV:Body></SOAP-ENV:Envelope>");
        try {
            contracts::TestCep::ICepTesteProxy(t).ConsultaCep("1", "h");
            ADD_FAILURE() << "accepted";
        } catch (const soap::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

TEST_F(HostileAnswers, UnknownEnumeratorStaysRawAndNilScalarStaysAbsent)
{
    Canned t(
        pageWith("<b:Numero i:nil=\"true\"/><b:TipoPessoa>Estrangeira</b:TipoPessoa><b:Desconhecido>1</b:Desconhecido>"
                 "<b:Observacao>ok</b:Observacao>"));
    auto r = contracts::TestFreight::ICargasTesteProxy(t).BuscarCargas(0, 1);
    const auto* carga = r->Objeto()->Itens()[0];
    EXPECT_FALSE(carga->Numero_Specified());
    EXPECT_FALSE(carga->TipoPessoa().known());
    EXPECT_EQ(carga->TipoPessoa().rawText(), "Estrangeira");
    EXPECT_EQ(carga->Observacao(), "ok"); // an element the contract does not declare is skipped
}

TEST_F(HostileAnswers, HttpFailureWithoutFaultRaisesTheStatus)
{
    Canned t("<html>Service Unavailable</html>", 503);
    try {
        contracts::TestFreight::ICargasTesteProxy(t).BuscarVazio();
        FAIL();
    } catch (const soap::Fault&) {
        FAIL() << "no fault came";
    } catch (const soap::Error& e) {
        EXPECT_NE(std::string(e.what()).find("503"), std::string::npos) << e.what();
    }
}

} // namespace
