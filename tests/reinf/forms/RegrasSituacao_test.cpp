// The state rules of the detail form over state, inserting, read-only view and package flags.
#include <gtest/gtest.h>

#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"

namespace {

using reinf::FlagsContribuinte;
using reinf::regrasSituacao;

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
        SCOPED_TRACE(std::string(c.situacao) + (c.inserindo ? " inserting" : "")
                     + (c.somenteLeitura ? " read-only" : ""));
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
    EXPECT_FALSE(regrasSituacao("PR", false, false, {}, true).fechar);
}

} // namespace
