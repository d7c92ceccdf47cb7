// The query dataset: preparing through the dialect, binding, fetching and master-detail.
#include "platform/db/Query.h"

#include <sqlite3.h>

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
    m_statement.reset();
    if (m_database)
        m_database->unregisterDataset(this);
}

void Query::sqlChanged()
{
    Close();
    m_paramsDirty = true;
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
    if (m_paramsDirty || !m_statement)
        params();
    const QString text = m_sql.Text();
    if (!m_statement || !m_statement->validFor(*db, text))
        m_statement = std::make_unique<Statement>(*db, text);
    return *m_statement;
}

void Query::Prepare() { prepared(); }

void Query::bindParams(Statement& statement)
{
    Dataset* master = m_master && m_master->active() ? m_master->dataSet() : nullptr;
    const QStringList& names = statement.paramNames();
    for (int i = 0; i < names.size(); ++i) {
        const Param* p = m_params.FindParam(names[i]);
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
    sqlite3_stmt* stmt = st.query();
    const int count = sqlite3_column_count(stmt);
    if (count == 0)
        throw EDatabaseError("O comando não devolve registros: use ExecSQL");
    columns.resize(static_cast<std::size_t>(count));
    std::vector<bool> dated(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) {
        Column& col = columns[static_cast<std::size_t>(c)];
        col.name = QString::fromUtf8(sqlite3_column_name(stmt, c));
        const char* decl = sqlite3_column_decltype(stmt, c);
        col.type = fieldTypeFromDeclared(decl ? QString::fromUtf8(decl) : QString(), col.size);
        dated[static_cast<std::size_t>(c)] = isDateTimeType(col.type);
    }
    int rc;
    std::vector<core::Variant*> firstRows; // kept to decide the kinds of untyped columns
    std::size_t fetched = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        core::Variant* row = sink.add(static_cast<std::size_t>(count));
        if (fetched++ < 64)
            firstRows.push_back(row);
        for (int c = 0; c < count; ++c) {
            core::Variant& v = row[c];
            // One column lookup per cell; the value readers take no lock (a handle is used by one
            // thread at a time, the host's user-interface thread).
            sqlite3_value* cell = sqlite3_column_value(stmt, c);
            switch (sqlite3_value_type(cell)) {
            case SQLITE_INTEGER: v = core::Variant(static_cast<std::int64_t>(sqlite3_value_int64(cell))); break;
            case SQLITE_FLOAT: v = core::Variant(sqlite3_value_double(cell)); break;
            case SQLITE_TEXT: {
                const char* text = reinterpret_cast<const char*>(sqlite3_value_text(cell));
                const int len = sqlite3_value_bytes(cell);
                if (dated[static_cast<std::size_t>(c)]) {
                    if (auto dt = core::FromIsoText(std::string_view(text, static_cast<std::size_t>(len)))) {
                        v = core::Variant(*dt);
                        break;
                    }
                }
                v = core::Variant(QString::fromUtf8(text, len));
                break;
            }
            case SQLITE_BLOB:
                v = core::Variant(
                    QByteArray(static_cast<const char*>(sqlite3_value_blob(cell)), sqlite3_value_bytes(cell)));
                break;
            default: break;
            }
        }
    }
    if (rc != SQLITE_DONE) {
        const std::string raw = sqlite3_errmsg(st.handle());
        const int code = sqlite3_extended_errcode(st.handle());
        sqlite3_reset(stmt);
        throw EDatabaseError(raw, code, raw + "\n" + m_sql.Text().toStdString());
    }
    sqlite3_reset(stmt);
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
