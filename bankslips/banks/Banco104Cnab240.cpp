// Bank 104's CNAB240 remittance (one lot, segments P and Q) and return (segments T and U).
#include "bankslips/banks/Banco104Cnab_p.h"

#include <cmath>
#include <optional>

#include "bankslips/core/BankRegistry.h"
#include "bankslips/core/CheckDigits.h"
#include "bankslips/files/CnabRecord.h"
#include "platform/core/Errors.h"

namespace bankslips::banks::banco104 {

namespace {

using cnab::RecordReader;
using cnab::RecordWriter;

// The one lot's number, written at 4-7 by the lot header, both segments and the lot trailer. The
// file header has 0000 in that place and the file trailer 9999, so those two belong to no lot.
constexpr int kLote = 1;

// A type that is neither person nor company goes out as 3 here but as 9 for the payer in
// `inscricaoSacado`, so the two functions can't be merged.
QStringView inscricaoCedente(TTipoInscricao t)
{
    switch (t) {
    case tiPessoaFisica: return u"1";
    case tiPessoaJuridica: return u"2";
    default: return u"3";
    }
}

QStringView inscricaoSacado(TTipoInscricao t)
{
    switch (t) {
    case tiPessoaFisica: return u"1";
    case tiPessoaJuridica: return u"2";
    default: return u"9";
    }
}

// Serves both the beneficiary's code in the file header and the payer's in segment T. Whatever is
// not 1 or 2, the 3 and 9 of the remittance included, becomes `tiOutro` instead of refusing the
// file.
TTipoInscricao inscricaoLida(QStringView code)
{
    if (code == u"1")
        return tiPessoaFisica;
    if (code == u"2")
        return tiPessoaJuridica;
    return tiOutro;
}

// Whether the number has more significant characters than `n` (leading zeros are none).
bool maisDigitosQue(const QString& numero, int n)
{
    // The number is right-aligned in 64 characters with zeros in front, then everything before its
    // last `n` places must be zero. With n = 11 the first 53 places are looked at: 123456789012
    // has its 1 at index 52 and gives true, while 00012345678901 has only zeros there and gives
    // false.
    constexpr int kBastante = 64;
    const QString todo = AjustarCampo(numero, kBastante, false, u'0', Excesso::Cortar);
    for (int i = 0; i < kBastante - n; ++i)
        if (todo[i] != u'0')
            return true;
    return false;
}

// The digit of agency and account together.
QString digitoConta(const TqxContaBancaria& conta)
{
    // Both parts are padded before they are joined, so the digit is computed over 17 places
    // whatever zeros the caller left out. The file header has it at 72, the lot header at 73 and
    // segment P at 37; all three must come from here to agree.
    return Modulo11Base9(cnab::N(conta.CodigoAgencia, 5) + cnab::N(conta.NumeroConta, 12));
}

// An empty answer means the command has no code in this layout; `movimentoDe` turns it into an
// error that names the slip. Two commands share 31, so the code alone does not tell them apart.
std::optional<QStringView> movimento(TTipoOcorrencia o)
{
    switch (o) {
    case toRemessaRegistrar: return u"01";
    case toRemessaBaixar: return u"02";
    case toRemessaConcederAbatimento: return u"04";
    case toRemessaCancelarAbatimento: return u"05";
    case toRemessaAlterarVencimento: return u"06";
    case toRemessaConcederDesconto: return u"07";
    case toRemessaCancelarDesconto: return u"08";
    case toRemessaProtestar: return u"09";
    case toRemessaCancelarInstrucaoProtesto: return u"10";
    case toRemessaDispensarJuros:
    case toRemessaAlterarNomeEnderecoSacado: return u"31";
    default: return std::nullopt;
    }
}

// Segments P and Q both take their code from here, which keeps the pair of a slip on the same
// command. `segmentoP` runs first, so a command without a code stops the file there.
QStringView movimentoDe(const TqxTitulo& t)
{
    const std::optional<QStringView> code = movimento(t.TipoOcorrencia);
    if (!code)
        erroTitulo("Ocorrência inválida em remessa - Nosso número: %s / Seu número: %s", t);
    return *code;
}

// A kind without a code of its own goes out as 99 and raises nothing, unlike a command that
// `movimento` does not know.
QStringView especie(TEspecieDocumento e)
{
    switch (e) {
    case edCheque: return u"01";
    case edDuplicataMercantil: return u"02";
    case edDuplicataMercantialIndicacao: return u"03";
    case edDuplicataServico: return u"04";
    case edDuplicataServicoIndicacao: return u"05";
    case edDuplicataRural: return u"06";
    case edLetraCambio: return u"07";
    case edNotaCreditoComercial: return u"08";
    case edNotaCreditoExportacao: return u"09";
    case edNotaCreditoIndustrial: return u"10";
    case edNotaCreditoRural: return u"11";
    case edNotaPromissoria: return u"12";
    case edNotaPromissoriaRural: return u"13";
    case edTriplicataMercantil: return u"14";
    case edTriplicataServico: return u"15";
    case edNotaSeguro: return u"16";
    case edRecibo: return u"17";
    case edFatura: return u"18";
    case edNotaDebito: return u"19";
    case edApoliceSeguro: return u"20";
    case edMensalidadeEscolar: return u"21";
    case edParcelaConsorcio: return u"22";
    default: return u"99";
    }
}

// Whole days between two date-times, by their milliseconds.
long long diasEntre(core::TDateTime a, core::TDateTime b)
{
    constexpr long long kDia = 86'400'000;
    // The difference is a fraction of days, so it is rounded to milliseconds before the division
    // drops the part-day. A difference held as 2.999999999 days becomes 259200000 ms and counts as
    // 3, where plain truncation would give 2; 2.5 days count as 2. The absolute value makes the
    // order of the two dates irrelevant.
    return std::llround(std::fabs(a - b) * kDia) / kDia;
}

// The day count of a protest or write-off after the due date: the flag, then the count in `largura`
// digits. A count that does not fit raises: its last digits would tell the bank another term.
void prazo(RecordWriter& w, int from, const TqxTitulo& t, core::TDateTime data, QStringView comPrazo,
           QStringView semPrazo, int largura, const char* mensagem)
{
    // A date on or before the due date means no term: the other flag and a zero count. For a due
    // date of the 10th and a protest date of the 15th, with `largura` 2, the flag `comPrazo` goes
    // to `from` and 05 to the two places after it.
    if (data > t.DataVencimento) {
        const long long dias = diasEntre(data, t.DataVencimento);
        // With `largura` 2 a count of 99 passes and 100 raises; with 3 the limit is 999. The check
        // has to stand before the write, so the error names the slip and the term concerned.
        if (QString::number(dias).size() > largura)
            erroTitulo(mensagem, t);
        w.L(from, from, comPrazo).N(from + 1, from + largura, dias);
    } else {
        w.L(from, from, semPrazo).zeros(from + 1, from + largura);
    }
}

// The beneficiary and the account come from the first slip and stand for the whole file. Positions
// count from 1 and include both ends. The file number keeps its last six digits, so 1234567 goes
// out as 234567. The test mark at 192-211 stays blank for any movement type but the test one.
QString headerArquivo(const TqxCobranca& c, const TqxTitulo& first)
{
    const TqxCedente& ced = first.Cedente();
    const TqxContaBancaria& conta = ced.ContaBancaria();
    return RecordWriter(240)
        .N(1, 3, QString::fromLatin1(kCodigo))
        .L(4, 7, u"0000")
        .L(8, 8, u"0")
        .brancos(9, 17)
        .L(18, 18, inscricaoCedente(ced.TipoInscricao))
        .N(19, 32, cnab::Digitos(ced.NumeroCPFCGC))
        .N(33, 48, ced.CodigoCedente)
        .brancos(49, 52)
        .N(53, 57, conta.CodigoAgencia)
        .N(58, 58, conta.DigitoAgencia)
        .N(59, 70, conta.NumeroConta)
        .N(71, 71, conta.DigitoConta)
        .L(72, 72, digitoConta(conta))
        .A(73, 102, ced.Nome)
        .A(103, 132, QStringLiteral("CAIXA ECONOMICA FEDERAL"))
        .brancos(133, 142)
        .L(143, 143, u"1")
        .N(144, 151, dataD8(c.DataArquivo))
        .T6(152, 157, c.DataArquivo)
        // File numbers wrap in the field.
        .N(158, 163, c.NumeroArquivo, Excesso::Cortar)
        .L(164, 166, u"030")
        .zeros(167, 171)
        .brancos(172, 191)
        .A(192, 211, c.TipoMovimento == tmRemessaTeste ? QStringLiteral("REMESSA-TESTE") : QString())
        .brancos(212, 240)
        .text();
}

// Repeats the beneficiary of the file header, but the tax number takes 15 places here instead of
// 14, which moves each field from the beneficiary code to the name one column to the right.
// Positions can't be copied from one header to the other. The file number and date at 184-199
// stand where `LerRetornoCNAB240` reads them in a return.
QString headerLote(const TqxCobranca& c, const TqxTitulo& first)
{
    const TqxCedente& ced = first.Cedente();
    const TqxContaBancaria& conta = ced.ContaBancaria();
    return RecordWriter(240)
        .N(1, 3, QString::fromLatin1(kCodigo))
        .N(4, 7, kLote)
        .L(8, 8, u"1")
        .L(9, 9, u"R")
        .L(10, 11, u"01")
        .L(12, 13, u"00")
        .L(14, 16, u"020")
        .brancos(17, 17)
        .L(18, 18, inscricaoCedente(ced.TipoInscricao))
        .N(19, 33, cnab::Digitos(ced.NumeroCPFCGC))
        .N(34, 49, ced.CodigoCedente)
        .brancos(50, 53)
        .N(54, 58, conta.CodigoAgencia)
        .N(59, 59, conta.DigitoAgencia)
        .N(60, 71, conta.NumeroConta)
        .N(72, 72, conta.DigitoConta)
        .L(73, 73, digitoConta(conta))
        .A(74, 103, ced.Nome)
        .brancos(104, 183)
        .N(184, 191, c.NumeroArquivo, Excesso::Cortar)
        .N(192, 199, dataD8(c.DataArquivo))
        .brancos(200, 240)
        .text();
}

// Writes the slip's first record: account, our-number, dates, amounts and terms. `i` counts slips
// from 0 and must be the same one given to `segmentoQ`, since both derive their record number from
// it.
QString segmentoP(const TqxTitulo& t, int i)
{
    const TqxContaBancaria& conta = t.Cedente().ContaBancaria();
    // Looked up before the record is begun, so a command without a code raises before any field is
    // filled.
    const QStringView codigoMovimento = movimentoDe(t);
    QStringView emissao;
    QStringView distribuicao;
    // The two codes go in pairs: who issues the slip, then who delivers it. Reissue by the bank
    // (4) is delivered as the bank's own issue is (1), and no reissue (5) as the client's (2). The
    // default case does not return, so both views are set once the switch is left.
    switch (t.EmissaoBoleto) {
    case ebBancoEmite:
        emissao = u"1";
        distribuicao = u"1";
        break;
    case ebClienteEmite:
        emissao = u"2";
        distribuicao = u"2";
        break;
    case ebBancoReemite:
        emissao = u"4";
        distribuicao = u"1";
        break;
    case ebBancoNaoReemite:
        emissao = u"5";
        distribuicao = u"2";
        break;
    default:
        erroTitulo("Identificação inválida de emissão de boleto em remessa - Nosso número: %s / Seu número: %s", t);
    }
    // These two flags steer the code, the date and the amount of their group together. An amount
    // of zero or less counts as none, so a negative value can't reach the record.
    const bool juros = t.ValorMoraJuros > Currency();
    const bool desconto = t.ValorDesconto > Currency();

    RecordWriter w(240);
    // The headers are outside this count: slip 0 gets records 1 and 2, slip 1 gets 3 and 4, slip 2
    // gets 5 and 6, the odd number being segment P.
    w.N(1, 3, QString::fromLatin1(kCodigo))
        .N(4, 7, kLote)
        .L(8, 8, u"3")
        .N(9, 13, 2 * i + 1)
        .L(14, 14, u"P")
        .brancos(15, 15)
        .L(16, 17, codigoMovimento)
        .N(18, 22, conta.CodigoAgencia)
        .N(23, 23, conta.DigitoAgencia)
        .N(24, 35, conta.NumeroConta)
        .N(36, 36, conta.DigitoConta)
        .L(37, 37, digitoConta(conta));
    // The barcode carries the our-number in 17 digits: one longer than the 11 at 47-57 goes in
    // whole, ending where they end (41-57, zeros before), as the bank's current layout places it.
    if (maisDigitosQue(t.NossoNumero, 11))
        w.zeros(38, 40).N(41, 57, t.NossoNumero);
    else
        w.brancos(38, 46).N(47, 57, t.NossoNumero);
    // Both branches above fill 38-57 completely, either as 3 zeros and 17 digits or as 9 blanks
    // and 11 digits, so the fields go on at 58 in both cases.
    w.L(58, 60, u"111")
        .L(61, 61, emissao)
        .L(62, 62, distribuicao)
        .N(63, 73, t.SeuNumero)
        .brancos(74, 77)
        .N(78, 85, dataD8(t.DataVencimento))
        .V15(86, 100, t.ValorDocumento)
        .zeros(101, 105)
        .brancos(106, 106)
        .L(107, 108, especie(t.EspecieDocumento))
        .L(109, 109, t.AceiteDocumento == adSim ? u"A" : u"N")
        .N(110, 117, dataD8(t.DataDocumento))
        .L(118, 118, juros ? u"1" : u"4");
    // Interest without a date keeps its code 1 and sends zeros as the date. Without the null
    // check, the platform's day 0 would be written as a real date.
    if (juros && !t.DataMoraJuros.isNull())
        w.D8(119, 126, t.DataMoraJuros);
    else
        w.zeros(119, 126);
    // The amount is replaced by zero when its flag is off, which keeps it in step with the code: 4
    // for no interest at 118, 0 for no discount at 142.
    w.V15(127, 141, juros ? t.ValorMoraJuros : Currency()).L(142, 142, desconto ? u"1" : u"0");
    if (desconto && !t.DataDesconto.isNull())
        w.D8(143, 150, t.DataDesconto);
    else
        w.zeros(143, 150);
    w.V15(151, 165, desconto ? t.ValorDesconto : Currency())
        .V15(166, 180, t.ValorIOF)
        .V15(181, 195, t.ValorAbatimento)
        .A(196, 220, t.SeuNumero);
    // Each call fills the flag and its count: protest takes 221 and 222-223, write-off takes 224
    // and 225-227. No term is 3 for the first and 2 for the second, so the flags are not
    // interchangeable.
    prazo(w, 221, t, t.DataProtesto, u"1", u"3", 2,
          "Prazo de protesto inválido em remessa - Nosso número: %s / Seu número: %s");
    prazo(w, 224, t, t.DataBaixa, u"1", u"2", 3,
          "Prazo de baixa inválido em remessa - Nosso número: %s / Seu número: %s");
    return w.L(228, 229, u"09").brancos(230, 240).text();
}

// Writes the payer's record, which must directly follow the slip's segment P: its number 2 * i + 2
// is the next one. The command has already passed `movimentoDe` in `segmentoP`, so it raises
// nothing new here.
QString segmentoQ(const TqxTitulo& t, int i)
{
    const TqxPessoa& sac = t.Sacado();
    const TqxEndereco& e = sac.Endereco();
    return RecordWriter(240)
        .N(1, 3, QString::fromLatin1(kCodigo))
        .N(4, 7, kLote)
        .L(8, 8, u"3")
        .N(9, 13, 2 * i + 2)
        .L(14, 14, u"Q")
        .brancos(15, 15)
        .L(16, 17, movimentoDe(t))
        .L(18, 18, inscricaoSacado(sac.TipoInscricao))
        .N(19, 33, cnab::Digitos(sac.NumeroCPFCGC))
        .A(34, 73, sac.Nome)
        .A(74, 113, endereco(e))
        .A(114, 128, e.Bairro)
        .AZ(129, 136, cnab::Digitos(e.CEP))
        .A(137, 151, e.Cidade)
        .NB(152, 153, e.Estado.toString())
        .L(154, 154, u"0")
        .zeros(155, 169)
        .brancos(170, 240)
        .text();
}

void checarBanco(const TqxTitulo& t)
{
    // The first slip is checked before the headers take its account, then each slip again in the
    // loop. The code is brought to three digits first, so it is compared in the form the file
    // carries.
    if (cnab::N(t.Cedente().ContaBancaria().Banco().Codigo(), 3) != QLatin1String(kCodigo))
        throw core::Error(FormatarMensagem("O título (Nosso Número: %s) não pertence ao banco %s (%s)",
                                           {t.NossoNumero, QString::fromLatin1(kCodigo), QString::fromUtf8(kNome)})
                              .toStdString());
}

// Movement codes of segment T.
TTipoOcorrencia ocorrencia(long long code)
{
    // Several codes fall together: 3 and 30 are both a refusal, 6 and 17 both a settlement. A code
    // not listed still yields a slip, as another occurrence, and does not stop the reading.
    switch (code) {
    case 2: return toRetornoRegistroConfirmado;
    case 3:
    case 30: return toRetornoRegistroRecusado;
    case 6:
    case 17: return toRetornoLiquidado;
    case 9: return toRetornoBaixado;
    case 12: return toRetornoRecebimentoInstrucaoConcederAbatimento;
    case 13: return toRetornoRecebimentoInstrucaoCancelarAbatimento;
    case 14: return toRetornoRecebimentoInstrucaoAlterarVencimento;
    case 19: return toRetornoRecebimentoInstrucaoProtestar;
    case 20: return toRetornoRecebimentoInstrucaoSustarProtesto;
    case 23: return toRetornoEncaminhadoACartorio;
    case 24: return toRetornoRetiradoDeCartorio;
    case 25: return toRetornoProtestado;
    case 26: return toRetornoComandoRecusado;
    case 27: return toRetornoRecebimentoInstrucaoAlterarDados;
    case 28: return toRetornoDebitoTarifas;
    case 36: return toRetornoRecebimentoInstrucaoConcederDesconto;
    case 37: return toRetornoRecebimentoInstrucaoCancelarDesconto;
    case 43: return toRetornoProtestoOuSustacaoEstornado;
    case 44: return toRetornoBaixaOuLiquidacaoEstornada;
    case 45: return toRetornoDadosAlterados;
    default: return toRetornoOutrasOcorrencias;
    }
}

// What the file header gives every slip.
struct Beneficiario {
    // `lerHeader` fills these members by position, not by name. Most are texts, so a changed order
    // here would compile and put values in the wrong members.
    TTipoInscricao tipoInscricao;
    QString numeroCPFCGC, codigoCedente, codigoAgencia, digitoAgencia, numeroConta, digitoConta, nome, banco;
};

Beneficiario lerHeader(const RecordReader& r)
{
    // Reads the columns where `headerArquivo` writes the same data. Tax number, codes and account
    // stay text, which keeps their leading zeros; the order must be that of the members of
    // `Beneficiario`.
    return {inscricaoLida(r.Texto(18, 18)),
            r.Texto(19, 32),
            r.Texto(33, 48),
            r.Texto(53, 57),
            r.Texto(58, 58),
            r.Texto(59, 70),
            r.Texto(71, 71),
            r.Aparado(73, 102),
            r.Texto(1, 3)};
}

// The letter stands at position 14, index 13. The length is tested first because indexing a
// shorter line would read past its end.
bool segmento(const QString& line, QChar kind) { return line.size() >= 14 && line[13] == kind; }

// Segments T and U are detail records, of type 3: any other type is not the record its letter says.
void exigirDetalhe(const RecordReader& r)
{
    // Runs after `segmento` has matched the letter, so a record with a T or U but another type is
    // refused instead of being skipped as foreign.
    if (r.Texto(8, 8) != u"3")
        r.invalido(8, 8);
}

// Starts a slip with its identity, due date, face value, payer and the reason codes as raw text.
// The beneficiary isn't read from this record: it is copied from the file header into each slip.
void lerSegmentoT(const RecordReader& r, const Beneficiario& b, TqxTitulo& t)
{
    exigirDetalhe(r);
    t.TipoOcorrencia = ocorrencia(r.Inteiro(16, 17));
    t.NossoNumero = r.Numero(47, 56);
    t.SeuNumero = r.Texto(59, 69);
    t.DataVencimento = r.DataD8(74, 81);
    t.ValorDocumento = r.Valor(82, 96);
    TqxCedente& ced = t.Cedente();
    TqxContaBancaria& conta = ced.ContaBancaria();
    ced.TipoInscricao = b.tipoInscricao;
    ced.NumeroCPFCGC = b.numeroCPFCGC;
    ced.CodigoCedente = b.codigoCedente;
    ced.Nome = b.nome;
    conta.Banco().setCodigo(b.banco);
    conta.CodigoAgencia = b.codigoAgencia;
    conta.DigitoAgencia = b.digitoAgencia;
    conta.NumeroConta = b.numeroConta;
    conta.DigitoConta = b.digitoConta;
    TqxPessoa& sac = t.Sacado();
    sac.TipoInscricao = inscricaoLida(r.Texto(133, 133));
    sac.NumeroCPFCGC = r.Texto(134, 148);
    sac.Nome = r.Aparado(149, 188);
    t.ValorDespesaCobranca = r.Valor(199, 213);
    t.MotivoRejeicaoComando = r.Texto(214, 223);
}

// Completes the slip that `lerSegmentoT` began. It sets other fields than T does, so the face
// value and the occurrence from T stay as they were.
void lerSegmentoU(const RecordReader& r, TqxTitulo& t)
{
    exigirDetalhe(r);
    t.ValorMoraJuros = r.Valor(18, 32);
    t.ValorDesconto = r.Valor(33, 47);
    t.ValorAbatimento = r.Valor(48, 62);
    t.ValorIOF = r.Valor(63, 77);
    t.ValorOutrasDespesas = r.Valor(108, 122);
    t.ValorOutrosCreditos = r.Valor(123, 137);
    t.DataCredito = r.DataD8(146, 153);
}

} // namespace

bool GerarRemessaCNAB240(TqxCobranca& ACobranca, QStringList& ARemessa)
{
    // Emptied before any check, so a refused call leaves no lines of an earlier remittance. An
    // error in the loop leaves the lines added so far: the list is a file only once the function
    // has returned.
    ARemessa.clear();
    const TqxTituloList& titulos = ACobranca.Titulos();
    if (titulos.Count() < 1)
        throw core::Error("Não há títulos para gerar remessa");
    const TqxTitulo& first = titulos.Items(0);
    checarBanco(first);
    ARemessa << headerArquivo(ACobranca, first) << headerLote(ACobranca, first);
    for (int i = 0; i < titulos.Count(); ++i) {
        const TqxTitulo& t = titulos.Items(i);
        checarBanco(t);
        ARemessa << segmentoP(t, i);
        ARemessa << segmentoQ(t, i);
    }
    // The lot counts its header, its segments and its own trailer; the file adds its header and
    // trailer. Three slips give 2 * 3 + 2 = 8 records in the lot and 2 * 3 + 4 = 10 in the file.
    const int n = titulos.Count();
    ARemessa << RecordWriter(240)
                    .N(1, 3, QString::fromLatin1(kCodigo))
                    .N(4, 7, kLote)
                    .L(8, 8, u"5")
                    .brancos(9, 17)
                    .N(18, 23, 2 * n + 2)
                    .zeros(24, 46)
                    .brancos(47, 69)
                    .zeros(70, 92)
                    .brancos(93, 240)
                    .text();
    ARemessa << RecordWriter(240)
                    .N(1, 3, QString::fromLatin1(kCodigo))
                    .L(4, 7, u"9999")
                    .L(8, 8, u"9")
                    .brancos(9, 17)
                    .N(18, 23, 1)
                    .N(24, 29, 2 * n + 4)
                    .brancos(30, 240)
                    .text();
    return true;
}

bool LerRetornoCNAB240(TqxCobranca& ACobranca, const QStringList& ARetorno)
{
    // Must come first: it empties `Titulos` and makes sure the first line has 240 characters,
    // which the fixed indexes below rely on.
    const QString& primeira = abrirRetorno(ACobranca, ARetorno, 240, laCNAB240);
    // Position 143 tells the direction: `headerArquivo` writes 1 there for a remittance, and a
    // return has 2. This stops a remittance from being read back as a return.
    if (primeira[142] != u'2')
        erroNaoRetorno(ACobranca, "CNAB240");
    if (QStringView(primeira).left(3) != QLatin1String(kCodigo))
        erroOutroBanco();
    if (primeira[7] != u'0')
        throw core::Error(
            "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240");
    // A record cut short, a trailer too, would lose what it held without a word.
    cnab::exigirRegistrosInteiros(ARetorno, 240, ACobranca.NomeArquivo);
    // The lots and the file end in their trailers: a return cut between two segments, or after a
    // pair, would otherwise lose slips or halves of them.
    const int trailer = static_cast<int>(cnab::exigirTrailers240(ARetorno, ACobranca.NomeArquivo));
    const Beneficiario beneficiario = lerHeader(RecordReader(primeira, 1, ACobranca.NomeArquivo));

    // Positions 9-11 hold the operation and service, R01 in the lot header this code writes and
    // T01 in a return. The size is tested first because the second line is indexed right after.
    if (ARetorno.size() < 2 || QStringView(ARetorno[1]).mid(8, 3) != u"T01")
        throw core::Error("Este não é um lote de retorno de cobrança");
    const RecordReader lote(ARetorno[1], 2, ACobranca.NomeArquivo);
    // Date and number are taken from the lot header, not from the file header. Eight digits reach
    // at most 99999999, which fits the 32-bit number.
    ACobranca.DataArquivo = lote.DataD8(192, 199);
    ACobranca.NumeroArquivo = static_cast<qint32>(lote.Inteiro(184, 191));

    // Starts after the two headers, and every pass moves on by at least one record. For T, U, T
    // and another record, the first pass takes two and adds a slip, the second adds a slip without
    // the amounts of a U, and the third steps over the last record.
    for (int pos = 2; pos < trailer;) {
        // Each slip starts afresh with its T: a T without its U carries nothing of another slip.
        TqxTitulo working;
        bool leuT = false;
        if (segmento(ARetorno[pos], u'T')) {
            lerSegmentoT(RecordReader(ARetorno[pos], pos + 1, ACobranca.NomeArquivo), beneficiario, working);
            leuT = true;
            ++pos;
        }
        // The bound is tested again because the T may have been the last record before the
        // trailer. Readers get `pos + 1`, since records are numbered from 1.
        if (pos < trailer && segmento(ARetorno[pos], u'U')) {
            const RecordReader r(ARetorno[pos], pos + 1, ACobranca.NomeArquivo);
            // A U belongs to the T before it; alone it would complete another slip.
            if (!leuT)
                r.invalido(14, 14);
            lerSegmentoU(r, working);
            ++pos;
        }
        // A slip is added once its optional U has been read. The other branch is reached by a
        // record that is neither T nor U, such as a lot trailer, and must step forward or the loop
        // would not end.
        if (leuT)
            ACobranca.Titulos().Add(working);
        else
            ++pos;
    }
    return true;
}

} // namespace bankslips::banks::banco104
