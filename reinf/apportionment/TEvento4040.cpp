// R-4040: the pending payments of a company to unidentified beneficiaries, from
// KAVRO_FIS.REINF_4040.
#include "reinf/apportionment/TEvento4040.h"

#include <map>
#include <string>

#include "platform/core/Errors.h"
#include "reinf/apportionment/EventoApuracao.h"
#include "reinf/apportionment/TTransmissor.h"
#include "reinf/model/TReinfEventos.h"

namespace reinf {

using namespace apuracao;

namespace {

// The company's rows whose event is still to be sent.
const QString pendentesDaEmpresa =
    QStringLiteral(" FROM KAVRO_FIS.REINF_4040 r"
                   " JOIN KAVRO_FIS.REINF_EVENTO e ON e.id_reinf_evento = r.id_reinf_evento");
// Kept apart from the FROM text so that callers can splice further joins between the two. It
// relies on the aliases r and e defined there, and both parameters must be bound in each query
// that uses it.
const QString condicaoPendentes = QStringLiteral(" WHERE r.id_reinf_apuracao = :ID_REINF_APURACAO"
                                                 "   AND r.codigo_empresa = :CODIGO_EMPRESA"
                                                 "   AND e.situacao_rfb = 'NE' AND e.tipo_evento = 'R4040'");

} // namespace

TEvento4040::TEvento4040(std::int64_t pIdApuracaoReinf) : TEventoApuracao(pIdApuracaoReinf) {}

void TEvento4040::ApurarEvento() { executarPacote("GERAREVENTOR4040", FIdReinfApuracao); }

void TEvento4040::Enviar()
{
    // Runs ahead of the first send because it throws: one company over the limits stops the
    // sending for every company, and no event goes out in part.
    verificarLeiaute();
    // The keys hold the company code at index 0 and the event identifier at index 1.
    enviarChaves(dadosPendentes(FIdReinfApuracao, QStringLiteral("R4040"), QStringLiteral("REINF_4040"),
                                QStringLiteral("codigo_empresa"), true),
                 [this](const Chave& chave) {
                     // Must precede the load: carregarDados has no parameter for the event and
                     // takes the identifier from this member. Set later, the event would carry the
                     // identifier of the previous row.
                     FIdEvento = chave[1];
                     carregarDados(chave[0], FIdReinfApuracao);
                     return *FIdEvento;
                 });
}

void TEvento4040::carregarDados(std::int64_t pCodigoEmpresa, std::int64_t pIdApuracao)
{
    // The event's identifier is the row being sent; loaded on its own, the company's first one.
    auto q = consulta(QStringLiteral("SELECT ")
                      + colunasCabecalho(QStringLiteral("COALESCE(:ID_REINF_EVENTO, MIN(r.id_reinf_evento))"), true)
                      + QStringLiteral(", 0 tp_InscEstab, KAVRO.so_numero(es.cgc) nr_InscEstab,"
                                       " r.codigo_empresa ide_EvtAdic")
                      + pendentesDaEmpresa + juncaoApuracao()
                      + QStringLiteral(" LEFT JOIN KAVRO_FIS.EMPRESA es ON es.codigo_empresa = r.codigo_empresa")
                      + condicaoPendentes
                      + QStringLiteral(" GROUP BY r.codigo_empresa, es.cgc, a.data_inicial, a.ambiente, em.cgc"));
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(pIdApuracao);
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(pCodigoEmpresa);
    // With the parameter null, COALESCE falls back to the smallest event identifier of the group.
    // For pending rows of events 70 and 72, a member holding 72 gives 72 and an empty one gives
    // 70. The parameter decides the identifier and does not filter rows.
    if (FIdEvento)
        q->ParamByName(QStringLiteral("ID_REINF_EVENTO")).setAsInteger(*FIdEvento);
    else
        q->ParamByName(QStringLiteral("ID_REINF_EVENTO")).Clear();
    q->Open();
    auto& colecao = eventosDoComponente().R4040();
    colecao.Clear();
    // This test depends on the GROUP BY above. With no pending rows a grouped query returns
    // nothing, whereas MIN without grouping would return one row of nulls.
    if (q->IsEmpty())
        return;
    const Colunas campo(*q);
    auto& e = colecao.Add().evtBenefNId();
    lerCabecalhoPeriodico(*q, e, e.ideEvento, e.ideContri);
    // The query selects the constant 0 for this column, so the type is the same for every company.
    e.ideEstab.tpInscEstab = static_cast<TtpInsc>(inteiro(campo("tp_InscEstab")));
    e.ideEstab.nrInscEstab = texto(campo("nr_InscEstab"));
    e.ideEstab.ideEvtAdic = texto(campo("ide_EvtAdic"));

    // The CASE has no ELSE, so dt_EscrCont is null for natures other than 12052. The row
    // identifier ends the sort order, which keeps payments of the same date in a repeatable
    // sequence.
    auto linhas = consulta(QStringLiteral("SELECT r.codigo_natureza_rendimento nat_Rend, r.data_fato_gerador dt_FG,"
                                          " r.valor_liquido vlr_Liq, r.valor_base_ir vlr_BaseIR, r.valor_ir vlr_IR,"
                                          " CASE WHEN r.codigo_natureza_rendimento = 12052"
                                          "      THEN r.data_encerramento END dt_EscrCont,"
                                          " r.descricao_pagamento descr")
                           + pendentesDaEmpresa + condicaoPendentes
                           + QStringLiteral(" ORDER BY r.data_fato_gerador, r.codigo_empresa, r.id_reinf_4040"));
    linhas->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(pIdApuracao);
    linhas->ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(pCodigoEmpresa);
    linhas->Open();
    // One nature item per nature, in the order of its first payment, with a payment item per row.
    auto& naturezas = e.ideEstab.ideNat;
    naturezas.Clear();
    // An index from nature code to its item in the collection. It stores addresses, so it relies
    // on the items staying in place while more natures are added; the collection keeps ownership.
    std::map<std::string, ReinfR4040::TideNatCollectionItem*> porCodigo;
    const Colunas c(*linhas);
    for (; !linhas->Eof(); linhas->Next()) {
        const std::string natureza = texto(c("nat_Rend"));
        // Looking up an unknown code inserts a null pointer, which marks the first sight of that
        // nature. Since nat is a reference to the map's slot, assigning it below also records the
        // new item. Rows with natures A, B, A give two items, A with two payments and B with one.
        auto& nat = porCodigo[natureza];
        if (!nat) {
            nat = &naturezas.Add();
            nat->natRend = natureza;
        }
        auto& p = nat->infoPgto.Add();
        p.dtFG = data(c("dt_FG"));
        p.vlrLiq = valor(c("vlr_Liq"));
        p.vlrBaseIR = valor(c("vlr_BaseIR"));
        p.vlrIR = valor(c("vlr_IR"));
        p.dtEscrCont = data(c("dt_EscrCont"));
        p.descr = texto(c("descr"));
    }
}

void TEvento4040::verificarLeiaute()
{
    // The nature items the layout in use takes in one event; each of them takes 31 payments.
    const int maxNaturezas =
        TTransmissor::getInstance().vVersaoLayout() == static_cast<int>(TVersaoReinf::v2_01_01) ? 2 : 3;
    constexpr int maxPagamentos = 31;
    // Per company its natures, the largest first (the lowest code among equals).
    auto q =
        consulta(QStringLiteral("SELECT r.codigo_empresa, r.codigo_natureza_rendimento nat_Rend, COUNT(*) qtd")
                 + pendentesDaEmpresa
                 + QStringLiteral(" WHERE r.id_reinf_apuracao = :ID_REINF_APURACAO AND r.codigo_empresa IS NOT NULL"
                                  "   AND e.situacao_rfb = 'NE' AND e.tipo_evento = 'R4040'"
                                  " GROUP BY r.codigo_empresa, r.codigo_natureza_rendimento"
                                  " ORDER BY r.codigo_empresa, COUNT(*) DESC, r.codigo_natureza_rendimento"));
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(FIdReinfApuracao);
    q->Open();
    // Adds an s for any count but one: "1 natureza", "2 naturezas".
    const auto plural = [](std::int64_t n, const char* palavra) {
        return std::to_string(n) + ' ' + palavra + (n == 1 ? "" : "s");
    };
    std::string mensagem;
    const Colunas c(*q);
    while (!q->Eof()) {
        const std::int64_t empresa = inteiro(c("codigo_empresa"));
        // The cursor stands on the company's first row, which the sort order makes its largest
        // nature. The code and the count must be read before the loop below moves on.
        const std::string maior = texto(c("nat_Rend"));
        // Testing this one count is enough: if the largest nature fits within the limit, the
        // smaller ones do too.
        const std::int64_t pagamentos = inteiro(c("qtd"));
        std::int64_t naturezas = 0;
        // Each row is one nature, so counting rows counts natures. The loop also advances the
        // outer one, leaving the cursor on the next company or at the end; Eof is tested first so
        // that no field is read past the last row.
        for (; !q->Eof() && inteiro(c("codigo_empresa")) == empresa; q->Next())
            ++naturezas;
        // Both limits are inclusive. A company with 40 payments in nature A and 3 in B has
        // naturezas 2 and pagamentos 40, so it passes the first test and fails the second, as 40
        // exceeds 31.
        if (naturezas <= maxNaturezas && pagamentos <= maxPagamentos)
            continue;
        // Separates entries without leaving a break before the first or after the last.
        if (!mensagem.empty())
            mensagem += '\r';
        mensagem += "Não é possível enviar o R-4040 da empresa " + std::to_string(empresa) + ": "
            + plural(naturezas, "natureza") + " / " + plural(pagamentos, "pagamento") + " na natureza "
            + (maior.empty() ? std::string("(vazia)") : maior) + ", o leiaute aceita " + std::to_string(maxNaturezas)
            + " / " + std::to_string(maxPagamentos) + " por natureza";
    }
    // Thrown after the loop, so one error lists every company that does not fit instead of
    // stopping at the first.
    if (!mensagem.empty())
        throw core::Error(mensagem);
}

void TEvento4040::gerarEventoExclusao(std::int64_t pIdReinfEvento)
{
    // Takes the event row to exclude, not the company, together with the apportionment held by the
    // object.
    executarPacote("GERAREVENTOEXCLUSAOR4040", FIdReinfApuracao, pIdReinfEvento);
}

} // namespace reinf
