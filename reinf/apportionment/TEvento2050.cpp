// R-2050: the sales of rural production of an establishment, from KAVRO_FIS.REINF_2050 with its
// kinds of sale and their suspending processes.
#include "reinf/apportionment/TEvento2050.h"

#include "reinf/apportionment/EventoApuracao.h"
#include "reinf/model/TReinfEventos.h"

namespace reinf {

using namespace apuracao;

namespace {

// Suspensions with indicator 92 do not suspend: their values stay out of the totals.
QString totalSuspenso(const char* coluna)
{
    // The subquery reads r.id_reinf_2050, so the text only works inside a statement that aliases
    // REINF_2050 as r. The column name is pasted into the SQL, not bound, so pass literals from
    // the code only. NVL inside the filter keeps a process without a suspension row: its indicator
    // becomes 0 and passes, whereas a bare null compared with 92 would drop it. With 30 under
    // indicator 92, 50 under another indicator and 20 without a suspension, the total is 70.
    return QStringLiteral("(SELECT NVL(SUM(p.%1), 0) FROM KAVRO_FIS.REINF_2050_PROCESSO p"
                          " JOIN KAVRO_FIS.REINF_2050_COMERCIALIZACAO c"
                          "   ON c.id_reinf_2050_comercializacao = p.id_reinf_2050_comercializacao"
                          " LEFT JOIN KAVRO_FIS.REINF_PROCESSO_SUSPENSAO ps"
                          "   ON ps.id_reinf_processo_suspensao = p.id_reinf_processo_suspensao"
                          " WHERE c.id_reinf_2050 = r.id_reinf_2050 AND NVL(ps.codigo_indicativo_suspensao, 0) <> 92)")
        .arg(QLatin1String(coluna));
}

} // namespace

TEvento2050::TEvento2050(std::int64_t pIdApuracaoReinf) : TEventoApuracao(pIdApuracaoReinf) {}

// The calculation runs in the database; the class itself computes nothing here. enviar and
// carregarDados later read the REINF_2050 rows of the same apportionment.
void TEvento2050::apurarEvento() { executarPacote("GERAREVENTOR2050", FIdReinfApuracao); }

void TEvento2050::enviar()
{
    // Each key pairs two identifiers: chave[0] is the REINF_2050 data row to load and chave[1] the
    // event row it belongs to. The lambda fills the component's collection and hands back the
    // event identifier. Because each load clears that collection, a key has to be sent before the
    // next one is loaded.
    enviarChaves(dadosPendentes(FIdReinfApuracao, QStringLiteral("R2050"), QStringLiteral("REINF_2050"),
                                QStringLiteral("id_reinf_2050")),
                 [this](const Chave& chave) {
                     // Set before the load, so that if carregarDados throws, FIdEvento already
                     // names the event row that failed.
                     FIdEvento = chave[1];
                     carregarDados(chave[0]);
                     return *FIdEvento;
                 });
}

void TEvento2050::carregarDados(std::int64_t pIdReinf2050)
{
    // One row feeds the event header and the establishment. Gross revenue is summed from the
    // sales, while the three contributions are stored on the row itself. The left join keeps the
    // event even when the company has no EMPRESA record, and the last condition yields no row when
    // the data row belongs to another apportionment.
    auto q = consulta(QStringLiteral("SELECT ") + colunasCabecalho(QStringLiteral("r.id_reinf_evento"), true)
                      + QStringLiteral(", 0 tp_InscEstab, KAVRO.so_numero(es.cgc) nr_InscEstab,"
                                       " (SELECT NVL(SUM(c.valor_receita_bruta), 0)"
                                       "    FROM KAVRO_FIS.REINF_2050_COMERCIALIZACAO c"
                                       "   WHERE c.id_reinf_2050 = r.id_reinf_2050) vlr_RecBrutaTotal,"
                                       " r.valor_contribuicao vlr_CPApur, r.valor_contribuicao_gilrat vlr_RatApur,"
                                       " r.valor_contribuicao_senar vlr_SenarApur, ")
                      + totalSuspenso("valor_contrib_suspensa") + QStringLiteral(" vlr_CPSuspTotal, ")
                      + totalSuspenso("valor_contrib_suspensa_gilrat") + QStringLiteral(" vlr_RatSuspTotal, ")
                      + totalSuspenso("valor_contrib_suspensa_senar")
                      + QStringLiteral(" vlr_SenarSuspTotal"
                                       " FROM KAVRO_FIS.REINF_2050 r")
                      + juncaoApuracao()
                      + QStringLiteral(" LEFT JOIN KAVRO_FIS.EMPRESA es ON es.codigo_empresa = r.codigo_empresa"
                                       " WHERE r.id_reinf_2050 = :ID_REINF_2050"
                                       "   AND r.id_reinf_apuracao = a.id_reinf_apuracao"));
    // This parameter and the alias a come from the shared header columns and join, not from the
    // text written above, so both bindings are needed before Open.
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(FIdReinfApuracao);
    q->ParamByName(QStringLiteral("ID_REINF_2050")).setAsInteger(pIdReinf2050);
    q->Open();
    auto& colecao = eventosDoComponente().R2050();
    // Cleared before the empty check, so a data row that is not found leaves an empty collection
    // instead of the event of the previous key.
    colecao.Clear();
    if (q->IsEmpty())
        return;
    const Colunas campo(*q);
    auto& e = colecao.Add().evtComProd();
    // The common header is read from the same open row, so q has to stay on it until the
    // establishment fields below are filled.
    lerCabecalhoPeriodico(*q, e, e.ideEvento, e.ideContri);
    auto& estab = e.infoComProd.ideEstab;
    estab.tpInscEstab = static_cast<TtpInsc>(inteiro(campo("tp_InscEstab")));
    estab.nrInscEstab = texto(campo("nr_InscEstab"));
    estab.vlrRecBrutaTotal = valor(campo("vlr_RecBrutaTotal"));
    estab.vlrCPApur = valor(campo("vlr_CPApur"));
    estab.vlrRatApur = valor(campo("vlr_RatApur"));
    estab.vlrSenarApur = valor(campo("vlr_SenarApur"));
    // These totals leave out indicator 92, but the process entries added further down are not
    // filtered. With processes of 30 under 92 and 70 under another indicator, the total is 70
    // while the entries add up to 100.
    estab.vlrCPSuspTotal = valor(campo("vlr_CPSuspTotal"));
    estab.vlrRatSuspTotal = valor(campo("vlr_RatSuspTotal"));
    estab.vlrSenarSuspTotal = valor(campo("vlr_SenarSuspTotal"));

    // decode turns the stored indicator into the position of the TindCom value: 1 gives 0, 7 gives
    // 1, 8 gives 2 and 9 gives 3. It has no default, so other codes come out null, which the loop
    // tests. The raw indicator is selected too, for the error message.
    auto vendas = consulta(QStringLiteral(
        "SELECT c.id_reinf_2050_comercializacao, c.indicativo_comercializacao,"
        " decode(c.indicativo_comercializacao, 1, 0, 7, 1, 8, 2, 9, 3) ind_Com, c.valor_receita_bruta vlr_RecBruta"
        " FROM KAVRO_FIS.REINF_2050_COMERCIALIZACAO c WHERE c.id_reinf_2050 = :ID_REINF_2050"
        " ORDER BY c.id_reinf_2050_comercializacao"));
    vendas->ParamByName(QStringLiteral("ID_REINF_2050")).setAsInteger(pIdReinf2050);
    vendas->Open();
    // Prepared once and run again for each sale with a new key. The left joins keep a process
    // amount whose suspension or process record is absent.
    auto processos = consulta(
        QStringLiteral("SELECT decode(pr.codigo_tipo_processo, 1, 0, 2, 1) tp_Proc, pr.numero_processo nr_Proc,"
                       " ps.codigo_suspensao cod_Susp, p.valor_contrib_suspensa vlr_CPSusp,"
                       " p.valor_contrib_suspensa_gilrat vlr_RatSusp, p.valor_contrib_suspensa_senar vlr_SenarSusp"
                       " FROM KAVRO_FIS.REINF_2050_PROCESSO p"
                       " LEFT JOIN KAVRO_FIS.REINF_PROCESSO_SUSPENSAO ps"
                       "   ON ps.id_reinf_processo_suspensao = p.id_reinf_processo_suspensao"
                       " LEFT JOIN KAVRO_FIS.REINF_PROCESSO pr ON pr.id_reinf_processo = ps.id_reinf_processo"
                       " WHERE p.id_reinf_2050_comercializacao = :ID_REINF_2050_COMERCIALIZACAO"
                       " ORDER BY p.id_reinf_2050_processo"));
    estab.tipoCom.Clear();
    // vc is bound to the query, not to one row, so it is built once and follows each Next.
    const Colunas vc(*vendas);
    for (; !vendas->Eof(); vendas->Next()) {
        const std::int64_t venda = inteiro(vc("id_reinf_2050_comercializacao"));
        // Only 1, 7, 8 and 9 name a kind of sale; any other code is not sent as one.
        if (vc("ind_Com").IsNull())
            codigoSemCorrespondencia("KAVRO_FIS.REINF_2050_COMERCIALIZACAO.INDICATIVO_COMERCIALIZACAO", venda,
                                     texto(vc("indicativo_comercializacao")));
        // Added only after the indicator check, so a rejected code never creates a sale entry,
        // though sales read earlier stay in the collection until the next load.
        auto& tipo = estab.tipoCom.Add();
        tipo.indCom = static_cast<TindCom>(inteiro(vc("ind_Com")));
        tipo.vlrRecBruta = valor(vc("vlr_RecBruta"));
        // Without reopening under this sale's key, the cursor would still be at the end of the
        // previous sale's processes. It is also the first opening of the query.
        reabrir(*processos, "ID_REINF_2050_COMERCIALIZACAO", venda);
        for (; !processos->Eof(); processos->Next()) {
            const Colunas pc(*processos);
            auto& proc = tipo.infoProc.Add();
            proc.tpProc = static_cast<TtpProc>(inteiro(pc("tp_Proc")));
            proc.nrProc = texto(pc("nr_Proc"));
            proc.codSusp = texto(pc("cod_Susp"));
            proc.vlrCPSusp = valor(pc("vlr_CPSusp"));
            proc.vlrRatSusp = valor(pc("vlr_RatSusp"));
            proc.vlrSenarSusp = valor(pc("vlr_SenarSusp"));
        }
    }
}

void TEvento2050::gerarEventoExclusao(std::int64_t pIdReinfEvento)
{
    // Takes the event row's identifier, the kind enviar holds in chave[1], not the REINF_2050
    // identifier that carregarDados expects.
    executarPacote("GERAREVENTOEXCLUSAOR2050", FIdReinfApuracao, pIdReinfEvento);
}

} // namespace reinf
