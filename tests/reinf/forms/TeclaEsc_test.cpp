// Esc in the detail form with a drop-down open closes the drop-down only; an Esc with nothing
// open is the form's exit. Real keys, offscreen.
#include <QAbstractItemView>
#include <QTabWidget>

#include "forms/BrowseForms.h"
#include "platform/ui/DbLookupCombo.h"
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"

namespace {

using reinf::TF_ApuracaoReinf;
using reinf::TF_ApuracaoReinfDetalhes;

class TeclaEsc : public browse_forms::BrowseFixture {
protected:
    TeclaEsc()
    {
        erpdb::fillDemoMonth(handle, hostDir.path());
        marco = banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                      " AND DATA_INICIAL = '2024-03-01 00:00:00'");
    }
    std::string marco;
};

TEST_F(TeclaEsc, EscOnAnOpenDropDownClosesTheDropDownOnly)
{
    auto lista = forms::Create<TF_ApuracaoReinf>(*context);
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

} // namespace
