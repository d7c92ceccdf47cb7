/*
 * Converts between the day count of TDateTime and calendar parts, ISO text and Qt's date types. On
 * the way in, TryEncodeDate and EncodeTime check the parts and daysFromCivil turns the date into a
 * number. On the way out, split cuts the number into whole days and milliseconds, and
 * civilFromDays turns the days into a date. DecodeDate and DecodeTime both go through split, so a
 * time that rounds up to midnight also moves the date.
 */
#include "platform/core/TDateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include <QDateTime>

#include "platform/core/Errors.h"

namespace core {
namespace {

// Days between 1970-01-01 and the platform's day zero, 1899-12-30.
constexpr long long kUnixEpochOffset = 25569;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
constexpr long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    // January and February count as the end of the year before. The leap day is then the last day
    // of the counted year, and the month formula needs no leap case.
    y -= m <= 2;
    // The 399 makes the division round down for negative years, which keeps yoe within 0 to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // With March as month 0, (153 * month + 2) / 5 is the number of days before the month: 0, 31,
    // 61, 92 and so on.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the era is 4, yoe 369 and doy 306, so doe is 135080 and 584388 + 135080 -
    // 719468 gives 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of daysFromCivil, with the same March-based years and 400-year eras of 146097 days; the
// year goes up by one again for January and February.
constexpr DateParts civilFromDays(long long z)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days before dividing, so that the last day of a leap year
    // is not counted into the next: day 1460 gives (1460 - 1) / 365 = 3, not 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp + (mp < 10 ? 3 : -9);
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// Whole days and milliseconds of the day, with the original's sign convention
// (the time part is the absolute fraction).
void split(TDateTime dt, long long& days, long long& ms)
{
    // Truncation goes toward zero, so -1.25 is day -1 with 0.25 of a day, 06:00 on 1899-12-29.
    double whole = std::trunc(dt.value);
    long long total = std::llround(std::fabs(dt.value - whole) * 86400000.0);
    days = static_cast<long long>(whole);
    if (total >= 86400000) { // rounding reached the next day
        total -= 86400000;
        days += dt.value < 0 ? -1 : 1;
    }
    ms = total;
}

// Takes plain digits only, no sign or blank, and leaves `out` alone on failure. There is no
// overflow check: callers ask for at most four digits.
bool parseInt(std::string_view s, size_t pos, size_t len, int& out)
{
    if (pos + len > s.size())
        return false;
    int v = 0;
    for (size_t i = pos; i < pos + len; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

} // namespace

TDateTime TDateTime::datePart() const { return TDateTime(std::trunc(value)); }
double TDateTime::timePart() const { return std::fabs(value - std::trunc(value)); }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// `out` is written only on success. The month is tested before DaysInMonth is asked, and years
// outside 1 to 9999 are refused.
bool TryEncodeDate(int year, int month, int day, TDateTime& out)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    out = TDateTime(static_cast<double>(daysFromCivil(year, month, day) + kUnixEpochOffset));
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime out;
    if (!TryEncodeDate(year, month, day, out))
        throw Error("Data inválida");
    return out;
}

// 24:00 and second 60 are refused, so the result stays below 1. 06:00 gives 21600000 / 86400000 =
// 0.25.
double EncodeTime(int hour, int minute, int second, int millisecond)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0
        || millisecond > 999)
        throw Error("Hora inválida");
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / 86400000.0;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    TDateTime d = EncodeDate(year, month, day);
    double t = EncodeTime(hour, minute, second, millisecond);
    // Before day zero the time is subtracted, because split reads the fraction without its sign:
    // 1899-12-29 06:00 is -1 - 0.25 = -1.25.
    return TDateTime(d.value >= 0 ? d.value + t : d.value - t);
}

DateParts DecodeDate(TDateTime dt)
{
    long long days, ms;
    split(dt, days, ms);
    return civilFromDays(days - kUnixEpochOffset);
}

TimeParts DecodeTime(TDateTime dt)
{
    long long days, ms;
    split(dt, days, ms);
    TimeParts t;
    t.millisecond = static_cast<int>(ms % 1000);
    long long s = ms / 1000;
    t.second = static_cast<int>(s % 60);
    t.minute = static_cast<int>((s / 60) % 60);
    t.hour = static_cast<int>(s / 3600);
    return t;
}

int DayOfWeek(TDateTime dt)
{
    long long days, ms;
    split(dt, days, ms);
    // 1899-12-30 was a Saturday (7).
    long long r = ((days % 7) + 7) % 7; // 0 -> Saturday
    // Turns Saturday = 0 into Sunday = 1 to Saturday = 7. Day 25569 (1970-01-01) leaves 5, and (5
    // + 6) % 7 + 1 = 5, a Thursday.
    return static_cast<int>((r + 6) % 7) + 1;
}

TDateTime StartOfTheMonth(TDateTime dt)
{
    DateParts p = DecodeDate(dt);
    return EncodeDate(p.year, p.month, 1);
}

TDateTime EndOfTheMonth(TDateTime dt)
{
    DateParts p = DecodeDate(dt);
    return EncodeDateTime(p.year, p.month, DaysInMonth(p.year, p.month), 23, 59, 59, 999);
}

TDateTime IncMonth(TDateTime dt, int months)
{
    DateParts p = DecodeDate(dt);
    // Months are counted from zero so that division carries the year: December 2023 plus 2 is
    // 24289, which gives year 2024, remainder 1, February.
    long long m = static_cast<long long>(p.year) * 12 + (p.month - 1) + months;
    int year = static_cast<int>(m / 12);
    int month = static_cast<int>(m % 12) + 1;
    // The day is cut to the length of the target month: 31 January plus one month is 28 or 29
    // February.
    int day = std::min(p.day, DaysInMonth(year, month));
    TDateTime d = EncodeDate(year, month, day);
    return TDateTime(d.value + dt.timePart());
}

std::string ToIsoText(TDateTime dt, bool dateOnly)
{
    DateParts d = DecodeDate(dt);
    TimeParts t = DecodeTime(dt);
    // PutDigits has room for exactly four year digits and no sign, so other years are formatted by
    // snprintf.
    if (d.year < 0 || d.year > 9999) {
        char buf[64];
        if (dateOnly)
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
        else if (t.millisecond)
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year, d.month, d.day, t.hour,
                          t.minute, t.second, t.millisecond);
        else
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, t.hour, t.minute,
                          t.second);
        return buf;
    }
    // Every date bound to a statement comes through here: digits by hand, not printf.
    std::string out = dateOnly ? "0000-00-00" : t.millisecond ? "0000-00-00 00:00:00.000" : "0000-00-00 00:00:00";
    // The template already holds the separators; the positions below overwrite its zeros only and
    // must match its layout.
    const auto put = [&out](std::size_t at, int value, int width) { PutDigits(out, at, value, width); };
    put(0, d.year, 4);
    put(5, d.month, 2);
    put(8, d.day, 2);
    if (!dateOnly) {
        put(11, t.hour, 2);
        put(14, t.minute, 2);
        put(17, t.second, 2);
        if (t.millisecond)
            put(20, t.millisecond, 3);
    }
    return out;
}

// Fills from the right, so 7 in width 2 gives "07"; digits beyond `width` are lost. `value` must
// not be negative, and `out` must already reach to at + width.
void PutDigits(std::string& out, std::size_t at, int value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
}

std::optional<TDateTime> FromIsoText(std::string_view s)
{
    int y, mo, d;
    // The length test comes first because s[4] and s[7] are read without a check of their own.
    if (s.size() < 10 || !parseInt(s, 0, 4, y) || s[4] != '-' || !parseInt(s, 5, 2, mo) || s[7] != '-'
        || !parseInt(s, 8, 2, d))
        return std::nullopt;
    TDateTime date;
    if (!TryEncodeDate(y, mo, d, date))
        return std::nullopt;
    if (s.size() == 10)
        return date;
    int h = 0, mi = 0, se = 0, ms = 0;
    // The size test must stay ahead of s[13]; seconds are optional, so "hh:nn" may end the text at
    // 16.
    if ((s[10] != ' ' && s[10] != 'T') || !parseInt(s, 11, 2, h) || s.size() < 16 || s[13] != ':'
        || !parseInt(s, 14, 2, mi))
        return std::nullopt;
    size_t pos = 16;
    if (pos < s.size() && s[pos] == ':') {
        if (!parseInt(s, pos + 1, 2, se))
            return std::nullopt;
        pos += 3;
        if (pos < s.size() && s[pos] == '.') {
            size_t digits = 0;
            int frac = 0;
            // Digits after the third are read but dropped, not rounded: ".1239" gives 123. Shorter
            // fractions are filled up below, so ".5" gives 500.
            for (++pos; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos, ++digits)
                if (digits < 3)
                    frac = frac * 10 + (s[pos] - '0');
            if (digits == 0)
                return std::nullopt;
            for (; digits < 3; ++digits)
                frac *= 10;
            ms = frac;
        }
    }
    if (pos != s.size())
        return std::nullopt;
    // Checked here because EncodeTime would throw, while this function answers bad text with
    // nullopt.
    if (h > 23 || mi > 59 || se > 59)
        return std::nullopt;
    return TDateTime(date.value + EncodeTime(h, mi, se, ms));
}

QDateTime ToQDateTime(TDateTime dt)
{
    DateParts d = DecodeDate(dt);
    TimeParts t = DecodeTime(dt);
    return QDateTime(QDate(d.year, d.month, d.day), QTime(t.hour, t.minute, t.second, t.millisecond));
}

// An invalid value becomes 0, "no date". The parts are taken as `qdt` shows them, without a time
// zone conversion.
TDateTime FromQDateTime(const QDateTime& qdt)
{
    if (!qdt.isValid())
        return TDateTime();
    QDate d = qdt.date();
    QTime t = qdt.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

QDate ToQDate(TDateTime dt)
{
    DateParts d = DecodeDate(dt);
    return QDate(d.year, d.month, d.day);
}

TDateTime FromQDate(const QDate& d)
{
    if (!d.isValid())
        return TDateTime();
    return EncodeDate(d.year(), d.month(), d.day());
}

TDateTime SystemClock::now() const { return FromQDateTime(QDateTime::currentDateTime()); }

} // namespace core
