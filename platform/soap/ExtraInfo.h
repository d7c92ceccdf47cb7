#pragma once
// The extra information of a registration: "[Key="value"]" or "[Key="value", Key="value"]" with
// the keys ReturnName, Namespace and ArrayItemName.
#include <string>
#include <string_view>

namespace soap {

struct ExtraInfo {
    std::string returnName;
    std::string nameSpace;
    std::string arrayItemName;
};

/// Parses the text strictly (empty text: nothing); throws soap::Error on any other form:
/// unknown key, missing quote or bracket, a key given twice, more than two settings.
ExtraInfo parseExtraInfo(std::string_view text);

} // namespace soap
