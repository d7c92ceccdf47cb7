#pragma once
// The listing of a grid: one column per grid column, its caption over its values as the grid
// shows them, turning the page to landscape when the columns need it.
#include "forms/TF_Relatorio_Default5.h"

namespace ui {
class DbGrid;
class GridColumn;
class GridView;
} // namespace ui

namespace forms {

class TF_Listagem5 : public TF_Relatorio_Default5 {
public:
    explicit TF_Listagem5(shell::LibraryContext& context);

    report::Band* ColumnHeaderBand1 = nullptr;
    report::Band* DetailBand1 = nullptr;

    /// From the standard data grid: numbers right-aligned.
    void CriaRelatorio(ui::DbGrid& grid);
    /// From a grid view (table or banded): numbers, texts and date-times right-aligned.
    void CriaRelatorio(ui::GridView& view);

    /// Adds one column; false when it does not fit even in landscape (left out).
    bool AdicionaColuna(const ui::GridColumn& column, Qt::Alignment alignment);

    /// What the footer moves to the right when the page turns (87 mm).
    static constexpr double deslocamentoPaisagem = 328;
};

} // namespace forms
