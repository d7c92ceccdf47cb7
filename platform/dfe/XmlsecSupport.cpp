// Start-up of libxml2 and xmlsec, safe parsing and error capture for the certificate layer.
#include <cstring>
#include <mutex>

#include <libxml/globals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include "platform/dfe/EDFeException.h"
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
    // no external subset is read and the text is signed exactly as written.
    XmlDocPtr doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET));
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

} // namespace

std::string serializeWithoutDeclaration(xmlDoc* doc, std::string_view prefix, std::size_t sizeHint)
{
    // Written straight into the string, without an intermediate libxml2 buffer.
    std::string out;
    out.reserve(prefix.size() + sizeHint);
    out.append(prefix);
    // A document declared UTF-8 keeps its attribute bytes as they are; its text only needs the
    // escaping, not a UTF-8 to UTF-8 conversion pass. Others go through libxml2's encoder.
    const bool utf8 = declaredUtf8(doc);
    xmlSaveCtxtPtr save = xmlSaveToIO(appendToString, nullptr, &out, utf8 ? nullptr : "UTF-8", XML_SAVE_NO_DECL);
    if (!save)
        throw EDFeException("Falha ao gravar o XML assinado.");
    if (utf8)
        xmlSaveSetEscape(save, escapeContent);
    const long written = xmlSaveDoc(save, doc);
    if (xmlSaveClose(save) < 0 || written < 0)
        throw EDFeException("Falha ao gravar o XML assinado.");
    while (out.size() > prefix.size() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

} // namespace dfe::detail
