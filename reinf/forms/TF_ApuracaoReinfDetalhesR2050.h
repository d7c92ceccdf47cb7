#pragma once
// R-2050 entry: the establishment row of the detail form's qry2050 and its kinds of
// commercialization. The editors change the caller's row in place; the template saves it.
#include "forms/TF_DetailGrid5.h"
#include "forms/TF_PesquisaBase.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "reinf/forms/EmpresaEstabelecimento.h"

class QLabel;
class QPushButton;

namespace ui {
class DbCurrencyEdit;
class DbEdit;
class GridView;
} // namespace ui

namespace reinf {

class TF_ApuracaoReinfDetalhesR2050 : public forms::TF_DetailGrid5 {
    Q_OBJECT
public:
    /// `pCodigoEmpresa` is the apportionment's company: only companies of its CNPJ root are offered.
    TF_ApuracaoReinfDetalhesR2050(shell::LibraryContext& context, QWidget* pOwner, db::DataSource& dsr2050,
                                  bool pPermitirAlterar, double pCodigoEmpresa);
    ~TF_ApuracaoReinfDetalhesR2050() override;

    // --- handlers bound by name
    void FormShow() override;
    virtual void btnEmpresaClick();
    virtual void edtEmpresaExit();
    virtual void btnAdicionarComercializacaoClick();
    virtual void btnAlterarComercializacaoClick();
    virtual void grdTipoDBBandedTableView1CellDblClick();
    virtual void btnRemoverComercializacaoClick();
    virtual void qry2050ComercializacaoAfterInsert(db::Dataset& DataSet);
    virtual void qry2050ComercializacaoBeforePost(db::Dataset& DataSet);
    virtual void qry2050ComercializacaoAfterPost(db::Dataset& DataSet);

    /// Opens the company lookup and returns the chosen code (Null when cancelled); a seam for tests.
    std::function<core::Variant(const QString& sql, const forms::ValoresParametros& valores)> Pesquisa;

    ui::DbEdit* edtEmpresa = nullptr;
    QPushButton* btnEmpresa = nullptr;
    QLabel* lblRazaoSocial = nullptr;
    ui::DbCurrencyEdit* edtContribuicao = nullptr;
    ui::DbCurrencyEdit* edtContribuicaoGilrat = nullptr;
    ui::DbCurrencyEdit* edtContribuicaoSenar = nullptr;
    QPushButton* btnAdicionarComercializacao = nullptr;
    QPushButton* btnAlterarComercializacao = nullptr;
    QPushButton* btnRemoverComercializacao = nullptr;
    ui::GridView* grdTipo = nullptr;
    db::Query qry2050Comercializacao;
    db::UpdateSQL upd2050Comercializacao;
    db::DataSource dsr2050Comercializacao;

    /// Builds the kind dialog for "Adicionar"/"Alterar"; the tests watch it.
    std::function<forms::FormPtr<forms::TF_DetailGrid5>(TF_ApuracaoReinfDetalhesR2050&, bool)> CriaDetalhes;

private:
    void preparaComercializacao();
    void abreComercializacao(bool altera);
    db::DataSource& m_dsr2050;
    bool FPermiteAlteracao;
    double FCodigoEmpresaApuracao;
    EmpresaEstabelecimento m_empresa;
};

} // namespace reinf
