#pragma once
// The remotable base of every data class, the header base, and the holders of owned members:
// nested objects, lists of objects and open enumerations.
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/soap/TypeInfo.h"

namespace soap {

/// Base of every data class. A data object owns its nested objects, dates, decimals and the
/// items of its lists of objects; it is used by one thread at a time.
class TRemotable {
public:
    TRemotable() = default;
    TRemotable(const TRemotable&) = delete;
    TRemotable& operator=(const TRemotable&) = delete;
    virtual ~TRemotable() = default;
    /// The metadata of the object's own class.
    virtual const ClassInfo& classInfo() const = 0;
    /// The children of the answer element this object was read from that its class does not
    /// declare (a dataset's rows beside its schema), in received order, each a standalone XML
    /// text. Kept for the caller; never written.
    const std::vector<std::string>& unknownElements() const { return m_unknownElements; }

private:
    friend struct UnknownElementsAccess;
    std::vector<std::string> m_unknownElements;
};

/// The reader's way to keep what the contract does not declare.
struct UnknownElementsAccess {
    static void keep(TRemotable& object, std::string xml) { object.m_unknownElements.push_back(std::move(xml)); }
};

/// Base of the SOAP header classes; same member rules.
class TSOAPHeader : public TRemotable {};

/// Releases an object's owned members in the contract's order: every list of objects in
/// declaration order (items first to last, each slot emptied before its item is freed, then the
/// list emptied), then every object member in declaration order (emptied, then freed). Only the
/// class's own members; the base class's destructor does the same for its members.
void releaseMembers(TRemotable& object, const ClassInfo& info);

/// An owned nested object, held through its remotable base so generic code can reach it.
struct ObjectSlot {
    std::unique_ptr<TRemotable> object;
};

/// An owned nested object of class T.
template <class T> class Owned : public ObjectSlot {
public:
    T* get() const { return static_cast<T*>(object.get()); }
    /// Stores the new object and hands the old one back to the caller.
    std::unique_ptr<T> replace(std::unique_ptr<T> next)
    {
        std::unique_ptr<T> old(static_cast<T*>(object.release()));
        object = std::move(next);
        return old;
    }
};

/// A list of owned objects, held through their remotable base.
struct ObjectListSlot {
    std::vector<std::unique_ptr<TRemotable>> items;
};

/// A list of owned objects of class T: the owning vector a list member or a result list is.
template <class T> class OwnedList : public ObjectListSlot {
public:
    OwnedList() = default;
    OwnedList(OwnedList&&) noexcept = default;
    OwnedList& operator=(OwnedList&&) noexcept = default;
    std::size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }
    T* operator[](std::size_t i) const { return static_cast<T*>(items[i].get()); }
    /// Adds an item, which the list then owns (a null item is written as nil).
    T* add(std::unique_ptr<T> item)
    {
        items.push_back(std::move(item));
        return static_cast<T*>(items.back().get());
    }
    /// Takes an item out of the list; the caller owns it.
    std::unique_ptr<T> take(std::size_t i)
    {
        std::unique_ptr<T> out(static_cast<T*>(items[i].release()));
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        return out;
    }
};

/// An enumeration value that stays open: a known identifier by its ordinal, or any other
/// identifier as the raw text it came with (written back unchanged).
struct EnumSlot {
    int ordinal = 0; ///< index of the identifier; -1 when `raw` holds an unknown one
    std::string raw;
};

template <class E> class OpenEnum : public EnumSlot {
public:
    OpenEnum() = default;
    OpenEnum(E value) { ordinal = static_cast<int>(value); }
    /// An identifier the contract does not list, kept as text.
    static OpenEnum unknown(std::string identifier)
    {
        OpenEnum e;
        e.ordinal = -1;
        e.raw = std::move(identifier);
        return e;
    }
    bool known() const { return ordinal >= 0; }
    /// The value; only meaningful when known().
    E value() const { return static_cast<E>(ordinal); }
    /// The unknown identifier (empty for a known value).
    const std::string& rawText() const { return raw; }
    friend bool operator==(const OpenEnum& a, E b) { return a.ordinal == static_cast<int>(b); }
    friend bool operator==(const OpenEnum& a, const OpenEnum& b) { return a.ordinal == b.ordinal && a.raw == b.raw; }
};

/// A list of enumeration values.
struct EnumListSlot {
    std::vector<EnumSlot> items;
};

template <class E> class EnumList : public EnumListSlot {
public:
    std::size_t size() const { return items.size(); }
    OpenEnum<E> operator[](std::size_t i) const
    {
        OpenEnum<E> e;
        static_cast<EnumSlot&>(e) = items[i];
        return e;
    }
    void add(OpenEnum<E> value) { items.push_back(static_cast<EnumSlot&&>(value)); }
};

} // namespace soap
