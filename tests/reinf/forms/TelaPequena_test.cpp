// On a screen of 850 by 600 with window frames (the offscreen platform configured so), every
// top-level window of the apportionment opens with its frame inside the available area: the list
// and the detail form shrunk to it, the return message viewer too.
#include <QScreen>
#include <QTabWidget>

#include "forms/BrowseForms.h"
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "reinf/forms/TF_ReinfRetorno.h"
#include "support/OffscreenScreen.h"

namespace {

using reinf::TF_ApuracaoReinf;
using reinf::TF_ApuracaoReinfDetalhes;

// Before the program's QApplication exists: one screen of 850 x 600, windows with frames.
const bool telaPequena = testing_support::offscreenScreen(850, 600, true);

class TelaPequena : public browse_forms::BrowseFixture {
protected:
    TelaPequena()
    {
        erpdb::fillDemoMonth(handle, hostDir.path());
        marco = banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                      " AND DATA_INICIAL = '2024-03-01 00:00:00'");
    }
    /// The frame of `janela` lies inside the screen, and its close box (the top-right corner) too.
    static void dentro(QWidget& janela, const char* nome)
    {
        QApplication::processEvents();
        const QRect area = janela.screen()->availableGeometry();
        const QRect moldura = janela.frameGeometry();
        EXPECT_EQ(area, QRect(0, 0, 850, 600)) << nome;
        EXPECT_TRUE(area.contains(moldura))
            << nome << ": " << moldura.x() << "," << moldura.y() << " " << moldura.width() << "x" << moldura.height();
        EXPECT_GT(moldura.size().width(), janela.geometry().width()) << nome << ": no frame";
    }
    std::string marco;
};

TEST_F(TelaPequena, EveryWindowOpensInsideTheScreen)
{
    ASSERT_TRUE(telaPequena);
    auto lista = forms::Create<TF_ApuracaoReinf>(*context);
    lista->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lista.get()));
    dentro(*lista, "list");
    lista->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(lista.get()));

    ASSERT_TRUE(lista->MainTable.Locate("ID_REINF_APURACAO", core::Variant(std::stoll(marco))));
    bool vista = false;
    quandoAbrir<TF_ApuracaoReinfDetalhes>([&](TF_ApuracaoReinfDetalhes& d) {
        vista = true;
        dentro(d, "detail form");
        // In its normal state, shown again after being moved off the screen, it comes back.
        d.setWindowState(Qt::WindowNoState);
        d.resize(d.minimumSize());
        d.move(-200, -100);
        d.hide();
        d.show();
        dentro(d, "detail form shown again");
        script->answer(ui::DialogResult::No);
        clica(d.B_Sair);
        if (d.isVisible())
            d.hide();
    });
    lista->B_AlteraClick();
    EXPECT_TRUE(vista);

    auto retorno = forms::Create<reinf::TF_ReinfRetorno>(nullptr, std::stod(marco), reinf::EnumTipoEvento::teR1000);
    retorno->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(retorno.get()));
    dentro(*retorno, "message viewer");
}

} // namespace
