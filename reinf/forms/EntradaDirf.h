#pragma once
// What the R-4040 and R-4080 entry dialogs share: the detail form's row they edit, the exit
// checks of the company and the nature of income, the lookups and the F3 key. Qt cannot keep the
// focus in an editor whose check refused, so a refused check keeps the row from being stored
// until the code is mended or cleared, however the save is reached.
#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include "forms/TF_PesquisaBase.h"
#include "platform/core/Variant.h"
#include "platform/db/Dataset.h"

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace db {
class Database;
class DataSource;
} // namespace db
namespace shell {
class LibraryContext;
}
namespace ui {
class DbEdit;
}

namespace reinf {

class EntradaDirf : public QObject {
public:
    /// The exit checks that may hold the row back.
    enum Verificacao { Empresa = 1, Natureza = 2, Fonte = 4 };

    /// Binds to `registro`'s dataset (the detail form's) and wraps its before-post until destroyed.
    EntradaDirf(shell::LibraryContext& context, db::DataSource& registro, double empresaApuracao,
                QObject* parent = nullptr);
    ~EntradaDirf() override;

    /// The lookup dialog; tests put their own.
    using FuncaoPesquisa = std::function<core::Variant(const QString& SQL, int ResultField, int DefaultField,
                                                       int DefaultOperator, const forms::ValoresParametros& Valores)>;
    FuncaoPesquisa Pesquisa;

    db::Dataset& registro() const;
    /// The row's database connection.
    db::Database& banco() const;
    /// Writes `campo` of the row, putting it in edit first.
    void define(const QString& campo, const core::Variant& valor);

    /// A key-down of a code editor: F3 (key code 114) clicks its lookup button `botao`.
    static void teclaPesquisa(QKeyEvent& Key, QAbstractButton* botao);
    /// Runs a code editor's key-down handler on a key press seen by the dialog's event filter;
    /// true when the handler took the key. A key the handler leaves goes on as it came.
    static bool teclaDoEditor(QObject* dialogo, QKeyEvent& tecla, const std::function<void(QKeyEvent&)>& handler);
    /// Unbinds the dialog's editors: the detail form's data source outlives the dialog.
    static void soltaEditores(QWidget* dialogo);
    /// A lookup searching by `coluna` (1-based, one the list has): the focus on `editor` first; a
    /// choice goes into `campo` and `saida` (the editor's exit check) runs.
    void pesquisa(ui::DbEdit* editor, const QString& campo, const QString& sql, int coluna,
                  const forms::ValoresParametros& valores, const std::function<void()>& saida);

    /// The companies of the apportionment company's CNPJ root, by code.
    QString sqlPesquisaEmpresa() const;
    forms::ValoresParametros valoresEmpresa() const;
    /// The active natures of `grupo`, with `excecao` whatever its group.
    static QString sqlPesquisaNatureza(int grupo, std::optional<int> excecao);

    void verificaEmpresa(ui::DbEdit* editor);
    /// A nature outside `grupo` (but `excecao`) is refused with `textoGrupo`.
    void verificaNatureza(ui::DbEdit* editor, int grupo, std::optional<int> excecao, const QString& textoGrupo);

    /// A refusal: the warning, `limpa` cleared, the focus back on `editor`, the silent abort.
    [[noreturn]] void recusa(Verificacao verificacao, const QString& texto, const QString& limpa, ui::DbEdit* editor);
    void aceita(Verificacao verificacao) { m_recusadas &= ~verificacao; }
    /// The code in `editor`, trimmed (a text that is no code stays in the editor only).
    static QString codigo(const ui::DbEdit* editor);

private:
    shell::LibraryContext& m_context;
    db::DataSource& m_registro;
    double m_empresaApuracao;
    int m_recusadas = 0;
    db::Dataset::Event m_antesDeGravar;
};

} // namespace reinf
