// Configuration groups of a DFe component.
#include "platform/dfe/TConfiguracoes.h"

#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/IniFile.h"

namespace dfe {

namespace {

/// An enumeration stored as its ordinal; a value outside 0..ultimo keeps the current one.
template <typename E> E lerEnum(const IniFile& ini, const char* secao, const char* chave, E atual, E ultimo)
{
    const int v = ini.ReadInteger(secao, chave, static_cast<int>(atual));
    if (v < 0 || v > static_cast<int>(ultimo))
        return atual;
    return static_cast<E>(v);
}

template <typename E> void gravarEnum(IniFile& ini, const char* secao, const char* chave, E valor)
{
    ini.WriteInteger(secao, chave, static_cast<int>(valor));
}

} // namespace

std::string TpAmbToStr(TAmbiente ambiente)
{
    switch (ambiente) {
    case TAmbiente::taProducao: return "1";
    case TAmbiente::taHomologacao: return "2";
    }
    return {};
}

TAmbiente StrToTpAmb(bool& ok, const std::string& texto)
{
    ok = texto == "1" || texto == "2";
    return texto == "2" ? TAmbiente::taHomologacao : TAmbiente::taProducao;
}

// ---- Geral ------------------------------------------------------------------------------------

void TGeralConf::Assign(const TGeralConf& o)
{
    Salvar = o.Salvar;
    ExibirErroSchema = o.ExibirErroSchema;
    FormatoAlerta = o.FormatoAlerta;
    FormaEmissao = o.FormaEmissao;
    RetirarAcentos = o.RetirarAcentos;
    RetirarEspacos = o.RetirarEspacos;
    IdentarXML = o.IdentarXML;
    SSLLib = o.SSLLib;
    SSLCryptLib = o.SSLCryptLib;
    SSLHttpLib = o.SSLHttpLib;
    SSLXmlSignLib = o.SSLXmlSignLib;
}

void TGeralConf::LerIni(const IniFile& ini)
{
    Salvar = ini.ReadBool(Secao, "Salvar", Salvar);
    ExibirErroSchema = ini.ReadBool(Secao, "ExibirErroSchema", ExibirErroSchema);
    FormatoAlerta = ini.ReadString(Secao, "FormatoAlerta", FormatoAlerta);
    FormaEmissao = lerEnum(ini, Secao, "FormaEmissao", FormaEmissao, TFormaEmissao::teContingencia);
    RetirarAcentos = ini.ReadBool(Secao, "RetirarAcentos", RetirarAcentos);
    RetirarEspacos = ini.ReadBool(Secao, "RetirarEspacos", RetirarEspacos);
    IdentarXML = ini.ReadBool(Secao, "IdentarXML", IdentarXML);
    SSLLib = lerEnum(ini, Secao, "SSLLib", SSLLib, TSSLLib::libCustom);
    SSLCryptLib = lerEnum(ini, Secao, "SSLCryptLib", SSLCryptLib, TSSLCryptLib::cryWinCrypt);
    SSLHttpLib = lerEnum(ini, Secao, "SSLHttpLib", SSLHttpLib, TSSLHttpLib::httpIndy);
    SSLXmlSignLib = lerEnum(ini, Secao, "SSLXmlSignLib", SSLXmlSignLib, TSSLXmlSignLib::xsLibXml2);
}

void TGeralConf::GravarIni(IniFile& ini) const
{
    ini.WriteBool(Secao, "Salvar", Salvar);
    ini.WriteBool(Secao, "ExibirErroSchema", ExibirErroSchema);
    ini.WriteString(Secao, "FormatoAlerta", FormatoAlerta);
    gravarEnum(ini, Secao, "FormaEmissao", FormaEmissao);
    ini.WriteBool(Secao, "RetirarAcentos", RetirarAcentos);
    ini.WriteBool(Secao, "RetirarEspacos", RetirarEspacos);
    ini.WriteBool(Secao, "IdentarXML", IdentarXML);
    gravarEnum(ini, Secao, "SSLLib", SSLLib);
    gravarEnum(ini, Secao, "SSLCryptLib", SSLCryptLib);
    gravarEnum(ini, Secao, "SSLHttpLib", SSLHttpLib);
    gravarEnum(ini, Secao, "SSLXmlSignLib", SSLXmlSignLib);
}

// ---- WebServices ------------------------------------------------------------------------------

void TWebServicesConf::Assign(const TWebServicesConf& o)
{
    Ambiente = o.Ambiente;
    UF = o.UF;
    Visualizar = o.Visualizar;
    Salvar = o.Salvar;
    TimeOut = o.TimeOut;
    Tentativas = o.Tentativas;
    IntervaloTentativas = o.IntervaloTentativas;
    AguardarConsultaRet = o.AguardarConsultaRet;
    AjustaAguardaConsultaRet = o.AjustaAguardaConsultaRet;
    ProxyHost = o.ProxyHost;
    ProxyPort = o.ProxyPort;
    ProxyUser = o.ProxyUser;
    ProxyPass = o.ProxyPass;
}

void TWebServicesConf::LerIni(const IniFile& ini)
{
    Ambiente = lerEnum(ini, Secao, "Ambiente", Ambiente, TAmbiente::taHomologacao);
    UF = ini.ReadString(Secao, "UF", UF);
    Visualizar = ini.ReadBool(Secao, "Visualizar", Visualizar);
    Salvar = ini.ReadBool(Secao, "Salvar", Salvar);
    TimeOut = ini.ReadInteger(Secao, "TimeOut", TimeOut);
    Tentativas = ini.ReadInteger(Secao, "Tentativas", Tentativas);
    IntervaloTentativas = ini.ReadInteger(Secao, "IntervaloTentativas", IntervaloTentativas);
    AguardarConsultaRet = ini.ReadInteger(Secao, "AguardarConsultaRet", AguardarConsultaRet);
    AjustaAguardaConsultaRet = ini.ReadBool(Secao, "AjustaAguardaConsultaRet", AjustaAguardaConsultaRet);
    ProxyHost = ini.ReadString(Secao, "ProxyHost", ProxyHost);
    ProxyPort = ini.ReadString(Secao, "ProxyPort", ProxyPort);
    ProxyUser = ini.ReadString(Secao, "ProxyUser", ProxyUser);
    // ProxyPass is not read either: a file holding it in clear is not a source of it.
}

void TWebServicesConf::GravarIni(IniFile& ini) const
{
    gravarEnum(ini, Secao, "Ambiente", Ambiente);
    ini.WriteString(Secao, "UF", UF);
    ini.WriteBool(Secao, "Visualizar", Visualizar);
    ini.WriteBool(Secao, "Salvar", Salvar);
    ini.WriteInteger(Secao, "TimeOut", TimeOut);
    ini.WriteInteger(Secao, "Tentativas", Tentativas);
    ini.WriteInteger(Secao, "IntervaloTentativas", IntervaloTentativas);
    ini.WriteInteger(Secao, "AguardarConsultaRet", AguardarConsultaRet);
    ini.WriteBool(Secao, "AjustaAguardaConsultaRet", AjustaAguardaConsultaRet);
    ini.WriteString(Secao, "ProxyHost", ProxyHost);
    ini.WriteString(Secao, "ProxyPort", ProxyPort);
    ini.WriteString(Secao, "ProxyUser", ProxyUser);
    ini.DeleteKey(Secao, "ProxyPass");
}

// ---- Certificados -----------------------------------------------------------------------------

void TCertificadosConf::Assign(const TCertificadosConf& o)
{
    ArquivoPFX = o.ArquivoPFX;
    Senha = o.Senha;
    NumeroSerie = o.NumeroSerie;
    VerificarValidade = o.VerificarValidade;
    ArquivoCAs = o.ArquivoCAs;
}

void TCertificadosConf::LerIni(const IniFile& ini)
{
    ArquivoPFX = ini.ReadString(Secao, "ArquivoPFX", ArquivoPFX);
    NumeroSerie = ini.ReadString(Secao, "NumeroSerie", NumeroSerie);
    VerificarValidade = ini.ReadBool(Secao, "VerificarValidade", VerificarValidade);
    ArquivoCAs = ini.ReadString(Secao, "ArquivoCAs", ArquivoCAs);
    // Senha comes from the caller (the database), never from a file.
}

void TCertificadosConf::GravarIni(IniFile& ini) const
{
    ini.WriteString(Secao, "ArquivoPFX", ArquivoPFX);
    ini.WriteString(Secao, "NumeroSerie", NumeroSerie);
    ini.WriteBool(Secao, "VerificarValidade", VerificarValidade);
    ini.WriteString(Secao, "ArquivoCAs", ArquivoCAs);
    // An older file may still carry a password: writing over it drops it.
    ini.DeleteKey(Secao, "Senha");
}

// ---- Arquivos ---------------------------------------------------------------------------------

std::string TArquivosConf::PathSchemas() const { return pathWithDelim(m_pathSchemas); }

std::string TArquivosConf::PathSalvar() const
{
    if (trim(m_pathSalvar).empty())
        return applicationPath() + "Docs/";
    return pathWithDelim(m_pathSalvar);
}

void TArquivosConf::Assign(const TArquivosConf& o)
{
    m_pathSchemas = o.m_pathSchemas;
    m_pathSalvar = o.m_pathSalvar;
    Salvar = o.Salvar;
    IniServicos = o.IniServicos;
    SepararPorCNPJ = o.SepararPorCNPJ;
    SepararPorMes = o.SepararPorMes;
    AdicionarLiteral = o.AdicionarLiteral;
}

void TArquivosConf::LerIni(const IniFile& ini)
{
    m_pathSchemas = ini.ReadString(Secao, "PathSchemas", m_pathSchemas);
    m_pathSalvar = ini.ReadString(Secao, "PathSalvar", m_pathSalvar);
    Salvar = ini.ReadBool(Secao, "Salvar", Salvar);
    IniServicos = ini.ReadString(Secao, "IniServicos", IniServicos);
    SepararPorCNPJ = ini.ReadBool(Secao, "SepararPorCNPJ", SepararPorCNPJ);
    SepararPorMes = ini.ReadBool(Secao, "SepararPorMes", SepararPorMes);
    AdicionarLiteral = ini.ReadBool(Secao, "AdicionarLiteral", AdicionarLiteral);
}

void TArquivosConf::GravarIni(IniFile& ini) const
{
    ini.WriteString(Secao, "PathSchemas", m_pathSchemas);
    ini.WriteString(Secao, "PathSalvar", m_pathSalvar);
    ini.WriteBool(Secao, "Salvar", Salvar);
    ini.WriteString(Secao, "IniServicos", IniServicos);
    ini.WriteBool(Secao, "SepararPorCNPJ", SepararPorCNPJ);
    ini.WriteBool(Secao, "SepararPorMes", SepararPorMes);
    ini.WriteBool(Secao, "AdicionarLiteral", AdicionarLiteral);
}

// ---- the whole ----------------------------------------------------------------------------------

TConfiguracoes::TConfiguracoes() : TConfiguracoes(std::make_unique<TGeralConf>(), std::make_unique<TArquivosConf>()) {}

TConfiguracoes::TConfiguracoes(std::unique_ptr<TGeralConf> geral, std::unique_ptr<TArquivosConf> arquivos)
    : m_geral(geral ? std::move(geral) : std::make_unique<TGeralConf>()),
      m_arquivos(arquivos ? std::move(arquivos) : std::make_unique<TArquivosConf>())
{
}

TConfiguracoes::~TConfiguracoes() = default;

void TConfiguracoes::Assign(const TConfiguracoes& other)
{
    if (&other == this)
        return;
    m_geral->Assign(*other.m_geral);
    m_webServices.Assign(other.m_webServices);
    m_certificados.Assign(other.m_certificados);
    m_arquivos->Assign(*other.m_arquivos);
}

void TConfiguracoes::LerIni(const IniFile& ini)
{
    m_geral->LerIni(ini);
    m_webServices.LerIni(ini);
    m_certificados.LerIni(ini);
    m_arquivos->LerIni(ini);
}

void TConfiguracoes::GravarIni(IniFile& ini) const
{
    m_geral->GravarIni(ini);
    m_webServices.GravarIni(ini);
    m_certificados.GravarIni(ini);
    m_arquivos->GravarIni(ini);
}

void TConfiguracoes::LerIniFile(const std::string& path) { LerIni(IniFile::LoadFromFile(path)); }

void TConfiguracoes::GravarIniFile(const std::string& path) const
{
    // Keep what else the file holds (other sections, keys of other programs).
    IniFile ini;
    if (const auto bytes = readFile(path))
        ini.SetText(toUtf8(*bytes));
    GravarIni(ini);
    ini.SaveToFile(path);
}

} // namespace dfe
