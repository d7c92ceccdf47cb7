#pragma once
// One column of a grid view: the field it shows, its caption, width, alignment and display
// format, its kind (check box, button edit, lookup combo, currency, date, pop-up memo), its band,
// its footer summary, sorting, grouping and filtering, and the validation of typed values.
#include <functional>
#include <utility>
#include <vector>

#include <QString>
#include <Qt>

#include "platform/core/Variant.h"

namespace ui {

class GridView;

/// What a column shows and which editor it opens.
enum class GridColumnKind {
    Text, ///< plain text (the field's edit mask applies to what is shown)
    CheckBox, ///< a check box storing CheckedValue / UncheckedValue (1 and 0 by default)
    ButtonEdit, ///< text with a button (an ellipsis, or a caption) that raises buttonClicked
    LookupCombo, ///< a drop-down over a fixed list of key and text; shows the text
    Currency, ///< an amount: shown by the display format (",0.00" when none), typed pt-BR
    Date, ///< a date: shown by the display format ("dd/mm/yyyy" when none)
    PopupMemo, ///< long text shown on one line, opened in a pop-up memo PopupWidth pixels wide
};

/// Footer summary of a column.
enum class GridSummaryKind { None, Sum, Count };

/// Sorting of a column by the user (a click on its title) or by code.
enum class GridSortOrder { None, Ascending, Descending };

/// A typed value on its way into the record. A validation handler may change `value`, or set
/// `error` (with an optional `errorText` shown to the user) to refuse it; throwing core::Abort
/// refuses it silently. A refused value never reaches the record and the focus stays on the cell.
struct GridValidation {
    core::Variant value;
    QString displayText; ///< the text as typed
    bool error = false;
    QString errorText;
};

/// One entry of a lookup combo's list.
struct GridLookupItem {
    core::Variant key;
    QString text;
};

/// Owned by its GridView; create through GridView::addColumn. Setters refresh the view.
class GridColumn {
public:
    GridColumn(GridView& view, QString name, QString fieldName);

    GridView& view() const { return *m_view; }
    /// The component name the forms refer to ("View_R4010CODIGO_NATUREZA_RENDIMENTO").
    const QString& Name() const { return m_name; }
    const QString& FieldName() const { return m_fieldName; }

    const QString& Caption() const { return m_caption; }
    GridColumn& setCaption(const QString& caption);
    int Width() const { return m_width; }
    GridColumn& setWidth(int pixels);
    /// Horizontal alignment; unset (0) aligns numbers and dates right and the rest left.
    Qt::Alignment Alignment() const { return m_alignment; }
    GridColumn& setAlignment(Qt::Alignment alignment);
    /// Display format of numbers and dates; empty uses the field's own.
    const QString& DisplayFormat() const { return m_displayFormat; }
    GridColumn& setDisplayFormat(const QString& format);
    bool Visible() const { return m_visible; }
    GridColumn& setVisible(bool visible);
    /// A read-only column never opens an editor for its text (a button column keeps its button).
    bool ReadOnly() const { return m_readOnly; }
    GridColumn& setReadOnly(bool readOnly);

    GridColumnKind Kind() const { return m_kind; }
    GridColumn& setKind(GridColumnKind kind);
    // check box
    const core::Variant& CheckedValue() const { return m_checked; }
    const core::Variant& UncheckedValue() const { return m_unchecked; }
    GridColumn& setCheckValues(core::Variant checked, core::Variant unchecked);
    // button edit
    /// Empty shows an ellipsis.
    const QString& ButtonCaption() const { return m_buttonCaption; }
    GridColumn& setButtonCaption(const QString& caption);
    // lookup combo
    const std::vector<GridLookupItem>& LookupItems() const { return m_lookup; }
    GridColumn& setLookupItems(std::vector<GridLookupItem> items);
    /// The text a lookup combo shows for `key` (empty when not in the list).
    QString lookupText(const core::Variant& key) const;
    // pop-up memo
    int PopupWidth() const { return m_popupWidth; }
    GridColumn& setPopupWidth(int pixels);

    /// Index of the band this column sits under (-1: none).
    int BandIndex() const { return m_band; }
    GridColumn& setBandIndex(int band);

    GridSummaryKind FooterKind() const { return m_footerKind; }
    /// Display format of the footer value, e.g. ",0.00" or "Total:,0".
    const QString& FooterFormat() const { return m_footerFormat; }
    GridColumn& setFooterSummary(GridSummaryKind kind, const QString& format = {});

    GridSortOrder SortOrder() const { return m_sortOrder; }
    /// Sorts the view by this column alone (None removes the sort).
    GridColumn& setSortOrder(GridSortOrder order);
    /// Position among the grouping columns (-1: not grouped). A grouped column is usually hidden.
    int GroupIndex() const { return m_groupIndex; }
    GridColumn& setGroupIndex(int index);
    /// Text of the filter row for this column: rows whose shown text contains it, ignoring case.
    const QString& FilterText() const { return m_filterText; }
    GridColumn& setFilterText(const QString& text);

    /// Run before a typed value is written into the record (see GridValidation).
    std::function<void(GridColumn&, GridValidation&)> OnValidate;
    /// Whether the cells of one record (0-based dataset position) may be edited; unset: all.
    std::function<bool(int record)> OnRecordEditable;

private:
    friend class GridView;
    void changed(bool layout);

    GridView* m_view;
    QString m_name, m_fieldName;
    QString m_caption;
    int m_width = 80;
    Qt::Alignment m_alignment;
    QString m_displayFormat;
    bool m_visible = true;
    bool m_readOnly = false;
    GridColumnKind m_kind = GridColumnKind::Text;
    core::Variant m_checked = 1, m_unchecked = 0;
    QString m_buttonCaption;
    std::vector<GridLookupItem> m_lookup;
    int m_popupWidth = 420;
    int m_band = -1;
    GridSummaryKind m_footerKind = GridSummaryKind::None;
    QString m_footerFormat;
    GridSortOrder m_sortOrder = GridSortOrder::None;
    int m_groupIndex = -1;
    QString m_filterText;
};

} // namespace ui
