// The grid's model over the dataset's buffer.
#include "platform/ui/GridModel.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include <QBrush>
#include <QFont>
#include <QPalette>
#include <QRegularExpression>

#include "platform/core/Format.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"

namespace ui {

namespace {

// Null first; numbers by value; dates by day count; texts ignoring case.
int compareValues(const core::Variant& a, const core::Variant& b)
{
    // Two nulls are equal, which leaves their order to the next sort key.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    const auto ta = a.type(), tb = b.type();
    auto number = [](const core::Variant& v) -> std::optional<double> {
        switch (v.type()) {
        case core::VariantType::Integer:
        case core::VariantType::Float:
        case core::VariantType::DateTime:
        case core::VariantType::Boolean: return v.toDouble();
        default: return std::nullopt;
        }
    };
    // Numeric comparison needs both sides to be of the listed types. As soon as one is text, both
    // are compared as text, so "10" sorts before "9".
    if (ta != core::VariantType::Text && tb != core::VariantType::Text) {
        const auto na = number(a), nb = number(b);
        if (na && nb)
            return *na < *nb ? -1 : (*na > *nb ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

} // namespace

// The model has two layouts. Without filter, sort or grouping, `m_identity` is set and row n is
// simply record n. Otherwise `layOut` builds `m_rows`, which mixes group headings with records,
// and `m_rowOfRecord`, which leads back from record to row. Callers should convert through
// `recordOf` and `rowOfRecord` and not assume that the two numbers agree.
GridModel::GridModel(GridView& view) : QAbstractTableModel(&view), m_view(view) {}

// A valid parent has no children because the table is flat; groups are ordinary rows, not tree
// nodes.
int GridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_identity ? m_recordCount : static_cast<int>(m_rows.size());
}

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_view.ColumnCount(); }

// A heading is an entry whose record is negative. In the identity layout there are none, and
// `m_rows` is empty.
bool GridModel::isGroupRow(int row) const
{
    return !m_identity && row >= 0 && row < static_cast<int>(m_rows.size()) && m_rows[row].record < 0;
}

// Gives -1 both for rows out of range and for group headings, so callers must test the result
// before reading a record.
int GridModel::recordOf(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    return m_identity ? row : m_rows[row].record;
}

// Besides records out of range, -1 is also the answer for a record that is filtered out or lies in
// a collapsed group.
int GridModel::rowOfRecord(int record) const
{
    if (record < 0 || record >= m_recordCount)
        return -1;
    return m_identity ? record : m_rowOfRecord[record];
}

int GridModel::groupLevel(int row) const { return isGroupRow(row) ? m_rows[row].level : -1; }

QString GridModel::groupText(int row) const { return isGroupRow(row) ? m_groups[m_rows[row].group].text : QString(); }

bool GridModel::groupExpanded(int row) const
{
    return isGroupRow(row) && m_expanded.contains(m_groups[m_rows[row].group].key);
}

// The state is stored by group key, not by row, so it survives a new layout. The call ends in a
// model reset when something changes, after which row numbers obtained earlier no longer hold.
void GridModel::setGroupExpanded(int row, bool expanded)
{
    if (!isGroupRow(row))
        return;
    const QString key = m_groups[m_rows[row].group].key;
    if (expanded == m_expanded.contains(key))
        return;
    if (expanded)
        m_expanded.insert(key);
    else
        m_expanded.remove(key);
    rebuild();
}

void GridModel::setAllExpanded(bool expanded)
{
    m_expanded.clear();
    if (expanded) {
        // Every heading of the current layout, collapsed ones included.
        const auto groups = groupColumns();
        if (!groups.empty() && dataSet()) {
            for (int record : filteredSorted()) {
                // The keys must be composed exactly as in `layOut`, or the headings would not be
                // found there. Each record adds one key per level, the outer value alone first and
                // then the outer and inner values together. Collapsed inner headings are not in
                // `m_rows`, hence the walk over the records.
                QString key;
                for (const GridColumn* g : groups) {
                    key += displayText(record, *g) + QChar(0x1F);
                    m_expanded.insert(key);
                }
            }
        }
    }
    rebuild();
}

int GridModel::fieldIndex(const GridColumn& column) const
{
    const auto& columns = m_view.columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].get() != &column)
            continue;
        // In this cache -2 means not looked up yet and -1 means no such field. Because -1 is also
        // stored while the dataset is closed, `activeChanged` has to clear the cache on opening.
        if (m_fieldIndex.size() != columns.size())
            m_fieldIndex.assign(columns.size(), -2);
        if (m_fieldIndex[i] == -2) {
            db::Dataset* ds = dataSet();
            db::Field* f = ds && ds->Active() ? ds->FindField(column.FieldName()) : nullptr;
            m_fieldIndex[i] = f ? f->Index() : -1;
        }
        return m_fieldIndex[i];
    }
    return -1;
}

// A non-negative index was found in an active dataset, so `dataSet()` is used without a check.
// That holds only while the cache is cleared whenever the dataset or its columns change.
db::Field* GridModel::field(const GridColumn& column) const
{
    const int fi = fieldIndex(column);
    return fi < 0 ? nullptr : &dataSet()->Fields(fi);
}

core::Variant GridModel::value(int record, const GridColumn& column) const
{
    const int fi = fieldIndex(column);
    if (fi < 0)
        return {};
    return dataSet()->recordValue(record, fi);
}

// This is the text of the cell, but also what filters search, what group keys are made of and what
// headings show. Changing a format here therefore changes filtering and grouping as well. A
// missing field and a null both give an empty text.
QString GridModel::displayText(int record, const GridColumn& column) const
{
    const int fi = fieldIndex(column);
    if (fi < 0)
        return {};
    db::Dataset* ds = dataSet();
    const core::Variant& v = ds->recordValue(record, fi);
    if (v.isNull())
        return {};
    switch (column.Kind()) {
    case GridColumnKind::CheckBox: return {};
    case GridColumnKind::LookupCombo: return column.lookupText(v);
    default: break;
    }
    db::Field& f = ds->Fields(fi);
    const core::FormatSettings& fs = ds->formatSettings();
    const QString format = shownFormat(column, f);
    try {
        const bool dateKind = column.Kind() == GridColumnKind::Date || db::isDateTimeType(f.DataType())
            || v.type() == core::VariantType::DateTime;
        // A currency column is treated as a number even over a date field. For the rest, an
        // explicit format wins, then the column kind or the field type picks the date or time
        // form.
        if (dateKind && column.Kind() != GridColumnKind::Currency) {
            const core::TDateTime dt = v.toDateTime(fs);
            if (!format.isEmpty())
                return core::FormatDateTime(format, dt, fs);
            if (column.Kind() == GridColumnKind::Date || f.DataType() == db::FieldType::Date)
                return core::DateToStr(dt, fs);
            if (f.DataType() == db::FieldType::Time)
                return core::TimeToStr(dt, fs);
            return v.toString(fs);
        }
        const bool numeric =
            column.Kind() == GridColumnKind::Currency || db::isNumericType(f.DataType()) || v.isNumeric();
        // A number without a format falls through to the plain text conversion below.
        if (numeric && !format.isEmpty())
            return core::FormatFloat(format, v.toDouble(fs), fs);
    } catch (const std::exception&) {
        // A value that does not convert shows as it is.
    }
    QString text = v.toString(fs);
    // The mask is applied only when the field stores its values without the literals; otherwise
    // they are already part of the text.
    if (!f.editMaskObject().isEmpty() && !f.editMaskObject().saveLiterals())
        text = f.editMaskObject().format(text);
    if (column.Kind() == GridColumnKind::PopupMemo) {
        // A memo cell shows its first line only: "abc", a line break and "def" become "abc …". The
        // full text is in the tooltip.
        const int br = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        if (br >= 0)
            text = text.left(br) + QStringLiteral(" …");
    }
    return text;
}

// The column's format goes before the field's, and only a currency column with neither gets a
// default. `displayText` and `filterTakes` both use this, so the filter judges the same format as
// the cell shows.
QString GridModel::shownFormat(const GridColumn& column, const db::Field& field)
{
    const QString format = column.DisplayFormat().isEmpty() ? field.DisplayFormat() : column.DisplayFormat();
    if (column.Kind() == GridColumnKind::Currency && format.isEmpty())
        return QStringLiteral(",0.00");
    return format;
}

// No limits means that the column is not typed as a number, either because of its kind or because
// its field is missing or has none.
std::optional<NumericValidator::Limits> GridModel::numberLimits(const GridColumn& column) const
{
    switch (column.Kind()) {
    case GridColumnKind::Text:
    case GridColumnKind::ButtonEdit:
    case GridColumnKind::Currency: break;
    default: return std::nullopt;
    }
    const db::Field* f = field(column);
    return f ? NumericValidator::limitsOf(*f) : std::nullopt;
}

bool GridModel::filterTakes(const GridColumn& column, const QString& text) const
{
    const std::optional<NumericValidator::Limits> limits = numberLimits(column);
    if (!limits)
        return true;
    // Limits are only returned for an existing field, so the pointer can be dereferenced.
    const db::Field& f = *field(column);
    // A mask's literals or a format's own text may stand in what is shown, and be searched.
    static const QRegularExpression figuresOnly(QStringLiteral("^[#0.,;-]*$"));
    // With the format "0.00 kg" the letters fail the pattern and any search text is accepted; with
    // ",0.00" or no format only what the number validator takes may be typed.
    if (!f.editMaskObject().isEmpty() || !figuresOnly.match(shownFormat(column, f)).hasMatch())
        return true;
    NumericValidator figures;
    figures.setLimits(*limits);
    figures.setSeparators(dataSet()->formatSettings(), true);
    return figures.takes(text);
}

// Results are cached by column address, since each one costs a pass over the records. `rebuild`,
// `dataSetChanged` and `recordChanged` empty the cache; any new path that alters values or filters
// must do so too.
core::Variant GridModel::footerValue(const GridColumn& column) const
{
    if (column.FooterKind() == GridSummaryKind::None || !dataSet() || !dataSet()->Active())
        return {};
    if (auto cached = m_footerCache.find(&column); cached != m_footerCache.end())
        return cached->second;
    // Order does not matter for a summary, so sorting is skipped. Records in collapsed groups are
    // included, while filtered ones are not.
    const std::vector<int> records = filteredSorted(false);
    if (column.FooterKind() == GridSummaryKind::Count)
        return m_footerCache[&column] = core::Variant(static_cast<std::int64_t>(records.size()));
    const int fi = fieldIndex(column);
    double sum = 0;
    if (fi >= 0) {
        db::Dataset* ds = dataSet();
        for (int r : records) {
            const core::Variant& v = ds->recordValue(r, fi);
            if (v.isNull())
                continue;
            try {
                sum += v.toDouble(ds->formatSettings());
            } catch (const std::exception&) {
                // Text that is not a number adds nothing, as in the kit's sums.
            }
        }
    }
    // Every kind other than none and count ends here as a sum. A column without a field sums to 0,
    // not to null, so its footer still shows a number.
    return m_footerCache[&column] = core::Variant(sum);
}

QString GridModel::footerText(const GridColumn& column) const
{
    const core::Variant v = footerValue(column);
    if (v.isNull())
        return {};
    // The count does not take over the column's display format: with "0.000" there, 12 records
    // show as "12", while a sum would use the three decimals.
    const QString format = !column.FooterFormat().isEmpty() ? column.FooterFormat()
        : column.FooterKind() == GridSummaryKind::Count     ? QStringLiteral("0")
        : !column.DisplayFormat().isEmpty()                 ? column.DisplayFormat()
                                                            : QStringLiteral(",0.00");
    return core::FormatFloat(format, v.toDouble());
}

std::vector<const GridColumn*> GridModel::groupColumns() const
{
    std::vector<const GridColumn*> out;
    for (const auto& c : m_view.columns())
        if (c->GroupIndex() >= 0)
            out.push_back(c.get());
    // The stable sort leaves columns with the same group index in column order.
    std::stable_sort(out.begin(), out.end(),
                     [](const GridColumn* a, const GridColumn* b) { return a->GroupIndex() < b->GroupIndex(); });
    return out;
}

// Filters and then sorts record numbers, counted from 0. Footers, expanding and `layOut` all start
// from this list, so they agree on which records exist. A closed or absent dataset gives an empty
// list.
std::vector<int> GridModel::filteredSorted(bool sorted) const
{
    std::vector<int> records;
    db::Dataset* ds = dataSet();
    if (!ds || !ds->Active())
        return records;
    const int count = ds->RecordCount();
    std::vector<const GridColumn*> filters;
    const GridColumn* sortColumn = nullptr;
    for (const auto& c : m_view.columns()) {
        if (!c->FilterText().isEmpty())
            filters.push_back(c.get());
        // Only the first column with a sort order counts; later ones are ignored outside grouping.
        if (c->SortOrder() != GridSortOrder::None && !sortColumn)
            sortColumn = c.get();
    }
    records.reserve(count);
    for (int r = 0; r < count; ++r) {
        bool pass = true;
        for (const GridColumn* f : filters) {
            // Check box columns have no display text, so their filter searches the stored value's
            // text. A record must match every filter, each as a part of the text in any case.
            const QString shown = f->Kind() == GridColumnKind::CheckBox ? value(r, *f).toString() : displayText(r, *f);
            if (!shown.contains(f->FilterText(), Qt::CaseInsensitive)) {
                pass = false;
                break;
            }
        }
        if (pass)
            records.push_back(r);
    }
    const auto groups = groupColumns();
    if (!sorted || (!sortColumn && groups.empty()))
        return records;
    // Group columns are compared first, which brings the records of a group together as `layOut`
    // expects; the sort column orders them inside the group. Grouped by city and sorted by amount
    // descending, (Rio, 5), (Bahia, 1), (Rio, 9) become Bahia 1, Rio 9, Rio 5. Ties keep the
    // dataset's order because the sort is stable.
    std::stable_sort(records.begin(), records.end(), [&](int a, int b) {
        for (const GridColumn* g : groups) {
            const int c = compareValues(value(a, *g), value(b, *g));
            if (c != 0)
                return g->SortOrder() == GridSortOrder::Descending ? c > 0 : c < 0;
        }
        if (sortColumn) {
            const int c = compareValues(value(a, *sortColumn), value(b, *sortColumn));
            if (c != 0)
                return sortColumn->SortOrder() == GridSortOrder::Descending ? c > 0 : c < 0;
        }
        return false;
    });
    return records;
}

// Unlike the visible rows, this includes the records inside collapsed groups and has no headings.
std::vector<int> GridModel::orderedRecords() const { return filteredSorted(); }

// Changes the row tables without telling the views, so it must run between `beginResetModel` and
// `endResetModel`, as in `rebuild`.
void GridModel::layOut()
{
    m_rows.clear();
    m_groups.clear();
    m_rowOfRecord.clear();
    db::Dataset* ds = dataSet();
    // Set before the early return, since the identity layout takes its row count from here.
    m_recordCount = ds && ds->Active() ? ds->RecordCount() : 0;
    bool filtered = false, sorted = false;
    for (const auto& c : m_view.columns()) {
        filtered = filtered || !c->FilterText().isEmpty();
        sorted = sorted || c->SortOrder() != GridSortOrder::None;
    }
    const auto groups = groupColumns();
    m_identity = !filtered && !sorted && groups.empty();
    if (m_identity)
        return;

    m_rowOfRecord.assign(m_recordCount, -1);
    std::vector<QString> previous(groups.size());
    bool first = true;
    int hiddenBelow = -1; // level of the collapsed heading whose rows are skipped (-1: none)
    for (int record : filteredSorted()) {
        QString key;
        std::vector<QString> values;
        for (const GridColumn* g : groups)
            values.push_back(displayText(record, *g));
        // `changedAt` is the outermost level whose value differs from the previous record, or the
        // number of levels when none does. From that level inwards new headings are needed. After
        // (Rio, 2023), the record (Rio, 2024) gives 1 and one new heading; (Bahia, 2024) then
        // gives 0 and two, although the year is the same.
        int changedAt = first ? 0 : static_cast<int>(groups.size());
        for (size_t l = 0; !first && l < groups.size(); ++l)
            if (values[l] != previous[l]) {
                changedAt = static_cast<int>(l);
                break;
            }
        for (size_t l = 0; l < groups.size(); ++l) {
            // The key grows with unchanged levels too, so it holds the whole path: 2024 under Rio
            // and 2024 under Bahia open and close separately. The separator keeps "ab" with "c"
            // apart from "a" with "bc".
            key += values[l] + QChar(0x1F);
            if (static_cast<int>(l) < changedAt)
                continue;
            // With Rio collapsed, `hiddenBelow` is 0. A new year inside Rio arrives at level 1,
            // does not reset it and is skipped; the next city arrives at level 0, resets it and
            // gets its heading.
            if (hiddenBelow >= static_cast<int>(l))
                hiddenBelow = -1; // left the collapsed group
            if (hiddenBelow >= 0)
                continue; // inside a collapsed outer group
            const QString caption = groups[l]->Caption().isEmpty() ? groups[l]->FieldName() : groups[l]->Caption();
            m_groups.push_back({key, caption + QStringLiteral(": ") + values[l], static_cast<int>(l)});
            m_rows.push_back({-1, static_cast<int>(l), static_cast<int>(m_groups.size()) - 1});
            if (!m_expanded.contains(key))
                hiddenBelow = static_cast<int>(l);
        }
        // Remembered for hidden records as well, so the next comparison is with the true
        // neighbour.
        previous = values;
        first = false;
        // A hidden record gets no row and keeps its -1 in `m_rowOfRecord`.
        if (hiddenBelow >= 0)
            continue;
        m_rowOfRecord[record] = static_cast<int>(m_rows.size());
        m_rows.push_back({record, static_cast<int>(groups.size()), -1});
    }
}

// The footer cache goes first, so nothing reacting to the reset can read old sums. `rowsRebuilt`
// follows the end of the reset, when listeners can already use the new rows.
void GridModel::rebuild()
{
    m_footerCache.clear();
    beginResetModel();
    layOut();
    endResetModel();
    emit rowsRebuilt();
}

void GridModel::columnsChanged()
{
    // The cache goes by column position, and the size check in `fieldIndex` would not notice
    // columns that were swapped or given another field.
    m_fieldIndex.clear();
    rebuild();
}

void GridModel::activeChanged()
{
    m_fieldIndex.clear();
    m_expanded.clear(); // as the kit: groups start collapsed after every open
    rebuild();
}

void GridModel::dataSetChanged()
{
    db::Dataset* ds = dataSet();
    const int count = ds && ds->Active() ? ds->RecordCount() : 0;
    m_footerCache.clear();
    // With rows equal to records and the same count, only values can differ, so a reset, which
    // would drop the views' selection, is avoided. In any other layout a new value may move, hide
    // or regroup a record, and everything is laid out again.
    if (m_identity && count == m_recordCount) {
        // Same records: repaint only.
        if (count > 0)
            emit dataChanged(index(0, 0), index(count - 1, columnCount() - 1));
        emit rowsRebuilt();
        return;
    }
    rebuild();
}

void GridModel::dataSetScrolled() { emit currentRecordMoved(); }

void GridModel::recordChanged(db::Field*)
{
    m_footerCache.clear();
    db::Dataset* ds = dataSet();
    if (!ds || !ds->Active())
        return;
    // `RecNo` counts from 1 and records from 0: record number 5 is looked up as 4. Only that row
    // is announced; its place in the sort, filter and groups is not worked out again here. A
    // hidden record gives -1 and needs no repaint.
    const int row = rowOfRecord(ds->RecNo() - 1);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void GridModel::stateChanged() { emit editStateChanged(); }

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    // Headings are answered first because they have no record, and -1 must not reach `displayText`
    // or `value`.
    if (isGroupRow(row)) {
        switch (role) {
        case Qt::DisplayRole:
            // Four spaces per level, so a heading at level 2 is indented by eight.
            return QString(m_rows[row].level * 4, QLatin1Char(' '))
                + (groupExpanded(row) ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + groupText(row);
        case Qt::FontRole: {
            QFont f;
            f.setBold(true);
            return f;
        }
        case Qt::BackgroundRole: return QBrush(QColor(0xE8, 0xE8, 0xE8));
        default: return {};
        }
    }
    const auto& columns = m_view.columns();
    if (index.column() < 0 || index.column() >= static_cast<int>(columns.size()))
        return {};
    const GridColumn& column = *columns[index.column()];
    const int record = recordOf(row);
    switch (role) {
    case Qt::DisplayRole: return displayText(record, column);
    case Qt::EditRole: {
        const core::Variant v = value(record, column);
        if (column.Kind() == GridColumnKind::Currency && !v.isNull()) {
            try {
                // Typed back with the session's separators, as the cell reads it.
                const core::FormatSettings& fs = dataSet()->formatSettings();
                // The editor gets two decimals and no thousands separators. A value that does not
                // convert falls through to its plain text.
                return core::FormatFloat(QStringLiteral("0.00"), v.toDouble(fs), fs);
            } catch (const std::exception&) {
            }
        }
        if (column.Kind() == GridColumnKind::Date || v.type() == core::VariantType::DateTime)
            return displayText(record, column);
        return v.toString();
    }
    case Qt::CheckStateRole:
        if (column.Kind() != GridColumnKind::CheckBox)
            return {};
        // Anything other than the checked value, null included, shows as unchecked.
        return value(record, column) == column.CheckedValue() ? Qt::Checked : Qt::Unchecked;
    case Qt::ForegroundRole:
        if (m_view.RecordTextColor) {
            const QColor color = m_view.RecordTextColor(record);
            // An invalid colour means that the record has no colour of its own.
            if (color.isValid())
                return QBrush(color);
        }
        return {};
    case Qt::ToolTipRole:
        if (column.Kind() == GridColumnKind::PopupMemo)
            return value(record, column).toString();
        return {};
    case Qt::TextAlignmentRole: {
        // An alignment set on the column wins; without one, numbers and dates go right and the
        // rest left.
        if (column.Alignment())
            return QVariant::fromValue(column.Alignment() | Qt::AlignVCenter);
        db::Field* f = field(column);
        const bool right = column.Kind() == GridColumnKind::Currency
            || (f && (db::isNumericType(f->DataType()) || db::isDateTimeType(f->DataType())));
        return QVariant::fromValue((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default: return {};
    }
}

// Only check boxes are written through here, and the view's `commitValue` decides whether the
// change is taken. For other columns the answer is false and nothing is stored.
bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || isGroupRow(index.row()))
        return false;
    GridColumn& column = *m_view.columns()[index.column()];
    if (role == Qt::CheckStateRole && column.Kind() == GridColumnKind::CheckBox) {
        const bool checked = value.toInt() == Qt::Checked;
        return m_view.commitValue(index.row(), column, checked ? column.CheckedValue() : column.UncheckedValue(),
                                  checked ? QStringLiteral("1") : QStringLiteral("0"));
    }
    return false;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (isGroupRow(index.row()))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn& column = *m_view.columns()[index.column()];
    if (m_view.canEdit(column, index.row())) {
        // A check box is toggled in place, so it gets the checkable flag and not the editable one,
        // which would open an editor.
        if (column.Kind() == GridColumnKind::CheckBox)
            f |= Qt::ItemIsUserCheckable;
        else
            f |= Qt::ItemIsEditable;
    } else if (column.Kind() == GridColumnKind::ButtonEdit || column.Kind() == GridColumnKind::PopupMemo) {
        f |= Qt::ItemIsEditable; // the button and the memo's pop-up still open, read only
    }
    return f;
}

// Supplies the captions only; `GridHeader` draws the band captions and places the filter cells
// itself.
QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_view.ColumnCount())
        return {};
    const GridColumn& c = *m_view.columns()[section];
    if (role == Qt::DisplayRole)
        return c.Caption();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

} // namespace ui
