// The R-2050 entry dialogs offscreen, reached from the detail form of the demo month of March
// 2024 with real clicks and keys; message boxes are scripted and rows are checked with SQL.
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QWindow>

#include "forms/BrowseForms.h"
#include "platform/core/Errors.h"
#include "platform/ui/DbCurrencyEdit.h"
#include "platform/ui/GridView.h"
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2050.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2050Detalhes.h"

namespace {

using reinf::TF_ApuracaoReinf;
using reinf::TF_ApuracaoReinfDetalhes;
using reinf::TF_ApuracaoReinfDetalhesR2050;
using reinf::TF_ApuracaoReinfDetalhesR2050Detalhes;

// Sets up the demo month plus a company outside the group, and leads each test to the R-2050 page.
// The tests act on the dialogs inside nested callbacks and compare what the forms hold with what
// SQL finds stored.
class R2050 : public browse_forms::BrowseFixture {
protected:
    R2050()
    {
        erpdb::fillDemoMonth(handle, hostDir.path());
        // Kept as text because it is joined into SQL statements; naPagina() converts it to a
        // number to locate the row.
        marco = banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                      " AND DATA_INICIAL = '2024-03-01 00:00:00'");
        // A company of another CNPJ root.
        sql("INSERT INTO KAVRO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF) VALUES"
            " (90, 'OUTRO GRUPO LTDA', '99.888.777/0001-00', 'SP')");
    }

    /// Opens the March row's detail form on the R-2050 page and runs `passos` on it.
    void naPagina(const std::function<void(TF_ApuracaoReinfDetalhes&)>& passos)
    {
        lista = forms::Create<TF_ApuracaoReinf>(*context);
        lista->show();
        lista->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(lista.get()));
        ASSERT_TRUE(lista->MainTable.Locate("ID_REINF_APURACAO", core::Variant(std::stoll(marco))));
        // Set before B_AlteraClick(), which opens the form. The outer and the inner page control
        // both have to be switched, otherwise the R-2050 buttons the tests click would not be
        // showing.
        quandoAbrir<TF_ApuracaoReinfDetalhes>([&](TF_ApuracaoReinfDetalhes& d) {
            d.pgctrlApuracao->setCurrentWidget(d.tbApuracao);
            d.pgctrlEventos->setCurrentWidget(d.tbProducaoRural);
            QApplication::processEvents();
            passos(d);
            script->clear();
            if (d.isVisible())
                d.hide();
        });
        lista->B_AlteraClick();
    }

    // The condition is appended after an AND, so one that contains OR needs its own parentheses;
    // "1 = 1" counts every row of the month. The count comes back as text and is compared with
    // strings such as "0".
    std::string quantos(const std::string& where)
    {
        return banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_2050 WHERE ID_REINF_APURACAO = " + marco + " AND " + where);
    }

    std::string marco;
    forms::FormPtr<TF_ApuracaoReinf> lista;
};

// Goes through one opening of the dialog: a refused save, refused input, then a valid company. The
// script is cleared between the stages so that each one sees only its own messages.
TEST_F(R2050, TheCompanyCheckRefusesOtherRootsAndTextAndStoresAValidEstablishment)
{
    // The month's demo rows are removed, so every later count covers only what the dialog stored.
    sql("DELETE FROM KAVRO_FIS.REINF_2050 WHERE ID_REINF_APURACAO = " + marco);
    naPagina([&](TF_ApuracaoReinfDetalhes& d) {
        quandoAbrir<TF_ApuracaoReinfDetalhesR2050>([&](TF_ApuracaoReinfDetalhesR2050& r) {
            EXPECT_EQ(r.windowTitle(), QString::fromUtf8("R-2050 - Informações do Estabelecimento"));
            // Another root: refused, the name cleared, the code kept and nothing stored.
            digita(r.edtEmpresa, "90");
            clica(r.B_Grava);
            ASSERT_TRUE(r.isVisible());
            ASSERT_EQ(script->shown().size(), 1U);
            EXPECT_EQ(script->shown()[0].text, QString::fromUtf8("Não foi encontrada a empresa informada!"));
            EXPECT_EQ(script->shown()[0].caption, QString::fromUtf8("Informações do estabelecimento"));
            // The dialog edits the detail form's own data set: the code 90 is still in its current
            // record while the database has no row.
            EXPECT_EQ(d.qry2050.FieldByName("CODIGO_EMPRESA").AsInteger(), 90);
            EXPECT_TRUE(d.qry2050.FieldByName("RAZAO_SOCIAL").IsNull());
            EXPECT_EQ(quantos("1 = 1"), "0");
            EXPECT_EQ(QApplication::focusWidget(), r.edtEmpresa);
            script->clear();

            // Letters are not taken; a sign alone, still no code, is refused on leaving the editor.
            digita(r.edtEmpresa, "abc");
            EXPECT_EQ(r.edtEmpresa->text(), QString());
            digita(r.edtEmpresa, "-");
            // The check runs on leaving the editor, and Tab is what leaves it.
            QTest::keyClick(r.edtEmpresa, Qt::Key_Tab);
            ASSERT_FALSE(script->shown().empty());
            EXPECT_EQ(script->shown().back().text, QString::fromUtf8("Náo foi informada uma empresa válida!"));
            script->clear();

            // A company of the group: its name shown and the row stored.
            digita(r.edtEmpresa, "1");
            QTest::keyClick(r.edtEmpresa, Qt::Key_Tab);
            // The script was cleared just before, so an empty list shows that the company was
            // accepted without any message.
            EXPECT_TRUE(script->shown().empty());
            EXPECT_FALSE(r.lblRazaoSocial->text().isEmpty());
            EXPECT_EQ(r.lblRazaoSocial->text(),
                      QString::fromStdString(
                          banco("SELECT RAZAO_SOCIAL FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1")));
            clica(r.B_Grava);
            EXPECT_FALSE(r.isVisible());
        });
        // Opens the dialog and so runs the callback above, which has to be set first; the counts
        // that follow see the state after the dialog has closed.
        clica(d.btnAdicionar2050);
        EXPECT_EQ(quantos("CODIGO_EMPRESA = 1"), "1");
        EXPECT_EQ(quantos("CODIGO_EMPRESA = 90"), "0");
    });
}

// A second close request arrives while the question of the first is still open. The dialog must
// survive it, and must also stay when the answer "Yes" leads to a save that is refused.
TEST_F(R2050, TheCloseBoxDoesNotEndTheDialogUnderItsQuestion)
{
    sql("DELETE FROM KAVRO_FIS.REINF_2050 WHERE ID_REINF_APURACAO = " + marco);
    naPagina([&](TF_ApuracaoReinfDetalhes& d) {
        quandoAbrir<TF_ApuracaoReinfDetalhesR2050>([&](TF_ApuracaoReinfDetalhesR2050& r) {
            // The window manager's close, as the window receives it.
            const auto caixaFechar = [&r] {
                QCloseEvent fechar;
                // The event goes to the native window and not to the widget's close(), which is
                // the way a request of the window manager arrives. sendEvent() handles it before
                // returning, so an event on the stack is enough.
                QCoreApplication::sendEvent(r.windowHandle(), &fechar);
                QApplication::processEvents();
            };
            digita(r.edtEmpresa, "90");
            // Starts as false, so the test also fails if the question never appears.
            bool abertoSobAPergunta = false;
            // The hook runs for each message box, including the refusal that follows the question;
            // only the question may trigger the second close.
            script->onShow([&](const testing_support::ShownDialog& m) {
                if (m.text != QString::fromUtf8("Dados alterados. Deseja gravar o registro?"))
                    return;
                caixaFechar();
                // The widget and its native window are both asked, as one could be hidden without
                // the other.
                abertoSobAPergunta = r.isVisible() && r.windowHandle()->isVisible();
            });
            // The answer is queued before the close, because the question is answered by the
            // script as soon as it opens.
            script->answer(ui::DialogResult::Yes);
            caixaFechar();
            script->onShow(nullptr);
            EXPECT_TRUE(abertoSobAPergunta);
            EXPECT_TRUE(script->texts().contains(QString::fromUtf8("Não foi encontrada a empresa informada!")));
            // "Sim" could not store the unknown company: the dialog stays, with it.
            EXPECT_TRUE(r.isVisible());
            EXPECT_EQ(quantos("1 = 1"), "0");
            script->clear();
            // Hiding sends no close event, so the dialog ends here without asking again or storing
            // the refused company.
            r.hide();
        });
        clica(d.btnAdicionar2050);
        EXPECT_EQ(quantos("1 = 1"), "0");
    });
}

// A kind of commercialisation hangs on a stored establishment, so adding one saves the
// establishment first. The test follows a save that fails, then one that works, and finally the
// removal of the kind.
TEST_F(R2050, AKindIsAddedAfterTheEstablishmentAndAFailingEstablishmentOpensNoKindDialog)
{
    sql("DELETE FROM KAVRO_FIS.REINF_2050 WHERE ID_REINF_APURACAO = " + marco);
    naPagina([&](TF_ApuracaoReinfDetalhes& d) {
        quandoAbrir<TF_ApuracaoReinfDetalhesR2050>([&](TF_ApuracaoReinfDetalhesR2050& r) {
            int criados = 0;
            // The original factory is copied before it is replaced; the replacement counts the
            // calls and passes them on, so a dialog that should not open shows up as a count above
            // 0.
            const auto cria = r.CriaDetalhes;
            r.CriaDetalhes = [&](TF_ApuracaoReinfDetalhesR2050& dono, bool permite) {
                ++criados;
                return cria(dono, permite);
            };
            digita(r.edtEmpresa, "90");
            clica(r.btnAdicionarComercializacao);
            EXPECT_EQ(criados, 0);
            EXPECT_EQ(quantos("1 = 1"), "0");
            script->clear();

            digita(r.edtEmpresa, "1");
            quandoAbrir<TF_ApuracaoReinfDetalhesR2050Detalhes>([&](TF_ApuracaoReinfDetalhesR2050Detalhes& k) {
                // Checked while the kind dialog is open: the establishment is already stored
                // although its own save button has not been clicked.
                EXPECT_EQ(quantos("CODIGO_EMPRESA = 1"), "1");
                // Indicator 5 is refused on leaving the editor, then 8 is accepted and its
                // description shown.
                digita(k.edtIndicador, "5");
                QTest::keyClick(k.edtIndicador, Qt::Key_Tab);
                ASSERT_FALSE(script->shown().empty());
                EXPECT_EQ(script->shown().back().text,
                          QString::fromUtf8("Não foi encontrado o Indicativo de Comercialização informado!"));
                script->clear();
                digita(k.edtIndicador, "8");
                QTest::keyClick(k.edtIndicador, Qt::Key_Tab);
                EXPECT_TRUE(script->shown().empty());
                EXPECT_TRUE(k.lblDescricaoIndicador->text().contains("PAA"));
                digita(k.edtValorReceitaBruta, "1500");
                clica(k.B_Grava);
                EXPECT_FALSE(k.isVisible());
            });
            clica(r.btnAdicionarComercializacao);
            EXPECT_EQ(criados, 1);
            ASSERT_EQ(r.qry2050Comercializacao.RecordCount(), 1);
            EXPECT_EQ(r.qry2050Comercializacao.FieldByName("VALOR_RECEITA_BRUTA").AsFloat(), 1500);
            // Removing asks nothing and is applied at once.
            script->clear();
            clica(r.btnRemoverComercializacao);
            EXPECT_TRUE(script->shown().empty());
            // Counted in the database before the establishment's save button is clicked, so the
            // zero comes from the removal alone.
            EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_2050_COMERCIALIZACAO C JOIN KAVRO_FIS.REINF_2050 R"
                            " ON R.ID_REINF_2050 = C.ID_REINF_2050 WHERE R.ID_REINF_APURACAO = "
                            + marco),
                      "0");
            clica(r.B_Grava);
        });
        clica(d.btnAdicionar2050);
    });
}

TEST_F(R2050, ProcessesCancelledLookupZeroValuesAndANegativeGilratAndTheSumsAfterTheReopen)
{
    // MIN gives one row even over an empty table, so the check that follows is what shows whether
    // there is a suspension to choose.
    const std::string suspensao =
        banco("SELECT MIN(ID_REINF_PROCESSO_SUSPENSAO) FROM KAVRO_FIS.REINF_PROCESSO_SUSPENSAO");
    ASSERT_FALSE(suspensao.empty());
    naPagina([&](TF_ApuracaoReinfDetalhes& d) {
        ASSERT_FALSE(d.qry2050.IsEmpty());
        const std::string id = d.qry2050.FieldByName("ID_REINF_2050").AsString().toStdString();
        // Clears the processes of all kinds of this establishment but keeps the kinds, so the
        // count starts at 0 and the sums at the end come only from the row added here.
        sql("DELETE FROM KAVRO_FIS.REINF_2050_PROCESSO WHERE ID_REINF_2050_COMERCIALIZACAO IN (SELECT "
            "ID_REINF_2050_COMERCIALIZACAO FROM KAVRO_FIS.REINF_2050_COMERCIALIZACAO WHERE ID_REINF_2050 = "
            + id + ")");
        // Reads the database and not the data set, so a row that is still being edited is not
        // counted.
        const auto processos = [&] {
            return banco(
                "SELECT COUNT(*) FROM KAVRO_FIS.REINF_2050_PROCESSO P JOIN KAVRO_FIS.REINF_2050_COMERCIALIZACAO C"
                " ON C.ID_REINF_2050_COMERCIALIZACAO = P.ID_REINF_2050_COMERCIALIZACAO WHERE C.ID_REINF_2050 = "
                + id);
        };
        quandoAbrir<TF_ApuracaoReinfDetalhesR2050>([&](TF_ApuracaoReinfDetalhesR2050& r) {
            ASSERT_FALSE(r.qry2050Comercializacao.IsEmpty());
            quandoAbrir<TF_ApuracaoReinfDetalhesR2050Detalhes>([&](TF_ApuracaoReinfDetalhesR2050Detalhes& k) {
                // One answer for each click on the add button, in order: an empty value for a
                // cancelled lookup, then the same suspension twice. A further click would need
                // another entry, since the replaced lookup takes the first one unconditionally.
                std::vector<core::Variant> respostas{core::Variant(), core::Variant(std::stoll(suspensao)),
                                                     core::Variant(std::stoll(suspensao))};
                k.Pesquisa = [&](const QString& sqlPesquisa) {
                    EXPECT_TRUE(sqlPesquisa.contains("\"Numero Processo\""));
                    core::Variant v = respostas.front();
                    respostas.erase(respostas.begin());
                    return v;
                };
                // The lookup cancelled: the appended row is gone.
                clica(k.btnAdicionarComercializacao);
                EXPECT_TRUE(k.qry2050Processos.IsEmpty());
                // An empty data set alone could still be in the middle of an insert; the Browse
                // state shows that the append was cancelled.
                EXPECT_EQ(k.qry2050Processos.State(), db::DataSetState::Browse);
                // Three zero values: refused, the row discarded.
                clica(k.btnAdicionarComercializacao);
                // The chosen suspension has filled in the number, while the suspended values are
                // untouched, so the post is refused for the values alone.
                EXPECT_FALSE(k.qry2050Processos.FieldByName("numero_processo").IsNull());
                EXPECT_THROW(k.qry2050Processos.Post(), core::Abort);
                ASSERT_FALSE(script->shown().empty());
                EXPECT_EQ(script->shown().back().text,
                          QString::fromUtf8("Deve ser informado valor em ao menos um dos campos de valores suspensos"));
                EXPECT_EQ(processos(), "0");
                EXPECT_TRUE(k.qry2050Processos.IsEmpty());
                script->clear();
                // A negative GILRAT alone is stored.
                clica(k.btnAdicionarComercializacao);
                // The rule asks for a value other than zero, not a positive one: -12.5 in a single
                // field is enough.
                k.qry2050Processos.FieldByName("valor_contrib_suspensa_gilrat").setAsFloat(-12.5);
                k.qry2050Processos.Post();
                EXPECT_TRUE(script->shown().empty());
                EXPECT_EQ(processos(), "1");
                clica(k.B_Sair);
            });
            clica(r.btnAlterarComercializacao);
            // The sum has passed from the process to its kind. As this is the establishment's only
            // process, the same -12.5 is expected one level higher, in the detail form, after this
            // dialog closes.
            EXPECT_EQ(r.qry2050Comercializacao.FieldByName("valor_contrib_suspensa_gilrat").AsFloat(), -12.5);
            clica(r.B_Sair);
        });
        clica(d.btnAlterar2050);
        EXPECT_EQ(d.qry2050.FieldByName("VALOR_CONTRIB_SUSPENSA_GILRAT").AsFloat(), -12.5);
    });
}

} // namespace
