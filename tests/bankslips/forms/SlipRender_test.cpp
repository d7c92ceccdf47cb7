// One slip of each form and of each bank with a mark, drawn at 300 dpi and read back by zbar
// (the barcode) and written to PDF and read back by poppler (the texts).
#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "bankslips/SlipChecker.h"
#include "bankslips/forms/SlipFixture.h"
#include "bankslips/forms/SlipForm.h"
#include "platform/report/Document.h"

using namespace bankslips;

namespace {

// Runs a command-line tool to its end and returns its standard output, decoded as UTF-8. The exit
// code and standard error are not looked at: a tool that cannot start, or is still running after
// 60 seconds, gives the "<no answer from ...>" text, which then shows up in the failed
// expectation.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QStringLiteral("<no answer from %1>").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Case {
    const char* banco;
    slipforms::Form form;
    // Also the source of the test's name, so it must start with "boleto-" and be unique in the
    // table; a repeated name would overwrite the other case's picture too.
    const char* file; // <build>/screenshots/<file>.png
    // Changes to the slip beyond the fixture's values; left empty, the slip is used as `preencher`
    // made it.
    std::function<void(TqxTitulo&)> extra = {};
    const char* recibo = "Recibo do Pagador"; // the payer receipt's caption
};

class SlipRender : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { slipforms::ensureApplication(); }
};

TEST_P(SlipRender, BarcodeScansToTheSlipsDigitsAndThePdfHoldsItsTexts)
{
    const Case& c = GetParam();
    // Declared before the slip, which is given its address, so that it is destroyed after it.
    core::FixedClock clock(slipforms::hoje());
    TqxTitulo t;
    t.setRelogio(&clock);
    slipforms::preencher(t, QString::fromLatin1(c.banco));
    // Set before `extra` runs, so that a case can still turn the receipt off.
    t.ImprimeComprovanteEntrega = aSim;
    if (c.extra)
        c.extra(t);
    // Read only after `extra`, so that the expected digits belong to the slip in its final state,
    // the same one the form is filled from.
    const QString codigo = t.CodigoBarra()->Codigo;
    const QString linha = t.CodigoBarra()->LinhaDigitavel();

    std::unique_ptr<SlipForm> form = slipforms::filled(t, c.form);
    const report::Document doc = form->Generate(clock.now());
    ASSERT_EQ(doc.pageCount(), 1);

    const QString dir = QStringLiteral(KAVRO_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    const QString png = dir + QStringLiteral("/") + QString::fromLatin1(c.file) + QStringLiteral(".png");
    const QImage page = report::renderPage(doc, 0, 300);
    // A4 is 210 mm wide: 210 / 25.4 * 300 = 2480 pixels.
    ASSERT_EQ(page.width(), 2480);
    ASSERT_TRUE(page.save(png));
    // The order of the options counts: every symbology is disabled first, then Interleaved 2 of 5
    // alone is enabled. `--raw` leaves out the symbology prefix and `trimmed` drops the final line
    // break, so the bare digits are compared.
    EXPECT_EQ(run(QStringLiteral("zbarimg"), {"--quiet", "--raw", "-Sdisable", "-Si25.enable", png}).trimmed(), codigo);

    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("boleto.pdf"));
    report::writePdf(doc, pdf);
    const QString text = run(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
    // The names are expected in capitals although the fixture gives them in mixed case, and its
    // 123456 cents as 1.234,56.
    for (const QString& expected : {linha, QString::fromUtf8(c.recibo), QStringLiteral("Ficha de Compensação"),
                                    QStringLiteral("TRANSPORTES AÇÃO LTDA"), QStringLiteral("COMÉRCIO SÃO JOÃO LTDA"),
                                    QStringLiteral("1.234,56")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // A date never set is printed blank, never as the date-time 0.
    EXPECT_FALSE(text.contains(QStringLiteral("1899"))) << text.toStdString();
}

const auto semRegistro = [](TqxTitulo& t) { t.CobrancaRegistrada = 0; };

const Case cases[] = {
    // the general form: the banks with a mark, two without, and 021 and 104 (the form of their pictures)
    {"399", slipforms::Form::Geral, "boleto-399"},
    {"356", slipforms::Form::Geral, "boleto-356"},
    {"748", slipforms::Form::Geral, "boleto-748"},
    {"341", slipforms::Form::Geral, "boleto-341",
     [](TqxTitulo& t) {
         // the registration copy instead of the delivery receipt, the typeable line in the payer receipt
         t.ImprimeComprovanteEntrega = aNao;
         t.ImprimeFichaRegistro = tSim;
         t.Cedente().LinhaDigitavelRecibPagador = QStringLiteral("1");
         // The only case with a guarantor, since `preencher` leaves that party empty; the number
         // has the 11 digits of a person, not the 14 of a company.
         t.SacadoAvalista().Nome = QStringLiteral("José Avalista");
         t.SacadoAvalista().NumeroCPFCGC = QStringLiteral("12345678909");
     },
     "Recibo Pagador"},
    {"341", slipforms::Form::Geral, "boleto-341-semDataDocumento", [](TqxTitulo& t) { t.DataDocumento = {}; }},
    {"653", slipforms::Form::Geral, "boleto-653"},
    {"033", slipforms::Form::Geral, "boleto-033"},
    {"246", slipforms::Form::Geral, "boleto-246"},
    {"212", slipforms::Form::Geral, "boleto-212"},
    {"756", slipforms::Form::Geral, "boleto-756"},
    {"707", slipforms::Form::Geral, "boleto-707"},
    {"224", slipforms::Form::Geral, "boleto-224"},
    {"643", slipforms::Form::Geral, "boleto-643"},
    {"329", slipforms::Form::Geral, "boleto-329"},
    {"604", slipforms::Form::Geral, "boleto-604"},
    {"457", slipforms::Form::Geral, "boleto-457"},
    {"094", slipforms::Form::Geral, "boleto-094"},
    {"001", slipforms::Form::Geral, "boleto-001"},
    {"237", slipforms::Form::Geral, "boleto-237",
     [](TqxTitulo& t) { t.Cedente().EnderecoCedente = QStringLiteral("Rua das Flores, 100 - Centro - Curitiba/PR"); }},
    {"021", slipforms::Form::Geral, "boleto-021"},
    {"104", slipforms::Form::Geral, "boleto-104"},
    // the bank forms
    {"021", slipforms::Form::B021, "boleto-021-TBoleto021"},
    {"104", slipforms::Form::B104, "boleto-104-TBoleto104"},
    {"399", slipforms::Form::SemRegistro, "boleto-399-TBoletoSemRegistro", semRegistro, "Recibo do Sacado"},
};

INSTANTIATE_TEST_SUITE_P(Forms, SlipRender, ::testing::ValuesIn(cases), [](const auto& info) {
    // Drops the 7 characters of "boleto-"; a shorter file name would make `substr` throw.
    std::string name = std::string(info.param.file).substr(7);
    // GoogleTest does not accept dashes in a parameter name: "boleto-021-TBoleto021" becomes
    // "b021TBoleto021".
    std::erase(name, '-');
    return "b" + name;
});

} // namespace
