// CNAB400 files of banks 341 and 653: the real Itaú returns read through the collection against
// what the files show, every field of our remittances at its position (and the structure of
// another program's remittance at the same positions), the code maps both ways and the edge cases.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FileRules.h"
#include "bankslips/banks/BankRules.h"
#include "bankslips/core/BankRegistry.h"
#include "bankslips/files/TextLines.h"
#include "bankslips/files/TqxCobranca.h"
#include "platform/core/Errors.h"
#include "tests/bankslips/CnabSamples.h"
#include "tests/support/MessageOf.h"

using namespace bankslips;
using filerules::header400;

namespace {

using testing_support::messageOf;

using testing_support::cnabSample;

// Where the tests leave the remittances they write.
QString saida(const QString& banco, const char* caso)
{
    // The folder lies in the build tree and mkpath creates missing parents, so the first run needs
    // no preparation. Bank 341 and case dois-titulos give 341-cnab400-dois-titulos.rem.
    const QString dir = QStringLiteral(KAVRO_BINARY_DIR "/cnab-out");
    QDir().mkpath(dir);
    return dir + u'/' + banco + QStringLiteral("-cnab400-") + QString::fromLatin1(caso) + QStringLiteral(".rem");
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened yields a marker text instead of empty bytes, so a comparison
    // fails with a readable reason.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void escrever(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ASSERT_TRUE leaves only this helper, not the test that called it. It also needs a function
    // returning void.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Pads with blanks on the right up to n characters. Longer text is not cut, so an expected value
// that is too long keeps its length and fails the width check of the layout table.
QString esq(const char* text, int n) { return QString::fromUtf8(text).leftJustified(n, u' '); }
QString rep(char c, int n) { return QString(n, QChar::fromLatin1(c)); }

// Calls the bank's hook directly, without a file. The lines built so far stay in linhas even when
// the hook throws, and the failure test relies on that.
bool remessa(const QString& banco, TqxCobranca& c, QStringList& linhas)
{
    return Dispatch<GerarRemessaHook>(banco, u"GerarRemessa", {"sem classe", "sem hook"}, c, linhas);
}
// The counterpart for reading: the lines come from memory, and NomeArquivo serves only for the
// messages.
bool retorno(const QString& banco, TqxCobranca& c, const QStringList& linhas)
{
    return Dispatch<LerRetornoHook>(banco, u"LerRetorno", {"sem classe", "sem hook"}, c, linhas);
}

class Cnab400Itau : public ::testing::Test {
protected:
    // Runs once, before the first test of the fixture. The hooks are looked up by bank code, so
    // the classes must be registered before any dispatch.
    static void SetUpTestSuite() { registerBankRules(); }

    // Each test gets a fresh fixture and with it an empty folder, which is deleted when the test
    // ends. Tests may therefore reuse file names.
    QTemporaryDir dir;
};

// ---- Real returns ---------------------------------------------------------------------------

struct TituloLido {
    // Compared as text, so leading zeros count: 00231327 is not the same as 231327.
    const char* nossoNumero;
    const char* carteira;
    TTipoOcorrencia ocorrencia;
    // Whole cents keep the comparison exact: 38975 stands for 389,75.
    std::int64_t valor, despesa; // cents
    core::TDateTime credito;
};

// Written from the files by positions 63-70, 83-85, 109-110, 153-165, 176-188 and 296-301.
TEST_F(Cnab400Itau, RealReturnAReadsIntoWhatTheFileShows)
{
    // The sample files may be absent. The test is then reported as skipped instead of failed.
    if (!QFile::exists(cnabSample("341-cnab400-retorno-A.ret")))
        GTEST_SKIP() << "no reference files";
    TqxCobranca c;
    c.NomeArquivo = cnabSample("341-cnab400-retorno-A.ret");
    // Nothing but the file name is set beforehand, so the bank has to be recognised from the file
    // itself.
    ASSERT_TRUE(c.LerRetorno());
    // Number and date come from the header record, at positions 109-113 and 95-100.
    EXPECT_EQ(c.NumeroArquivo, 112);
    EXPECT_EQ(c.DataArquivo, core::EncodeDate(2013, 8, 22));

    const core::TDateTime credito = core::EncodeDate(2013, 6, 21);
    // The slips are expected in file order. The second has an occurrence code outside the known
    // ones, which is still read, with its amounts and its credit date.
    const TituloLido esperados[] = {
        {"00231327", "109", toRetornoLiquidado, 38975, 333, credito},
        {"00123442", "109", toRetornoOutrasOcorrencias, 56500, 333, credito},
        {"00211842", "109", toRetornoLiquidado, 39541, 333, credito},
        {"00237636", "109", toRetornoLiquidado, 54560, 333, credito},
    };
    // ASSERT, not EXPECT: the loop below indexes four items, and a shorter list would make Items
    // throw.
    ASSERT_EQ(c.Titulos().Count(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TqxTitulo& t = c.Titulos().Items(i);
        const TituloLido& e = esperados[i];
        EXPECT_EQ(t.NossoNumero, QString::fromLatin1(e.nossoNumero));
        EXPECT_EQ(t.Carteira, QString::fromLatin1(e.carteira));
        EXPECT_EQ(t.TipoOcorrencia, e.ocorrencia);
        EXPECT_EQ(t.ValorDocumento, Currency::fromCents(e.valor));
        EXPECT_EQ(t.ValorDespesaCobranca, Currency::fromCents(e.despesa));
        EXPECT_EQ(t.DataCredito, e.credito);
        EXPECT_EQ(t.EspecieDocumento, edOutros); // 174-175 blank
        const TqxCedente& ced = t.Cedente();
        // The name is compared without trailing blanks, although its header field is 30 wide.
        // SeuNumero below keeps its padding instead.
        EXPECT_EQ(ced.Nome, QStringLiteral("Teste de Retorno"));
        EXPECT_EQ(ced.TipoInscricao, tiPessoaJuridica);
        EXPECT_EQ(ced.NumeroCPFCGC, QStringLiteral("09361352000321"));
        EXPECT_EQ(ced.ContaBancaria().Banco().Codigo(), QStringLiteral("341"));
        EXPECT_EQ(ced.ContaBancaria().CodigoAgencia, QStringLiteral("0177"));
        EXPECT_EQ(ced.ContaBancaria().NumeroConta, QStringLiteral("65373"));
        EXPECT_EQ(ced.ContaBancaria().DigitoConta, QStringLiteral("0"));
        // The return has no separate field checked for this code: it repeats the account number
        // and its digit.
        EXPECT_EQ(ced.CodigoCedente, QStringLiteral("65373"));
        EXPECT_EQ(ced.DigitoCodigoCedente, QStringLiteral("0"));
        // The 25 blanks are kept as they stand in the record. Code that looks for an empty
        // SeuNumero would not find one here.
        EXPECT_EQ(t.SeuNumero, rep(' ', 25));
        EXPECT_EQ(t.Sacado().TipoInscricao, tiOutro);
    }
    // The first record carries every other amount of the layout.
    const TqxTitulo& t = c.Titulos().Items(0);
    // Each amount has a different value, so a field read from its neighbour's positions would be
    // noticed.
    EXPECT_EQ(t.ValorIOF, Currency::fromCents(10));
    EXPECT_EQ(t.ValorAbatimento, Currency::fromCents(19));
    EXPECT_EQ(t.ValorDesconto, Currency::fromCents(17645));
    EXPECT_EQ(t.ValorMoraJuros, Currency::fromCents(12312312));
    EXPECT_EQ(t.ValorOutrosCreditos, Currency::fromCents(18));
}

TEST_F(Cnab400Itau, RealReturnBWithAWriteOffWithoutCreditDate)
{
    if (!QFile::exists(cnabSample("341-cnab400-retorno-B.ret")))
        GTEST_SKIP() << "no reference files";
    TqxCobranca c;
    c.NomeArquivo = cnabSample("341-cnab400-retorno-B.ret"); // LF only
    // The line ends differ from those of our own files, and the reader must split the records all
    // the same.
    ASSERT_TRUE(c.LerRetorno());
    EXPECT_EQ(c.NumeroArquivo, 25);
    EXPECT_EQ(c.DataArquivo, core::EncodeDate(2013, 5, 20));
    ASSERT_EQ(c.Titulos().Count(), 52);

    // The total covers the amounts of all 52 slips without listing them: 268896 cents, or
    // 2.688,96. One misread amount would change it.
    Currency total;
    int liquidados = 0;
    for (int i = 0; i < 52; ++i) {
        SCOPED_TRACE(i);
        const TqxTitulo& t = c.Titulos().Items(i);
        total = total + t.ValorDocumento;
        EXPECT_EQ(t.Cedente().Nome, QStringLiteral("PLUTO ALTO ELENTAS LTDA ME"));
        EXPECT_EQ(t.ValorDespesaCobranca, Currency::fromCents(210));
        // The credit date is checked only for settled slips, since the written-off one has none.
        // The count at the end makes sure that this branch really ran 51 times.
        if (t.TipoOcorrencia == toRetornoLiquidado) {
            ++liquidados;
            EXPECT_EQ(t.DataCredito, core::EncodeDate(2013, 5, 21));
        }
    }
    EXPECT_EQ(total, Currency::fromCents(268896));
    EXPECT_EQ(liquidados, 51);

    // The write-off is the last detail, so its index is the count less one. It is the 52nd slip
    // beside the 51 settled ones.
    const TqxTitulo& baixado = c.Titulos().Items(51);
    EXPECT_EQ(baixado.NossoNumero, QStringLiteral("27714592"));
    EXPECT_EQ(baixado.Carteira, QStringLiteral("157"));
    EXPECT_EQ(baixado.Sacado().Nome, esq("MIRCALO TIADORO", 30)); // blanks kept
    EXPECT_EQ(baixado.TipoOcorrencia, toRetornoBaixado);
    // Having no credit date must give a null date, not the date of the slip before it.
    EXPECT_TRUE(baixado.DataCredito.isNull());
}

// One report entry per slip, from its occurrence line to the next one.
std::vector<QStringList> entradas(const QStringList& relatorio)
{
    // Splits the flat report into one list per slip. The occurrence line is the marker, and no
    // other line may begin with the same words.
    std::vector<QStringList> out;
    for (const QString& l : relatorio) {
        // A marker line opens a new entry and is then added to it by the next step, so front() is
        // always the occurrence line. The report test depends on this.
        if (l.startsWith(u"Tipo ocorrência"))
            out.emplace_back();
        // Lines before the first marker, such as a heading, belong to no slip and are dropped.
        // Without this test back() would be called on an empty vector.
        if (!out.empty())
            out.back() << l;
    }
    return out;
}

TEST_F(Cnab400Itau, ReportOfTheRealReturnsAgrees)
{
    if (!QFile::exists(cnabSample("341-cnab400-retorno-B.ret")))
        GTEST_SKIP() << "no reference files";
    struct Case {
        const char* arquivo;
        int titulos, liquidados;
        const char* credito;
    };
    // File A has four slips but three settled, because its second one carries another occurrence.
    // In file B the one left over is the write-off.
    for (const Case& k : {Case{"341-cnab400-retorno-A.ret", 4, 3, "21/06/2013"},
                          Case{"341-cnab400-retorno-B.ret", 52, 51, "21/05/2013"}}) {
        SCOPED_TRACE(k.arquivo);
        TqxCobranca c;
        c.NomeArquivo = cnabSample(k.arquivo);
        ASSERT_TRUE(c.LerRetorno());
        const std::vector<QStringList> e = entradas(c.Relatorio());
        ASSERT_EQ(static_cast<int>(e.size()), k.titulos);
        int liquidados = 0;
        for (std::size_t i = 0; i < e.size(); ++i) {
            // The comparison gives 0 or 1, so adding it counts the settled slips. The whole line
            // has to match, including the blanks before the colon.
            liquidados += e[i].front() == u"Tipo ocorrência  : O título foi liquidado";
            const bool baixado = e[i].front() == u"Tipo ocorrência  : O título foi baixado";
            // The two sides must be opposites: the credit date line with the file's date appears
            // exactly when the slip was not written off.
            EXPECT_EQ(e[i].contains(QStringLiteral("Data crédito     : ") + QString::fromLatin1(k.credito)), !baixado)
                << i;
            // This looks for the label alone. A write-off with a blank or wrong date after the
            // label would pass the check above but not this one.
            EXPECT_EQ(e[i].filter(u"Data crédito").isEmpty(), baixado) << i;
        }
        EXPECT_EQ(liquidados, k.liquidados);
    }
}

TEST_F(Cnab400Itau, Bank653RefusesAnItauReturnAndReadsItsOwn)
{
    // Only this half needs the sample file. The half below builds its own return and runs
    // everywhere.
    if (QFile::exists(cnabSample("341-cnab400-retorno-A.ret"))) {
        TqxCobranca c;
        c.NomeArquivo = cnabSample("341-cnab400-retorno-A.ret");
        const QStringList linhas = loadLines(c.NomeArquivo);
        // The hook of bank 653 is called directly with the other bank's lines. Through
        // c.LerRetorno() the file's own bank would be chosen and no refusal would be seen.
        EXPECT_EQ(messageOf([&] { retorno(QStringLiteral("653"), c, linhas); }),
                  "Este não é um retorno de cobrança do banco 653 - Banco Indusval S. A. - Voiter");
    }

    // Starts from 400 zeros and overwrites only the fields of interest, so every field left out
    // reads as zero.
    QString detalhe = rep('0', 400);
    // Positions count from 1, as in the layout, hence the minus one. As many characters are
    // replaced as are put in, so the record stays 400 long. The length is counted in bytes, which
    // fits plain ASCII text only.
    const auto put = [&detalhe](int from, const char* text) { detalhe.replace(from - 1, qstrlen(text), text); };
    put(1, "1");
    // Code 01 is a natural person, here followed by a CPF filled with zeros to 14 places.
    put(2, "01");
    put(4, "00012345678909");
    put(18, "0057");
    put(24, "12345");
    put(29, "7");
    put(38, "SEU NUMERO 653           ");
    put(63, "87654321");
    // A return has the portfolio at 83-85, one position before the 84-86 of a remittance.
    put(83, "009");
    put(109, "02");
    put(153, "0000000150000");
    put(174, "01");
    // Six zeros mean no credit date, just as blanks do.
    put(296, "000000");
    put(325, "PAGADOR DO INDUSVAL           ");
    QString h = header400(QStringLiteral("653"), QStringLiteral("010226"), QStringLiteral("00007"));
    // Index 46 is position 47, where the name begins. It is padded to the full 30 so that the
    // fields behind it do not move.
    h.replace(46, 30, esq("Cedente 653", 30));

    TqxCobranca c;
    c.NomeArquivo = dir.filePath(QStringLiteral("653.ret"));
    // Positions 395-400 of this trailer are blank. The count of records is compared only when the
    // trailer gives one.
    saveLines({h, detalhe, QStringLiteral("9").leftJustified(400, u' ')}, c.NomeArquivo);
    ASSERT_TRUE(c.LerRetorno());
    EXPECT_EQ(c.NumeroArquivo, 7);
    // Header dates are day, month and two-digit year: 010226 is 1 February 2026.
    EXPECT_EQ(c.DataArquivo, core::EncodeDate(2026, 2, 1));
    ASSERT_EQ(c.Titulos().Count(), 1);
    const TqxTitulo& t = c.Titulos().Items(0);
    EXPECT_EQ(t.Cedente().ContaBancaria().Banco().Codigo(), QStringLiteral("653"));
    EXPECT_EQ(t.Cedente().Nome, QStringLiteral("Cedente 653"));
    EXPECT_EQ(t.Cedente().TipoInscricao, tiPessoaFisica);
    EXPECT_EQ(t.NossoNumero, QStringLiteral("87654321"));
    // The blanks at the end are part of the expected value, since this field is not trimmed.
    EXPECT_EQ(t.SeuNumero, QStringLiteral("SEU NUMERO 653           "));
    EXPECT_EQ(t.TipoOcorrencia, toRetornoRegistroConfirmado);
    EXPECT_EQ(t.ValorDocumento, Currency::fromCents(150000));
    EXPECT_EQ(t.EspecieDocumento, edDuplicataMercantil);
    EXPECT_TRUE(t.DataCredito.isNull());
}

// ---- Remittances ----------------------------------------------------------------------------

// Two slips of `banco` on one account: the first with the dates of another program's remittance
// (14/07/2015), the second with every other branch of the layout.
void preencher(TqxCobranca& c, const QString& banco)
{
    // The file date is fixed, so the header does not depend on the day the test runs.
    c.DataArquivo = core::EncodeDate(2015, 7, 14);
    TqxTitulo t;
    TqxCedente& ced = t.Cedente();
    ced.TipoInscricao = tiPessoaJuridica;
    ced.NumeroCPFCGC = QStringLiteral("09361352000321");
    // The header takes 30 of these 40 characters, in capitals and without accents: CONFECCOES SAO
    // JOAO DA BOA VIS.
    ced.Nome = QStringLiteral("Confecções São João da Boa Vista Ltda ME"); // 40 characters
    TqxContaBancaria& conta = ced.ContaBancaria();
    conta.Banco().setCodigo(banco);
    conta.CodigoAgencia = QStringLiteral("0177");
    conta.NumeroConta = QStringLiteral("65373");
    conta.DigitoConta = QStringLiteral("0");
    t.SeuNumero = QStringLiteral("pedido-001");
    // Six digits are filled with zeros on the left to the eight of the field: 00231327.
    t.NossoNumero = QStringLiteral("231327");
    t.Carteira = QStringLiteral("109");
    t.TipoOcorrencia = toRemessaRegistrar;
    t.NumeroDocumento = QStringLiteral("NF 1234");
    t.DataVencimento = core::EncodeDate(2015, 7, 14);
    t.ValorDocumento = Currency::fromCents(38975);
    t.EspecieDocumento = edDuplicataMercantil;
    t.AceiteDocumento = adSim;
    t.DataDocumento = core::EncodeDate(2015, 7, 14);
    t.ValorMoraJuros = Currency::fromCents(13);
    // A reference into t, still valid for the second slip below because t itself is reused.
    TqxPessoa& sac = t.Sacado();
    sac.TipoInscricao = tiPessoaFisica;
    sac.NumeroCPFCGC = QStringLiteral("12345678909");
    sac.Nome = QStringLiteral("José Antônio da Silva");
    sac.Endereco().Rua = QStringLiteral("Rua São Bento");
    sac.Endereco().Numero = QStringLiteral("120");
    sac.Endereco().Complemento = QStringLiteral("apto 3");
    sac.Endereco().Bairro = QStringLiteral("Centro");
    // Five digits only, to show that a CEP is filled with zeros on the right: 01010 becomes
    // 01010000.
    sac.Endereco().CEP = QStringLiteral("01010");
    sac.Endereco().Cidade = QStringLiteral("São Paulo");
    // Lower case on purpose: the file must say SP.
    sac.Endereco().Estado = QStringLiteral("sp");
    // Add stores a copy, so t can be changed and added again without touching the first slip. The
    // Cedente and the account stay as they are and are shared by value.
    c.Titulos().Add(t);

    // Longer than the 25 positions, so the file gets REFERENCIA COM MAIS DE VI. Error messages
    // show the text in full.
    t.SeuNumero = QStringLiteral("Referência com mais de vinte e cinco letras");
    // Ten digits, but the two in front are zeros, so the number still fits the eight places as
    // 27714592. A ten-digit number without such zeros is refused in the failure test.
    t.NossoNumero = QStringLiteral("0027714592");
    t.Carteira = QStringLiteral("157");
    t.TipoOcorrencia = toRemessaProtestar;
    t.NumeroDocumento = QStringLiteral("dup-77/2026-B");
    // Cut to ten characters, DUP-77/202. A document number may lose its end, unlike the
    // our-number.
    t.DataVencimento = core::EncodeDate(2026, 12, 31);
    t.ValorDocumento = Currency::fromCents(123456789);
    t.EspecieDocumento = edNotaDebito;
    t.AceiteDocumento = adNao;
    // The field is numeric, so a missing date is written as 000000 and not as blanks.
    t.DataDocumento = core::TDateTime(); // never set
    t.ValorMoraJuros = Currency();
    // Discount, IOF and rebate were empty in the first slip and filled here, so each field is seen
    // both as zeros and with a value.
    t.DataDesconto = core::EncodeDate(2026, 12, 10);
    t.ValorDesconto = Currency::fromCents(150);
    t.ValorIOF = Currency::fromCents(38);
    t.ValorAbatimento = Currency::fromCents(200);
    sac.TipoInscricao = tiPessoaJuridica;
    sac.NumeroCPFCGC = QStringLiteral("16733872000107");
    sac.Nome = QStringLiteral("Comércio de Peças Irmãos Guimarães S/A");
    // Street, number and complement are joined into one field of 40. This street fills it alone,
    // so the number and the complement do not reach the file.
    sac.Endereco().Rua = QStringLiteral("Avenida Governador Ântônio Carlos Magalhães");
    sac.Endereco().Numero = QStringLiteral("1500");
    sac.Endereco().Complemento = QStringLiteral("sala 2");
    sac.Endereco().Bairro = QStringLiteral("Itaigara e Pituba");
    sac.Endereco().CEP = QStringLiteral("41825000");
    sac.Endereco().Cidade = QStringLiteral("Salvador");
    sac.Endereco().Estado = QStringLiteral("BA");
    c.Titulos().Add(t);
}

// One field of the file: the line (0 header, 1 and 2 the details, 3 the trailer), its positions
// and the text expected there. `estrutural` marks what any program's remittance of this layout
// writes alike.
struct Campo {
    // Positions count from 1 and both ends belong to the field, so its width is ate - de + 1.
    int linha, de, ate;
    QString esperado;
    // Off by default, so a row without the mark is compared only with our own files.
    bool estrutural = false;
};

// Written from the layout, apart from the writer: `banco` and `nome15` for the bank's fields.
std::vector<Campo> layout(const QString& banco, const QString& nome15)
{
    constexpr bool S = true;
    // Amounts take 13 digits in cents without a decimal mark; an amount of zero is all zeros.
    const QString z13 = rep('0', 13);
    return {
        {0, 1, 11, "01REMESSA01", S},
        {0, 12, 26, esq("COBRANCA", 15), S},
        {0, 27, 30, "0177"},
        {0, 31, 32, "00", S},
        {0, 33, 37, "65373"},
        {0, 38, 38, "0"},
        {0, 39, 46, rep(' ', 8), S},
        {0, 47, 76, "CONFECCOES SAO JOAO DA BOA VIS"},
        {0, 77, 79, banco, S},
        {0, 80, 94, nome15},
        {0, 95, 100, "140715", S},
        {0, 101, 394, rep(' ', 294), S},
        {0, 395, 400, "000001", S},

        {1, 1, 1, "1", S},
        {1, 2, 3, "02"},
        {1, 4, 17, "09361352000321"},
        {1, 18, 21, "0177"},
        {1, 22, 23, "00", S},
        {1, 24, 28, "65373"},
        {1, 29, 29, "0"},
        {1, 30, 37, rep(' ', 8)},
        {1, 38, 62, esq("PEDIDO-001", 25)},
        {1, 63, 70, "00231327"},
        {1, 71, 83, z13, S},
        {1, 84, 86, "109"},
        {1, 87, 107, rep(' ', 21), S},
        {1, 108, 108, "I", S},
        {1, 109, 110, "01", S},
        {1, 111, 120, esq("NF 1234", 10)},
        {1, 121, 126, "140715", S},
        {1, 127, 139, "0000000038975"},
        {1, 140, 142, banco, S},
        {1, 143, 147, "00000", S},
        {1, 148, 149, "01"},
        {1, 150, 150, "A"},
        {1, 151, 156, "140715", S},
        {1, 157, 160, rep(' ', 4)},
        {1, 161, 173, "0000000000013"},
        {1, 174, 179, "000000", S},
        {1, 180, 192, z13},
        {1, 193, 205, z13},
        {1, 206, 218, z13},
        {1, 219, 220, "01"},
        {1, 221, 234, "00012345678909"},
        {1, 235, 264, esq("JOSE ANTONIO DA SILVA", 30)},
        {1, 265, 274, rep(' ', 10), S},
        {1, 275, 314, esq("RUA SAO BENTO 120 APTO 3", 40)},
        {1, 315, 326, esq("CENTRO", 12)},
        {1, 327, 334, "01010000"},
        {1, 335, 349, esq("SAO PAULO", 15)},
        {1, 350, 351, "SP"},
        {1, 352, 394, rep(' ', 43)},
        {1, 395, 400, "000002", S},

        {2, 1, 1, "1"},
        {2, 2, 3, "02"},
        {2, 4, 17, "09361352000321"},
        {2, 18, 21, "0177"},
        {2, 22, 23, "00"},
        {2, 24, 28, "65373"},
        {2, 29, 29, "0"},
        {2, 30, 37, rep(' ', 8)},
        {2, 38, 62, "REFERENCIA COM MAIS DE VI"},
        {2, 63, 70, "27714592"},
        {2, 71, 83, z13},
        {2, 84, 86, "157"},
        {2, 87, 107, rep(' ', 21)},
        {2, 108, 108, "I"},
        {2, 109, 110, "09"},
        {2, 111, 120, "DUP-77/202"},
        {2, 121, 126, "311226"},
        {2, 127, 139, "0000123456789"},
        {2, 140, 142, banco},
        {2, 143, 147, "00000"},
        {2, 148, 149, "13"},
        {2, 150, 150, "N"},
        {2, 151, 156, "000000"},
        {2, 157, 160, rep(' ', 4)},
        {2, 161, 173, z13},
        {2, 174, 179, "101226"},
        {2, 180, 192, "0000000000150"},
        {2, 193, 205, "0000000000038"},
        {2, 206, 218, "0000000000200"},
        {2, 219, 220, "02"},
        {2, 221, 234, "16733872000107"},
        {2, 235, 264, "COMERCIO DE PECAS IRMAOS GUIMA"},
        {2, 265, 274, rep(' ', 10)},
        {2, 275, 314, "AVENIDA GOVERNADOR ANTONIO CARLOS MAGALH"},
        {2, 315, 326, "ITAIGARA E P"},
        {2, 327, 334, "41825000"},
        {2, 335, 349, esq("SALVADOR", 15)},
        {2, 350, 351, "BA"},
        {2, 352, 394, rep(' ', 43)},
        {2, 395, 400, "000003"},

        {3, 1, 1, "9", S},
        {3, 2, 394, rep(' ', 393), S},
        {3, 395, 400, "000004", S},
    };
}

// Checks the table itself before it is used to judge files. A gap would leave positions of the
// file unchecked, and an overlap or a wrong width would make a row contradict the layout.
TEST_F(Cnab400Itau, LayoutTableCoversEveryPositionOnce)
{
    // The name must have 15 characters, since its row covers 80-94; its content does not matter
    // here.
    const std::vector<Campo> campos = layout(QStringLiteral("341"), esq("X", 15));
    for (int linha = 0; linha < 4; ++linha) {
        // The position where the next field has to begin. After the row 12-26 it is 27, so a row
        // starting at 28 or 26 fails.
        int proxima = 1;
        for (const Campo& c : campos) {
            if (c.linha != linha)
                continue;
            EXPECT_EQ(c.de, proxima) << "line " << linha;
            EXPECT_EQ(c.esperado.size(), c.ate - c.de + 1) << "line " << linha << " at " << c.de;
            proxima = c.ate + 1;
        }
        // The last field must end at 400, which leaves 401 here. A line without any row would end
        // with 1 and fail too.
        EXPECT_EQ(proxima, 401) << "line " << linha;
    }
}

void conferir(const QStringList& linhas, const std::vector<Campo>& campos, bool soEstrutura)
{
    // With soEstrutura set, the rows particular to our data are passed over and the rest are
    // compared.
    for (const Campo& c : campos) {
        if (soEstrutura && !c.estrutural)
            continue;
        // Stops this helper when the file has too few lines, before the index below would go out
        // of range.
        ASSERT_LT(c.linha, linhas.size());
        // mid counts from 0, so positions 27-30 are mid(26, 4).
        EXPECT_EQ(linhas[c.linha].mid(c.de - 1, c.ate - c.de + 1), c.esperado)
            << "line " << c.linha << ", " << c.de << "-" << c.ate;
    }
}

TEST_F(Cnab400Itau, RemittanceFieldsOfBothBanks)
{
    struct Case {
        const char* banco;
        const char* nome15;
    };
    // Both names fill 15 positions, the second with a blank at its end. They are the bank names in
    // capitals, cut to the field.
    for (const Case& k : {Case{"341", "BANCO ITAU S.A."}, Case{"653", "BANCO INDUSVAL "}}) {
        SCOPED_TRACE(k.banco);
        const QString banco = QString::fromLatin1(k.banco);
        TqxCobranca c;
        preencher(c, banco);
        c.NomeArquivo = saida(banco, "dois-titulos");
        ASSERT_TRUE(c.GerarRemessa());

        const QByteArray bytes = bytesOf(c.NomeArquivo);
        // Each record is 400 bytes plus CR and LF, so four make 1608. Accented letters written in
        // more than one byte would break this sum.
        EXPECT_EQ(bytes.size(), 4 * 402);
        // Four line ends for four records: the last one is closed as well.
        EXPECT_EQ(bytes.count("\r\n"), 4);
        const QStringList linhas = loadLines(c.NomeArquivo);
        ASSERT_EQ(linhas.size(), 4);
        for (const QString& l : linhas)
            EXPECT_EQ(l.size(), 400);
        // False compares every row of the table, with the data from preencher.
        conferir(linhas, layout(banco, QString::fromLatin1(k.nome15)), false);
    }
}

TEST_F(Cnab400Itau, AnotherProgramsRemittanceHasTheStructureAtTheSamePositions)
{
    const QString libgen = cnabSample("341-cnab400-remessa-libgen.rem");
    if (!QFile::exists(libgen))
        GTEST_SKIP() << "no reference files";
    const QStringList linhas = loadLines(libgen);
    // Our own file has a second detail at this index. The record "2" found here is not compared,
    // only counted and measured.
    ASSERT_EQ(linhas.size(), 4); // header, one detail, a record "2" of its own, trailer
    for (const QString& l : linhas)
        EXPECT_EQ(l.size(), 400);
    // The bank name may be empty because its row is not structural and is skipped.
    conferir(linhas, layout(QStringLiteral("341"), QString()), true);
}

TEST_F(Cnab400Itau, OccurrenceAndSpeciesCodesSent)
{
    // Builds a remittance with this one slip and returns its detail, which comes after the header.
    // The bank and the two numbers are filled in here; the numbers appear in the refusal message.
    // An exception from the hook passes through to the caller.
    const auto uma = [](TqxTitulo& t) {
        TqxCobranca c;
        t.Cedente().ContaBancaria().Banco().setCodigo(QStringLiteral("341"));
        t.NossoNumero = QStringLiteral("123");
        t.SeuNumero = QStringLiteral("S1");
        c.Titulos().Add(t);
        QStringList linhas;
        remessa(QStringLiteral("341"), c, linhas);
        return linhas.at(1);
    };
    // These nine occurrences can be sent. Any other must be refused, for a wrong instruction code
    // would make the bank do something else with the slip.
    const std::pair<TTipoOcorrencia, const char*> enviadas[] = {
        {toRemessaRegistrar, "01"},          {toRemessaBaixar, "02"},
        {toRemessaConcederAbatimento, "04"}, {toRemessaCancelarAbatimento, "05"},
        {toRemessaAlterarVencimento, "06"},  {toRemessaAlterarNumeroControle, "08"},
        {toRemessaProtestar, "09"},          {toRemessaCancelarInstrucaoProtesto, "18"},
        {toRemessaDispensarJuros, "47"},
    };
    // Goes through every value from 0 to 70, return occurrences included. Nine are accepted, and
    // the other 62 must raise the error.
    for (int o = 0; o <= toRetornoOutrasOcorrencias; ++o) {
        SCOPED_TRACE(o);
        TqxTitulo t;
        t.TipoOcorrencia = static_cast<TTipoOcorrencia>(o);
        const char* codigo = nullptr;
        for (const auto& [tipo, c] : enviadas)
            if (tipo == o)
                codigo = c;
        // Index 108 is position 109, the first of the two that hold the occurrence.
        if (codigo)
            EXPECT_EQ(uma(t).mid(108, 2), QString::fromLatin1(codigo));
        else
            EXPECT_EQ(messageOf([&] { uma(t); }),
                      "Ocorrência inválida em remessa - Nosso número: 123 / Seu número: S1");
    }

    // Several species share a code, so the way back is not unique: 01 is read as
    // edDuplicataMercantil, whichever of the two was sent.
    const std::pair<TEspecieDocumento, const char*> especies[] = {
        {edDuplicataMercantil, "01"},
        {edDuplicataMercantialIndicacao, "01"},
        {edNotaPromissoria, "02"},
        {edNotaPromissoriaRural, "02"},
        {edNotaSeguro, "03"},
        {edMensalidadeEscolar, "04"},
        {edRecibo, "05"},
        {edContrato, "06"},
        {edCosseguros, "07"},
        {edDuplicataServico, "08"},
        {edDuplicataServicoIndicacao, "08"},
        {edLetraCambio, "09"},
        {edNotaDebito, "13"},
    };
    for (int e = 0; e <= edWarrant; ++e) {
        SCOPED_TRACE(e);
        TqxTitulo t;
        t.EspecieDocumento = static_cast<TEspecieDocumento>(e);
        // A species without a code of its own is sent as 99. Unlike an unknown occurrence, it is
        // no error.
        QString codigo = QStringLiteral("99");
        for (const auto& [especie, c] : especies)
            if (especie == e)
                codigo = QString::fromLatin1(c);
        // Positions 148-149.
        EXPECT_EQ(uma(t).mid(147, 2), codigo);
    }
}

// The fault is always put in slip 2, when the header and slip 1 have already been built. This
// shows that nothing of a half-finished remittance reaches the disk.
TEST_F(Cnab400Itau, RemittanceFailuresWriteNoFile)
{
    struct Case {
        const char* caso;
        // Changes a valid pair of slips, so the error can come only from this change.
        std::function<void(TqxCobranca&)> mudar;
        const char* mensagem;
    };
    const Case cases[] = {
        {"debitar-em-conta", [](TqxCobranca& c) { c.Titulos().Items(1).TipoOcorrencia = toRemessaDebitarEmConta; },
         "Ocorrência inválida em remessa - Nosso número: 0027714592 / Seu número: Referência com mais de vinte e "
         "cinco letras"},
        {"outro-banco",
         [](TqxCobranca& c) {
             // A remittance belongs to one bank, and a slip of another stops it.
             c.Titulos().Items(1).Cedente().ContaBancaria().Banco().setCodigo(QStringLiteral("001"));
         },
         "Titulo não pertence ao banco 341 - Banco Itaú S.A."},
        // The bank is checked first, then the occurrence, then the amounts.
        {"outro-banco-e-ocorrencia",
         [](TqxCobranca& c) {
             // Both faults at once. The expected message shows which check comes first.
             c.Titulos().Items(1).Cedente().ContaBancaria().Banco().setCodigo(QStringLiteral("001"));
             c.Titulos().Items(1).TipoOcorrencia = toRemessaDebitarEmConta;
         },
         "Titulo não pertence ao banco 341 - Banco Itaú S.A."},
        {"ocorrencia-e-valor",
         [](TqxCobranca& c) {
             c.Titulos().Items(1).TipoOcorrencia = toRemessaConcederDesconto;
             // The negative amount is not mentioned in the message, because the occurrence is
             // refused before any amount is written.
             c.Titulos().Items(1).ValorDocumento = Currency::fromCents(-1);
         },
         "Ocorrência inválida em remessa - Nosso número: 0027714592 / Seu número: Referência com mais de vinte e "
         "cinco letras"},
        {"valor-negativo", [](TqxCobranca& c) { c.Titulos().Items(1).ValorAbatimento = Currency::fromCents(-1); },
         "O valor -0,01 não cabe no campo de 13 posições (campo ValorAbatimento do título 2, posições 206 a 218, banco "
         "341 - Banco Itaú S.A.)"},
        // A cut our-number would register another slip at the bank.
        {"nosso-numero-longo", [](TqxCobranca& c) { c.Titulos().Items(1).NossoNumero = QStringLiteral("1027714592"); },
         "O valor 1027714592 não cabe no campo de 8 posições (campo NossoNumero do título 2, posições 63 a 70, banco "
         "341 - Banco Itaú S.A.)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.caso);
        TqxCobranca c;
        preencher(c, QStringLiteral("341"));
        k.mudar(c);
        c.NomeArquivo = dir.filePath(QString::fromLatin1(k.caso) + QStringLiteral(".rem"));
        // A file of the same name is already there. It must survive, so the records have to be
        // complete before the file is opened for writing.
        escrever(c.NomeArquivo, "OLD\r\n");
        EXPECT_EQ(messageOf([&] { c.GerarRemessa(); }), k.mensagem);
        EXPECT_EQ(bytesOf(c.NomeArquivo), QByteArray("OLD\r\n"));

        // The hook itself keeps what it built before the failing slip: the header and slip 1.
        QStringList linhas;
        // The same collection fails again when the hook is called directly, here with the lines in
        // view.
        EXPECT_ANY_THROW(remessa(QStringLiteral("341"), c, linhas));
        EXPECT_EQ(linhas.size(), 2);
    }

    // Bank 653 names itself.
    TqxCobranca c;
    preencher(c, QStringLiteral("653"));
    // Slip 1 still says 653, and the message names that bank, not the 341 of the slip that does
    // not belong.
    c.Titulos().Items(1).Cedente().ContaBancaria().Banco().setCodigo(QStringLiteral("341"));
    c.NomeArquivo = dir.filePath(QStringLiteral("653-outro-banco.rem"));
    EXPECT_EQ(messageOf([&] { c.GerarRemessa(); }), "Titulo não pertence ao banco 653 - Banco Indusval S. A. - Voiter");
    // There was no file before, and the failure must not leave an empty one.
    EXPECT_FALSE(QFile::exists(c.NomeArquivo));
}

// ---- Returns built here ---------------------------------------------------------------------

// A return detail of zeros with "1" in front and the given fields.
QString detalhe(std::initializer_list<std::pair<int, const char*>> campos)
{
    // Zeros are valid in each numeric field and mean "no date" in the date fields, so a case names
    // only what it is about. With an empty list the record is still acceptable.
    QString r = QStringLiteral("1") + rep('0', 399);
    // The fields are laid over the zeros in the order given, without changing the length.
    // Positions count from 1.
    for (const auto& [de, texto] : campos)
        r.replace(de - 1, qstrlen(texto), QString::fromLatin1(texto));
    return r;
}

// The count at 395-400 is blank, so this one trailer fits returns of any length.
const QString kTrailer = QStringLiteral("9").leftJustified(400, u' ');

TEST_F(Cnab400Itau, OccurrenceAndSpeciesCodesRead)
{
    // Several codes lead to one occurrence: 06 and 08 are both settled, and eight codes are
    // charges. Two digits that are not known become toRetornoOutrasOcorrencias, so a new code of
    // the bank does not stop the whole file. Text that is no number is an error, as X6 shows in
    // the failure test.
    const std::pair<const char*, TTipoOcorrencia> ocorrencias[] = {
        {"02", toRetornoRegistroConfirmado},
        {"03", toRetornoRegistroRecusado},
        {"06", toRetornoLiquidado},
        {"08", toRetornoLiquidado},
        {"09", toRetornoBaixado},
        {"11", toRetornoTituloEmSer},
        {"12", toRetornoAbatimentoConcedido},
        {"13", toRetornoAbatimentoCancelado},
        {"14", toRetornoVencimentoAlterado},
        {"16", toRetornoComandoRecusado},
        {"17", toRetornoComandoRecusado},
        {"19", toRetornoRecebimentoInstrucaoProtestar},
        {"20", toRetornoRecebimentoInstrucaoSustarProtesto},
        {"23", toRetornoEncaminhadoACartorio},
        {"32", toRetornoProtestado},
        {"34", toRetornoDespesasProtesto},
        {"45", toRetornoDespesasProtesto},
        {"35", toRetornoDespesasSustacaoProtesto},
        {"46", toRetornoDespesasSustacaoProtesto},
        {"26", toRetornoDebitoTarifas},
        {"30", toRetornoDebitoTarifas},
        {"33", toRetornoDebitoTarifas},
        {"36", toRetornoDebitoTarifas},
        {"44", toRetornoDebitoTarifas},
        {"48", toRetornoDebitoTarifas},
        {"51", toRetornoDebitoTarifas},
        {"56", toRetornoDebitoTarifas},
        {"00", toRetornoOutrasOcorrencias},
        {"01", toRetornoOutrasOcorrencias},
        {"25", toRetornoOutrasOcorrencias},
        {"31", toRetornoOutrasOcorrencias},
        {"47", toRetornoOutrasOcorrencias},
        {"49", toRetornoOutrasOcorrencias},
        {"50", toRetornoOutrasOcorrencias},
        {"57", toRetornoOutrasOcorrencias},
        {"99", toRetornoOutrasOcorrencias},
    };
    // Unknown, zero and blank codes all become edOutros. A blank before the digit is accepted, so
    // " 5" is read as 5.
    const std::pair<const char*, TEspecieDocumento> especies[] = {
        {"01", edDuplicataMercantil},
        {"02", edNotaPromissoria},
        {"03", edNotaSeguro},
        {"04", edMensalidadeEscolar},
        {"05", edRecibo},
        {"06", edContrato},
        {"07", edCosseguros},
        {"08", edDuplicataServico},
        {"09", edLetraCambio},
        {"13", edNotaDebito},
        {"10", edOutros},
        {"99", edOutros},
        {"00", edOutros},
        {"  ", edOutros},
        {" 5", edRecibo},
    };
    // All codes go into one return: 36 details for the occurrences, then 15 for the species.
    QStringList linhas{header400(QStringLiteral("341"))};
    for (const auto& [codigo, tipo] : ocorrencias)
        linhas << detalhe({{109, codigo}});
    // The occurrence is fixed at 02 here, so only the species varies.
    for (const auto& [codigo, especie] : especies)
        linhas << detalhe({{109, "02"}, {174, codigo}});
    linhas << kTrailer;

    TqxCobranca c;
    ASSERT_TRUE(retorno(QStringLiteral("341"), c, linhas));
    ASSERT_EQ(c.Titulos().Count(), static_cast<int>(std::size(ocorrencias) + std::size(especies)));
    // The index runs on through both loops and is not reset, because the slips come back in the
    // order of the lines. The loops must follow the same order as the ones that built the file.
    int i = 0;
    for (const auto& [codigo, tipo] : ocorrencias)
        EXPECT_EQ(c.Titulos().Items(i++).TipoOcorrencia, tipo) << codigo;
    for (const auto& [codigo, especie] : especies)
        EXPECT_EQ(c.Titulos().Items(i++).EspecieDocumento, especie) << '"' << codigo << '"';
}

TEST_F(Cnab400Itau, ReturnEdgeCases)
{
    const QString h = header400(QStringLiteral("341"));
    struct Case {
        const char* nome;
        QStringList linhas;
        // The slips expected, which can be fewer than the records between header and trailer.
        int titulos;
        std::function<void(const TqxCobranca&)> conferir;
    };
    // Each case is read from a real file through the collection and then checked by its own
    // function. In the case with a counted trailer, 000004 covers header, two details and the
    // trailer itself, not just the slips.
    const Case cases[] = {
        {"a record beginning 4 is skipped",
         {h, detalhe({{63, "00000001"}}), QStringLiteral("4").leftJustified(400, u'0'), detalhe({{63, "00000003"}}),
          kTrailer},
         2,
         [](const TqxCobranca& c) {
             // The skipped record leaves no empty slip behind, so the third record of the body is
             // item 1.
             EXPECT_EQ(c.Titulos().Items(0).NossoNumero, QStringLiteral("00000001"));
             EXPECT_EQ(c.Titulos().Items(1).NossoNumero, QStringLiteral("00000003"));
         }},
        {"a trailer counting its records",
         {h, detalhe({{63, "00000001"}}), detalhe({{63, "00000002"}}),
          QStringLiteral("9").leftJustified(394, u' ') + QStringLiteral("000004")},
         2,
         [](const TqxCobranca& c) { EXPECT_EQ(c.Titulos().Items(1).NossoNumero, QStringLiteral("00000002")); }},
        {"year 70 is 1970",
         {header400(QStringLiteral("341"), QStringLiteral("010170")), detalhe({{296, "311270"}}), kTrailer},
         1,
         [](const TqxCobranca& c) {
             // Two-digit years turn at 70: 70 is 1970, while 69 is 2069 in the next case. Header
             // and details must use the same turning point.
             EXPECT_EQ(c.DataArquivo, core::EncodeDate(1970, 1, 1));
             EXPECT_EQ(c.Titulos().Items(0).DataCredito, core::EncodeDate(1970, 12, 31));
         }},
        {"year 69 is 2069",
         {header400(QStringLiteral("341"), QStringLiteral("010169")), detalhe({{296, "311269"}}), kTrailer},
         1,
         [](const TqxCobranca& c) {
             EXPECT_EQ(c.DataArquivo, core::EncodeDate(2069, 1, 1));
             EXPECT_EQ(c.Titulos().Items(0).DataCredito, core::EncodeDate(2069, 12, 31));
         }},
        {"amounts in cents",
         {h,
          detalhe({{153, "0000000012345"},
                   {176, "0000000000210"},
                   {215, "0000000000001"},
                   {228, "0000000000002"},
                   {241, "0000000000003"},
                   {267, "0000000000004"},
                   {280, "          500"}}),
          kTrailer},
         1,
         [](const TqxCobranca& c) {
             const TqxTitulo& t = c.Titulos().Items(0);
             // The last two digits are the cents: 0000000012345 is 123,45.
             EXPECT_EQ(t.ValorDocumento, Currency::fromCents(12345));
             EXPECT_EQ(t.ValorDespesaCobranca, Currency::fromCents(210));
             EXPECT_EQ(t.ValorIOF, Currency::fromCents(1));
             EXPECT_EQ(t.ValorAbatimento, Currency::fromCents(2));
             EXPECT_EQ(t.ValorDesconto, Currency::fromCents(3));
             EXPECT_EQ(t.ValorMoraJuros, Currency::fromCents(4));
             // Blanks in front of the digits are read like zeros, so ten blanks and 500 make 5,00.
             EXPECT_EQ(t.ValorOutrosCreditos, Currency::fromCents(500));
         }},
        {"a blank credit date is no date and nothing carries over",
         {h, detalhe({{109, "06"}, {296, "150526"}, {2, "03"}}), detalhe({{109, "09"}, {296, "      "}}), kTrailer},
         2,
         [](const TqxCobranca& c) {
             EXPECT_EQ(c.Titulos().Items(0).DataCredito, core::EncodeDate(2026, 5, 15));
             // Code 03 is neither a person nor a company, so it becomes tiOutro instead of
             // stopping the read.
             EXPECT_EQ(c.Titulos().Items(0).Cedente().TipoInscricao, tiOutro);
             // The slip before has a credit date. Values kept from one record to the next would
             // put that date here.
             EXPECT_TRUE(c.Titulos().Items(1).DataCredito.isNull());
             EXPECT_EQ(c.Titulos().Items(1).Cedente().TipoInscricao, tiOutro); // "00"
             EXPECT_EQ(c.Titulos().Items(1).TipoOcorrencia, toRetornoBaixado);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nome);
        TqxCobranca c;
        // The name is the same for each case, and every save replaces the file of the case before.
        c.NomeArquivo = dir.filePath(QStringLiteral("edge.ret"));
        saveLines(k.linhas, c.NomeArquivo);
        ASSERT_TRUE(c.LerRetorno());
        ASSERT_EQ(c.Titulos().Count(), k.titulos);
        k.conferir(c);
    }
}

TEST_F(Cnab400Itau, ReturnFailures)
{
    const QString h = header400(QStringLiteral("341"));
    struct Case {
        const char* nome;
        QStringList linhas;
        const char* mensagem;
    };
    // The cases run from the file as a whole to single fields: no lines, another layout or bank,
    // then dates, numbers, record length, trailer and our-number. The trailer's count includes
    // header and trailer, so one detail makes 3 and a trailer saying 2 is refused.
    const Case cases[] = {
        {"empty", {}, "O retorno está vazio. Não há dados para processar"},
        {"another layout",
         {QStringLiteral("02RETORNO01COBRANCX").leftJustified(400, u' '), kTrailer},
         "r.ret não é um arquivo de retorno de cobrança"},
        {"short first line", {QStringLiteral("02RET")}, "r.ret não é um arquivo de retorno de cobrança"},
        {"another bank",
         {header400(QStringLiteral("237")), kTrailer},
         "Este não é um retorno de cobrança do banco 341 - Banco Itaú S.A."},
        {"header date",
         {header400(QStringLiteral("341"), QStringLiteral("310226")), kTrailer},
         "Registro inválido na linha 1 do arquivo r.ret: posições 95 a 100: \"310226\""},
        {"header number",
         {header400(QStringLiteral("341"), QStringLiteral("150526"), QStringLiteral("  x  ")), kTrailer},
         "Registro inválido na linha 1 do arquivo r.ret: posições 109 a 113: \"  x  \""},
        {"amount",
         {h, detalhe({}), detalhe({{153, "00000000123,4"}}), kTrailer},
         "Registro inválido na linha 3 do arquivo r.ret: posições 153 a 165: \"00000000123,4\""},
        {"occurrence",
         {h, detalhe({{109, "X6"}}), kTrailer},
         "Registro inválido na linha 2 do arquivo r.ret: posições 109 a 110: \"X6\""},
        {"credit date",
         {h, detalhe({{296, "300226"}}), kTrailer},
         "Registro inválido na linha 2 do arquivo r.ret: posições 296 a 301: \"300226\""},
        {"short detail",
         {h, QStringLiteral("1").leftJustified(300, u'0'), kTrailer},
         "Registro inválido na linha 2 do arquivo r.ret: 400 posições esperadas, 300 encontradas"},
        {"short trailer",
         {h, detalhe({}), QStringLiteral("9").leftJustified(120, u' ')},
         "Registro inválido na linha 3 do arquivo r.ret: 400 posições esperadas, 120 encontradas"},
        // Taken on trust, the last detail would be lost as the trailer.
        {"no trailer",
         {h, detalhe({{63, "00000001"}}), detalhe({{63, "00000002"}})},
         "O retorno r.ret está incompleto: falta o trailer do arquivo"},
        {"header alone", {h}, "O retorno r.ret está incompleto: falta o trailer do arquivo"},
        {"a trailer counting other records",
         {h, detalhe({}), QStringLiteral("9").leftJustified(394, u' ') + QStringLiteral("000002")},
         "O retorno r.ret não confere com o trailer do arquivo: 2 registros informados, 3 encontrados"},
        {"a trailer's count that is no number",
         {h, detalhe({}), QStringLiteral("9").leftJustified(394, u' ') + QStringLiteral("00000X")},
         "Registro inválido na linha 3 do arquivo r.ret: posições 395 a 400: \"00000X\""},
        // The our-number is a number of 8 places, as the amounts are numbers.
        {"our-number with a letter",
         {h, detalhe({{63, "00231327"}}), detalhe({{63, "X0231327"}}), kTrailer},
         "Registro inválido na linha 3 do arquivo r.ret: posições 63 a 70: \"X0231327\""},
        {"our-number with a blank inside",
         {h, detalhe({{63, "00 31327"}}), kTrailer},
         "Registro inválido na linha 2 do arquivo r.ret: posições 63 a 70: \"00 31327\""},
        {"our-number of blanks",
         {h, detalhe({{63, "        "}}), kTrailer},
         "Registro inválido na linha 2 do arquivo r.ret: posições 63 a 70: \"        \""},
        {"our-number with the byte 0x80",
         {h, detalhe({}).replace(62, 1, QChar(0x20AC)), kTrailer},
         "Registro inválido na linha 2 do arquivo r.ret: posições 63 a 70: \"\u20AC0000000\""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nome);
        TqxCobranca c;
        // No such file is written. The hook gets the lines directly and needs the name only for
        // its messages.
        c.NomeArquivo = QStringLiteral("r.ret");
        EXPECT_EQ(messageOf([&] { retorno(QStringLiteral("341"), c, k.linhas); }), k.mensagem);
    }
}

// A damaged our-number, in the file's own bytes (0x80 is "€" in Windows-1252): the read is
// refused naming line and positions and keeps no slip of the file, in both banks of the layout.
TEST_F(Cnab400Itau, ADamagedOurNumberIsRefusedAndKeepsNoSlip)
{
    // Both banks read this layout, so the same damage must be refused in each.
    for (const char* banco : {"341", "653"}) {
        SCOPED_TRACE(banco);
        const QString codigo = QString::fromLatin1(banco);
        TqxCobranca c;
        c.NomeArquivo = dir.filePath(QStringLiteral("bom.ret"));
        // A good return is read first, with number 42 and one slip. That is the state which the
        // failed reads must leave as it is.
        saveLines({header400(codigo, QStringLiteral("150526"), QStringLiteral("00042")), detalhe({{63, "00000001"}}),
                   kTrailer},
                  c.NomeArquivo);
        ASSERT_TRUE(c.LerRetorno());
        ASSERT_EQ(c.Titulos().Count(), 1);

        const struct {
            // The bytes as they stand in the file, always eight. The literal with 0x80 is split in
            // two because a hex escape would otherwise take in the digits that follow it.
            QByteArray nossoNumero;
            // The same field after decoding, written in UTF-8, as the message quotes it.
            const char* lido;
        } danos[] = {{"X0231327", "X0231327"},
                     {"\x80"
                      "0231327",
                      "\u20AC0231327"},
                     {"00 31327", "00 31327"},
                     {"        ", "        "}};
        for (const auto& d : danos) {
            SCOPED_TRACE(d.lido);
            QByteArray registro = detalhe({{63, "00231327"}}).toLatin1();
            // The damage is done on bytes, after the conversion: the euro sign has no place in
            // Latin-1, so toLatin1 could not produce the byte 0x80. Index 62 with length 8 covers
            // positions 63-70.
            registro.replace(62, 8, d.nossoNumero);
            const QByteArray bytes = header400(codigo, QStringLiteral("160526"), QStringLiteral("00043")).toLatin1()
                + "\r\n" + detalhe({{63, "00000005"}}).toLatin1() + "\r\n" + registro + "\r\n" + kTrailer.toLatin1()
                + "\r\n";
            c.NomeArquivo = dir.filePath(QStringLiteral("danificado.ret"));
            escrever(c.NomeArquivo, bytes);
            // The message carries the name just as it was set, here with its folder.
            EXPECT_EQ(messageOf([&] { c.LerRetorno(); }),
                      ("Registro inválido na linha 3 do arquivo " + c.NomeArquivo + ": posições 63 a 70: \""
                       + QString::fromUtf8(d.lido) + u'"')
                          .toStdString());
            // Still 42, not the 43 of the damaged file, so the header is not taken over ahead of
            // the details. The check repeats after each damage on the same collection.
            EXPECT_EQ(c.NumeroArquivo, 42);
            ASSERT_EQ(c.Titulos().Count(), 1);
            EXPECT_EQ(c.Titulos().Items(0).NossoNumero, QStringLiteral("00000001"));
        }
    }
}

// The same promise for an amount that cannot be read: the collection changes only when the whole
// file has been read.
TEST_F(Cnab400Itau, AnUnreadableRecordChangesNothing)
{
    TqxCobranca c;
    c.NomeArquivo = dir.filePath(QStringLiteral("bom.ret"));
    saveLines({header400(QStringLiteral("341"), QStringLiteral("150526"), QStringLiteral("00042")),
               detalhe({{63, "00000001"}}), kTrailer},
              c.NomeArquivo);
    ASSERT_TRUE(c.LerRetorno());

    c.NomeArquivo = dir.filePath(QStringLiteral("ruim.ret"));
    // Header number, header date and first detail are all valid and differ from the good file, so
    // anything taken over too early would be seen.
    saveLines({header400(QStringLiteral("341"), QStringLiteral("160526"), QStringLiteral("00043")), detalhe({}),
               detalhe({{153, "ABC"}}), kTrailer},
              c.NomeArquivo);
    // ABC replaces the first three of the 13 zeros, and the message quotes the whole field.
    EXPECT_EQ(messageOf([&] { c.LerRetorno(); }),
              ("Registro inválido na linha 3 do arquivo " + c.NomeArquivo + ": posições 153 a 165: \"ABC0000000000\"")
                  .toStdString());
    // Number, date and slip are all those of the first file, so a caller can go on using the
    // collection after a failed read.
    EXPECT_EQ(c.NumeroArquivo, 42);
    EXPECT_EQ(c.DataArquivo, core::EncodeDate(2026, 5, 15));
    ASSERT_EQ(c.Titulos().Count(), 1);
    EXPECT_EQ(c.Titulos().Items(0).NossoNumero, QStringLiteral("00000001"));
}

} // namespace
