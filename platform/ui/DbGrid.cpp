// The standard data grid.
#include "platform/ui/DbGrid.h"

#include <algorithm>

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/db/DataSource.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"

namespace ui {

namespace {
// The width a field's column gets: its values' usual length, or its title's when longer.
int displayWidth(const QWidget& grid, const db::Field& field)
{
    // Ten characters serve the types without a case below. A string of size 8 counts as 8, one of
    // size 60 is held to 40, and one without a size gets 20.
    int chars = 10;
    switch (field.DataType()) {
    case db::FieldType::String: chars = field.Size() > 0 ? std::min(field.Size(), 40) : 20; break;
    case db::FieldType::Memo: chars = 30; break;
    case db::FieldType::DateTime: chars = 19; break;
    default: break;
    }
    QFont bold = grid.font(); // titles may be bold
    bold.setBold(true);
    // With an average character of 7 pixels, a date and time needs 19 * 7 = 133; a bold title of
    // 150 is wider, so the column gets 150 + 12 = 162.
    return std::max(grid.fontMetrics().averageCharWidth() * chars,
                    QFontMetrics(bold).horizontalAdvance(field.DisplayLabel()))
        + 12;
}
} // namespace

// Follows the dataset's opening and closing, for the columns that follow its fields.
class DbGrid::FieldColumns : public db::DataLink {
public:
    explicit FieldColumns(DbGrid& grid) : m_grid(grid) {}
    // Closing comes through here as well, and followFields then leaves the grid without columns of
    // the fields.
    void activeChanged() override { m_grid.followFields(); }

private:
    DbGrid& m_grid;
};

DbGrid::DbGrid(QWidget* parent) : QWidget(parent), m_view(new GridView(this))
{
    m_fieldColumns = std::make_unique<FieldColumns>(*this);
    m_view->setObjectName(QStringLiteral("DbGridView"));
    m_view->setTitleSorting(false); // the query orders the rows, not the grid
    QTableView* table = m_view->tableView();
    table->setSelectionBehavior(QAbstractItemView::SelectItems); // the selected column shows
    table->horizontalHeader()->setSectionsMovable(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
    connect(m_view, &GridView::titleClicked, this, &DbGrid::titleClicked);
    connect(m_view, &GridView::cellDoubleClicked, this, &DbGrid::doubleClicked);
    // The selected column follows the current cell, and survives a time without records (a
    // reopen): the first current cell after it goes back to that column.
    connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // Losing the current cell leaves m_selected alone: it is the memory that the next
                // current cell is checked against.
                if (!current.isValid())
                    return;
                // With column 3 remembered, a first current cell in column 0 is moved to column 3
                // of the same row. That move runs this handler again, now with a valid previous
                // cell, and so ends at the assignment below. If the grid now has too few columns
                // for the remembered one, the new cell's column is taken instead.
                if (!previous.isValid() && current.column() != m_selected && m_selected < ColumnCount()) {
                    setSelectedIndex(m_selected);
                    return;
                }
                m_selected = current.column();
            });
}

DbGrid::~DbGrid()
{
    // Both links are cut while the grid is still whole: FieldColumns holds a reference to it, and
    // the view, a child widget, is deleted only later by QWidget's destructor.
    m_fieldColumns->setDataSource(nullptr);
    m_view->setDataSource(nullptr);
}

void DbGrid::setDataSource(db::DataSource* source)
{
    // The view comes first, because followFields gets its dataset from it.
    m_view->setDataSource(source);
    m_fieldColumns->setDataSource(source);
    followFields();
}

db::DataSource* DbGrid::DataSource() const { return m_view->DataSource(); }
db::Dataset* DbGrid::dataSet() const { return m_view->dataSet(); }

GridColumn& DbGrid::addColumn(const QString& fieldName, const QString& title, int width)
{
    // The first own column removes those built from the fields. The flag also stops followFields,
    // so later openings no longer rebuild the columns.
    if (!m_ownColumns) {
        m_ownColumns = true;
        m_view->clearColumns();
    }
    GridColumn& column = m_view->addColumn(fieldName, fieldName, title);
    db::Dataset* ds = dataSet();
    // Only an open dataset gives a field to take the caption and width from. A column added before
    // the opening gets neither here, and followFields will not add them later, so pass both in
    // that case.
    db::Field* field = ds && ds->Active() ? ds->FindField(fieldName) : nullptr;
    if (title.isEmpty() && field)
        column.setCaption(field->DisplayLabel());
    if (width > 0)
        column.setWidth(width);
    else if (field)
        column.setWidth(displayWidth(*this, *field));
    return column;
}

void DbGrid::followFields()
{
    if (m_ownColumns)
        return;
    // Cleared before the test for an open dataset, so that a closed or unbound one leaves no old
    // columns behind.
    m_view->clearColumns();
    db::Dataset* ds = dataSet();
    if (!ds || !ds->Active())
        return;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        db::Field& field = ds->Fields(i);
        if (!field.Visible())
            continue;
        m_view->addColumn(field.FieldName(), field.FieldName(), field.DisplayLabel())
            .setWidth(displayWidth(*this, field));
    }
}

int DbGrid::ColumnCount() const { return m_view->ColumnCount(); }
GridColumn& DbGrid::Columns(int index) const { return m_view->Columns(index); }
GridColumn* DbGrid::columnByField(const QString& fieldName) const { return m_view->columnByField(fieldName); }

int DbGrid::columnIndex(const GridColumn* column) const
{
    // Compares addresses, so two columns on the same field stay distinct.
    for (int i = 0; i < ColumnCount(); ++i)
        if (&Columns(i) == column)
            return i;
    return -1;
}

int DbGrid::SelectedIndex() const
{
    if (ColumnCount() == 0)
        return -1;
    // The view's focused column wins. Without one the remembered index is brought into range: 5
    // remembered with 3 columns gives 2.
    if (const GridColumn* focused = m_view->FocusedColumn())
        return columnIndex(focused);
    return std::clamp(m_selected, 0, ColumnCount() - 1);
}

void DbGrid::setSelectedIndex(int index)
{
    if (index < 0 || index >= ColumnCount())
        return;
    // Remembered even when there is no current cell; the handler in the constructor applies it
    // once a record becomes current.
    m_selected = index;
    QTableView* table = m_view->tableView();
    const QModelIndex current = table->currentIndex();
    if (current.isValid() && current.column() != index)
        table->setCurrentIndex(table->model()->index(current.row(), index));
}

GridColumn* DbGrid::SelectedColumn() const
{
    const int index = SelectedIndex();
    return index < 0 ? nullptr : &Columns(index);
}

void DbGrid::selectNextColumn()
{
    const int count = ColumnCount();
    int next = SelectedIndex();
    if (next < 0)
        return;
    // From the last of 3 columns, (2 + 1) % 3 goes back to 0. The step limit ends the search when
    // no column is visible, and next is then back where it began.
    for (int step = 0; step < count; ++step) {
        next = (next + 1) % count;
        if (Columns(next).Visible())
            break;
    }
    setSelectedIndex(next);
}

void DbGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_view->setEditing(!readOnly);
}

// Asks isHidden because isVisible would also be false while the window itself is not shown.
bool DbGrid::TitlesVisible() const { return !m_view->tableView()->horizontalHeader()->isHidden(); }
void DbGrid::setTitlesVisible(bool visible) { m_view->tableView()->horizontalHeader()->setVisible(visible); }

void DbGrid::setPopupMenu(QMenu* menu) { m_view->setPopupMenu(menu); }

QTableView* DbGrid::tableView() const { return m_view->tableView(); }

} // namespace ui
