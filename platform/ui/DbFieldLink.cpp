// The field link of the data-aware editors.
#include "platform/ui/DbFieldLink.h"

#include "platform/db/Dataset.h"
#include "platform/db/Field.h"

namespace ui {

// Carries one field between a dataset and an editor through callbacks. load hands the field to
// onLoad and drops the pending mark; writePending hands it to onSave and drops the mark only after
// success. The dataset's notifications lead to one of these two or to onStateChanged.
void DbFieldLink::setDataField(const QString& fieldName)
{
    m_fieldName = fieldName;
    load();
}

db::Field* DbFieldLink::field() const
{
    db::Dataset* ds = dataSet();
    if (!ds || !active() || m_fieldName.isEmpty())
        return nullptr;
    return ds->FindField(m_fieldName);
}

bool DbFieldLink::canModify() const
{
    db::Field* f = field();
    return f && !f->ReadOnly() && dataSet()->CanModify();
}

bool DbFieldLink::edit()
{
    if (!canModify())
        return false;
    if (!editing())
        dataSet()->Edit();
    // Asks for the state again, since the call to Edit alone does not prove that the dataset is
    // editing.
    return editing();
}

void DbFieldLink::writePending()
{
    db::Field* f = field();
    if (!m_modified || !f || !onSave)
        return;
    if (!editing())
        dataSet()->Edit();
    // Writing the field can come back as recordChanged; a reload then would replace the text being
    // saved.
    m_saving = true;
    try {
        onSave(*f);
    } catch (...) {
        m_saving = false;
        throw; // the text stays pending: the user corrects it
    }
    m_saving = false;
    m_modified = false;
}

void DbFieldLink::activeChanged()
{
    load();
    if (onStateChanged)
        onStateChanged();
}

void DbFieldLink::stateChanged()
{
    // Leaving edit without a post (cancel) drops the typed text.
    if (!editing())
        m_modified = false;
    if (onStateChanged)
        onStateChanged();
}

void DbFieldLink::recordChanged(db::Field* changed)
{
    if (m_saving)
        return;
    // Null stands for the whole record, so it reloads too.
    if (!changed || changed == field())
        load();
}

void DbFieldLink::updateData() { writePending(); }

void DbFieldLink::load()
{
    m_modified = false;
    if (onLoad)
        onLoad(field());
}

} // namespace ui
