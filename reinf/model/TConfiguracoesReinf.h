// Settings of the EFD-Reinf component: the platform's four groups, with the Reinf settings added
// to Geral and Arquivos. Reinf keys live in the INI section "Reinf".
#pragma once
#include <string>

#include "platform/core/TDateTime.h"
#include "platform/dfe/TConfiguracoes.h"
#include "reinf/model/ConversaoReinf.h"

namespace reinf {

class TGeralConfReinf : public dfe::TGeralConf {
public:
    void Assign(const dfe::TGeralConf& other) override;
    const dfe::TChavesIni<dfe::TGeralConf>& Chaves() const override;

    TVersaoReinf VersaoDF = TVersaoReinf::v1_03_00; ///< INI "VersaoDF" (ordinal)
    std::string IdContribuinte; ///< INI "IdContribuinte"
    TContribuinte TipoContribuinte = TContribuinte::tcPessoaJuridica; ///< INI "TipoContribuinte" (ordinal)
    std::string IdTransmissor; ///< INI "IdTransmissor"; held only

    // The authority's addresses: namespace roots and web-service hosts are settings, so a
    // change at the authority needs no new build.
    /// Root of the request namespace (the old layouts bind it to the prefix "v1").
    std::string NameSpaceServico = "http://sped.fazenda.gov.br/";
    /// Root of the event schema namespaces: root + schema + "/v" + version.
    std::string NameSpaceSchemas = "http://www.reinf.esocial.gov.br/schemas/";
    std::string HostSoapProducao = "https://reinf.receita.fazenda.gov.br";
    std::string HostSoapHomologacao = "https://preprodefdreinf.receita.fazenda.gov.br";
    std::string HostRestProducao = "https://reinf.receita.economia.gov.br";
    std::string HostRestHomologacao = "https://pre-reinf.receita.economia.gov.br";

    static constexpr const char* SecaoReinf = "Reinf";
};

class TArquivosConfReinf : public dfe::TArquivosConf {
public:
    void Assign(const dfe::TArquivosConf& other) override;
    const dfe::TChavesIni<dfe::TArquivosConf>& Chaves() const override;

    /// The contributor folder: PathReinf (or the save folder when empty), then, as the
    /// settings ask, the contributor's digits and the month "yyyymm"; always ending with "/".
    std::string GetPathReinf(core::TDateTime data, const std::string& cnpj) const;

    std::string PathReinf; ///< INI "PathReinf"
    bool EmissaoPathReinf = false; ///< INI "EmissaoPathReinf"; held only
};

class TConfiguracoesReinf : public dfe::TConfiguracoes {
public:
    TConfiguracoesReinf();

    TGeralConfReinf& Geral() { return static_cast<TGeralConfReinf&>(dfe::TConfiguracoes::Geral()); }
    const TGeralConfReinf& Geral() const { return static_cast<const TGeralConfReinf&>(dfe::TConfiguracoes::Geral()); }
    TArquivosConfReinf& Arquivos() { return static_cast<TArquivosConfReinf&>(dfe::TConfiguracoes::Arquivos()); }
    const TArquivosConfReinf& Arquivos() const
    {
        return static_cast<const TArquivosConfReinf&>(dfe::TConfiguracoes::Arquivos());
    }
};

} // namespace reinf
