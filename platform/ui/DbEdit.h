#pragma once
// The data-aware edit box: one line of text bound to a field of a data source.
#include <QLineEdit>

#include "platform/ui/DbFieldLink.h"

namespace db {
class DataSource;
class Field;
} // namespace db

namespace ui {

class DbEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField)
public:
    explicit DbEdit(QWidget* parent = nullptr);

    void setDataSource(db::DataSource* source)
    {
        m_link.setDataSource(source);
        refresh();
    }
    db::DataSource* DataSource() const { return m_link.dataSource(); }
    void setDataField(const QString& fieldName)
    {
        m_link.setDataField(fieldName);
        refresh();
    }
    const QString& DataField() const { return m_link.DataField(); }
    db::Field* field() const { return m_link.field(); }
    /// The control's own read-only switch (the field's and the dataset's also count).
    void setReadOnly(bool readOnly);
    bool ReadOnly() const { return m_readOnly; }

signals:
    /// The editor lost the focus after its text was written into the field (the original's
    /// OnExit). A failed write keeps the text pending and reports the error instead.
    void exited();

protected:
    /// The text the field shows in the editor.
    virtual QString textOf(const db::Field& field) const;
    /// Writes `text` into the field; throws core::Error for a text the field cannot take.
    virtual void writeText(db::Field& field, const QString& text) const;
    /// Reloads the text from the field.
    void refresh();
    void focusOutEvent(QFocusEvent* event) override;

    DbFieldLink m_link;

private:
    void updateReadOnly();
    bool m_readOnly = false;
};

} // namespace ui
