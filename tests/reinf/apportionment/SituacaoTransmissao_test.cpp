// The apportionment's state from its two closings: every pair of results the transmitter gives
// (-1 nothing sent, 0 authorized, 1 rejected, 2 processing, 3 another batch status), after a send
// and after a closing consultation, and which date goes with it.
#include <gtest/gtest.h>

#include "reinf/apportionment/SituacaoTransmissao.h"

namespace {

using core::TDateTime;
using reinf::SituacaoTransmissao;

constexpr int resultados[] = {-1, 0, 1, 2, 3};

TEST(SituacaoTransmissao, AposEnvioCadaParDeFechamentos)
{
    // Rows: R-2099's status; columns: R-4099's.
    const int esperado[5][5] = {
        {-1, -1, -1, -1, -1}, // R-2099 not sent: nothing changes
        {-1, 0, 1, 2, -1},    {-1, 1, 1, 1, 1}, {-1, 2, 1, 2, 2}, {-1, -1, 1, 2, -1},
    };
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const auto r =
                reinf::situacaoAposEnvio(resultados[i], TDateTime(45000.5), resultados[j], TDateTime(45001.25));
            EXPECT_EQ(r.codigo, esperado[i][j]) << "R-2099 " << resultados[i] << ", R-4099 " << resultados[j];
            if (resultados[i] < 0 || resultados[j] < 0)
                EXPECT_EQ(r.data, TDateTime()) << "no date when a closing was not sent";
            else
                EXPECT_EQ(r.data, TDateTime(45001.25));
        }
}

TEST(SituacaoTransmissao, AposEnvioADataEDoFechamentoMaisRecente)
{
    struct Caso {
        const char* nome;
        double data2099;
        double data4099;
        double esperada;
    };
    const Caso casos[] = {
        {"R-4099 later", 45000.5, 45000.75, 45000.75},
        {"R-2099 later", 45000.75, 45000.5, 45000.75},
        {"same moment", 45000.5, 45000.5, 45000.5},
        {"R-4099 without date", 45000.5, 0, 45000.5},
        {"neither has a date", 0, 0, 0},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(reinf::situacaoAposEnvio(0, TDateTime(c.data2099), 2, TDateTime(c.data4099)),
                  (SituacaoTransmissao{2, TDateTime(c.esperada)}))
            << c.nome;
}

TEST(SituacaoTransmissao, AposConsultaCadaParDeEstados)
{
    // Rows: the consulted closing's status; columns: the other closing's stored state.
    const int esperado[5][5] = {
        {1, 1, 1, 1, 1}, // no answer yet: nothing changes
        {1, 0, 1, 2, 1}, {1, 1, 1, 1, 1}, {1, 2, 1, 2, 2}, {1, 1, 1, 2, 1},
    };
    const TDateTime consultada(45010.4);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const auto r = reinf::situacaoAposConsulta(resultados[i], resultados[j], consultada);
            EXPECT_EQ(r.codigo, esperado[i][j]) << "own " << resultados[i] << ", other " << resultados[j];
            EXPECT_EQ(r.data, resultados[i] < 0 || resultados[j] < 0 ? TDateTime() : consultada);
        }
}

} // namespace
