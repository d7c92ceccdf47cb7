#pragma once
// R-2050 entry: one kind of commercialization (the current row of the establishment dialog's
// qry2050Comercializacao) and the processes suspending its contributions.
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "reinf/forms/DialogoProcessos.h"

class QLabel;

namespace ui {
class DbCurrencyEdit;
class DbEdit;
} // namespace ui

namespace reinf {

class TF_ApuracaoReinfDetalhesR2050Detalhes : public DialogoProcessos {
    Q_OBJECT
public:
    TF_ApuracaoReinfDetalhesR2050Detalhes(shell::LibraryContext& context, QWidget* pOwner,
                                          db::DataSource& dsr2050Comercializacao, bool pPermiteAlterar);
    ~TF_ApuracaoReinfDetalhesR2050Detalhes() override;

    // --- handlers bound by name (B_SairClick is the shared dialog's)
    /// The shared dialog's show, with the kind's description.
    void FormShow() override;
    virtual void btnIndicadorClick();
    virtual void edtIndicadorExit();
    /// Adds a process.
    virtual void btnAdicionarComercializacaoClick();
    /// The process lookup of the current process row.
    virtual void grdTipoDBBandedTableView1Column1PropertiesButtonClick();
    /// Removes a process.
    virtual void btnRemoverComercializacaoClick();
    virtual void qry2050ProcessosAfterInsert(db::Dataset& DataSet);
    virtual void qry2050ProcessosBeforePost(db::Dataset& DataSet);
    virtual void qry2050ProcessosAfterPost(db::Dataset& DataSet);

    ui::DbEdit* edtIndicador = nullptr;
    QPushButton* btnIndicador = nullptr;
    QLabel* lblDescricaoIndicador = nullptr;
    ui::DbCurrencyEdit* edtValorReceitaBruta = nullptr;
    QPushButton* btnAdicionarComercializacao = nullptr;
    QPushButton* btnRemoverComercializacao = nullptr;
    ui::GridView* grdTipo = nullptr;
    db::Query qry2050Processos;
    db::UpdateSQL upd2050Processos;
    db::DataSource dsr2050Processos;

private:
    void montaGrade();
    bool FPermiteAlteracao;
};

} // namespace reinf
