#pragma once
// The standard data grid: a plain table of a dataset, one row per record, with column titles, a
// selected column, a read-only switch and the title-click and double-click signals. Built on the
// grid view; without columns of its own it shows one column per field of the open dataset.
#include <memory>

#include <QWidget>

class QMenu;
class QTableView;

namespace db {
class DataSource;
class Dataset;
} // namespace db

namespace ui {

class GridColumn;
class GridView;

class DbGrid : public QWidget {
    Q_OBJECT
public:
    explicit DbGrid(QWidget* parent = nullptr);
    ~DbGrid() override;

    // --- data
    /// The source whose dataset the grid shows and edits (borrowed; null unbinds).
    void setDataSource(db::DataSource* source);
    db::DataSource* DataSource() const;
    /// The bound dataset, or null.
    db::Dataset* dataSet() const;

    // --- columns
    /// Adds a column of the grid's own on `fieldName`; from then on the grid shows only its own
    /// columns. An empty title shows the field's display label.
    GridColumn& addColumn(const QString& fieldName, const QString& title = {}, int width = 0);
    /// True once the grid has columns of its own; false while it follows the dataset's fields
    /// (rebuilt at every open, the invisible fields left out).
    bool hasOwnColumns() const { return m_ownColumns; }
    int ColumnCount() const;
    /// Column `index` in display order (an own column, or the one of a field).
    GridColumn& Columns(int index) const;
    /// The first column on `fieldName` (no regard to case), or null.
    GridColumn* columnByField(const QString& fieldName) const;

    // --- selected column
    /// Index of the selected column, -1 when the grid has no column.
    int SelectedIndex() const;
    /// Selects column `index` of the current record (the record does not change).
    void setSelectedIndex(int index);
    GridColumn* SelectedColumn() const;
    /// Enter in the grid: the next visible column, from the last back to the first.
    void selectNextColumn();

    // --- options
    /// No cell can be typed into while read-only.
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    /// The row of column titles.
    bool TitlesVisible() const;
    void setTitlesVisible(bool visible);
    /// The menu of a right click; its shortcuts work while the grid has the focus. Borrowed.
    void setPopupMenu(QMenu* menu);

    QTableView* tableView() const;

signals:
    /// A click on a column's title. The grid does not reorder by itself: the handler decides.
    void titleClicked(ui::GridColumn* column);
    /// A double click on a cell of `column`.
    void doubleClicked(ui::GridColumn* column);

private:
    class FieldColumns;
    void followFields();
    int columnIndex(const GridColumn* column) const;

    GridView* m_view;
    std::unique_ptr<FieldColumns> m_fieldColumns;
    bool m_ownColumns = false;
    bool m_readOnly = false;
    int m_selected = 0;
};

} // namespace ui
