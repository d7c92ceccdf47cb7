// The grid's footer: the summaries under their columns.
#include "platform/ui/GridFooter.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableView>

#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"

namespace ui {

// The widget is a child of the view and reads columns and summaries from it on every paint,
// keeping no copy. The fixed vertical policy holds it at the height `sizeHint` gives.
GridFooter::GridFooter(GridView& view) : QWidget(&view), m_view(view)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize GridFooter::sizeHint() const { return {100, fontMetrics().height() + 8}; }

QSize GridFooter::minimumSizeHint() const { return {0, sizeHint().height()}; }

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    QTableView* table = m_view.tableView();
    QHeaderView* header = table->horizontalHeader();
    // Header positions are relative to the table's viewport. Adding the table's x and the
    // viewport's x inside it turns them into footer positions, which holds as long as the footer
    // starts at the same left edge as the table's parent.
    const int offset = table->geometry().x() + table->viewport()->geometry().x();
    for (int i = 0; i < m_view.ColumnCount(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        const QRect cell(offset + header->sectionViewportPosition(i), 0, header->sectionSize(i), height());
        painter.setPen(palette().mid().color());
        // `drawRect` paints its right and bottom lines one pixel outside the rectangle, hence the
        // -1.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        const QString text = m_view.footerText(m_view.Columns(i));
        if (text.isEmpty())
            continue;
        painter.setPen(palette().text().color());
        painter.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    }
}

} // namespace ui
