#pragma once
// The data-aware lookup combo: a drop-down list of the records of a list source, showing
// ListField and storing KeyField's value into the bound field. Without a bound field it holds its
// own value, and a choice moves the list source to the chosen record.
#include <memory>
#include <vector>

#include <QComboBox>

#include "platform/core/Variant.h"
#include "platform/ui/DbFieldLink.h"

namespace db {
class DataSource;
class Field;
} // namespace db

namespace ui {

class DbLookupCombo : public QComboBox {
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
