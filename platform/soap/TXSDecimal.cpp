/*
 * Holds a decimal as checked text, so the digits are kept as given. Both factories pass through
 * one syntax check before storing, and a double is computed only on request.
 */
#include "platform/soap/TXSDecimal.h"

#include <charconv>
#include <cmath>

#include "platform/core/NumberText.h"
#include "platform/soap/SoapError.h"

namespace soap {

bool isXSDecimal(const std::string& t)
{
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    bool anyDigit = false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        ++i;
        anyDigit = true;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            ++i;
            anyDigit = true;
        }
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, while "." and "+" fail.
    // Leftover text, such as the "e3" of "1e3", fails too.
    return anyDigit && i == t.size();
}

TXSDecimal TXSDecimal::fromXSDecimal(const std::string& text)
{
    if (!isXSDecimal(text))
        throw Error("Número decimal inválido: \"" + text + "\"");
    TXSDecimal d;
    d.m_text = text;
    return d;
}

TXSDecimal TXSDecimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        throw Error("Número decimal inválido: não finito");
    // Leaves room for the longest fixed forms: the largest double has 309 integer digits, and the
    // smallest needs 324 decimals.
    char buf[400];
    // Shortest form that reads back; fixed notation never carries an exponent.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (r.ec != std::errc())
        throw Error("Número decimal inválido");
    return fromXSDecimal(std::string(buf, r.ptr));
}

double TXSDecimal::AsDouble() const { return core::readLeadingNumber(m_text).value; }

} // namespace soap
