// The single form template: Enter and Esc with real key events, handlers overridden by name.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms/TF_Single_Form5.h"
#include "platform/db/DataSource.h"
#include "platform/db/MemDataset.h"
#include "platform/ui/Application.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/DbMemo.h"
#include "platform/ui/GridView.h"
#include "support/QtApp.h"
#include "support/ScriptedDialogs.h"

namespace {

// A descendant replacing the template's handlers, calling the template's own first.
class FormTeste : public forms::TF_Single_Form5 {
public:
    // Stores nothing of `source` itself: Memo1, Grid1 and Grid2 are bound to its address, so the
    // caller must keep the data source alive as long as the form.
    explicit FormTeste(db::DataSource& source)
    {
        setWindowTitle("Teste");
        auto* layout = new QVBoxLayout(clientArea());
        // The controls are created in the order the focus tests walk them: Edit1, Edit2, Memo1.
        // Qt's default Tab chain follows creation order, so swapping these blocks changes where
        // focus goes.
        Edit1 = new QLineEdit(clientArea());
        Edit1->setObjectName("Edit1");
        Edit2 = new QLineEdit(clientArea());
        Edit2->setObjectName("Edit2");
        Memo1 = new ui::DbMemo(clientArea());
        Memo1->setObjectName("Memo1");
        Memo1->setDataSource(&source);
        Memo1->setDataField("OBS");
        Grid1 = new ui::GridView(clientArea());
        Grid1->addColumn("Grid1CODIGO", "CODIGO", "Código");
        Grid1->addColumn("Grid1NOME", "NOME", "Nome");
        Grid1->addColumn("Grid1UF", "UF", "UF");
        Grid1->setDataSource(&source);
        Grid2 = new ui::DbGrid(clientArea());
        Grid2->setDataSource(&source);
        // A braced list needs one element type for the loop to deduce, hence the casts to
        // QWidget*.
        for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Memo1),
                           static_cast<QWidget*>(Grid1), static_cast<QWidget*>(Grid2)})
            layout->addWidget(w);
        resize(500, 400);
    }
    // A virtual call made from a base constructor would not reach this override, so `criado`
    // becomes 1 only if the handler runs once the FormTeste is built.
    void FormCreate() override
    {
        TF_Single_Form5::FormCreate();
        ++criado;
    }
    void B_SairClick() override
    {
        TF_Single_Form5::B_SairClick();
        ++saidas;
    }

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    ui::DbMemo* Memo1;
    ui::GridView* Grid1;
    ui::DbGrid* Grid2;
    int criado = 0;
    int saidas = 0;
};

class SingleForm5 : public testing_support::QtFixture {
protected:
    // The fields must be defined before CreateDataSet, and the rows are in place before the form
    // is created on them. OBS is left unset in both rows.
    SingleForm5()
    {
        dados.addFieldDef("CODIGO", db::FieldType::Integer);
        dados.addFieldDef("NOME", db::FieldType::String, 40);
        dados.addFieldDef("UF", db::FieldType::String, 2);
        dados.addFieldDef("OBS", db::FieldType::Memo);
        dados.CreateDataSet();
        // The first element fixes the type as a tuple of an int and two C strings; the second
        // row's plain braces convert to it.
        for (auto [codigo, nome, uf] : {std::tuple{1, "Kavro Matriz", "SP"}, {2, "Kavro Filial", "GO"}}) {
            dados.Append();
            dados.FieldByName("CODIGO").setAsInteger(codigo);
            dados.FieldByName("NOME").setAsString(nome);
            dados.FieldByName("UF").setAsString(uf);
            dados.Post();
        }
        // Starts each test on record 1, so a single Next leads to record 2.
        dados.First();
        form = forms::Create<FormTeste>(source);
        form->show();
        form->activateWindow();
        // An ASSERT macro cannot be used in a constructor, so this is an EXPECT.
        // QApplication::focusWidget() is null unless a window of the program is active, so the
        // focus tests depend on this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // The ASSERT returns from this helper only: a failed focus is reported, but the calling test
    // goes on.
    void focus(QWidget* w)
    {
        w->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), w);
    }

    // Declaration order matters: `source` takes the address of `dados`, and members are destroyed
    // in reverse, so the form goes before the data source and dataset it is bound to.
    ui::Application app{std::make_unique<testing_support::ScriptedDialogs>()};
    db::MemDataset dados;
    db::DataSource source{&dados};
    forms::FormPtr<FormTeste> form;
};

TEST_F(SingleForm5, BuildsTheFrameAndRunsTheDerivedCreateHandlerOnce)
{
    EXPECT_EQ(form->criado, 1);
    auto* sair = form->findChild<QToolButton*>("B_Sair");
    ASSERT_NE(sair, nullptr);
    EXPECT_EQ(sair->text(), "&Sair");
    EXPECT_EQ(sair->toolTip(), "Fechar a tela");
    auto* sair1 = form->findChild<QAction*>("Sair1");
    ASSERT_NE(sair1, nullptr);
    EXPECT_EQ(sair1->shortcut(), QKeySequence(Qt::Key_Escape));
    for (const char* name : {"Panel_ToolBar", "Panel_TopToolBar", "ToolBar1", "Bevel_Panel", "Panel_Separator_1"})
        EXPECT_NE(form->findChild<QWidget*>(name), nullptr) << name;
}

TEST_F(SingleForm5, EnterInAnEditMovesToTheNextControl)
{
    focus(form->Edit1);
    QTest::keyClick(form->Edit1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form->Edit2);
    EXPECT_EQ(form->Edit1->text(), "");
    QTest::keyClick(form->Edit2, Qt::Key_Enter, Qt::KeypadModifier); // the keypad's Enter too
    EXPECT_EQ(QApplication::focusWidget(), form->Memo1);
}

TEST_F(SingleForm5, EnterInAMemoAddsALine)
{
    focus(form->Memo1);
    QTest::keyClicks(form->Memo1, "primeira");
    QTest::keyClick(form->Memo1, Qt::Key_Return);
    QTest::keyClicks(form->Memo1, "segunda");
    EXPECT_EQ(form->Memo1->toPlainText(), "primeira\nsegunda");
    EXPECT_EQ(QApplication::focusWidget(), form->Memo1);
    // The test never calls Edit itself; OBS is read after Post, by which time the typed text must
    // have travelled from the control to the field.
    dados.Post();
    EXPECT_EQ(dados.FieldByName("OBS").AsString(), "primeira\nsegunda");
}

TEST_F(SingleForm5, EnterInAStandardGridMovesToTheNextColumnAndWrapsKeepingTheRecord)
{
    QTableView* table = form->Grid2->tableView();
    // On record 2, a wrap that also jumped back to the first record would show up in RecNo.
    dados.Next();
    ASSERT_EQ(dados.RecNo(), 2);
    // No columns were added to Grid2, so the four expected are one per field: CODIGO, NOME, UF,
    // OBS. Indexes count from 0, so the keys below go 2, 3, 0.
    ASSERT_EQ(form->Grid2->ColumnCount(), 4);
    form->Grid2->setSelectedIndex(2);
    focus(table);
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(form->Grid2->SelectedIndex(), 3);
    QTest::keyClick(table, Qt::Key_Return); // from the last column to the first
    EXPECT_EQ(form->Grid2->SelectedIndex(), 0);
    EXPECT_EQ(dados.RecNo(), 2);
    EXPECT_EQ(QApplication::focusWidget(), table);
}

TEST_F(SingleForm5, EscClosesThroughTheDerivedExitHandler)
{
    focus(form->Edit2);
    QTest::keyClick(form->Edit2, Qt::Key_Escape);
    // The counter rises only in FormTeste's override, so 1 shows that Esc went through the virtual
    // handler, once, rather than just hiding the window.
    EXPECT_EQ(form->saidas, 1);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(SingleForm5, OtherKeysReachTheControl)
{
    focus(form->Edit1);
    QTest::keyClicks(form->Edit1, "abc");
    // Tab must move the focus without leaving a character in Edit1.
    QTest::keyClick(form->Edit1, Qt::Key_Tab);
    EXPECT_EQ(form->Edit1->text(), "abc");
    EXPECT_EQ(QApplication::focusWidget(), form->Edit2);
}

} // namespace
