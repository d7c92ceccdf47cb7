// R-4020: the payments of an event to one legal-entity supplier, with the taxes withheld, from
// KAVRO_FIS.REINF_4020.
#include "reinf/apportionment/TEvento4020.h"

#include "reinf/apportionment/EventoApuracao.h"
#include "reinf/model/TReinfEventos.h"

namespace reinf {

using namespace apuracao;

TEvento4020::TEvento4020(std::int64_t pIdApuracaoReinf) : TEventoApuracao(pIdApuracaoReinf) {}

void TEvento4020::ApurarEvento() { executarPacote("APURARCREDITOPESSOAJURIDICA", FIdReinfApuracao); }

void TEvento4020::Enviar()
{
    // The keys hold the supplier code at index 0 and the event identifier at index 1, which is the
    // reverse of the argument order of carregarDados.
    enviarChaves(dadosPendentes(FIdReinfApuracao, QStringLiteral("R4020"), QStringLiteral("REINF_4020"),
                                QStringLiteral("codigo_fornecedor"), true),
                 [this](const Chave& chave) {
                     FIdEvento = chave[1];
                     // Replaces the component's R-4020 collection, so one supplier's event is
                     // present at a time when enviarChaves sends it.
                     carregarDados(*FIdEvento, chave[0], FIdReinfApuracao);
                     return *FIdEvento;
                 });
}

void TEvento4020::carregarDados(std::int64_t pIdEvento, std::int64_t pCodigoFornecedor, std::int64_t pIdApuracao)
{
    auto q = beneficiario(QStringLiteral("REINF_4020"), pIdEvento, pCodigoFornecedor, pIdApuracao);
    auto& colecao = eventosDoComponente().R4020();
    colecao.Clear();
    // The collection is already empty here, so a key without rows leaves no event of the previous
    // supplier behind.
    if (q->IsEmpty())
        return;
    const Colunas campo(*q);
    auto& e = colecao.Add().evtRetPJ();
    lerCabecalhoPeriodico(*q, e, e.ideEvento, e.ideContri);
    // An unchecked cast: the numbers the query returns must be the ones TtpInsc uses.
    e.ideEstab.tpInscEstab = static_cast<TtpInsc>(inteiro(campo("tp_InscEstab")));
    e.ideEstab.nrInscEstab = texto(campo("nr_InscEstab"));
    auto& benef = e.ideEstab.ideBenef;
    benef.cnpjBenef = texto(campo("nr_InscProd"));
    // A constant, not read from the row: every beneficiary is declared without exemption or
    // immunity.
    benef.isenImun = TtpIsencaoImunidade::tiiNenhum;
    benef.ideEvtAdic = texto(campo("ide_EvtAdic"));

    // The extra columns come as base and value pairs, one pair per tax. Their aliases are the
    // names the second callback reads, so renaming one means changing both places.
    auto linhas = pagamentosDoBeneficiario(QStringLiteral("REINF_4020"),
                                           QStringLiteral("r.base_ir vlr_BaseIR, r.valor_ir vlr_IR,"
                                                          " r.base_agregado vlr_BaseAgreg, r.valor_agregado vlr_Agreg,"
                                                          " r.base_csll vlr_BaseCSLL, r.valor_csll vlr_CSLL,"
                                                          " r.base_cofins vlr_BaseCofins, r.valor_cofins vlr_Cofins,"
                                                          " r.base_pis_pasep vlr_BasePP, r.valor_pis_pasep vlr_PP"),
                                           pIdEvento, pCodigoFornecedor, pIdApuracao);
    // One payment per invoice and date: its gross once, each pair withheld summed from the invoice's tax
    // rows; the accounting date and the note from the first row that has them.
    using Pagamento = ReinfR4020::TinfoPgtoCollectionItem;
    // Take an invoice of 1000.00 in two rows, one with an IR base of 1000.00 and tax of 15.00, the
    // other with a CSLL base of 1000.00 and tax of 10.00, the rest zero. The result is one payment
    // with vlrBruto 1000.00, IR 1000.00 / 15.00 and CSLL 1000.00 / 10.00.
    porNatureza(
        *linhas, benef.idePgto,
        [](Pagamento& p, const Colunas& c) {
            p.dtFG = data(c("dt_FG"));
            p.vlrBruto = valor(c("vlr_Bruto"));
            p.indFciScp = texto(c("ind_FciScp"));
            // Fixed at 'N' for every payment; no column feeds it.
            p.indJud = std::string(1, 'N');
            p.paisResidExt = texto(c("pais_ResidExt"));
        },
        [](Pagamento& p, const Colunas& c) {
            completar(p.dtEscrCont, data(c("dt_EscrCont")));
            completar(p.observ, texto(c("observ")));
            // A reference into the payment itself, so the sums carry over from one row of the
            // invoice to the next. A copy would lose them.
            auto& r = p.retencoes;
            // Base and tax are summed separately and neither is derived from the other, so the
            // totals keep the cents stored in the rows.
            somarCentavos(r.vlrBaseIR, valor(c("vlr_BaseIR")));
            somarCentavos(r.vlrIR, valor(c("vlr_IR")));
            somarCentavos(r.vlrBaseAgreg, valor(c("vlr_BaseAgreg")));
            somarCentavos(r.vlrAgreg, valor(c("vlr_Agreg")));
            somarCentavos(r.vlrBaseCSLL, valor(c("vlr_BaseCSLL")));
            somarCentavos(r.vlrCSLL, valor(c("vlr_CSLL")));
            somarCentavos(r.vlrBaseCofins, valor(c("vlr_BaseCofins")));
            somarCentavos(r.vlrCofins, valor(c("vlr_Cofins")));
            somarCentavos(r.vlrBasePP, valor(c("vlr_BasePP")));
            somarCentavos(r.vlrPP, valor(c("vlr_PP")));
        });
}

void TEvento4020::gerarEventoExclusao(std::int64_t pIdReinfEvento)
{
    // Works on the apportionment given to the constructor, so the row passed in should belong to
    // it.
    executarPacote("GERAREVENTOEXCLUSAOR4020", FIdReinfApuracao, pIdReinfEvento);
}

} // namespace reinf
