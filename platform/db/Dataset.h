#pragma once
// The dataset interface shared by queries and in-memory tables: fields, navigation, editing
// states, events, bookmarks and cached updates.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/core/FormatSettings.h"
#include "platform/core/Variant.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Field.h"

namespace db {

class Database;
class DataSource;
class UpdateSQL;
class Statement;
enum class DataEvent;

enum class DataSetState { Inactive, Browse, Edit, Insert };
/// Cached state of one record.
enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };

/// Options of Locate, combinable with |.
enum class LocateOption : unsigned { None = 0, CaseInsensitive = 1, PartialKey = 2 };
inline LocateOption operator|(LocateOption a, LocateOption b) { return LocateOption(unsigned(a) | unsigned(b)); }
inline bool hasOption(LocateOption set, LocateOption o) { return (unsigned(set) & unsigned(o)) != 0; }

/// A record's identity within its dataset, valid until the record is removed or the dataset closes.
struct Bookmark {
    std::uint64_t id = 0;
    bool isNull() const { return id == 0; }
    bool operator==(const Bookmark&) const = default;
};

/// A cached change no retry can store: the statement that writes it found no record under the
/// key it was read with (another session deleted the record or changed its key), or more than one
/// (a key that is not unique). The apply that met it stored nothing.
class ERecordConflict : public EDatabaseError {
public:
    ERecordConflict(const std::string& message, Bookmark record, std::vector<core::Variant> values,
                    std::vector<int> keyFields)
        : EDatabaseError(message), m_record(record), m_values(std::move(values)), m_keyFields(std::move(keyFields))
    {
    }
    /// The record whose change cannot be stored.
    Bookmark record() const { return m_record; }
    /// Its values as cached, one per field in field order.
    const std::vector<core::Variant>& values() const { return m_values; }
    /// The fields whose values as read keyed the statement (its OLD_ parameters).
    const std::vector<int>& keyFields() const { return m_keyFields; }

private:
    Bookmark m_record;
    std::vector<core::Variant> m_values;
    std::vector<int> m_keyFields;
};

/// Dataset: every record is held in the dataset's own buffer (a query fetches all rows at
/// open), so navigation, counts and bookmarks never touch the database.
///
/// Event order, as the original: Insert/Append: BeforeInsert, BeforeScroll, OnNewRecord,
/// AfterInsert, AfterScroll; Edit: BeforeEdit, AfterEdit; Post: (links write their text)
/// BeforePost, AfterPost; Cancel: BeforeCancel, AfterCancel; Delete: BeforeDelete, BeforeScroll,
/// AfterDelete, AfterScroll; Open: BeforeOpen, AfterOpen, AfterScroll; Close: BeforeClose,
/// AfterClose; moves: BeforeScroll, AfterScroll. A handler that throws (core::Abort for a
/// silent abort) stops the operation: a failed BeforePost leaves the record in edit.
class Dataset {
public:
    using Event = std::function<void(Dataset&)>;

    Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;
    virtual ~Dataset();

    // --- opening
    void Open();
    void Close();
    bool Active() const { return m_state != DataSetState::Inactive; }
    void setActive(bool active) { active ? Open() : Close(); }
    DataSetState State() const { return m_state; }

    // --- fields
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    Field& Fields(int index);
    /// Throws db::EDatabaseError "Campo '<name>' não encontrado" (no regard to case).
    Field& FieldByName(const QString& name);
    Field* FindField(const QString& name);
    /// Names in column order.
    QStringList fieldNames() const;
    /// Value of a field of the current record.
    core::Variant FieldValues(const QString& name) { return FieldByName(name).Value(); }

    // --- navigation
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return m_visible.empty(); }
    int RecordCount() const { return static_cast<int>(m_visible.size()); }
    /// 1-based number of the current record (0 when empty).
    int RecNo() const { return m_current < 0 ? 0 : m_current + 1; }
    void setRecNo(int recNo);
    /// Finds the first record whose fields ("A;B") equal the values and makes it current.
    bool Locate(const QString& keyFields, const std::vector<core::Variant>& values,
                LocateOption options = LocateOption::None);
    bool Locate(const QString& keyField, const core::Variant& value, LocateOption options = LocateOption::None)
    {
        return Locate(keyField, std::vector<core::Variant>{value}, options);
    }
    /// The field values of the first matching record without moving (Null when none).
    core::Variant Lookup(const QString& keyFields, const std::vector<core::Variant>& values,
                         const QString& resultField);

    Bookmark GetBookmark() const;
    /// Throws db::EDatabaseError "Registro não encontrado" for a bookmark no longer valid.
    void GotoBookmark(const Bookmark& bookmark);
    bool BookmarkValid(const Bookmark& bookmark) const;
    void FreeBookmark(Bookmark&) {}

    /// Suspends notifications to data sources (and so the refresh of detail queries).
    void DisableControls() { ++m_disableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // --- editing
    void Append();
    void Insert();
    /// No-op in edit or insert state; an empty dataset gets a new record (Insert).
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    /// Posts a pending edit that changed something, cancels one that did not.
    void CheckBrowseMode();
    /// True when a field was assigned since Edit/Insert.
    bool Modified() const { return m_modified; }
    /// False for a query that has neither cached updates nor an update object.
    virtual bool CanModify() const { return true; }

    // --- cached updates
    bool CachedUpdates() const { return m_cachedUpdates; }
    void setCachedUpdates(bool on);
    UpdateSQL* UpdateObject() const { return m_updateObject; }
    /// Borrowed: it must outlive the dataset or be unset first. Without cached updates, every
    /// post and delete runs its statement at once.
    void setUpdateObject(UpdateSQL* updateObject);
    bool UpdatesPending() const;
    UpdateStatus updateStatus() const;
    /// Writes every pending change through the update object, all or nothing (a savepoint):
    /// on any failure the database is unchanged, the cache stays pending and db::EDatabaseError
    /// tells which record failed. A modify must touch exactly one row, a delete at most one (a
    /// row already gone counts as deleted); otherwise ERecordConflict names the record. Joins the
    /// active transaction, starts none. The cache stays pending until CommitUpdates. No-op when
    /// nothing is pending.
    void ApplyUpdates();
    /// Marks the cache as applied: current values become the old values.
    void CommitUpdates();
    /// Reverts every pending change; deleted records come back.
    void CancelUpdates();
    /// Undoes the cached change of one record, leaving the others pending: an insert leaves, a
    /// change gets the values as read back, a deletion is undone (the record comes back as it was
    /// before it, an earlier change included). An edit of the record is cancelled first. Nothing
    /// happens for a record no longer held.
    void revertRecord(const Bookmark& record);
    /// Forgets a record whose change can never be stored (ERecordConflict): its change leaves the
    /// cache and the record the buffer, as the database holds it no longer under its key.
    void dropRecord(const Bookmark& record);
    /// Whether a save writes the pending changes inside its own transaction now (a record
    /// dialog's, on this dataset's record): handlers that would write them at once (a grid's
    /// after-post) leave them to it, so that they count as stored only once it commits.
    bool SavedByTransaction() const { return m_savedByTransaction; }
    void setSavedByTransaction(bool on) { m_savedByTransaction = on; }

    /// The database updates run on (null for an in-memory table).
    virtual Database* database() const { return nullptr; }
    const core::FormatSettings& formatSettings() const;

    // --- events
    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event BeforeInsert, AfterInsert, OnNewRecord;
    Event BeforeEdit, AfterEdit, BeforePost, AfterPost;
    Event BeforeCancel, AfterCancel, BeforeDelete, AfterDelete;
    Event BeforeScroll, AfterScroll;

    // --- for fields and data sources
    const core::Variant& currentValue(int field) const;
    core::Variant oldValue(int field) const;
    void setFieldValue(Field& field, const core::Variant& value);
    void attachSource(DataSource* source);
    void detachSource(DataSource* source);
    /// For grids: the value of `field` in the record at 0-based `index` of what navigation sees
    /// (RecNo() - 1 is the current one), read from the buffer without moving the cursor; Null
    /// when out of range.
    const core::Variant& recordValue(int index, int field) const;

protected:
    struct Column {
        QString name;
        FieldType type;
        int size;
        /// Digits and decimals a number column declares (0: not declared).
        int precision = 0;
        int scale = 0;
    };
    /// Receives the records of an opening: add() gives the cells of one new record.
    class RowSink {
    public:
        explicit RowSink(Dataset& dataset) : m_dataset(dataset) {}
        /// `width` cells, all Null, to fill in column order. Valid while the dataset is open.
        core::Variant* add(std::size_t width);

    private:
        Dataset& m_dataset;
    };
    /// Fills `columns` and gives every record to `rows` (one value per column, in column order).
    virtual void openData(std::vector<Column>& columns, RowSink& rows) = 0;
    /// Called after the records were released on close.
    virtual void closeData() {}
    /// Drops prepared statements (the handle is going away).
    virtual void releaseStatements();
    /// Opens with the given data (used by in-memory tables and detail refreshes).
    void setFields(const std::vector<Column>& columns);
    void notify(DataEvent event, Field* field = nullptr);
    /// The database is going away: close without events and forget it.
    virtual void databaseGone();
    /// Removes every record, staying open (no events but the data-source notification).
    void clearRecords();
    /// Closes without events (destructors).
    void closeSilently();
    friend class Database;

private:
    struct Row {
        core::Variant* values = nullptr; // one cell per field, in m_blocks
        std::vector<core::Variant> old; // the values as fetched or last committed, once they differ
        bool hasOld = false; // false: old values are the current ones (Null when inserted)
        UpdateStatus status = UpdateStatus::Unmodified;
        UpdateStatus beforeDelete = UpdateStatus::Unmodified; // its status when it was deleted
        bool deleted = false;
        std::uint64_t id = 0;
    };
    struct Binding {
        int field;
        bool old;
    };
    void requireActive() const;
    void requireEditing() const;
    void requireCanModify() const;
    void moveTo(int index);
    void scrollTo(int index);
    void rebuildVisible();
    void insertRow(bool append);
    void removeRow(Row* row);
    std::vector<Binding> bindings(Statement& statement);
    void applyRow(Row& row, UpdateStatus as, bool single, std::vector<Binding>* cached = nullptr);
    const core::Variant& oldOf(const Row& row, std::size_t field) const;
    Row& newRow(std::size_t width);
    core::Variant* allocateCells(std::size_t width);
    void clearStorage();
    Row* currentRow() const;
    Row* rowOf(const Bookmark& bookmark) const;
    /// After records left or came back: the cursor on `keep` when still shown, else near `index`.
    void reposition(const Row* keep, int index);
    bool matches(const Row& row, const std::vector<int>& fields, const std::vector<core::Variant>& values,
                 LocateOption options) const;
    std::vector<int> fieldIndexes(const QString& keyFields);

    DataSetState m_state = DataSetState::Inactive;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<std::unique_ptr<Row[]>> m_storage; // every record fetched or added since open,
    std::size_t m_storageUsed = 0, m_storageSize = 0; // in the last block, of 8 doubling to 1024 rows
    std::vector<std::unique_ptr<core::Variant[]>> m_blocks; // the cells of those records
    std::size_t m_blockUsed = 0, m_blockSize = 0;
    std::vector<Row*> m_rows; // the records in order, deleted ones included
    std::vector<Row*> m_visible; // the records navigation sees
    int m_current = -1;
    bool m_bof = true, m_eof = true;
    bool m_modified = false;
    std::vector<core::Variant> m_editBackup;
    std::uint64_t m_nextId = 1;
    int m_disableCount = 0;
    bool m_cachedUpdates = false;
    bool m_savedByTransaction = false;
    UpdateSQL* m_updateObject = nullptr;
    std::vector<DataSource*> m_sources;
    bool m_dataChangedWhileDisabled = false;
};

/// True while `ds` is in edit or insert state.
inline bool isEditing(const Dataset& ds)
{
    return ds.State() == DataSetState::Edit || ds.State() == DataSetState::Insert;
}

} // namespace db
