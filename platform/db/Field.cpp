// Field access on the current record: conversions by kind and display text.
#include "platform/db/Field.h"

#include <cmath>

#include "platform/core/Format.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Dataset.h"

namespace db {

bool isNumericType(FieldType t)
{
    switch (t) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD: return true;
    default: return false;
    }
}

bool isDateTimeType(FieldType t) { return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime; }

namespace {
bool isIntegerType(FieldType t)
{
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::Word || t == FieldType::LargeInt;
}
} // namespace

Field::Field(Dataset& dataset, int index, QString name, FieldType type, int size)
    : m_dataset(&dataset), m_index(index), m_name(std::move(name)), m_type(type), m_size(size)
{
}

const core::Variant& Field::Value() const { return m_dataset->currentValue(m_index); }
core::Variant Field::OldValue() const { return m_dataset->oldValue(m_index); }
bool Field::IsNull() const { return m_dataset->currentValue(m_index).isNull(); }

void Field::setValue(const core::Variant& value) { setValue(value, QString()); }

void Field::setValue(const core::Variant& value, const QString& label)
{
    m_dataset->setFieldValue(*this, convert(value, label));
}

core::Variant Field::convert(const core::Variant& value, const QString& label) const
{
    if (value.isNull())
        return value;
    const core::FormatSettings& fs = m_dataset->formatSettings();
    try {
        if (isIntegerType(m_type))
            return core::Variant(value.toInt64(fs));
        if (m_type == FieldType::Float || m_type == FieldType::Currency || m_type == FieldType::BCD)
            return core::Variant(value.toDouble(fs));
        if (isDateTimeType(m_type)) {
            core::TDateTime dt = value.toDateTime(fs);
            return core::Variant(m_type == FieldType::Date ? dt.datePart() : dt);
        }
        if (m_type == FieldType::Boolean)
            return core::Variant(value.toBool());
        if (m_type == FieldType::Blob || m_type == FieldType::Graphic)
            return core::Variant(value.toBytes());
        if (m_type == FieldType::String || m_type == FieldType::Memo) {
            QString text = value.toString(fs);
            if (m_type == FieldType::String && m_size > 0 && text.size() > m_size)
                text.truncate(m_size);
            return core::Variant(text);
        }
    } catch (const core::Error& e) {
        // Named as the user knows it: where it was typed, else its caption when it has one.
        throw EDatabaseError("'" + value.toString(fs).toStdString() + "' não é um valor válido para o campo '"
                                 + named(label).toStdString() + "'",
                             0, e.what());
    }
    return value;
}

QString Field::AsString() const { return textOf(m_dataset->currentValue(m_index)); }

QString Field::textOf(const core::Variant& v) const
{
    if (v.isNull())
        return {};
    const core::FormatSettings& fs = m_dataset->formatSettings();
    if (m_type == FieldType::Date && v.type() == core::VariantType::DateTime)
        return core::DateToStr(v.toDateTime(fs), fs);
    if (m_type == FieldType::Time && v.type() == core::VariantType::DateTime)
        return core::TimeToStr(v.toDateTime(fs), fs);
    return v.toString(fs);
}

void Field::setAsString(const QString& text) { setAsString(text, QString()); }

void Field::setAsString(const QString& text, const QString& label)
{
    if (text.isEmpty()) {
        setValue(core::Variant(), label);
        return;
    }
    const core::FormatSettings& fs = m_dataset->formatSettings();
    if (isDateTimeType(m_type)) {
        std::optional<core::TDateTime> dt = core::TryStrToDateTime(text, fs);
        if (!dt)
            throw EDatabaseError("'" + text.toStdString() + "' não é uma data válida para o campo '"
                                 + named(label).toStdString() + "'");
        setValue(*dt, label);
        return;
    }
    setValue(core::Variant(text), label);
}

double Field::AsFloat() const { return m_dataset->currentValue(m_index).toDouble(m_dataset->formatSettings()); }
std::int64_t Field::AsLargeInt() const { return m_dataset->currentValue(m_index).toInt64(m_dataset->formatSettings()); }
core::TDateTime Field::AsDateTime() const
{
    return m_dataset->currentValue(m_index).toDateTime(m_dataset->formatSettings());
}
bool Field::AsBoolean() const { return m_dataset->currentValue(m_index).toBool(); }
QByteArray Field::AsBytes() const { return m_dataset->currentValue(m_index).toBytes(); }

QString Field::DisplayText() const { return displayTextOf(m_dataset->currentValue(m_index)); }

QString Field::displayTextOf(const core::Variant& v) const
{
    const core::FormatSettings& fs = m_dataset->formatSettings();
    if (!m_displayFormat.isEmpty() && !v.isNull()) {
        if (isNumericType(m_type) || (m_type == FieldType::Unknown && v.isNumeric()))
            return core::FormatFloat(m_displayFormat, v.toDouble(fs), fs);
        if (isDateTimeType(m_type) || v.type() == core::VariantType::DateTime)
            return core::FormatDateTime(m_displayFormat, v.toDateTime(fs), fs);
    }
    if (!m_editMask.isEmpty() && !v.isNull() && !m_editMask.saveLiterals())
        return m_editMask.format(textOf(v));
    return textOf(v);
}

} // namespace db
