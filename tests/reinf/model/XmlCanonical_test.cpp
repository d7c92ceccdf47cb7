// The signature's own canonical writer against libxml2's canonicalizer, byte for byte: on every
// reference document of the tree and on events made by the model, each element taken as the
// signed subtree (the enveloped signature left out where it lies inside), and on documents made
// to reach each rule of inclusive C14N 1.0. Events signed through it verify with xmlsec1. The
// signed text itself, written from the tree, against libxml2's xmlSaveDoc on the same events.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libxml/c14n.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>

#include "platform/dfe/EDFeException.h"
#include "platform/dfe/PfxCertificate.h"
#include "platform/dfe/XmlCanonical_p.h"
#include "platform/dfe/XmlsecSignature.h"
#include "platform/dfe/Xmlsec_p.h"
#include "reinf/ReinfEventosTeste.h"
#include "reinf/ReinfPagamentosTeste.h"
#include "reinf/model/TEventos.h"

namespace {

using dfe::detail::canonicalFormSupported;
using dfe::detail::canonicalSubtree;
using dfe::detail::parseXml;
using dfe::detail::serializeWithoutDeclaration;
using dfe::detail::XmlDocPtr;
using namespace reinfteste;

struct Subtree {
    const xmlNode* top;
    const xmlNode* excluded;
};

// The node set as a visibility test: inside `top`, outside `excluded`.
int visible(void* data, xmlNode* node, xmlNode* parent)
{
    const auto* set = static_cast<const Subtree*>(data);
    for (const xmlNode* n = node->type == XML_NAMESPACE_DECL ? parent : node; n; n = n->parent) {
        if (n == set->excluded)
            return 0;
        if (n == set->top)
            return 1;
    }
    return 0;
}

int append(void* context, const char* buffer, int length)
{
    static_cast<std::string*>(context)->append(buffer, static_cast<std::size_t>(length));
    return length;
}

// libxml2's canonical form of the node set: the reference.
std::string libxml2C14N(xmlDoc* doc, const Subtree& set)
{
    std::string out;
    xmlOutputBuffer* buffer = xmlOutputBufferCreateIO(append, nullptr, &out, nullptr);
    const int rc = xmlC14NExecute(doc, visible, const_cast<Subtree*>(&set), XML_C14N_1_0, nullptr, 0, buffer);
    EXPECT_GE(xmlOutputBufferClose(buffer), 0);
    EXPECT_GE(rc, 0);
    return out;
}

// The same subtree through an XPath node set (descendants with their attributes and namespace
// nodes) and xmlC14NDocSaveTo, without the visibility callback.
std::string libxml2C14NOfNodeSet(xmlDoc* doc, xmlNode* top)
{
    xmlXPathContext* ctx = xmlXPathNewContext(doc);
    ctx->node = top;
    xmlXPathObject* obj = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(
                                                     "descendant-or-self::node() | descendant-or-self::*/@* | "
                                                     "descendant-or-self::*/namespace::*"),
                                                 ctx);
    std::string out;
    xmlOutputBuffer* buffer = xmlOutputBufferCreateIO(append, nullptr, &out, nullptr);
    const int rc = xmlC14NDocSaveTo(doc, obj->nodesetval, XML_C14N_1_0, nullptr, 0, buffer);
    EXPECT_GE(xmlOutputBufferClose(buffer), 0);
    EXPECT_GE(rc, 0);
    xmlXPathFreeObject(obj);
    xmlXPathFreeContext(ctx);
    return out;
}

std::string ours(const Subtree& set)
{
    std::string out;
    canonicalSubtree(set.top, set.excluded, out);
    return out;
}

std::vector<xmlNode*> elementsOf(xmlNode* node)
{
    std::vector<xmlNode*> out;
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        out.push_back(node);
        const auto below = elementsOf(node->children);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

// Every element as the top of the node set; every element below it, in turn, left out (up to a
// few per top, so large documents stay quick). Returns the number of node sets compared.
int expectSameAsLibxml2(const std::string& xml, const std::string& name, int excludedPerTop = 4)
{
    dfe::detail::ensureXmlSecurityStarted();
    std::string error;
    XmlDocPtr doc = parseXml(xml, error);
    EXPECT_TRUE(doc) << name << ": " << error;
    if (!doc)
        return 0;
    EXPECT_TRUE(canonicalFormSupported(doc.get())) << name;
    int compared = 0;
    const auto elements = elementsOf(doc->children);
    for (xmlNode* top : elements) {
        const Subtree whole{top, nullptr};
        EXPECT_EQ(ours(whole), libxml2C14N(doc.get(), whole)) << name << " <" << top->name << ">";
        ++compared;
        const auto below = elementsOf(top->children);
        const std::size_t step = below.size() <= static_cast<std::size_t>(excludedPerTop)
            ? 1
            : below.size() / static_cast<std::size_t>(excludedPerTop);
        for (std::size_t i = 0; i < below.size(); i += step) {
            const Subtree less{top, below[i]};
            EXPECT_EQ(ours(less), libxml2C14N(doc.get(), less))
                << name << " <" << top->name << "> without <" << below[i]->name << ">";
            ++compared;
        }
    }
    // The document element through an XPath node set as well.
    xmlNode* root = xmlDocGetRootElement(doc.get());
    EXPECT_EQ(ours({root, nullptr}), libxml2C14NOfNodeSet(doc.get(), root)) << name;
    return compared;
}

TEST(XmlCanonical, ReferenceDocumentsAsLibxml2)
{
    int documents = 0;
    for (const char* folder : {"tests/reinf/model/fixtures", "tests/contracts/goldens"}) {
        const auto root = fs::path(KAVRO_SOURCE_DIR) / folder;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".xml")
                continue;
            const std::string xml = lerArquivo(entry.path());
            std::string error;
            if (!parseXml(xml, error))
                continue; // fragments and non-documents
            expectSameAsLibxml2(xml, entry.path().string());
            ++documents;
        }
    }
    EXPECT_GT(documents, 90);
}

// Payment events made and signed by the model, with texts that need escaping, at both layouts,
// original and rectifying: the event and the signature's SignedInfo as the verifier sees them.
TEST(XmlCanonical, SignedEventsOfTheModelAsLibxml2)
{
    int eventos = 0;
    int documentos = 0;
    for (const auto versao : {reinf::TVersaoReinf::v2_01_01, reinf::TVersaoReinf::v2_01_02}) {
        for (const bool retificacao : {false, true}) {
            auto comp = novoComponente(versao);
            reinf::TEventos ev(comp.get());
            auto& lista = ev.ReinfEventos();
            preencherR4010(lista.R4010().New().evtRetPF(), retificacao);
            preencherR4040(lista.R4040().New().evtBenefNId(), retificacao);
            preencherR4080(lista.R4080().New().evtRetRec(), retificacao);
            const char* nomes[] = {"A & B <Serviços> \"Ltda\"", "O'Brien  Consultoria", "Café > Chá"};
            for (const char* nome : nomes) {
                auto& e = lista.R4020().New().evtRetPJ();
                preencherR4020(e, versao, retificacao);
                e.ideEstab.ideBenef.nmBenef = nome;
                e.Sequencial = ++eventos;
            }
            preencherR1000(lista.R1000().New().evtInfoContri(), reinf::TTipoOperacao::toInclusao);
            ev.Gerar();
            ev.Assinar();
            for (reinf::IColecaoEventos* c : lista.Colecoes())
                for (int k = 0; k < c->Count(); ++k, ++documentos)
                    expectSameAsLibxml2(c->Evento(k).XML(), reinf::TipoEventoToStr(c->TipoEvento()), 8);
        }
    }
    EXPECT_EQ(documentos, 4 * 7);
}

// The signed events' text as libxml2 writes the same tree (through its UTF-8 encoder).
TEST(XmlCanonical, SignedEventsWrittenAsLibxml2Writes)
{
    dfe::detail::ensureXmlSecurityStarted();
    int documentos = 0;
    for (const auto versao : {reinf::TVersaoReinf::v2_01_01, reinf::TVersaoReinf::v2_01_02}) {
        auto comp = novoComponente(versao);
        reinf::TEventos ev(comp.get());
        auto& lista = ev.ReinfEventos();
        preencherR4010(lista.R4010().New().evtRetPF(), true);
        preencherR4040(lista.R4040().New().evtBenefNId());
        preencherR4080(lista.R4080().New().evtRetRec(), true);
        auto& e = lista.R4020().New().evtRetPJ();
        preencherR4020(e, versao);
        e.ideEstab.ideBenef.nmBenef = "A & B <Serviços> \"Ltda\"";
        ev.GerarXMLs();
        for (reinf::IColecaoEventos* c : lista.Colecoes()) {
            for (int k = 0; k < c->Count(); ++k, ++documentos) {
                const std::string& assinado = c->Evento(k).XML();
                std::string error;
                XmlDocPtr doc = parseXml(assinado, error);
                ASSERT_TRUE(doc) << error;
                std::string libxml2;
                xmlSaveCtxtPtr save = xmlSaveToIO(append, nullptr, &libxml2, "UTF-8", XML_SAVE_NO_DECL);
                ASSERT_NE(save, nullptr);
                EXPECT_GE(xmlSaveDoc(save, doc.get()), 0);
                EXPECT_GE(xmlSaveClose(save), 0);
                while (!libxml2.empty() && libxml2.back() == '\n')
                    libxml2.pop_back();
                EXPECT_EQ(serializeWithoutDeclaration(doc.get()), libxml2) << reinf::TipoEventoToStr(c->TipoEvento());
                // The event's text is that writing of its signed tree, after the declaration.
                EXPECT_EQ(assinado, R"(<?xml version="1.0" encoding="UTF-8"?>)" + libxml2);
            }
        }
    }
    EXPECT_EQ(documentos, 2 * 4);
}

TEST(XmlCanonical, RulesOfInclusiveC14NAsLibxml2)
{
    const std::vector<std::pair<const char*, std::string>> casos = {
        {"namespaces in scope on the top, redeclarations below",
         R"(<r xmlns="urn:d" xmlns:a="urn:a" xmlns:z="urn:z"><a:m xmlns:b="urn:b"><b:n xmlns:a="urn:a" )"
         R"(xmlns:b="urn:b2"><c xmlns="urn:d"/><d xmlns="urn:e"/></b:n></a:m></r>)"},
        {"default namespace undeclared",
         R"(<r xmlns="urn:d"><s xmlns=""><t/><u xmlns=""/><v xmlns="urn:v"><w xmlns=""/></v></s></r>)"},
        {"no default namespace anywhere", R"(<r><s xmlns=""><t xmlns:p="urn:p"><p:u/></t></s></r>)"},
        {"attribute order by namespace URI, then name",
         R"(<r xmlns:b="urn:a" xmlns:a="urn:b"><e z="1" a:y="2" b:y="3" b:a="4" a="5" xml:lang="pt"/></r>)"},
        {"xml attributes inherited on the top, nearest first",
         R"(<r xml:lang="pt" xml:space="preserve" xml:base="http://x/"><s xml:lang="en"><t xml:space="default">)"
         R"(<u/></t></s></r>)"},
        {"attribute values", "<r a=\"&lt;&gt;&amp;&quot;'&#9;&#10;&#13; \xC3\xA7\" b=\"\" c='\"'/>"},
        {"text, CDATA and references",
         "<r>a &amp; b &lt; c &gt; d &#13; e\r\nf\t\xE2\x82\xAC &#x1F600;<![CDATA[<x>&amp;]]></r>"},
        {"comments and processing instructions",
         "<?top x?><!--a--><r><!-- c --><?pi?><?pi data\r here?><s><!--d--></s></r><!--z--><?end?>"},
        {"empty elements and nested names", R"(<p:r xmlns:p="urn:p"><p:s/><s></s><p:t><p:u/></p:t></p:r>)"},
        {"namespace URIs with an apostrophe and an ampersand",
         R"(<r xmlns:a="urn:x?a&amp;b" xmlns:q="urn:it's"><a:s/></r>)"},
        {"the xml namespace declared", R"(<r xmlns:xml="http://www.w3.org/XML/1998/namespace" xml:lang="pt"><s/></r>)"},
        {"deep mixed content",
         R"(<r xmlns="urn:r">t1<a k="v">t2<b>t3<c xmlns:n="urn:n" n:k="x">t4</c>t5</b>t6</a>t7<a/>t8</r>)"},
        {"signature inside the signed element",
         R"(<evt xmlns="urn:e" id="I"><x>1</x><Signature xmlns="http://www.w3.org/2000/09/xmldsig#">)"
         R"(<SignedInfo><Reference URI="#I"/></SignedInfo></Signature><y>2</y></evt>)"},
    };
    for (const auto& [nome, xml] : casos)
        expectSameAsLibxml2(xml, nome, 100);
}

// Canonical XML must refuse relative namespace URIs: such documents stay with libxml2, which
// refuses them, so signing still fails instead of producing a digest nobody can verify.
TEST(XmlCanonical, RelativeNamespacesLeftToLibxml2)
{
    dfe::detail::ensureXmlSecurityStarted();
    const char* casos[] = {
        R"(<r xmlns="relative/uri"><evt id="A"/></r>)",
        R"(<r><s xmlns:p="../p"><evt id="A"/></s></r>)",
        R"(<r><evt id="A"/><o xmlns:p="p"/></r>)",
    };
    const auto& certificado = Pki::instancia().certificado;
    const auto pfx = dfe::PfxCertificate::FromFile(certificado.pfx, certificado.senha);
    for (const char* xml : casos) {
        SCOPED_TRACE(xml);
        std::string error;
        XmlDocPtr doc = parseXml(xml, error);
        ASSERT_TRUE(doc) << error;
        EXPECT_FALSE(canonicalFormSupported(doc.get()));
        dfe::XmlSignatureRequest pedido;
        pedido.elemento = "evt";
        EXPECT_THROW(dfe::SignXmlEnveloped(xml, pedido, pfx), dfe::EDFeException);
    }
    std::string error;
    EXPECT_TRUE(
        canonicalFormSupported(parseXml(R"(<r xmlns="urn:x" xmlns:h="http://h/"><s xmlns=""/></r>)", error).get()));
}

// A batch signed through the writer verifies with xmlsec1, which canonicalizes on its own.
TEST(XmlCanonical, EventsSignedThroughItVerifyWithXmlsec1)
{
    auto comp = novoComponente(reinf::TVersaoReinf::v2_01_02);
    reinf::TEventos ev(comp.get());
    preencherR4010(ev.ReinfEventos().R4010().New().evtRetPF());
    auto& e = ev.ReinfEventos().R4020().New().evtRetPJ();
    preencherR4020(e, reinf::TVersaoReinf::v2_01_02);
    e.ideEstab.ideBenef.nmBenef = "A & B <Serviços> \"Ltda\"";
    ev.GerarXMLs();
    std::string saida;
    EXPECT_TRUE(xmlsecVerifica(ev.ReinfEventos().R4010().Items(0).evtRetPF().XML(), "evtRetPF", saida)) << saida;
    EXPECT_TRUE(xmlsecVerifica(e.XML(), "evtRetPJ", saida)) << saida;
}

} // namespace
