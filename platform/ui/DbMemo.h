#pragma once
// The data-aware memo: multi-line text bound to a field; Enter adds a line.
#include <QPlainTextEdit>

#include "platform/ui/DbFieldLink.h"

namespace db {
class DataSource;
class Field;
} // namespace db

namespace ui {

class DbMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DbMemo(QWidget* parent = nullptr);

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
    void setReadOnly(bool readOnly);
    bool ReadOnly() const { return m_readOnly; }
    /// At most `length` characters (0: no limit); typed or pasted text beyond it is dropped.
    void setMaxLength(int length);
    int MaxLength() const { return m_maxLength; }

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void refresh();
    void updateReadOnly();
    void cutToMaxLength();
    DbFieldLink m_link;
    int m_maxLength = 0;
    bool m_readOnly = false;
    bool m_loading = false;
};

} // namespace ui
