// R-4010: the payments of an event to one individual supplier, from KAVRO_FIS.REINF_4010.
#include "reinf/apportionment/TEvento4010.h"

#include "reinf/apportionment/EventoApuracao.h"
#include "reinf/model/TReinfEventos.h"

namespace reinf {

using namespace apuracao;

TEvento4010::TEvento4010(std::int64_t pIdApuracaoReinf) : TEventoApuracao(pIdApuracaoReinf) {}

void TEvento4010::ApurarEvento() { executarPacote("APURARCREDITOPESSOAFISICA", FIdReinfApuracao); }

void TEvento4010::Enviar()
{
    // Each key pairs a supplier code, at index 0, with an event identifier, at index 1. Swapping
    // the two would compile, since both are plain integers.
    enviarChaves(dadosPendentes(FIdReinfApuracao, QStringLiteral("R4010"), QStringLiteral("REINF_4010"),
                                QStringLiteral("codigo_fornecedor")),
                 [this](const Chave& chave) {
                     // The member is set before the load so that it already names the row in
                     // progress if the load or the send throws.
                     FIdEvento = chave[1];
                     carregarDados(*FIdEvento, chave[0], FIdReinfApuracao);
                     // Hands the event identifier back to enviarChaves, which cannot tell by
                     // itself which part of the key it is.
                     return *FIdEvento;
                 });
}

void TEvento4010::carregarDados(std::int64_t pIdEvento, std::int64_t pCodigoFornecedor, std::int64_t pIdApuracao)
{
    // The header query and the payment query below take the same three keys; they must stay in
    // step, or the payments would belong to another beneficiary than the header.
    auto q = beneficiario(QStringLiteral("REINF_4010"), pIdEvento, pCodigoFornecedor, pIdApuracao);
    auto& colecao = eventosDoComponente().R4010();
    colecao.Clear();
    if (q->IsEmpty())
        return;
    const Colunas campo(*q);
    auto& e = colecao.Add().evtRetPF();
    lerCabecalhoPeriodico(*q, e, e.ideEvento, e.ideContri);
    // The stored number is cast without a range check, so the column's codes must match the
    // numeric values of TtpInsc.
    e.ideEstab.tpInscEstab = static_cast<TtpInsc>(inteiro(campo("tp_InscEstab")));
    e.ideEstab.nrInscEstab = texto(campo("nr_InscEstab"));
    auto& benef = e.ideEstab.ideBenef;
    benef.cpfBenef = texto(campo("nr_InscProd"));
    benef.ideEvtAdic = texto(campo("ide_EvtAdic"));
    // No dependants are loaded here, so the list goes out empty.
    benef.ideDep.Clear();

    auto linhas = pagamentosDoBeneficiario(QStringLiteral("REINF_4010"),
                                           QStringLiteral("r.rendimento_tributavel vlr_RendTrib, r.valor_ir vlr_IR"),
                                           pIdEvento, pCodigoFornecedor, pIdApuracao);
    // One payment per invoice and date: its gross income once, the taxable income and the tax summed from
    // the invoice's rows; the accounting date and the note from the first row that has them.
    using Pagamento = ReinfR4010::TinfoPgtoCollectionItem;
    // The first callback assigns what the invoice's rows repeat, the second accumulates what
    // differs between them. An invoice of 1000.00 stored in two rows with 10.00 and 5.00 of tax
    // gives vlrRendBruto 1000.00 and vlrIR 15.00; adding the gross in the second callback would
    // give 2000.00.
    porNatureza(
        *linhas, benef.idePgto,
        [](Pagamento& p, const Colunas& c) {
            p.dtFG = data(c("dt_FG"));
            p.compFP = data(c("comp_FP"));
            p.indDecTerc = texto(c("ind_DecTerc"));
            p.vlrRendBruto = valor(c("vlr_Bruto"));
            p.paisResidExt = texto(c("pais_ResidExt"));
        },
        [](Pagamento& p, const Colunas& c) {
            completar(p.dtEscrCont, data(c("dt_EscrCont")));
            completar(p.observ, texto(c("observ")));
            somarCentavos(p.vlrRendTrib, valor(c("vlr_RendTrib")));
            somarCentavos(p.vlrIR, valor(c("vlr_IR")));
        });
}

void TEvento4010::gerarEventoExclusao(std::int64_t pIdReinfEvento)
{
    // The package receives the apportionment as well as the row to be excluded, in this order.
    executarPacote("GERAREVENTOEXCLUSAOR4010", FIdReinfApuracao, pIdReinfEvento);
}

} // namespace reinf
