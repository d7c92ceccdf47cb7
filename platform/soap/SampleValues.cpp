/*
 * Builds objects filled with fixed sample values and finds the first difference between two
 * objects, both driven by class descriptors, not by code per class. Filling runs from makeSample
 * through fillClass and fillMember and back into makeSample for nested objects, one depth level
 * lower each time. Comparing runs from deepDifference through diffObjects, diffClass and
 * diffMember and recurses the same way, building a path such as "A.b[1].c". Members are handled as
 * void pointers, so the kind in the descriptor must match the real storage type.
 */
#include "platform/soap/SampleValues.h"

#include "platform/soap/RemClassRegistry.h"

#include "platform/soap/TXSDateTime.h"
#include "platform/soap/TXSDecimal.h"
#include "platform/soap/Variant.h"
#include "platform/soap/XmlDocument.h"

namespace soap {

namespace {

// Writes the sample for one value. The cast is chosen by kind alone, so v must point to exactly
// that type. Date and decimal members are owning pointers and get a new object here. Object, list
// and document kinds fall to the default, as fillMember deals with them itself.
void fillScalar(Kind kind, void* v)
{
    switch (kind) {
    case Kind::String: *static_cast<std::string*>(v) = "x1"; break;
    case Kind::Int: *static_cast<std::int32_t*>(v) = 1; break;
    case Kind::Short: *static_cast<std::int16_t*>(v) = 1; break;
    case Kind::UnsignedByte: *static_cast<std::uint8_t*>(v) = 1; break;
    case Kind::Long: *static_cast<std::int64_t*>(v) = 1; break;
    case Kind::Double: *static_cast<double*>(v) = 1; break;
    case Kind::Boolean: *static_cast<bool*>(v) = true; break;
    case Kind::Variant: *static_cast<Variant*>(v) = Variant("x1"); break;
    case Kind::Bytes: *static_cast<ByteList*>(v) = ByteList{1}; break;
    case Kind::DateTime:
        *static_cast<std::unique_ptr<TXSDateTime>*>(v) =
            std::make_unique<TXSDateTime>(TXSDateTime::fromXSDateTime("2024-01-02T03:04:05"));
        break;
    case Kind::Decimal:
        *static_cast<std::unique_ptr<TXSDecimal>*>(v) = std::make_unique<TXSDecimal>(TXSDecimal::fromXSDecimal("1.5"));
        break;
    case Kind::Enum: static_cast<EnumSlot*>(v)->ordinal = 0; break;
    default: break;
    }
}

// Replaces whatever the list held, so it ends with exactly two equal items.
template <class T> void twice(void* v, T value)
{
    auto& list = *static_cast<std::vector<T>*>(v);
    list.assign(2, value);
}

// A null type passes: there is no descriptor to look up. Otherwise the answer depends on what has
// been registered up to this moment.
bool writable(const TypeInfo* type) { return !type || RemClassRegistry().find(*type); }

// Fills a member; false when it was left unset (an object below the depth, or of a type no unit
// has registered yet, which could not be written).
bool fillMember(const MemberInfo& m, void* v, int depth)
{
    // These kinds refer to a type of their own, which must be registered before a value is made.
    // For a list both the list type and its item type have to pass; a missing one leaves the
    // member untouched.
    if (m.kind == Kind::Object || m.kind == Kind::Enum || m.kind == Kind::List) {
        if (!writable(m.type))
            return false;
        if (m.kind == Kind::List && !writable(reinterpret_cast<const ListInfo*>(m.type)->itemType))
            return false;
    }
    if (m.kind == Kind::Object) {
        // Ends the recursion for classes that contain themselves. With depth 1 a nested object is
        // created with depth 0, and its own object members stay empty.
        if (depth <= 0)
            return false;
        static_cast<ObjectSlot*>(v)->object = makeSample(*reinterpret_cast<const ClassInfo*>(m.type), depth - 1);
        return true;
    }
    // A bare xs:schema element is the sample document.
    if (m.kind == Kind::Document) {
        *static_cast<XmlDocument*>(v) =
            XmlDocument::parse("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>");
        return true;
    }
    if (m.kind != Kind::List) {
        fillScalar(m.kind, v);
        return true;
    }
    const auto* list = reinterpret_cast<const ListInfo*>(m.type);
    switch (list->itemKind) {
    case Kind::Object:
        if (depth <= 0)
            return false;
        // Items are appended, unlike in the other lists, so the slot must come in empty for the
        // list to end with two objects.
        for (int i = 0; i < 2; ++i)
            static_cast<ObjectListSlot*>(v)->items.push_back(
                makeSample(*reinterpret_cast<const ClassInfo*>(list->itemType), depth - 1));
        return true;
    case Kind::Enum: static_cast<EnumListSlot*>(v)->items.assign(2, EnumSlot{}); return true;
    case Kind::UnsignedByte: *static_cast<ByteList*>(v) = ByteList{1, 1}; return true;
    case Kind::String: twice<std::string>(v, "x1"); return true;
    case Kind::Int: twice<std::int32_t>(v, 1); return true;
    case Kind::Short: twice<std::int16_t>(v, 1); return true;
    case Kind::Long: twice<std::int64_t>(v, 1); return true;
    case Kind::Double: twice<double>(v, 1); return true;
    case Kind::Boolean: static_cast<std::vector<bool>*>(v)->assign(2, true); return true;
    case Kind::Variant: twice<Variant>(v, Variant("x1")); return true;
    // Item kinds not listed above, such as DateTime or Decimal, leave the list as it is and the
    // member unset.
    default: return false;
    }
}

// Fills the base's members first, with the same depth, since they are part of the same object and
// not a nested one.
void fillClass(TRemotable& object, const ClassInfo& cls, int depth)
{
    if (cls.base)
        fillClass(object, *cls.base, depth);
    for (int i = 0; i < cls.memberCount; ++i) {
        const FieldRef f = cls.field(object, i);
        // The presence flag is set only after a successful fill, so a member that was skipped
        // stays marked absent. Members without such a flag have a null pointer here.
        if (fillMember(cls.members[i], f.value, depth) && f.specified)
            *f.specified = true;
    }
}

template <class T> bool sameList(const void* a, const void* b)
{
    return *static_cast<const std::vector<T>*>(a) == *static_cast<const std::vector<T>*>(b);
}

// Declared ahead because diffClass, diffMember and diffObjects call one another in a circle.
std::string diffClass(const TRemotable& a, const TRemotable& b, const ClassInfo& cls, const std::string& path);

// Returns an empty text for equal objects, otherwise the path of the first difference. Two null
// pointers are equal; one null against an object is a difference at this path.
std::string diffObjects(const TRemotable* a, const TRemotable* b, const std::string& path)
{
    if (!a || !b)
        return (a == b) ? std::string() : path;
    // Classes are compared by descriptor address. Going on with different classes would read the
    // second object through the wrong layout.
    if (&a->classInfo() != &b->classInfo())
        return path + " (classe)";
    return diffClass(*a, *b, a->classInfo(), path);
}

bool sameEnum(const EnumSlot& a, const EnumSlot& b) { return a.ordinal == b.ordinal && a.raw == b.raw; }

// Gives "" for equal values and the path otherwise. Scalars are settled in the first switch; lists
// leave it and are compared by item kind in the second.
std::string diffMember(const MemberInfo& m, const void* a, const void* b, const std::string& path)
{
    switch (m.kind) {
    case Kind::String: return *static_cast<const std::string*>(a) == *static_cast<const std::string*>(b) ? "" : path;
    case Kind::Int: return *static_cast<const std::int32_t*>(a) == *static_cast<const std::int32_t*>(b) ? "" : path;
    case Kind::Short: return *static_cast<const std::int16_t*>(a) == *static_cast<const std::int16_t*>(b) ? "" : path;
    case Kind::UnsignedByte:
        return *static_cast<const std::uint8_t*>(a) == *static_cast<const std::uint8_t*>(b) ? "" : path;
    case Kind::Long: return *static_cast<const std::int64_t*>(a) == *static_cast<const std::int64_t*>(b) ? "" : path;
    // An exact comparison without tolerance: a value that lost digits on the way counts as
    // different, and NaN differs even from itself.
    case Kind::Double: return *static_cast<const double*>(a) == *static_cast<const double*>(b) ? "" : path;
    case Kind::Boolean: return *static_cast<const bool*>(a) == *static_cast<const bool*>(b) ? "" : path;
    case Kind::Variant: return *static_cast<const Variant*>(a) == *static_cast<const Variant*>(b) ? "" : path;
    case Kind::Bytes: return *static_cast<const ByteList*>(a) == *static_cast<const ByteList*>(b) ? "" : path;
    case Kind::Document: return *static_cast<const XmlDocument*>(a) == *static_cast<const XmlDocument*>(b) ? "" : path;
    case Kind::Enum: return sameEnum(*static_cast<const EnumSlot*>(a), *static_cast<const EnumSlot*>(b)) ? "" : path;
    case Kind::DateTime: {
        const auto& x = *static_cast<const std::unique_ptr<TXSDateTime>*>(a);
        const auto& y = *static_cast<const std::unique_ptr<TXSDateTime>*>(b);
        // The pointers are compared only when at least one is null, so they match only if both
        // are. Two present values are compared by content.
        return (!x || !y) ? (x == y ? "" : path) : (*x == *y ? "" : path);
    }
    case Kind::Decimal: {
        const auto& x = *static_cast<const std::unique_ptr<TXSDecimal>*>(a);
        const auto& y = *static_cast<const std::unique_ptr<TXSDecimal>*>(b);
        return (!x || !y) ? (x == y ? "" : path) : (*x == *y ? "" : path);
    }
    case Kind::Object:
        return diffObjects(static_cast<const ObjectSlot*>(a)->object.get(),
                           static_cast<const ObjectSlot*>(b)->object.get(), path);
    case Kind::List: break;
    }
    const auto* list = reinterpret_cast<const ListInfo*>(m.type);
    switch (list->itemKind) {
    case Kind::Object: {
        const auto& x = static_cast<const ObjectListSlot*>(a)->items;
        const auto& y = static_cast<const ObjectListSlot*>(b)->items;
        // Sizes are compared first, which keeps the index below valid for both lists.
        if (x.size() != y.size())
            return path + " (tamanho)";
        // Items are matched by position and the search stops at the first mismatch: with path
        // "A.b", a difference in the second item is reported under "A.b[1]". The same items in
        // another order therefore differ.
        for (std::size_t i = 0; i < x.size(); ++i)
            if (auto d = diffObjects(x[i].get(), y[i].get(), path + "[" + std::to_string(i) + "]"); !d.empty())
                return d;
        return {};
    }
    case Kind::Enum: {
        const auto& x = static_cast<const EnumListSlot*>(a)->items;
        const auto& y = static_cast<const EnumListSlot*>(b)->items;
        if (x.size() != y.size())
            return path;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!sameEnum(x[i], y[i]))
                return path + "[" + std::to_string(i) + "]";
        return {};
    }
    case Kind::UnsignedByte: return *static_cast<const ByteList*>(a) == *static_cast<const ByteList*>(b) ? "" : path;
    case Kind::String: return sameList<std::string>(a, b) ? "" : path;
    case Kind::Int: return sameList<std::int32_t>(a, b) ? "" : path;
    case Kind::Short: return sameList<std::int16_t>(a, b) ? "" : path;
    case Kind::Long: return sameList<std::int64_t>(a, b) ? "" : path;
    case Kind::Double: return sameList<double>(a, b) ? "" : path;
    case Kind::Boolean: return sameList<bool>(a, b) ? "" : path;
    case Kind::Variant: return sameList<Variant>(a, b) ? "" : path;
    // Item kinds with no comparison are reported as different. They are the same ones that
    // fillMember declines to fill.
    default: return path;
    }
}

std::string diffClass(const TRemotable& a, const TRemotable& b, const ClassInfo& cls, const std::string& path)
{
    // Inherited members are compared first, so a difference there is reported ahead of the class's
    // own. The path does not show which class declares the member.
    if (cls.base)
        if (auto d = diffClass(a, b, *cls.base, path); !d.empty())
            return d;
    for (int i = 0; i < cls.memberCount; ++i) {
        // The cast is needed because field takes a non-const object; this function only reads
        // through the result.
        const FieldRef fa = cls.field(const_cast<TRemotable&>(a), i);
        const FieldRef fb = cls.field(const_cast<TRemotable&>(b), i);
        const std::string where = path + "." + cls.members[i].name;
        // Presence is compared before the value. One null check serves both objects, as both
        // references come from the same class and index. Values are compared even when both flags
        // say absent, so leftover content in an unset member shows up as a difference.
        if (fa.specified && *fa.specified != *fb.specified)
            return where + " (presença)";
        if (auto d = diffMember(cls.members[i], fa.value, fb.value, where); !d.empty())
            return d;
    }
    return {};
}

} // namespace

// Starts from the object's own classInfo, so a derived object passed as TRemotable gets its
// derived members filled too.
void fillSample(TRemotable& object, int depth) { fillClass(object, object.classInfo(), depth); }

// The new object is owned from the start and freed if filling throws. It is created whatever the
// depth; depth 0 merely leaves its nested objects out.
std::unique_ptr<TRemotable> makeSample(const ClassInfo& cls, int depth)
{
    std::unique_ptr<TRemotable> object(cls.create());
    fillSample(*object, depth);
    return object;
}

// Creates storage of the type that fillMember and diffMember expect for the kind, then fills it.
// The shared_ptr<void> remembers the concrete type's deleter, so the value is destroyed properly.
// For a list, type must not be null, since the item kind is read from it.
std::shared_ptr<void> makeSampleValue(Kind kind, const TypeInfo* type, int depth)
{
    std::shared_ptr<void> v;
    switch (kind) {
    case Kind::String: v = std::make_shared<std::string>(); break;
    case Kind::Int: v = std::make_shared<std::int32_t>(); break;
    case Kind::Short: v = std::make_shared<std::int16_t>(); break;
    case Kind::UnsignedByte: v = std::make_shared<std::uint8_t>(); break;
    case Kind::Long: v = std::make_shared<std::int64_t>(); break;
    case Kind::Double: v = std::make_shared<double>(); break;
    case Kind::Boolean: v = std::make_shared<bool>(); break;
    case Kind::Variant: v = std::make_shared<Variant>(); break;
    case Kind::DateTime: v = std::make_shared<std::unique_ptr<TXSDateTime>>(); break;
    case Kind::Decimal: v = std::make_shared<std::unique_ptr<TXSDecimal>>(); break;
    case Kind::Bytes: v = std::make_shared<ByteList>(); break;
    case Kind::Enum: v = std::make_shared<EnumSlot>(); break;
    case Kind::Object: v = std::make_shared<ObjectSlot>(); break;
    case Kind::Document: v = std::make_shared<XmlDocument>(); break;
    case Kind::List:
        switch (reinterpret_cast<const ListInfo*>(type)->itemKind) {
        case Kind::Object: v = std::make_shared<ObjectListSlot>(); break;
        case Kind::Enum: v = std::make_shared<EnumListSlot>(); break;
        case Kind::UnsignedByte: v = std::make_shared<ByteList>(); break;
        case Kind::String: v = std::make_shared<std::vector<std::string>>(); break;
        case Kind::Int: v = std::make_shared<std::vector<std::int32_t>>(); break;
        case Kind::Short: v = std::make_shared<std::vector<std::int16_t>>(); break;
        case Kind::Long: v = std::make_shared<std::vector<std::int64_t>>(); break;
        case Kind::Double: v = std::make_shared<std::vector<double>>(); break;
        case Kind::Boolean: v = std::make_shared<std::vector<bool>>(); break;
        case Kind::Variant: v = std::make_shared<std::vector<Variant>>(); break;
        // A null result means a list whose item kind has no sample.
        default: return nullptr;
        }
        break;
    }
    // Wraps the kind and type in a nameless member so that fillMember can be reused. Its result is
    // not looked at: an object with depth 0 or an unregistered type comes back as a non-null
    // pointer to an empty slot.
    const MemberInfo m{"", kind, 0, type};
    fillMember(m, v.get(), depth);
    return v;
}

// Turns storage from makeSampleValue into a pointer to the value itself: objects, dates and
// decimals are taken out of their owning pointer, other kinds are passed through. The result owns
// nothing, is valid while the storage lives and is null when the slot is empty.
const void* argumentOf(Kind kind, const void* storage)
{
    switch (kind) {
    case Kind::Object: return static_cast<const ObjectSlot*>(storage)->object.get();
    case Kind::DateTime: return static_cast<const std::unique_ptr<TXSDateTime>*>(storage)->get();
    case Kind::Decimal: return static_cast<const std::unique_ptr<TXSDecimal>*>(storage)->get();
    default: return storage;
    }
}

// Starts the path with the class name of the first object, so objects of different classes give
// that name followed by " (classe)". An empty result means no difference.
std::string deepDifference(const TRemotable& a, const TRemotable& b)
{
    return diffObjects(&a, &b, a.classInfo().head.name);
}

} // namespace soap
