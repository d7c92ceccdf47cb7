// The collection report: the file block alone, a golden one-slip report under the Brazilian
// settings, the other forms of the conditional lines and other separators.
#include <gtest/gtest.h>

#include "bankslips/banks/BankRules.h"
#include "bankslips/files/TqxCobranca.h"

using namespace bankslips;

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload must sit in QString's own
// namespace. The macro opens that namespace when Qt was built with one and expands to nothing
// otherwise.
QT_BEGIN_NAMESPACE
// Readable failures: the text, not its bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Holds no data: each test builds its own collection, so nothing set in one test reaches the next.
class Relatorio : public ::testing::Test {
protected:
    // Runs once before the suite's first test. The slips for bank 341 need the rules registered
    // before the report asks for the bank's name and check digits.
    static void SetUpTestSuite() { registerBankRules(); }
};

// Line by line, so that a failure names the line.
void expectLines(const QStringList& actual, const QStringList& expected)
{
    // EXPECT rather than ASSERT, so a wrong line count is reported and the shared lines are still
    // compared.
    EXPECT_EQ(actual.size(), expected.size());
    // Stops at the shorter list. Indexing past the end of either one would crash the test instead
    // of failing it.
    for (qsizetype i = 0; i < std::min(actual.size(), expected.size()); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "line " << i;
}

// The size-and-character constructor: 80 copies of the sign, the ruler around the file block.
QString eq80() { return QString(80, u'='); }
// The ruler that ends a slip's block.
QString dash80() { return QString(80, u'-'); }

TEST_F(Relatorio, EmptyCollectionIsTheFileBlock)
{
    // Layout and movement stay unset, so the expected CNAB400 and Retorno lines also pin the
    // defaults of a new collection.
    TqxCobranca c;
    c.NomeArquivo = QStringLiteral("/tmp/CB150501.RET");
    c.NumeroArquivo = 42;
    c.DataArquivo = core::EncodeDateTime(2026, 5, 15, 14, 30, 5);
    const QStringList expected = {eq80(),
                                  QString(),
                                  QStringLiteral("Nome do arquivo  : /tmp/CB150501.RET"),
                                  QStringLiteral("Número do arquivo: 42"),
                                  QStringLiteral("Data do arquivo  : 15/05/2026 14:30:05"),
                                  QStringLiteral("Layout do arquivo: CNAB400"),
                                  QStringLiteral("Tipo de movimento: Retorno"),
                                  QString(),
                                  eq80()};
    EXPECT_EQ(c.Relatorio(), expected);
    // The nine entries are two rulers, two blank lines and five fields. Later tests count on this
    // size: a first slip begins at index 9.
    EXPECT_EQ(c.GerarRelatorio().size(), 9);
}

TEST_F(Relatorio, FileBlockVariants)
{
    struct Case {
        TLayoutArquivo layout;
        TTipoMovimento movimento;
        const char* layoutLine;
        const char* movimentoLine;
    };
    // Covers the values that the defaults do not show. The texts are UTF-8 literals, turned into
    // QString at the comparison.
    const Case cases[] = {
        {laCNAB240, tmRemessa, "Layout do arquivo: CNAB240", "Tipo de movimento: Remessa"},
        {laOutro, tmRemessaTeste, "Layout do arquivo: Outro", "Tipo de movimento: Remessa - Teste"},
        {laCNAB400, tmRetornoTeste, "Layout do arquivo: CNAB400", "Tipo de movimento: Retorno - Teste"},
        {laCNAB400, tmOutro, "Layout do arquivo: CNAB400", "Tipo de movimento: Outro"},
    };
    for (const Case& k : cases) {
        TqxCobranca c;
        c.LayoutArquivo = k.layout;
        c.TipoMovimento = k.movimento;
        c.DataArquivo = core::EncodeDate(2026, 5, 15); // midnight: no time
        const QStringList r = c.GerarRelatorio();
        // With a time of 00:00:00 the line ends after the date, whereas the previous test's
        // 14:30:05 is printed. Index 4 follows ruler, blank, file name and file number.
        EXPECT_EQ(r[4], QStringLiteral("Data do arquivo  : 15/05/2026"));
        EXPECT_EQ(r[5], QString::fromUtf8(k.layoutLine));
        EXPECT_EQ(r[6], QString::fromUtf8(k.movimentoLine));
    }
}

TEST_F(Relatorio, UnsetDatesAreBlank)
{
    // A collection about to be written: no file date yet, a slip with none of its dates set.
    TqxCobranca c;
    // Set explicitly because a new collection reports itself as Retorno.
    c.TipoMovimento = tmRemessa;
    TqxTitulo t;
    t.Cedente().ContaBancaria().Banco().setCodigo(QStringLiteral("341"));
    t.NossoNumero = QStringLiteral("12345678");
    t.ValorDocumento = Currency::fromCents(1000);
    t.ValorDesconto = Currency::fromCents(100);
    t.ValorMoraJuros = Currency::fromCents(10);
    c.Titulos().Add(t);
    const QStringList r = c.Relatorio();
    // In the file block an unset date keeps its label and leaves the value empty, so the indexes
    // of the lines below do not shift.
    EXPECT_EQ(r[4], QStringLiteral("Data do arquivo  : "));
    // Day zero in Delphi-style dates is 30/12/1899, so this year in the text would mean that an
    // unset date had been formatted as a real one.
    EXPECT_TRUE(r.filter(QStringLiteral("1899")).isEmpty()) << r.join(u'\n').toStdString();
    // The one match is the file's own date line: a slip's unset dates drop their lines, label
    // included.
    EXPECT_EQ(r.filter(QStringLiteral("Data ")).size(), 1) << r.join(u'\n').toStdString();
    // Without a discount date the amount is labelled as a plain total. With one, the label becomes
    // "Vr. desconto/dia", as in the golden report.
    EXPECT_TRUE(r.contains(QStringLiteral("Valor desconto   : 1,00")));
    EXPECT_TRUE(r.contains(QStringLiteral("Valor mora/juros : 0,10")));
}

// A settled slip of Itaú with every conditional line, a company beneficiary with address, bank
// and code, an individual payer without address or bank.
void fillSlip(TqxTitulo& t)
{
    t.TipoOcorrencia = toRetornoLiquidado;
    t.MotivoRejeicaoComando = QStringLiteral("AB");
    // The trailing blank is deliberate: this field is printed as stored, unlike the branch and
    // beneficiary codes below, which come out trimmed.
    t.SeuNumero = QStringLiteral("PED-1 ");
    t.NossoNumero = QStringLiteral("12345678");
    t.Carteira = QStringLiteral("109");
    t.NumeroDocumento = QStringLiteral("NF 555");
    t.DataDocumento = core::EncodeDate(2026, 4, 1);
    t.DataVencimento = core::EncodeDate(2026, 5, 10);
    t.DataOcorrencia = core::EncodeDate(2026, 5, 14);
    t.DataCredito = core::EncodeDate(2026, 5, 15);
    // Amounts are given in cents, so 123456 prints as 1.234,56. The amounts in this slip all
    // differ, which makes a swapped field visible in the report.
    t.ValorDocumento = Currency::fromCents(123456);
    t.ValorDespesaCobranca = Currency::fromCents(250);
    t.DataAbatimento = core::EncodeDate(2026, 5, 2);
    t.ValorAbatimento = Currency::fromCents(1000);
    // Setting this date adds the "Desconto até" line and turns the discount into an amount per
    // day.
    t.DataDesconto = core::EncodeDate(2026, 5, 5);
    t.ValorDesconto = Currency::fromCents(500);
    t.ValorMoraJuros = Currency::fromCents(123);
    t.ValorOutrosCreditos = Currency::fromCents(77);
    // Has no line of its own in the report and shows only through the credit value, which it
    // lowers by 3,00.
    t.ValorOutrasDespesas = Currency::fromCents(300);
    t.ValorIOF = Currency::fromCents(10);
    t.DataProtesto = core::EncodeDate(2026, 6, 10);
    t.DataBaixa = core::EncodeDate(2026, 7, 10);
    // Both instructions end up in one list entry, each followed by CR LF, the last one too.
    t.Instrucoes = {QStringLiteral("Não receber após o vencimento"), QStringLiteral("Multa de 2%")};

    // A reference, so the assignments below fill the slip's own beneficiary. A copy would be lost
    // on return.
    TqxCedente& ced = t.Cedente();
    // The type picks both label and mask: here "CNPJ", with 12345678000195 printed as
    // 12.345.678/0001-95.
    ced.TipoInscricao = tiPessoaJuridica;
    ced.Nome = QStringLiteral("Kavro Comércio Ltda");
    ced.NumeroCPFCGC = QStringLiteral("12345678000195");
    // The outer blanks of code and digit must vanish: " 12345" and "6 " print as 12345-6.
    ced.CodigoCedente = QStringLiteral(" 12345");
    ced.DigitoCodigoCedente = QStringLiteral("6 ");
    ced.Endereco().Rua = QStringLiteral("Rua Augusta");
    ced.Endereco().Numero = QStringLiteral("100");
    ced.Endereco().Complemento = QStringLiteral("Sala 1");
    ced.Endereco().Bairro = QStringLiteral("Consolação");
    ced.Endereco().Cidade = QStringLiteral("São Paulo");
    ced.Endereco().Estado = QStringLiteral("SP");
    ced.Endereco().CEP = QStringLiteral("01305000");
    TqxContaBancaria& conta = ced.ContaBancaria();
    conta.Banco().setCodigo(QStringLiteral("341"));
    conta.CodigoAgencia = QStringLiteral("0057 ");
    conta.NumeroConta = QStringLiteral("12345");
    conta.DigitoConta = QStringLiteral("8");

    // Selects the CPF label and mask, so 12345678909 prints as 123.456.789-09. With no address or
    // account filled in, the payer's block is just its name line.
    t.Sacado().TipoInscricao = tiPessoaFisica;
    t.Sacado().Nome = QStringLiteral("José da Silva");
    t.Sacado().NumeroCPFCGC = QStringLiteral("12345678909");
}

TEST_F(Relatorio, GoldenOneSlipReport)
{
    TqxCobranca c;
    c.NomeArquivo = QStringLiteral("CB150501.RET");
    c.NumeroArquivo = 7;
    c.DataArquivo = core::EncodeDateTime(2026, 5, 15, 8, 0, 0);
    TqxTitulo t;
    fillSlip(t);
    c.Titulos().Add(t);
    // The slip's copy does not take the account's display choice.
    c.Titulos().Items(0).Cedente().ContaBancaria().ImprimirDigitoBoleto = 1;

    // 1.234,56 - 2,50 - 10,00 - 5,00 + 1,23 + 0,77 - 3,00 (IOF left out) = 1.216,06. The
    // our-number digit and the bank's code digit are Itaú's published ones (DAC 0, 341-7).
    const QStringList expected = {
        eq80(),
        QString(),
        QStringLiteral("Nome do arquivo  : CB150501.RET"),
        QStringLiteral("Número do arquivo: 7"),
        QStringLiteral("Data do arquivo  : 15/05/2026 08:00:00"),
        QStringLiteral("Layout do arquivo: CNAB400"),
        QStringLiteral("Tipo de movimento: Retorno"),
        QString(),
        eq80(),
        QString(),
        QStringLiteral("Tipo ocorrência  : O título foi liquidado"),
        QStringLiteral("Motivo rejeição  : AB"),
        QStringLiteral("Seu número       : PED-1 "),
        QStringLiteral("Nosso número     : 12345678-0"),
        QStringLiteral("Carteira         : 109"),
        QStringLiteral("Número documento : NF 555"),
        QStringLiteral("Data documento   : 01/04/2026"),
        QStringLiteral("Data vencimento  : 10/05/2026"),
        QStringLiteral("Data ocorrência  : 14/05/2026"),
        QStringLiteral("Data crédito     : 15/05/2026"),
        QStringLiteral("Valor documento  : 1.234,56"),
        QStringLiteral("Despesa cobrança : 2,50"),
        QStringLiteral("Abatimento até   : 02/05/2026"),
        QStringLiteral("Valor abatimento : 10,00"),
        QStringLiteral("Desconto até     : 05/05/2026"),
        QStringLiteral("Vr. desconto/dia : 5,00"),
        QStringLiteral("Valor mora/juros : 1,23"),
        QStringLiteral("Outros acréscimos: 0,77"),
        QStringLiteral("Valor IOF        : 0,10"),
        QStringLiteral("Valor do crédito : 1.216,06"),
        QStringLiteral("Protestar em     : 10/06/2026"),
        QStringLiteral("Baixar em        : 10/07/2026"),
        QStringLiteral("CEDENTE"),
        QStringLiteral(" Nome / CNPJ     : Kavro Comércio Ltda / 12.345.678/0001-95"),
        QStringLiteral(" Endereço        : Rua Augusta 100 Sala 1 - Consolação - São Paulo - SP - 01305-000"),
        QStringLiteral(" Banco/Ag./Conta : 341-7 - Banco Itaú S.A. / 0057 / 12345-8"),
        QStringLiteral(" Código cedente  : 12345-6"),
        QStringLiteral("SACADO"),
        QStringLiteral(" Nome / CPF      : José da Silva / 123.456.789-09"),
        QStringLiteral("<INSTRUÇÕES>     :"),
        QStringLiteral("Não receber após o vencimento\r\nMulta de 2%\r\n"),
        QString(),
        dash80(),
    };
    // Compares the whole report, so a line that is added, dropped or moved fails here, not just a
    // changed value.
    expectLines(c.GerarRelatorio(), expected);
}

TEST_F(Relatorio, OtherFormsOfTheConditionalLines)
{
    TqxCobranca c;
    TqxTitulo t;
    // This occurrence has no text of its own and gets the fallback "Outra ocorrência não
    // identificada".
    t.TipoOcorrencia = toRemessaAlterarNumeroControle;
    t.ValorDesconto = Currency::fromCents(500); // no discount date
    // A start date for interest adds the "Juros a partir de" line and changes the amount's label
    // from "Valor mora/juros" to "Valor juros/dia".
    t.DataMoraJuros = core::EncodeDate(2026, 5, 11);
    t.ValorMoraJuros = Currency::fromCents(33);
    t.Instrucoes = {QStringLiteral("  "), QString()}; // blank: no entry
    // Neither person nor company: the label becomes "Inscrição" and the number is printed without
    // a mask.
    t.Cedente().TipoInscricao = tiOutro;
    t.Cedente().Nome = QStringLiteral("Associação");
    t.Cedente().NumeroCPFCGC = QStringLiteral("123");
    // A short CEP is filled with blanks behind, giving "1310 -   ". This one field is enough to
    // bring out the address line, where the empty parts leave their separators.
    t.Cedente().Endereco().CEP = QStringLiteral("1310");
    t.Sacado().NumeroCPFCGC = QStringLiteral("123456789"); // short: blanks in front
    c.Titulos().Add(t);
    // The same slip twice must give two identical blocks, which shows that nothing from the first
    // leaks into the second.
    c.Titulos().Add(t);

    const QStringList slip = {
        QString(),
        QStringLiteral("Tipo ocorrência  : Outra ocorrência não identificada"),
        QStringLiteral("Valor documento  : 0,00"),
        QStringLiteral("Valor desconto   : 5,00"),
        QStringLiteral("Juros a partir de: 11/05/2026"),
        QStringLiteral("Valor juros/dia  : 0,33"),
        QStringLiteral("CEDENTE"),
        QStringLiteral(" Nome / Inscrição: Associação / 123"),
        QStringLiteral(" Endereço        :    -  -  -  - 1310 -   "),
        QStringLiteral("SACADO"),
        QStringLiteral(" Nome / CPF      :  /   1.234.567-89"),
        QString(),
        dash80(),
    };
    // Skips the nine lines of the file block. Each slip's block starts with a blank line and ends
    // with its dashed ruler.
    expectLines(c.GerarRelatorio().mid(9), slip + slip);
}

TEST_F(Relatorio, FollowsTheFormatSettings)
{
    // Starts from the Brazilian settings and is passed by address below. Being declared before the
    // collection, it is also destroyed after it.
    core::FormatSettings us = core::FormatSettings::brazil();
    us.decimalSeparator = u'.';
    us.thousandSeparator = u',';
    us.shortDateFormat = QStringLiteral("mm/dd/yyyy");
    TqxCobranca c;
    c.setFormatSettings(&us);
    c.DataArquivo = core::EncodeDateTime(2026, 5, 15, 23, 59, 1);
    TqxTitulo t;
    // Large enough for two thousands separators: 123456789 cents print as 1,234,567.89.
    t.ValorDocumento = Currency::fromCents(123456789);
    t.DataVencimento = core::EncodeDate(2026, 5, 10);
    c.Titulos().Add(t);
    const QStringList r = c.GerarRelatorio();
    EXPECT_EQ(r[4], QStringLiteral("Data do arquivo  : 05/15/2026 23:59:01"));
    // Index 9 is the blank line and 10 the occurrence. The due date comes next because the slip's
    // empty fields have no lines, so filling another field here could shift these indexes.
    EXPECT_EQ(r[11], QStringLiteral("Data vencimento  : 05/10/2026"));
    EXPECT_EQ(r[12], QStringLiteral("Valor documento  : 1,234,567.89"));
}

TEST_F(Relatorio, OccurrenceTexts)
{
    struct Case {
        TTipoOcorrencia o;
        const char* text;
    };
    // The last two values share the fallback text, although both are named occurrences of a return
    // file.
    const Case cases[] = {
        {toRemessaRegistrar, "Registrar o título no banco"},
        {toRemessaOutrasOcorrencias, "Outras ocorrências de remessa"},
        {toRetornoRecebimentoInstrucaoDispensarJuros, "Recebimento de instrucão para dispensar juros"},
        {toRetornoRecebimentoInstrucaoAlterarEnderecoSacado, "Recebimento instrução para alterar endereço do sacado"},
        {toRetornoProtestoOuSustacaoEstornado, "Protesto ou sustação estornado"},
        {toRetornoOutrasOcorrencias, "Outra ocorrência de retorno"},
        {toRetornoLiquidadoEmCartorio, "Outra ocorrência não identificada"},
        {toRetornoAcertoDepositaria, "Outra ocorrência não identificada"},
    };
    for (const Case& k : cases) {
        TqxCobranca c;
        TqxTitulo t;
        t.TipoOcorrencia = k.o;
        c.Titulos().Add(t);
        // Index 10 is the slip's first text line, after the nine-line file block and the blank.
        EXPECT_EQ(c.GerarRelatorio()[10], QString::fromUtf8("Tipo ocorrência  : ") + QString::fromUtf8(k.text));
    }
}

} // namespace
