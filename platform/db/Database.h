#pragma once
// The database component: alias, parameters, the SQLite handle (borrowed or our own) and the
// transaction on it, plus the session that finds databases by name.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/core/FormatSettings.h"
#include "platform/db/NativeHandle.h"

struct sqlite3;

namespace db {

class Dataset;
class Database;
class OracleDialect;
class Statement;

/// The databases of one library context, found by name without regard to case ("Data_Base").
class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    /// Null when no database has that name.
    Database* FindDatabase(const QString& name) const;
    /// Throws db::EDatabaseError "Banco de dados '<name>' não encontrado".
    Database& database(const QString& name) const;
    const std::vector<Database*>& Databases() const { return m_databases; }

private:
    friend class Database;
    std::vector<Database*> m_databases;
};

/// A database reached by its name. Either borrows a handle (attachHandle: used, never closed)
/// or opens its own from its parameters. Every failure throws db::EDatabaseError.
class Database {
public:
    /// Registers with `session` (may be null) under `name`.
    explicit Database(QString name, Session* session = nullptr);
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    /// Closes every dataset attached (without events); closes the handle only when it is our own.
    ~Database();

    const QString& DatabaseName() const { return m_name; }
    void setDatabaseName(const QString& name) { m_name = name; }
    /// Compares without regard to case.
    bool hasName(const QString& name) const;

    /// "name=value" lines (replaced wholesale by the session hand-over).
    const QStringList& Params() const { return m_params; }
    void setParams(const QStringList& lines) { m_params = lines; }
    /// The value of `name` (no regard to case), "" when absent.
    QString paramValue(const QString& name) const;

    /// Uses the host's handle. Refused unless the handle was opened by openNativeHandle. Does not
    /// fire AfterConnect. An attached or own handle is given up first.
    void attachHandle(sqlite3* borrowed);
    /// Gives the borrowed handle back: datasets are closed, the handle stays open.
    void detachHandle();
    /// The handle in use (null when not connected).
    sqlite3* Handle() const { return m_handle; }
    bool Connected() const { return m_handle != nullptr; }
    bool ownsHandle() const { return m_own != nullptr; }

    /// Makes our own connection from the database's parameters. The handle must come from
    /// openNativeHandle (the marker is checked) and becomes ours: Close closes it. Throws to refuse.
    using Opener = std::function<sqlite3*(const Database&)>;
    /// The default: a bare SQLite file named by "PATH" (or "DATABASE NAME", "SERVER NAME").
    static sqlite3* openBareFile(const Database& database);
    /// Replaces how Open connects (null: back to openBareFile). Takes effect at the next Open.
    void setOpener(Opener opener) { m_opener = std::move(opener); }
    bool hasOwnOpener() const { return static_cast<bool>(m_opener); }

    /// Opens our own connection through the opener, then fires AfterConnect; when AfterConnect
    /// throws, the new connection is closed again and the error goes on. No-op when connected.
    void Open();
    /// Closes every attached dataset, then our own handle (a borrowed one is only given up).
    void Close();
    /// Fired after Open made our own connection.
    std::function<void(Database&)> AfterConnect;

    /// The real state of the shared handle: also a transaction the host began.
    bool InTransaction() const;
    /// Begins a write transaction: takes the write lock of the database at once, waiting its turn
    /// while another session writes (other sessions read on all the while). Throws when a
    /// transaction is already active, or when the wait runs out (naming the database file).
    void StartTransaction();
    /// No-op when no transaction is active.
    void Commit();
    /// No-op when no transaction is active.
    void Rollback();

    /// Runs SQLite statements without parameters (set-up texts, DDL) one after the other, all or
    /// nothing when there are several; the dialect does not translate them. Prefer Query with
    /// bound parameters.
    void executeDirect(const QString& sql);

    /// The translator of the handle in use. Throws when not connected.
    const OracleDialect& dialect() const;
    /// Re-reads the routines registered on the handle (after registering more). Throws when they
    /// cannot be read; the names read before stay.
    void refreshDialect();
    /// Bumped whenever the handle or the dialect changes; queries re-prepare when it moves.
    std::uint64_t generation() const { return m_generation; }

    /// Number and date conventions of the datasets on this database (borrowed; pt-BR by default).
    const core::FormatSettings& formatSettings() const { return *m_formatSettings; }
    void setFormatSettings(const core::FormatSettings* settings);

    /// A statement prepared earlier for `sql` on the current handle and dialect, taken out of the
    /// statement cache (null when there is none).
    std::unique_ptr<Statement> takeStatement(const QString& sql);
    /// While a StatementReuse of this database lives, gives a statement back for the next query
    /// of its text, reset and with its bindings cleared (no value, a secret included, stays
    /// behind in it); otherwise, or when it belongs to another handle or dialect generation, it
    /// is finalized. The cache keeps the most recently returned statements.
    void keepStatement(std::unique_ptr<Statement> statement);

    /// Datasets currently attached (open or prepared on this database).
    const std::vector<Dataset*>& DataSets() const { return m_datasets; }
    void registerDataset(Dataset* dataset);
    void unregisterDataset(Dataset* dataset);

private:
    friend class Session;
    void releaseHandle();
    void useHandle(sqlite3* handle, OwnedHandle owned);

    QString m_name;
    Session* m_session;
    QStringList m_params;
    sqlite3* m_handle = nullptr; // the handle in use: m_own's, or the host's
    OwnedHandle m_own; // our own connection, when it is one
    Opener m_opener;
    std::unique_ptr<OracleDialect> m_dialect;
    std::uint64_t m_generation = 1;
    const core::FormatSettings* m_formatSettings;
    std::vector<Dataset*> m_datasets;
    std::vector<std::unique_ptr<Statement>> m_statements; // kept for reuse, oldest first
    int m_reuse = 0; // StatementReuse objects alive
    friend class StatementReuse;
};

/// A loop of transient queries (the rows of a send, say) that run the same few texts over and
/// over: while it lives, a query freed leaves its prepared statement to the next query of the
/// same text on the database, since SQLite's preparation of a join costs more than its run. When
/// the last one ends, every kept statement is finalized: outside such a loop no statement stays
/// on the handle. Nests; must not outlive the database.
class StatementReuse {
public:
    explicit StatementReuse(Database& database);
    ~StatementReuse();
    StatementReuse(const StatementReuse&) = delete;
    StatementReuse& operator=(const StatementReuse&) = delete;

private:
    Database& m_database;
};

} // namespace db
