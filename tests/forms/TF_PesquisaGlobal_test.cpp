// The lookup dialog on a query of the caller's own, over the demo companies: the three kinds of
// match on WordSearch, GetResults, and the title order of OrdenaGrid with its "Erro no filtro!".
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "PesquisaTeste.h"
#include "erpdb/DemoDatabase.h"
#include "erpdb/ErpFixture.h"
#include "forms/TF_PesquisaGlobal.h"
#include "platform/db/MemDataset.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/GridColumn.h"
#include "support/LibraryFixture.h"

namespace {

// The condition compares Upper(RAZAO_SOCIAL), so the dialog must bind :WordSearch in capitals for
// a match.
const char* const porRazao = "SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, CIDADE FROM KAVRO_FIS.EMPRESA\n"
                             "WHERE Upper(RAZAO_SOCIAL) LIKE :WordSearch";

class TFPesquisaGlobal : public pesquisa_teste::PesquisaFixture<forms::TF_PesquisaGlobal> {
protected:
    // Text, result column and WordSearch are set before Open, which returns only when the dialog
    // closes; queue the steps with naTela first. `resultado` counts columns from 1.
    core::Variant abre(const QString& sql, int resultado = 1)
    {
        dlg->Query.SQL().setText(sql);
        dlg->ResultField = resultado;
        dlg->WordSearch = true;
        return dlg->Open();
    }
    void clicaTitulo(const QString& campo) { pesquisa_teste::clicaTitulo(dlg->DBGrid1, campo); }
};

// The radio button decides where the % goes: both sides for "conteúdo", after the text for
// "iniciado", before it for "finalizado". The text is trimmed and put in capitals first, so "
// transp " is bound as "TRANSP%".
TEST_F(TFPesquisaGlobal, SearchModesOnWordSearch)
{
    struct Caso {
        const char *nome, *radio, *texto, *parametro, *esperado;
    };
    // `parametro` is the value as bound and `esperado` the codes it finds. An underscore typed by
    // the user still matches one character: "%S_A_%" finds the "S.A." of companies 1 and 2.
    // "%KAVRO" finds nothing because the names begin with it and do not end with it.
    const Caso casos[] = {
        {"conteúdo", "RadioConteudo", "alimentos", "%ALIMENTOS%", "1,2"},
        {"iniciado por", "RadioIniciado", " transp ", "TRANSP%", "3"},
        {"finalizado por", "RadioFinalizado", "goiânia", "%GOIÂNIA", "2"},
        {"finalizado, não no fim", "RadioFinalizado", "kavro", "%KAVRO", ""},
        {"sublinhado", "RadioConteudo", "S_A_", "%S_A_%", "1,2"},
        {"hostil", "RadioConteudo", "x' OR '1'='1", "%X' OR '1'='1%", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QString inicio, achado, parametro;
        naTela([&] {
            inicio = codigos(); // emptied on show: every row
            dlg->findChild<QRadioButton*>(c.radio)->click();
            dlg->Word_Search->setFocus();
            pesquisa_teste::digita(dlg->Word_Search, QString::fromUtf8(c.texto));
            achado = codigos();
            // Read before the cancel, while the Query still belongs to the running search.
            parametro = dlg->Query.ParamByName("WordSearch").AsString();
            dlg->B_Cancela->click();
        });
        EXPECT_TRUE(abre(porRazao).isNull());
        EXPECT_EQ(inicio, "1,2,3");
        EXPECT_EQ(parametro, QString::fromUtf8(c.parametro));
        EXPECT_EQ(achado, c.esperado);
        // A cancelled run leaves no chosen row, so GetResults gives Null even for a valid column.
        EXPECT_TRUE(dlg->GetResults(1).isNull());
    }
    EXPECT_EQ(erpdb::testing::scalar(handle, "SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA"), "3");
}

// The chosen row stays available through GetResults after Open has returned its one column. A
// later run without a choice must empty it again.
TEST_F(TFPesquisaGlobal, GetResultsHoldsTheChosenRow)
{
    naTela([&] {
        EXPECT_EQ(dlg->Word_Search->text(), ""); // "%" in the form, emptied on show
        // Only one company matches "pampa", yet this dialog stays open on a single row; Return in
        // the grid makes the choice.
        pesquisa_teste::digita(dlg->Word_Search, "pampa");
        dlg->DBGrid1->tableView()->setFocus();
        QTest::keyClick(dlg->DBGrid1->tableView(), Qt::Key_Return);
    });
    EXPECT_EQ(abre(porRazao, 2).toString(), "Transportadora Pampa Ltda.");
    struct Caso {
        int indice;
        const char* esperado; // nullptr: Null
    };
    // Columns 1 to 3 exist; 0 and 4 lie just outside the range and give Null. The first element
    // names Caso so that the type of the list can be deduced.
    for (const Caso& c :
         {Caso{1, "3"}, {2, "Transportadora Pampa Ltda."}, {3, "Porto Alegre"}, {0, nullptr}, {4, nullptr}}) {
        SCOPED_TRACE(c.indice);
        const core::Variant v = dlg->GetResults(c.indice);
        if (c.esperado)
            EXPECT_EQ(v.toString(), QString::fromUtf8(c.esperado));
        else
            EXPECT_TRUE(v.isNull());
    }
    // OK on an empty result: both Open and GetResults must give Null and not the row of the
    // previous run.
    naTela([&] {
        pesquisa_teste::digita(dlg->Word_Search, "nenhuma");
        dlg->B_OK->click();
    });
    EXPECT_TRUE(abre(porRazao).isNull());
    EXPECT_TRUE(dlg->GetResults(1).isNull());
}

// Two clicks on the same title give ascending and then descending order. The caller's condition on
// UF, its bound value and the order must all survive the rewriting and the search that follows.
TEST_F(TFPesquisaGlobal, TitleOrderTogglesAndKeepsConditionAndParameters)
{
    const QString sql = "SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, CIDADE FROM KAVRO_FIS.EMPRESA\n"
                        "WHERE Upper(RAZAO_SOCIAL) LIKE :WordSearch AND UF <> :UF";
    // abre is not used here because it would set the SQL text again after UF has been given its
    // value.
    dlg->Query.SQL().setText(sql);
    dlg->Query.ParamByName("UF").setAsString("SP");
    QString asc, desc, depoisDaPesquisa;
    QStringList textos;
    naTela([&] {
        clicaTitulo("CIDADE");
        asc = codigos();
        textos << dlg->Query.SQL().Text();
        clicaTitulo("CIDADE");
        desc = codigos();
        textos << dlg->Query.SQL().Text();
        // Both remaining names contain "a", so the rows stay the same and only a lost order could
        // change "3,2".
        pesquisa_teste::digita(dlg->Word_Search, "a");
        depoisDaPesquisa = codigos();
        dlg->B_Cancela->click();
    });
    dlg->ResultField = 1;
    dlg->WordSearch = true;
    EXPECT_TRUE(dlg->Open().isNull());
    EXPECT_EQ(asc, "2,3"); // São Paulo left out by the caller's own parameter
    EXPECT_EQ(desc, "3,2");
    EXPECT_EQ(depoisDaPesquisa, "3,2");
    // Stops the test here if a click was not recorded, since the lines below index the list.
    ASSERT_EQ(textos.size(), 2);
    // Only the end of the text is compared: the whole condition comes first, the order after it,
    // and the final line break is added by Text().
    EXPECT_TRUE(textos[0].endsWith(" where Upper(RAZAO_SOCIAL) LIKE :WordSearch AND UF <> :UF order by \"CIDADE\" ASC "
                                   "/* ORDER ASC */\n"))
        << textos[0].toStdString();
    EXPECT_TRUE(textos[1].endsWith(" order by \"CIDADE\" DESC /* ORDER DESC */\n")) << textos[1].toStdString();
    EXPECT_TRUE(script->shown().empty());
}

TEST_F(TFPesquisaGlobal, ARefusedOrderShowsTheMessageAndRunsTheOldText)
{
    // The first "order by" sits inside the subquery: cut there, the text no longer parses.
    const QString sql = "SELECT * FROM (SELECT CODIGO_EMPRESA, CIDADE FROM KAVRO_FIS.EMPRESA\n"
                        "WHERE Upper(CIDADE) LIKE :WordSearch ORDER BY CIDADE DESC) X";
    QString antes, depois, linhas;
    naTela([&] {
        // Taken once the dialog is shown, so it is the text that was in use just before the click.
        antes = dlg->Query.SQL().Text();
        clicaTitulo("CODIGO_EMPRESA");
        depois = dlg->Query.SQL().Text();
        linhas = codigos();
        dlg->B_Cancela->click();
    });
    EXPECT_TRUE(abre(sql).isNull());
    EXPECT_EQ(depois, antes);
    // Descending by city gives São Paulo, Porto Alegre, Goiânia: the old statement is open again
    // with its own order.
    EXPECT_EQ(linhas, "1,3,2");
    // Exactly one message is required before its type is read by index below.
    ASSERT_EQ(script->texts(), QStringList{"Erro no filtro!"});
    EXPECT_EQ(script->shown()[0].type, ui::MsgDlgType::Error);
}

// An in-memory table has no SQL text to reorder. OrdenaGrid must leave it open and show no
// message.
TEST_F(TFPesquisaGlobal, OrdenaGridLeavesAGridOnAnotherDatasetAlone)
{
    db::MemDataset tabela;
    tabela.addFieldDef("NOME", db::FieldType::String, 20);
    tabela.Open();
    db::DataSource fonte(&tabela);
    ui::DbGrid grid;
    grid.setDataSource(&fonte);
    forms::OrdenaGrid(context->dialogs(), grid, grid.Columns(0));
    EXPECT_TRUE(tabela.Active());
    EXPECT_TRUE(script->shown().empty());
    grid.setDataSource(nullptr);
}

} // namespace
