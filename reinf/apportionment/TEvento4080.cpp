// R-4080: the pending receipts from one paying source to one company with income tax withheld,
// from KAVRO_FIS.REINF_4080.
#include "reinf/apportionment/TEvento4080.h"

#include <optional>

#include "reinf/apportionment/EventoApuracao.h"
#include "reinf/model/TReinfEventos.h"

namespace reinf {

using namespace apuracao;

namespace {

// The source's rows whose event is still to be sent.
const QString pendentesDaFonte =
    QStringLiteral(" FROM KAVRO_FIS.REINF_4080 r"
                   " JOIN KAVRO_FIS.REINF_EVENTO e ON e.id_reinf_evento = r.id_reinf_evento");
const QString condicaoPendentes = QStringLiteral(" WHERE r.id_reinf_apuracao = :ID_REINF_APURACAO"
                                                 "   AND r.id_entidade_fonte_pagadora = :ID_ENTIDADE_FONTE_PAGADORA"
                                                 "   AND e.situacao_rfb = 'NE' AND e.tipo_evento = 'R4080'");
// An event declares one establishment: only the receipts of its company go with it.
const QString daEmpresa = QStringLiteral(" AND COALESCE(r.codigo_empresa, -1) = :CODIGO_EMPRESA");

/// The company of the first pending receipt of event `pIdEvento` (any event of the source when
/// empty), -1 for a receipt without company; none when there is no such receipt.
std::optional<std::int64_t> empresaDoEvento(std::int64_t pIdEntidadeFontePagadora, std::int64_t pIdApuracao,
                                            std::optional<std::int64_t> pIdEvento)
{
    auto q = consulta(QStringLiteral("SELECT COALESCE(r.codigo_empresa, -1) codigo_empresa") + pendentesDaFonte
                      + condicaoPendentes
                      + (pIdEvento ? QStringLiteral(" AND r.id_reinf_evento = :ID_REINF_EVENTO") : QString())
                      + QStringLiteral(" ORDER BY r.data_recebimento, r.codigo_empresa, r.id_reinf_4080"));
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(pIdApuracao);
    q->ParamByName(QStringLiteral("ID_ENTIDADE_FONTE_PAGADORA")).setAsInteger(pIdEntidadeFontePagadora);
    if (pIdEvento)
        q->ParamByName(QStringLiteral("ID_REINF_EVENTO")).setAsInteger(*pIdEvento);
    q->Open();
    if (q->IsEmpty())
        return std::nullopt;
    return inteiro(q->FieldByName(QStringLiteral("codigo_empresa")));
}

} // namespace

TEvento4080::TEvento4080(std::int64_t pIdApuracaoReinf) : TEventoApuracao(pIdApuracaoReinf) {}

void TEvento4080::ApurarEvento() { executarPacote("GERAREVENTOR4080", FIdReinfApuracao); }

void TEvento4080::Enviar()
{
    enviarChaves(dadosPendentes(FIdReinfApuracao, QStringLiteral("R4080"), QStringLiteral("REINF_4080"),
                                QStringLiteral("id_entidade_fonte_pagadora"), true),
                 [this](const Chave& chave) {
                     FIdEvento = chave[1];
                     carregarDados(chave[0], FIdReinfApuracao);
                     return *FIdEvento;
                 });
}

void TEvento4080::carregarDados(std::int64_t pIdEntidadeFontePagadora, std::int64_t pIdApuracao)
{
    auto& colecao = eventosDoComponente().R4080();
    colecao.Clear();
    // The package makes one event per source and company; the event's establishment is the
    // company of its first receipt, and the source's receipts of other companies belong to the
    // events of those.
    const std::optional<std::int64_t> empresa = empresaDoEvento(pIdEntidadeFontePagadora, pIdApuracao, FIdEvento);
    if (!empresa)
        return;
    // The event's identifier is the row being sent; loaded on its own, the source's first one.
    auto q =
        consulta(QStringLiteral("SELECT ")
                 + colunasCabecalho(QStringLiteral("COALESCE(:ID_REINF_EVENTO, MIN(r.id_reinf_evento))"), true)
                 + QStringLiteral(", 0 tp_InscEstab, KAVRO.so_numero(fo.cpf_cnpj) nr_InscProd") + pendentesDaFonte
                 + juncaoApuracao()
                 + QStringLiteral(" LEFT JOIN KAVRO_VEN.ENTIDADE fo ON fo.id_entidade = r.id_entidade_fonte_pagadora")
                 + condicaoPendentes + daEmpresa
                 + QStringLiteral(" GROUP BY r.id_entidade_fonte_pagadora, fo.cpf_cnpj, a.data_inicial,"
                                  "   a.ambiente, em.cgc"));
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(pIdApuracao);
    q->ParamByName(QStringLiteral("ID_ENTIDADE_FONTE_PAGADORA")).setAsInteger(pIdEntidadeFontePagadora);
    if (FIdEvento)
        q->ParamByName(QStringLiteral("ID_REINF_EVENTO")).setAsInteger(*FIdEvento);
    else
        q->ParamByName(QStringLiteral("ID_REINF_EVENTO")).Clear();
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(*empresa);
    q->Open();
    if (q->IsEmpty())
        return;
    const Colunas campo(*q);
    auto& e = colecao.Add().evtRetRec();
    lerCabecalhoPeriodico(*q, e, e.ideEvento, e.ideContri);
    e.ideEstab.tpInscEstab = static_cast<TtpInsc>(inteiro(campo("tp_InscEstab")));
    e.ideEstab.ideFont.cnpjFont = texto(campo("nr_InscProd"));

    auto linhas = consulta(
        QStringLiteral("SELECT KAVRO.so_numero(es.cgc) nr_InscEstab, r.codigo_natureza_rendimento nat_Rend,"
                       " nr.observacao observ_Nat, r.data_recebimento dt_FG, r.valor_bruto vlr_Bruto,"
                       " r.valor_base_ir vlr_BaseIR, r.valor_ir vlr_IR, r.observacao observ")
        + pendentesDaFonte
        + QStringLiteral(" LEFT JOIN KAVRO_FIS.EMPRESA es ON es.codigo_empresa = r.codigo_empresa"
                         " LEFT JOIN KAVRO_FIS.NATUREZA_RENDIMENTOS nr"
                         "   ON nr.codigo_natureza_rendimento = r.codigo_natureza_rendimento")
        + condicaoPendentes + daEmpresa
        + QStringLiteral(" ORDER BY r.data_recebimento, r.codigo_empresa, r.id_reinf_4080"));
    linhas->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(pIdApuracao);
    linhas->ParamByName(QStringLiteral("ID_ENTIDADE_FONTE_PAGADORA")).setAsInteger(pIdEntidadeFontePagadora);
    linhas->ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(*empresa);
    linhas->Open();
    const Colunas c(*linhas);
    if (!linhas->IsEmpty())
        e.ideEstab.nrInscEstab = texto(c("nr_InscEstab"));
    auto& rendimentos = e.ideEstab.ideFont.ideRend;
    rendimentos.Clear();
    for (; !linhas->Eof(); linhas->Next()) {
        auto& rend = rendimentos.Add();
        rend.natRend = texto(c("nat_Rend"));
        rend.observ = texto(c("observ_Nat"));
        auto& r = rend.infoRec.Add();
        r.dtFG = data(c("dt_FG"));
        r.vlrBruto = valor(c("vlr_Bruto"));
        r.vlrBaseIR = valor(c("vlr_BaseIR"));
        r.vlrIR = valor(c("vlr_IR"));
        r.observ = texto(c("observ"));
    }
}

void TEvento4080::gerarEventoExclusao(std::int64_t pIdReinfEvento)
{
    executarPacote("GERAREVENTOEXCLUSAOR4080", FIdReinfApuracao, pIdReinfEvento);
}

} // namespace reinf
