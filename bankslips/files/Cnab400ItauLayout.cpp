// CNAB400 remittance and return of Itaú's layout (banks 341 and 653), on the shared record routines.
#include "bankslips/files/Cnab400ItauLayout.h"

#include <utility>

#include "bankslips/core/BankRegistry.h"
#include "bankslips/files/CnabRecord.h"
#include "platform/core/Errors.h"

namespace bankslips {

namespace {

// Record length in characters. The writer and reader calls below count positions from 1 and
// include both ends: 1 to 11 holds the 11 characters of "01REMESSA01".
constexpr int kLargura = 400;

// Being noreturn, it can close the default branch of codigoOcorrencia, which has no value to
// return.
[[noreturn]] void raise(const QString& message) { throw core::Error(message.toStdString()); }

QString inscricao(TTipoInscricao tipo)
{
    switch (tipo) {
    case tiPessoaFisica: return QStringLiteral("01");
    case tiPessoaJuridica: return QStringLiteral("02");
    default: return QStringLiteral("03");
    }
}

// Accepts only the instructions listed here. A slip filled by LerRetorno carries a toRetorno type,
// so it needs a new TipoOcorrencia before it can be sent, or this throws.
QString codigoOcorrencia(const TqxTitulo& t)
{
    switch (t.TipoOcorrencia) {
    case toRemessaRegistrar: return QStringLiteral("01");
    case toRemessaBaixar: return QStringLiteral("02");
    case toRemessaConcederAbatimento: return QStringLiteral("04");
    case toRemessaCancelarAbatimento: return QStringLiteral("05");
    case toRemessaAlterarVencimento: return QStringLiteral("06");
    case toRemessaAlterarNumeroControle: return QStringLiteral("08");
    case toRemessaProtestar: return QStringLiteral("09");
    case toRemessaCancelarInstrucaoProtesto: return QStringLiteral("18");
    case toRemessaDispensarJuros: return QStringLiteral("47");
    default:
        raise(FormatarMensagem("Ocorrência inválida em remessa - Nosso número: %s / Seu número: %s",
                               {t.NossoNumero, t.SeuNumero}));
    }
}

// Several kinds share a code, so the kind does not always survive a round trip:
// edDuplicataMercantialIndicacao goes out as "01", which especieRetorno reads as
// edDuplicataMercantil.
QString codigoEspecie(TEspecieDocumento especie)
{
    switch (especie) {
    case edDuplicataMercantil:
    case edDuplicataMercantialIndicacao: return QStringLiteral("01");
    case edNotaPromissoria:
    case edNotaPromissoriaRural: return QStringLiteral("02");
    case edNotaSeguro: return QStringLiteral("03");
    case edMensalidadeEscolar: return QStringLiteral("04");
    case edRecibo: return QStringLiteral("05");
    case edContrato: return QStringLiteral("06");
    case edCosseguros: return QStringLiteral("07");
    case edDuplicataServico:
    case edDuplicataServicoIndicacao: return QStringLiteral("08");
    case edLetraCambio: return QStringLiteral("09");
    case edNotaDebito: return QStringLiteral("13");
    default: return QStringLiteral("99");
    }
}

TTipoOcorrencia ocorrenciaRetorno(long long codigo)
{
    switch (codigo) {
    case 2: return toRetornoRegistroConfirmado;
    case 3: return toRetornoRegistroRecusado;
    case 6:
    case 8: return toRetornoLiquidado;
    case 9: return toRetornoBaixado;
    case 11: return toRetornoTituloEmSer;
    case 12: return toRetornoAbatimentoConcedido;
    case 13: return toRetornoAbatimentoCancelado;
    case 14: return toRetornoVencimentoAlterado;
    case 16:
    case 17: return toRetornoComandoRecusado;
    case 19: return toRetornoRecebimentoInstrucaoProtestar;
    case 20: return toRetornoRecebimentoInstrucaoSustarProtesto;
    case 23: return toRetornoEncaminhadoACartorio;
    case 32: return toRetornoProtestado;
    case 34:
    case 45: return toRetornoDespesasProtesto;
    case 35:
    case 46: return toRetornoDespesasSustacaoProtesto;
    default: break;
    }
    // Ranges tested after the switch, so the codes between them that have their own case (32, 34,
    // 35, 45, 46) are already gone. Codes such as 31, 47 or 50 match neither and end as
    // toRetornoOutrasOcorrencias.
    if ((codigo >= 26 && codigo <= 30) || codigo == 33 || (codigo >= 36 && codigo <= 44) || codigo == 48
        || (codigo >= 51 && codigo <= 56))
        return toRetornoDebitoTarifas;
    return toRetornoOutrasOcorrencias;
}

TEspecieDocumento especieRetorno(const cnab::RecordReader& r, int from, int to)
{
    // A blank field is settled first, so the numeric read below only sees a field with something
    // in it.
    if (r.Aparado(from, to).isEmpty())
        return edOutros;
    switch (r.Inteiro(from, to)) {
    case 1: return edDuplicataMercantil;
    case 2: return edNotaPromissoria;
    case 3: return edNotaSeguro;
    case 4: return edMensalidadeEscolar;
    case 5: return edRecibo;
    case 6: return edContrato;
    case 7: return edCosseguros;
    case 8: return edDuplicataServico;
    case 9: return edLetraCambio;
    case 13: return edNotaDebito;
    default: return edOutros;
    }
}

// Compares the text itself, so a blank or non-numeric code gives tiOutro and does not stop the
// reading.
TTipoInscricao inscricaoRetorno(QStringView codigo)
{
    if (codigo == u"01")
        return tiPessoaFisica;
    if (codigo == u"02")
        return tiPessoaJuridica;
    return tiOutro;
}

// A date never set goes out as six zeros, as the bank writes "no date": "301299" would reach the
// bank, and our own reader, as 30/12/1999.
cnab::RecordWriter& data(cnab::RecordWriter& w, int from, int to, core::TDateTime date)
{
    return date.isNull() ? w.zeros(from, to) : w.D6(from, to, date);
}

QString cabecalho(const TqxCobranca& c)
{
    // The header takes the beneficiary and account from the first slip. An empty collection
    // therefore ends here, with the index error that Items throws.
    const TqxTitulo& t = c.Titulos().Items(0);
    const TqxContaBancaria& conta = t.Cedente().ContaBancaria();
    cnab::RecordWriter w(kLargura);
    w.L(1, 11, u"01REMESSA01")
        .A(12, 26, QStringLiteral("COBRANCA"))
        .N(27, 30, conta.CodigoAgencia)
        .L(31, 32, u"00")
        .N(33, 37, conta.NumeroConta)
        .A(38, 38, conta.DigitoConta)
        .brancos(39, 46)
        .A(47, 76, t.Cedente().Nome)
        .N(77, 79, conta.Banco().Codigo())
        .A(80, 94, conta.Banco().Nome());
    // A date goes through data(), which takes the writer and hands it back. The chain breaks
    // before each date and goes on from the returned reference.
    data(w, 95, 100, c.DataArquivo).brancos(101, 394).L(395, 400, u"000001");
    return w.text();
}

// The sequence number comes from the caller, because it counts the header too. Agency and account
// are taken from this slip, not from the header's.
QString detalhe(const TqxTitulo& t, int sequencia)
{
    const TqxCedente& ced = t.Cedente();
    const TqxContaBancaria& conta = ced.ContaBancaria();
    const TqxPessoa& sac = t.Sacado();
    const TqxEndereco& end = sac.Endereco();
    cnab::RecordWriter w(kLargura);
    w.L(1, 1, u"1")
        .N(2, 3, inscricao(ced.TipoInscricao))
        .N(4, 17, cnab::Digitos(ced.NumeroCPFCGC))
        .N(18, 21, conta.CodigoAgencia)
        .L(22, 23, u"00")
        .N(24, 28, conta.NumeroConta)
        .A(29, 29, conta.DigitoConta)
        .brancos(30, 37)
        .A(38, 62, t.SeuNumero)
        .N(63, 70, t.NossoNumero)
        .zeros(71, 83)
        .N(84, 86, t.Carteira)
        .brancos(87, 107)
        .L(108, 108, u"I")
        .L(109, 110, codigoOcorrencia(t))
        .A(111, 120, t.NumeroDocumento);
    // With no due date, positions 121 to 126 go out as "000000".
    data(w, 121, 126, t.DataVencimento)
        .V13(127, 139, t.ValorDocumento)
        .N(140, 142, conta.Banco().Codigo())
        .zeros(143, 147)
        .L(148, 149, codigoEspecie(t.EspecieDocumento))
        .L(150, 150, t.AceiteDocumento == adSim ? u"A" : u"N");
    data(w, 151, 156, t.DataDocumento).brancos(157, 160).V13(161, 173, t.ValorMoraJuros);
    data(w, 174, 179, t.DataDesconto)
        .V13(180, 192, t.ValorDesconto)
        .V13(193, 205, t.ValorIOF)
        .V13(206, 218, t.ValorAbatimento)
        .N(219, 220, inscricao(sac.TipoInscricao))
        .N(221, 234, cnab::Digitos(sac.NumeroCPFCGC))
        .A(235, 264, sac.Nome)
        .brancos(265, 274)
        .A(275, 314, end.Rua + u" " + end.Numero + u" " + end.Complemento)
        .A(315, 326, end.Bairro)
        .AZ(327, 334, cnab::Digitos(end.CEP))
        .A(335, 349, end.Cidade)
        .NB(350, 351, end.Estado)
        .brancos(352, 394)
        .N(395, 400, sequencia);
    return w.text();
}

QString trailer(int sequencia)
{
    return cnab::RecordWriter(kLargura).L(1, 1, u"9").brancos(2, 394).N(395, 400, sequencia).text();
}

} // namespace

// The code must be three characters, as in "341": GerarRemessa and LerRetorno compare it as text
// with three-character values, so another form would match no slip and no file.
Cnab400ItauLayout::Cnab400ItauLayout(QString codigo, QString nome)
    : m_codigo(std::move(codigo)), m_nome(std::move(nome))
{
}

// Failures come as exceptions, not as false. One thrown midway leaves the header and the earlier
// details in ARemessa, so the caller must not use the list then.
bool Cnab400ItauLayout::GerarRemessa(const TqxCobranca& ACobranca, QStringList& ARemessa) const
{
    ARemessa.clear();
    ARemessa << cabecalho(ACobranca);
    const TqxTituloList& titulos = ACobranca.Titulos();
    for (int i = 0; i < titulos.Count(); ++i) {
        const TqxTitulo& t = titulos.Items(i);
        // Checked slip by slip, because the header only shows the bank of the first one.
        if (cnab::N(t.Cedente().ContaBancaria().Banco().Codigo(), 3) != m_codigo)
            raise(FormatarMensagem("Titulo não pertence ao banco %s - %s", {m_codigo, m_nome}));
        // The header is record 1, so slip 0 is record 2. Three slips give details 2, 3 and 4, and
        // the trailer below is 5.
        ARemessa << detalhe(t, i + 2);
    }
    ARemessa << trailer(titulos.Count() + 2);
    return true;
}

bool Cnab400ItauLayout::LerRetorno(TqxCobranca& ACobranca, const QStringList& ARetorno) const
{
    // One working slip, refilled by every record: each field read is set on every record, so
    // nothing carries over from the record before.
    TqxTitulo t;
    // Emptied before the checks, so a refused return leaves the collection without its former
    // slips.
    ACobranca.Titulos().Clear();
    if (ARetorno.isEmpty())
        raise(QStringLiteral("O retorno está vazio. Não há dados para processar"));

    // Only what the line holds: a short first line is simply not a return of this layout.
    const QString& primeira = ARetorno.front();
    // The expected text is exactly 19 characters long, and left() gives fewer on a shorter line,
    // which then differs.
    if (QStringView(primeira).left(19) != u"02RETORNO01COBRANCA")
        raise(ACobranca.NomeArquivo + u" não é um arquivo de retorno de cobrança");
    // mid() counts from 0, so 76 is position 77, where the remittance header also has the bank
    // code.
    if (QStringView(primeira).mid(76, 3) != m_codigo)
        raise(FormatarMensagem("Este não é um retorno de cobrança do banco %s - %s", {m_codigo, m_nome}));
    // A record cut short or of no type, the trailer too, would lose what it held without a word;
    // and the last record is the trailer only when it says so: taken on trust, a return cut after
    // a detail would lose that slip.
    const int trailer = static_cast<int>(cnab::exigirRetorno400(ARetorno, ACobranca.NomeArquivo));

    // Read only after the checks above have accepted the records. Record numbers given to the
    // reader start at 1, hence i + 1 for the details.
    const cnab::RecordReader h(primeira, 1, ACobranca.NomeArquivo);
    // The name is taken from the header once and given to every slip in the loop.
    const QString nomeCedente = h.Aparado(47, 76);
    ACobranca.DataArquivo = h.DataD6(95, 100);
    ACobranca.NumeroArquivo = static_cast<qint32>(h.Inteiro(109, 113));

    TqxCedente& ced = t.Cedente();
    TqxContaBancaria& conta = ced.ContaBancaria();
    // Starts after the header and stops before the trailer: with the trailer at index 4, records 1
    // to 3 are read.
    for (int i = 1; i < trailer; ++i) {
        if (!ARetorno[i].startsWith(u'1'))
            continue;
        const cnab::RecordReader r(ARetorno[i], i + 1, ACobranca.NomeArquivo);
        ced.TipoInscricao = inscricaoRetorno(r.Texto(2, 3));
        ced.NumeroCPFCGC = r.Texto(4, 17);
        // The bank comes from the layout, as the header has already been matched against m_codigo.
        conta.Banco().setCodigo(m_codigo);
        conta.CodigoAgencia = r.Texto(18, 21);
        conta.NumeroConta = r.Texto(24, 28);
        conta.DigitoConta = r.Texto(29, 29);
        // The beneficiary code is filled from the account number and digit just read.
        ced.CodigoCedente = conta.NumeroConta;
        ced.DigitoCodigoCedente = conta.DigitoConta;
        ced.Nome = nomeCedente;
        t.SeuNumero = r.Texto(38, 62);
        t.NossoNumero = r.Numero(63, 70);
        // The return has its own positions: the portfolio is at 83 to 85 here but at 84 to 86 in
        // detalhe. Do not carry positions from one to the other.
        t.Carteira = r.Texto(83, 85);
        // A code with no case of its own still yields a slip, marked toRetornoOutrasOcorrencias.
        t.TipoOcorrencia = ocorrenciaRetorno(r.Inteiro(109, 110));
        t.ValorDocumento = r.Valor(153, 165);
        t.EspecieDocumento = especieRetorno(r, 174, 175);
        t.ValorDespesaCobranca = r.Valor(176, 188);
        t.ValorIOF = r.Valor(215, 227);
        t.ValorAbatimento = r.Valor(228, 240);
        t.ValorDesconto = r.Valor(241, 253);
        t.ValorMoraJuros = r.Valor(267, 279);
        t.ValorOutrosCreditos = r.Valor(280, 292);
        // Records that settle nothing (write-offs, confirmations) carry zeros or blanks: no date.
        t.DataCredito = r.DataD6(296, 301);
        // From the payer only the name is read, so the registration type is set to tiOutro.
        t.Sacado().TipoInscricao = tiOutro;
        t.Sacado().Nome = r.Texto(325, 354);
        // Add stores a copy, which is what lets t be refilled for the next record without changing
        // the slips already stored. If a later record throws, those slips stay in the collection.
        ACobranca.Titulos().Add(t);
    }
    return true;
}

} // namespace bankslips
