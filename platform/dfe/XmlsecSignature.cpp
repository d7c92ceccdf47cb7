// Enveloped XML signature: the template from xmlsec, digest and RSA from OpenSSL. The canonical
// forms come from our own writer, which knows the node sets are subtrees; documents it leaves
// aside go through libxml2's canonicalizer with a node test that walks up from each node (instead
// of xmlsec's XPath node sets, whose membership test dominated the signing time).
#include "platform/dfe/XmlsecSignature.h"

#include <cstring>

#include <libxml/c14n.h>
#include <xmlsec/crypto.h>
#include <xmlsec/strings.h>
#include <xmlsec/templates.h>
#include <xmlsec/transforms.h>
#include <xmlsec/xmltree.h>

#include "platform/dfe/EDFeException.h"
#include "platform/dfe/PfxCertificate.h"
#include "platform/dfe/XmlCanonical_p.h"
#include "platform/dfe/Xmlsec_p.h"

namespace dfe {

using namespace detail;

namespace {

constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

[[noreturn]] void fail(const std::string& message, const ErrorCapture& capture)
{
    const std::string detail = capture.joined();
    throw EDFeException(message, detail.empty() ? message : message + "\r\n" + detail);
}

xmlNode* findElement(xmlNode* root, const std::string& name)
{
    xmlNode* node = root;
    while (node) {
        if (node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name.c_str()) == 0)
            return node;
        if (node->children) {
            node = node->children;
            continue;
        }
        while (node && node != root && !node->next)
            node = node->parent;
        if (!node || node == root)
            return nullptr;
        node = node->next;
    }
    return nullptr;
}

void removeSignatures(xmlNode* root)
{
    xmlNode* child = root->children;
    while (child) {
        xmlNode* next = child->next;
        if (child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, xmlSecNodeSignature) && child->ns
            && xmlStrEqual(child->ns->href, xmlSecDSigNs)) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
        child = next;
    }
}

struct Algorithms {
    xmlSecTransformId digest;
    xmlSecTransformId signature;
    const EVP_MD* md;
};

Algorithms algorithmsFor(TSSLDgst digest)
{
    switch (digest) {
    case TSSLDgst::dgstSHA256: return {xmlSecTransformSha256Id, xmlSecTransformRsaSha256Id, EVP_sha256()};
    case TSSLDgst::dgstSHA512: return {xmlSecTransformSha512Id, xmlSecTransformRsaSha512Id, EVP_sha512()};
    case TSSLDgst::dgstSHA1:
    case TSSLDgst::dgstSHA: return {xmlSecTransformSha1Id, xmlSecTransformRsaSha1Id, EVP_sha1()};
    default: throw EDFeException("Algoritmo de digest não suportado na assinatura XML.");
    }
}

// The node set a reference or SignedInfo stands for: the subtree of `top`, less the subtree of
// `excluded` (the enveloped signature) when that lies inside it. A namespace node belongs to the
// element it is handed with, an attribute to its element.
struct Subtree {
    const xmlNode* top;
    const xmlNode* excluded;
};

int visibleInSubtree(void* data, xmlNode* node, xmlNode* parent)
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

// Where the canonical bytes go: a digest, or the digest of a signature.
struct DigestSink {
    EVP_MD_CTX* md;
    bool signing;
    bool ok = true;
};

int writeToDigest(void* context, const char* buffer, int length)
{
    auto* sink = static_cast<DigestSink*>(context);
    const int rc = sink->signing ? EVP_DigestSignUpdate(sink->md, buffer, static_cast<std::size_t>(length))
                                 : EVP_DigestUpdate(sink->md, buffer, static_cast<std::size_t>(length));
    if (rc != 1) {
        sink->ok = false;
        return -1;
    }
    return length;
}

// Inclusive C14N 1.0 without comments of the node set, streamed into the sink by libxml2: for
// documents our own writer leaves to it.
bool canonicalizeWithLibxml2(xmlDoc* doc, const Subtree& set, DigestSink& sink)
{
    xmlOutputBuffer* out = xmlOutputBufferCreateIO(writeToDigest, nullptr, &sink, nullptr);
    if (!out)
        return false;
    const int written =
        xmlC14NExecute(doc, visibleInSubtree, const_cast<Subtree*>(&set), XML_C14N_1_0, nullptr, 0, out);
    const int closed = xmlOutputBufferClose(out);
    return written >= 0 && closed >= 0 && sink.ok;
}

// The canonical form of the node set into the sink, written by our own writer when the
// document allows it.
bool canonicalize(xmlDoc* doc, const Subtree& set, bool ownWriter, std::string& buffer, DigestSink& sink)
{
    if (!ownWriter)
        return canonicalizeWithLibxml2(doc, set, sink);
    buffer.clear();
    canonicalSubtree(set.top, set.excluded, buffer);
    return writeToDigest(&sink, buffer.data(), static_cast<int>(buffer.size())) >= 0 && sink.ok;
}

std::string base64(const unsigned char* data, std::size_t size)
{
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    out.resize(static_cast<std::size_t>(
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size))));
    return out;
}

xmlNode* dsigChild(xmlNode* parent, const xmlChar* name)
{
    xmlNode* child = xmlSecFindChild(parent, name, xmlSecDSigNs);
    if (!child)
        throw EDFeException("Falha ao criar o modelo da assinatura.");
    return child;
}

// Fills the template: digest of the referenced element (the enveloped signature left out),
// then RSA over the canonical SignedInfo with the certificate's key, then the certificate.
void computeSignature(xmlDoc* doc, xmlNode* element, xmlNode* signature, xmlNode* x509Certificate,
                      const Algorithms& algorithms, const PfxCertificate& certificate, const ErrorCapture& capture)
{
    xmlNode* signedInfo = dsigChild(signature, xmlSecNodeSignedInfo);
    xmlNode* digestValue = dsigChild(dsigChild(signedInfo, xmlSecNodeReference), xmlSecNodeDigestValue);
    xmlNode* signatureValue = dsigChild(signature, xmlSecNodeSignatureValue);

    const bool ownWriter = canonicalFormSupported(doc);
    std::string canonical;
    EvpMdCtxPtr md(EVP_MD_CTX_new());
    DigestSink digest{md.get(), false};
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int valueSize = 0;
    if (!md || EVP_DigestInit_ex(md.get(), algorithms.md, nullptr) != 1
        || !canonicalize(doc, {element, signature}, ownWriter, canonical, digest)
        || EVP_DigestFinal_ex(md.get(), value, &valueSize) != 1)
        fail("Falha ao calcular o digest do XML a assinar.", capture);
    xmlNodeAddContent(digestValue, X(base64(value, valueSize).c_str()));

    EvpMdCtxPtr sign(EVP_MD_CTX_new());
    DigestSink signing{sign.get(), true};
    std::size_t size = 0;
    if (!sign || EVP_DigestSignInit(sign.get(), nullptr, algorithms.md, nullptr, certificate.privateKey()) != 1
        || !canonicalize(doc, {signedInfo, nullptr}, ownWriter, canonical, signing)
        || EVP_DigestSignFinal(sign.get(), nullptr, &size) != 1)
        fail("Falha ao assinar o XML.", capture);
    std::string bytes(size, '\0');
    if (EVP_DigestSignFinal(sign.get(), reinterpret_cast<unsigned char*>(bytes.data()), &size) != 1)
        fail("Falha ao assinar o XML.", capture);
    xmlNodeAddContent(signatureValue, X(base64(reinterpret_cast<const unsigned char*>(bytes.data()), size).c_str()));
    xmlNodeAddContent(x509Certificate, X(certificate.certificateBase64().c_str()));
}

// Room for the document and a signature with its certificate, so the text is written in one go.
std::size_t signedSizeHint(std::string_view xml) { return xml.size() + 4096; }

// The signed document, before it is written out.
XmlDocPtr signDocument(std::string_view xml, const XmlSignatureRequest& request, const PfxCertificate& certificate)
{
    ensureXmlSecurityStarted();
    const Algorithms algorithms = algorithmsFor(request.digest);
    ErrorCapture capture;

    std::string parseError;
    XmlDocPtr doc = parseXml(xml, parseError);
    if (!doc)
        throw EDFeException("Falha ao assinar: " + parseError);
    xmlNode* root = xmlDocGetRootElement(doc.get());

    xmlNode* element = findElement(root, request.elemento);
    if (!element)
        throw EDFeException("Elemento " + request.elemento + " não encontrado no XML a assinar.");
    xmlAttr* idAttr = xmlHasNsProp(element, X(request.atributoId.c_str()), nullptr);
    XmlCharPtr id(idAttr ? xmlNodeListGetString(doc.get(), idAttr->children, 1) : nullptr);
    if (!id || !*id.get())
        throw EDFeException("Atributo " + request.atributoId + " não encontrado no elemento " + request.elemento
                            + " do XML a assinar.");

    // A signature already present is replaced.
    removeSignatures(root);

    // Only xml:id attributes are IDs without a DTD; one of them with our value would make the
    // reference ambiguous.
    xmlAttr* known = xmlGetID(doc.get(), id.get());
    if (known && known != idAttr)
        throw EDFeException("Identificador repetido no XML a assinar: "
                            + std::string(reinterpret_cast<const char*>(id.get())));

    xmlNode* signature = xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId, algorithms.signature, nullptr);
    if (!signature)
        fail("Falha ao criar o modelo da assinatura.", capture);
    if (!xmlAddChild(root, signature)) {
        xmlFreeNode(signature);
        fail("Falha ao criar o modelo da assinatura.", capture);
    }
    const std::string uri = "#" + std::string(reinterpret_cast<const char*>(id.get()));
    xmlNode* reference =
        xmlSecTmplSignatureAddReference(signature, algorithms.digest, nullptr, X(uri.c_str()), nullptr);
    if (!reference || !xmlSecTmplReferenceAddTransform(reference, xmlSecTransformEnvelopedId)
        || !xmlSecTmplReferenceAddTransform(reference, xmlSecTransformInclC14NId))
        fail("Falha ao criar o modelo da assinatura.", capture);
    xmlNode* keyInfo = xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr);
    xmlNode* x509Data = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
    xmlNode* x509Certificate = x509Data ? xmlSecTmplX509DataAddCertificate(x509Data) : nullptr;
    if (!x509Certificate)
        fail("Falha ao criar o modelo da assinatura.", capture);

    computeSignature(doc.get(), element, signature, x509Certificate, algorithms, certificate, capture);
    return doc;
}

} // namespace

std::string SignXmlEnveloped(std::string_view xml, const XmlSignatureRequest& request,
                             const PfxCertificate& certificate)
{
    XmlDocPtr doc = signDocument(xml, request, certificate);
    return serializeWithoutDeclaration(doc.get(), kDeclaration, signedSizeHint(xml));
}

std::string SignXmlEnveloped(std::string_view xml, const XmlSignatureRequest& request,
                             const PfxCertificate& certificate, XmlSchemaValidator& validator,
                             const std::string& schemaFile, XmlSchemaValidator::Result& validation)
{
    XmlDocPtr doc = signDocument(xml, request, certificate);
    std::string out = serializeWithoutDeclaration(doc.get(), kDeclaration, signedSizeHint(xml));
    validation = validator.ValidateDocument(doc.get(), schemaFile);
    return out;
}

} // namespace dfe
