#pragma once
// The data link of a data-aware editor: follows one field of a data source's current record,
// puts the dataset into edit when the user types, and writes the pending text back before a
// post and when the editor loses the focus.
#include <functional>

#include <QString>

#include "platform/db/DataSource.h"

namespace db {
class Field;
}

namespace ui {

class DbFieldLink : public db::DataLink {
public:
    const QString& DataField() const { return m_fieldName; }
    void setDataField(const QString& fieldName);
    /// The bound field of the open dataset, or null.
    db::Field* field() const;
    /// Whether the user may change the field now (open, field found, not read-only, modifiable).
    bool canModify() const;
    /// Puts the dataset into edit for a typed change; false when the field cannot change. May
    /// throw what the dataset's edit handlers throw.
    bool edit();
    /// The editor holds text not yet written into the field.
    bool Modified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    /// Writes the pending text now (no-op when nothing is pending). Throws a conversion error.
    void writePending();

    /// Refreshes the editor from the field (null: no field to show).
    std::function<void(db::Field*)> onLoad;
    /// Writes the editor's text into the field.
    std::function<void(db::Field&)> onSave;
    /// The editor's editability may have changed.
    std::function<void()> onStateChanged;

    void activeChanged() override;
    void stateChanged() override;
    void recordChanged(db::Field* changed) override;
    void updateData() override;

private:
    void load();
    QString m_fieldName;
    bool m_modified = false;
    bool m_saving = false;
};

} // namespace ui
