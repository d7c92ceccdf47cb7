#pragma once
// R-2050 entry: the establishment row of the detail form's qry2050 and its kinds of
// commercialization. The editors change the caller's row in place; the template saves it.
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "reinf/forms/DialogoEstabelecimento.h"

namespace ui {
class DbCurrencyEdit;
}

namespace reinf {

class TF_ApuracaoReinfDetalhesR2050 : public DialogoEstabelecimento {
    Q_OBJECT
public:
    /// `pCodigoEmpresa` is the apportionment's company: only companies of its CNPJ root are offered.
    TF_ApuracaoReinfDetalhesR2050(shell::LibraryContext& context, QWidget* pOwner, db::DataSource& dsr2050,
                                  bool pPermitirAlterar, double pCodigoEmpresa);
    ~TF_ApuracaoReinfDetalhesR2050() override;

    // --- handlers bound by name (the company ones and FormShow are the shared dialog's)
    virtual void btnAdicionarComercializacaoClick();
    virtual void btnAlterarComercializacaoClick();
    virtual void grdTipoDBBandedTableView1CellDblClick();
    virtual void btnRemoverComercializacaoClick();
    virtual void qry2050ComercializacaoAfterInsert(db::Dataset& DataSet);
    virtual void qry2050ComercializacaoBeforePost(db::Dataset& DataSet);
    virtual void qry2050ComercializacaoAfterPost(db::Dataset& DataSet);

    ui::DbCurrencyEdit* edtContribuicao = nullptr;
    ui::DbCurrencyEdit* edtContribuicaoGilrat = nullptr;
    ui::DbCurrencyEdit* edtContribuicaoSenar = nullptr;
    QPushButton* btnAdicionarComercializacao = nullptr;
    QPushButton* btnAlterarComercializacao = nullptr;
    QPushButton* btnRemoverComercializacao = nullptr;
    db::Query qry2050Comercializacao;
    db::UpdateSQL upd2050Comercializacao;
    db::DataSource dsr2050Comercializacao;

    /// Builds the kind dialog for "Adicionar"/"Alterar"; the tests watch it.
    std::function<forms::FormPtr<forms::TF_DetailGrid5>(TF_ApuracaoReinfDetalhesR2050&, bool)> CriaDetalhes;

protected:
    forms::FormPtr<forms::TF_DetailGrid5> criaDetalhes() override;

private:
    bool FPermiteAlteracao;
};

} // namespace reinf
