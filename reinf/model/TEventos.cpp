// The component's event set.
#include "reinf/model/TEventos.h"

#include <iterator>

#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/TComponenteDFe.h"
#include "reinf/model/EReinfException.h"

namespace reinf {

// Drives the event collections as one set. The generate, sign and validate steps first copy the
// contributor type from the settings and then hand the work to the collections. Files and streams
// are read whole, turned into UTF-8 and passed to the text loaders. After a load the whole set is
// saved, and the list of written files is emptied before that save.
TEventos::TEventos(dfe::TComponenteDFe* AOwner) : m_owner(AOwner), m_reinfEventos(AOwner) {}

void TEventos::Clear()
{
    m_reinfEventos.Clear();
    m_gerados.Clear();
}

void TEventos::copiarTipoContribuinte()
{
    TipoContribuinte = static_cast<const TConfiguracoesReinf&>(m_owner->Configuracoes()).Geral().TipoContribuinte;
}

void TEventos::Gerar()
{
    copiarTipoContribuinte();
    m_reinfEventos.Gerar();
}

void TEventos::Assinar()
{
    copiarTipoContribuinte();
    m_reinfEventos.Assinar();
}

void TEventos::Validar()
{
    copiarTipoContribuinte();
    m_reinfEventos.Validar();
}

void TEventos::GerarXMLs()
{
    Gerar();
    // Each event is validated on its signed tree while it is signed; Validar raises the verdicts
    // in its own order.
    copiarTipoContribuinte();
    m_reinfEventos.Assinar(true);
    Validar();
}

void TEventos::SaveToFiles()
{
    m_gerados.Clear();
    m_reinfEventos.SaveToFiles(m_gerados);
}

bool TEventos::LoadFromString(const std::string& AXMLString)
{
    static const std::string fim = "</Reinf>";
    std::string resto = AXMLString;
    bool resultado = false;
    // Each pass cuts one document off the front, so two documents in a text mean two loads and two
    // saves of the set, and the second save writes the first document again. The trim drops line
    // breaks between documents.
    for (auto p = resto.find(fim); p != std::string::npos; p = resto.find(fim)) {
        const std::string peca = resto.substr(0, p + fim.size());
        resto = dfe::trim(resto.substr(p + fim.size()));
        resultado = m_reinfEventos.LoadFromString(peca);
        SaveToFiles();
    }
    return resultado;
}

bool TEventos::LoadFromStringINI(const std::string& AINIString)
{
    const bool resultado = m_reinfEventos.LoadFromIni(AINIString);
    SaveToFiles();
    return resultado;
}

bool TEventos::LoadFromFile(const std::string& CaminhoArquivo, bool ArqXML)
{
    const auto bytes = dfe::readFile(CaminhoArquivo);
    // Raised before the set is touched, so a failed read leaves the events as they were.
    if (!bytes)
        throw EReinfException("Não foi possível ler o arquivo " + CaminhoArquivo);
    const std::string texto = dfe::toUtf8(*bytes);
    return ArqXML ? LoadFromString(texto) : LoadFromStringINI(texto);
}

bool TEventos::LoadFromIni(const std::string& AIniString) { return LoadFromFile(AIniString, false); }

bool TEventos::LoadFromStream(std::istream& AStream)
{
    // A stream already read to its end carries the fail flag, and seekg does nothing while that
    // flag is set.
    AStream.clear();
    AStream.seekg(0);
    const std::string bytes((std::istreambuf_iterator<char>(AStream)), std::istreambuf_iterator<char>());
    return LoadFromString(dfe::toUtf8(bytes));
}

} // namespace reinf
