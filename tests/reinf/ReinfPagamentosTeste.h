// Realistic payment events of the 4000 series for the tests: R-4010 and R-4020 fill every list and
// optional group at least once, R-4040 and R-4080 carry several natures, payments and processes.
// Valid against the authority's schemas of 2_01_01 and 2_01_02 once signed.
#pragma once
#include <string>
#include <vector>

#include "platform/core/TDateTime.h"
#include "reinf/model/ReinfR4010.h"
#include "reinf/model/ReinfR4020.h"
#include "reinf/model/ReinfR4040.h"
#include "reinf/model/ReinfR4080.h"

namespace reinfteste {

/// The occurrence-limit alerts of an event's last generation.
inline std::vector<std::string> alertasDeOcorrencias(const reinf::TReinfEvento& e)
{
    // Alerts of other kinds are dropped and the rest keep the generator's order. Each text is
    // returned whole, so a test can still check the limit number that follows "Máximo ".
    std::vector<std::string> r;
    for (const auto& a : e.Gerador.ListaDeAlertas())
        if (a.find("Número de ocorrências maior que o máximo permitido - Máximo ") != std::string::npos)
            r.push_back(a);
    return r;
}

/// How many times `trecho` occurs in `xml`.
inline int ocorrencias(const std::string& xml, const std::string& trecho)
{
    int n = 0;
    // Searching again from p + 1 rather than past the match counts overlapping occurrences too:
    // "aa" occurs twice in "aaa". The fragment must not be empty, since an empty one matches at
    // each position.
    for (auto p = xml.find(trecho); p != std::string::npos; p = xml.find(trecho, p + 1))
        ++n;
    return n;
}

/// The first payment of the first nature of an R-4010 or R-4020.
template <class TEvento> auto& primeiroPagamento(TEvento& e)
{
    // Both lists must already hold an item, so call this after the event is filled. The result is
    // a reference into the event: a test can change the payment in place before generating. After
    // the fillers below it is the 10000 payment of R-4010 or the 20000 one of R-4020.
    return e.ideEstab.ideBenef.idePgto.Items(0).infoPgto.Items(0);
}

/// The receipt a rectification names.
inline constexpr const char* kReciboRetificado = "12345-01-2024-0305-987654";

/// ideEvento and ideContri of every payment event; a rectification names `kReciboRetificado`.
inline void preencherCabecalhoPagamento(reinf::TIdeEvento2& ide, reinf::TideContri& contri, bool retificacao)
{
    using namespace reinf;
    // The kind and the receipt are set together on each call, so an event filled first as a
    // rectification and then as an original does not keep the old receipt.
    ide.indRetif = retificacao ? TIndRetificacao::trRetificacao : TIndRetificacao::trOriginal;
    ide.NrRecibo = retificacao ? kReciboRetificado : "";
    // The dates of the taxable events (dtFG) in the four fillers below all fall within this month;
    // keep them in step if it changes.
    ide.perApur = "2024-03";
    ide.ProcEmi = TprocEmi::peAplicEmpregador;
    ide.VerProc = "KAVRO 1.0";
    contri.TpInsc = TtpInsc::tiCNPJ;
    contri.NrInsc = "12345678000190";
}

// Call it on a fresh event: plain fields are overwritten, but the lists grow with each New(), so a
// second call would add the payments and dependants again.
inline void preencherR4010(ReinfR4010::TevtRetPF& e, bool retificacao = false)
{
    using namespace reinf;
    using core::EncodeDate;
    preencherCabecalhoPagamento(e.ideEvento, e.ideContri, retificacao);
    e.ideContri.infoComplContri.natJur = "2062";
    e.ideEstab.tpInscEstab = TtpInsc::tiCNPJ;
    e.ideEstab.nrInscEstab = "12345678000190";
    auto& b = e.ideEstab.ideBenef;
    b.cpfBenef = "12345678909";
    b.nmBenef = "Maria da Conceição Araújo";
    b.ideEvtAdic = "EVT4010A";
    auto& dep = b.ideDep.New();
    // The same CPF comes back below in the pension, the suspended deduction and the health plan,
    // so the event speaks of one dependant throughout.
    dep.cpfDep = "98765432100";
    dep.relDep = TtpDependente::ttdFilhoOuEnteado;
    dep.descrDep = "Filha";

    auto& pgto = b.idePgto.New();
    pgto.natRend = "10001";
    pgto.observ = "Salário de março";
    // The first payment carries every optional group, while the second, further down, stays almost
    // bare. One event thus shows the groups both written and left out.
    auto& p = pgto.infoPgto.New();
    p.dtFG = EncodeDate(2024, 3, 5);
    p.compFP = EncodeDate(2024, 3, 31);
    p.vlrRendBruto = 10000;
    p.vlrRendTrib = 8000;
    p.vlrIR = 1234.56;
    // The flags here and the country further down belong with groups filled later in this payment:
    // indRRA with infoRRA, indJud with infoProcJud, paisResidExt with infoPgtoExt. Change each
    // pair together.
    p.indRRA = "S";
    p.indFciScp = "2";
    p.nrInscFciScp = "11222333000181";
    p.percSCP = 12.5;
    p.indJud = "S";
    p.paisResidExt = "249";
    p.dtEscrCont = EncodeDate(2024, 3, 31);
    // The ampersand is deliberate test data: XML text cannot hold it raw, so the generator has to
    // escape it.
    p.observ = "Pagamento mensal & adicional";
    // Two deductions show both extremes: the official one has just its kind and value, the pension
    // one also has the entity fields and a beneficiary.
    auto& oficial = p.detDed.New();
    oficial.indTpDeducao = TindTpDeducao::itdOficial;
    oficial.vlrDeducao = 800;
    auto& pensao = p.detDed.New();
    pensao.indTpDeducao = TindTpDeducao::itdPensao;
    pensao.vlrDeducao = 500;
    pensao.infoEntid = "N";
    pensao.nrInscPrevComp = "11222333000181";
    pensao.vlrPatrocFunp = 10;
    auto& alimentando = pensao.benefPen.New();
    alimentando.cpfDep = "98765432100";
    // The single beneficiary receives the whole 500 of the deduction; the suspended deduction
    // below matches in the same way, 200 against 200.
    alimentando.vlrDepen = 500;
    auto& molestia = p.rendIsento.New();
    molestia.tpIsencao = TtpIsencao::tiPensaoAposentadoria;
    molestia.vlrIsento = 1500;
    molestia.descRendimento = "Aposentadoria por moléstia grave";
    // Both exemptions carry the same report date, so whether dtLaudo is written can depend on
    // tpIsencao alone.
    molestia.dtLaudo = EncodeDate(2020, 1, 15);
    auto& ajuda = p.rendIsento.New();
    ajuda.tpIsencao = TtpIsencao::tiAjudaCusto;
    ajuda.vlrIsento = 300;
    ajuda.dtLaudo = EncodeDate(2020, 1, 15); // not the serious-illness exemption: not written
    auto& proc = p.infoProcRet.New();
    proc.tpProcRet = TtpProc::tpJudicial;
    proc.nrProcRet = "12345678901234567890";
    proc.codSusp = "1234";
    proc.vlrNRetido = 100;
    proc.vlrDepJud = 50;
    proc.vlrCmpAnoCal = 10;
    proc.vlrCmpAnoAnt = 5;
    proc.vlrRendSusp = 1000;
    auto& ded = proc.dedSusp.New();
    ded.indTpDeducao = TindTpDeducao::itdPensao;
    ded.vlrDedSusp = 200;
    auto& susp = ded.benefPenSusp.New();
    susp.cpfDep = "98765432100";
    susp.vlrDepenSusp = 200;
    // infoRRA, like infoProcJud and infoPgtoExt below, is a single group and not a list: it is
    // filled in place, without New().
    auto& rra = p.infoRRA;
    rra.tpProcRRA = TtpProc::tpJudicial;
    rra.nrProcRRA = "00012345620238260100";
    // Third-party resources come with the CNPJ of their origin, set a few lines below. The court
    // case further down uses own resources and leaves that CNPJ out, which covers both sides.
    rra.indOrigRec = TindOrigemRecursos::iorTerceiros;
    rra.descRRA = "Diferenças salariais";
    rra.qtdMesesRRA = 3;
    rra.cnpjOrigRecurso = "11222333000181";
    // No court costs, only fees: the expenses and the lawyer are written all the same.
    rra.despProcJud.vlrDespAdvogados = 100;
    auto& advRRA = rra.despProcJud.ideAdv.New();
    advRRA.tpInscAdv = TtpInsc::tiCPF;
    advRRA.nrInscAdv = "11144477735";
    advRRA.vlrAdv = 100;
    auto& jud = p.infoProcJud;
    jud.nrProc = "00098765420238260100";
    jud.indOrigRec = TindOrigemRecursos::iorProprios;
    jud.desc = "Ação trabalhista";
    // Here both costs and fees are present, unlike the infoRRA group above, and the one lawyer
    // receives the full 300 of fees.
    jud.despProcJud.vlrDespCustas = 150;
    jud.despProcJud.vlrDespAdvogados = 300;
    auto& adv = jud.despProcJud.ideAdv.New();
    adv.tpInscAdv = TtpInsc::tiCNPJ;
    adv.nrInscAdv = "44555666000177";
    adv.vlrAdv = 300;
    auto& ext = p.infoPgtoExt;
    // This beneficiary has a foreign tax number, so nifBenef is filled. The R-4020 takes the other
    // branch: nifNaoExige, no number, and a shorter address.
    ext.indNIF = TindNIF::nifCom;
    ext.nifBenef = "123-45-6789";
    ext.frmTribut = "10";
    ext.endExt.dscLograd = "Fifth Avenue";
    ext.endExt.nrLograd = "100";
    ext.endExt.complem = "Apt 12";
    ext.endExt.bairro = "Manhattan";
    ext.endExt.cidade = "New York";
    ext.endExt.estado = "NY";
    ext.endExt.codPostal = "10001";
    ext.endExt.telef = "12125550100";

    // The thirteenth-salary payment sets indDecTerc and takes its compFP from January, not from
    // the month being reported. It has no deductions, exemptions, processes or foreign data.
    auto& decimo = pgto.infoPgto.New();
    decimo.dtFG = EncodeDate(2024, 3, 20);
    decimo.compFP = EncodeDate(2024, 1, 1);
    decimo.indDecTerc = "S";
    decimo.vlrRendBruto = 5000;
    decimo.vlrRendTrib = 5000;
    decimo.vlrIR = 500;

    // The health plan hangs from the beneficiary, not from a payment. Reimbursements appear at
    // both levels, the holder's from a CNPJ and the dependant's from a CPF.
    auto& op = b.ideOpSaude.New();
    op.nrInsc = "33444555000166";
    op.regANS = "123456";
    op.vlrSaude = 800;
    auto& reemb = op.infoReemb.New();
    reemb.tpInsc = TtpInsc::tiCNPJ;
    reemb.nrInsc = "55666777000188";
    reemb.vlrReemb = 100;
    reemb.vlrReembAnt = 20;
    auto& depPl = op.infoDependPl.New();
    depPl.cpfDep = "98765432100";
    depPl.vlrSaude = 300;
    auto& reembDep = depPl.infoReembDep.New();
    reembDep.tpInsc = TtpInsc::tiCPF;
    reembDep.nrInsc = "11144477735";
    reembDep.vlrReemb = 50;
}

/// `versao` chooses the beneficiary's exemption code: normal taxation ("1") where the element is
/// mandatory (2_01_01), none where that code is gone (2_01_02).
inline void preencherR4020(ReinfR4020::TevtRetPJ& e, reinf::TVersaoReinf versao, bool retificacao = false)
{
    using namespace reinf;
    using core::EncodeDate;
    preencherCabecalhoPagamento(e.ideEvento, e.ideContri, retificacao);
    e.ideContri.infoComplContri.natJur = "2062";
    e.ideEstab.tpInscEstab = TtpInsc::tiCNPJ;
    e.ideEstab.nrInscEstab = "12345678000190";
    auto& b = e.ideEstab.ideBenef;
    b.cnpjBenef = "55666777000188";
    b.nmBenef = "Serviços Técnicos Ltda";
    b.isenImun =
        versao == TVersaoReinf::v2_01_01 ? TtpIsencaoImunidade::tiiTributacaoNormal : TtpIsencaoImunidade::tiiNenhum;
    b.ideEvtAdic = "EVT4020A";

    // The first nature holds a full payment and one with just a base; the second nature has a
    // single tax, to exercise a partly filled retencoes.
    auto& servicos = b.idePgto.New();
    servicos.natRend = "17001";
    servicos.observ = "Serviços de limpeza";
    auto& p = servicos.infoPgto.New();
    p.dtFG = EncodeDate(2024, 3, 10);
    p.vlrBruto = 20000;
    p.indFciScp = "2";
    p.nrInscFciScp = "11222333000181";
    p.percSCP = 12.5;
    p.indJud = "S";
    p.paisResidExt = "249";
    p.dtEscrCont = EncodeDate(2024, 3, 31);
    p.observ = "Contrato 15/2024";
    auto& r = p.retencoes;
    r.vlrBaseIR = 20000;
    r.vlrIR = 300;
    r.vlrBaseAgreg = 20000;
    // The aggregate is the sum of the three contributions given separately below: 200 + 600 + 130
    // = 930. Keep it so when changing one of them.
    r.vlrAgreg = 930;
    r.vlrBaseCSLL = 20000;
    r.vlrCSLL = 200;
    r.vlrBaseCofins = 20000;
    r.vlrCofins = 600;
    r.vlrBasePP = 20000;
    r.vlrPP = 130;
    auto& proc = p.infoProcRet.New();
    proc.tpProcRet = TtpProc::tpJudicial;
    proc.nrProcRet = "12345678901234567890";
    proc.codSusp = "77";
    // The suspended amounts follow the rates of the retencoes above on a base of 1000: 15, 10, 30
    // and 6.5. Each is given both as not withheld and as deposited.
    proc.vlrBaseSuspIR = 1000;
    proc.vlrNIR = 15;
    proc.vlrDepIR = 15;
    proc.vlrBaseSuspCSLL = 1000;
    proc.vlrNCSLL = 10;
    proc.vlrDepCSLL = 10;
    proc.vlrBaseSuspCofins = 1000;
    proc.vlrNCofins = 30;
    proc.vlrDepCofins = 30;
    proc.vlrBaseSuspPP = 1000;
    proc.vlrNPP = 6.5;
    proc.vlrDepPP = 6.5;
    auto& jud = p.infoProcJud;
    jud.nrProc = "00098765420238260100";
    jud.indOrigRec = TindOrigemRecursos::iorTerceiros;
    jud.cnpjOrigRecurso = "11222333000181";
    jud.desc = "Cobrança judicial";
    jud.despProcJud.vlrDespCustas = 100;
    jud.despProcJud.vlrDespAdvogados = 200;
    // The two lawyers, one a company and one a person, share the fees: 150 + 50 = 200.
    auto& adv1 = jud.despProcJud.ideAdv.New();
    adv1.tpInscAdv = TtpInsc::tiCNPJ;
    adv1.nrInscAdv = "44555666000177";
    adv1.vlrAdv = 150;
    auto& adv2 = jud.despProcJud.ideAdv.New();
    adv2.tpInscAdv = TtpInsc::tiCPF;
    adv2.nrInscAdv = "11144477735";
    adv2.vlrAdv = 50;
    auto& ext = p.infoPgtoExt;
    ext.indNIF = TindNIF::nifNaoExige;
    ext.relFontPg = "500";
    ext.frmTribut = "40";
    ext.endExt.dscLograd = "Rua Augusta";
    ext.endExt.nrLograd = "1500";
    ext.endExt.cidade = "Lisboa";
    ext.endExt.codPostal = "1100053";

    auto& soBase = servicos.infoPgto.New();
    soBase.dtFG = EncodeDate(2024, 3, 25);
    soBase.vlrBruto = 1000;
    soBase.retencoes.vlrBaseIR = 1000; // a base alone withholds nothing: no retencoes

    auto& consultoria = b.idePgto.New();
    consultoria.natRend = "17005";
    auto& c = consultoria.infoPgto.New();
    c.dtFG = EncodeDate(2024, 3, 28);
    c.vlrBruto = 5000;
    // CSLL alone, 1% of 5000; the other taxes of this payment stay unset.
    c.retencoes.vlrBaseCSLL = 5000;
    c.retencoes.vlrCSLL = 50;
}

inline void preencherR4040(ReinfR4040::TevtBenefNId& e, bool retificacao = false)
{
    using namespace reinf;
    using core::EncodeDate;
    preencherCabecalhoPagamento(e.ideEvento, e.ideContri, retificacao);
    e.ideEstab.tpInscEstab = TtpInsc::tiCNPJ;
    e.ideEstab.nrInscEstab = "12345678000190";
    e.ideEstab.ideEvtAdic = "EVT4040A";
    auto& semCausa = e.ideEstab.ideNat.New();
    semCausa.natRend = "19001";
    auto& p1 = semCausa.infoPgto.New();
    p1.dtFG = EncodeDate(2024, 3, 5);
    p1.vlrLiq = 850;
    // The base is the net amount grossed up at 35%: 850 / 0.65 = 1307.69, the tax is 457.69, and
    // base less tax gives back 850. The other two payments follow the same rule: 1300 gives 2000
    // and 700, 650 gives 1000 and 350.
    p1.vlrBaseIR = 1307.69;
    p1.vlrIR = 457.69;
    p1.dtEscrCont = EncodeDate(2024, 3, 31);
    p1.descr = "Pagamento sem causa a beneficiário não identificado";
    auto& proc1 = p1.infoProcRet.New();
    proc1.tpProcRet = TtpProc::tpJudicial;
    proc1.nrProcRet = "12345678901234567890";
    proc1.codSusp = "12";
    proc1.vlrBaseSuspIR = 1000;
    proc1.vlrNIR = 350;
    proc1.vlrDepIR = 350;
    // The administrative process has neither codSusp nor a suspended base. Together the two
    // processes leave the whole tax of the payment unwithheld: 350 + 107.69 = 457.69.
    auto& proc2 = p1.infoProcRet.New();
    proc2.tpProcRet = TtpProc::tpAdministrativo;
    proc2.nrProcRet = "10880123456202411";
    proc2.vlrNIR = 107.69;
    auto& p2 = semCausa.infoPgto.New();
    p2.dtFG = EncodeDate(2024, 3, 15);
    p2.vlrLiq = 1300;
    p2.vlrBaseIR = 2000;
    p2.vlrIR = 700;
    p2.descr = "Operação não comprovada";
    auto& naoComprovada = e.ideEstab.ideNat.New();
    naoComprovada.natRend = "19009";
    auto& p3 = naoComprovada.infoPgto.New();
    p3.dtFG = EncodeDate(2024, 3, 20);
    p3.vlrLiq = 650;
    p3.vlrBaseIR = 1000;
    p3.vlrIR = 350;
    p3.descr = "Pagamento a beneficiário não identificado";
    auto& proc3 = p3.infoProcRet.New();
    proc3.tpProcRet = TtpProc::tpJudicial;
    proc3.nrProcRet = "55555555520248260100";
    // A deposit without a vlrNIR, for the full tax of the payment; the first process of p1 gives
    // both.
    proc3.vlrDepIR = 350;
}

inline void preencherR4080(ReinfR4080::TevtRetRec& e, bool retificacao = false)
{
    using namespace reinf;
    using core::EncodeDate;
    preencherCabecalhoPagamento(e.ideEvento, e.ideContri, retificacao);
    e.ideEstab.tpInscEstab = TtpInsc::tiCNPJ;
    e.ideEstab.nrInscEstab = "12345678000190";
    // There is one paying source per event; the natures, and under them the receipts, are the
    // lists.
    auto& f = e.ideEstab.ideFont;
    f.cnpjFont = "55666777000188";
    auto& servicos = f.ideRend.New();
    servicos.natRend = "17001";
    servicos.observ = "Serviços prestados à fonte pagadora";
    auto& r1 = servicos.infoRec.New();
    r1.dtFG = EncodeDate(2024, 3, 8);
    r1.vlrBruto = 10000;
    r1.vlrBaseIR = 10000;
    // The rate is 1.5% throughout this event: 150 on 10000, 45 on 3000, and in the processes 30 on
    // 2000 and 7.5 on 500.
    r1.vlrIR = 150;
    r1.observ = "Nota fiscal 1234";
    auto& proc1 = r1.infoProcRet.New();
    proc1.tpProcRet = TtpProc::tpJudicial;
    proc1.nrProcRet = "12345678901234567890";
    proc1.codSusp = "3";
    proc1.vlrBaseSuspIR = 2000;
    proc1.vlrNIR = 30;
    auto& r2 = servicos.infoRec.New();
    r2.dtFG = EncodeDate(2024, 3, 18);
    r2.vlrBruto = 800;
    r2.vlrBaseIR = 800; // nothing withheld: vlrIR written as 0,00
    auto& comissoes = f.ideRend.New();
    comissoes.natRend = "17002";
    auto& r3 = comissoes.infoRec.New();
    r3.dtFG = EncodeDate(2024, 3, 28);
    r3.vlrBruto = 3000;
    r3.vlrBaseIR = 3000;
    r3.vlrIR = 45;
    // The two processes of this receipt each give one side: the first just a deposit, the second a
    // suspended base with the amount not withheld.
    auto& proc2 = r3.infoProcRet.New();
    proc2.tpProcRet = TtpProc::tpAdministrativo;
    proc2.nrProcRet = "10880123456202411";
    proc2.vlrDepIR = 45;
    auto& proc3 = r3.infoProcRet.New();
    proc3.tpProcRet = TtpProc::tpJudicial;
    proc3.nrProcRet = "55555555520248260100";
    proc3.vlrBaseSuspIR = 500;
    proc3.vlrNIR = 7.5;
}

} // namespace reinfteste
