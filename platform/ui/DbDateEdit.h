#pragma once
// The data-aware date edit: "dd/mm/yyyy" typed and shown; an empty text clears the field.
#include "platform/ui/DbEdit.h"

namespace ui {

class DbDateEdit : public DbEdit {
    Q_OBJECT
public:
    explicit DbDateEdit(QWidget* parent = nullptr);

protected:
    QString textOf(const db::Field& field) const override;
    /// Throws core::Error "'<text>' não é uma data válida" for a text that is not a date.
    void writeText(db::Field& field, const QString& text) const override;
};

} // namespace ui
