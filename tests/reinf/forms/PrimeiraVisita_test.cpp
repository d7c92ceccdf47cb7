// What the detail form shows the first time its pages are seen, reached through real clicks on
// the tabs: the R-2010 groups of a month with rows are open, and the closing page's panels carry
// the states and the returned errors at once.
#include <QTabBar>
#include <QTabWidget>

#include "forms/BrowseForms.h"
#include "reinf/apportionment/TGenericReinf.h"
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"

namespace {

using reinf::EnumTipoEvento;
using reinf::TF_ApuracaoReinf;
using reinf::TF_ApuracaoReinfDetalhes;

// Each test gets its own fixture and therefore its own detail form, so a page that a test opens
// has not been seen before. The rows are computed in the constructor, a test may then change them
// by SQL, and only afterwards does naTela open the form.
class PrimeiraVisita : public browse_forms::BrowseFixture {
protected:
    PrimeiraVisita()
    {
        erpdb::fillDemoMonth(handle, hostDir.path());
        // The key is looked up by company and first day instead of being assumed. std::stoll
        // throws on an empty text, so a month without its March row stops the test here.
        marco = std::stoll(banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                                 " AND DATA_INICIAL = '2024-03-01 00:00:00'"));
        // Both tests depend on this computation: one needs rows in the services taken grid, the
        // other an R2010 event to mark with an error.
        sql("SELECT \"KAVRO_FIS.PKG_REINF_APURACAO.APURARSERVICOSTOMADOS\"(?1)", {marco});
    }
    void naTela(const std::function<void(TF_ApuracaoReinfDetalhes&)>& passos)
    {
        auto lista = forms::Create<TF_ApuracaoReinf>(*context);
        lista->show();
        lista->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(lista.get()));
        ASSERT_TRUE(lista->MainTable.Locate("ID_REINF_APURACAO", core::Variant(marco)));
        // Without this flag a form that never opened would skip the steps with all their checks,
        // and the test would pass.
        bool vista = false;
        quandoAbrir<TF_ApuracaoReinfDetalhes>([&](TF_ApuracaoReinfDetalhes& d) {
            vista = true;
            passos(d);
            // An ASSERT that fails in the steps returns from the steps only, so the form is still
            // left from here. Answers they did not use are dropped first, and No is ready for a
            // question about saving.
            script->clear();
            script->answer(ui::DialogResult::No);
            if (d.isVisible())
                clica(d.B_Sair);
            if (d.isVisible())
                d.hide();
        });
        lista->B_AlteraClick();
        EXPECT_TRUE(vista);
    }
    /// A real click on the tab of `pagina`.
    static void clicaAba(QTabWidget* abas, QWidget* pagina)
    {
        QTabBar* barra = abas->tabBar();
        // A page that is not in `abas` has index -1 and an empty rectangle, so the click changes
        // nothing and the check of the current page reports it.
        QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(abas->indexOf(pagina)).center());
        QApplication::processEvents();
        ASSERT_EQ(abas->currentWidget(), pagina);
    }
    std::int64_t marco = 0;
};

TEST_F(PrimeiraVisita, TheServicesTakenGroupsOfAMonthWithRowsAreOpen)
{
    naTela([&](TF_ApuracaoReinfDetalhes& d) {
        clicaAba(d.pgctrlApuracao, d.tbApuracao);
        ui::GridView& g = *d.grdServicosTomados;
        ASSERT_GT(g.ViewRowCount(), 0);
        int grupos = 0;
        for (int linha = 0; linha < g.ViewRowCount(); ++linha)
            if (g.isGroupRow(linha)) {
                ++grupos;
                EXPECT_TRUE(g.groupExpanded(linha))
                    << g.displayedText(linha, *g.columnByField("EMPRESA")).toStdString();
            }
        // Keeps the loop above from passing on a grid without any group row.
        EXPECT_GT(grupos, 0);
        EXPECT_GT(g.ViewRowCount(), grupos); // the rows show under their groups
    });
}

TEST_F(PrimeiraVisita, TheClosingPanelsShowStatesAndErrorsOnTheFirstVisit)
{
    sql("UPDATE KAVRO_FIS.REINF_APURACAO SET SITUACAO = 'FE' WHERE ID_REINF_APURACAO = ?1", {marco});
    const std::int64_t evento =
        std::stoll(banco("SELECT MAX(ID_REINF_EVENTO) FROM KAVRO_FIS.REINF_EVENTO WHERE TIPO_EVENTO = 'R2010'"
                         " AND ID_REINF_APURACAO = "
                         + std::to_string(marco)));
    // Stored before the form is opened, so the panel has to pick the error up on its first
    // display, with no refresh asked for.
    sql("UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = 'NE', MENSAGEM = 'MS0001 - CNPJ inválido'"
        " WHERE ID_REINF_EVENTO = ?1",
        {evento});
    naTela([&](TF_ApuracaoReinfDetalhes& d) {
        clicaAba(d.pgctrlApuracao, d.tbFechamento);
        const reinf::PainelEvento* p = d.painel(EnumTipoEvento::teR2010);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->moldura->palette().color(QPalette::Window), QColor(0xFF, 0, 0));
        EXPECT_TRUE(p->lblErro->isVisible());
        EXPECT_TRUE(p->imgErro->isVisible());
        // What the window shows, not only what its widgets hold.
        const QImage foto = p->moldura->grab().toImage();
        // The leftmost pixel at half height is taken from the rendered image, which catches a
        // style that paints over the colour the palette holds.
        EXPECT_EQ(foto.pixelColor(0, foto.height() / 2), QColor(0xFF, 0, 0)); // the frame
    });
}

} // namespace
