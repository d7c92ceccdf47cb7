#pragma once
// A number as a user types it into a number field, read with the session's separators.
#include <optional>

#include <QString>

#include "platform/core/FormatSettings.h"

namespace core {

/// What a typed text reads as, and how many digits stand on each side of its decimal separator
/// (what a column's NUMBER(p, s) is checked against).
struct TypedNumber {
    double value = 0;
    int integerDigits = 0; ///< as typed, leading zeros included
    int decimals = 0;
};

/// Reads `text` (blanks around ignored, an optional leading "-") with `fs`'s separators. A
/// thousands separator counts only where it groups three digits ("1.234,56", "12.345.678,9");
/// one that groups nothing, alone in a text without the decimal separator, is the decimal
/// separator it must be ("1234.56", "1.5", "0.500"). Anything else is no number: letters, two
/// decimal separators, a thousands separator after the decimal one ("1,234.56" where ',' is
/// the decimal separator), several separators that group nothing. Never depends on the process
/// locale.
std::optional<TypedNumber> readTypedNumber(const QString& text, const FormatSettings& fs);

} // namespace core
