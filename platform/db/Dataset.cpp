// The dataset engine: record buffer, navigation, editing states, events and cached updates.
#include "platform/db/Dataset.h"

#include <algorithm>

#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Savepoint.h"
#include "platform/db/Statement.h"
#include "platform/db/UpdateSQL.h"

namespace db {

namespace {
// Keeps a result set in memory and moves one current record through it, turning edits into SQL
// through an update object. m_rows holds the records in order, cached deletions included, and
// m_visible holds those a user can reach; m_current indexes m_visible, so both lists must agree
// after each change. Open fills the storage through a RowSink, navigation settles a pending edit
// before moving, and Post or Delete either writes at once or leaves a status on the record. With
// cached updates, ApplyUpdates writes the marked records and CommitUpdates then forgets the marks,
// while CancelUpdates restores the old values. Sources are told through notify, handlers through
// fire.
const core::Variant nullValue;

void fire(const Dataset::Event& event, Dataset& dataset)
{
    if (event)
        event(dataset);
}

} // namespace

Dataset::Dataset() = default;

// Sources can outlive the dataset, so their pointer is cleared before they are told: a source that
// reacts to ActiveChanged already sees no dataset. The list is copied because a reaction may
// change it.
Dataset::~Dataset()
{
    for (DataSource* s : std::vector<DataSource*>(m_sources)) {
        s->m_dataset = nullptr;
        s->notify(DataEvent::ActiveChanged, nullptr);
    }
}

// A dataset without a database still needs conventions to compare and convert values, so it falls
// back to the Brazilian ones, the same default a Database starts with.
const core::FormatSettings& Dataset::formatSettings() const
{
    const Database* db = database();
    return db ? db->formatSettings() : core::FormatSettings::brazil();
}

// ---------------------------------------------------------------- open / close

void Dataset::Open()
{
    if (Active())
        return;
    // Runs before anything is touched, so a handler that throws leaves the dataset closed and a
    // handler may still adjust what openData will read.
    fire(BeforeOpen, *this);
    std::vector<Column> columns;
    clearStorage();
    RowSink sink(*this);
    try {
        openData(columns, sink);
    } catch (...) {
        // Rows may already have arrived through the sink when openData fails. They are dropped,
        // and since the state has not been changed yet the dataset stays inactive.
        clearStorage();
        throw;
    }
    // Fields, visible list, position and state are all set before the notification, because
    // sources and handlers read them at once. An empty result has m_current at -1 with both bof
    // and eof true.
    setFields(columns);
    rebuildVisible();
    m_current = m_visible.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_visible.empty();
    m_modified = false;
    m_state = DataSetState::Browse;
    notify(DataEvent::ActiveChanged);
    fire(AfterOpen, *this);
    // An empty result has no record to arrive at, so AfterScroll is left out.
    if (!IsEmpty())
        fire(AfterScroll, *this);
}

// Does not post a pending edit: closeSilently drops it with the records, along with cached updates
// not yet applied.
void Dataset::Close()
{
    if (!Active())
        return;
    fire(BeforeClose, *this);
    closeSilently();
    fire(AfterClose, *this);
}

// Hands the loader the cells of a new record to fill in place, so values are not collected
// elsewhere and copied. The pointer is good until clearStorage.
core::Variant* Dataset::RowSink::add(std::size_t width) { return m_dataset.newRow(width).values; }

core::Variant* Dataset::allocateCells(std::size_t width)
{
    // Cells come from blocks of many records: one allocation for hundreds of rows. The blocks
    // double from a few records, so a query of one row does not build thousands of cells.
    if (width == 0)
        width = 1;
    // With 10 fields the first block is clamp(0, 80, 5120) = 80 cells, room for 8 records; the
    // next ones have 160, 320 and so on up to 5120. A record's cells stay contiguous: when the
    // rest of a block is too short, it is left unused.
    if (m_blocks.empty() || m_blockUsed + width > m_blockSize) {
        m_blockSize = std::clamp<std::size_t>(m_blockSize * 2, width * 8, std::max<std::size_t>(width * 512, 4096));
        m_blocks.push_back(std::make_unique<core::Variant[]>(m_blockSize));
        m_blockUsed = 0;
    }
    core::Variant* cells = m_blocks.back().get() + m_blockUsed;
    m_blockUsed += width;
    return cells;
}

// Appends a record to m_rows but not to m_visible; the caller updates that list. Rows live in
// arrays of 8, 16, 32 and so on up to 1024 that are never resized, so a Row pointer stays valid
// until clearStorage, even after the record has left both lists.
Dataset::Row& Dataset::newRow(std::size_t width)
{
    if (m_storage.empty() || m_storageUsed == m_storageSize) {
        m_storageSize = std::clamp<std::size_t>(m_storageSize * 2, 8, 1024);
        m_storage.push_back(std::make_unique<Row[]>(m_storageSize));
        m_storageUsed = 0;
    }
    Row& row = m_storage.back()[m_storageUsed++];
    row.values = allocateCells(width);
    // The counter is not reset by clearStorage, so a bookmark from before a reload does not match
    // a different record afterwards.
    row.id = m_nextId++;
    m_rows.push_back(&row);
    return row;
}

// Invalidates every Row pointer and cell pointer handed out. Callers must also reset m_current and
// the edit state. Zeroing the sizes makes the next load start again with small blocks.
void Dataset::clearStorage()
{
    m_rows.clear();
    m_visible.clear();
    m_storage.clear();
    m_storageUsed = m_storageSize = 0;
    m_blocks.clear();
    m_blockUsed = m_blockSize = 0;
}

// Supplies the value an OLD_ parameter binds. Values saved by a post win; a record inserted in the
// cache has none and gives null; an edit under way gives its backup; otherwise the record is
// unchanged and its current value is also its old one. A field index out of range gives null.
const core::Variant& Dataset::oldOf(const Row& row, std::size_t field) const
{
    if (row.hasOld)
        return field < row.old.size() ? row.old[field] : nullValue;
    if (row.status == UpdateStatus::Inserted)
        return nullValue;
    // A record being edited for the first time: its old values are those before the edit.
    if (m_state == DataSetState::Edit && &row == currentRow() && field < m_editBackup.size())
        return m_editBackup[field];
    return field < m_fields.size() ? row.values[field] : nullValue;
}

// The close without BeforeClose and AfterClose, shared by Close and databaseGone. Field objects
// are kept, so that setFields can reuse them at the next Open.
void Dataset::closeSilently()
{
    if (!Active())
        return;
    clearStorage();
    m_editBackup.clear();
    m_current = -1;
    m_bof = m_eof = true;
    m_modified = false;
    // The state changes before closeData and the notification, so whoever looks at the dataset
    // from there finds it closed and empty.
    m_state = DataSetState::Inactive;
    closeData();
    notify(DataEvent::ActiveChanged);
}

// Called by the Database destructor while the handle still exists: the records go first, then the
// update object's prepared statements, which have to be finalized before the connection closes.
void Dataset::databaseGone()
{
    closeSilently();
    releaseStatements();
}

void Dataset::releaseStatements()
{
    if (m_updateObject)
        m_updateObject->releaseStatements();
}

// Empties the dataset but leaves it open with its fields, ready for inserts. Pending edits and
// cached updates are discarded without being written, and no scroll events fire.
void Dataset::clearRecords()
{
    requireActive();
    clearStorage();
    m_editBackup.clear();
    m_current = -1;
    m_bof = m_eof = true;
    m_modified = false;
    m_state = DataSetState::Browse;
    notify(DataEvent::DataSetChanged);
}

// When names and types match the previous columns in the same order, the Field objects are kept
// and only their sizes are refreshed. Pointers to fields held elsewhere, and settings made on the
// fields, thus survive a reopen; any difference rebuilds them all and invalidates such pointers.
void Dataset::setFields(const std::vector<Column>& columns)
{
    bool same = columns.size() == m_fields.size();
    for (std::size_t i = 0; same && i < columns.size(); ++i)
        same = m_fields[i]->m_name.compare(columns[i].name, Qt::CaseInsensitive) == 0
            && m_fields[i]->m_type == columns[i].type;
    if (same) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            m_fields[i]->m_size = columns[i].size;
            m_fields[i]->m_precision = columns[i].precision;
            m_fields[i]->m_scale = columns[i].scale;
        }
        return;
    }
    m_fields.clear();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        m_fields.push_back(
            std::make_unique<Field>(*this, static_cast<int>(i), columns[i].name, columns[i].type, columns[i].size));
        m_fields.back()->m_precision = columns[i].precision;
        m_fields.back()->m_scale = columns[i].scale;
    }
}

// ---------------------------------------------------------------- fields

Field& Dataset::Fields(int index)
{
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError("Índice de campo fora dos limites: " + std::to_string(index));
    return *m_fields[static_cast<std::size_t>(index)];
}

Field* Dataset::FindField(const QString& name)
{
    // Case folding keeps the length: names of another length are passed over without comparing.
    for (auto& f : m_fields)
        if (f->m_name.size() == name.size() && f->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

// For callers that cannot go on without the field: unlike FindField, it throws when the name is
// unknown instead of returning null.
Field& Dataset::FieldByName(const QString& name)
{
    if (Field* f = FindField(name))
        return *f;
    throw EDatabaseError("Campo '" + name.toStdString() + "' não encontrado");
}

QStringList Dataset::fieldNames() const
{
    QStringList names;
    for (const auto& f : m_fields)
        names << f->m_name;
    return names;
}

// Null when there is no current record. The result may be used across events only if the storage
// is not cleared meanwhile.
Dataset::Row* Dataset::currentRow() const
{
    return m_current >= 0 && m_current < static_cast<int>(m_visible.size())
        ? m_visible[static_cast<std::size_t>(m_current)]
        : nullptr;
}

// Reads any visible record without moving the current one or firing events. The index counts from
// 0 over visible records, so cached deletions are skipped, and a bad index gives null instead of
// an error.
const core::Variant& Dataset::recordValue(int index, int field) const
{
    static const core::Variant null;
    if (index < 0 || index >= static_cast<int>(m_visible.size()))
        return null;
    const Row* row = m_visible[static_cast<std::size_t>(index)];
    if (field < 0 || field >= static_cast<int>(m_fields.size()))
        return null;
    return row->values[static_cast<std::size_t>(field)];
}

const core::Variant& Dataset::currentValue(int field) const
{
    const Row* row = currentRow();
    if (!row || field < 0 || field >= static_cast<int>(m_fields.size()))
        return nullValue;
    return row->values[static_cast<std::size_t>(field)];
}

core::Variant Dataset::oldValue(int field) const
{
    const Row* row = currentRow();
    if (!row || field < 0)
        return {};
    return oldOf(*row, static_cast<std::size_t>(field));
}

// Writes into the live record, not into a copy; Cancel relies on the backup taken by Edit to undo
// it. Assigning an equal value still marks the record as modified, which makes CheckBrowseMode
// post it.
void Dataset::setFieldValue(Field& field, const core::Variant& value)
{
    requireEditing();
    Row* row = currentRow();
    row->values[static_cast<std::size_t>(field.Index())] = value;
    m_modified = true;
    notify(DataEvent::FieldChanged, &field);
}

// ---------------------------------------------------------------- checks

void Dataset::requireActive() const
{
    if (!Active())
        throw EDatabaseError("Não é possível executar esta operação em um conjunto de dados fechado");
}

void Dataset::requireEditing() const
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throw EDatabaseError("O conjunto de dados não está em modo de edição ou inserção");
}

// Tests for a closed dataset first, so that the user is told of that and not of a read-only one.
void Dataset::requireCanModify() const
{
    requireActive();
    if (!CanModify())
        throw EDatabaseError("Não é possível modificar um conjunto de dados somente leitura");
}

// ---------------------------------------------------------------- navigation

void Dataset::rebuildVisible()
{
    m_visible.clear();
    m_visible.reserve(m_rows.size());
    for (Row* r : m_rows)
        if (!r->deleted)
            m_visible.push_back(r);
}

// Clamps instead of failing: with 3 records, index 7 becomes 2 and index -4 becomes 0. Both end
// flags are cleared unless the set is empty, so callers that mean to reach an end set the flag
// afterwards.
void Dataset::moveTo(int index)
{
    m_current = m_visible.empty() ? -1 : std::clamp(index, 0, static_cast<int>(m_visible.size()) - 1);
    m_bof = m_eof = m_visible.empty();
}

void Dataset::scrollTo(int index)
{
    fire(BeforeScroll, *this);
    moveTo(index);
    notify(DataEvent::Scrolled);
    fire(AfterScroll, *this);
}

// Does not use scrollTo, because moveTo clears m_bof and the flag has to be set again before
// sources and handlers look at it. Last does the same with m_eof.
void Dataset::First()
{
    requireActive();
    CheckBrowseMode();
    fire(BeforeScroll, *this);
    moveTo(0);
    m_bof = true;
    notify(DataEvent::Scrolled);
    fire(AfterScroll, *this);
}

void Dataset::Last()
{
    requireActive();
    CheckBrowseMode();
    fire(BeforeScroll, *this);
    moveTo(RecordCount() - 1);
    m_eof = true;
    notify(DataEvent::Scrolled);
    fire(AfterScroll, *this);
}

// Returns the distance really moved. With 5 records and m_current at 3, MoveBy(4) stops at 4, sets
// m_eof and returns 1.
int Dataset::MoveBy(int distance)
{
    requireActive();
    CheckBrowseMode();
    fire(BeforeScroll, *this);
    // Read after CheckBrowseMode and BeforeScroll, since posting or cancelling an edit, or a
    // handler, can change the position.
    const int before = m_current;
    if (distance > 0) {
        if (m_current + distance < RecordCount()) {
            m_current += distance;
            m_bof = m_eof = false;
        } else {
            // Reaching the last record does not set m_eof; only trying to go past it does. That is
            // why a loop calling Next until Eof also handles the last record.
            m_current = RecordCount() - 1;
            m_eof = true;
            m_bof = m_visible.empty();
        }
    } else if (distance < 0) {
        if (m_current + distance >= 0) {
            m_current += distance;
            m_bof = m_eof = false;
        } else {
            m_current = m_visible.empty() ? -1 : 0;
            m_bof = true;
            m_eof = m_visible.empty();
        }
    }
    // Next on the last record moves by 0: sources get no Scrolled, yet AfterScroll still fires, as
    // BeforeScroll did.
    const int moved = m_current - before;
    if (moved != 0)
        notify(DataEvent::Scrolled);
    fire(AfterScroll, *this);
    return moved;
}

void Dataset::Next() { MoveBy(1); }
void Dataset::Prior() { MoveBy(-1); }

// Record numbers count from 1 while positions count from 0. Numbers out of range go to the nearest
// end through moveTo.
void Dataset::setRecNo(int recNo)
{
    requireActive();
    CheckBrowseMode();
    scrollTo(recNo - 1);
}

// Splits a list such as "A; B" into field indexes, ignoring blanks around names and empty parts.
// An unknown name throws here, before a search compares any record.
std::vector<int> Dataset::fieldIndexes(const QString& keyFields)
{
    std::vector<int> indexes;
    for (const QString& name : keyFields.split(u';', Qt::SkipEmptyParts))
        indexes.push_back(FieldByName(name.trimmed()).Index());
    return indexes;
}

// All the listed fields must match. With no fields at all the loop is skipped and the record
// matches, so Locate with an empty list goes to the first record.
bool Dataset::matches(const Row& row, const std::vector<int>& fields, const std::vector<core::Variant>& values,
                      LocateOption options) const
{
    const core::FormatSettings& fs = formatSettings();
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const core::Variant& v = row.values[static_cast<std::size_t>(fields[k])];
        // Fewer values than fields is allowed: the missing ones are compared as null.
        const core::Variant& key = k < values.size() ? values[k] : nullValue;
        // An empty text given as key means null, so it finds records whose field is null. Null
        // equals null here, unlike in SQL.
        const bool keyNull = key.isNull() || (key.textIf() && key.textIf()->isEmpty());
        if (v.isNull() || keyNull) {
            if (v.isNull() != keyNull)
                return false;
            continue;
        }
        const FieldType type = m_fields[static_cast<std::size_t>(fields[k])]->DataType();
        try {
            // Numbers are compared by value and not as text, so a key typed as "10,0" can match 10
            // under Brazilian conventions. PartialKey and case options have no effect on numbers
            // or dates.
            if (isNumericType(type) || (v.isNumeric() && key.isNumeric())) {
                if (v.toDouble(fs) != key.toDouble(fs))
                    return false;
                continue;
            }
            if (isDateTimeType(type) || v.type() == core::VariantType::DateTime) {
                if (v.toDateTime(fs) != key.toDateTime(fs))
                    return false;
                continue;
            }
        } catch (const core::Error&) {
            return false; // a key that cannot be this field's kind matches nothing
        }
        const QString a = v.toString(fs), b = key.toString(fs);
        const Qt::CaseSensitivity cs =
            hasOption(options, LocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // With PartialKey the field must begin with the key: key "Mar" matches "Maria", but key
        // "Maria" does not match "Mar".
        if (hasOption(options, LocateOption::PartialKey) ? !a.startsWith(b, cs) : a.compare(b, cs) != 0)
            return false;
    }
    return true;
}

// Searches from the first visible record, wherever the current one is. A pending edit is posted or
// cancelled even when nothing is found, but scroll events fire only on a match.
bool Dataset::Locate(const QString& keyFields, const std::vector<core::Variant>& values, LocateOption options)
{
    requireActive();
    CheckBrowseMode();
    const std::vector<int> fields = fieldIndexes(keyFields);
    for (std::size_t i = 0; i < m_visible.size(); ++i)
        if (matches(*m_visible[i], fields, values, options)) {
            scrollTo(static_cast<int>(i));
            return true;
        }
    return false;
}

// Leaves position, events and a pending edit alone, so the record being edited is compared with
// its unposted values. Text must match exactly, case included; no match gives a null value.
core::Variant Dataset::Lookup(const QString& keyFields, const std::vector<core::Variant>& values,
                              const QString& resultField)
{
    requireActive();
    const std::vector<int> fields = fieldIndexes(keyFields);
    const int result = FieldByName(resultField).Index();
    for (const Row* row : m_visible)
        if (matches(*row, fields, values, LocateOption::None))
            return row->values[static_cast<std::size_t>(result)];
    return {};
}

// Holds the record's id and not its position, so it still finds the record after insertions or
// deletions before it.
Bookmark Dataset::GetBookmark() const
{
    const Row* row = currentRow();
    return row ? Bookmark{row->id} : Bookmark{};
}

// False for a record deleted in the cache, because only visible records count here; rowOf still
// finds such a record.
bool Dataset::BookmarkValid(const Bookmark& bookmark) const
{
    return !bookmark.isNull()
        && std::any_of(m_visible.begin(), m_visible.end(), [&](const Row* r) { return r->id == bookmark.id; });
}

void Dataset::GotoBookmark(const Bookmark& bookmark)
{
    requireActive();
    // Settling the edit can remove the very record the bookmark names, when it is an unmodified
    // insert; the search must therefore come after it.
    CheckBrowseMode();
    for (std::size_t i = 0; i < m_visible.size(); ++i)
        if (m_visible[i]->id == bookmark.id && !bookmark.isNull()) {
            scrollTo(static_cast<int>(i));
            return;
        }
    throw EDatabaseError("Registro não encontrado");
}

// Calls nest: sources hear again only when the last disabling is undone, and one DataSetChanged
// stands for all that was held back. A surplus call does nothing.
void Dataset::EnableControls()
{
    if (m_disableCount > 0 && --m_disableCount == 0)
        notify(DataEvent::DataSetChanged);
}

void Dataset::attachSource(DataSource* source)
{
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
        m_sources.push_back(source);
}

void Dataset::detachSource(DataSource* source)
{
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

// While controls are disabled, UpdateRecord still goes through: it asks sources to hand over
// values not yet stored in the record, and Post would otherwise miss them.
void Dataset::notify(DataEvent event, Field* field)
{
    if (m_disableCount > 0 && event != DataEvent::UpdateRecord)
        return;
    // A source may detach itself or others, or be destroyed, during the round. The copy keeps the
    // loop valid, and the search in the live list skips those that have left.
    for (DataSource* s : std::vector<DataSource*>(m_sources))
        if (std::find(m_sources.begin(), m_sources.end(), s) != m_sources.end())
            s->notify(event, field);
}

// ---------------------------------------------------------------- editing

void Dataset::CheckBrowseMode()
{
    requireActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
        notify(DataEvent::UpdateRecord);
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void Dataset::insertRow(bool append)
{
    CheckBrowseMode();
    requireCanModify();
    fire(BeforeInsert, *this);
    fire(BeforeScroll, *this);
    // Taken after the events, which may have moved the position. Null when appending or when there
    // is no record, and then the new record goes to the end.
    Row* at = append ? nullptr : currentRow();
    Row* raw = &newRow(m_fields.size()); // at the end of the order
    if (!at) {
        m_visible.push_back(raw);
        m_current = static_cast<int>(m_visible.size()) - 1;
    } else {
        // newRow put the record last in m_rows; it is moved to just before the current one, and
        // the visible list is rebuilt to match.
        m_rows.pop_back();
        m_rows.insert(std::find(m_rows.begin(), m_rows.end(), at), raw);
        rebuildVisible();
        m_current = static_cast<int>(std::find(m_visible.begin(), m_visible.end(), raw) - m_visible.begin());
    }
    m_bof = m_eof = false;
    m_state = DataSetState::Insert;
    m_modified = false;
    fire(OnNewRecord, *this);
    // Values that OnNewRecord sets are defaults and do not count as changes, so leaving the record
    // without further input cancels it.
    m_modified = false;
    notify(DataEvent::StateChanged);
    notify(DataEvent::DataSetChanged);
    fire(AfterInsert, *this);
    fire(AfterScroll, *this);
}

void Dataset::Append()
{
    requireActive();
    insertRow(true);
}
void Dataset::Insert()
{
    requireActive();
    insertRow(false);
}

void Dataset::Edit()
{
    requireActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    // There is nothing to edit in an empty set, so a new record is started instead.
    if (IsEmpty()) {
        Insert();
        return;
    }
    requireCanModify();
    fire(BeforeEdit, *this);
    // Copies the values before AfterEdit or the user can change them. Cancel restores from this
    // copy, oldOf reads it, and Post turns it into the record's old values.
    m_editBackup.assign(currentRow()->values, currentRow()->values + m_fields.size());
    m_modified = false;
    m_state = DataSetState::Edit;
    notify(DataEvent::StateChanged);
    fire(AfterEdit, *this);
}

void Dataset::Post()
{
    requireActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    // Last values from sources and then BeforePost come ahead of the required check, so a handler
    // can still fill in a missing field. An exception from any of these leaves the record in edit.
    notify(DataEvent::UpdateRecord);
    fire(BeforePost, *this);
    for (const auto& f : m_fields)
        if (f->Required() && currentValue(f->Index()).isNull())
            throw EDatabaseError("O campo '" + f->DisplayLabel().toStdString() + "' deve ter um valor");
    Row* row = currentRow();
    const bool inserting = m_state == DataSetState::Insert;
    // Saved at the first changed post and not replaced later: a field read as 10, posted as 20 and
    // then as 30 keeps 10 as old value, which is what the database still holds. Records inserted
    // in the cache need none, having no row there yet.
    if (!inserting && !row->hasOld && row->status != UpdateStatus::Inserted && m_modified) {
        row->old = std::move(m_editBackup); // the values before this first change
        row->hasOld = true;
    }
    if (!m_cachedUpdates && m_updateObject) {
        // Written at once; a failure leaves the record in edit with nothing stored.
        applyRow(*row, inserting ? UpdateStatus::Inserted : UpdateStatus::Modified, true);
        row->old.clear();
        row->hasOld = false;
        row->status = UpdateStatus::Unmodified;
    } else if (m_cachedUpdates) {
        // A new record edited again stays Inserted, so ApplyUpdates inserts its latest values; one
        // already Modified stays so. A post without changes leaves the status alone and causes no
        // update.
        if (inserting)
            row->status = UpdateStatus::Inserted;
        else if (row->status == UpdateStatus::Unmodified && m_modified)
            row->status = UpdateStatus::Modified;
    } else {
        // Neither cache nor update object: the change lives in memory only, and nothing is left
        // pending.
        row->old.clear();
        row->hasOld = false;
    }
    m_editBackup.clear();
    m_modified = false;
    m_state = DataSetState::Browse;
    notify(DataEvent::StateChanged);
    notify(DataEvent::DataSetChanged);
    fire(AfterPost, *this);
}

void Dataset::Cancel()
{
    requireActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    fire(BeforeCancel, *this);
    Row* row = currentRow();
    // An insert has no earlier values to return to, so the record itself goes; an edited one gets
    // its backup copied over the live cells.
    if (m_state == DataSetState::Insert) {
        removeRow(row);
    } else if (row) {
        std::copy(m_editBackup.begin(), m_editBackup.end(), row->values);
    }
    m_editBackup.clear();
    m_modified = false;
    m_state = DataSetState::Browse;
    notify(DataEvent::StateChanged);
    notify(DataEvent::DataSetChanged);
    fire(AfterCancel, *this);
}

// Takes the record out of both lists but leaves its memory until clearStorage. The index is kept,
// so the following record becomes current: deleting index 2 of 3 leaves 2 records and moves to 1.
void Dataset::removeRow(Row* row)
{
    const int index = m_current;
    m_visible.erase(std::remove(m_visible.begin(), m_visible.end(), row), m_visible.end());
    m_rows.erase(std::remove(m_rows.begin(), m_rows.end(), row), m_rows.end());
    moveTo(index);
}

void Dataset::Delete()
{
    requireActive();
    if (m_state == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        throw EDatabaseError("Não é possível executar esta operação em um conjunto de dados vazio");
    requireCanModify();
    if (m_state == DataSetState::Edit) {
        // the pending edit is discarded, as the original does
        std::copy(m_editBackup.begin(), m_editBackup.end(), currentRow()->values);
        m_editBackup.clear();
        m_state = DataSetState::Browse;
    }
    fire(BeforeDelete, *this);
    fire(BeforeScroll, *this);
    Row* row = currentRow();
    if (!m_cachedUpdates && m_updateObject) {
        // Written before the record leaves memory, so a refused delete throws with the record
        // still in place.
        applyRow(*row, UpdateStatus::Deleted, true);
        removeRow(row);
    } else if (m_cachedUpdates && row->status != UpdateStatus::Inserted) {
        // Stays in m_rows so that ApplyUpdates can delete it in the database. The earlier status
        // is saved for revertRecord, which must know whether the record was already modified.
        row->beforeDelete = row->status;
        row->status = UpdateStatus::Deleted;
        row->deleted = true;
        const int index = m_current;
        m_visible.erase(std::find(m_visible.begin(), m_visible.end(), row));
        moveTo(index);
    } else {
        // A record inserted in the cache was not written yet, so removing it from memory is
        // enough; the same holds when there is no update object.
        removeRow(row);
    }
    m_modified = false;
    m_state = DataSetState::Browse;
    notify(DataEvent::DataSetChanged);
    fire(AfterDelete, *this);
    fire(AfterScroll, *this);
}

// ---------------------------------------------------------------- cached updates

void Dataset::setCachedUpdates(bool on)
{
    if (on == m_cachedUpdates)
        return;
    if (Active() && !on && UpdatesPending())
        throw EDatabaseError("Há atualizações pendentes: aplique ou cancele antes de desligar o cache");
    m_cachedUpdates = on;
}

// The former object gives up its prepared statements, since this dataset will no longer call
// releaseStatements on it when the database closes.
void Dataset::setUpdateObject(UpdateSQL* updateObject)
{
    if (m_updateObject && m_updateObject != updateObject)
        m_updateObject->releaseStatements();
    m_updateObject = updateObject;
}

// Looks through m_rows and not the visible list, as a cached deletion is pending too. An edit not
// yet posted does not count.
bool Dataset::UpdatesPending() const
{
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [](const Row* r) { return r->status != UpdateStatus::Unmodified; });
}

UpdateStatus Dataset::updateStatus() const
{
    const Row* row = currentRow();
    return row ? row->status : UpdateStatus::Unmodified;
}

// Maps parameters to fields by position. OLD_NAME means the old value of field NAME; if there is
// no such field, a field really called OLD_NAME is tried, with its current value. An unmatched
// parameter throws before anything is executed.
std::vector<Dataset::Binding> Dataset::bindings(Statement& st)
{
    std::vector<Binding> out;
    for (const QString& name : st.paramNames()) {
        Field* field = nullptr;
        bool old = false;
        if (name.startsWith(u"OLD_")) {
            field = FindField(name.mid(4));
            old = field != nullptr;
        }
        if (!field)
            field = FindField(name);
        if (!field)
            throw EDatabaseError("Campo '" + name.toStdString() + "' não encontrado para a atualização");
        out.push_back({field->Index(), old});
    }
    return out;
}

// Writes one record with the insert, update or delete statement. The kind comes as an argument
// because Post and a direct Delete write before the record's own status says so. The record itself
// is not changed; callers settle its status after success.
void Dataset::applyRow(Row& row, UpdateStatus as, bool single, std::vector<Binding>* cached)
{
    Database* db = database();
    if (!m_updateObject || !db)
        throw EDatabaseError("Não há objeto de atualização (UpdateObject) para gravar as alterações");
    if (!db->Connected())
        db->Open();
    const UpdateSQL::Kind kind = as == UpdateStatus::Inserted ? UpdateSQL::Kind::Insert
        : as == UpdateStatus::Deleted                         ? UpdateSQL::Kind::Delete
                                                              : UpdateSQL::Kind::Modify;
    Statement& st = m_updateObject->statement(kind, *db);
    if (st.isEmpty())
        return; // a comment-only statement: nothing to write
    std::vector<Binding> local;
    // A map from an earlier record is reused when its size fits the parameters; an empty one is
    // filled here for the records that follow.
    if (!cached || cached->size() != static_cast<std::size_t>(st.paramNames().size())) {
        local = bindings(st);
        if (cached)
            *cached = local;
    }
    const std::vector<Binding>& map = cached ? *cached : local;
    for (std::size_t i = 0; i < map.size(); ++i) {
        const std::size_t at = static_cast<std::size_t>(map[i].field);
        const core::Variant& value = map[i].old ? oldOf(row, at) : row.values[at];
        st.bind(static_cast<int>(i), value, m_fields[at]->DataType());
    }
    // A statement that found no record, or several, under the key as read: no retry stores it.
    const auto conflict = [&](const std::string& message) {
        // Collects the fields bound with old values, without repeats: they are the ones the
        // statement used to recognise the record. Its current values are copied into the
        // exception, so a handler can read them even if the dataset changes.
        std::vector<int> keys;
        for (const Binding& b : map)
            if (b.old && std::find(keys.begin(), keys.end(), b.field) == keys.end())
                keys.push_back(b.field);
        return ERecordConflict(message, Bookmark{row.id},
                               std::vector<core::Variant>(row.values, row.values + m_fields.size()), std::move(keys));
    };
    auto run = [&] {
        const int changes = st.execute();
        // An update must hit exactly one row; 0 means the row is gone or its old values no longer
        // match. A delete that hits 0 rows passes, as the record is already absent, but more than
        // one is refused.
        if (kind == UpdateSQL::Kind::Modify && changes != 1)
            throw conflict("Falha na atualização do registro: " + std::to_string(changes)
                           + " registros alterados em vez de um (registro alterado ou excluído por outro "
                             "usuário, ou chave não única)");
        if (kind == UpdateSQL::Kind::Delete && changes > 1)
            throw conflict("Falha na exclusão do registro: " + std::to_string(changes)
                           + " registros excluídos em vez de um (chave não única)");
    };
    if (single) {
        // The row count is known only after the statement has run, so the check needs a savepoint
        // around it: release is reached only when run did not throw.
        Savepoint post(db->Handle());
        run();
        post.release();
    } else {
        run();
    }
}

// Writes the pending records in record order under one savepoint, stopping at the first failure.
// Statuses and old values stay as they are even on success, so the apply can be repeated if the
// surrounding transaction fails; call CommitUpdates once the data is really stored.
void Dataset::ApplyUpdates()
{
    requireActive();
    CheckBrowseMode();
    if (!UpdatesPending())
        return;
    Database* db = database();
    if (!m_updateObject || !db)
        throw EDatabaseError("Não há objeto de atualização (UpdateObject) para gravar as alterações");
    if (!db->Connected())
        db->Open();
    std::vector<Binding> maps[3]; // parameter-to-field maps, found once per apply
    Savepoint apply(db->Handle());
    for (Row* row : m_rows) {
        if (row->status == UpdateStatus::Unmodified)
            continue;
        // Each kind of statement has its own parameters, hence its own map: 0 for updates, 1 for
        // inserts, 2 for deletes.
        const int k = row->status == UpdateStatus::Inserted ? 1 : row->status == UpdateStatus::Deleted ? 2 : 0;
        applyRow(*row, row->status, false, &maps[k]);
    }
    apply.release();
}

// Writes nothing: it declares the present values to be those stored, so calling it without a
// successful ApplyUpdates loses track of the changes. Deleted records leave for good; they were
// already absent from the visible list, which needs no rebuild.
void Dataset::CommitUpdates()
{
    requireActive();
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(), [](const Row* r) { return r->deleted; }), m_rows.end());
    for (Row* row : m_rows) {
        row->status = UpdateStatus::Unmodified;
        row->old.clear();
        row->hasOld = false;
    }
}

void Dataset::CancelUpdates()
{
    requireActive();
    // An edit under way ends first, so its backup is put back before the older saved values are
    // restored over it.
    Cancel();
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(),
                                [](const Row* r) { return r->status == UpdateStatus::Inserted; }),
                 m_rows.end());
    for (Row* row : m_rows) {
        // Goes back to the values as read, however many posts came between. A record modified and
        // then deleted returns with those values too.
        if (row->hasOld)
            std::move(row->old.begin(), row->old.end(), row->values);
        row->old.clear();
        row->hasOld = false;
        row->deleted = false;
        row->status = UpdateStatus::Unmodified;
    }
    rebuildVisible();
    moveTo(m_current);
    notify(DataEvent::DataSetChanged);
}

// Searches m_rows, so cached deletions are found as well, which revertRecord needs to bring them
// back.
Dataset::Row* Dataset::rowOf(const Bookmark& bookmark) const
{
    if (bookmark.isNull())
        return nullptr;
    const auto it = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row* r) { return r->id == bookmark.id; });
    return it == m_rows.end() ? nullptr : *it;
}

// Follows the record rather than the number: if a deleted record returns ahead of the one at index
// 2, that one is now at 3 and stays current. Without a visible record to keep, the old index is
// used, clamped.
void Dataset::reposition(const Row* keep, int index)
{
    const auto it = std::find(m_visible.begin(), m_visible.end(), keep);
    if (keep && it != m_visible.end()) {
        m_current = static_cast<int>(it - m_visible.begin());
        m_bof = m_eof = false;
    } else {
        moveTo(index);
    }
}

// Undoes the last kind of change to one record and leaves the others pending. An unknown bookmark
// or an unmodified record does nothing.
void Dataset::revertRecord(const Bookmark& record)
{
    requireActive();
    Row* row = rowOf(record);
    if (row && row == currentRow() && isEditing(*this)) {
        Cancel();
        row = rowOf(record); // an insert never posted is gone with its cancel
    }
    if (!row)
        return;
    Row* const current = currentRow();
    const int index = m_current;
    const Row* removed = nullptr;
    if (row->deleted) {
        // Only the deletion is undone: a record modified before it comes back as Modified with its
        // edits, and a second call restores the values as read.
        row->deleted = false;
        row->status = row->beforeDelete;
    } else if (row->status == UpdateStatus::Inserted) {
        m_rows.erase(std::find(m_rows.begin(), m_rows.end(), row));
        removed = row;
    } else if (row->status == UpdateStatus::Modified) {
        if (row->hasOld)
            std::move(row->old.begin(), row->old.end(), row->values);
        row->old.clear();
        row->hasOld = false;
        row->status = UpdateStatus::Unmodified;
    } else {
        return;
    }
    rebuildVisible();
    // The removed record's memory still exists, so comparing the pointers is valid. If it was
    // current, the position falls to its neighbour.
    reposition(current == removed ? nullptr : current, index);
    notify(DataEvent::DataSetChanged);
}

// Removes one record from memory whatever its status, without writing to the database, and its
// pending change goes with it. An edit of that record is cancelled first, which for an unposted
// insert already removes it, hence the second search.
void Dataset::dropRecord(const Bookmark& record)
{
    requireActive();
    Row* row = rowOf(record);
    if (row && row == currentRow() && isEditing(*this)) {
        Cancel();
        row = rowOf(record);
    }
    if (!row)
        return;
    Row* const current = currentRow();
    const int index = m_current;
    m_rows.erase(std::find(m_rows.begin(), m_rows.end(), row));
    rebuildVisible();
    reposition(current == row ? nullptr : current, index);
    notify(DataEvent::DataSetChanged);
}

} // namespace db
