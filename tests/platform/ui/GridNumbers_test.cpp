// Number columns of the grid typed with real keys: a cell editor takes only what its column
// holds, and a filter-row value its column cannot show is said, naming the column, while the
// rows stay as they were; Esc in the filter row cancels what was typed there. An amount cell
// reads what it is given as a dialog's amount editor does.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/MemDataset.h"
#include "platform/ui/Application.h"
#include "platform/ui/DbCurrencyEdit.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "support/QtApp.h"
#include "support/ScriptedDialogs.h"

namespace {

struct Linha {
    int id;
    int empresa;
    int natureza;
    const char* nome;
    double valor;
    double taxa;
    qlonglong cnpj;
};

const Linha linhas[] = {
    {1, 1, 19001, "Alfa", 1234.5, 12.5, 11222333000181LL},
    {2, 10, 20001, "Bravo", 20.0, 3.0, 22333444000190LL},
    {3, 2, 12052, "Charlie 1a", 5.25, 1.125, 33444555000102LL}, // a rate beyond its column's decimals
    {4, 21, 19001, "Delta", 300.0, 0.0, 44555666000113LL},
};

class GridNumbers : public testing_support::QtFixture {
protected:
    GridNumbers()
    {
        dados.addFieldDef("ID", db::FieldType::Integer);
        dados.addFieldDef("EMPRESA", db::FieldType::Integer, 0, 4, 0); // NUMBER(4)
        dados.addFieldDef("NATUREZA", db::FieldType::Integer, 0, 5, 0); // NUMBER(5)
        dados.addFieldDef("NOME", db::FieldType::String, 40);
        dados.addFieldDef("VALOR", db::FieldType::Float, 0, 15, 2);
        dados.addFieldDef("TAXA", db::FieldType::Float, 0, 5, 2);
        dados.addFieldDef("CNPJ", db::FieldType::LargeInt, 0, 14, 0);
        dados.CreateDataSet();
        for (const Linha& l : linhas) {
            dados.Append();
            dados.FieldByName("ID").setValue(l.id);
            dados.FieldByName("EMPRESA").setValue(l.empresa);
            dados.FieldByName("NATUREZA").setValue(l.natureza);
            dados.FieldByName("NOME").setValue(QString::fromUtf8(l.nome));
            dados.FieldByName("VALOR").setValue(l.valor);
            dados.FieldByName("TAXA").setValue(l.taxa);
            dados.FieldByName("CNPJ").setValue(core::Variant(static_cast<std::int64_t>(l.cnpj)));
            dados.Post();
        }
        dados.FieldByName("CNPJ").setEditMask(QStringLiteral("99\\.999\\.999\\/9999\\-99;0;_"));
        dados.First();
        grade.setDataSource(&fonte);
        grade.addColumn("colId", "ID", "ID").setVisible(false);
        grade.addColumn("colEmpresa", "EMPRESA", "Emp.");
        grade.addColumn("colNatureza", "NATUREZA", "Código")
            .setKind(ui::GridColumnKind::ButtonEdit)
            .setButtonCaption("Natureza Rendimento")
            .setWidth(200);
        grade.addColumn("colNome", "NOME", "Nome");
        grade.addColumn("colValor", "VALOR", "Valor").setKind(ui::GridColumnKind::Currency).setDisplayFormat(",0.00");
        grade.addColumn("colTaxa", "TAXA", "Taxa").setDisplayFormat("0.00 %");
        grade.addColumn("colCnpj", "CNPJ", "CNPJ").setWidth(140);
        grade.setFilterRowVisible(true);
        grade.resize(900, 300);
        grade.show();
    }
    ~GridNumbers() override { grade.setDataSource(nullptr); }

    int indice(const char* coluna) const
    {
        for (int i = 0; i < grade.ColumnCount(); ++i)
            if (grade.columns()[i]->Name() == QLatin1String(coluna))
                return i;
        ADD_FAILURE() << coluna;
        return 0;
    }
    /// Opens the editor of the cell of `coluna` in view row `linha` and gives its text box.
    QLineEdit* abre(int linha, const char* coluna)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTableView* t = grade.tableView();
        const QModelIndex celula = grade.model()->index(linha, indice(coluna));
        t->setCurrentIndex(celula);
        t->edit(celula);
        for (QLineEdit* e : t->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    QLineEdit* filtro(const char* coluna) const
    {
        return grade.tableView()->horizontalHeader()->findChild<QLineEdit*>(
            QStringLiteral("filterRow_%1").arg(indice(coluna)));
    }
    std::vector<int> ids() const
    {
        std::vector<int> vistos;
        for (int r = 0; r < grade.ViewRowCount(); ++r)
            vistos.push_back(grade.displayedValue(r, "ID").toInt());
        return vistos;
    }
    void limpaFiltros()
    {
        for (const auto& c : grade.columns())
            c->setFilterText(QString());
        script->clear();
    }

    testing_support::ScriptedDialogs* script = new testing_support::ScriptedDialogs;
    ui::Application app{std::unique_ptr<ui::Dialogs>(script)};
    db::MemDataset dados;
    db::DataSource fonte{&dados};
    ui::GridView grade;
};

TEST_F(GridNumbers, ACellEditorOfANumberColumnTakesOnlyWhatItsColumnHolds)
{
    struct Caso {
        const char* coluna;
        const char* digitado;
        const char* fica;
    };
    const Caso casos[] = {
        {"colEmpresa", "1a", "1"},
        {"colEmpresa", "12345", "1234"}, // NUMBER(4)
        {"colEmpresa", "-3", "-3"},
        {"colNatureza", "12abc,5", "125"}, // a code with a button: no decimals either
        {"colValor", "1.234,567", "1.234,56"}, // an amount, typed as shown
        {"colValor", "9e9", "99"},
        {"colTaxa", "3.5", "3,5"}, // a point is the decimal comma where no thousands are typed
        {"colNome", "1a", "1a"}, // text takes anything
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.coluna) + " " + c.digitado);
        QLineEdit* editor = abre(0, c.coluna);
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromUtf8(c.digitado));
        EXPECT_EQ(editor->text(), QString::fromUtf8(c.fica));
        QTest::keyClick(editor, Qt::Key_Escape);
        dados.Cancel();
    }

    // What stays is written as typed.
    QLineEdit* empresa = abre(1, "colEmpresa");
    ASSERT_NE(empresa, nullptr);
    empresa->selectAll();
    QTest::keyClicks(empresa, "7x");
    QTest::keyClick(empresa, Qt::Key_Tab);
    QApplication::processEvents();
    dados.Post();
    EXPECT_EQ(dados.FieldByName("ID").AsInteger(), 2);
    EXPECT_EQ(dados.FieldByName("EMPRESA").AsInteger(), 7);
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();

    // What a cell already holds stays editable, even beyond its column's decimals.
    QLineEdit* taxa = abre(2, "colTaxa");
    ASSERT_NE(taxa, nullptr);
    EXPECT_EQ(taxa->text(), "1,125");
    taxa->end(false);
    QTest::keyClicks(taxa, "9");
    EXPECT_EQ(taxa->text(), "1,1259");
    QTest::keyClick(taxa, Qt::Key_Escape);
    dados.Cancel();
}

TEST_F(GridNumbers, AFilterValueItsNumberColumnCannotShowIsSaidAndTheRowsStay)
{
    const auto recusa = [](const char* titulo) {
        return QString::fromUtf8("Número Inválido para o campo '%1'!\n\rFormato válido : 1234,56").arg(titulo);
    };
    struct Caso {
        const char* coluna;
        const char* digitado;
        const char* dito; // the caption the refusal names; null: nothing said
        const char* fica; // the filter's text afterwards
        std::vector<int> ids;
    };
    const Caso casos[] = {
        {"colEmpresa", "1a", "Emp.", "1", {1, 2, 4}},
        {"colEmpresa", "1,0", "Emp.", "10", {2}}, // the comma is said, the typing goes on
        {"colEmpresa", "21", nullptr, "21", {4}},
        {"colEmpresa", "12345", "Emp.", "1234", {}},
        {"colValor", "1.234", nullptr, "1.234", {1}},
        {"colValor", "20,0x", "Valor", "20,0", {2}},
        {"colNome", "1a", nullptr, "1a", {3}}, // a text column is searched for any text
        {"colTaxa", "%", nullptr, "%", {1, 2, 3, 4}}, // the format's own text is shown
        {"colCnpj", "/0001", nullptr, "/0001", {1, 2, 3, 4}}, // as are a mask's literals
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.coluna) + " " + c.digitado);
        limpaFiltros();
        QLineEdit* f = filtro(c.coluna);
        ASSERT_NE(f, nullptr);
        f->setFocus();
        QTest::keyClicks(f, QString::fromUtf8(c.digitado));
        QApplication::processEvents();
        EXPECT_EQ(f->text(), QString::fromUtf8(c.fica));
        EXPECT_EQ(grade.columns()[indice(c.coluna)]->FilterText(), QString::fromUtf8(c.fica));
        EXPECT_EQ(ids(), c.ids);
        if (c.dito) {
            ASSERT_EQ(script->shown().size(), 1U);
            EXPECT_EQ(script->shown()[0].text, recusa(c.dito));
            EXPECT_EQ(script->shown()[0].type, ui::MsgDlgType::Error);
        } else {
            EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
        }
    }

    // "1a" pasted at once into an empty cell: said, and every row still shown.
    limpaFiltros();
    QLineEdit* f = filtro("colEmpresa");
    f->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("1a"));
    QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(script->texts(), QStringList{recusa("Emp.")});
    EXPECT_EQ(f->text(), QString());
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 4}));
}

// Esc in a filter cell cancels what was typed there since the click, a refused letter included,
// as Esc in a cell editor cancels its edit: the cell and the rows are as before, and the window's
// Esc (a form's exit) does not run. With nothing typed, Esc is the window's again.
TEST_F(GridNumbers, EscInTheFilterRowCancelsItsEditAndASecondEscIsTheWindows)
{
    int saidas = 0;
    QAction sair;
    sair.setShortcut(QKeySequence(Qt::Key_Escape));
    sair.setShortcutContext(Qt::WindowShortcut);
    QObject::connect(&sair, &QAction::triggered, [&saidas] { ++saidas; });
    grade.addAction(&sair);
    grade.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grade));
    QLineEdit* outro = filtro("colNome");
    const auto clicaNoOutro = [&] {
        QTest::mouseClick(outro, Qt::LeftButton);
        QApplication::processEvents();
    };

    // "1" typed and left: the rows of companies 1, 10 and 21.
    QLineEdit* f = filtro("colEmpresa");
    ASSERT_NE(f, nullptr);
    QTest::mouseClick(f, Qt::LeftButton);
    QTest::keyClicks(f, "1");
    clicaNoOutro();
    ASSERT_FALSE(f->hasFocus());
    ASSERT_EQ(ids(), (std::vector<int>{1, 2, 4}));

    QTest::mouseClick(f, Qt::LeftButton);
    ASSERT_TRUE(f->hasFocus());
    QTest::keyClicks(f, "0a"); // "10", and the letter said
    EXPECT_EQ(script->texts().size(), 1);
    EXPECT_EQ(ids(), (std::vector<int>{2}));
    QTest::keyClick(f, Qt::Key_Escape);
    EXPECT_EQ(saidas, 0);
    EXPECT_EQ(f->text(), "1");
    EXPECT_EQ(grade.columns()[indice("colEmpresa")]->FilterText(), "1");
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 4}));

    QTest::keyClick(f, Qt::Key_Escape);
    EXPECT_EQ(saidas, 1);
    EXPECT_EQ(f->text(), "1");
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 4}));

    // Nothing typed since the click: Esc is the window's at once.
    clicaNoOutro();
    QTest::mouseClick(f, Qt::LeftButton);
    QTest::keyClick(f, Qt::Key_Escape);
    EXPECT_EQ(saidas, 2);
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 4}));
}

// A dialog's amount editor and the grid's amount cell on one field: every text reads alike in
// both, to the same number or to the same refusal, and each shows what was typed as it was typed.
TEST_F(GridNumbers, AnAmountCellAndADialogsAmountEditorReadEveryTextAlike)
{
    QWidget janela;
    auto* layout = new QVBoxLayout(&janela);
    auto* rotulo = new QLabel(QStringLiteral("Valor"), &janela);
    auto* editor = new ui::DbCurrencyEdit(&janela);
    rotulo->setBuddy(editor);
    auto* outro = new QLineEdit(&janela);
    layout->addWidget(rotulo);
    layout->addWidget(editor);
    layout->addWidget(outro);
    editor->setDataSource(&fonte);
    editor->setDataField("VALOR");
    janela.show();
    const char* const textos[] = {"1234,56", "1.234,56", "1234.56",  "1.5",    "12.345.678,9",
                                  "1.234",   "-7,25",    "1,234.56", "1.23.4", "12.34,5",
                                  "35,001",  "-",        ","};
    const auto ativa = [](QWidget* w) {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    };
    struct Lido {
        core::Variant valor;
        QStringList dito;
    };
    const auto le = [&] {
        QApplication::processEvents();
        Lido l{dados.FieldByName("VALOR").Value(), script->texts()};
        dados.Cancel();
        script->clear();
        return l;
    };
    for (const char* t : textos) {
        SCOPED_TRACE(t);
        const QString texto = QString::fromUtf8(t);
        ativa(&grade);
        QLineEdit* celula = abre(1, "colValor");
        ASSERT_NE(celula, nullptr);
        celula->selectAll();
        QTest::keyClicks(celula, texto);
        EXPECT_EQ(celula->text(), texto);
        QTest::keyClick(celula, Qt::Key_Tab);
        const Lido naGrade = le();
        ASSERT_EQ(dados.FieldByName("ID").AsInteger(), 2);

        ativa(&janela);
        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, texto);
        EXPECT_EQ(editor->text(), texto);
        outro->setFocus();
        const Lido noEditor = le();

        EXPECT_EQ(naGrade.valor, noEditor.valor);
        EXPECT_EQ(naGrade.dito, noEditor.dito);
        EXPECT_EQ(naGrade.dito.isEmpty(), naGrade.valor != core::Variant(20.0)) << "said, or written";
    }
    editor->setDataSource(nullptr);
}

} // namespace
