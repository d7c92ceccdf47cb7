// The Enter rule shared by the template forms.
#include "forms/EnterKey.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>

#include "platform/ui/DbGrid.h"
#include "platform/ui/GridView.h"

namespace forms {

namespace {
// The focused control's grid: the control itself, or the grid whose cell editor it is.
template <typename Grid> Grid* enclosing(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* grid = qobject_cast<Grid*>(w))
            return grid;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

bool isMultiLineMemo(QWidget* widget)
{
    return qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QTextEdit*>(widget);
}

void nextColumn(ui::GridView& grid)
{
    QTableView* table = grid.tableView();
    const QAbstractItemModel* model = table->model();
    const QModelIndex current = table->currentIndex();
    if (!model || !current.isValid() || model->columnCount() == 0)
        return;
    int next = current.column();
    for (int step = 0; step < model->columnCount(); ++step) {
        next = (next + 1) % model->columnCount();
        if (!table->isColumnHidden(next))
            break;
    }
    // Same row: the record does not change.
    table->setCurrentIndex(model->index(current.row(), next));
}

// The next control in tab order, as Tab would.
void focusNext(QWidget* form, QWidget* focused)
{
    for (QWidget* w = focused->nextInFocusChain(); w && w != focused; w = w->nextInFocusChain()) {
        if (w->window() == form && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisible() && w->isEnabled()
            && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}
} // namespace

bool applyEnterRule(QWidget* form, const QKeyEvent& key, MemoEnter memo, KitGridEnter kitGrid)
{
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        return false;
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused->window() != form)
        return false;
    if (auto* grid = enclosing<ui::DbGrid>(focused)) {
        grid->selectNextColumn();
        // The grid sees the key too; a cell editor was closed by the move and sees nothing.
        return focused != grid->tableView();
    }
    if (kitGrid == KitGridEnter::NextColumn) {
        if (auto* grid = enclosing<ui::GridView>(focused)) {
            nextColumn(*grid);
            return false; // the grid sees the key too
        }
    }
    if (memo == MemoEnter::KeepsEnter && isMultiLineMemo(focused))
        return false;
    focusNext(form, focused);
    return true;
}

} // namespace forms
