// The data-aware currency edit.
#include "platform/ui/DbCurrencyEdit.h"

#include <cmath>

#include "platform/core/Errors.h"
#include "platform/core/Format.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"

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
    const core::FormatSettings& fs = field.DataSet().formatSettings();
    QString plain = text.trimmed();
    if (plain.isEmpty()) {
        field.Clear();
        return;
    }
    // What textOf showed (thousands separators) reads back as typed.
    plain.remove(fs.thousandSeparator);
    const auto value = core::TryStrToFloat(plain, fs);
    if (!value || !std::isfinite(*value))
        throw core::Error(("'" + text.trimmed() + "' não é um valor válido").toStdString());
    field.setAsFloat(*value);
}

} // namespace ui
