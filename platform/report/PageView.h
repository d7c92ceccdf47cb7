#pragma once
// The page view of the previews: one page of a document at a time, zoomed to the page width,
// the whole page or a percentage, with paging and scrolling by increments.
#include <QAbstractScrollArea>

#include "platform/report/Document.h"

namespace report {

enum class ZoomMode { PageWidth, WholePage, Percent };

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);

    /// Shows `document` (kept by the view) from its first page.
    void setDocument(Document document);
    const Document& document() const { return m_document; }
    int pageCount() const { return m_document.pageCount(); }
    /// 1-based; 0 without pages.
    int currentPage() const { return m_page; }
    /// A number outside 1 to the page count goes to the first or the last page.
    void setCurrentPage(int page);
    void firstPage() { setCurrentPage(1); }
    void priorPage() { setCurrentPage(m_page - 1); }
    void nextPage() { setCurrentPage(m_page + 1); }
    void lastPage() { setCurrentPage(pageCount()); }

    void setZoom(ZoomMode mode, int percent = 100);
    ZoomMode zoomMode() const { return m_zoom; }
    /// The zoom as a percentage of the printed size.
    int zoomPercent() const;
    /// Device pixels per unit at the current zoom.
    double scale() const;

    /// Pixels of one scroll increment.
    int scrollIncrement() const { return 16; }
    void scrollVertically(int increments);
    void scrollHorizontally(int increments);
    bool atTop() const;
    bool atBottom() const;
    void scrollToTop();
    void scrollToBottom();

    /// "Página <n> de <count>".
    QString statusText() const;

    /// Pixels around the page.
    static constexpr int deadSpace = 30;

signals:
    void pageChanged(int page);
    void statusChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateScrollBars();
    Document m_document;
    int m_page = 0;
    ZoomMode m_zoom = ZoomMode::PageWidth;
    int m_percent = 100;
};

} // namespace report
