/*
 * Converts between xs:dateTime text and its numeric parts. Both ways of building a value end in
 * the same parser, which checks the layout by fixed positions, then the ranges, and keeps the text
 * it accepted. The offset is stored but not applied, so converting back to a date and time gives
 * the clock reading as written.
 */
#include "platform/soap/TXSDateTime.h"

#include <cstdio>

#include "platform/soap/SoapError.h"

namespace soap {

namespace {

// Reads exactly n ASCII digits starting at `at`. `out` changes only on success, and text that is
// too short fails instead of being read past its end.
bool digits(const std::string& t, std::size_t at, std::size_t n, int& out)
{
    if (at + n > t.size())
        return false;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (t[i] < '0' || t[i] > '9')
            return false;
        v = v * 10 + (t[i] - '0');
    }
    out = v;
    return true;
}

[[noreturn]] void invalid(const std::string& text) { throw Error("Data e hora inválida: \"" + text + "\""); }

} // namespace

TXSDateTime TXSDateTime::fromXSDateTime(const std::string& text)
{
    // yyyy-mm-ddThh:mm:ss[.f+][Z|(+|-)hh:mm]; years of four digits (the peers' form).
    TXSDateTime v;
    std::size_t at = 0;
    // The length test precedes the first direct index, so positions 4 to 16 exist when they are
    // compared.
    if (!digits(text, 0, 4, v.m_year) || text.size() < 19 || text[4] != '-' || !digits(text, 5, 2, v.m_month)
        || text[7] != '-' || !digits(text, 8, 2, v.m_day) || text[10] != 'T' || !digits(text, 11, 2, v.m_hour)
        || text[13] != ':' || !digits(text, 14, 2, v.m_minute) || text[16] != ':' || !digits(text, 17, 2, v.m_second))
        invalid(text);
    at = 19;
    if (at < text.size() && text[at] == '.') {
        const std::size_t from = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        if (at == from)
            invalid(text);
        v.m_fraction = text.substr(from, at - from);
    }
    if (at < text.size()) {
        if (text[at] == 'Z' && at + 1 == text.size()) {
            v.m_offset = 0;
        } else if ((text[at] == '+' || text[at] == '-') && at + 6 == text.size() && text[at + 3] == ':') {
            int h = 0, m = 0;
            // The range ends at 14:00 exactly: +14:00 passes and +14:01 fails.
            if (!digits(text, at + 1, 2, h) || !digits(text, at + 4, 2, m) || h > 14 || m > 59 || (h == 14 && m))
                invalid(text);
            // The sign covers hours and minutes together: -03:30 gives -(3 * 60 + 30) = -210.
            v.m_offset = (text[at] == '-' ? -1 : 1) * (h * 60 + m);
        } else {
            invalid(text);
        }
    }
    // Hour 24 is accepted only with zero minutes and seconds; AsDateTime turns it into midnight of
    // the next day.
    const bool endOfDay = v.m_hour == 24 && v.m_minute == 0 && v.m_second == 0;
    core::TDateTime probe;
    if (v.m_year == 0 || v.m_month < 1 || v.m_month > 12 || !core::TryEncodeDate(v.m_year, v.m_month, v.m_day, probe)
        || (v.m_hour > 23 && !endOfDay) || v.m_minute > 59 || v.m_second > 59)
        invalid(text);
    v.m_text = text;
    return v;
}

TXSDateTime TXSDateTime::fromDateTime(core::TDateTime value, std::optional<int> offsetMinutes)
{
    const core::DateParts d = core::DecodeDate(value);
    const core::TimeParts t = core::DecodeTime(value);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day, t.hour, t.minute, t.second);
    std::string text = buf;
    if (t.millisecond) {
        std::snprintf(buf, sizeof buf, ".%03d", t.millisecond);
        text += buf;
    }
    if (offsetMinutes) {
        // The sign is written separately because -30 / 60 is 0 and would lose it: -30 becomes
        // -00:30.
        const int off = *offsetMinutes < 0 ? -*offsetMinutes : *offsetMinutes;
        std::snprintf(buf, sizeof buf, "%c%02d:%02d", *offsetMinutes < 0 ? '-' : '+', off / 60, off % 60);
        text += buf;
    }
    // Parsing the built text fills the fields and applies the range checks, so an offset beyond
    // 840 minutes either way throws here.
    return fromXSDateTime(text);
}

core::TDateTime TXSDateTime::AsDateTime() const
{
    // Padding and then cutting to three digits gives milliseconds: "5" becomes 500, and "1239"
    // becomes 123, truncated rather than rounded.
    const int ms = m_fraction.empty() ? 0 : std::stoi((m_fraction + "00").substr(0, 3));
    if (m_hour == 24)
        return core::EncodeDateTime(m_year, m_month, m_day, 0, 0, 0) + 1.0;
    return core::EncodeDateTime(m_year, m_month, m_day, m_hour, m_minute, m_second, ms);
}

} // namespace soap
