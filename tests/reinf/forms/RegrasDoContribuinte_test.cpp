// The state rules of the contributor page hold after every road that posts the month and edits it
// again, or whose write another session's lock refuses: the R-1050 panel's "Adicionar", "Alterar"
// and "Remover" (answered No), "Alterar dados na Receita" (Yes) and "Grava" refused by the lock.
// Once the contributor's R-1000 was sent "Ambiente" stays off in every state, and the other five
// lookups stay off until "Alterar dados na Receita" opens them: what they disable takes no key,
// and "Grava" stores none of it. Real keys and clicks on a data folder, read by another connection.
#include <optional>

#include <QPushButton>

#include "platform/ui/DbDateEdit.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/DbLookupCombo.h"
#include "reinf/forms/DetalhesNaPasta.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"

namespace {

using reinf::TF_ApuracaoReinfDetalhes;
using ui::DialogResult;

class RegrasDoContribuinte : public reinfteste::DetalhesNaPasta {
protected:
    /// The six lookups, the contact and validity editors as they were stored.
    std::string contribuinte()
    {
        return guardado("SELECT AMBIENTE || '|' || CLASSIFICACAO_TRIBUTARIA || '|' || "
                        "IFNULL(INDICATIVO_ESCRITURACAO_ECD, '') || '|' || IFNULL(INDICATIVO_DESONERACAO_FOLHA, '') "
                        "|| '|' || IFNULL(POSSUI_ACORDO_ISENCAO_MULTA, '') || '|' || "
                        "IFNULL(SITUACAO_PESSOA_JURIDICA, '') || '|' || IFNULL(CONTATO_NOME, '') || '|' || "
                        "IFNULL(VALIDADE_INICIAL_CONTRIBUINTE, '') FROM KAVRO_FIS.REINF_APURACAO WHERE "
                        "ID_REINF_APURACAO = "
                        + marco);
    }

    /// Every control of the state rules as `r` sets it; the ones it disables take the user's keys
    /// and clicks without changing.
    void confere(TF_ApuracaoReinfDetalhes& d, const reinf::RegrasSituacao& r)
    {
        QApplication::processEvents();
        EXPECT_EQ(d.cmbAmbiente->isEnabled(), r.ambiente);
        for (QWidget* w :
             std::initializer_list<QWidget*>{d.cmbClassificacao, d.cmbObrigaECD, d.cmbDesoneraFolha, d.cmbAcordoMulta,
                                             d.cmbSituacaoPJ, d.edtContatoNome, d.edtContatoCpf, d.edtContatoTelFixo,
                                             d.edtContatoTelCelular, d.edtContatoEmail})
            EXPECT_EQ(w->isEnabled(), r.dadosContribuinte) << w->objectName().toStdString();
        EXPECT_EQ(d.edtValidadeInicio->isEnabled(), r.validade);
        EXPECT_EQ(d.edtValidadeFim->isEnabled(), r.validade);
        EXPECT_EQ(!d.btnAlterarContribuinte->isHidden(), r.alterarContribuinteVisivel);
        EXPECT_EQ(d.btnAlterarContribuinte->isEnabled(), r.alterarContribuinte);
        EXPECT_EQ(d.Edt_CodigoResponsavel->isEnabled(), r.editoresLivres);
        for (QWidget* w : std::initializer_list<QWidget*>{d.pnlR1050Acoes, d.btnAdicionar1050, d.btnApurar,
                                                          d.BtnApurarR4020, d.btnPesquisaResponsavel})
            EXPECT_EQ(w->isEnabled(), r.acoesFamilia) << w->objectName().toStdString();

        // What the rules switch off takes nothing: a click, then the keys that choose or type.
        std::vector<ui::DbLookupCombo*> fechadas;
        if (!r.ambiente)
            fechadas.push_back(d.cmbAmbiente);
        if (!r.dadosContribuinte)
            fechadas.insert(fechadas.end(),
                            {d.cmbClassificacao, d.cmbObrigaECD, d.cmbDesoneraFolha, d.cmbAcordoMulta,
                             d.cmbSituacaoPJ});
        for (ui::DbLookupCombo* c : fechadas) {
            const int antes = c->currentIndex();
            QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
            QTest::keyClick(c, Qt::Key_Down);
            QTest::keyClick(c, Qt::Key_End);
            EXPECT_EQ(c->currentIndex(), antes) << c->objectName().toStdString();
        }
        if (!r.dadosContribuinte) {
            QTest::mouseClick(d.edtContatoNome, Qt::LeftButton, {}, d.edtContatoNome->rect().center());
            QTest::keyClicks(d.edtContatoNome, QStringLiteral("outro"));
        }
        if (!r.validade) {
            QTest::mouseClick(d.edtValidadeInicio, Qt::LeftButton, {}, d.edtValidadeInicio->rect().center());
            QTest::keyClicks(d.edtValidadeInicio, QStringLiteral("01/01/2030"));
        }
        QApplication::processEvents();
    }
};

TEST_F(RegrasDoContribuinte, TheRulesHoldAfterEveryRoadThatPostsAndEditsTheMonthAgain)
{
    struct Variante {
        const char* nome;
        reinf::FlagsContribuinte flags;
        const char* alteracao; // the month's DATA_ALTERACAO, stored before each road
    };
    const Variante variantes[] = {
        {"R-1000 sent, contributor closed", {0, 0, 0}, "NULL"},
        {"R-1000 sent, contributor reopened by \"Alterar dados na Receita\"", {0, 1, 1}, "'2026-12-10 09:00:00'"},
    };
    struct Caminho {
        const char* nome;
        /// Another session holds the folder's lock meanwhile.
        bool travado;
        /// The road, as the user takes it.
        std::function<void(TF_ApuracaoReinfDetalhes&)> segue;
        /// What is shown on the way.
        int mensagens;
    };
    const Caminho caminhos[] = {
        {"R-1050 Adicionar, the new row filled in", false,
         [this](TF_ApuracaoReinfDetalhes& d) {
             clica(d.btnAdicionar1050);
             ASSERT_EQ(d.qry1050.State(), db::DataSetState::Insert);
             const int linha = d.grdEntidade1050->FocusedRow();
             digitaCelula(*d.grdEntidade1050, linha, "CNPJ", QStringLiteral("66777888000152"));
             digitaCelula(*d.grdEntidade1050, linha, "DATA_INICIO_VIGENCIA", QStringLiteral("01/03/2024"));
         },
         0},
        {"R-1050 Alterar", false, [](TF_ApuracaoReinfDetalhes& d) { clica(d.btnRetificar1050); }, 0},
        {"R-1050 Remover answered No", false,
         [this](TF_ApuracaoReinfDetalhes& d) {
             script->answer(DialogResult::No);
             clica(d.btnRemover1050);
         },
         1},
        {"Alterar dados na Receita answered Yes, refused by the lock", true,
         [this](TF_ApuracaoReinfDetalhes& d) {
             script->answer(DialogResult::Yes);
             clica(d.btnAlterarContribuinte);
         },
         2},
        {"Grava refused by the lock", true,
         [](TF_ApuracaoReinfDetalhes& d) {
             clica(d.B_Grava);
             EXPECT_TRUE(d.isVisible());
         },
         1},
    };
    for (const Variante& v : variantes) {
        const reinf::RegrasSituacao r = reinf::regrasSituacao("AB", false, false, v.flags, false);
        ASSERT_FALSE(r.ambiente);
        for (const Caminho& c : caminhos) {
            SCOPED_TRACE(std::string(v.nome) + ", " + c.nome);
            // A road that asked for "Alterar dados na Receita" stored it at last: each starts anew.
            erpdb::executeScript(outra.get(),
                                 std::string("UPDATE KAVRO_FIS.REINF_APURACAO SET DATA_ALTERACAO = ") + v.alteracao
                                     + " WHERE ID_REINF_APURACAO = " + marco);
            const std::string antes = contribuinte();
            naTela([&](TF_ApuracaoReinfDetalhes& d) {
                pagina(d.pgctrlApuracao, d.tbParametros);
                // As the form opens.
                confere(d, r);
                {
                    std::optional<Trava> trava;
                    if (c.travado)
                        trava.emplace(outra.get());
                    script->clear();
                    c.segue(d);
                    EXPECT_EQ(script->texts().size(), c.mensagens) << script->texts().join('|').toStdString();
                    confere(d, r);
                }
                // Stored, with the lock free: nothing the rules forbid.
                script->clear();
                clica(d.B_Grava);
                EXPECT_FALSE(d.isVisible()) << script->texts().join('|').toStdString();
            });
            EXPECT_EQ(contribuinte(), antes);
        }
    }
    EXPECT_EQ(script->unanswered(), 0);
}

} // namespace
