// Test PKI with the OpenSSL API: nothing is read from or kept in the repository.
#include "support/TestPki.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace testsupport {
namespace {

// Takes the oldest entry off OpenSSL's error queue and throws it as text. An entry left by an
// earlier, tolerated failure would be reported in its place, which is why the reading functions
// below clear the queue.
[[noreturn]] void fail(const std::string& what)
{
    char buffer[256] = {};
    ERR_error_string_n(ERR_get_error(), buffer, sizeof buffer);
    throw std::runtime_error("TestPki: " + what + ": " + buffer);
}

// With these deleters a key or certificate is freed also when fail() throws halfway through making
// one.
struct KeyDeleter {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct CertDeleter {
    void operator()(X509* p) const { X509_free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

// Generating an RSA key is slow, so company certificates share one (leafKey) instead of calling
// this each time.
Key newKey()
{
    Key key(EVP_RSA_gen(2048));
    if (!key)
        fail("RSA key");
    return key;
}

void addName(X509_NAME* name, const char* field, const std::string& value)
{
    // The length -1 takes the text up to its terminating zero; location -1 with set 0 appends a
    // new component, so the order of the calls is the order in the certificate's name.
    if (!X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value.c_str()),
                                    -1, -1, 0))
        fail(std::string("name ") + field);
}

// `value` is in the syntax of OpenSSL's configuration files. "hash" is computed from the subject's
// public key and "keyid:always" is copied from the issuer's key identifier, so the key must be set
// first and the issuer must carry that identifier.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext)
        fail("extension " + value);
    X509_add_ext(cert, ext, -1);
    // X509_add_ext stored a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

// An empty `unit` leaves the OU out of the name.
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
    // Versions count from zero: 2 means X.509 v3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Both limits are offsets from now in seconds: -1 day gives -86400, so a certificate is
    // already valid when it is made.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), static_cast<long>(fromDays) * 86400L);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(toDays) * 86400L);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    addName(name, "C", "BR");
    addName(name, "O", subject.organization);
    if (!subject.unit.empty())
        addName(name, "OU", subject.unit);
    addName(name, "CN", subject.commonName);
    // Must follow the addName calls: a self-signed certificate copies its own finished subject as
    // the issuer.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509* issuerCert = issuer ? issuer : cert.get();
    for (const auto& [nid, value] : extensions)
        addExtension(cert.get(), issuerCert, nid, value);
    // Signing comes last because the signature covers everything set above; a later change would
    // invalidate it. Without an issuer key the certificate's own key signs.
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

void writeKey(const std::string& path, EVP_PKEY* key)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    // The mode is narrowed before any key byte is written, because the PEM carries the key
    // unencrypted.
    if (!f || fchmod(fileno(f), 0600) != 0 || !PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr))
        fail("write " + path);
    std::fclose(f);
}

// Null when the file is missing or unreadable.
Cert readCert(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return nullptr;
    Cert cert(PEM_read_X509(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    // A file that is not a certificate yields null, which callers treat as a reason to make a new
    // one, so its parse error must not stay queued.
    ERR_clear_error();
    return cert;
}

Key readKey(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return nullptr;
    Key key(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    ERR_clear_error();
    return key;
}

// A file that still verifies with `senha` (its MAC).
bool pfxOpensWith(const std::string& path, const std::string& senha)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    PKCS12* p12 = d2i_PKCS12_fp(f, nullptr);
    std::fclose(f);
    // The MAC is keyed by the password, so a match proves the password without decrypting the
    // contents. A file that did not parse gives a null p12, which stops here as false.
    const bool ok = p12 && PKCS12_verify_mac(p12, senha.c_str(), -1) == 1;
    PKCS12_free(p12);
    ERR_clear_error();
    return ok;
}

// Empty when the subject has no common name, which then matches no expected name.
std::string commonNameOf(X509* cert)
{
    char buffer[512] = {};
    const int n = X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Still valid in a day's time.
bool validTomorrow(X509* cert)
{
    // The day's margin keeps a kept certificate from expiring during a test run: one ending in 12
    // hours is refused and made again. X509_cmp_time returns 0 for a time it cannot read, which
    // fails both comparisons.
    time_t tomorrow = time(nullptr) + 86400;
    return X509_cmp_time(X509_get0_notAfter(cert), &tomorrow) > 0
        && X509_cmp_time(X509_get0_notBefore(cert), nullptr) < 0;
}

// Self-signed, since no issuer is passed. The subject key identifier is needed by the leaves,
// whose authority key identifier is taken from it.
Cert makeRootCa(EVP_PKEY* key, long serial)
{
    return makeCert(key, {"ICP-Brasil de Teste", "", "AC Raiz de Teste"}, nullptr, nullptr, serial, -1, 3650,
                    {{NID_basic_constraints, "critical,CA:TRUE"},
                     {NID_key_usage, "critical,keyCertSign,cRLSign"},
                     {NID_subject_key_identifier, "hash"}});
}

// An exclusive lock on a folder's ".pki.lock" while the processes sharing it read or make its files.
class FolderLock {
public:
    // Waits until the lock is free. flock belongs to the opened file, not the process, so threads
    // of one program exclude each other too, and taking it twice in one thread would wait forever.
    // The lock file stays in the folder, so all contenders lock the same one.
    explicit FolderLock(const std::string& folder)
    {
        const std::string path = folder + "/.pki.lock";
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            throw std::runtime_error("TestPki: cannot open " + path);
        if (::flock(fd, LOCK_EX) != 0) {
            ::close(fd);
            throw std::runtime_error("TestPki: cannot lock " + path);
        }
    }
    ~FolderLock()
    {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd = -1;
};

} // namespace

// Everything a TestPki owns. The temporary folder goes with it; `caFolder` and its files stay.
struct TestPki::Impl {
    std::string folder;
    std::string caFolder; ///< where a kept CA lives; empty for a throw-away one
    std::string caPem;
    Key caKey;
    Cert caCert;
    // The untrusted CA is made only when first asked for, then reused.
    Key otherCaKey;
    Cert otherCaCert;
    Key leafKey;
    // Last serial used; it is incremented before each certificate, so the first one gets 1001.
    long serial = 1000;
    OSSL_LIB_CTX* legacyContext = nullptr;
    OSSL_PROVIDER* legacyDefault = nullptr;
    OSSL_PROVIDER* legacyProvider = nullptr;

    // Runs also when the TestPki constructor throws after making the folder, since `d` is complete
    // by then. `folder` is still empty if mkdtemp failed, and then nothing is removed.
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
            // Loading a provider explicitly turns off the automatic fallback to the default one,
            // so both are loaded: RC2-40 comes from "legacy", 3DES and SHA-1 from "default".
            legacyDefault = OSSL_PROVIDER_load(legacyContext, "default");
            legacyProvider = legacyDefault ? OSSL_PROVIDER_load(legacyContext, "legacy") : nullptr;
            if (!legacyProvider)
                fail("legacy provider");
        }
        return legacyContext;
    }

    // The pointers stay owned by this object; callers must not free them.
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

    // Signs a leaf for the shared key, packs both into a PFX, then writes the PFX and the PEM
    // under the same stem, replacing files of that name. It takes no lock: a caller writing to a
    // shared folder must hold it.
    CertificadoEmitido issue(const std::string& into, const OpcoesCertificado& opcoes)
    {
        X509* issuer = caCert.get();
        EVP_PKEY* issuerKey = caKey.get();
        if (opcoes.emissorNaoConfiavel)
            std::tie(issuer, issuerKey) = otherCa();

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
        Cert leaf = makeCert(leafKey.get(), {"ICP-Brasil", "Certificado PJ A1", out.commonName}, issuer, issuerKey,
                             ++serial, opcoes.inicioDias, opcoes.fimDias, extensions);

        // The stack only borrows the issuer, so sk_X509_free below releases the stack and not the
        // certificate. A null chain puts just the leaf and its key into the PFX.
        STACK_OF(X509)* chain = nullptr;
        if (opcoes.comCadeia) {
            chain = sk_X509_new_null();
            sk_X509_push(chain, issuer);
        }
        PKCS12* p12 = nullptr;
        // The key's cipher comes before the certificates' one, followed by 2048 iterations for
        // encryption and 1 for the MAC. In the other branch the zeros select OpenSSL's defaults.
        if (opcoes.cifra == PfxCifra::Legada)
            p12 = PKCS12_create_ex(opcoes.senha.c_str(), out.commonName.c_str(), leafKey.get(), leaf.get(), chain,
                                   NID_pbe_WithSHA1And3_Key_TripleDES_CBC, NID_pbe_WithSHA1And40BitRC2_CBC, 2048, 1, 0,
                                   legacy(), nullptr);
        else
            p12 = PKCS12_create(opcoes.senha.c_str(), out.commonName.c_str(), leafKey.get(), leaf.get(), chain, 0, 0, 0,
                                0, 0);
        sk_X509_free(chain);
        if (!p12)
            fail("PKCS12_create");
        out.pfx = into + "/" + opcoes.nome + ".pfx";
        out.certPem = into + "/" + opcoes.nome + ".pem";
        writeDer(out.pfx, p12);
        PKCS12_free(p12);
        writePem(out.certPem, leaf.get());
        return out;
    }
};

TestPki::TestPki(const std::string& pastaCa) : d(std::make_unique<Impl>())
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kavro-pki-XXXXXX").string();
    // mkdtemp replaces the X's in `pattern` itself, so the folder's real name is known only after
    // it succeeds.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("TestPki: temporary folder");
    d->folder = pattern;
    if (pastaCa.empty()) {
        d->caKey = newKey();
        d->caCert = makeRootCa(d->caKey.get(), ++d->serial);
        d->caPem = d->folder + "/ca.pem";
        writePem(d->caPem, d->caCert.get());
    } else {
        std::filesystem::create_directories(pastaCa);
        d->caFolder = pastaCa;
        d->caPem = pastaCa + "/ca.pem";
        const std::string keyPath = pastaCa + "/ca-chave.pem";
        // Held to the end of this block, over reading, checking and writing: otherwise two
        // programs could both find no CA and each write its own.
        FolderLock lock(pastaCa);
        d->caCert = readCert(d->caPem);
        d->caKey = readKey(keyPath);
        // Besides missing files, this catches a certificate and key that do not belong together,
        // as when only one of them was replaced, and a CA about to expire. Any of these replaces
        // both files.
        if (!d->caCert || !d->caKey || X509_check_private_key(d->caCert.get(), d->caKey.get()) != 1
            || !validTomorrow(d->caCert.get())) {
            ERR_clear_error();
            d->caKey = newKey();
            d->caCert = makeRootCa(d->caKey.get(), ++d->serial);
            writeKey(keyPath, d->caKey.get());
            writePem(d->caPem, d->caCert.get());
        }
        // Every process issues from the same CA: serials of their own, so no two certificates
        // of that CA share one.
        unsigned int draw = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&draw), sizeof draw) != 1)
            fail("serial");
        // The shift leaves 65536 numbers between neighbouring draws: a draw of 3 gives 196608 +
        // 1000 = 197608, and the first certificate gets 197609.
        d->serial = (static_cast<long>(draw) << 16) + 1000;
    }
    // New for each object even with a kept CA; a reused client PFX carries the key of the object
    // that issued it.
    d->leafKey = newKey();
}

// Defined here because unique_ptr needs the complete Impl to delete it.
TestPki::~TestPki() = default;

const std::string& TestPki::pasta() const { return d->folder; }
const std::string& TestPki::caPem() const { return d->caPem; }

CertificadoEmitido TestPki::emitir(const OpcoesCertificado& opcoes) { return d->issue(d->folder, opcoes); }

CertificadoEmitido TestPki::emitirNaPasta(const OpcoesCertificado& opcoes)
{
    if (d->caFolder.empty())
        return emitir(opcoes);
    // Covers the check and the issuing, up to the return, so another program never reads a
    // half-written pair.
    FolderLock lock(d->caFolder);
    CertificadoEmitido kept;
    kept.pfx = d->caFolder + "/" + opcoes.nome + ".pfx";
    kept.certPem = d->caFolder + "/" + opcoes.nome + ".pem";
    kept.senha = opcoes.senha;
    kept.cnpj = opcoes.cnpj;
    kept.commonName = opcoes.razaoSocial + ":" + opcoes.cnpj;
    const Cert cert = readCert(kept.certPem);
    // The signature check rejects a certificate from a replaced CA, and the common name compares
    // company name and CNPJ together. Other options, such as the cipher, chain or validity days,
    // are not compared: a kept file is returned even if they differ.
    const bool reusable = cert && X509_verify(cert.get(), d->caKey.get()) == 1 && validTomorrow(cert.get())
        && commonNameOf(cert.get()) == kept.commonName && pfxOpensWith(kept.pfx, kept.senha);
    ERR_clear_error();
    return reusable ? kept : d->issue(d->caFolder, opcoes);
}

// Unlike company certificates, each server certificate gets its own key, and its files go to the
// temporary folder even when the CA is a kept one.
CertificadoServidor TestPki::emitirServidor(bool emissorNaoConfiavel, const std::string& nome)
{
    X509* issuer = d->caCert.get();
    EVP_PKEY* issuerKey = d->caKey.get();
    if (emissorNaoConfiavel)
        std::tie(issuer, issuerKey) = d->otherCa();
    Key key = newKey();
    // TLS clients match the host against the alternative names, so both the address and
    // "localhost" are listed there.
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
