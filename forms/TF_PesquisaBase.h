#pragma once
// What the lookup dialogs share: the white tool bar with OK, Cancel and the search button, the
// form's and the search box's pop-up menus with their keys, the search panel, the query on
// "Data_Base" and the modal run that ends with OK or Cancel.
#include <memory>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "forms/TF_Global_Form5.h"
#include "platform/core/Errors.h"
#include "platform/core/Variant.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"

class QAction;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;
class QHBoxLayout;

namespace ui {
class DbGrid;
}

#include "shell/LibraryContext.h"

namespace forms {

class KeyPreview;

/// The style of a lookup run.
enum class pgStyle {
    pgSingle = 0, ///< plain list
    pgWordSearch = 1, ///< list with the search panel
};
using enum pgStyle;

/// Values of `:name` parameters of a caller's statement, bound on every run of it.
using ValoresParametros = std::vector<std::pair<QString, core::Variant>>;

class TF_PesquisaBase : public TF_Global_Form5 {
    Q_OBJECT
public:
    ~TF_PesquisaBase() override;

    /// The comparison part of the search condition for `operador`: the value, trimmed, is bound
    /// to the dialog's own parameter on the next opening (see comparacaoPesquisa).
    QString Predicado(const QString& operador, const QString& valor);

    // --- handlers bound by name
    /// Ends the dialog with OK.
    virtual void B_OKClick();
    /// Ends the dialog with Cancel.
    virtual void B_CancelaClick();
    /// The word search.
    virtual void B_LocalizaClick() = 0;
    /// Enables the search button exactly when the search text is not empty.
    virtual void Word_SearchChange();
    void OK1Click();
    void Cancela1Click();
    void Pesquisar1Click();
    /// Searches, then moves the focus to the grid.
    void Localizar1Click();
    /// Close the dialog (no control uses them).
    void B_SairClick();
    void B_SairClick2();

    db::Query Query;
    db::DataSource DataSource1;

    QWidget* Panel1 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;

    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    /// The search button ("&Localizar"; TF_PesquisaGlobal2 names it B_Pesquisa "&Pesquisar").
    QToolButton* B_Localiza = nullptr;
    QToolButton* B_Tabela = nullptr;

    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* Localizar1 = nullptr;

    /// Kept for the older variants' callers.
    int ResultField = 0;
    bool WordSearch = false;
    QWidget* TableForm = nullptr;

protected:
    /// `searchName` and `searchCaption` name the search button.
    TF_PesquisaBase(shell::LibraryContext& context, const QString& searchName, const QString& searchCaption,
                    QWidget* parent);

    /// The grid, for the focus.
    virtual QWidget* grade() const = 0;
    /// The read-only standard data grid on `DataSource1` below the search panel, with bold titles.
    ui::DbGrid* criaGrade();
    /// The search panel's row, for the controls of a variant.
    QHBoxLayout* linhaPainel() const { return m_painel; }
    /// Adds the column list, the operator list (`operadores` in order) and the case choice.
    void criaPainelColunas(const QStringList& operadores);
    /// Fills the column list with `campos` and selects `campoPadrao` - 1, then the operator
    /// `operadorPadrao` - 1.
    void preencheColunas(const QStringList& campos, int campoPadrao, int operadorPadrao);
    /// The condition line "WHERE ..." of the search panel's inputs on the query's own parameter,
    /// after binding the search value. Throws core::Error when the column is not one of `campos`.
    QString linhaPesquisa(const QStringList& campos);
    /// Sets the caller's statement lines, picks the dialog's own parameter name and remembers the
    /// caller's parameter values.
    void defineConsulta(const QStringList& linhas, const QString& sqlChamador, ValoresParametros valores);
    /// (Re)opens the query with the caller's values and the search value bound.
    void abreConsulta();
    /// Shows or hides a tool-bar button.
    void mostraBotao(QToolButton* button, bool visible);
    /// Shows the dialog modally; true when it ended with OK.
    bool executa();

    shell::LibraryContext& context() const { return m_context; }

private:
    void teclaPrevia(QKeyEvent& key);

    shell::LibraryContext& m_context;
    std::unique_ptr<KeyPreview> m_keyPreview;
    QHBoxLayout* m_painel = nullptr;
    QString m_parametro;
    core::Variant m_valorPesquisa;
    bool m_temPesquisa = false;
    ValoresParametros m_valores;
};

/// The lookup dialog of the global `slot` of the library context, named `name` in the error
/// thrown when it does not exist.
template <typename Form> Form& dialogoGlobal(shell::LibraryContext& context, shell::GlobalForm slot, const char* name)
{
    auto* form = qobject_cast<Form*>(context.globalForm(slot).data());
    if (!form)
        throw core::Error(std::string("O diálogo de pesquisa ") + name + " não existe.");
    return *form;
}

} // namespace forms
