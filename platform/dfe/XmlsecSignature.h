// Enveloped XML signature (XML-DSig) of one element referenced by its identifier attribute.
#pragma once
#include <string>
#include <string_view>

#include "platform/dfe/TConfiguracoes.h"
#include "platform/dfe/XmlSchemaValidator.h"

namespace dfe {

class PfxCertificate;

/// What is signed and how.
struct XmlSignatureRequest {
    /// Local name of the element to sign (e.g. "evtInfoContri"); the first one in document order.
    std::string elemento;
    /// Name of its identifier attribute (no namespace); the reference is "#" + its value.
    std::string atributoId = "id";
    /// Digest of the reference and of the signature method (RSA with it).
    TSSLDgst digest = TSSLDgst::dgstSHA256;
};

/// Signs `xml` (UTF-8) with the certificate: an enveloped signature appended as the last child
/// of the document element, inclusive C14N 1.0, RSA with the digest of the request, one
/// reference to "#" + the element's identifier with the enveloped and C14N transforms, and
/// KeyInfo carrying the signing certificate alone. Any signature already present as a child of
/// the document element is removed first, so signing twice leaves one signature.
///
/// The document is parsed without network access, DTD or entity substitution; blanks are kept.
/// Returns `<?xml version="1.0" encoding="UTF-8"?>` followed by the signed document, with no
/// line breaks inside base64 values and none at the end. Throws dfe::EDFeException on any
/// failure (invalid XML, element or identifier missing, signing error).
std::string SignXmlEnveloped(std::string_view xml, const XmlSignatureRequest& request,
                             const PfxCertificate& certificate);

/// The same signature, and the signed document validated against `schemaFile` as it stands in
/// memory before it is written out: the verdict validating the returned text would give, without
/// parsing that text again. The verdict goes to `validation`; only signing failures throw.
std::string SignXmlEnveloped(std::string_view xml, const XmlSignatureRequest& request,
                             const PfxCertificate& certificate, XmlSchemaValidator& validator,
                             const std::string& schemaFile, XmlSchemaValidator::Result& validation);

} // namespace dfe
