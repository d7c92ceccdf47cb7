#pragma once
// Numbers read from text in the C library's syntax, alike under every process locale: the host
// and the ERP that loads us run under the user's locale (pt_BR: strtod wants ",").
#include <cstddef>
#include <string_view>

namespace core {

/// What readLeadingNumber found: the value and how many characters it took (0: no number).
struct LeadingNumber {
    double value = 0.0;
    std::size_t length = 0;
};

/// The number at the start of `text` as strtod reads it under the "C" locale: blanks before it,
/// an optional sign, digits with '.' as the decimal point, an optional exponent, "inf" or "nan"
/// (no hexadecimal form: "0x10" is the 0 before the "x"). A magnitude beyond a double's range gives ±HUGE_VAL, one below it ±0, as strtod does.
LeadingNumber readLeadingNumber(std::string_view text);

} // namespace core
