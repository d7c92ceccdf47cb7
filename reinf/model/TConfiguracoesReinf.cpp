// Settings of the EFD-Reinf component.
#include "reinf/model/TConfiguracoesReinf.h"

#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/IniFile.h"
#include "platform/dfe/TChaveIni.h"

namespace reinf {

namespace {

// The static table is built on the first call and shared by every later one, so callers may keep
// the reference.
const dfe::TChavesIni<TGeralConfReinf>& chavesGeral()
{
    using G = TGeralConfReinf;
    const std::string s = G::SecaoReinf;
    static const dfe::TChavesIni<G> chaves{
        dfe::ChaveIni(s, "VersaoDF", &G::VersaoDF, TVersaoReinf::v2_01_02),
        dfe::ChaveIni(s, "IdContribuinte", &G::IdContribuinte),
        dfe::ChaveIni(s, "TipoContribuinte", &G::TipoContribuinte, TContribuinte::tcPessoaFisica),
        dfe::ChaveIni(s, "IdTransmissor", &G::IdTransmissor),
        dfe::ChaveIni(s, "NameSpaceServico", &G::NameSpaceServico),
        dfe::ChaveIni(s, "NameSpaceSchemas", &G::NameSpaceSchemas),
        dfe::ChaveIni(s, "HostSoapProducao", &G::HostSoapProducao),
        dfe::ChaveIni(s, "HostSoapHomologacao", &G::HostSoapHomologacao),
        dfe::ChaveIni(s, "HostRestProducao", &G::HostRestProducao),
        dfe::ChaveIni(s, "HostRestHomologacao", &G::HostRestHomologacao),
    };
    return chaves;
}

// These path keys sit in the same section as the general ones, so a key name must be unique across
// both tables.
const dfe::TChavesIni<TArquivosConfReinf>& chavesArquivos()
{
    using A = TArquivosConfReinf;
    const std::string s = TGeralConfReinf::SecaoReinf;
    static const dfe::TChavesIni<A> chaves{
        dfe::ChaveIni(s, "PathReinf", &A::PathReinf),
        dfe::ChaveIni(s, "EmissaoPathReinf", &A::EmissaoPathReinf),
    };
    return chaves;
}

// Another group of the same kind is copied whole; a platform group gives its own settings only.
template <class Derivado, class Base> void atribuir(Derivado& destino, const Base& origem)
{
    // The runtime type decides: a source that is a Derivado also brings its own fields, while any
    // other source overwrites the Base part and leaves the fields Derivado adds as they were.
    if (const auto* o = dynamic_cast<const Derivado*>(&origem))
        destino = *o;
    else
        static_cast<Base&>(destino) = origem;
}

} // namespace

// ---- Geral ------------------------------------------------------------------------------------

void TGeralConfReinf::Assign(const dfe::TGeralConf& other) { atribuir(*this, other); }

const dfe::TChavesIni<dfe::TGeralConf>& TGeralConfReinf::Chaves() const
{
    // The qualified call picks the base table; an unqualified one would re-enter this function
    // while its static is still being initialised. One joined table serves all instances, so it
    // must not depend on the state of a particular object.
    static const auto chaves = dfe::ChavesDerivadas(dfe::TGeralConf::Chaves(), chavesGeral());
    return chaves;
}

// ---- Arquivos ---------------------------------------------------------------------------------

void TArquivosConfReinf::Assign(const dfe::TArquivosConf& other) { atribuir(*this, other); }

const dfe::TChavesIni<dfe::TArquivosConf>& TArquivosConfReinf::Chaves() const
{
    static const auto chaves = dfe::ChavesDerivadas(dfe::TArquivosConf::Chaves(), chavesArquivos());
    return chaves;
}

// Builds the folder from the root outwards: CNPJ, year and month, then the literal, each under its
// own switch. With PathReinf "/dados", CNPJ "12.345.678/0001-95", a date in November 2024 and all
// switches on, the result is "/dados/12345678000195/202411/Reinf/".
std::string TArquivosConfReinf::GetPathReinf(core::TDateTime data, const std::string& cnpj) const
{
    // A blank PathReinf falls back to the general save path, which is used as returned and so has
    // to end in a delimiter already.
    std::string pasta = dfe::trim(PathReinf).empty() ? PathSalvar() : dfe::pathWithDelim(PathReinf);
    if (SepararPorCNPJ) {
        const std::string digitos = dfe::onlyNumbers(cnpj);
        // Without digits the level is dropped, which avoids an empty folder name and a doubled
        // slash.
        if (!digitos.empty())
            pasta += digitos + "/";
    }
    // A null date has no month to file under, so this level is left out.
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
    // Inherited members can't go in the initialiser list, so they are set once the base is built.
    // The section must match the one used by the key tables above.
    SessaoIni = TGeralConfReinf::SecaoReinf;
    ResourceName = "ReinfServicos";
}

} // namespace reinf
