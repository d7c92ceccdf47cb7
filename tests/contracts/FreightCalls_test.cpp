// Calls of the four freight services through their proxies over a fake transport: requests against
// hand-written goldens (after xmllint --c14n) and the generated schemas, parameter orders, answers
// read from <op>Result into the wrappers the caller owns, and the CT-e token kept out of every log,
// error text and dump.
#include <functional>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "ContractFixture.h"
#include "contracts/gen/ICTe.h"
#include "contracts/gen/ICargas.h"
#include "contracts/gen/IMDFe.h"
#include "contracts/gen/INFe.h"
#include "contracts/model/NamespaceSettings.h"
#include "contracts/model/RegistryDump.h"
#include "platform/soap/InvRegistry.h"
#include "platform/soap/SoapError.h"
#include "platform/soap/SoapMessage.h"

namespace {

using namespace contractstest;
using contracts::WSCargas::ICargasProxy;
using contracts::WSCTe::ICTeProxy;
using contracts::WSMDFe::IMDFeProxy;
using contracts::WSNFe::INFeProxy;

// A distinctive text that no other argument or answer in these tests contains, so finding it in a
// log, an error text or a dump can only mean the token got there.
const char* const marker = "Marcador-Token-CTe-58Zk";

// Callers append a dotted path straight to this value, as in base() + "ZIV.WebService", so the
// setting has to end with its own separator.
std::string base() { return contracts::namespaceSettings().dataContractBase; }

// The peer's answer to an operation: its result element with the wrapper's elements inside.
std::string answer(const std::string& op, const std::string& inner, const std::string& declarations = {})
{
    // Inside `inner` the prefix a means the wrapper's namespace and i the schema-instance one; any
    // other prefix must come in through `declarations`. That text is appended directly behind the
    // closing quote of xmlns:i, so it has to begin with a space, as " xmlns:c=..." does in the
    // cargo query below. The inner text is inserted without escaping and must be well-formed XML.
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><" + op + "Response xmlns=\""
        + contracts::namespaceSettings().defaultService + "\"><" + op + "Result xmlns:a=\"" + base()
        + "ZIV.WebService\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"" + declarations + ">" + inner + "</"
        + op + "Result></" + op + "Response></s:Body></s:Envelope>";
}

// The smallest answer a proxy can read back, for tests that look at the request only. The
// operation name must be the one being called, because the Response and Result elements are built
// from it.
std::string statusOnly(const std::string& op) { return answer(op, "<a:Status>true</a:Status>"); }

// GOLDEN_DIR is a macro set by the build, and the file is read when the test runs, so an edited
// golden takes effect without recompiling.
std::string golden(const std::string& name) { return readFile(std::string(GOLDEN_DIR) + "/" + name); }

class FreightCalls : public testing::Test {
protected:
    // GoogleTest runs this once, before the first test of the suite. The token test dereferences
    // the registry's entry for ICTe without a null check, so registration has to come first.
    static void SetUpTestSuite() { registerAll(); }
};

TEST_F(FreightCalls, RequestsMatchTheirGoldensAndTheSchemas)
{
    // Each row is a self-contained call: its lambda makes a transport, calls one operation and
    // returns the request that was captured. The golden's name also serves as the failure trace
    // and as the label handed to the helpers, so it should stay unique within the table.
    const struct {
        const char* golden;
        const char* action; // after the default service namespace
        std::function<soap::SoapRequest()> call;
    } cases[] = {
        {"freight-agrupar-cargas.xml", "ICargas/AgruparCargas",
         [] {
             // The transport is local to the lambda, and `last` is returned by value, so the
             // request outlives the transport that recorded it.
             CannedAnswer t(statusOnly("AgruparCargas"));
             ICargasProxy(t).AgruparCargas({10, 20});
             return t.last;
         }},
        {"freight-cargas-v2-nil.xml", "ICargas/BuscarCargasPorTransportadorV2",
         [] {
             CannedAnswer t(statusOnly("BuscarCargasPorTransportadorV2"));
             // An absent argument is the case under test; the golden settles how the request
             // represents it.
             ICargasProxy(t).BuscarCargasPorTransportadorV2(std::nullopt);
             return t.last;
         }},
        {"freight-separacao-mercadoria.xml", "ICargas/InformarSeparacaoMercadoria",
         [] {
             CannedAnswer t(statusOnly("InformarSeparacaoMercadoria"));
             // Here 0 and false are real values rather than absent ones, so the golden fixes how
             // they are written.
             ICargasProxy(t).InformarSeparacaoMercadoria(4711, 0, false);
             return t.last;
         }},
        {"freight-averbar-carga.xml", "ICargas/AverbarCarga",
         [] {
             CannedAnswer t(statusOnly("AverbarCarga"));
             // Built from its decimal text rather than from a double, so the digits 15320.75 do
             // not pass through binary rounding. The call takes its address, which is why it is a
             // named local that lives until the call has returned.
             const soap::TXSDecimal valor = soap::TXSDecimal::fromXSDecimal("15320.75");
             ICargasProxy(t).AverbarCarga(88, 0, "BK-2024-17", 3, "",
                                          Dominio::Enumeradores::FormaAverbacaoCTE::Provisoria, &valor);
             return t.last;
         }},
        {"freight-cargas-por-transportador.xml", "ICargas/BuscarCargasPorTransportador",
         [] {
             CannedAnswer t(statusOnly("BuscarCargasPorTransportador"));
             ICargasProxy(t).BuscarCargasPorTransportador();
             return t.last;
         }},
        {"freight-imagem-canhoto.xml", "INFe/EnviarImagemCanhoto",
         [] {
             CannedAnswer t(statusOnly("EnviarImagemCanhoto"));
             // The nullptr in sixth place is dataEntregaNotaCliente, as the parameter order in the
             // next test shows. A date is passed by pointer, so null can stand for no date while
             // the text and number arguments always have a value.
             INFeProxy(t).EnviarImagemCanhoto("-25.4284", "-49.2733", 12, 0, "tk-img-1", nullptr,
                                              "41240312345678000199550010000012341000012345", 1234, 1,
                                              "12345678000199");
             return t.last;
         }},
        {"freight-nfe-coleta.xml", "INFe/EnvioNFeColeta",
         [] {
             CannedAnswer t(statusOnly("EnvioNFeColeta"));
             // A pointer to a decimal holding zero, which is not the same argument as a null
             // pointer: the weight is given and it is 0.
             const soap::TXSDecimal tara = soap::TXSDecimal::fromXSDecimal("0");
             INFeProxy(t).EnvioNFeColeta("OS-77", "MSCU1234565", &tara, {"L-1", "L-2"},
                                         {"41240312345678000199550010000012341000012345"});
             return t.last;
         }},
        {"freight-situacao-mdfe-aquaviario.xml", "IMDFe/AtualizarSituacaoMDFeAquaviario",
         [] {
             CannedAnswer t(statusOnly("AtualizarSituacaoMDFeAquaviario"));
             // The text carries its offset, -03:00, and the golden comparison covers how the
             // offset is written back.
             const soap::TXSDateTime quando = soap::TXSDateTime::fromXSDateTime("2024-03-05T14:30:00-03:00");
             IMDFeProxy(t).AtualizarSituacaoMDFeAquaviario("41240312345678000199580010000000011000000019",
                                                           Dominio::Enumeradores::StatusMDFe::Encerrado, "", &quando,
                                                           "Evento registrado", "");
             return t.last;
         }},
    };
    // One call per row feeds all four checks, so body, action and content type belong to the same
    // request.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        const soap::SoapRequest r = c.call();
        // Canonical form levels out the XML declaration, attribute order and the two ways of
        // writing an empty element. It keeps namespace prefixes and the white space inside
        // elements, so a changed prefix still fails. The "out-" in front keeps the label of the
        // actual body apart from that of the golden.
        EXPECT_EQ(c14n(r.body, std::string("out-") + c.golden), c14n(golden(c.golden), c.golden)) << r.body;
        // An empty string means the body is valid; otherwise the returned text appears in the
        // failure message.
        EXPECT_EQ(validateBody(r.body, CONTRACTS_XSD_DIR, c.golden), "");
        // The action is the namespace followed directly by, for example, "ICargas/AgruparCargas",
        // so the configured namespace must bring its own trailing separator.
        EXPECT_EQ(r.soapAction, contracts::namespaceSettings().defaultService + c.action);
        EXPECT_EQ(r.contentType, "text/xml; charset=utf-8");
    }
}

TEST_F(FreightCalls, ParametersTravelInTheirOrder)
{
    // `parts` lists the element names expected under the operation's wrapper, in order. Swapping
    // two parameters of one type would still compile and could still look plausible in a log,
    // which is why the names are compared as a sequence.
    const struct {
        const char* name;
        std::function<soap::SoapRequest()> call;
        std::vector<std::string> parts;
    } cases[] = {
        {"BuscarCTesPorPeriodo",
         [] {
             CannedAnswer t(statusOnly("BuscarCTesPorPeriodo"));
             ICTeProxy(t)
                 .BuscarCTesPorPeriodo("01/03/2024", "31/03/2024",
                                       Dominio::ObjetosDeValor::Embarcador::Enumeradores::TipoDocumentoRetorno::XML, 0,
                                       50, "", "A");
             return t.last;
         },
         {"dataInicial", "dataFinal", "tipoDocumentoRetorno", "inicio", "limite", "codigoTipoOperacao", "situacao"}},
        {"BuscarTitulosPorPeriodo",
         [] {
             CannedAnswer t(statusOnly("BuscarTitulosPorPeriodo"));
             // Paging comes before the dates here, the reverse of BuscarCTesPorPeriodo above, so
             // one order cannot be assumed for both period queries.
             ICTeProxy(t).BuscarTitulosPorPeriodo(0, 50, "01/03/2024", "31/03/2024");
             return t.last;
         },
         {"inicio", "limite", "dataInicial", "dataFinal"}},
        {"EnviarImagemCanhoto",
         [] {
             CannedAnswer t(statusOnly("EnviarImagemCanhoto"));
             // Every argument is empty, zero or null, and still all ten names are expected: an
             // argument without content keeps its element in the request.
             INFeProxy(t).EnviarImagemCanhoto("", "", 0, 0, "", nullptr, "", 0, 0, "");
             return t.last;
         },
         {"latitude", "longitude", "usuario", "canhoto", "tokenImagem", "dataEntregaNotaCliente", "chaveNFe",
          "numeroNota", "serieNota", "cnpjCpfEmissor"}},
        {"BuscarMDFesPorPeriodo",
         [] {
             CannedAnswer t(statusOnly("BuscarMDFesPorPeriodo"));
             IMDFeProxy(t)
                 .BuscarMDFesPorPeriodo("2024-03-01", "2024-03-31",
                                        Dominio::ObjetosDeValor::Embarcador::Enumeradores::TipoDocumentoRetorno::Nenhum,
                                        0, 10);
             return t.last;
         },
         {"dataInicial", "dataFinal", "tipoDocumentoRetorno", "inicio", "limite"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const soap::SoapRequest r = c.call();
        // Comparing whole vectors catches a missing, an additional and a misplaced element alike.
        EXPECT_EQ(wrapperChildren(r.body), c.parts) << r.body;
        EXPECT_EQ(validateBody(r.body, CONTRACTS_XSD_DIR, std::string("order-") + c.name), "");
    }
    // the document kind goes as its identifier, in the operation's namespace
    CannedAnswer t(statusOnly("BuscarCTePorProtocolo"));
    // Uses a fresh transport after the table, because the check is on the text of one element and
    // not on the order of the parameters.
    ICTeProxy(t).BuscarCTePorProtocolo(9,
                                       Dominio::ObjetosDeValor::Embarcador::Enumeradores::TipoDocumentoRetorno::Todos);
    EXPECT_NE(t.last.body.find("<ns1:tipoDocumentoRetorno>Todos</ns1:tipoDocumentoRetorno>"), std::string::npos)
        << t.last.body;
}

TEST_F(FreightCalls, CargoQueryReadsTwoRecords)
{
    // The records live in a different namespace from the wrapper, so the answer needs a second
    // prefix, c, for everything below Objeto.
    const std::string carga = base() + "Dominio.ObjetosDeValor.WebService.Carga";
    // DataRetorno is left out of this answer on purpose; the last check of the test relies on its
    // absence.
    CannedAnswer t(answer("BuscarCarga",
                          "<a:CodigoMensagem>0</a:CodigoMensagem><a:Mensagem>OK</a:Mensagem><a:Objeto>"
                          "<c:CargaIntegracao><c:NumeroCarga>CG-1001</c:NumeroCarga>"
                          "<c:ProtocoloCarga>501</c:ProtocoloCarga></c:CargaIntegracao>"
                          "<c:CargaIntegracao><c:NumeroCarga>CG-1002</c:NumeroCarga>"
                          "<c:ProtocoloCarga>502</c:ProtocoloCarga></c:CargaIntegracao>"
                          "</a:Objeto><a:Status>true</a:Status>",
                          " xmlns:c=\"" + carga + "\""));
    Dominio::ObjetosDeValor::WebService::Carga::Protocolos protocolo;
    // Only one of the two protocol numbers is set, and the request must still validate against the
    // schema.
    protocolo.SetprotocoloIntegracaoCarga(501);
    // The wrapper comes back in a unique_ptr, so the caller owns it together with the records read
    // into it.
    const std::unique_ptr<ZIV::WebService::RetornoOfArrayOfCargaIntegracaoVQbIXuKl> r =
        ICargasProxy(t).BuscarCarga(&protocolo);
    EXPECT_EQ(validateBody(t.last.body, CONTRACTS_XSD_DIR, "buscar-carga"), "");
    // The fatal form ends the test here on null; the lines below dereference r. The size check
    // further down protects the indexing in the same way.
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->Status());
    EXPECT_EQ(r->Mensagem(), "OK");
    ASSERT_EQ(r->Objeto().size(), 2u);
    EXPECT_EQ(r->Objeto()[0]->NumeroCarga(), "CG-1001");
    EXPECT_EQ(r->Objeto()[0]->ProtocoloCarga(), 501);
    EXPECT_EQ(r->Objeto()[1]->NumeroCarga(), "CG-1002");
    EXPECT_EQ(r->Objeto()[1]->ProtocoloCarga(), 502);
    // Separates an element that did not arrive from one that arrived with a default value.
    EXPECT_FALSE(r->DataRetorno_Specified());
}

TEST_F(FreightCalls, ManifestStatusReadsIntoTheEnumerationWrapper)
{
    // The enumeration arrives as its identifier, a text, directly inside Objeto.
    CannedAnswer t(answer("ConsultaStatusMDFePorChaveCTe", "<a:Objeto>Autorizado</a:Objeto><a:Status>true</a:Status>"));
    const std::unique_ptr<ZIV::WebService::RetornoOfStatusMDFeCgwIm_SdB> r =
        IMDFeProxy(t).ConsultaStatusMDFePorChaveCTe("41240312345678000199570010000000011000000015");
    ASSERT_NE(r, nullptr);
    // Checked before the value, because an unset Objeto could otherwise be taken for an
    // enumerator.
    ASSERT_TRUE(r->Objeto_Specified());
    EXPECT_TRUE(r->Objeto() == Dominio::Enumeradores::StatusMDFe::Autorizado);
    EXPECT_TRUE(r->Status());
}

// Two CT-e types of one name: the value object by key, the service message by protocol.
TEST_F(FreightCalls, TheTwoCTeAnswers)
{
    using ValueCTe = Dominio::ObjetosDeValor::Embarcador::CTe::CTe;
    using MessageCTe = Dominio::ObjetosDeValor::WebService::CTe::CTe;
    // Checked by the compiler, without creating an object: std::declval stands for a wrapper, and
    // remove_cvref strips const and the reference from what *Objeto() yields. If the two wrappers
    // exchanged their CT-e types, the build would stop here.
    static_assert(
        std::is_same_v<std::remove_cvref_t<decltype(*std::declval<ZIV::WebService::RetornoOfCTe_S2VakUsz>().Objeto())>,
                       ValueCTe>);
    static_assert(
        std::is_same_v<std::remove_cvref_t<decltype(*std::declval<ZIV::WebService::RetornoOfCTepIzbOyUQ>().Objeto())>,
                       MessageCTe>);
    {
        // Both answers use the element names Chave, Numero and Protocolo; they differ in namespace
        // and in the type of Protocolo. "PR-9" could not be read as a number, so reading this
        // answer into the other type would not go unnoticed.
        CannedAnswer t(
            answer("BuscarCTePorChave",
                   "<a:Objeto><v:Chave>CHAVE-1</v:Chave><v:Numero>321</v:Numero><v:Protocolo>PR-9</v:Protocolo>"
                   "</a:Objeto><a:Status>true</a:Status>",
                   " xmlns:v=\"" + base() + "Dominio.ObjetosDeValor.Embarcador.CTe\""));
        const auto r = ICTeProxy(t).BuscarCTePorChave("CHAVE-1");
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->Objeto(), nullptr);
        EXPECT_EQ(r->Objeto()->Chave(), "CHAVE-1");
        EXPECT_EQ(r->Objeto()->Numero(), 321);
        EXPECT_EQ(r->Objeto()->Protocolo(), "PR-9"); // a text in the value object
    }
    {
        // The same three names in the service message's namespace, where Protocolo is compared
        // with the number 77 and not with a text.
        CannedAnswer t(
            answer("BuscarCTePorProtocolo",
                   "<a:Objeto><m:Chave>CHAVE-2</m:Chave><m:Numero>322</m:Numero><m:Protocolo>77</m:Protocolo>"
                   "</a:Objeto><a:Status>true</a:Status>",
                   " xmlns:m=\"" + base() + "Dominio.ObjetosDeValor.WebService.CTe\""));
        const auto r = ICTeProxy(t).BuscarCTePorProtocolo(
            77, Dominio::ObjetosDeValor::Embarcador::Enumeradores::TipoDocumentoRetorno::PDF);
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->Objeto(), nullptr);
        EXPECT_EQ(r->Objeto()->Chave(), "CHAVE-2");
        EXPECT_EQ(r->Objeto()->Numero(), 322);
        EXPECT_EQ(r->Objeto()->Protocolo(), 77); // a number in the service message
    }
}

// The token goes to the peer and nowhere else: not into a Qt or standard-error log, an error text
// of a failed call, a masked dump or the sample request of the registry tool.
TEST_F(FreightCalls, TheTokenReachesOnlyThePeer)
{
    // Capturing starts before the first call and stops after the masked dump, so the logs cover
    // the calls, the failures and the dump.
    CapturedLogs logs;
    std::string messages, sent;
    Dominio::ObjetosDeValor::WebService::Carga::Protocolos protocolo;
    protocolo.SetprotocoloIntegracaoCarga(3);
    // Kept as a named object because the masked dump below takes its address as well.
    const soap::OpenEnum<Dominio::ObjetosDeValor::Embarcador::Enumeradores::TipoDocumentoRetorno> kind =
        Dominio::ObjetosDeValor::Embarcador::Enumeradores::TipoDocumentoRetorno::XML;
    // Four outcomes for the same request: a SOAP fault, an HTTP error whose body is no fault, a
    // successful status with a body that is not XML, and a proper answer. With two operations
    // each, that makes eight calls.
    const struct {
        const char* name;
        std::string body;
        int status;
    } answers[] = {
        {"fault", soap::writeFault("s:Client", "Token inválido"), 500},
        {"HTTP failure without a fault", "<html>erro</html>", 503},
        {"not XML", "token=", 200},
        {"an answer", statusOnly("BuscarCTesTk"), 200},
    };
    for (const auto& a : answers) {
        for (int op = 0; op < 2; ++op) {
            CannedAnswer t(a.body, a.status);
            try {
                if (op == 0)
                    ICTeProxy(t).BuscarCTesTk(&protocolo, kind, marker, 0, 20);
                else
                    ICTeProxy(t).BuscarCTesPorPeriodoTk("01/03/2024", "31/03/2024", kind, 0, 20, "", "", marker);
            } catch (const std::exception& e) {
                // Exceptions are collected instead of being expected per call, because the row
                // with the proper answer need not throw. A check after the loops makes sure that
                // some text was collected.
                messages += std::string(a.name) + ": " + e.what() + "\n";
            }
            // Placed after the catch block, so that the request is recorded for failed calls too.
            sent += t.last.body;
        }
    }
    const soap::InterfaceRegistration& iface = *soap::InvRegistry().find("ICTe");
    soap::WriteOptions dump;
    dump.maskSecrets = true;
    const std::string token = marker, empty;
    const std::int32_t zero = 0, twenty = 20;
    // The position is fixed because the argument list below is written for this operation's
    // parameters. The name check stops the test if the operations are reordered, before arguments
    // could be paired with the wrong parameters.
    const soap::OperationInfo& tk = iface.info->operations[2];
    ASSERT_STREQ(tk.name, "BuscarCTesTk");
    // Arguments go in by address, in parameter order. The casts to the base types settle which
    // base address is passed for the record and for the enumeration; the locals must live until
    // the call returns.
    const std::string masked = soap::writeRequest(iface, tk,
                                                  {static_cast<const soap::TRemotable*>(&protocolo),
                                                   static_cast<const soap::EnumSlot*>(&kind), &token, &zero, &twenty},
                                                  {}, dump);
    logs.stop();

    // Without this control the searches below would also succeed if the token had not been sent at
    // all.
    EXPECT_NE(sent.find(marker), std::string::npos); // the peer does get it
    EXPECT_FALSE(messages.empty());
    EXPECT_EQ(messages.find(marker), std::string::npos) << messages;
    EXPECT_EQ(logs.qtMessages().find(marker), std::string::npos) << logs.qtMessages();
    EXPECT_EQ(logs.standardError().find(marker), std::string::npos) << logs.standardError();
    EXPECT_EQ(masked.find(marker), std::string::npos) << masked;
    // Shows that the element is still written with its content replaced, and was not simply
    // dropped from the dump.
    EXPECT_NE(masked.find("<ns1:token>****</ns1:token>"), std::string::npos) << masked;
    for (const char* op : {"BuscarCTesTk", "BuscarCTesPorPeriodoTk"}) {
        const contracts::SampleRequest sample = contracts::sampleRequest("ICTe", op);
        // The text starts after the namespace prefix, so the check holds whichever prefix the
        // sample uses.
        EXPECT_NE(sample.message.find("token>****</"), std::string::npos) << sample.message;
        const soap::OperationInfo* info = nullptr;
        for (int i = 0; i < iface.info->operationCount; ++i)
            if (std::string(iface.info->operations[i].name) == op)
                info = &iface.info->operations[i];
        ASSERT_NE(info, nullptr);
        bool secret = false;
        // `secret` stays false if the operation has no parameter named token, so a renamed
        // parameter fails here instead of passing unmarked.
        for (int k = 0; k < info->paramCount; ++k)
            if (std::string(info->params[k].name) == "token")
                secret = info->params[k].marks & soap::mark::secret;
        EXPECT_TRUE(secret) << op;
    }
}

} // namespace
