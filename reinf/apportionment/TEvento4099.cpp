// R-4099: the closing or reopening of the 4000 series.
#include "reinf/apportionment/TEvento4099.h"

#include "reinf/apportionment/TGenericReinf.h"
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
    // A row posted as the other one (a reopening for a closing, or the reverse) whose answer never
    // came goes again only as what it was: its result must not pass for this send's.
    const QString e = QStringLiteral("e");
    return enviarPrimeiro([this, pFechamento](std::int64_t id) { carregarDados(id, pFechamento); },
                          QStringLiteral("NOT (") + TGenericReinf::condicaoSemResposta(e) + QStringLiteral(" AND ")
                              + condicaoDocumento(e, pFechamento == 0 ? 1 : 0) + QStringLiteral(")"));
}

QString TEvento4099::condicaoDocumento(const QString& a, int pFechamento)
{
    return QStringLiteral("NVL(INSTR(%1.xml_envio, '<fechRet>%2</fechRet>'), 0) > 0").arg(a).arg(pFechamento);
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
