// Internals of the certificate layer: owning handles of libxml2, xmlsec and OpenSSL, the one-time
// library start-up, safe parsing and the capture of the C libraries' error messages.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <xmlsec/keys.h>
#include <xmlsec/xmldsig.h>

namespace dfe::detail {

struct XmlDocDeleter {
    void operator()(xmlDoc* p) const { xmlFreeDoc(p); }
};
struct XmlCharDeleter {
    void operator()(xmlChar* p) const { xmlFree(p); }
};
struct XmlBufferDeleter {
    void operator()(xmlBuffer* p) const { xmlBufferFree(p); }
};
struct SchemaDeleter {
    void operator()(xmlSchema* p) const { xmlSchemaFree(p); }
};
struct SchemaParserDeleter {
    void operator()(xmlSchemaParserCtxt* p) const { xmlSchemaFreeParserCtxt(p); }
};
struct SchemaValidDeleter {
    void operator()(xmlSchemaValidCtxt* p) const { xmlSchemaFreeValidCtxt(p); }
};
struct DSigCtxDeleter {
    void operator()(xmlSecDSigCtx* p) const { xmlSecDSigCtxDestroy(p); }
};
struct SecKeyDeleter {
    void operator()(xmlSecKey* p) const { xmlSecKeyDestroy(p); }
};
struct SecKeyDataDeleter {
    void operator()(xmlSecKeyData* p) const { xmlSecKeyDataDestroy(p); }
};
struct EvpPkeyDeleter {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct X509Deleter {
    void operator()(X509* p) const { X509_free(p); }
};
struct X509StackDeleter {
    void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
};
struct Pkcs12Deleter {
    void operator()(PKCS12* p) const { PKCS12_free(p); }
};
struct EvpMdCtxDeleter {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocDeleter>;
using XmlCharPtr = std::unique_ptr<xmlChar, XmlCharDeleter>;
using XmlBufferPtr = std::unique_ptr<xmlBuffer, XmlBufferDeleter>;
using SchemaPtr = std::unique_ptr<xmlSchema, SchemaDeleter>;
using SchemaParserPtr = std::unique_ptr<xmlSchemaParserCtxt, SchemaParserDeleter>;
using SchemaValidPtr = std::unique_ptr<xmlSchemaValidCtxt, SchemaValidDeleter>;
using DSigCtxPtr = std::unique_ptr<xmlSecDSigCtx, DSigCtxDeleter>;
using SecKeyPtr = std::unique_ptr<xmlSecKey, SecKeyDeleter>;
using SecKeyDataPtr = std::unique_ptr<xmlSecKeyData, SecKeyDataDeleter>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyDeleter>;
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using X509StackPtr = std::unique_ptr<STACK_OF(X509), X509StackDeleter>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, Pkcs12Deleter>;
using EvpMdCtxPtr = std::unique_ptr<EVP_MD_CTX, EvpMdCtxDeleter>;

/// Starts libxml2, xmlsec and its OpenSSL back end once per process: external entities only
/// from local files, compact base64 and templates without line breaks, the libraries' error
/// messages routed to ErrorCapture instead of stderr. Throws EDFeException when xmlsec fails.
void ensureXmlSecurityStarted();

/// Collects the messages libxml2 and xmlsec report while it is alive (one per thread; nested
/// captures hand the messages to the innermost one).
class ErrorCapture {
public:
    ErrorCapture();
    ~ErrorCapture();
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    void add(std::string message);
    const std::vector<std::string>& messages() const { return m_messages; }
    /// Messages joined by CR LF (empty when none).
    std::string joined() const;
    void clear() { m_messages.clear(); }

private:
    std::vector<std::string> m_messages;
    ErrorCapture* m_previous;
    xmlStructuredErrorFunc m_savedHandler; // whoever had libxml2's handler before us
    void* m_savedContext;
};

/// Parses a document without network access, without loading a DTD and without substituting
/// entities; blanks are kept. Short text nodes are compact: change their content only through
/// libxml2's functions, never by freeing or writing `content` directly. A document that carries a DTD is refused. Returns null and fills
/// `error` on failure.
XmlDocPtr parseXml(std::string_view xml, std::string& error);

/// `prefix` followed by the document without XML declaration, in UTF-8, without the trailing
/// line break. `sizeHint` is the buffer's first size (the text grows it as needed).
std::string serializeWithoutDeclaration(xmlDoc* doc, std::string_view prefix = {}, std::size_t sizeHint = 4096);

} // namespace dfe::detail
