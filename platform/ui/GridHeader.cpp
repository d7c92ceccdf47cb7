// The grid's header: column titles with the band captions above them and the filter row below.
#include "platform/ui/GridHeader.h"

#include <algorithm>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>

#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"

namespace ui {

GridHeader::GridHeader(GridView& view, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), m_view(view)
{
    setSectionsClickable(true);
    setSectionsMovable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A resize shifts every column to its right, so the editors are placed again. The whole
    // viewport is repainted because one band caption may span several sections.
    connect(this, &QHeaderView::sectionResized, this, [this] {
        placeFilters();
        viewport()->update();
    });
    connect(this, &QHeaderView::sectionCountChanged, this, [this] { refresh(); });
}

// Returns 0 when bands are off or there are none, so the captions and filter cells, which are
// placed below this height, move up to the top.
int GridHeader::bandHeight() const
{
    return m_view.BandHeadersVisible() && m_view.BandCount() > 0 ? fontMetrics().height() + 8 : 0;
}

// Asks the base class by name: the overridden `sizeHint` calls this method, so an unqualified call
// would recurse without end.
int GridHeader::captionHeight() const { return QHeaderView::sizeHint().height(); }

int GridHeader::filterHeight() const
{
    if (!m_view.FilterRowVisible())
        return 0;
    // Measured once from a temporary line edit and kept; 0 means not measured yet.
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

// Brings the filter editors in line with the view: one per column, or none while the filter row is
// hidden. Existing editors are kept, with their focus, and only the tail is removed or added,
// because each editor's handler has captured its column number and that must stay equal to its
// position in `m_filters`.
void GridHeader::refresh()
{
    const int count = m_view.FilterRowVisible() ? m_view.ColumnCount() : 0;
    while (static_cast<int>(m_filters.size()) > count) {
        delete m_filters.back();
        m_filters.pop_back();
    }
    if (m_editedFilter >= count)
        m_editedFilter = -1;
    while (static_cast<int>(m_filters.size()) < count) {
        const int column = static_cast<int>(m_filters.size());
        auto* edit = new QLineEdit(viewport());
        edit->setObjectName(QStringLiteral("filterRow_%1").arg(column));
        edit->installEventFilter(this);
        // `textEdited` fires only for the user's typing, so the `setText` calls in this class do
        // not come back here. When the view refuses the text, the cell goes back to the column's
        // current filter.
        connect(edit, &QLineEdit::textEdited, this, [this, column, edit](const QString& text) {
            if (column < m_view.ColumnCount() && !m_view.typeFilterText(m_view.Columns(column), text))
                edit->setText(m_view.Columns(column).FilterText());
        });
        m_filters.push_back(edit);
    }
    // Only differing texts are set, since `setText` moves the cursor to the end and would disturb
    // someone typing in the middle of a filter.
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

// Looks at both the column's filter and the text in the cell, since either may differ from the
// starting text. `refresh` resets `m_editedFilter` when its editor goes, so a match also means
// that `m_filters[column]` exists.
bool GridHeader::filterEdited(int column) const
{
    return column == m_editedFilter && column < m_view.ColumnCount()
        && (m_view.Columns(column).FilterText() != m_filterBefore || m_filters[column]->text() != m_filterBefore);
}

// Esc in a filter cell cancels what was typed there since its edit began, as Esc in a cell editor
// cancels the edit: the cell and the rows are filtered as before. With nothing typed, Esc is left
// to the window (its exit).
bool GridHeader::eventFilter(QObject* watched, QEvent* event)
{
    const auto found = std::find(m_filters.begin(), m_filters.end(), watched);
    if (found == m_filters.end())
        return QHeaderView::eventFilter(watched, event);
    const int column = static_cast<int>(found - m_filters.begin());
    switch (event->type()) {
    case QEvent::FocusIn:
        // Coming back from another window or a pop-up finds the same column still marked, and the
        // starting text is kept. With "ab" at the start, typing "abc", switching windows and
        // returning, Esc still restores "ab".
        if (m_editedFilter != column) {
            m_editedFilter = column;
            m_filterBefore = column < m_view.ColumnCount() ? m_view.Columns(column).FilterText() : QString();
        }
        break;
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (m_editedFilter == column && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            m_editedFilter = -1;
        break;
    }
    case QEvent::ShortcutOverride: // claimed before the window's Esc shortcut sees it
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier || !filterEdited(column))
            break;
        key->accept();
        // Accepting the `ShortcutOverride` makes Qt deliver Esc as an ordinary `KeyPress`, and
        // only that second event restores the filter. Afterwards `filterEdited` is false, so a
        // further Esc passes on to the window.
        if (event->type() == QEvent::KeyPress) {
            m_view.Columns(column).setFilterText(m_filterBefore);
            m_filters[column]->setText(m_filterBefore);
        }
        return true;
    }
    default: break;
    }
    return QHeaderView::eventFilter(watched, event);
}

// The editors are children of the viewport, so section positions can be used as they are. Hidden
// columns need an explicit `hide`, or their editor would stay where it last was.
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
    // The base class fills whatever rectangle it gets, so it is given the caption strip alone,
    // leaving the band and filter strips free.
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
        // One cell is drawn per run of neighbouring visible columns with the same band; hidden
        // columns do not break a run. For bands 0, 1 (hidden), 0, 1 the first cell spans columns 0
        // to 2 and the second covers column 3. This counts on logical and visual order being the
        // same, which the constructor ensures by making sections immovable.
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

// Only presses on the caption strip reach the base class, which handles clicks and resizing; the
// band and filter strips swallow theirs.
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
    // Where the press began decides, not where the release falls: a column resize that started on
    // a caption must be finished by the base class even if the mouse has left the strip.
    if (m_pressInCaption)
        QHeaderView::mouseReleaseEvent(event);
    else
        event->accept();
    m_pressInCaption = false;
}

} // namespace ui
