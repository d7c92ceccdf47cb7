#pragma once
// R-4080 entry: income tax withheld on a receipt from a paying source, edited in place on the
// detail form's Qr_R4080 row (whose checks reach these editors); the template saves it.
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
class DbMemo;
} // namespace ui

namespace reinf {

class TF_ApuracaoReinfDetalhesR4080 : public forms::TF_DetailGrid5 {
    Q_OBJECT
public:
    /// Edits the row of `Ds_R4080`; `pCodigoEmpresa` is the apportionment's company, whose CNPJ root
    /// limits the companies.
    TF_ApuracaoReinfDetalhesR4080(shell::LibraryContext& context, QWidget* pOwner, db::DataSource& Ds_R4080,
                                  double pCodigoEmpresa);
    ~TF_ApuracaoReinfDetalhesR4080() override;

    // --- handlers bound by name
    virtual void Edit_CodigoEmpresaKeyDown(QKeyEvent& Key);
    virtual void Edit_CodigoEntidadeKeyDown(QKeyEvent& Key);
    virtual void Edit_CodigoNaturezaRendimentoKeyDown(QKeyEvent& Key);
    virtual void SpB_CodigoEmpresaClick();
    virtual void Edit_CodigoEmpresaExit();
    virtual void SpB_CodigoEntidadeClick();
    virtual void Edit_CodigoEntidadeExit();
    virtual void SpB_NaturezaRendimentoClick();
    virtual void Edit_CodigoNaturezaRendimentoExit();

    /// The lookups (tests put their own).
    EntradaDirf::FuncaoPesquisa& Pesquisa() { return m_entrada.Pesquisa; }

    ui::DbEdit* Edit_CodigoEmpresa = nullptr;
    QToolButton* SpB_CodigoEmpresa = nullptr;
    ui::DbEdit* Edit_RazaoSocial = nullptr;
    ui::DbEdit* Edit_CodigoEntidade = nullptr;
    QToolButton* SpB_CodigoEntidade = nullptr;
    ui::DbEdit* Edit_NomeEntidade = nullptr;
    ui::DbEdit* Edit_CodigoNaturezaRendimento = nullptr;
    QToolButton* SpB_NaturezaRendimento = nullptr;
    ui::DbEdit* Edit_DescricaoNatureza = nullptr;
    ui::DbDateEdit* Edt_DataRecebimento = nullptr;
    ui::DbCurrencyEdit* Edt_ValorBruto = nullptr;
    ui::DbCurrencyEdit* Edit_ValorBaseIR = nullptr;
    ui::DbCurrencyEdit* Edit_ValorIR = nullptr;
    ui::DbMemo* Memo_Observacao = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EntradaDirf m_entrada;
};

} // namespace reinf
