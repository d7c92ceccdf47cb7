// Answers are outside input: a table of malformed and hostile answers, each refused with a
// message naming what was wrong, and the open points read the sound way.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "ContractFixture.h"
#include "contracts/gen/ISDMCep.h"
#include "platform/soap/SoapError.h"
#include "testcontracts/ICargasTeste.h"
#include "testcontracts/ICepTeste.h"

namespace {

using namespace testcontracts; // the test catalogue's types

using namespace contractstest;

// Feeds hand-built SOAP answers to the generated proxies and checks how the reader takes them.
// Canned hands back one fixed status and body whatever the request holds, so the arguments of the
// calls play no part in the outcome. The string builders make the bodies: ordinary pages, deep
// nesting, and chains of multi-references in which a few elements stand for many objects. A
// table-driven test expects a soap::Error with a given text, within bounds of time and memory;
// later tests lower single limits of the invoker or check that answers within the limits are read
// in full.
class Canned : public soap::ISoapTransport {
public:
    explicit Canned(std::string body, int status = 200) : m_body(std::move(body)), m_status(status) {}
    soap::SoapResponse exchange(const soap::SoapRequest&) override { return {m_status, m_body}; }

private:
    std::string m_body;
    int m_status;
};

// The prefixes s and i are bound on the envelope itself, so both the response and the
// multi-references after it may use them, for instance in i:nil and i:type.
const std::string envelopeHead = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                 "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><s:Body>";
const std::string envelopeTail = "</s:Body></s:Envelope>";
const std::string cargaNamespace = "http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.Embarcador.Carga";

// An answer of BuscarCargas whose one cargo item holds `cargo` (the item's elements), followed in
// the body by `after` (multi-references).
std::string pageWith(const std::string& cargo, const std::string& after = {})
{
    // The prefix b is bound on a:Itens, so it holds for `cargo` but not for `after`, which lands
    // beside the response in the body. Multi-references passed in `after` must declare xmlns:b
    // themselves, or the document is not well formed with respect to namespaces.
    return envelopeHead
        + "<BuscarCargasResponse xmlns=\"http://tempuri.org/\"><BuscarCargasResult "
          "xmlns:a=\"http://schemas.datacontract.org/2004/07/ZIV.WebService\"><a:Objeto><a:Itens "
          "xmlns:b=\""
        + cargaNamespace + "\"><b:Carga>" + cargo
        + "</b:Carga></a:Itens></a:Objeto></BuscarCargasResult></BuscarCargasResponse>" + after + envelopeTail;
}

std::string nestedVehicles(int depth)
{
    // Each level adds two elements, a trailer list and a vehicle, so depth 80 puts 160 elements
    // inside the outermost vehicle. Both strings repeat one fixed unit, which is why appending to
    // `close` in the same order still closes the tags properly.
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<b:Reboques><b:Veiculo>";
        close += "</b:Veiculo></b:Reboques>";
    }
    return "<b:Pedidos><b:Pedido><b:Veiculo>" + open + close + "</b:Veiculo></b:Pedido></b:Pedidos>";
}

// A cargo whose vehicle lists its trailers as two references to the next level, `levels` deep:
// a few kilobytes that would read as 2^levels vehicles.
std::string vehicleFanOut(int levels)
{
    // Element v(i) names v(i+1) twice, so the text grows by one element group per level while the
    // vehicles double. With 4 levels, v0 to v4 stand for 1+2+4+8+16 = 31 vehicles; with 20, the 21
    // elements stand for 2^21-1 = 2,097,151.
    std::string refs;
    for (int i = 0; i < levels; ++i)
        refs += "<b:Veiculo id=\"v" + std::to_string(i) + "\" xmlns:b=\"" + cargaNamespace + "\"><b:Reboques>"
            + "<b:Veiculo href=\"#v" + std::to_string(i + 1) + "\"/><b:Veiculo href=\"#v" + std::to_string(i + 1)
            + "\"/></b:Reboques></b:Veiculo>";
    // The last level has a plate and no trailers, which ends the chain; without it the deepest
    // hrefs would have no target and the answer would be refused for that instead.
    refs += "<b:Veiculo id=\"v" + std::to_string(levels) + "\" xmlns:b=\"" + cargaNamespace
        + "\"><b:Placa>ABC1D23</b:Placa></b:Veiculo>";
    return pageWith("<b:Pedidos><b:Pedido><b:Veiculo href=\"#v0\"/></b:Pedido></b:Pedidos>", refs);
}

// An rpc/encoded answer of the postal-code service's AS_GetProviderNames (an anyType result):
// `result` is the return element, `after` the multi-references.
std::string providerNames(const std::string& result, const std::string& after = {})
{
    // All prefixes are bound on the envelope, so multi-references in `after` can use xsi:type and
    // SOAP-ENC without declarations of their own, unlike the b elements passed to pageWith.
    return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           "<SOAP-ENV:Body><NS1:AS_GetProviderNamesResponse xmlns:NS1=\"urn:U_SDM-ISDMCep\">"
        + result + "</NS1:AS_GetProviderNamesResponse>" + after + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string nestedArrays(int depth)
{
    // The return element is itself an array, so `depth` items inside it give depth+1 nested
    // arrays, 81 for the table's case. The innermost one is empty: only the nesting can be
    // objected to, not a value.
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<item xsi:type=\"SOAP-ENC:Array\">";
        close += "</item>";
    }
    return providerNames("<return xsi:type=\"SOAP-ENC:Array\">" + open + close + "</return>");
}

std::string arrayFanOut(int levels)
{
    // The same doubling as vehicleFanOut, for untyped values: each array holds two hrefs to the
    // next one and the last element is a string. With 3 levels, four elements yield 8 strings;
    // with 30 they would yield 2^30, over a thousand million.
    std::string refs;
    for (int i = 0; i < levels; ++i)
        refs += "<v id=\"a" + std::to_string(i) + "\" xsi:type=\"SOAP-ENC:Array\"><item href=\"#a"
            + std::to_string(i + 1) + "\"/><item href=\"#a" + std::to_string(i + 1) + "\"/></v>";
    refs += "<v id=\"a" + std::to_string(levels) + "\" xsi:type=\"xsd:string\">ISDMCep</v>";
    return providerNames("<return href=\"#a0\"/>", refs);
}

// An rpc/encoded answer of the test postal-code service's ConsultaCep.
std::string cepAnswer(const std::string& rest)
{
    // The ConsultaCepResponse element is left open here, so `rest` has to close it. That lets a
    // caller put multi-references after the closing tag, as siblings of the response in the body.
    // The prefix xsi is not declared in this envelope.
    return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>"
           "<NS1:ConsultaCepResponse xmlns:NS1=\"urn:Teste-ICep\">"
        + rest + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

long peakKilobytes()
{
    // ru_maxrss is a high-water mark for the whole process, in kilobytes on Linux. It does not
    // fall when memory is released, so a difference between two readings shows only growth beyond
    // the earlier peak.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class HostileAnswers : public testing::Test {
protected:
    // googletest runs this once, before the first test of the suite, so the contracts are
    // registered before a proxy is used.
    static void SetUpTestSuite() { registerAll(); }
};

// Selects which proxy method reads the body: Cargas takes a document/literal page of typed
// objects, Cep an rpc answer, and ProviderNames an rpc answer whose result is an anyType.
enum class Call { Cargas, Cep, ProviderNames };

// Each case must end in a soap::Error whose text contains `expected`; for bad values that is the
// name of the element at fault. The loop carries on after a failed expectation, so one run reports
// on the other cases too. An exception of another type would leave the loop and fail the test.
TEST_F(HostileAnswers, AreRefusedNamingWhatIsWrongQuicklyAndInBoundedMemory)
{
    // The numeric cases sit just past a type's range or well outside it: 256 is one more than an
    // unsignedByte holds, 9223372036854775808 is 2^63, one more than a long holds, and 40000
    // exceeds a short's 32767. The text 1e5 is a number in C++ but not an xsd:decimal, which has
    // no exponent, and xsd:boolean knows true, false, 1 and 0 but not yes. The year 2024 is a leap
    // year, yet February still ends on the 29th.
    const struct {
        const char* name;
        Call call;
        std::string body;
        const char* expected; // part of the message
    } cases[] = {
        {"not XML", Call::Cargas, "garbage", "não é um documento XML"},
        {"not an envelope", Call::Cargas, "<x/>", "não é um envelope SOAP"},
        {"no body", Call::Cargas, "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"/>", "sem corpo"},
        {"internal DTD with an entity", Call::Cargas,
         "<!DOCTYPE s:Envelope [<!ENTITY e \"boom\">]>" + pageWith("<b:Observacao>&e;</b:Observacao>"), "DTD"},
        {"external entity", Call::Cargas, "<!DOCTYPE s:Envelope SYSTEM \"file:///etc/passwd\">" + pageWith(""), "DTD"},
        {"letters in an int", Call::Cargas, pageWith("<b:Numero>12a</b:Numero>"), "Numero"},
        {"short out of range", Call::Cargas, pageWith("<b:CodigoCurto>40000</b:CodigoCurto>"), "CodigoCurto"},
        {"unsignedByte out of range", Call::Cargas, pageWith("<b:Etapa>256</b:Etapa>"), "Etapa"},
        {"negative unsignedByte", Call::Cargas, pageWith("<b:Etapa>-1</b:Etapa>"), "Etapa"},
        {"long out of range", Call::Cargas, pageWith("<b:Codigo>9223372036854775808</b:Codigo>"), "Codigo"},
        {"bad boolean", Call::Cargas, pageWith("<b:Ativa>yes</b:Ativa>"), "Ativa"},
        {"decimal with exponent", Call::Cargas, pageWith("<b:Valor>1e5</b:Valor>"), "Valor"},
        {"bad date", Call::Cargas, pageWith("<b:DataCriacao>2024-02-30T00:00:00</b:DataCriacao>"), "DataCriacao"},
        {"bad base64", Call::Cargas, pageWith("<b:Foto>@@@@</b:Foto>"), "Foto"},
        {"nesting beyond the bound", Call::Cargas, pageWith(nestedVehicles(80)), "aninhada além do limite"},
        {"href cycle", Call::Cep,
         cepAnswer("<return href=\"#a\"/></NS1:ConsultaCepResponse><m id=\"a\" href=\"#b\"/><m id=\"b\" href=\"#a\"/>"),
         "circular"},
        {"href to itself", Call::Cep,
         cepAnswer("<return href=\"#a\"/></NS1:ConsultaCepResponse><m id=\"a\" href=\"#a\"/>"), "circular"},
        {"dangling href", Call::Cep, cepAnswer("<return href=\"#z\"/></NS1:ConsultaCepResponse>"), "sem destino"},
        {"anyType array holding itself", Call::ProviderNames,
         providerNames("<return href=\"#a0\"/>", "<v id=\"a0\" xsi:type=\"SOAP-ENC:Array\"><item href=\"#a0\"/></v>"),
         "Referência circular"},
        {"anyType array holding its holder", Call::ProviderNames,
         providerNames("<return href=\"#a0\"/>",
                       "<v id=\"a0\" xsi:type=\"SOAP-ENC:Array\"><item "
                       "xsi:type=\"SOAP-ENC:Array\"><item href=\"#a0\"/></item></v>"),
         "Referência circular"},
        {"anyType arrays nested beyond the bound", Call::ProviderNames, nestedArrays(80), "aninhada além do limite"},
        {"document/literal anyType member holding itself", Call::Cargas,
         pageWith("<b:Extra id=\"x0\" i:type=\"e:Array\" xmlns:e=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                  "<item href=\"#x0\"/></b:Extra>"),
         "Referência circular"},
        {"document/literal list item holding its holder", Call::Cargas,
         pageWith("<b:Pedidos><b:Pedido><b:Veiculo id=\"v0\"><b:Reboques><b:Veiculo href=\"#v0\"/></b:Reboques>"
                  "</b:Veiculo></b:Pedido></b:Pedidos>"),
         "Referência circular"},
        {"shared multi-references 20 levels deep", Call::Cargas, vehicleFanOut(20), "multi-referências repetidas"},
        // Thirty levels of vehicles and trailer lists also pass the nesting bound, met first.
        {"shared multi-references 30 levels deep", Call::Cargas, vehicleFanOut(30), "além do limite"},
        {"shared anyType arrays 30 levels deep", Call::ProviderNames, arrayFanOut(30), "multi-referências repetidas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canned t(c.body);
        // Read after the body has been copied into the transport, so the growth measured below
        // belongs to the call and not to that copy.
        const long peakBefore = peakKilobytes();
        const auto started = std::chrono::steady_clock::now();
        try {
            // The results are dropped: a call that returns at all is already a failure, recorded
            // right after the switch.
            switch (c.call) {
            case Call::Cargas: contracts::TestFreight::ICargasTesteProxy(t).BuscarCargas(0, 1); break;
            case Call::Cep: contracts::TestCep::ICepTesteProxy(t).ConsultaCep("1", "h"); break;
            case Call::ProviderNames: contracts::WS_CEP::ISDMCepProxy(t).AS_GetProviderNames(); break;
            }
            ADD_FAILURE() << "accepted";
        } catch (const soap::Fault&) {
            // This handler stands ahead of the one for soap::Error, so that a Fault, which would
            // mean the peer had reported an error, is not counted as a refusal by the reader.
            ADD_FAILURE() << "taken for a fault";
        } catch (const soap::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
        // steady_clock cannot be set back or forward, so a change of the system time does not
        // upset the measurement. A reader that expanded the 30-level cases in full would have to
        // build over a thousand million values.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
        // The bound is 64 * 1024 kilobytes, that is 64 MB above the peak reached before this case.
        EXPECT_LT(peakKilobytes() - peakBefore, 64 * 1024) << "kilobytes more at the peak";
    }
}

TEST_F(HostileAnswers, SizeBoundIsCheckedBeforeParsing)
{
    // The 2000 spaces alone exceed the limit of 1000 set below, whatever the length of the
    // envelope. They sit as white space inside the cargo element, so the document stays well
    // formed.
    Canned t(pageWith(std::string(2000, ' ')));
    // The proxy is a named object here because its limits have to be changed before the call;
    // other tests use a temporary.
    contracts::TestFreight::ICargasTesteProxy proxy(t);
    proxy.invoker().limits().maxBytes = 1000;
    EXPECT_THROW(proxy.BuscarCargas(0, 1), soap::Error);
}

TEST_F(HostileAnswers, SharedMultiReferencesWithinTheBoundReadAtEveryReference)
{
    // Four levels: 31 vehicles read from five multi-references, each reference its own object.
    Canned t(vehicleFanOut(4));
    // The result has to stay alive to the end of the test, since `vehicle` and the pointers
    // gathered in `level` point into the objects it holds.
    auto r = contracts::TestFreight::ICargasTesteProxy(t).BuscarCargas(0, 1);
    const auto* vehicle = r->Objeto()->Itens()[0]->Pedidos()[0]->Veiculo();
    ASSERT_NE(vehicle, nullptr);
    std::vector<const Dominio::ObjetosDeValor::Embarcador::Carga::Veiculo*> level{vehicle};
    // Walks the tree breadth first: `level` holds 1 vehicle at the start and 2, 4, 8 and 16 after
    // the four passes. The next level is collected in a vector of its own because `level` is being
    // iterated.
    for (int depth = 0; depth < 4; ++depth) {
        decltype(level) next;
        for (const auto* v : level) {
            // Fatal on failure, because the lines below index both trailers.
            ASSERT_EQ(v->Reboques().size(), 2u);
            // Both hrefs name the same id, so equal pointers here would mean that one object had
            // been put in the list twice.
            EXPECT_NE(v->Reboques()[0], v->Reboques()[1]);
            next.push_back(v->Reboques()[0]);
            next.push_back(v->Reboques()[1]);
        }
        level = std::move(next);
    }
    ASSERT_EQ(level.size(), 16u);
    for (const auto* v : level)
        EXPECT_EQ(v->Placa(), "ABC1D23");

    // The same answer is refused when the reader may do no more than read each element once.
    Canned again(vehicleFanOut(4));
    // A second transport and proxy with the same body: only the limit differs from the call above,
    // so the refusal comes from the limit and not from the content.
    contracts::TestFreight::ICargasTesteProxy strict(again);
    strict.invoker().limits().maxReadFactor = 1;
    EXPECT_THROW(strict.BuscarCargas(0, 1), soap::Error);
}

// A vehicle as the freight platform writes it, with its registration fields (this catalogue's
// vehicle declares only plate, tare and trailers; the others are kept as they came), and `reboques`
// trailers of the same kind; `atributos` goes on the opening tag.
std::string veiculo(const std::string& placa, int reboques, const std::string& atributos = {})
{
    // These 30 names are the elements the test below expects to find in unknownElements() of each
    // load's vehicle; adding or removing one means changing the 30 there as well.
    static const char* const campos[] = {"AnoFabricacao",
                                         "AnoModelo",
                                         "Ativo",
                                         "CapacidadeKG",
                                         "CapacidadeM3",
                                         "Codigo",
                                         "Cor",
                                         "DataAquisicao",
                                         "KilometragemAtual",
                                         "MaxGross",
                                         "MotivoBloqueio",
                                         "NumeroCartaoValePedagio",
                                         "NumeroChassi",
                                         "NumeroFrota",
                                         "NumeroMotor",
                                         "OrdemReboque",
                                         "PossuiRastreador",
                                         "RNTC",
                                         "Renavam",
                                         "TaraContainer",
                                         "Tipo",
                                         "TipoCarroceria",
                                         "TipoPropriedade",
                                         "TipoRodado",
                                         "UF",
                                         "VeiculoLiberado",
                                         "DataValidadeGR",
                                         "NumeroContainer",
                                         "NumeroEquipamentoRastreador",
                                         "DescricaoModeloVeiculo"};
    // `atributos` is appended straight to the tag name, so it must begin with a space when it is
    // not empty. A vehicle without trailers comes to 33 elements: itself, the plate, the tare and
    // the 30 fields.
    std::string v = "<b:Veiculo" + atributos + "><b:Placa>" + placa + "</b:Placa><b:Tara>9000</b:Tara>";
    for (const char* campo : campos)
        v += std::string("<b:") + campo + ">1</b:" + campo + ">";
    // Trailers are written with a count of 0, which ends the recursion after one level and leaves
    // out their list element. The trailer's number replaces the seventh character of the plate:
    // ABC1D23 gives ABC1D21, ABC1D22 and ABC1D23. With three trailers the vehicle has 33 + 1 + 3 *
    // 33 = 133 elements.
    if (reboques > 0) {
        v += "<b:Reboques>";
        for (int i = 1; i <= reboques; ++i)
            v += veiculo(placa.substr(0, 6) + std::to_string(i), 0);
        v += "</b:Reboques>";
    }
    return v + "</b:Veiculo>";
}

// An answer of `cargas` loads whose one order each takes the same vehicle with three trailers:
// once as one multi-reference that every load names, or written out at every load.
std::string cargasComVeiculo(int cargas, bool compartilhado)
{
    // When shared, each load carries only an href and the vehicle is written once after the
    // response, outside the scope of a:Itens, hence its own xmlns:b. Reading 20 such loads means
    // going through the 133 elements of that vehicle 20 times, 2660 in all; written inline, the
    // same elements are in the text.
    std::string itens;
    for (int i = 0; i < cargas; ++i)
        itens += "<b:Carga><b:Codigo>" + std::to_string(i + 1) + "</b:Codigo><b:Pedidos><b:Pedido>"
            + (compartilhado ? std::string("<b:Veiculo href=\"#v0\"/>") : veiculo("ABC1D23", 3))
            + "</b:Pedido></b:Pedidos></b:Carga>";
    return envelopeHead
        + "<BuscarCargasResponse xmlns=\"http://tempuri.org/\"><BuscarCargasResult "
          "xmlns:a=\"http://schemas.datacontract.org/2004/07/ZIV.WebService\"><a:Objeto><a:Itens "
          "xmlns:b=\""
        + cargaNamespace + "\">" + itens + "</a:Itens></a:Objeto></BuscarCargasResult></BuscarCargasResponse>"
        + (compartilhado ? veiculo("ABC1D23", 3, " id=\"v0\" xmlns:b=\"" + cargaNamespace + "\"") : std::string())
        + envelopeTail;
}

// Shared and inline answers must give the same objects, for 13 loads and for 20. The sharing here
// is wide but shallow, unlike the doubling chains above, and must not be mistaken for them.
TEST_F(HostileAnswers, SmallAnswersOfLoadsSharingOneVehicleRead)
{
    for (const int cargas : {13, 20}) {
        for (const bool compartilhado : {true, false}) {
            SCOPED_TRACE(std::to_string(cargas) + (compartilhado ? " loads sharing" : " loads inline"));
            const std::string body = cargasComVeiculo(cargas, compartilhado);
            // Only the shared form is held to this size; the inline one repeats the whole vehicle
            // at every load.
            if (compartilhado) {
                EXPECT_LT(body.size(), 8u * 1024);
            }
            Canned t(body);
            auto r = contracts::TestFreight::ICargasTesteProxy(t).BuscarCargas(0, 1);
            ASSERT_EQ(r->Objeto()->Itens().size(), static_cast<std::size_t>(cargas));
            // Vehicles of the earlier loads. They are all alive at once inside `r`, so two equal
            // addresses can only mean one shared object, never memory used again.
            std::vector<const Dominio::ObjetosDeValor::Embarcador::Carga::Veiculo*> vistos;
            for (std::size_t c = 0; c < r->Objeto()->Itens().size(); ++c) {
                const auto* v = r->Objeto()->Itens()[c]->Pedidos()[0]->Veiculo();
                ASSERT_NE(v, nullptr);
                EXPECT_EQ(v->Placa(), "ABC1D23");
                EXPECT_EQ(v->unknownElements().size(), 30u);
                ASSERT_EQ(v->Reboques().size(), 3u);
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(v->Reboques()[i]->Placa(), "ABC1D2" + std::to_string(i + 1));
                EXPECT_EQ(std::find(vistos.begin(), vistos.end(), v), vistos.end()) << "each load its own vehicle";
                vistos.push_back(v);
            }
        }
        // The multiple alone, without the floor, took the shared answer for a fan-out.
        Canned t(cargasComVeiculo(cargas, true));
        // With minExtraReads at 0 the allowance for repeated reads rests on the multiple alone,
        // and the same body that was just read has to be refused with the message for repeated
        // multi-references.
        contracts::TestFreight::ICargasTesteProxy semPiso(t);
        semPiso.invoker().limits().minExtraReads = 0;
        try {
            semPiso.BuscarCargas(0, 1);
            ADD_FAILURE() << "read without the floor";
        } catch (const soap::Error& e) {
            EXPECT_NE(std::string(e.what()).find("multi-referências repetidas"), std::string::npos) << e.what();
        }
    }
}

TEST_F(HostileAnswers, ArraysOfSharedValuesWithinTheBoundRead)
{
    Canned t(arrayFanOut(3));
    const soap::Variant v = contracts::WS_CEP::ISDMCepProxy(t).AS_GetProviderNames();
    ASSERT_EQ(v.type(), soap::Variant::Type::Array);
    ASSERT_EQ(v.asArray().size(), 2u);
    // The path goes through the second, first and second item, so it follows both hrefs of a pair,
    // and after three arrays it reaches the string held by the last multi-reference, a3.
    const soap::Variant& leaf = v.asArray()[1].asArray()[0].asArray()[1];
    ASSERT_EQ(leaf.type(), soap::Variant::Type::String);
    EXPECT_EQ(leaf.asString(), "ISDMCep");
}

TEST_F(HostileAnswers, UnknownEnumeratorStaysRawAndNilScalarStaysAbsent)
{
    // The undeclared element is placed before Observacao on purpose of the check: reading "ok"
    // from Observacao shows that the reader goes on after skipping it.
    Canned t(
        pageWith("<b:Numero i:nil=\"true\"/><b:TipoPessoa>Estrangeira</b:TipoPessoa><b:Desconhecido>1</b:Desconhecido>"
                 "<b:Observacao>ok</b:Observacao>"));
    auto r = contracts::TestFreight::ICargasTesteProxy(t).BuscarCargas(0, 1);
    const auto* carga = r->Objeto()->Itens()[0];
    // A nil element is present in the text, yet the member must count as not given rather than as
    // a zero.
    EXPECT_FALSE(carga->Numero_Specified());
    EXPECT_FALSE(carga->TipoPessoa().known());
    EXPECT_EQ(carga->TipoPessoa().rawText(), "Estrangeira");
    EXPECT_EQ(carga->Observacao(), "ok"); // an element the contract does not declare is skipped
}

TEST_F(HostileAnswers, HttpFailureWithoutFaultRaisesTheStatus)
{
    // The body is well-formed XML but no SOAP envelope, so there is no Fault to raise; the message
    // must carry the HTTP status, which tells the caller more than a complaint about the envelope.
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
