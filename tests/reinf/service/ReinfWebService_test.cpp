// Receipt-query request (SOAP body and REST path), address segments built from data, and the
// layout guards of the query readers.
#include <gtest/gtest.h>

#include "platform/dfe/HttpTransporte.h"
#include "reinf/model/EReinfException.h"
#include "reinf/model/ReinfConsulta.h"
#include "reinf/service/ReinfWebServices.h"
#include "reinf/service/TComponenteReinf.h"

using namespace reinf;
using ReinfConsulta::TReinfConsulta;

namespace {

// Copied unchanged into the opening tag: the leading space and the two spaces between the
// declarations show up in the body that CorpoSoap compares character by character.
const std::string ENV =
    " xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"  xmlns:v1=\"http://sped.fazenda.gov.br/\"";

// The period is fixed here, which is why 2024-03 turns up in the expected paths and bodies. Fields
// not set here keep their defaults until a test fills them in.
TReinfConsulta consulta(TTipoEvento tipo, const std::string& contrib, const std::string& estab = {})
{
    TReinfConsulta c;
    c.SoapEnvelope = ENV;
    c.TipoEvento = tipo;
    c.nrInscContrib = contrib;
    c.nrInscEstab = estab;
    c.perApur = "2024-03";
    return c;
}

// Takes a non-const reference because DefinirParametros changes the query itself, not just the
// address. It appends to the base it is given, and cutting off the length of that same base leaves
// only the added path; the two literals must stay equal.
std::string caminho(TReinfConsulta& c)
{
    std::string url = "https://h/consulta/reciboevento";
    c.DefinirParametros(url);
    return url.substr(std::string("https://h/consulta/reciboevento").size());
}

} // namespace

TEST(ReinfConsulta, CaminhoRestPorTipoDeEvento)
{
    const std::string cnpj = "12345678000190", estab = "98765432000155";
    struct Caso {
        const char* nome;
        TTipoEvento tipo;
        std::string contrib, estab, benef, tomador;
        std::string esperado;
    };
    // The type digits follow the length of the number: a contributor of 14 digits gives 1 and is
    // cut to its first 8, one of 11 gives 2 and stays whole, and an establishment of 12 digits
    // gives 4. The order differs by event: R-2010 puts the type before the establishment, R-2020
    // sends the establishment without a type and then the type and number of the tomador. R-4010
    // without a beneficiary gains a segment of its own.
    const Caso casos[] = {
        {"R-1000 de CNPJ", TTipoEvento::teR1000, cnpj, "", "", "", "/R1000/1/12345678"},
        {"R-1000 de CPF", TTipoEvento::teR1000, "12345678909", "", "", "", "/R1000/2/12345678909"},
        {"R-2010", TTipoEvento::teR2010, cnpj, estab, "", "", "/R2010/1/12345678/2024-03/1/" + estab + "/"},
        {"R-2010 obra", TTipoEvento::teR2010, cnpj, "123456789012", "", "",
         "/R2010/1/12345678/2024-03/4/123456789012/"},
        {"R-2020", TTipoEvento::teR2020, cnpj, estab, "", "11222333000144",
         "/R2020/1/12345678/2024-03/" + estab + "/1/11222333000144"},
        {"R-4010 sem beneficiario", TTipoEvento::teR4010, cnpj, estab, "", "",
         "/R4010/semCpfBeneficiario/1/12345678/2024-03/1/" + estab},
        {"R-4010 com beneficiario", TTipoEvento::teR4010, cnpj, estab, "12345678909", "",
         "/R4010/1/12345678/2024-03/1/" + estab + "/12345678909"},
        {"R-2055", TTipoEvento::teR2055, cnpj, "12345678909", "", "",
         "/R2055/1/12345678/2024-03/1/" + cnpj + "/2/12345678909"},
        {"R-2099", TTipoEvento::teR2099, cnpj, "", "", "", "/R2099/1/12345678/2024-03"},
        {"R-3010 leva o periodo", TTipoEvento::teR3010, cnpj, estab, "", "", "/R3010/1/12345678/2024-03/" + estab},
        {"R-9000 so o codigo", TTipoEvento::teR9000, cnpj, "", "", "", "/R9000"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new query for each row, since the previous call has already replaced its contributor
        // number by the root.
        auto q = consulta(c.tipo, c.contrib, c.estab);
        q.cpfCnpjBenef = c.benef;
        q.nrInscTomador = c.tomador;
        EXPECT_EQ(caminho(q), c.esperado);
    }
    // A value that carries "/", "?" or "#" stays one segment.
    auto q = consulta(TTipoEvento::teR2099, cnpj);
    // Left raw, the slash would split the period in two and the question mark would start a query
    // string.
    q.perApur = "2024/03?x#y";
    EXPECT_EQ(caminho(q), "/R2099/1/12345678/2024%2F03%3Fx%23y");
}

// An R-2055 path needs the contributor twice, as the 8-digit root and as the full number of the
// acquirer. The first call overwrites nrInscContrib with the root, so from then on the full number
// exists only in nrInscAdq. Deriving the acquirer again on a second call would yield 12345678.
TEST(ReinfConsulta, ValoresDerivadosFicamNoObjeto)
{
    auto q = consulta(TTipoEvento::teR2055, "12345678000190", "12345678909");
    caminho(q);
    EXPECT_EQ(q.nrInscContrib, "12345678");
    EXPECT_EQ(q.nrInscAdq, "12345678000190");
    // A second call keeps the root and the acquirer of the first.
    EXPECT_EQ(caminho(q), "/R2055/1/12345678/2024-03/1/12345678000190/2/12345678909");
    EXPECT_EQ(q.nrInscAdq, "12345678000190");
}

TEST(ReinfConsulta, CorpoSoap)
{
    auto q = consulta(TTipoEvento::teR1000, "12345678000190");
    EXPECT_FALSE(q.GerarXML()); // nrInsc of 8 characters is below the minimum: an alert only
    // The body is complete although GerarXML returned false, so false does not mean that nothing
    // was generated.
    EXPECT_EQ(q.Gerador.ArquivoFormatoXML(),
              "<consultar " + ENV
                  + "><v1:tipoEvento>1000</v1:tipoEvento><v1:tpInsc>1</v1:tpInsc>"
                    "<v1:nrInsc>12345678</v1:nrInsc></consultar>");

    // The body of R-3010 carries the day in dtApur and leaves out perApur, which the helper has
    // also set; the REST path of the same event uses perApur instead.
    auto r3010 = consulta(TTipoEvento::teR3010, "12345678909", "98765432000155");
    r3010.dtApur = core::EncodeDate(2024, 3, 5);
    r3010.GerarXML();
    EXPECT_EQ(r3010.Gerador.ArquivoFormatoXML(),
              "<consultar " + ENV
                  + "><v1:tipoEvento>3010</v1:tipoEvento><v1:tpInsc>2</v1:tpInsc>"
                    "<v1:nrInsc>12345678909</v1:nrInsc><v1:dtApur>2024-03-05</v1:dtApur>"
                    "<v1:nrInscEstab>98765432000155</v1:nrInscEstab></consultar>");

    // The third argument goes out as the producer here, with type 2 for its 11 digits, while the
    // acquirer is the full contributor number from before the cut.
    auto r2055 = consulta(TTipoEvento::teR2055, "12345678000190", "12345678909");
    r2055.GerarXML();
    EXPECT_NE(r2055.Gerador.ArquivoFormatoXML().find(
                  "<v1:perApur>2024-03</v1:perApur><v1:tpInscAdq>1</v1:tpInscAdq><v1:nrInscAdq>12345678000190"
                  "</v1:nrInscAdq><v1:tpInscProd>2</v1:tpInscProd><v1:nrInscProd>12345678909</v1:nrInscProd>"),
              std::string::npos)
        << r2055.Gerador.ArquivoFormatoXML();
}

// Dots inside a longer value stay as they are, but a value that is only "." or ".." is encoded,
// because as a path segment it would mean the current or the parent folder. Text outside ASCII is
// encoded byte by byte: the ã of São is C3 A3 in UTF-8 and becomes %C3%A3.
TEST(HttpTransporte, SegmentoCodificado)
{
    const struct {
        const char* valor;
        const char* esperado;
    } casos[] = {
        {"1.2.202403.0000001", "1.2.202403.0000001"},
        {"a/b", "a%2Fb"},
        {"?x=1#f", "%3Fx%3D1%23f"},
        {"..", "%2E%2E"},
        {".", "%2E"},
        {"São", "S%C3%A3o"},
        {"a b", "a%20b"},
        {"", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(dfe::percentEncodeSegment(c.valor), c.esperado);
    }
}

TEST(ReinfWebService, LeitoresGuardadosPeloLeiaute)
{
    TComponenteReinf comp;
    auto& consultar = comp.WebServices().Consultar();
    auto& recibo = comp.WebServices().ConsultarReciboEvento();
    // An empty result means that the reader returned normally. Only EReinfException is caught, so
    // an exception of another type still fails the test.
    const auto mensagem = [](auto&& acao) {
        try {
            acao();
        } catch (const EReinfException& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    comp.Configuracoes().Geral().VersaoDF = TVersaoReinf::v1_05_01;
    EXPECT_EQ(mensagem([&] { consultar.RetConsulta_R9011(); }),
              "Propriedade RetConsulta_R9011 disponível a partir da versão 2_01_01, utilize a RetConsulta_R5011 "
              "para versões anteriores");
    EXPECT_EQ(mensagem([&] { consultar.RetConsulta_R9015(); }),
              "Propriedade RetConsulta_R9015 disponível a partir da versão 2_01_01, registro indexistente em "
              "versões anteriores");
    EXPECT_EQ(mensagem([&] { recibo.RetConsulta_R9015(); }),
              "Propriedade RetConsulta_R9015 disponível a partir da versão 2_01_01, registro inexistente em "
              "versões anteriores");
    EXPECT_EQ(mensagem([&] { consultar.RetConsulta_R5011(); }), "");
    // The service references were taken before this change, so the guards must look at the
    // configured version on each call and not keep the one in force when the service was obtained.
    comp.Configuracoes().Geral().VersaoDF = TVersaoReinf::v2_01_01;
    EXPECT_EQ(mensagem([&] { consultar.RetConsulta_R5011(); }),
              "Propriedade RetConsulta_R5011 disponível apenas até a versão 1_05_01, utilize a RetConsulta_R9011 "
              "para versões posteriores");
    EXPECT_EQ(mensagem([&] { recibo.RetConsulta(); }),
              "Propriedade RetConsulta disponível apenas até a versão 1_05_01, utilize a RetConsulta_R9011 para "
              "versões posteriores");
    EXPECT_EQ(mensagem([&] { consultar.RetConsulta_R9011(); }), "");
}
