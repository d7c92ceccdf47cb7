// The query dataset: preparing through the dialect, binding, fetching and master-detail.
#include "platform/db/Query.h"

#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Statement.h"

namespace db {

// Follows the master: reopens the detail when another master record becomes current or the
// master's records change; edits of single master fields do not reopen it.
class Query::MasterLink : public DataLink {
public:
    explicit MasterLink(Query& detail) : m_detail(detail) {}
    void activeChanged() override { refresh(); }
    void dataSetChanged() override { refresh(); }
    void dataSetScrolled() override { refresh(); }

private:
    void refresh()
    {
        if (!m_detail.Active() || !active())
            return;
        m_detail.Close();
        m_detail.Open();
    }
    Query& m_detail;
};

Query::Query(Database* database)
{
    m_sql.onChange = [this] { sqlChanged(); };
    setDatabase(database);
}

Query::Query(Session& session, const QString& databaseName) : m_session(&session), m_databaseName(databaseName)
{
    m_sql.onChange = [this] { sqlChanged(); };
}

Query::~Query()
{
    closeSilently();
    m_master.reset();
    giveStatementBack();
    if (m_database)
        m_database->unregisterDataset(this);
}

void Query::sqlChanged()
{
    Close();
    m_paramsDirty = true;
    giveStatementBack();
}

void Query::giveStatementBack()
{
    if (m_statement && m_database)
        m_database->keepStatement(std::move(m_statement));
    m_statement.reset();
}

Params& Query::params()
{
    if (m_paramsDirty) {
        m_params.rebuild(parseParamNames(m_sql.Text()));
        m_paramsDirty = false;
    }
    return m_params;
}

void Query::setDatabase(Database* database)
{
    if (database == m_database)
        return;
    Close();
    m_statement.reset();
    if (m_database)
        m_database->unregisterDataset(this);
    m_database = database;
    if (m_database) {
        m_databaseName = m_database->DatabaseName();
        m_database->registerDataset(this);
    }
}

Database* Query::database() const
{
    if (!m_database && m_session && !m_databaseName.isEmpty()) {
        auto* self = const_cast<Query*>(this);
        self->m_database = m_session->FindDatabase(m_databaseName);
        // Registered at once, so the database can tell this query when it goes away.
        if (self->m_database)
            self->m_database->registerDataset(self);
    }
    return m_database;
}

void Query::setDataSource(DataSource* master)
{
    if (!master) {
        m_master.reset();
        return;
    }
    if (!m_master)
        m_master = std::make_unique<MasterLink>(*this);
    m_master->setDataSource(master);
}

DataSource* Query::dataSource() const { return m_master ? m_master->dataSource() : nullptr; }

bool Query::CanModify() const { return CachedUpdates() || UpdateObject() != nullptr; }

Statement& Query::prepared()
{
    Database* db = database();
    if (!db)
        throw EDatabaseError("Banco de dados '" + m_databaseName.toStdString() + "' não encontrado");
    if (!db->Connected())
        db->Open(); // our own connection, from the parameters
    db->registerDataset(this);
    const QString& text = m_sql.Text();
    if (m_statement && !m_statement->validFor(*db, text))
        m_statement.reset();
    if (!m_statement)
        m_statement = db->takeStatement(text);
    if (!m_statement) {
        // The names read from the text once: the statement's parameter i is params()[i].
        QStringList names;
        for (int i = 0; i < params().Count(); ++i)
            names.append(m_params.Items(i).Name());
        m_statement = std::make_unique<Statement>(*db, text, &names);
    }
    return *m_statement;
}

void Query::Prepare() { prepared(); }

void Query::bindParams(Statement& statement)
{
    Dataset* master = m_master && m_master->active() ? m_master->dataSet() : nullptr;
    const QStringList& names = statement.paramNames();
    for (int i = 0; i < names.size(); ++i) {
        // The first params().Count() names are the parameters, in order; any further one the
        // dialect's translation brought in binds Null.
        const Param* p = i < m_params.Count() ? &m_params.Items(i) : nullptr;
        if (p && p->Bound()) {
            statement.bind(i, p->Value(), p->DataType());
            continue;
        }
        if (master) {
            if (Field* f = master->FindField(names[i])) {
                statement.bind(i, f->Value(), f->DataType());
                continue;
            }
        }
        statement.bind(i, p ? p->Value() : core::Variant(), p ? p->DataType() : FieldType::Unknown);
    }
}

int Query::ExecSQL()
{
    Statement& st = prepared();
    bindParams(st);
    m_rowsAffected = st.execute();
    return m_rowsAffected;
}

void Query::openData(std::vector<Column>& columns, RowSink& sink)
{
    Statement& st = prepared();
    bindParams(st);
    st.open();
    const std::vector<Statement::ColumnInfo>& declared = st.columns();
    const int count = static_cast<int>(declared.size());
    if (count == 0)
        throw EDatabaseError("O comando não devolve registros: use ExecSQL");
    columns.resize(declared.size());
    for (std::size_t c = 0; c < declared.size(); ++c)
        columns[c] = {declared[c].name, declared[c].type, declared[c].size, declared[c].precision, declared[c].scale};
    const std::vector<bool>& dated = st.datedColumns();
    std::vector<core::Variant*> firstRows; // kept to decide the kinds of untyped columns
    while (st.next()) {
        core::Variant* row = sink.add(static_cast<std::size_t>(count));
        if (firstRows.size() < 64)
            firstRows.push_back(row);
        st.readRow(row, dated);
    }
    // Columns without a declared type (expressions) take the kind of their first value.
    for (std::size_t c = 0; c < columns.size(); ++c) {
        Column& col = columns[c];
        if (col.type != FieldType::Unknown)
            continue;
        col.type = FieldType::String;
        for (const core::Variant* row : firstRows) {
            const core::Variant& v = row[c];
            if (v.isNull())
                continue;
            switch (v.type()) {
            case core::VariantType::Integer: col.type = FieldType::LargeInt; break;
            case core::VariantType::Float: col.type = FieldType::Float; break;
            case core::VariantType::Blob: col.type = FieldType::Blob; break;
            default: col.type = FieldType::String; break;
            }
            break;
        }
    }
}

void Query::databaseGone()
{
    Dataset::databaseGone();
    m_database = nullptr; // looked up again by name when it runs next
}

void Query::releaseStatements()
{
    Dataset::releaseStatements();
    m_statement.reset();
}

} // namespace db
