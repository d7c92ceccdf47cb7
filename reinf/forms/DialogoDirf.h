#pragma once
// What the R-4040 and R-4080 entry dialogs share: the company and the income nature with their
// lookups (F3 on the code editors) and checks, the date and the two tax values, all editing in
// place the detail form's row (whose checks reach these editors). Each dialog lays out its own
// editors and adds its own; the accepted natures are the event's data.
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "forms/TF_DetailGrid5.h"
#include "reinf/forms/EntradaDirf.h"

class QKeyEvent;
class QToolButton;

namespace db {
class DataSource;
}
namespace ui {
class DbCurrencyEdit;
class DbDateEdit;
class DbEdit;
} // namespace ui

namespace reinf {

class DialogoDirf : public forms::TF_DetailGrid5 {
    Q_OBJECT
public:
    /// The income natures an event accepts: one group, and a nature accepted whatever its group.
    struct Naturezas {
        int grupo;
        std::optional<int> excecao;
        /// The warning for a nature of another group.
        QString foraDoGrupo;
    };

    /// Edits the row of `registro`; `pCodigoEmpresa` is the apportionment's company, whose CNPJ
    /// root limits the companies.
    DialogoDirf(shell::LibraryContext& context, QWidget* pOwner, db::DataSource& registro, double pCodigoEmpresa,
                Naturezas naturezas);
    ~DialogoDirf() override;

    // --- handlers bound by name
    virtual void Edit_CodigoEmpresaKeyDown(QKeyEvent& Key);
    virtual void Edit_CodigoNaturezaRendimentoKeyDown(QKeyEvent& Key);
    virtual void SpB_CodigoEmpresaClick();
    virtual void Edit_CodigoEmpresaExit();
    virtual void SpB_NaturezaRendimentoClick();
    virtual void Edit_CodigoNaturezaRendimentoExit();

    /// The lookups (tests put their own).
    EntradaDirf::FuncaoPesquisa& Pesquisa() { return m_entrada.Pesquisa; }

    ui::DbEdit* Edit_CodigoEmpresa = nullptr;
    QToolButton* SpB_CodigoEmpresa = nullptr;
    ui::DbEdit* Edit_RazaoSocial = nullptr;
    ui::DbEdit* Edit_CodigoNaturezaRendimento = nullptr;
    QToolButton* SpB_NaturezaRendimento = nullptr;
    ui::DbEdit* Edit_DescricaoNatureza = nullptr;
    ui::DbDateEdit* Edt_DataRecebimento = nullptr;
    ui::DbCurrencyEdit* Edit_ValorBaseIR = nullptr;
    ui::DbCurrencyEdit* Edit_ValorIR = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// `handler` sees the key presses of `editor` first (its key-down handler).
    void ligaTecla(ui::DbEdit* editor, std::function<void(QKeyEvent&)> handler);
    /// Binds the company and nature editors and buttons, once the dialog has made them.
    void ligaEmpresaENatureza();
    // The dialogs' own editors are made with these, in their own layout.
    /// `editor` named `nome` on the row's `campo`.
    template <class Editor> Editor* liga(Editor* editor, const char* nome, const char* campo)
    {
        editor->setObjectName(QLatin1String(nome));
        editor->setDataSource(&m_registro);
        editor->setDataField(QLatin1String(campo));
        return editor;
    }
    /// A lookup button ("...") that never takes the focus.
    QToolButton* botao(const char* nome);
    /// A display-only editor of a looked-up name.
    ui::DbEdit* mostrado(const char* nome, const char* campo);

    EntradaDirf m_entrada;

private:
    db::DataSource& m_registro;
    Naturezas m_naturezas;
    std::vector<std::pair<QObject*, std::function<void(QKeyEvent&)>>> m_teclas;
};

} // namespace reinf
