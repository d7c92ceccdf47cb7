#pragma once
// The lookup dialog that picks one row or several: the caller describes the run in
// parametrosPesquisa; a check column on SEL marks the rows of a multiple selection, and an
// active-flag column filters active and inactive rows and colours the inactive ones red.
#include <QStringList>

#include "forms/TF_PesquisaBase.h"

class QCheckBox;
class QPushButton;

namespace ui {
class GridColumn;
class GridView;
} // namespace ui

namespace forms {

/// How TF_PesquisaGlobal5Report runs next.
struct TParametrosPesquisa {
    QString Sql; ///< a complete SELECT without closing semicolon
    core::Variant ResultField; ///< position of the result column (see TF_PesquisaGlobal5Report::Open)
    core::Variant DefaultField; ///< 1-based position of the preselected search column
    core::Variant DefaultOperator; ///< 1-based position of the preselected operator
    QString nomeCampoAtivo; ///< the active-flag column (1 active, 0 inactive); empty for none
    pgStyle Style = pgWordSearch; ///< not consulted: the search panel is always shown
    bool utilizaMultiplasSelecao = false;
};

class TF_PesquisaGlobal5Report : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(shell::LibraryContext& context, QWidget* parent = nullptr);
    ~TF_PesquisaGlobal5Report() override;

    /// Runs the lookup described by parametrosPesquisa and returns the text of the result column
    /// of the chosen rows: the current row in single mode (column ResultField - 1); in multiple
    /// mode (column ResultField counted from 0, so that SEL may come first) the only row of a
    /// one-row result, else every row whose SEL is 1. Empty when cancelled. parametrosPesquisa is
    /// reset afterwards, also when an error (the database's, or an active column that is not a
    /// field of the result) reaches the caller.
    QStringList Open();

    /// The description of the next run.
    TParametrosPesquisa parametrosPesquisa;

    // --- handlers bound by name
    /// The word search with the active filter.
    void B_LocalizaClick() override;
    /// Sets SEL to 1, to 0, or inverts it on every row in the grid's order; the current row stays.
    virtual void b_SelecionarTodosClick();
    virtual void b_DesmarcarTodosClick();
    virtual void b_InverterSelecaoClick();
    /// Multiple selection: marks the current row first. Then confirms.
    virtual void GridView1DblClick(ui::GridColumn* Column);

    ui::GridView* GridView1 = nullptr;
    QWidget* pnlAtivos = nullptr;
    QCheckBox* cbAtivos = nullptr;
    QCheckBox* cbInativos = nullptr;
    QWidget* pnlSelecao = nullptr;
    QPushButton* b_SelecionarTodos = nullptr;
    QPushButton* b_DesmarcarTodos = nullptr;
    QPushButton* b_InverterSelecao = nullptr;

    /// The text colour of the rows whose active flag is not 1, and the selected row's colours.
    static QColor corInativo();
    static QColor corSelecao();

protected:
    void FormShow() override;
    QWidget* grade() const override;

private:
    void resetaParametros();
    void montaColunas();
    void ajustaLarguras();
    void marcaTodos(int modo);
    QStringList resultado();

    QString m_sql; // the caller's statement of this run
    QStringList m_linhas; // the wrapped statement, before any condition
    QStringList m_campos; // the fields offered for the search
    QString m_ativo; // the active-flag column of this run
    bool m_multipla = false;
};

/// The global F_PesquisaGlobal5Report of the library context. Throws core::Error when it does not
/// exist.
TF_PesquisaGlobal5Report& F_PesquisaGlobal5Report(shell::LibraryContext& context);

} // namespace forms
