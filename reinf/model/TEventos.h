// The component's event set: the collections, the contributor type taken at each step and the
// list of the files written by the last save; loading from texts, files and streams.
#pragma once
#include <istream>
#include <string>

#include "reinf/model/TReinfEventos.h"

namespace reinf {

class TEventos {
public:
    explicit TEventos(dfe::TComponenteDFe* AOwner);
    TEventos(const TEventos&) = delete;
    TEventos& operator=(const TEventos&) = delete;

    TReinfEventos& ReinfEventos() { return m_reinfEventos; }
    const TReinfEventos& ReinfEventos() const { return m_reinfEventos; }
    /// Files written by the last SaveToFiles.
    const TGeradosCollection& Gerados() const { return m_gerados; }
    /// Copy of Geral.TipoContribuinte taken at each generate, sign or validate step.
    TContribuinte TipoContribuinte = TContribuinte::tcPessoaJuridica;

    void Clear();
    int Count() const { return m_reinfEventos.Count(); }
    void Gerar();
    void Assinar();
    void Validar();
    /// Gerar, Assinar, Validar; the first error stops and reaches the caller.
    void GerarXMLs();
    /// Empties Gerados, then saves every event.
    void SaveToFiles();

    /// Every complete document of the text (each piece up to and including "</Reinf>") is loaded
    /// as one event and the files are saved after each piece. The result of the last piece;
    /// false for a text without "</Reinf>".
    bool LoadFromString(const std::string& AXMLString);
    /// One event from an INI text, then the files are saved.
    bool LoadFromStringINI(const std::string& AINIString);
    /// Reads a file (byte-order mark honoured, else UTF-8 or, failing that, Windows-1252) and loads
    /// it as documents (ArqXML) or as an INI text. Raises EReinfException when it cannot be read.
    bool LoadFromFile(const std::string& CaminhoArquivo, bool ArqXML = true);
    /// LoadFromFile of an INI file.
    bool LoadFromIni(const std::string& AIniString);
    /// The whole stream from its start, loaded as documents.
    bool LoadFromStream(std::istream& AStream);

private:
    void copiarTipoContribuinte();
    dfe::TComponenteDFe* m_owner;
    TReinfEventos m_reinfEventos;
    TGeradosCollection m_gerados;
};

} // namespace reinf
