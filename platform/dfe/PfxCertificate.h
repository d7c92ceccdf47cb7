// A signing certificate read from a PFX (PKCS#12) file: private key, leaf certificate and chain.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/TDateTime.h"

struct evp_pkey_st; // OpenSSL's EVP_PKEY
struct ssl_ctx_st; // OpenSSL's SSL_CTX
struct x509_st; // OpenSSL's X509

namespace dfe {

/// The certificate of a PFX file. Files protected with the legacy algorithms (RC2-40, 3DES),
/// still common for exported A1 certificates, are read too: OpenSSL's legacy provider is loaded
/// the first time such a file is met.
///
/// Every failure throws dfe::EDFeException; messages name the file, never the password.
class PfxCertificate {
public:
    /// Reads the file at `path` with its password.
    static PfxCertificate FromFile(const std::string& path, const std::string& password);
    /// Reads PKCS#12 bytes; `sourceName` names them in messages.
    static PfxCertificate FromBytes(std::string_view der, const std::string& password, const std::string& sourceName);

    PfxCertificate(PfxCertificate&&) noexcept;
    PfxCertificate& operator=(PfxCertificate&&) noexcept;
    ~PfxCertificate();

    /// The RSA private key; owned by this object (borrowed by callers).
    evp_pkey_st* privateKey() const;
    /// The certificate that matches the key; owned by this object.
    x509_st* certificate() const;
    /// The other certificates of the file (issuers), in file order; owned by this object.
    std::vector<x509_st*> chain() const;

    /// Puts the certificate, its key and its chain into a TLS context as the client
    /// certificate (the key never goes through a file). False when OpenSSL refuses one of them.
    bool applyToTlsContext(ssl_ctx_st* context) const noexcept;

    /// End of validity, in local time.
    core::TDateTime notAfter() const;
    /// Start of validity, in local time.
    core::TDateTime notBefore() const;
    /// True when `now` (local time) is past the end of validity.
    bool expiredAt(core::TDateTime now) const;

    /// Subject and issuer in OpenSSL's one-line form ("CN=...,O=...").
    std::string subjectName() const;
    std::string issuerName() const;
    /// The subject's common name.
    std::string commonName() const;
    /// Serial number in upper-case hexadecimal.
    std::string serialNumber() const;
    /// The holder's CNPJ: the ICP-Brasil otherName 2.16.76.1.3.3 when present, else the digits
    /// after the last ":" of the common name ("NAME:12345678000190"); empty when neither.
    std::string cnpj() const;
    /// The holder's name: the common name up to its last ":".
    std::string razaoSocial() const;
    /// DER of the certificate in base64 without line breaks (encoded once, when read).
    const std::string& certificateBase64() const;

private:
    struct Impl;
    explicit PfxCertificate(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace dfe
