// The grid's table: Enter to the next column, group rows that open and close, the context menu.
#include "platform/ui/GridTable.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/ui/GridFooter.h"
#include "platform/ui/GridView.h"

namespace ui {

// Handles the keys and mouse actions that concern the grid's cells and heading rows, and hands
// every other event to QTableView. Whether a row is a heading, and whether it is open, is asked of
// the view, which also does the opening and closing. Tab stays within the cells until the current
// cell is the edge found by atEdge, and then the focus leaves the table.
GridTable::GridTable(GridView& view) : QTableView(&view), m_view(view) {}

void GridTable::keyPressEvent(QKeyEvent* event)
{
    // With a cell editor open, Enter is left to the table's normal handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_view.m_nextCellOnEnter
        && state() != EditingState) {
        const QModelIndex current = currentIndex();
        if (current.isValid()) {
            int next = current.column();
            // Wraps within the same row and skips hidden columns: with 4 columns and column 1
            // hidden, 0 goes to 2 and 3 goes to 0. The step count ends the search even if every
            // column is hidden.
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

bool GridTable::focusNextPrevChild(bool next)
{
    // A grid that takes no typing has no cells to tab through; in one that does, the table's own
    // navigation wraps from the last cell to the first: either way Tab would never leave.
    if (!m_view.m_editing || (state() != EditingState && atEdge(next)))
        return QWidget::focusNextPrevChild(next);
    return QTableView::focusNextPrevChild(next);
}

bool GridTable::atEdge(bool next) const
{
    const QModelIndex current = currentIndex();
    // With no current cell there is nothing to step through, so it counts as an edge and Tab
    // leaves.
    if (!model() || model()->rowCount() == 0 || !current.isValid())
        return true;
    int first = -1, last = -1;
    for (int c = 0; c < model()->columnCount(); ++c)
        if (!isColumnHidden(c)) {
            if (first < 0)
                first = c;
            last = c;
        }
    return next ? current.row() == model()->rowCount() - 1 && current.column() == last
                : current.row() == 0 && current.column() == first;
}

void GridTable::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && m_view.isGroupRow(index.row()) && event->button() == Qt::LeftButton) {
        const int row = index.row();
        m_view.setGroupExpanded(row, !m_view.groupExpanded(row));
        // The press is not passed on, so toggling a heading does not make it the current row.
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void GridTable::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The first press of a double click has already toggled the group; swallowing the second keeps
    // that state.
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
    // The footer lies outside the scrolled viewport, so it must be repainted to stay under its
    // columns.
    if (dx != 0 && m_view.m_footer)
        m_view.m_footer->update();
}

} // namespace ui
