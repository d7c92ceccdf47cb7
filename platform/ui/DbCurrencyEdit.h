#pragma once
// The data-aware currency edit: amounts shown with the display format (",0.00" when none) and
// typed with the session's separators; an empty text clears the field.
#include "platform/ui/DbEdit.h"

namespace ui {

class DbCurrencyEdit : public DbEdit {
    Q_OBJECT
public:
    explicit DbCurrencyEdit(QWidget* parent = nullptr);

    /// Empty uses the field's display format, or ",0.00".
    void setDisplayFormat(const QString& format)
    {
        m_format = format;
        refresh();
    }
    const QString& DisplayFormat() const { return m_format; }

protected:
    QString textOf(const db::Field& field) const override;
    /// A text that does not read whole as an amount of the field's column is refused with
    /// "Número Inválido para o campo '<caption>'!..." (error, OK) and core::Abort.
    void writeText(db::Field& field, const QString& text) const override;
    /// Once written, the amount is shown as it was read ("1234.56" becomes "1.234,56").
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString m_format;
};

} // namespace ui
