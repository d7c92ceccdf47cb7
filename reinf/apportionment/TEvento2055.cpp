// R-2055: the acquisitions of rural production of an establishment from one producer, from
// KAVRO_FIS.REINF_2055 with its acquisitions and their processes.
#include "reinf/apportionment/TEvento2055.h"

#include <string>
#include <utility>

#include "reinf/apportionment/EventoApuracao.h"
#include "reinf/model/TReinfEventos.h"

namespace reinf {

using namespace apuracao;

namespace {

/// Acquisition indicator 1 ... 7 to the model's value, in order.
TdetAquis indicativoAquisicao(std::int64_t codigo, std::int64_t registro, bool vazio)
{
    // The null flag travels separately because codigo is already a plain integer and can't show
    // that the column was null. A null is reported as empty text, an out-of-range code as its
    // digits. The test must come before the cast, which would accept numbers that name no value.
    if (vazio || codigo < 1 || codigo > 7)
        codigoSemCorrespondencia("KAVRO_FIS.REINF_2055_AQUISICAO.IND_AQUISICAO", registro,
                                 vazio ? std::string() : std::to_string(codigo));
    // Stored codes start at 1 and the enum at 0: code 1 becomes 0 and code 7 becomes 6. Reordering
    // TdetAquis would silently change what is sent.
    return static_cast<TdetAquis>(codigo - 1);
}

} // namespace

TEvento2055::TEvento2055(std::int64_t pIdApuracaoReinf) : TEventoApuracao(pIdApuracaoReinf) {}

void TEvento2055::apurarEvento() { executarPacote("APURARPRODUCAORURAL", FIdReinfApuracao); }

void TEvento2055::enviar()
{
    // chave[0] is the REINF_2055 row to load, chave[1] its event row. The lambda returns the
    // latter, and an exception from the load leaves before that return.
    enviarChaves(dadosPendentes(FIdReinfApuracao, QStringLiteral("R2055"), QStringLiteral("REINF_2055"),
                                QStringLiteral("id_reinf_2055")),
                 [this](const Chave& chave) {
                     FIdEvento = chave[1];
                     carregarDados(chave[0]);
                     return *FIdEvento;
                 });
}

void TEvento2055::carregarDados(std::int64_t pIdReinf2055)
{
    // The CP option is stored on the acquisitions but sent once per producer, so it is taken from
    // the acquisition with the lowest identifier. If acquisition 12 holds S and acquisition 15
    // holds null, the event gets S; the other way round it gets none. A null inscription type
    // becomes 0, and the establishment's own type is the constant 0.
    auto q = consulta(
        QStringLiteral("SELECT ") + colunasCabecalho(QStringLiteral("r.id_reinf_evento"), true)
        + QStringLiteral(", 0 tp_InscEstab, KAVRO.so_numero(es.cgc) nr_InscEstab,"
                         " NVL(r.tipo_inscricao, 0) tp_InscProd, KAVRO.so_numero(r.numero_inscricao) nr_InscProd,"
                         " (SELECT aq.indopccp FROM KAVRO_FIS.REINF_2055_AQUISICAO aq"
                         "   WHERE aq.id_reinf_2055_aquisicao = (SELECT MIN(aq1.id_reinf_2055_aquisicao)"
                         "     FROM KAVRO_FIS.REINF_2055_AQUISICAO aq1"
                         "    WHERE aq1.id_reinf_2055 = r.id_reinf_2055)) ind_OpcCP"
                         " FROM KAVRO_FIS.REINF_2055 r")
        + juncaoApuracao()
        + QStringLiteral(" LEFT JOIN KAVRO_FIS.EMPRESA es ON es.codigo_empresa = r.codigo_empresa"
                         " WHERE r.id_reinf_2055 = :ID_REINF_2055"
                         "   AND r.id_reinf_apuracao = a.id_reinf_apuracao"));
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(FIdReinfApuracao);
    q->ParamByName(QStringLiteral("ID_REINF_2055")).setAsInteger(pIdReinf2055);
    q->Open();
    auto& colecao = eventosDoComponente().R2055();
    // Emptied even when the query finds nothing, so the event of an earlier key can't remain for
    // the next send.
    colecao.Clear();
    if (q->IsEmpty())
        return;
    const Colunas campo(*q);
    auto& e = colecao.Add().evtAqProd();
    lerCabecalhoPeriodico(*q, e, e.ideEvento, e.ideContri);
    auto& estab = e.infoAquisProd.ideEstabAdquir;
    estab.tpInscAdq = static_cast<TtpInsc>(inteiro(campo("tp_InscEstab")));
    estab.nrInscAdq = texto(campo("nr_InscEstab"));
    // The column already holds the zero-based position, so unlike the acquisition indicator it is
    // not shifted. NVL in the query means a null type arrives here as 0. The table name and row
    // identifier are passed along to identify the record.
    estab.tpInscProd = posicao<TtpInsc>(campo("tp_InscProd"), 4, "KAVRO_FIS.REINF_2055.TIPO_INSCRICAO", pIdReinf2055);
    estab.nrInscProd = texto(campo("nr_InscProd"));
    // Only S is carried over. With another value or an empty one, the field keeps the state it had
    // when the event was added.
    if (std::string opcao = texto(campo("ind_OpcCP")); opcao == "S")
        estab.indOpcCP = std::move(opcao);

    // The establishment has no totals in this event, so the amounts are carried per acquisition
    // only, in identifier order.
    auto aquisicoes = consulta(QStringLiteral(
        "SELECT aq.id_reinf_2055_aquisicao, aq.ind_aquisicao ind_Aquisicao, aq.valor_receita_bruta vlr_RecBruta,"
        " aq.valor_contribuicao vlr_CPDescPR, aq.valor_contribuicao_gilrat vlr_RatDescPR,"
        " aq.valor_contribuicao_senar vlr_SenarDesc"
        " FROM KAVRO_FIS.REINF_2055_AQUISICAO aq WHERE aq.id_reinf_2055 = :ID_REINF_2055"
        " ORDER BY aq.id_reinf_2055_aquisicao"));
    aquisicoes->ParamByName(QStringLiteral("ID_REINF_2055")).setAsInteger(pIdReinf2055);
    aquisicoes->Open();
    // Run again for each acquisition. Unlike R-2050 and R-2060, the process type is not selected,
    // since the entries here carry only number, suspension code and amounts.
    auto processos =
        consulta(QStringLiteral("SELECT pr.numero_processo nr_Proc, ps.codigo_suspensao cod_Susp,"
                                " p.valor_contrib_suspensa vlr_CPNRet, p.valor_contrib_suspensa_gilrat vlr_RatNRet,"
                                " p.valor_contrib_suspensa_senar vlr_SenarNRet"
                                " FROM KAVRO_FIS.REINF_2055_PROCESSO p"
                                " LEFT JOIN KAVRO_FIS.REINF_PROCESSO_SUSPENSAO ps"
                                "   ON ps.id_reinf_processo_suspensao = p.id_reinf_processo_suspensao"
                                " LEFT JOIN KAVRO_FIS.REINF_PROCESSO pr ON pr.id_reinf_processo = ps.id_reinf_processo"
                                " WHERE p.id_reinf_2055_aquisicao = :ID_REINF_2055_AQUISICAO"
                                " ORDER BY p.id_reinf_2055_processo"));
    estab.detAquis.Clear();
    for (; !aquisicoes->Eof(); aquisicoes->Next()) {
        const Colunas ac(*aquisicoes);
        const std::int64_t aquisicao = inteiro(ac("id_reinf_2055_aquisicao"));
        // The entry is added before its indicator is checked, so a load stopped by a bad code
        // leaves a partly filled event behind. The exception keeps enviar from returning that key,
        // and the next load clears the collection.
        auto& item = estab.detAquis.Add();
        // The acquisition's identifier goes along so that the error names the exact record, not
        // just the R-2055 row.
        item.indAquis = indicativoAquisicao(inteiro(ac("ind_Aquisicao")), aquisicao, ac("ind_Aquisicao").IsNull());
        item.vlrBruto = valor(ac("vlr_RecBruta"));
        item.vlrCPDescPR = valor(ac("vlr_CPDescPR"));
        item.vlrRatDescPR = valor(ac("vlr_RatDescPR"));
        item.vlrSenarDesc = valor(ac("vlr_SenarDesc"));
        // Moves the shared process query to this acquisition; the inner loop then runs zero times
        // when it has no processes.
        reabrir(*processos, "ID_REINF_2055_AQUISICAO", aquisicao);
        for (; !processos->Eof(); processos->Next()) {
            const Colunas pc(*processos);
            auto& proc = item.infoProc.Add();
            proc.nrProc = texto(pc("nr_Proc"));
            proc.codSusp = texto(pc("cod_Susp"));
            proc.vlrCPNRet = valor(pc("vlr_CPNRet"));
            proc.vlrRatNRet = valor(pc("vlr_RatNRet"));
            proc.vlrSenarNRet = valor(pc("vlr_SenarNRet"));
        }
    }
}

void TEvento2055::gerarEventoExclusao(std::int64_t pIdReinfEvento)
{
    // The second argument is the authorized event row, not the REINF_2055 row.
    executarPacote("GERAREVENTOEXCLUSAOR2055", FIdReinfApuracao, pIdReinfEvento);
}

} // namespace reinf
