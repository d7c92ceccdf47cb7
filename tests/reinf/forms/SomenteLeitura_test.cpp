// The detail form and the dialogs it opens for a user without the update right (CONSULTA, whose
// insert, update and delete flags are all set), on the open demo month of March 2024: every
// writing control of every page is off, the dialogs are views, and what is forced anyway says why.
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "forms/BrowseForms.h"
#include "platform/core/Errors.h"
#include "platform/ui/DbCurrencyEdit.h"
#include "platform/ui/DbDateEdit.h"
#include "platform/ui/DbLookupCombo.h"
#include "platform/ui/GridView.h"
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2050.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2050Detalhes.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2060.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2060Detalhes.h"

namespace {

using reinf::TF_ApuracaoReinf;
using reinf::TF_ApuracaoReinfDetalhes;

const QString semAlterar = QString::fromUtf8("Usuário sem permissão para alterar registros.");
const QString semIncluir = QString::fromUtf8("Usuário sem permissão para incluir registros.");
const QString semExcluir = QString::fromUtf8("Usuário sem permissão para excluir registros.");

class SomenteLeitura : public browse_forms::BrowseFixture {
protected:
    SomenteLeitura()
    {
        erpdb::fillDemoMonth(handle, hostDir.path());
        marco = banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                      " AND DATA_INICIAL = '2024-03-01 00:00:00'");
        entraComo("CONSULTA");
    }

    /// Opens the March row through the list's "Alterar", visits every page and sub-page and runs
    /// `passos` on the form.
    void naForma(const std::function<void(TF_ApuracaoReinfDetalhes&)>& passos)
    {
        lista = forms::Create<TF_ApuracaoReinf>(*context);
        lista->show();
        lista->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(lista.get()));
        ASSERT_TRUE(lista->MainTable.Locate("ID_REINF_APURACAO", core::Variant(std::stoll(marco))));
        bool vista = false;
        quandoAbrir<TF_ApuracaoReinfDetalhes>([&](TF_ApuracaoReinfDetalhes& d) {
            vista = true;
            ASSERT_EQ(d.MainTable->FieldByName("SITUACAO").AsString(), "AB");
            pagina(d.pgctrlApuracao, d.tbApuracao);
            for (int i = 0; i < d.pgctrlEventos->count(); ++i)
                pagina(d.pgctrlEventos, d.pgctrlEventos->widget(i));
            for (int i = 0; i < d.PgC_Dirf->count(); ++i)
                pagina(d.PgC_Dirf, d.PgC_Dirf->widget(i));
            pagina(d.pgctrlApuracao, d.tbFechamento);
            pagina(d.pgctrlApuracao, d.tbParametros);
            passos(d);
            script->clear();
            if (d.isVisible())
                clica(d.B_Sair);
        });
        lista->B_AlteraClick();
        EXPECT_TRUE(vista);
    }
    static void pagina(QTabWidget* abas, QWidget* aba)
    {
        abas->setCurrentWidget(aba);
        QApplication::processEvents();
    }
    /// The widgets of `janela` that must be off, by name: each is looked up, so a rename fails.
    static void desligados(QWidget& janela, const QStringList& nomes)
    {
        for (const QString& nome : nomes) {
            auto* w = janela.findChild<QWidget*>(nome);
            ASSERT_NE(w, nullptr) << nome.toStdString();
            EXPECT_FALSE(w->isEnabled()) << nome.toStdString();
        }
    }

    std::string marco;
    forms::FormPtr<TF_ApuracaoReinf> lista;
};

TEST_F(SomenteLeitura, EveryWritingControlOfEveryPageIsOff)
{
    naForma([&](TF_ApuracaoReinfDetalhes& d) {
        ASSERT_FALSE(d.qry2050.IsEmpty());
        ASSERT_FALSE(d.qry2060.IsEmpty());
        // Header, tool bar, then the pages in their order.
        desligados(d,
                   {"edtCompetencia", "B_Novo", "B_Grava",
                    // Dados do Contribuinte
                    "cmbAmbiente", "cmbClassificacao", "cmbObrigaECD", "cmbDesoneraFolha", "cmbAcordoMulta",
                    "cmbSituacaoPJ", "edtValidadeInicio", "edtValidadeFim", "edtContatoNome", "edtContatoCpf",
                    "edtContatoTelFixo", "edtContatoTelCelular", "edtContatoEmail", "btnAlterarContribuinte",
                    "btnAdicionar1050", "btnRemover1050", "btnRetificar1050",
                    // Apuração, its event tabs and the DIRF sub-tabs
                    "btnApurar", "btnApurarServicosTomados", "btnAdicionar2050", "btnAlterar2050", "btnRemover2050",
                    "btnExcluir2050Receita", "btnApurarR2055", "btnLimparProducaoRural", "btnAdicionar2060",
                    "btnAlterar2060", "btnRemover2060", "btnExcluir2060Receita", "Edt_CodigoResponsavel",
                    "btnPesquisaResponsavel", "BtnApurarR4010", "BtnExcluirR4010", "btnItemExcluirR4010",
                    "btnSelecionaTodosR4010", "btnDesmarcaSelecaoR4010", "btnInverterSelecaoR4010", "BtnApurarR4020",
                    "BtnExcluirR4020", "btnItemExcluirR4020", "btnSelecionaTodosR4020", "btnDesmarcaSelecaoR4020",
                    "btnInverterSelecaoR4020", "BtnIncluirR4040", "BtnExcluirR4040", "BtnIncluirR4080",
                    "BtnExcluirR4080",
                    // Fechamento
                    "btnFechar", "btnEnviar"});
        for (ui::GridView* g : {d.grdEntidade1050, d.View_R4010, d.View_R4020, d.View_R4040, d.View_R4080})
            EXPECT_FALSE(g->Editing()) << g->objectName().toStdString();
        // Reading stays: leaving, the protocol report, the pages themselves.
        EXPECT_TRUE(d.B_Sair->isEnabled());
        EXPECT_TRUE(d.btnProtocolo->isEnabled());
        // A scroll of the establishment grids keeps their buttons off.
        d.qry2050.Last();
        d.qry2060.First();
        desligados(d, {"btnAlterar2050", "btnRemover2050", "btnAlterar2060", "btnRemover2060"});
        // A save forced all the same says why.
        EXPECT_THROW(d.Grava(), core::Abort);
        EXPECT_EQ(script->texts(), QStringList{semAlterar});
    });
    EXPECT_EQ(banco("SELECT SITUACAO FROM KAVRO_FIS.REINF_APURACAO WHERE ID_REINF_APURACAO = " + marco), "AB");
}

TEST_F(SomenteLeitura, TheDialogsItOpensAreViewsAndWhatIsForcedSaysWhy)
{
    const std::string estabelecimentos = "SELECT COUNT(*) FROM KAVRO_FIS.REINF_2050";
    const std::string antes = banco(estabelecimentos);
    int vistos = 0;
    // A view of one dialog: its writing controls off, a forced save refused with the reason.
    const auto confere = [&](forms::TF_DetailGrid5& janela, const QStringList& nomes) {
        ++vistos;
        desligados(janela, QStringList{"B_Novo", "B_Grava"} + nomes);
        EXPECT_TRUE(janela.B_Sair->isEnabled());
        for (ui::GridView* g : janela.findChildren<ui::GridView*>())
            EXPECT_FALSE(g->Editing()) << g->objectName().toStdString();
        script->clear();
        EXPECT_THROW(janela.B_GravaClick(), core::Abort);
        EXPECT_EQ(script->texts(), QStringList{semAlterar});
        EXPECT_TRUE(janela.isVisible());
        script->clear();
        clica(janela.B_Sair);
    };
    naForma([&](TF_ApuracaoReinfDetalhes& d) {
        // "Alterar" is off; its handler, forced, opens a view.
        quandoAbrir<reinf::TF_ApuracaoReinfDetalhesR2050>([&](reinf::TF_ApuracaoReinfDetalhesR2050& r) {
            if (!r.qry2050Comercializacao.IsEmpty()) {
                quandoAbrir<reinf::TF_ApuracaoReinfDetalhesR2050Detalhes>(
                    [&](reinf::TF_ApuracaoReinfDetalhesR2050Detalhes& k) {
                        confere(k,
                                {"edtIndicador", "btnIndicador", "edtValorReceitaBruta", "btnAdicionarComercializacao",
                                 "btnRemoverComercializacao"});
                    });
                r.btnAlterarComercializacaoClick();
            }
            // A new kind is refused: nothing opens.
            script->clear();
            r.btnAdicionarComercializacaoClick();
            EXPECT_EQ(script->texts(), QStringList{semIncluir});
            confere(r,
                    {"edtEmpresa", "btnEmpresa", "edtContribuicao", "edtContribuicaoGilrat", "edtContribuicaoSenar",
                     "btnAdicionarComercializacao", "btnAlterarComercializacao", "btnRemoverComercializacao"});
        });
        d.btnAlterar2050Click();

        quandoAbrir<reinf::TF_ApuracaoReinfDetalhesR2060>([&](reinf::TF_ApuracaoReinfDetalhesR2060& r) {
            if (!r.qry2060Atividade.IsEmpty()) {
                quandoAbrir<reinf::TF_ApuracaoReinfDetalhesR2060Detalhes>(
                    [&](reinf::TF_ApuracaoReinfDetalhesR2060Detalhes& k) {
                        confere(k,
                                {"edtAtividade", "edtValorReceita", "edtValorCprb", "btnAdicionarComercializacao",
                                 "btnRemoverComercializacao", "SpeedButton2", "SpeedButton1"});
                    });
                r.btnAlterarAtividadeClick();
            }
            confere(r,
                    {"edtEmpresa", "btnEmpresa", "btnAdicionarAtividade", "btnAlterarAtividade",
                     "btnRemoverAtividade"});
        });
        d.btnAlterar2060Click();

        // Inserting and removing through the template are refused with the reason, nothing shown.
        const struct {
            const char* nome;
            std::function<void()> forca;
            QString texto;
        } recusas[] = {
            {"R-2050 Adicionar", [&] { d.btnAdicionar2050Click(); }, semIncluir},
            {"R-2050 Remover", [&] { d.btnRemover2050Click(); }, semExcluir},
            {"R-2060 Adicionar", [&] { d.btnAdicionar2060Click(); }, semIncluir},
            {"R-2060 Remover", [&] { d.btnRemover2060Click(); }, semExcluir},
            {"R-4040 Inclui Item", [&] { d.BtnIncluirR4040Click(); }, semIncluir},
            {"R-4080 Inclui Item", [&] { d.BtnIncluirR4080Click(); }, semIncluir},
        };
        for (const auto& r : recusas) {
            script->clear();
            r.forca();
            EXPECT_EQ(script->texts(), QStringList{r.texto}) << r.nome;
            EXPECT_EQ(QApplication::activeModalWidget(), &d) << r.nome;
        }
    });
    EXPECT_GE(vistos, 2);
    EXPECT_EQ(banco(estabelecimentos), antes);
}

} // namespace
