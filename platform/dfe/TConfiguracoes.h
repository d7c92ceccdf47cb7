// Configuration groups of a DFe component (Geral, WebServices, Certificados, Arquivos) and their
// INI reading and writing. A document model derives its own groups and adds its settings.
#pragma once
#include <memory>
#include <string>

#include "platform/dfe/TChaveIni.h"

namespace dfe {

// The original platform offered Windows libraries beside OpenSSL. Those names stay accepted so
// that callers read as they always did; every value other than "none" runs on the one
// implementation there is here (OpenSSL, xmlsec1 over libxml2, libcurl).

/// Library of the certificate layer as a whole.
enum class TSSLLib { libNone, libOpenSSL, libCapicom, libWinCrypt, libCustom };
/// Cryptography (keys, digests, signatures).
enum class TSSLCryptLib { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };
/// HTTP transport.
enum class TSSLHttpLib { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
/// XML signature engine.
enum class TSSLXmlSignLib { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
/// TLS versions the transport may use (HttpRequisicao::versaoTls says what each one speaks:
/// older protocols than TLS 1.2 are never enabled).
enum class TSSLType { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3 };
/// Digest of the XML signature.
enum class TSSLDgst { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };
/// Emission form of the documents.
enum class TFormaEmissao { teNormal, teContingencia };
/// Environment of the authority's web service; the ordinal is what the database stores
/// (0 production, 1 restricted production).
enum class TAmbiente { taProducao, taHomologacao };

/// The environment code carried in the documents: production "1", restricted production "2".
std::string TpAmbToStr(TAmbiente ambiente);
/// "1" / "2" back to the environment; anything else gives taProducao with ok = false.
TAmbiente StrToTpAmb(bool& ok, const std::string& texto);

/// A group a document model derives its own from: Assign copies every setting of the group
/// (of a derived group too, when the other one is of the same kind), Chaves gives its INI keys,
/// those of a derived group following the base group's.
template <class G> class TGrupoConf {
public:
    TGrupoConf() = default;
    TGrupoConf(const TGrupoConf&) = default;
    TGrupoConf& operator=(const TGrupoConf&) = default;
    virtual ~TGrupoConf() = default;
    virtual void Assign(const G& other) { static_cast<G&>(*this) = other; }
    virtual const TChavesIni<G>& Chaves() const = 0;
};

/// INI form: each group writes its keys into the section named by its Secao; enumerations are
/// written as ordinals; a key missing from a file keeps the current value when read. A document
/// model's derived group adds its own keys in its own section.
class TGeralConf : public TGrupoConf<TGeralConf> {
public:
    const TChavesIni<TGeralConf>& Chaves() const override;

    bool Salvar = false; ///< save documents, requests and answers
    bool ExibirErroSchema = true; ///< schema failures carry the validator's detail
    std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    TFormaEmissao FormaEmissao = TFormaEmissao::teNormal;
    bool RetirarAcentos = true; ///< writer option: accents removed from values
    bool RetirarEspacos = true; ///< writer option: values trimmed
    bool IdentarXML = false; ///< writer option: indentation
    TSSLLib SSLLib = TSSLLib::libOpenSSL;
    TSSLCryptLib SSLCryptLib = TSSLCryptLib::cryOpenSSL;
    TSSLHttpLib SSLHttpLib = TSSLHttpLib::httpOpenSSL;
    TSSLXmlSignLib SSLXmlSignLib = TSSLXmlSignLib::xsXmlSec;

    static constexpr const char* Secao = "Geral";
};

class TWebServicesConf {
public:
    void Assign(const TWebServicesConf& other) { *this = other; }
    /// The group's INI keys. ProxyPass is neither read nor written: a secret does not go into a
    /// file in clear.
    static const TChavesIni<TWebServicesConf>& Chaves();

    TAmbiente Ambiente = TAmbiente::taHomologacao;
    std::string UF = "SP";
    bool Visualizar = false; ///< logged notices also shown in a message box
    bool Salvar = false; ///< save the envelopes sent and received
    int TimeOut = 5000; ///< milliseconds, every exchange
    // Held, copied and written, but no operation reads them: one attempt, no waits.
    int Tentativas = 5;
    int IntervaloTentativas = 1000;
    int AguardarConsultaRet = 0;
    bool AjustaAguardaConsultaRet = false;
    std::string ProxyHost;
    std::string ProxyPort;
    std::string ProxyUser;
    std::string ProxyPass; ///< secret: never logged nor written to INI

    static constexpr const char* Secao = "WebServices";
};

class TCertificadosConf {
public:
    void Assign(const TCertificadosConf& other) { *this = other; }
    /// The group's INI keys. Senha is neither read nor written: a secret does not go into a
    /// file in clear (the password comes from the caller).
    static const TChavesIni<TCertificadosConf>& Chaves();

    std::string ArquivoPFX; ///< PKCS#12 file of the signing certificate
    std::string Senha; ///< secret: never logged, shown nor written to INI
    std::string NumeroSerie; ///< held only; the file path selects the certificate
    bool VerificarValidade = true; ///< refuse an expired certificate before an exchange
    /// Extra PEM bundle trusted for the server's certificate, beside the system's CA store
    /// (empty: the system store alone). The server is always verified.
    std::string ArquivoCAs;

    static constexpr const char* Secao = "Certificados";
};

class TArquivosConf : public TGrupoConf<TArquivosConf> {
public:
    const TChavesIni<TArquivosConf>& Chaves() const override;

    /// Folder of the schema files, always ending with "/" (empty stays empty).
    std::string PathSchemas() const;
    void SetPathSchemas(const std::string& path) { m_pathSchemas = path; }
    /// Folder of the saved documents, always ending with "/": the setting, or "Docs" under the
    /// application's folder when it is empty.
    std::string PathSalvar() const;
    /// The setting as given (may be empty).
    const std::string& PathSalvarConfigurado() const { return m_pathSalvar; }
    void SetPathSalvar(const std::string& path) { m_pathSalvar = path; }

    bool Salvar = false; ///< save the documents an answer carries
    std::string IniServicos; ///< external service table (empty: the built-in one); must be readable
    bool SepararPorCNPJ = false;
    bool SepararPorMes = false;
    bool AdicionarLiteral = false;

    static constexpr const char* Secao = "Arquivos";

protected:
    std::string m_pathSchemas;
    std::string m_pathSalvar;
};

/// The four groups of a component. A document model passes its own derived groups to the
/// constructor and reaches them through its own typed accessors.
class TConfiguracoes {
public:
    TConfiguracoes();
    TConfiguracoes(std::unique_ptr<TGeralConf> geral, std::unique_ptr<TArquivosConf> arquivos);
    virtual ~TConfiguracoes();
    TConfiguracoes(const TConfiguracoes&) = delete;
    TConfiguracoes& operator=(const TConfiguracoes&) = delete;

    TGeralConf& Geral() { return *m_geral; }
    const TGeralConf& Geral() const { return *m_geral; }
    TWebServicesConf& WebServices() { return m_webServices; }
    const TWebServicesConf& WebServices() const { return m_webServices; }
    TCertificadosConf& Certificados() { return m_certificados; }
    const TCertificadosConf& Certificados() const { return m_certificados; }
    TArquivosConf& Arquivos() { return *m_arquivos; }
    const TArquivosConf& Arquivos() const { return *m_arquivos; }

    /// Copies the four groups.
    virtual void Assign(const TConfiguracoes& other);
    /// Reads every group; a key that is missing keeps the current value.
    void LerIni(const IniFile& ini);
    void GravarIni(IniFile& ini) const;
    void LerIniFile(const std::string& path);
    void GravarIniFile(const std::string& path) const;

    /// Section of the document model's own settings ("Reinf").
    std::string SessaoIni;
    /// Name of the built-in service table ("ReinfServicos").
    std::string ResourceName;

private:
    std::unique_ptr<TGeralConf> m_geral;
    TWebServicesConf m_webServices;
    TCertificadosConf m_certificados;
    std::unique_ptr<TArquivosConf> m_arquivos;
};

} // namespace dfe
