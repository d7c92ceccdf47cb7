// The grid view and its inner widgets.
#include "platform/ui/GridView.h"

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
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/core/Errors.h"
#include "platform/core/Format.h"
#include "platform/db/DataSource.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/ui/Application.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView_p.h"
#include "platform/ui/Guard.h"

namespace ui {

namespace {

constexpr const char* initialTextProperty = "gridInitialText";

bool editingState(const db::Dataset* ds)
{
    return ds && (ds->State() == db::DataSetState::Edit || ds->State() == db::DataSetState::Insert);
}

} // namespace

// ============================================================================ GridView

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

    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this, &GridView::onCurrentRowChanged);
    connect(m_header, &QHeaderView::sectionClicked, this, &GridView::onTitleClicked);
    connect(m_header, &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(m_table->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_model, &GridModel::currentRecordMoved, this, &GridView::syncToDataset);
    connect(m_model, &GridModel::rowsRebuilt, this, [this] {
        updateSpans();
        m_footer->update();
        syncToDataset();
    });
    connect(m_model, &QAbstractItemModel::dataChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_model, &GridModel::editStateChanged, this, &GridView::onEditStateChanged);
}

GridView::~GridView()
{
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
    m_lastRecord = -1;
    m_model->columnsChanged();
}

db::DataSource* GridView::DataSource() const { return m_model->dataSource(); }
db::Dataset* GridView::dataSet() const { return m_model->dataSet(); }

GridColumn& GridView::addColumn(const QString& name, const QString& fieldName, const QString& caption)
{
    m_columns.push_back(std::make_unique<GridColumn>(*this, name, fieldName));
    GridColumn& c = *m_columns.back();
    if (!caption.isEmpty())
        c.m_caption = caption;
    m_model->columnsChanged();
    applyColumnLayout();
    return c;
}

void GridView::clearColumns()
{
    m_delegate->closeOpenEditor();
    // The model and the header let go of the columns before these are freed.
    std::vector<std::unique_ptr<GridColumn>> gone;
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
    for (const auto& c : m_columns)
        if (c->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

int GridView::addBand(const QString& caption)
{
    m_bands << caption;
    m_header->refresh();
    return m_bands.size() - 1;
}

void GridView::setBandHeadersVisible(bool visible)
{
    m_bandHeaders = visible;
    m_header->refresh();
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
    if (!m_editing || column.ReadOnly())
        return false;
    db::Dataset* ds = dataSet();
    if (!ds || !ds->Active() || !ds->CanModify())
        return false;
    db::Field* f = m_model->field(column);
    return f && !f->ReadOnly();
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
    if (m_popupMenu)
        for (QAction* a : m_popupMenu->actions())
            m_table->removeAction(a);
    m_popupMenu = menu;
    if (menu)
        for (QAction* a : menu->actions()) {
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            m_table->addAction(a);
        }
}

void GridView::showPopup(const QPoint& globalPos, const QModelIndex& index)
{
    if (!m_popupMenu)
        return;
    if (index.isValid())
        m_table->setCurrentIndex(index);
    m_popupMenu->popup(globalPos);
}

int GridView::ViewRowCount() const { return m_model->rowCount(); }
bool GridView::isGroupRow(int row) const { return m_model->isGroupRow(row); }
int GridView::recordOf(int row) const { return m_model->recordOf(row); }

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
    const int record = m_model->recordOf(row);
    if (!ds || !ds->Active() || record < 0 || !canEdit(column))
        return;
    guarded(this, [&] {
        if (ds->RecNo() - 1 != record) {
            if (editingState(ds))
                ds->Post();
            ds->setRecNo(record + 1);
        }
        ds->Edit();
    });
}

bool GridView::commitValue(int row, GridColumn& column, const core::Variant& value, const QString& text)
{
    db::Dataset* ds = dataSet();
    const int record = m_model->recordOf(row);
    if (!ds || !ds->Active() || record < 0 || !canEdit(column))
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
        if (column.OnValidate)
            column.OnValidate(column, validation);
        if (validation.error)
            return;
        db::Field* f = m_model->field(column);
        if (!f)
            return;
        ds->Edit();
        const QString* typed = validation.value.textIf();
        if (typed
            && (column.Kind() == GridColumnKind::Text || column.Kind() == GridColumnKind::ButtonEdit
                || column.Kind() == GridColumnKind::PopupMemo))
            f->setAsString(*typed);
        else
            f->setValue(validation.value);
    });
    if (ran && !validation.error)
        return true;
    const int refusedRow = m_model->rowOfRecord(record);
    const QString message = validation.error ? validation.errorText : QString();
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
    m_refusing = true;
    QTimer::singleShot(0, this, [this] { m_refusing = false; });
    return false;
}

void GridView::columnChanged(GridColumn& column, bool layout)
{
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
        if (m_header->sectionSize(i) != c.Width() && c.Visible())
            m_header->resizeSection(i, c.Width());
    }
    int sorted = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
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
    const int row = m_model->rowOfRecord(record);
    if (row < 0)
        return;
    const QModelIndex current = m_table->currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    int col = current.isValid() ? current.column() : -1;
    for (int i = 0; i < ColumnCount() && col < 0; ++i)
        if (m_columns[i]->Visible())
            col = i;
    if (col < 0)
        col = 0;
    m_syncing = true;
    m_table->setCurrentIndex(m_model->index(row, col));
    m_syncing = false;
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
    if (ds->RecNo() - 1 == record)
        return;
    const bool moved = guarded(this, [&] {
        if (editingState(ds))
            ds->Post();
        ds->setRecNo(record + 1);
    });
    if (!moved) {
        // A refused post keeps the focus on the record being edited.
        const int back = m_model->rowOfRecord(ds->RecNo() - 1);
        const QModelIndex target = m_model->index(back >= 0 ? back : previous.row(), previous.column());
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

void GridView::onTitleClicked(int section)
{
    if (section < 0 || section >= ColumnCount())
        return;
    GridColumn& c = *m_columns[section];
    if (m_titleSorting)
        c.setSortOrder(c.SortOrder() == GridSortOrder::Ascending ? GridSortOrder::Descending
                                                                 : GridSortOrder::Ascending);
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
        if (!d || d->State() != db::DataSetState::Insert)
            return;
        const int row = m_model->rowOfRecord(d->RecNo() - 1);
        for (int i = 0; i < ColumnCount() && row >= 0; ++i)
            if (m_columns[i]->Visible()) {
                const QModelIndex target = m_model->index(row, i);
                m_syncing = true;
                m_table->setCurrentIndex(target);
                m_syncing = false;
                if (canEdit(*m_columns[i]))
                    m_table->edit(target);
                return;
            }
    });
}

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
        const int logical = static_cast<int>(
            std::find_if(m_columns.begin(), m_columns.end(), [c](const auto& p) { return p.get() == c; })
            - m_columns.begin());
        ec.widthPixels = m_header->sectionSize(logical) > 0 ? m_header->sectionSize(logical) : c->Width();
        db::Field* f = m_model->field(*c);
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

    auto cellOf = [&](int record, const GridColumn& c) -> ExportCell {
        const core::Variant v = m_model->value(record, c);
        if (v.isNull())
            return {};
        db::Field* f = m_model->field(c);
        try {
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
    std::stable_sort(groups.begin(), groups.end(),
                     [](const GridColumn* a, const GridColumn* b) { return a->GroupIndex() < b->GroupIndex(); });
    std::vector<QString> previous;
    for (int record : m_model->orderedRecords()) {
        std::vector<QString> values;
        for (const GridColumn* g : groups)
            values.push_back(m_model->displayText(record, *g));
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
            if (v.isNull())
                footer.emplace_back();
            else if (c->FooterKind() == GridSummaryKind::Sum)
                footer.push_back(ExportCell::makeNumber(v.toDouble()));
            else
                footer.push_back(ExportCell::makeText(m_model->footerText(*c)));
            any = any || !v.isNull();
        }
        if (any)
            t.footer = std::move(footer);
    }
    return t;
}

// ============================================================================ GridTable

GridTable::GridTable(GridView& view) : QTableView(&view), m_view(view) {}

void GridTable::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_view.m_nextCellOnEnter
        && state() != EditingState) {
        const QModelIndex current = currentIndex();
        if (current.isValid()) {
            int next = current.column();
            for (int step = 0; step < model()->columnCount(); ++step) {
                next = (next + 1) % model()->columnCount();
                if (!isColumnHidden(next))
                    break;
            }
            setCurrentIndex(model()->index(current.row(), next));
            event->accept();
            return;
        }
    }
    if (event->key() == Qt::Key_Space && m_view.isGroupRow(currentIndex().row())) {
        m_view.setGroupExpanded(currentIndex().row(), !m_view.groupExpanded(currentIndex().row()));
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void GridTable::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && m_view.isGroupRow(index.row()) && event->button() == Qt::LeftButton) {
        const int row = index.row();
        m_view.setGroupExpanded(row, !m_view.groupExpanded(row));
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void GridTable::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && m_view.isGroupRow(index.row())) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
    if (index.isValid() && index.column() < m_view.ColumnCount())
        emit m_view.cellDoubleClicked(m_view.m_columns[index.column()].get());
}

void GridTable::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    m_view.showPopup(event->globalPos(), index.isValid() && !m_view.isGroupRow(index.row()) ? index : QModelIndex());
    event->accept();
}

void GridTable::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dx != 0 && m_view.m_footer)
        m_view.m_footer->update();
}

// ============================================================================ GridHeader

GridHeader::GridHeader(GridView& view, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), m_view(view)
{
    setSectionsClickable(true);
    setSectionsMovable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(this, &QHeaderView::sectionResized, this, [this] {
        placeFilters();
        viewport()->update();
    });
    connect(this, &QHeaderView::sectionCountChanged, this, [this] { refresh(); });
}

int GridHeader::bandHeight() const
{
    return m_view.BandHeadersVisible() && m_view.BandCount() > 0 ? fontMetrics().height() + 8 : 0;
}

int GridHeader::captionHeight() const { return QHeaderView::sizeHint().height(); }

int GridHeader::filterHeight() const
{
    if (!m_view.FilterRowVisible())
        return 0;
    if (m_filterHeight == 0)
        const_cast<GridHeader*>(this)->m_filterHeight = QLineEdit().sizeHint().height();
    return m_filterHeight;
}

QSize GridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setHeight(captionHeight() + bandHeight() + filterHeight());
    return s;
}

void GridHeader::refresh()
{
    const int count = m_view.FilterRowVisible() ? m_view.ColumnCount() : 0;
    while (static_cast<int>(m_filters.size()) > count) {
        delete m_filters.back();
        m_filters.pop_back();
    }
    while (static_cast<int>(m_filters.size()) < count) {
        const int column = static_cast<int>(m_filters.size());
        auto* edit = new QLineEdit(viewport());
        edit->setObjectName(QStringLiteral("filterRow_%1").arg(column));
        connect(edit, &QLineEdit::textEdited, this, [this, column](const QString& text) {
            if (column < m_view.ColumnCount())
                m_view.Columns(column).setFilterText(text);
        });
        m_filters.push_back(edit);
    }
    for (int i = 0; i < count; ++i)
        if (m_filters[i]->text() != m_view.Columns(i).FilterText())
            m_filters[i]->setText(m_view.Columns(i).FilterText());
    updateGeometry();
    updateGeometries();
    placeFilters();
    viewport()->update();
    if (auto* table = qobject_cast<QTableView*>(parentWidget()))
        table->updateGeometry();
}

void GridHeader::updateGeometries()
{
    QHeaderView::updateGeometries();
    placeFilters();
}

void GridHeader::placeFilters()
{
    const int top = bandHeight() + captionHeight();
    for (int i = 0; i < static_cast<int>(m_filters.size()); ++i) {
        QLineEdit* edit = m_filters[i];
        if (isSectionHidden(i)) {
            edit->hide();
            continue;
        }
        edit->setGeometry(sectionViewportPosition(i), top, sectionSize(i), filterHeight());
        edit->show();
    }
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QRect caption(rect.x(), rect.y() + bandHeight(), rect.width(), captionHeight());
    QHeaderView::paintSection(painter, caption, logicalIndex);
}

void GridHeader::paintEvent(QPaintEvent* event)
{
    QHeaderView::paintEvent(event);
    const int bh = bandHeight();
    if (bh == 0)
        return;
    QPainter painter(viewport());
    const int count = m_view.ColumnCount();
    for (int i = 0; i < count;) {
        if (isSectionHidden(i)) {
            ++i;
            continue;
        }
        const int band = m_view.Columns(i).BandIndex();
        int last = i;
        int j = i + 1;
        for (; j < count; ++j) {
            if (isSectionHidden(j))
                continue;
            if (m_view.Columns(j).BandIndex() != band)
                break;
            last = j;
        }
        const int x = sectionViewportPosition(i);
        const QRect rect(x, 0, sectionViewportPosition(last) + sectionSize(last) - x, bh);
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.section = i;
        opt.textAlignment = Qt::AlignCenter;
        opt.text = band >= 0 ? m_view.bandCaption(band) : QString();
        style()->drawControl(QStyle::CE_Header, &opt, &painter, this);
        i = j;
    }
}

void GridHeader::mousePressEvent(QMouseEvent* event)
{
    const int y = event->position().toPoint().y();
    m_pressInCaption = y >= bandHeight() && y < bandHeight() + captionHeight();
    if (m_pressInCaption)
        QHeaderView::mousePressEvent(event);
    else
        event->accept();
}

void GridHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressInCaption)
        QHeaderView::mouseReleaseEvent(event);
    else
        event->accept();
    m_pressInCaption = false;
}

// ============================================================================ GridFooter

GridFooter::GridFooter(GridView& view) : QWidget(&view), m_view(view) {}

QSize GridFooter::sizeHint() const { return {100, fontMetrics().height() + 8}; }

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    QTableView* table = m_view.tableView();
    QHeaderView* header = table->horizontalHeader();
    const int offset = table->geometry().x() + table->viewport()->geometry().x();
    for (int i = 0; i < m_view.ColumnCount(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        const QRect cell(offset + header->sectionViewportPosition(i), 0, header->sectionSize(i), height());
        painter.setPen(palette().mid().color());
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        const QString text = m_view.footerText(m_view.Columns(i));
        if (text.isEmpty())
            continue;
        painter.setPen(palette().text().color());
        painter.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    }
}

// ============================================================================ GridDelegate

GridDelegate::GridDelegate(GridView& view) : QStyledItemDelegate(&view), m_view(view) {}

GridColumn* GridDelegate::columnAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() >= m_view.ColumnCount() || m_view.isGroupRow(index.row()))
        return nullptr;
    return &m_view.Columns(index.column());
}

QWidget* GridDelegate::track(QWidget* editor) const
{
    m_openEditor = editor;
    return editor;
}

void GridDelegate::closeOpenEditor()
{
    if (QWidget* editor = m_openEditor) {
        m_openEditor = nullptr;
        emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
}

QRect GridDelegate::buttonRect(const QRect& cell)
{
    const int w = std::min(cell.width() / 2, std::max(18, cell.height()));
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    GridColumn* column = columnAt(index);
    if (!column || column->Kind() != GridColumnKind::ButtonEdit) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem textOption = option;
    textOption.rect.setRight(buttonRect(option.rect).left() - 1);
    QStyledItemDelegate::paint(painter, textOption, index);
    QStyleOptionButton button;
    button.rect = buttonRect(option.rect);
    button.text = column->ButtonCaption().isEmpty() ? QStringLiteral("…") : column->ButtonCaption();
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    const QWidget* widget = option.widget;
    (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_PushButton, &button, painter, widget);
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    GridColumn* column = columnAt(index);
    if (column && column->Kind() == GridColumnKind::ButtonEdit && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && buttonRect(option.rect).contains(mouse->position().toPoint())) {
            m_view.buttonPressed(index.row(), *column);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    GridColumn* column = columnAt(index);
    if (!column)
        return nullptr;
    const bool editable = m_view.canEdit(*column);
    const int row = index.row();
    auto changed = [this, row, column](const QString& text) {
        m_view.startEditing(row, *column);
        emit m_view.editValueChanged(column, text);
    };
    switch (column->Kind()) {
    case GridColumnKind::CheckBox: return nullptr;
    case GridColumnKind::LookupCombo: {
        if (!editable)
            return nullptr;
        auto* combo = new QComboBox(parent);
        for (const GridLookupItem& item : column->LookupItems())
            combo->addItem(item.text);
        connect(combo, &QComboBox::activated, combo, [combo, changed](int) { changed(combo->currentText()); });
        return track(combo);
    }
    case GridColumnKind::PopupMemo: {
        auto* memo = new QPlainTextEdit(parent);
        memo->setReadOnly(!editable);
        memo->setObjectName(QStringLiteral("gridPopupMemo"));
        if (editable)
            connect(memo, &QPlainTextEdit::textChanged, memo, [memo, changed] { changed(memo->toPlainText()); });
        return track(memo);
    }
    case GridColumnKind::ButtonEdit: {
        auto* box = new QWidget(parent);
        box->setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* edit = new QLineEdit(box);
        edit->setObjectName(QStringLiteral("gridButtonEditText"));
        edit->setReadOnly(!editable);
        edit->setFrame(false);
        auto* button = new QToolButton(box);
        button->setObjectName(QStringLiteral("gridButtonEditButton"));
        button->setText(column->ButtonCaption().isEmpty() ? QStringLiteral("…") : column->ButtonCaption());
        layout->addWidget(edit);
        layout->addWidget(button);
        box->setFocusProxy(edit);
        connect(edit, &QLineEdit::textEdited, edit, changed);
        connect(button, &QToolButton::clicked, box, [this, row, column] { m_view.buttonPressed(row, *column); });
        return track(box);
    }
    default: {
        if (!editable)
            return nullptr;
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        if (db::Field* f = m_view.model()->field(*column); f && f->Size() > 0 && f->DataType() == db::FieldType::String)
            edit->setMaxLength(f->Size());
        connect(edit, &QLineEdit::textEdited, edit, changed);
        return track(edit);
    }
    }
    (void)option;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    GridColumn* column = columnAt(index);
    if (!column)
        return;
    const QString text = index.data(Qt::EditRole).toString();
    editor->setProperty(initialTextProperty, text);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const QString shown = index.data(Qt::DisplayRole).toString();
        combo->setCurrentIndex(combo->findText(shown));
        editor->setProperty(initialTextProperty, shown);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        const QSignalBlocker block(memo);
        memo->setPlainText(text);
    } else if (auto* edit = editor->findChild<QLineEdit*>(QStringLiteral("gridButtonEditText"))) {
        edit->setText(text);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(text);
    }
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    GridColumn* column = columnAt(index);
    if (!column || !m_view.canEdit(*column))
        return;
    QString text;
    core::Variant value;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        text = combo->currentText();
        const int i = combo->currentIndex();
        if (i >= 0 && i < static_cast<int>(column->LookupItems().size()))
            value = column->LookupItems()[i].key;
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        text = memo->toPlainText();
        value = text;
    } else if (auto* edit = editor->findChild<QLineEdit*>(QStringLiteral("gridButtonEditText"))) {
        text = edit->text();
        value = text;
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        text = line->text();
        value = text;
    }
    if (text == editor->property(initialTextProperty).toString())
        return; // nothing typed: nothing to validate or write
    if (column->Kind() == GridColumnKind::Currency && !text.trimmed().isEmpty()) {
        const auto number = core::TryStrToFloat(text.trimmed().remove(QLatin1Char('.')));
        if (!number) {
            m_view.commitValue(index.row(), *column, core::Variant(), text); // validation sees Null
            return;
        }
        value = *number;
    } else if (column->Kind() == GridColumnKind::Currency) {
        value = core::Variant();
    } else if (column->Kind() == GridColumnKind::Date) {
        if (text.trimmed().isEmpty()) {
            value = core::Variant();
        } else if (const auto date = core::TryStrToDate(text.trimmed())) {
            value = *date;
        } else {
            m_view.commitValue(index.row(), *column, core::Variant(text), text);
            return;
        }
    }
    m_view.commitValue(index.row(), *column, value, text);
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    GridColumn* column = columnAt(index);
    if (column && column->Kind() == GridColumnKind::PopupMemo) {
        // Opens as a pop-up below the cell, the column's pop-up width wide.
        QRect r(option.rect.left(), option.rect.top(), column->PopupWidth(), 160);
        editor->setGeometry(r);
        editor->raise();
        return;
    }
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_view.m_nextCellOnEnter) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !qobject_cast<QPlainTextEdit*>(object)) {
            auto* editor = qobject_cast<QWidget*>(object);
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace ui
