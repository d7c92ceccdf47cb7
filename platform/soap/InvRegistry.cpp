/*
 * Keeps, in one process-wide registry, how an invokable interface is spoken over SOAP, and answers
 * lookups on it. RegisterInterface makes the entry; the other Register calls find that entry by
 * the address of its InterfaceInfo and throw when there is none, so RegisterInterface has to come
 * first. Under the exclusive lock they log the call and update the entry. Lookups take the shared
 * lock but hand out pointers into the entries, which callers read after the lock is gone, so
 * registration must be over by then.
 */
#include "platform/soap/InvRegistry.h"

#include <deque>
#include <shared_mutex>
#include <unordered_map>

#include "platform/soap/ExtraInfo.h"
#include "platform/soap/Registry_p.h"
#include "platform/soap/SoapError.h"

namespace soap {

// Scans in registration order and matches the exact name. The result points into the params
// vector, so a later RegisterParamInfo on the same operation may invalidate it.
const ParamRegistration* MethodRegistration::param(const std::string& p) const
{
    for (const ParamRegistration& r : params)
        if (r.name == p)
            return &r;
    return nullptr;
}

const MethodRegistration* InterfaceRegistration::method(const std::string& operation) const
{
    for (const MethodRegistration& m : methods)
        if (m.name == operation)
            return &m;
    return nullptr;
}

// Puts the operation name wherever the pattern has the placeholder: "urn:x#%operationName%" with
// "Consultar" gives "urn:x#Consultar". A pattern without the placeholder comes back unchanged, and
// an empty one stays empty.
std::string InterfaceRegistration::soapAction(const std::string& operation) const
{
    std::string action = actionPattern;
    static const std::string placeholder = "%operationName%";
    // The search resumes behind the inserted text, so an operation name that itself held the
    // placeholder could not make the loop run forever.
    for (auto at = action.find(placeholder); at != std::string::npos;
         at = action.find(placeholder, at + operation.size()))
        action.replace(at, placeholder.size(), operation);
    return action;
}

struct TInvokableClassRegistry::Impl {
    mutable std::shared_mutex mutex;
    // A deque keeps its elements in place when it grows at the end. The pointers in byInfo and
    // those given out by find and interfaces depend on that; a vector would break them.
    std::deque<InterfaceRegistration> entries;
    std::unordered_map<const InterfaceInfo*, InterfaceRegistration*> byInfo;

    // Takes no lock, so the caller must already hold the mutex. The Register methods call it
    // before they log, which keeps calls on an unknown interface out of the log.
    InterfaceRegistration& require(const InterfaceInfo& iface)
    {
        auto it = byInfo.find(&iface);
        if (it == byInfo.end())
            throw Error("Interface não registrada: " + std::string(iface.name));
        return *it->second;
    }

    // Checks the name against the interface's own descriptor, case included, so a misspelt
    // operation fails at registration.
    static const OperationInfo& operation(const InterfaceInfo& iface, const std::string& name)
    {
        for (int i = 0; i < iface.operationCount; ++i)
            if (name == iface.operations[i].name)
                return iface.operations[i];
        throw Error("A interface " + std::string(iface.name) + " não tem a operação " + name);
    }

    // Finds the operation's record or appends a blank one. The reference lasts until another
    // operation is added to the same interface, because the vector may then reallocate. A record
    // made for RegisterParamInfo alone keeps registered at false.
    static MethodRegistration& method(InterfaceRegistration& e, const std::string& name)
    {
        for (MethodRegistration& m : e.methods)
            if (m.name == name)
                return m;
        MethodRegistration& m = e.methods.emplace_back();
        m.name = name;
        return m;
    }
};

TInvokableClassRegistry::TInvokableClassRegistry() : d(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is a complete type; unique_ptr needs that to delete it.
TInvokableClassRegistry::~TInvokableClassRegistry() = default;

void TInvokableClassRegistry::RegisterInterface(const InterfaceInfo& iface, const std::string& nameSpace,
                                                const std::string& encoding, const std::string& documentation,
                                                const std::string& externalName)
{
    std::unique_lock lock(d->mutex);
    // Identity is the descriptor's address, not its name: two descriptors with equal names make
    // two entries. The test precedes logCall, so a refused duplicate leaves no trace in the log.
    if (d->byInfo.count(&iface))
        throw Error("Interface registrada duas vezes: " + std::string(iface.name));
    const std::string unit =
        detail::logCall("RegisterInterface", {iface.name, nameSpace, encoding, documentation, externalName});
    InterfaceRegistration& e = d->entries.emplace_back();
    // The address is stored, so the descriptor has to outlive the registry.
    e.info = &iface;
    e.unit = unit;
    e.nameSpace = nameSpace;
    e.encoding = encoding;
    e.documentation = documentation;
    e.externalName = externalName;
    d->byInfo.emplace(&iface, &e);
}

void TInvokableClassRegistry::RegisterDefaultSOAPAction(const InterfaceInfo& iface, const std::string& pattern)
{
    std::unique_lock lock(d->mutex);
    InterfaceRegistration& e = d->require(iface);
    detail::logCall("RegisterDefaultSOAPAction", {iface.name, pattern});
    e.actionPattern = pattern;
    // Tells a pattern registered as empty from no registration at all. A repeated call replaces
    // the pattern.
    e.actionRegistered = true;
}

void TInvokableClassRegistry::RegisterInvokeOptions(const InterfaceInfo& iface, InvokeOption option)
{
    std::unique_lock lock(d->mutex);
    InterfaceRegistration& e = d->require(iface);
    detail::logCall("RegisterInvokeOptions",
                    {iface.name, option == InvokeOption::ioDocument ? "ioDocument" : "ioDefault"});
    // The last call wins; ioDefault after ioDocument sets the flag back to false.
    e.document = option == InvokeOption::ioDocument;
}

void TInvokableClassRegistry::RegisterMethodInfo(const InterfaceInfo& iface, const std::string& operation,
                                                 const std::string& externalName, const std::string& extraInfo,
                                                 Marks marks)
{
    // Marks, extra info and external name are checked before the lock is taken, so a bad argument
    // throws with the registry and the log untouched.
    checkSupportedMarks(marks, (std::string(iface.name) + "." + operation).c_str());
    const ExtraInfo info = parseExtraInfo(extraInfo);
    if (!info.nameSpace.empty() || !info.arrayItemName.empty())
        throw Error("RegisterMethodInfo espera só ReturnName: " + extraInfo);
    if (!externalName.empty())
        throw Error("Nomes externos de operação não são suportados: " + externalName);
    std::unique_lock lock(d->mutex);
    InterfaceRegistration& e = d->require(iface);
    const OperationInfo& op = Impl::operation(iface, operation);
    // A return name makes sense only for an operation with a result; one without may still be
    // registered with empty extra info.
    if (!op.hasResult && !info.returnName.empty())
        throw Error("A operação " + operation + " não tem resultado");
    detail::logCall("RegisterMethodInfo", {iface.name, operation, externalName, extraInfo, detail::marksText(marks)});
    MethodRegistration& m = Impl::method(e, operation);
    // Calling again for the same operation overwrites the return name and marks but keeps the
    // parameters recorded so far.
    m.registered = true;
    m.returnName = info.returnName;
    m.returnMarks = marks;
}

void TInvokableClassRegistry::RegisterParamInfo(const InterfaceInfo& iface, const std::string& operation,
                                                const std::string& param, const std::string& externalName,
                                                const std::string& extraInfo, Marks marks)
{
    checkSupportedMarks(marks, (std::string(iface.name) + "." + operation + "." + param).c_str());
    const ExtraInfo info = parseExtraInfo(extraInfo);
    if (!info.returnName.empty())
        throw Error("RegisterParamInfo não recebe ReturnName: " + extraInfo);
    if (!externalName.empty())
        throw Error("Nomes externos de parâmetro não são suportados: " + externalName);
    std::unique_lock lock(d->mutex);
    InterfaceRegistration& e = d->require(iface);
    const OperationInfo& op = Impl::operation(iface, operation);
    MethodRegistration& m = Impl::method(e, operation);
    // The return element counts as a parameter under its registered return name, so
    // RegisterMethodInfo must have set that name before this call. Otherwise the name is sought
    // among the declared parameters.
    bool known = param == m.returnName && op.hasResult;
    for (int i = 0; i < op.paramCount && !known; ++i)
        known = param == op.params[i].name;
    if (!known)
        throw Error("A operação " + operation + " não tem o parâmetro " + param);
    if (m.param(param))
        throw Error("Parâmetro registrado duas vezes: " + operation + "." + param);
    detail::logCall("RegisterParamInfo",
                    {iface.name, operation, param, externalName, extraInfo, detail::marksText(marks)});
    m.params.push_back({param, info.nameSpace, info.arrayItemName, marks});
}

void TInvokableClassRegistry::RegisterHeaderClass(const InterfaceInfo& iface, const ClassInfo& headerClass,
                                                  const std::string& name, const std::string& nameSpace,
                                                  HeaderDirection direction, bool required)
{
    if (!headerClass.isHeader)
        throw Error("Não é uma classe de cabeçalho: " + std::string(headerClass.head.name));
    std::unique_lock lock(d->mutex);
    InterfaceRegistration& e = d->require(iface);
    detail::logCall("RegisterHeaderClass",
                    {iface.name, headerClass.head.name, name, nameSpace,
                     direction == HeaderDirection::hmtAll           ? "hmtAll"
                         : direction == HeaderDirection::hmtRequest ? "hmtRequest"
                                                                    : "hmtResponse",
                     required ? "True" : "False"});
    // An empty name falls back to the class's own name, while the log keeps the empty text as
    // passed. Headers are appended without a duplicate check.
    e.headers.push_back({&headerClass, name.empty() ? headerClass.head.name : name, nameSpace, direction, required});
}

std::vector<const InterfaceRegistration*> TInvokableClassRegistry::interfaces() const
{
    std::shared_lock lock(d->mutex);
    std::vector<const InterfaceRegistration*> out;
    for (const InterfaceRegistration& e : d->entries)
        out.push_back(&e);
    return out;
}

const InterfaceRegistration* TInvokableClassRegistry::find(const InterfaceInfo& iface) const
{
    std::shared_lock lock(d->mutex);
    auto it = d->byInfo.find(&iface);
    return it == d->byInfo.end() ? nullptr : it->second;
}

const InterfaceRegistration* TInvokableClassRegistry::find(const std::string& name) const
{
    std::shared_lock lock(d->mutex);
    // Linear search in registration order, so of two interfaces with the same name the earlier one
    // is returned.
    for (const InterfaceRegistration& e : d->entries)
        if (name == e.info->name)
            return &e;
    return nullptr;
}

TInvokableClassRegistry& InvRegistry()
{
    // Built on the first call, which lets static initialisers in other translation units register
    // whatever order they run in.
    static TInvokableClassRegistry registry;
    return registry;
}

} // namespace soap
