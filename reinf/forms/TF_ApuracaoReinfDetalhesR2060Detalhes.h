#pragma once
// R-2060 entry: one economic activity (the current row of the establishment dialog's
// qry2060Atividade) with its adjustments and its suspension processes.
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "reinf/forms/DialogoProcessos.h"

namespace ui {
class DbCurrencyEdit;
class DbEdit;
} // namespace ui

namespace reinf {

class TF_ApuracaoReinfDetalhesR2060Detalhes : public DialogoProcessos {
    Q_OBJECT
public:
    /// `mesAjuste` ("yyyy-mm") dates the new adjustments.
    TF_ApuracaoReinfDetalhesR2060Detalhes(shell::LibraryContext& context, QWidget* pOwner,
                                          db::DataSource& dsr2060Atividade, const QString& mesAjuste);
    ~TF_ApuracaoReinfDetalhesR2060Detalhes() override;

    // --- handlers bound by name (B_SairClick is the shared dialog's)
    /// The shared dialog's show, the focus on the activity code.
    void FormShow() override;
    /// Adds an adjustment.
    virtual void btnAdicionarComercializacaoClick();
    virtual void grdAjusteDBBandedTableView1Column2PropertiesButtonClick();
    /// Removes an adjustment.
    virtual void btnRemoverComercializacaoClick();
    /// Adds a process.
    virtual void SpeedButton2Click();
    virtual void grdProcessoDBBandedTableView1Column1PropertiesButtonClick();
    /// Removes a process.
    virtual void SpeedButton1Click();
    virtual void qry2060AjustesAfterInsert(db::Dataset& DataSet);
    virtual void qry2060AjustesBeforePost(db::Dataset& DataSet);
    virtual void qry2060ProcessosAfterInsert(db::Dataset& DataSet);
    virtual void qry2060ProcessosBeforePost(db::Dataset& DataSet);
    virtual void qry2060ProcessosAfterOpen(db::Dataset& DataSet);

    ui::DbEdit* edtAtividade = nullptr;
    ui::DbCurrencyEdit* edtValorReceita = nullptr;
    ui::DbCurrencyEdit* edtValorCprb = nullptr;
    QPushButton* btnAdicionarComercializacao = nullptr;
    QPushButton* btnRemoverComercializacao = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    ui::GridView* grdAjuste = nullptr;
    ui::GridView* grdProcesso = nullptr;
    db::Query qry2060Ajustes, qry2060Processos;
    db::UpdateSQL upd2060Ajustes, upd2060Processos;
    db::DataSource dsr2060Ajustes, dsr2060Processos;

private:
    void montaGrades();
    QString m_mesAjuste;
};

} // namespace reinf
