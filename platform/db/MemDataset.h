#pragma once
// An in-memory table with declared fields, sharing the dataset interface.
#include <vector>

#include "platform/db/Dataset.h"

namespace db {

/// A dataset of declared fields held only in memory (criteria tables, answers to show). Text
/// fields of a declared size cut longer values on assignment. Always editable; its cache is
/// never written anywhere, so ApplyUpdates needs an update object and a database to run.
class MemDataset : public Dataset {
public:
    MemDataset() = default;

    /// Declares a field; fields are fixed while the table is open.
    /// `precision` and `scale`: the digits and decimals of a number column, NUMBER(p, s).
    void addFieldDef(const QString& name, FieldType type, int size = 0, int precision = 0, int scale = 0);
    void clearFieldDefs() { m_defs.clear(); }
    /// Opens empty (the original CreateDataSet).
    void CreateDataSet() { Open(); }
    /// Removes every record, staying open.
    void EmptyDataSet();

    /// A database for ApplyUpdates through an update object (borrowed, may be null).
    void setDatabase(Database* database) { m_database = database; }
    Database* database() const override { return m_database; }

protected:
    void openData(std::vector<Column>& columns, RowSink& rows) override;

private:
    std::vector<Column> m_defs;
    Database* m_database = nullptr;
};

} // namespace db
