#pragma once
// Amounts of the slips: a signed 64-bit count of ten-thousandths, as the original's currency type.
#include <compare>
#include <cstdint>

#include <QString>

namespace bankslips {

/// A fixed-point amount with four decimal places. Never goes through a double.
struct Currency {
    std::int64_t value = 0; ///< ten-thousandths

    constexpr Currency() = default;
    constexpr explicit Currency(std::int64_t tenThousandths) : value(tenThousandths) {}
    /// An amount of whole cents (12345 is 123,45).
    static constexpr Currency fromCents(std::int64_t cents) { return Currency(cents * 100); }

    constexpr auto operator<=>(const Currency&) const = default;
    constexpr Currency operator+(Currency o) const { return Currency(value + o.value); }
    constexpr Currency operator-(Currency o) const { return Currency(value - o.value); }

    /// The amount in cents, half a cent rounded away from zero.
    constexpr std::int64_t roundedCents() const { return value >= 0 ? (value + 50) / 100 : (value - 50) / 100; }
};

/// "1.234,56"; decimals past the cents only when the amount has them ("-0,0001").
QString FormatarValor(Currency value);

} // namespace bankslips
