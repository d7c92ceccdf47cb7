// R-1050: the linked entities of an apportionment, from KAVRO_FIS.REINF_1050.
#include "reinf/apportionment/TEvento1050.h"

#include "reinf/apportionment/EventoApuracao.h"
#include "reinf/model/TReinfEventos.h"

namespace reinf {

using namespace apuracao;

TEvento1050::TEvento1050(std::int64_t pIdApuracaoReinf) : TEventoApuracao(pIdApuracaoReinf) {}

void TEvento1050::apurarEvento() { executarPacote("APURARENTIDADESLIGADAS", FIdReinfApuracao); }

void TEvento1050::enviar()
{
    // The callback loads the component and then returns the event identifier for the send. Here
    // that is the key itself, whereas R-2010 loads by one part of its key and returns another.
    enviarChaves(eventosPendentes(FIdReinfApuracao, QStringLiteral("R1050")), [this](const Chave& chave) {
        carregarDados(chave[0]);
        return chave[0];
    });
}

void TEvento1050::carregarDados(std::int64_t pIdEvento)
{
    // Stored codes count from 1 and the enumerations from 0, hence the - 1: an operation of 2
    // becomes 1, and a null one counts as 1 and becomes 0. Only the first row is read, so the
    // order makes the lowest id_reinf_1050 the one sent.
    auto q = consulta(QStringLiteral("SELECT ") + colunasCabecalho(QStringLiteral("r.id_reinf_evento"), false)
                      + QStringLiteral(", NVL(r.operacao, 1) - 1 Modo_Lancamento,"
                                       " NVL(r.classificacao, 1) - 1 tp_Proc, r.cnpj nr_Proc,"
                                       " TO_CHAR(r.data_inicio_vigencia, 'YYYY-MM') Ini_Valid,"
                                       " TO_CHAR(r.data_fim_vigencia, 'YYYY-MM') Fim_Valid, r.id_reinf_1050"
                                       " FROM KAVRO_FIS.REINF_1050 r")
                      + juncaoApuracao()
                      + QStringLiteral(" WHERE r.id_reinf_evento = :ID_REINF_EVENTO"
                                       "   AND r.id_reinf_apuracao = a.id_reinf_apuracao"
                                       " ORDER BY r.id_reinf_1050"));
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(FIdReinfApuracao);
    q->ParamByName(QStringLiteral("ID_REINF_EVENTO")).setAsInteger(pIdEvento);
    q->Open();
    auto& colecao = eventosDoComponente().R1050();
    colecao.Clear();
    if (q->IsEmpty())
        return;
    // Passed to posicao with the table and column, so that a code can be traced to its REINF_1050
    // row.
    const std::int64_t registro = inteiro(q->FieldByName(QStringLiteral("id_reinf_1050")));
    auto& e = colecao.Add().evtTabLig();
    lerCabecalho(*q, e, e.ideEvento, e.ideContri);
    e.ModoLancamento = posicao<TTipoOperacao>(q->FieldByName(QStringLiteral("Modo_Lancamento")), 2,
                                              "KAVRO_FIS.REINF_1050.OPERACAO", registro);
    auto& ent = e.infoLig.ideEntLig;
    ent.tpEntLig = posicao<TtpEntLig>(q->FieldByName(QStringLiteral("tp_Proc")), 4,
                                      "KAVRO_FIS.REINF_1050.CLASSIFICACAO", registro);
    ent.cnpjLig = texto(q->FieldByName(QStringLiteral("nr_Proc")));
    ent.IniValid = texto(q->FieldByName(QStringLiteral("Ini_Valid")));
    const std::string fim = texto(q->FieldByName(QStringLiteral("Fim_Valid")));
    // An entity with no end month leaves FimValid untouched on the newly added event, instead of
    // assigning it an empty text.
    if (!fim.empty())
        ent.FimValid = fim;
}

void TEvento1050::gerarEventoExclusao(std::int64_t pIdReinfEvento)
{
    // The package call takes both the apportionment and the single event to exclude, unlike the
    // R-2010 exclusion, which passes the apportionment alone.
    executarPacote("GERAREVENTOEXCLUSAOR1050", FIdReinfApuracao, pIdReinfEvento);
}

} // namespace reinf
