// The control grid, the data combo box and the navigator of the filter dialog, on an in-memory
// table, driven with real mouse and key events offscreen.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "platform/core/Errors.h"
#include "platform/db/DataSource.h"
#include "platform/db/MemDataset.h"
#include "platform/ui/DbComboBox.h"
#include "platform/ui/DbCtrlGrid.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/DbNavigator.h"
#include "support/QtApp.h"

namespace {

// Feeds a small two-field table through one data source to whichever control a test builds, then
// checks traffic both ways: key and mouse events must change the record or the table's state, and
// changes made on the table must show in the control. The table starts open but empty, so tests
// that need records fill it first and begin on record 1. Controls are created inside the tests and
// released before the source and table they are bound to.
class DbCtrlGridTest : public testing_support::QtFixture {
protected:
    DbCtrlGridTest()
    {
        dados.addFieldDef("NOME", db::FieldType::String, 20);
        dados.addFieldDef("UF", db::FieldType::String, 2);
        dados.CreateDataSet();
    }
    ~DbCtrlGridTest() override
    {
        // The controls go before the table they follow.
        grade.reset();
        combo.reset();
        navegador.reset();
    }
    // Odd records get SP and even ones RS, so preenche(2) yields Empresa 1/SP and Empresa 2/RS.
    // The final First matters because appending leaves the cursor on the last record.
    void preenche(int n)
    {
        for (int i = 1; i <= n; ++i) {
            dados.Append();
            dados.FieldByName("NOME").setAsString(QString("Empresa %1").arg(i));
            dados.FieldByName("UF").setAsString(i % 2 ? "SP" : "RS");
            dados.Post();
        }
        dados.First();
    }
    // Reads by zero-based row and field index, field 0 being NOME, so it needs no cursor movement;
    // RecNo counts from 1.
    QStringList nomes()
    {
        QStringList v;
        for (int r = 0; r < dados.RecordCount(); ++r)
            v << dados.recordValue(r, 0).toString();
        return v;
    }

    // Members are destroyed in reverse order, so the source goes before the table it points to.
    db::MemDataset dados;
    db::DataSource fonte{&dados};
    std::unique_ptr<ui::DbCtrlGrid> grade;
    std::unique_ptr<ui::DbComboBox> combo;
    std::unique_ptr<ui::DbNavigator> navegador;
};

TEST_F(DbCtrlGridTest, TheComboWritesTheChoiceAtOnceAndShowsNoEntryForAnotherValue)
{
    preenche(2);
    combo = std::make_unique<ui::DbComboBox>();
    // Sorting turns SP, GO, RS into GO, RS, SP, which is what makes the Home key below land on GO.
    combo->setSorted(true);
    combo->setItems({"SP", "GO", "RS"});
    combo->setDataSource(&fonte);
    combo->setDataField("UF");
    EXPECT_EQ(combo->Items(), (QStringList{"GO", "RS", "SP"}));
    EXPECT_EQ(combo->currentText(), "SP");
    combo->show();
    combo->setFocus();
    QSignalSpy escolhas(combo.get(), &ui::DbComboBox::changed);
    QTest::keyClick(combo.get(), Qt::Key_Home);
    // One key press gives one signal and an already written field, with neither a post nor a loss
    // of focus in between.
    EXPECT_EQ(escolhas.count(), 1);
    EXPECT_EQ(dados.State(), db::DataSetState::Edit);
    EXPECT_EQ(dados.FieldByName("UF").AsString(), "GO");
    dados.Post();
    dados.Next();
    EXPECT_EQ(combo->currentText(), "RS"); // follows the record
    dados.Edit();
    // MG is not among the items, so the combo must show no entry rather than keep RS selected.
    dados.FieldByName("UF").setAsString("MG");
    EXPECT_EQ(combo->currentIndex(), -1);
    dados.Cancel();
    EXPECT_EQ(combo->currentText(), "RS");
    dados.Close();
    EXPECT_EQ(combo->currentIndex(), -1);
}

TEST_F(DbCtrlGridTest, TheNavigatorInsertsAboveAndDeletesWithoutAsking)
{
    navegador = std::make_unique<ui::DbNavigator>();
    navegador->setDataSource(&fonte);
    navegador->show();
    EXPECT_TRUE(navegador->nbInsert->isEnabled());
    EXPECT_FALSE(navegador->nbDelete->isEnabled()); // nothing to delete
    preenche(2);
    // With the cursor on record 2, the insert takes position 2 and pushes Empresa 2 down to 3.
    dados.Next();
    QTest::mouseClick(navegador->nbInsert, Qt::LeftButton);
    EXPECT_EQ(dados.State(), db::DataSetState::Insert);
    EXPECT_EQ(dados.RecNo(), 2);
    dados.FieldByName("NOME").setAsString("Nova");
    dados.Post();
    EXPECT_EQ(nomes(), (QStringList{"Empresa 1", "Nova", "Empresa 2"}));
    dados.First();
    QTest::mouseClick(navegador->nbDelete, Qt::LeftButton);
    EXPECT_EQ(nomes(), (QStringList{"Nova", "Empresa 2"}));
    dados.Close();
    EXPECT_FALSE(navegador->nbInsert->isEnabled());
    EXPECT_FALSE(navegador->nbDelete->isEnabled());
}

TEST_F(DbCtrlGridTest, ThePanelsFollowTheRecordsAndAClickMovesTheEditors)
{
    preenche(6);
    grade = std::make_unique<ui::DbCtrlGrid>();
    grade->setPanelHeight(30);
    // Four panels for six records, so two records are always out of view and scrolling can be
    // tested.
    grade->setRowCount(4);
    // The label and editor are children of the edit panel, which owns them and carries them along
    // when it moves.
    auto* rotulo = new QLabel("Nome", grade->editPanel());
    rotulo->setGeometry(4, 4, 40, 22);
    auto* nome = new ui::DbEdit(grade->editPanel());
    nome->setGeometry(50, 4, 150, 22);
    nome->setDataSource(&fonte);
    nome->setDataField("NOME");
    grade->setDataSource(&fonte);
    grade->resize(260, 4 * 30 + 2);
    grade->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grade.get()));

    EXPECT_EQ(grade->PanelIndex(), 0);
    // recordOf takes a panel and gives a zero-based record, so panel 3 shows the record whose
    // RecNo is 4.
    EXPECT_EQ(grade->recordOf(3), 3);
    EXPECT_EQ(grade->editPanel()->geometry().top(), 0);
    // A click on the third panel, on the editor's place: its record, the editor focused there.
    QTest::mouseClick(grade->panel(2), Qt::LeftButton, {}, nome->geometry().center());
    EXPECT_EQ(dados.RecNo(), 3);
    EXPECT_EQ(grade->PanelIndex(), 2);
    // Panel 2 starts at 2 * 30 = 60 pixels, and the edit panel has moved there with its editor.
    EXPECT_EQ(grade->editPanel()->geometry().top(), 60);
    EXPECT_EQ(nome->text(), "Empresa 3");
    EXPECT_EQ(grade->focusWidget(), nome);

    // The last record scrolls into the last panel; the scroll bar brings the first back.
    dados.Last();
    EXPECT_EQ(grade->PanelIndex(), 3);
    // Six records less four panels puts record index 2 in the top panel, which is also the scroll
    // bar's maximum.
    EXPECT_EQ(grade->recordOf(0), 2);
    QScrollBar* barra = grade->findChild<QScrollBar*>();
    ASSERT_NE(barra, nullptr);
    EXPECT_EQ(barra->maximum(), 2);
    barra->setValue(0);
    EXPECT_EQ(grade->recordOf(0), 0);
    // Scrolled to the top, the panels show records 1 to 4; the current record was 6, so 4 is the
    // closest one left.
    EXPECT_EQ(dados.RecNo(), 4); // the nearest record still shown
    EXPECT_EQ(grade->PanelIndex(), 3);

    // A move the record refuses (its post fails) keeps the editors where they are.
    dados.BeforePost = [](db::Dataset&) { throw core::Abort(); };
    // The pending edit is what forces a post when the click below asks for another record; without
    // it the hook would not be reached.
    dados.Edit();
    dados.FieldByName("NOME").setAsString("Alterada");
    QTest::mouseClick(grade->panel(0), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(dados.RecNo(), 4);
    EXPECT_EQ(grade->PanelIndex(), 3);
    // The hook goes first, then Cancel drops the unposted name, so the close below starts from a
    // clean record.
    dados.BeforePost = nullptr;
    dados.Cancel();

    // Panels below the last record are empty and take no click.
    dados.Close();
    dados.Open();
    EXPECT_EQ(grade->PanelIndex(), -1);
    EXPECT_FALSE(grade->editPanel()->isVisible());
    QTest::mouseClick(grade->panel(1), Qt::LeftButton);
    EXPECT_TRUE(dados.IsEmpty());
    EXPECT_FALSE(grade->grab().isNull());
    nome->setDataSource(nullptr);
}

} // namespace
