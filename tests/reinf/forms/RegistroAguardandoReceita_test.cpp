// Rows whose batch went to the authority with no known answer, on the open demo month of March
// 2024 as the administrator sees it: every family's grid shows them waiting, their buttons are
// off, their handlers refuse and leave the data as stored, and the grid's cells take nothing.
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include "forms/BrowseForms.h"
#include "platform/core/Errors.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "reinf/apportionment/SituacaoRegistroReinf.h"
#include "reinf/apportionment/TReinfApuracao.h"
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"

namespace {

using reinf::TF_ApuracaoReinf;
using reinf::TF_ApuracaoReinfDetalhes;
using ui::DialogResult;

/// How a row was left between the post and a known answer.
struct Espera {
    const char* nome;
    // Has no WHERE of its own: the tests append one with the month's id, so the text must end with
    // the SET list.
    const char* sql; ///< applied to every event row of the month
    const char* legenda; ///< the caption of the grids that show one
    const char* codigo; ///< what the grids that show the code show
    // Compared with the grid's value for the field when the grid has no column for it.
    const char* armazenado; ///< the stored state, for the grids that show none
};

// The cases are applied in this order to the same event rows, so each one must set whatever it
// needs different from the one before: the third clears the protocol that the second wrote. The
// second test uses the first entry alone.
constexpr Espera esperas[] = {
    {"enviado sem resposta",
     "UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = 'NE', XML_ENVIO = '<Reinf/>', NUMERO_PROTOCOLO = NULL,"
     " XML_RETORNO = NULL, MENSAGEM = 'Lote enviado à Receita sem resposta registrada'",
     "Aguardando Receita", "Aguardando Receita", "NE"},
    {"em processamento", "UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = 'P', NUMERO_PROTOCOLO = '1.2.202403.1'",
     "Processamento", "P", "P"},
    // Posted, its fate unknown, and kept as "P" without the protocol the authority never gave.
    {"P sem protocolo",
     "UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = 'P', XML_ENVIO = '<Reinf/>', NUMERO_PROTOCOLO = NULL,"
     " XML_RETORNO = NULL",
     "Aguardando Receita", "Aguardando Receita", "P"},
};

// Computes the rows of every family once per test. A test then puts their events into a waiting
// state by SQL, opens the form through naTela, and compares dados from before and after to prove
// that nothing was changed.
class AguardandoReceita : public browse_forms::BrowseFixture {
protected:
    AguardandoReceita()
    {
        erpdb::fillDemoMonth(handle, hostDir.path());
        marco = std::stoll(banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                                 " AND DATA_INICIAL = '2024-03-01 00:00:00'"));
        // Every family's rows with their events, as the family actions and the closing compute them.
        reinf::TReinfApuracao motor(marco);
        // The nine computations share one transaction, committed before any test updates the
        // events they created.
        auto& base = context->dataModule().Database1;
        base.StartTransaction();
        motor.gerarServicosTomados();
        motor.gerarAquisicaoProducaoRural();
        motor.GerarPagamentosCreditosPessoaFisica();
        motor.GerarPagamentosCreditosPessoaJuridica();
        motor.gerarEntidadesLigadas();
        motor.gerarComercializacaoProducao();
        motor.gerarCPRB();
        motor.GerarPagamentosCreditosNaoIdentificados();
        motor.GerarRetencaRecebimento();
        base.Commit();
    }

    /// Opens the March row's detail form from the list, runs `passos` and leaves without saving.
    void naTela(const std::function<void(TF_ApuracaoReinfDetalhes&)>& passos)
    {
        // The list is created on the first call and kept, since the first test comes here once for
        // each waiting state.
        if (!lista) {
            lista = forms::Create<TF_ApuracaoReinf>(*context);
            lista->show();
            lista->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(lista.get()));
        }
        // Repeated on every call, because a list that is reused may stand on another row.
        ASSERT_TRUE(lista->MainTable.Locate("ID_REINF_APURACAO", core::Variant(marco)));
        quandoAbrir<TF_ApuracaoReinfDetalhes>([&](TF_ApuracaoReinfDetalhes& d) {
            // An exception from the steps becomes a test failure here, so that the form is still
            // closed below and the error does not travel through the code that opened it.
            try {
                passos(d);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "error in the steps: " << e.what();
            }
            // Drops what the steps left in the script, then has No ready in case leaving asks
            // whether to save.
            script->clear();
            script->answer(DialogResult::No);
            if (d.isVisible())
                clica(d.B_Sair);
            // Reached with the form still open only when the exit button did not close it.
            if (d.isVisible())
                d.hide();
        });
        lista->B_AlteraClick();
    }
    static void pagina(QTabWidget* abas, QWidget* aba)
    {
        // Switches the page by code, not by a click; the events are then processed so that the
        // page has settled before its grid is read.
        abas->setCurrentWidget(aba);
        QApplication::processEvents();
    }
    /// Every data row of the families and its values, to see that nothing changed.
    std::string dados()
    {
        // Builds one text with the row count and the sum of event ids of each table: three rows
        // with events 10, 11 and 12 in REINF_2050 give "REINF_2050:3/33 ". A deleted row changes
        // the count, and a row tied to a new event changes the sum. COALESCE is needed because SUM
        // over no rows is NULL, which would turn the whole concatenation into NULL; an empty table
        // gives "0/0".
        std::string r;
        for (const char* t : {"REINF_1050", "REINF_SERVICOS_TOMADOS", "REINF_2050", "REINF_2055", "REINF_2060",
                              "REINF_4010", "REINF_4020", "REINF_4040", "REINF_4080"})
            r += std::string(t) + ":"
                + banco(std::string("SELECT COUNT(*) || '/' || COALESCE(SUM(ID_REINF_EVENTO), 0) FROM KAVRO_FIS.") + t
                        + " WHERE ID_REINF_APURACAO = " + std::to_string(marco))
                + " ";
        // Counts and ids do not show an edited cell, so the two texts of the R-4020 rows are added
        // as well.
        r += banco("SELECT GROUP_CONCAT(COALESCE(CODIGO_NATUREZA_RENDIMENTO, '') || '|' || COALESCE(OBSERVACAO, ''))"
                   " FROM KAVRO_FIS.REINF_4020 WHERE ID_REINF_APURACAO = "
                   + std::to_string(marco));
        return r;
    }

    std::int64_t marco = 0;
    // As a member of the derived class it is destroyed before the base fixture, whose context it
    // was created with.
    forms::FormPtr<TF_ApuracaoReinf> lista;
};

// Runs every waiting state against every family in a table of cases, each with its page, its grid,
// the text expected there, the buttons that must be off and the handlers that must refuse.
TEST_F(AguardandoReceita, CadaFamiliaMostraAEsperaETravaALinha)
{
    for (const Espera& espera : esperas) {
        SCOPED_TRACE(espera.nome);
        sql(std::string(espera.sql) + " WHERE ID_REINF_APURACAO = " + std::to_string(marco));
        const std::string antes = dados();
        naTela([&](TF_ApuracaoReinfDetalhes& d) {
            // The month must be open; otherwise the buttons could be off and the handlers refuse
            // because of the month's state and not because of the waiting row.
            ASSERT_EQ(d.MainTable->FieldByName("SITUACAO").AsString(), "AB");
            const auto apuracao = [&d](QWidget* aba) {
                // The outer page is chosen before the inner one, and dirf below adds a third level
                // in the same way.
                pagina(d.pgctrlApuracao, d.tbApuracao);
                pagina(d.pgctrlEventos, aba);
            };
            const auto dirf = [&d, apuracao](QWidget* aba) {
                apuracao(d.tbDirf);
                pagina(d.PgC_Dirf, aba);
            };
            struct Caso {
                const char* nome;
                std::function<void()> abre;
                ui::GridView* grade;
                const char* campo; ///< the state as the grid shows it
                bool legenda; ///< the caption, else the code
                std::vector<QPushButton*> botoes; ///< off on such a row
                std::vector<std::function<void()>> acoes; ///< the handlers, each refusing
            };
            // An empty list of buttons or handlers means that only the state text is checked for
            // that family, or that its refusal is checked through the handlers alone.
            const Caso casos[] = {
                {"R-1050",
                 [&] { pagina(d.pgctrlApuracao, d.tbParametros); },
                 d.grdEntidade1050,
                 "SITUACAO_RFB_DESC",
                 true,
                 {d.btnRetificar1050, d.btnRemover1050},
                 {[&] { d.B_Modifica1050Click(); }, [&] { d.B_Exclui1050Click(); }}},
                {"R-2010", [&] { apuracao(d.tbServicosTomados); }, d.grdServicosTomados, "SIT_EVENTO", false, {}, {}},
                {"R-2050",
                 [&] { apuracao(d.tbProducaoRural); },
                 d.grdR2050,
                 "SIT_EVENTO",
                 false,
                 {d.btnAlterar2050, d.btnRemover2050, d.btnExcluir2050Receita},
                 {[&] { d.btnAlterar2050Click(); }, [&] { d.btnRemover2050Click(); }}},
                {"R-2055", [&] { apuracao(d.tbAquisicaoProducaoRural); }, d.grd2055, "SIT_EVENTO", false, {}, {}},
                {"R-2060",
                 [&] { apuracao(d.tbCPRB); },
                 d.cxGrid1,
                 "SIT_EVENTO",
                 false,
                 {d.btnAlterar2060, d.btnRemover2060, d.btnExcluir2060Receita},
                 {[&] { d.btnAlterar2060Click(); }, [&] { d.btnRemover2060Click(); }}},
                {"R-4010", [&] { dirf(d.TbS_R4010); }, d.Grid_R4010, "SITUACAO_RFB_DESC", true, {}, {[&] {
                     d.View_R4010CODIGO_NATUREZA_RENDIMENTOPropertiesButtonClick();
                 }}},
                {"R-4020", [&] { dirf(d.TbS_R4020); }, d.Grid_R4020, "SITUACAO_RFB_DESC", true, {}, {[&] {
                     d.View_R4020CODIGO_NATUREZA_RENDIMENTOPropertiesButtonClick();
                 }}},
                {"R-4040", [&] { dirf(d.TbS_R4040); }, d.Grid_R4040, "SITUACAO_RFB", false, {}, {[&] {
                     d.BtnExcluirR4040Click();
                 }}},
                {"R-4080", [&] { dirf(d.TbS_R4080); }, d.Grid_R4080, "SITUACAO_RFB", false, {}, {[&] {
                     d.BtnExcluirR4080Click();
                 }}},
            };
            for (const Caso& c : casos) {
                SCOPED_TRACE(c.nome);
                c.abre();
                ASSERT_NE(c.grade->dataSet(), nullptr);
                ASSERT_TRUE(c.grade->dataSet()->Active());
                // On an empty grid the row loop below would check nothing and still pass.
                ASSERT_FALSE(c.grade->dataSet()->IsEmpty());
                const ui::GridColumn* coluna = c.grade->columnByField(QLatin1String(c.campo));
                // The expected text depends on how the grid shows the state. For the first waiting
                // state a grid without the column gives "NE", while caption and code both give
                // "Aguardando Receita"; for the second the caption is "Processamento" and the code
                // "P".
                const QString esperado = QString::fromUtf8(!coluna         ? espera.armazenado
                                                               : c.legenda ? espera.legenda
                                                                           : espera.codigo);
                for (int linha = 0; linha < c.grade->ViewRowCount(); ++linha) {
                    // Group rows carry no state of their own and are passed over.
                    if (!c.grade->isGroupRow(linha)) {
                        EXPECT_EQ(coluna ? c.grade->displayedText(linha, *coluna)
                                         : c.grade->displayedValue(linha, QLatin1String(c.campo)).toString(),
                                  esperado)
                            << linha;
                    }
                }
                for (QPushButton* b : c.botoes)
                    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
                // The handlers are called directly, since a click on a disabled button would never
                // reach them. This shows that the refusal does not rest on the button being off.
                for (const auto& acao : c.acoes) {
                    script->clear();
                    EXPECT_THROW(acao(), core::Abort);
                    // Exactly one message: a confirmation asked before the refusal would make it
                    // two. Being an ASSERT, it also protects the index used next.
                    ASSERT_EQ(script->shown().size(), 1u) << script->texts().join('|').toStdString();
                    EXPECT_EQ(script->shown()[0].text, reinf::textoAguardandoReceita());
                    EXPECT_EQ(script->shown()[0].icon, ui::MessageIcon::Warning);
                }
            }
            EXPECT_EQ(dados(), antes);
        });
        // Compared once more after the form is closed, so that a write made on leaving is noticed
        // too.
        EXPECT_EQ(dados(), antes);
    }
}

// Goes through what acts on the grid's cells or on a whole family, in one visit to the form and in
// the first waiting state. The steps build on each other, and the final comparison of dados covers
// them all.
TEST_F(AguardandoReceita, AsCelulasEAsAcoesDeFamiliaNaoTocamALinha)
{
    sql(std::string(esperas[0].sql) + " WHERE ID_REINF_APURACAO = " + std::to_string(marco));
    const std::string antes = dados();
    naTela([&](TF_ApuracaoReinfDetalhes& d) {
        pagina(d.pgctrlApuracao, d.tbApuracao);
        pagina(d.pgctrlEventos, d.tbDirf);
        pagina(d.PgC_Dirf, d.TbS_R4020);
        ui::GridView& g = *d.Grid_R4020;
        ASSERT_GT(g.ViewRowCount(), 0);
        QTableView* t = g.tableView();
        // Typing into the nature of income's cell opens no editor.
        const auto indice = [&](const char* campo) {
            // Finds the column by its field, so the test does not depend on column order. A field
            // without a column gives an invalid index, which the callers assert against.
            for (int c = 0; c < g.ColumnCount(); ++c)
                if (g.Columns(c).FieldName() == QLatin1String(campo))
                    return g.model()->index(0, c);
            return QModelIndex();
        };
        const QModelIndex natureza = indice("CODIGO_NATUREZA_RENDIMENTO");
        ASSERT_TRUE(natureza.isValid());
        t->setFocus();
        t->setCurrentIndex(natureza);
        QApplication::processEvents();
        EXPECT_FALSE(g.canEdit(g.Columns(natureza.column())));
        QTest::keyClicks(t->viewport(), "5");
        // Tab would commit an editor if one had opened, so a cell that did take the "5" would show
        // up in dados.
        QTest::keyClick(t->viewport(), Qt::Key_Tab);
        QApplication::processEvents();
        // The mark's check box does not flip under a click.
        const QModelIndex marca = indice("MARCADO");
        ASSERT_TRUE(marca.isValid());
        const QRect r = t->visualRect(marca);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
        // Reads the dataset and not the drawing of the check box, so a flip that reached the data
        // is what fails here.
        EXPECT_EQ(d.Qr_R4020.FieldByName("MARCADO").AsInteger(), 0);
        // "Selecionar Todos" marks none of them, so "Exclui Item" removes nothing.
        clica(d.btnSelecionaTodosR4020);
        // Walks the whole dataset, because one marked row would be enough for the removal below to
        // act on it.
        for (d.Qr_R4020.First(); !d.Qr_R4020.Eof(); d.Qr_R4020.Next())
            EXPECT_EQ(d.Qr_R4020.FieldByName("MARCADO").AsInteger(), 0);
        script->clear();
        // Yes is the answer that would let a removal go ahead, so the rows have to survive even
        // when the user confirms.
        script->answer(DialogResult::Yes);
        clica(d.btnItemExcluirR4020);
        EXPECT_FALSE(d.Qr_R4020.IsEmpty());
        // The family "Excluir" without an authorized closing deletes the free rows, not these.
        for (QPushButton* b : {d.BtnExcluirR4010, d.BtnExcluirR4020, d.btnLimparProducaoRural}) {
            SCOPED_TRACE(b->objectName().toStdString());
            if (b == d.BtnExcluirR4010)
                pagina(d.PgC_Dirf, d.TbS_R4010);
            if (b == d.btnLimparProducaoRural)
                pagina(d.pgctrlEventos, d.tbAquisicaoProducaoRural);
            // The button has to be enabled for the click to mean anything: these family actions
            // stay available, and it is the waiting rows that they must leave alone.
            ASSERT_TRUE(b->isEnabled());
            script->clear();
            script->answer(DialogResult::Yes);
            clica(b);
            EXPECT_EQ(script->unanswered(), 0);
        }
        // Apportioning again keeps them as they were posted.
        pagina(d.pgctrlEventos, d.tbDirf);
        // The loop above ended on the rural acquisition page, so the way back to R-4020 is taken
        // before its button is clicked.
        pagina(d.PgC_Dirf, d.TbS_R4020);
        script->clear();
        script->answer(DialogResult::Yes);
        clica(d.BtnApurarR4020);
        // Rows deleted and computed anew with new events would change the sums of ids, even with
        // the same number of rows.
        EXPECT_EQ(dados(), antes);
    });
    EXPECT_EQ(dados(), antes);
}

} // namespace
