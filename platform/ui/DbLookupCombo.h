#pragma once
// The data-aware lookup combo: a drop-down list of the records of a list source, showing
// ListField and storing KeyField's value into the bound field. Without a bound field it holds its
// own value, and a choice moves the list source to the chosen record. Its enabling is its form's
// alone: a field the data does not let change makes it read-only, never enabled.
#include <memory>
#include <vector>

#include "platform/core/Variant.h"
#include "platform/ui/DbFieldLink.h"
#include "platform/ui/ReadOnlyComboBox.h"

namespace db {
class DataSource;
class Field;
} // namespace db

namespace ui {

class DbLookupCombo : public ReadOnlyComboBox {
    Q_OBJECT
public:
    explicit DbLookupCombo(QWidget* parent = nullptr);
    ~DbLookupCombo() override;

    void setDataSource(db::DataSource* source)
    {
        m_link.setDataSource(source);
        reload();
    }
    db::DataSource* DataSource() const { return m_link.dataSource(); }
    void setDataField(const QString& fieldName)
    {
        m_link.setDataField(fieldName);
        reload();
    }
    const QString& DataField() const { return m_link.DataField(); }
    /// The records offered (borrowed), their key and their shown text.
    void setListSource(db::DataSource* source);
    void setKeyField(const QString& fieldName)
    {
        m_keyField = fieldName;
        reload();
    }
    void setListField(const QString& fieldName)
    {
        m_listField = fieldName;
        reload();
    }
    const QString& KeyField() const { return m_keyField; }
    const QString& ListField() const { return m_listField; }
    /// The key of the chosen entry (Null when none).
    core::Variant EditValue() const;
    /// Without a bound field: shows the entry of key `value` (none when no entry has it). The list
    /// source does not move.
    void setEditValue(const core::Variant& value);
    /// Bound to a field that cannot change now (dataset closed or not modifiable, field read-only).
    bool ReadOnly() const override;

signals:
    /// A choice was written into the field.
    void valueChanged();

private:
    class ListLink;
    void reload();
    void showFieldValue();
    void chosen(int index);

    DbFieldLink m_link;
    std::unique_ptr<ListLink> m_list;
    QString m_keyField, m_listField;
    std::vector<core::Variant> m_keys;
    core::Variant m_editValue; // the value without a bound field
    bool m_loading = false;
};

} // namespace ui
