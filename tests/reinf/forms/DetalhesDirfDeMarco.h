#pragma once
// The demo month of March 2024 (open, AB), its detail form reached through the list's "Alterar"
// and shown on the DIRF page, as the tests of that page drive it.
#include <functional>
#include <string>

#include <QApplication>
#include <QTabWidget>
#include <QTableView>

#include "erpdb/DemoDatabase.h"
#include "forms/BrowseForms.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"

namespace reinfteste {

class DetalhesDirfDeMarco : public browse_forms::BrowseFixture {
protected:
    DetalhesDirfDeMarco()
    {
        erpdb::fillDemoMonth(handle, hostDir.path());
        achaMarco();
    }

    /// The session moves to a data folder of its own, `pasta`, made with the demo data and month:
    /// there another connection can hold the folder's write lock. The wait for a lock is read as
    /// the folder opens.
    void naPasta(const QString& pasta)
    {
        erpdb::createDemoDatabase(pasta);
        context.reset();
        db::closeNativeHandle(handle);
        handle = nullptr;
        erpdb::SessionOptions options;
        options.clock = serverClock;
        handle = erpdb::openDatabase(pasta, options);
        attached();
        achaMarco();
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
    /// The first R-4010 (or R-4020) row of March withholding IRRF (tax type 1).
    std::string retencaoIrrf(bool r4010)
    {
        const std::string r = r4010 ? "4010" : "4020";
        return banco("SELECT MIN(ID_REINF_" + r + ") FROM KAVRO_FIS.REINF_" + r
                     + " WHERE CODIGO_TIPO_IMPOSTO = 1 AND ID_REINF_APURACAO = " + marco);
    }
    /// The view row that shows the record of identifier `id`.
    static int linhaDe(ui::GridView& g, const QString& chave, const std::string& id)
    {
        for (int linha = 0; linha < g.ViewRowCount(); ++linha)
            if (g.displayedValue(linha, chave).toString() == QString::fromStdString(id))
                return linha;
        ADD_FAILURE() << "no row " << id;
        return 0;
    }
    /// A real click on the button of the nature cell of view row `linha`.
    static void clicaBotao(ui::GridView& g, int linha)
    {
        QTableView* t = g.tableView();
        int coluna = 0;
        while (g.Columns(coluna).FieldName() != QLatin1String("CODIGO_NATUREZA_RENDIMENTO"))
            ++coluna;
        const QModelIndex celula = g.model()->index(linha, coluna);
        t->scrollTo(celula);
        QApplication::processEvents();
        const QRect r = t->visualRect(celula);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 4, r.center().y()));
        QApplication::processEvents();
    }

    std::string marco;
    forms::FormPtr<reinf::TF_ApuracaoReinf> lista;

private:
    void achaMarco()
    {
        marco = banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                      " AND DATA_INICIAL = '2024-03-01 00:00:00'");
    }
};

} // namespace reinfteste
