// Rows of the readers of the authority's answers. Each return group is described once by a
// table of rows (leaves, sub-groups, lists, hooks) and one reader walks every table, as the event
// writers walk theirs (ReinfCampos.h).
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/TDateTime.h"
#include "platform/dfe/TLeitor.h"

namespace CommonReinf {

/// One row of a return group. `ler` reads it into the object; `nivel` is the level at which the
/// group was extracted (0: the whole text), so its sub-groups lie at nivel + 1. A group row
/// answers whether its element was there; any other row answers true. A value that cannot be
/// read raises dfe::ELeitorValor.
template <class T> struct TLinhaRetorno {
    using Leitura = std::function<bool(dfe::TLeitor&, int nivel, T&)>;
    Leitura ler;

    TLinhaRetorno() = default;
    TLinhaRetorno(Leitura l) : ler(std::move(l)) {}
    /// A row of a base class's table, in the table of a derived class.
    template <class B>
    requires(std::is_base_of_v<B, T> && !std::is_same_v<B, T>) TLinhaRetorno(TLinhaRetorno<B> base)
        : ler([f = std::move(base.ler)](dfe::TLeitor& l, int nivel, T& obj) { return f(l, nivel, obj); })
    {
    }
};

/// The rows of one group, in reading order. Leaves are read from the current group of the text
/// reader, which a sub-group or list moves: a table lists its leaves before its groups.
template <class T> class TGrupoRetorno {
public:
    TGrupoRetorno(std::initializer_list<TLinhaRetorno<T>> linhas) : m_linhas(linhas) {}
    explicit TGrupoRetorno(std::vector<TLinhaRetorno<T>> linhas) : m_linhas(std::move(linhas)) {}

    void Ler(dfe::TLeitor& leitor, int nivel, T& obj) const
    {
        for (const auto& l : m_linhas)
            l.ler(leitor, nivel, obj);
    }

private:
    std::vector<TLinhaRetorno<T>> m_linhas;
};

/// Reads the whole text of `leitor` into `obj` by the table, after storing the text in `xml`
/// when given. Never raises: false when a value could not be read, with what was read before
/// kept.
template <class T>
bool LerRetorno(dfe::TLeitor& leitor, const TGrupoRetorno<T>& tabela, T& obj, std::string* xml = nullptr) noexcept
{
    try {
        if (xml)
            *xml = leitor.Arquivo();
        tabela.Ler(leitor, 0, obj);
        return true;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Leaves
// ---------------------------------------------------------------------------------------------

/// A leaf of the current group, converted by `valor(leitor, tag)`.
template <class T, class M, class Valor> TLinhaRetorno<T> Folha(std::string tag, M T::*membro, Valor valor)
{
    return {[tag = std::move(tag), membro, valor](dfe::TLeitor& l, int, T& obj) {
        obj.*membro = static_cast<M>(valor(l, tag));
        return true;
    }};
}

/// Text kind.
template <class T> TLinhaRetorno<T> Texto(std::string tag, std::string T::*membro)
{
    return Folha(std::move(tag), membro, [](const dfe::TLeitor& l, const std::string& t) { return l.rCampoStr(t); });
}

/// Integer kind; a byte member keeps the low byte.
template <class T, class M>
requires std::is_integral_v<M> TLinhaRetorno<T> Inteiro(std::string tag, M T::*membro)
{
    return Folha(std::move(tag), membro, [](const dfe::TLeitor& l, const std::string& t) { return l.rCampoInt(t); });
}

/// Text that must be an integer (the REST status codes).
template <class T> TLinhaRetorno<T> InteiroEstrito(std::string tag, int T::*membro)
{
    return Folha(std::move(tag), membro,
                 [](const dfe::TLeitor& l, const std::string& t) { return l.rCampoIntEstrito(t); });
}

/// Decimal kind. With `alternativa`, a leaf missing under `tag` is read under that other name.
template <class T> TLinhaRetorno<T> Decimal(std::string tag, double T::*membro, std::string alternativa = {})
{
    return Folha(std::move(tag), membro, [alternativa](const dfe::TLeitor& l, const std::string& t) {
        if (!alternativa.empty() && l.rCampoTexto(t).empty())
            return l.rCampoDecimal(alternativa);
        return l.rCampoDecimal(t);
    });
}

/// Date-time kind.
template <class T> TLinhaRetorno<T> DataHora(std::string tag, core::TDateTime T::*membro)
{
    return Folha(std::move(tag), membro,
                 [](const dfe::TLeitor& l, const std::string& t) { return l.rCampoDataHora(t); });
}

/// Code kind: an unknown or empty code stores the enumeration's first value, as the conversion
/// gives it; it is no error.
template <class T, class E>
TLinhaRetorno<T> Codigo(std::string tag, E T::*membro, E (*converter)(bool&, std::string_view))
{
    return Folha(std::move(tag), membro, [converter](const dfe::TLeitor& l, const std::string& t) {
        bool ok = false;
        return converter(ok, l.rCampoStr(t));
    });
}

/// Attribute `nome` of the current group, searched from the start tag of `elemento` when given.
template <class T> TLinhaRetorno<T> Atributo(std::string nome, std::string elemento, std::string T::*membro)
{
    return {[nome = std::move(nome), elemento = std::move(elemento), membro](dfe::TLeitor& l, int, T& obj) {
        obj.*membro = l.rAtributo(nome, elemento);
        return true;
    }};
}

// ---------------------------------------------------------------------------------------------
// Groups
// ---------------------------------------------------------------------------------------------

/// The element `tag` at the next level, read into the member by its table; absent: skipped.
template <class T, class M> TLinhaRetorno<T> Grupo(std::string tag, M T::*membro, TGrupoRetorno<M> tabela)
{
    auto t = std::make_shared<const TGrupoRetorno<M>>(std::move(tabela));
    return {[tag = std::move(tag), membro, t](dfe::TLeitor& l, int nivel, T& obj) {
        if (l.rExtrai(nivel + 1, tag).empty())
            return false;
        t->Ler(l, nivel + 1, obj.*membro);
        return true;
    }};
}

/// The element `tag` at the next level, read into the same object (a wrapping element).
template <class T> TLinhaRetorno<T> Grupo(std::string tag, TGrupoRetorno<T> tabela)
{
    auto t = std::make_shared<const TGrupoRetorno<T>>(std::move(tabela));
    return {[tag = std::move(tag), t](dfe::TLeitor& l, int nivel, T& obj) {
        if (l.rExtrai(nivel + 1, tag).empty())
            return false;
        t->Ler(l, nivel + 1, obj);
        return true;
    }};
}

/// Every occurrence of `tag` at the next level, from the first until one is missing: a new item
/// of the list for each, read by the item's table from that occurrence alone.
template <class T, class L>
TLinhaRetorno<T> Lista(std::string tag, L T::*membro, TGrupoRetorno<typename L::Item> tabela)
{
    auto t = std::make_shared<const TGrupoRetorno<typename L::Item>>(std::move(tabela));
    return {[tag = std::move(tag), membro, t](dfe::TLeitor& l, int nivel, T& obj) {
        bool algum = false;
        for (int n = 1; !l.rExtrai(nivel + 1, tag, n).empty(); ++n) {
            t->Ler(l, nivel + 1, (obj.*membro).New());
            algum = true;
        }
        return algum;
    }};
}

/// Rows of the same group read into a member (a sub-object without an element of its own) or,
/// with no member, into the object itself (a table shared by several groups or classes).
template <class T, class M> TLinhaRetorno<T> Embutido(M T::*membro, TGrupoRetorno<M> tabela)
{
    auto t = std::make_shared<const TGrupoRetorno<M>>(std::move(tabela));
    return {[membro, t](dfe::TLeitor& l, int nivel, T& obj) {
        t->Ler(l, nivel, obj.*membro);
        return true;
    }};
}
template <class T, class B = T>
requires std::is_base_of_v<B, T> TLinhaRetorno<T> Embutido(TGrupoRetorno<B> tabela)
{
    auto t = std::make_shared<const TGrupoRetorno<B>>(std::move(tabela));
    return {[t](dfe::TLeitor& l, int nivel, T& obj) {
        t->Ler(l, nivel, static_cast<B&>(obj));
        return true;
    }};
}

/// The first of the rows whose group is there (the forms an answer may take).
template <class T> TLinhaRetorno<T> PrimeiroDe(std::vector<TLinhaRetorno<T>> formas)
{
    return {[formas = std::move(formas)](dfe::TLeitor& l, int nivel, T& obj) {
        for (const auto& f : formas)
            if (f.ler(l, nivel, obj))
                return true;
        return false;
    }};
}

} // namespace CommonReinf
