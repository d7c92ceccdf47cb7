// The in-memory table.
#include "platform/db/MemDataset.h"

#include "platform/db/DatabaseError.h"

namespace db {

void MemDataset::addFieldDef(const QString& name, FieldType type, int size, int precision, int scale)
{
    if (Active())
        throw EDatabaseError("Não é possível alterar os campos de uma tabela aberta");
    m_defs.push_back({name, type, size, precision, scale});
}

void MemDataset::EmptyDataSet() { clearRecords(); }

void MemDataset::openData(std::vector<Column>& columns, RowSink&) { columns = m_defs; }

} // namespace db
