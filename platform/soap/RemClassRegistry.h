#pragma once
// The type registry: every data class, list type and enumeration under its namespace and XML
// name, and the item names of list members. Process-wide, filled at load, read after. The XML
// Schema scalars come pre-registered.
#include <memory>
#include <string>
#include <vector>

#include "platform/soap/TypeInfo.h"

namespace soap {

/// The W3C XML Schema namespace.
inline constexpr const char* xsdNamespace = "http://www.w3.org/2001/XMLSchema";
inline constexpr const char* xsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";

enum class ObjectMultiRef { ocDefault, ocMultiRef, ocNoMultiRef };

/// One registered type.
struct TypeRegistration {
    const TypeInfo* type = nullptr;
    std::string nameSpace;
    std::string xmlName;
    std::vector<std::string> units; ///< every unit that registered it (empty: pre-registered)
    /// Item names by member index (classes only; empty text: none registered).
    std::vector<std::string> itemNames;
};

class TRemotableClassRegistry {
public:
    TRemotableClassRegistry();
    ~TRemotableClassRegistry();
    TRemotableClassRegistry(const TRemotableClassRegistry&) = delete;
    TRemotableClassRegistry& operator=(const TRemotableClassRegistry&) = delete;

    /// A data class under `nameSpace` and the external name, else the internal name, else the
    /// class's own name. Checks its members' marks. A second registration of the same class
    /// under the same name records the unit; under another name it raises.
    void RegisterXSClass(const ClassInfo& cls, const std::string& nameSpace, const std::string& internalName = {},
                         const std::string& externalName = {}, bool scalar = false,
                         ObjectMultiRef multiRef = ObjectMultiRef::ocDefault);
    /// A list type or an enumeration, named the same way.
    void RegisterXSInfo(const TypeInfo& type, const std::string& nameSpace, const std::string& internalName = {},
                        const std::string& externalName = {});
    /// The item name of a list member: `extraInfo` holds ArrayItemName.
    void RegisterExternalPropName(const ClassInfo& cls, const std::string& member, const std::string& extraInfo);

    /// The type's registration, or null. Entries never move once made.
    const TypeRegistration* find(const TypeInfo& type) const;
    /// The first type registered under the namespace and XML name, or null.
    const TypeInfo* find(const std::string& nameSpace, const std::string& xmlName) const;
    /// Every type registered under the namespace and XML name, in registration order.
    std::vector<const TypeInfo*> findAll(const std::string& nameSpace, const std::string& xmlName) const;
    /// The item name of a member, looked for in the class and then its bases (empty: none).
    std::string itemName(const ClassInfo& cls, const std::string& member) const;
    /// Every registration, in order.
    std::vector<const TypeRegistration*> types() const;
    /// Like find, but throws "Remotable Type %s not registered".
    const TypeRegistration& require(const TypeInfo& type) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

/// The process-wide type registry.
TRemotableClassRegistry& RemClassRegistry();

/// One registration call as made: which unit, which call, its arguments as text.
struct RegistrationCall {
    std::string unit;
    std::string call;
    std::vector<std::string> arguments;
};

/// Attributes the registrations made while it lives to a unit (one per unit initialisation).
class RegistrationScope {
public:
    explicit RegistrationScope(std::string unit);
    ~RegistrationScope();
    RegistrationScope(const RegistrationScope&) = delete;
    RegistrationScope& operator=(const RegistrationScope&) = delete;

private:
    std::string m_previous;
};

/// Every registration call of both registries, in order.
std::vector<RegistrationCall> registrationCalls();

} // namespace soap
