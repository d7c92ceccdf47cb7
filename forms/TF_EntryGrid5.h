#pragma once
// The browse form template of the list windows: a query shown in a grid of the descendant's
// choice and a tool bar to create, alter, delete, locate, filter, print and leave. The template
// enables the buttons from the user's rights and the record count, keeps the filter's criteria
// between runs, prints the grid as a listing and orders the list by a column title at the query
// markers. What the buttons do with a record is the descendant's.
#include <QPointer>

#include "forms/TF_Global_Form5.h"
#include "platform/db/DataSource.h"
#include "platform/db/MemDataset.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"

class QAction;
class QKeyEvent;
class QMenu;
class QToolButton;

namespace shell {
class LibraryContext;
}
namespace ui {
class DbGrid;
class FormTranslation;
class GridColumn;
class GridView;
} // namespace ui

namespace forms {

class TF_FiltroGlobal2;

class TF_EntryGrid5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    /// Queries run on "Data_Base" of the context's session; the texts follow the data module's
    /// translation dispatcher.
    explicit TF_EntryGrid5(shell::LibraryContext& context, QWidget* parent = nullptr);
    ~TF_EntryGrid5() override;

    // --- operations
    /// Enables the buttons and menu items from the rights and whether the list has a record; a
    /// button the tool bar does not show is left as it is.
    void Ativa_Desativa_Botoes();
    /// Orders the query of `Column`'s standard grid by the column, at the query markers.
    void CliqueTitulo(ui::GridColumn& Column);
    /// Orders the query of `View` by its focused column, in the direction the view sorts it
    /// (`Column` is not used).
    void CliqueTituloCxGrid(ui::GridView& View, ui::GridColumn* Column);
    /// Makes `destino` (reopened empty) a copy of the rows of `origem`, field by position.
    static void CopiaCriterios(db::Dataset& origem, db::Dataset& destino);

    // --- handlers bound by name; a descendant's override calls the template's first
    virtual void FormClose();
    /// Enter only, for keys that reach the form itself (key preview is off). `Key` arrives
    /// ignored; accepting it consumes it.
    virtual void FormKeyPress(QKeyEvent& Key);
    virtual void B_NovoClick() {}
    virtual void B_AlteraClick() {}
    virtual void B_ExcluiClick() {}
    /// Clears the focused control, so a pending edit is finished; the descendant then reloads.
    virtual void B_LocalizaClick();
    virtual void B_FiltroClick();
    virtual void B_PrintClick();
    virtual void B_SairClick();
    virtual void Novo1Click();
    virtual void Altera1Click();
    virtual void Exclui1Click();
    virtual void Filtro1Click();
    virtual void Imprime1Click();
    virtual void Sair1Click();
    virtual void MainTableAfterOpen(db::Dataset& DataSet);
    virtual void MainTableAfterPost(db::Dataset& DataSet);
    virtual void MainTableAfterDelete(db::Dataset& DataSet);

    // --- components
    // (The update objects come first: the tables they serve go before them.)
    /// The list's update statements, given by the descendant.
    db::UpdateSQL UPD_MainTable;
    db::UpdateSQL Upd_Criterio;
    /// The list; the descendant gives its text.
    db::Query MainTable;
    db::DataSource DS_MainTable;
    /// The criteria of the last confirmed filter, in memory only, from showing to closing.
    db::MemDataset Q_Criterio_Filtro2;
    ui::FormTranslation* siLang_F_EntryGrid5 = nullptr;

    QWidget* Template_Panel1 = nullptr;
    QAction* Template_Separator1 = nullptr;
    QToolButton* B_Novo = nullptr;
    QToolButton* B_Altera = nullptr;
    QToolButton* B_Exclui = nullptr;
    QAction* Template_Separator2 = nullptr;
    QToolButton* B_Localiza = nullptr;
    QToolButton* B_Pesquisa_Principal = nullptr;
    QToolButton* B_Filtro = nullptr;
    QToolButton* B_Print = nullptr;
    QAction* Template_Separator3 = nullptr;
    QToolButton* B_Sair = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Novo1 = nullptr;
    QAction* Altera1 = nullptr;
    QAction* Exclui1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Filtro1 = nullptr;
    QAction* Imprime1 = nullptr;
    QAction* N2 = nullptr;
    QAction* Sair1 = nullptr;

    // --- what to print, set by a descendant (the first set one counts)
    ui::DbGrid* Grid = nullptr;
    ui::GridView* cxGridTV = nullptr;
    ui::GridView* cxGridBandTV = nullptr;

protected:
    /// Opens the criteria table, reads the rights, opens the list and sets the buttons.
    void FormShow() override;
    /// Closes the list.
    void FormDestroy() override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    shell::LibraryContext& context() const { return m_context; }

private:
    shell::LibraryContext& m_context;
    /// The filter dialog while it is open.
    QPointer<TF_FiltroGlobal2> F_FiltroGlobal2;
    bool NO_Insert = false;
    bool NO_Update = false; // read, not used here
    bool NO_Delete = false;
};

} // namespace forms
