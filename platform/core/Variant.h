#pragma once
// The original platform's variant: Null or one typed value, with the conversions the forms use.
#include <cstdint>
#include <variant>

#include <QByteArray>
#include <QString>

#include "platform/core/FormatSettings.h"
#include "platform/core/TDateTime.h"

namespace core {

/// Kind of value a Variant holds.
enum class VariantType { Null, Text, Integer, Float, DateTime, Boolean, Blob };

/// Null or one value. Conversions follow the original run time: Null reads as "", 0, false or
/// no date; text converts to numbers and dates by the given format settings; a conversion that
/// cannot succeed throws core::Error.
class Variant {
public:
    Variant() = default;
    Variant(const QString& text) : m_value(text) {}
    Variant(const char* utf8) : m_value(QString::fromUtf8(utf8)) {}
    Variant(int v) : m_value(static_cast<std::int64_t>(v)) {}
    Variant(std::int64_t v) : m_value(v) {}
    Variant(long long v) : m_value(static_cast<std::int64_t>(v)) {}
    Variant(double v) : m_value(v) {}
    Variant(TDateTime v) : m_value(v) {}
    Variant(bool v) : m_value(v) {}
    Variant(const QByteArray& blob) : m_value(blob) {}

    static Variant null() { return {}; }

    VariantType type() const { return static_cast<VariantType>(m_value.index()); }
    bool isNull() const { return m_value.index() == 0; }
    bool isNumeric() const { return type() == VariantType::Integer || type() == VariantType::Float; }

    /// Text form: Null gives ""; floats with up to 15 significant digits and the settings'
    /// decimal separator; date-times without the time at midnight.
    QString toString(const FormatSettings& fs = FormatSettings::brazil()) const;
    /// Throws core::Error when the value is text that is not a number.
    double toDouble(const FormatSettings& fs = FormatSettings::brazil()) const;
    /// Floats are rounded to the nearest integer (half away from zero). Throws as toDouble.
    std::int64_t toInt64(const FormatSettings& fs = FormatSettings::brazil()) const;
    int toInt(const FormatSettings& fs = FormatSettings::brazil()) const { return static_cast<int>(toInt64(fs)); }
    /// Text is read as a date ("dd/mm/yyyy" by the settings, or the database's ISO text).
    TDateTime toDateTime(const FormatSettings& fs = FormatSettings::brazil()) const;
    /// Numbers: non-zero is true; text: "true"/"false" (any case) or a number.
    bool toBool() const;
    /// Blob bytes; text as UTF-8.
    QByteArray toBytes() const;

    const QString* textIf() const { return std::get_if<QString>(&m_value); }

    /// Same type and value (Null equals Null). Integer and float compare by value.
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

private:
    std::variant<std::monostate, QString, std::int64_t, double, TDateTime, bool, QByteArray> m_value;
};

} // namespace core
