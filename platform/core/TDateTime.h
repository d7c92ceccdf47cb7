#pragma once
#include <compare>
#include <optional>
#include <string>
#include <string_view>

class QDateTime;
class QDate;

namespace core {

/// The original platform's date-time: a day count with fraction since 1899-12-30 (0 = no date).
/// Date arithmetic (adding 0.125 day, "> 0" tests) works on this value as it stands.
struct TDateTime {
    double value = 0.0;

    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : value(days) {}

    constexpr bool isNull() const { return value == 0.0; }
    constexpr auto operator<=>(const TDateTime&) const = default;
    constexpr TDateTime operator+(double days) const { return TDateTime(value + days); }
    constexpr TDateTime operator-(double days) const { return TDateTime(value - days); }
    constexpr double operator-(TDateTime other) const { return value - other.value; }

    /// The date part (time at midnight).
    TDateTime datePart() const;
    /// The time part as a fraction of a day.
    double timePart() const;
};

struct DateParts {
    int year = 0, month = 0, day = 0;
};
struct TimeParts {
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

/// Throws core::Error when the date does not exist.
TDateTime EncodeDate(int year, int month, int day);
/// Throws core::Error when the time is out of range.
double EncodeTime(int hour, int minute, int second, int millisecond = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond = 0);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
DateParts DecodeDate(TDateTime dt);
/// Rounded to the nearest millisecond, as the original does.
TimeParts DecodeTime(TDateTime dt);
int DayOfWeek(TDateTime dt); ///< 1 = Sunday ... 7 = Saturday, as the original
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
TDateTime StartOfTheMonth(TDateTime dt);
TDateTime EndOfTheMonth(TDateTime dt); ///< last day, 23:59:59.999
TDateTime IncMonth(TDateTime dt, int months = 1);

/// Canonical storage text "yyyy-mm-dd hh:nn:ss" ("yyyy-mm-dd" when the time is midnight and
/// dateOnly is set). This is the one form dates take inside the database.
std::string ToIsoText(TDateTime dt, bool dateOnly = false);
/// Writes `value` as `width` digits, zeros in front, over `out` from `at` (the date texts of the
/// stores are put together this way, not by printf).
void PutDigits(std::string& out, std::size_t at, int value, int width);
/// Reads "yyyy-mm-dd", "yyyy-mm-dd hh:nn[:ss[.zzz]]" and the same with "T"; nullopt when not a date.
std::optional<TDateTime> FromIsoText(std::string_view text);

QDateTime ToQDateTime(TDateTime dt);
TDateTime FromQDateTime(const QDateTime& qdt);
QDate ToQDate(TDateTime dt);
TDateTime FromQDate(const QDate& d);

/// A source of "now" that tests can fix. Code that reads the clock takes one of these.
class Clock {
public:
    virtual ~Clock() = default;
    /// Local date and time.
    virtual TDateTime now() const = 0;
    TDateTime today() const { return now().datePart(); }
};

/// The machine's local clock.
class SystemClock final : public Clock {
public:
    TDateTime now() const override;
};

/// A clock standing still (or moved by hand) for tests.
class FixedClock final : public Clock {
public:
    explicit FixedClock(TDateTime at) : m_at(at) {}
    TDateTime now() const override { return m_at; }
    void set(TDateTime at) { m_at = at; }
    void advance(double days) { m_at = m_at + days; }

private:
    TDateTime m_at;
};

} // namespace core
