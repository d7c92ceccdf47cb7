// One slip of each form and of each bank with a mark, drawn at 300 dpi and read back by zbar
// (the barcode) and written to PDF and read back by poppler (the texts).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "bankslips/SlipChecker.h"
#include "bankslips/forms/PreencherBoleto.h"
#include "bankslips/forms/SlipFixture.h"
#include "bankslips/forms/TBoleto.h"
#include "bankslips/forms/TBoleto021.h"
#include "bankslips/forms/TBoleto104.h"
#include "bankslips/forms/TBoletoSemRegistro.h"
#include "platform/report/Document.h"

using namespace bankslips;

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QStringLiteral("<no answer from %1>").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}

enum class Form { Geral, B021, B104, SemRegistro };

struct Case {
    const char* banco;
    Form form;
    const char* file; // <build>/screenshots/<file>.png
    std::function<void(TqxTitulo&)> extra = {};
};

/// The form filled for the slip, as the form choice would make it.
std::unique_ptr<SlipForm> filled(TqxTitulo& t, Form form)
{
    switch (form) {
    case Form::B021: {
        auto f = std::make_unique<TBoleto021>();
        PreencherBoleto021(t, *f);
        return f;
    }
    case Form::B104: {
        auto f = std::make_unique<TBoleto104>();
        PreencherBoleto104(t, *f);
        return f;
    }
    case Form::SemRegistro: {
        auto f = std::make_unique<TBoletoSemRegistro>();
        PreencherBoletoSemRegistro(t, *f);
        return f;
    }
    case Form::Geral: break;
    }
    auto f = std::make_unique<TBoleto>();
    PreencherBoleto(t, *f);
    return f;
}

class SlipRender : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }
};

TEST_P(SlipRender, BarcodeScansToTheSlipsDigitsAndThePdfHoldsItsTexts)
{
    const Case& c = GetParam();
    core::FixedClock clock(slipforms::hoje());
    TqxTitulo t;
    t.setRelogio(&clock);
    slipforms::preencher(t, QString::fromLatin1(c.banco));
    t.ImprimeComprovanteEntrega = aSim;
    if (c.extra)
        c.extra(t);
    const QString codigo = t.CodigoBarra()->Codigo;
    const QString linha = t.CodigoBarra()->LinhaDigitavel();

    std::unique_ptr<SlipForm> form = filled(t, c.form);
    const report::Document doc = form->Generate(clock.now());
    ASSERT_EQ(doc.pageCount(), 1);

    const QString dir = QStringLiteral(KAVRO_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    const QString png = dir + QStringLiteral("/") + QString::fromLatin1(c.file) + QStringLiteral(".png");
    const QImage page = report::renderPage(doc, 0, 300);
    ASSERT_EQ(page.width(), 2480);
    ASSERT_TRUE(page.save(png));
    EXPECT_EQ(run(QStringLiteral("zbarimg"), {"--quiet", "--raw", "-Sdisable", "-Si25.enable", png}).trimmed(), codigo);

    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("boleto.pdf"));
    report::writePdf(doc, pdf);
    const QString text = run(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
    for (const QString& expected : {linha, QStringLiteral("Recibo do "), QStringLiteral("Ficha de Compensação"),
                                    QStringLiteral("TRANSPORTES AÇÃO LTDA"), QStringLiteral("COMÉRCIO SÃO JOÃO LTDA"),
                                    QStringLiteral("1.234,56")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
}

const Case cases[] = {
    {"001", Form::Geral, "boleto-001"},
    {"237", Form::Geral, "boleto-237"},
    {"399", Form::Geral, "boleto-399"},
    {"021", Form::B021, "boleto-021"},
    {"104", Form::B104, "boleto-104"},
    {"399", Form::SemRegistro, "boleto-399-semregistro", [](TqxTitulo& t) { t.CobrancaRegistrada = 0; }},
};

INSTANTIATE_TEST_SUITE_P(Forms, SlipRender, ::testing::ValuesIn(cases), [](const auto& info) {
    return std::string(info.param.file).substr(7) == "399-semregistro" ? std::string("b399SemRegistro")
                                                                       : "b" + std::string(info.param.file).substr(7);
});

} // namespace
