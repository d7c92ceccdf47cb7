// Certificate layer: PFX reading (modern and legacy), validity, enveloped signature checked by
// the xmlsec1 tool and by an independent digest, schema validation checked against xmllint.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "platform/dfe/EDFeException.h"
#include "platform/dfe/PfxCertificate.h"
#include "platform/dfe/TDFeSSL.h"
#include "support/AmostrasReinf.h"
#include "support/TestPki.h"

using testsupport::OpcoesCertificado;
using testsupport::PfxCifra;
using testsupport::TestPki;

namespace {

// The trailing slash is part of the value, because the tests append bare schema file names to it.
const std::string kSchemas = std::string(KAVRO_BINARY_DIR) + "/host/Lib/Schemas/Reinf/";

// The status is the raw value pclose returns, not a decoded exit code, so tests should compare it
// only with zero, which means the tool ran to its end and reported success. It stays -1 when the
// pipe could not be opened. The text holds what the tool wrote to both output streams.
struct Comando {
    int status;
    std::string saida;
};

// Runs one shell line and waits for it. Standard error is merged into standard output so that a
// failed expectation can print the tool's own diagnosis. The line reaches the shell as given, so
// paths and passwords put into it must not hold blanks or shell characters.
Comando executar(const std::string& linha)
{
    Comando out{-1, {}};
    FILE* pipe = popen((linha + " 2>&1").c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    // The output is drained to its end before pclose; closing earlier could end the tool in the
    // middle of a write and change its status.
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.saida.append(buffer.data(), n);
    out.status = pclose(pipe);
    return out;
}

// Binary mode keeps the bytes as they are, which matters for signed text. The temporary stream
// closes at the end of the statement, so the file is complete before a tool is started on it.
void gravar(const std::string& caminho, const std::string& texto) { std::ofstream(caminho, std::ios::binary) << texto; }

// Returns what lies between the first opening mark at or after the given position and the next
// closing mark, or an empty string when the opening mark is absent. For "<a>x</a>" with marks
// "<a>" and "</a>", i is 0 and j is 4, so the cut starts at 3 with length 4 - 0 - 3 = 1 and gives
// "x".
std::string entre(const std::string& texto, const std::string& abre, const std::string& fecha, size_t de = 0)
{
    const auto i = texto.find(abre, de);
    if (i == std::string::npos)
        return {};
    const auto j = texto.find(fecha, i + abre.size());
    return texto.substr(i + abre.size(), j - i - abre.size());
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t ocorrencias(const std::string& texto, const std::string& trecho)
{
    size_t n = 0;
    for (auto i = texto.find(trecho); i != std::string::npos; i = texto.find(trecho, i + 1))
        ++n;
    return n;
}

// Encodes on a single line, the form the signed documents are compared in. Each started group of
// three bytes takes four characters, plus one for the terminator EVP_EncodeBlock writes. A 32-byte
// digest needs 4 * 11 + 1 = 45 characters, and the resize to the returned 44 drops the terminator.
std::string base64(const unsigned char* dados, size_t tamanho)
{
    std::string out(4 * ((tamanho + 2) / 3) + 1, '\0');
    out.resize(static_cast<size_t>(
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), dados, static_cast<int>(tamanho))));
    return out;
}

// Expects valid base64 without inner line breaks. EVP_DecodeBlock counts padding as decoded zero
// bytes, so one byte is taken off for each trailing '='. For example, 44 characters ending in one
// '=' decode to 33 bytes, of which 32 are kept.
std::string desbase64(const std::string& texto)
{
    std::string out(texto.size(), '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(texto.data()), static_cast<int>(texto.size()));
    size_t pad = 0;
    for (auto it = texto.rbegin(); it != texto.rend() && *it == '='; ++it)
        ++pad;
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

// Inclusive C14N 1.0 of the subtree of the first element with this local name, in its context,
// computed with libxml2's own canonicalizer (not through xmlsec).
std::string c14nDoElemento(const std::string& xml, const std::string& nome)
{
    // No option that drops blank nodes is given, since white space between elements is part of the
    // canonical form. XML_PARSE_NONET keeps the parser off the network.
    xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    xmlXPathContext* ctx = xmlXPathNewContext(doc);
    // The union takes nodes, attributes and namespace nodes; without the last two, the canonical
    // text would lose its attributes and xmlns declarations. The filter accepts nodes under every
    // element with the local name, so the document should hold just one such element for the
    // result to be a single subtree.
    const std::string expr = "(//. | //@* | //namespace::*)[ancestor-or-self::*[local-name()='" + nome + "']]";
    xmlXPathObject* obj = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expr.c_str()), ctx);
    xmlChar* saida = nullptr;
    // Inclusive mode with the comments flag at 0, the same algorithm the signature declares. A
    // negative result becomes an empty string.
    const int n = xmlC14NDocDumpMemory(doc, obj->nodesetval, XML_C14N_1_0, nullptr, 0, &saida);
    std::string out(reinterpret_cast<const char*>(saida), n > 0 ? static_cast<size_t>(n) : 0);
    // The canonical text belongs to the caller and is released with libxml2's own function. The
    // node set points into the document, so the XPath object goes first and the document last.
    xmlFree(saida);
    xmlXPathFreeObject(obj);
    xmlXPathFreeContext(ctx);
    xmlFreeDoc(doc);
    return out;
}

// Hashes with OpenSSL directly, so the result does not depend on the signing code. The 32-byte
// digest becomes 44 base64 characters, directly comparable with the content of DigestValue.
std::string sha256Base64(const std::string& dados)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(dados.data(), dados.size(), md, &len, EVP_sha256(), nullptr);
    return base64(md, len);
}

// Holds one test PKI per suite. GoogleTest runs the suite hooks again for each derived fixture, so
// CertificadoTest, AssinaturaTest and ValidacaoTest each get a PKI of their own through the same
// static pointer, one after the other. Tests of one suite share its folder, which is why most
// certificates are issued under distinct names.
class CertificadoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pki = new TestPki(); }
    static void TearDownTestSuite()
    {
        delete pki;
        pki = nullptr;
    }
    static TestPki* pki;

    // Places scratch files beside the ones the PKI issues; it can be called only while the suite's
    // PKI exists.
    std::string arquivo(const std::string& nome) const { return pki->pasta() + "/" + nome; }
};
TestPki* CertificadoTest::pki = nullptr;

// ---- certificate ------------------------------------------------------------------------------

TEST_F(CertificadoTest, LePfxModernoComOsDadosDoTitular)
{
    const auto emitido = pki->emitir({});
    dfe::TDFeSSL ssl;
    ssl.SetArquivoPFX(emitido.pfx);
    ssl.SetSenha(emitido.senha);
    // Setting path and password reads nothing. The first accessor that needs the certificate loads
    // it, so the flag is checked before and after CertCNPJ, and the order of these three
    // expectations matters.
    EXPECT_FALSE(ssl.CertificadoCarregado());
    EXPECT_EQ(ssl.CertCNPJ(), "12345678000190");
    EXPECT_TRUE(ssl.CertificadoCarregado());
    EXPECT_EQ(ssl.CertRazaoSocial(), "EMPRESA DE TESTE LTDA");
    EXPECT_NE(ssl.CertSubjectName().find("CN=EMPRESA DE TESTE LTDA:12345678000190"), std::string::npos);
    EXPECT_NE(ssl.CertIssuerName().find("AC Raiz de Teste"), std::string::npos);
    EXPECT_FALSE(ssl.CertNumeroSerie().empty());
    // Dates count in days, so the difference is the remaining validity in days. The tolerance of
    // one day absorbs the time passed since issue and any rounding of the validity limits.
    const double dias = ssl.CertDataVenc() - core::SystemClock().now();
    EXPECT_NEAR(dias, 365.0, 1.0);
    EXPECT_FALSE(ssl.CertificadoExpirado());
    EXPECT_NO_THROW(ssl.VerificarValidade());
}

TEST_F(CertificadoTest, CnpjDoNomeComumQuandoNaoHaOtherName)
{
    // With the otherName left out, the CNPJ can come only from the common name, where it follows
    // the holder's name and a colon. The number differs from the default one, so a default
    // slipping through would fail the test.
    OpcoesCertificado op;
    op.comOtherNameCnpj = false;
    op.cnpj = "11222333000181";
    op.nome = "sem-othername";
    const auto emitido = pki->emitir(op);
    const auto cert = dfe::PfxCertificate::FromFile(emitido.pfx, emitido.senha);
    EXPECT_EQ(cert.cnpj(), "11222333000181");
}

TEST_F(CertificadoTest, PfxLegadoCarregaComOProvedorLegacy)
{
    // Proves the file is really of the legacy kind before relying on it. If the openssl listing
    // did not show RC2, the certificate could load without the legacy provider and the test would
    // say nothing about loading it.
    OpcoesCertificado op;
    op.cifra = PfxCifra::Legada;
    op.nome = "legado";
    const auto emitido = pki->emitir(op);
    // The PKI made the file in a context of its own: unless an earlier test in this process read
    // a legacy file, the provider is not loaded yet and the code under test must load it.
    const bool carregadoAntes = OSSL_PROVIDER_available(nullptr, "legacy") == 1;
    const auto info =
        executar("openssl pkcs12 -info -noout -legacy -passin pass:" + emitido.senha + " -in " + emitido.pfx);
    EXPECT_NE(info.saida.find("RC2"), std::string::npos) << info.saida;

    const auto cert = dfe::PfxCertificate::FromFile(emitido.pfx, emitido.senha);
    EXPECT_EQ(cert.cnpj(), "12345678000190");
    // The null argument means the default library context, the one in which the code under test
    // has to make the provider available.
    EXPECT_EQ(OSSL_PROVIDER_available(nullptr, "legacy"), 1);
    // All expectations have run by now. When the provider was there beforehand, they cannot show
    // that this load brought it in, so the test reports a skip instead of a plain pass.
    if (carregadoAntes)
        GTEST_SKIP() << "legacy provider was loaded by an earlier test of this process";
}

TEST_F(CertificadoTest, SenhaErradaNaoApareceNaMensagem)
{
    struct Caso {
        const char* nome;
        PfxCifra cifra;
    };
    // Both encryption kinds go through the same expectations, so the user sees one message for a
    // wrong password whatever the age of the file.
    const Caso casos[] = {{"moderno", PfxCifra::Moderna}, {"legado", PfxCifra::Legada}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        OpcoesCertificado op;
        op.cifra = c.cifra;
        op.nome = std::string("senha-") + c.nome;
        const auto emitido = pki->emitir(op);
        // An unusual text, so that finding it in a message can only mean the password leaked and
        // not a chance match.
        const std::string errada = "Xyzzy-Senha-Errada-42";
        try {
            dfe::PfxCertificate::FromFile(emitido.pfx, errada);
            // FAIL returns from the test function instead of throwing, so the catch below cannot
            // swallow it; the remaining case is then not run.
            FAIL() << "aceitou a senha errada";
        } catch (const dfe::EDFeException& e) {
            // The user message and the technical detail are searched together, for the password
            // tried as well as for the right one. Only the file path may appear.
            const std::string texto = std::string(e.what()) + e.technical();
            EXPECT_EQ(texto.find(errada), std::string::npos);
            EXPECT_EQ(texto.find(emitido.senha), std::string::npos);
            EXPECT_EQ(std::string(e.what()), "Senha do certificado inválida ou arquivo danificado: " + emitido.pfx);
        }
    }
}

TEST_F(CertificadoTest, ArquivoAusenteOuQueNaoEPfx)
{
    // Takes one object through three different failures: no path set, a path with no file, and a
    // file that is not PKCS#12. The object must stay usable after each exception, since only the
    // path changes between the attempts.
    dfe::TDFeSSL ssl;
    EXPECT_THROW(ssl.CarregarCertificado(), dfe::EDFeException); // no file configured
    ssl.SetArquivoPFX(arquivo("nao-existe.pfx"));
    try {
        ssl.CarregarCertificado();
        FAIL();
    } catch (const dfe::EDFeException& e) {
        EXPECT_EQ(std::string(e.what()), "Arquivo do certificado não encontrado: " + arquivo("nao-existe.pfx"));
    }
    // No password has been set, yet the expected message speaks of the file format. The format
    // check must therefore be told apart from a wrong password.
    gravar(arquivo("lixo.pfx"), "isto não é um PKCS#12");
    ssl.SetArquivoPFX(arquivo("lixo.pfx"));
    try {
        ssl.CarregarCertificado();
        FAIL();
    } catch (const dfe::EDFeException& e) {
        EXPECT_EQ(std::string(e.what()), "O arquivo não é um certificado PFX (PKCS#12) válido: " + arquivo("lixo.pfx"));
    }
}

TEST_F(CertificadoTest, CertificadoVencidoLevantaAMensagemComAData)
{
    // The validity runs from 400 to 10 days before now, so the certificate is past its end and not
    // merely before its start.
    OpcoesCertificado op;
    op.inicioDias = -400;
    op.fimDias = -10;
    op.nome = "vencido";
    const auto emitido = pki->emitir(op);
    dfe::TDFeSSL ssl;
    ssl.SetArquivoPFX(emitido.pfx);
    ssl.SetSenha(emitido.senha);
    EXPECT_TRUE(ssl.CertificadoExpirado());
    const auto venc = core::DecodeDate(ssl.CertDataVenc());
    char data[16];
    // Rebuilds the date as the message shows it, day and month padded to two digits: 5 March 2024
    // gives 05/03/2024. Ten characters and the terminator fit the buffer.
    std::snprintf(data, sizeof data, "%02d/%02d/%04d", venc.day, venc.month, venc.year);
    try {
        ssl.VerificarValidade();
        FAIL() << "aceitou o certificado vencido";
    } catch (const dfe::EDFeException& e) {
        EXPECT_EQ(std::string(e.what()), std::string("Data de Validade do Certificado já expirou: ") + data);
    }
    // The openssl tool reads the same end of validity.
    const auto fim = executar("openssl x509 -noout -enddate -in " + emitido.certPem);
    EXPECT_EQ(fim.status, 0) << fim.saida;
}

TEST_F(CertificadoTest, ValidadeSegueORelogio)
{
    const auto emitido = pki->emitir({});
    dfe::TDFeSSL ssl;
    ssl.SetArquivoPFX(emitido.pfx);
    ssl.SetSenha(emitido.senha);
    // The clock starts one day before the end of validity. The object gets its address, so moving
    // the clock later changes the verdict without setting anything again or reloading the file.
    core::FixedClock relogio(ssl.CertDataVenc() - 1.0);
    ssl.SetRelogio(&relogio);
    EXPECT_FALSE(ssl.CertificadoExpirado());
    // A day is 1.0, so 1/86400 is one second and the clock is moved two seconds past the end. This
    // keeps the check off the exact limit.
    relogio.set(ssl.CertDataVenc() + 1.0 / 86400.0 * 2);
    EXPECT_TRUE(ssl.CertificadoExpirado());
    EXPECT_THROW(ssl.VerificarValidade(), dfe::EDFeException);
}

TEST_F(CertificadoTest, TrocarArquivoOuSenhaDescarregaOCertificado)
{
    const auto emitido = pki->emitir({});
    dfe::TDFeSSL ssl;
    // Follows the loaded state through each kind of change. Configuring again with equal values
    // must not drop the certificate, while a changed password must.
    dfe::TCertificadosConf conf;
    conf.ArquivoPFX = emitido.pfx;
    conf.Senha = emitido.senha;
    ssl.Configurar(conf);
    ssl.CarregarCertificado();
    ssl.Configurar(conf); // same settings: kept
    EXPECT_TRUE(ssl.CertificadoCarregado());
    // The setter drops the certificate at once, so the next load has to open the file with the new
    // password and fails. Were the old certificate kept, a wrong password would go unnoticed.
    ssl.SetSenha("outra");
    EXPECT_FALSE(ssl.CertificadoCarregado());
    EXPECT_THROW(ssl.CarregarCertificado(), dfe::EDFeException);
    ssl.SetSenha(emitido.senha);
    ssl.CarregarCertificado();
    ssl.DescarregarCertificado();
    EXPECT_FALSE(ssl.CertificadoCarregado());
}

TEST_F(CertificadoTest, ContextoTlsRecebeCertificadoEChave)
{
    // The certificate is never loaded explicitly here; Certificado loads it on first use. The
    // context must end up with the leaf, not the CA that the file also carries.
    OpcoesCertificado op;
    op.comCadeia = true;
    op.nome = "tls";
    const auto emitido = pki->emitir(op);
    dfe::TDFeSSL ssl;
    ssl.SetArquivoPFX(emitido.pfx);
    ssl.SetSenha(emitido.senha);
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    EXPECT_TRUE(ssl.Certificado().applyToTlsContext(ctx));
    // SSL_CTX_get0_certificate lends its pointer, so nothing but the context is freed. The
    // comparison shows which certificate was set, and the next check shows that the private key in
    // the context belongs to it.
    EXPECT_EQ(X509_cmp(SSL_CTX_get0_certificate(ctx), ssl.Certificado().certificate()), 0);
    EXPECT_EQ(SSL_CTX_check_private_key(ctx), 1);
    SSL_CTX_free(ctx);
}

// ---- signature --------------------------------------------------------------------------------

class AssinaturaTest : public CertificadoTest {
protected:
    // Runs before each test and only configures the object; the file is read when the first
    // signature needs it.
    void SetUp() override
    {
        OpcoesCertificado op;
        op.comCadeia = true; // the chain is in the file; only the leaf may reach KeyInfo
        op.nome = "assinatura";
        emitido = pki->emitir(op);
        ssl.SetArquivoPFX(emitido.pfx);
        ssl.SetSenha(emitido.senha);
    }

    // Without a DTD, xmlsec1 does not know which attribute is an ID, so the option names it for
    // the given namespace and element; otherwise the Reference URI could not be resolved. The CA
    // passed in is the trust anchor for the certificate in KeyInfo. The file is named after the
    // element, so a second call for the same element overwrites it.
    Comando verificarComXmlsec1(const std::string& xml, const std::string& elemento, const std::string& ns,
                                const std::string& ca)
    {
        const std::string caminho = arquivo("assinado-" + elemento + ".xml");
        gravar(caminho, xml);
        return executar("xmlsec1 --verify --trusted-pem " + ca + " --id-attr:id " + ns + ":" + elemento + " "
                        + caminho);
    }

    testsupport::CertificadoEmitido emitido;
    dfe::TDFeSSL ssl;
};

TEST_F(AssinaturaTest, DocumentoAssinadoVerificaNoXmlsec1)
{
    const std::string assinado = ssl.Assinar(testsupport::amostraR1000(), "evtInfoContri");
    const auto r = verificarComXmlsec1(assinado, "evtInfoContri", testsupport::kNsR1000, pki->caPem());
    EXPECT_EQ(r.status, 0) << r.saida;
    EXPECT_NE(r.saida.find("OK"), std::string::npos) << r.saida;
}

TEST_F(AssinaturaTest, Xmlsec1RecusaEmissorNaoConfiavelEDocumentoAlterado)
{
    // The counterpart of the positive checks: it shows that the xmlsec1 call can fail at all. The
    // first document has a sound signature from an issuer outside the trusted CA, the second a
    // trusted signer but changed content.
    OpcoesCertificado op;
    op.emissorNaoConfiavel = true;
    op.nome = "intruso";
    const auto intruso = pki->emitir(op);
    dfe::TDFeSSL outro;
    outro.SetArquivoPFX(intruso.pfx);
    outro.SetSenha(intruso.senha);
    const std::string deOutro = outro.Assinar(testsupport::amostraR1000(), "evtInfoContri");
    EXPECT_NE(verificarComXmlsec1(deOutro, "evtInfoContri", testsupport::kNsR1000, pki->caPem()).status, 0);

    std::string alterado = ssl.Assinar(testsupport::amostraR1000(), "evtInfoContri");
    // Eleven digits replace eleven digits, so the document stays well formed and only its content
    // no longer matches the digest.
    alterado.replace(alterado.find("12345678909"), 11, "98765432100");
    EXPECT_NE(verificarComXmlsec1(alterado, "evtInfoContri", testsupport::kNsR1000, pki->caPem()).status, 0);
}

TEST_F(AssinaturaTest, DigestConfereComC14NIndependente)
{
    const std::string assinado = ssl.Assinar(testsupport::amostraR1000(), "evtInfoContri");
    const std::string c14n = c14nDoElemento(assinado, "evtInfoContri");
    ASSERT_FALSE(c14n.empty());
    // A search with rfind limited to position 0 is a prefix test. The xmlns is declared on Reinf,
    // but inclusive canonicalization repeats it on the top element of the subtree, so a digest
    // taken without that context would differ.
    EXPECT_EQ(c14n.rfind(std::string("<evtInfoContri xmlns=\"") + testsupport::kNsR1000 + "\" id=\"", 0), 0u) << c14n;
    // The signature is a sibling of the event, not a child, so the event's subtree can be hashed
    // as it stands, without removing anything for the enveloped transform.
    EXPECT_EQ(entre(assinado, "<DigestValue>", "</DigestValue>"), sha256Base64(c14n));

    // RSA-SHA256 over C14N(SignedInfo), with the certificate's public key.
    const std::string signedInfo = c14nDoElemento(assinado, "SignedInfo");
    const std::string assinatura = desbase64(entre(assinado, "<SignatureValue>", "</SignatureValue>"));
    // The key is borrowed from the certificate and must not be freed here, unlike the digest
    // context.
    EVP_PKEY* chave = X509_get0_pubkey(ssl.Certificado().certificate());
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ASSERT_EQ(EVP_DigestVerifyInit(md, nullptr, EVP_sha256(), nullptr, chave), 1);
    // Only 1 means a valid signature; 0 and negative values are failures, so the result is
    // compared with 1 and not treated as a boolean.
    EXPECT_EQ(EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(assinatura.data()), assinatura.size(),
                               reinterpret_cast<const unsigned char*>(signedInfo.data()), signedInfo.size()),
              1);
    EVP_MD_CTX_free(md);
}

TEST_F(AssinaturaTest, FormaDaAssinatura)
{
    const std::string assinado = ssl.Assinar(testsupport::amostraR1000(), "evtInfoContri");
    EXPECT_EQ(assinado.rfind(R"(<?xml version="1.0" encoding="UTF-8"?><Reinf xmlns=")", 0), 0u);
    // Serializing with libxml2 normally puts a line break after the declaration, and xmlsec wraps
    // base64 by default. Both would show up here.
    EXPECT_EQ(assinado.find('\n'), std::string::npos);
    EXPECT_EQ(assinado.find('\r'), std::string::npos);
    EXPECT_NE(assinado.find("José da Conceição"), std::string::npos);
    // The signature closes the document element, after the event.
    EXPECT_NE(assinado.find(R"(</evtInfoContri><Signature xmlns="http://www.w3.org/2000/09/xmldsig#">)"),
              std::string::npos);
    // The closing tags have 12 and 8 characters, 20 together, so nothing may follow the document
    // element.
    EXPECT_EQ(assinado.substr(assinado.size() - 20), "</Signature></Reinf>");
    // Each entry must occur byte for byte. The two Transform elements form a single entry, so
    // their order is checked as well: the signature is taken out before canonicalization.
    const std::string esperados[] = {
        R"(<CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>)",
        R"(<SignatureMethod Algorithm="http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"/>)",
        std::string(R"(<Reference URI="#)") + testsupport::kIdAmostra + R"(">)",
        R"(<Transforms><Transform Algorithm="http://www.w3.org/2000/09/xmldsig#enveloped-signature"/>)"
        R"(<Transform Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/></Transforms>)",
        R"(<DigestMethod Algorithm="http://www.w3.org/2001/04/xmlenc#sha256"/>)",
    };
    for (const auto& e : esperados)
        EXPECT_NE(assinado.find(e), std::string::npos) << e;
    // KeyInfo: the signing certificate alone, although the PFX carries its CA as well.
    ASSERT_EQ(ssl.Certificado().chain().size(), 1u);
    EXPECT_EQ(ocorrencias(assinado, "<X509Certificate>"), 1u);
    EXPECT_EQ(entre(assinado, "<X509Certificate>", "</X509Certificate>"), ssl.Certificado().certificateBase64());
}

TEST_F(AssinaturaTest, AssinarDuasVezesDeixaUmaAssinatura)
{
    const std::string uma = ssl.Assinar(testsupport::amostraR1000(), "evtInfoContri");
    const std::string duas = ssl.Assinar(uma, "evtInfoContri");
    // The blank in the searched text keeps SignatureMethod and SignatureValue out of the count.
    EXPECT_EQ(ocorrencias(duas, "<Signature "), 1u);
    EXPECT_EQ(duas, uma); // PKCS#1 v1.5 is deterministic: the same bytes again
    const auto r = verificarComXmlsec1(duas, "evtInfoContri", testsupport::kNsR1000, pki->caPem());
    EXPECT_EQ(r.status, 0) << r.saida;
}

TEST_F(AssinaturaTest, EventoGrandeVerificaNoXmlsec1)
{
    const std::string assinado = ssl.Assinar(testsupport::amostraR2010(100), "evtServTom");
    EXPECT_EQ(ocorrencias(assinado, "<nfs>"), 100u);
    const auto r = verificarComXmlsec1(assinado, "evtServTom", testsupport::kNsR2010, pki->caPem());
    EXPECT_EQ(r.status, 0) << r.saida;
}

// Documents whose canonical form exercises what the digest's node set must keep or leave out:
// the signed element as the document element (the enveloped signature inside it), prefixed
// namespaces and xml:* attributes inherited from ancestors, comments, a processing instruction,
// CDATA, an old signature replaced. xmlsec1 recomputes both digests on its own.
TEST_F(AssinaturaTest, FormasDeDocumentoVerificamNoXmlsec1)
{
    struct Caso {
        const char* nome;
        std::string xml;
        const char* elemento;
        const char* ns; // of the element, for xmlsec1's --id-attr
    };
    // In the first case the signature lands inside the signed element, so the enveloped transform
    // really has to remove it. In the second, xml:space and xml:lang come from ancestors and
    // belong in the canonical form of the element. In the third, CDATA turns into escaped text and
    // the element has no namespace.
    const Caso casos[] = {
        {"elemento raiz",
         R"(<a:Doc xmlns:a="urn:a" xmlns:b="urn:b" xml:lang="pt" id="R1"><!-- c --><b:x b:k="1">t &amp; &lt; &#65;</b:x>)"
         R"(<?pi x?><y/></a:Doc>)",
         "Doc", "urn:a"},
        {"contexto herdado",
         R"(<Root xmlns="urn:r" xmlns:p="urn:p" xml:space="preserve"><Outer xml:lang="en"><p:evt id="E1" p:z="2">)"
         R"(<!-- c -->  <p:in a="&quot;x&quot;">v)"
         "\n"
         R"( w</p:in></p:evt></Outer><Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><old/></Signature></Root>)",
         "evt", "urn:p"},
        {"cdata", R"(<Root><evt id="X"><![CDATA[a<b]]><e></e></evt><evt id="Y"/></Root>)", "evt", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string assinado = ssl.Assinar(c.xml, c.elemento);
        EXPECT_EQ(ocorrencias(assinado, "<Signature "), 1u);
        // Two cases share the element name evt and so the same file; each is verified before the
        // next one overwrites it.
        const std::string caminho = arquivo(std::string("forma-") + c.elemento + ".xml");
        gravar(caminho, assinado);
        // With a namespace the tool expects it before the name, as in urn:a:Doc; without one the
        // name stands alone, with no leading colon.
        const std::string alvo = *c.ns ? std::string(c.ns) + ":" + c.elemento : std::string(c.elemento);
        const auto r =
            executar("xmlsec1 --verify --trusted-pem " + pki->caPem() + " --id-attr:id " + alvo + " " + caminho);
        EXPECT_EQ(r.status, 0) << r.saida;
        EXPECT_EQ(ssl.Assinar(assinado, c.elemento), assinado); // signing again replaces it with the same bytes
    }
}

TEST_F(AssinaturaTest, FalhasDeAssinatura)
{
    struct Caso {
        const char* nome;
        std::string xml;
        const char* elemento;
        const char* mensagem;
    };
    // The first two cases are well-formed XML that lacks what the signer looks for; the last two
    // must be refused at parsing. The DTD case is refused for having a DTD, so the entity is never
    // a matter of resolving a file.
    const Caso casos[] = {
        {"elemento ausente", testsupport::amostraR1000(), "evtServTom",
         "Elemento evtServTom não encontrado no XML a assinar."},
        {"sem id", R"(<Reinf xmlns="urn:x"><evtInfoContri><a>1</a></evtInfoContri></Reinf>)", "evtInfoContri",
         "Atributo id não encontrado no elemento evtInfoContri do XML a assinar."},
        {"xml quebrado", "<Reinf><evtInfoContri id=\"ID1\"></Reinf>", "evtInfoContri",
         "Falha ao assinar: XML inválido"},
        {"entidade externa",
         "<!DOCTYPE Reinf [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><Reinf><evtInfoContri id=\"ID1\">&x;"
         "</evtInfoContri></Reinf>",
         "evtInfoContri", "Falha ao assinar: XML inválido: documentos com DTD não são aceitos"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            ssl.Assinar(c.xml, c.elemento);
            FAIL() << "assinou";
        } catch (const dfe::EDFeException& e) {
            // Only the start of the message is fixed, which leaves room for parser detail after
            // it.
            EXPECT_EQ(std::string(e.what()).rfind(c.mensagem, 0), 0u) << e.what();
        }
    }
}

// ---- schema validation ------------------------------------------------------------------------

class ValidacaoTest : public AssinaturaTest {
protected:
    // Our verdict beside xmllint's on the same files.
    void conferir(const std::string& xml, const std::string& xsd, bool esperado)
    {
        std::string mensagem;
        const bool nosso = ssl.Validar(xml, xsd, mensagem);
        const std::string caminho = arquivo("validar.xml");
        gravar(caminho, xml);
        // Both validators read the same schema, and xmllint works from a file with the same bytes.
        // A schema it cannot load also gives a nonzero status, so its output is printed when the
        // expectation fails.
        const auto xmllint = executar("xmllint --noout --nonet --schema " + xsd + " " + caminho);
        EXPECT_EQ(nosso, esperado) << mensagem;
        EXPECT_EQ(xmllint.status == 0, esperado) << xmllint.saida;
        // The message is empty exactly when the document is valid, a rule callers can rely on.
        EXPECT_EQ(mensagem.empty(), esperado);
    }
};

TEST_F(ValidacaoTest, EventoAssinadoValidaNoSchemaDaReceitaComoNoXmllint)
{
    const std::string xsd = kSchemas + "evtInfoContribuinte-v2_01_02.xsd";
    ASSERT_TRUE(std::filesystem::exists(xsd)) << "schema folder not prepared by the build";
    const std::string assinado = ssl.Assinar(testsupport::amostraR1000(), "evtInfoContri");
    conferir(assinado, xsd, true);

    std::string invalido = assinado;
    // Both texts have 16 characters. The change also breaks the signature, but schema validation
    // does not compute digests, so the verdict rests on the value alone.
    invalido.replace(invalido.find("<tpAmb>2</tpAmb>"), 16, "<tpAmb>7</tpAmb>");
    conferir(invalido, xsd, false);
    std::string mensagem;
    // Called once more because conferir keeps its message to itself; here the text must name the
    // offending element.
    ssl.Validar(invalido, xsd, mensagem);
    EXPECT_NE(mensagem.find("tpAmb"), std::string::npos) << mensagem;

    // Unsigned: the schema requires the signature.
    conferir(testsupport::amostraR1000(), xsd, false);
}

// Validating the signed tree before it is written out gives the text that Assinar gives and the
// verdict (and messages) that Validar of that text gives.
TEST_F(ValidacaoTest, ValidarAoAssinarDaOMesmoVeredito)
{
    const std::string xsd = kSchemas + "evtInfoContribuinte-v2_01_02.xsd";
    std::string invalido = testsupport::amostraR1000();
    invalido.replace(invalido.find("<tpAmb>2</tpAmb>"), 16, "<tpAmb>7</tpAmb>");
    struct Caso {
        const char* nome;
        std::string xml;
        std::string xsd;
        bool valido;
    };
    const Caso casos[] = {
        {"válido", testsupport::amostraR1000(), xsd, true},
        {"fora do schema", invalido, xsd, false},
        {"schema ausente", testsupport::amostraR1000(), kSchemas + "evtPgtosDivs-v2_01_02.xsd", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Starts as the opposite of the expected verdict, so the test fails if AssinarEValidar
        // leaves the variable untouched.
        bool valido = !c.valido;
        std::string mensagem;
        const std::string assinado = ssl.AssinarEValidar(c.xml, "evtInfoContri", "id", c.xsd, valido, mensagem);
        // The signed text comes back in all three cases, even when validation fails or the schema
        // file is missing; the verdict travels only in the two output arguments.
        EXPECT_EQ(assinado, ssl.Assinar(c.xml, "evtInfoContri"));
        EXPECT_EQ(valido, c.valido) << mensagem;
        std::string doTexto;
        EXPECT_EQ(ssl.Validar(assinado, c.xsd, doTexto), c.valido);
        EXPECT_EQ(mensagem, doTexto);
    }
}

TEST_F(ValidacaoTest, EventoGrandeValidaNoSchemaDaReceita)
{
    // The signed event with 100 nfs elements must satisfy the schema under both validators.
    const std::string xsd = kSchemas + "evtTomadorServicos-v2_01_02.xsd";
    conferir(ssl.Assinar(testsupport::amostraR2010(100), "evtServTom"), xsd, true);
}

TEST_F(ValidacaoTest, SchemaProprioSemAssinaturaEMensagensJuntasPorCrLf)
{
    // This schema knows no Signature element, so an unsigned document can pass: the need for a
    // signature comes from the schema and not from Validar itself.
    const std::string xsd = arquivo("lax.xsd");
    gravar(xsd, R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:teste" xmlns="urn:teste" elementFormDefault="qualified">
  <xs:element name="Reinf"><xs:complexType><xs:sequence>
    <xs:element name="a" type="xs:int"/><xs:element name="b" type="xs:int"/>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>)");
    conferir(R"(<Reinf xmlns="urn:teste"><a>1</a><b>2</b></Reinf>)", xsd, true);
    conferir(R"(<Reinf xmlns="urn:teste"><a>x</a><b>y</b></Reinf>)", xsd, false);
    std::string mensagem;
    EXPECT_FALSE(ssl.Validar(R"(<Reinf xmlns="urn:teste"><a>x</a><b>y</b></Reinf>)", xsd, mensagem));
    // Two bad integers give two messages, and the separator stands only between them, hence one CR
    // LF.
    EXPECT_EQ(ocorrencias(mensagem, "\r\n"), 1u) << mensagem;
    // The first LF must be the one in the separator. The line break libxml2 puts at the end of its
    // messages would otherwise appear earlier, without a CR.
    EXPECT_EQ(mensagem.find('\n'), mensagem.find("\r\n") + 1);
}

TEST_F(ValidacaoTest, SchemaAusenteEDocumentoRuimSaoFalhas)
{
    // Unlike Assinar, which throws, Validar reports these failures by returning false with a
    // message. The same string is reused for each call, so every call must replace the text left
    // by the one before.
    std::string mensagem;
    EXPECT_FALSE(ssl.Validar(testsupport::amostraR1000(), kSchemas + "evtPgtosDivs-v2_01_02.xsd", mensagem));
    EXPECT_EQ(mensagem, "Arquivo de schema não encontrado: " + kSchemas + "evtPgtosDivs-v2_01_02.xsd");
    EXPECT_FALSE(ssl.Validar("<Reinf>", kSchemas + "evtInfoContribuinte-v2_01_02.xsd", mensagem));
    EXPECT_EQ(mensagem.rfind("XML inválido", 0), 0u);
    EXPECT_FALSE(ssl.Validar("<!DOCTYPE Reinf [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><Reinf>&x;</Reinf>",
                             kSchemas + "evtInfoContribuinte-v2_01_02.xsd", mensagem));
    EXPECT_EQ(mensagem, "XML inválido: documentos com DTD não são aceitos");
}

TEST_F(ValidacaoTest, SchemaNuncaBuscaNaRede)
{
    // An import by URL is refused before any connection is tried.
    const std::string xsd = arquivo("rede.xsd");
    // The imported address is a loopback one, so the test needs no network.
    gravar(xsd, R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:o="urn:outro" targetNamespace="urn:teste" xmlns="urn:teste" elementFormDefault="qualified">
  <xs:import namespace="urn:outro" schemaLocation="http://127.0.0.1:9/outro.xsd"/>
  <xs:element name="Reinf"><xs:complexType><xs:sequence><xs:element ref="o:x"/></xs:sequence></xs:complexType></xs:element>
</xs:schema>)");
    std::string mensagem;
    EXPECT_FALSE(ssl.Validar(R"(<Reinf xmlns="urn:teste"><x xmlns="urn:outro"/></Reinf>)", xsd, mensagem));
    // A refused import and a failed connection would both make Validar return false; only this
    // text tells them apart.
    EXPECT_NE(mensagem.find("Recurso externo recusado: http://127.0.0.1:9/outro.xsd"), std::string::npos) << mensagem;
}

// ---- schema folder ----------------------------------------------------------------------------

TEST(PastaDeSchemas, CadaArquivoDoMapaEstaNaPastaIgualAoDaReceita)
{
    std::ifstream mapa(std::string(KAVRO_SOURCE_DIR) + "/reinf/model/schemas.map");
    ASSERT_TRUE(mapa);
    // Captures the two sides of a "name = source" line without the blanks around them. The first
    // names the file in the schema folder, the second its counterpart in the reference folder.
    const std::regex linha(R"(^\s*(\S+)\s*=\s*(\S+)\s*$)");
    std::string texto;
    int arquivos = 0;
    while (std::getline(mapa, texto)) {
        std::smatch m;
        // Empty lines, lines starting with '#' and lines of another form are passed over. The
        // empty test comes first, so the first character is read only when there is one.
        if (texto.empty() || texto[0] == '#' || !std::regex_match(texto, m, linha))
            continue;
        SCOPED_TRACE(m[1].str());
        // The cmp tool compares byte for byte and also fails when either file is missing.
        const auto copia = executar("cmp " + kSchemas + m[1].str() + " " + std::string(KAVRO_SHARED_DIR)
                                    + "/reference/reinf-xsd/" + m[2].str());
        EXPECT_EQ(copia.status, 0) << copia.saida;
        ++arquivos;
    }
    // Without a lower bound, a map in which no line matched would pass with nothing compared.
    EXPECT_GT(arquivos, 50);
}

} // namespace
