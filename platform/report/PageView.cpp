// The page view.
#include "platform/report/PageView.h"

#include <QPainter>
#include <QScrollBar>

namespace report {

// Shows one page of a document it owns, centred on nothing but a fixed border and moved by the
// scroll bars. The current page is 1-based and 0 means there is none; page changes go through
// setCurrentPage, which limits the number and emits the signals. Zoom, document and size changes
// recompute the scroll ranges from scale(), and painting uses the same scale, so the two must stay
// in step.
PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("PageView"));
    setFocusPolicy(Qt::StrongFocus);
}

void PageView::setDocument(Document document)
{
    m_document = std::move(document);
    // Page 0 makes setCurrentPage(1) see a change, so a new document with pages is announced even
    // if the old one also stood at page 1.
    m_page = 0;
    updateScrollBars();
    setCurrentPage(1);
    viewport()->update();
}

void PageView::setCurrentPage(int page)
{
    const int count = pageCount();
    // The limit lets nextPage and priorPage step blindly: page 4 of 3 becomes 3, page 0 becomes 1.
    page = count == 0 ? 0 : std::clamp(page, 1, count);
    const bool changed = page != m_page;
    m_page = page;
    viewport()->update();
    if (changed) {
        emit pageChanged(m_page);
        emit statusChanged(statusText());
    }
}

void PageView::setZoom(ZoomMode mode, int percent)
{
    m_zoom = mode;
    m_percent = std::max(1, percent);
    updateScrollBars();
    viewport()->update();
}

double PageView::scale() const
{
    const QSizeF page = m_document.pageSize();
    // The floor of 1 keeps the scale positive when the window is smaller than its borders.
    const double width = std::max(1, viewport()->width() - 2 * deadSpace);
    const double height = std::max(1, viewport()->height() - 2 * deadSpace);
    switch (m_zoom) {
    case ZoomMode::PageWidth: return width / page.width();
    case ZoomMode::WholePage: return std::min(width / page.width(), height / page.height());
    case ZoomMode::Percent: break;
    }
    // At 96 dpi, 150 percent gives 1.5 pixels per unit.
    return logicalDpiX() / 96.0 * m_percent / 100.0;
}

int PageView::zoomPercent() const { return qRound(scale() * 96.0 / logicalDpiX() * 100.0); }

void PageView::updateScrollBars()
{
    const QSizeF page = m_document.pageSize() * scale();
    // A page that fits gets the range 0 to 0; one 1000 pixels wide in a 600-pixel viewport gets 0
    // to 460, borders included.
    horizontalScrollBar()->setRange(0, std::max(0, int(page.width()) + 2 * deadSpace - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, int(page.height()) + 2 * deadSpace - viewport()->height()));
    horizontalScrollBar()->setSingleStep(scrollIncrement());
    verticalScrollBar()->setSingleStep(scrollIncrement());
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
}

void PageView::scrollVertically(int increments)
{
    verticalScrollBar()->setValue(verticalScrollBar()->value() + increments * scrollIncrement());
}

void PageView::scrollHorizontally(int increments)
{
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + increments * scrollIncrement());
}

// With an empty scroll range both atTop and atBottom are true.
bool PageView::atTop() const { return verticalScrollBar()->value() <= verticalScrollBar()->minimum(); }
bool PageView::atBottom() const { return verticalScrollBar()->value() >= verticalScrollBar()->maximum(); }
void PageView::scrollToTop() { verticalScrollBar()->setValue(verticalScrollBar()->minimum()); }
void PageView::scrollToBottom() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }

QString PageView::statusText() const { return QStringLiteral("Página %1 de %2").arg(m_page).arg(pageCount()); }

void PageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // In the two fitting modes the scale follows the viewport, so the ranges change with it.
    updateScrollBars();
}

void PageView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    if (m_page < 1)
        return;
    const double s = scale();
    const QSizeF size = m_document.pageSize() * s;
    // Unscrolled, the page starts 30 pixels in; scrolled by 50, it starts at -20.
    const QPointF origin(deadSpace - horizontalScrollBar()->value(), deadSpace - verticalScrollBar()->value());
    painter.fillRect(QRectF(origin, size), palette().color(QPalette::Base));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(origin);
    paintPage(painter, m_document, m_page - 1, s);
}

} // namespace report
