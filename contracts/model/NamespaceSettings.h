#pragma once
// The namespaces whose text names a host: settings of the contract set, never constants of the
// contract code. Compiled defaults; whoever needs others sets them before the units register.
#include <string>
#include <string_view>

namespace contracts {

struct NamespaceSettings {
#define KAVRO_CONTRACT_NAMESPACE(member, placeholder, value) std::string member = value;
#include "contracts/model/namespaces.def"
#undef KAVRO_CONTRACT_NAMESPACE

    /// The value a catalogue placeholder ("base", "service" ...) stands for; throws for others.
    const std::string& byPlaceholder(std::string_view placeholder) const;
    /// A catalogue's namespace text with its placeholders ("{base}ZIV.WebService") resolved.
    std::string resolve(std::string_view pattern) const;
};

/// The contract set's settings, read by the unit registrations.
NamespaceSettings& namespaceSettings();

} // namespace contracts
