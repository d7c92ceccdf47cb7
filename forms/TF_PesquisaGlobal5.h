#pragma once
// The lookup dialog of the apportionment forms: wraps a caller's SELECT at the query markers,
// lets the user narrow it by a word search on any column and order it by a title, and returns one
// column of the chosen row, or Null.
#include "forms/TF_PesquisaBase.h"

namespace ui {
class DbGrid;
class GridColumn;
} // namespace ui

namespace forms {

class TF_PesquisaGlobal5 : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(shell::LibraryContext& context, QWidget* parent = nullptr);
    ~TF_PesquisaGlobal5() override;

    /// Shows the rows of `SQL` (a complete SELECT without closing semicolon) and returns column
    /// `ResultField` (1-based) of the row chosen with OK, Null when cancelled or when there is no
    /// row. `DefaultField` and `DefaultOperator` (1-based) preselect the search column and operator;
    /// `Style` shows or hides the search panel; `OrderField` names the initial order column.
    /// `Valores` binds `:name` parameters of `SQL` on every run of it. Throws the database's error
    /// when it refuses the statement (the dialog stays usable).
    core::Variant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                       const QString& OrderField, ValoresParametros Valores = {});

    // --- handlers bound by name
    /// Hides the ROWID columns of the grid.
    virtual void QueryAfterOpen();
    void B_LocalizaClick() override;
    void Word_SearchChange() override;
    /// Orders by the clicked column, ascending.
    virtual void DBGrid1TitleClick(ui::GridColumn* Column);
    /// Clicks B_OK.
    virtual void DBGrid1DblClick();

    ui::DbGrid* DBGrid1 = nullptr;

    /// The variant of the earlier form: its search button, operators and rules.
    struct Variante {
        QString botaoPesquisa = QStringLiteral("B_Localiza");
        QString legendaPesquisa = QStringLiteral("&Localizar");
        QStringList operadores;
        bool escolheUnico = true; ///< a search with exactly one row confirms it
        bool escondeRowid = true; ///< ROWID hidden in the grid and left out of the column list
        bool buscaSegueTexto = true; ///< the search button is enabled exactly when there is text
    };

protected:
    TF_PesquisaGlobal5(shell::LibraryContext& context, const Variante& variante, QWidget* parent);
    core::Variant executaPesquisa(const QStringList& linhas, const QString& SQL, int ResultField, int DefaultField,
                                  int DefaultOperator, pgStyle Style, ValoresParametros Valores);

    void FormShow() override;
    QWidget* grade() const override;

private:
    Variante m_variante;
};

/// The global F_PesquisaGlobal5 of the library context. Throws core::Error when it does not exist.
TF_PesquisaGlobal5& F_PesquisaGlobal5(shell::LibraryContext& context);

} // namespace forms
