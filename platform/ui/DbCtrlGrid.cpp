// The control grid.
#include "platform/ui/DbCtrlGrid.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariant>

#include "platform/db/DataSource.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/ui/Guard.h"

namespace ui {

// The notifications overridden here all lead to sync(), which works from the dataset's present
// state, so none has to pass on what changed.
class DbCtrlGrid::Link : public db::DataLink {
public:
    explicit Link(DbCtrlGrid& grid) : m_grid(grid) {}
    void activeChanged() override { m_grid.sync(); }
    void stateChanged() override { m_grid.sync(); }
    void dataSetChanged() override { m_grid.sync(); }
    void dataSetScrolled() override { m_grid.sync(); }
    void recordChanged(db::Field*) override { m_grid.sync(); }

private:
    DbCtrlGrid& m_grid;
};

// One panel: paints its record where the editors stand, and takes clicks.
class DbCtrlGrid::Panel : public QWidget {
public:
    Panel(DbCtrlGrid& grid, int index) : QWidget(grid.m_area), m_grid(grid), m_index(index)
    {
        setObjectName(QStringLiteral("Panel") + QString::number(index));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(0, height() - 1, width(), height() - 1);
        const int record = m_grid.recordOf(m_index);
        db::Dataset* ds = m_grid.dataSet();
        if (record < 0 || !ds || m_index == m_grid.PanelIndex())
            return;
        // The edit panel's direct children serve as the template: their geometry is reused
        // unchanged because layoutPanels() gives the edit panel the same left edge, top and width
        // as the panel it covers.
        for (QObject* child : m_grid.m_editPanel->children()) {
            auto* control = qobject_cast<QWidget*>(child);
            if (!control || control->isHidden())
                continue;
            const QRect box = control->geometry();
            if (auto* label = qobject_cast<QLabel*>(control)) {
                painter.setPen(palette().color(QPalette::WindowText));
                painter.drawText(box, static_cast<int>(label->alignment()), label->text().remove(u'&'));
                continue;
            }
            const QString fieldName = control->property("DataField").toString();
            db::Field* field = fieldName.isEmpty() ? nullptr : ds->FindField(fieldName);
            if (!field)
                continue;
            painter.fillRect(box, palette().color(QPalette::Base));
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawRect(box.adjusted(0, 0, -1, -1));
            painter.setPen(palette().color(QPalette::Text));
            // This record is not the current one, so its value is fetched by record and field
            // index instead of through the field.
            const QString text = ds->recordValue(record, field->Index()).toString(ds->formatSettings());
            painter.drawText(box.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter, text.trimmed());
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_grid.panelClicked(m_index, event->position().toPoint());
        QWidget::mousePressEvent(event);
    }

private:
    DbCtrlGrid& m_grid;
    int m_index;
};

DbCtrlGrid::DbCtrlGrid(QWidget* parent)
    : QWidget(parent), m_link(std::make_unique<Link>(*this)), m_area(new QWidget(this)),
      m_scrollBar(new QScrollBar(Qt::Vertical, this)), m_editPanel(new QWidget(m_area))
{
    m_area->setObjectName(QStringLiteral("PanelArea"));
    m_editPanel->setObjectName(QStringLiteral("EditPanel"));
    m_editPanel->setAutoFillBackground(true);
    QPalette selected = m_editPanel->palette();
    selected.setColor(QPalette::Window, selected.color(QPalette::AlternateBase));
    m_editPanel->setPalette(selected);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_area, 1);
    layout->addWidget(m_scrollBar);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int top) { guarded(this, [&] { scrolledTo(top); }); });
    // Comes last because it creates the panels, raises the edit panel and runs sync(), which need
    // the widgets made above.
    setRowCount(3);
}

DbCtrlGrid::~DbCtrlGrid() = default;

void DbCtrlGrid::setDataSource(db::DataSource* source)
{
    m_link->setDataSource(source);
    sync();
}

db::DataSource* DbCtrlGrid::DataSource() const { return m_link->dataSource(); }

db::Dataset* DbCtrlGrid::dataSet() const { return m_link->active() ? m_link->dataSet() : nullptr; }

void DbCtrlGrid::setRowCount(int count)
{
    count = std::max(1, count);
    while (RowCount() > count) {
        delete m_panels.back();
        m_panels.pop_back();
    }
    while (RowCount() < count)
        m_panels.push_back(new Panel(*this, RowCount()));
    // New panels are stacked above their older siblings, so the edit panel must be raised again to
    // cover its panel and receive the clicks.
    m_editPanel->raise();
    // The 2 covers the layout's one-pixel margins at top and bottom: 3 panels of 36 need 110.
    setMinimumHeight(count * m_panelHeight + 2);
    sync();
}

void DbCtrlGrid::setPanelHeight(int height)
{
    m_panelHeight = std::max(1, height);
    setMinimumHeight(RowCount() * m_panelHeight + 2);
    layoutPanels();
}

QWidget* DbCtrlGrid::panel(int index) const
{
    return index >= 0 && index < RowCount() ? m_panels[static_cast<std::size_t>(index)] : nullptr;
}

int DbCtrlGrid::PanelIndex() const
{
    db::Dataset* ds = dataSet();
    if (!ds || ds->IsEmpty())
        return -1;
    // RecNo counts from 1 and m_top from 0: RecNo 5 with m_top 3 gives panel 1. A current record
    // scrolled out of view gives -1.
    const int index = ds->RecNo() - 1 - m_top;
    return index >= 0 && index < RowCount() ? index : -1;
}

int DbCtrlGrid::recordOf(int index) const
{
    db::Dataset* ds = dataSet();
    const int record = m_top + index;
    return ds && index >= 0 && index < RowCount() && record < ds->RecordCount() ? record : -1;
}

void DbCtrlGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPanels();
}

void DbCtrlGrid::sync()
{
    // Notifications arriving while a sync runs are ignored; the one in progress goes on to lay out
    // the panels.
    if (m_syncing)
        return;
    m_syncing = true;
    db::Dataset* ds = dataSet();
    const int count = ds ? ds->RecordCount() : 0;
    const int current = ds && !ds->IsEmpty() ? ds->RecNo() - 1 : -1;
    // The current record stays in view.
    if (current >= 0 && current < m_top)
        m_top = current;
    // With 3 panels, m_top 0 and current record 5, m_top becomes 3 and the last panel holds the
    // record.
    if (current >= m_top + RowCount())
        m_top = current - RowCount() + 1;
    // When records disappear the window is pulled back so no panel stays needlessly empty: 4
    // records on 3 panels allow m_top 1 at most.
    m_top = std::clamp(m_top, 0, std::max(0, count - RowCount()));
    {
        // A valueChanged caused by setRange() or setValue() is not a user's scroll, so it must not
        // reach scrolledTo().
        const QSignalBlocker quiet(m_scrollBar);
        m_scrollBar->setRange(0, std::max(0, count - RowCount()));
        m_scrollBar->setPageStep(RowCount());
        m_scrollBar->setValue(m_top);
    }
    m_syncing = false;
    layoutPanels();
}

void DbCtrlGrid::layoutPanels()
{
    const int width = m_area->width();
    for (int i = 0; i < RowCount(); ++i) {
        m_panels[static_cast<std::size_t>(i)]->setGeometry(0, i * m_panelHeight, width, m_panelHeight);
        // The geometry may be unchanged when only m_top or the data moved, so a repaint is asked
        // for explicitly.
        m_panels[static_cast<std::size_t>(i)]->update();
    }
    const int active = PanelIndex();
    m_editPanel->setVisible(active >= 0);
    // One pixel lower than the panel's full height, so the separator line drawn by the panel
    // beneath stays visible.
    if (active >= 0)
        m_editPanel->setGeometry(0, active * m_panelHeight, width, m_panelHeight - 1);
}

void DbCtrlGrid::panelClicked(int index, const QPoint& pos)
{
    db::Dataset* ds = dataSet();
    const int record = recordOf(index);
    if (!ds || record < 0 || index == PanelIndex())
        return;
    guarded(this, [&] { ds->setRecNo(record + 1); });
    if (PanelIndex() != index)
        return; // the move was refused (a failed post)
    // pos was measured in the clicked panel; with the edit panel placed at that panel's origin,
    // the same point finds the editor standing under the click.
    if (QWidget* control = m_editPanel->childAt(pos))
        if (control->focusPolicy() != Qt::NoFocus && control->isEnabled())
            control->setFocus(Qt::MouseFocusReason);
}

void DbCtrlGrid::scrolledTo(int top)
{
    db::Dataset* ds = dataSet();
    if (m_syncing || !ds || ds->IsEmpty())
        return;
    // Set before the record moves, so that a sync() caused by the move finds the target already in
    // view and keeps this position.
    m_top = top;
    // The editors stay on a shown record.
    const int current = ds->RecNo() - 1;
    // Scrolling to 4 with 3 panels shows records 4 to 6: current record 1 moves to 4, while
    // current record 5 stays and only the panels are laid out again.
    const int target = std::clamp(current, m_top, m_top + RowCount() - 1);
    if (target != current)
        ds->setRecNo(target + 1);
    else
        layoutPanels();
}

} // namespace ui
