// Start-up of libxml2 and xmlsec, safe parsing and error capture for the certificate layer.
#include <array>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <utility>

#include <libxml/globals.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include "platform/dfe/EDFeException.h"
#include "platform/dfe/XmlCanonical_p.h"
#include "platform/dfe/Xmlsec_p.h"

namespace dfe::detail {
namespace {

thread_local ErrorCapture* t_capture = nullptr;

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

void structuredError(void*, xmlErrorPtr error)
{
    if (!t_capture || !error || !error->message)
        return;
    t_capture->add(trimmed(error->message));
}

void xmlsecError(const char*, int, const char* func, const char* errorObject, const char* errorSubject, int reason,
                 const char* msg)
{
    if (!t_capture)
        return;
    std::string text;
    if (func)
        text += std::string(func) + ": ";
    if (errorObject && std::strcmp(errorObject, "unknown") != 0)
        text += std::string(errorObject) + ": ";
    if (errorSubject && std::strcmp(errorSubject, "unknown") != 0)
        text += std::string(errorSubject) + ": ";
    for (std::size_t i = 0; i < XMLSEC_ERRORS_MAX_NUMBER && xmlSecErrorsGetMsg(i); ++i) {
        if (xmlSecErrorsGetCode(i) == reason) {
            text += xmlSecErrorsGetMsg(i);
            break;
        }
    }
    if (msg && *msg)
        text += std::string(" (") + msg + ")";
    t_capture->add(trimmed(text));
}

// Schemas import their neighbours by relative path; anything that would go to the network
// (or to a scheme we do not know) is refused, so no document can make us fetch a resource.
xmlParserInputPtr localOnlyLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt)
{
    if (url) {
        const std::string_view u(url);
        const auto colon = u.find(':');
        const bool hasScheme =
            colon != std::string_view::npos && colon > 1 && u.substr(0, colon).find('/') == std::string_view::npos;
        if (hasScheme && u.substr(0, colon) != "file") {
            if (t_capture)
                t_capture->add("Recurso externo recusado: " + std::string(u));
            return nullptr;
        }
    }
    return xmlNoNetExternalEntityLoader(url, id, ctxt);
}

} // namespace

ErrorCapture::ErrorCapture()
    : m_previous(t_capture), m_savedHandler(xmlStructuredError), m_savedContext(xmlStructuredErrorContext)
{
    t_capture = this;
    xmlSetStructuredErrorFunc(nullptr, structuredError);
}

ErrorCapture::~ErrorCapture()
{
    t_capture = m_previous;
    xmlSetStructuredErrorFunc(m_savedContext, m_savedHandler);
}

void ErrorCapture::add(std::string message)
{
    if (!message.empty())
        m_messages.push_back(std::move(message));
}

std::string ErrorCapture::joined() const
{
    std::string out;
    for (const auto& m : m_messages) {
        if (!out.empty())
            out += "\r\n";
        out += m;
    }
    return out;
}

void ensureXmlSecurityStarted()
{
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(localOnlyLoader);
        if (xmlSecInit() < 0) {
            failure = "Falha ao iniciar a biblioteca xmlsec.";
            return;
        }
        if (xmlSecCheckVersion() != 1) {
            failure = "Versão da biblioteca xmlsec incompatível.";
            return;
        }
        if (xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0) {
            failure = "Falha ao iniciar a criptografia da biblioteca xmlsec.";
            return;
        }
        // xmlSecInit installs its own printing callback, so ours goes in afterwards.
        xmlSecErrorsSetCallback(xmlsecError);
        static const xmlChar noLineFeed[] = "";
        xmlSecSetDefaultLineFeed(noLineFeed);
        // No line breaks inside base64 values. xmlsec 1.2 refuses 0 ("no breaks") when it writes
        // X509Data, so the line is made longer than any value it will ever hold.
        xmlSecBase64SetDefaultLineSize(1 << 24);
    });
    if (!failure.empty())
        throw EDFeException(failure);
}

XmlDocPtr parseXml(std::string_view xml, std::string& error)
{
    ErrorCapture capture;
    // No XML_PARSE_NOENT, no XML_PARSE_DTDLOAD, no XML_PARSE_NOBLANKS: entities stay references,
    // no external subset is read and the text is signed exactly as written. Short texts (most
    // values of an event) are kept inside their nodes instead of one allocation each: the tree
    // is only read, added to and freed afterwards, which libxml2's own functions allow for them.
    XmlDocPtr doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_COMPACT));
    if (!doc || !xmlDocGetRootElement(doc.get())) {
        error = "XML inválido";
        if (!capture.messages().empty())
            error += ": " + capture.joined();
        return nullptr;
    }
    if (doc->intSubset || doc->extSubset) {
        error = "XML inválido: documentos com DTD não são aceitos";
        return nullptr;
    }
    return doc;
}

namespace {

int appendToString(void* context, const char* buffer, int length)
{
    static_cast<std::string*>(context)->append(buffer, static_cast<std::size_t>(length));
    return length;
}

// libxml2's own escaping of text content (&, <, > and CR) when it writes through an encoder.
// A UTF-8 document needs no encoder: its bytes go out as they are, escaped the same way.
int escapeContent(unsigned char* out, int* outlen, const xmlChar* in, int* inlen)
{
    unsigned char* const start = out;
    unsigned char* const outEnd = out + *outlen;
    const xmlChar* const base = in;
    const xmlChar* const inEnd = in + *inlen;
    while (in < inEnd && out < outEnd) {
        const char* entity = nullptr;
        switch (*in) {
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '&': entity = "&amp;"; break;
        case '\r': entity = "&#13;"; break;
        default: *out++ = *in;
        }
        if (entity) {
            const std::size_t n = std::strlen(entity);
            if (static_cast<std::size_t>(outEnd - out) < n)
                break;
            out = static_cast<unsigned char*>(std::memcpy(out, entity, n)) + n;
        }
        ++in;
    }
    *outlen = static_cast<int>(out - start);
    *inlen = static_cast<int>(in - base);
    return 0;
}

bool declaredUtf8(const xmlDoc* doc)
{
    return doc->encoding && xmlStrcasecmp(doc->encoding, reinterpret_cast<const xmlChar*>("UTF-8")) == 0;
}

// How xmlSaveDoc escapes text and attribute values.
constexpr EntityTable kTextEntities = entityTable({{'<', "&lt;"}, {'>', "&gt;"}, {'&', "&amp;"}, {'\r', "&#13;"}});
constexpr EntityTable kAttributeEntities = entityTable(
    {{'\n', "&#10;"}, {'\r', "&#13;"}, {'\t', "&#9;"}, {'"', "&quot;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'&', "&amp;"}});

// What xmlSaveDoc writes for a UTF-8 document without declaration and without formatting, for
// the kinds of node a signed document holds, written straight into the string: libxml2 goes
// through its output buffer for every name, quote and bracket.
class DirectWriter {
public:
    explicit DirectWriter(std::string& out) : m_out(out) {}

    // Elements, text, CDATA, comments, processing instructions and entity references; at the
    // top, elements, comments and processing instructions.
    static bool handles(const xmlDoc* doc)
    {
        for (const xmlNode* n = doc->children; n; n = n->next)
            if (n->type != XML_ELEMENT_NODE && n->type != XML_COMMENT_NODE && n->type != XML_PI_NODE)
                return false;
        for (const xmlNode* n = doc->children; n;) {
            switch (n->type) {
            case XML_ELEMENT_NODE:
                for (const xmlNs* ns = n->nsDef; ns; ns = ns->next)
                    if (ns->type != XML_NAMESPACE_DECL)
                        return false;
                for (const xmlAttr* a = n->properties; a; a = a->next) {
                    if (a->type != XML_ATTRIBUTE_NODE)
                        return false;
                    for (const xmlNode* c = a->children; c; c = c->next)
                        if (c->type != XML_TEXT_NODE && c->type != XML_ENTITY_REF_NODE)
                            return false;
                }
                break;
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
            case XML_COMMENT_NODE:
            case XML_PI_NODE:
            case XML_ENTITY_REF_NODE: break;
            default: return false;
            }
            if (n->type == XML_ELEMENT_NODE && n->children) {
                n = n->children;
                continue;
            }
            while (n && n->type != XML_DOCUMENT_NODE && !n->next)
                n = n->parent;
            n = n && n->type != XML_DOCUMENT_NODE ? n->next : nullptr;
        }
        return true;
    }

    // Each child of the document followed by a line break.
    void document(const xmlDoc* doc)
    {
        for (const xmlNode* n = doc->children; n; n = n->next) {
            node(n);
            m_out += '\n';
        }
    }

private:
    void node(const xmlNode* n)
    {
        switch (n->type) {
        case XML_ELEMENT_NODE: element(n); break;
        case XML_TEXT_NODE:
            if (!n->content)
                break;
            if (n->name == xmlStringTextNoenc)
                append(n->content);
            else
                text(n->content);
            break;
        case XML_CDATA_SECTION_NODE: cdata(n->content); break;
        case XML_COMMENT_NODE:
            if (n->content) {
                m_out += "<!--";
                append(n->content);
                m_out += "-->";
            }
            break;
        case XML_PI_NODE:
            m_out += "<?";
            append(n->name);
            if (n->content) {
                m_out += ' ';
                append(n->content);
            }
            m_out += "?>";
            break;
        case XML_ENTITY_REF_NODE: entityReference(n); break;
        default: break;
        }
    }

    void element(const xmlNode* e)
    {
        m_out += '<';
        qualifiedName(e->ns, e->name);
        for (const xmlNs* ns = e->nsDef; ns; ns = ns->next) {
            if (!ns->href || xmlStrEqual(ns->prefix, reinterpret_cast<const xmlChar*>("xml")))
                continue;
            if (ns->prefix) {
                m_out += " xmlns:";
                append(ns->prefix);
            } else {
                m_out += " xmlns";
            }
            m_out += '=';
            quoted(ns->href);
        }
        for (const xmlAttr* a = e->properties; a; a = a->next) {
            m_out += ' ';
            qualifiedName(a->ns, a->name);
            m_out += "=\"";
            for (const xmlNode* c = a->children; c; c = c->next) {
                if (c->type == XML_ENTITY_REF_NODE)
                    entityReference(c);
                else if (c->content)
                    attributeText(c->content);
            }
            m_out += '"';
        }
        if (!e->children) {
            m_out += "/>";
            return;
        }
        m_out += '>';
        for (const xmlNode* c = e->children; c; c = c->next)
            node(c);
        m_out += "</";
        qualifiedName(e->ns, e->name);
        m_out += '>';
    }

    void qualifiedName(const xmlNs* ns, const xmlChar* name)
    {
        if (ns && ns->prefix) {
            append(ns->prefix);
            m_out += ':';
        }
        append(name);
    }

    void entityReference(const xmlNode* n)
    {
        m_out += '&';
        append(n->name);
        m_out += ';';
    }

    void append(const xmlChar* s) { m_out += reinterpret_cast<const char*>(s); }

    // The text escaping of escapeContent.
    void text(const xmlChar* s) { escaped(s, kTextEntities); }

    // Attribute values as libxml2 escapes them in a document with a declared encoding.
    void attributeText(const xmlChar* s) { escaped(s, kAttributeEntities); }

    void escaped(const xmlChar* s, const EntityTable& entities) { appendEscaped(m_out, s, entities); }

    // A "]]>" inside the content closes one section and opens the next after its "]]".
    void cdata(const xmlChar* content)
    {
        if (!content || !*content) {
            m_out += "<![CDATA[]]>";
            return;
        }
        const std::string_view v(reinterpret_cast<const char*>(content));
        std::size_t start = 0;
        for (std::size_t end = v.find("]]>"); end != std::string_view::npos; end = v.find("]]>", end + 1)) {
            m_out += "<![CDATA[";
            m_out += v.substr(start, end + 2 - start);
            m_out += "]]>";
            start = end + 2;
        }
        if (start < v.size()) {
            m_out += "<![CDATA[";
            m_out += v.substr(start);
            m_out += "]]>";
        }
    }

    // libxml2's quoting of namespace URIs: double quotes, single ones around a URI holding a
    // double quote, and &quot; when it holds both.
    void quoted(const xmlChar* value)
    {
        const std::string_view v(reinterpret_cast<const char*>(value));
        if (v.find('"') == std::string_view::npos) {
            m_out += '"';
            m_out += v;
            m_out += '"';
        } else if (v.find('\'') == std::string_view::npos) {
            m_out += '\'';
            m_out += v;
            m_out += '\'';
        } else {
            m_out += '"';
            for (char c : v) {
                if (c == '"')
                    m_out += "&quot;";
                else
                    m_out += c;
            }
            m_out += '"';
        }
    }

    std::string& m_out;
};

void saveWithLibxml2(xmlDoc* doc, bool utf8, std::string& out)
{
    xmlSaveCtxtPtr save = xmlSaveToIO(appendToString, nullptr, &out, utf8 ? nullptr : "UTF-8", XML_SAVE_NO_DECL);
    if (!save)
        throw EDFeException("Falha ao gravar o XML assinado.");
    if (utf8)
        xmlSaveSetEscape(save, escapeContent);
    const long written = xmlSaveDoc(save, doc);
    if (xmlSaveClose(save) < 0 || written < 0)
        throw EDFeException("Falha ao gravar o XML assinado.");
}

} // namespace

std::string serializeWithoutDeclaration(xmlDoc* doc, std::string_view prefix, std::size_t sizeHint)
{
    std::string out;
    out.reserve(prefix.size() + sizeHint);
    out.append(prefix);
    // A document declared UTF-8 keeps its attribute bytes as they are; its text only needs the
    // escaping, not a UTF-8 to UTF-8 conversion pass, and the usual kinds of node are written
    // here. Others go through libxml2, and through its encoder when not declared UTF-8.
    const bool utf8 = declaredUtf8(doc);
    if (utf8 && DirectWriter::handles(doc)) {
        DirectWriter(out).document(doc);
    } else {
        saveWithLibxml2(doc, utf8, out);
    }
    while (out.size() > prefix.size() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

} // namespace dfe::detail
