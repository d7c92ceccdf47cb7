// Esc in the detail form with a drop-down open closes the drop-down only, and in a grid's filter
// row cancels what was typed there; an Esc with nothing open or typed is the form's exit. Real
// keys and clicks, offscreen.
#include <QAbstractItemView>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include "platform/ui/DbLookupCombo.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "reinf/forms/DetalhesDirfDeMarco.h"

namespace {

using reinf::TF_ApuracaoReinf;
using reinf::TF_ApuracaoReinfDetalhes;

class TeclaEsc : public reinfteste::DetalhesDirfDeMarco {};

TEST_F(TeclaEsc, EscOnAnOpenDropDownClosesTheDropDownOnly)
{
    lista = forms::Create<TF_ApuracaoReinf>(*context);
    lista->show();
    lista->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(lista.get()));
    ASSERT_TRUE(lista->MainTable.Locate("ID_REINF_APURACAO", core::Variant(std::stoll(marco))));
    bool vista = false;
    quandoAbrir<TF_ApuracaoReinfDetalhes>([&](TF_ApuracaoReinfDetalhes& d) {
        vista = true;
        d.pgctrlApuracao->setCurrentWidget(d.tbParametros);
        QApplication::processEvents();
        ui::DbLookupCombo* combo = d.cmbClassificacao;
        ASSERT_TRUE(combo->isEnabled());
        combo->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        // Opened with the keyboard, as the user does.
        tecla(Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); }));
        script->clear();
        tecla(Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(combo->view()->isVisible());
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
        // Nothing open now: Esc is the exit (nothing changed, nothing asked).
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }));
        // (The offscreen platform leaves the closed pop-up active: the form gets it back.)
        volta(&d, combo);
        EXPECT_TRUE(combo->hasFocus());
        tecla(Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }));
        if (d.isVisible())
            d.hide();
    });
    lista->B_AlteraClick();
    EXPECT_TRUE(vista);
}

// "1" typed into the R-4020 grid's filter cell of "Emp": Esc leaves the filter as it was before
// the click and the form open; a second Esc leaves the form, asking nothing (nothing changed).
TEST_F(TeclaEsc, EscInAGridsFilterRowCancelsTheFilterAndASecondOneLeavesTheForm)
{
    // The month's R-4020 rows, computed in a visit of their own.
    naTela([&](TF_ApuracaoReinfDetalhes& d) {
        pagina(d.PgC_Dirf, d.TbS_R4020);
        script->answer(ui::DialogResult::Yes);
        clica(d.BtnApurarR4020);
    });
    bool fechado = false;
    naTela([&](TF_ApuracaoReinfDetalhes& d) {
        pagina(d.PgC_Dirf, d.TbS_R4020);
        ui::GridView& g = *d.Grid_R4020;
        ASSERT_GT(g.ViewRowCount(), 1);
        int emp = -1;
        for (int i = 0; i < g.ColumnCount(); ++i)
            if (g.Columns(i).FieldName() == u"CODIGO_EMPRESA")
                emp = i;
        ASSERT_GE(emp, 0);
        auto* filtro =
            g.tableView()->horizontalHeader()->findChild<QLineEdit*>(QStringLiteral("filterRow_%1").arg(emp));
        ASSERT_NE(filtro, nullptr);
        // A filter already in force ("1") that the edit starts from.
        g.Columns(emp).setFilterText(QStringLiteral("1"));
        const std::vector<int> antes = g.shownRecords();
        ASSERT_FALSE(antes.empty());

        QTest::mouseClick(filtro, Qt::LeftButton, {}, filtro->rect().center());
        ASSERT_TRUE(filtro->hasFocus());
        filtro->end(false);
        script->clear();
        QTest::keyClicks(filtro, "1");
        ASSERT_EQ(filtro->text(), "11");
        ASSERT_NE(g.shownRecords(), antes); // no company 11 in the demo
        tecla(Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(filtro->text(), "1");
        EXPECT_EQ(g.Columns(emp).FilterText(), "1");
        EXPECT_EQ(g.shownRecords(), antes);
        EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();

        tecla(Qt::Key_Escape);
        fechado = QTest::qWaitFor([&] { return !d.isVisible(); });
        EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
    });
    EXPECT_TRUE(fechado);
}

} // namespace
