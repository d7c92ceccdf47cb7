// Owning list of the event model and of the answer readers.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Errors.h"

namespace reinf {

/// Ordered list owning its items: `New` and `Add` (the same operation) create, append and
/// return an item; `Items` checks the index. References to items stay valid while they live.
template <class TItem> class TListaReinf {
public:
    using Item = TItem;
    TListaReinf() = default;
    TListaReinf(const TListaReinf&) = delete;
    TListaReinf& operator=(const TListaReinf&) = delete;
    TListaReinf(TListaReinf&&) noexcept = default;
    TListaReinf& operator=(TListaReinf&&) noexcept = default;

    TItem& New()
    {
        m_itens.push_back(std::make_unique<TItem>());
        return *m_itens.back();
    }
    TItem& Add() { return New(); }
    int Count() const { return static_cast<int>(m_itens.size()); }
    /// Raises core::Error "Índice da lista fora dos limites (N)" outside 0 .. Count - 1.
    TItem& Items(int indice) { return *m_itens[verificar(indice)]; }
    const TItem& Items(int indice) const { return *m_itens[verificar(indice)]; }
    void Clear() { m_itens.clear(); }
    void Delete(int indice) { m_itens.erase(m_itens.begin() + verificar(indice)); }

private:
    std::size_t verificar(int indice) const
    {
        if (indice < 0 || indice >= Count())
            throw core::Error("Índice da lista fora dos limites (" + std::to_string(indice) + ")");
        return static_cast<std::size_t>(indice);
    }
    std::vector<std::unique_ptr<TItem>> m_itens;
};

} // namespace reinf
