// The grid view: columns, bands, editing, grouping, the popup menu and the export table.
#include "platform/ui/GridView.h"

#include <map>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleOption>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/core/Errors.h"
#include "platform/core/Format.h"
#include "platform/db/DataSource.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/ui/Application.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/GridFooter.h"
#include "platform/ui/GridHeader.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridTable.h"
#include "platform/ui/Guard.h"
#include "platform/ui/NumericValidator.h"

namespace ui {

namespace {

// Joins the table, header, footer and model into one grid and keeps the current cell and the
// dataset's current record in step. A move in the table posts a pending edit and sets the record;
// a move of the dataset returns through the model's signal and sets the cell, with m_syncing
// raised so that it is not taken for a user's move. Edits start in startEditing and end in
// commitValue, which writes the field or lets refuse bring the focus back. Records are 0-based
// here while the dataset's RecNo is 1-based, hence the +1 and -1 throughout.
bool editingState(const db::Dataset* ds)
{
    return ds && (ds->State() == db::DataSetState::Edit || ds->State() == db::DataSetState::Insert);
}

} // namespace

GridView::GridView(QWidget* parent) : QWidget(parent)
{
    m_model = new GridModel(*this);
    m_table = new GridTable(*this);
    m_header = new GridHeader(*this, m_table);
    m_table->setHorizontalHeader(m_header);
    m_table->setModel(m_model);
    m_delegate = new GridDelegate(*this);
    m_table->setItemDelegate(m_delegate);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_table->setWordWrap(false);
    m_table->setTabKeyNavigation(true);

    m_footer = new GridFooter(*this);
    m_footer->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_table);
    layout->addWidget(m_footer);
    setFocusProxy(m_table);

    // The table gets its selection model from setModel, so this connection has to come after that
    // call.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this, &GridView::onCurrentRowChanged);
    connect(m_header, &QHeaderView::sectionClicked, this, &GridView::onTitleClicked);
    connect(m_header, &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(m_table->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_model, &GridModel::currentRecordMoved, this, &GridView::syncToDataset);
    connect(m_model, &GridModel::rowsRebuilt, this, [this] {
        // Spans are tied to row numbers, so they are renewed before the current cell is set on the
        // new layout.
        updateSpans();
        m_footer->update();
        syncToDataset();
    });
    connect(m_model, &QAbstractItemModel::dataChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_model, &GridModel::editStateChanged, this, &GridView::onEditStateChanged);
}

GridView::~GridView()
{
    // Cutting the data link first keeps dataset notifications from reaching widgets that are being
    // deleted.
    m_model->setDataSource(nullptr);
    // The inner widgets read the columns while they go: they go first.
    delete m_table;
    m_table = nullptr;
    delete m_footer;
    m_footer = nullptr;
}

void GridView::setDataSource(db::DataSource* source)
{
    m_model->setDataSource(source);
    // -1 equals no record, so the next row change from the new dataset is reported even if its
    // record has the same number as the old one.
    m_lastRecord = -1;
    m_model->columnsChanged();
}

db::DataSource* GridView::DataSource() const { return m_model->dataSource(); }
db::Dataset* GridView::dataSet() const { return m_model->dataSet(); }

GridColumn& GridView::addColumn(const QString& name, const QString& fieldName, const QString& caption)
{
    m_columns.push_back(std::make_unique<GridColumn>(*this, name, fieldName));
    GridColumn& c = *m_columns.back();
    // Without a caption given, the column keeps the one it was constructed with.
    if (!caption.isEmpty())
        c.m_caption = caption;
    m_model->columnsChanged();
    applyColumnLayout();
    return c;
}

void GridView::clearColumns()
{
    // The editor is closed while its column still exists.
    m_delegate->closeOpenEditor();
    // The model and the header let go of the columns before these are freed.
    std::vector<std::unique_ptr<GridColumn>> gone;
    // m_columns is empty from here on, while the columns themselves live in `gone` until the
    // method returns. The calls below therefore see a grid with no columns and can drop their
    // pointers to the old ones.
    gone.swap(m_columns);
    m_model->columnsChanged();
    applyColumnLayout();
    m_header->refresh();
}

GridColumn* GridView::columnByName(const QString& name) const
{
    for (const auto& c : m_columns)
        if (c->Name() == name)
            return c.get();
    return nullptr;
}

GridColumn* GridView::columnByField(const QString& fieldName) const
{
    // Field names match without regard to case, and the first of several columns on the same field
    // wins.
    for (const auto& c : m_columns)
        if (c->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

int GridView::addBand(const QString& caption)
{
    m_bands << caption;
    m_header->refresh();
    // The returned position is what a column's BandIndex refers to.
    return m_bands.size() - 1;
}

void GridView::setBandHeadersVisible(bool visible)
{
    m_bandHeaders = visible;
    m_header->refresh();
}

void GridView::fitCaptions()
{
    // The style is asked for the width, so its margins around the text are included.
    const auto needed = [this](const QString& caption) {
        QStyleOptionHeader opt;
        opt.initFrom(m_header);
        opt.text = caption;
        return m_header->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), m_header).width();
    };
    std::map<int, std::pair<int, GridColumn*>> bands; // band: its width, its last visible column
    for (const auto& column : m_columns) {
        if (!column->Visible())
            continue;
        if (column->Width() < needed(column->Caption()))
            column->setWidth(needed(column->Caption()));
        if (column->BandIndex() >= 0) {
            // A band new to the map starts with width 0 and no column. As the columns come in
            // order, `last` ends up as the band's rightmost visible one.
            auto& [width, last] = bands[column->BandIndex()];
            width += column->Width();
            last = column.get();
        }
    }
    if (!m_bandHeaders)
        return;
    // Only the last column takes up what the band caption lacks: columns of 60 and 80 under a
    // caption needing 170 are 30 short, so the second becomes 110.
    for (const auto& [band, place] : bands)
        if (const int missing = needed(bandCaption(band)) - place.first; missing > 0)
            place.second->setWidth(place.second->Width() + missing);
}

void GridView::setEditing(bool editing)
{
    if (m_editing == editing)
        return;
    m_editing = editing;
    if (!editing)
        m_delegate->closeOpenEditor();
    m_table->viewport()->update();
}

bool GridView::canEdit(const GridColumn& column) const
{
    // Every layer has a veto: the grid, the column, the dataset and the field. A column whose
    // field the dataset lacks cannot be edited either.
    if (!m_editing || column.ReadOnly())
        return false;
    db::Dataset* ds = dataSet();
    if (!ds || !ds->Active() || !ds->CanModify())
        return false;
    db::Field* f = m_model->field(column);
    return f && !f->ReadOnly();
}

bool GridView::canEdit(const GridColumn& column, int row) const
{
    if (!canEdit(column))
        return false;
    const int record = m_model->recordOf(row);
    // Group headings have record -1 and are refused. Without an OnRecordEditable handler, each
    // record is editable as far as the column is.
    return record >= 0 && (!column.OnRecordEditable || column.OnRecordEditable(record));
}

void GridView::setFooterVisible(bool visible)
{
    m_footerVisible = visible;
    m_footer->setVisible(visible);
    m_footer->update();
}

void GridView::setFilterRowVisible(bool visible)
{
    m_filterRow = visible;
    m_header->refresh();
}

void GridView::setPopupMenu(QMenu* menu)
{
    // The old menu's actions leave the table, or their shortcuts would go on working there.
    if (m_popupMenu)
        for (QAction* a : m_popupMenu->actions())
            m_table->removeAction(a);
    m_popupMenu = menu;
    if (menu)
        for (QAction* a : menu->actions()) {
            // Adding the actions to the table makes their shortcuts work without the menu being
            // open. The context limits them to when the table or a widget inside it, such as a
            // cell editor, has the focus.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            m_table->addAction(a);
        }
}

void GridView::showPopup(const QPoint& globalPos, const QModelIndex& index)
{
    if (!m_popupMenu)
        return;
    // The clicked cell becomes current before the menu opens, so the menu's actions find the
    // dataset on that record. If the move is refused, the focus is put back later.
    if (index.isValid())
        m_table->setCurrentIndex(index);
    m_popupMenu->popup(globalPos);
}

int GridView::ViewRowCount() const { return m_model->rowCount(); }
bool GridView::isGroupRow(int row) const { return m_model->isGroupRow(row); }
int GridView::recordOf(int row) const { return m_model->recordOf(row); }

// Looks the field up in the dataset by name, so it also works for fields that have no column.
// Headings, rows out of range, a closed dataset and unknown fields give Null.
core::Variant GridView::displayedValue(int row, const QString& fieldName) const
{
    const int record = m_model->recordOf(row);
    db::Dataset* ds = dataSet();
    if (record < 0 || !ds || !ds->Active())
        return {};
    db::Field* f = ds->FindField(fieldName);
    return f ? ds->recordValue(record, f->Index()) : core::Variant();
}

QString GridView::displayedText(int row, const GridColumn& column) const
{
    const int record = m_model->recordOf(row);
    return record < 0 ? QString() : m_model->displayText(record, column);
}

std::vector<int> GridView::shownRecords() const
{
    // Headings are skipped, and records inside collapsed groups have no row, so they are missing
    // here; the export uses orderedRecords to get them all.
    std::vector<int> out;
    const int rows = m_model->rowCount();
    out.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        const int record = m_model->recordOf(r);
        if (record >= 0)
            out.push_back(record);
    }
    return out;
}

void GridView::expandAll() { m_model->setAllExpanded(true); }
void GridView::collapseAll() { m_model->setAllExpanded(false); }
bool GridView::groupExpanded(int row) const { return m_model->groupExpanded(row); }
void GridView::setGroupExpanded(int row, bool expanded) { m_model->setGroupExpanded(row, expanded); }

int GridView::FocusedRow() const
{
    const QModelIndex i = m_table->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void GridView::setFocusedRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The current column is kept, so only the row changes.
    int col = m_table->currentIndex().isValid() ? m_table->currentIndex().column() : 0;
    m_table->setCurrentIndex(m_model->index(row, col));
}

GridColumn* GridView::FocusedColumn() const
{
    const QModelIndex i = m_table->currentIndex();
    return i.isValid() && i.column() < ColumnCount() ? m_columns[i.column()].get() : nullptr;
}

void GridView::setFocusedColumn(GridColumn* column)
{
    if (!column)
        return;
    // commitValue notes this count before it runs the handler; if it has grown by the time refuse
    // acts, the handler has chosen the focus itself and refuse leaves it alone.
    ++m_focusRequests;
    int col = -1;
    for (int i = 0; i < ColumnCount(); ++i)
        if (m_columns[i].get() == column)
            col = i;
    if (col < 0)
        return;
    // The row of the dataset's record: a refusing handler runs while the view may already be
    // moving elsewhere.
    db::Dataset* ds = dataSet();
    int row = ds && ds->Active() ? m_model->rowOfRecord(ds->RecNo() - 1) : FocusedRow();
    if (row < 0)
        row = FocusedRow();
    if (row < 0)
        return;
    const QModelIndex target = m_model->index(row, col);
    // Queued so that the cell is set after the event now being handled. With m_syncing raised,
    // onCurrentRowChanged neither posts nor moves the dataset.
    QTimer::singleShot(0, this, [this, target] {
        m_syncing = true;
        m_table->setCurrentIndex(target);
        m_syncing = false;
    });
}

core::Variant GridView::footerValue(const GridColumn& column) const { return m_model->footerValue(column); }
QString GridView::footerText(const GridColumn& column) const { return m_model->footerText(column); }

void GridView::startEditing(int row, GridColumn& column)
{
    db::Dataset* ds = dataSet();
    // The record is taken once at the start, because a row number is good only until the rows are
    // laid out again.
    const int record = m_model->recordOf(row);
    if (!ds || !ds->Active() || record < 0 || !canEdit(column, row))
        return;
    guarded(this, [&] {
        // The dataset must stand on the row's record before Edit, or another record would be
        // changed. For record 4 with RecNo 3, a pending edit is posted and RecNo becomes 5.
        if (ds->RecNo() - 1 != record) {
            if (editingState(ds))
                ds->Post();
            ds->setRecNo(record + 1);
        }
        ds->Edit();
    });
}

// Returns true when the value was accepted; otherwise refuse is queued to bring the focus back to
// the cell. The field is written but the record is not posted, so the dataset stays in edit state
// until it moves on or is posted elsewhere.
bool GridView::commitValue(int row, GridColumn& column, const core::Variant& value, const QString& text)
{
    db::Dataset* ds = dataSet();
    const int record = m_model->recordOf(row);
    if (!ds || !ds->Active() || record < 0 || !canEdit(column, row))
        return false;
    const int focusBefore = m_focusRequests;
    int col = 0;
    for (int i = 0; i < ColumnCount(); ++i)
        if (m_columns[i].get() == &column)
            col = i;
    GridValidation validation;
    validation.value = value;
    validation.displayText = text;
    const bool ran = guarded(this, [&] {
        if (ds->RecNo() - 1 != record) {
            if (editingState(ds))
                ds->Post();
            ds->setRecNo(record + 1);
        }
        // The handler runs before Edit, with the dataset already on the right record. It may
        // replace the value or set an error, which leaves the field untouched.
        if (column.OnValidate)
            column.OnValidate(column, validation);
        if (validation.error)
            return;
        db::Field* f = m_model->field(column);
        if (!f)
            return;
        ds->Edit();
        const QString* typed = validation.value.textIf();
        // Typed text in these kinds of column goes through the field's own conversion from text.
        // Other kinds pass the value as it is. Both read validation.value, so a replacement made
        // by the handler is what gets stored.
        if (typed
            && (column.Kind() == GridColumnKind::Text || column.Kind() == GridColumnKind::ButtonEdit
                || column.Kind() == GridColumnKind::PopupMemo))
            f->setAsString(*typed, captionOf(column));
        else
            f->setValue(validation.value, captionOf(column));
    });
    // Both tests are needed: a handler that sets an error returns normally, so `ran` is true then
    // as well.
    if (ran && !validation.error)
        return true;
    // The handler's text is passed on only for a validation error; if the guarded block itself
    // failed, refuse gets no message and shows none.
    refuse(record, col, focusBefore, validation.error ? validation.errorText : QString());
    return false;
}

// Takes the same way back as commitValue for text that never became a value. The current request
// count is passed, so only a focus request made after this call can keep the focus from returning.
void GridView::refuseTyped(int row, GridColumn& column, const QString& message)
{
    for (int i = 0; i < ColumnCount(); ++i)
        if (m_columns[i].get() == &column)
            refuse(m_model->recordOf(row), i, m_focusRequests, message);
}

// Shows the message and restores the cell from the event loop, after the table has finished
// closing the editor or moving on.
void GridView::refuse(int record, int col, int focusBefore, const QString& message)
{
    const int refusedRow = m_model->rowOfRecord(record);
    QTimer::singleShot(0, this, [this, refusedRow, col, focusBefore, message] {
        if (!message.isEmpty())
            if (Application* app = Application::instance())
                app->dialogs().messageDlg(message, MsgDlgType::Error, MsgDlgBtn::OK);
        if (m_focusRequests != focusBefore || refusedRow < 0)
            return; // the handler put the focus where it wanted
        m_syncing = true;
        m_table->setCurrentIndex(m_model->index(refusedRow, col));
        m_syncing = false;
    });
    // Raised at once, not in the queued call: a row change made in the meantime must neither post
    // the record nor move the dataset away from it.
    m_refusing = true;
    QTimer::singleShot(0, this, [this] { m_refusing = false; });
}

bool GridView::typeFilterText(GridColumn& column, const QString& text)
{
    // Text the column cannot hold never reaches setFilterText, so the previous filter stays in
    // force.
    if (m_model->filterTakes(column, text)) {
        column.setFilterText(text);
        return true;
    }
    // As the criteria filter says it: no row could pass, so the rows stay as they were.
    if (Application* app = Application::instance())
        app->dialogs().messageDlg(NumericValidator::refusalText(captionOf(column), dataSet()->formatSettings()),
                                  MsgDlgType::Error, MsgDlgBtn::OK);
    return false;
}

QString GridView::captionOf(const GridColumn& column) const
{
    const db::Field* f = m_model->field(column);
    // A caption of nothing but spaces counts as empty and gives way to the field's label, so
    // messages have a name to show.
    return column.Caption().trimmed().isEmpty() && f ? f->DisplayLabel() : column.Caption();
}

void GridView::columnChanged(GridColumn& column, bool layout)
{
    // The cached sums go before the rebuild, as the footer is repainted from them when the rows
    // change.
    m_model->invalidateFooter();
    if (layout)
        m_model->rebuild();
    else
        m_table->viewport()->update();
    applyColumnLayout();
    m_header->refresh();
    m_footer->update();
    (void)column;
}

void GridView::applyColumnLayout()
{
    for (int i = 0; i < ColumnCount(); ++i) {
        const GridColumn& c = *m_columns[i];
        m_table->setColumnHidden(i, !c.Visible());
        // A hidden section reports size 0 and would always differ from the column's width, so only
        // visible ones are resized.
        if (m_header->sectionSize(i) != c.Width() && c.Visible())
            m_header->resizeSection(i, c.Width());
    }
    int sorted = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    // The header can mark one section only, so with several sorted columns the last one gets the
    // indicator. If none is sorted, -1 clears it.
    for (int i = 0; i < ColumnCount(); ++i)
        if (m_columns[i]->SortOrder() != GridSortOrder::None) {
            sorted = i;
            order = m_columns[i]->SortOrder() == GridSortOrder::Ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
        }
    m_header->setSortIndicatorShown(sorted >= 0);
    m_header->setSortIndicator(sorted, order);
}

void GridView::updateSpans()
{
    m_table->clearSpans();
    int first = -1;
    for (int i = 0; i < ColumnCount() && first < 0; ++i)
        if (m_columns[i]->Visible())
            first = i;
    if (first < 0)
        return;
    const int rows = m_model->rowCount();
    // A heading runs from the first visible column to the last of all: with 5 columns and column 0
    // hidden, it starts at 1 and spans 4. With no visible column there is nothing to span.
    for (int r = 0; r < rows; ++r)
        if (m_model->isGroupRow(r))
            m_table->setSpan(r, first, 1, ColumnCount() - first);
}

void GridView::syncToDataset()
{
    db::Dataset* ds = dataSet();
    if (!ds || !ds->Active() || ds->RecNo() == 0)
        return;
    const int record = ds->RecNo() - 1;
    // A record that is filtered out or inside a collapsed group has no row; the current cell then
    // stays where it is.
    const int row = m_model->rowOfRecord(record);
    if (row < 0)
        return;
    const QModelIndex current = m_table->currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    // The column stays the same if there is a current cell; otherwise the first visible one is
    // used, or 0 when all are hidden.
    int col = current.isValid() ? current.column() : -1;
    for (int i = 0; i < ColumnCount() && col < 0; ++i)
        if (m_columns[i]->Visible())
            col = i;
    if (col < 0)
        col = 0;
    // Without the flag, onCurrentRowChanged would take this for a user's move.
    m_syncing = true;
    m_table->setCurrentIndex(m_model->index(row, col));
    m_syncing = false;
    // A new layout can put the same record on another row; the cell follows, but no change of
    // record is reported.
    if (record != m_lastRecord) {
        m_lastRecord = record;
        emit focusedRecordChanged();
    }
}

void GridView::onCurrentRowChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (m_syncing || !current.isValid())
        return;
    const int record = m_model->recordOf(current.row());
    db::Dataset* ds = dataSet();
    if (record < 0 || !ds || !ds->Active())
        return;
    if (m_refusing) {
        return; // a refused value keeps the focus on its cell (restored by commitValue)
    }
    // Moving between the cells of one record ends here, so it does not post the edit in progress.
    if (ds->RecNo() - 1 == record)
        return;
    const bool moved = guarded(this, [&] {
        // Post comes before setRecNo, so a refused post leaves the dataset on the record being
        // edited.
        if (editingState(ds))
            ds->Post();
        ds->setRecNo(record + 1);
    });
    if (!moved) {
        // A refused post keeps the focus on the record being edited.
        const int back = m_model->rowOfRecord(ds->RecNo() - 1);
        const QModelIndex target = m_model->index(back >= 0 ? back : previous.row(), previous.column());
        // Queued because this runs inside the table's own change of current cell, and setting
        // another one here would nest the two.
        QTimer::singleShot(0, this, [this, target] {
            m_syncing = true;
            m_table->setCurrentIndex(target);
            m_syncing = false;
        });
        return;
    }
    m_lastRecord = record;
    emit focusedRecordChanged();
}

// A first click sorts ascending, and further clicks alternate between descending and ascending; a
// click never removes the sort.
void GridView::onTitleClicked(int section)
{
    if (section < 0 || section >= ColumnCount())
        return;
    GridColumn& c = *m_columns[section];
    if (m_titleSorting) {
        // Sorting rebuilds the rows; the focused column stays the one it was, as in the kit.
        const int focused = m_table->currentIndex().column();
        c.setSortOrder(c.SortOrder() == GridSortOrder::Ascending ? GridSortOrder::Descending
                                                                 : GridSortOrder::Ascending);
        db::Dataset* ds = dataSet();
        // The row is looked up after the sort, since the record may now stand elsewhere.
        const int row = ds && ds->Active() ? m_model->rowOfRecord(ds->RecNo() - 1) : FocusedRow();
        if (focused >= 0 && row >= 0 && m_table->currentIndex().column() != focused) {
            m_syncing = true;
            m_table->setCurrentIndex(m_model->index(row, focused));
            m_syncing = false;
        }
    }
    // Sent whether or not titles sort, and last, so that listeners find the rows in their new
    // order.
    emit titleClicked(&c);
}

void GridView::onEditStateChanged()
{
    db::Dataset* ds = dataSet();
    m_table->viewport()->update();
    if (!m_focusFirstCellOnNewRow || !ds || ds->State() != db::DataSetState::Insert)
        return;
    QTimer::singleShot(0, this, [this] {
        db::Dataset* d = dataSet();
        // Checked again because the insert may have been cancelled or posted before the queued
        // call runs.
        if (!d || d->State() != db::DataSetState::Insert)
            return;
        const int row = m_model->rowOfRecord(d->RecNo() - 1);
        // Only the first visible column is tried: it gets the focus, and an editor opens if it can
        // be edited. A read-only first column is not skipped in favour of the next.
        for (int i = 0; i < ColumnCount() && row >= 0; ++i)
            if (m_columns[i]->Visible()) {
                const QModelIndex target = m_model->index(row, i);
                m_syncing = true;
                m_table->setCurrentIndex(target);
                m_syncing = false;
                if (canEdit(*m_columns[i], row))
                    m_table->edit(target);
                return;
            }
    });
}

// The dataset is brought to the row's record before the signal, so a handler reads the fields of
// the row whose button was pressed. If a pending edit cannot be posted, the signal is not sent.
void GridView::buttonPressed(int row, GridColumn& column)
{
    if (m_model->recordOf(row) < 0)
        return;
    db::Dataset* ds = dataSet();
    const int record = m_model->recordOf(row);
    const bool ready = guarded(this, [&] {
        if (ds && ds->Active() && ds->RecNo() - 1 != record) {
            if (editingState(ds))
                ds->Post();
            ds->setRecNo(record + 1);
        }
    });
    if (ready)
        emit buttonClicked(&column);
}

QTableView* GridView::tableView() const { return m_table; }

// Builds the export from the model in the shown order and with visible columns only. Records in
// collapsed groups are exported too, since orderedRecords does not depend on which groups are
// open.
GridExportTable GridView::exportTable() const
{
    GridExportTable t;
    if (!objectName().isEmpty())
        t.sheetName = objectName();
    std::vector<const GridColumn*> columns;
    for (int i = 0; i < ColumnCount(); ++i)
        if (m_columns[i]->Visible())
            columns.push_back(m_columns[i].get());
    db::Dataset* ds = dataSet();

    for (const GridColumn* c : columns) {
        ExportColumn ec;
        ec.caption = c->Caption();
        // Header sections count hidden columns, so the position among all columns is needed, not
        // the one among the exported: with column 0 hidden, the first exported column is section
        // 1.
        const int logical = static_cast<int>(
            std::find_if(m_columns.begin(), m_columns.end(), [c](const auto& p) { return p.get() == c; })
            - m_columns.begin());
        // The width on screen, as the user may have dragged it, is preferred; the column's own
        // width stands in when the section has none.
        ec.widthPixels = m_header->sectionSize(logical) > 0 ? m_header->sectionSize(logical) : c->Width();
        db::Field* f = m_model->field(*c);
        // The column's own format goes before the field's.
        const QString format = c->DisplayFormat().isEmpty() && f ? f->DisplayFormat() : c->DisplayFormat();
        const bool dateColumn = c->Kind() == GridColumnKind::Date || (f && db::isDateTimeType(f->DataType()));
        const bool numberColumn = c->Kind() == GridColumnKind::Currency || (f && db::isNumericType(f->DataType()));
        if (c->Kind() == GridColumnKind::LookupCombo || c->Kind() == GridColumnKind::CheckBox) {
            // shown as text or flag
        } else if (dateColumn) {
            ec.format = !format.isEmpty()                       ? spreadsheetDateFormat(format)
                : f && f->DataType() == db::FieldType::DateTime ? QStringLiteral("dd/mm/yyyy hh:mm:ss")
                                                                : QStringLiteral("dd/mm/yyyy");
            ec.alignRight = true;
        } else if (numberColumn) {
            ec.format = spreadsheetNumberFormat(
                c->Kind() == GridColumnKind::Currency && format.isEmpty() ? QStringLiteral(",0.00") : format);
            ec.alignRight = true;
        }
        t.columns.push_back(ec);
    }
    if (m_bandHeaders && !m_bands.isEmpty()) {
        // Joins neighbours of the same band into one heading. Band indexes 0, 0, 1, 0 give three:
        // band 0 at column 0 over 2 columns, band 1 at 2 over 1, and band 0 again at 3 over 1.
        // Columns without a valid band leave a gap.
        for (int i = 0; i < static_cast<int>(columns.size());) {
            const int band = columns[i]->BandIndex();
            int j = i + 1;
            while (j < static_cast<int>(columns.size()) && columns[j]->BandIndex() == band)
                ++j;
            if (band >= 0 && band < m_bands.size())
                t.bands.push_back({m_bands[band], i, j - i});
            i = j;
        }
    }

    // Gives a typed cell, so dates and numbers stay such in the sheet. Null becomes an empty cell.
    auto cellOf = [&](int record, const GridColumn& c) -> ExportCell {
        const core::Variant v = m_model->value(record, c);
        if (v.isNull())
            return {};
        db::Field* f = m_model->field(c);
        try {
            // These two kinds are settled before the field's type is looked at, since a flag or a
            // lookup key may well be stored as a number.
            switch (c.Kind()) {
            case GridColumnKind::CheckBox: return ExportCell::makeBoolean(v == c.CheckedValue());
            case GridColumnKind::LookupCombo: return ExportCell::makeText(c.lookupText(v));
            default: break;
            }
            if (c.Kind() == GridColumnKind::Date || (f && db::isDateTimeType(f->DataType()))
                || v.type() == core::VariantType::DateTime)
                return ExportCell::makeDate(v.toDateTime(ds->formatSettings()).value);
            if (c.Kind() == GridColumnKind::Currency || (f && db::isNumericType(f->DataType())))
                return ExportCell::makeNumber(v.toDouble(ds->formatSettings()));
        } catch (const std::exception&) {
            // Not convertible: exported as shown.
        }
        return ExportCell::makeText(m_model->displayText(record, c));
    };

    std::vector<const GridColumn*> groups;
    for (const auto& c : m_columns)
        if (c->GroupIndex() >= 0)
            groups.push_back(c.get());
    // Columns with equal group indexes keep their order in the grid.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const GridColumn* a, const GridColumn* b) { return a->GroupIndex() < b->GroupIndex(); });
    std::vector<QString> previous;
    for (int record : m_model->orderedRecords()) {
        std::vector<QString> values;
        for (const GridColumn* g : groups)
            values.push_back(m_model->displayText(record, *g));
        // Finds the outermost level whose text differs from the previous record's, and writes
        // headings from there inwards. Records (A, 1), (A, 2), (B, 2) give both headings, then
        // only the inner one, then both again, although the 2 did not change. The first record has
        // no predecessor and gets every level.
        size_t changedAt = previous.empty() ? 0 : groups.size();
        for (size_t l = 0; !previous.empty() && l < groups.size(); ++l)
            if (values[l] != previous[l]) {
                changedAt = l;
                break;
            }
        for (size_t l = changedAt; l < groups.size(); ++l) {
            ExportRow heading;
            heading.kind = ExportRow::Kind::Group;
            heading.level = static_cast<int>(l);
            const QString caption = groups[l]->Caption().isEmpty() ? groups[l]->FieldName() : groups[l]->Caption();
            heading.groupText = caption + QStringLiteral(": ") + values[l];
            t.rows.push_back(std::move(heading));
        }
        previous = values;
        ExportRow row;
        // One level deeper than the innermost heading; 0 without grouping.
        row.level = static_cast<int>(groups.size());
        for (const GridColumn* c : columns)
            row.cells.push_back(cellOf(record, *c));
        t.rows.push_back(std::move(row));
    }
    if (FooterVisible()) {
        bool any = false;
        std::vector<ExportCell> footer;
        for (const GridColumn* c : columns) {
            const core::Variant v = m_model->footerValue(*c);
            // An empty cell is still added, so that the footer cells line up with the columns.
            if (v.isNull())
                footer.emplace_back();
            else if (c->FooterKind() == GridSummaryKind::Sum)
                footer.push_back(ExportCell::makeNumber(v.toDouble()));
            else
                footer.push_back(ExportCell::makeText(m_model->footerText(*c)));
            any = any || !v.isNull();
        }
        // A visible footer in which no column has a value is left out of the export.
        if (any)
            t.footer = std::move(footer);
    }
    return t;
}

} // namespace ui
