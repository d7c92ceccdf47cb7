#pragma once
// R-2060 entry: the establishment row of the detail form's qry2060 and its economic activities.
#include "forms/TF_DetailGrid5.h"
#include "forms/TF_PesquisaBase.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "reinf/forms/EmpresaEstabelecimento.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace ui {
class DbEdit;
class GridView;
} // namespace ui

namespace reinf {

class TF_ApuracaoReinfDetalhesR2060 : public forms::TF_DetailGrid5 {
    Q_OBJECT
public:
    /// `pCodigoEmpresa` limits the establishments to its CNPJ root; `pMesAjuste` ("yyyy-mm", the
    /// apportionment's month) dates the new adjustments.
    TF_ApuracaoReinfDetalhesR2060(shell::LibraryContext& context, QWidget* pOwner, db::DataSource& dsr2060,
                                  double pCodigoEmpresa, const QString& pMesAjuste);
    ~TF_ApuracaoReinfDetalhesR2060() override;

    // --- handlers bound by name
    void FormShow() override;
    virtual void btnEmpresaClick();
    virtual void edtEmpresaExit();
    virtual void btnAdicionarAtividadeClick();
    virtual void btnAlterarAtividadeClick();
    virtual void grdTipoDBBandedTableView1CellDblClick();
    virtual void btnRemoverAtividadeClick();
    virtual void qry2060AtividadeAfterInsert(db::Dataset& DataSet);
    virtual void qry2060AtividadeBeforePost(db::Dataset& DataSet);
    virtual void qry2060AtividadeAfterPost(db::Dataset& DataSet);
    virtual void qryTipoInscricaoAfterScroll();

    /// Opens the company lookup and returns the chosen code (Null when cancelled); a seam for tests.
    std::function<core::Variant(const QString& sql, const forms::ValoresParametros& valores)> Pesquisa;
    /// Builds the activity dialog; the tests watch it.
    std::function<forms::FormPtr<forms::TF_DetailGrid5>(TF_ApuracaoReinfDetalhesR2060&)> CriaDetalhes;

    QComboBox* cbxTipoInscricao = nullptr;
    ui::DbEdit* edtEmpresa = nullptr;
    QPushButton* btnEmpresa = nullptr;
    QLabel* lblRazaoSocial = nullptr;
    QPushButton* btnAdicionarAtividade = nullptr;
    QPushButton* btnAlterarAtividade = nullptr;
    QPushButton* btnRemoverAtividade = nullptr;
    ui::GridView* grdTipo = nullptr;
    db::Query qry2060Atividade;
    db::UpdateSQL upd2060Atividade;
    db::DataSource dsr2060Atividade;

private:
    void preparaAtividade();
    void abreAtividade(int operacao);
    db::DataSource& m_dsr2060;
    double FCodigoEmpresaApuracao;
    QString m_mesAjuste;
    EmpresaEstabelecimento m_empresa;
};

} // namespace reinf
