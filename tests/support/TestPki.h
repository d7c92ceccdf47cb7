// A throw-away PKI made at test time: a root CA and company certificates in the ICP-Brasil
// style, written as PEM and PFX files into a temporary folder removed with the object. A PKI
// can instead keep its root CA in a folder of its own, for a server started apart from the
// tests that has to trust the same CA in every test program.
#pragma once
#include <memory>
#include <string>

namespace testsupport {

/// How the PFX file is protected.
enum class PfxCifra {
    Moderna, ///< AES-256-CBC with PBKDF2 (OpenSSL 3's default)
    Legada, ///< RC2-40 for the certificates, 3DES for the key (old Windows exports)
};

/// What a company certificate carries.
struct OpcoesCertificado {
    std::string razaoSocial = "EMPRESA DE TESTE LTDA";
    std::string cnpj = "12345678000190";
    /// Validity relative to now, in days (negative: in the past).
    int inicioDias = -1;
    int fimDias = 365;
    PfxCifra cifra = PfxCifra::Moderna;
    /// Puts the CA certificate into the PFX beside the leaf.
    bool comCadeia = false;
    /// Issued by a second CA that nobody trusts.
    bool emissorNaoConfiavel = false;
    /// Carries the CNPJ in the otherName 2.16.76.1.3.3 as well as in the common name.
    bool comOtherNameCnpj = true;
    std::string senha = "senha-de-teste";
    /// File name stem inside the folder.
    std::string nome = "empresa";
};

/// A certificate that was issued: its files and facts.
struct CertificadoEmitido {
    std::string pfx; ///< path of the PFX file
    std::string certPem; ///< path of the leaf certificate as PEM
    std::string senha;
    std::string cnpj;
    std::string commonName; ///< "RAZAO SOCIAL:CNPJ"
};

/// A TLS server certificate for 127.0.0.1 and "localhost", with its key, as PEM files.
struct CertificadoServidor {
    std::string certPem;
    std::string chavePem;
};

class TestPki {
public:
    /// Creates the temporary folder and the root CA (RSA 2048, SHA-256, 10 years). With
    /// `pastaCa`, the root CA is the one kept there ("ca.pem", its key "ca-chave.pem"): read when
    /// both files are there, made and written there otherwise. Processes sharing the folder take
    /// turns (a lock file in it), so they all end with the same CA.
    explicit TestPki(const std::string& pastaCa = {});
    /// Removes the folder and everything in it.
    ~TestPki();
    TestPki(const TestPki&) = delete;
    TestPki& operator=(const TestPki&) = delete;

    /// The temporary folder of the issued files.
    const std::string& pasta() const;
    /// The trusted root CA as a PEM file (in the CA's folder when it has one).
    const std::string& caPem() const;
    /// Issues a company certificate (RSA 2048 key shared by the leaves of this PKI, to keep
    /// test set-up fast) and writes its PFX and PEM.
    CertificadoEmitido emitir(const OpcoesCertificado& opcoes = {});
    /// A company certificate kept beside a kept CA as "<nome>.pfx" and "<nome>.pem": the one
    /// there when this CA issued it for these options (name, CNPJ, password) and it is still
    /// valid, issued there otherwise. Without a CA folder, the same as emitir.
    CertificadoEmitido emitirNaPasta(const OpcoesCertificado& opcoes = {});
    /// Issues a server certificate for 127.0.0.1 / localhost (by the untrusted CA when asked).
    CertificadoServidor emitirServidor(bool emissorNaoConfiavel = false, const std::string& nome = "servidor");

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace testsupport
