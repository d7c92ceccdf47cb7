// Conversions of the variant value, in the original run time's rules.
#include "platform/core/Variant.h"

#include <cmath>

#include "platform/core/Errors.h"
#include "platform/core/Format.h"

namespace core {

namespace {
// Marked noreturn so that the cases calling it can end without a return or break.
[[noreturn]] void cannotConvert(const QString& text, const char* to)
{
    throw Error(("Não é possível converter '" + text + "' para " + to).toStdString());
}
} // namespace

// type() is the index of the alternative held, so VariantType and the list in m_value must keep
// the same order for these std::get calls to match.
QString Variant::toString(const FormatSettings& fs) const
{
    switch (type()) {
    case VariantType::Null: return {};
    case VariantType::Text: return std::get<QString>(m_value);
    case VariantType::Integer: return QString::number(std::get<std::int64_t>(m_value));
    case VariantType::Float: return FloatToStr(std::get<double>(m_value), fs);
    case VariantType::DateTime: return DateTimeToStr(std::get<TDateTime>(m_value), fs);
    case VariantType::Boolean: return std::get<bool>(m_value) ? QStringLiteral("True") : QStringLiteral("False");
    case VariantType::Blob: return QString::fromUtf8(std::get<QByteArray>(m_value));
    }
    return {};
}

// Blank text counts as 0, like Null, while other unreadable text throws. A date-time gives its day
// count, and a blob throws whatever its bytes are.
double Variant::toDouble(const FormatSettings& fs) const
{
    switch (type()) {
    case VariantType::Null: return 0.0;
    case VariantType::Text: {
        const QString& s = std::get<QString>(m_value);
        if (s.trimmed().isEmpty())
            return 0.0;
        if (auto v = TryStrToFloat(s, fs))
            return *v;
        cannotConvert(s, "número");
    }
    case VariantType::Integer: return static_cast<double>(std::get<std::int64_t>(m_value));
    case VariantType::Float: return std::get<double>(m_value);
    case VariantType::DateTime: return std::get<TDateTime>(m_value).value;
    case VariantType::Boolean: return std::get<bool>(m_value) ? -1.0 : 0.0; // the original's True
    case VariantType::Blob: cannotConvert(toString(fs), "número");
    }
    return 0.0;
}

std::int64_t Variant::toInt64(const FormatSettings& fs) const
{
    // Returned without passing through double, which holds whole numbers exactly only up to 2^53.
    if (type() == VariantType::Integer)
        return std::get<std::int64_t>(m_value);
    if (type() == VariantType::Text) {
        if (auto v = TryStrToInt(std::get<QString>(m_value)))
            return *v;
    }
    // Text that is no integer is tried again as a number with decimals, then rounded: 2.5 gives 3
    // and -2.5 gives -3.
    return static_cast<std::int64_t>(std::llround(toDouble(fs)));
}

TDateTime Variant::toDateTime(const FormatSettings& fs) const
{
    switch (type()) {
    case VariantType::Null: return TDateTime();
    case VariantType::DateTime: return std::get<TDateTime>(m_value);
    case VariantType::Text: {
        const QString& s = std::get<QString>(m_value);
        if (s.trimmed().isEmpty())
            return TDateTime();
        // ISO text is tried first, so dates in storage form read alike under any format settings.
        if (auto v = FromIsoText(s.trimmed().toStdString()))
            return *v;
        if (auto v = TryStrToDateTime(s, fs))
            return *v;
        cannotConvert(s, "data");
    }
    default: return TDateTime(toDouble(fs));
    }
}

// Takes no settings, so numeric text is read with the Brazilian separators. Blank text is false,
// text that is neither a word nor a number throws, and a blob is true when it has any bytes.
bool Variant::toBool() const
{
    switch (type()) {
    case VariantType::Null: return false;
    case VariantType::Boolean: return std::get<bool>(m_value);
    case VariantType::Integer: return std::get<std::int64_t>(m_value) != 0;
    case VariantType::Float: return std::get<double>(m_value) != 0.0;
    case VariantType::DateTime: return !std::get<TDateTime>(m_value).isNull();
    case VariantType::Text: {
        const QString s = std::get<QString>(m_value).trimmed();
        if (s.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(u"false", Qt::CaseInsensitive) == 0 || s.isEmpty())
            return false;
        if (auto v = TryStrToFloat(s, FormatSettings::brazil()))
            return *v != 0.0;
        cannotConvert(s, "booleano");
    }
    case VariantType::Blob: return !std::get<QByteArray>(m_value).isEmpty();
    }
    return false;
}

// Values other than blobs pass through toString with its default settings, so Null gives an empty
// array.
QByteArray Variant::toBytes() const
{
    if (type() == VariantType::Blob)
        return std::get<QByteArray>(m_value);
    return toString().toUtf8();
}

bool Variant::operator==(const Variant& other) const
{
    if (isNumeric() && other.isNumeric()) {
        // Two integers are compared as integers, since as doubles 9007199254740993 and
        // 9007199254740992 would be equal.
        if (type() == VariantType::Integer && other.type() == VariantType::Integer)
            return std::get<std::int64_t>(m_value) == std::get<std::int64_t>(other.m_value);
        return toDouble() == other.toDouble();
    }
    // std::variant compares the alternative before the value, so text "1" differs from integer 1,
    // and boolean true from integer -1.
    return m_value == other.m_value;
}

} // namespace core
