/*
 * Replays a unit's table of registration steps into the interface and class registries.
 * registerUnit lets the guard decide whether this call registers, then sends each row to the
 * registry method its Call names, passing namespace texts through resolved on the way. The rows'
 * pointers are dereferenced unchecked, so each row must set those its call uses: iface for the
 * interface calls, cls for Header, Class and ItemName, type for Info.
 */
#include "contracts/model/UnitRegistration.h"

#include <cstring>
#include <string>

#include "contracts/model/NamespaceSettings.h"
#include "contracts/model/UnitGuard.h"
#include "platform/soap/InvRegistry.h"
#include "platform/soap/RemClassRegistry.h"

namespace contracts {

namespace {

// Only a text with a brace goes through the settings, such as "{base}Dominio.Enumeradores"; any
// other is copied unchanged. The text must not be null, which the defaults of RegistrationStep
// ensure for fields a row leaves out.
std::string resolved(const NamespaceSettings& settings, const char* text)
{
    return std::strchr(text, '{') ? settings.resolve(text) : std::string(text);
}

} // namespace

void registerUnit(const char* unit, UnitGuard& guard, const RegistrationStep* steps, std::size_t count)
{
    if (!guard.enter())
        return;
    // Read only by the call that registers, so the settings must be in place before a unit's first
    // initialize; a later call does not resolve the texts again.
    const NamespaceSettings& settings = namespaceSettings();
    // A named object, so that it lives through the whole loop and every call below falls within
    // the unit's scope.
    soap::RegistrationScope scope(unit);
    using Call = RegistrationStep::Call;
    for (const RegistrationStep* s = steps; s != steps + count; ++s) {
        // There is no default branch: a new Call value without a case here would have its rows
        // passed over silently.
        switch (s->call) {
        case Call::Interface:
            soap::InvRegistry().RegisterInterface(*s->iface, resolved(settings, s->text), s->encoding, "", "");
            break;
        case Call::SoapAction:
            soap::InvRegistry().RegisterDefaultSOAPAction(*s->iface, resolved(settings, s->text));
            break;
        case Call::DocumentStyle:
            soap::InvRegistry().RegisterInvokeOptions(*s->iface, soap::InvokeOption::ioDocument);
            break;
        case Call::MethodInfo:
            soap::InvRegistry().RegisterMethodInfo(*s->iface, s->operation, "", resolved(settings, s->extra), s->marks);
            break;
        case Call::ParamInfo:
            soap::InvRegistry().RegisterParamInfo(*s->iface, s->operation, s->name, "", resolved(settings, s->extra),
                                                  s->marks);
            break;
        // Registered for both directions, so sampleRequest, which skips response-only headers,
        // includes it.
        case Call::Header:
            soap::InvRegistry().RegisterHeaderClass(*s->iface, *s->cls, s->name, resolved(settings, s->text),
                                                    soap::HeaderDirection::hmtAll, s->required);
            break;
        case Call::Class:
            soap::RemClassRegistry().RegisterXSClass(*s->cls, resolved(settings, s->text), s->name, s->externalName);
            break;
        case Call::Info:
            soap::RemClassRegistry().RegisterXSInfo(*s->type, resolved(settings, s->text), s->name, s->externalName);
            break;
        // The external name comes from extra, not from externalName as in Class and Info, and so
        // may hold placeholders.
        case Call::ItemName:
            soap::RemClassRegistry().RegisterExternalPropName(*s->cls, s->name, resolved(settings, s->extra));
            break;
        }
    }
}

} // namespace contracts
