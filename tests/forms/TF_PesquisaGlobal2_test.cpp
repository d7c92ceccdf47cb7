// The earlier lookup dialog over the demo companies: its operator order, the search without the
// automatic pick of a single match, ROWID shown and the search button that does not follow typing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "PesquisaTeste.h"
#include "erpdb/DemoDatabase.h"
#include "forms/TF_PesquisaGlobal2.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/GridColumn.h"
#include "support/LibraryFixture.h"

namespace {

// Open refers to these columns by position, counted from 1: 1 gives back the code, 2 the company's
// name.
const char* const empresas = "SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, CIDADE FROM KAVRO_FIS.EMPRESA";

using TFPesquisaGlobal2 = pesquisa_teste::PesquisaFixture<forms::TF_PesquisaGlobal2>;

// Each case hands its steps to naTela before calling Open, notes what it sees while the dialog is
// up, and compares after Open has returned. All cases share one dialog, so they also show that it
// can be opened again and again.
TEST_F(TFPesquisaGlobal2, OperatorsAndSearchesWithoutTheSingleMatchPick)
{
    struct Caso {
        const char* nome;
        int operador; // 1-based, in this form's order
        const char *esperadoOperador, *texto, *esperado;
    };
    const Caso casos[] = {
        {"contendo primeiro", 1, "Contendo", "alimentos", "1,2"},
        {"um só fica aberto", 1, "Contendo", "pampa", "3"},
        {"iniciado", 2, "Iniciado", "kavro", "1,2"},
        {"finalizado", 3, "Finalizado", "ltda.", "3"},
        {"igual", 4, "=", "TRANSPORTADORA PAMPA LTDA.", "3"},
        {"diferente", 9, "<>", "TRANSPORTADORA PAMPA LTDA.", "1,2"},
        {"nenhum", 1, "Contendo", "nenhuma", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QString achado;
        bool aberto = false;
        naTela([&] {
            EXPECT_EQ(dlg->ComboBox2->currentText(), QString::fromUtf8(c.esperadoOperador));
            pesquisa_teste::pesquisa(dlg->Word_Search, c.texto);
            // Read after the search and before the cancel. For "pampa", which matches company 3
            // alone, this shows that a single match does not close the dialog.
            aberto = dlg->isVisible();
            achado = codigos();
            dlg->B_Cancela->click();
        });
        // The steps end with a cancel, so the result is null even when rows were found.
        EXPECT_TRUE(dlg->Open(empresas, 1, 2, c.operador, forms::pgWordSearch).isNull());
        EXPECT_TRUE(aberto);
        EXPECT_EQ(achado, c.esperado);
    }
    // The position in this list plus one is the operator number passed to Open: "Contendo" is 1
    // and "<>" is 9.
    const QStringList esperados = {"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"};
    QStringList itens;
    for (int i = 0; i < dlg->ComboBox2->count(); ++i)
        itens << dlg->ComboBox2->itemText(i);
    EXPECT_EQ(itens, esperados);
}

TEST_F(TFPesquisaGlobal2, RowidShownNoOrderLineAndTheSearchButtonIgnoresTyping)
{
    // The two flags for the button start out different, so the final comparison fails if the steps
    // did not run.
    QStringList colunas, sql;
    bool rowidVisivel = false, habilitadoAntes = false, habilitadoDepois = true;
    naTela([&] {
        EXPECT_EQ(dlg->B_Pesquisa->objectName(), "B_Pesquisa");
        EXPECT_EQ(dlg->B_Pesquisa->text(), "&Pesquisar");
        for (int i = 0; i < dlg->ComboBox1->count(); ++i)
            colunas << dlg->ComboBox1->itemText(i);
        rowidVisivel = dlg->DBGrid1->columnByField("ROWID")->Visible();
        // The marker for the order clause must still be the last line of the statement, which
        // shows that nothing was added after it.
        sql = dlg->Query.SQL().lines();
        habilitadoAntes = dlg->B_Pesquisa->isEnabled();
        pesquisa_teste::digita(dlg->Word_Search, "kavro");
        habilitadoDepois = dlg->B_Pesquisa->isEnabled();
        // Enter in the grid clicks OK.
        dlg->DBGrid1->tableView()->setFocus();
        QTest::keyClick(dlg->DBGrid1->tableView(), Qt::Key_Return);
    });
    // Result column 2 is CODIGO_EMPRESA here, because ROWID takes position 1. Enter confirms a row
    // with code 1.
    const core::Variant v =
        dlg->Open("SELECT ROWID, CODIGO_EMPRESA, RAZAO_SOCIAL FROM KAVRO_FIS.EMPRESA", 2, 3, 1, forms::pgWordSearch);
    EXPECT_EQ(v.toString(), "1");
    EXPECT_EQ(colunas, (QStringList{"ROWID", "CODIGO_EMPRESA", "RAZAO_SOCIAL"}));
    EXPECT_TRUE(rowidVisivel);
    EXPECT_EQ(sql.last(), "/* Clausula ORDER BY */");
    EXPECT_EQ(habilitadoAntes, habilitadoDepois);
}

// In the pgSingle style the search panel is hidden and the grid has the focus from the start, so
// the keys work at once. Down moves to the second row, and Enter returns its column 2, the name.
TEST_F(TFPesquisaGlobal2, PlainListWithoutTheSearchPanel)
{
    bool painel = true;
    naTela([&] {
        painel = dlg->Panel1->isVisible();
        EXPECT_EQ(QApplication::focusWidget(), dlg->DBGrid1->tableView());
        QTest::keyClick(dlg->DBGrid1->tableView(), Qt::Key_Down);
        QTest::keyClick(dlg->DBGrid1->tableView(), Qt::Key_Return);
    });
    EXPECT_EQ(dlg->Open(empresas, 2, 2, 1, forms::pgSingle).toString(), "Kavro Alimentos S.A. - Filial Goiânia");
    EXPECT_FALSE(painel);
}

} // namespace
