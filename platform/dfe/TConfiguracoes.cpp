// Configuration groups of a DFe component.
#include "platform/dfe/TConfiguracoes.h"

#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/IniFile.h"
#include "platform/dfe/TChaveIni.h"

namespace dfe {

// Translates the environment to and from its document code, and moves the four configuration
// groups to and from INI text through tables of keys. Each group's Chaves builds its table once
// and shares it between instances, because the entries point at members of the class and not at
// one object. LerIni and GravarIni walk the same tables, so a setting added to a table is both
// read and written. Reading and writing take the groups in the order Geral, WebServices,
// Certificados, Arquivos.
std::string TpAmbToStr(TAmbiente ambiente)
{
    switch (ambiente) {
    case TAmbiente::taProducao: return "1";
    case TAmbiente::taHomologacao: return "2";
    }
    // Reached only when an integer outside the enumeration was cast to TAmbiente; the result is
    // then an empty text.
    return {};
}

TAmbiente StrToTpAmb(bool& ok, const std::string& texto)
{
    // Callers must look at ok before using the result: "3" or an empty text gives false, yet the
    // value returned is production.
    ok = texto == "1" || texto == "2";
    return texto == "2" ? TAmbiente::taHomologacao : TAmbiente::taProducao;
}

// ---- Geral ------------------------------------------------------------------------------------

const TChavesIni<TGeralConf>& TGeralConf::Chaves() const
{
    using G = TGeralConf;
    const std::string s = G::Secao;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Enumeration keys also name the last enumerator of their type (libCustom, ordinal 4,
    // for SSLLib); appending an enumerator means changing that argument too.
    static const TChavesIni<G> chaves{
        ChaveIni(s, "Salvar", &G::Salvar),
        ChaveIni(s, "ExibirErroSchema", &G::ExibirErroSchema),
        ChaveIni(s, "FormatoAlerta", &G::FormatoAlerta),
        ChaveIni(s, "FormaEmissao", &G::FormaEmissao, TFormaEmissao::teContingencia),
        ChaveIni(s, "RetirarAcentos", &G::RetirarAcentos),
        ChaveIni(s, "RetirarEspacos", &G::RetirarEspacos),
        ChaveIni(s, "IdentarXML", &G::IdentarXML),
        ChaveIni(s, "SSLLib", &G::SSLLib, TSSLLib::libCustom),
        ChaveIni(s, "SSLCryptLib", &G::SSLCryptLib, TSSLCryptLib::cryWinCrypt),
        ChaveIni(s, "SSLHttpLib", &G::SSLHttpLib, TSSLHttpLib::httpIndy),
        ChaveIni(s, "SSLXmlSignLib", &G::SSLXmlSignLib, TSSLXmlSignLib::xsLibXml2),
    };
    return chaves;
}

const TChavesIni<TWebServicesConf>& TWebServicesConf::Chaves()
{
    using W = TWebServicesConf;
    const std::string s = W::Secao;
    // ProxyPass is listed by section and name alone, with no member pointer, so its entry has no
    // way to reach the value held in the group.
    static const TChavesIni<W> chaves{
        ChaveIni(s, "Ambiente", &W::Ambiente, TAmbiente::taHomologacao),
        ChaveIni(s, "UF", &W::UF),
        ChaveIni(s, "Visualizar", &W::Visualizar),
        ChaveIni(s, "Salvar", &W::Salvar),
        ChaveIni(s, "TimeOut", &W::TimeOut),
        ChaveIni(s, "Tentativas", &W::Tentativas),
        ChaveIni(s, "IntervaloTentativas", &W::IntervaloTentativas),
        ChaveIni(s, "AguardarConsultaRet", &W::AguardarConsultaRet),
        ChaveIni(s, "AjustaAguardaConsultaRet", &W::AjustaAguardaConsultaRet),
        ChaveIni(s, "ProxyHost", &W::ProxyHost),
        ChaveIni(s, "ProxyPort", &W::ProxyPort),
        ChaveIni(s, "ProxyUser", &W::ProxyUser),
        SegredoIni<W>(s, "ProxyPass"),
    };
    return chaves;
}

const TChavesIni<TCertificadosConf>& TCertificadosConf::Chaves()
{
    using C = TCertificadosConf;
    const std::string s = C::Secao;
    // Senha is entered without its member, as ProxyPass is in the WebServices table.
    static const TChavesIni<C> chaves{
        ChaveIni(s, "ArquivoPFX", &C::ArquivoPFX),
        ChaveIni(s, "NumeroSerie", &C::NumeroSerie),
        ChaveIni(s, "VerificarValidade", &C::VerificarValidade),
        ChaveIni(s, "ArquivoCAs", &C::ArquivoCAs),
        SegredoIni<C>(s, "Senha"),
    };
    return chaves;
}

// ---- Arquivos ---------------------------------------------------------------------------------

std::string TArquivosConf::PathSchemas() const { return pathWithDelim(m_pathSchemas); }

std::string TArquivosConf::PathSalvar() const
{
    // Trimming serves the test only: a setting of blanks counts as empty and gives the Docs
    // folder, while "saida" gives "saida/".
    if (trim(m_pathSalvar).empty())
        return applicationPath() + "Docs/";
    return pathWithDelim(m_pathSalvar);
}

const TChavesIni<TArquivosConf>& TArquivosConf::Chaves() const
{
    using A = TArquivosConf;
    const std::string s = A::Secao;
    // The two paths are bound to the raw members, not to the getters, so the computed Docs default
    // is not written to the file as if it had been configured.
    static const TChavesIni<A> chaves{
        ChaveIni(s, "PathSchemas", &A::m_pathSchemas),
        ChaveIni(s, "PathSalvar", &A::m_pathSalvar),
        ChaveIni(s, "Salvar", &A::Salvar),
        ChaveIni(s, "IniServicos", &A::IniServicos),
        ChaveIni(s, "SepararPorCNPJ", &A::SepararPorCNPJ),
        ChaveIni(s, "SepararPorMes", &A::SepararPorMes),
        ChaveIni(s, "AdicionarLiteral", &A::AdicionarLiteral),
    };
    return chaves;
}

// ---- the whole ----------------------------------------------------------------------------------

TConfiguracoes::TConfiguracoes() : TConfiguracoes(std::make_unique<TGeralConf>(), std::make_unique<TArquivosConf>()) {}

// Takes ownership of both groups. A null one is replaced by a plain base group, which lets the
// accessors dereference the pointers without a check.
TConfiguracoes::TConfiguracoes(std::unique_ptr<TGeralConf> geral, std::unique_ptr<TArquivosConf> arquivos)
    : m_geral(geral ? std::move(geral) : std::make_unique<TGeralConf>()),
      m_arquivos(arquivos ? std::move(arquivos) : std::make_unique<TArquivosConf>())
{
}

TConfiguracoes::~TConfiguracoes() = default;

void TConfiguracoes::Assign(const TConfiguracoes& other)
{
    // Copying onto itself would change nothing, so it ends here.
    if (&other == this)
        return;
    // Geral and Arquivos copy through a virtual Assign, so a derived group can bring its own
    // settings along. Unlike the INI form, this copy includes Senha and ProxyPass; SessaoIni and
    // ResourceName are left as they are.
    m_geral->Assign(*other.m_geral);
    m_webServices.Assign(other.m_webServices);
    m_certificados.Assign(other.m_certificados);
    m_arquivos->Assign(*other.m_arquivos);
}

void TConfiguracoes::LerIni(const IniFile& ini)
{
    // Chaves is virtual here and for Arquivos, so a derived group supplies its own table; the
    // other two groups have a fixed static one.
    LerChavesIni(m_geral->Chaves(), ini, *m_geral);
    LerChavesIni(TWebServicesConf::Chaves(), ini, m_webServices);
    LerChavesIni(TCertificadosConf::Chaves(), ini, m_certificados);
    LerChavesIni(m_arquivos->Chaves(), ini, *m_arquivos);
}

void TConfiguracoes::GravarIni(IniFile& ini) const
{
    GravarChavesIni(m_geral->Chaves(), ini, *m_geral);
    GravarChavesIni(TWebServicesConf::Chaves(), ini, m_webServices);
    GravarChavesIni(TCertificadosConf::Chaves(), ini, m_certificados);
    GravarChavesIni(m_arquivos->Chaves(), ini, *m_arquivos);
}

// The file is loaded whole before any group is touched, so a load that throws leaves the settings
// unchanged.
void TConfiguracoes::LerIniFile(const std::string& path) { LerIni(IniFile::LoadFromFile(path)); }

void TConfiguracoes::GravarIniFile(const std::string& path) const
{
    // Keep what else the file holds (other sections, keys of other programs).
    IniFile ini;
    // When nothing can be read, the table starts empty and the saved file holds just the groups'
    // keys.
    if (const auto bytes = readFile(path))
        ini.SetText(toUtf8(*bytes));
    // Must follow the loading of the old text, so that the current settings win over the values
    // the file held.
    GravarIni(ini);
    ini.SaveToFile(path);
}

} // namespace dfe
