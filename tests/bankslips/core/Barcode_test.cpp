// Barcode and typeable line of slips, re-verified by a checker of the test's own, and the bar
// image read back by a real decoder (zbarimg).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "TestRules.h"
#include "bankslips/SlipChecker.h"
#include "bankslips/core/TqxTitulo.h"
#include "platform/core/Errors.h"
#include "platform/core/Format.h"
#include "tests/support/MessageOf.h"
#include "tests/support/ZbarRead.h"

using namespace bankslips;

namespace {

using slipchecker::verify;

// Builds slips from table rows, has their rule classes produce the barcode, and compares code and
// typeable line with fixed texts as well as with an independent checker. A row goes through fill
// into a TqxTitulo, whose CodigoBarra hands back a TqxCobCodBar; from its Codigo come the typeable
// line, the bar pattern and the image. Refused input must raise an exact message and leave the
// slip's ChaveASBACE untouched. The rule classes sit in a shared registry and have to be
// registered before a slip is asked for its code, which the fixture does; the suites that set
// Codigo by hand need no rules.
struct Linha {
    const char* nome;
    int ano, mes, dia;
    std::int64_t centavos;
    const char* nossoNumero;
    const char* codigo;
    const char* linha;
};

// Agency 0057, account 12345, portfolio 109 of bank 341 (the free field of Itaú's manual).
constexpr Linha tabela[] = {
    {"exemplo do banco 341", 2020, 1, 1, 10000, "12345678", "34192812100000100001091234567800057123457000",
     "34191.09123 34567.800056 71234.570001 2 81210000010000"},
    {"vencimento 22/02/2025", 2025, 2, 22, 10000, "12345678", "34195100000000100001091234567800057123457000",
     "34191.09123 34567.800056 71234.570001 5 10000000010000"},
    {"vencimento 14/12/2026", 2026, 12, 14, 10000, "12345678", "34194166000000100001091234567800057123457000",
     "34191.09123 34567.800056 71234.570001 4 16600000010000"},
    {"vencimento 13/10/2049, dígito forçado a 1", 2049, 10, 13, 10000, "12345678",
     "34191999900000100001091234567800057123457000", "34191.09123 34567.800056 71234.570001 1 99990000010000"},
    {"vencimento 03/07/2000", 2000, 7, 3, 10000, "12345678", "34195100000000100001091234567800057123457000",
     "34191.09123 34567.800056 71234.570001 5 10000000010000"},
    {"valor 0,00, dígito forçado a 1", 2026, 12, 14, 0, "12345678", "34191166000000000001091234567800057123457000",
     "34191.09123 34567.800056 71234.570001 1 16600000000000"},
    {"valor 99.999.999,99", 2026, 12, 14, 9999999999, "12345678", "34193166099999999991091234567800057123457000",
     "34191.09123 34567.800056 71234.570001 3 16609999999999"},
    {"resto 1, dígito forçado a 1", 2026, 12, 14, 10000, "00000002", "34191166000000100001090000000240057123457000",
     "34191.09008 00000.240051 71234.570001 1 16600000010000"},
    {"resto 0, dígito forçado a 1", 2026, 12, 14, 10000, "00000004", "34191166000000100001090000000400057123457000",
     "34191.09008 00000.400051 71234.570001 1 16600000010000"},
};

// Tests that go through a slip use this fixture, because CodigoBarra looks the bank's rule class
// up in the registry. TypeableLine and BarPattern work on a bare TqxCobCodBar and are plain tests.
class Barcode : public ::testing::Test {
protected:
    // Runs once before the suite's first test. Registering the same classes again is a no-op, so
    // it does not matter whether another suite in the same program did it earlier.
    static void SetUpTestSuite() { testrules::registerTestRules(); }
};

// The account and our-number come from fillItau, which goes first so that the row's own date and
// value have the last word.
void fill(TqxTitulo& t, const Linha& l)
{
    testrules::fillItau(t, QString::fromLatin1(l.nossoNumero));
    t.DataVencimento = core::EncodeDate(l.ano, l.mes, l.dia);
    t.ValorDocumento = Currency::fromCents(l.centavos);
}

} // namespace

TEST_F(Barcode, TabelaDeTitulos)
{
    // The rows for 22/02/2025 and 03/07/2000 expect the same code: both dates have factor 1000, so
    // the code alone cannot tell them apart.
    for (const Linha& l : tabela) {
        SCOPED_TRACE(l.nome);
        TqxTitulo t;
        fill(t, l);
        const std::unique_ptr<TqxCobCodBar> barcode = t.CodigoBarra();
        const std::string code = barcode->Codigo.toStdString(), line = barcode->LinhaDigitavel().toStdString();
        // The fifth digit is the check digit, weighted 2 to 9 from the right over the other 43. In
        // the first row the sum is 658, which leaves 9 modulo 11, so the digit is 11 - 9 = 2. With
        // the value 0,00 the sum is 649, remainder 0; 11 is no single digit, so 1 is printed.
        // Remainder 1 would give 10 and becomes 1 too.
        EXPECT_EQ(code, l.codigo);
        // The line regroups the code: bank, currency digit and free field in three blocks, each
        // closed by its own digit, then the check digit, then factor and value. In the first row
        // the last block is 8121 followed by 0000010000.
        EXPECT_EQ(line, l.linha);
        verify(code, line);
        EXPECT_TRUE(t.ChaveASBACE.isEmpty());
    }
    // Each read is a new object.
    TqxTitulo t;
    fill(t, tabela[0]);
    // Both temporaries live until the end of the full expression, so equal addresses could only
    // mean a shared object.
    EXPECT_NE(t.CodigoBarra().get(), t.CodigoBarra().get());
}

TEST_F(Barcode, CentavosArredondadosParaLongeDoZero)
{
    TqxTitulo t;
    fill(t, tabela[2]);
    // Currency counts ten-thousandths, so 1'000'050 is half a cent above 100,00 and rounds up to
    // 10001 cents; the 1'000'049 below stays at 10000. The ten digits from index 9 are the value
    // field.
    t.ValorDocumento = Currency(1'000'050); // 100,0050
    EXPECT_EQ(t.CodigoBarra()->Codigo.mid(9, 10).toStdString(), "0000010001");
    t.ValorDocumento = Currency(1'000'049);
    EXPECT_EQ(t.CodigoBarra()->Codigo.mid(9, 10).toStdString(), "0000010000");
}

TEST_F(Barcode, RecusasDeixamOTituloComoEstava)
{
    struct Recusa {
        const char* nome;
        // A TDateTime and not day, month and year as in Linha, since two rows hold no calendar
        // date at all.
        core::TDateTime vencimento;
        // Held as Currency because two rows need fractions of a cent, which fromCents cannot
        // express.
        Currency valor;
        const char* mensagem;
    };
    // The limits are the widths of the fields. 02/07/2000 has factor 999, one short of four
    // digits, and the value field ends at 99.999.999,99. The value is judged after rounding at the
    // top, as 99.999.999,995 becomes 100.000.000,00, but -0,0001 is refused although it would
    // round to zero cents. Messages show the value as given, not rounded.
    const Recusa recusas[] = {
        {"vencimento não informado", core::TDateTime(), Currency::fromCents(100),
         "Título sem data de vencimento: o código de barras não pode ser gerado sem ela (campo DataVencimento)"},
        {"vencimento só com hora", core::TDateTime(0.5), Currency::fromCents(100),
         "Título sem data de vencimento: o código de barras não pode ser gerado sem ela (campo DataVencimento)"},
        {"vencimento 02/07/2000", core::EncodeDate(2000, 7, 2), Currency::fromCents(100),
         "Data de vencimento inválida para o código de barras: 02/07/2000"},
        {"vencimento antes da base", core::EncodeDate(1990, 1, 1), Currency::fromCents(100),
         "Data de vencimento inválida para o código de barras: 01/01/1990"},
        {"valor negativo", core::EncodeDate(2026, 12, 14), Currency(-1),
         "Valor do documento não cabe no código de barras: -0,0001"},
        {"valor de 100.000.000,00", core::EncodeDate(2026, 12, 14), Currency::fromCents(10'000'000'000),
         "Valor do documento não cabe no código de barras: 100.000.000,00"},
        {"valor que arredonda para 100.000.000,00", core::EncodeDate(2026, 12, 14), Currency(999'999'999'950),
         "Valor do documento não cabe no código de barras: 99.999.999,995"},
    };
    for (const Recusa& r : recusas) {
        SCOPED_TRACE(r.nome);
        TqxTitulo t;
        testrules::fillItau(t);
        t.DataVencimento = r.vencimento;
        t.ValorDocumento = r.valor;
        t.ChaveASBACE = "antes";
        try {
            t.CodigoBarra();
            // Not fatal, so the key check below and the remaining rows still run.
            ADD_FAILURE() << "no error";
        } catch (const core::Error& e) {
            EXPECT_STREQ(e.what(), r.mensagem);
        }
        EXPECT_EQ(t.ChaveASBACE, "antes");
    }
}

TEST_F(Barcode, ChaveAsbaceSoParaOCodigo021)
{
    TqxTitulo t;
    t.Cedente().ContaBancaria().Banco().setCodigo("21");
    t.NossoNumero = "123";
    t.DataVencimento = core::EncodeDate(2026, 12, 14);
    const auto barcode = t.CodigoBarra();
    // For 021 the key is the free field itself, here the our-number widened with zeros to 25
    // digits. The code was set as "21", so the comparison has to work on the widened code.
    EXPECT_EQ(t.ChaveASBACE.toStdString(), "0000000000000000000000123");
    // No table row covers this slip, so the checker is what vouches for the code and line here.
    verify(barcode->Codigo.toStdString(), barcode->LinhaDigitavel().toStdString());
    // A free field with a letter: the check digit raises, the key stays as it was.
    t.NossoNumero = "12A";
    t.ChaveASBACE = "antes";
    // The letter is found only when the check digit is computed, after the free field has been
    // built. The key must therefore be stored after that step, or a failed call would leave a new
    // key behind.
    EXPECT_THROW(t.CodigoBarra(), core::Error);
    EXPECT_EQ(t.ChaveASBACE, "antes");
    // Another bank clears it.
    testrules::fillItau(t);
    // The key still holds "antes" from the failed call, so finding it empty shows that a
    // successful call for bank 341 overwrites it.
    t.CodigoBarra();
    EXPECT_TRUE(t.ChaveASBACE.isEmpty());
}

TEST_F(Barcode, NaoDigitoNoCampoLivreENomeadoPelaPlataforma)
{
    // Bank 021's test rule gives the our-number widened to 25: the first non-digit from the right
    // is the one the conversion error names, and the field that holds it and the bank follow.
    struct Caso {
        const char* nossoNumero;
        // In "A000000000000000000000B00" the B is met first, as the digits are read from the
        // right.
        const char* nomeado;
    };
    const Caso casos[] = {{"12A", "A"}, {"A000000000000000000000B00", "B"}, {"1 2", " "}, {"X", "X"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nossoNumero);
        TqxTitulo t;
        t.Cedente().ContaBancaria().Banco().setCodigo("021");
        t.NossoNumero = c.nossoNumero;
        t.DataVencimento = core::EncodeDate(2026, 12, 14);
        const std::string platformMessage =
            testing_support::messageOf([&] { core::StrToInt(QString::fromLatin1(c.nomeado)); });
        // The bank stands without a name because the test rule of 021 publishes no GetNomeBanco; a
        // rule that does is shown as "902 - Banco de Teste".
        EXPECT_EQ(testing_support::messageOf([&] { t.CodigoBarra(); }),
                  platformMessage + " (campo NossoNumero, valor \"" + c.nossoNumero + "\", banco 021)");
    }
}

TEST(TypeableLine, OnlyFromFortyFourDigits)
{
    const std::string codigo = tabela[0].codigo;
    // One digit is replaced, not inserted, so the length stays 44 and the letter alone causes the
    // refusal.
    const std::string comLetra = codigo.substr(0, 20) + "A" + codigo.substr(21);
    struct Caso {
        const char* nome;
        std::string codigo;
        const char* linha; // nullptr: refused
    };
    const Caso casos[] = {
        {"vazio", "", ""},
        {"43 dígitos", codigo.substr(0, 43), nullptr},
        {"44 dígitos", codigo, tabela[0].linha},
        {"45 dígitos", codigo + "0", nullptr},
        {"uma letra", comLetra, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TqxCobCodBar b;
        b.Codigo = QString::fromStdString(c.codigo);
        // Tests the pointer, not the text: the empty code has "" here and must give an empty line
        // without an error, while nullptr marks a refusal.
        if (c.linha) {
            EXPECT_EQ(b.LinhaDigitavel().toStdString(), c.linha);
            continue;
        }
        EXPECT_EQ(testing_support::messageOf([&] { b.LinhaDigitavel(); }),
                  "Código de barras inválido para a linha digitável: \"" + c.codigo + "\" (são 44 dígitos)");
    }
}

TEST(BarPattern, PadroesEImagem)
{
    TqxCobCodBar b;
    b.Codigo = "1";
    // An odd count gets a leading zero, so "1" is drawn as "01". Bars carry the first digit of a
    // pair and spaces the second, 1 meaning wide: 0 is 00110 and 1 is 10001, interleaved to
    // 0100101001.
    EXPECT_EQ(b.GetPadraoBarras().toStdString(),
              "0000"
              "0100101001"
              "100");
    b.Codigo = "";
    EXPECT_EQ(b.GetPadraoBarras().toStdString(), "0000100");
    b.Codigo = "12";
    EXPECT_EQ(b.GetPadraoBarras().toStdString(),
              "0000"
              "1001000011"
              "100");
    b.Codigo = "12 4";
    EXPECT_EQ(b.GetPadraoBarras().toStdString(), "Erro");
    EXPECT_TRUE(b.Imagem().isNull());
    EXPECT_THROW(b.LinhaDigitavel(), core::Error);

    b.Codigo = tabela[0].codigo;
    // 4 for the start, 22 pairs of 10 and 3 for the stop make 227.
    EXPECT_EQ(b.GetPadraoBarras().size(), 227);
    const QImage image = b.Imagem();
    // Wide elements are 3 pixels: each pair takes 4 * 3 + 6 = 18, so 4 + 22 * 18 + 5 = 405. The
    // check is fatal because the pixel reads below rely on this size.
    ASSERT_EQ(image.width(), 405);
    ASSERT_EQ(image.height(), 50);
    // Start pattern: bar, space, bar, space of one pixel each; every row alike.
    for (int y : {0, 49}) {
        EXPECT_EQ(image.pixel(0, y), qRgb(0, 0, 0));
        EXPECT_EQ(image.pixel(1, y), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(2, y), qRgb(0, 0, 0));
        EXPECT_EQ(image.pixel(3, y), qRgb(255, 255, 255));
        // Stop pattern: a wide bar, a narrow space, a narrow bar.
        EXPECT_EQ(image.pixel(404, y), qRgb(0, 0, 0));
        EXPECT_EQ(image.pixel(403, y), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(400, y), qRgb(0, 0, 0));
        EXPECT_EQ(image.pixel(399, y), qRgb(255, 255, 255));
    }
}

TEST_F(Barcode, ZbarimgLeOsMesmos44Digitos)
{
    const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
    // Without the tool the test is skipped, so a passing run does not by itself mean that the
    // image was decoded.
    if (zbarimg.isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Linha& l : tabela) {
        SCOPED_TRACE(l.nome);
        TqxTitulo t;
        fill(t, l);
        // Compared with the table's digits and not with the slip's own Codigo, so an error shared
        // by code and image would still show.
        EXPECT_EQ(testing_support::readByZbar(t.CodigoBarra()->Imagem(), dir.filePath(QStringLiteral("barras.png")))
                      .toStdString(),
                  l.codigo);
    }
}
