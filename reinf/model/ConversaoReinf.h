// Vocabulary of the EFD-Reinf event model: enumerations, their codes in the event documents,
// the layout versions and the facts kept per event kind. Constant tables and pure functions only.
#pragma once
#include <string>
#include <string_view>

namespace reinf {

// ---------------------------------------------------------------------------------------------
// Enumerations without an XML code
// ---------------------------------------------------------------------------------------------

/// Contributor type; selects the inscription rules of the identifier and of ideContri.
enum class TContribuinte { tcPessoaJuridica, tcOrgaoPublico, tcPessoaFisica };
/// State of the transmission component while a web-service operation runs.
enum class TStatusReinf { stIdle, stEnvLoteEventos, stConsultaLote };
/// Web-service kind: batch reception, and every query.
enum class TLayOutReinf { LayEnvioLoteEventos, LayConsultaLoteEventos };
/// Kind of text handed to OnTransmissaoEventos.
enum class TEventosReinf { erEnvioLote, erRetornoLote, erEnvioConsulta, erRetornoConsulta };
/// Mode of a table event.
enum class TTipoOperacao { toInclusao, toAlteracao, toExclusao };

/// Layout version. The value order is an ordering: later than v1_05_01 is the new layout family.
enum class TVersaoReinf { v1_03_00, v1_03_02, v1_04_00, v1_05_00, v1_05_01, v2_01_01, v2_01_02 };

/// Event kind. The order is not numeric and is the search order of the kind detection.
enum class TTipoEvento {
    teR1000,
    teR2099,
    teR1070,
    teR2010,
    teR2020,
    teR2030,
    teR2040,
    teR2050,
    teR2055,
    teR2060,
    teR2070,
    teR2098,
    teR3010,
    teR5001,
    teR5011,
    teR9000,
    teR1050,
    teR4010,
    teR4020,
    teR4040,
    teR4080,
    teR4099,
    teR9001,
    teR9005,
    teR9011,
    teR9015
};

/// Schema of an event or of a web service (the stem of its schema file).
enum class TReinfSchema {
    schevtInfoContribuinte,
    schevtFechamento,
    schevtTabProcesso,
    schevtTomadorServicos,
    schevtPrestadorServicos,
    schevtRecursoRecebidoAssociacao,
    schevtRecursoRepassadoAssociacao,
    schevtInfoProdRural,
    schevtAquisicaoProdRural,
    schevtInfoCPRB,
    schevtPgtosDivs,
    schevtReabreEvPer,
    schevtEspDesportivo,
    schevtTotalv1,
    schevtTotalConsolidv1,
    schevtExclusao,
    schErro,
    schConsultaLoteEventos,
    schEnvioLoteEventos,
    schevt1050TabLig,
    schevt4010PagtoBeneficiarioPF,
    schevt4020PagtoBeneficiarioPJ,
    schevt4040PagtoBenefNaoIdentificado,
    schevt4080RetencaoRecebimento,
    schevt4099FechamentoDirf,
    schevtTotal,
    schevtRet,
    schevtTotalConsolid,
    schevtRetConsolid
};

// ---------------------------------------------------------------------------------------------
// Coded enumerations: the n-th value writes the n-th code
// ---------------------------------------------------------------------------------------------

enum class TtpInsc { tiCNPJ, tiCPF, tiCAEPF, tiCNO };
enum class TprocEmi { peNenhum, peAplicEmpregador, peAplicGoverno };
enum class TindEscrituracao { ieNaoObrig, ieObrig };
enum class TindDesoneracao { idNaoAplic, idAplic };
enum class TindAcordoIsenMulta { aiSemAcordo, aiComAcordo };
enum class TindSitPJ { spNormal, spExtincao, spFusao, spCisao, spIncorporacao };
enum class TtpSimNao { tpSim, tpNao };
enum class TtpProc { tpAdministrativo, tpJudicial };
enum class TindAutoria { taContribuinte, taOutraEntidade };
enum class TindSusp {
    siLiminarMandadoSeguranca,
    siDepositoJudicialMontanteIntegral,
    siDepositoAdministrativoMontanteIntegral,
    siAntecipacaoTutela,
    siLiminarMedidaCautelar,
    siSentencaMandadoSegurancaFavoravelContribuinte,
    siSentencaAcaoOrdinariaFavContribuinteConfirmadaPeloTRF,
    siAcordaoTRFFavoravelContribuinte,
    siAcordaoSTJRecursoEspecialFavoravelContribuinte,
    siAcordaoSTFRecursoExtraordinarioFavoravelContribuinte,
    siSentenca1instanciaNaoTransitadaJulgadoEfeitoSusp,
    siDecisaoDefinitivaAFavorDoContribuinte,
    siSemSuspensaoDaExigibilidade
};
enum class TIndRetificacao { trOriginal, trRetificacao };
enum class TpindObra { ioNaoeObraDeConstrucaoCivil, ioObradeConstrucaoCivilTotal, ioObradeConstrucaoCivilParcial };
enum class TpindCPRB { icNaoContribuintePrevidenciariaReceitaBruta, icContribuintePrevidenciaReceitaBruta };
enum class TtpRepasse { trPatrocinio, trLicenciamento, trPublicidade, trPropaganda, trTransmissao };
enum class TindCom { icProdRural, icProdIsenta, icPAA, icMercExterno };
enum class TdetAquis {
    iaProdRuralPF,
    iaProdRuraPFPAA,
    iaPF,
    iaIsentaPFPAA,
    iaProdRuraPJPAA,
    iaIsentaPJPAA,
    iaExternoPF
};
enum class TtpAjuste { taReducao, taAcrescimo };
enum class TcodAjuste {
    caRegimeCaixa,
    caDifValRecPer,
    caAdiValDif,
    caExpDiretas,
    caTransInternacional,
    caVendasCanceladas,
    caIPI,
    caICMS,
    caReceBruta,
    caValAporte,
    caOutras
};
enum class TindNIF { nifCom, nifDispensado, nifNaoExige };
enum class TindTpDeducao {
    itdOficial,
    itdPrivada,
    itdFapi,
    itdFunpresp,
    itdPensao,
    itdDependentes,
    itdDescontoSimplMensal
};
enum class TtpIsencao {
    tiIsenta,
    tiAjudaViagem,
    tiIndenizaRescisao,
    tiAbono,
    tiSocioMicroempresa,
    tiPensaoAposentadoria,
    tiComplAposentadoria,
    tiAjudaCusto,
    tiRendimentosSemRetencao,
    tiJurosMoraRecebidos,
    tiResgatePrevidencia,
    tiOutros
};
enum class TindPerReferencia { iprMensal, iprDecTerceiro };
enum class TindOrigemRecursos { iorProprios, iorTerceiros };
enum class TtpCompeticao { ttcOficial, ttcnaoOficial };
enum class TcategEvento { tceInternacional, tceInterestadual, tceEstadual, tceLocal };
enum class TtpIngresso { ttiArquibancada, ttiGeral, ttiCadeiras, ttiCamarote };
enum class TtpReceita { ttrTransmissao, ttrPropaganda, ttrPublicidade, ttrSorteio, ttrOutros };
enum class TindExistInfo { eiComMovComInfo, eiComMovSemInfo, eiSemMov };
enum class TpClassTrib {
    ct00,
    ct01,
    ct02,
    ct03,
    ct04,
    ct06,
    ct07,
    ct08,
    ct09,
    ct10,
    ct11,
    ct13,
    ct14,
    ct21,
    ct22,
    ct60,
    ct70,
    ct80,
    ct85,
    ct99
};
enum class TtpDependente {
    ttdConjuge,
    ttdUniaoEstavel,
    ttdFilhoOuEnteado,
    ttdIrmaoNetoBisneto,
    ttdPaisAvoBisavo,
    ttdMenorComGuarda,
    ttdIncapaz,
    ttdExConjuge,
    ttdAgregadoOutros
};
enum class TtpEntLig {
    telFundoInvestimento,
    telFundoInvestImobiliario,
    telClubeInvestimento,
    telSociedadeParticipacao
};
enum class TtpIsencaoImunidade { tiiNenhum, tiiTributacaoNormal, tiiEducacao, tiiFilanRecreCultCien };
enum class TtpPerApurQui { paq01a15, paq16a31 };
enum class TtpPerApurDec { pad01a10, pad11a20, pad21a31 };
enum class TtpPerApurSem { pasSemana01, pasSemana02, pasSemana03, pasSemana04, pasSemana05 };
enum class TtpFechRet { tfrFechamento, tfrReabertura };

// Value to code: the code at the value's position; the empty text for a value outside the list.
// Code to value: first code equal to the text without regard to letter case (not trimmed);
// none gives the enumeration's first value with ok = false.
#define KAVRO_REINF_CONVERSAO(Tipo, ParaTexto, DoTexto) \
    std::string ParaTexto(Tipo valor);                  \
    Tipo DoTexto(bool& ok, std::string_view texto);

KAVRO_REINF_CONVERSAO(TtpInsc, tpInscToStr, StrTotpInsc)
KAVRO_REINF_CONVERSAO(TprocEmi, procEmiToStr, StrToprocEmi)
KAVRO_REINF_CONVERSAO(TindEscrituracao, indEscrituracaoToStr, StrToindEscrituracao)
KAVRO_REINF_CONVERSAO(TindDesoneracao, indDesoneracaoToStr, StrToindDesoneracao)
KAVRO_REINF_CONVERSAO(TindAcordoIsenMulta, indAcordoIsenMultaToStr, StrToindAcordoIsenMulta)
KAVRO_REINF_CONVERSAO(TindSitPJ, indSitPJToStr, StrToindSitPJ)
KAVRO_REINF_CONVERSAO(TtpSimNao, SimNaoToStr, StrToSimNao)
KAVRO_REINF_CONVERSAO(TtpProc, tpProcToStr, StrTotpProc)
KAVRO_REINF_CONVERSAO(TindAutoria, indAutoriaToStr, StrToindAutoria)
KAVRO_REINF_CONVERSAO(TindSusp, indSuspToStr, StrToindSusp)
KAVRO_REINF_CONVERSAO(TIndRetificacao, IndRetificacaoToStr, StrToIndRetificacao)
KAVRO_REINF_CONVERSAO(TpindObra, indObraToStr, StrToindObra)
KAVRO_REINF_CONVERSAO(TpindCPRB, indCPRBToStr, StrToindCPRB)
KAVRO_REINF_CONVERSAO(TtpRepasse, tpRepasseToStr, StrTotpRepasse)
KAVRO_REINF_CONVERSAO(TindCom, indComToStr, StrToindCom)
KAVRO_REINF_CONVERSAO(TdetAquis, detAquisToStr, StrTodetAquis)
KAVRO_REINF_CONVERSAO(TtpAjuste, tpAjusteToStr, StrTotpAjuste)
KAVRO_REINF_CONVERSAO(TcodAjuste, codAjusteToStr, StrTocodAjuste)
KAVRO_REINF_CONVERSAO(TindNIF, indNIFToStr, StrToindNIF)
KAVRO_REINF_CONVERSAO(TindTpDeducao, indTpDeducaoToStr, StrToindTpDeducao)
KAVRO_REINF_CONVERSAO(TtpIsencao, tpIsencaoToStr, StrTotpIsencao)
KAVRO_REINF_CONVERSAO(TindPerReferencia, indPerReferenciaToStr, StrToindPerReferencia)
KAVRO_REINF_CONVERSAO(TindOrigemRecursos, indOrigemRecursosToStr, StrToindOrigemRecursos)
KAVRO_REINF_CONVERSAO(TtpCompeticao, tpCompeticaoToStr, StrTotpCompeticao)
KAVRO_REINF_CONVERSAO(TcategEvento, categEventoToStr, StrTocategEvento)
KAVRO_REINF_CONVERSAO(TtpIngresso, tpIngressoToStr, StrTotpIngresso)
KAVRO_REINF_CONVERSAO(TtpReceita, tpReceitaToStr, StrTotpReceita)
KAVRO_REINF_CONVERSAO(TindExistInfo, indExistInfoToStr, StrToindExistInfo)
KAVRO_REINF_CONVERSAO(TpClassTrib, ClassTribToStr, StrToClassTrib)
KAVRO_REINF_CONVERSAO(TtpDependente, tpDependenteToStr, StrTotpDependente)
KAVRO_REINF_CONVERSAO(TtpEntLig, tpEntLigToStr, StrTotpEntLig)
KAVRO_REINF_CONVERSAO(TtpIsencaoImunidade, tpIsencaoImunidadeToStr, StrTotpIsencaoImunidade)
KAVRO_REINF_CONVERSAO(TtpPerApurQui, tpPerApurQuiToStr, StrTotpPerApurQui)
KAVRO_REINF_CONVERSAO(TtpPerApurDec, tpPerApurDecToStr, StrTotpPerApurDec)
KAVRO_REINF_CONVERSAO(TtpPerApurSem, tpPerApurSemToStr, StrTotpPerApurSem)
KAVRO_REINF_CONVERSAO(TtpFechRet, tpFechRetToStr, StrTotpFechRet)

#undef KAVRO_REINF_CONVERSAO

/// "inclusao", "alteracao", "exclusao" without regard to case; none gives toInclusao, ok = false.
TTipoOperacao StrToTipoOperacao(bool& ok, std::string_view texto);

// ---------------------------------------------------------------------------------------------
// Versions, event kinds, schemas, services
// ---------------------------------------------------------------------------------------------

/// "1_03_00" ... "2_01_02"; the empty text for a value outside the list.
std::string VersaoReinfToStr(TVersaoReinf versao);
/// 1.3, 1.32, 1.4, 1.5, 1.51, 2.21, 2.22 (a table, not a reading of the text); 0 outside.
double VersaoReinfToDbl(TVersaoReinf versao);
/// Reverse of VersaoReinfToStr ("1_05_01"), without regard to case; none gives v1_03_00, ok = false.
TVersaoReinf StrToVersaoReinf(bool& ok, std::string_view texto);
/// The version at a position of the list (0 = v1_03_00 ... 6 = v2_01_02), as the database and
/// the INI files store it; ok = false and v1_03_00 for a position outside.
TVersaoReinf IntToVersaoReinf(bool& ok, int posicao);

/// "R-1000" ...; empty outside the table.
std::string TipoEventoToStr(TTipoEvento tipo);
/// The XML element name ("evtInfoContri" ...); empty outside the table.
std::string TipoEventoToStrEvento(TTipoEvento tipo);
/// The schema an event is validated against; schErro outside the table.
TReinfSchema TipoEventoToSchemaReinf(TTipoEvento tipo);
/// The value name without its "sch" ("evtInfoContribuinte", "Erro"); empty outside the table.
std::string SchemaReinfToStr(TReinfSchema schema);

/// "EnviarLoteEventos" / "ConsultarLoteEventos"; empty for anything else.
std::string LayOutReinfToServico(TLayOutReinf layout);
/// Without regard to case; an unknown name gives LayEnvioLoteEventos with ok = false.
TLayOutReinf ServicoToLayOutReinf(bool& ok, std::string_view servico);
/// schEnvioLoteEventos / schConsultaLoteEventos; schErro for anything else.
TReinfSchema LayOutReinfToSchema(TLayOutReinf layout);

/// The kind whose "<" + element name occurs first in kind order (case-sensitive substring);
/// none gives teR1000 with ok = false.
TTipoEvento StringXMLToTipoEvento(bool& ok, std::string_view texto);
/// The same with the section header "[" + element name + "]".
TTipoEvento StringINIToTipoEvento(bool& ok, std::string_view texto);

} // namespace reinf
