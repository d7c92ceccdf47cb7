// The data-aware date edit.
#include "platform/ui/DbDateEdit.h"

#include "platform/core/Errors.h"
#include "platform/core/Format.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"

namespace ui {

DbDateEdit::DbDateEdit(QWidget* parent) : DbEdit(parent) { setPlaceholderText(QStringLiteral("dd/mm/aaaa")); }

QString DbDateEdit::textOf(const db::Field& field) const
{
    if (field.IsNull())
        return {};
    return core::FormatDateTime(QStringLiteral("dd/mm/yyyy"), field.AsDateTime(), field.DataSet().formatSettings());
}

void DbDateEdit::writeText(db::Field& field, const QString& text) const
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        field.Clear();
        return;
    }
    const auto date = core::TryStrToDateStrict(trimmed, field.DataSet().formatSettings());
    if (!date)
        throw core::Error(("'" + trimmed + "' não é uma data válida").toStdString());
    field.setAsDateTime(*date);
}

} // namespace ui
