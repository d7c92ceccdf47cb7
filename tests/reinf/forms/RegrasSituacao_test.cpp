// The state rules of the detail form over state, inserting, read-only view and package flags, and
// the rules of one grid row.
#include <gtest/gtest.h>

#include "reinf/apportionment/SituacaoRegistroReinf.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"

namespace {

using reinf::FlagsContribuinte;
using reinf::regrasSituacao;

// Rows are filled by position: four inputs, then eleven expected rules in the same order as the
// EXPECT lines of the loop. A rule added in the middle of the last line shifts the values of every
// row, and since all of them are bool the compiler would not object.
struct Caso {
    const char* situacao;
    bool inserindo;
    bool somenteLeitura;
    FlagsContribuinte flags;
    // expected
    bool editores, competencia, dados, validade, ambiente, alterarVisivel, alterar, acoes, fechar, enviar, consultar;
};

TEST(RegrasSituacao, Table)
{
    const FlagsContribuinte todos{1, 1, 1};
    const FlagsContribuinte nenhum{0, 0, 0};
    const FlagsContribuinte semValidade{0, 1, 0};
    const Caso casos[] = {
        // AB: editing on, the competence only while inserting
        {"AB", true, false, todos, true, true, true, true, true, false, true, true, true, false, false},
        {"AB", false, false, todos, true, false, true, true, true, false, true, true, true, false, false},
        {"AB", false, false, nenhum, true, false, false, false, false, true, true, true, true, false, false},
        {"AB", false, false, semValidade, true, false, true, false, false, true, true, true, true, false, false},
        // the closed states lock everything but the environment rule and the closing button
        {"FE", false, false, todos, false, false, false, false, true, false, false, false, true, true, true},
        {"EV", false, false, nenhum, false, false, false, false, false, true, false, false, true, false, false},
        {"PR", false, false, todos, false, false, false, false, true, false, false, false, false, false, true},
        // the read-only view is a gate: nothing writing opens, in any state
        {"AB", true, true, todos, false, false, false, false, false, false, false, false, false, false, false},
        {"FE", false, true, todos, false, false, false, false, false, false, false, false, false, false, true},
        {"EV", false, true, nenhum, false, false, false, false, false, true, false, false, false, false, false},
        {"PR", false, true, todos, false, false, false, false, false, false, false, false, false, false, true},
        // an unknown state changes nothing that writes
        {"XX", false, false, todos, false, false, false, false, true, false, false, false, true, false, false},
    };
    for (const Caso& c : casos) {
        // The trace names the row in a failure message; without it a failed EXPECT would show only
        // two bools, with no hint of which case produced them.
        SCOPED_TRACE(std::string(c.situacao) + (c.inserindo ? " inserting" : "")
                     + (c.somenteLeitura ? " read-only" : ""));
        // The last argument is true throughout the table, which means that the dashboard has
        // already run. The test below covers false.
        const auto r = regrasSituacao(QString::fromLatin1(c.situacao), c.inserindo, c.somenteLeitura, c.flags, true);
        EXPECT_EQ(r.editoresLivres, c.editores);
        EXPECT_EQ(r.competencia, c.competencia);
        EXPECT_EQ(r.dadosContribuinte, c.dados);
        EXPECT_EQ(r.validade, c.validade);
        EXPECT_EQ(r.ambiente, c.ambiente);
        EXPECT_EQ(r.alterarContribuinteVisivel, c.alterarVisivel);
        EXPECT_EQ(r.alterarContribuinte, c.alterar);
        EXPECT_EQ(r.acoesFamilia, c.acoes);
        EXPECT_EQ(r.fechar, c.fechar);
        EXPECT_EQ(r.enviar, c.enviar);
        EXPECT_EQ(r.consultar, c.consultar);
    }
}

TEST(RegrasSituacao, BeforeTheDashboardRunsTheClosingButtonIsOnInProcessing)
{
    // habilitarEdicao switches the closing button on; only the dashboard turns it off in PR.
    EXPECT_TRUE(regrasSituacao("PR", false, false, {}, false).fechar);
    // Same inputs but for the last argument, so the change from true to false can come from the
    // dashboard step alone.
    EXPECT_FALSE(regrasSituacao("PR", false, false, {}, true).fechar);
}

} // namespace

namespace {

TEST(RegrasLinha, Table)
{
    // This local type hides the Caso at the top of the file, whose inputs and expected rules are
    // different.
    struct Caso {
        const char* nome;
        const char* situacao;
        bool somenteLeitura, vazia;
        const char* rfb;
        bool aguardando;
        bool alterar, retificar, alterarTabela; // expected
    };
    // Neighbouring rows differ in few inputs, to pin down what each one does. "A" instead of "NE"
    // swaps alterar for retificar and leaves alterarTabela on; aguardando alone, with "NE" kept,
    // turns all three off. An empty grid behaves like a row that was never sent.
    const Caso casos[] = {
        {"never sent", "AB", false, false, "NE", false, true, false, true},
        {"authorized", "AB", false, false, "A", false, false, true, true},
        {"posted, answer unknown", "AB", false, false, "NE", true, false, false, false},
        {"processing", "AB", false, false, "P", true, false, false, false},
        {"empty grid", "AB", false, true, "", false, true, false, true},
        {"closed", "FE", false, false, "NE", false, false, false, false},
        {"read-only view", "AB", true, false, "NE", false, false, false, false},
    };
    for (const Caso& c : casos) {
        // Shows the row's description when one of the three rules fails.
        SCOPED_TRACE(c.nome);
        const reinf::RegrasLinha r =
            reinf::regrasLinha(QString::fromLatin1(c.situacao), c.somenteLeitura, c.vazia, c.rfb, c.aguardando);
        EXPECT_EQ(r.alterar, c.alterar);
        EXPECT_EQ(r.retificar, c.retificar);
        EXPECT_EQ(r.alterarTabela, c.alterarTabela);
    }
}

} // namespace
