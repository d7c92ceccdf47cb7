// The data-aware combo box.
#include "platform/ui/DbComboBox.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "platform/core/Errors.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/ui/Guard.h"

namespace ui {

DbComboBox::DbComboBox(QWidget* parent) : ReadOnlyComboBox(parent)
{
    setEditable(false);
    m_link.onLoad = [this](db::Field*) { showFieldValue(); };
    m_link.onSave = [](db::Field&) {}; // a choice is written at once
    // activated comes only from the user's choices, so the setCurrentIndex() call in
    // showFieldValue() does not write back to the field.
    connect(this, &QComboBox::activated, this, [this](int index) { guarded(this, [&] { chosen(index); }); });
}

void DbComboBox::setItems(const QStringList& items) { setItems(items, QStringList()); }

void DbComboBox::setItems(const QStringList& texts, const QStringList& values)
{
    m_items = texts;
    // Lists of different lengths cannot be paired, so the values are dropped and each text becomes
    // its own value.
    m_values = values.size() == texts.size() ? values : QStringList();
    const QSignalBlocker quiet(this);
    clear();
    // Positions are sorted instead of texts so each value follows its text: texts b, A with values
    // 1, 2 give the order 1, 0 and the entries A/2, b/1.
    std::vector<int> order(static_cast<std::size_t>(texts.size()));
    std::iota(order.begin(), order.end(), 0);
    if (m_sorted)
        std::stable_sort(order.begin(), order.end(),
                         [&texts](int a, int b) { return texts[a].compare(texts[b], Qt::CaseInsensitive) < 0; });
    for (int i : order)
        addItem(texts[i], m_values.isEmpty() ? texts[i] : m_values[i]);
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
    // m_items keeps the order given, so switching sorting off brings that order back.
    m_sorted = sorted;
    setItems(m_items, m_values);
}

void DbComboBox::showFieldValue()
{
    const QSignalBlocker quiet(this);
    db::Field* f = m_link.field();
    // A value outside the list shows no entry, as a drop-down list does.
    setCurrentIndex(f ? findData(f->AsString().trimmed()) : -1);
}

bool DbComboBox::ReadOnly() const { return !m_link.DataField().isEmpty() && !m_link.canModify(); }

void DbComboBox::chosen(int index)
{
    if (index < 0)
        return;
    // The box already displays the refused choice, so the field's value is put back before Abort
    // ends the handling; changed() is not emitted.
    if (!m_link.edit()) {
        showFieldValue();
        throw core::Abort();
    }
    m_link.field()->setAsString(itemData(index).toString());
    emit changed();
}

} // namespace ui
