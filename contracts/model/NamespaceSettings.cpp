/*
 * Fills the placeholders of namespace patterns from one settings object shared by the whole
 * program, matching them against the names listed in namespaces.def.
 */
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

std::string NamespaceSettings::resolve(std::string_view pattern) const
{
    std::string out;
    while (!pattern.empty()) {
        const auto open = pattern.find('{');
        // Without a complete pair of braces the rest is copied as it stands. For "{base}ZIV", open
        // is 0 and close is 5, so "base" is looked up and "ZIV" is left for the next pass.
        const auto close = open == std::string_view::npos ? open : pattern.find('}', open);
        if (close == std::string_view::npos) {
            out += pattern;
            break;
        }
        out += pattern.substr(0, open);
        out += byPlaceholder(pattern.substr(open + 1, close - open - 1));
        pattern.remove_prefix(close + 1);
    }
    return out;
}

NamespaceSettings& namespaceSettings()
{
    static NamespaceSettings settings;
    return settings;
}

} // namespace contracts
