#pragma once
// The owning list of slips of a collection.
#include <memory>
#include <vector>

#include "bankslips/core/TqxTitulo.h"

namespace bankslips {

/// Holds and owns its slips: removing an item or destroying the list frees it. Indexes are 0-based;
/// one outside the list throws core::Error "List index out of bounds (%d)".
class TqxTituloList {
public:
    TqxTituloList() = default;
    TqxTituloList(const TqxTituloList&) = delete;
    TqxTituloList& operator=(const TqxTituloList&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    /// Stores a new slip without owner, a copy of `ATitulo` (its `Assign`), and returns its index.
    int Add(const TqxTitulo& ATitulo);
    /// Stores the slip itself at `Index` (0 to `Count`); the list owns it from then on.
    void Insert(int Index, std::unique_ptr<TqxTitulo> ATitulo);
    TqxTitulo& Items(int Index) const;
    /// Stores the slip itself in place of the item, which is freed.
    void setItems(int Index, std::unique_ptr<TqxTitulo> ATitulo);
    /// Removes and frees the first occurrence of that very slip; its former index, or -1.
    int Remove(const TqxTitulo* ATitulo);
    /// The index of that very slip, or -1.
    int IndexOf(const TqxTitulo* ATitulo) const;
    /// The first index from `AStartAt` on whose slip is exactly a T (`AExact`) or a T or derived
    /// from it; -1 when none (also when `AStartAt` is past the end).
    template <class T> int FindInstanceOf(bool AExact, int AStartAt = 0) const
    {
        for (int i = std::max(AStartAt, 0); i < Count(); ++i) {
            const TqxTitulo* item = m_items[static_cast<std::size_t>(i)].get();
            if (AExact ? typeid(*item) == typeid(T) : dynamic_cast<const T*>(item) != nullptr)
                return i;
        }
        return -1;
    }
    /// Frees every slip.
    void Clear() { m_items.clear(); }

private:
    void checkIndex(int index, int count) const;
    std::vector<std::unique_ptr<TqxTitulo>> m_items;
};

} // namespace bankslips
