#pragma once
// The run time's xs:decimal object: the number held as its text (sign, digits, optional
// fraction, never an exponent), with checked conversions.
#include <string>

namespace soap {

class TXSDecimal {
public:
    TXSDecimal() = default;
    /// Takes an xs:decimal lexical form; throws soap::Error for anything else.
    static TXSDecimal fromXSDecimal(const std::string& text);
    /// From a double, with the shortest text that reads back as the same number, no exponent;
    /// throws for infinities and NaN.
    static TXSDecimal fromDouble(double value);

    const std::string& DecimalString() const { return m_text; }
    /// The value as a double (may round).
    double AsDouble() const;

    friend bool operator==(const TXSDecimal& a, const TXSDecimal& b) { return a.m_text == b.m_text; }

private:
    std::string m_text = "0";
};

/// True when `text` is an xs:decimal lexical form.
bool isXSDecimal(const std::string& text);

} // namespace soap
