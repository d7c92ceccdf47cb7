#pragma once
// The demo month of March 2024 (open, AB), its detail form reached through the list's "Alterar"
// and shown on the DIRF page, as the tests of that page drive it.
#include <functional>
#include <string>

#include <QApplication>
#include <QTabWidget>

#include "forms/BrowseForms.h"
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"

namespace reinfteste {

class DetalhesDirfDeMarco : public browse_forms::BrowseFixture {
protected:
    DetalhesDirfDeMarco()
    {
        erpdb::fillDemoMonth(handle, hostDir.path());
        marco = banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                      " AND DATA_INICIAL = '2024-03-01 00:00:00'");
    }

    /// Opens a new list, then the March row's detail form on the DIRF page, runs `passos` and
    /// leaves without saving.
    void naTela(const std::function<void(reinf::TF_ApuracaoReinfDetalhes&)>& passos)
    {
        lista = forms::Create<reinf::TF_ApuracaoReinf>(*context);
        lista->show();
        lista->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(lista.get()));
        ASSERT_TRUE(lista->MainTable.Locate("ID_REINF_APURACAO", core::Variant(std::stoll(marco))));
        bool vista = false;
        quandoAbrir<reinf::TF_ApuracaoReinfDetalhes>([&](reinf::TF_ApuracaoReinfDetalhes& d) {
            vista = true;
            pagina(d.pgctrlApuracao, d.tbApuracao);
            pagina(d.pgctrlEventos, d.tbDirf);
            passos(d);
            script->clear();
            script->answer(ui::DialogResult::No);
            if (d.isVisible())
                clica(d.B_Sair);
            if (d.isVisible())
                d.hide();
        });
        lista->B_AlteraClick();
        EXPECT_TRUE(vista);
        lista.reset();
    }
    static void pagina(QTabWidget* abas, QWidget* aba)
    {
        abas->setCurrentWidget(aba);
        QApplication::processEvents();
    }

    std::string marco;
    forms::FormPtr<reinf::TF_ApuracaoReinf> lista;
};

} // namespace reinfteste
