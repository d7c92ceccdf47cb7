// The data-aware edit box.
#include "platform/ui/DbEdit.h"

#include <QFocusEvent>

#include "platform/core/Errors.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/ui/Guard.h"

namespace ui {

DbEdit::DbEdit(QWidget* parent) : QLineEdit(parent)
{
    m_link.onLoad = [this](db::Field* f) {
        const QSignalBlocker quiet(this);
        setText(f ? textOf(*f) : QString());
        updateReadOnly();
    };
    m_link.onSave = [this](db::Field& f) { writeText(f, text()); };
    m_link.onStateChanged = [this] { updateReadOnly(); };
    connect(this, &QLineEdit::textEdited, this, [this](const QString&) {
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

void DbEdit::writeText(db::Field& field, const QString& text) const { field.setAsString(text); }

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

void DbEdit::updateReadOnly() { QLineEdit::setReadOnly(m_readOnly || !m_link.canModify()); }

} // namespace ui
