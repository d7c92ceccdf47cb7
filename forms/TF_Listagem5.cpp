// The grid listing.
#include "forms/TF_Listagem5.h"

#include "platform/db/Dataset.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"

namespace forms {

namespace {

// Gives Unknown when there is no dataset, when it is closed, or when it has no field of that name,
// so the alignment choice never follows a null field.
db::FieldType fieldType(db::Dataset* ds, const ui::GridColumn& column)
{
    db::Field* f = ds && ds->Active() ? ds->FindField(column.FieldName()) : nullptr;
    return f ? f->DataType() : db::FieldType::Unknown;
}

} // namespace

TF_Listagem5::TF_Listagem5(shell::LibraryContext& context) : TF_Relatorio_Default5(context)
{
    ColumnHeaderBand1 = &QuickRep.addBand(report::BandKind::ColumnHeader, QStringLiteral("ColumnHeaderBand1"));
    ColumnHeaderBand1->Height = 18;
    ColumnHeaderBand1->Color = QColor(192, 192, 192);
    DetailBand1 = &QuickRep.addBand(report::BandKind::Detail, QStringLiteral("DetailBand1"));
    DetailBand1->Height = 15;
    DetailBand1->Color = Qt::white;
}

// Walks the columns in grid order and skips hidden ones. The result of AdicionaColuna is ignored
// on purpose of the loop: after a column that does not fit, a narrower one further on may still be
// placed. Without a dataset the bands stay empty.
void TF_Listagem5::CriaRelatorio(ui::DbGrid& grid)
{
    QuickRep.DataSet = grid.dataSet();
    if (!QuickRep.DataSet)
        return;
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        const ui::GridColumn& column = grid.Columns(i);
        if (column.Visible())
            AdicionaColuna(column,
                           db::isNumericType(fieldType(QuickRep.DataSet, column)) ? Qt::AlignRight : Qt::AlignLeft);
    }
}

void TF_Listagem5::CriaRelatorio(ui::GridView& view)
{
    QuickRep.DataSet = view.dataSet();
    if (!QuickRep.DataSet)
        return;
    for (const auto& column : view.columns()) {
        if (!column->Visible())
            continue;
        const db::FieldType t = fieldType(QuickRep.DataSet, *column);
        // The kit's views right-align texts and date-times too.
        const bool right = db::isNumericType(t) || t == db::FieldType::String || t == db::FieldType::DateTime;
        AdicionaColuna(*column, right ? Qt::AlignRight : Qt::AlignLeft);
    }
}

bool TF_Listagem5::AdicionaColuna(const ui::GridColumn& column, Qt::Alignment alignment)
{
    // Read before the new label joins the band. The first column starts at 1; if it is 100 wide,
    // the edge is at 101 and the next one starts at 111.
    const double left = ColumnHeaderBand1->elements().empty() ? 1 : ColumnHeaderBand1->rightmostEdge() + 10;
    report::Element& label =
        ColumnHeaderBand1->add(report::ElementKind::Label, QStringLiteral("QRLabel_") + column.Name());
    label.AutoSize = false;
    label.Caption = column.Caption();
    label.Left = left;
    label.Top = 3;
    label.Width = column.Width();
    label.Font.setBold(true);
    label.Alignment = alignment;
    label.Transparent = true;

    report::Element& text =
        DetailBand1->add(report::ElementKind::DataText, QStringLiteral("QRDBText_") + column.Name());
    text.DataField = column.FieldName();
    text.Left = label.Left;
    text.Top = 1;
    text.Width = label.Width;
    text.Alignment = alignment;
    const ui::GridView* view = &column.view();
    // Captures the view's address and a reference to the grid's own column, not copies, so both
    // must outlive the report's last use of this function.
    text.TextOf = [view, &column](int record) { return view->model()->displayText(record, column); };

    // Turns the page at most once, since the test asks for Portrait; the footer elements are
    // therefore shifted a single time however many columns follow.
    if (text.Right() > DetailBand1->Width() && QuickRep.PageOrientation == report::Orientation::Portrait) {
        QuickRep.PageOrientation = report::Orientation::Landscape;
        for (report::Element* e : {QRLabel2, QRSysData1, QRLabel3, QRSysData2})
            e->Left += deslocamentoPaisagem;
    }
    // Measured again because the page may just have turned. A column still too wide loses both its
    // caption and its value, so the bands stay paired, and the page keeps its orientation. Neither
    // reference is used after the removal.
    if (text.Right() > DetailBand1->Width()) {
        ColumnHeaderBand1->remove(&label);
        DetailBand1->remove(&text);
        return false;
    }
    return true;
}

} // namespace forms
