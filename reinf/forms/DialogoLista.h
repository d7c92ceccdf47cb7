#pragma once
// What the R-2050 and R-2060 entry dialogs share: each edits its caller's current row in place and
// lists the rows below it, each list a query with cached updates applied after every post and
// delete, its rows those of the edited row. The lists' statements and keys are each dialog's data.
#include <initializer_list>
#include <utility>
#include <vector>

#include <QString>

#include "forms/TF_DetailGrid5.h"
#include "platform/db/Dataset.h"

class QBoxLayout;
class QGroupBox;
class QPushButton;

namespace db {
class DataSource;
class Query;
class UpdateSQL;
} // namespace db
namespace ui {
class GridView;
}

namespace reinf {

class DialogoLista : public forms::TF_DetailGrid5 {
    Q_OBJECT
public:
    /// A list of the rows below the edited one.
    struct Lista {
        /// The edited row's key: the list's parameter and the column that ties a row to it.
        const char* chave;
        /// A new row's own key, taken from `sequencia`.
        const char* identificador;
        const char* sequencia;
        QString selecao, insercao, alteracao, exclusao;
    };
    /// A list's own handlers (the after-post one runs after deletes too; unset, aplicaGrade).
    struct Gatilhos {
        db::Dataset::Event depoisDeInserir, antesDeGravar, depoisDeGravar = nullptr;
    };
    /// A group box with its buttons in a row and its grid below, what a list shows.
    struct Grupo {
        QGroupBox* caixa;
        std::vector<QPushButton*> botoes;
        ui::GridView* grade;
    };

    /// Edits the row of `registro`.
    DialogoLista(shell::LibraryContext& context, QWidget* pOwner, db::DataSource& registro);

    /// The template's show, then every list reopened on the edited row (reabreGrade: one holding
    /// a change keeps it).
    void FormShow() override;

protected:
    /// `lista` set up on `consulta`, `atualizacao` and `fonte`; the lists reopen in this order, and
    /// what one of them could not write belongs to the edited row (gradesDoRegistro).
    void preparaLista(db::Query& consulta, db::UpdateSQL& atualizacao, db::DataSource& fonte, const Lista& lista,
                      Gatilhos gatilhos);
    /// A new row of `lista`: its key from the sequence and the edited row's key.
    void numeraLinha(db::Dataset& DataSet, const Lista& lista);
    /// Posts the edited row while it is being inserted, back in edit, so that rows below it
    /// refer to a saved parent.
    void gravaRegistroNovo();
    /// A group titled `titulo` in `corpo`: the buttons (name and caption) and the grid `grade`.
    Grupo grupo(QBoxLayout* corpo, const QString& titulo,
                std::initializer_list<std::pair<const char*, const char*>> botoes, const char* grade);
    /// The lists as prepared.
    const std::vector<db::Query*>& listas() const { return m_listas; }

    db::DataSource& m_registro;

private:
    std::vector<db::Query*> m_listas;
};

} // namespace reinf
