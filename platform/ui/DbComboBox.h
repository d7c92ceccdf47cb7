#pragma once
// The data-aware combo box: a drop-down list of fixed texts on a text field; a choice is written
// into the field at once. Its enabling is its form's alone: a field the data does not let change
// makes it read-only, never enabled.
#include <QStringList>

#include "platform/ui/DbFieldLink.h"
#include "platform/ui/ReadOnlyComboBox.h"

namespace db {
class DataSource;
class Field;
} // namespace db

namespace ui {

class DbComboBox : public ReadOnlyComboBox {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField)
public:
    explicit DbComboBox(QWidget* parent = nullptr);

    void setDataSource(db::DataSource* source)
    {
        m_link.setDataSource(source);
        showFieldValue();
    }
    db::DataSource* DataSource() const { return m_link.dataSource(); }
    void setDataField(const QString& fieldName)
    {
        m_link.setDataField(fieldName);
        showFieldValue();
    }
    const QString& DataField() const { return m_link.DataField(); }
    db::Field* field() const { return m_link.field(); }

    /// The texts offered, sorted when Sorted is on; each is what the field gets.
    void setItems(const QStringList& items);
    /// Texts shown for values: a choice of `texts[i]` writes `values[i]` into the field (lists
    /// of the same length), and a field holding `values[i]` shows `texts[i]`.
    void setItems(const QStringList& texts, const QStringList& values);
    QStringList Items() const;
    bool Sorted() const { return m_sorted; }
    void setSorted(bool sorted);
    /// Bound to a field that cannot change now (dataset closed or not modifiable, field read-only).
    bool ReadOnly() const override;

signals:
    /// The user chose an entry and it was written into the field (the original's OnChange).
    void changed();

private:
    void showFieldValue();
    void chosen(int index);

    DbFieldLink m_link;
    QStringList m_items;
    QStringList m_values;
    bool m_sorted = false;
};

} // namespace ui
