// The writer of signed documents against libxml2's own output through its UTF-8 encoder, over
// every reference document of the tree and documents made to reach each escaping rule.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlsave.h>

#include "platform/dfe/Xmlsec_p.h"

namespace {

using dfe::detail::parseXml;
using dfe::detail::serializeWithoutDeclaration;
using dfe::detail::XmlDocPtr;

int append(void* context, const char* buffer, int length)
{
    static_cast<std::string*>(context)->append(buffer, static_cast<std::size_t>(length));
    return length;
}

// libxml2 writing through its UTF-8 encoder: the reference.
std::string throughEncoder(xmlDoc* doc)
{
    std::string out;
    xmlSaveCtxtPtr save = xmlSaveToIO(append, nullptr, &out, "UTF-8", XML_SAVE_NO_DECL);
    EXPECT_NE(save, nullptr);
    EXPECT_GE(xmlSaveDoc(save, doc), 0);
    EXPECT_GE(xmlSaveClose(save), 0);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

void expectSameAsEncoder(const std::string& xml, const std::string& name)
{
    dfe::detail::ensureXmlSecurityStarted();
    std::string error;
    XmlDocPtr doc = parseXml(xml, error);
    ASSERT_TRUE(doc) << name << ": " << error;
    EXPECT_EQ(serializeWithoutDeclaration(doc.get()), throughEncoder(doc.get())) << name;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SerializacaoXml, ReferenceDocumentsAsLibxml2WritesThem)
{
    int count = 0;
    for (const char* folder : {"tests/reinf/model/fixtures", "tests/contracts/goldens"}) {
        const auto root = std::filesystem::path(KAVRO_SOURCE_DIR) / folder;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".xml")
                continue;
            std::string xml = readFile(entry.path());
            // Fragments and non-documents are not ours to write.
            std::string error;
            if (!parseXml(xml, error))
                continue;
            expectSameAsEncoder(xml, entry.path().string());
            ++count;
        }
    }
    EXPECT_GT(count, 90);
}

TEST(SerializacaoXml, EscapingAndDeclarationsAsLibxml2)
{
    const std::string utf8 = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    const std::vector<std::string> cases = {
        utf8 + "<a>&amp;&lt;&gt;&#13;\"'\t\n</a>",
        utf8 + R"(<a x="&amp;&lt;&gt;&quot;'&#9;&#10;&#13;ção">ção €𝄞</a>)",
        utf8 + R"(<a xmlns="urn:x" xmlns:p="urn:p"><p:b p:c="1"/><c></c><!-- c --><?pi x?></a>)",
        utf8 + "<a><![CDATA[<&>]]>&#x1F600;</a>",
        // Long text, so the escaping crosses libxml2's internal buffer.
        utf8 + "<a>" + std::string(20000, 'x') + "&amp;</a>",
        utf8 + "<a>" +
            [] {
                std::string s;
                for (int i = 0; i < 6000; ++i)
                    s += "&lt;&amp;\xC3\xA7";
                return s;
            }()
            + "</a>",
        // Namespaces, attributes and the nodes around the document element.
        utf8
            + R"(<?first?><!-- before --><p:a xmlns:p="urn:p" xmlns="urn:d" xmlns:q='urn:it"s'>)"
              R"(<b xmlns="" p:x="1" y="2"/><p:c xmlns:xml="http://www.w3.org/XML/1998/namespace" xml:lang="pt"/>)"
              R"(<d></d></p:a><!----><?last data here?>)",
        utf8 + "<a x=\"&lt;&gt;&amp;&quot;'&#9;&#10;&#13;\xC3\xA7\xE2\x82\xAC\" y='\"' z=\"\"><b>]]&gt;</b></a>",
        utf8 + R"(<a xmlns:x="urn:x?a&amp;b" xmlns:y="urn:it's"><x:b y:c="1"/></a>)",
        // Declared in another encoding, or not at all: the encoder path.
        R"(<?xml version="1.0" encoding="ISO-8859-1"?><a x="\xE7">\xE7</a>)",
        "<a x=\"\xC3\xA7\">\xC3\xA7&amp;</a>",
        R"(<?xml version="1.0" encoding="utf-8"?><a x="ç">ç</a>)",
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        expectSameAsEncoder(cases[i], "case " + std::to_string(i));
}

// Nodes only a program makes: CDATA holding "]]>", text written without escaping, an empty
// CDATA section and an empty processing instruction.
TEST(SerializacaoXml, BuiltNodesAsLibxml2)
{
    dfe::detail::ensureXmlSecurityStarted();
    std::string error;
    XmlDocPtr doc = parseXml(R"(<?xml version="1.0" encoding="UTF-8"?><a><b/></a>)", error);
    ASSERT_TRUE(doc) << error;
    xmlNode* root = xmlDocGetRootElement(doc.get());
    auto x = [](const char* s) { return reinterpret_cast<const xmlChar*>(s); };
    xmlAddChild(root, xmlNewCDataBlock(doc.get(), x("one]]>two]]>"), 12));
    xmlAddChild(root, xmlNewCDataBlock(doc.get(), x(""), 0));
    xmlNode* raw = xmlNewDocText(doc.get(), x("<raw & text>"));
    raw->name = xmlStringTextNoenc;
    xmlAddChild(root, raw);
    xmlAddChild(root, xmlNewDocPI(doc.get(), x("empty"), x("")));
    xmlAddChild(root, xmlNewDocPI(doc.get(), x("none"), nullptr));
    EXPECT_EQ(serializeWithoutDeclaration(doc.get()), throughEncoder(doc.get()));
}

} // namespace
