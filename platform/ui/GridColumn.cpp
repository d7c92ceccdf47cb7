// A grid column's settings; every change refreshes its view.
#include "platform/ui/GridColumn.h"

#include "platform/ui/GridView.h"

namespace ui {

// Holds one grid column's settings and tells the view when they change. A setter stores its value,
// reports through changed and returns the column, so calls can be chained. Sorting, grouping and
// filtering report a layout change; the other reporting setters pass false. The caption starts as
// a copy of the field name, which works because m_fieldName is declared, and so initialized,
// before m_caption. The view pointer is not owned and must stay valid as long as setters are
// called.
GridColumn::GridColumn(GridView& view, QString name, QString fieldName)
    : m_view(&view), m_name(std::move(name)), m_fieldName(std::move(fieldName)), m_caption(m_fieldName)
{
}

void GridColumn::changed(bool layout) { m_view->columnChanged(*this, layout); }

GridColumn& GridColumn::setCaption(const QString& caption)
{
    m_caption = caption;
    changed(false);
    return *this;
}
GridColumn& GridColumn::setWidth(int pixels)
{
    // Anything narrower is raised to 8 pixels, zero and negative widths included.
    m_width = std::max(8, pixels);
    changed(false);
    return *this;
}
GridColumn& GridColumn::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    changed(false);
    return *this;
}
GridColumn& GridColumn::setDisplayFormat(const QString& format)
{
    m_displayFormat = format;
    changed(false);
    return *this;
}
GridColumn& GridColumn::setVisible(bool visible)
{
    m_visible = visible;
    changed(false);
    return *this;
}
GridColumn& GridColumn::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    changed(false);
    return *this;
}
GridColumn& GridColumn::setKind(GridColumnKind kind)
{
    m_kind = kind;
    changed(false);
    return *this;
}

GridColumn& GridColumn::setCheckValues(core::Variant checked, core::Variant unchecked)
{
    m_checked = std::move(checked);
    m_unchecked = std::move(unchecked);
    changed(false);
    return *this;
}

GridColumn& GridColumn::setButtonCaption(const QString& caption)
{
    m_buttonCaption = caption;
    changed(false);
    return *this;
}

GridColumn& GridColumn::setLookupItems(std::vector<GridLookupItem> items)
{
    m_lookup = std::move(items);
    changed(false);
    return *this;
}

QString GridColumn::lookupText(const core::Variant& key) const
{
    // The first match wins. Comparing as text lets a number 1 find a key held as "1"; a null key
    // is kept out of that comparison and matches by equality alone.
    for (const GridLookupItem& item : m_lookup)
        if (item.key == key || (!key.isNull() && item.key.toString() == key.toString()))
            return item.text;
    return {};
}

GridColumn& GridColumn::setPopupWidth(int pixels)
{
    // No refresh is needed: the delegate reads this width when it places the pop-up memo.
    m_popupWidth = pixels;
    return *this;
}
GridColumn& GridColumn::setBandIndex(int band)
{
    m_band = band;
    changed(false);
    return *this;
}

GridColumn& GridColumn::setFooterSummary(GridSummaryKind kind, const QString& format)
{
    m_footerKind = kind;
    m_footerFormat = format;
    changed(false);
    return *this;
}

GridColumn& GridColumn::setSortOrder(GridSortOrder order)
{
    // Clears the other columns' fields directly, so the view hears of one change, after a single
    // sorted column is left.
    if (order != GridSortOrder::None)
        for (const auto& other : m_view->columns())
            if (other.get() != this)
                other->m_sortOrder = GridSortOrder::None;
    m_sortOrder = order;
    changed(true);
    return *this;
}

GridColumn& GridColumn::setGroupIndex(int index)
{
    m_groupIndex = index;
    changed(true);
    return *this;
}

GridColumn& GridColumn::setFilterText(const QString& text)
{
    if (text == m_filterText)
        return *this;
    m_filterText = text;
    changed(true);
    return *this;
}

} // namespace ui
