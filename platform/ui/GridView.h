#pragma once
// The grid of the forms: a banded table view bound to a dataset through a data source, with
// column kinds, a footer of sums and counts, the user's sort by title and a filter row, grouping
// by a column with expandable headings, cell validation, a pop-up menu, iteration over the rows
// as shown, and the spreadsheet export of what it shows.
#include <functional>
#include <memory>
#include <vector>

#include <QColor>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/core/Variant.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridExportTable.h"

class QModelIndex;
class QTableView;

namespace db {
class DataSource;
class Dataset;
} // namespace db

namespace ui {

class GridModel;
class GridHeader;
class GridFooter;
class GridDelegate;
class GridTable;

class GridView : public QWidget {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);
    ~GridView() override;

    // --- data
    /// The source whose dataset the grid shows and edits (borrowed; null unbinds).
    void setDataSource(db::DataSource* source);
    db::DataSource* DataSource() const;
    /// The bound dataset, or null.
    db::Dataset* dataSet() const;

    // --- columns and bands
    /// Adds a column showing `fieldName`; `name` is the component name forms refer to.
    GridColumn& addColumn(const QString& name, const QString& fieldName, const QString& caption = {});
    /// Removes every column (an open editor is closed first, dropping what was typed).
    void clearColumns();
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    GridColumn& Columns(int index) { return *m_columns.at(index); }
    const std::vector<std::unique_ptr<GridColumn>>& columns() const { return m_columns; }
    GridColumn* columnByName(const QString& name) const;
    /// The first column on `fieldName` (no regard to case), or null.
    GridColumn* columnByField(const QString& fieldName) const;
    /// Adds a band (a caption over the columns placed in it); returns its index.
    int addBand(const QString& caption);
    int BandCount() const { return m_bands.size(); }
    QString bandCaption(int band) const { return m_bands.value(band); }
    void setBandHeadersVisible(bool visible);
    /// Widens every column narrower than its caption, and the last column of a band narrower than
    /// the band's caption, as the header's style measures them; no width shrinks.
    void fitCaptions();
    bool BandHeadersVisible() const { return m_bandHeaders; }

    // --- options
    /// The view-level "allow editing", switchable at run time. Off: no editor opens (check
    /// boxes do not flip); button columns keep their button.
    void setEditing(bool editing);
    bool Editing() const { return m_editing; }
    /// Whether a cell of `column` may be typed into now.
    bool canEdit(const GridColumn& column) const;
    /// Whether the cell of `column` in view row `row` may be typed into now (the column's record
    /// rule included).
    bool canEdit(const GridColumn& column, int row) const;
    void setFooterVisible(bool visible);
    bool FooterVisible() const { return m_footer != nullptr && m_footerVisible; }
    void setFilterRowVisible(bool visible);
    bool FilterRowVisible() const { return m_filterRow; }
    /// A click on a title sorts by that column (again: the other direction). On by default.
    void setTitleSorting(bool enabled) { m_titleSorting = enabled; }
    bool TitleSorting() const { return m_titleSorting; }
    /// Enter moves to the next cell as Tab does (wrapping to the first column).
    void setGoToNextCellOnEnter(bool on) { m_nextCellOnEnter = on; }
    /// A row entering insert state gets the focus in its first visible cell, editor open.
    void setFocusFirstCellOnNewRow(bool on) { m_focusFirstCellOnNewRow = on; }
    /// The menu shown on a right click in the grid; its actions' shortcuts work while the grid
    /// has the focus. Borrowed.
    void setPopupMenu(QMenu* menu);
    QMenu* PopupMenu() const { return m_popupMenu; }

    // --- the rows as shown (after sort and filter, group headings included)
    int ViewRowCount() const;
    bool isGroupRow(int row) const;
    /// 0-based dataset record shown at `row` (-1 for a group heading).
    int recordOf(int row) const;
    /// The value of `fieldName` in the record shown at `row` (Null for a heading or no field).
    core::Variant displayedValue(int row, const QString& fieldName) const;
    /// The text a column shows at `row`.
    QString displayedText(int row, const GridColumn& column) const;
    /// The records of the data rows shown, top to bottom (collapsed groups left out).
    std::vector<int> shownRecords() const;
    /// Expands every group heading (the kit's ViewData.Expand(True)) or collapses them.
    void expandAll();
    void collapseAll();
    bool groupExpanded(int row) const;
    void setGroupExpanded(int row, bool expanded);

    // --- focus
    int FocusedRow() const;
    void setFocusedRow(int row);
    GridColumn* FocusedColumn() const;
    /// Focuses a column of the focused row (used after a refused value).
    void setFocusedColumn(GridColumn* column);

    // --- footer
    core::Variant footerValue(const GridColumn& column) const;
    QString footerText(const GridColumn& column) const;

    // --- editing
    /// Writes a typed value into the record shown at `row`: makes it current, runs the column's
    /// validation, puts the dataset in edit and sets the field. False when refused (the focus
    /// then stays on that cell; a value the field cannot take is said naming the column by its
    /// caption). Errors other than a refusal go to the application's handler.
    bool commitValue(int row, GridColumn& column, const core::Variant& value, const QString& text);
    /// Refuses what was typed into `column` at `row`, saying `message` (error, OK): nothing is
    /// written and the focus stays on that cell.
    void refuseTyped(int row, GridColumn& column, const QString& message);

    // --- export
    /// What the view shows, for a spreadsheet: visible columns in order with their captions,
    /// widths and formats, bands, every record passing the filter with every group expanded,
    /// and the footer.
    GridExportTable exportTable() const;

    QTableView* tableView() const;
    GridModel* model() const { return m_model; }

    /// The text colour of the data rows of a 0-based dataset record; an invalid colour keeps the
    /// default. A selected row keeps the palette's highlighted text.
    std::function<QColor(int record)> RecordTextColor;

signals:
    /// A double click on a data cell (the column under the mouse).
    void cellDoubleClicked(ui::GridColumn* column);
    /// The button of a button-edit column was clicked; its row is the focused one.
    void buttonClicked(ui::GridColumn* column);
    /// Every change of an editor's text (the kit's Properties.OnChange).
    void editValueChanged(ui::GridColumn* column, const QString& text);
    /// A click on a column title (after any sorting it caused).
    void titleClicked(ui::GridColumn* column);
    /// The focused row moved to another record.
    void focusedRecordChanged();

private:
    friend class GridColumn;
    friend class GridDelegate;
    friend class GridHeader;
    friend class GridTable;
    void columnChanged(GridColumn& column, bool layout);
    void applyColumnLayout();
    void updateSpans();
    void syncToDataset();
    void onCurrentRowChanged(const QModelIndex& current, const QModelIndex& previous);
    void onTitleClicked(int section);
    void onEditStateChanged();
    /// Says `message` (when not empty) and puts the focus back on the cell of `record` and view
    /// column `column`, unless a handler moved it since `focusRequestsBefore`.
    void refuse(int record, int column, int focusRequestsBefore, const QString& message);
    void buttonPressed(int row, GridColumn& column);
    /// The filter row's text of `column` as typed. One the column cannot show is said, naming the
    /// column by its caption, and the filter stays as it was: false.
    bool typeFilterText(GridColumn& column, const QString& text);
    /// How the user reads `column` in a refusal: its caption, else its field's DisplayLabel.
    QString captionOf(const GridColumn& column) const;
    void startEditing(int row, GridColumn& column);
    void showPopup(const QPoint& globalPos, const QModelIndex& index);

    std::vector<std::unique_ptr<GridColumn>> m_columns;
    QStringList m_bands;
    bool m_bandHeaders = true;
    bool m_editing = true;
    bool m_footerVisible = false;
    bool m_filterRow = false;
    bool m_titleSorting = true;
    bool m_nextCellOnEnter = false;
    bool m_focusFirstCellOnNewRow = false;
    bool m_syncing = false;
    bool m_refusing = false;
    int m_focusRequests = 0;
    int m_lastRecord = -1;
    QPointer<QMenu> m_popupMenu;

    GridModel* m_model = nullptr;
    GridTable* m_table = nullptr;
    GridHeader* m_header = nullptr;
    GridFooter* m_footer = nullptr;
    GridDelegate* m_delegate = nullptr;
};

} // namespace ui
