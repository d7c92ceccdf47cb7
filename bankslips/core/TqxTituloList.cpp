// The owning list of slips of a collection.
#include "bankslips/core/TqxTituloList.h"

#include "platform/core/Errors.h"

namespace bankslips {

// The caller gives the bound: Insert passes Count() + 1 so that a slip can go at the end. With 3
// slips, Insert takes 0 to 3, while Items and setItems take 0 to 2.
void TqxTituloList::checkIndex(int index, int count) const
{
    if (index < 0 || index >= count)
        throw core::Error("List index out of bounds (" + std::to_string(index) + ")");
}

int TqxTituloList::Add(const TqxTitulo& ATitulo)
{
    auto copy = std::make_unique<TqxTitulo>();
    copy->Assign(ATitulo);
    m_items.push_back(std::move(copy));
    return Count() - 1;
}

void TqxTituloList::Insert(int Index, std::unique_ptr<TqxTitulo> ATitulo)
{
    checkIndex(Index, Count() + 1);
    ATitulo->setParent(nullptr); // one owner only: the list
    m_items.insert(m_items.begin() + Index, std::move(ATitulo));
}

TqxTitulo& TqxTituloList::Items(int Index) const
{
    checkIndex(Index, Count());
    return *m_items[static_cast<std::size_t>(Index)];
}

void TqxTituloList::setItems(int Index, std::unique_ptr<TqxTitulo> ATitulo)
{
    checkIndex(Index, Count());
    // A slip that kept a QObject parent would be deleted by that parent as well as by the list's
    // pointer.
    ATitulo->setParent(nullptr);
    m_items[static_cast<std::size_t>(Index)] = std::move(ATitulo);
}

int TqxTituloList::Remove(const TqxTitulo* ATitulo)
{
    const int index = IndexOf(ATitulo);
    // Erasing frees the slip, so the caller's pointer dangles afterwards, and later slips move
    // down one index.
    if (index >= 0)
        m_items.erase(m_items.begin() + index);
    return index;
}

// Compares addresses, not contents: a slip passed to Add is not found, since the list holds a
// copy.
int TqxTituloList::IndexOf(const TqxTitulo* ATitulo) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == ATitulo)
            return static_cast<int>(i);
    return -1;
}

} // namespace bankslips
