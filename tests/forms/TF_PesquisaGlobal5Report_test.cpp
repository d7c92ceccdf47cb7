// The multi-selection lookup dialog over the demo companies: single and multiple results, the
// selection buttons on SEL, the active filter with its message and colours, and the reset of
// parametrosPesquisa after every run.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "PesquisaTeste.h"
#include "erpdb/DemoDatabase.h"
#include "erpdb/ErpFixture.h"
#include "forms/TF_PesquisaGlobal5Report.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "support/LibraryFixture.h"

namespace {

using Lista = QStringList;

// SEL starts at 0 on every row, so nothing is ticked at first. ATIVO is worked out from the state:
// company 3, in RS, gets 0 and counts as inactive, while companies 1 and 2 get 1.
const char* const comSelecao = "SELECT 0 SEL, CODIGO_EMPRESA, RAZAO_SOCIAL, CIDADE, UF,\n"
                               "       CASE WHEN UF = 'RS' THEN 0 ELSE 1 END ATIVO\n"
                               "  FROM KAVRO_FIS.EMPRESA";
// Has neither SEL nor ATIVO, so the dialog has to work without ticks and without the active
// filter.
const char* const simples = "SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, CIDADE FROM KAVRO_FIS.EMPRESA";

class TFPesquisaGlobal5Report : public pesquisa_teste::PesquisaFixture<forms::TF_PesquisaGlobal5Report> {
public: // the table's steps drive the dialog through the fixture
    // Fills in the parameters and runs the dialog. They have to be set for each run because Open
    // puts them back to their defaults. The result column counts from 1 and leaves SEL out: with
    // comSelecao, 1 is the code and 2 the name.
    QStringList abre(const QString& sql, bool multipla, int resultado = 1)
    {
        dlg->parametrosPesquisa.Sql = sql;
        dlg->parametrosPesquisa.utilizaMultiplasSelecao = multipla;
        dlg->parametrosPesquisa.ResultField = core::Variant(std::int64_t(resultado));
        return dlg->Open();
    }
    // The codes shown, in the grid's order, with a * on the rows whose SEL is 1.
    QString linhas()
    {
        QStringList out;
        for (int r = 0; r < dlg->GridView1->ViewRowCount(); ++r) {
            QString codigo = dlg->GridView1->displayedValue(r, "CODIGO_EMPRESA").toString();
            // The field is looked up first because the plain query has no SEL; its rows then come
            // out without a star.
            if (dlg->Query.FindField("SEL") && dlg->GridView1->displayedValue(r, "SEL").toString() == "1")
                codigo += '*';
            out << codigo;
        }
        return out.join(',');
    }
    // Space on the check cell of a row, as the user ticks it.
    void marca(int row)
    {
        QTableView* table = dlg->GridView1->tableView();
        table->setFocus();
        // Column 0 is the SEL cell, the first column of the grid. Space acts on the current cell,
        // so focus and current index must be set before the key is sent.
        table->setCurrentIndex(table->model()->index(row, 0));
        QTest::keyClick(table, Qt::Key_Space);
    }
    // The values expected whenever the dialog is not running: after creation, after a normal or
    // cancelled run, and after an Open that threw.
    void verificaPadroes()
    {
        const forms::TParametrosPesquisa& p = dlg->parametrosPesquisa;
        EXPECT_EQ(p.Sql, "");
        EXPECT_EQ(p.ResultField.toInt64(), 1);
        EXPECT_EQ(p.DefaultField.toInt64(), 2);
        EXPECT_EQ(p.DefaultOperator.toInt64(), 3);
        EXPECT_EQ(p.nomeCampoAtivo, "");
        EXPECT_EQ(p.Style, forms::pgWordSearch);
        EXPECT_FALSE(p.utilizaMultiplasSelecao);
    }
};

TEST_F(TFPesquisaGlobal5Report, SingleAndMultipleResults)
{
    struct Caso {
        const char* nome;
        bool multipla;
        const char* sql;
        int resultado;
        // The steps receive the fixture as an argument, so the table can be written without tying
        // its functions to one test object.
        std::function<void(TFPesquisaGlobal5Report&)> passos;
        Lista esperado;
    };
    auto ok = [](TFPesquisaGlobal5Report& t) { t.dlg->B_OK->click(); };
    const Caso casos[] = {
        {"simples, uma linha fecha", false, simples, 1,
         [](TFPesquisaGlobal5Report& t) { pesquisa_teste::pesquisa(t.dlg->Word_Search, "pampa"); }, Lista{"3"}},
        {"simples, a linha corrente", false, simples, 2,
         [](TFPesquisaGlobal5Report& t) {
             QTest::keyClick(t.dlg->GridView1->tableView(), Qt::Key_Down);
             t.dlg->B_OK->click();
         },
         Lista{"Kavro Alimentos S.A. - Filial Goiânia"}},
        {"simples, cancelado", false, simples, 1, [](TFPesquisaGlobal5Report& t) { t.dlg->B_Cancela->click(); },
         Lista{}},
        {"múltipla, todos", true, comSelecao, 1,
         [&](TFPesquisaGlobal5Report& t) {
             // Company 3 is inactive and hidden by the filter set at the start, so ticking all
             // marks just the two rows shown.
             t.dlg->b_SelecionarTodos->click();
             EXPECT_EQ(t.linhas(), "1*,2*");
             ok(t);
         },
         Lista{"1", "2"}},
        {"múltipla, nenhum", true, comSelecao, 2,
         [&](TFPesquisaGlobal5Report& t) {
             t.dlg->b_SelecionarTodos->click();
             t.dlg->b_DesmarcarTodos->click();
             ok(t);
         },
         Lista{}},
        {"múltipla, marcado e invertido", true, comSelecao, 2,
         [&](TFPesquisaGlobal5Report& t) {
             t.marca(0);
             EXPECT_EQ(t.linhas(), "1*,2");
             // The current row is moved to the second before the inversion, so the RecNo check can
             // tell a kept position from a jump back to the first row.
             QTest::keyClick(t.dlg->GridView1->tableView(), Qt::Key_Down);
             t.dlg->b_InverterSelecao->click();
             EXPECT_EQ(t.linhas(), "1,2*");
             EXPECT_EQ(t.dlg->Query.RecNo(), 2); // the current row stays
             ok(t);
         },
         Lista{"Kavro Alimentos S.A. - Filial Goiânia"}},
        {"múltipla, duplo clique marca e confirma", true, comSelecao, 1,
         [](TFPesquisaGlobal5Report& t) {
             QTableView* table = t.dlg->GridView1->tableView();
             // Column 2 is the name, after SEL and the code, so the double click lands outside the
             // check cell. Row 1 is company 2, which is then ticked and returned without the OK
             // button.
             const QRect cell = table->visualRect(table->model()->index(1, 2));
             QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
         },
         Lista{"2"}},
        {"múltipla, uma linha só", true, comSelecao, 1,
         [](TFPesquisaGlobal5Report& t) {
             // Ticking the second box shows all three companies and the dialog stays open.
             // Unticking the first leaves company 3 alone, and a single row closes the dialog and
             // is returned although nobody ticked it.
             QTest::mouseClick(t.dlg->cbInativos, Qt::LeftButton);
             EXPECT_TRUE(t.dlg->isVisible()); // both: every row
             QTest::mouseClick(t.dlg->cbAtivos, Qt::LeftButton); // the inactive one alone
         },
         Lista{"3"}},
        {"múltipla, cancelado", true, comSelecao, 1,
         [](TFPesquisaGlobal5Report& t) {
             // The rows are ticked before Escape, to show that a cancel drops the ticks and
             // returns an empty list.
             t.dlg->b_SelecionarTodos->click();
             QTest::keyClick(t.dlg->Word_Search, Qt::Key_Escape);
         },
         Lista{}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        dlg->Word_Search->clear(); // the text stays between runs, and the first search runs on show
        naTela([&] { c.passos(*this); });
        EXPECT_EQ(abre(c.sql, c.multipla, c.resultado), c.esperado);
        // The query has to be closed after each run, whichever way the dialog ended.
        EXPECT_FALSE(dlg->Query.Active());
        verificaPadroes();
    }
    EXPECT_TRUE(script->shown().empty());
    // Ticks and searches must leave the companies table with its three rows.
    EXPECT_EQ(erpdb::testing::scalar(handle, "SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA"), "3");
}

TEST_F(TFPesquisaGlobal5Report, ActiveFilterMessageColoursAndColumns)
{
    QStringList colunasPesquisa, colunasGrade, ocultas;
    QString comAtivos, ambos, inativos, semNenhum, linhaWhere;
    QColor corAtivo, corInativo, destaque;
    bool painelSelecao = false, painelAtivos = false;
    int largura = 0, textoMaisLargo = 0;
    naTela([&] {
        painelSelecao = dlg->pnlSelecao->isVisible();
        painelAtivos = dlg->pnlAtivos->isVisible();
        for (int i = 0; i < dlg->ComboBox1->count(); ++i)
            colunasPesquisa << dlg->ComboBox1->itemText(i);
        // Sorts the columns by visibility: ATIVO must be present for the filter and the colours,
        // but hidden from the user.
        for (const auto& c : dlg->GridView1->columns())
            (c->Visible() ? colunasGrade : ocultas) << c->FieldName();
        EXPECT_TRUE(dlg->cbAtivos->isChecked());
        EXPECT_FALSE(dlg->cbInativos->isChecked());
        comAtivos = linhas();
        QTest::mouseClick(dlg->cbInativos, Qt::LeftButton);
        ambos = linhas();
        QAbstractItemModel* model = dlg->GridView1->tableView()->model();
        // With both boxes ticked, row 0 is company 1, active and black, and row 2 is company 3,
        // inactive and red. Read here, because the next click removes the active rows.
        corAtivo = model->data(model->index(0, 1), Qt::ForegroundRole).value<QBrush>().color();
        corInativo = model->data(model->index(2, 1), Qt::ForegroundRole).value<QBrush>().color();
        destaque = dlg->GridView1->tableView()->palette().color(QPalette::Active, QPalette::Highlight);
        const ui::GridColumn* razao = dlg->GridView1->columnByField("RAZAO_SOCIAL");
        largura = razao->Width();
        // The longest name is measured in the grid's own font, so the width check does not depend
        // on the font of the machine.
        textoMaisLargo =
            dlg->GridView1->tableView()->fontMetrics().horizontalAdvance("Kavro Alimentos S.A. - Filial Goiânia");
        QTest::mouseClick(dlg->cbAtivos, Qt::LeftButton);
        inativos = linhas();
        linhaWhere = dlg->Query.SQL().lines().filter(QRegularExpression("^WHERE ")).join("|");
        // The boxes now stand at inactive alone, and this click clears the last one. The message
        // appears and the rows of the search before it, company 3, stay in the grid.
        QTest::mouseClick(dlg->cbInativos, Qt::LeftButton); // neither: a message, no search
        semNenhum = linhas();
        dlg->B_Cancela->click();
    });
    // Set directly, since abre leaves the operator alone. The search column keeps its default of
    // 2, which here counts SEL as 1 and so means CODIGO_EMPRESA, the column named in the expected
    // WHERE line.
    dlg->parametrosPesquisa.DefaultOperator = core::Variant(std::int64_t(1));
    EXPECT_EQ(abre(comSelecao, true), Lista{});
    EXPECT_TRUE(painelSelecao);
    EXPECT_TRUE(painelAtivos);
    EXPECT_EQ(colunasPesquisa, (QStringList{"CODIGO_EMPRESA", "RAZAO_SOCIAL", "CIDADE", "UF"}));
    EXPECT_EQ(colunasGrade, (QStringList{"SEL", "CODIGO_EMPRESA", "RAZAO_SOCIAL", "CIDADE", "UF"}));
    EXPECT_EQ(ocultas, QStringList{"ATIVO"});
    EXPECT_EQ(comAtivos, "1,2");
    EXPECT_EQ(ambos, "1,2,3");
    EXPECT_EQ(inativos, "3");
    EXPECT_EQ(linhaWhere, "WHERE Upper(\"CODIGO_EMPRESA\") LIKE :PESQUISA_VALOR AND ATIVO = 0 ");
    EXPECT_EQ(semNenhum, "3");
    EXPECT_EQ(script->texts(), QStringList{QString::fromUtf8("Informe uma das situações, \"Ativo\" ou \"Inativo\" !")});
    EXPECT_EQ(corAtivo, QColor(Qt::black));
    EXPECT_EQ(corInativo, QColor(Qt::red));
    EXPECT_EQ(destaque, QColor(10, 36, 106));
    EXPECT_GE(largura, textoMaisLargo); // fitted: more than three fields
    verificaPadroes();
}

// Both panels must be hidden for a query without SEL and ATIVO. The flags start as true, so the
// checks fail if the steps did not run. The search by city finds company 2 alone, which closes the
// dialog with its code.
TEST_F(TFPesquisaGlobal5Report, SingleModeWithoutActiveColumnOrSelection)
{
    bool painelSelecao = true, painelAtivos = true;
    QStringList colunas;
    naTela([&] {
        painelSelecao = dlg->pnlSelecao->isVisible();
        painelAtivos = dlg->pnlAtivos->isVisible();
        for (const auto& c : dlg->GridView1->columns())
            colunas << c->FieldName();
        EXPECT_EQ(dlg->GridView1->columns()[0]->Width(), 80); // three fields: not fitted
        dlg->ComboBox1->setCurrentText("CIDADE");
        pesquisa_teste::pesquisa(dlg->Word_Search, "goi");
    });
    EXPECT_EQ(abre(simples, false), Lista{"2"});
    EXPECT_FALSE(painelSelecao);
    EXPECT_FALSE(painelAtivos);
    EXPECT_EQ(colunas, (QStringList{"CODIGO_EMPRESA", "RAZAO_SOCIAL", "CIDADE"}));
}

TEST_F(TFPesquisaGlobal5Report, FailuresResetAndReachTheCaller)
{
    struct Caso {
        const char *nome, *sql, *ativo, *mensagem;
    };
    // The cases are an unknown table, a text with operators given as the active column, a column
    // the query lacks, and a query that has the letters ATIVO inside a text value but no such
    // field. Each error must name what was wrong.
    const Caso casos[] = {
        {"tabela desconhecida", "SELECT * FROM KAVRO_FIS.NAO_EXISTE", "", "NAO_EXISTE"},
        {"coluna ativa hostil", simples, "ATIVO = 1 OR 1", "ATIVO = 1 OR 1"},
        {"coluna ativa que não existe", simples, "SITUACAO", "SITUACAO"},
        {"ATIVO no texto, não nos campos", "SELECT CODIGO_EMPRESA, 'INATIVO' DESCRICAO FROM KAVRO_FIS.EMPRESA", "",
         "ATIVO"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        dlg->parametrosPesquisa.Sql = c.sql;
        dlg->parametrosPesquisa.nomeCampoAtivo = c.ativo;
        dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
        // Set to values other than the defaults, so that verificaPadroes can show the reset also
        // happens when Open throws.
        dlg->parametrosPesquisa.ResultField = core::Variant(std::int64_t(4));
        try {
            dlg->Open();
            // Reached just when Open returned normally, which for these cases is the failure.
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.mensagem)) << e.what();
        }
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_FALSE(dlg->Query.Active());
        verificaPadroes();
    }
    // Still usable afterwards.
    naTela([&] { pesquisa_teste::pesquisa(dlg->Word_Search, "pampa"); });
    EXPECT_EQ(abre(simples, false), Lista{"3"});
    EXPECT_EQ(erpdb::testing::scalar(handle, "SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA"), "3");
}

// The defaults must already hold before the first Open, not just as the result of a reset after a
// run.
TEST_F(TFPesquisaGlobal5Report, ResetAtCreation) { verificaPadroes(); }

} // namespace
