#pragma once
// The data-aware currency edit: amounts shown with the display format (",0.00" when none) and
// typed with the decimal comma; an empty text clears the field.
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
    /// Throws core::Error "'<text>' não é um valor válido" for a text that is not a number.
    void writeText(db::Field& field, const QString& text) const override;

private:
    QString m_format;
};

} // namespace ui
