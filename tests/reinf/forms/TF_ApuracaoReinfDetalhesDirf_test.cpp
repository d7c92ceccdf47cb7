// The R-4040 and R-4080 pages of the detail form and their entry dialogs offscreen, on the demo
// month of March 2024 (open, AB) reached through the apportionment list's "Alterar", with real
// clicks and keys; message boxes are scripted, the engine's exclusions pass the form's seam and
// rows are checked with SQL after each save.
#include <QDir>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>

#include "forms/BrowseForms.h"
#include "forms/TF_PesquisaGlobal5.h"
#include "platform/core/Errors.h"
#include "platform/ui/DbCurrencyEdit.h"
#include "platform/ui/DbDateEdit.h"
#include "platform/ui/DbMemo.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "platform/ui/SpreadsheetReader.h"
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR4040.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR4080.h"

namespace {

using reinf::TF_ApuracaoReinf;
using reinf::TF_ApuracaoReinfDetalhes;
using reinf::TF_ApuracaoReinfDetalhesR4040;
using reinf::TF_ApuracaoReinfDetalhesR4080;
using ui::DialogResult;

/// The detail form with the engine's seam watched; `falha` makes the named call fail.
class DetalhesTeste : public TF_ApuracaoReinfDetalhes {
public:
    using TF_ApuracaoReinfDetalhes::TF_ApuracaoReinfDetalhes;

    // Stands in for the engine: the call is noted, aoChamar runs, and then the call may fail. The
    // callback that would do the real work is left unnamed and is never run, so a test that needs
    // the effects of an accepted call must write them to the database itself, as aceita does in
    // the exclusion test.
    void chamaMotor(const QString& operacao, const std::function<void()>&) override
    {
        // Noted before the possible throw, so a call that fails is in the list as well.
        chamadas << operacao;
        // The exclusion's row count at the time of the call: it must come before the deletion.
        if (aoChamar)
            aoChamar();
        // Thrown after aoChamar, so a test that sets both members gets the side effect as well as
        // the error.
        if (operacao == falha)
            throw core::Error("falha simulada");
    }
    // Names of the calls in order. Nothing here empties the list, so a test that checks one step
    // has to clear it before that step.
    QStringList chamadas;
    // Name of the one operation that must fail; cleared, the later calls go through.
    QString falha;
    // Optional hook that runs inside the call, while the form is still waiting for the engine. It
    // is the place to look at the database halfway through an operation.
    std::function<void()> aoChamar;
};

// The macro is joined to the text by the compiler, so the build has to define it as a string
// literal.
const QString screenshots = QStringLiteral(KAVRO_BINARY_DIR "/screenshots");

void foto(QWidget* w, const char* nome)
{
    // Creates the missing parent folders as well and succeeds when the folder is already there, so
    // each picture can be taken on its own.
    QDir().mkpath(screenshots);
    EXPECT_TRUE(w->grab().save(screenshots + QLatin1Char('/') + QLatin1String(nome) + QStringLiteral(".png")));
}

// The grid scrolled to its last columns, where the values and their sums are.
void fotoDireita(ui::GridView* grade, QWidget* pagina, const char* nome)
{
    // The grid is moved through its scroll bar and the pending events are handled before the
    // picture, so that the view has followed the bar. Afterwards the bar goes back to 0, and the
    // steps that follow find the first columns in view again.
    QScrollBar* barra = grade->tableView()->horizontalScrollBar();
    barra->setValue(barra->maximum());
    QApplication::processEvents();
    foto(pagina, nome);
    barra->setValue(0);
}

// Shared ground of the DIRF tests. naPagina drives the list and the detail form, the small helpers
// type as a user would, and r4040 and r4080 count the rows that really reached the database. The
// demo month starts with two R-4040 rows and one R-4080 row, and the counts expected in the tests
// build on that.
class Dirf : public browse_forms::BrowseFixture {
protected:
    Dirf()
    {
        erpdb::fillDemoMonth(handle, hostDir.path());
        // Kept as text because it is mostly pasted into SQL conditions; naPagina turns it into a
        // number for Locate. GoogleTest builds a new fixture object for each test, so the
        // identifier is read anew each time.
        marco = banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                      " AND DATA_INICIAL = '2024-03-01 00:00:00'");
    }

    /// Opens the list (once), then the March row's detail form on the DIRF sub-page `r4040` or
    /// R-4080, runs `passos` on it and saves.
    void naPagina(bool r4040, const std::function<void(DetalhesTeste&)>& passos)
    {
        // The parameter r4040 hides the counting method of the same name inside this function.
        if (!lista) {
            lista = forms::Create<TF_ApuracaoReinf>(*context);
            // The list is told to build a DetalhesTeste instead of its usual detail form. Without
            // this the handler below, which waits for that type, would not get its form, and the
            // exclusions would go to the real engine.
            lista->CriaDetalhe = [](shell::LibraryContext& c,
                                    TF_ApuracaoReinf& l) -> forms::FormPtr<forms::TF_DetailGrid5> {
                return forms::Create<DetalhesTeste>(c, l);
            };
            lista->show();
            lista->activateWindow();
            // A failed ASSERT leaves only naPagina, not the test that called it, so the SQL checks
            // after the call still run and may fail as a consequence.
            ASSERT_TRUE(QTest::qWaitForWindowActive(lista.get()));
        }
        ASSERT_TRUE(lista->MainTable.Locate("ID_REINF_APURACAO", core::Variant(std::stoll(marco))));
        // The handler has to be in place before B_AlteraClick opens the form at the end. It uses
        // passos by reference, which is sound only because the form's whole visit takes place
        // within this function.
        quandoAbrir<DetalhesTeste>([&, r4040](DetalhesTeste& d) {
            // From the outside in: the main page, then the DIRF tab within it, then the sub-page.
            // The buttons and grids can only be clicked once all the pages around them are
            // showing.
            pagina(d.pgctrlApuracao, d.tbApuracao);
            pagina(d.pgctrlEventos, d.tbDirf);
            pagina(d.PgC_Dirf, r4040 ? d.TbS_R4040 : d.TbS_R4080);
            passos(d);
            // Drops the messages left by the steps, so whatever the steps want to check about them
            // must be checked before they return.
            script->clear();
            // The steps may have closed the form already, hence the first test. The second one
            // hides a form that the save did not close, so that it does not stay open over the
            // list.
            if (d.isVisible())
                clica(d.B_Grava);
            if (d.isVisible())
                d.hide();
        });
        lista->B_AlteraClick();
    }
    static void pagina(QTabWidget* abas, QWidget* aba)
    {
        abas->setCurrentWidget(aba);
        QApplication::processEvents();
    }
    // Tab is what makes an editor run its exit check. Typing with digita alone leaves the value
    // unchecked, and one test relies on that to reach "Grava" with a refused code still in the
    // editor.
    static void sai(ui::DbEdit* e) { QTest::keyClick(e, Qt::Key_Tab); }
    // Types into the memo without emptying it first, so a second call does not start from a clean
    // text.
    static void escreve(ui::DbMemo* m, const QString& texto)
    {
        clica(m);
        m->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(m, texto);
    }
    // Counts the month's rows that match, as text, so results are compared with "0" or "1". The
    // condition is appended after an AND: one containing OR needs its own parentheses, and "1 = 1"
    // counts all rows of the month.
    std::string r4040(const std::string& where)
    {
        return banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_4040 WHERE ID_REINF_APURACAO = " + marco + " AND " + where);
    }
    std::string r4080(const std::string& where)
    {
        return banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_4080 WHERE ID_REINF_APURACAO = " + marco + " AND " + where);
    }
    /// Fills a valid R-4040 row by typing, as the user would, from the company on.
    void preenche4040(TF_ApuracaoReinfDetalhesR4040& r, const char* data, const char* liquido)
    {
        // The order is that of a user going down the dialog, with Tab after each editor so that
        // its check runs. The base is left out on purpose: leaving the net value fills it in, and
        // typing it here would hide a broken calculation.
        digita(r.Edit_CodigoEmpresa, "2");
        sai(r.Edit_CodigoEmpresa);
        digita(r.Edit_CodigoNaturezaRendimento, "19001");
        sai(r.Edit_CodigoNaturezaRendimento);
        digita(r.Edt_DataRecebimento, data);
        sai(r.Edt_DataRecebimento);
        digita(r.Edt_ValorLiquido, liquido);
        sai(r.Edt_ValorLiquido);
        // The tax is the same whatever net value is passed. With 130,00 the row gets a base of 200
        // and a tax of 350 and is still stored, so the tests that use this helper do not depend on
        // the two matching.
        digita(r.Edit_ValorIR, "350,00");
        sai(r.Edit_ValorIR);
        escreve(r.Memo_DescricaoPagamento, "Pagamento sem beneficiario identificado");
    }

    std::string marco;
    // Kept by the fixture so that the list window lives on after naPagina returns and would be
    // reused by a further call.
    forms::FormPtr<TF_ApuracaoReinf> lista;
};

TEST_F(Dirf, R4040NetValueGivesTheBaseOnlyWhenAboveZeroAndTheRowIsStored)
{
    naPagina(true, [&](DetalhesTeste& d) {
        // Starting point for the count of 3 after the inclusion; if the demo data changes, this
        // fails first and explains the rest.
        ASSERT_EQ(d.Qr_R4040.RecordCount(), 2);
        EXPECT_EQ(d.BtnIncluirR4040->text(), "Inclui Item");
        EXPECT_EQ(d.BtnExcluirR4040->text(), "Exclui Item");
        // Registered before the click on BtnIncluirR4040 further down, since the dialog's steps
        // run while that click is being handled.
        quandoAbrir<TF_ApuracaoReinfDetalhesR4040>([&](TF_ApuracaoReinfDetalhesR4040& r) {
            EXPECT_EQ(d.F_ApuracaoReinfDetalhesR4040, &r);
            EXPECT_EQ(r.windowTitle(),
                      QString::fromUtf8("Detalhes Pagamentos/Créditos a Beneficiário não Identificados"));
            EXPECT_EQ(QApplication::focusWidget(), r.Edit_CodigoEmpresa)
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "-") << " "
                << (r.FirstTabField ? r.FirstTabField->objectName().toStdString() : "-");
            // The new row's defaults.
            EXPECT_EQ(d.Qr_R4040.State(), db::DataSetState::Insert);
            // The new row is tied to its month and has its own identifier before anything is
            // typed, while the event stays empty because nothing has been sent for it yet.
            EXPECT_EQ(d.Qr_R4040.FieldByName("ID_REINF_APURACAO").AsString().toStdString(), marco);
            EXPECT_FALSE(d.Qr_R4040.FieldByName("ID_REINF_4040").IsNull());
            EXPECT_TRUE(d.Qr_R4040.FieldByName("ID_REINF_EVENTO").IsNull());
            for (const char* c : {"VALOR_LIQUIDO", "VALOR_BASE_IR", "VALOR_IR"})
                EXPECT_EQ(d.Qr_R4040.FieldByName(c).AsFloat(), 0.0) << c;

            // A base typed by hand stays while the net value is 0.
            digita(r.Edit_ValorBaseIR, "123,45");
            sai(r.Edit_ValorBaseIR);
            digita(r.Edt_ValorLiquido, "0");
            sai(r.Edt_ValorLiquido);
            EXPECT_DOUBLE_EQ(d.Qr_R4040.FieldByName("VALOR_BASE_IR").AsFloat(), 123.45);

            // Leaving the net value replaces the base typed by hand: 650,00 is what remains of
            // 1.000,00 after a tax of 35%, so the base is 650 / 0.65 = 1000 and the 123,45 is
            // gone.
            preenche4040(r, "15/03/2024", "650,00");
            EXPECT_DOUBLE_EQ(d.Qr_R4040.FieldByName("VALOR_BASE_IR").AsFloat(), 1000.0);
            EXPECT_EQ(r.Edit_ValorBaseIR->text(), "1.000,00");
            EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
            // The memo keeps 200 characters at most.
            escreve(r.Memo_DescricaoPagamento, QString(250, QLatin1Char('x')));
            // The 250 characters exceed the limit on their own, so the result is 200 whatever was
            // in the memo before. The SQL check at the end confirms the same length in the stored
            // row.
            EXPECT_EQ(r.Memo_DescricaoPagamento->toPlainText().size(), 200);
            foto(&r, "r4040-dialog");
            clica(r.B_Grava);
            EXPECT_FALSE(r.isVisible());
        });
        clica(d.BtnIncluirR4040);
        // The form's pointer to the dialog empties itself when the dialog is gone; the dataset
        // then shows the two demo rows and the new one.
        EXPECT_TRUE(d.F_ApuracaoReinfDetalhesR4040.isNull());
        EXPECT_EQ(d.Qr_R4040.RecordCount(), 3);
        foto(d.TbS_R4040, "r4040-grid");
        fotoDireita(d.Grid_R4040, d.TbS_R4040, "r4040-grid-sums");
    });
    // One query checks all columns at once, so a count of "0" says only that some value differs.
    // It runs after the detail form has been saved as well, which shows that this second save
    // leaves the row intact.
    EXPECT_EQ(r4040("CODIGO_EMPRESA = 2 AND CODIGO_NATUREZA_RENDIMENTO = 19001 AND VALOR_LIQUIDO = 650 AND"
                    " VALOR_BASE_IR = 1000 AND VALOR_IR = 350 AND DATA_FATO_GERADOR = '2024-03-15 00:00:00' AND"
                    " LENGTH(DESCRICAO_PAGAMENTO) = 200 AND ID_REINF_EVENTO IS NULL AND DATA_ENCERRAMENTO IS NULL"),
              "1");
}

TEST_F(Dirf, CompanyAndNatureChecksOfBothDialogsWithTheirTexts)
{
    naPagina(true, [&](DetalhesTeste& d) {
        quandoAbrir<TF_ApuracaoReinfDetalhesR4040>([&](TF_ApuracaoReinfDetalhesR4040& r) {
            struct Caso {
                ui::DbEdit* editor;
                const char* codigo;
                const char* texto; // "" accepted
            };
            const char* grupo19 =
                "Atenção! A Natureza informada para este evento não pertente ao Grupo 19 - Pagamento a "
                "Beneficiário não Identificado – Retenção no recebimento!";
            // The order matters: a refused code holds the focus, so each editor's refused codes
            // are followed by a good one before the next editor gets its turn. Company 3 exists
            // but belongs to another group, and gets the same text as 77. Nature 12052 is accepted
            // here although the message speaks of group 19 only.
            const Caso casos[] = {
                {r.Edit_CodigoEmpresa, "3", "Atenção! Empresa 3 inválida ou não cadastrada."},
                {r.Edit_CodigoEmpresa, "77", "Atenção! Empresa 77 inválida ou não cadastrada."},
                {r.Edit_CodigoEmpresa, "2", ""},
                {r.Edit_CodigoNaturezaRendimento, "99999",
                 "Atenção! Código Natureza Rendimento 99999 inválido ou não cadastrado."},
                {r.Edit_CodigoNaturezaRendimento, "20001", grupo19},
                {r.Edit_CodigoNaturezaRendimento, "12052", ""},
                {r.Edit_CodigoNaturezaRendimento, "19001", ""},
            };
            for (const Caso& c : casos) {
                script->clear();
                digita(c.editor, QString::fromUtf8(c.codigo));
                sai(c.editor);
                const QString esperado = QString::fromUtf8(c.texto);
                const bool campoNome = c.editor == r.Edit_CodigoEmpresa;
                // The name looked up for the code tells whether the check passed: filled for an
                // accepted code, null for a refused one, even though the code itself is still in
                // the editor.
                const db::Field& nome = d.Qr_R4040.FieldByName(campoNome ? "RAZAO_SOCIAL" : "DESCRICAO");
                if (esperado.isEmpty()) {
                    EXPECT_TRUE(script->texts().isEmpty()) << c.codigo;
                    EXPECT_FALSE(nome.IsNull()) << c.codigo;
                } else {
                    // Must be an ASSERT, because the lines below read the first message, which
                    // would not exist if none had been shown.
                    ASSERT_EQ(script->shown().size(), 1U) << c.codigo;
                    EXPECT_EQ(script->shown()[0].text, esperado);
                    EXPECT_EQ(script->shown()[0].type, ui::MsgDlgType::Warning);
                    EXPECT_TRUE(nome.IsNull()) << c.codigo;
                    EXPECT_EQ(QApplication::focusWidget(), c.editor) << c.codigo;
                }
            }
            EXPECT_EQ(d.Qr_R4040.FieldByName("DESCRICAO").AsString(),
                      QString::fromStdString(banco("SELECT DESCRICAO FROM KAVRO_FIS.NATUREZA_RENDIMENTOS WHERE"
                                                   " CODIGO_NATUREZA_RENDIMENTO = 19001")));
            // A refused company holds the row back even when "Grava" is reached: nothing stored.
            digita(r.Edit_CodigoEmpresa, "3");
            sai(r.Edit_CodigoEmpresa);
            // Drops the message that Tab has just caused, so the one found after the click comes
            // from "Grava" itself.
            script->clear();
            clica(r.B_Grava);
            EXPECT_TRUE(r.isVisible());
            EXPECT_EQ(script->texts(),
                      QStringList{QString::fromUtf8("Atenção! Empresa 3 inválida ou não cadastrada.")});
            EXPECT_EQ(d.Qr_R4040.State(), db::DataSetState::Insert);
            // Emptied first, because a refused code would also keep the dialog open on "Sair". The
            // scripted No then answers the question asked on leaving, and the new row is given up.
            digita(r.Edit_CodigoEmpresa, "");
            script->answer(DialogResult::No);
            clica(r.B_Sair);
        });
        clica(d.BtnIncluirR4040);
        EXPECT_EQ(r4040("CODIGO_EMPRESA = 3"), "0");
        EXPECT_EQ(d.Qr_R4040.RecordCount(), 2);

        pagina(d.PgC_Dirf, d.TbS_R4080);
        quandoAbrir<TF_ApuracaoReinfDetalhesR4080>([&](TF_ApuracaoReinfDetalhesR4080& r) {
            const char* grupo20 = "Atenção! A Natureza informada para este evento não pertente ao Grupo 20 - "
                                  "Rendimentos a Pessoa Jurídica – Retenção no recebimento!";
            // 12052, accepted by the R-4040 dialog, is refused here: the exception belongs to that
            // dialog alone. The company check further down gives the same text in both.
            for (const auto& [codigo, texto] :
                 {std::pair{"12052", grupo20}, std::pair{"19001", grupo20}, std::pair{"20002", ""}}) {
                script->clear();
                digita(r.Edit_CodigoNaturezaRendimento, QString::fromUtf8(codigo));
                sai(r.Edit_CodigoNaturezaRendimento);
                // Joining the texts lets one comparison serve both outcomes: no message at all
                // gives an empty string, which is what the accepted code expects.
                EXPECT_EQ(script->texts().join('|'), QString::fromUtf8(texto)) << codigo;
                // The first character tells the cases apart: an empty expected text means an
                // accepted code, so the description must be filled, and otherwise it must be null.
                EXPECT_EQ(d.Qr_R4080.FieldByName("DESCRICAO").IsNull(), *texto != 0) << codigo;
            }
            script->clear();
            digita(r.Edit_CodigoEmpresa, "3");
            sai(r.Edit_CodigoEmpresa);
            EXPECT_EQ(script->texts(),
                      QStringList{QString::fromUtf8("Atenção! Empresa 3 inválida ou não cadastrada.")});
            EXPECT_EQ(QApplication::focusWidget(), r.Edit_CodigoEmpresa);
            // Emptied: code and name cleared, no message.
            script->clear();
            digita(r.Edit_CodigoEmpresa, "");
            sai(r.Edit_CodigoEmpresa);
            EXPECT_TRUE(script->texts().isEmpty());
            EXPECT_TRUE(d.Qr_R4080.FieldByName("CODIGO_EMPRESA").IsNull());
            EXPECT_TRUE(d.Qr_R4080.FieldByName("RAZAO_SOCIAL").IsNull());
            script->answer(DialogResult::No);
            clica(r.B_Sair);
        });
        clica(d.BtnIncluirR4080);
    });
}

TEST_F(Dirf, PayingSourceRefusesIndividualsInactiveAndUnknownAndStoresALegalEntity)
{
    // Entity 102 is made inactive before the form opens, to give the second refusal below
    // something to find.
    sql("UPDATE KAVRO_VEN.ENTIDADE SET ATIVA = 0 WHERE CODIGO_ENTIDADE = 102");
    // The user types the entity's code, but the row stores its identifier. The identifier is read
    // here so that the test can check the translation from 106.
    const std::string fonte = banco("SELECT ID_ENTIDADE FROM KAVRO_VEN.ENTIDADE WHERE CODIGO_ENTIDADE = 106");
    naPagina(false, [&](DetalhesTeste& d) {
        ASSERT_EQ(d.Qr_R4080.RecordCount(), 1);
        quandoAbrir<TF_ApuracaoReinfDetalhesR4080>([&](TF_ApuracaoReinfDetalhesR4080& r) {
            EXPECT_EQ(r.windowTitle(), QString::fromUtf8("Detalhes Retenção no Recebimento"));
            // A valid source first: its id goes in; a refused one later clears the name only.
            digita(r.Edit_CodigoEntidade, "106");
            sai(r.Edit_CodigoEntidade);
            EXPECT_TRUE(script->texts().isEmpty());
            EXPECT_EQ(d.Qr_R4080.FieldByName("ID_ENTIDADE_FONTE_PAGADORA").AsString().toStdString(), fonte);
            EXPECT_EQ(d.Qr_R4080.FieldByName("NOME").AsString(), QString::fromUtf8("Distribuidora Horizonte S.A."));
            // One case for each reason of refusal: not a legal entity, inactive, and not
            // registered. The first two name the entity, which was found; the last can only repeat
            // the code.
            for (const auto& [codigo, texto] :
                 {std::pair{"103", "Atenção! Fonte Pagadora \"Roberto Almeida Souza\" não é do tipo Pessoa Jurídica!"},
                  std::pair{"102", "Atenção! Fonte Pagadora \"Mendes & Prado Consultoria Ltda.\" Inativa!"},
                  std::pair{"999", "Atenção! Fonte Pagadora 999 inválida ou não cadastrada."}}) {
                script->clear();
                digita(r.Edit_CodigoEntidade, QString::fromUtf8(codigo));
                sai(r.Edit_CodigoEntidade);
                EXPECT_EQ(script->texts(), QStringList{QString::fromUtf8(texto)}) << codigo;
                EXPECT_TRUE(d.Qr_R4080.FieldByName("NOME").IsNull()) << codigo;
                EXPECT_EQ(QApplication::focusWidget(), r.Edit_CodigoEntidade) << codigo;
            }
            // The focus stays with the refused code until it is mended.
            clica(r.Edit_CodigoEmpresa);
            EXPECT_EQ(QApplication::focusWidget(), r.Edit_CodigoEntidade);
            digita(r.Edit_CodigoEntidade, "106");
            sai(r.Edit_CodigoEntidade);
            // Typed in full, then an individual left in the editor: "Grava" stores nothing.
            digita(r.Edit_CodigoEmpresa, "1");
            sai(r.Edit_CodigoEmpresa);
            digita(r.Edit_CodigoNaturezaRendimento, "20001");
            sai(r.Edit_CodigoNaturezaRendimento);
            digita(r.Edt_DataRecebimento, "31/03/2024");
            sai(r.Edt_DataRecebimento);
            // Gross value and base are both typed here, whereas in the R-4040 dialog the base
            // follows from the net value.
            for (auto* e : {r.Edt_ValorBruto, r.Edit_ValorBaseIR}) {
                digita(e, "2000");
                sai(e);
            }
            digita(r.Edit_ValorIR, "30");
            sai(r.Edit_ValorIR);
            escreve(r.Memo_Observacao, "Recebimento de marco");
            EXPECT_EQ(d.Qr_R4080.FieldByName("RAZAO_SOCIAL").AsString().toStdString(),
                      banco("SELECT RAZAO_SOCIAL FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"));
            // No Tab after this code, so no exit check has run when "Grava" is clicked. The row
            // must be stopped by what the click itself sets off.
            digita(r.Edit_CodigoEntidade, "103");
            script->clear();
            clica(r.B_Grava);
            EXPECT_TRUE(r.isVisible());
            // Only the demo row is there, so the completed row with the refused source has not
            // been stored.
            EXPECT_EQ(r4080("1 = 1"), "1");
            // Mended: the legal entity again, and the row goes in on the month's last day.
            digita(r.Edit_CodigoEntidade, "106");
            sai(r.Edit_CodigoEntidade);
            script->clear();
            foto(&r, "r4080-dialog");
            clica(r.B_Grava);
            EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
            EXPECT_FALSE(r.isVisible());
        });
        clica(d.BtnIncluirR4080);
        ASSERT_EQ(d.Qr_R4080.RecordCount(), 2);
        foto(d.TbS_R4080, "r4080-grid");
        fotoDireita(d.Grid_R4080, d.TbS_R4080, "r4080-grid-sums");
    });
    // Checks the identifier instead of the typed code, and the last day of the month as an
    // accepted date.
    EXPECT_EQ(r4080("ID_ENTIDADE_FONTE_PAGADORA = " + fonte
                    + " AND CODIGO_EMPRESA = 1 AND CODIGO_NATUREZA_RENDIMENTO = 20001 AND VALOR_BRUTO = 2000 AND"
                      " VALOR_BASE_IR = 2000 AND VALOR_IR = 30 AND DATA_RECEBIMENTO = '2024-03-31 00:00:00' AND"
                      " OBSERVACAO = 'Recebimento de marco'"),
              "1");
}

// Each step of the before-post checks, in the tables' order: the first failing one shows its
// text, takes the focus to its editor and keeps the row in the dialog.
struct Passo {
    // Name of the dataset field to set; the value goes straight into the row and not through an
    // editor.
    const char* campo;
    core::Variant valor;
    // Expected message, or nullptr for a good value that is only set and stays on the row for the
    // steps after it.
    const char* texto;
    // Object name of the widget that must have the focus after the refusal; unused when texto is
    // nullptr.
    const char* foco;
};

// A default Variant stands for a field without a value, which several checks tell apart from 0:
// each has its own text.
const core::Variant nulo;
// Day first, and March unless told otherwise. dia(29, 2) is the day just before the month, since
// 2024 is a leap year, and dia(1, 4) the day just after it, so the refused dates lie right at the
// borders.
core::Variant dia(int d, int m = 3) { return core::Variant(core::EncodeDate(2024, m, d)); }

TEST_F(Dirf, BeforePostChecksInTheTablesOrderWithTheirFocus)
{
    // Each field gets its bad values first and then a good one, so all earlier checks pass when a
    // field's turn comes. The later fields prove the order: at the first step the net value is
    // still 0, which would be refused too, yet only the company's text may appear. A description
    // of blanks alone counts as missing.
    const std::vector<Passo> passos4040 = {
        {"CODIGO_EMPRESA", nulo, "Atenção! O Campo Empresa Deve ser informado!", "Edit_CodigoEmpresa"},
        {"CODIGO_EMPRESA", 1, nullptr, nullptr},
        {"CODIGO_NATUREZA_RENDIMENTO", nulo, "Atenção! O Campo Natureza Rendimento Deve ser informado!",
         "Edit_CodigoNaturezaRendimento"},
        {"CODIGO_NATUREZA_RENDIMENTO", 19001, nullptr, nullptr},
        {"DATA_FATO_GERADOR", nulo, "Atenção! O Campo Data Fato Gerador Deve ser informado!", "Edt_DataRecebimento"},
        {"DATA_FATO_GERADOR", dia(29, 2),
         "Atenção! A Data Fato Gerador deve estar compreendida no período de apuração.!", "Edt_DataRecebimento"},
        {"DATA_FATO_GERADOR", dia(1, 4),
         "Atenção! A Data Fato Gerador deve estar compreendida no período de apuração.!", "Edt_DataRecebimento"},
        {"DATA_FATO_GERADOR", dia(1), nullptr, nullptr},
        {"VALOR_LIQUIDO", nulo, "Atenção! O Campo Valor Líquido Deve ser informado!", "Edt_ValorLiquido"},
        {"VALOR_LIQUIDO", 0.0, "Atenção! O Campo Valor Líquido Deve ser maior que zero!", "Edt_ValorLiquido"},
        {"VALOR_LIQUIDO", 650.0, nullptr, nullptr},
        {"VALOR_BASE_IR", nulo, "Atenção! O Campo Valor Base IR Deve ser informado!", "Edit_ValorBaseIR"},
        {"VALOR_BASE_IR", -1.0, "Atenção! O Campo Valor Base IR Deve ser maior que zero!", "Edit_ValorBaseIR"},
        {"VALOR_BASE_IR", 1000.0, nullptr, nullptr},
        {"VALOR_IR", nulo, "Atenção! O Campo Valor IR Deve ser informado!", "Edit_ValorIR"},
        {"VALOR_IR", 0.0, "Atenção! O Campo Valor IR Deve ser maior que zero!", "Edit_ValorIR"},
        {"VALOR_IR", 350.0, nullptr, nullptr},
        {"DESCRICAO_PAGAMENTO", QString("   "), "Atenção! O Campo Descrição Pagamento Deve ser informado!",
         "Memo_DescricaoPagamento"},
        {"DESCRICAO_PAGAMENTO", QString("Pagamento"), nullptr, nullptr},
        // Unlike R-4010/R-4020, an accounting date before the month is refused too.
        {"DATA_ENCERRAMENTO", dia(29, 2),
         "Atenção! O Campo Data Escrituração Contábil deve estar compreendida no Período da Apuração!",
         "edtDataEncerramento"},
        {"DATA_ENCERRAMENTO", dia(1, 4),
         "Atenção! O Campo Data Escrituração Contábil deve estar compreendida no Período da Apuração!",
         "edtDataEncerramento"},
        {"DATA_ENCERRAMENTO", dia(31), nullptr, nullptr},
    };
    // Same scheme for R-4080, with the paying source between company and nature. Its checks have
    // no step for the memo, and the last row leaves a complete record that can be saved.
    const std::vector<Passo> passos4080 = {
        {"CODIGO_EMPRESA", nulo, "Atenção! O Campo Empresa Deve ser informado!", "Edit_CodigoEmpresa"},
        {"CODIGO_EMPRESA", 1, nullptr, nullptr},
        {"CODIGO_ENTIDADE", nulo, "Atenção! O Campo Fonte Pagadora Deve ser informado!", "Edit_CodigoEntidade"},
        {"CODIGO_ENTIDADE", 106, nullptr, nullptr},
        {"CODIGO_NATUREZA_RENDIMENTO", nulo, "Atenção! O Campo Natureza Rendimento Deve ser informado!",
         "Edit_CodigoNaturezaRendimento"},
        {"CODIGO_NATUREZA_RENDIMENTO", 20001, nullptr, nullptr},
        {"DATA_RECEBIMENTO", nulo, "Atenção! O Campo Data Recebimento Deve ser informado!", "Edt_DataRecebimento"},
        {"DATA_RECEBIMENTO", dia(29, 2),
         "Atenção! A Data do Recebimento deve estar compreendida no período de apuração.!", "Edt_DataRecebimento"},
        {"DATA_RECEBIMENTO", dia(1, 4),
         "Atenção! A Data do Recebimento deve estar compreendida no período de apuração.!", "Edt_DataRecebimento"},
        {"DATA_RECEBIMENTO", dia(1), nullptr, nullptr},
        {"VALOR_BRUTO", nulo, "Atenção! O Campo Valor Bruto Deve ser informado!", "Edt_ValorBruto"},
        {"VALOR_BRUTO", -5.0, "Atenção! O Campo Valor Bruto Deve ser maior que zero!", "Edt_ValorBruto"},
        {"VALOR_BRUTO", 500.0, nullptr, nullptr},
        {"VALOR_BASE_IR", nulo, "Atenção! O Campo Valor Base IR Deve ser informado!", "Edit_ValorBaseIR"},
        {"VALOR_BASE_IR", 0.0, "Atenção! O Campo Valor Base IR Deve ser maior que zero!", "Edit_ValorBaseIR"},
        {"VALOR_BASE_IR", 500.0, nullptr, nullptr},
        {"VALOR_IR", nulo, "Atenção! O Campo Valor IR Deve ser informado!", "Edit_ValorIR"},
        {"VALOR_IR", 0.0, "Atenção! O Campo Valor IR Deve ser maior que zero!", "Edit_ValorIR"},
        {"VALOR_IR", 7.5, nullptr, nullptr},
    };
    // Sets each value on the row and tries "Grava": a text must stop it, the last valid row is stored.
    const auto percorre = [&](forms::TF_DetailGrid5& dialogo, db::Query& q, const std::vector<Passo>& passos) {
        // Works for both dialogs through their common base class; the caller passes the dataset
        // that the dialog edits.
        for (const Passo& p : passos) {
            // From an editor without an exit check, so that the values stand as set.
            dialogo.findChild<ui::DbMemo*>()->setFocus(Qt::OtherFocusReason);
            q.FieldByName(QLatin1String(p.campo)).setValue(p.valor);
            if (!p.texto)
                continue;
            script->clear();
            clica(dialogo.B_Grava);
            // Exactly one message: a second would mean that the checks went on after the first
            // failure. If this ASSERT fails, only percorre is left and the dialog is not closed by
            // it.
            ASSERT_EQ(script->shown().size(), 1U) << p.texto;
            EXPECT_EQ(script->shown()[0].text, QString::fromUtf8(p.texto));
            EXPECT_EQ(script->shown()[0].type, ui::MsgDlgType::Warning);
            EXPECT_EQ(script->shown()[0].buttons, ui::MsgDlgButtons(ui::MsgDlgBtn::OK));
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(p.foco)) << p.texto;
            EXPECT_TRUE(dialogo.isVisible());
            // Still inserting, so the refused save has neither stored nor dropped the row, and the
            // next step can go on with the same one.
            EXPECT_EQ(q.State(), db::DataSetState::Insert);
        }
        // All fields now hold their good values, so this last click must save without a word and
        // close the dialog.
        script->clear();
        clica(dialogo.B_Grava);
        EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
        EXPECT_FALSE(dialogo.isVisible());
    };
    naPagina(true, [&](DetalhesTeste& d) {
        quandoAbrir<TF_ApuracaoReinfDetalhesR4040>(
            [&](TF_ApuracaoReinfDetalhesR4040& r) { percorre(r, d.Qr_R4040, passos4040); });
        clica(d.BtnIncluirR4040);
        // The two demo rows and one more: none of the many refused attempts left a row behind.
        EXPECT_EQ(r4040("1 = 1"), "3");
        pagina(d.PgC_Dirf, d.TbS_R4080);
        quandoAbrir<TF_ApuracaoReinfDetalhesR4080>(
            [&](TF_ApuracaoReinfDetalhesR4080& r) { percorre(r, d.Qr_R4080, passos4080); });
        clica(d.BtnIncluirR4080);
    });
    // Both ends of the month are inside it.
    EXPECT_EQ(r4040("DATA_FATO_GERADOR = '2024-03-01 00:00:00' AND DATA_ENCERRAMENTO = '2024-03-31 00:00:00'"
                    " AND VALOR_IR = 350"),
              "1");
    EXPECT_EQ(r4080("DATA_RECEBIMENTO = '2024-03-01 00:00:00' AND VALOR_IR = 7.5"), "1");
}

TEST_F(Dirf, F3OpensTheLookupsWithTheirArgumentsAndAChoiceRunsTheCheck)
{
    naPagina(true, [&](DetalhesTeste& d) {
        quandoAbrir<TF_ApuracaoReinfDetalhesR4040>([&](TF_ApuracaoReinfDetalhesR4040& r) {
            // The real lookup over the group's companies: 1 and 2, not 3.
            quandoAbrir<forms::TF_PesquisaGlobal5>([&](forms::TF_PesquisaGlobal5& p) {
                // The lookup may open with its query already run; the search button is clicked
                // only if it has not.
                if (!p.Query.Active())
                    clica(p.B_Localiza);
                ASSERT_TRUE(p.Query.Active());
                QStringList codigos;
                for (p.Query.First(); !p.Query.Eof(); p.Query.Next())
                    codigos << p.Query.Fields(0).AsString();
                EXPECT_EQ(codigos, (QStringList{"1", "2"}));
                // Chosen by the first column, whatever its name, since that is the column the
                // codes were read from.
                ASSERT_TRUE(p.Query.Locate(p.Query.Fields(0).FieldName(), core::Variant(2)));
                clica(p.B_OK);
            });
            r.Edit_CodigoEmpresa->setFocus();
            QTest::keyClick(r.Edit_CodigoEmpresa, Qt::Key_F3);
            volta(&r, r.Edit_CodigoEmpresa);
            // The chosen code has gone into the row, and the company's name with it, although no
            // Tab was pressed: a choice in the lookup runs the check by itself.
            EXPECT_EQ(d.Qr_R4040.FieldByName("CODIGO_EMPRESA").AsInteger(), 2);
            EXPECT_EQ(d.Qr_R4040.FieldByName("RAZAO_SOCIAL").AsString().toStdString(),
                      banco("SELECT RAZAO_SOCIAL FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2"));

            struct Chamada {
                QString sql;
                int resultado, campo, operador;
            };
            std::vector<Chamada> chamadas;
            // The dialog's lookup function is replaced, so from here on F3 opens no window: the
            // arguments are noted and 12052 comes back as if the user had chosen it.
            r.Pesquisa() = [&](const QString& sql, int resultado, int campo, int operador,
                               const forms::ValoresParametros&) {
                chamadas.push_back({sql, resultado, campo, operador});
                return core::Variant(12052);
            };
            r.Edit_CodigoEmpresa->setFocus();
            // The key goes straight to the nature's editor while the focus is on the company. The
            // focus check below therefore shows that the lookup brings it to the editor it was
            // called for.
            QTest::keyClick(r.Edit_CodigoNaturezaRendimento, Qt::Key_F3);
            ASSERT_EQ(chamadas.size(), 1U);
            EXPECT_EQ(chamadas[0].resultado, 1);
            EXPECT_EQ(chamadas[0].campo, 2); // the description: the list has two columns
            EXPECT_EQ(chamadas[0].operador, 3);
            // The list offers group 19 plus the single code 12052, the same rule that the check on
            // the typed code applies.
            EXPECT_TRUE(
                chamadas[0].sql.contains("N.ATIVA = 1 AND (N.GRUPO = 19 OR N.CODIGO_NATUREZA_RENDIMENTO = 12052)"));
            EXPECT_EQ(QApplication::focusWidget(), r.Edit_CodigoNaturezaRendimento);
            EXPECT_EQ(d.Qr_R4040.FieldByName("CODIGO_NATUREZA_RENDIMENTO").AsInteger(), 12052);
            EXPECT_FALSE(d.Qr_R4040.FieldByName("DESCRICAO").IsNull());
            EXPECT_TRUE(script->texts().isEmpty());
            script->answer(DialogResult::No);
            clica(r.B_Sair);
        });
        clica(d.BtnIncluirR4040);

        pagina(d.PgC_Dirf, d.TbS_R4080);
        quandoAbrir<TF_ApuracaoReinfDetalhesR4080>([&](TF_ApuracaoReinfDetalhesR4080& r) {
            script->clear();
            QStringList sqls;
            std::vector<core::Variant> respostas{core::Variant(106), core::Variant(12052)};
            // The paying source searched by its trade name, the nature by its description.
            std::vector<int> argumentos{133, 123};
            r.Pesquisa() = [&](const QString& sql, int resultado, int campo, int operador,
                               const forms::ValoresParametros&) {
                // The three arguments are packed into one number: 133 means resultado 1, campo 3,
                // operador 3. The size of sqls before the append is the number of the call, and
                // at() throws if a third, unexpected lookup is made.
                EXPECT_EQ(resultado * 100 + campo * 10 + operador, argumentos.at(sqls.size()));
                sqls << sql;
                // Copied before the erase, which destroys the element in the queue.
                core::Variant v = respostas.front();
                respostas.erase(respostas.begin());
                return v;
            };
            QTest::keyClick(r.Edit_CodigoEntidade, Qt::Key_F3);
            EXPECT_EQ(d.Qr_R4080.FieldByName("NOME").AsString(), QString::fromUtf8("Distribuidora Horizonte S.A."));
            // The lookup offers group 20 only; a code of another group chosen anyway is refused.
            QTest::keyClick(r.Edit_CodigoNaturezaRendimento, Qt::Key_F3);
            ASSERT_EQ(sqls.size(), 2);
            EXPECT_TRUE(sqls[0].contains("E.TIPO_ENTIDADE = 'J' AND E.ATIVA = 1"));
            EXPECT_TRUE(sqls[0].contains("\"Nome Fantasia\""));
            EXPECT_TRUE(sqls[1].contains("(N.GRUPO = 20)"));
            // One message from two lookups: source 106 passed in silence, and 12052 was refused
            // because it is not in group 20.
            EXPECT_EQ(script->texts().size(), 1) << script->texts().join('|').toStdString();
            EXPECT_TRUE(d.Qr_R4080.FieldByName("DESCRICAO").IsNull());
            // A refused code keeps the dialog open on "Sair" too; emptied, it closes.
            script->answer(DialogResult::No);
            clica(r.B_Sair);
            EXPECT_TRUE(r.isVisible());
            digita(r.Edit_CodigoNaturezaRendimento, "");
            script->clear();
            script->answer(DialogResult::No);
            clica(r.B_Sair);
        });
        clica(d.BtnIncluirR4080);
    });
}

TEST_F(Dirf, WithoutAResponsiblePersonNoDialogOpens)
{
    // Done before the form opens, so that it loads the month without a responsible person.
    sql("UPDATE KAVRO_FIS.REINF_APURACAO SET ID_RESONSAVEL_BLOCO_4000 = NULL WHERE ID_REINF_APURACAO = " + marco);
    naPagina(true, [&](DetalhesTeste& d) {
        // Looks through the application's windows, because no handler waits for a dialog in this
        // test. Each window of either dialog type adds 1.
        const auto abertos = [] {
            int n = 0;
            for (QWidget* w : QApplication::topLevelWidgets())
                n += dynamic_cast<TF_ApuracaoReinfDetalhesR4040*>(w) || dynamic_cast<TF_ApuracaoReinfDetalhesR4080*>(w);
            return n;
        };
        for (QPushButton* b : {d.BtnIncluirR4040, d.BtnIncluirR4080}) {
            pagina(d.PgC_Dirf, b == d.BtnIncluirR4040 ? d.TbS_R4040 : d.TbS_R4080);
            script->clear();
            clica(b);
            ASSERT_EQ(script->shown().size(), 1U);
            // Only the beginning of the message is compared, so its remaining text may change
            // without breaking this test.
            EXPECT_TRUE(script->shown()[0].text.startsWith(QString::fromUtf8("Não foi informado o Responsável")));
            EXPECT_EQ(abertos(), 0);
            EXPECT_TRUE(d.F_ApuracaoReinfDetalhesR4040.isNull());
            EXPECT_TRUE(d.F_ApuracaoReinfDetalhesR4080.isNull());
        }
    });
    EXPECT_EQ(r4040("1 = 1"), "2");
    EXPECT_EQ(r4080("1 = 1"), "1");
}

TEST_F(Dirf, AfterAnInclusionTheGridIsBackOnTheFormerRow)
{
    naPagina(true, [&](DetalhesTeste& d) {
        ASSERT_EQ(d.Qr_R4040.RecordCount(), 2);
        // The last row is taken on purpose: a reload that simply fell back to the first one would
        // not pass unnoticed.
        d.Qr_R4040.Last();
        const core::Variant anterior = d.Qr_R4040.FieldByName("ID_REINF_4040").Value();
        quandoAbrir<TF_ApuracaoReinfDetalhesR4040>([&](TF_ApuracaoReinfDetalhesR4040& r) {
            preenche4040(r, "31/03/2024", "130,00");
            clica(r.B_Grava);
        });
        clica(d.BtnIncluirR4040);
        ASSERT_EQ(d.Qr_R4040.RecordCount(), 3);
        // Compared by identifier and not by position, as the reload after the save rebuilds the
        // list with one more row.
        EXPECT_EQ(d.Qr_R4040.FieldByName("ID_REINF_4040").Value(), anterior);
        // Listed by identifier: the new row last.
        d.Qr_R4040.Last();
        // 130 / 0.65 = 200, the same rule as in the first test with other numbers.
        EXPECT_EQ(d.Qr_R4040.FieldByName("VALOR_BASE_IR").AsFloat(), 200.0);
        // The new row has no event yet, and the grid's query shows such a row as not sent.
        EXPECT_EQ(d.Qr_R4040.FieldByName("SITUACAO_RFB").AsString(), "NE");
    });
    EXPECT_EQ(r4040("VALOR_LIQUIDO = 130 AND VALOR_BASE_IR = 200"), "1");
}

TEST_F(Dirf, ExclusionAsksNothingOnAnEmptyGridAndGoesToTheAuthorityFirstForAnAuthorizedRow)
{
    const std::string ids = banco("SELECT GROUP_CONCAT(ID_REINF_4040) FROM (SELECT ID_REINF_4040 FROM"
                                  " KAVRO_FIS.REINF_4040 WHERE ID_REINF_APURACAO = "
                                  + marco + " ORDER BY ID_REINF_4040)");
    // The list has the form "a,b", split at its comma. This relies on the demo month having
    // exactly two rows; with a third, segundo would hold two identifiers.
    const std::string primeiro = ids.substr(0, ids.find(','));
    const std::string segundo = ids.substr(ids.find(',') + 1);
    // The first row's event is authorized, the second's not yet sent.
    sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_RFB) VALUES"
        " (9800, "
        + marco + ", 'R4040', 'A'), (9801, " + marco + ", 'R4040', 'NE'), (9802, " + marco + ", 'R4080', 'A')");
    sql("UPDATE KAVRO_FIS.REINF_4040 SET ID_REINF_EVENTO = 9800 WHERE ID_REINF_4040 = " + primeiro);
    sql("UPDATE KAVRO_FIS.REINF_4040 SET ID_REINF_EVENTO = 9801 WHERE ID_REINF_4040 = " + segundo);
    sql("UPDATE KAVRO_FIS.REINF_4080 SET ID_REINF_EVENTO = 9802 WHERE ID_REINF_APURACAO = " + marco);
    // What the engine leaves when the authority accepts the exclusion of `evento`.
    const auto aceita = [&](int evento) {
        sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_RFB,"
            " ID_REINF_EVENTO_REFERENCIA) VALUES ("
            + std::to_string(evento + 1000) + ", " + marco + ", 'R9000', 'A', " + std::to_string(evento) + ")");
    };
    naPagina(true, [&](DetalhesTeste& d) {
        ASSERT_TRUE(d.Qr_R4040.Locate("ID_REINF_4040", core::Variant(std::stoll(primeiro))));
        EXPECT_EQ(d.Qr_R4040.FieldByName("SITUACAO_RFB").AsString(), "A");
        // No: nothing happens.
        script->answer(DialogResult::No);
        clica(d.BtnExcluirR4040);
        ASSERT_EQ(script->shown().size(), 1U);
        EXPECT_EQ(script->shown()[0].text, QString::fromUtf8("Deseja excuir Registro Gerado?"));
        EXPECT_EQ(script->shown()[0].caption, "Excluir R4040");
        EXPECT_EQ(script->shown()[0].icon, ui::MessageIcon::Question);
        EXPECT_EQ(script->shown()[0].boxButtons, ui::MessageButtons::YesNo);
        // The question comes before the call, so a No leaves the engine untouched.
        EXPECT_TRUE(d.chamadas.isEmpty());
        // The authority refuses: the row stays.
        d.falha = "ExcluirPagamentosCreditosBeneficiarioNI";
        script->clear();
        script->answer(DialogResult::Yes);
        clica(d.BtnExcluirR4040);
        EXPECT_EQ(d.chamadas, QStringList{"ExcluirPagamentosCreditosBeneficiarioNI"});
        EXPECT_EQ(r4040("1 = 1"), "2");
        // Accepted: the exclusion runs while the row is still there, then the row goes.
        d.falha.clear();
        d.chamadas.clear();
        std::string linhasNaChamada;
        // Counts the rows from within the call. The value "2" checked below proves that the row
        // was still there when the authority was asked; only then is the acceptance written.
        d.aoChamar = [&] {
            linhasNaChamada = r4040("1 = 1");
            aceita(9800);
        };
        // Located anew, so that the test does not depend on where the refused attempt left the
        // cursor.
        ASSERT_TRUE(d.Qr_R4040.Locate("ID_REINF_4040", core::Variant(std::stoll(primeiro))));
        script->answer(DialogResult::Yes);
        clica(d.BtnExcluirR4040);
        EXPECT_EQ(d.chamadas, QStringList{"ExcluirPagamentosCreditosBeneficiarioNI"});
        EXPECT_EQ(linhasNaChamada, "2");
        EXPECT_EQ(r4040("ID_REINF_4040 = " + primeiro), "0");
        // The authorized event stays although its row has gone, unlike the event of the unsent row
        // further down, which is deleted with it.
        EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = 9800"), "1");
        // The unsent row: no call, the row and its event row go.
        d.chamadas.clear();
        // What is left is the row with event 9801, in state NE, so the current row needs no
        // search.
        ASSERT_EQ(d.Qr_R4040.RecordCount(), 1);
        script->answer(DialogResult::Yes);
        clica(d.BtnExcluirR4040);
        EXPECT_TRUE(d.chamadas.isEmpty());
        EXPECT_EQ(r4040("1 = 1"), "0");
        EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = 9801"), "0");
        // Empty grid: not even the question.
        EXPECT_TRUE(d.Qr_R4040.IsEmpty());
        script->clear();
        clica(d.BtnExcluirR4040);
        EXPECT_TRUE(script->shown().empty());

        // R-4080: its own title and engine call.
        d.aoChamar = [&] { aceita(9802); };
        pagina(d.PgC_Dirf, d.TbS_R4080);
        script->clear();
        script->answer(DialogResult::Yes);
        clica(d.BtnExcluirR4080);
        EXPECT_EQ(script->shown().at(0).caption, "Excluir R4080");
        // The list was cleared before the unsent row was deleted and stayed empty since, so this
        // is the only call.
        EXPECT_EQ(d.chamadas, QStringList{"ExcluirRetencaoRecebimento"});
        EXPECT_TRUE(d.Qr_R4080.IsEmpty());
    });
    EXPECT_EQ(r4080("1 = 1"), "0");
}

TEST_F(Dirf, ExportsOfBothGridsReadBackWithCaptionsAndNumbers)
{
    const QString a = QDir(hostDir.path()).filePath("r4040.xlsx");
    const QString b = QDir(hostDir.path()).filePath("r4080.xlsx");
    naPagina(true, [&](DetalhesTeste& d) {
        // The file name is scripted before the click, because the export asks for it while the
        // click is being handled.
        script->answerFile(a);
        clica(d.SpeedButton12);
        pagina(d.PgC_Dirf, d.TbS_R4080);
        script->answerFile(b);
        clica(d.SpeedButton9);
    });
    // Reads the file back from disk, so the checks are about what was written and not about what
    // the grid holds.
    const auto le = [](const QString& arquivo) {
        const grid_test::ReadSheet s = grid_test::readBack(arquivo, "xlsx");
        EXPECT_TRUE(s.error.isEmpty()) << s.error.toStdString();
        return s;
    };
    // The header row holding a caption, and the column of each caption there.
    const auto coluna = [](const grid_test::ReadSheet& s, const QString& titulo, int& linha) {
        // The header need not be the first row, so the whole sheet is searched. linha is left on
        // the row of the caption, and data starts at linha + 1. For a missing caption the result
        // is -1 and linha ends one past the last row, so the ASSERT_GE on the column must come
        // before any cell is read.
        for (linha = 0; linha < static_cast<int>(s.rows.size()); ++linha)
            for (int c = 0; c < static_cast<int>(s.rows[linha].size()); ++c)
                if (s.rows[linha][c].text == titulo)
                    return c;
        return -1;
    };
    const grid_test::ReadSheet s4040 = le(a);
    int cabecalho = 0;
    const int liquido = coluna(s4040, QString::fromUtf8("Valor Líquido"), cabecalho);
    ASSERT_GE(liquido, 0);
    // A second row variable, so that looking for the other captions does not overwrite cabecalho,
    // which the value checks below still need.
    int outra = 0;
    EXPECT_GE(coluna(s4040, QString::fromUtf8("Data Escr. Contábil"), outra), 0);
    EXPECT_GE(coluna(s4040, QString::fromUtf8("Descrição Pagamento"), outra), 0);
    // The kind is checked as well as the value: an amount exported as text would look the same but
    // could not be summed in the sheet.
    EXPECT_EQ(s4040.at(cabecalho + 1, liquido).kind, 'n');
    EXPECT_EQ(s4040.at(cabecalho + 1, liquido).number, 6500.0);
    EXPECT_EQ(s4040.at(cabecalho + 2, liquido).number, 1300.0);

    const grid_test::ReadSheet s4080 = le(b);
    const int bruto = coluna(s4080, QString::fromUtf8("Valor Bruto"), cabecalho);
    ASSERT_GE(bruto, 0);
    EXPECT_EQ(s4080.at(cabecalho + 1, bruto).number, 40000.0);
    const int fonte = coluna(s4080, QString::fromUtf8("Código Fonte Pagadora"), outra);
    ASSERT_GE(fonte, 0);
    // Uses outra, set by the search just above; the one below changes it again, so these two lines
    // belong together.
    EXPECT_EQ(s4080.at(outra + 1, fonte).number, 106.0);
    EXPECT_GE(coluna(s4080, QString::fromUtf8("Observação"), outra), 0);
}

TEST_F(Dirf, TheCompanyCheckUsesTheEditedApportionmentsRootWithTwoListsOpen)
{
    // A month of the other group's company, shown in a second, newer list window.
    sql("INSERT INTO KAVRO_FIS.REINF_APURACAO (ID_REINF_APURACAO, CODIGO_EMPRESA, DATA_INICIAL, SITUACAO, AMBIENTE)"
        " VALUES (9900, 3, '2024-03-01 00:00:00', 'AB', 1)");
    // Declared outside the handler, so that the second list outlives the detail form and stays
    // open for the whole visit.
    forms::FormPtr<TF_ApuracaoReinf> outra;
    naPagina(true, [&](DetalhesTeste& d) {
        // The newer list is opened after the detail form, on company 3's month.
        outra = forms::Create<TF_ApuracaoReinf>(*context);
        outra->show();
        ASSERT_TRUE(outra->qryEmpresa.Locate("CODIGO_EMPRESA", core::Variant(3)));
        ASSERT_TRUE(outra->MainTable.Locate("ID_REINF_APURACAO", core::Variant(9900)));
        // The condition that gives the test its sense: the context now answers with the newer
        // list, so code that asked it for the current month would get the one of company 3.
        ASSERT_EQ(reinf::F_ApuracaoReinf(*context), outra.get());
        // The second list took the activation when it was shown; the form must have it back before
        // it is clicked.
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        quandoAbrir<TF_ApuracaoReinfDetalhesR4040>([&](TF_ApuracaoReinfDetalhesR4040& r) {
            // The edited month belongs to company 1, so 3 must be refused and 2 accepted. Taken
            // from the newer list, the group would be that of company 3 and the two answers would
            // be reversed.
            digita(r.Edit_CodigoEmpresa, "3");
            sai(r.Edit_CodigoEmpresa);
            EXPECT_EQ(script->texts(),
                      QStringList{QString::fromUtf8("Atenção! Empresa 3 inválida ou não cadastrada.")});
            script->clear();
            digita(r.Edit_CodigoEmpresa, "2");
            sai(r.Edit_CodigoEmpresa);
            EXPECT_TRUE(script->texts().isEmpty());
            EXPECT_FALSE(d.Qr_R4040.FieldByName("RAZAO_SOCIAL").IsNull());
            script->answer(DialogResult::No);
            clica(r.B_Sair);
        });
        clica(d.BtnIncluirR4040);
    });
    outra.reset();
}

} // namespace
