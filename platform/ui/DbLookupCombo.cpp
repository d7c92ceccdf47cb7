// The data-aware lookup combo.
#include "platform/ui/DbLookupCombo.h"

#include "platform/core/Errors.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/ui/Guard.h"

namespace ui {

// Follows the list source: the entries are read again when its records change.
class DbLookupCombo::ListLink : public db::DataLink {
public:
    explicit ListLink(DbLookupCombo& combo) : m_combo(combo) {}
    void activeChanged() override { m_combo.reload(); }
    void dataSetChanged() override { m_combo.reload(); }
    // A scroll changes no entry, and chosen itself moves the list through Locate.
    void dataSetScrolled() override {}

private:
    DbLookupCombo& m_combo;
};

DbLookupCombo::DbLookupCombo(QWidget* parent) : ReadOnlyComboBox(parent), m_list(std::make_unique<ListLink>(*this))
{
    setEditable(false);
    // The field passed in is not needed, as showFieldValue looks it up and falls back on
    // m_editValue without one.
    m_link.onLoad = [this](db::Field*) { showFieldValue(); };
    m_link.onSave = [](db::Field&) {}; // a choice is written at once
    // activated comes from a user's choice only, so the setCurrentIndex calls made here never
    // write to the field.
    connect(this, &QComboBox::activated, this, [this](int index) { guarded(this, [&] { chosen(index); }); });
}

DbLookupCombo::~DbLookupCombo() = default;

void DbLookupCombo::setListSource(db::DataSource* source)
{
    m_list->setDataSource(source);
    reload();
}

core::Variant DbLookupCombo::EditValue() const
{
    const int index = currentIndex();
    // m_keys runs parallel to the entries: the key of entry i is m_keys[i].
    return index >= 0 && index < static_cast<int>(m_keys.size()) ? m_keys[index] : core::Variant();
}

void DbLookupCombo::setEditValue(const core::Variant& value)
{
    m_editValue = value;
    showFieldValue();
}

void DbLookupCombo::reload()
{
    // Makes chosen ignore anything that arrives while entries and keys are out of step.
    m_loading = true;
    clear();
    m_keys.clear();
    db::Dataset* list = m_list->dataSet();
    if (list && m_list->active() && !m_keyField.isEmpty()) {
        db::Field* key = list->FindField(m_keyField);
        // Without a list field the key serves as the shown text.
        db::Field* text = list->FindField(m_listField.isEmpty() ? m_keyField : m_listField);
        if (key && text) {
            // Read from the buffer: the list's current record does not move.
            for (int i = 0; i < list->RecordCount(); ++i) {
                // The key and its entry are added together, which keeps their indexes equal.
                m_keys.push_back(list->recordValue(i, key->Index()));
                addItem(list->recordValue(i, text->Index()).toString(list->formatSettings()));
            }
        }
    }
    m_loading = false;
    showFieldValue();
}

void DbLookupCombo::showFieldValue()
{
    const QSignalBlocker quiet(this);
    int found = -1;
    const db::Field* f = m_link.field();
    const core::Variant value = f ? f->Value() : m_editValue;
    // Null shows no entry. Numbers also match across types, so an integer 5 finds a key 5.0. With
    // duplicate keys the first entry is shown.
    if (!value.isNull())
        for (size_t i = 0; i < m_keys.size(); ++i)
            if (m_keys[i] == value
                || (m_keys[i].isNumeric() && value.isNumeric() && m_keys[i].toDouble() == value.toDouble())) {
                found = static_cast<int>(i);
                break;
            }
    setCurrentIndex(found);
}

// Without a bound field there is no data to forbid a change, so the combo is not read-only.
bool DbLookupCombo::ReadOnly() const { return !m_link.DataField().isEmpty() && !m_link.canModify(); }

void DbLookupCombo::chosen(int index)
{
    if (m_loading || index < 0 || index >= static_cast<int>(m_keys.size()))
        return;
    if (m_link.DataField().isEmpty()) {
        // Stored before Locate, so that a reload set off by the move would show the new key.
        m_editValue = m_keys[index];
        if (db::Dataset* list = m_list->dataSet())
            list->Locate(m_keyField, m_editValue);
        emit valueChanged();
        return;
    }
    if (!m_link.edit()) {
        // The combo already displays the refused choice, so the field's value is put back before
        // the abort.
        showFieldValue();
        throw core::Abort();
    }
    m_link.field()->setValue(m_keys[index]);
    emit valueChanged();
}

} // namespace ui
