// Certificate layer of a DFe component: the PFX certificate, the XML signature, the XML Schema
// validation and the HTTPS transport that presents the loaded certificate (Certificado).
#pragma once
#include <memory>
#include <string>

#include "platform/core/TDateTime.h"
#include "platform/dfe/TConfiguracoes.h"

namespace dfe {

class PfxCertificate;
class TransporteHttp;
class XmlSchemaValidator;

/// Holds the signing certificate (read from the PFX file once on first need after a change of
/// file or password, and kept until the next change or DescarregarCertificado), signs documents
/// and validates them against schema files. Failures throw dfe::EDFeException; no message carries the password.
class TDFeSSL {
public:
    TDFeSSL();
    ~TDFeSSL();
    TDFeSSL(const TDFeSSL&) = delete;
    TDFeSSL& operator=(const TDFeSSL&) = delete;

    // ---- settings ------------------------------------------------------------------------
    const std::string& ArquivoPFX() const { return m_arquivoPFX; }
    /// A different file drops the loaded certificate.
    void SetArquivoPFX(const std::string& arquivo);
    /// A different password drops the loaded certificate. The password is never shown.
    void SetSenha(const std::string& senha);
    /// Copies file and password of the component's certificate settings (dropping the loaded
    /// certificate only when either changed).
    void Configurar(const TCertificadosConf& certificados);

    /// Digest of the XML signature (the components set dgstSHA256).
    TSSLDgst SSLDgst = TSSLDgst::dgstSHA256;
    /// TLS version of the component's exchanges (HttpRequisicao::versaoTls says what each value
    /// speaks).
    TSSLType SSLType = TSSLType::LT_all;
    /// Namespace of the document being built, handed over by the document model.
    std::string NameSpaceURI;

    /// Clock of the validity check (borrowed; the system clock when none is set).
    void SetRelogio(const core::Clock* relogio);

    // ---- certificate -----------------------------------------------------------------------
    /// Reads the PFX file now (a no-op when already loaded). Throws when the file is not set,
    /// missing, not a PFX, the password is wrong or the key is not RSA.
    void CarregarCertificado();
    /// Forgets the certificate, and the transport's connections and TLS sessions made with it;
    /// the next use reads the file again.
    void DescarregarCertificado();
    bool CertificadoCarregado() const;
    /// The certificate, loaded on first need; it stays valid until the file or password changes.
    const PfxCertificate& Certificado();

    core::TDateTime CertDataVenc();
    std::string CertCNPJ();
    std::string CertRazaoSocial();
    std::string CertNumeroSerie();
    std::string CertSubjectName();
    std::string CertIssuerName();
    /// True when the clock is past the certificate's end of validity.
    bool CertificadoExpirado();
    /// True when the clock is before the certificate's start of validity.
    bool CertificadoAindaNaoValido();
    /// Raises "Data de Validade do Certificado já expirou: " + the end of validity
    /// (dd/mm/yyyy) when the certificate has expired.
    void VerificarValidade();

    // ---- XML -------------------------------------------------------------------------------
    /// Enveloped signature of the element named `elemento`, referenced through its attribute
    /// `atributoId`, placed as the last child of the document element (see SignXmlEnveloped).
    /// A signature already present is replaced. Returns the signed text with the UTF-8
    /// declaration.
    std::string Assinar(const std::string& xml, const std::string& elemento, const std::string& atributoId = "id");
    /// Validates `xml` against the schema file. False with the validator's messages (joined by
    /// CR LF) in `mensagem` on failure, a missing schema file included.
    bool Validar(const std::string& xml, const std::string& arquivoSchema, std::string& mensagem);
    /// Assinar, and the signed document validated against the schema file on the signed tree
    /// itself, before it is written out (the verdict Validar of the returned text would give,
    /// without parsing it again): the verdict goes to `valido` and `mensagem`, only signing
    /// failures throw.
    std::string AssinarEValidar(const std::string& xml, const std::string& elemento, const std::string& atributoId,
                                const std::string& arquivoSchema, bool& valido, std::string& mensagem);

    // ---- HTTPS ------------------------------------------------------------------------------
    /// The component's transport: its exchanges share connections and TLS sessions while the
    /// certificate stays loaded, and the trust store while its files stay unchanged.
    TransporteHttp& Transporte() { return *m_transporte; }

private:
    std::string m_arquivoPFX;
    std::string m_senha;
    const core::Clock* m_relogio = nullptr;
    std::unique_ptr<PfxCertificate> m_certificado;
    std::unique_ptr<XmlSchemaValidator> m_validador;
    std::unique_ptr<TransporteHttp> m_transporte;
};

} // namespace dfe
