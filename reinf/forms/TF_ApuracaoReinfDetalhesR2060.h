#pragma once
// R-2060 entry: the establishment row of the detail form's qry2060 and its economic activities.
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "reinf/forms/DialogoEstabelecimento.h"

class QComboBox;

namespace reinf {

class TF_ApuracaoReinfDetalhesR2060 : public DialogoEstabelecimento {
    Q_OBJECT
public:
    /// `pCodigoEmpresa` limits the establishments to its CNPJ root; `pMesAjuste` ("yyyy-mm", the
    /// apportionment's month) dates the new adjustments.
    TF_ApuracaoReinfDetalhesR2060(shell::LibraryContext& context, QWidget* pOwner, db::DataSource& dsr2060,
                                  double pCodigoEmpresa, const QString& pMesAjuste);
    ~TF_ApuracaoReinfDetalhesR2060() override;

    // --- handlers bound by name (the company ones are the shared dialog's)
    /// The shared dialog's show, with the type's mask.
    void FormShow() override;
    virtual void btnAdicionarAtividadeClick();
    virtual void btnAlterarAtividadeClick();
    virtual void grdTipoDBBandedTableView1CellDblClick();
    virtual void btnRemoverAtividadeClick();
    virtual void qry2060AtividadeAfterInsert(db::Dataset& DataSet);
    virtual void qry2060AtividadeBeforePost(db::Dataset& DataSet);
    virtual void qry2060AtividadeAfterPost(db::Dataset& DataSet);
    virtual void qryTipoInscricaoAfterScroll();

    /// Builds the activity dialog; the tests watch it.
    std::function<forms::FormPtr<forms::TF_DetailGrid5>(TF_ApuracaoReinfDetalhesR2060&)> CriaDetalhes;

    QComboBox* cbxTipoInscricao = nullptr;
    QPushButton* btnAdicionarAtividade = nullptr;
    QPushButton* btnAlterarAtividade = nullptr;
    QPushButton* btnRemoverAtividade = nullptr;
    db::Query qry2060Atividade;
    db::UpdateSQL upd2060Atividade;
    db::DataSource dsr2060Atividade;

protected:
    forms::FormPtr<forms::TF_DetailGrid5> criaDetalhes() override;

private:
    QString m_mesAjuste;
};

} // namespace reinf
