// Settings of the EFD-Reinf component.
#include "reinf/model/TConfiguracoesReinf.h"

#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/IniFile.h"

namespace reinf {

namespace {

constexpr const char* S = TGeralConfReinf::SecaoReinf;

template <typename E> E lerOrdinal(const dfe::IniFile& ini, const char* chave, E atual, E ultimo)
{
    const int v = ini.ReadInteger(S, chave, static_cast<int>(atual));
    if (v < 0 || v > static_cast<int>(ultimo))
        return atual;
    return static_cast<E>(v);
}

} // namespace

// ---- Geral ------------------------------------------------------------------------------------

void TGeralConfReinf::Assign(const dfe::TGeralConf& other)
{
    dfe::TGeralConf::Assign(other);
    if (const auto* o = dynamic_cast<const TGeralConfReinf*>(&other)) {
        VersaoDF = o->VersaoDF;
        IdContribuinte = o->IdContribuinte;
        TipoContribuinte = o->TipoContribuinte;
        IdTransmissor = o->IdTransmissor;
        NameSpaceServico = o->NameSpaceServico;
        NameSpaceSchemas = o->NameSpaceSchemas;
        HostSoapProducao = o->HostSoapProducao;
        HostSoapHomologacao = o->HostSoapHomologacao;
        HostRestProducao = o->HostRestProducao;
        HostRestHomologacao = o->HostRestHomologacao;
    }
}

void TGeralConfReinf::LerIni(const dfe::IniFile& ini)
{
    dfe::TGeralConf::LerIni(ini);
    VersaoDF = lerOrdinal(ini, "VersaoDF", VersaoDF, TVersaoReinf::v2_01_02);
    IdContribuinte = ini.ReadString(S, "IdContribuinte", IdContribuinte);
    TipoContribuinte = lerOrdinal(ini, "TipoContribuinte", TipoContribuinte, TContribuinte::tcPessoaFisica);
    IdTransmissor = ini.ReadString(S, "IdTransmissor", IdTransmissor);
    NameSpaceServico = ini.ReadString(S, "NameSpaceServico", NameSpaceServico);
    NameSpaceSchemas = ini.ReadString(S, "NameSpaceSchemas", NameSpaceSchemas);
    HostSoapProducao = ini.ReadString(S, "HostSoapProducao", HostSoapProducao);
    HostSoapHomologacao = ini.ReadString(S, "HostSoapHomologacao", HostSoapHomologacao);
    HostRestProducao = ini.ReadString(S, "HostRestProducao", HostRestProducao);
    HostRestHomologacao = ini.ReadString(S, "HostRestHomologacao", HostRestHomologacao);
}

void TGeralConfReinf::GravarIni(dfe::IniFile& ini) const
{
    dfe::TGeralConf::GravarIni(ini);
    ini.WriteInteger(S, "VersaoDF", static_cast<int>(VersaoDF));
    ini.WriteString(S, "IdContribuinte", IdContribuinte);
    ini.WriteInteger(S, "TipoContribuinte", static_cast<int>(TipoContribuinte));
    ini.WriteString(S, "IdTransmissor", IdTransmissor);
    ini.WriteString(S, "NameSpaceServico", NameSpaceServico);
    ini.WriteString(S, "NameSpaceSchemas", NameSpaceSchemas);
    ini.WriteString(S, "HostSoapProducao", HostSoapProducao);
    ini.WriteString(S, "HostSoapHomologacao", HostSoapHomologacao);
    ini.WriteString(S, "HostRestProducao", HostRestProducao);
    ini.WriteString(S, "HostRestHomologacao", HostRestHomologacao);
}

// ---- Arquivos ---------------------------------------------------------------------------------

void TArquivosConfReinf::Assign(const dfe::TArquivosConf& other)
{
    dfe::TArquivosConf::Assign(other);
    if (const auto* o = dynamic_cast<const TArquivosConfReinf*>(&other)) {
        PathReinf = o->PathReinf;
        EmissaoPathReinf = o->EmissaoPathReinf;
    }
}

void TArquivosConfReinf::LerIni(const dfe::IniFile& ini)
{
    dfe::TArquivosConf::LerIni(ini);
    PathReinf = ini.ReadString(S, "PathReinf", PathReinf);
    EmissaoPathReinf = ini.ReadBool(S, "EmissaoPathReinf", EmissaoPathReinf);
}

void TArquivosConfReinf::GravarIni(dfe::IniFile& ini) const
{
    dfe::TArquivosConf::GravarIni(ini);
    ini.WriteString(S, "PathReinf", PathReinf);
    ini.WriteBool(S, "EmissaoPathReinf", EmissaoPathReinf);
}

std::string TArquivosConfReinf::GetPathReinf(core::TDateTime data, const std::string& cnpj) const
{
    std::string pasta = dfe::trim(PathReinf).empty() ? PathSalvar() : dfe::pathWithDelim(PathReinf);
    if (SepararPorCNPJ) {
        const std::string digitos = dfe::onlyNumbers(cnpj);
        if (!digitos.empty())
            pasta += digitos + "/";
    }
    if (SepararPorMes && !data.isNull()) {
        const auto d = core::DecodeDate(data);
        pasta += dfe::padLeft(std::to_string(d.year), 4) + dfe::padLeft(std::to_string(d.month), 2) + "/";
    }
    if (AdicionarLiteral)
        pasta += "Reinf/";
    return pasta;
}

// ---- the whole ----------------------------------------------------------------------------------

TConfiguracoesReinf::TConfiguracoesReinf()
    : dfe::TConfiguracoes(std::make_unique<TGeralConfReinf>(), std::make_unique<TArquivosConfReinf>())
{
    SessaoIni = TGeralConfReinf::SecaoReinf;
    ResourceName = "ReinfServicos";
}

} // namespace reinf
