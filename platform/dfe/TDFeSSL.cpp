// Certificate layer of a DFe component.
#include "platform/dfe/TDFeSSL.h"

#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/EDFeException.h"
#include "platform/dfe/HttpTransporte.h"
#include "platform/dfe/PfxCertificate.h"
#include "platform/dfe/XmlSchemaValidator.h"
#include "platform/dfe/XmlsecSignature.h"

namespace dfe {

// Loads the signing certificate on demand and uses it to sign documents and answer questions about
// its holder and validity. Signing, the Cert getters and the validity checks all go through
// Certificado, which loads the file when nothing is held. Changing the file or password discards
// the certificate and restarts the transport, so the next use loads again with the new settings.
// Schema validation on its own needs no certificate.
TDFeSSL::TDFeSSL()
    : m_validador(std::make_unique<XmlSchemaValidator>()), m_transporte(std::make_unique<TransporteHttp>())
{
}
// Defined here, where the types the header only declares are complete, as unique_ptr needs to
// delete them.
TDFeSSL::~TDFeSSL() = default;

void TDFeSSL::SetArquivoPFX(const std::string& arquivo)
{
    // Compared before the assignment: setting the same path again keeps the certificate and the
    // transport's sessions.
    if (arquivo != m_arquivoPFX)
        DescarregarCertificado();
    m_arquivoPFX = arquivo;
}

void TDFeSSL::SetSenha(const std::string& senha)
{
    if (senha != m_senha)
        DescarregarCertificado();
    m_senha = senha;
}

void TDFeSSL::Configurar(const TCertificadosConf& certificados)
{
    SetArquivoPFX(certificados.ArquivoPFX);
    SetSenha(certificados.Senha);
}

// Only the pointer is kept, so the clock must outlive its use here; null goes back to the system
// clock.
void TDFeSSL::SetRelogio(const core::Clock* relogio) { m_relogio = relogio; }

void TDFeSSL::CarregarCertificado()
{
    if (m_certificado)
        return;
    if (m_arquivoPFX.empty())
        throw EDFeException("Arquivo do certificado digital não informado.");
    // The member is set only once FromFile has succeeded; after a failure it stays empty and the
    // next call tries again.
    m_certificado = std::make_unique<PfxCertificate>(PfxCertificate::FromFile(m_arquivoPFX, m_senha));
}

void TDFeSSL::DescarregarCertificado()
{
    // A kept session would go on presenting the certificate being forgotten.
    m_transporte->Reiniciar();
    // References obtained earlier from Certificado dangle from here on.
    m_certificado.reset();
}
bool TDFeSSL::CertificadoCarregado() const { return m_certificado != nullptr; }

const PfxCertificate& TDFeSSL::Certificado()
{
    CarregarCertificado();
    // Not null here: the call above either loaded the certificate or threw.
    return *m_certificado;
}

// Like the getters below, this may read the file and so may throw.
core::TDateTime TDFeSSL::CertDataVenc() { return Certificado().notAfter(); }
std::string TDFeSSL::CertCNPJ() { return Certificado().cnpj(); }
std::string TDFeSSL::CertRazaoSocial() { return Certificado().razaoSocial(); }
std::string TDFeSSL::CertNumeroSerie() { return Certificado().serialNumber(); }
std::string TDFeSSL::CertSubjectName() { return Certificado().subjectName(); }
std::string TDFeSSL::CertIssuerName() { return Certificado().issuerName(); }

bool TDFeSSL::CertificadoExpirado()
{
    const core::SystemClock sistema;
    // The cast gives both branches the same type, so the reference binds to the chosen clock
    // itself without a copy.
    const core::Clock& relogio = m_relogio ? *m_relogio : static_cast<const core::Clock&>(sistema);
    return Certificado().expiredAt(relogio.now());
}

bool TDFeSSL::CertificadoAindaNaoValido()
{
    const core::SystemClock sistema;
    const core::Clock& relogio = m_relogio ? *m_relogio : static_cast<const core::Clock&>(sistema);
    // Strictly before: at the exact instant of notBefore the certificate already counts as valid.
    return relogio.now() < Certificado().notBefore();
}

void TDFeSSL::VerificarValidade()
{
    // Looks at the end of validity only; the start is answered by CertificadoAindaNaoValido.
    if (CertificadoExpirado())
        throw EDFeException("Data de Validade do Certificado já expirou: " + formatDateBr(CertDataVenc()));
}

namespace {

XmlSignatureRequest pedido(const std::string& elemento, const std::string& atributoId, TSSLDgst digest)
{
    XmlSignatureRequest request;
    request.elemento = elemento;
    request.atributoId = atributoId;
    request.digest = digest;
    return request;
}

} // namespace

std::string TDFeSSL::Assinar(const std::string& xml, const std::string& elemento, const std::string& atributoId)
{
    return SignXmlEnveloped(xml, pedido(elemento, atributoId, SSLDgst), Certificado());
}

std::string TDFeSSL::AssinarEValidar(const std::string& xml, const std::string& elemento, const std::string& atributoId,
                                     const std::string& arquivoSchema, bool& valido, std::string& mensagem)
{
    XmlSchemaValidator::Result result;
    // When signing throws, valido and mensagem keep the caller's values, since they are set only
    // afterwards.
    std::string assinado = SignXmlEnveloped(xml, pedido(elemento, atributoId, SSLDgst), Certificado(), *m_validador,
                                            arquivoSchema, result);
    valido = result.ok;
    mensagem = result.message;
    return assinado;
}

bool TDFeSSL::Validar(const std::string& xml, const std::string& arquivoSchema, std::string& mensagem)
{
    const XmlSchemaValidator::Result result = m_validador->Validate(xml, arquivoSchema);
    // Overwritten on success too, so earlier text in mensagem is lost.
    mensagem = result.message;
    return result.ok;
}

} // namespace dfe
