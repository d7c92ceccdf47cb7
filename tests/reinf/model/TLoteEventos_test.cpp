// The batch envelope of both layout families: text assembly, contributor group, and events
// taken out of the envelope still verifying.
#include <gtest/gtest.h>

#include "platform/dfe/DFeUtil.h"
#include "reinf/ReinfEventosTeste.h"
#include "reinf/model/TEventos.h"
#include "reinf/model/TLoteEventos.h"

using namespace reinfteste;
using namespace reinf;

namespace {

const std::string ROOT = "http://www.reinf.esocial.gov.br/schemas/";

/// The contents of every <evento> of an envelope (after the blank that follows the start tag).
std::vector<std::string> eventosDoLote(const std::string& lote)
{
    std::vector<std::string> out;
    // The blank after "<evento" keeps the search from stopping at the surrounding <eventos> tag.
    for (auto p = lote.find("<evento "); p != std::string::npos; p = lote.find("<evento ", p + 1)) {
        // The three characters skipped are the closing quote, the ">" and the blank, so the cut
        // starts exactly at the event's own root tag.
        const auto inicio = lote.find("\"> ", p) + 3;
        out.push_back(lote.substr(inicio, lote.find("</evento>", inicio) - inicio));
    }
    return out;
}

// Path of an envelope schema in the shared reference folder. The argument includes the version
// folder, such as "v1_05_01/envioLoteEventos-v1_05_01.xsd".
std::string xsdLote(const char* arquivo)
{
    return (fs::path(KAVRO_SHARED_DIR) / "reference" / "reinf-xsd" / "comunicacao" / arquivo).string();
}

} // namespace

// An empty set is no error: both layouts still give a complete envelope. The newer one names the
// contributor even without events, while the older one has no such group and holds just an empty
// loteEventos.
TEST(TLoteEventos, ConjuntoVazioDaOEnvelopeVazio)
{
    const struct {
        TVersaoReinf versao;
        std::string esperado;
    } casos[] = {
        {TVersaoReinf::v2_01_02,
         "<Reinf xmlns=\"" + ROOT
             + "envioLoteEventosAssincrono/v1_00_00\"><envioLoteEventos><ideContribuinte>"
               "<tpInsc>1</tpInsc><nrInsc>12345678</nrInsc></ideContribuinte><eventos></eventos></envioLoteEventos></"
               "Reinf>"},
        {TVersaoReinf::v1_05_01,
         "<Reinf xmlns=\"" + ROOT + "envioLoteEventos/v1_05_01\"><loteEventos></loteEventos></Reinf>"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(VersaoReinfToStr(c.versao));
        auto comp = novoComponente(c.versao);
        TEventos ev(comp.get());
        TLoteEventos lote(comp.get(), ev);
        lote.GerarXML();
        EXPECT_EQ(lote.XML, c.esperado);
        EXPECT_EQ(lote.Count(), 0);
    }
}

TEST(TLoteEventos, ExemploDoNovoLeiaute)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TEventos ev(comp.get());
    // A document that already carries a signature is stored as it stands.
    const std::string doc =
        "<Reinf xmlns=\"x\"><evtInfoContri id=\"ID1123456780000002024030514070900042\"/><Signature/></Reinf>";
    // Being signed, the text is neither validated nor signed again, which is why such a short
    // document in the namespace "x" will do. The declaration and the final line break are there to
    // be stripped.
    ev.ReinfEventos().R1000().New().evtInfoContri().SetXML("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + doc + "\r\n");
    TLoteEventos lote(comp.get(), ev);
    lote.GerarXML();
    // The event stands in the envelope without its declaration and trailing line break, after a
    // single blank. The Id of the <evento> tag is taken from the id attribute inside the document.
    EXPECT_EQ(lote.XML,
              "<Reinf xmlns=\"" + ROOT
                  + "envioLoteEventosAssincrono/v1_00_00\"><envioLoteEventos><ideContribuinte>"
                    "<tpInsc>1</tpInsc><nrInsc>12345678</nrInsc></ideContribuinte><eventos>"
                    "<evento Id=\"ID1123456780000002024030514070900042\"> "
                  + doc + "</evento></eventos></envioLoteEventos></Reinf>");
    ASSERT_EQ(lote.Count(), 1);
    EXPECT_EQ(lote.Items(0).IDEvento(), "ID1123456780000002024030514070900042");
}

// Fourteen digits count as a CNPJ, written as type 1 with the 8-digit root; eleven count as a CPF,
// type 2, written whole. Punctuation goes first: 12.345.678/0001-90 becomes 12345678000190 and
// then 12345678.
TEST(TLoteEventos, ContribuinteDoEnvelope)
{
    const struct {
        const char* id;
        const char* esperado;
    } casos[] = {
        {"12345678000190", "<tpInsc>1</tpInsc><nrInsc>12345678</nrInsc>"},
        {"12345678909", "<tpInsc>2</tpInsc><nrInsc>12345678909</nrInsc>"},
        {"12.345.678/0001-90", "<tpInsc>1</tpInsc><nrInsc>12345678</nrInsc>"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.id);
        auto comp = novoComponente(TVersaoReinf::v2_01_02);
        // The group comes from the configuration alone, as the set holds no event to take it from.
        comp->Configuracoes().Geral().IdContribuinte = c.id;
        TEventos ev(comp.get());
        TLoteEventos lote(comp.get(), ev);
        lote.GerarXML();
        EXPECT_TRUE(contem(lote.XML, std::string("<ideContribuinte>") + c.esperado + "</ideContribuinte>")) << lote.XML;
    }
}

// The envelope must not disturb the signatures: each event is cut out of the finished text and
// verified on its own, for both layouts and for the case where event and envelope versions differ.
TEST(TLoteEventos, EventosAssinadosVerificamForaDoEnvelope)
{
    const struct {
        TVersaoReinf versao;
        dfe::TAmbiente ambiente;
        const char* xsd;
        const char* abertura;
        const char* versaoEvento;
    } casos[] = {
        {TVersaoReinf::v2_01_02, dfe::TAmbiente::taProducao, "v1_00_00/envioLoteEventosAssincrono-v1_00_00.xsd",
         "<evento Id=\"", "2_01_02"},
        {TVersaoReinf::v1_05_01, dfe::TAmbiente::taProducao, "v1_05_01/envioLoteEventos-v1_05_01.xsd", "<evento id=\"",
         "1_05_01"},
        // Restricted production: the events carry 2_01_02, the envelope keeps the configured 1_05_01.
        {TVersaoReinf::v1_05_01, dfe::TAmbiente::taHomologacao, "v1_05_01/envioLoteEventos-v1_05_01.xsd",
         "<evento id=\"", "2_01_02"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.xsd);
        auto comp = novoComponente(c.versao);
        // Must be set before the events are generated, because the environment takes part in
        // choosing their schema version.
        comp->Configuracoes().WebServices().Ambiente = c.ambiente;
        TEventos ev(comp.get());
        for (int i = 1; i <= 2; ++i) {
            auto& e = ev.ReinfEventos().R1000().New().evtInfoContri();
            preencherR1000(e, i == 1 ? TTipoOperacao::toInclusao : TTipoOperacao::toExclusao);
            e.Sequencial = i;
        }
        ev.GerarXMLs();
        TLoteEventos lote(comp.get(), ev);
        lote.GerarXML();
        // One fragment checks the spelling of the id attribute, the blank after the tag and the
        // version in the event's namespace.
        EXPECT_TRUE(contem(lote.XML,
                           std::string(c.abertura) + "ID1123456780000002024030514070900001\"> <Reinf xmlns=\"" + ROOT
                               + "evtInfoContribuinte/v" + c.versaoEvento + "\">"));
        // XML allows a declaration only at the very start of a document, so none may be left
        // inside the envelope.
        EXPECT_FALSE(contem(lote.XML, "<?xml"));
        const auto eventos = eventosDoLote(lote.XML);
        ASSERT_EQ(eventos.size(), 2u);
        for (std::size_t i = 0; i < eventos.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& e = ev.ReinfEventos().R1000().Items(static_cast<int>(i)).evtInfoContri();
            // A change inside the signed element would break its digest, so the envelope may take
            // away only the declaration.
            EXPECT_EQ(eventos[i], dfe::removeFirstDeclaration(e.XML())); // byte for byte
            std::string saida;
            EXPECT_TRUE(xmlsecVerifica(eventos[i], "evtInfoContri", saida)) << saida;
        }
        std::string saida;
        // The envelope is checked against its own schema, apart from the events, whose signatures
        // were verified above.
        EXPECT_TRUE(xmllintValida(lote.XML, xsdLote(c.xsd), saida)) << saida;

        // Rebuilding gives the same batch, nothing of the earlier one kept.
        const std::string primeiro = lote.XML;
        // Without a reset at the start of GerarXML the batch would now hold four events instead of
        // two.
        lote.GerarXML();
        EXPECT_EQ(lote.XML, primeiro);
        EXPECT_EQ(lote.Count(), 2);
    }
}

TEST(TLoteEventos, CarregarTextoSemIdESemFim)
{
    auto comp = novoComponente(TVersaoReinf::v1_05_01);
    TEventos ev(comp.get());
    TLoteEventos lote(comp.get(), ev);
    EXPECT_FALSE(lote.LoadFromString("<Reinf><x/>"));
    // The blanks between the documents and the text after the last one are ignored. A document
    // without an id is still accepted, with an empty IDEvento.
    EXPECT_TRUE(lote.LoadFromString("<Reinf><a/></Reinf>  \r\n<Reinf><b id=\"ID1\"/></Reinf> resto"));
    // Exactly two also shows that the unclosed document of the failed load left nothing behind.
    ASSERT_EQ(lote.Count(), 2);
    EXPECT_EQ(lote.Items(0).IDEvento(), "");
    EXPECT_EQ(lote.Items(1).IDEvento(), "ID1");
    EXPECT_EQ(lote.Items(1).XML, "<Reinf><b id=\"ID1\"/></Reinf>");
    const fs::path arquivo = pastaTemporaria("lote") / "lote.xml";
    gravarArquivo(arquivo, "<Reinf><c/></Reinf>");
    // Loading fills the batch itself from the text; the event set passed here is empty and plays
    // no part.
    TLoteEventos deArquivo(comp.get(), ev);
    EXPECT_TRUE(deArquivo.LoadFromFile(arquivo.string()));
    // An item loaded from a file remembers the path it came from.
    EXPECT_EQ(deArquivo.Items(0).NomeArq, arquivo.string());
}
