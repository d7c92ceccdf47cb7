#include "contracts/model/NamespaceSettings.h"

#include "platform/soap/SoapError.h"

namespace contracts {

const std::string& NamespaceSettings::byPlaceholder(std::string_view placeholder) const
{
#define KAVRO_CONTRACT_NAMESPACE(member, name, value) \
    if (placeholder == name)                          \
        return member;
#include "contracts/model/namespaces.def"
#undef KAVRO_CONTRACT_NAMESPACE
    throw soap::Error("Espaço de nomes desconhecido: " + std::string(placeholder));
}

NamespaceSettings& namespaceSettings()
{
    static NamespaceSettings settings;
    return settings;
}

} // namespace contracts
