#pragma once
// The run time's xs:dateTime object: a date and time with optional fraction and offset, which
// keeps the lexical form it was read or set with so that a round trip is exact.
#include <optional>
#include <string>

#include "platform/core/TDateTime.h"

namespace soap {

class TXSDateTime {
public:
    TXSDateTime() = default;
    /// Parses the xs:dateTime lexical form; throws soap::Error when it is not one.
    static TXSDateTime fromXSDateTime(const std::string& text);
    /// From a local date and time, written with the given offset in minutes (none: no zone).
    static TXSDateTime fromDateTime(core::TDateTime value, std::optional<int> offsetMinutes = std::nullopt);

    /// The lexical form (the one read, or the canonical form of a built value).
    const std::string& NativeToXS() const { return m_text; }
    /// The date and time as written, without applying the offset.
    core::TDateTime AsDateTime() const;
    int Year() const { return m_year; }
    int Month() const { return m_month; }
    int Day() const { return m_day; }
    int Hour() const { return m_hour; }
    int Minute() const { return m_minute; }
    int Second() const { return m_second; }
    /// The fraction digits as written ("" when none).
    const std::string& fraction() const { return m_fraction; }
    /// Offset in minutes from UTC (nullopt: no zone given).
    std::optional<int> offsetMinutes() const { return m_offset; }

    friend bool operator==(const TXSDateTime& a, const TXSDateTime& b) { return a.m_text == b.m_text; }

private:
    std::string m_text = "0001-01-01T00:00:00";
    int m_year = 1, m_month = 1, m_day = 1, m_hour = 0, m_minute = 0, m_second = 0;
    std::string m_fraction;
    std::optional<int> m_offset;
};

} // namespace soap
