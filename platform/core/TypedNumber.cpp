// A number as typed, read with the session's separators.
#include "platform/core/TypedNumber.h"

#include <charconv>
#include <cmath>
#include <string>

namespace core {

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Whether `whole` (digits and thousands separators) groups its digits by three after a first
// group of one to three: "1.234", "12.345.678". A first group "0" groups nothing ("0.500").
bool groupsByThree(QStringView whole, QChar thousands)
{
    qsizetype group = 0, groups = 0;
    for (qsizetype i = 0; i <= whole.size(); ++i) {
        if (i < whole.size() && whole[i] != thousands) {
            ++group;
            continue;
        }
        if (groups == 0 ? (group < 1 || group > 3 || whole[0] == u'0') : group != 3)
            return false;
        ++groups;
        group = 0;
    }
    return groups > 1;
}

} // namespace

std::optional<TypedNumber> readTypedNumber(const QString& text, const FormatSettings& fs)
{
    const QChar decimal = fs.decimalSeparator;
    const QChar thousands = fs.thousandSeparator;
    QStringView s = QStringView(text).trimmed();
    const bool negative = s.startsWith(u'-');
    if (negative)
        s = s.mid(1);
    for (const QChar c : s)
        if (!isDigit(c) && c != decimal && c != thousands)
            return std::nullopt;

    const qsizetype point = s.indexOf(decimal);
    QStringView whole = point < 0 ? s : s.left(point);
    QStringView fraction = point < 0 ? QStringView() : s.mid(point + 1);
    if (fraction.contains(decimal) || fraction.contains(thousands))
        return std::nullopt;
    std::string ascii = negative ? "-" : "";
    TypedNumber n;
    if (whole.contains(thousands) && !groupsByThree(whole, thousands)) {
        // A lone separator that groups nothing is the decimal one the text lacks.
        if (point >= 0 || whole.count(thousands) != 1)
            return std::nullopt;
        const qsizetype at = whole.indexOf(thousands);
        fraction = whole.mid(at + 1);
        whole = whole.left(at);
    }
    for (const QChar c : whole)
        if (c != thousands) {
            ascii += static_cast<char>(c.unicode());
            ++n.integerDigits;
        }
    n.decimals = static_cast<int>(fraction.size());
    if (n.integerDigits + n.decimals == 0)
        return std::nullopt;
    if (n.integerDigits == 0)
        ascii += '0';
    if (n.decimals > 0) {
        ascii += '.';
        for (const QChar c : fraction)
            ascii += static_cast<char>(c.unicode());
    }
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    n.value = value == 0 ? 0.0 : value; // no "-0"
    return n;
}

} // namespace core
