#pragma once
// The data-aware date edit: "dd/mm/yyyy" typed; shown in that form, or in a display format
// ("mmmm/yyyy") while the editor has no focus; clear and today buttons; an empty text clears the
// field.
#include <functional>

#include "platform/core/FormatSettings.h"
#include "platform/core/TDateTime.h"
#include "platform/ui/DbEdit.h"

class QAction;

namespace ui {

class DbDateEdit : public DbEdit {
    Q_OBJECT
public:
    explicit DbDateEdit(QWidget* parent = nullptr);

    /// Shows the date in `format` (the original FormatDateTime's, with `settings`' names) while the
    /// editor has no focus; typing stays "dd/mm/yyyy". Empty: always the typing form.
    void setDisplayFormat(const QString& format, const core::FormatSettings& settings = core::FormatSettings::brazil());
    const QString& DisplayFormat() const { return m_displayFormat; }

    /// Run after a typed text, or a button's, was written into the field, with that text as
    /// typed (the original's Properties.OnValidate, which sees the display value). What it
    /// throws leaves the text pending.
    std::function<void(const QString& DisplayValue)> OnValidate;
    /// Today's date for the today button (the machine's date by default).
    std::function<core::TDateTime()> Today;

    QAction* clearAction() const { return m_clear; }
    QAction* todayAction() const { return m_today; }

protected:
    QString textOf(const db::Field& field) const override;
    /// Throws core::Error "'<text>' não é uma data válida" for a text that is not a date.
    void writeText(db::Field& field, const QString& text) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    /// A button's text written as if typed.
    void apply(const QString& text);
    QString m_displayFormat;
    core::FormatSettings m_displaySettings;
    QAction* m_clear = nullptr;
    QAction* m_today = nullptr;
};

} // namespace ui
