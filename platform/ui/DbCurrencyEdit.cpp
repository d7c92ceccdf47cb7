// The data-aware currency edit.
#include "platform/ui/DbCurrencyEdit.h"

#include "platform/core/Format.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/ui/Guard.h"
#include "platform/ui/NumericValidator.h"

namespace ui {

DbCurrencyEdit::DbCurrencyEdit(QWidget* parent) : DbEdit(parent)
{
    setAlignment(Qt::AlignRight);
    // The amount is shown with thousands separators and read back as shown.
    setThousandsInInput(true);
}

QString DbCurrencyEdit::textOf(const db::Field& field) const
{
    if (field.IsNull())
        return {};
    QString format = m_format.isEmpty() ? field.DisplayFormat() : m_format;
    if (format.isEmpty())
        format = QStringLiteral(",0.00");
    return core::FormatFloat(format, field.AsFloat(), field.DataSet().formatSettings());
}

void DbCurrencyEdit::writeText(db::Field& field, const QString& text) const
{
    // The same reading as the grids' amount cells: what textOf showed reads back as typed.
    writeNumber(field, text, NumericValidator::limitsOf(field));
}

void DbCurrencyEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (m_link.Modified() && !guarded(this, [this] { m_link.writePending(); }))
        return; // the text stays as typed for the user to correct
    refresh();
    emit exited();
}

} // namespace ui
