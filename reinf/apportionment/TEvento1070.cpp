// R-1070: a process of an apportionment with one of its suspensions, from
// KAVRO_FIS.REINF_APURACAO_PROCESSO.
#include "reinf/apportionment/TEvento1070.h"

#include "reinf/apportionment/EventoApuracao.h"
#include "reinf/apportionment/TTransmissor.h"
#include "reinf/model/TReinfEventos.h"

namespace reinf {

using namespace apuracao;

TEvento1070::TEvento1070(std::int64_t pIdApuracaoReinf) : TEventoApuracao(pIdApuracaoReinf) {}

void TEvento1070::apurarEvento() { executarPacote("APURARPROCESSOSJUDICIAIS", FIdReinfApuracao); }

void TEvento1070::enviar()
{
    // The keys are gathered before enviarChaves starts, and the callback refills the collection
    // for each one, so the component holds a single R-1070 at each send.
    enviarChaves(eventosPendentes(FIdReinfApuracao, QStringLiteral("R1070")), [this](const Chave& chave) {
        carregarDados(chave[0]);
        return chave[0];
    });
}

void TEvento1070::carregarDados(std::int64_t pIdEvento)
{
    // One suspension per event: the lowest identifier, so a load always sends the same one.
    auto q = consulta(
        QStringLiteral("SELECT ") + colunasCabecalho(QStringLiteral("rap.id_reinf_evento"), false)
        + QStringLiteral(", decode(rap.tipo_operacao, 'I', 0, 'A', 1) Modo_Lancamento, rap.tipo_operacao,"
                         " decode(pr.codigo_tipo_processo, 1, 0, 2, 1) Tp_Proc, pr.codigo_tipo_processo,"
                         " pr.numero_processo Nr_Proc,"
                         " TO_CHAR(pr.inicio_validade, 'YYYY-MM') Ini_Valid,"
                         " TO_CHAR(pr.fim_validade, 'YYYY-MM') Fim_Valid,"
                         " decode(pr.codigo_autoria_da_acao, 1, 0, 2, 1) ind_Autoria, pr.codigo_autoria_da_acao,"
                         " ps.codigo_suspensao cod_Susp, ps.codigo_indicativo_suspensao Ind_Susp,"
                         " ps.data_decisao DT_Decisao,"
                         " decode(ps.codigo_indicativo_deposito, 'S', 0, 'N', 1) Ind_Deposito,"
                         " ps.codigo_indicativo_deposito,"
                         " pr.uf_vara Uf_Vara, ci.codigo_municipio_ibge Cod_Munic, pr.id_vara Id_Vara,"
                         " rap.id_reinf_apuracao_processo"
                         " FROM KAVRO_FIS.REINF_APURACAO_PROCESSO rap")
        + juncaoApuracao()
        + QStringLiteral(" JOIN KAVRO_FIS.REINF_PROCESSO_SUSPENSAO ps"
                         "   ON ps.id_reinf_processo_suspensao = rap.id_reinf_processo_suspensao"
                         " JOIN KAVRO_FIS.REINF_PROCESSO pr ON pr.id_reinf_processo = ps.id_reinf_processo"
                         " LEFT JOIN KAVRO_FIN.CIDADE ci ON ci.codigo_municipio = pr.codigo_municipio"
                         " WHERE rap.id_reinf_evento = :ID_REINF_EVENTO"
                         "   AND rap.id_reinf_apuracao = a.id_reinf_apuracao"
                         " ORDER BY ps.id_reinf_processo_suspensao, rap.id_reinf_apuracao_processo"));
    // This placeholder is not in the SQL written above; it comes with the shared header columns or
    // join, so the binding is needed although it seems to have no match.
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(FIdReinfApuracao);
    q->ParamByName(QStringLiteral("ID_REINF_EVENTO")).setAsInteger(pIdEvento);
    q->Open();
    auto& colecao = eventosDoComponente().R1070();
    colecao.Clear();
    // The suspension and the process are inner joins, so a link without either also ends here,
    // with the collection already emptied. The city is a LEFT JOIN: a process with no known
    // municipality still loads.
    if (q->IsEmpty())
        return;
    const Colunas campo(*q);
    const std::int64_t registro = inteiro(campo("id_reinf_apuracao_processo"));
    // A code the SELECT gives no position for names its stored value.
    const auto mapeado = [&](const char* coluna, const char* origem, const char* tabela) {
        // decode gives null for a code it does not list, so a null position stands for an unmapped
        // code: 'I' gives 0 and 'A' gives 1, while another letter gives null and is reported by
        // its original text, read from the `origem` column.
        if (campo(coluna).IsNull())
            codigoSemCorrespondencia(tabela, registro, texto(campo(origem)));
        return inteiro(campo(coluna));
    };
    auto& e = colecao.Add().evtTabProcesso();
    lerCabecalho(*q, e, e.ideEvento, e.ideContri);
    // The cast relies on the numbers in the SELECT's decode matching the enumeration's order, so
    // the two must change together.
    e.ModoLancamento = static_cast<TTipoOperacao>(
        mapeado("Modo_Lancamento", "tipo_operacao", "KAVRO_FIS.REINF_APURACAO_PROCESSO.TIPO_OPERACAO"));
    auto& p = e.infoProcesso.ideProcesso;
    p.tpProc = static_cast<TtpProc>(
        mapeado("Tp_Proc", "codigo_tipo_processo", "KAVRO_FIS.REINF_PROCESSO.CODIGO_TIPO_PROCESSO"));
    p.nrProc = texto(campo("Nr_Proc"));
    p.IniValid = texto(campo("Ini_Valid"));
    p.FimValid = texto(campo("Fim_Valid"));
    // The stored code is tested, not the decoded one, to tell a missing value from an unknown one.
    // Null leaves indAutoria unset; 1 gives 0 and 2 gives 1; a 3 passes this test and is then
    // reported by mapeado.
    if (!campo("codigo_autoria_da_acao").IsNull())
        p.indAutoria = static_cast<TindAutoria>(
            mapeado("ind_Autoria", "codigo_autoria_da_acao", "KAVRO_FIS.REINF_PROCESSO.CODIGO_AUTORIA_DA_ACAO"));
    p.infoSusp.Clear();
    auto& s = p.infoSusp.Add();
    s.codSusp = texto(campo("cod_Susp"));
    // This code leaves the SELECT as stored, without a decode, because the transmitter does the
    // translation; that is why it does not go through mapeado.
    s.indSusp = TTransmissor::getInstance().indicativoDeSuspencao(static_cast<int>(inteiro(campo("Ind_Susp"))));
    s.dtDecisao = data(campo("DT_Decisao"));
    // The same rule as for the authorship: a null deposit code leaves the field unset, and one
    // that is neither 'S' nor 'N' is reported.
    if (!campo("codigo_indicativo_deposito").IsNull())
        s.indDeposito =
            static_cast<TtpSimNao>(mapeado("Ind_Deposito", "codigo_indicativo_deposito",
                                           "KAVRO_FIS.REINF_PROCESSO_SUSPENSAO.CODIGO_INDICATIVO_DEPOSITO"));
    auto& jud = p.DadosProcJud();
    jud.UfVara = texto(campo("Uf_Vara"));
    jud.codMunic = static_cast<int>(inteiro(campo("Cod_Munic")));
    jud.idVara = texto(campo("Id_Vara"));
}

} // namespace reinf
