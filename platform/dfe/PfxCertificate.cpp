// Reading of PFX (PKCS#12) certificates with OpenSSL 3.
#include "platform/dfe/PfxCertificate.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/provider.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "platform/dfe/EDFeException.h"
#include "platform/dfe/Xmlsec_p.h"

namespace dfe {

using namespace detail;

namespace {

// OpenSSL 3 keeps RC2 and the old PBE schemes in the "legacy" provider. Loading any provider
// switches off the implicit "default" one, so both are loaded together, once for the process.
// They are unloaded at its end, before OpenSSL's own clean-up (set up earlier, so run later);
// keys made with them hold the providers themselves.
class LegacyProviders {
public:
    // The null first argument selects OpenSSL's default library context. A failed load leaves a
    // null pointer and does not throw; callers learn of it through loaded().
    LegacyProviders()
        : m_default(OSSL_PROVIDER_load(nullptr, "default")), m_legacy(OSSL_PROVIDER_load(nullptr, "legacy"))
    {
    }
    // Unloads in the reverse order of loading and skips a provider that never loaded.
    ~LegacyProviders()
    {
        if (m_legacy)
            OSSL_PROVIDER_unload(m_legacy);
        if (m_default)
            OSSL_PROVIDER_unload(m_default);
    }
    LegacyProviders(const LegacyProviders&) = delete;
    LegacyProviders& operator=(const LegacyProviders&) = delete;
    bool loaded() const { return m_default && m_legacy; }

private:
    OSSL_PROVIDER* m_default;
    OSSL_PROVIDER* m_legacy;
};

bool loadLegacyProviders()
{
    // Built on the first call, and the language makes that safe between threads. A failed load is
    // remembered too, so later calls return false without trying again.
    static const LegacyProviders providers;
    return providers.loaded();
}

bool legacyAlreadyLoaded() { return OSSL_PROVIDER_available(nullptr, "legacy") == 1; }

std::string lastOpenSslError()
{
    // Takes the newest entry of this thread's error queue, then empties the queue so the entry
    // cannot surface in a later, unrelated call. An empty queue gives empty text; a code without a
    // known reason gives its number.
    const unsigned long code = ERR_peek_last_error();
    ERR_clear_error();
    if (code == 0)
        return {};
    const char* reason = ERR_reason_error_string(code);
    return reason ? reason : std::to_string(code);
}

// An empty password may have been stored as "no password" or as the empty text.
bool verifyMac(PKCS12* p12, const std::string& password)
{
    if (PKCS12_verify_mac(p12, password.c_str(), static_cast<int>(password.size())) == 1)
        return true;
    // The two forms derive different keys: PKCS#12 turns "" into a two-byte terminator, while a
    // null password contributes no bytes at all.
    return password.empty() && PKCS12_verify_mac(p12, nullptr, 0) == 1;
}

// Owns what PKCS12_parse hands out, so each object is freed on every way out, including a throw.
struct Parsed {
    EvpPkeyPtr key;
    X509Ptr cert;
    X509StackPtr chain;
};

std::string encodeCertificate(X509* cert)
{
    unsigned char* der = nullptr;
    // With a null buffer pointer i2d_X509 allocates the output itself, which is why it is released
    // with OPENSSL_free.
    const int len = i2d_X509(cert, &der);
    if (len <= 0)
        throw EDFeException("Falha ao ler o certificado.");
    // Base64 turns each started group of 3 bytes into 4 characters, and EVP_EncodeBlock adds a
    // NUL, hence the extra byte. For 1000 bytes that is 4 * 334 + 1 = 1337; the resize below then
    // drops the NUL and leaves 1336.
    std::string out(static_cast<std::size_t>(4 * ((len + 2) / 3)) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), der, len);
    OPENSSL_free(der);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Fills out only on success, so a failed attempt leaves it unchanged and the caller can try again
// with the same object.
bool parse(PKCS12* p12, const std::string& password, Parsed& out)
{
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* ca = nullptr;
    int ok = PKCS12_parse(p12, password.c_str(), &key, &cert, &ca);
    if (ok != 1 && password.empty())
        ok = PKCS12_parse(p12, nullptr, &key, &cert, &ca);
    if (ok != 1)
        return false;
    // Ownership of the raw pointers passes to out here. Any of them may be null even on success,
    // as a PFX need not hold a key, a certificate or a chain.
    out.key.reset(key);
    out.cert.reset(cert);
    out.chain.reset(ca);
    return true;
}

core::TDateTime toLocal(const ASN1_TIME* time)
{
    std::tm utc{};
    if (!time || ASN1_TIME_to_tm(time, &utc) != 1)
        return {};
    // timegm reads the fields as UTC; mktime would take them as local time and shift the result by
    // the zone offset. A missing or unreadable time has already returned a default value.
    const std::time_t t = timegm(&utc);
    std::tm local{};
    localtime_r(&t, &local);
    // std::tm counts years from 1900 and months from 0, so 125 and 0 become 2025 and January.
    return core::EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                local.tm_sec);
}

// Converts whichever string type the certificate uses to UTF-8. A missing or unconvertible string
// gives empty text.
std::string asn1Text(const ASN1_STRING* s)
{
    if (!s)
        return {};
    unsigned char* utf8 = nullptr;
    const int len = ASN1_STRING_to_UTF8(&utf8, s);
    if (len < 0)
        return {};
    std::string out(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(len));
    OPENSSL_free(utf8);
    return out;
}

std::string nameText(const X509_NAME* name)
{
    BIO* bio = BIO_new(BIO_s_mem());
    // Dropping ESC_MSB keeps accented letters as they are; with it each byte above 127 would be
    // printed as a backslash and hex digits.
    X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    // The data still belongs to the BIO, so it is copied before BIO_free.
    std::string out(data, static_cast<std::size_t>(len));
    BIO_free(bio);
    return out;
}

std::string digits(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9')
            out += c;
    return out;
}

} // namespace

// Derives from Parsed so that parse can fill it directly.
struct PfxCertificate::Impl : Parsed {
    std::string certificateBase64; // every signature carries it
};

// Moving leaves the source with a null d. The accessors use d without a test, so a moved-from
// certificate may only be assigned to or destroyed.
PfxCertificate::PfxCertificate(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
PfxCertificate::PfxCertificate(PfxCertificate&&) noexcept = default;
PfxCertificate& PfxCertificate::operator=(PfxCertificate&&) noexcept = default;
PfxCertificate::~PfxCertificate() = default;

PfxCertificate PfxCertificate::FromFile(const std::string& path, const std::string& password)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EDFeException("Arquivo do certificado não encontrado: " + path);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return FromBytes(bytes, password, path);
}

// Works in stages: decode the container, check the password through the MAC, extract key and
// certificate, then check that the two suit signing. Only a certificate that passed every stage is
// constructed.
PfxCertificate PfxCertificate::FromBytes(std::string_view der, const std::string& password,
                                         const std::string& sourceName)
{
    ERR_clear_error();
    // d2i_PKCS12 advances the pointer it is given, so it gets this local one.
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, static_cast<long>(der.size())));
    if (!p12) {
        ERR_clear_error();
        throw EDFeException("O arquivo não é um certificado PFX (PKCS#12) válido: " + sourceName);
    }
    // Checking the MAC first lets a wrong password be told apart from an extraction failure. A
    // file without a MAC goes straight to parse.
    if (PKCS12_mac_present(p12.get()) && !verifyMac(p12.get(), password)) {
        // A second attempt is made only when the legacy provider was not there before and could
        // now be loaded; otherwise it would repeat the same failure.
        const bool retry = !legacyAlreadyLoaded() && loadLegacyProviders();
        if (!retry || !verifyMac(p12.get(), password)) {
            ERR_clear_error();
            throw EDFeException("Senha do certificado inválida ou arquivo danificado: " + sourceName);
        }
    }
    auto impl = std::make_unique<Impl>();
    if (!parse(p12.get(), password, *impl)) {
        // The usual reason: RC2/3DES of an older export, which needs the legacy provider.
        ERR_clear_error();
        const bool retry = !legacyAlreadyLoaded() && loadLegacyProviders();
        if (!retry || !parse(p12.get(), password, *impl)) {
            const std::string reason = lastOpenSslError();
            throw EDFeException("Não foi possível ler o certificado " + sourceName
                                + (reason.empty() ? std::string() : ": " + reason));
        }
    }
    ERR_clear_error();
    // PKCS12_parse can succeed without finding a key or a certificate, and the checks below need
    // both.
    if (!impl->key || !impl->cert)
        throw EDFeException("O certificado não contém a chave privada: " + sourceName);
    if (EVP_PKEY_get_base_id(impl->key.get()) != EVP_PKEY_RSA)
        throw EDFeException("A chave do certificado não é RSA: " + sourceName);
    // Compares the public half of the key with the one in the certificate; signatures from a
    // mismatched pair would not verify.
    if (X509_check_private_key(impl->cert.get(), impl->key.get()) != 1) {
        ERR_clear_error();
        throw EDFeException("A chave privada não corresponde ao certificado: " + sourceName);
    }
    impl->certificateBase64 = encodeCertificate(impl->cert.get());
    return PfxCertificate(std::move(impl));
}

evp_pkey_st* PfxCertificate::privateKey() const { return d->key.get(); }
x509_st* PfxCertificate::certificate() const { return d->cert.get(); }

std::vector<x509_st*> PfxCertificate::chain() const
{
    std::vector<x509_st*> out;
    if (d->chain)
        for (int i = 0; i < sk_X509_num(d->chain.get()); ++i)
            out.push_back(sk_X509_value(d->chain.get(), i));
    return out;
}

bool PfxCertificate::applyToTlsContext(ssl_ctx_st* context) const noexcept
{
    bool ok =
        SSL_CTX_use_certificate(context, d->cert.get()) == 1 && SSL_CTX_use_PrivateKey(context, d->key.get()) == 1;
    // add1 takes a reference of its own, as the two calls above do, so the context may outlive
    // this object. After the first refusal no further issuer is added.
    for (X509* issuer : chain())
        ok = ok && SSL_CTX_add1_chain_cert(context, issuer) == 1;
    ERR_clear_error();
    return ok;
}

core::TDateTime PfxCertificate::notAfter() const { return toLocal(X509_get0_notAfter(d->cert.get())); }
core::TDateTime PfxCertificate::notBefore() const { return toLocal(X509_get0_notBefore(d->cert.get())); }
// The comparison is strict: at the very second of notAfter the certificate still counts as valid.
bool PfxCertificate::expiredAt(core::TDateTime now) const { return notAfter() < now; }

std::string PfxCertificate::subjectName() const { return nameText(X509_get_subject_name(d->cert.get())); }
std::string PfxCertificate::issuerName() const { return nameText(X509_get_issuer_name(d->cert.get())); }

std::string PfxCertificate::commonName() const
{
    const X509_NAME* subject = X509_get_subject_name(d->cert.get());
    // Starting from -1 finds the first common name when the subject has several.
    const int pos = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (pos < 0)
        return {};
    return asn1Text(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, pos)));
}

std::string PfxCertificate::serialNumber() const
{
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(d->cert.get()), nullptr);
    if (!bn)
        return {};
    // BN_bn2hex writes whole bytes without a prefix, so a serial of 10 gives "0A".
    char* hex = BN_bn2hex(bn);
    std::string out = hex ? hex : "";
    OPENSSL_free(hex);
    BN_free(bn);
    return out;
}

std::string PfxCertificate::cnpj() const
{
    auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(d->cert.get(), NID_subject_alt_name, nullptr, nullptr));
    std::string found;
    if (names) {
        // Stops at the first matching entry that yields digits; one without digits does not end
        // the search.
        for (int i = 0; i < sk_GENERAL_NAME_num(names) && found.empty(); ++i) {
            const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
            if (name->type != GEN_OTHERNAME)
                continue;
            char oid[64] = {};
            // The last argument, 1, asks for the dotted number even where OpenSSL knows a name for
            // the OID.
            OBJ_obj2txt(oid, sizeof oid, name->d.otherName->type_id, 1);
            const ASN1_TYPE* value = name->d.otherName->value;
            if (std::string_view(oid) != "2.16.76.1.3.3" || !value)
                continue;
            // The value is a union, and asn1_string may be read only for string types. Other types
            // are passed over.
            if (value->type == V_ASN1_OCTET_STRING || value->type == V_ASN1_PRINTABLESTRING
                || value->type == V_ASN1_UTF8STRING || value->type == V_ASN1_IA5STRING) {
                const ASN1_STRING* s = value->value.asn1_string;
                found = digits(std::string_view(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                                                static_cast<std::size_t>(ASN1_STRING_length(s))));
            }
        }
        GENERAL_NAMES_free(names);
    }
    if (!found.empty())
        return found;
    const std::string cn = commonName();
    const auto colon = cn.rfind(':');
    // "NAME:12.345.678/0001-90" gives "12345678000190"; a name without a colon gives empty text.
    return colon == std::string::npos ? std::string() : digits(cn.substr(colon + 1));
}

std::string PfxCertificate::razaoSocial() const
{
    const std::string cn = commonName();
    // Without a colon rfind returns npos, and substr then yields the whole name.
    return cn.substr(0, cn.rfind(':'));
}

const std::string& PfxCertificate::certificateBase64() const { return d->certificateBase64; }

} // namespace dfe
