#pragma once
// The interface registry: per invokable interface its namespace, encoding, SOAP action, style,
// operation and parameter information and headers. Process-wide, filled at load, read after.
#include <memory>
#include <string>
#include <vector>

#include "platform/soap/Marks.h"
#include "platform/soap/TypeInfo.h"

namespace soap {

enum class InvokeOption { ioDefault, ioDocument };
enum class HeaderDirection { hmtAll, hmtRequest, hmtResponse };

/// What one RegisterParamInfo recorded (also the return element under its return name).
struct ParamRegistration {
    std::string name;
    std::string nameSpace; ///< empty: none registered
    std::string arrayItemName;
    Marks marks = 0;
};

struct MethodRegistration {
    std::string name;
    std::string returnName; ///< empty: none registered
    Marks returnMarks = 0;
    bool registered = false; ///< RegisterMethodInfo was called
    std::vector<ParamRegistration> params;
    /// The parameter's registration, or null when none was made.
    const ParamRegistration* param(const std::string& name) const;
};

struct HeaderRegistration {
    const ClassInfo* headerClass = nullptr;
    std::string name;
    std::string nameSpace;
    HeaderDirection direction = HeaderDirection::hmtAll;
    bool required = false;
};

struct InterfaceRegistration {
    const InterfaceInfo* info = nullptr;
    std::string unit;
    std::string nameSpace;
    std::string encoding; ///< as registered ("utf-8", "ISO-8859-1", or empty for none)
    std::string documentation;
    std::string externalName;
    std::string actionPattern;
    bool actionRegistered = false;
    bool document = false; ///< document/literal; false: rpc/encoded
    std::vector<MethodRegistration> methods; ///< in registration order
    std::vector<HeaderRegistration> headers;

    const MethodRegistration* method(const std::string& operation) const;
    /// The SOAP action of an operation (empty: none).
    std::string soapAction(const std::string& operation) const;
};

class TInvokableClassRegistry {
public:
    TInvokableClassRegistry();
    ~TInvokableClassRegistry();
    TInvokableClassRegistry(const TInvokableClassRegistry&) = delete;
    TInvokableClassRegistry& operator=(const TInvokableClassRegistry&) = delete;

    /// Throws soap::Error when the interface is already registered.
    void RegisterInterface(const InterfaceInfo& iface, const std::string& nameSpace, const std::string& encoding,
                           const std::string& documentation = {}, const std::string& externalName = {});
    void RegisterDefaultSOAPAction(const InterfaceInfo& iface, const std::string& pattern);
    void RegisterInvokeOptions(const InterfaceInfo& iface, InvokeOption option);
    /// `extraInfo` may hold ReturnName; the marks are those of the return element.
    void RegisterMethodInfo(const InterfaceInfo& iface, const std::string& operation, const std::string& externalName,
                            const std::string& extraInfo, Marks marks);
    /// `extraInfo` may hold Namespace and ArrayItemName.
    void RegisterParamInfo(const InterfaceInfo& iface, const std::string& operation, const std::string& param,
                           const std::string& externalName, const std::string& extraInfo, Marks marks);
    void RegisterHeaderClass(const InterfaceInfo& iface, const ClassInfo& headerClass, const std::string& name,
                             const std::string& nameSpace, HeaderDirection direction, bool required);

    /// Interfaces in registration order.
    std::vector<const InterfaceRegistration*> interfaces() const;
    /// The interface's registration, or null. Entries never move once made.
    const InterfaceRegistration* find(const InterfaceInfo& iface) const;
    /// The same by name (first registered).
    const InterfaceRegistration* find(const std::string& name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

/// The process-wide interface registry.
TInvokableClassRegistry& InvRegistry();

} // namespace soap
