// The data-aware edit box.
#include "platform/ui/DbEdit.h"

#include <QFocusEvent>
#include <QLabel>

#include "platform/core/Errors.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/ui/Application.h"
#include "platform/ui/Guard.h"
#include "platform/ui/NumericValidator.h"

namespace ui {

// Binds a line edit to one field through m_link. Loading turns the field into text, typing puts
// the dataset into edit and marks the text pending, and losing the focus writes it back. Both
// conversions go through the virtual textOf and writeText, so a derived editor changes the format
// and keeps this cycle. The link's callbacks are set here, before a source or field can be bound,
// because refresh calls onLoad without testing it.
DbEdit::DbEdit(QWidget* parent) : QLineEdit(parent)
{
    m_link.onLoad = [this](db::Field* f) {
        const QSignalBlocker quiet(this);
        // Runs at each load, so a validator dropped below for one record's text is attached again
        // for the next.
        updateValidator(f);
        QString text = f ? textOf(*f) : QString();
        // What the field holds always stays editable, whatever the column declares.
        int pos = 0;
        if (validator() == m_validator && m_validator && m_validator->validate(text, pos) == QValidator::Invalid)
            setValidator(nullptr);
        setText(text);
        updateReadOnly();
    };
    m_link.onSave = [this](db::Field& f) { writeText(f, text()); };
    m_link.onStateChanged = [this] { updateReadOnly(); };
    connect(this, &QLineEdit::textEdited, this, [this](const QString&) {
        // textEdited arrives after the text has changed, so a refused edit has to be undone, not
        // prevented.
        const bool ok = guarded(this, [this] {
            if (!m_link.edit())
                throw core::Abort();
        });
        if (ok)
            m_link.setModified(true);
        else
            refresh(); // the field cannot change: what it holds comes back
    });
    updateReadOnly();
}

void DbEdit::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    updateReadOnly();
}

QString DbEdit::textOf(const db::Field& field) const { return field.AsString(); }

void DbEdit::writeText(db::Field& field, const QString& text) const
{
    // With numeric input off there are no limits, and the text goes to the field's own string
    // conversion. Only a column with decimals takes the number path.
    const std::optional<NumericValidator::Limits> limits =
        m_numericInput ? NumericValidator::limitsOf(field) : std::nullopt;
    if (limits && limits->decimals != 0)
        writeNumber(field, text, std::nullopt);
    else
        field.setAsString(text);
}

void DbEdit::writeNumber(db::Field& field, const QString& text,
                         const std::optional<NumericValidator::Limits>& limits) const
{
    // Blank text, spaces included, means no value and not zero.
    if (text.trimmed().isEmpty()) {
        field.Clear();
        return;
    }
    const core::FormatSettings& fs = field.DataSet().formatSettings();
    if (const std::optional<double> value = NumericValidator::readAmount(text, fs, limits)) {
        field.setAsFloat(*value);
        return;
    }
    // Never another number than the one typed: said, and the text stays for the user to correct.
    if (Application* app = Application::instance())
        app->dialogs().messageDlg(NumericValidator::refusalText(caption(), fs), MsgDlgType::Error, MsgDlgBtn::OK);
    // Abort leaves DbFieldLink::writePending before it drops the pending mark, so focusOutEvent
    // does not emit exited.
    throw core::Abort();
}

void DbEdit::refresh() { m_link.onLoad(m_link.field()); }

void DbEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!m_link.Modified()) {
        emit exited();
        return;
    }
    if (guarded(this, [this] { m_link.writePending(); }))
        emit exited();
}

QString DbEdit::caption() const
{
    // A label "&Data" gives "Data": the shortcut mark is no part of the name.
    for (const QLabel* label : window()->findChildren<QLabel*>())
        if (label->buddy() == this)
            return label->text().remove(QLatin1Char('&')).trimmed();
    const db::Field* f = m_link.field();
    return f ? f->DisplayLabel() : QString();
}

void DbEdit::setNumericInput(bool on)
{
    m_numericInput = on;
    updateValidator(m_link.field());
}

void DbEdit::updateValidator(const db::Field* field)
{
    const std::optional<NumericValidator::Limits> limits =
        field && m_numericInput ? NumericValidator::limitsOf(*field) : std::nullopt;
    if (!limits) {
        // Only the editor's own validator is taken off; one set from outside stays when the field
        // has no limits.
        if (validator() == m_validator)
            setValidator(nullptr);
        return;
    }
    if (!m_validator)
        m_validator = new NumericValidator(this);
    m_validator->setLimits(*limits);
    m_validator->setSeparators(field->DataSet().formatSettings(), m_thousandsInInput);
    if (validator() != m_validator)
        setValidator(m_validator);
}

void DbEdit::updateReadOnly() { QLineEdit::setReadOnly(m_readOnly || !m_link.canModify()); }

} // namespace ui
