#pragma once
// R-4080 entry: income tax withheld on a receipt from a paying source, edited in place on the
// detail form's Qr_R4080 row (whose checks reach these editors); the template saves it.
#include "reinf/forms/DialogoDirf.h"

namespace ui {
class DbMemo;
}

namespace reinf {

class TF_ApuracaoReinfDetalhesR4080 : public DialogoDirf {
    Q_OBJECT
public:
    /// Edits the row of `Ds_R4080`; `pCodigoEmpresa` is the apportionment's company, whose CNPJ root
    /// limits the companies.
    TF_ApuracaoReinfDetalhesR4080(shell::LibraryContext& context, QWidget* pOwner, db::DataSource& Ds_R4080,
                                  double pCodigoEmpresa);

    // --- handlers bound by name (the company and nature ones are the shared dialog's)
    virtual void Edit_CodigoEntidadeKeyDown(QKeyEvent& Key);
    virtual void SpB_CodigoEntidadeClick();
    virtual void Edit_CodigoEntidadeExit();

    ui::DbEdit* Edit_CodigoEntidade = nullptr;
    QToolButton* SpB_CodigoEntidade = nullptr;
    ui::DbEdit* Edit_NomeEntidade = nullptr;
    ui::DbCurrencyEdit* Edt_ValorBruto = nullptr;
    ui::DbMemo* Memo_Observacao = nullptr;
};

} // namespace reinf
