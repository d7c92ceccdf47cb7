// Enveloped XML signature with xmlsec over libxml2 and OpenSSL.
#include "platform/dfe/XmlsecSignature.h"

#include <cstring>

#include <xmlsec/crypto.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/transforms.h>
#include <xmlsec/xmltree.h>

#include "platform/dfe/EDFeException.h"
#include "platform/dfe/PfxCertificate.h"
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
};

Algorithms algorithmsFor(TSSLDgst digest)
{
    switch (digest) {
    case TSSLDgst::dgstSHA256: return {xmlSecTransformSha256Id, xmlSecTransformRsaSha256Id};
    case TSSLDgst::dgstSHA512: return {xmlSecTransformSha512Id, xmlSecTransformRsaSha512Id};
    case TSSLDgst::dgstSHA1:
    case TSSLDgst::dgstSHA: return {xmlSecTransformSha1Id, xmlSecTransformRsaSha1Id};
    default: throw EDFeException("Algoritmo de digest não suportado na assinatura XML.");
    }
}

// The key handed to xmlsec: the RSA key plus an X509 key data holding the leaf alone, which is
// what xmlsec writes into X509Data (a PKCS#12 load through xmlsec would write the whole chain).
SecKeyPtr makeSigningKey(const PfxCertificate& certificate, const ErrorCapture& capture)
{
    EVP_PKEY* pkey = certificate.privateKey();
    X509* cert = certificate.certificate();
    SecKeyPtr key(xmlSecKeyCreate());
    if (!key)
        fail("Falha ao preparar a chave de assinatura.", capture);

    EVP_PKEY_up_ref(pkey);
    SecKeyDataPtr value(xmlSecOpenSSLEvpKeyAdopt(pkey));
    if (!value) {
        EVP_PKEY_free(pkey);
        fail("Falha ao preparar a chave de assinatura.", capture);
    }
    if (xmlSecKeySetValue(key.get(), value.get()) < 0)
        fail("Falha ao preparar a chave de assinatura.", capture);
    value.release();

    SecKeyDataPtr x509(xmlSecKeyDataCreate(xmlSecOpenSSLKeyDataX509Id));
    if (!x509)
        fail("Falha ao preparar o certificado da assinatura.", capture);
    X509_up_ref(cert);
    if (xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509.get(), cert) < 0) {
        X509_free(cert);
        fail("Falha ao preparar o certificado da assinatura.", capture);
    }
    X509_up_ref(cert);
    if (xmlSecOpenSSLKeyDataX509AdoptCert(x509.get(), cert) < 0) {
        X509_free(cert);
        fail("Falha ao preparar o certificado da assinatura.", capture);
    }
    if (xmlSecKeyAdoptData(key.get(), x509.get()) < 0)
        fail("Falha ao preparar o certificado da assinatura.", capture);
    x509.release();
    return key;
}

} // namespace

std::string SignXmlEnveloped(std::string_view xml, const XmlSignatureRequest& request,
                             const PfxCertificate& certificate)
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

    // Without a DTD nothing declares the attribute as an ID; the reference needs it to be one.
    xmlAttr* known = xmlGetID(doc.get(), id.get());
    if (known && known != idAttr)
        throw EDFeException("Identificador repetido no XML a assinar: "
                            + std::string(reinterpret_cast<const char*>(id.get())));
    if (!known && !xmlAddID(nullptr, doc.get(), id.get(), idAttr))
        fail("Falha ao registrar o identificador do elemento a assinar.", capture);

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
    if (!x509Data || !xmlSecTmplX509DataAddCertificate(x509Data))
        fail("Falha ao criar o modelo da assinatura.", capture);

    DSigCtxPtr ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx)
        fail("Falha ao criar o contexto da assinatura.", capture);
    ctx->signKey = makeSigningKey(certificate, capture).release();
    ctx->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
    // "#id" is the attribute registered above: looked up directly, without building an XPath
    // context per signature (the same node set, so the same digest).
    ctx->flags |= XMLSEC_DSIG_FLAGS_USE_VISA3D_HACK;
    if (xmlSecDSigCtxSign(ctx.get(), signature) < 0)
        fail("Falha ao assinar o XML.", capture);

    std::string out(kDeclaration);
    out += serializeWithoutDeclaration(doc.get());
    return out;
}

} // namespace dfe
