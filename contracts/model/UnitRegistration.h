#pragma once
// A contract unit's registration as data: each generated unit holds its registration calls as a
// table in their order, and one loop makes them. (Straight-line registration code, one statement
// of string concatenations per call, took minutes to compile.)
#include <cstddef>

#include "platform/soap/TypeInfo.h"

namespace contracts {

class UnitGuard;

/// One registration call. `text` (a namespace or an action pattern) and `extra` may hold the
/// namespace settings' placeholders ("{base}Dominio.Enumeradores"), resolved when the call runs.
struct RegistrationStep {
    enum class Call : unsigned char {
        Interface, ///< RegisterInterface(iface, text, encoding, "", "")
        SoapAction, ///< RegisterDefaultSOAPAction(iface, text)
        DocumentStyle, ///< RegisterInvokeOptions(iface, ioDocument)
        MethodInfo, ///< RegisterMethodInfo(iface, operation, "", extra, marks)
        ParamInfo, ///< RegisterParamInfo(iface, operation, name, "", extra, marks)
        Header, ///< RegisterHeaderClass(iface, cls, name, text, hmtAll, required)
        Class, ///< RegisterXSClass(cls, text, name, externalName)
        Info, ///< RegisterXSInfo(type, text, name, externalName)
        ItemName, ///< RegisterExternalPropName(cls, name, extra)
    };
    Call call;
    const ::soap::InterfaceInfo* iface = nullptr;
    const ::soap::ClassInfo* cls = nullptr;
    const ::soap::TypeInfo* type = nullptr;
    const char* text = "";
    const char* encoding = "";
    const char* operation = "";
    const char* name = "";
    const char* externalName = "";
    const char* extra = "";
    unsigned marks = 0;
    bool required = false;
};

/// Runs a unit's registration once (later calls only count, through `guard`): the calls of
/// `steps` in order, attributed to `unit`, with the namespace settings of that moment.
void registerUnit(const char* unit, UnitGuard& guard, const RegistrationStep* steps, std::size_t count);

template <std::size_t N> void registerUnit(const char* unit, UnitGuard& guard, const RegistrationStep (&steps)[N])
{
    registerUnit(unit, guard, steps, N);
}

} // namespace contracts
