#pragma once
// The lookup dialog on a query of the caller's own: its text holds the parameter WordSearch, which
// the search fills with the typed text and the chosen kind of match; a title orders by that
// column, a second click on it the other way round.
#include <vector>

#include "forms/TF_PesquisaBase.h"

namespace ui {
class DbGrid;
class Dialogs;
class GridColumn;
} // namespace ui

namespace forms {

class TF_PesquisaGlobal : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(shell::LibraryContext& context, QWidget* parent = nullptr);
    ~TF_PesquisaGlobal() override;

    /// Shows the rows of `Query`, whose text the caller has set, and returns column `ResultField`
    /// (1-based) of the row chosen with OK; Null when cancelled or when there is no row. With
    /// `WordSearch` set the search panel is shown. Every column of the chosen row stays
    /// available through GetResults until the next run.
    core::Variant Open();
    /// Column `index` (1-based) of the row chosen in the last run; Null when there is none.
    core::Variant GetResults(int index) const;

    // --- handlers bound by name
    /// Gives WordSearch the typed text, trimmed and in upper case, with % where the kind of
    /// match wants it, and opens the query again.
    void B_LocalizaClick() override;
    /// Every change of the text searches again while the dialog is shown.
    void Word_SearchChange() override;
    virtual void DBGrid1TitleClick(ui::GridColumn* Column);
    /// Clicks B_OK.
    virtual void DBGrid1DblClick();

    ui::DbGrid* DBGrid1 = nullptr;
    QRadioButton* RadioConteudo = nullptr;
    QRadioButton* RadioIniciado = nullptr;
    QRadioButton* RadioFinalizado = nullptr;

protected:
    void FormShow() override;
    QWidget* grade() const override;

private:
    std::vector<core::Variant> m_resultados;
};

/// Orders the query of `grid` by `column`: ascending, or descending when it was ascending by it.
/// The condition and the parameters stay. When the database refuses the new text the message
/// "Erro no filtro!" is shown and the old text runs again. A grid whose dataset is not a query is
/// left alone.
void OrdenaGrid(ui::Dialogs& dialogs, ui::DbGrid& grid, ui::GridColumn& column);

/// The global F_PesquisaGlobal of the library context. Throws core::Error when it does not exist.
TF_PesquisaGlobal& F_PesquisaGlobal(shell::LibraryContext& context);

} // namespace forms
