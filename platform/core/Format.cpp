// Locale-free number and date text in the original platform's conventions.
#include "platform/core/Format.h"

#include <charconv>
#include <cmath>
#include <vector>

#include <QStringList>

#include "platform/core/Errors.h"

namespace core {

namespace {

// |value| as 15 significant decimal digits: value = 0.digits * 10^pointPos.
struct Decimal {
    QString digits; // without leading zeros, may have trailing zeros; empty for zero
    int pointPos = 0; // digits before the decimal point
};

// Formats the magnitude in scientific notation and reads the text back, so later steps work on
// decimal digits instead of binary fractions. 1234.5 becomes "1.23450000000000e+03", hence digits
// "12345" and pointPos 4. The sign is dropped and left to the callers. Zero, infinities and NaN
// all return empty digits with pointPos 0.
Decimal toDecimal(double value)
{
    Decimal d;
    value = std::fabs(value);
    if (value == 0.0 || !std::isfinite(value))
        return d;
    char buf[40];
    // Precision 14 counts the digits after the point, which with the one before it makes 15
    // significant digits.
    const char* const end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14).ptr;
    // "d.dddddddddddddde[+-]xx"
    QString digits;
    const char* p = buf;
    for (; p != end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += QLatin1Char(*p);
    int exp = 0;
    if (p != end) {
        // std::from_chars accepts a minus but not a plus, so a plus must be skipped or the
        // exponent would stay 0.
        ++p;
        if (p != end && *p == '+')
            ++p;
        std::from_chars(p, end, exp);
    }
    while (digits.endsWith(u'0'))
        digits.chop(1);
    d.digits = digits;
    // Scientific form keeps one digit before the point, so the position is one more than the
    // exponent: 0.005 has exponent -3 and pointPos -2.
    d.pointPos = exp + 1;
    return d;
}

// Rounds half away from zero to `decimals` places; gives the integer digits ("" for zero) and
// exactly `decimals` fraction digits.
void roundDecimal(const Decimal& d, int decimals, QString& intPart, QString& fracPart)
{
    // All digits up to the last kept place, leading zeros added for small numbers.
    QString all;
    // From here point is the index in all where the fraction starts. For 0.005 pointPos is -2, so
    // two zeros go in front, giving "005" with point 0.
    int point = d.pointPos;
    if (point < 0) {
        all = QString(-point, u'0') + d.digits;
        point = 0;
    } else {
        all = d.digits;
    }
    const int keep = point + decimals;
    // The first dropped digit alone decides, because the 15-digit text is already the value being
    // rounded. 1.005 has digits "1005"; with two decimals keep is 3, all[3] is '5', and the result
    // is "1" and "01". This must be read before the truncation below removes that digit.
    bool roundUp = keep >= 0 && keep < all.size() && all[keep] >= u'5';
    if (keep < 0) {
        all.clear();
    } else {
        if (all.size() < keep)
            all += QString(keep - all.size(), u'0');
        all.truncate(keep);
    }
    if (roundUp) {
        // The carry runs leftwards through the nines and stops at the first digit that can grow.
        int i = all.size() - 1;
        for (; i >= 0; --i) {
            if (all[i] == u'9') {
                all[i] = u'0';
            } else {
                all[i] = QChar(all[i].unicode() + 1);
                break;
            }
        }
        // Each kept digit was a nine, or none was kept, so a new leading 1 moves the point right.
        // 9.995 to two decimals goes from "999" to "1000" with point 2, giving "10" and "00"; 0.5
        // to no decimals keeps nothing and becomes "1".
        if (i < 0) {
            all.prepend(u'1');
            ++point;
        }
    }
    if (point > all.size())
        all += QString(point - all.size(), u'0');
    intPart = all.left(point);
    fracPart = all.mid(point);
    if (fracPart.size() < decimals)
        fracPart += QString(decimals - fracPart.size(), u'0');
    int lead = 0;
    while (lead < intPart.size() && intPart[lead] == u'0')
        ++lead;
    intPart.remove(0, lead);
}

// Splits a FormatFloat format into its sections, quotes respected.
QStringList splitSections(const QString& format)
{
    // The quotes stay in the sections because applySection parses them again. At least one section
    // always comes back, even for an empty format, so FormatFloat may index the first without a
    // check.
    QStringList sections;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    sections << cur;
    return sections;
}

// The text is filled only for Literal tokens; the other kinds are fully described by kind.
struct Token {
    enum Kind { Zero, Hash, Point, Literal } kind;
    QString text;
};

// Works in passes: split the section into tokens, count the placeholders on each side of the
// point, round the value to that many decimals, then walk the tokens again to place the digits.
// With withSign false no minus is written, which is how the negative section supplies its own
// marking.
QString applySection(const QString& section, double value, const FormatSettings& fs, bool withSign)
{
    std::vector<Token> tokens;
    bool thousands = false;
    bool seenPoint = false;
    for (int i = 0; i < section.size(); ++i) {
        QChar c = section[i];
        if (c == u'"' || c == u'\'') {
            // A quote that is never closed takes the rest of the section as literal text.
            int end = section.indexOf(c, i + 1);
            if (end < 0)
                end = section.size();
            tokens.push_back({Token::Literal, section.mid(i + 1, end - i - 1)});
            i = end;
        } else if (c == u'0') {
            tokens.push_back({Token::Zero, {}});
        } else if (c == u'#') {
            tokens.push_back({Token::Hash, {}});
        } else if (c == u'.') {
            // Only the first point counts; later ones are dropped, so there is a single boundary
            // between integer and fraction.
            if (!seenPoint)
                tokens.push_back({Token::Point, {}});
            seenPoint = true;
        } else if (c == u',') {
            // The comma leaves no token behind, so its place in the section does not matter.
            thousands = true;
        } else {
            tokens.push_back({Token::Literal, QString(c)});
        }
    }
    // Without a point this stays at the end of the tokens, so the fraction loops below have
    // nothing to visit.
    std::size_t pointAt = tokens.size();
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].kind == Token::Point)
            pointAt = i;
    int intSlots = 0, minInt = 0, fracSlots = 0, minFrac = 0;
    bool zeroSeen = false;
    for (std::size_t i = 0; i < pointAt; ++i) {
        if (tokens[i].kind == Token::Zero)
            zeroSeen = true;
        if (tokens[i].kind == Token::Zero || tokens[i].kind == Token::Hash) {
            ++intSlots;
            // Once a "0" has been seen, each placeholder after it is mandatory too, even a "#".
            // "#,##0" has four slots and a minimum of one digit.
            if (zeroSeen)
                ++minInt;
        }
    }
    for (std::size_t i = pointAt; i < tokens.size(); ++i) {
        if (tokens[i].kind == Token::Zero || tokens[i].kind == Token::Hash) {
            ++fracSlots;
            // The last "0" sets the minimum, so a "#" to its left also becomes mandatory: "0.0#"
            // needs one decimal, "0.#0" needs two.
            if (tokens[i].kind == Token::Zero)
                minFrac = fracSlots;
        }
    }
    if (intSlots == 0 && fracSlots == 0) // no placeholder: the literals alone
    {
        QString out;
        for (const Token& t : tokens)
            if (t.kind == Token::Literal)
                out += t.text;
        return out;
    }

    QString intDigits, fracDigits;
    roundDecimal(toDecimal(value), fracSlots, intDigits, fracDigits);
    // Rounding gave one digit for each fraction slot; trailing zeros that only "#" slots asked for
    // now go. 1.5 under "0.0#" goes from "50" to "5".
    while (fracDigits.size() > minFrac && fracDigits.endsWith(u'0'))
        fracDigits.chop(1);
    if (intDigits.size() < minInt)
        intDigits.prepend(QString(minInt - intDigits.size(), u'0'));
    // Tested on the rounded digits, not on the value, so that -0.001 under "0.00" shows "0,00" and
    // not "-0,00".
    bool isZero = true;
    for (QChar c : intDigits + fracDigits)
        if (c != u'0')
            isZero = false;

    QString out;
    if (withSign && value < 0 && !isZero)
        out += u'-';
    // Integer part: the leftmost placeholder takes every digit the others cannot hold.
    int slotIndex = 0;
    // Counts the integer digits written so far and is also the index of the next one; emitDigit
    // advances it, so both loops below depend on it.
    int emitted = 0;
    const int totalInt = intDigits.size();
    auto emitDigit = [&](QChar d) {
        out += d;
        ++emitted;
        const int remaining = totalInt - emitted;
        // Grouping looks at how many digits are still to come, not at slots, so it works even when
        // one slot writes them all: in 1235 a separator follows the "1" because three remain.
        if (thousands && remaining > 0 && remaining % 3 == 0)
            out += fs.thousandSeparator;
    };
    for (std::size_t i = 0; i < pointAt; ++i) {
        const Token& t = tokens[i];
        if (t.kind == Token::Literal) {
            out += t.text;
            continue;
        }
        // Digits this slot shows: the remaining slots to its right take one each.
        const int slotsRight = intSlots - slotIndex - 1;
        ++slotIndex;
        // Only the first slot may write several digits. 1234567 under "#,##0" has three slots to
        // the right, so the first takes four digits and the others one each. For 5, the first
        // three slots take none and the last writes it. Literals between slots thus keep their
        // place: 123456 under "00-0000" gives "12-3456".
        const int take =
            slotIndex == 1 ? std::max(0, totalInt - slotsRight) : (totalInt - emitted > slotsRight ? 1 : 0);
        for (int k = 0; k < take && emitted < totalInt; ++k)
            emitDigit(intDigits[emitted]);
    }
    int fracIndex = 0;
    for (std::size_t i = pointAt; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind == Token::Point) {
            // With no integer slot the loop above wrote no digits, so the integer part goes here,
            // ungrouped: 12.5 under ".00" gives "12,50".
            if (intSlots == 0)
                out += intDigits;
            // The separator appears only when a decimal follows it: 3 under "0.##" is "3", not
            // "3,".
            if (!fracDigits.isEmpty())
                out += fs.decimalSeparator;
        } else if (t.kind == Token::Literal) {
            out += t.text;
        } else if (fracIndex < fracDigits.size()) {
            out += fracDigits[fracIndex++];
        }
    }
    return out;
}

// Accepts ASCII digits only and refuses an empty string, so the date and time parsers can call
// toInt afterwards without meeting a sign, a blank or a missing field.
bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Widens but never cuts: a value longer than width comes out whole, so FormatDateTime reduces the
// year modulo 100 before asking for two digits.
QString pad(int value, int width) { return QString::number(value).rightJustified(width, u'0'); }

} // namespace

QString FloatToStr(double value, const FormatSettings& fs)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const Decimal d = toDecimal(value);
    // Negative zero ends here as well, so it is written without a sign.
    if (d.digits.isEmpty())
        return QStringLiteral("0");
    QString out = value < 0 ? QStringLiteral("-") : QString();
    // A pointPos above 15 would need zeros beyond the 15 known digits. 1E15 has pointPos 16 and is
    // written "1E15", while 123456789012345 stays plain.
    if (d.pointPos > 15 || std::fabs(value) < 0.00001) {
        out += d.digits.left(1);
        if (d.digits.size() > 1)
            out += fs.decimalSeparator + d.digits.mid(1);
        out += u'E' + QString::number(d.pointPos - 1);
        return out;
    }
    // Restores the zeros between the point and the first digit: 0.001 has pointPos -2 and digits
    // "1", giving "0,001".
    if (d.pointPos <= 0)
        return out + u'0' + fs.decimalSeparator + QString(-d.pointPos, u'0') + d.digits;
    QString intPart = d.digits.left(d.pointPos);
    // toDecimal strips trailing zeros, so those of whole numbers are put back here: 1200 arrives
    // as "12" with pointPos 4.
    if (intPart.size() < d.pointPos)
        intPart += QString(d.pointPos - intPart.size(), u'0');
    out += intPart;
    if (d.digits.size() > d.pointPos)
        out += fs.decimalSeparator + d.digits.mid(d.pointPos);
    return out;
}

QString FormatFloat(const QString& format, double value, const FormatSettings& fs)
{
    if (format.isEmpty())
        return FloatToStr(value, fs);
    const QStringList sections = splitSections(format);
    // The negative section gets the magnitude, so -5 under "0;(0)" gives "(5)". An empty second
    // section falls through to the first one, which then writes the minus.
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return applySection(sections[1], -value, fs, false);
    if (sections.size() >= 3 && !sections[2].isEmpty()) {
        // The zero section applies to what shows as zero under the first section.
        const QString first = applySection(sections[0], value, fs, true);
        // Looks for a visible digit from 1 to 9 in the finished text, so 0.001 under "0.00;;-"
        // gives "-". The separate test for 0.0 is needed because literals of the first section may
        // contain such digits themselves.
        bool anyNonZero = false;
        for (QChar c : first)
            if (c >= u'1' && c <= u'9')
                anyNonZero = true;
        if (!anyNonZero || value == 0.0)
            return applySection(sections[2], 0.0, fs, false);
        return first;
    }
    return applySection(sections[0], value, fs, true);
}

// Reads the format in runs of the same letter, ignoring case, and appends the text for each run.
// It calls itself for the formats held in the settings, so those must spell out their parts: a
// shortDateFormat containing "c" or "ddddd" would never end.
QString FormatDateTime(const QString& format, TDateTime value, const FormatSettings& fs)
{
    const DateParts date = DecodeDate(value);
    const TimeParts time = DecodeTime(value);
    const QString lower = format.toLower();
    // Looked up in the whole format beforehand, because the hour usually stands before the marker
    // that switches it to the 12-hour clock.
    const bool twelveHour = lower.contains(u"am/pm") || lower.contains(u"a/p") || lower.contains(u"ampm");
    QString out;
    QChar lastSpecifier;
    const int n = format.size();
    for (int i = 0; i < n;) {
        const QChar c = format[i];
        const QChar lc = c.toLower();
        int run = 1;
        while (i + run < n && format[i + run].toLower() == lc)
            ++run;
        if (c == u'"' || c == u'\'') {
            int end = format.indexOf(c, i + 1);
            if (end < 0)
                end = n;
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // The longer marker is tried first; an "a" that starts none of the three is copied as it
        // is. These branches leave lastSpecifier alone.
        if (lc == u'a') {
            if (lower.mid(i, 5) == u"am/pm") {
                out += time.hour < 12 ? fs.timeAmString : fs.timePmString;
                i += 5;
            } else if (lower.mid(i, 3) == u"a/p") {
                out += time.hour < 12 ? QStringLiteral("a") : QStringLiteral("p");
                i += 3;
            } else if (lower.mid(i, 4) == u"ampm") {
                out += time.hour < 12 ? fs.timeAmString : fs.timePmString;
                i += 4;
            } else {
                out += c;
                ++i;
            }
            continue;
        }
        switch (lc.unicode()) {
        case 'd':
            if (run == 1)
                out += QString::number(date.day);
            else if (run == 2)
                out += pad(date.day, 2);
            else if (run == 3)
                out += fs.shortDayNames[DayOfWeek(value) - 1];
            else if (run == 4)
                out += fs.longDayNames[DayOfWeek(value) - 1];
            else if (run == 5)
                out += FormatDateTime(fs.shortDateFormat, value, fs);
            else
                out += FormatDateTime(fs.longDateFormat, value, fs);
            break;
        case 'm': {
            // "m" means minutes only when the last recorded letter was an hour. In "hh:mm dd/mm"
            // the first "mm" is minutes; it then becomes the last specifier itself, and the second
            // one is the month.
            const bool minutes = lastSpecifier == u'h' && run <= 2;
            if (minutes)
                out += run == 1 ? QString::number(time.minute) : pad(time.minute, 2);
            else if (run == 1)
                out += QString::number(date.month);
            else if (run == 2)
                out += pad(date.month, 2);
            else if (run == 3)
                out += fs.shortMonthNames[date.month - 1];
            else
                out += fs.longMonthNames[date.month - 1];
            break;
        }
        case 'y': out += run <= 2 ? pad(date.year % 100, 2) : pad(date.year, 4); break;
        case 'h': {
            int h = time.hour;
            if (twelveHour) {
                h %= 12;
                // Midnight and noon both leave 0 after the modulo and must show as 12.
                if (h == 0)
                    h = 12;
            }
            out += run == 1 ? QString::number(h) : pad(h, 2);
            // Limits how much of the run is consumed, since i advances by run: "hhh" is read as
            // "hh" followed by "h".
            run = std::min(run, 2);
            break;
        }
        case 'n':
            out += run == 1 ? QString::number(time.minute) : pad(time.minute, 2);
            run = std::min(run, 2);
            break;
        case 's':
            out += run == 1 ? QString::number(time.second) : pad(time.second, 2);
            run = std::min(run, 2);
            break;
        case 'z':
            out += run < 3 ? QString::number(time.millisecond) : pad(time.millisecond, 3);
            run = run < 3 ? run : 3;
            break;
        case 't':
            out += FormatDateTime(run == 1 ? fs.shortTimeFormat : fs.longTimeFormat, value, fs);
            run = std::min(run, 2);
            break;
        case 'c':
            out += FormatDateTime(fs.shortDateFormat, value, fs);
            if (value.timePart() != 0.0)
                out += u' ' + FormatDateTime(fs.longTimeFormat, value, fs);
            run = 1;
            break;
        case '/':
            out += fs.dateSeparator;
            run = 1;
            break;
        case ':':
            out += fs.timeSeparator;
            run = 1;
            break;
        default:
            out += c;
            i += 1;
            continue;
        }
        // Separators, "t" and "c" are not recorded, so the colon in "hh:mm" does not hide the hour
        // from the "m" branch.
        if (QStringLiteral("dmyhnsz").contains(lc))
            lastSpecifier = lc;
        i += run;
    }
    return out;
}

QString DateToStr(TDateTime value, const FormatSettings& fs) { return FormatDateTime(fs.shortDateFormat, value, fs); }
QString TimeToStr(TDateTime value, const FormatSettings& fs) { return FormatDateTime(fs.longTimeFormat, value, fs); }

QString DateTimeToStr(TDateTime value, const FormatSettings& fs)
{
    QString out = DateToStr(value, fs);
    const TimeParts t = DecodeTime(value);
    // Tests the decoded parts, so a fraction of a day that decodes to zero milliseconds adds no
    // time.
    if (t.hour || t.minute || t.second || t.millisecond)
        out += u' ' + TimeToStr(value, fs);
    return out;
}

std::optional<double> TryStrToFloat(const QString& text, const FormatSettings& fs)
{
    // The number is rewritten as ASCII with "." for the settings' separator, then converted in one
    // go. Under the Brazilian settings "1.234,5" stops at the thousands separator and fails the
    // check for leftover text.
    const QString s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    QByteArray ascii;
    int i = 0;
    if (s[i] == u'+' || s[i] == u'-')
        ascii += static_cast<char>(s[i++].unicode());
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c >= u'0' && c <= u'9') {
            ascii += static_cast<char>(c.unicode());
            digits = true;
        } else if (c == fs.decimalSeparator && !point) {
            ascii += '.';
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return std::nullopt;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        ascii += 'e';
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            ascii += static_cast<char>(s[i++].unicode());
        bool expDigits = false;
        for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
            ascii += static_cast<char>(s[i].unicode());
            expDigits = true;
        }
        // An "e" with no digits after it makes the whole text invalid, so "1E" is refused instead
        // of being read as 1.
        if (!expDigits)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    // QByteArray::toDouble reads "." whatever the process's locale (strtod would want the user's
    // decimal comma under pt_BR).
    bool ok = false;
    const double v = ascii.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

double StrToFloat(const QString& text, const FormatSettings& fs)
{
    // This tests whether a value is present, not whether it is nonzero, so a parsed 0 is returned
    // normally.
    if (auto v = TryStrToFloat(text, fs))
        return *v;
    throw Error(("'" + text + "' não é um valor de ponto flutuante válido").toStdString());
}

std::optional<long long> TryStrToInt(const QString& text)
{
    bool ok = false;
    // Out-of-range numbers also clear ok, so overflow gives nullopt and not a clipped value.
    const long long v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

long long StrToInt(const QString& text)
{
    if (auto v = TryStrToInt(text))
        return *v;
    throw Error(("'" + text + "' não é um valor inteiro válido").toStdString());
}

namespace {

// Day, month and year positions of the short date format (0, 1, 2 in the order they appear).
struct DateOrder {
    int day = 0, month = 1, year = 2;
};

DateOrder dateOrder(const QString& format)
{
    const QString f = format.toLower();
    const int d = f.indexOf(u'd'), m = f.indexOf(u'm'), y = f.indexOf(u'y');
    DateOrder o;
    // Counts how many of the three letters stand before position p. For "yyyy/mm/dd" the year gets
    // 0, the month 1 and the day 2. The ranks are always a permutation of 0 to 2, which keeps the
    // indexing in parseDate within its three parts; if a letter is missing, the day, month, year
    // default stays.
    auto rank = [&](int p) { return int(p > d) + int(p > m) + int(p > y); };
    if (d >= 0 && m >= 0 && y >= 0) {
        o.day = rank(d);
        o.month = rank(m);
        o.year = rank(y);
    }
    return o;
}

std::optional<TDateTime> parseDate(const QString& text, const FormatSettings& fs, bool strict)
{
    const QStringList parts = text.trimmed().split(fs.dateSeparator);
    if (parts.size() != 3)
        return std::nullopt;
    const DateOrder o = dateOrder(fs.shortDateFormat);
    const QString& ds = parts[o.day];
    const QString& ms = parts[o.month];
    const QString& ys = parts[o.year];
    if (!allDigits(ds) || !allDigits(ms) || !allDigits(ys))
        return std::nullopt;
    if (strict) {
        if (ds.size() != 2 || ms.size() != 2 || ys.size() != 4)
            return std::nullopt;
    } else if (ds.size() > 2 || ms.size() > 2 || (ys.size() != 4 && ys.size() > 2)) {
        // Refuses three-digit years, which fit neither the full form nor the short one.
        return std::nullopt;
    }
    int year = ys.toInt();
    // Goes by the number of digits, not the value, so "0024" stays year 24. With a window of 50,
    // "49" becomes 2049 and "50" becomes 1950.
    if (ys.size() <= 2)
        year += year < fs.twoDigitYearCenturyWindow ? 2000 : 1900;
    TDateTime out;
    // Until here only the digit counts were checked; a day of 99 gets this far and is left for
    // TryEncodeDate to refuse.
    if (!TryEncodeDate(year, ms.toInt(), ds.toInt(), out))
        return std::nullopt;
    return out;
}

} // namespace

std::optional<TDateTime> TryStrToDate(const QString& text, const FormatSettings& fs)
{
    return parseDate(text, fs, false);
}
std::optional<TDateTime> TryStrToDateStrict(const QString& text, const FormatSettings& fs)
{
    return parseDate(text, fs, true);
}

std::optional<TDateTime> TryStrToDateTime(const QString& text, const FormatSettings& fs)
{
    const QString s = text.trimmed();
    const int space = s.indexOf(u' ');
    auto date = TryStrToDate(space < 0 ? s : s.left(space), fs);
    // Covers both a bad date and a text with no time; past this line date holds a value and can be
    // dereferenced.
    if (!date || space < 0)
        return date;
    QString timeText = s.mid(space + 1).trimmed();
    int ms = 0;
    const int dot = timeText.indexOf(u'.');
    if (dot >= 0) {
        const QString frac = timeText.mid(dot + 1);
        if (!allDigits(frac) || frac.size() > 3)
            return std::nullopt;
        // The digits are a decimal fraction, so they are filled on the right: ".5" is 500
        // milliseconds, not 5.
        ms = frac.leftJustified(3, u'0').toInt();
        timeText.truncate(dot);
    }
    const QStringList parts = timeText.split(fs.timeSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    for (const QString& p : parts)
        if (!allDigits(p) || p.size() > 2)
            return std::nullopt;
    const int h = parts[0].toInt(), mi = parts[1].toInt(), se = parts.size() > 2 ? parts[2].toInt() : 0;
    if (h > 23 || mi > 59 || se > 59)
        return std::nullopt;
    return TDateTime(date->value + EncodeTime(h, mi, se, ms));
}

TDateTime StrToDate(const QString& text, const FormatSettings& fs)
{
    if (auto v = TryStrToDate(text, fs))
        return *v;
    throw Error(("'" + text + "' não é uma data válida").toStdString());
}

TDateTime StrToDateTime(const QString& text, const FormatSettings& fs)
{
    if (auto v = TryStrToDateTime(text, fs))
        return *v;
    throw Error(("'" + text + "' não é uma data e hora válida").toStdString());
}

} // namespace core
