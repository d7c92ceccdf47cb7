// R-2099: the closing of the 2000 series from the apportionment's authorized rows.
#include "reinf/apportionment/TEvento2099.h"

#include "reinf/model/TReinfEventos.h"

namespace reinf {

using namespace apuracao;

namespace {

/// 0 (yes) when the apportionment has an 'A' row of the kind; with `semExclusao`, one that no
/// R-9000 row names.
QString possui(const char* tipo, bool semExclusao)
{
    // Builds one more column for a select list, hence the leading comma. The subquery refers to
    // alias a, so the surrounding query must expose the apportionment under that name. Both texts
    // go in through a single arg call, which replaces %1 and %2 in one pass and does not rescan
    // the inserted SQL. For example, possui("R2010", true) yields a column evt_R2010 holding 0 or
    // 1.
    return QStringLiteral(", CASE WHEN EXISTS (SELECT 1 FROM KAVRO_FIS.REINF_EVENTO x"
                          " WHERE x.id_reinf_apuracao = a.id_reinf_apuracao AND x.tipo_evento = '%1'"
                          "   AND x.situacao_rfb = 'A'%2) THEN 0 ELSE 1 END evt_%1")
        .arg(QLatin1String(tipo),
             semExclusao ? QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM KAVRO_FIS.REINF_EVENTO r9"
                                          " WHERE r9.tipo_evento = 'R9000'"
                                          "   AND r9.id_reinf_evento_referencia = x.id_reinf_evento)")
                         : QString());
}

// Reads the inverted flag made by possui: 0 means a matching row exists and becomes tpSim, while 1
// becomes tpNao.
TtpSimNao simNao(const db::Field& campo) { return inteiro(campo) == 0 ? TtpSimNao::tpSim : TtpSimNao::tpNao; }

} // namespace

// The list names the event types whose earlier unauthorized rows hold this closing back. A type
// left out of it cannot delay the send.
TEvento2099::TEvento2099(std::int64_t pIdApuracaoReinf)
    : TEventoFechamento(pIdApuracaoReinf, QStringLiteral("R2099"),
                        {QStringLiteral("R1000"), QStringLiteral("R1050"), QStringLiteral("R1070"),
                         QStringLiteral("R2010"), QStringLiteral("R2050"), QStringLiteral("R2055"),
                         QStringLiteral("R2060"), QStringLiteral("R4010"), QStringLiteral("R4020"),
                         QStringLiteral("R4040"), QStringLiteral("R4080"), QStringLiteral("R9000")})
{
}

void TEvento2099::apurarEvento() { executarPacote("GERAREVENTOR2099", FIdReinfApuracao); }

bool TEvento2099::enviar()
{
    // The base class chooses the row and handles the send; this class contributes the loading
    // step, which receives the identifier of the chosen row.
    return enviarPrimeiro([this](std::int64_t id) { carregarDados(id); });
}

void TEvento2099::carregarDados(std::int64_t pIdEvento)
{
    // The order of these fragments does not matter, because the flags are read back by column
    // name. The type given here must match the evt_ name used below.
    auto q = linhaFechamento(pIdEvento,
                             possui("R2010", true) + possui("R2020", false) + possui("R2050", true)
                                 + possui("R2060", true) + possui("R2055", true));
    auto& colecao = eventosDoComponente().R2099();
    colecao.Clear();
    if (q->IsEmpty())
        return;
    const Colunas c(*q);
    auto& e = colecao.Add().evtFechaEvPer();
    // Fills the parts shared by closing events; the flags specific to R-2099 follow.
    lerCabecalhoFechamento(*q, e);
    auto& f = e.infoFech;
    f.evtServTm = simNao(c("evt_R2010"));
    f.evtServPr = simNao(c("evt_R2020"));
    // R-2030, R-2040 and R-2070 are never stored.
    f.evtAssDespRec = TtpSimNao::tpNao;
    // Set explicitly, like the other constant answers here, so the event states a no instead of
    // depending on a default.
    f.evtAssDespRep = TtpSimNao::tpNao;
    f.evtComProd = simNao(c("evt_R2050"));
    f.evtCPRB = simNao(c("evt_R2060"));
    f.evtAquis = simNao(c("evt_R2055"));
    f.evtPgtos = TtpSimNao::tpNao;
    // Stays empty unless the branch below fills it.
    f.compSemMovto.clear();
    // The period is looked up when these four flags are all no. A single authorized R2010 row
    // gives evt_R2010 = 0, hence tpSim, and the query is skipped with compSemMovto left empty.
    if (f.evtServTm == TtpSimNao::tpNao && f.evtServPr == TtpSimNao::tpNao && f.evtComProd == TtpSimNao::tpNao
        && f.evtCPRB == TtpSimNao::tpNao) {
        auto m = consulta(QStringLiteral(
            "SELECT KAVRO_FIS.PKG_REINF_APURACAO.primeiraApuracaoSemMovto(:ID_REINF_APURACAO) comp FROM dual"));
        m->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(FIdReinfApuracao);
        m->Open();
        // A select from dual returns exactly one row, so the field is read without an empty test.
        f.compSemMovto = texto(m->FieldByName(QStringLiteral("comp")));
    }
}

} // namespace reinf
