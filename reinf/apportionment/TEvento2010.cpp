// R-2010: the services taken from one supplier by one invoice company, from
// KAVRO_FIS.REINF_SERVICOS_TOMADOS and the invoice items it names.
#include "reinf/apportionment/TEvento2010.h"

#include "reinf/apportionment/EventoApuracao.h"
#include "reinf/apportionment/MensagensRetornoR2010.h"
#include "reinf/apportionment/TGenericReinf.h"
#include "reinf/model/TReinfEventos.h"

namespace reinf {

using namespace apuracao;

namespace {

// The services taken of the apportionment from the supplier by the company: links `st`, items
// `ie`, invoices `ne`.
const QString itensDoFornecedor =
    QStringLiteral(" FROM KAVRO_FIS.REINF_SERVICOS_TOMADOS st"
                   " JOIN KAVRO_MAT.ITEM_ENTRADA ie ON ie.sequencial_item_entrada = st.sequencial_item_entrada"
                   " JOIN KAVRO_MAT.NOTA_ENTRADA ne ON ne.sequencial_nota_entrada = ie.sequencial_nota_entrada");
// Holds bare conditions, so the caller supplies the WHERE or AND before it, as well as the aliases
// `st` and `ne`. Its three placeholders are the ones vincular fills.
const QString doFornecedor = QStringLiteral(" st.id_reinf_apuracao = :ID_REINF_APURACAO"
                                            " AND ne.codigo_fornecedor = :CODIGO_FORNECEDOR"
                                            " AND ne.codigo_empresa = :CODIGO_EMPRESA");

// Each item's suspended values, principal and additional, summed per item first: joined to the
// items, several process rows of one item must not repeat the item's own values.
const QString suspensoesPorItem =
    QStringLiteral(" LEFT JOIN (SELECT iep.sequencial_item_entrada,"
                   "                   SUM(CASE WHEN iep.tipo = 'P' THEN iep.valor ELSE 0 END) principal,"
                   "                   SUM(CASE WHEN iep.tipo = 'A' THEN iep.valor ELSE 0 END) adicional"
                   "              FROM KAVRO_MAT.ITEM_ENTRADA_PROCESSO iep"
                   "              JOIN KAVRO_FIS.REINF_PROCESSO_SUSPENSAO ps"
                   "                ON ps.id_reinf_processo_suspensao = iep.id_reinf_processo_suspensao"
                   "              JOIN KAVRO_FIS.REINF_PROCESSO pr ON pr.id_reinf_processo = ps.id_reinf_processo"
                   "             GROUP BY iep.sequencial_item_entrada) su"
                   "   ON su.sequencial_item_entrada = ie.sequencial_item_entrada");

// Works on a query whose text names all three parameters. The arguments are of one integer type
// and come in the order supplier, apportionment, company, so two of them swapped would still
// compile and would select other rows.
void vincular(db::Query& q, std::int64_t fornecedor, std::int64_t apuracao, std::int64_t empresa)
{
    q.ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(apuracao);
    q.ParamByName(QStringLiteral("CODIGO_FORNECEDOR")).setAsInteger(fornecedor);
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(empresa);
}

/// The suspension processes of one type ("P" principal, "A" additional) of the supplier's items:
/// per process type, number and suspension code, the sum of the suspended values. `sufixo` ends
/// the column aliases ("Princ" or "Adic").
std::unique_ptr<db::Query> processos(const char* tipo, const char* sufixo, std::int64_t fornecedor,
                                     std::int64_t apuracao, std::int64_t empresa)
{
    const QString s = QString::fromLatin1(sufixo);
    // The suffix becomes part of the column aliases: "Princ" yields nr_ProcRetPrinc and
    // valor_Princ, the names carregarDados reads, so both places must change together. Process
    // rows are summed directly, without suspensoesPorItem, because no value of the item itself is
    // added up here. A group can span several process records with the same type and number; MIN
    // picks one of them to name in an error.
    auto q =
        consulta(QStringLiteral("SELECT decode(pr.codigo_tipo_processo, 1, 0, 2, 1) tp_ProcRet%1,"
                                " pr.codigo_tipo_processo, pr.numero_processo nr_ProcRet%1,"
                                " ps.codigo_suspensao cod_Susp%1, SUM(iep.valor) valor_%1,"
                                " MIN(pr.id_reinf_processo) id_reinf_processo")
                     .arg(s)
                 + itensDoFornecedor
                 + QStringLiteral(" JOIN KAVRO_MAT.ITEM_ENTRADA_PROCESSO iep"
                                  "   ON iep.sequencial_item_entrada = ie.sequencial_item_entrada"
                                  " JOIN KAVRO_FIS.REINF_PROCESSO_SUSPENSAO ps"
                                  "   ON ps.id_reinf_processo_suspensao = iep.id_reinf_processo_suspensao"
                                  " JOIN KAVRO_FIS.REINF_PROCESSO pr ON pr.id_reinf_processo = ps.id_reinf_processo"
                                  " WHERE")
                 + doFornecedor
                 + QStringLiteral(" AND iep.tipo = :TIPO"
                                  " GROUP BY pr.codigo_tipo_processo, pr.numero_processo, ps.codigo_suspensao"
                                  " ORDER BY pr.codigo_tipo_processo, pr.numero_processo, ps.codigo_suspensao"));
    vincular(*q, fornecedor, apuracao, empresa);
    q->ParamByName(QStringLiteral("TIPO")).setAsString(QString::fromLatin1(tipo));
    // The query is handed over open and the caller owns it. carregarDados reads it once for each
    // event, so it has to stay open until the last one.
    q->Open();
    return q;
}

/// A process type the SELECT gives no position for names its stored code.
TtpProc tipoProcesso(db::Query& q, const QString& coluna)
{
    // decode maps type 1 to 0 and type 2 to 1 and gives null for the rest, so null here means an
    // unmapped type, or none stored.
    const db::Field& f = q.FieldByName(coluna);
    if (f.IsNull())
        codigoSemCorrespondencia("KAVRO_FIS.REINF_PROCESSO.CODIGO_TIPO_PROCESSO",
                                 inteiro(q.FieldByName(QStringLiteral("id_reinf_processo"))),
                                 texto(q.FieldByName(QStringLiteral("codigo_tipo_processo"))));
    return static_cast<TtpProc>(inteiro(f));
}

} // namespace

TEvento2010::TEvento2010(std::int64_t pIdApuracaoReinf) : TEventoApuracao(pIdApuracaoReinf) {}

void TEvento2010::apurarEvento() { executarPacote("APURARSERVICOSTOMADOS", FIdReinfApuracao); }

void TEvento2010::enviar()
{
    // One send covers one pair of supplier and invoice company, however many items it has. The
    // joins repeat an event once per item and the grouping folds those rows back into one. If a
    // pair has several pending events, the highest identifier stands for it: 40 and 41 give 41.
    auto grupos = consulta(
        QStringLiteral("SELECT n.codigo_fornecedor, MAX(e.id_reinf_evento) id_reinf_evento, n.codigo_empresa"
                       " FROM KAVRO_FIS.REINF_EVENTO e"
                       " JOIN KAVRO_FIS.REINF_SERVICOS_TOMADOS s ON s.id_reinf_evento = e.id_reinf_evento"
                       " JOIN KAVRO_MAT.ITEM_ENTRADA i ON i.sequencial_item_entrada = s.sequencial_item_entrada"
                       " JOIN KAVRO_MAT.NOTA_ENTRADA n ON n.sequencial_nota_entrada = i.sequencial_nota_entrada"
                       " WHERE e.id_reinf_apuracao = :ID_REINF_APURACAO AND e.situacao_rfb = 'NE'"
                       "   AND e.tipo_evento = 'R2010'"
                       " GROUP BY n.codigo_fornecedor, n.codigo_empresa"
                       " ORDER BY n.codigo_fornecedor, n.codigo_empresa"));
    grupos->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(FIdReinfApuracao);
    // The order of the column names fixes the positions used in the callback: 0 is the supplier, 1
    // the event and 2 the company. All the groups are read before the first send, so sends do not
    // disturb the list.
    enviarChaves(lerChaves(*grupos,
                           {QStringLiteral("codigo_fornecedor"), QStringLiteral("id_reinf_evento"),
                            QStringLiteral("codigo_empresa")}),
                 [this](const Chave& grupo) {
                     carregarDados(grupo[0], FIdReinfApuracao, grupo[2]);
                     // The load goes by supplier and company, but the send needs the event
                     // identifier, so the middle part of the key is returned.
                     return grupo[1];
                 });
}

// The queries bind pIdApuracao and not the apportionment kept by the object, so the caller decides
// which one is read. The principal retention is net of the subcontracted part: 1100 less 100 gives
// 1000. The establishment number is that of the invoice's company, which can differ from the
// apportionment's own. LPAD brings the supplier's number to 14 digits, so an 11-digit one gains
// three leading zeros.
void TEvento2010::carregarDados(std::int64_t pCodigoFornecedor, std::int64_t pIdApuracao, std::int64_t pCodigoEmpresa)
{
    // One row per pending event of the supplier and company.
    auto principal = consulta(
        QStringLiteral("SELECT ") + colunasCabecalho(QStringLiteral("e.id_reinf_evento"), true)
        + QStringLiteral(
            ", 0 tp_InscEstab, 0 ind_Obra, KAVRO.so_numero(em_nt.cgc) nr_InscEstab,"
            " LPAD(KAVRO.so_numero(f.cgc), 14, '0') cnpj_Prestador,"
            " SUM(NVL(ie.valor_total, 0)) vlr_TotalBruto, SUM(NVL(ie.prev_base_calculo, 0)) vlr_TotalBaseRet,"
            " SUM(NVL(ie.prev_retencao_principal, 0)) - SUM(NVL(ie.prev_retencao_subcontratado, 0))"
            "   vlr_TotalRetPrinc,"
            " SUM(NVL(ie.prev_retencao_adicional, 0)) vlr_TotalRetAdic,"
            " SUM(NVL(su.principal, 0)) vlr_TotalNRetPrinc, SUM(NVL(su.adicional, 0)) vlr_TotalNRetAdic,"
            " f.previdencia_sobre_receita_bru ind_CPRB"
            " FROM KAVRO_FIS.REINF_EVENTO e")
        + juncaoApuracao()
        + QStringLiteral(" JOIN KAVRO_FIS.REINF_SERVICOS_TOMADOS st ON st.id_reinf_evento = e.id_reinf_evento"
                         " JOIN KAVRO_MAT.ITEM_ENTRADA ie ON ie.sequencial_item_entrada = st.sequencial_item_entrada"
                         " JOIN KAVRO_MAT.NOTA_ENTRADA ne ON ne.sequencial_nota_entrada = ie.sequencial_nota_entrada"
                         " JOIN KAVRO_MAT.FORNECEDOR f ON f.codigo_fornecedor = ne.codigo_fornecedor"
                         " JOIN KAVRO_FIS.EMPRESA em_nt ON em_nt.codigo_empresa = ne.codigo_empresa")
        + suspensoesPorItem
        + QStringLiteral(" WHERE e.id_reinf_apuracao = a.id_reinf_apuracao AND e.situacao_rfb = 'NE'"
                         "   AND e.tipo_evento = 'R2010' AND")
        + doFornecedor
        + QStringLiteral(" GROUP BY e.id_reinf_evento, a.data_inicial, a.ambiente, em.cgc, em_nt.cgc, f.cgc,"
                         "   f.previdencia_sobre_receita_bru"
                         " ORDER BY e.id_reinf_evento"));
    vincular(*principal, pCodigoFornecedor, pIdApuracao, pCodigoEmpresa);
    principal->Open();

    // One text with the return viewer, which numbers the invoices in this order.
    auto notas = consulta(QString::fromUtf8(sqlNotasR2010));
    vincular(*notas, pCodigoFornecedor, pIdApuracao, pCodigoEmpresa);
    notas->Open();

    // Only prepared here; it is opened once per invoice inside the loop. The additional value is
    // rounded per item before the sum: two items of 10.004 give 10.00 + 10.00 = 20.00, not 20.01.
    // Within one item the three bases are added before rounding: 1000 at 4% and 500 at 3% give
    // 55.00.
    auto servicos = consulta(
        QStringLiteral(
            "SELECT cs.codigo tp_Servico, SUM(NVL(ie.prev_base_calculo, 0)) vlr_BaseRet,"
            " SUM(NVL(ie.prev_retencao_principal, 0)) vlr_Retencao,"
            " SUM(NVL(ie.prev_retencao_subcontratado, 0)) vlr_RetSub, SUM(NVL(su.principal, 0)) vlr_NRetPrinc,"
            " SUM(NVL(ie.prev_base_15_anos, 0)) vlr_Servicos15, SUM(NVL(ie.prev_base_20_anos, 0)) vlr_Servicos20,"
            " SUM(NVL(ie.prev_base_25_anos, 0)) vlr_Servicos25,"
            " SUM(ROUND(NVL(ie.prev_base_15_anos, 0) * NVL(ie.prev_aliquota_15_anos, 0) / 100"
            "         + NVL(ie.prev_base_20_anos, 0) * NVL(ie.prev_aliquota_20_anos, 0) / 100"
            "         + NVL(ie.prev_base_25_anos, 0) * NVL(ie.prev_aliquota_25_anos, 0) / 100, 2)) vlr_Adicional,"
            " SUM(NVL(su.adicional, 0)) vlr_NRetAdic")
        + itensDoFornecedor
        + QStringLiteral(" JOIN KAVRO_FIS.V_REINF_CLASSIFICACAO_SERVICOS cs ON cs.codigo = ie.codigo_tipo_servico")
        + suspensoesPorItem
        + QStringLiteral(" WHERE st.id_reinf_apuracao = :ID_REINF_APURACAO"
                         "   AND ie.sequencial_nota_entrada = :SEQUENCIAL_NOTA_ENTRADA"
                         "   AND ie.prev_possui_contribuicao = 1"
                         " GROUP BY cs.codigo ORDER BY cs.codigo"));
    // Bound once for all invoices, while the invoice number changes at each reopening, so the loop
    // relies on reabrir leaving this value in place.
    servicos->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(pIdApuracao);

    auto principais = processos("P", "Princ", pCodigoFornecedor, pIdApuracao, pCodigoEmpresa);
    auto adicionais = processos("A", "Adic", pCodigoFornecedor, pIdApuracao, pCodigoEmpresa);

    auto& colecao = eventosDoComponente().R2010();
    // Emptied only after the event, invoice and process queries have opened, so a failure in one
    // of those leaves the previous contents. With no pending event the loop below does not run and
    // the collection stays empty.
    colecao.Clear();
    const Colunas campo(*principal);
    for (; !principal->Eof(); principal->Next()) {
        auto& e = colecao.Add().evtServTom();
        // This reader goes with the `true` given to colunasCabecalho in the SELECT; the other
        // events here pass false and use lerCabecalho. The two choices must stay paired.
        lerCabecalhoPeriodico(*principal, e, e.ideEvento, e.ideContri);
        auto& obra = e.infoServTom.ideEstabObra;
        // The SELECT supplies a constant 0 for this and for ind_Obra, so neither varies with the
        // invoice data.
        obra.tpInscEstab = static_cast<TtpInsc>(inteiro(campo("tp_InscEstab")));
        obra.nrInscEstab = texto(campo("nr_InscEstab"));
        obra.indObra = static_cast<TpindObra>(inteiro(campo("ind_Obra")));
        auto& prest = obra.idePrestServ;
        prest.cnpjPrestador = texto(campo("cnpj_Prestador"));
        prest.vlrTotalBruto = valor(campo("vlr_TotalBruto"));
        prest.vlrTotalBaseRet = valor(campo("vlr_TotalBaseRet"));
        prest.vlrTotalRetPrinc = valor(campo("vlr_TotalRetPrinc"));
        prest.vlrTotalRetAdic = valor(campo("vlr_TotalRetAdic"));
        prest.vlrTotalNRetPrinc = valor(campo("vlr_TotalNRetPrinc"));
        prest.vlrTotalNRetAdic = valor(campo("vlr_TotalNRetAdic"));
        // The indicator is stored on the supplier, so the supplier's code, and not the event's, is
        // passed as the record it came from.
        prest.indCPRB = posicao<TpindCPRB>(campo("ind_CPRB"), 2, "KAVRO_MAT.FORNECEDOR.PREVIDENCIA_SOBRE_RECEITA_BRU",
                                           pCodigoFornecedor);

        prest.nfs.Clear();
        const Colunas nc(*notas);
        // The invoices are selected by supplier, company and apportionment, not by event, so each
        // event of the pair gets the same list. First() rewinds the query for that: without it a
        // second event would start at the end and get no invoices.
        for (notas->First(); !notas->Eof(); notas->Next()) {
            auto& nf = prest.nfs.Add();
            nf.serie = texto(nc("serie"));
            nf.numDocto = texto(nc("num_Docto"));
            nf.dtEmissaoNF = data(nc("dt_EmissaoNF"));
            nf.vlrBruto = valor(nc("vlr_Bruto"));
            nf.infoTpServ.Clear();
            // Reruns the service query for this invoice, which is why the loop below needs no
            // First(). Only items with prev_possui_contribuicao = 1 and a service code known to
            // the classification view count, so an invoice with none of them keeps an empty
            // infoTpServ.
            reabrir(*servicos, "SEQUENCIAL_NOTA_ENTRADA", inteiro(nc("sequencial_nota_entrada")));
            const Colunas sc(*servicos);
            for (; !servicos->Eof(); servicos->Next()) {
                auto& tp = nf.infoTpServ.Add();
                tp.tpServico = texto(sc("tp_Servico"));
                tp.vlrBaseRet = valor(sc("vlr_BaseRet"));
                tp.vlrRetencao = valor(sc("vlr_Retencao"));
                tp.vlrRetSub = valor(sc("vlr_RetSub"));
                tp.vlrNRetPrinc = valor(sc("vlr_NRetPrinc"));
                tp.vlrServicos15 = valor(sc("vlr_Servicos15"));
                tp.vlrServicos20 = valor(sc("vlr_Servicos20"));
                tp.vlrServicos25 = valor(sc("vlr_Servicos25"));
                tp.vlrAdicional = valor(sc("vlr_Adicional"));
                tp.vlrNRetAdic = valor(sc("vlr_NRetAdic"));
            }
        }

        prest.infoProcRetPr.Clear();
        const Colunas pc(*principais);
        // Rewound for each event, like the invoices. The processes hang from the supplier and not
        // from an invoice: 100 and 50 suspended under one process and suspension code on two
        // invoices make a single entry of 150.
        for (principais->First(); !principais->Eof(); principais->Next()) {
            auto& p = prest.infoProcRetPr.Add();
            p.nrProcRetPrinc = texto(pc("nr_ProcRetPrinc"));
            // Takes the query and the alias instead of a field, because an unmapped type also
            // needs the stored code and the process identifier from the same row.
            p.tpProcRetPrinc = tipoProcesso(*principais, QStringLiteral("tp_ProcRetPrinc"));
            p.codSuspPrinc = inteiro(pc("cod_SuspPrinc"));
            p.valorPrinc = valor(pc("valor_Princ"));
        }
        prest.infoProcRetAd.Clear();
        const Colunas ac(*adicionais);
        // The same walk over the additional retention, whose aliases end in "Adic". A process that
        // suspends both kinds appears in both lists, each with its own sum.
        for (adicionais->First(); !adicionais->Eof(); adicionais->Next()) {
            auto& p = prest.infoProcRetAd.Add();
            p.nrProcRetAdic = texto(ac("nr_ProcRetAdic"));
            p.tpProcRetAdic = tipoProcesso(*adicionais, QStringLiteral("tp_ProcRetAdic"));
            p.codSuspAdic = inteiro(ac("cod_SuspAdic"));
            p.valorAdic = valor(ac("valor_Adic"));
        }
    }
}

// Takes no supplier or event: the package gets only the apportionment, so a call is not limited to
// one supplier.
void TEvento2010::gerarEventoExclusao() { executarPacote("GERAREVENTOEXCLUSAOR2010", FIdReinfApuracao); }

bool TEvento2010::EventoAutorizado() const
{
    // The answer is compared with zero, so one authorized R-2010 is enough for true. It is asked
    // again at each call and nothing is kept in the object.
    return TGenericReinf::getInstance().eventoAutorizadoNaReceita(FIdReinfApuracao, EnumTipoEvento::teR2010) > 0;
}

} // namespace reinf
