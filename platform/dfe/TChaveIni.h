// INI keys of a settings group as rows {section, key, member}, read and written by one loop.
#pragma once
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/dfe/IniFile.h"

namespace dfe {

/// One INI key of a settings group G: where it lives and how the member it holds is read and
/// written. A key missing from a file keeps the member's value.
template <class G> struct TChaveIni {
    std::string secao;
    std::string chave;
    std::function<void(const IniFile&, const std::string& secao, const std::string& chave, G&)> ler;
    std::function<void(IniFile&, const std::string& secao, const std::string& chave, const G&)> gravar;
};

/// The keys of a group, in the order they are written.
template <class G> using TChavesIni = std::vector<TChaveIni<G>>;

namespace detalhe {
inline std::string lerValor(const IniFile& ini, const std::string& s, const std::string& k, const std::string& atual)
{
    return ini.ReadString(s, k, atual);
}
inline bool lerValor(const IniFile& ini, const std::string& s, const std::string& k, bool atual)
{
    return ini.ReadBool(s, k, atual);
}
inline int lerValor(const IniFile& ini, const std::string& s, const std::string& k, int atual)
{
    return ini.ReadInteger(s, k, atual);
}
inline void gravarValor(IniFile& ini, const std::string& s, const std::string& k, const std::string& v)
{
    ini.WriteString(s, k, v);
}
inline void gravarValor(IniFile& ini, const std::string& s, const std::string& k, bool v) { ini.WriteBool(s, k, v); }
inline void gravarValor(IniFile& ini, const std::string& s, const std::string& k, int v) { ini.WriteInteger(s, k, v); }
} // namespace detalhe

/// A text, Boolean or integer key.
template <class G, class V>
requires(!std::is_enum_v<V>) TChaveIni<G> ChaveIni(std::string secao, std::string chave, V G::*membro)
{
    return {std::move(secao), std::move(chave),
            [membro](const IniFile& ini, const std::string& secao, const std::string& chave, G& g) {
                g.*membro = detalhe::lerValor(ini, secao, chave, g.*membro);
            },
            [membro](IniFile& ini, const std::string& secao, const std::string& chave, const G& g) {
                detalhe::gravarValor(ini, secao, chave, g.*membro);
            }};
}

/// An enumeration stored as its ordinal; an ordinal outside 0 .. ultimo keeps the value.
template <class G, class E>
requires std::is_enum_v<E> TChaveIni<G> ChaveIni(std::string secao, std::string chave, E G::*membro, E ultimo)
{
    return {std::move(secao), std::move(chave),
            [membro, ultimo](const IniFile& ini, const std::string& secao, const std::string& chave, G& g) {
                const int v = ini.ReadInteger(secao, chave, static_cast<int>(g.*membro));
                if (v >= 0 && v <= static_cast<int>(ultimo))
                    g.*membro = static_cast<E>(v);
            },
            [membro](IniFile& ini, const std::string& secao, const std::string& chave, const G& g) {
                ini.WriteInteger(secao, chave, static_cast<int>(g.*membro));
            }};
}

/// A secret: never read from a file, and removed from it when the group is written (an older
/// file may still hold it in clear).
template <class G> TChaveIni<G> SegredoIni(std::string secao, std::string chave)
{
    return {std::move(secao), std::move(chave), [](const IniFile&, const std::string&, const std::string&, G&) {},
            [](IniFile& ini, const std::string& secao, const std::string& chave, const G&) {
                ini.DeleteKey(secao, chave);
            }};
}

/// The keys of a base group followed by those a derived group D adds, as keys of the base
/// group (the group they are used with is a D).
template <class D, class B> TChavesIni<B> ChavesDerivadas(const TChavesIni<B>& base, const TChavesIni<D>& proprias)
{
    TChavesIni<B> chaves = base;
    for (const auto& c : proprias)
        chaves.push_back({c.secao, c.chave,
                          [ler = c.ler](const IniFile& ini, const std::string& s, const std::string& k, B& g) {
                              ler(ini, s, k, static_cast<D&>(g));
                          },
                          [gravar = c.gravar](IniFile& ini, const std::string& s, const std::string& k, const B& g) {
                              gravar(ini, s, k, static_cast<const D&>(g));
                          }});
    return chaves;
}

template <class G> void LerChavesIni(const TChavesIni<G>& chaves, const IniFile& ini, G& grupo)
{
    for (const auto& c : chaves)
        c.ler(ini, c.secao, c.chave, grupo);
}

template <class G> void GravarChavesIni(const TChavesIni<G>& chaves, IniFile& ini, const G& grupo)
{
    for (const auto& c : chaves)
        c.gravar(ini, c.secao, c.chave, grupo);
}

} // namespace dfe
