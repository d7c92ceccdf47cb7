// The data-aware combo box.
#include "platform/ui/DbComboBox.h"

#include "platform/core/Errors.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/ui/Guard.h"

namespace ui {

DbComboBox::DbComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    m_link.onLoad = [this](db::Field*) { showFieldValue(); };
    m_link.onStateChanged = [this] { setEnabled(m_link.canModify() || !m_link.field()); };
    m_link.onSave = [](db::Field&) {}; // a choice is written at once
    connect(this, &QComboBox::activated, this, [this](int index) { guarded(this, [&] { chosen(index); }); });
}

void DbComboBox::setItems(const QStringList& items)
{
    m_items = items;
    const QSignalBlocker quiet(this);
    clear();
    QStringList shown = items;
    if (m_sorted)
        shown.sort(Qt::CaseInsensitive);
    addItems(shown);
    showFieldValue();
}

QStringList DbComboBox::Items() const
{
    QStringList shown;
    for (int i = 0; i < count(); ++i)
        shown << itemText(i);
    return shown;
}

void DbComboBox::setSorted(bool sorted)
{
    m_sorted = sorted;
    setItems(m_items);
}

void DbComboBox::showFieldValue()
{
    const QSignalBlocker quiet(this);
    db::Field* f = m_link.field();
    // A value outside the list shows no entry, as a drop-down list does.
    setCurrentIndex(f ? findText(f->AsString().trimmed()) : -1);
    setEnabled(m_link.canModify() || !f);
}

void DbComboBox::chosen(int index)
{
    if (index < 0)
        return;
    if (!m_link.edit()) {
        showFieldValue();
        throw core::Abort();
    }
    m_link.field()->setAsString(itemText(index));
    emit changed();
}

} // namespace ui
