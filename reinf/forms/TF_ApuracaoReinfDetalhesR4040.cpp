/*
 * Lays out the entry form for one R-4040 row on a grid and binds each editor to a field of
 * Ds_R4040, so what the user types goes into the row itself and the form keeps no copy. The
 * company and nature editors, the date and the two tax amounts are assigned to members of the
 * shared dialog, which does their common work. The one calculation here starts when the user
 * leaves the net value: it reads the row, and writes the tax base back into the same row. The
 * editors have to exist before the wiring at the end of the constructor.
 */
#include "reinf/forms/TF_ApuracaoReinfDetalhesR4040.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include "platform/db/DataSource.h"
#include "platform/ui/DbCurrencyEdit.h"
#include "platform/ui/DbDateEdit.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/DbMemo.h"
#include "platform/ui/Guard.h"
#include "reinf/forms/EmpresaEstabelecimento.h"
#include "shell/LibraryContext.h"

namespace reinf {

// The braced values are what sets this entry apart in the shared dialog. The warning text names
// group 19, the same number as the first value, so the two change together. The second value is
// optional: the R-4080 entry passes none.
TF_ApuracaoReinfDetalhesR4040::TF_ApuracaoReinfDetalhesR4040(shell::LibraryContext& context, QWidget* pOwner,
                                                             db::DataSource& Ds_R4040, double pCodigoEmpresa)
    : DialogoDirf(context, pOwner, Ds_R4040, pCodigoEmpresa,
                  {19, 12052,
                   QString::fromUtf8("Atenção! A Natureza informada para este evento não pertente ao Grupo 19 - "
                                     "Pagamento a Beneficiário não Identificado – Retenção no recebimento!")})
{
    setObjectName(QStringLiteral("TF_ApuracaoReinfDetalhesR4040"));
    setWindowTitle(QString::fromUtf8("Detalhes Pagamentos/Créditos a Beneficiário não Identificados"));
    auto* grade = new QGridLayout(clientArea());
    // Returns the label so that the caller can make it a buddy; most callers only need it placed
    // in the grid.
    const auto rotulo = [&](const char* texto, int linha, int coluna = 0) {
        auto* r = new QLabel(QString::fromUtf8(texto), clientArea());
        grade->addWidget(r, linha, coluna);
        return r;
    };

    rotulo("Empresa", 0);
    Edit_CodigoEmpresa = liga(new EditCodigo(clientArea()), "Edit_CodigoEmpresa", "CODIGO_EMPRESA");
    SpB_CodigoEmpresa = botao("SpB_CodigoEmpresa");
    Edit_RazaoSocial = mostrado("Edit_RazaoSocial", "RAZAO_SOCIAL");
    grade->addWidget(Edit_CodigoEmpresa, 0, 1);
    grade->addWidget(SpB_CodigoEmpresa, 0, 2);
    grade->addWidget(Edit_RazaoSocial, 0, 3, 1, 3);

    rotulo("Natureza Rendimento", 1);
    Edit_CodigoNaturezaRendimento =
        liga(new EditCodigo(clientArea()), "Edit_CodigoNaturezaRendimento", "CODIGO_NATUREZA_RENDIMENTO");
    SpB_NaturezaRendimento = botao("SpB_NaturezaRendimento");
    Edit_DescricaoNatureza = mostrado("Edit_DescricaoNatureza", "DESCRICAO");
    grade->addWidget(Edit_CodigoNaturezaRendimento, 1, 1);
    grade->addWidget(SpB_NaturezaRendimento, 1, 2);
    grade->addWidget(Edit_DescricaoNatureza, 1, 3, 1, 3);

    rotulo("Data Fato Gerador", 2);
    // This is the shared dialog's date member; here it edits DATA_FATO_GERADOR, while the R-4080
    // entry binds the same member to DATA_RECEBIMENTO.
    Edt_DataRecebimento = liga(new ui::DbDateEdit(clientArea()), "Edt_DataRecebimento", "DATA_FATO_GERADOR");
    grade->addWidget(Edt_DataRecebimento, 2, 1, 1, 2);

    // The amounts' labels are their buddies: a refused amount is named as the user reads it.
    QLabel* rotuloValor = rotulo("Valor Líquido", 3);
    Edt_ValorLiquido = liga(new ui::DbCurrencyEdit(clientArea()), "Edt_ValorLiquido", "VALOR_LIQUIDO");
    rotuloValor->setBuddy(Edt_ValorLiquido);
    grade->addWidget(Edt_ValorLiquido, 3, 1, 1, 2);
    rotuloValor = rotulo("Valor Base IR", 3, 3);
    Edit_ValorBaseIR = liga(new ui::DbCurrencyEdit(clientArea()), "Edit_ValorBaseIR", "VALOR_BASE_IR");
    rotuloValor->setBuddy(Edit_ValorBaseIR);
    grade->addWidget(Edit_ValorBaseIR, 3, 4);
    rotuloValor = rotulo("Valor IR", 4, 3);
    Edit_ValorIR = liga(new ui::DbCurrencyEdit(clientArea()), "Edit_ValorIR", "VALOR_IR");
    rotuloValor->setBuddy(Edit_ValorIR);
    grade->addWidget(Edit_ValorIR, 4, 4);

    rotulo("Descrição Pagamento", 5);
    Memo_DescricaoPagamento = liga(new ui::DbMemo(clientArea()), "Memo_DescricaoPagamento", "DESCRICAO_PAGAMENTO");
    Memo_DescricaoPagamento->setMaxLength(200);
    grade->addWidget(Memo_DescricaoPagamento, 5, 1, 1, 5);

    rotulo("Data Escr. Contábil", 6);
    // The one editor that may stay empty: Qr_R4040BeforePost checks this date only when it is
    // filled.
    edtDataEncerramento = liga(new ui::DbDateEdit(clientArea()), "edtDataEncerramento", "DATA_ENCERRAMENTO");
    grade->addWidget(edtDataEncerramento, 6, 1, 1, 2);
    // Only the names and the memo span into column 5, so extra window width goes to them and not
    // to the codes and amounts.
    grade->setColumnStretch(5, 1);

    // Takes no arguments and works on the shared members, so it comes after the code editors and
    // their buttons are assigned.
    ligaEmpresaENatureza();
    ui::connectGuarded(Edt_ValorLiquido, &ui::DbEdit::exited, this,
                       &TF_ApuracaoReinfDetalhesR4040::Edt_ValorLiquidoExit);

    // The search buttons are bound to no field, so they are listed by hand; a new one has to be
    // added here.
    marcaEscrita({SpB_CodigoEmpresa, SpB_NaturezaRendimento});
    Edit_CodigoEmpresa->setFocus();
    resize(640, 330);
}

void TF_ApuracaoReinfDetalhesR4040::Edt_ValorLiquidoExit()
{
    // Reads the field, not the editor's text, so the typed value must already be in the row. A new
    // row starts at 0, and passing through it leaves the base alone.
    if (m_entrada.registro().FieldByName(QStringLiteral("VALOR_LIQUIDO")).AsFloat() > 0)
        Pr_CalculaValorBaseIr();
}

void TF_ApuracaoReinfDetalhesR4040::Pr_CalculaValorBaseIr()
{
    // The editor can also be left while the row is only being viewed; nothing is written then.
    db::Dataset& ds = m_entrada.registro();
    if (ds.State() != db::DataSetState::Edit && ds.State() != db::DataSetState::Insert)
        return;
    // The net value is taken as 65% of the base: 650.00 / 0.65 gives 1000.00. A base typed by hand
    // is replaced the next time a positive net value is left. VALOR_IR is not touched.
    ds.FieldByName(QStringLiteral("VALOR_BASE_IR"))
        .setAsFloat(ds.FieldByName(QStringLiteral("VALOR_LIQUIDO")).AsFloat() / 0.65);
}

} // namespace reinf
