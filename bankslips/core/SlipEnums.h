/*
 * Closed sets of values for slips and people to hold as plain fields; `TqxPessoa::Assign` and
 * `TqxTitulo::Assign` copy them by simple assignment. The enumerations are unscoped, so their
 * names land directly in the namespace and convert to integers without a cast; the prefixes keep
 * `adSim`, `aSim` and `tSim` apart. A number comes from position alone: a name inserted in the
 * middle renumbers those after it, which matters wherever a value is kept or compared as a number.
 */
#pragma once
// The enumerations of the slips, numbered from 0 in the original's order and held in one byte.
#include <cstdint>

namespace bankslips {

/// Kind of a person's tax number: individual (CPF), company (CNPJ), other.
enum TTipoInscricao : std::uint8_t { tiPessoaFisica, tiPessoaJuridica, tiOutro };
// Yes is 0 and no is 1, here and in the two enumerations below. Compare by name: used as a
// condition, the value converts to true for `adNao`.
enum TAceiteDocumento : std::uint8_t { adSim, adNao };
/// Print the delivery receipt.
enum TImprimeComprovanteEntrega : std::uint8_t { aSim, aNao };
/// Print the registration copy.
enum TImprimeFichaRegistro : std::uint8_t { tSim, tNao };
enum TEmissaoBoleto : std::uint8_t { ebBancoEmite, ebClienteEmite, ebBancoReemite, ebBancoNaoReemite };
enum TLayoutArquivo : std::uint8_t { laCNAB240, laCNAB400, laOutro };
// The test kinds are values of their own (2 and 3), so comparing with `tmRemessa` alone does not
// match `tmRemessaTeste`.
enum TTipoMovimento : std::uint8_t { tmRemessa, tmRetorno, tmRemessaTeste, tmRetornoTeste, tmOutro };

/// Document species (the misspelt edDuplicataMercantialIndicacao is the original's name).
enum TEspecieDocumento : std::uint8_t {
    edAluguel,
    edApoliceSeguro,
    edCheque,
    edContrato,
    edContribuicaoConfederativa,
    edCosseguros,
    edDividaAtivaEstado,
    edDividaAtivaMunicipio,
    edDividaAtivaUniao,
    edDuplicataMercantil,
    edDuplicataMercantialIndicacao,
    edDuplicataRural,
    edDuplicataServico,
    edDuplicataServicoIndicacao,
    edFatura,
    edLetraCambio,
    edMensalidadeEscolar,
    edNotaCreditoComercial,
    edNotaCreditoExportacao,
    edNotaCreditoIndustrial,
    edNotaCreditoRural,
    edNotaDebito,
    edNotaPromissoria,
    edNotaPromissoriaRural,
    edNotaSeguro,
    // Value 25, at its alphabetical place and not at the end: `edParcelaConsorcio` to `edWarrant`
    // (26 to 30) follow, so it cannot serve as the upper bound of a loop or range check.
    edOutros,
    edParcelaConsorcio,
    edRecibo,
    edTriplicataMercantil,
    edTriplicataServico,
    edWarrant,
};

/// 14 remittance commands, then 57 return events.
enum TTipoOcorrencia : std::uint8_t {
    toRemessaRegistrar,
    toRemessaBaixar,
    toRemessaDebitarEmConta,
    toRemessaConcederAbatimento,
    toRemessaCancelarAbatimento,
    toRemessaConcederDesconto,
    toRemessaCancelarDesconto,
    toRemessaAlterarVencimento,
    toRemessaProtestar,
    toRemessaCancelarInstrucaoProtesto,
    toRemessaDispensarJuros,
    toRemessaAlterarNomeEnderecoSacado,
    toRemessaAlterarNumeroControle,
    // Value 13, the last command. The return events have a catch-all of their own,
    // `toRetornoOutrasOcorrencias` (70), and the two do not compare equal.
    toRemessaOutrasOcorrencias,
    // Value 14, where the return events begin: comparing with this name separates commands (0 to
    // 13) from events (14 to 70), as long as new names go into their own group.
    toRetornoRegistroConfirmado,
    toRetornoRegistroRecusado,
    toRetornoComandoRecusado,
    toRetornoLiquidado,
    toRetornoLiquidadoEmCartorio,
    toRetornoLiquidadoParcialmente,
    toRetornoLiquidadoSaldoRestante,
    toRetornoLiquidadoSemRegistro,
    toRetornoLiquidadoPorConta,
    toRetornoBaixaSolicitada,
    toRetornoBaixado,
    toRetornoBaixadoPorDevolucao,
    toRetornoBaixadoFrancoPagamento,
    toRetornoBaixaPorProtesto,
    toRetornoRecebimentoInstrucaoBaixar,
    toRetornoBaixaOuLiquidacaoEstornada,
    toRetornoTituloEmSer,
    toRetornoRecebimentoInstrucaoConcederAbatimento,
    toRetornoAbatimentoConcedido,
    toRetornoRecebimentoInstrucaoCancelarAbatimento,
    toRetornoAbatimentoCancelado,
    toRetornoRecebimentoInstrucaoConcederDesconto,
    toRetornoDescontoConcedido,
    toRetornoRecebimentoInstrucaoCancelarDesconto,
    toRetornoDescontoCancelado,
    toRetornoRecebimentoInstrucaoAlterarDados,
    toRetornoDadosAlterados,
    toRetornoRecebimentoInstrucaoAlterarVencimento,
    toRetornoVencimentoAlterado,
    toRetornoAlteracaoDadosNovaEntrada,
    toRetornoAlteracaoDadosBaixa,
    toRetornoRecebimentoInstrucaoProtestar,
    toRetornoProtestado,
    toRetornoRecebimentoInstrucaoSustarProtesto,
    toRetornoProtestoSustado,
    toRetornoInstrucaoProtestoRejeitadaSustadaOuPendente,
    toRetornoDebitoEmConta,
    toRetornoRecebimentoInstrucaoAlterarNomeSacado,
    toRetornoNomeSacadoAlterado,
    toRetornoRecebimentoInstrucaoAlterarEnderecoSacado,
    toRetornoEnderecoSacadoAlterado,
    toRetornoEncaminhadoACartorio,
    toRetornoRetiradoDeCartorio,
    toRetornoRecebimentoInstrucaoDispensarJuros,
    toRetornoJurosDispensados,
    toRetornoManutencaoTituloVencido,
    toRetornoRecebimentoInstrucaoAlterarTipoCobranca,
    toRetornoTipoCobrancaAlterado,
    toRetornoDespesasProtesto,
    toRetornoDespesasSustacaoProtesto,
    toRetornoDebitoCustasAntecipadas,
    toRetornoCustasCartorioDistribuidor,
    toRetornoCustasEdital,
    toRetornoProtestoOuSustacaoEstornado,
    toRetornoDebitoTarifas,
    toRetornoAcertoDepositaria,
    toRetornoOutrasOcorrencias,
};

} // namespace bankslips
