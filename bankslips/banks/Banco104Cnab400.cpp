// Bank 104's CNAB400 remittance and return.
#include "bankslips/banks/Banco104Cnab_p.h"

#include "bankslips/core/BankRegistry.h"
#include "bankslips/files/CnabRecord.h"
#include "platform/core/Errors.h"

namespace bankslips::banks::banco104 {

namespace {

using cnab::RecordReader;
using cnab::RecordWriter;

// One table serves both beneficiary and payer here, with 03 for any other type; the CNAB240 layout
// uses one digit and two different codes for the rest.
QStringView inscricao(TTipoInscricao t)
{
    switch (t) {
    case tiPessoaFisica: return u"01";
    case tiPessoaJuridica: return u"02";
    default: return u"03";
    }
}

// The comparison is of text with its leading zero, so a field holding 1 and a blank is not taken
// for 01 and gives `tiOutro`.
TTipoInscricao inscricaoLida(QStringView code)
{
    if (code == u"01")
        return tiPessoaFisica;
    if (code == u"02")
        return tiPessoaJuridica;
    return tiOutro;
}

// The instruction lines as one text, each line break two blanks.
QString instrucoes(const QStringList& lines) { return lines.join(QStringLiteral("  ")); }

// Record 1 of the file, filled from the first slip's beneficiary and account. The return is read
// at the same columns for the name (47-76), bank (77-79), date (95-100) and file number (390-394).
// File number 123456 goes out as 23456.
QString header(const TqxCobranca& c, const TqxTitulo& first)
{
    const TqxContaBancaria& conta = first.Cedente().ContaBancaria();
    return RecordWriter(400)
        .L(1, 11, u"01REMESSA01")
        .A(12, 26, QStringLiteral("COBRANCA"))
        .N(27, 30, conta.CodigoAgencia)
        .N(31, 41, conta.NumeroConta)
        .A(42, 42, conta.DigitoConta)
        .brancos(43, 46)
        .A(47, 76, first.Cedente().Nome)
        .N(77, 79, conta.Banco().Codigo())
        .A(80, 94, QStringLiteral("C ECON FEDERAL"))
        .N(95, 100, dataD6(c.DataArquivo))
        .brancos(101, 389)
        // The bank counts files in five digits: the number wraps.
        .N(390, 394, c.NumeroArquivo, Excesso::Cortar)
        .L(395, 400, u"000001")
        .text();
}

QString detalhe(const TqxTitulo& t, int i)
{
    const TqxCedente& ced = t.Cedente();
    const TqxContaBancaria& conta = ced.ContaBancaria();
    const TqxPessoa& sac = t.Sacado();
    // Slips count from 0 and the header is record 1, so slip 0 is record 2. The slip's own number
    // goes out twice, in 25 places at 38-62 and in 10 at 111-120. The our-number is followed by a
    // digit computed by the slip itself.
    return RecordWriter(400)
        .L(1, 1, u"1")
        .L(2, 3, inscricao(ced.TipoInscricao))
        .N(4, 17, cnab::Digitos(ced.NumeroCPFCGC))
        .N(18, 21, conta.CodigoAgencia)
        .N(22, 32, conta.NumeroConta)
        .A(33, 33, conta.DigitoConta)
        .brancos(34, 35)
        .L(36, 37, u"00")
        .A(38, 62, t.SeuNumero)
        .N(63, 72, t.NossoNumero)
        .N(73, 73, t.CalcularDigitoNossoNumero())
        .brancos(74, 76)
        .A(77, 106, instrucoes(t.Instrucoes))
        .N(107, 108, t.Carteira)
        .L(109, 110, u"01")
        .A(111, 120, t.SeuNumero)
        .N(121, 126, dataD6(t.DataVencimento))
        .V13(127, 139, t.ValorDocumento)
        .N(140, 142, conta.Banco().Codigo())
        .zeros(143, 147)
        .L(148, 149, u"09")
        .L(150, 150, u"N")
        .N(151, 156, dataD6(t.DataDocumento))
        .brancos(157, 160)
        .zeros(161, 218) // interest, discount date, discount, IOF, rebate
        .L(219, 220, inscricao(sac.TipoInscricao))
        .N(221, 234, cnab::Digitos(sac.NumeroCPFCGC))
        .A(235, 274, sac.Nome)
        .A(275, 314, endereco(sac.Endereco()))
        .A(315, 326, sac.Endereco().Bairro)
        .AZ(327, 334, cnab::Digitos(sac.Endereco().CEP))
        .A(335, 349, sac.Endereco().Cidade)
        .NB(350, 351, sac.Endereco().Estado.toString())
        .zeros(352, 367)
        .brancos(368, 389)
        .L(390, 393, u"0000")
        .L(394, 394, u"1")
        .N(395, 400, i + 2)
        .text();
}

// Occurrence codes of the return at 80-82.
TTipoOcorrencia ocorrencia(long long code)
{
    // Many codes share an answer: 2, 23 and 24 are write-offs, 21 and 22 settlements, 6 to 12 and
    // 30 changed data. These numbers are not those of the CNAB240 return, where 6 is a settlement,
    // so the two tables must stay apart.
    switch (code) {
    case 1: return toRetornoRegistroConfirmado;
    case 2:
    case 23:
    case 24: return toRetornoBaixado;
    case 3: return toRetornoAbatimentoConcedido;
    case 4: return toRetornoAbatimentoCancelado;
    case 5: return toRetornoVencimentoAlterado;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 30: return toRetornoDadosAlterados;
    case 20: return toRetornoTituloEmSer;
    case 21:
    case 22: return toRetornoLiquidado;
    case 25: return toRetornoProtestado;
    case 26: return toRetornoEncaminhadoACartorio;
    case 27: return toRetornoProtestoSustado;
    case 28:
    case 29: return toRetornoProtestoOuSustacaoEstornado;
    case 31:
    case 32: return toRetornoDebitoTarifas;
    case 33: return toRetornoBaixaOuLiquidacaoEstornada;
    case 99: return toRetornoRegistroRecusado;
    default: return toRetornoOutrasOcorrencias;
    }
}

// Fills a slip from one detail. The beneficiary's name and the bank are handed in from the header,
// while tax number and account are read from the detail itself. The caller passes the same slip
// each time, so each field must be assigned on every call.
void lerDetalhe(const RecordReader& r, const QString& nomeCedente, const QString& banco, TqxTitulo& t)
{
    TqxCedente& ced = t.Cedente();
    TqxContaBancaria& conta = ced.ContaBancaria();
    ced.TipoInscricao = inscricaoLida(r.Texto(2, 3));
    ced.NumeroCPFCGC = r.Texto(4, 17);
    conta.Banco().setCodigo(banco);
    ced.Nome = nomeCedente;
    t.SeuNumero = r.Texto(38, 62);
    t.ValorDocumento = r.Valor(153, 165);
    t.ValorIOF = r.Valor(215, 227);
    t.ValorAbatimento = r.Valor(228, 240);
    t.ValorDesconto = r.Valor(241, 253);
    t.ValorMoraJuros = r.Valor(267, 279);
    t.ValorOutrosCreditos = r.Valor(280, 292);
    t.NossoNumero = r.Numero(63, 72);
    conta.CodigoAgencia = r.Texto(18, 21);
    conta.NumeroConta = r.Texto(22, 32);
    conta.DigitoConta = r.Texto(33, 33);
    t.TipoOcorrencia = ocorrencia(r.Inteiro(80, 82));
    // Keeps the raw text of the columns the occurrence was just read from. It still tells apart
    // codes that `ocorrencia` merges, such as 021 and 022, both settlements.
    t.MotivoRejeicaoComando = r.Texto(80, 82);
    t.Carteira = r.Texto(107, 108);
    t.ValorDespesaCobranca = r.Valor(176, 188);
    t.DataCredito = r.DataD6(294, 299);
    t.Sacado().Nome = r.Texto(325, 354);
}

} // namespace

bool GerarRemessaCNAB400(TqxCobranca& ACobranca, QStringList& ARemessa)
{
    ARemessa.clear();
    const TqxTituloList& titulos = ACobranca.Titulos();
    if (titulos.Count() == 0)
        throw core::Error("Não há títulos para gerar remessa");
    // The header is added before the loop, so the list holds record 1 when the details begin at 2.
    ARemessa << header(ACobranca, titulos.Items(0));
    for (int i = 0; i < titulos.Count(); ++i) {
        const TqxTitulo& t = titulos.Items(i);
        if (cnab::N(t.Cedente().ContaBancaria().Banco().Codigo(), 3) != QLatin1String(kCodigo))
            throw core::Error(FormatarMensagem("Titulo não pertence ao banco %s - %s",
                                               {QString::fromLatin1(kCodigo), QString::fromUtf8(kNome)})
                                  .toStdString());
        // The layout sends every slip as a registration: any other command would register the
        // slip once more instead of doing what was asked.
        if (t.TipoOcorrencia != toRemessaRegistrar)
            erroTitulo("Ocorrência inválida em remessa - Nosso número: %s / Seu número: %s", t);
        ARemessa << detalhe(t, i);
    }
    // The trailer's number is also the total of records: three slips take 2, 3 and 4 after the
    // header, and the trailer is 3 + 2 = 5.
    ARemessa << RecordWriter(400).L(1, 1, u"9").brancos(2, 394).N(395, 400, titulos.Count() + 2).text();
    return true;
}

bool LerRetornoCNAB400(TqxCobranca& ACobranca, const QStringList& ARetorno)
{
    // Empties `Titulos` and requires a first line of 400 characters, so the columns tested below
    // exist.
    const QString& primeira = abrirRetorno(ACobranca, ARetorno, 400, laCNAB400);
    // The text covers positions 1-19. A remittance written by `header` begins with 01REMESSA01 and
    // is turned away here, before its bank is looked at.
    if (!primeira.startsWith(u"02RETORNO01COBRANCA"))
        erroNaoRetorno(ACobranca, "CNAB400");
    if (QStringView(primeira).mid(76, 3) != QLatin1String(kCodigo))
        erroOutroBanco();
    // A record cut short or of no type, the trailer too, would lose what it held without a word.
    const int trailer = static_cast<int>(cnab::exigirRetorno400(ARetorno, ACobranca.NomeArquivo));

    // The header is read once the whole file has passed the record checks, so a file refused by
    // them leaves the date and number in `ACobranca` unchanged.
    const RecordReader header(primeira, 1, ACobranca.NomeArquivo);
    const QString nomeCedente = header.Aparado(47, 76);
    const QString banco = header.Texto(77, 79);
    ACobranca.DataArquivo = header.DataD6(95, 100);
    ACobranca.NumeroArquivo = static_cast<qint32>(header.Inteiro(390, 394));

    // One slip is refilled for all the details. This works because `lerDetalhe` assigns its fields
    // without conditions; a field read only in some records would keep the value of the detail
    // before it.
    TqxTitulo working;
    for (int i = 1; i < trailer; ++i) {
        // Records of other types may stand between the details and are passed over. Unlike in the
        // CNAB240 return, one record makes a whole slip, so there is no pair to keep together.
        if (!ARetorno[i].startsWith(u'1'))
            continue;
        lerDetalhe(RecordReader(ARetorno[i], i + 1, ACobranca.NomeArquivo), nomeCedente, banco, working);
        ACobranca.Titulos().Add(working);
    }
    return true;
}

} // namespace bankslips::banks::banco104
