// R-2060: the contribution on gross revenue of an establishment, from KAVRO_FIS.REINF_2060 with
// its activities, their adjustments and their suspending processes.
#include "reinf/apportionment/TEvento2060.h"

#include "reinf/apportionment/EventoApuracao.h"
#include "reinf/model/TReinfEventos.h"

namespace reinf {

using namespace apuracao;

TEvento2060::TEvento2060(std::int64_t pIdApuracaoReinf) : TEventoApuracao(pIdApuracaoReinf) {}

// The database package creates the data; this object contributes only the apportionment
// identifier.
void TEvento2060::apurarEvento() { executarPacote("GERAREVENTOR2060", FIdReinfApuracao); }

void TEvento2060::enviar()
{
    // Pending rows come as pairs of data row and event row. Each pair is loaded and sent alone,
    // because carregarDados replaces the whole R-2060 collection.
    enviarChaves(dadosPendentes(FIdReinfApuracao, QStringLiteral("R2060"), QStringLiteral("REINF_2060"),
                                QStringLiteral("id_reinf_2060")),
                 [this](const Chave& chave) {
                     // Kept in the member as well as returned, so after enviar ends, normally or
                     // by an exception, it names the last event row attempted.
                     FIdEvento = chave[1];
                     carregarDados(chave[0]);
                     return *FIdEvento;
                 });
}

void TEvento2060::carregarDados(std::int64_t pIdReinf2060)
{
    // decode gives the enum position of the inscription type, 1 to 0 and 4 to 3, and null for
    // other values; the raw type is selected beside it for the error text. Revenue and
    // contribution totals are summed from the activities, and NVL makes them 0 when there are
    // none. In the suspension total, NVL on the indicator keeps processes that have no suspension
    // record.
    auto q = consulta(
        QStringLiteral("SELECT ") + colunasCabecalho(QStringLiteral("r.id_reinf_evento"), true)
        + QStringLiteral(", decode(r.tipo_inscricao, 1, 0, 4, 3) tp_InscEstab, r.tipo_inscricao,"
                         " KAVRO.so_numero(es.cgc) nr_InscEstab,"
                         " (SELECT NVL(SUM(at.valor_receita_atividade), 0) FROM KAVRO_FIS.REINF_2060_ATIVIDADE at"
                         "   WHERE at.id_reinf_2060 = r.id_reinf_2060) vlr_RecBrutaTotal,"
                         " (SELECT NVL(SUM(at.valor_contrib_receita_bruta), 0) FROM KAVRO_FIS.REINF_2060_ATIVIDADE at"
                         "   WHERE at.id_reinf_2060 = r.id_reinf_2060) vlr_CPApurTotal,"
                         // Suspensions with indicator 92 do not suspend: they stay out of the total.
                         " (SELECT NVL(SUM(p.valor_contribuicao_suspensa), 0) FROM KAVRO_FIS.REINF_2060_PROCESSO p"
                         "    JOIN KAVRO_FIS.REINF_2060_ATIVIDADE at"
                         "      ON at.id_reinf_2060_atividade = p.id_reinf_2060_atividade"
                         "    LEFT JOIN KAVRO_FIS.REINF_PROCESSO_SUSPENSAO ps"
                         "      ON ps.id_reinf_processo_suspensao = p.id_reinf_processo_suspensao"
                         "   WHERE at.id_reinf_2060 = r.id_reinf_2060"
                         "     AND NVL(ps.codigo_indicativo_suspensao, 0) <> 92) vlr_CPRBSuspTotal"
                         " FROM KAVRO_FIS.REINF_2060 r")
        + juncaoApuracao()
        + QStringLiteral(" LEFT JOIN KAVRO_FIS.EMPRESA es ON es.codigo_empresa = r.codigo_empresa"
                         " WHERE r.id_reinf_2060 = :ID_REINF_2060"
                         "   AND r.id_reinf_apuracao = a.id_reinf_apuracao"));
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(FIdReinfApuracao);
    // Together with the apportionment this limits the query to one data row; a row of another
    // apportionment gives an empty result, not an error.
    q->ParamByName(QStringLiteral("ID_REINF_2060")).setAsInteger(pIdReinf2060);
    q->Open();
    auto& colecao = eventosDoComponente().R2060();
    // Done before both the empty check and the inscription check, so either exit leaves the
    // collection empty.
    colecao.Clear();
    if (q->IsEmpty())
        return;
    const Colunas campo(*q);
    // Only 1 (CNPJ) and 4 (CNO) name an inscription of an establishment.
    if (campo("tp_InscEstab").IsNull())
        codigoSemCorrespondencia("KAVRO_FIS.REINF_2060.TIPO_INSCRICAO", pIdReinf2060, texto(campo("tipo_inscricao")));
    // Added only once the inscription type is known to be valid, so a rejected row leaves no
    // half-built event.
    auto& e = colecao.Add().evtCPRB();
    lerCabecalhoPeriodico(*q, e, e.ideEvento, e.ideContri);
    auto& estab = e.infoCPRB.ideEstab;
    // Null was ruled out above, so the value cast here is 0 or 3.
    estab.tpInscEstab = static_cast<TtpInsc>(inteiro(campo("tp_InscEstab")));
    estab.nrInscEstab = texto(campo("nr_InscEstab"));
    // This total sums activity revenue before adjustments, so it need not equal the sum of the
    // calculation bases below. An activity with revenue 1000 and an exclusion of 200 adds 1000
    // here, while its base is 800.
    estab.vlrRecBrutaTotal = valor(campo("vlr_RecBrutaTotal"));
    estab.vlrCPApurTotal = valor(campo("vlr_CPApurTotal"));
    estab.vlrCPRBSuspTotal = valor(campo("vlr_CPRBSuspTotal"));

    // The base is revenue plus additions (adjustment type 1) minus exclusions (type 0): 1000 + 50
    // - 200 gives 850. The outer select exists because the base uses aliases defined in the inner
    // one. The NVL calls matter, since a single null term would make the whole base null.
    auto atividades = consulta(QStringLiteral(
        "SELECT x.*, x.vlr_RecBrutaAtiv + x.vlr_AdicRecBruta - x.vlr_ExcRecBruta vlr_BcCPRB FROM ("
        " SELECT at.id_reinf_2060_atividade, at.codigo_atividade_economica cod_AtivEcon,"
        " NVL(at.valor_receita_atividade, 0) vlr_RecBrutaAtiv,"
        " (SELECT NVL(SUM(aj.valor_ajuste), 0) FROM KAVRO_FIS.REINF_2060_AJUSTE aj"
        "   WHERE aj.id_reinf_2060_atividade = at.id_reinf_2060_atividade AND aj.tipo_ajuste = 0) vlr_ExcRecBruta,"
        " (SELECT NVL(SUM(aj.valor_ajuste), 0) FROM KAVRO_FIS.REINF_2060_AJUSTE aj"
        "   WHERE aj.id_reinf_2060_atividade = at.id_reinf_2060_atividade AND aj.tipo_ajuste = 1) vlr_AdicRecBruta,"
        " at.valor_contrib_receita_bruta vlr_CPRBapur"
        " FROM KAVRO_FIS.REINF_2060_ATIVIDADE at WHERE at.id_reinf_2060 = :ID_REINF_2060) x"
        " ORDER BY x.id_reinf_2060_atividade"));
    atividades->ParamByName(QStringLiteral("ID_REINF_2060")).setAsInteger(pIdReinf2060);
    atividades->Open();
    // Lists one by one the adjustments that the activity query has already summed. The stored
    // adjustment code starts at 1, so the query subtracts 1 to get the enum position: 1 becomes 0
    // and 11 becomes 10.
    auto ajustes = consulta(QStringLiteral(
        "SELECT aj.id_reinf_2060_ajuste, aj.tipo_ajuste tp_Ajuste, aj.codigo_ajuste - 1 cod_Ajuste,"
        " aj.valor_ajuste vlr_Ajuste, aj.descricao_ajuste desc_Ajuste, aj.data_ajuste dt_Ajuste"
        " FROM KAVRO_FIS.REINF_2060_AJUSTE aj WHERE aj.id_reinf_2060_atividade = :ID_REINF_2060_ATIVIDADE"
        " ORDER BY aj.id_reinf_2060_ajuste"));
    // Has no filter on indicator 92, so a process left out of vlrCPRBSuspTotal still appears as an
    // entry of its activity. Type codes 1 and 2 become positions 0 and 1.
    auto processos = consulta(
        QStringLiteral("SELECT decode(pr.codigo_tipo_processo, 1, 0, 2, 1) tp_Proc, pr.numero_processo nr_Proc,"
                       " ps.codigo_suspensao cod_Susp, p.valor_contribuicao_suspensa vlr_CPRBSusp"
                       " FROM KAVRO_FIS.REINF_2060_PROCESSO p"
                       " LEFT JOIN KAVRO_FIS.REINF_PROCESSO_SUSPENSAO ps"
                       "   ON ps.id_reinf_processo_suspensao = p.id_reinf_processo_suspensao"
                       " LEFT JOIN KAVRO_FIS.REINF_PROCESSO pr ON pr.id_reinf_processo = ps.id_reinf_processo"
                       " WHERE p.id_reinf_2060_atividade = :ID_REINF_2060_ATIVIDADE"
                       " ORDER BY p.id_reinf_2060_processo"));
    estab.tipoCod.Clear();
    for (; !atividades->Eof(); atividades->Next()) {
        const Colunas ac(*atividades);
        // The key of both detail queries, which use the same parameter name.
        const std::int64_t atividade = inteiro(ac("id_reinf_2060_atividade"));
        auto& cod = estab.tipoCod.Add();
        cod.codAtivEcon = texto(ac("cod_AtivEcon"));
        cod.vlrRecBrutaAtiv = valor(ac("vlr_RecBrutaAtiv"));
        cod.vlrExcRecBruta = valor(ac("vlr_ExcRecBruta"));
        cod.vlrAdicRecBruta = valor(ac("vlr_AdicRecBruta"));
        cod.vlrBcCPRB = valor(ac("vlr_BcCPRB"));
        cod.vlrCPRBapur = valor(ac("vlr_CPRBapur"));

        // Each activity restarts the query under its own key; otherwise the second activity would
        // find the cursor at the end and get no adjustments.
        reabrir(*ajustes, "ID_REINF_2060_ATIVIDADE", atividade);
        for (; !ajustes->Eof(); ajustes->Next()) {
            const Colunas aj(*ajustes);
            const std::int64_t ajuste = inteiro(aj("id_reinf_2060_ajuste"));
            auto& item = cod.tipoAjuste.Add();
            // Types 0 and 1 are already positions and need no shift. They are the same values that
            // decide above whether the amount lowers or raises the base, so the enum order has to
            // match the query.
            item.tpAjuste = posicao<TtpAjuste>(aj("tp_Ajuste"), 2, "KAVRO_FIS.REINF_2060_AJUSTE.TIPO_AJUSTE", ajuste);
            // The label says "- 1" because the value being checked is the shifted one: a reported
            // 11 means 12 is stored in the table.
            item.codAjuste =
                posicao<TcodAjuste>(aj("cod_Ajuste"), 11, "KAVRO_FIS.REINF_2060_AJUSTE.CODIGO_AJUSTE - 1", ajuste);
            item.vlrAjuste = valor(aj("vlr_Ajuste"));
            item.descAjuste = texto(aj("desc_Ajuste"));
            item.dtAjuste = texto(aj("dt_Ajuste"));
        }

        // Reopened separately from the adjustments. The two loops are independent, so an activity
        // may have either, both or neither.
        reabrir(*processos, "ID_REINF_2060_ATIVIDADE", atividade);
        for (; !processos->Eof(); processos->Next()) {
            const Colunas pc(*processos);
            auto& proc = cod.infoProc.Add();
            proc.tpProc = static_cast<TtpProc>(inteiro(pc("tp_Proc")));
            proc.nrProc = texto(pc("nr_Proc"));
            proc.codSusp = texto(pc("cod_Susp"));
            proc.vlrCPRBSusp = valor(pc("vlr_CPRBSusp"));
        }
    }
}

void TEvento2060::gerarEventoExclusao(std::int64_t pIdReinfEvento)
{
    // Expects the identifier of the event row, as held in FIdEvento during enviar, and not that of
    // REINF_2060.
    executarPacote("GERAREVENTOEXCLUSAOR2060", FIdReinfApuracao, pIdReinfEvento);
}

} // namespace reinf
