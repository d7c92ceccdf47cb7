// XML text reader of the authority's answers: groups and leaves found by plain text search.
//
// This is deliberately not a DOM. The readers of the returns rely on its exact rules: group names
// compared with case and leaf names without, the first closing tag ending a group, an element in
// the short empty form counting as absent, leaves found at any depth of the current group. Being a
// text search, it never resolves entities or fetches anything.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/TDateTime.h"
#include "platform/dfe/EDFeException.h"

namespace dfe {

/// Raised by the typed leaf reads when a value cannot be read (an unreadable date, a status code
/// that is not an integer). The return readers catch it and end their read with false.
class ELeitorValor : public EDFeException {
public:
    using EDFeException::EDFeException;
};

/// Text reader over one answer. Level 0 is the whole text; rExtrai at level k searches the text of
/// the group last extracted at level k - 1 and makes the group found the current group.
class TLeitor {
public:
    /// Deepest level rExtrai accepts; deeper requests find nothing.
    static constexpr int NivelMaximo = 32;

    TLeitor() = default;

    /// The whole answer text. Setting it forgets every extracted group.
    const std::string& Arquivo() const noexcept { return m_arquivo; }
    void Arquivo(std::string texto);

    /// Text of the current group (the last group extracted, or the whole text).
    std::string_view Grupo() const noexcept;

    /// Extracts the item-th (from 1) element named tag inside the group of level nivel - 1.
    /// The element's text runs from its start tag through its first closing tag. Empty when the
    /// element is absent, written in the short empty form, or has no closing tag; the level and
    /// the current group are then empty as well.
    std::string_view rExtrai(int nivel, std::string_view tag, int item = 1);

    /// Raw content of the first leaf named tag (any case) in the current group, trimmed.
    std::string rCampoTexto(std::string_view tag) const;

    /// Text kind: entities and hexadecimal character references decoded, or CDATA unwrapped.
    std::string rCampoStr(std::string_view tag) const;
    /// Integer kind: every non-digit dropped; empty gives 0. Throws ELeitorValor beyond 32 bits.
    int rCampoInt(std::string_view tag) const;
    /// Decimal kind: "." and "," both separate decimals; empty or unreadable gives 0.
    double rCampoDecimal(std::string_view tag) const;
    /// Date-time kind, read by position; empty gives 0. Throws ELeitorValor when unreadable.
    core::TDateTime rCampoDataHora(std::string_view tag) const;
    /// Strict integer: the text must be an integer (sign allowed). Throws ELeitorValor otherwise.
    int rCampoIntEstrito(std::string_view tag) const;

    /// Value of the attribute nome in the current group, searched from the start tag of elemento
    /// when one is given; entities decoded; empty without quotes or when absent.
    std::string rAtributo(std::string_view nome, std::string_view elemento = {}) const;

    // The conversions of the value kinds, for texts that do not come from a leaf.
    static std::string DecodificarTexto(std::string_view texto);
    static int LerInteiro(std::string_view texto);
    static double LerDecimal(std::string_view texto);
    static core::TDateTime LerDataHora(std::string_view texto);
    static int LerInteiroEstrito(std::string_view texto);

private:
    struct Nivel {
        std::size_t inicio = 0;
        std::size_t tamanho = 0;
        std::uint64_t selo = 0; // changes whenever the level is extracted again
    };
    // Where the last search of a level stopped counting closing tags, to read lists in one pass.
    struct Cursor {
        std::string tag;
        std::uint64_t seloPai = 0;
        int fechamentos = -1; // closing tags counted so far (-1: none cached)
        std::size_t posicao = 0; // offset in the parent text after the last one counted
        bool semInicio = false; // no start tag between the last two closing tags counted
    };

    std::string_view texto(const Nivel& n) const noexcept;

    std::string m_arquivo;
    Nivel m_niveis[NivelMaximo + 1];
    Cursor m_cursores[NivelMaximo + 1];
    int m_atual = 0;
    std::uint64_t m_proximoSelo = 1;
};

} // namespace dfe
