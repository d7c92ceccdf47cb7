// R-2098: the period and the contributor, nothing else.
#include "reinf/apportionment/TEvento2098.h"

#include "reinf/apportionment/EventoApuracao.h"
#include "reinf/apportionment/TTransmissor.h"
#include "reinf/model/TReinfEventos.h"

namespace reinf {

using namespace apuracao;

TEvento2098::TEvento2098(std::int64_t pIdApuracaoReinf) : TEventoApuracao(pIdApuracaoReinf) {}

void TEvento2098::apurarEvento() { executarPacote("GERAREVENTOR2098", FIdReinfApuracao); }

void TEvento2098::enviar()
{
    // One transmitter instance serves the whole loop, so state left by one event would still be
    // there for the next unless it is reset.
    TTransmissor& transmissor = TTransmissor::getInstance();
    // The keys are fetched before the first send, so the loop runs over a fixed list. The first
    // element of a key is the identifier of the event row.
    for (const Chave& chave : eventosPendentes(FIdReinfApuracao, QStringLiteral("R2098"))) {
        // The reset has to come before the load: done afterwards, it could discard what was just
        // prepared for sending.
        transmissor.limparTransmissor();
        carregarDados(chave[0]);
        // Overwritten on each pass, so after several rows the status speaks for the last one. With
        // no pending row the assignment is never reached and the earlier value stays.
        FStatus = transmissor.enviarEvento(chave[0]);
    }
}

void TEvento2098::carregarDados(std::int64_t pIdEvento)
{
    // The identifier alone does not select a row: it must also belong to the joined apportionment,
    // be of type R2098 and still have the status 'NE'. A row that has left that status loads as
    // empty.
    auto q = consulta(QStringLiteral("SELECT ") + colunasCabecalho(QStringLiteral("e.id_reinf_evento"), true)
                      + QStringLiteral(" FROM KAVRO_FIS.REINF_EVENTO e") + juncaoApuracao()
                      + QStringLiteral(" WHERE e.id_reinf_evento = :ID_REINF_EVENTO"
                                       "   AND e.id_reinf_apuracao = a.id_reinf_apuracao"
                                       "   AND e.tipo_evento = 'R2098' AND e.situacao_rfb = 'NE'"));
    // The placeholder for this value is not in the text above; it arrives with the shared
    // fragments spliced into the query.
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(FIdReinfApuracao);
    q->ParamByName(QStringLiteral("ID_REINF_EVENTO")).setAsInteger(pIdEvento);
    q->Open();
    auto& colecao = eventosDoComponente().R2098();
    // Cleared before the empty test, so a row that is not found leaves no event from an earlier
    // load behind.
    colecao.Clear();
    if (q->IsEmpty())
        return;
    auto& e = colecao.Add().evtReabreEvPer();
    lerCabecalho(*q, e, e.ideEvento, e.ideContri);
    e.ideEvento.perApur = texto(q->FieldByName(QStringLiteral("per_Apur")));
}

} // namespace reinf
