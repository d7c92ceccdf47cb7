// The standard data grid: columns of the fields or its own, titles, the selected column, the
// read-only switch and its signals, driven with real mouse and key events offscreen.
#include <gtest/gtest.h>

#include <QMetaType>

#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "platform/db/DataSource.h"
#include "platform/db/MemDataset.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/GridColumn.h"
#include "support/QtApp.h"

// Puts the grid on a three-record table and checks that columns, selection and current record stay
// in step through closings, clicks and typing. Without columns of its own the grid rebuilds them
// from the fields at every opening; added columns replace these and persist. The fixture fills the
// table and binds the grid, while tests that click or type first show it, because positions and
// focus need a window on screen. The declaration here lets signal spies hand back the column
// pointers that the signals carry.
Q_DECLARE_METATYPE(ui::GridColumn*)

namespace {

class DbGridTest : public testing_support::QtFixture {
protected:
    DbGridTest()
    {
        qRegisterMetaType<ui::GridColumn*>();
        dados.addFieldDef("CODIGO", db::FieldType::Integer);
        dados.addFieldDef("NOME", db::FieldType::String, 40);
        dados.addFieldDef("UF", db::FieldType::String, 2);
        dados.CreateDataSet();
        for (auto [codigo, nome, uf] :
             {std::tuple{1, "Kavro Matriz", "SP"}, {2, "Kavro Filial", "GO"}, {3, "Pampa Cargas", "RS"}}) {
            dados.Append();
            dados.FieldByName("CODIGO").setAsInteger(codigo);
            dados.FieldByName("NOME").setAsString(nome);
            dados.FieldByName("UF").setAsString(uf);
            dados.Post();
        }
        // Set before the grid is bound, so the column built from NOME is titled Nome while its
        // field name stays the same.
        dados.FieldByName("NOME").setDisplayLabel("Nome");
        dados.First();
        grid.setDataSource(&source);
        grid.resize(500, 200);
    }
    QStringList titles() const
    {
        QStringList out;
        for (int i = 0; i < grid.ColumnCount(); ++i)
            out << grid.Columns(i).Caption();
        return out;
    }
    // Aims at the middle of the title, away from the section borders where a press could start a
    // resize. The point is relative to the header's viewport, which is where the click must be
    // sent.
    QPoint titleOf(int column) const
    {
        QHeaderView* header = grid.tableView()->horizontalHeader();
        return {header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2};
    }
    // Row and column count from zero, so row 2 is RecNo 3. The point is relative to the table's
    // viewport.
    QPoint cellOf(int row, int column) const
    {
        QTableView* table = grid.tableView();
        return table->visualRect(table->model()->index(row, column)).center();
    }
    void showGrid()
    {
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    db::MemDataset dados;
    db::DataSource source{&dados};
    ui::DbGrid grid;
};

TEST_F(DbGridTest, WithoutColumnsOfItsOwnItShowsTheFieldsOfEveryOpening)
{
    EXPECT_FALSE(grid.hasOwnColumns());
    EXPECT_EQ(titles().join(','), "CODIGO,Nome,UF"); // display labels
    EXPECT_EQ(grid.Columns(1).FieldName(), "NOME");

    // The columns exist when the dataset's after-open handler runs, so it can hide one.
    QStringList seenByAfterOpen;
    // Runs during Open. The recorded titles prove that the columns were already rebuilt at that
    // moment, not after it.
    dados.AfterOpen = [&](db::Dataset&) {
        seenByAfterOpen = titles();
        // The lookup by field name ignores case: "uf" finds the column of UF.
        if (ui::GridColumn* uf = grid.columnByField("uf"))
            uf->setVisible(false);
    };
    dados.Close();
    EXPECT_EQ(grid.ColumnCount(), 0);
    // New definitions make the second opening differ from the first, so stale columns would show
    // up in the titles.
    dados.clearFieldDefs();
    dados.addFieldDef("ID", db::FieldType::Integer);
    dados.addFieldDef("UF", db::FieldType::String, 2);
    dados.Open();
    EXPECT_EQ(seenByAfterOpen.join(','), "ID,UF");
    // The hidden column still exists and can be found; an invisible field, below, gets no column
    // at all.
    EXPECT_FALSE(grid.columnByField("UF")->Visible());

    // A field made invisible has no column (a reopening of the same columns keeps the fields).
    dados.AfterOpen = nullptr;
    dados.FieldByName("ID").setVisible(false);
    dados.Close();
    dados.Open();
    EXPECT_EQ(titles().join(','), "UF");
}

TEST_F(DbGridTest, ColumnsOfItsOwnReplaceTheFieldsAndStayAcrossOpenings)
{
    grid.addColumn("UF", "Estado", 50);
    // Without a caption the column falls back to the field's display label, hence Nome in the
    // titles.
    grid.addColumn("NOME");
    EXPECT_TRUE(grid.hasOwnColumns());
    EXPECT_EQ(titles().join(','), "Estado,Nome");
    EXPECT_EQ(grid.Columns(0).Width(), 50);
    dados.Close();
    dados.Open();
    EXPECT_EQ(titles().join(','), "Estado,Nome");
    showGrid();
    dados.Append(); // the table's records went with the closing
    dados.FieldByName("NOME").setAsString("Kavro Matriz");
    dados.FieldByName("UF").setAsString("SP");
    dados.Post();
    // Model columns follow the grid's order, not the table's: UF is the third field but the first
    // column.
    EXPECT_EQ(grid.tableView()->model()->index(0, 0).data().toString(), "SP");
    EXPECT_EQ(grid.tableView()->model()->index(0, 1).data().toString(), "Kavro Matriz");
}

TEST_F(DbGridTest, TitleClickAndDoubleClickSignalTheColumnAndTheGridDoesNotReorder)
{
    showGrid();
    QSignalSpy titulos(&grid, &ui::DbGrid::titleClicked);
    QSignalSpy duplos(&grid, &ui::DbGrid::doubleClicked);
    QTest::mouseClick(grid.tableView()->horizontalHeader()->viewport(), Qt::LeftButton, {}, titleOf(1));
    ASSERT_EQ(titulos.size(), 1);
    // Compares addresses, so the signal must carry the grid's own column object and not a copy.
    EXPECT_EQ(titulos[0][0].value<ui::GridColumn*>(), &grid.Columns(1));
    // Sorting by name would have put Kavro Filial first, so Kavro Matriz in row 0 shows the click
    // changed nothing.
    EXPECT_EQ(grid.tableView()->model()->index(0, 1).data().toString(), "Kavro Matriz"); // order kept

    QTest::mouseDClick(grid.tableView()->viewport(), Qt::LeftButton, {}, cellOf(2, 2));
    ASSERT_EQ(duplos.size(), 1);
    EXPECT_EQ(duplos[0][0].value<ui::GridColumn*>(), &grid.Columns(2));
    // The double click also moves the table to the clicked row, so a handler finds the right
    // record current.
    EXPECT_EQ(dados.RecNo(), 3);
}

TEST_F(DbGridTest, TheReadOnlySwitchStopsTyping)
{
    showGrid();
    QTableView* table = grid.tableView();
    struct Caso {
        bool readOnly;
        const char* nome;
        db::DataSetState estado;
    };
    // The read-only case comes first because it must leave the record untouched; the second then
    // starts from the same name.
    for (const Caso& c :
         {Caso{true, "Kavro Matriz", db::DataSetState::Browse}, Caso{false, "XYZ", db::DataSetState::Edit}}) {
        SCOPED_TRACE(c.readOnly);
        grid.setReadOnly(c.readOnly);
        EXPECT_EQ(grid.ReadOnly(), c.readOnly);
        table->setCurrentIndex(table->model()->index(0, 1));
        table->setFocus();
        QApplication::processEvents();
        // The focus widget is asked for again at each letter: X goes to the table, while Y and Z
        // must go to the editor that X opened.
        for (const char* letra : {"X", "Y", "Z"}) // the first one opens the cell's editor
            QTest::keyClicks(QApplication::focusWidget(), letra);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // leaves the cell
        EXPECT_EQ(dados.FieldByName("NOME").AsString(), c.nome);
        // Tab writes the cell to the field but does not post, so the record is still in edit
        // state.
        EXPECT_EQ(dados.State(), c.estado);
    }
}

TEST_F(DbGridTest, TheSelectedColumnMovesToTheNextVisibleOneAndWrapsOnTheSameRecord)
{
    grid.addColumn("CODIGO");
    grid.addColumn("NOME");
    // Names a field the table does not have; hidden, it still takes index 2 among the columns.
    grid.addColumn("OBS_INEXISTENTE").setVisible(false);
    grid.addColumn("UF");
    showGrid();
    dados.setRecNo(2);
    grid.setSelectedIndex(1);
    EXPECT_EQ(grid.SelectedColumn()->FieldName(), "NOME");
    // From 1 the next index would be 2, which is hidden, so the selection goes to 3.
    grid.selectNextColumn(); // the hidden column is skipped
    EXPECT_EQ(grid.SelectedIndex(), 3);
    grid.selectNextColumn(); // from the last back to the first
    EXPECT_EQ(grid.SelectedIndex(), 0);
    // Wrapping from the last column to the first must not advance to record 3, as a Tab through
    // cells might.
    EXPECT_EQ(dados.RecNo(), 2);

    grid.setSelectedIndex(3);
    dados.Close();
    EXPECT_EQ(grid.SelectedIndex(), 3); // kept while there is nothing to show
    dados.Open();
    EXPECT_EQ(grid.SelectedIndex(), 3);
    // The closing emptied the table, and the view needs a row before it can have a current cell.
    // The selection must survive from no rows to one.
    dados.Append();
    dados.FieldByName("NOME").setAsString("Kavro Matriz");
    dados.Post();
    QApplication::processEvents();
    EXPECT_EQ(grid.SelectedIndex(), 3);
    // The view agrees with the grid: the hidden column is counted in its numbering as well.
    EXPECT_EQ(grid.tableView()->currentIndex().column(), 3);
}

} // namespace
