// The grid layer on an in-memory dataset: buffer reading, sort and filter, footer, grouping,
// validation, editing switch, cursor following, export table.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include "platform/core/Errors.h"
#include "platform/ui/GridFixture.h"
#include "platform/ui/GridModel.h"

using namespace grid_test;

namespace {

// Drives a grid bound to an in-memory dataset in both directions: how records come out as text,
// order, groups, totals and export rows, and how focus, keys and typed values go back into the
// dataset. The fixture supplies the dataset, the grid and the column() lookup, and gtest builds it
// anew for each test, so sorts, filters and handlers set in one test do not reach the next. A view
// row is a position after sorting, filtering and grouping, not a record number; shownIds() and
// recordOf() lead back to the records. Tests that depend on the focus coming back call settle()
// before they look at it.
class Grid : public ::testing::Test, public GridFixture {};

// AfterScroll counts the moves of the dataset's cursor. grab() renders the whole widget, so
// records beyond the current one must be read while the count stays at 0 and RecNo() at 1.
TEST_F(Grid, PaintsFromTheBufferWithoutMovingTheCursor)
{
    int scrolls = 0;
    dataset.AfterScroll = [&](db::Dataset&) { ++scrolls; };
    grid->show();
    const QPixmap shot = grid->grab();
    ASSERT_FALSE(shot.isNull());
    // Row 3 is the fourth record, read while the cursor still stands on the first.
    EXPECT_EQ(grid->displayedText(3, column("colValor")), QStringLiteral("300,00"));
    EXPECT_EQ(grid->displayedText(0, column("colData")), QStringLiteral("03/03/2024"));
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(dataset.RecNo(), 1);
}

TEST_F(Grid, IteratesInTheShownOrderAfterSortAndFilter)
{
    EXPECT_EQ(shownIds(), (std::vector<int>{1, 2, 3, 4, 5}));
    // The filter matches part of the text and ignores case.
    column("colNome").setFilterText("al"); // Alfa, Alfama
    EXPECT_EQ(shownIds(), (std::vector<int>{1, 5}));
    column("colValor").setSortOrder(ui::GridSortOrder::Ascending);
    // The filter stays on under the sort: of the two names left, record 5 has the smaller amount.
    EXPECT_EQ(shownIds(), (std::vector<int>{5, 1}));
    // An empty text removes the filter but not the sort, so all five records return ordered by
    // amount, from 5,25 (record 3) up to 300 (record 4).
    column("colNome").setFilterText("");
    EXPECT_EQ(shownIds(), (std::vector<int>{3, 5, 2, 1, 4}));

    // A title click sorts by that column, a second one reverses it.
    QHeaderView* header = grid->tableView()->horizontalHeader();
    // The model column of colNome. The name of its filter editor below, filterRow_3, ends in the
    // same number.
    const int nome = 3;
    emit header->sectionClicked(nome);
    EXPECT_EQ(column("colNome").SortOrder(), ui::GridSortOrder::Ascending);
    // A title click replaces the former sort instead of adding a second key to it.
    EXPECT_EQ(column("colValor").SortOrder(), ui::GridSortOrder::None);
    EXPECT_EQ(shownIds(), (std::vector<int>{1, 5, 2, 3, 4}));
    emit header->sectionClicked(nome);
    EXPECT_EQ(shownIds(), (std::vector<int>{4, 3, 2, 5, 1}));

    // The filter row types into the same filter.
    grid->setFilterRowVisible(true);
    auto* filter = grid->tableView()->horizontalHeader()->findChild<QLineEdit*>("filterRow_3");
    ASSERT_NE(filter, nullptr);
    // The text reaches the column key by key: neither Enter nor a loss of focus is needed before
    // the rows change.
    QTest::keyClicks(filter, "ar");
    EXPECT_EQ(column("colNome").FilterText(), QStringLiteral("ar"));
    EXPECT_EQ(shownIds(), (std::vector<int>{3})); // Charlie
}

TEST_F(Grid, FooterSumsAndCountsWhatPassesTheFilter)
{
    EXPECT_DOUBLE_EQ(grid->footerValue(column("colValor")).toDouble(), 432.75);
    EXPECT_EQ(grid->footerText(column("colValor")), QStringLiteral("432,75"));
    EXPECT_EQ(grid->footerText(column("colNome")), QStringLiteral("Total:5"));
    // The footer follows the filter: records 2 and 4 belong to BETA, 20 + 300 gives 320, and the
    // count falls from 5 to 2.
    column("colEmpresa").setFilterText("BETA");
    EXPECT_DOUBLE_EQ(grid->footerValue(column("colValor")).toDouble(), 320.0);
    EXPECT_EQ(grid->footerText(column("colNome")), QStringLiteral("Total:2"));
    column("colEmpresa").setFilterText("");

    // A posted change is summed at once; a Null amount adds nothing.
    dataset.Locate("ID", 4);
    dataset.Edit();
    // Record 4 held 300, so the sum must fall from 432,75 to 132,75.
    dataset.FieldByName("VALOR").Clear();
    dataset.Post();
    EXPECT_DOUBLE_EQ(grid->footerValue(column("colValor")).toDouble(), 132.75);
}

TEST_F(Grid, GroupsByAHiddenColumnAndExpandsThemAll)
{
    // Group index 0 makes the column the first grouping level. The five records fall under two
    // companies, and with both headings collapsed the view has just those two rows.
    column("colEmpresa").setGroupIndex(0);
    // As the kit: headings start collapsed.
    ASSERT_EQ(grid->ViewRowCount(), 2);
    EXPECT_TRUE(grid->isGroupRow(0));
    EXPECT_TRUE(shownIds().empty());

    grid->expandAll();
    // Two headings and five records make seven rows: heading 0 with records in rows 1 to 3, then
    // heading 4 with records in rows 5 and 6.
    ASSERT_EQ(grid->ViewRowCount(), 7);
    EXPECT_TRUE(grid->isGroupRow(0));
    EXPECT_EQ(grid->model()->groupText(0), QStringLiteral("Empresa: 01 - ACME"));
    EXPECT_TRUE(grid->isGroupRow(4));
    EXPECT_EQ(grid->model()->groupText(4), QStringLiteral("Empresa: 02 - BETA"));
    // Headings have no record, so shownIds() lists five ids for seven rows.
    EXPECT_EQ(shownIds(), (std::vector<int>{1, 3, 5, 2, 4}));
    grid->show();
    EXPECT_EQ(grid->tableView()->columnSpan(0, 0), grid->ColumnCount()); // heading spans the row

    // Sorting orders inside each group; collapsing one hides only its rows.
    column("colValor").setSortOrder(ui::GridSortOrder::Descending);
    // The group outranks the column's sort: record 4 has the largest amount, 300, yet stays behind
    // the three ACME records.
    EXPECT_EQ(shownIds(), (std::vector<int>{1, 5, 3, 4, 2}));
    grid->setGroupExpanded(0, false);
    EXPECT_EQ(shownIds(), (std::vector<int>{4, 2}));
    EXPECT_EQ(grid->footerValue(column("colValor")).toDouble(), 432.75); // the footer still sums all

    // Every reopen starts collapsed again, which is why the forms expand after each open.
    dataset.Close();
    dataset.Open();
    EXPECT_TRUE(shownIds().empty());
    grid->expandAll();
    // Adding 0u makes the signed record count unsigned, so that the comparison with size() does
    // not mix signs.
    EXPECT_EQ(grid->shownRecords().size(), 0u + dataset.RecordCount());
}

TEST_F(Grid, ValidationRefusesAValueAndKeepsTheFocusOnTheCell)
{
    grid->show();
    ui::GridColumn& nome = column("colNome");
    std::vector<QString> seen;
    // The handler can answer in three ways: set error to refuse, throw Abort to refuse without a
    // message of its own, or replace value to store something other than what was typed. It
    // captures seen by reference, so later commits in this test add to it too.
    nome.OnValidate = [&](ui::GridColumn&, ui::GridValidation& v) {
        seen.push_back(v.displayText);
        if (v.displayText == "recusado") {
            v.error = true;
        } else if (v.displayText == "silencio") {
            throw core::Abort();
        } else {
            v.value = v.displayText.toUpper();
        }
    };
    struct Case {
        const char* typed;
        bool accepted;
        const char* stored;
    };
    // The order matters: the two refusals come first and must leave Alfa in the field, because the
    // accepted value overwrites it in the same record.
    const Case cases[] = {{"recusado", false, "Alfa"}, {"silencio", false, "Alfa"}, {"novo", true, "NOVO"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(grid->commitValue(0, nome, QString::fromUtf8(c.typed), QString::fromUtf8(c.typed)), c.accepted);
        EXPECT_EQ(dataset.FieldByName("NOME").AsString(), QString::fromUtf8(c.stored));
    }
    // One call of the handler per commit, whether refused or accepted. It is counted here, before
    // the editor below sets off another one.
    EXPECT_EQ(seen.size(), 3u);
    // The accepted NOVO is still an unposted edit of the first record. Without the cancel, moving
    // to the next row would post it, as leaving an edited row does.
    dataset.Cancel();

    // Through the editor: Tab leaves the cell, the value is refused, the focus comes back.
    QTableView* table = grid->tableView();
    const QModelIndex cell = grid->model()->index(1, 3);
    table->setCurrentIndex(cell);
    table->edit(cell);
    // An item view creates its cell editors as children of the viewport, so the open editor is
    // found there.
    auto* editor = table->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "recusado");
    EXPECT_EQ(dataset.State(), db::DataSetState::Edit); // typing puts the record in edit
    QTest::keyClick(editor, Qt::Key_Tab);
    // Lets the pending events run, so that the check sees where the focus ends up and not where
    // Tab first put it.
    settle();
    EXPECT_EQ(table->currentIndex(), cell);
    // The refused text is gone from the record as well: the field still reads what it held before
    // the editor opened.
    EXPECT_EQ(dataset.FieldByName("NOME").AsString(), QStringLiteral("Bravo"));
}

TEST_F(Grid, AHandlerMayMoveTheFocusToAnotherColumn)
{
    grid->show();
    ui::GridColumn& nome = column("colNome");
    // The handler picks the next cell itself and then aborts. A refusal normally brings the focus
    // back to the refused cell; here that return must not undo the handler's own choice, so
    // colData keeps the focus on the same row.
    nome.OnValidate = [&](ui::GridColumn& c, ui::GridValidation&) {
        c.view().setFocusedColumn(&column("colData"));
        throw core::Abort();
    };
    grid->setFocusedRow(2);
    settle();
    EXPECT_FALSE(grid->commitValue(2, nome, QStringLiteral("x"), QStringLiteral("x")));
    settle();
    EXPECT_EQ(grid->FocusedColumn(), &column("colData"));
    EXPECT_EQ(grid->FocusedRow(), 2);
}

TEST_F(Grid, TabLeavesAGridThatTakesNoTypingAndLeavesAnEditingOneAtItsEnds)
{
    QWidget janela;
    // In the focus chain's order.
    auto* antes = new QLineEdit(&janela);
    // Tab order follows the order in which widgets join the window, not the layout. The grid
    // already exists, so it is given its parent between the construction of the two line edits.
    grid->setParent(&janela);
    auto* depois = new QLineEdit(&janela);
    auto* layout = new QVBoxLayout(&janela);
    layout->addWidget(antes);
    layout->addWidget(grid.get());
    layout->addWidget(depois);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    QTableView* table = grid->tableView();
    // Puts the focus on one cell and lets events run before the key is sent. ASSERT_TRUE needs a
    // function that returns nothing, and on failure it leaves the lambda, not the test.
    const auto naCelula = [&](int linha, int coluna) {
        table->setFocus();
        table->setCurrentIndex(grid->model()->index(linha, coluna));
        settle();
        ASSERT_TRUE(table->hasFocus());
    };

    // Not editing: the first Tab goes on, Shift+Tab back.
    grid->setEditing(false);
    naCelula(1, 3);
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_TRUE(depois->hasFocus()) << (QApplication::focusWidget()
                                            ? QApplication::focusWidget()->metaObject()->className()
                                            : "none");
    naCelula(1, 3);
    QTest::keyClick(table, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(antes->hasFocus());

    // Editing: Tab walks the cells, and leaves from the last one instead of going round.
    grid->setEditing(true);
    naCelula(1, 3);
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_TRUE(table->hasFocus());
    // From Nome in column 3 to Data in column 4, within the same row.
    EXPECT_EQ(table->currentIndex().column(), 4);
    // Row 4, column 5 is the last cell of the five records, and (0, 0) further down is the first:
    // the two ends where the table must let the focus go.
    naCelula(4, 5);
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_TRUE(depois->hasFocus());
    naCelula(0, 0);
    QTest::keyClick(table, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(antes->hasFocus());

    // janela is destroyed when the test returns, and a widget deletes its children. Left inside
    // it, the grid would be deleted there and once more by the fixture.
    grid->setParent(nullptr); // the fixture owns it
}

TEST_F(Grid, EditingIsSwitchedAtRunTime)
{
    const QModelIndex check = grid->model()->index(0, 0);
    grid->setEditing(false);
    EXPECT_FALSE(grid->model()->flags(check) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 3)) & Qt::ItemIsEditable);
    // Clearing the flags is not enough, since setData() can be called directly. The model itself
    // refuses the write and the field keeps 0.
    EXPECT_FALSE(grid->model()->setData(check, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(dataset.FieldByName("MARCADO").AsInteger(), 0);

    grid->setEditing(true);
    EXPECT_TRUE(grid->model()->flags(check) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(grid->model()->setData(check, Qt::Checked, Qt::CheckStateRole));
    // The check box is stored as the integer 1 or 0, and read back through CheckStateRole as
    // Checked or Unchecked.
    EXPECT_EQ(dataset.FieldByName("MARCADO").Value(), core::Variant(1));
    EXPECT_EQ(grid->model()->data(check, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(grid->model()->setData(check, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(dataset.FieldByName("MARCADO").Value(), core::Variant(0));

    // Switching editing off closes an open editor and drops what it held.
    grid->show();
    QTableView* table = grid->tableView();
    const QModelIndex nome = grid->model()->index(1, 3);
    table->setCurrentIndex(nome);
    table->edit(nome);
    // A QPointer turns null when the editor is deleted, so the check below can accept either a
    // deleted editor or one that is merely hidden.
    QPointer<QLineEdit> editor = table->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setText("digitado");
    grid->setEditing(false);
    settle();
    EXPECT_TRUE(!editor || !editor->isVisible());
    EXPECT_EQ(grid->displayedText(1, column("colNome")), QStringLiteral("Bravo"));
    grid->setEditing(true);

    // A read-only column stays closed to editing even with the grid's own switch on.
    column("colNome").setReadOnly(true);
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 3)) & Qt::ItemIsEditable);
}

TEST_F(Grid, TheFocusedRowAndTheDatasetFollowEachOther)
{
    grid->show();
    column("colValor").setSortOrder(ui::GridSortOrder::Descending); // rows: 4, 1, 2, 5, 3
    // In the order above, record 2 is at position 2, counted from 0. Moving the dataset is enough:
    // the focused row follows after the events have run.
    dataset.Locate("ID", 2);
    settle();
    EXPECT_EQ(grid->FocusedRow(), 2);

    grid->setFocusedRow(0);
    EXPECT_EQ(dataset.FieldByName("ID").AsInteger(), 4);

    // Leaving an edited row posts it; a refused post keeps the focus on it.
    dataset.Edit();
    // The rows are sorted by amount, so a new name does not move this record and row 1 remains
    // record 1.
    dataset.FieldByName("NOME").setValue(QStringLiteral("Delta 2"));
    grid->setFocusedRow(1);
    EXPECT_EQ(dataset.State(), db::DataSetState::Browse);
    EXPECT_EQ(dataset.FieldByName("ID").AsInteger(), 1);

    // An Abort thrown in BeforePost stops the post. The dataset then stays on record 1 in edit
    // state, and the focus must return to row 1 instead of resting on row 3.
    dataset.BeforePost = [](db::Dataset&) { throw core::Abort(); };
    dataset.Edit();
    dataset.FieldByName("NOME").setValue(QStringLiteral("Alfa 2"));
    grid->setFocusedRow(3);
    settle();
    EXPECT_EQ(dataset.State(), db::DataSetState::Edit);
    EXPECT_EQ(dataset.FieldByName("ID").AsInteger(), 1);
    EXPECT_EQ(grid->FocusedRow(), 1);
}

TEST_F(Grid, ButtonColumnsAndThePopupMenu)
{
    grid->show();
    ui::GridColumn& nome = column("colNome");
    nome.setKind(ui::GridColumnKind::ButtonEdit).setButtonCaption("Natureza Rendimento");
    std::vector<int> clickedIds;
    QObject::connect(grid.get(), &ui::GridView::buttonClicked, grid.get(), [&](ui::GridColumn* c) {
        EXPECT_EQ(c, &nome);
        // Reads the current record inside the signal, which shows that the clicked row became
        // current before buttonClicked was emitted.
        clickedIds.push_back(dataset.FieldByName("ID").AsInteger());
    });
    QTableView* table = grid->tableView();
    const QRect cell = table->visualRect(grid->model()->index(2, 3));
    // Four pixels in from the right edge, where the cell has its button.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 4, cell.center().y()));
    EXPECT_EQ(clickedIds, (std::vector<int>{3})); // the row of the button became current

    QMenu menu;
    QAction* exclui = menu.addAction("&Exclui");
    exclui->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    int triggered = 0;
    QObject::connect(exclui, &QAction::triggered, [&] { ++triggered; });
    // The menu is not opened in this test: its action must answer to the shortcut while the table
    // has the focus.
    grid->setPopupMenu(&menu);
    grid->activateWindow();
    table->setFocus();
    // A shortcut fires only in the active window, so the rest is skipped where the platform gives
    // the test none.
    if (!QTest::qWaitForWindowActive(grid.get()))
        GTEST_SKIP() << "no active window on this platform";
    QTest::keyClick(table, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(triggered, 1);
}

TEST_F(Grid, EachKindShowsItsValueItsWay)
{
    // The field definitions are extended while the dataset is closed; the values below are then
    // read from the record appended after it reopens.
    dataset.Close();
    dataset.addFieldDef("CLASSIFICACAO", db::FieldType::Integer);
    dataset.addFieldDef("CNPJ", db::FieldType::String, 14);
    dataset.addFieldDef("MENSAGEM", db::FieldType::Memo);
    dataset.Open();
    dataset.Append();
    dataset.FieldByName("VALOR").setValue(1234567.891);
    dataset.FieldByName("DATA").setValue(core::EncodeDate(2024, 12, 31));
    dataset.FieldByName("MARCADO").setValue(1);
    dataset.FieldByName("CLASSIFICACAO").setValue(2);
    dataset.FieldByName("CNPJ").setValue(QStringLiteral("12345678000195"));
    // The field keeps the 14 bare digits. The mask's escaped characters are the punctuation added
    // for display, giving 12.345.678/0001-95.
    dataset.FieldByName("CNPJ").setEditMask(QStringLiteral("99\\.999\\.999\\/9999\\-99;0;_"));
    dataset.FieldByName("MENSAGEM").setValue(QStringLiteral("primeira linha\rsegunda linha"));
    dataset.Post();

    grid->addColumn("colClass", "CLASSIFICACAO", "Classificação")
        .setKind(ui::GridColumnKind::LookupCombo)
        .setLookupItems({{1, "1 - Fundo de Investimento"}, {2, "2 - Fundo de Investimento Imobiliário"}});
    grid->addColumn("colCnpj", "CNPJ", "CNPJ");
    grid->addColumn("colMsg", "MENSAGEM", "Mensagem").setKind(ui::GridColumnKind::PopupMemo).setReadOnly(true);
    grid->addColumn("colValorSemFormato", "VALOR", "Valor").setKind(ui::GridColumnKind::Currency);
    // The part after the semicolon formats negative amounts. The comma asks for thousands
    // separators, which come out as points here, and 1234567.891 is rounded to two decimals.
    grid->addColumn("colMoeda", "VALOR", "R$").setDisplayFormat("R$,0.00;-R$,0.00");

    struct Case {
        const char* column;
        const char* shown;
    };
    // colMarcado has no text because its value is drawn as a check box. colMsg shows its first
    // line and an ellipsis; the tooltip keeps both lines.
    const Case cases[] = {
        {"colValor", "1.234.567,89"},
        {"colValorSemFormato", "1.234.567,89"},
        {"colMoeda", "R$1.234.567,89"},
        {"colData", "31/12/2024"},
        {"colMarcado", ""},
        {"colClass", "2 - Fundo de Investimento Imobiliário"},
        {"colCnpj", "12.345.678/0001-95"},
        {"colMsg", "primeira linha …"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(grid->displayedText(0, column(c.column)).toStdString(), c.shown);
    }
    // Two columns were added after colMsg, which makes it the third from the end.
    const int msg = grid->ColumnCount() - 3;
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, msg), Qt::ToolTipRole).toString(),
              QStringLiteral("primeira linha\rsegunda linha"));
    // A read-only memo still opens its pop-up, read only, the column's width wide.
    EXPECT_TRUE(grid->model()->flags(grid->model()->index(0, msg)) & Qt::ItemIsEditable);
    // The editable flag lets the pop-up open, while canEdit() decides whether its text may change,
    // so the two differ for this column.
    EXPECT_FALSE(grid->canEdit(column("colMsg")));
    EXPECT_EQ(column("colMsg").PopupWidth(), 420);
}

TEST_F(Grid, EnterMovesToTheNextCellAndANewRowGetsTheFocus)
{
    grid->setGoToNextCellOnEnter(true);
    grid->setFocusFirstCellOnNewRow(true);
    grid->show();
    QTableView* table = grid->tableView();
    table->setCurrentIndex(grid->model()->index(0, 3)); // Nome
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(table->currentIndex().column(), 4); // Data
    QTest::keyClick(table, Qt::Key_Return);
    // Two keys in a row: from Data to Valor, then from Valor, the last column, back to column 0.
    QTest::keyClick(table, Qt::Key_Return); // past Valor: wraps to the first shown column
    EXPECT_EQ(table->currentIndex().column(), 0);

    dataset.Append();
    settle();
    // recordOf() counts records from 0 and RecNo() from 1, hence the subtraction. The focus is on
    // the appended record before it has been posted.
    EXPECT_EQ(grid->recordOf(table->currentIndex().row()), dataset.RecNo() - 1);
    EXPECT_EQ(table->currentIndex().column(), 0);
}

TEST_F(Grid, ExportTableHoldsWhatTheViewShows)
{
    column("colEmpresa").setGroupIndex(0);
    column("colValor").setSortOrder(ui::GridSortOrder::Ascending);
    const ui::GridExportTable t = grid->exportTable(); // groups collapsed on screen: all exported
    // The grouping column is left out, since its value is in the headings. Sel., Nome, Data and
    // Valor remain, and cells and footer use these same four positions.
    ASSERT_EQ(t.columns.size(), 4u);
    EXPECT_EQ(t.columns[0].caption, QStringLiteral("Sel."));
    EXPECT_EQ(t.columns[3].caption, QStringLiteral("Valor"));
    EXPECT_EQ(t.columns[3].format, QStringLiteral("#,##0.00"));
    EXPECT_EQ(t.columns[2].format, QStringLiteral("dd/mm/yyyy"));
    ASSERT_EQ(t.bands.size(), 2u);
    EXPECT_EQ(t.bands[0].caption, QStringLiteral("Nota Fiscal"));
    EXPECT_EQ(t.bands[0].columnCount, 3);
    // Headings are exported as rows among the records: two of them and five records. ACME's
    // heading is row 0 with its records in rows 1 to 3, so BETA's is row 4.
    ASSERT_EQ(t.rows.size(), 7u);
    EXPECT_EQ(t.rows[0].kind, ui::ExportRow::Kind::Group);
    EXPECT_EQ(t.rows[0].groupText, QStringLiteral("Empresa: 01 - ACME"));
    EXPECT_EQ(t.rows[1].cells[1].text, QStringLiteral("Charlie")); // 5,25 first in its group
    // Cells carry a typed value beside their text, so the amount is exported as the number 5.25
    // and not as the text 5,25.
    EXPECT_EQ(t.rows[1].cells[3].kind, ui::ExportCellKind::Number);
    EXPECT_DOUBLE_EQ(t.rows[1].cells[3].number, 5.25);
    EXPECT_EQ(t.rows[1].cells[2].kind, ui::ExportCellKind::Date);
    EXPECT_EQ(t.rows[1].cells[0].kind, ui::ExportCellKind::Boolean);
    EXPECT_EQ(t.rows[4].groupText, QStringLiteral("Empresa: 02 - BETA"));
    ASSERT_EQ(t.footer.size(), 4u);
    EXPECT_DOUBLE_EQ(t.footer[3].number, 432.75);
    EXPECT_EQ(t.footer[1].text, QStringLiteral("Total:5"));
}

} // namespace
