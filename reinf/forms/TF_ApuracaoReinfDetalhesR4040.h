#pragma once
// R-4040 entry: a payment or credit to a beneficiary who is not identified, edited in place on
// the detail form's Qr_R4040 row (whose checks reach these editors); the template saves it.
#include "reinf/forms/DialogoDirf.h"

namespace ui {
class DbMemo;
}

namespace reinf {

class TF_ApuracaoReinfDetalhesR4040 : public DialogoDirf {
    Q_OBJECT
public:
    /// Edits the row of `Ds_R4040`; `pCodigoEmpresa` is the apportionment's company, whose CNPJ root
    /// limits the companies.
    TF_ApuracaoReinfDetalhesR4040(shell::LibraryContext& context, QWidget* pOwner, db::DataSource& Ds_R4040,
                                  double pCodigoEmpresa);

    // --- handlers bound by name (the company and nature ones are the shared dialog's)
    virtual void Edt_ValorLiquidoExit();
    /// While the row is edited or inserted: the base of the tax grossed up from the net value.
    void Pr_CalculaValorBaseIr();

    ui::DbCurrencyEdit* Edt_ValorLiquido = nullptr;
    ui::DbMemo* Memo_DescricaoPagamento = nullptr;
    ui::DbDateEdit* edtDataEncerramento = nullptr;
};

} // namespace reinf
