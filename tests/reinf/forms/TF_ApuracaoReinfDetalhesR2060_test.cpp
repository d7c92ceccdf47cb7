// The R-2060 entry dialogs offscreen, reached from the detail form of the demo month of March
// 2024 with real clicks; lookups answer through their seams, message boxes are scripted and rows
// are checked with SQL.
#include <QPushButton>
#include <QTabWidget>

#include "forms/BrowseForms.h"
#include "platform/core/Errors.h"
#include "platform/ui/DbCurrencyEdit.h"
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2060.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2060Detalhes.h"

namespace {

using reinf::TF_ApuracaoReinf;
using reinf::TF_ApuracaoReinfDetalhes;
using reinf::TF_ApuracaoReinfDetalhesR2060;
using reinf::TF_ApuracaoReinfDetalhesR2060Detalhes;

// Each test gets a freshly filled demo month, whose March apportionment, second activity and code
// 92 suspension are found by query, so no test depends on fixed identifiers. The two helpers nest:
// noEstabelecimento opens the establishment dialog, and naAtividade has to be called from its
// steps because it works on that open dialog.
class R2060 : public browse_forms::BrowseFixture {
protected:
    R2060()
    {
        // The demo rows must be in place before the three queries below, which read the
        // identifiers of what was just written.
        erpdb::fillDemoMonth(handle, hostDir.path());
        marco = banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                      " AND DATA_INICIAL = '2024-03-01 00:00:00'");
        // Needs `marco` from the query before it. MAX picks the activity with the highest
        // identifier among those of March, which is what the tests mean by the second activity.
        atividade2 = banco("SELECT MAX(A.ID_REINF_2060_ATIVIDADE) FROM KAVRO_FIS.REINF_2060_ATIVIDADE A JOIN"
                           " KAVRO_FIS.REINF_2060 R ON R.ID_REINF_2060 = A.ID_REINF_2060 WHERE R.ID_REINF_APURACAO = "
                           + marco);
        // MIN makes the pick the same on every run when several suspensions carry code 92. An
        // aggregate over no rows yields NULL, so the test that relies on this row first asserts
        // that the text is not empty.
        suspensao92 = banco("SELECT MIN(ID_REINF_PROCESSO_SUSPENSAO) FROM KAVRO_FIS.REINF_PROCESSO_SUSPENSAO"
                            " WHERE CODIGO_INDICATIVO_SUSPENSAO = 92");
    }

    /// Opens the March row's detail form on the R-2060 page, then its establishment dialog with
    /// "Alterar", and runs `passos` on the dialog.
    void noEstabelecimento(const std::function<void(TF_ApuracaoReinfDetalhesR2060&)>& passos)
    {
        // The list is shown and activated before anything is opened from it, and the wait makes
        // sure the later clicks and focus changes happen in an active window.
        lista = forms::Create<TF_ApuracaoReinf>(*context);
        lista->show();
        lista->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(lista.get()));
        ASSERT_TRUE(lista->MainTable.Locate("ID_REINF_APURACAO", core::Variant(std::stoll(marco))));
        // The steps for a dialog are registered before the action that opens it, at both levels:
        // this lambda is handed over before B_AlteraClick, and the inner one before the click on
        // btnAlterar2060.
        quandoAbrir<TF_ApuracaoReinfDetalhes>([&](TF_ApuracaoReinfDetalhes& d) {
            // The outer page is chosen before the inner one, and the events are processed so that
            // the R-2060 page has settled before its button is clicked.
            d.pgctrlApuracao->setCurrentWidget(d.tbApuracao);
            d.pgctrlEventos->setCurrentWidget(d.tbCPRB);
            QApplication::processEvents();
            quandoAbrir<TF_ApuracaoReinfDetalhesR2060>([&](TF_ApuracaoReinfDetalhesR2060& r) {
                passos(r);
                // The steps may already have left through "Sair". Hiding a dialog that is still
                // visible lets steps that end without leaving come back to the detail form too.
                if (r.isVisible())
                    r.hide();
            });
            clica(d.btnAlterar2060);
            // Whatever the dialogs recorded is dropped here, so assertions about messages belong
            // inside `passos`; after this helper returns the script no longer holds them.
            script->clear();
            d.hide();
        });
        lista->B_AlteraClick();
    }

    /// Locates the demo's second activity and opens it with "Alterar".
    void naAtividade(TF_ApuracaoReinfDetalhesR2060& r,
                     const std::function<void(TF_ApuracaoReinfDetalhesR2060Detalhes&)>& passos)
    {
        // The "Alterar" click works from the row the query stands on, so the activity is located
        // first. A failed ASSERT leaves this helper alone, and the steps then do not run although
        // the calling test goes on.
        ASSERT_TRUE(r.qry2060Atividade.Locate("id_reinf_2060_atividade", core::Variant(std::stoll(atividade2))));
        quandoAbrir<TF_ApuracaoReinfDetalhesR2060Detalhes>([&](TF_ApuracaoReinfDetalhesR2060Detalhes& k) {
            passos(k);
            if (k.isVisible())
                k.hide();
        });
        clica(r.btnAlterarAtividade);
    }

    // Counts the second activity's rows in a child table of KAVRO_FIS. The table name is pasted
    // into the statement, so it must be a literal naming a table with an ID_REINF_2060_ATIVIDADE
    // column; the count comes back as text and is compared with "0" or "1".
    std::string conta(const char* tabela)
    {
        return banco(std::string("SELECT COUNT(*) FROM KAVRO_FIS.") + tabela
                     + " WHERE ID_REINF_2060_ATIVIDADE = " + atividade2);
    }

    // Kept as text because they are mostly joined into SQL; std::stoll turns them into numbers
    // where Locate or a lookup answer needs one.
    std::string marco, atividade2, suspensao92;
    forms::FormPtr<TF_ApuracaoReinf> lista;
};

// Both rows go straight into the tables before the form opens, so the totals checked are those its
// query computes on opening. The base is 50000 - 100 = 49900; had the suspension of 300 counted as
// well, it would be 49600.
TEST_F(R2060, ACode92SuspensionIsLeftOutAndAReductionLowersTheBase)
{
    ASSERT_FALSE(suspensao92.empty());
    sql("INSERT INTO KAVRO_FIS.REINF_2060_PROCESSO (ID_REINF_2060_PROCESSO, ID_REINF_2060_ATIVIDADE,"
        " ID_REINF_PROCESSO_SUSPENSAO, VALOR_CONTRIBUICAO_SUSPENSA) VALUES (9801, "
        + atividade2 + ", " + suspensao92 + ", 300)");
    // TIPO_AJUSTE 0 is the kind totalled under valor_ajuste_exclusoes, and so lowers the base. The
    // next test stores kind 1 and finds it under valor_ajuste_adicoes.
    sql("INSERT INTO KAVRO_FIS.REINF_2060_AJUSTE (ID_REINF_2060_AJUSTE, ID_REINF_2060_ATIVIDADE, TIPO_AJUSTE,"
        " CODIGO_AJUSTE, VALOR_AJUSTE, DESCRICAO_AJUSTE, DATA_AJUSTE) VALUES (9802, "
        + atividade2 + ", 0, 6, 100, 'Cancelada', '2024-03')");
    noEstabelecimento([&](TF_ApuracaoReinfDetalhesR2060& r) {
        EXPECT_EQ(r.windowTitle(), QString::fromUtf8("R-2060 - Informações do Estabelecimento"));
        EXPECT_EQ(r.cbxTipoInscricao->currentText(), "CNPJ");
        EXPECT_FALSE(r.cbxTipoInscricao->isEnabled());
        ASSERT_TRUE(r.qry2060Atividade.Locate("id_reinf_2060_atividade", core::Variant(std::stoll(atividade2))));
        EXPECT_EQ(r.qry2060Atividade.FieldByName("valor_contribuicao_suspensa").AsFloat(), 0);
        EXPECT_EQ(r.qry2060Atividade.FieldByName("valor_ajuste_exclusoes").AsFloat(), 100);
        EXPECT_EQ(r.qry2060Atividade.FieldByName("valor_ajuste_adicoes").AsFloat(), 0);
        EXPECT_EQ(r.qry2060Atividade.FieldByName("base_calculo_cprb").AsFloat(), 50000 - 100);
        clica(r.B_Sair);
    });
}

// One activity is edited, left, read again and edited once more in a single run, so the order
// matters: the process and the adjustment stored in the first visit are the state the later checks
// start from.
TEST_F(R2060, AdjustmentsAndProcessesAreCheckedDatedAndStoredOnSair)
{
    noEstabelecimento([&](TF_ApuracaoReinfDetalhesR2060& r) {
        naAtividade(r, [&](TF_ApuracaoReinfDetalhesR2060Detalhes& k) {
            EXPECT_EQ(k.windowTitle(), "R-2060 - Atividade Econômica");
            std::vector<core::Variant> respostas;
            // Replaces the lookup window: each call hands out the first prepared answer and
            // removes it. front() needs a non-empty vector, so `respostas` is loaded again before
            // every click that looks something up.
            k.Pesquisa = [&](const QString&) {
                core::Variant v = respostas.front();
                respostas.erase(respostas.begin());
                return v;
            };
            // The adjustment lookup cancelled: no row.
            respostas = {core::Variant()};
            clica(k.btnAdicionarComercializacao);
            EXPECT_TRUE(k.qry2060Ajustes.IsEmpty());
            // A chosen adjustment is dated with the month; without short description it is dropped.
            respostas = {core::Variant(6)};
            // The click leaves a new row that is not yet posted: the fields below are filled in on
            // it, and the checks run when Post is called.
            clica(k.btnAdicionarComercializacao);
            EXPECT_EQ(k.qry2060Ajustes.FieldByName("data_ajuste").AsString(), "2024-03");
            EXPECT_FALSE(k.qry2060Ajustes.FieldByName("codigo_ajuste_descricao").IsNull());
            k.qry2060Ajustes.FieldByName("tipo_ajuste").setValue(0);
            k.qry2060Ajustes.FieldByName("valor_ajuste").setAsFloat(100);
            // The refusal shows its message first and then aborts the post. The unfinished row
            // disappears with it, which the empty query and the count of "0" confirm on the form's
            // side and in the table.
            EXPECT_THROW(k.qry2060Ajustes.Post(), core::Abort);
            ASSERT_FALSE(script->shown().empty());
            EXPECT_EQ(script->shown().back().text,
                      QString::fromUtf8("Não foi informado a descrição resumida do ajuste de suspensão"));
            EXPECT_EQ(script->shown().back().caption, "CPRB - Atividades");
            EXPECT_TRUE(k.qry2060Ajustes.IsEmpty());
            EXPECT_EQ(conta("REINF_2060_AJUSTE"), "0");
            script->clear();

            // A process of 0 is stored, one without a value refused.
            respostas = {core::Variant(std::stoll(suspensao92))};
            clica(k.SpeedButton2);
            // An empty Variant makes the field null. The check tells null from zero: this post is
            // refused and the count stays at 0, while the same process with the value 0 is stored
            // below and brings it to 1.
            k.qry2060Processos.FieldByName("valor_contribuicao_suspensa").setValue(core::Variant());
            EXPECT_THROW(k.qry2060Processos.Post(), core::Abort);
            EXPECT_EQ(script->shown().back().text,
                      QString::fromUtf8("Deve ser informado valor da contribuição suspensa"));
            EXPECT_EQ(conta("REINF_2060_PROCESSO"), "0");
            script->clear();
            respostas = {core::Variant(std::stoll(suspensao92))};
            clica(k.SpeedButton2);
            k.qry2060Processos.FieldByName("valor_contribuicao_suspensa").setAsFloat(0);
            k.qry2060Processos.Post();
            EXPECT_EQ(conta("REINF_2060_PROCESSO"), "1");

            // "Sair" stores a pending adjustment.
            respostas = {core::Variant(6)};
            clica(k.btnAdicionarComercializacao);
            // No Post follows these assignments on purpose: the row is still pending when "Sair"
            // is clicked, and the query afterwards shows that leaving has written it.
            k.qry2060Ajustes.FieldByName("tipo_ajuste").setValue(1);
            k.qry2060Ajustes.FieldByName("valor_ajuste").setAsFloat(40);
            k.qry2060Ajustes.FieldByName("descricao_ajuste").setValue("Diferido");
            clica(k.B_Sair);
            EXPECT_EQ(banco("SELECT DATA_AJUSTE || '/' || VALOR_AJUSTE FROM KAVRO_FIS.REINF_2060_AJUSTE WHERE "
                            "ID_REINF_2060_ATIVIDADE = "
                            + atividade2),
                      "2024-03/40");
        });
        // The activity totals are read again.
        ASSERT_TRUE(r.qry2060Atividade.Locate("id_reinf_2060_atividade", core::Variant(std::stoll(atividade2))));
        // The adjustment of kind 1 stored through "Sair" now counts as an addition of 40, although
        // the establishment dialog stayed open the whole time; its query was refreshed after the
        // activity dialog closed.
        EXPECT_EQ(r.qry2060Atividade.FieldByName("valor_ajuste_adicoes").AsFloat(), 40);

        // Removing an adjustment asks nothing.
        naAtividade(r, [&](TF_ApuracaoReinfDetalhesR2060Detalhes& k) {
            // Cleared just before the removal so that an empty list of dialogs can be put down to
            // this click alone.
            script->clear();
            ASSERT_FALSE(k.qry2060Ajustes.IsEmpty());
            clica(k.btnRemoverComercializacao);
            EXPECT_TRUE(script->shown().empty());
            // Counted before "Sair" is clicked, so the deletion has reached the table with the
            // click on the remove button itself.
            EXPECT_EQ(conta("REINF_2060_AJUSTE"), "0");
            clica(k.B_Sair);
        });

        // Removing an activity asks: No keeps it.
        ASSERT_TRUE(r.qry2060Atividade.Locate("id_reinf_2060_atividade", core::Variant(std::stoll(atividade2))));
        script->clear();
        // The answer is queued before the click, because the question is asked while the click is
        // still being handled.
        script->answer(ui::DialogResult::No);
        clica(r.btnRemoverAtividade);
        EXPECT_EQ(script->shown().size(), 1U);
        EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_2060_ATIVIDADE WHERE ID_REINF_2060_ATIVIDADE = "
                        + atividade2),
                  "1");
        clica(r.B_Sair);
    });
}

} // namespace
