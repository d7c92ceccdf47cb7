// What a number field can hold, as typed.
#include "platform/ui/NumericValidator.h"

#include <algorithm>
#include <utility>

#include "platform/core/TypedNumber.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"

namespace ui {

namespace {

// Checks typed text against a column's digits, decimals and sign. limitsOf() derives the limits
// from a field. For a column with decimals whose editor shows thousands separators, validate()
// hands over to validateAmount(), which lets doubtful text stand until readAmount() judges it at
// writing; in the other cases it counts the digits one by one. fits() is the test both amount
// functions share.
bool fits(const core::TypedNumber& n, const NumericValidator::Limits& limits)
{
    if (n.value < 0 && !limits.negative)
        return false;
    if (limits.integerDigits > 0 && n.integerDigits > limits.integerDigits)
        return false;
    return limits.decimals < 0 || n.decimals <= limits.decimals;
}

} // namespace

NumericValidator::NumericValidator(QObject* parent) : QValidator(parent) {}

std::optional<NumericValidator::Limits> NumericValidator::limitsOf(const db::Field& field)
{
    // The defaults take no decimals and allow a sign, so the integer kinds set little more than
    // their digit count.
    Limits l;
    switch (field.DataType()) {
    case db::FieldType::SmallInt: l.integerDigits = 5; break;
    case db::FieldType::Word:
        l.integerDigits = 5;
        l.negative = false;
        break;
    case db::FieldType::Integer: l.integerDigits = 10; break;
    case db::FieldType::LargeInt: l.integerDigits = 18; break;
    case db::FieldType::Currency:
        l.integerDigits = 15;
        l.decimals = 4;
        break;
    case db::FieldType::Float:
    case db::FieldType::BCD:
        // A double keeps 15 significant digits.
        l.integerDigits = 15;
        l.decimals = -1;
        break;
    default: return std::nullopt;
    }
    // A declared precision replaces the kind's own counts: precision 10 with scale 2 leaves 8
    // integer digits and 2 decimals. The sign rule of the kind stays.
    if (field.Precision() > 0) {
        l.decimals = field.Scale();
        l.integerDigits = std::max(field.Precision() - field.Scale(), 0);
        // NUMBER(2, 2): only decimals, still typed after a leading zero.
        if (l.integerDigits == 0)
            l.integerDigits = 1;
    }
    return l;
}

void NumericValidator::setSeparators(const core::FormatSettings& settings, bool thousands)
{
    // The separators are kept twice, as single characters for the scans here and as whole settings
    // for core::readTypedNumber(). Both are set together, so that the scan and the reading agree.
    m_decimal = settings.decimalSeparator;
    m_thousands = settings.thousandSeparator;
    m_takesThousands = thousands;
    m_settings = settings;
}

QValidator::State NumericValidator::validate(QString& input, int& pos) const
{
    (void)pos;
    const bool decimals = m_limits.decimals != 0;
    if (decimals && m_takesThousands)
        return validateAmount(input);
    // Changes the caller's text in place, one character for one, so the caret position still
    // holds: with a decimal comma "12.5" becomes "12,5".
    if (decimals && !m_takesThousands && m_decimal != u'.')
        input.replace(u'.', m_decimal);
    int i = 0;
    if (i < input.size() && input[i] == u'-') {
        if (!m_limits.negative)
            return Invalid;
        ++i;
    }
    int integerDigits = 0, decimalDigits = 0;
    bool separator = false;
    for (; i < input.size(); ++i) {
        const QChar c = input[i];
        if (c >= u'0' && c <= u'9') {
            ++(separator ? decimalDigits : integerDigits);
        } else if (c == m_decimal && decimals && !separator) {
            separator = true;
        } else if (c == m_thousands && m_takesThousands && !separator) {
            // Skipped without being counted, so "1.234" holds four integer digits. How the digits
            // are grouped is not checked.
            continue;
        } else {
            return Invalid;
        }
    }
    if (m_limits.integerDigits > 0 && integerDigits > m_limits.integerDigits)
        return Invalid;
    if (m_limits.decimals > 0 && decimalDigits > m_limits.decimals)
        return Invalid;
    if (input.isEmpty())
        return Acceptable; // clears the field
    // A lone sign has no digit yet: Intermediate lets the typing go on without counting it as a
    // number.
    return integerDigits + decimalDigits > 0 ? Acceptable : Intermediate;
}

QValidator::State NumericValidator::validateAmount(const QString& input) const
{
    // What is kept counts as acceptable, read or not: the editor hands it over as typed, and
    // where it is written it reads whole or is refused with a word, never dropped in silence.
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        // A sign is taken only as the first character, and only where the column can be negative.
        const bool sign = c == u'-' && i == 0 && m_limits.negative;
        if (!sign && !(c >= u'0' && c <= u'9') && c != m_decimal && c != m_thousands)
            return Invalid;
    }
    const std::optional<core::TypedNumber> read = core::readTypedNumber(input, m_settings);
    if (!read || fits(*read, m_limits))
        return Acceptable;
    // More than the column holds: the key is dropped where no other reading could be meant.
    // Without the decimal separator a dropped digit could make a point a thousands one.
    if (!input.contains(m_decimal))
        return Acceptable;
    // Reads the text again with the two separators exchanged. With a decimal comma and two
    // decimals allowed, "35,001" has one decimal too many, but the other way round it is 35001 and
    // stays if the column has room for five integer digits.
    core::FormatSettings swapped = m_settings;
    std::swap(swapped.decimalSeparator, swapped.thousandSeparator);
    const std::optional<core::TypedNumber> otherWay = core::readTypedNumber(input, swapped);
    return otherWay && fits(*otherWay, m_limits) ? Acceptable : Invalid;
}

std::optional<double> NumericValidator::readAmount(const QString& text, const core::FormatSettings& settings,
                                                   const std::optional<Limits>& limits)
{
    const std::optional<core::TypedNumber> read = core::readTypedNumber(text, settings);
    // Text that does not read and a number beyond the limits give the same empty result; the
    // caller cannot tell them apart.
    if (!read || (limits && !fits(*read, *limits)))
        return std::nullopt;
    return read->value;
}

bool NumericValidator::takes(const QString& text) const
{
    // validate() may replace points in the text it is given, so it works on a copy and the
    // caller's text stays as it was.
    QString copy = text;
    int pos = 0;
    return validate(copy, pos) != Invalid;
}

QString NumericValidator::refusalText(const QString& caption, const core::FormatSettings& settings)
{
    // The sample number shows the separator in force: "1234,56" with a decimal comma.
    return QStringLiteral("Número Inválido para o campo '%1'!\n\rFormato válido : 1234").arg(caption)
        + settings.decimalSeparator + QStringLiteral("56");
}

} // namespace ui
