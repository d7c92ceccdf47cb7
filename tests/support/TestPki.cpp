// Test PKI with the OpenSSL API: nothing is read from or kept in the repository.
#include "support/TestPki.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace testsupport {
namespace {

[[noreturn]] void fail(const std::string& what)
{
    char buffer[256] = {};
    ERR_error_string_n(ERR_get_error(), buffer, sizeof buffer);
    throw std::runtime_error("TestPki: " + what + ": " + buffer);
}

struct KeyDeleter {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct CertDeleter {
    void operator()(X509* p) const { X509_free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

Key newKey()
{
    Key key(EVP_RSA_gen(2048));
    if (!key)
        fail("RSA key");
    return key;
}

void addName(X509_NAME* name, const char* field, const std::string& value)
{
    if (!X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value.c_str()),
                                    -1, -1, 0))
        fail(std::string("name ") + field);
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext)
        fail("extension " + value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

struct Subject {
    std::string organization;
    std::string unit;
    std::string commonName;
};

// issuer == nullptr: self-signed.
Cert makeCert(EVP_PKEY* key, const Subject& subject, X509* issuer, EVP_PKEY* issuerKey, long serial, int fromDays,
              int toDays, const std::vector<std::pair<int, std::string>>& extensions)
{
    Cert cert(X509_new());
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), static_cast<long>(fromDays) * 86400L);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(toDays) * 86400L);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    addName(name, "C", "BR");
    addName(name, "O", subject.organization);
    if (!subject.unit.empty())
        addName(name, "OU", subject.unit);
    addName(name, "CN", subject.commonName);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509* issuerCert = issuer ? issuer : cert.get();
    for (const auto& [nid, value] : extensions)
        addExtension(cert.get(), issuerCert, nid, value);
    if (!X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()))
        fail("sign certificate");
    return cert;
}

void writePem(const std::string& path, X509* cert)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || !PEM_write_X509(f, cert))
        fail("write " + path);
    std::fclose(f);
}

void writeDer(const std::string& path, PKCS12* p12)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || !i2d_PKCS12_fp(f, p12))
        fail("write " + path);
    std::fclose(f);
}

} // namespace

struct TestPki::Impl {
    std::string folder;
    std::string caPem;
    Key caKey;
    Cert caCert;
    Key otherCaKey;
    Cert otherCaCert;
    Key leafKey;
    long serial = 1000;
    OSSL_LIB_CTX* legacyContext = nullptr;
    OSSL_PROVIDER* legacyDefault = nullptr;
    OSSL_PROVIDER* legacyProvider = nullptr;

    ~Impl()
    {
        // A provider loaded into a context outlives the context's own release unless unloaded.
        if (legacyProvider)
            OSSL_PROVIDER_unload(legacyProvider);
        if (legacyDefault)
            OSSL_PROVIDER_unload(legacyDefault);
        OSSL_LIB_CTX_free(legacyContext);
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }

    // The legacy algorithms live in a library context of their own, so making a legacy file
    // does not load the legacy provider into the process's default context: the code under
    // test has to do that itself.
    OSSL_LIB_CTX* legacy()
    {
        if (!legacyContext) {
            legacyContext = OSSL_LIB_CTX_new();
            legacyDefault = OSSL_PROVIDER_load(legacyContext, "default");
            legacyProvider = legacyDefault ? OSSL_PROVIDER_load(legacyContext, "legacy") : nullptr;
            if (!legacyProvider)
                fail("legacy provider");
        }
        return legacyContext;
    }

    std::pair<X509*, EVP_PKEY*> otherCa()
    {
        if (!otherCaCert) {
            otherCaKey = newKey();
            otherCaCert = makeCert(otherCaKey.get(), {"Outra AC", "", "AC Nao Confiavel de Teste"}, nullptr, nullptr,
                                   ++serial, -1, 3650,
                                   {{NID_basic_constraints, "critical,CA:TRUE"},
                                    {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                    {NID_subject_key_identifier, "hash"}});
        }
        return {otherCaCert.get(), otherCaKey.get()};
    }
};

TestPki::TestPki() : d(std::make_unique<Impl>())
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kavro-pki-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("TestPki: temporary folder");
    d->folder = pattern;
    d->caKey = newKey();
    d->caCert = makeCert(d->caKey.get(), {"ICP-Brasil de Teste", "", "AC Raiz de Teste"}, nullptr, nullptr, ++d->serial,
                         -1, 3650,
                         {{NID_basic_constraints, "critical,CA:TRUE"},
                          {NID_key_usage, "critical,keyCertSign,cRLSign"},
                          {NID_subject_key_identifier, "hash"}});
    d->caPem = d->folder + "/ca.pem";
    writePem(d->caPem, d->caCert.get());
    d->leafKey = newKey();
}

TestPki::~TestPki() = default;

const std::string& TestPki::pasta() const { return d->folder; }
const std::string& TestPki::caPem() const { return d->caPem; }

CertificadoEmitido TestPki::emitir(const OpcoesCertificado& opcoes)
{
    X509* issuer = d->caCert.get();
    EVP_PKEY* issuerKey = d->caKey.get();
    if (opcoes.emissorNaoConfiavel)
        std::tie(issuer, issuerKey) = d->otherCa();

    CertificadoEmitido out;
    out.commonName = opcoes.razaoSocial + ":" + opcoes.cnpj;
    out.cnpj = opcoes.cnpj;
    out.senha = opcoes.senha;
    std::vector<std::pair<int, std::string>> extensions = {
        {NID_basic_constraints, "critical,CA:FALSE"},
        {NID_key_usage, "critical,digitalSignature,nonRepudiation,keyEncipherment"},
        {NID_ext_key_usage, "clientAuth,emailProtection"},
        {NID_subject_key_identifier, "hash"},
        {NID_authority_key_identifier, "keyid:always"},
    };
    if (opcoes.comOtherNameCnpj)
        extensions.emplace_back(NID_subject_alt_name, "otherName:2.16.76.1.3.3;OCTETSTRING:" + opcoes.cnpj);
    Cert leaf = makeCert(d->leafKey.get(), {"ICP-Brasil", "Certificado PJ A1", out.commonName}, issuer, issuerKey,
                         ++d->serial, opcoes.inicioDias, opcoes.fimDias, extensions);

    STACK_OF(X509)* chain = nullptr;
    if (opcoes.comCadeia) {
        chain = sk_X509_new_null();
        sk_X509_push(chain, issuer);
    }
    PKCS12* p12 = nullptr;
    if (opcoes.cifra == PfxCifra::Legada)
        p12 = PKCS12_create_ex(opcoes.senha.c_str(), out.commonName.c_str(), d->leafKey.get(), leaf.get(), chain,
                               NID_pbe_WithSHA1And3_Key_TripleDES_CBC, NID_pbe_WithSHA1And40BitRC2_CBC, 2048, 1, 0,
                               d->legacy(), nullptr);
    else
        p12 = PKCS12_create(opcoes.senha.c_str(), out.commonName.c_str(), d->leafKey.get(), leaf.get(), chain, 0, 0, 0,
                            0, 0);
    sk_X509_free(chain);
    if (!p12)
        fail("PKCS12_create");
    out.pfx = d->folder + "/" + opcoes.nome + ".pfx";
    out.certPem = d->folder + "/" + opcoes.nome + ".pem";
    writeDer(out.pfx, p12);
    PKCS12_free(p12);
    writePem(out.certPem, leaf.get());
    return out;
}

CertificadoServidor TestPki::emitirServidor(bool emissorNaoConfiavel, const std::string& nome)
{
    X509* issuer = d->caCert.get();
    EVP_PKEY* issuerKey = d->caKey.get();
    if (emissorNaoConfiavel)
        std::tie(issuer, issuerKey) = d->otherCa();
    Key key = newKey();
    Cert cert = makeCert(key.get(), {"Servidor de Teste", "", "127.0.0.1"}, issuer, issuerKey, ++d->serial, -1, 365,
                         {{NID_basic_constraints, "critical,CA:FALSE"},
                          {NID_key_usage, "critical,digitalSignature,keyEncipherment"},
                          {NID_ext_key_usage, "serverAuth"},
                          {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"}});
    CertificadoServidor out;
    out.certPem = d->folder + "/" + nome + ".pem";
    out.chavePem = d->folder + "/" + nome + "-chave.pem";
    writePem(out.certPem, cert.get());
    FILE* f = std::fopen(out.chavePem.c_str(), "wb");
    if (!f || !PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr))
        fail("write " + out.chavePem);
    std::fclose(f);
    return out;
}

} // namespace testsupport
