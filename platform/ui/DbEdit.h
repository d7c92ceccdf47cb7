#pragma once
// The data-aware edit box: one line of text bound to a field of a data source.
#include <optional>

#include <QLineEdit>

#include "platform/ui/DbFieldLink.h"
#include "platform/ui/NumericValidator.h"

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
    /// Bound to a number field, the editor takes only what the field's column can hold (on by
    /// default). An editor that checks the text itself and says what is wrong turns it off.
    void setNumericInput(bool on);
    /// How the user knows the field: the text of the label whose buddy the editor is, else the
    /// field's display label.
    QString caption() const;

signals:
    /// The editor lost the focus after its text was written into the field (the original's
    /// OnExit). A failed write keeps the text pending and reports the error instead.
    void exited();

protected:
    /// The text the field shows in the editor.
    virtual QString textOf(const db::Field& field) const;
    /// Writes `text` into the field; throws core::Error for a text the field cannot take. A
    /// number with decimals, checked as typed, is written as writeNumber does.
    virtual void writeText(db::Field& field, const QString& text) const;
    /// Writes `text` read as a typed number (NumericValidator::readAmount, within `limits` when
    /// given); an empty text clears the field. One that does not read whole is refused with
    /// "Número Inválido para o campo '<caption>'!..." (error, OK) and core::Abort.
    void writeNumber(db::Field& field, const QString& text,
                     const std::optional<NumericValidator::Limits>& limits) const;
    /// Reloads the text from the field.
    void refresh();
    void focusOutEvent(QFocusEvent* event) override;
    /// The editor shows thousands separators, which typing may then hold too.
    void setThousandsInInput(bool on) { m_thousandsInInput = on; }

    DbFieldLink m_link;

private:
    void updateReadOnly();
    void updateValidator(const db::Field* field);
    bool m_readOnly = false;
    bool m_numericInput = true;
    bool m_thousandsInInput = false;
    NumericValidator* m_validator = nullptr;
};

} // namespace ui
