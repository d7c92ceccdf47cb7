#pragma once
// What the R-2050 and R-2060 establishment dialogs share: the company line with its lookup and
// check, the group of the rows below the establishment (buttons "Adicionar", "Alterar", "Remover"
// and grid grdTipo) and the opening of the dialog that edits one of those rows.
#include <functional>
#include <vector>

#include <QStringList>

#include "forms/TF_PesquisaBase.h"
#include "reinf/forms/DialogoLista.h"
#include "reinf/forms/EmpresaEstabelecimento.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace reinf {

class DialogoEstabelecimento : public DialogoLista {
    Q_OBJECT
public:
    /// A column of the grid: its field, caption and band; a value column is summed in the footer.
    struct Coluna {
        const char* campo;
        const char* titulo;
        int banda;
        bool valor;
    };
    /// How the rows below the establishment are shown.
    struct Grade {
        const char* grupo;
        /// The names of the buttons "Adicionar", "Alterar" and "Remover".
        const char* botoes[3];
        QStringList bandas;
        int largura;
        bool somenteLeitura;
        std::vector<Coluna> colunas;
    };
    /// Add, change or remove a row below the establishment.
    enum class Operacao { Nova, Alteracao, Exclusao };

    /// Edits the establishment row of `registro`; `pCodigoEmpresa` is the apportionment's company:
    /// only companies of its CNPJ root are offered.
    DialogoEstabelecimento(shell::LibraryContext& context, QWidget* pOwner, db::DataSource& registro,
                           double pCodigoEmpresa);

    // --- handlers bound by name
    /// The list reopened, the company's name shown.
    void FormShow() override;
    virtual void btnEmpresaClick();
    virtual void edtEmpresaExit();

    /// Opens the company lookup and returns the chosen code (Null when cancelled); a seam for tests.
    std::function<core::Variant(const QString& sql, const forms::ValoresParametros& valores)> Pesquisa;

    ui::DbEdit* edtEmpresa = nullptr;
    QPushButton* btnEmpresa = nullptr;
    QLabel* lblRazaoSocial = nullptr;
    ui::GridView* grdTipo = nullptr;

protected:
    /// The company line: `linha` (which may start with the dialog's own controls) in `corpo`.
    void linhaEmpresa(QVBoxLayout* corpo, QHBoxLayout* linha);
    /// The rows' group in `corpo` on `fonte`; returns the three buttons, all writing controls.
    Grupo grupoDaLista(QVBoxLayout* corpo, db::DataSource& fonte, const Grade& grade);
    /// The dialog that edits a row of the list.
    virtual forms::FormPtr<forms::TF_DetailGrid5> criaDetalhes() = 0;
    /// Runs `operacao` through that dialog on the list (a new establishment is saved first, except
    /// for a removal); the list is reopened whatever the outcome.
    void abreDetalhes(Operacao operacao);

    double FCodigoEmpresaApuracao;
    EmpresaEstabelecimento m_empresa;
};

} // namespace reinf
