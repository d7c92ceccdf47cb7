// The lookup dialogs over the demo companies and users, driven offscreen with real key and mouse
// events; messages through the scripted dialogs.
#include <gtest/gtest.h>

#include <functional>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "PesquisaTeste.h"
#include "erpdb/DemoDatabase.h"
#include "erpdb/ErpFixture.h"
#include "forms/PesquisaSql.h"
#include "forms/TF_PesquisaGlobal5.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/Guard.h"
#include "shell/LibraryContext.h"
#include "support/LibraryFixture.h"

namespace {

// The demo rows behind the expected values: 1 is in São Paulo, 2 in Goiânia, 3 in Porto Alegre.
// The text has no WHERE or ORDER BY, so both come from the dialog.
const char* const empresas = "SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, CIDADE FROM KAVRO_FIS.EMPRESA";

// Open does not return until the dialog closes, so each test queues its steps with naTela first
// and then calls abre. The steps run while Open is waiting, and a step has to close the dialog
// unless a single match does.
class TFPesquisaGlobal5 : public pesquisa_teste::PesquisaFixture<forms::TF_PesquisaGlobal5> {
protected:
    void pesquisa(const QString& text) { pesquisa_teste::pesquisa(dlg->Word_Search, text); }
    void clicaTitulo(const QString& campo) { pesquisa_teste::clicaTitulo(dlg->DBGrid1, campo); }
    // campo and operador are positions counted from 1: campo 2 of `empresas` is RAZAO_SOCIAL,
    // operador 1 is "Iniciado" and 3 is "Contendo". The fixed 1 passed to Open picks the result
    // column, so a chosen company comes back as its code.
    core::Variant abre(const QString& sql, int campo = 2, int operador = 1, const QString& ordem = {},
                       forms::ValoresParametros valores = {})
    {
        return dlg->Open(sql, 1, campo, operador, forms::pgWordSearch, ordem, std::move(valores));
    }
    // Reads through the fixture's handle and not through the dialog's Query, so it can check the
    // tables after the dialog has closed.
    std::string banco(const std::string& s) { return erpdb::testing::scalar(handle, s); }
};

// No step closes the dialog here. "transportadora" begins only company 3's name, and that single
// match ends Open by itself. Lower-case text finding a capitalised name also shows that the
// starting mode ignores case.
TEST_F(TFPesquisaGlobal5, OneMatchClosesAndReturnsItsCode)
{
    naTela([&] {
        EXPECT_EQ(QApplication::focusWidget(), dlg->Word_Search);
        EXPECT_EQ(dlg->ComboBox1->currentText(), "RAZAO_SOCIAL");
        EXPECT_EQ(dlg->ComboBox2->currentText(), "Iniciado");
        pesquisa("transportadora");
    });
    EXPECT_EQ(abre(empresas).toString(), "3");
    EXPECT_FALSE(dlg->isVisible());
    // The Query is already closed when Open returns, so a caller has to use the returned value and
    // not read the row afterwards.
    EXPECT_FALSE(dlg->Query.Active());
}

TEST_F(TFPesquisaGlobal5, AColumnOrOperatorTheListLacksFallsBackToTheFirst)
{
    // A two-column list asked for its third column: the search still runs, on the first.
    naTela([&] {
        EXPECT_EQ(dlg->ComboBox1->currentText(), "CODIGO_EMPRESA");
        EXPECT_EQ(dlg->ComboBox2->currentText(), "Iniciado");
        pesquisa("3");
    });
    // Column 3 lies past the two columns and 42 past the operators. Both fall back to the first
    // entry, so "3" is looked up in CODIGO_EMPRESA and finds company 3.
    EXPECT_EQ(dlg->Open("SELECT CODIGO_EMPRESA, RAZAO_SOCIAL FROM KAVRO_FIS.EMPRESA", 1, 3, 42, forms::pgWordSearch,
                        QString())
                  .toString(),
              "3");
}

// Two names begin with "kavro", so the dialog stays open on rows 1 and 2. The title click then
// orders them by city, and a second search must replace the first condition while leaving that
// order in place.
TEST_F(TFPesquisaGlobal5, TwoMatchesStayOpenASecondSearchReplacesAndTheTitleOrderSurvives)
{
    // Filled while the dialog is open, because rows and SQL text are read from its live Query; the
    // comparisons follow once Open has returned.
    QString depoisDaPrimeira, depoisDoTitulo, depoisDaSegunda;
    QStringList sql;
    naTela([&] {
        pesquisa("kavro");
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->Query.RecNo(), 1);
        depoisDaPrimeira = codigos();
        clicaTitulo("CIDADE");
        depoisDoTitulo = codigos();
        dlg->ComboBox2->setCurrentText("Contendo");
        // "s.a." is contained in the names of companies 1 and 2 but not in 3, which ends in
        // "Ltda.", so there are again two rows and the dialog does not close.
        pesquisa("s.a.");
        depoisDaSegunda = codigos();
        sql = dlg->Query.SQL().lines();
        QTest::keyClick(dlg->DBGrid1->tableView(), Qt::Key_Escape);
    });
    EXPECT_TRUE(abre(empresas).isNull());
    EXPECT_EQ(depoisDaPrimeira, "1,2");
    EXPECT_EQ(depoisDoTitulo, "2,1"); // Goiânia before São Paulo
    EXPECT_EQ(depoisDaSegunda, "2,1");
    // count() compares whole lines and filter() looks for a part of one. Together they show that
    // the second search left exactly one condition and did not add its own below the first.
    EXPECT_EQ(sql.count("/* Clausula WHERE */"), 1);
    EXPECT_EQ(sql.filter("WHERE Upper").size(), 1);
    // ORDER BY has to stay the last line, after the rewritten condition, or the statement would
    // not parse.
    EXPECT_EQ(sql.last(), "ORDER BY \"CIDADE\"");
}

TEST_F(TFPesquisaGlobal5, DoubleClickAndF3AndOkOnEmpty)
{
    naTela([&] {
        QTest::keyClick(dlg->Word_Search, Qt::Key_F3); // empty text: every row
        EXPECT_EQ(dlg->Query.RecordCount(), 3);
        // Moves the cursor to the second record. Row 1 of the zero-based model is that same
        // record, so the double click below returns company 2.
        dlg->Query.Next();
        QTableView* table = dlg->DBGrid1->tableView();
        // visualRect answers in viewport coordinates, which is why the click goes to the viewport
        // and not to the table itself.
        const QRect cell = table->visualRect(table->model()->index(1, 1));
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    });
    EXPECT_EQ(abre(empresas).toString(), "2");

    // A second run on the same dialog: a search with no match leaves it open and empty, and OK
    // then yields Null, as a cancel does.
    naTela([&] {
        EXPECT_EQ(dlg->Word_Search->text(), ""); // kept from the last run
        pesquisa("Nenhuma");
        EXPECT_TRUE(dlg->Query.IsEmpty());
        dlg->B_OK->click();
    });
    EXPECT_TRUE(abre(empresas).isNull());
}

// The order field is passed as " NOME " with blanks on both sides; they must be trimmed before
// quoting, since "\" NOME \"" would name a different column.
TEST_F(TFPesquisaGlobal5, RowidIsHiddenAndOrderFieldIsQuoted)
{
    naTela([&] {
        for (int i = 0; i < dlg->ComboBox1->count(); ++i)
            EXPECT_NE(dlg->ComboBox1->itemText(i).toUpper(), "ROWID");
        // columnByField still finds ROWID: the grid has the column and only hides it, while the
        // search list leaves it out altogether.
        EXPECT_FALSE(dlg->DBGrid1->columnByField("ROWID")->Visible());
        EXPECT_EQ(dlg->Query.SQL().lines().last(), "ORDER BY \"NOME\"");
        EXPECT_EQ(codigos(), "1,2,3"); // by the name
        dlg->B_Cancela->click();
    });
    EXPECT_TRUE(
        abre("SELECT ROWID, CODIGO_EMPRESA, RAZAO_SOCIAL NOME FROM KAVRO_FIS.EMPRESA", 3, 1, " NOME ").isNull());
}

// The accented names check that case conversion covers letters such as â and not only ASCII. A
// typed _ or % acts as a LIKE wildcard: "S_O PAULO" finds São Paulo, and "%ALEGRE" finds Porto
// Alegre although "Iniciado" is chosen.
TEST_F(TFPesquisaGlobal5, CaseModesOnAccentedNamesAndWildcards)
{
    // `radio` is the object name handed to findChild. `esperado` is the list of codes found, empty
    // when nothing matches.
    struct Caso {
        const char *nome, *radio, *texto;
        const char* esperado;
    };
    const Caso casos[] = {
        {"maiúsculas", "RadioMaiuscula", "goiânia", "2"},
        {"minúsculas", "RadioMinuscula", "GOIÂNIA", "2"},
        {"idêntico, caixa errada", "RadioIdentico", "GOIÂNIA", ""},
        {"idêntico", "RadioIdentico", "Goiânia", "2"},
        {"sublinhado", "RadioMaiuscula", "S_O PAULO", "1"},
        {"porcento", "RadioMaiuscula", "%ALEGRE", "3"},
        {"hostil", "RadioIdentico", "x' OR '1'='1", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Marks a run in which the dialog closed by itself. A step overwrites it only if the
        // dialog is still open, so an empty list (no match) stays distinct from a single match,
        // whose code arrives through Open's return value.
        QString achado = "<aberto>";
        naTela([&] {
            dlg->findChild<QRadioButton*>(c.radio)->click();
            // abre starts on RAZAO_SOCIAL, so each run has to switch to CIDADE before typing.
            dlg->ComboBox1->setCurrentText("CIDADE");
            dlg->ComboBox2->setCurrentText("Iniciado");
            pesquisa(c.texto);
            if (dlg->isVisible()) {
                achado = codigos();
                dlg->B_Cancela->click();
            }
        });
        const core::Variant v = abre(empresas);
        if (achado == "<aberto>")
            achado = v.toString();
        EXPECT_EQ(achado, c.esperado);
    }
    // The quoted text in the last case was only compared, so the three companies are still there.
    EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA"), "3");
}

// The caller's query brings its own WHERE with a bound :RAIZ. The search condition has to be
// joined to it and the value kept through each rewrite. Porto Alegre also contains "a", so company
// 3 would show up in `depois` if the root condition were lost.
TEST_F(TFPesquisaGlobal5, ABoundCompanyRootSurvivesSearchAndTitleOrder)
{
    const QString sql = "SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, CIDADE FROM KAVRO_FIS.EMPRESA"
                        " WHERE SUBSTR(KAVRO.SO_NUMERO(CGC), 1, 8) = :RAIZ";
    QString inicio, depois;
    naTela([&] {
        inicio = codigos();
        clicaTitulo("CIDADE");
        dlg->ComboBox2->setCurrentText("Contendo");
        pesquisa("a");
        depois = codigos();
        dlg->B_Cancela->click();
    });
    // Column 3 is CIDADE and operator 3 "Contendo"; the empty braces pass no order, so the only
    // order comes from the title click.
    abre(sql, 3, 3, {}, {{"RAIZ", "11222333"}});
    EXPECT_EQ(inicio, "1,2");
    EXPECT_EQ(depois, "2,1");
}

// The argument carries its own quotes. Left as they are, they would give the valid list "CIDADE"
// DESC, "RAZAO_SOCIAL"; doubled, the whole text becomes one column name that does not exist, and
// Open throws. No steps are queued because the window is not expected to wait for input.
TEST_F(TFPesquisaGlobal5, AQuotedOrderFieldStaysOneName)
{
    EXPECT_ANY_THROW(abre(empresas, 2, 1, "CIDADE\" DESC, \"RAZAO_SOCIAL"));
    // The Query keeps the rejected text after the exception, which lets the test read how the name
    // was quoted.
    EXPECT_EQ(dlg->Query.SQL().lines().last(), "ORDER BY \"CIDADE\"\" DESC, \"\"RAZAO_SOCIAL\"");
    EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA"), "3");
}

// The second shape starts on column 3 with "Contendo". In this SELECT the third column is
// EMPRESA_PADRAO, so the step changes to NOME before searching; the result is still column 1,
// USUARIO.
TEST_F(TFPesquisaGlobal5, UsersLookupInTheSecondShape)
{
    naTela([&] {
        EXPECT_EQ(dlg->ComboBox1->currentText(), "EMPRESA_PADRAO");
        EXPECT_EQ(dlg->ComboBox2->currentText(), "Contendo");
        dlg->ComboBox1->setCurrentText("NOME");
        pesquisa("fiscal");
    });
    EXPECT_EQ(abre("SELECT USUARIO, NOME, EMPRESA_PADRAO FROM KAVRO.USUARIO", 3, 3).toString(), "FISCAL");
}

// A form of the apportionment kind: two code boxes filled through F_PesquisaGlobal5, in the two
// shapes those forms use.
class FormChamadora : public QWidget {
public:
    // Each button asks for the global dialog when it is clicked, not when the form is built, so
    // the global has to be set before the click. `context` is captured by reference and must
    // outlive the form.
    explicit FormChamadora(shell::LibraryContext& context) : QWidget(nullptr, Qt::Window)
    {
        auto* layout = new QVBoxLayout(this);
        // Goes through the addresses of the members so that one loop creates both pairs. It must
        // run before the connections below, which use the button pointers.
        for (auto [edit, button] : {std::pair{&edtEmpresa, &btnEmpresa}, std::pair{&edtUsuario, &btnUsuario}}) {
            *edit = new QLineEdit(this);
            *button = new QToolButton(this);
            layout->addWidget(*edit);
            layout->addWidget(*button);
        }
        ui::connectGuarded(btnEmpresa, &QToolButton::clicked, this, [this, &context] {
            const core::Variant v =
                forms::F_PesquisaGlobal5(context).Open(empresas, 1, 2, 1, forms::pgWordSearch, QString());
            // Null means that nothing was chosen; the box then keeps the code it already had.
            if (!v.isNull())
                edtEmpresa->setText(v.toString());
        });
        // NOME is last in this SELECT, so starting column 3 is the user's name here.
        ui::connectGuarded(btnUsuario, &QToolButton::clicked, this, [this, &context] {
            const core::Variant v =
                forms::F_PesquisaGlobal5(context).Open("SELECT USUARIO, EMPRESA_PADRAO, NOME FROM KAVRO.USUARIO", 1, 3,
                                                       3, forms::pgWordSearch, QString());
            if (!v.isNull())
                edtUsuario->setText(v.toString());
        });
    }
    QLineEdit *edtEmpresa = nullptr, *edtUsuario = nullptr;
    QToolButton *btnEmpresa = nullptr, *btnUsuario = nullptr;
};

TEST_F(TFPesquisaGlobal5, ACallerFormPicksThroughTheGlobalInBothShapes)
{
    // The global only borrows the dialog that the fixture owns. It is cleared at the end of the
    // test so that it does not keep a pointer to a destroyed window.
    context->globalForm(shell::GlobalForm::F_PesquisaGlobal5) = dlg.get();
    FormChamadora caller(*context);
    caller.show();
    naTela([&] {
        EXPECT_EQ(dlg->ComboBox1->currentText(), "RAZAO_SOCIAL");
        pesquisa("transp");
    });
    // The click handler calls Open, so mouseClick returns only after the dialog has closed; the
    // steps must already be queued.
    QTest::mouseClick(caller.btnEmpresa, Qt::LeftButton);
    EXPECT_EQ(caller.edtEmpresa->text(), "3");

    naTela([&] {
        EXPECT_EQ(dlg->ComboBox1->currentText(), "NOME");
        EXPECT_EQ(dlg->ComboBox2->currentText(), "Contendo");
        EXPECT_EQ(dlg->Word_Search->text(), "transp"); // kept from the last run
        // "transp" is still in the box, and the new search must replace it rather than add to it
        // for "paulo" to find a user.
        pesquisa("paulo");
    });
    QTest::mouseClick(caller.btnUsuario, Qt::LeftButton);
    EXPECT_EQ(caller.edtUsuario->text(), "CONSULTA");

    naTela([&] { QTest::keyClick(dlg->Word_Search, Qt::Key_Escape); });
    QTest::mouseClick(caller.btnUsuario, Qt::LeftButton);
    EXPECT_EQ(caller.edtUsuario->text(), "CONSULTA"); // cancelled: unchanged
    EXPECT_TRUE(script->shown().empty());
    context->globalForm(shell::GlobalForm::F_PesquisaGlobal5).clear();
}

// Typed text has to reach the query as a value and column titles as quoted names. Each case must
// find no row, and the contents of both tables must be the same before and after.
TEST_F(TFPesquisaGlobal5, HostileTextChangesNoStatement)
{
    // Joins the rows of each table into one string, so a changed, added or deleted row shows up as
    // a difference.
    const std::string antes = banco("SELECT GROUP_CONCAT(CODIGO_EMPRESA || RAZAO_SOCIAL || CIDADE, '|') FROM "
                                    "KAVRO_FIS.EMPRESA")
        + banco("SELECT GROUP_CONCAT(USUARIO || NOME, '|') FROM KAVRO.USUARIO");
    struct Caso {
        const char *nome, *operador, *texto;
    };
    // The last case types something that looks like a parameter name; it must be compared as plain
    // text and not be taken for a parameter.
    const Caso casos[] = {
        {"aspas", "Contendo", "x' OR '1'='1"},
        {"igual", "=", "' OR 1=1 --"},
        {"comando", "Iniciado", "'; DELETE FROM KAVRO_FIS.EMPRESA; --"},
        {"parametro", "Contendo", ":PESQUISA_VALOR"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // -1 tells steps that never ran from a search that really found 0 rows.
        int linhas = -1;
        naTela([&] {
            dlg->RadioIdentico->click();
            dlg->ComboBox2->setCurrentText(c.operador);
            pesquisa(c.texto);
            linhas = dlg->Query.RecordCount();
            dlg->B_Cancela->click();
        });
        EXPECT_TRUE(abre(empresas).isNull());
        EXPECT_EQ(linhas, 0);
    }
    // A title holding a double quote orders by that one name.
    QString ultima;
    QString ordem;
    naTela([&] {
        clicaTitulo("A\"B");
        ultima = dlg->Query.SQL().lines().last();
        ordem = codigos();
        dlg->B_Cancela->click();
    });
    // Within an SQL quoted name a double quote is written twice, so this alias produces a column
    // titled A"B. The order clause must double it again to reach the same column.
    abre("SELECT CODIGO_EMPRESA, CIDADE AS \"A\"\"B\" FROM KAVRO_FIS.EMPRESA");
    EXPECT_EQ(ultima, "ORDER BY \"A\"\"B\"");
    EXPECT_EQ(ordem, "2,3,1"); // Goiânia, Porto Alegre, São Paulo
    const std::string depois = banco("SELECT GROUP_CONCAT(CODIGO_EMPRESA || RAZAO_SOCIAL || CIDADE, '|') FROM "
                                     "KAVRO_FIS.EMPRESA")
        + banco("SELECT GROUP_CONCAT(USUARIO || NOME, '|') FROM KAVRO.USUARIO");
    EXPECT_EQ(depois, antes);
}

// Checks the text rewriting alone, without a dialog or database. The comparison is exact,
// including the double blanks where the statement is cut and joined again.
TEST(PesquisaSql, OrdenaGridText)
{
    struct Caso {
        const char *nome, *texto, *esperado;
    };
    // The trailing ORDER comment tells the current direction: none gives ASC, ASC turns to DESC
    // and DESC back to ASC. An order on the same column without that comment is removed instead of
    // reversed.
    const Caso casos[] = {
        {"sem ordem", "SELECT * FROM T where A = :WordSearch",
         "SELECT * FROM T  where A = :WordSearch order by \"B\" ASC /* ORDER ASC */"},
        {"inverte", "SELECT * FROM T order by \"B\" ASC /* ORDER ASC */",
         "SELECT * FROM T  order by \"B\" DESC /* ORDER DESC */"},
        {"volta", "SELECT * FROM T order by \"B\" DESC /* ORDER DESC */",
         "SELECT * FROM T  order by \"B\" ASC /* ORDER ASC */"},
        {"exata sai", "SELECT * FROM T ORDER BY \"B\"", "SELECT * FROM T "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(forms::textoOrdenaGrid(c.texto, "B"), QString::fromUtf8(c.esperado));
    }
    EXPECT_EQ(forms::nomeEntreAspas("A\"B"), "\"A\"\"B\"");
}

} // namespace
