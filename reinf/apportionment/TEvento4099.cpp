// R-4099: the closing or reopening of the 4000 series.
#include "reinf/apportionment/TEvento4099.h"

#include "reinf/model/TReinfEventos.h"

namespace reinf {

using namespace apuracao;

TEvento4099::TEvento4099(std::int64_t pIdApuracaoReinf)
    : TEventoFechamento(pIdApuracaoReinf, QStringLiteral("R4099"),
                        {QStringLiteral("R4010"), QStringLiteral("R4020"), QStringLiteral("R4040"),
                         QStringLiteral("R4080")})
{
}

void TEvento4099::apurarEvento() { executarPacote("GERAREVENTOR4099", FIdReinfApuracao); }

bool TEvento4099::enviar(int pFechamento)
{
    return enviarPrimeiro([this, pFechamento](std::int64_t id) { carregarDados(id, pFechamento); });
}

void TEvento4099::carregarDados(std::int64_t pIdEvento, int pFechamento)
{
    auto q = linhaFechamento(pIdEvento);
    auto& colecao = eventosDoComponente().R4099();
    colecao.Clear();
    if (q->IsEmpty())
        return;
    auto& e = colecao.Add().evtFech();
    lerCabecalhoFechamento(*q, e);
    e.infoFech.fechRet = pFechamento == 0 ? TtpFechRet::tfrFechamento : TtpFechRet::tfrReabertura;
}

} // namespace reinf
