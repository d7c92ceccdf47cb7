// Oracle DATE values and format models of TO_CHAR and TO_DATE.
#include "erpdb/OraDate.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "erpdb/Routines.h"

namespace erpdb {

namespace {

// Both month tables are indexed by month minus 1 and stay in upper case, because startsWithNoCase
// folds only the text it searches and caseLike starts from an upper-case name.
constexpr const char* monthNames[] = {"JANEIRO", "FEVEREIRO", "MARÇO",    "ABRIL",   "MAIO",     "JUNHO",
                                      "JULHO",   "AGOSTO",    "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
constexpr const char* monthShort[] = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN",
                                      "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};

bool validDate(const OraDate& d)
{
    // The order of the tests matters: the month is known to be 1 to 12 before DaysInMonth is asked
    // for its length, since the && chain stops at the first failure.
    return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1
        && d.day <= core::DaysInMonth(d.year, d.month) && d.hour >= 0 && d.hour < 24 && d.minute >= 0 && d.minute < 60
        && d.second >= 0 && d.second < 60;
}

// Reads exactly `len` digits at `pos`, with no sign or blanks. A text that is too short gives
// false, so callers need no length check of their own for the field. On a non-digit `out` may
// already hold part of the number, so it counts only when the result is true.
bool readFixed(std::string_view s, size_t pos, size_t len, int& out)
{
    if (pos + len > s.size())
        return false;
    out = 0;
    for (size_t i = pos; i < pos + len; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// The elements of a format model, longest first so that "HH24" wins over "HH".
constexpr const char* elements[] = {"MONTH", "RRRR", "YYYY", "HH24", "HH12", "DDD", "YYY", "MON", "FM", "RR", "YY",
                                    "MM",    "DD",   "HH",   "MI",   "SS",   "AM",  "PM",  "D",   "Y",  "J"};

// The Julian day: days since 1 January 4712 BC, so one date minus another in whole days.
long julianDay(const OraDate& d)
{
    // The year is counted from March, so that the leap day falls at its end: `a` is 1 for January
    // and February, which then belong to the year before. For 2000-01-01, a = 1, y = 6799 and m =
    // 10, and the sum is 1 + 306 + 2481635 + 1699 - 67 + 16 - 32045 = 2451545.
    const long a = (14 - d.month) / 12;
    const long y = d.year + 4800 - a;
    const long m = d.month + 12 * a - 3;
    return d.day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// `word` must be given in upper case, because only the characters of `s` are folded. A word that
// would run past the end of `s` does not match.
bool startsWithNoCase(std::string_view s, size_t pos, std::string_view word)
{
    if (pos + word.size() > s.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(s[pos + i])) != word[i])
            return false;
    return true;
}

// One piece of a format model. formatDate and parseDate choose what to do by `name`, and go back
// to `raw` for literal text and, when writing, for the case of month names.
struct Element {
    std::string name; // upper case; empty for literal text
    std::string raw; // as written (case decides the case of names)
};

// Cuts a format model into elements and literals, from left to right. "DD/MM/YYYY" becomes DD,
// "/", MM, "/", YYYY. Both formatDate and parseDate run it over the whole format first, so an
// unknown element raises an error before any output or input is handled.
std::vector<Element> splitFormat(std::string_view format)
{
    std::vector<Element> out;
    size_t i = 0;
    while (i < format.size()) {
        // Quoted text becomes one literal without its quotes, and nothing inside it is taken for
        // an element. Without a closing quote it runs to the end of the format; the min below then
        // keeps `i` from passing the end.
        if (format[i] == '"') {
            size_t j = format.find('"', i + 1);
            if (j == std::string_view::npos)
                j = format.size();
            out.push_back({"", std::string(format.substr(i + 1, j - i - 1))});
            i = std::min(format.size(), j + 1);
            continue;
        }
        bool matched = false;
        for (const char* e : elements) {
            if (startsWithNoCase(format, i, e)) {
                const size_t len = std::string_view(e).size();
                out.push_back({e, std::string(format.substr(i, len))});
                i += len;
                matched = true;
                break;
            }
        }
        if (!matched) {
            // A letter or digit that starts no element is an error, while punctuation and blanks
            // stand for themselves, one literal per character.
            if (std::isalnum(static_cast<unsigned char>(format[i])))
                throw RoutineError("ORA-01821: formato de data não reconhecido");
            out.push_back({"", std::string(1, format[i])});
            ++i;
        }
    }
    return out;
}

// Month names follow the case of the element: "MON" -> "JAN", "Mon" -> "Jan", "mon" -> "jan".
std::string caseLike(const std::string& raw, std::string_view upperText)
{
    std::string out(upperText);
    // The first two letters of the element decide: both upper case keeps the name as it is, only
    // the first upper case gives a capital and small letters, and a small first letter makes the
    // whole name small, even for "mON".
    const bool firstUpper = !raw.empty() && std::isupper(static_cast<unsigned char>(raw[0]));
    const bool secondUpper = raw.size() > 1 && std::isupper(static_cast<unsigned char>(raw[1]));
    if (firstUpper && secondUpper)
        return out;
    for (size_t i = 0; i < out.size(); ++i) {
        if (i == 0 && firstUpper)
            continue;
        out[i] = char(std::tolower(static_cast<unsigned char>(out[i])));
    }
    // "MARÇO": the Ç is two bytes; lower it by hand.
    const std::string cedilhaUpper = "\xC3\x87";
    if (auto pos = out.find(cedilhaUpper); pos != std::string::npos && !(firstUpper && secondUpper))
        out.replace(pos, 2, "\xC3\xA7");
    return out;
}

// `width` is a minimum and cuts nothing off. With `fill` 5 becomes "05" at width 2; without it, as
// after FM, it stays "5".
std::string pad(int value, int width, bool fill)
{
    char buf[16];
    if (fill)
        std::snprintf(buf, sizeof buf, "%0*d", width, value);
    else
        std::snprintf(buf, sizeof buf, "%d", value);
    return buf;
}

// Adds the full months before the date to its day: 1 March 2024 gives 31 + 29 + 1 = 61.
int dayOfYear(const OraDate& d)
{
    int n = d.day;
    for (int m = 1; m < d.month; ++m)
        n += core::DaysInMonth(d.year, m);
    return n;
}

} // namespace

// Accepts a date alone, a date with hours and minutes, one with seconds, and one with a fraction
// after the seconds. Anything else, including a day the calendar lacks, gives nullopt and no
// exception. Without a time part the time fields keep the defaults of OraDate.
std::optional<OraDate> parseIsoDate(std::string_view s)
{
    OraDate d;
    if (s.size() < 10 || !readFixed(s, 0, 4, d.year) || s[4] != '-' || !readFixed(s, 5, 2, d.month) || s[7] != '-'
        || !readFixed(s, 8, 2, d.day))
        return std::nullopt;
    if (s.size() > 10) {
        // The size test comes before s[13] is read: readFixed has only proved that the text
        // reaches position 12.
        if ((s[10] != ' ' && s[10] != 'T') || !readFixed(s, 11, 2, d.hour) || s.size() < 16 || s[13] != ':'
            || !readFixed(s, 14, 2, d.minute))
            return std::nullopt;
        if (s.size() > 16) {
            if (s[16] != ':' || !readFixed(s, 17, 2, d.second))
                return std::nullopt;
            if (s.size() > 19) {
                if (s[19] != '.')
                    return std::nullopt;
                // The fraction is checked for digits but then dropped, not rounded: "10:20:30.9"
                // is read as 10:20:30.
                for (size_t i = 20; i < s.size(); ++i)
                    if (!std::isdigit(static_cast<unsigned char>(s[i])))
                        return std::nullopt;
            }
        }
    }
    if (!validDate(d))
        return std::nullopt;
    return d;
}

std::string formatIso(const OraDate& d)
{
    // Every date a statement returns or binds comes through here: digits by hand, not printf.
    const auto twoDigits = [](int v) { return v >= 0 && v <= 99; };
    // The fixed template below has room for four digits of year and two for each other field.
    // Values that do not fit take the snprintf route, which can write a sign or a wider field.
    if (d.year < 0 || d.year > 9999 || !twoDigits(d.month) || !twoDigits(d.day) || !twoDigits(d.hour)
        || !twoDigits(d.minute) || !twoDigits(d.second)) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                      d.second);
        return buf;
    }
    // The separators are already in place and only the digits are overwritten, so the offsets
    // passed to `put` must match this template. They are also the positions at which parseIsoDate
    // reads the fields.
    std::string out = "0000-00-00 00:00:00";
    const auto put = [&out](std::size_t at, int value, int width) { core::PutDigits(out, at, value, width); };
    put(0, d.year, 4);
    put(5, d.month, 2);
    put(8, d.day, 2);
    put(11, d.hour, 2);
    put(14, d.minute, 2);
    put(17, d.second, 2);
    return out;
}

core::TDateTime toDateTime(const OraDate& d)
{
    return core::EncodeDateTime(d.year, d.month, d.day, d.hour, d.minute, d.second);
}

// Turns a count of days into whole seconds first and takes both the date and the time from that
// one number, so the two cannot disagree around midnight. A fraction of a second is cut off, not
// rounded up.
OraDate fromDateTime(core::TDateTime value)
{
    // Whole seconds without the rounding of DecodeTime carrying into the next second.
    const double seconds = std::floor(value.value * 86400.0 + 1e-6);
    const core::TDateTime whole(seconds / 86400.0);
    const core::DateParts d = core::DecodeDate(whole);
    // The seconds since midnight, from 0 to 86399. A value ending in .25 gives 21600, which the
    // divisions below split into 06:00:00.
    const long long inDay =
        static_cast<long long>(seconds) - static_cast<long long>(std::floor(seconds / 86400.0)) * 86400;
    OraDate out;
    out.year = d.year;
    out.month = d.month;
    out.day = d.day;
    out.hour = int(inDay / 3600);
    out.minute = int(inDay / 60 % 60);
    out.second = int(inDay % 60);
    return out;
}

// Writes the elements in the order of the format. The date is not validated here: the month must
// be 1 to 12, because it indexes the name tables. With FM in front, "FMDD/MM/YYYY" writes 5 March
// 2024 as "5/3/2024"; a second FM turns the padding on again.
std::string formatDate(const OraDate& d, std::string_view format)
{
    std::string out;
    bool fill = true; // FM toggles the padding off
    for (const Element& e : splitFormat(format)) {
        const std::string& n = e.name;
        if (n.empty())
            out += e.raw;
        else if (n == "FM")
            fill = !fill;
        else if (n == "YYYY" || n == "RRRR")
            out += pad(d.year, 4, fill);
        else if (n == "YYY")
            out += pad(d.year % 1000, 3, fill);
        else if (n == "YY" || n == "RR")
            out += pad(d.year % 100, 2, fill);
        else if (n == "Y")
            out += pad(d.year % 10, 1, fill);
        else if (n == "MM")
            out += pad(d.month, 2, fill);
        else if (n == "MON")
            out += caseLike(e.raw, monthShort[d.month - 1]);
        else if (n == "MONTH")
            out += caseLike(e.raw, monthNames[d.month - 1]);
        else if (n == "DD")
            out += pad(d.day, 2, fill);
        else if (n == "DDD")
            out += pad(dayOfYear(d), 3, fill);
        else if (n == "D")
            out += pad(core::DayOfWeek(toDateTime(d)), 1, fill);
        else if (n == "HH24")
            out += pad(d.hour, 2, fill);
        else if (n == "HH" || n == "HH12")
            out += pad(d.hour % 12 == 0 ? 12 : d.hour % 12, 2, fill);
        else if (n == "MI")
            out += pad(d.minute, 2, fill);
        else if (n == "SS")
            out += pad(d.second, 2, fill);
        else if (n == "AM" || n == "PM")
            out += d.hour < 12 ? "AM" : "PM";
        else if (n == "J")
            out += std::to_string(julianDay(d));
    }
    return out;
}

// Walks the format and the text together, with `pos` as the next unread character. Fields that no
// element sets keep the defaults of OraDate. Range checks that need several fields wait until the
// loop is done, since elements may come in any order.
OraDate parseDate(std::string_view text, std::string_view format)
{
    OraDate d;
    bool pm = false, twelveHour = false;
    size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
    };
    // Takes at most `maxDigits` digits and accepts fewer. The limit lets fields stand side by
    // side, so "20240305" under YYYYMMDD splits into 2024, 3 and 5, and "5/3/2024" still fits
    // DD/MM/YYYY.
    auto number = [&](size_t maxDigits) -> std::optional<int> {
        skipBlanks();
        size_t start = pos;
        int value = 0;
        while (pos < text.size() && pos - start < maxDigits && std::isdigit(static_cast<unsigned char>(text[pos])))
            value = value * 10 + (text[pos++] - '0');
        if (pos == start)
            return std::nullopt;
        return value;
    };
    const std::vector<Element> parts = splitFormat(format);
    for (size_t k = 0; k < parts.size(); ++k) {
        const Element& e = parts[k];
        const std::string& n = e.name;
        if (pos >= text.size()) {
            // Oracle accepts a text that ends before the time elements of the format.
            break;
        }
        if (n.empty()) {
            // Punctuation matches any punctuation; literal text must match.
            if (e.raw.size() == 1 && !std::isalnum(static_cast<unsigned char>(e.raw[0]))) {
                // When the text has a letter or digit here, the separator is taken as left out and
                // `pos` stays. So "05032024" is read under "DD/MM/YYYY" as 5 March 2024.
                if (!std::isalnum(static_cast<unsigned char>(text[pos])))
                    ++pos;
                continue;
            }
            // The literal is raised to upper case because startsWithNoCase compares against an
            // upper-case word.
            std::string literal = e.raw;
            for (char& c : literal)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            if (!startsWithNoCase(text, pos, literal))
                throw RoutineError("ORA-01861: o literal não corresponde à string de formato");
            pos += e.raw.size();
            continue;
        }
        if (n == "FM")
            continue;
        if (n == "J")
            throw RoutineError("ORA-01821: formato de data não reconhecido");
        if (n == "MON" || n == "MONTH") {
            int found = 0;
            for (int m = 0; m < 12 && !found; ++m) {
                // The full name is tried before the short one: matching "JAN" first in "JANEIRO"
                // would leave "EIRO" behind for the next element. MONTH also accepts the short
                // form, but MON does not take the full one.
                if (n == "MONTH" && startsWithNoCase(text, pos, monthNames[m])) {
                    found = m + 1;
                    // The length is in bytes, as `pos` is, so the two-byte Ç of "MARÇO" is passed
                    // over whole.
                    pos += std::string_view(monthNames[m]).size();
                } else if (startsWithNoCase(text, pos, monthShort[m])) {
                    found = m + 1;
                    pos += 3;
                }
            }
            if (!found)
                throw RoutineError("ORA-01843: mês não é válido");
            d.month = found;
            continue;
        }
        if (n == "AM" || n == "PM") {
            skipBlanks();
            if (startsWithNoCase(text, pos, "PM"))
                pm = true;
            else if (!startsWithNoCase(text, pos, "AM"))
                throw RoutineError("ORA-01855: é necessário AM/A.M. ou PM/P.M.");
            pos += 2;
            continue;
        }
        // These are the most digits each element may take; number() accepts fewer.
        const size_t digits = (n == "YYYY" || n == "RRRR") ? 4
            : n == "YYY" || n == "DDD"                     ? 3
            : n == "Y" || n == "D"                         ? 1
                                                           : 2;
        const auto value = number(digits);
        if (!value)
            throw RoutineError("ORA-01858: foi encontrado um caractere não numérico onde se esperava um numérico");
        // RRRR given fewer than three significant digits picks the century as RR does: 49 becomes
        // 2049 and 50 becomes 1950. YYYY takes the number as written, so "24" is the year 24.
        if (n == "YYYY" || n == "RRRR")
            d.year = *value < 100 && n == "RRRR" ? (*value < 50 ? 2000 + *value : 1900 + *value) : *value;
        else if (n == "YY")
            d.year = 2000 + *value;
        else if (n == "RR")
            d.year = *value < 50 ? 2000 + *value : 1900 + *value;
        else if (n == "MM") {
            // Checked at once, so that DaysInMonth is not asked about a month read as 0 or 13
            // after the loop.
            if (*value < 1 || *value > 12)
                throw RoutineError("ORA-01843: mês não é válido");
            d.month = *value;
        } else if (n == "DD")
            d.day = *value;
        else if (n == "HH24")
            d.hour = *value;
        else if (n == "HH" || n == "HH12") {
            d.hour = *value;
            twelveHour = true;
        } else if (n == "MI")
            d.minute = *value;
        else if (n == "SS")
            d.second = *value;
        else
            throw RoutineError("ORA-01821: formato de data não reconhecido");
    }
    // Blanks at the end of the text are allowed; anything else left over means the format was too
    // short for it.
    skipBlanks();
    if (pos < text.size())
        throw RoutineError(
            "ORA-01830: a imagem do formato de data termina antes de converter toda a string de entrada");
    // Done after the loop because the AM or PM mark may stand before or after the hour. The
    // remainder by 12 turns 12 AM into 0 and keeps 12 PM at 12, while 3 PM becomes 15.
    if (twelveHour) {
        if (d.hour < 1 || d.hour > 12)
            throw RoutineError("ORA-01849: a hora deve estar entre 1 e 12");
        d.hour = d.hour % 12 + (pm ? 12 : 0);
    }
    // A day no month has is reported apart from one that only this month lacks: 32 stops here,
    // while 30 February passes this test and ends in ORA-01839 below.
    if (d.day < 1 || d.day > 31)
        throw RoutineError("ORA-01847: o dia do mês deve estar entre 1 e o último dia do mês");
    if (!validDate(d)) {
        if (d.day > core::DaysInMonth(d.year, d.month))
            throw RoutineError("ORA-01839: data não válida para o mês especificado");
        throw RoutineError("ORA-01850: a hora deve estar entre 0 e 23");
    }
    return d;
}

// Without a format, gives the shortest plain decimal text. With one, it strips the sign elements
// from the mask, rounds the value to the mask's decimals, lays the integer digits into its slots
// and adds the sign last.
std::string formatNumber(double value, std::string_view format, char decimal, char group)
{
    if (format.empty()) {
        char buf[400];
        // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 comes out as
        // "0.3".
        std::string s(buf, std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15).ptr);
        // Large and very small values come out with an exponent, so they are written again in
        // fixed form with ten decimals and the zeros at the end removed: 1e20 becomes a 1 and
        // twenty zeros.
        if (s.find('e') != std::string::npos) {
            s.assign(buf, std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 10).ptr);
            while (!s.empty() && s.back() == '0')
                s.pop_back();
            if (!s.empty() && s.back() == '.')
                s.pop_back();
        }
        for (char& c : s)
            if (c == '.')
                c = decimal;
        // Oracle writes 0.5 as ".5" and -0.5 as "-.5".
        if (s.rfind("0", 0) == 0 && s.size() > 1 && s[1] == decimal)
            s.erase(0, 1);
        else if (s.rfind("-0", 0) == 0 && s.size() > 2 && s[2] == decimal)
            s.erase(1, 1);
        return s;
    }
    std::string fmt(format);
    bool fm = false;
    // FM, S and MI are taken off in this order, since each test looks only at the start or end of
    // what is left. The slot counts and the overflow width below depend on the remaining mask
    // alone.
    if (startsWithNoCase(fmt, 0, "FM")) {
        fm = true;
        fmt.erase(0, 2);
    }
    bool leadingSign = false, trailingMinus = false;
    if (!fmt.empty() && (fmt.front() == 'S' || fmt.front() == 's')) {
        leadingSign = true;
        fmt.erase(0, 1);
    }
    if (fmt.size() >= 2 && startsWithNoCase(fmt, fmt.size() - 2, "MI")) {
        trailingMinus = true;
        fmt.erase(fmt.size() - 2);
    }
    // Split at the decimal element.
    size_t point = std::string::npos;
    for (size_t i = 0; i < fmt.size(); ++i)
        if (fmt[i] == '.' || fmt[i] == 'D' || fmt[i] == 'd') {
            point = i;
            break;
        }
    const std::string intPart = fmt.substr(0, point);
    const std::string fracPart = point == std::string::npos ? std::string() : fmt.substr(point + 1);
    int fracDigits = 0;
    for (char c : fracPart)
        if (c == '9' || c == '0')
            ++fracDigits;
    const bool negative = value < 0;
    // The value is scaled and rounded as one whole number, so a carry from the decimals reaches
    // the integer part: 9.996 with two decimals becomes 1000, then "10" and "00".
    const double scaled = std::round(std::fabs(value) * std::pow(10.0, fracDigits));
    char buf[400];
    std::string digits(buf, std::to_chars(buf, buf + sizeof buf, scaled, std::chars_format::fixed, 0).ptr);
    // Leading zeros ensure at least one digit remains before the decimals. With two decimals, 0.05
    // scales to "5", is filled to "005" and splits into "0" and "05".
    while (int(digits.size()) <= fracDigits)
        digits.insert(0, "0");
    std::string intDigits = digits.substr(0, digits.size() - fracDigits);
    const std::string fracText = digits.substr(digits.size() - fracDigits);
    int slots = 0;
    size_t firstZero = std::string::npos;
    for (size_t i = 0; i < intPart.size(); ++i)
        if (intPart[i] == '9' || intPart[i] == '0') {
            if (intPart[i] == '0' && firstZero == std::string::npos)
                firstZero = size_t(slots);
            ++slots;
        }
    // A zero integer part is emptied so that the mask decides how it looks: "0.00" writes the
    // zero, "9.99" leaves a blank.
    if (intDigits == "0")
        intDigits.clear();
    // Digits that do not fit the slots are not cut; the result is filled with "#", one more than
    // the mask is long, for the sign. 1000 under "999" gives "####".
    if (int(intDigits.size()) > slots)
        return std::string(fmt.size() + 1, '#');
    // Fill the integer slots from the right.
    std::string body;
    int remaining = int(intDigits.size());
    int slot = slots;
    bool started = false;
    for (size_t i = 0; i < intPart.size(); ++i) {
        const char c = intPart[i];
        if (c == '9' || c == '0') {
            --slot;
            // `slot` counts from the right and `firstZero` from the left, hence the conversion.
            // From the first 0 of the mask onwards, empty slots print a zero: 5 under "9099" gives
            // a blank and then "005".
            const bool forceZero = firstZero != std::string::npos && size_t(slots - 1 - slot) >= firstZero;
            if (slot < remaining) {
                body += intDigits[intDigits.size() - 1 - size_t(slot)];
                started = true;
            } else if (forceZero) {
                body += '0';
                started = true;
            } else if (!fm) {
                body += ' ';
            }
        } else if (c == ',' || c == 'G' || c == 'g') {
            // A group separator appears only after a digit has been written. Before that a blank
            // keeps the width, so 12 under "999,999" shows no stray comma.
            if (started)
                body += (c == ',') ? ',' : group;
            else if (!fm)
                body += ' ';
        } else {
            body += c;
        }
    }
    // Zero under a mask of only 9s would otherwise show nothing. Its last blank becomes "0", or a
    // "0" is added when FM left no blanks.
    if (!started && fracDigits == 0) {
        const size_t last = body.find_last_of(' ');
        if (last == std::string::npos)
            body += '0';
        else
            body[last] = '0';
    }
    if (point != std::string::npos) {
        body += (fmt[point] == '.') ? '.' : decimal;
        body += fracText;
    }
    // The sign: a leading blank for positives (unless FM), "-" before the first digit.
    std::string sign = negative ? "-" : (leadingSign ? "+" : (fm || trailingMinus ? "" : " "));
    std::string out;
    if (trailingMinus) {
        out = body + (negative ? "-" : (fm ? "" : " "));
    } else {
        // The sign goes directly before the first character that is not blank, not at the start of
        // the field: -12 under "999" gives " -12".
        size_t firstNonBlank = body.find_first_not_of(' ');
        if (firstNonBlank == std::string::npos)
            firstNonBlank = body.size();
        out = body.substr(0, firstNonBlank) + sign + body.substr(firstNonBlank);
    }
    if (fm) {
        const size_t b = out.find_first_not_of(' ');
        out = b == std::string::npos ? std::string() : out.substr(b);
    }
    return out;
}

} // namespace erpdb
