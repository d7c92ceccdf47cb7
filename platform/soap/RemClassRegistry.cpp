/*
 * Maps type descriptors to their namespace and XML name and back, and holds the registration log
 * that both registries write to. Registering a type checks it, logs the call under the current
 * unit, then enters it in three linked structures: the entries, an index by descriptor address and
 * an index by name. RegistrationScope sets the unit that logCall stamps on calls. The log has its
 * own mutex, separate from the registry's. Item names sit in their class's entry, so a class must
 * be registered before RegisterExternalPropName is called for it.
 */
#include "platform/soap/RemClassRegistry.h"

#include <deque>
#include <map>
#include <shared_mutex>
#include <unordered_map>

#include "platform/soap/ExtraInfo.h"
#include "platform/soap/Registry_p.h"
#include "platform/soap/SoapError.h"

namespace soap {

namespace detail {

// Created on first use, so registrations made during static initialisation find it ready.
RegistrationLog& registrationLog()
{
    static RegistrationLog log;
    return log;
}

// Reads the unit and appends the call under one lock, so both belong together even when another
// thread changes the scope. The returned unit is copied before the lock is released.
std::string logCall(std::string call, std::vector<std::string> arguments)
{
    RegistrationLog& log = registrationLog();
    std::lock_guard lock(log.mutex);
    log.calls.push_back({log.currentUnit, std::move(call), std::move(arguments)});
    return log.currentUnit;
}

// Joins the names of the set bits with commas, lowest bit first: 5 gives "optional,nillable". Zero
// gives "-", and so does secret alone, since bit 16 lies outside the loop.
std::string marksText(Marks marks)
{
    static const char* const names[] = {"optional", "unbounded", "nillable",  "unqualified", "attribute",
                                        "text",     "any",       "reference", "qualified"};
    std::string out;
    for (int bit = 0; bit < 9; ++bit) {
        if (marks & (1u << bit)) {
            if (!out.empty())
                out += ',';
            out += names[bit];
        }
    }
    return out.empty() ? "-" : out;
}

} // namespace detail

void checkSupportedMarks(Marks marks, const char* where)
{
    // 0x1FF keeps bits 0 to 8, the wire marks, so secret passes unnoticed. The supported marks add
    // up to 143; for 17 (optional and attribute) the rest is 16, and the error names "attribute".
    const Marks wire = marks & 0x1FF;
    if (wire & ~mark::supported)
        throw Error(std::string("Marca não suportada (") + detail::marksText(wire & ~mark::supported) + ") em "
                    + where);
}

// Saves the unit in force and installs the new one, so scopes can nest. They must end in reverse
// order, or the wrong unit is restored. The unit belongs to the process, not to the thread.
RegistrationScope::RegistrationScope(std::string unit)
{
    auto& log = detail::registrationLog();
    std::lock_guard lock(log.mutex);
    m_previous = std::move(log.currentUnit);
    log.currentUnit = std::move(unit);
}

RegistrationScope::~RegistrationScope()
{
    auto& log = detail::registrationLog();
    std::lock_guard lock(log.mutex);
    log.currentUnit = std::move(m_previous);
}

// Returns a copy taken under the lock, so later registrations don't affect the caller's list.
std::vector<RegistrationCall> registrationCalls()
{
    auto& log = detail::registrationLog();
    std::lock_guard lock(log.mutex);
    return log.calls;
}

namespace xs {
// The registry knows these objects by address. The trailing underscore in int_, short_, long_ and
// double_ avoids the C++ keywords; the XML name is the text inside.
const ScalarInfo string{{TypeKind::Scalar, "string"}, Kind::String};
const ScalarInfo int_{{TypeKind::Scalar, "int"}, Kind::Int};
const ScalarInfo short_{{TypeKind::Scalar, "short"}, Kind::Short};
const ScalarInfo unsignedByte{{TypeKind::Scalar, "unsignedByte"}, Kind::UnsignedByte};
const ScalarInfo long_{{TypeKind::Scalar, "long"}, Kind::Long};
const ScalarInfo double_{{TypeKind::Scalar, "double"}, Kind::Double};
const ScalarInfo boolean{{TypeKind::Scalar, "boolean"}, Kind::Boolean};
const ScalarInfo anyType{{TypeKind::Scalar, "anyType"}, Kind::Variant};
const ScalarInfo dateTime{{TypeKind::Scalar, "dateTime"}, Kind::DateTime};
const ScalarInfo decimal{{TypeKind::Scalar, "decimal"}, Kind::Decimal};
const ScalarInfo base64Binary{{TypeKind::Scalar, "base64Binary"}, Kind::Bytes};
} // namespace xs

// Works by exclusion, so a kind added to the enumeration counts as scalar until it is listed here.
bool isScalarKind(Kind kind)
{
    return kind != Kind::Enum && kind != Kind::Object && kind != Kind::List && kind != Kind::Document;
}

struct TRemotableClassRegistry::Impl {
    mutable std::shared_mutex mutex;
    std::deque<TypeRegistration> entries;
    std::unordered_map<const TypeInfo*, TypeRegistration*> byType;
    std::map<std::pair<std::string, std::string>, std::vector<const TypeInfo*>> byName;

    // Enters a new type or confirms a known one. The same type may come from several units as long
    // as namespace and name agree; a differing pair throws and leaves the entry as it was. The
    // caller holds the exclusive lock, except in the constructor, where no other thread can see
    // the object yet.
    void add(const TypeInfo& type, const std::string& ns, const std::string& name, const std::string& unit)
    {
        if (auto it = byType.find(&type); it != byType.end()) {
            TypeRegistration& e = *it->second;
            if (e.nameSpace != ns || e.xmlName != name)
                throw Error("O tipo " + std::string(type.name) + " já está registrado como {" + e.nameSpace + "}"
                            + e.xmlName);
            e.units.push_back(unit);
            return;
        }
        TypeRegistration& e = entries.emplace_back();
        e.type = &type;
        e.nameSpace = ns;
        e.xmlName = name;
        // The built-in scalars arrive with an empty unit, so their units list stays empty.
        if (!unit.empty())
            e.units.push_back(unit);
        // One empty slot per member, so that item names can be stored and read by member index.
        // The cast relies on head lying at the very start of ClassInfo.
        if (type.typeKind == TypeKind::Class)
            e.itemNames.resize(reinterpret_cast<const ClassInfo&>(type).memberCount);
        byType.emplace(&type, &e);
        // Several types may share one namespace and name. The vector keeps them in order, and
        // since it is created by this push it has a front element for find to return.
        byName[{ns, name}].push_back(&type);
    }
};

TRemotableClassRegistry::TRemotableClassRegistry() : d(std::make_unique<Impl>())
{
    for (const ScalarInfo* s : {&xs::string, &xs::int_, &xs::short_, &xs::unsignedByte, &xs::long_, &xs::double_,
                                &xs::boolean, &xs::anyType, &xs::dateTime, &xs::decimal, &xs::base64Binary})
        d->add(s->head, xsdNamespace, s->head.name, {});
}

TRemotableClassRegistry::~TRemotableClassRegistry() = default;

namespace {

// The external name wins over the internal one, and the type's own name is used when both are
// empty.
std::string chooseName(const std::string& internalName, const std::string& externalName, const char* own)
{
    if (!externalName.empty())
        return externalName;
    if (!internalName.empty())
        return internalName;
    return own;
}

} // namespace

void TRemotableClassRegistry::RegisterXSClass(const ClassInfo& cls, const std::string& nameSpace,
                                              const std::string& internalName, const std::string& externalName,
                                              bool scalar, ObjectMultiRef multiRef)
{
    // A single unsupported mark rejects the class before anything is logged or stored. Inherited
    // members are not in this array; they belong to the base's own ClassInfo.
    for (int i = 0; i < cls.memberCount; ++i)
        checkSupportedMarks(cls.members[i].marks, (std::string(cls.head.name) + "." + cls.members[i].name).c_str());
    if (scalar)
        throw Error("Classes escalares não são suportadas: " + std::string(cls.head.name));
    // Logged before the registry lock is taken, so the two mutexes are not held together here. A
    // name clash found later by add throws with the call already in the log.
    const std::string unit = detail::logCall("RegisterXSClass",
                                             {cls.head.name, nameSpace, internalName, externalName, "False",
                                              multiRef == ObjectMultiRef::ocDefault        ? "ocDefault"
                                                  : multiRef == ObjectMultiRef::ocMultiRef ? "ocMultiRef"
                                                                                           : "ocNoMultiRef"});
    std::unique_lock lock(d->mutex);
    d->add(cls.head, nameSpace, chooseName(internalName, externalName, cls.head.name), unit);
}

void TRemotableClassRegistry::RegisterXSInfo(const TypeInfo& type, const std::string& nameSpace,
                                             const std::string& internalName, const std::string& externalName)
{
    // Classes are turned away because their members' marks are checked in RegisterXSClass.
    if (type.typeKind != TypeKind::List && type.typeKind != TypeKind::Enum && type.typeKind != TypeKind::Scalar)
        throw Error("RegisterXSInfo recebe listas e enumerações: " + std::string(type.name));
    const std::string unit = detail::logCall("RegisterXSInfo", {type.name, nameSpace, internalName, externalName});
    std::unique_lock lock(d->mutex);
    d->add(type, nameSpace, chooseName(internalName, externalName, type.name), unit);
}

void TRemotableClassRegistry::RegisterExternalPropName(const ClassInfo& cls, const std::string& member,
                                                       const std::string& extraInfo)
{
    const ExtraInfo info = parseExtraInfo(extraInfo);
    if (info.arrayItemName.empty() || !info.nameSpace.empty() || !info.returnName.empty())
        throw Error("RegisterExternalPropName espera só ArrayItemName: " + extraInfo);
    int index = -1;
    for (int i = 0; i < cls.memberCount; ++i)
        if (member == cls.members[i].name)
            index = i;
    // Accepts list members declared by this very class; a member inherited from a base has to be
    // registered on that base.
    if (index < 0 || cls.members[index].kind != Kind::List)
        throw Error("A classe " + std::string(cls.head.name) + " não tem a lista " + member);
    detail::logCall("RegisterExternalPropName", {cls.head.name, member, extraInfo});
    std::unique_lock lock(d->mutex);
    auto it = d->byType.find(&cls.head);
    if (it == d->byType.end())
        throw Error("Remotable Type " + std::string(cls.head.name) + " not registered");
    it->second->itemNames[static_cast<std::size_t>(index)] = info.arrayItemName;
}

const TypeRegistration* TRemotableClassRegistry::find(const TypeInfo& type) const
{
    std::shared_lock lock(d->mutex);
    auto it = d->byType.find(&type);
    return it == d->byType.end() ? nullptr : it->second;
}

const TypeRegistration& TRemotableClassRegistry::require(const TypeInfo& type) const
{
    // Leaves the locking to find; taking the shared mutex a second time in the same thread would
    // be undefined behaviour.
    if (const TypeRegistration* r = find(type))
        return *r;
    throw Error("Remotable Type " + std::string(type.name) + " not registered");
}

const TypeInfo* TRemotableClassRegistry::find(const std::string& nameSpace, const std::string& xmlName) const
{
    std::shared_lock lock(d->mutex);
    auto it = d->byName.find({nameSpace, xmlName});
    return it == d->byName.end() ? nullptr : it->second.front();
}

std::vector<const TypeInfo*> TRemotableClassRegistry::findAll(const std::string& nameSpace,
                                                              const std::string& xmlName) const
{
    std::shared_lock lock(d->mutex);
    auto it = d->byName.find({nameSpace, xmlName});
    return it == d->byName.end() ? std::vector<const TypeInfo*>{} : it->second;
}

std::string TRemotableClassRegistry::itemName(const ClassInfo& cls, const std::string& member) const
{
    std::shared_lock lock(d->mutex);
    // Goes from the class up through its bases and stops at the first one that declares the
    // member. That class decides: if it is unregistered or has no item name there, the result is
    // empty and bases further up are not asked.
    for (const ClassInfo* c = &cls; c; c = c->base) {
        for (int i = 0; i < c->memberCount; ++i) {
            if (member != c->members[i].name)
                continue;
            auto it = d->byType.find(&c->head);
            return it == d->byType.end() ? std::string() : it->second->itemNames[static_cast<std::size_t>(i)];
        }
    }
    return {};
}

std::vector<const TypeRegistration*> TRemotableClassRegistry::types() const
{
    // The pointers stay valid after the lock ends because the deque does not move its elements.
    // The eleven built-in scalars come first.
    std::shared_lock lock(d->mutex);
    std::vector<const TypeRegistration*> out;
    for (const TypeRegistration& e : d->entries)
        out.push_back(&e);
    return out;
}

TRemotableClassRegistry& RemClassRegistry()
{
    static TRemotableClassRegistry registry;
    return registry;
}

} // namespace soap
