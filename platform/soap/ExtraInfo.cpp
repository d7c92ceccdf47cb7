/*
 * Turns the bracketed text of a registration into an ExtraInfo, consuming it from left to right as
 * key, quoted value and separator. Each step that does not match ends in the same error, so a
 * caller gets either a complete result or an exception.
 */
#include "platform/soap/ExtraInfo.h"

#include "platform/soap/SoapError.h"

namespace soap {

namespace {

// Quotes the whole text, not the part left to parse. Being noreturn, it lets the checks go on
// without a return.
[[noreturn]] void malformed(std::string_view text)
{
    throw Error("Informação extra de registro malformada: " + std::string(text));
}

} // namespace

ExtraInfo parseExtraInfo(std::string_view text)
{
    ExtraInfo info;
    if (text.empty())
        return info;
    if (text.size() < 2 || text.front() != '[' || text.back() != ']')
        malformed(text);
    std::string_view rest = text.substr(1, text.size() - 2);
    bool seenReturn = false, seenNamespace = false, seenItem = false;
    int settings = 0;
    while (true) {
        const auto eq = rest.find('=');
        // Also rejects "[]" and a trailing ", ", which leave nothing to search.
        if (eq == std::string_view::npos || eq == 0)
            malformed(text);
        const std::string_view key = rest.substr(0, eq);
        rest.remove_prefix(eq + 1);
        if (rest.empty() || rest.front() != '"')
            malformed(text);
        const auto close = rest.find('"', 1);
        if (close == std::string_view::npos)
            malformed(text);
        // Values have no escapes: the next quote ends them, while "=" or "]" inside is kept.
        std::string value(rest.substr(1, close - 1));
        rest.remove_prefix(close + 1);
        if (++settings > 2)
            malformed(text);
        if (key == "ReturnName" && !seenReturn) {
            info.returnName = std::move(value);
            // Namespace is refused once ArrayItemName was seen, so their order is fixed.
            seenReturn = true;
        } else if (key == "Namespace" && !seenNamespace && !seenItem) {
            info.nameSpace = std::move(value);
            seenNamespace = true;
        } else if (key == "ArrayItemName" && !seenItem) {
            info.arrayItemName = std::move(value);
            seenItem = true;
        } else {
            malformed(text);
        }
        if (rest.empty())
            break;
        if (rest.substr(0, 2) != ", ")
            malformed(text);
        rest.remove_prefix(2);
    }
    // Checked after the loop because ReturnName may come first or second.
    if (seenReturn && settings > 1)
        malformed(text); // ReturnName stands alone
    return info;
}

} // namespace soap
