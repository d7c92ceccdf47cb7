// Locale-free reading of numbers in the C library's syntax.
#include "platform/core/NumberText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace core {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Out of range: an exponent decides where one is written, else the integer part (all zeros
// means a tiny fraction).
bool overflows(std::string_view number)
{
    const std::size_t e = number.find_first_of("eE");
    if (e != std::string_view::npos)
        return e + 1 >= number.size() || number[e + 1] != '-';
    for (char c : number) {
        if (c == '.')
            return false;
        if (c >= '1' && c <= '9')
            return true;
    }
    return false;
}

} // namespace

LeadingNumber readLeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    // from_chars takes '-' but not '+'.
    if (i < text.size() && text[i] == '+' && i + 1 < text.size() && text[i + 1] != '-')
        ++i;
    double value = 0.0;
    const char* first = text.data() + i;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value, std::chars_format::general);
    if (ec == std::errc::invalid_argument)
        return {};
    if (ec == std::errc::result_out_of_range) {
        const std::string_view number(first, std::size_t(end - first));
        const bool negative = number.front() == '-';
        value = overflows(number) ? HUGE_VAL : 0.0;
        if (negative)
            value = -value;
    }
    return {value, std::size_t(end - text.data())};
}

} // namespace core
