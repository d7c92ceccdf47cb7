// Every bank's slip agrees with itself: a slip whose barcode is made fills its own form and the
// general one (the pictures') and, for the banks with files, writes its remittances; a slip that
// could not print is refused when its barcode is made. Probed over all 28 banks and their variants
// with every our-number length, and the banks' own long our-numbers read back from the PDF.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QFile>
#include <QTemporaryDir>

#include "bankslips/files/TqxCobranca.h"
#include "bankslips/forms/SaidaBoleto.h"
#include "bankslips/forms/ScriptedSlipServices.h"
#include "bankslips/forms/SlipFixture.h"
#include "bankslips/forms/SlipForm.h"
#include "platform/core/Errors.h"
#include "support/PdfTools.h"
#include "support/QtApp.h"
#include "tests/bankslips/CnabSamples.h"
#include "tests/support/MessageOf.h"

using namespace bankslips;
using testing_support::messageOf;

namespace {

struct Variante {
    const char* nome;
    const char* banco;
    std::function<void(TqxTitulo&)> ajustar = [](TqxTitulo&) {};
};

TqxContaBancaria& conta(TqxTitulo& t) { return t.Cedente().ContaBancaria(); }

// The 28 banks in their registration order, and the variants their rules tell apart.
const Variante variantes[] = {
    {"707", "707"},
    {"237", "237"},
    {"237 regra padrão", "237", [](TqxTitulo& t) { conta(t).NossoNumeroRegraPadrao = 1; }},
    {"237 correspondente 229", "237", [](TqxTitulo& t) { conta(t).BancoCorrespondente = QStringLiteral("229"); }},
    {"237 correspondente 320", "237",
     [](TqxTitulo& t) {
         conta(t).BancoCorrespondente = QStringLiteral("320");
         conta(t).CodigoAgenciaCorrespondente = QStringLiteral("45");
     }},
    {"237 correspondente 422", "237", [](TqxTitulo& t) { conta(t).BancoCorrespondente = QStringLiteral("422"); }},
    {"001 convênio de 7", "001"},
    {"001 convênio de 6", "001", [](TqxTitulo& t) { t.Cedente().CodigoConvenio = QStringLiteral("123456"); }},
    {"004", "004"},
    {"275", "275"},
    {"356", "356"},
    {"033", "033", [](TqxTitulo& t) { t.Carteira = QStringLiteral("101"); }},
    {"341", "341", [](TqxTitulo& t) { t.Carteira = QStringLiteral("109"); }},
    {"453", "453"},
    {"422", "422"},
    {"399 registrado", "399"},
    {"399 sem registro", "399", [](TqxTitulo& t) { t.CobrancaRegistrada = 0; }},
    {"479", "479"},
    {"409", "409", [](TqxTitulo& t) { t.Carteira = QStringLiteral("1"); }},
    {"347", "347"},
    {"653", "653"},
    {"745", "745", [](TqxTitulo& t) { t.Carteira = QStringLiteral("112"); }},
    {"748 registrado", "748", [](TqxTitulo& t) { t.Carteira = QStringLiteral("1"); }},
    {"748 sem registro", "748",
     [](TqxTitulo& t) {
         t.Carteira = QStringLiteral("1");
         t.CobrancaRegistrada = 0;
     }},
    {"756", "756", [](TqxTitulo& t) { t.Carteira = QStringLiteral("1"); }},
    {"104", "104"},
    {"104 com Cedente7posicoes", "104",
     [](TqxTitulo& t) {
         t.Cedente().Cedente7posicoes = true;
         t.Cedente().CodigoCedente = QStringLiteral("1234567");
     }},
    {"246", "246", [](TqxTitulo& t) { t.Carteira = QStringLiteral("109"); }},
    {"212", "212", [](TqxTitulo& t) { t.Carteira = QStringLiteral("109"); }},
    {"643", "643", [](TqxTitulo& t) { t.Carteira = QStringLiteral("109"); }},
    {"224", "224", [](TqxTitulo& t) { t.Carteira = QStringLiteral("109"); }},
    {"021", "021"},
    {"604", "604", [](TqxTitulo& t) { t.Carteira = QStringLiteral("109"); }},
    {"329", "329"},
    {"457", "457"},
    {"094", "094", [](TqxTitulo& t) { t.Cedente().CodigoCedente = QStringLiteral("123456789012"); }},
};

// An our-number of n digits, none of them a leading zero: 1234567890123...
QString digitos(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'1' + i % 9);
    return s;
}

class SlipAgreement : public ::testing::Test {
protected:
    SlipAgreement()
    {
        testing_support::qtApp();
        slipforms::ensureApplication();
    }

    // What goes wrong with the slip once its barcode is made: empty when it prints in its own
    // form and in the general one, and its bank's remittances write.
    std::string falhaDepoisDoCodigo(TqxTitulo& t)
    {
        std::string falhas;
        const auto tentar = [&falhas](const char* onde, const std::function<void()>& f) {
            const std::string m = messageOf(f);
            if (m != "(no error)")
                falhas += std::string(onde) + ": " + m + "\n";
        };
        tentar("formulário", [&] { CriarFormulario(t, core::FormatSettings::brazil()); });
        tentar("formulário geral", [&] { slipforms::filled(t, slipforms::Form::Geral); });
        const QString banco = conta(t).Banco().Codigo();
        for (const TLayoutArquivo layout : {laCNAB400, laCNAB240}) {
            if (banco != u"341" && banco != u"653" && banco != u"104")
                break;
            if (layout == laCNAB240 && banco != u"104")
                continue;
            const auto gerar = [&] {
                TqxCobranca c;
                c.LayoutArquivo = layout;
                c.NomeArquivo = dir.filePath(QStringLiteral("remessa.rem"));
                c.Titulos().Add(t);
                if (!c.GerarRemessa())
                    throw core::Error("nenhum arquivo");
            };
            // Bank 104's CNAB400 has 10 places for the our-number (63-72): a longer one, which
            // its barcode and its CNAB240 carry, is refused there by name, never cut.
            if (banco == u"104" && layout == laCNAB400 && t.NossoNumero.size() > 10) {
                const std::string esperada = "O valor " + t.NossoNumero.toStdString()
                    + " não cabe no campo de 10 posições (campo NossoNumero do título 1, posições 63 a 72, banco "
                      "104 - Caixa Econ. Federal)";
                if (const std::string m = messageOf(gerar); m != esperada)
                    falhas += "remessa CNAB400: " + m + "\n";
                continue;
            }
            tentar(layout == laCNAB240 ? "remessa CNAB240" : "remessa CNAB400", gerar);
        }
        return falhas;
    }

    QTemporaryDir dir;
};

// The our-number from 1 to 20 digits, also with its check digit shown: either the barcode is
// refused, or everything else the slip is used for works.
TEST_F(SlipAgreement, ASlipWithABarcodePrintsAndWritesItsRemittancesWhateverItsOurNumber)
{
    for (const Variante& v : variantes) {
        int maior = 0;
        for (int n = 1; n <= 20; ++n) {
            for (const int digitoImpresso : {0, 1}) {
                SCOPED_TRACE(std::string(v.nome) + ", our-number of " + std::to_string(n) + " digits"
                             + (digitoImpresso ? ", digit shown" : ""));
                TqxTitulo t;
                slipforms::preencher(t, QString::fromLatin1(v.banco));
                v.ajustar(t);
                t.NossoNumero = digitos(n);
                conta(t).ImprimirDigitoBoleto = digitoImpresso;
                if (messageOf([&] { t.CodigoBarra(); }) != "(no error)")
                    continue; // refused when made
                maior = std::max(maior, n);
                EXPECT_EQ(falhaDepoisDoCodigo(t), "");
            }
        }
        // Every bank takes some our-number, and none an endless one.
        EXPECT_GT(maior, 5) << v.nome;
        EXPECT_LT(maior, 20) << v.nome;
    }
}

struct RegraDoProjeto {
    const char* nome;
    const char* banco;
    const char* carteira;
    const char* nossoNumero;
    const char* mostrado; // in the our-number boxes
};

// The banks' own rule rows whose our-numbers are longer than the printed box was: the slip's PDF
// shows the number its barcode carries, poppler reads it back and zbar reads the barcode.
TEST_F(SlipAgreement, TheRuleRowsLongOurNumbersPrintAsTheirBarcodesCarryThem)
{
    const RegraDoProjeto regras[] = {
        {"356", "356", "09", "123456789012", "0123456789012"},
        {"745", "745", "112", "12345678901", "12345678901-0"},
        {"104", "104", "09", "14000000000000123", "14000000000000123-1"},
    };
    for (const RegraDoProjeto& r : regras) {
        SCOPED_TRACE(r.nome);
        TqxTitulo t;
        slipforms::preencher(t, QString::fromLatin1(r.banco));
        t.Carteira = QString::fromLatin1(r.carteira);
        t.NossoNumero = QString::fromLatin1(r.nossoNumero);
        const auto barras = t.CodigoBarra();
        const std::unique_ptr<SlipForm> form = CriarFormulario(t, core::FormatSettings::brazil());
        EXPECT_EQ(form->control(QStringLiteral("txtNossoNumero3")).Caption, QString::fromLatin1(r.mostrado));

        slipforms::ScriptedPrinters printers;
        slipforms::ScriptedPreview preview;
        slipforms::ScriptedPrint print;
        SaidaBoleto saida(t, ServicosBoleto{printers, preview, print});
        saida.pastaTemporaria = dir.path();
        QStringList mensagem;
        const QString pdf = saida.GerarPDF(QString(), QStringLiteral("A"), mensagem);
        const QString texto = testing_support::pdfText(pdf);
        EXPECT_TRUE(texto.contains(QString::fromLatin1(r.mostrado))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(barras->LinhaDigitavel())) << texto.toStdString();
        const QString png = dir.filePath(QStringLiteral("slip-") + QString::fromLatin1(r.nome));
        testing_support::runTool(QStringLiteral("pdftoppm"), {"-r", "300", "-png", "-singlefile", pdf, png});
        EXPECT_EQ(testing_support::runTool(QStringLiteral("zbarimg"),
                                           {"--quiet", "--raw", "-Sdisable", "-Si25.enable",
                                            png + QStringLiteral(".png")})
                      .trimmed(),
                  barras->Codigo);
    }
}

// A bank-104 slip with the 17-digit our-number of its barcode: the CNAB240 remittance carries
// those 17 digits, at 41-57 after three zeros as the reference remittance has them; a number of
// up to 11 digits keeps its place at 47-57 after blanks.
TEST_F(SlipAgreement, Bank104CNAB240CarriesTheOurNumberOfTheBarcode)
{
    struct Caso {
        const char* nossoNumero;
        const char* posicoes38a57;
    };
    const Caso casos[] = {
        {"14000000000000123", "00014000000000000123"}, {"24000000011136997", "00024000000011136997"},
        {"123456789012", "00000000123456789012"},      {"12345678901", "         12345678901"},
        {"9000000123", "         09000000123"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nossoNumero);
        TqxTitulo t;
        slipforms::preencher(t, QStringLiteral("104"));
        t.NossoNumero = QString::fromLatin1(k.nossoNumero);
        // The our-number as the barcode carries it: K (7) + N[3..5] + N[1] + N[6..8] + N[2] + N[9..17].
        const QString livre = t.CodigoBarra()->Codigo.mid(19);
        const QString doCodigo =
            livre.mid(10, 1) + livre.mid(14, 1) + livre.mid(7, 3) + livre.mid(11, 3) + livre.mid(15, 9);

        TqxCobranca c;
        c.LayoutArquivo = laCNAB240;
        c.NomeArquivo = dir.filePath(QStringLiteral("remessa240.rem"));
        c.Titulos().Add(t);
        ASSERT_TRUE(c.GerarRemessa());
        QFile f(c.NomeArquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> linhas = f.readAll().split('\n');
        const QString p = QString::fromLatin1(linhas.at(2)).trimmed();
        ASSERT_EQ(p.mid(13, 1), u"P");
        EXPECT_EQ(p.mid(37, 20), QString::fromLatin1(k.posicoes38a57));
        // Blanks before a short number stand for its leading zeros.
        EXPECT_EQ(p.mid(40, 17).replace(u' ', u'0'), doCodigo);
    }

    // The reference remittance, written by another library, holds its 17-digit our-number at the
    // same places.
    if (QFile ref(testing_support::cnabSample("104-cnab240-remessa-libgen.rem")); ref.open(QIODevice::ReadOnly)) {
        const QString p = QString::fromLatin1(ref.readAll().split('\n').at(2));
        ASSERT_EQ(p.mid(13, 1), u"P");
        EXPECT_EQ(p.mid(37, 20), QString::fromLatin1(casos[0].posicoes38a57));
    }

    // Wider than the barcode takes: refused by both, naming the positions in the file.
    TqxTitulo t;
    slipforms::preencher(t, QStringLiteral("104"));
    t.NossoNumero = QStringLiteral("140000000000001234");
    EXPECT_EQ(messageOf([&] { t.CodigoBarra(); }),
              "O valor 140000000000001234 não cabe no campo de 17 posições (campo NossoNumero, banco 104 - Caixa "
              "Econ. Federal)");
    TqxCobranca c;
    c.LayoutArquivo = laCNAB240;
    c.NomeArquivo = dir.filePath(QStringLiteral("recusada.rem"));
    c.Titulos().Add(t);
    EXPECT_EQ(messageOf([&] { c.GerarRemessa(); }),
              "O valor 140000000000001234 não cabe no campo de 17 posições (campo NossoNumero do título 1, posições "
              "41 a 57, banco 104 - Caixa Econ. Federal)");
    EXPECT_FALSE(QFile::exists(c.NomeArquivo));
}

} // namespace
