// Event collections: one owning list per event kind, each item owning one event object.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Errors.h"
#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/TReinfEvento.h"

namespace reinf {

/// What the event set needs of every collection, whatever its event class.
class IColecaoEventos {
public:
    virtual ~IColecaoEventos() = default;
    virtual TTipoEvento TipoEvento() const = 0;
    virtual int Count() const = 0;
    virtual TReinfEvento& Evento(int indice) = 0;
    /// Appends a new item and returns its event.
    virtual TReinfEvento& NovoEvento() = 0;
    virtual void Clear() = 0;
};

/// An event item: its kind and the event it owns. `TEvento` derives from TReinfEvento.
template <class TEvento, TTipoEvento Tipo> class TItemEvento {
public:
    explicit TItemEvento(dfe::TComponenteDFe* AComponenteReinf) : m_evento(std::make_unique<TEvento>(AComponenteReinf))
    {
    }
    TTipoEvento TipoEvento() const { return Tipo; }
    TEvento& Evento() { return *m_evento; }
    const TEvento& Evento() const { return *m_evento; }

private:
    std::unique_ptr<TEvento> m_evento;
};

/// Owning list of event items created with the component: `New` and `Add` (the same
/// operation) create an item, hand the component to its event, append and return it.
template <class TItem> class TColecaoEventos : public TReinfCollection, public IColecaoEventos {
public:
    explicit TColecaoEventos(dfe::TComponenteDFe* AComponenteReinf, TTipoEvento tipo)
        : TReinfCollection(AComponenteReinf), m_tipo(tipo)
    {
    }

    TItem& New()
    {
        m_itens.push_back(std::make_unique<TItem>(ComponenteReinf()));
        return *m_itens.back();
    }
    TItem& Add() { return New(); }
    /// Raises core::Error "Índice da lista fora dos limites (N)" outside 0 .. Count - 1.
    TItem& Items(int indice) { return *m_itens[verificar(indice)]; }
    const TItem& Items(int indice) const { return *m_itens[verificar(indice)]; }
    void Delete(int indice) { m_itens.erase(m_itens.begin() + static_cast<long>(verificar(indice))); }

    TTipoEvento TipoEvento() const override { return m_tipo; }
    int Count() const override { return static_cast<int>(m_itens.size()); }
    TReinfEvento& Evento(int indice) override { return Items(indice).Evento(); }
    TReinfEvento& NovoEvento() override { return New().Evento(); }
    void Clear() override { m_itens.clear(); }

private:
    std::size_t verificar(int indice) const
    {
        if (indice < 0 || indice >= Count())
            throw core::Error("Índice da lista fora dos limites (" + std::to_string(indice) + ")");
        return static_cast<std::size_t>(indice);
    }
    TTipoEvento m_tipo;
    std::vector<std::unique_ptr<TItem>> m_itens;
};

} // namespace reinf
