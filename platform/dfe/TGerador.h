// XML writer of the DFe documents: groups, fields by kind, escaping and the alert list.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/TDateTime.h"
#include "platform/dfe/EDFeException.h"

namespace dfe {

/// Kind of a field: how its value is formatted and when it counts as empty.
enum class TTipoCampo {
    tcStr, ///< text: trimmed, accents removed (option), blanks collapsed, escaped
    tcInt, ///< integer: plain decimal, padded on the left with zeros to the minimum size
    tcDat, ///< date "yyyy-mm-dd"; empty when no date
    tcDatHor, ///< date and time "yyyy-mm-ddThh:nn:ss"; empty when no date
    tcHor, ///< time "hh:nn:ss"
    tcDe1, ///< decimal with one place
    tcDe2, ///< decimal with two places ("1234,50" with the comma separator)
    tcDe3,
    tcDe4,
    tcDe6
};

// Alert texts.
inline constexpr std::string_view ERR_MSG_VAZIO = "Nenhum valor informado";
inline constexpr std::string_view ERR_MSG_MENOR = "Tamanho menor que o mínimo permitido";
inline constexpr std::string_view ERR_MSG_MAIOR = "Tamanho maior que o máximo permitido";
inline constexpr std::string_view ERR_MSG_MAXIMO_OCORRENCIAS =
    "Número de ocorrências maior que o máximo permitido - Máximo ";

/// A text value that is not UTF-8: it cannot be written into a document at all, so the writer
/// refuses it instead of leaving a text no XML reader accepts.
class ETextoNaoUtf8 : public EDFeException {
public:
    /// `caminho` is the open groups and the field's element joined by "/".
    ETextoNaoUtf8(std::string campo, std::string caminho);
    /// The field's element name.
    const std::string& Campo() const noexcept { return m_campo; }
    const std::string& Caminho() const noexcept { return m_caminho; }

private:
    std::string m_campo;
    std::string m_caminho;
};

/// Options of the writer. An event's writer sets the comma separator itself.
struct TGeradorOpcoes {
    bool RetirarAcentos = true; ///< accents removed from text values
    bool RetirarEspacos = true; ///< values trimmed and runs of blanks collapsed
    bool IdentarXML = false; ///< a line break and two blanks per level before each element
    /// Alert line; placeholders %TAGNIVEL% (the open groups and the tag joined by "/"), %ID%,
    /// %TAG%, %DESCRICAO%, %MSG%.
    std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    char DecimalChar = '.'; ///< decimal separator of the decimal kinds
    std::string QuebraDeLinha = "\n"; ///< line break written when IdentarXML is on
};

/// Builds an XML text element by element. Never validates or stops: size and occurrence
/// problems become lines of ListaDeAlertas and the value is written unchanged.
class TGerador {
public:
    TGeradorOpcoes Opcoes;
    /// Put before every field name (e.g. "v1:"); groups are written without it.
    std::string Prefixo;

    /// The text written so far.
    const std::string& ArquivoFormatoXML() const noexcept { return m_xml; }
    /// Replaces the text (e.g. to start again) and forgets the open groups; alerts stay.
    void SetArquivoFormatoXML(std::string xml);
    /// Empties the text, the open groups and the alert list.
    void LimparArquivo();

    const std::vector<std::string>& ListaDeAlertas() const noexcept { return m_alertas; }
    void LimparAlertas() { m_alertas.clear(); }

    /// Opens the group "<texto>" (texto may carry attributes: `evtInfoContri id="ID1..."`), or,
    /// for a text starting with "/", closes it ("</texto-without-slash>").
    void wGrupo(std::string_view texto);

    /// A field by the field rule: kind, the rule's identifier (for alerts), element name, sizes,
    /// occurrence (0 optional, 1 mandatory), value and a description for the alerts.
    /// Text kinds take the text; an integer kind reads it (a text that is not an integer is 0),
    /// a decimal kind reads it with "." or ",". A text loses the characters XML 1.0 does not
    /// allow (a text left with nothing counts as empty); one that is not UTF-8 raises
    /// ETextoNaoUtf8.
    void wCampo(TTipoCampo tipo, std::string_view id, std::string_view tag, int min, int max, int ocorrencias,
                std::string_view valor, std::string_view descricao = {});
    void wCampo(TTipoCampo tipo, std::string_view id, std::string_view tag, int min, int max, int ocorrencias,
                const char* valor, std::string_view descricao = {})
    {
        wCampo(tipo, id, tag, min, max, ocorrencias, std::string_view(valor ? valor : ""), descricao);
    }
    void wCampo(TTipoCampo tipo, std::string_view id, std::string_view tag, int min, int max, int ocorrencias,
                const std::string& valor, std::string_view descricao = {})
    {
        wCampo(tipo, id, tag, min, max, ocorrencias, std::string_view(valor), descricao);
    }
    /// Integer and decimal kinds (a text kind writes the number's text).
    void wCampo(TTipoCampo tipo, std::string_view id, std::string_view tag, int min, int max, int ocorrencias,
                double valor, std::string_view descricao = {});
    void wCampo(TTipoCampo tipo, std::string_view id, std::string_view tag, int min, int max, int ocorrencias,
                int valor, std::string_view descricao = {})
    {
        wCampo(tipo, id, tag, min, max, ocorrencias, static_cast<std::int64_t>(valor), descricao);
    }
    void wCampo(TTipoCampo tipo, std::string_view id, std::string_view tag, int min, int max, int ocorrencias,
                std::int64_t valor, std::string_view descricao = {});
    /// Date and time kinds.
    void wCampo(TTipoCampo tipo, std::string_view id, std::string_view tag, int min, int max, int ocorrencias,
                core::TDateTime valor, std::string_view descricao = {});

    /// Adds an alert line in the FormatoAlerta form.
    void wAlerta(std::string_view id, std::string_view tag, std::string_view descricao, std::string_view alerta);
    /// Adds the occurrence-limit alert when `quantidade` exceeds `maximo`; nothing is dropped.
    void wAlertaOcorrencias(std::string_view id, std::string_view tag, std::string_view descricao,
                            std::size_t quantidade, std::size_t maximo);
    /// Raw XML appended as it stands (e.g. an already signed document).
    void wTexto(std::string_view xml);

    /// The value formatted as the field rule writes it (empty when it counts as empty).
    std::string formatarDecimal(double valor, TTipoCampo tipo) const;

private:
    void appendTag(std::string_view texto);
    void escreverCampo(std::string_view tag, std::string_view conteudo, bool vazio);
    void verificarTamanho(std::string_view id, std::string_view tag, std::string_view descricao, std::string_view texto,
                          int min, int max);
    void quebra();
    std::string caminho(std::string_view tag) const;

    std::string m_xml;
    std::vector<std::string> m_alertas;
    std::vector<std::string> m_grupos; // names of the open groups
};

} // namespace dfe
