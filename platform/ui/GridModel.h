#pragma once
// The model behind a grid view: reads the dataset's record buffer directly (never a query per
// cell), and lays the records out in the order the view shows them: filtered by the filter
// row, sorted by the user's column, grouped with heading rows, collapsed groups left out.
#include <map>
#include <optional>
#include <vector>

#include <QAbstractTableModel>
#include <QSet>

#include "platform/core/Variant.h"
#include "platform/db/DataSource.h"
#include "platform/ui/NumericValidator.h"

namespace db {
class Field;
}

namespace ui {

class GridColumn;
class GridView;

class GridModel : public QAbstractTableModel, public db::DataLink {
    Q_OBJECT
public:
    explicit GridModel(GridView& view);

    // --- Qt model: one column per GridColumn of the view (hidden ones included)
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // --- the rows as shown
    bool isGroupRow(int row) const;
    /// 0-based record of the dataset shown at `row` (-1 for a group heading or out of range).
    int recordOf(int row) const;
    /// Row showing `record`, -1 when filtered out or inside a collapsed group.
    int rowOfRecord(int record) const;
    /// Level of a group heading (0 outermost) and its text.
    int groupLevel(int row) const;
    QString groupText(int row) const;
    bool groupExpanded(int row) const;
    void setGroupExpanded(int row, bool expanded);
    /// Expands (or collapses) every group; new groups after an open start collapsed.
    void setAllExpanded(bool expanded);

    // --- values
    /// Index of the column's field in the dataset, -1 when the dataset has no such field.
    int fieldIndex(const GridColumn& column) const;
    db::Field* field(const GridColumn& column) const;
    core::Variant value(int record, const GridColumn& column) const;
    /// What the cell shows (display format, edit mask, lookup text; "" for check boxes).
    QString displayText(int record, const GridColumn& column) const;
    /// What a cell editor of `column` takes where its field is a number: the digits and decimals
    /// of the field's column. Empty for a column of another field or of a kind that shows no
    /// number (check box, lookup, date, memo).
    std::optional<NumericValidator::Limits> numberLimits(const GridColumn& column) const;
    /// Whether the filter row of `column` can hold `text`. A column showing its numbers as bare
    /// figures (no edit mask, no text in its display format) holds only a piece of such a number.
    bool filterTakes(const GridColumn& column, const QString& text) const;
    /// The footer summary over every record that passes the filter (Null without summary).
    core::Variant footerValue(const GridColumn& column) const;
    QString footerText(const GridColumn& column) const;
    /// Every record passing the filter, in the shown order, groups expanded or not.
    std::vector<int> orderedRecords() const;

    /// Lays the rows out again (after a change of sort, filter, grouping or columns).
    void rebuild();
    /// Forgets the footer sums (a column's summary changed).
    void invalidateFooter() { m_footerCache.clear(); }
    /// The columns changed in number or fields.
    void columnsChanged();

    // --- data link
    void activeChanged() override;
    void dataSetChanged() override;
    void dataSetScrolled() override;
    void recordChanged(db::Field* field) override;
    void stateChanged() override;

signals:
    /// The dataset's current record moved by code or by the dataset itself.
    void currentRecordMoved();
    /// The rows were laid out again (spans and the footer follow).
    void rowsRebuilt();
    /// The dataset entered or left edit or insert state.
    void editStateChanged();

private:
    struct Row {
        int record; // -1: group heading
        int level;
        int group; // index in m_groups for headings
    };
    struct Group {
        QString key; // path of the group values, unique per heading
        QString text;
        int level;
    };
    void layOut();
    std::vector<int> filteredSorted(bool sorted = true) const;
    /// The display format of a column's values (empty: none).
    static QString shownFormat(const GridColumn& column, const db::Field& field);
    std::vector<const GridColumn*> groupColumns() const;

    GridView& m_view;
    std::vector<Row> m_rows;
    std::vector<Group> m_groups;
    std::vector<int> m_rowOfRecord;
    QSet<QString> m_expanded;
    mutable std::vector<int> m_fieldIndex; // per column
    mutable std::map<const GridColumn*, core::Variant> m_footerCache;
    bool m_identity = true; // no filter, sort or grouping: row == record
    int m_recordCount = 0;
};

} // namespace ui
