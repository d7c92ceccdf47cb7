#pragma once
// Fields of a dataset: the current record's values by column, with kinds and display settings.
#include <QString>

#include "platform/core/EditMask.h"
#include "platform/core/Variant.h"

namespace db {

class Dataset;

/// Kind of a field, as the original engine names them.
enum class FieldType {
    Unknown,
    String,
    Memo,
    SmallInt,
    Integer,
    Word,
    LargeInt,
    Float,
    Currency,
    BCD,
    Date,
    Time,
    DateTime,
    Blob,
    Graphic,
    Boolean
};

/// True for the integer, float, currency and BCD kinds.
bool isNumericType(FieldType t);
/// True for the date, time and date-time kinds.
bool isDateTimeType(FieldType t);

/// One column of a dataset. Reading gives the current record's value; writing needs the
/// dataset in edit or insert state. Owned by its dataset; references stay valid while the
/// dataset keeps the same columns (reopening the same SQL keeps them).
class Field {
public:
    Field(Dataset& dataset, int index, QString name, FieldType type, int size);

    const QString& FieldName() const { return m_name; }
    FieldType DataType() const { return m_type; }
    /// Declared size of text fields (0 = unlimited). Longer texts are cut on assignment.
    int Size() const { return m_size; }
    /// Digits a number column declares, NUMBER(p, s) (0: not declared, any number).
    int Precision() const { return m_precision; }
    /// Of them, the decimals.
    int Scale() const { return m_scale; }
    int Index() const { return m_index; }
    Dataset& DataSet() const { return *m_dataset; }

    /// The current record's value, read in place (copy it to keep it across moves).
    const core::Variant& Value() const;
    /// Converts to the field's kind. Throws db::EDatabaseError outside edit/insert state, and for
    /// a value the kind cannot take, naming the field by its DisplayLabel.
    void setValue(const core::Variant& value);
    /// As setValue, a refusal naming the field `label`: as the user reads it where the value was
    /// typed (a grid column's caption). An empty label is the DisplayLabel.
    void setValue(const core::Variant& value, const QString& label);
    /// The value as it was fetched or last committed (Null for a record inserted since).
    core::Variant OldValue() const;
    core::Variant NewValue() const { return Value(); }

    bool IsNull() const;
    void Clear() { setValue(core::Variant()); }
    /// Text form (Null gives ""); numbers and dates by the dataset's format settings.
    QString AsString() const;
    /// "" stores Null; other texts are parsed for the field's kind.
    void setAsString(const QString& text);
    /// As setAsString, a refusal naming the field `label` (as setValue with a label).
    void setAsString(const QString& text, const QString& label);
    double AsFloat() const;
    void setAsFloat(double v) { setValue(v); }
    std::int64_t AsLargeInt() const;
    int AsInteger() const { return static_cast<int>(AsLargeInt()); }
    void setAsInteger(std::int64_t v) { setValue(v); }
    core::TDateTime AsDateTime() const;
    void setAsDateTime(core::TDateTime v) { setValue(v); }
    bool AsBoolean() const;
    void setAsBoolean(bool v) { setValue(v); }
    QByteArray AsBytes() const;
    void setAsBytes(const QByteArray& v) { setValue(v); }

    /// What a control shows: DisplayFormat for numbers and dates, the edit mask for texts.
    QString DisplayText() const;
    /// What a control would show for `value` in this field (a value of another record, say).
    QString displayTextOf(const core::Variant& value) const;

    const QString& DisplayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void setDisplayLabel(const QString& v) { m_displayLabel = v; }
    const QString& DisplayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& v) { m_displayFormat = v; }
    const QString& EditMask() const { return m_editMask.text(); }
    const core::EditMask& editMaskObject() const { return m_editMask; }
    void setEditMask(const QString& v) { m_editMask = core::EditMask(v); }
    bool Visible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool v) { m_readOnly = v; }
    bool Required() const { return m_required; }
    void setRequired(bool v) { m_required = v; }

private:
    friend class Dataset;
    core::Variant convert(const core::Variant& value, const QString& label) const;
    /// How a refusal names the field: `label`, else its DisplayLabel.
    const QString& named(const QString& label) const { return label.isEmpty() ? DisplayLabel() : label; }
    /// AsString of `value`.
    QString textOf(const core::Variant& value) const;

    Dataset* m_dataset;
    int m_index;
    QString m_name;
    FieldType m_type;
    int m_size;
    int m_precision = 0;
    int m_scale = 0;
    QString m_displayLabel;
    QString m_displayFormat;
    core::EditMask m_editMask;
    bool m_visible = true;
    bool m_readOnly = false;
    bool m_required = false;
};

} // namespace db
