// Every bank's slip agrees with itself: a slip whose barcode is made fills its own form and the
// general one (the pictures') and, for the banks with files, writes its remittances; a slip that
// could not print is refused when its barcode is made. Probed over all 28 banks and their variants
// with every our-number length, and the banks' own long our-numbers read back from the PDF.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "bankslips/SlipChecker.h"
#include "bankslips/core/TqxBanco.h"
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
#include "tests/support/ZbarRead.h"

using namespace bankslips;
using testing_support::messageOf;

namespace {

struct Variante {
    const char* nome;
    const char* banco;
    std::function<void(TqxTitulo&)> ajustar = [](TqxTitulo&) {};
};

TqxContaBancaria& conta(TqxTitulo& t) { return t.Cedente().ContaBancaria(); }

// The 28 banks in their registration order, and the variants their rules tell apart: 37 in all.
const Variante variantes[] = {
    {"707", "707"},
    {"237", "237"},
    {"237 regra padrão", "237", [](TqxTitulo& t) { conta(t).NossoNumeroRegraPadrao = 1; }},
    {"237 correspondente 229", "237", [](TqxTitulo& t) { conta(t).BancoCorrespondente = QStringLiteral("229"); }},
    {"237 correspondente 707", "237", [](TqxTitulo& t) { conta(t).BancoCorrespondente = QStringLiteral("707"); }},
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

// The display name of a bank, as its refusals name it (the bank tests hold each name to its text).
std::string nomeDoBanco(const QString& codigo)
{
    TqxBanco banco;
    banco.setCodigo(codigo);
    return banco.Nome().toStdString();
}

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

// Slips with digits drawn at random (a fixed seed, so the same slips every run) in every variant:
// each barcode and typeable line holds by the federation's rules as checked apart, and what every
// slip gives (barcode, line and check digit, or the refusal) is what it gave before, summed up in
// one digest.
TEST_F(SlipAgreement, RandomSlipsGiveTheBarcodesTheyAlwaysGave)
{
    std::mt19937 sorteio(20261214u);
    const auto numero = [&sorteio](int menor, int maior) {
        const int n = menor + static_cast<int>(sorteio() % static_cast<unsigned>(maior - menor + 1));
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + static_cast<int>(sorteio() % 10));
        return s;
    };
    QCryptographicHash resumo(QCryptographicHash::Sha256);
    int feitos = 0;
    for (const Variante& v : variantes) {
        int doBanco = 0;
        for (int i = 0; i < 200; ++i) {
            SCOPED_TRACE(std::string(v.nome) + ", slip " + std::to_string(i));
            TqxTitulo t;
            slipforms::preencher(t, QString::fromLatin1(v.banco));
            TqxContaBancaria& c = conta(t);
            c.CodigoAgencia = numero(1, 4);
            c.DigitoAgencia = numero(1, 1);
            c.PostoAgencia = numero(1, 2);
            c.NumeroConta = numero(1, 5);
            c.DigitoConta = numero(1, 1);
            c.TipoContrato = numero(1, 2);
            c.NumeroContrato = numero(1, 7);
            c.DigitoContrato = numero(1, 1);
            t.Cedente().CodigoCedente = numero(1, 5);
            t.Cedente().DigitoCodigoCedente = numero(1, 1);
            t.Cedente().CodigoConvenio = numero(7, 7);
            t.Cedente().CodigoEmpresaBanco = numero(1, 8);
            t.NossoNumero = numero(1, 8);
            t.Carteira = numero(1, 2);
            t.Parcela = numero(1, 3);
            t.DataJuliana = numero(4, 4);
            t.DataVencimento = core::EncodeDate(2000, 7, 3) + static_cast<double>(sorteio() % 17000);
            t.ValorDocumento = Currency::fromCents(static_cast<std::int64_t>(sorteio() % 1'000'000'000));
            v.ajustar(t);
            std::string saida;
            const std::string m = messageOf([&] {
                const auto barras = t.CodigoBarra();
                const std::string codigo = barras->Codigo.toStdString(), linha = barras->LinhaDigitavel().toStdString();
                slipchecker::verify(codigo, linha);
                saida = codigo + " " + linha + " " + t.CalcularDigitoNossoNumero().toStdString();
            });
            if (m == "(no error)")
                ++doBanco;
            else
                saida = "! " + m;
            resumo.addData(QByteArray::fromStdString(std::string(v.nome) + "|" + saida + "\n"));
        }
        // Most random slips of every variant make a barcode: the digest is not one of refusals.
        EXPECT_GT(doBanco, 100) << v.nome;
        feitos += doBanco;
    }
    EXPECT_GT(feitos, 5000);
    EXPECT_EQ(resumo.result().toHex().toStdString(),
              "acd981ce50eb8815ce7b466050e087c273691394418c49b356d60022c2f18256");
}

// What a user gets from a slip: its barcode, its typeable line, its form and its PDF (the folder
// is left without a file when the PDF is refused). Empty when each refuses it with the message
// expected, else what differs.
std::string recusaEmCadaSaida(TqxTitulo& t, const QString& pasta, const std::string& esperada)
{
    QDir().mkpath(pasta);
    std::string diferencas;
    const auto conferir = [&](const char* onde, const std::function<void()>& f) {
        if (const std::string m = messageOf(f); m != esperada)
            diferencas += std::string(onde) + ": " + m + "\n";
    };
    conferir("código de barras", [&] { t.CodigoBarra(); });
    conferir("linha digitável", [&] { t.CodigoBarra()->LinhaDigitavel(); });
    conferir("formulário", [&] { CriarFormulario(t, core::FormatSettings::brazil()); });
    conferir("PDF", [&] {
        slipforms::ScriptedPrinters printers;
        slipforms::ScriptedPreview preview;
        slipforms::ScriptedPrint print;
        SaidaBoleto saida(t, ServicosBoleto{printers, preview, print});
        saida.pastaTemporaria = pasta;
        QStringList mensagem;
        saida.GerarPDF(QString(), QStringLiteral("A"), mensagem);
    });
    // The PDF goes into a private folder inside it.
    for (QDirIterator it(pasta, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        diferencas += "gravado: " + it.next().toStdString() + "\n";
    return diferencas;
}

// A slip whose our-number was left blank would carry zeros in its place, in every bank's barcode:
// each of the banks' variants refuses its barcode, typeable line, form and PDF, naming the field
// and the bank.
TEST_F(SlipAgreement, NoBarcodeNorPrintedSlipWithoutAnOurNumber)
{
    for (const Variante& v : variantes) {
        for (const char* nossoNumero : {"", "   "}) {
            SCOPED_TRACE(std::string(v.nome) + ", our-number \"" + nossoNumero + "\"");
            TqxTitulo t;
            slipforms::preencher(t, QString::fromLatin1(v.banco));
            v.ajustar(t);
            t.NossoNumero = QString::fromLatin1(nossoNumero);
            const std::string esperada = "Título sem nosso número: o código de barras não pode ser gerado sem ele "
                                         "(campo NossoNumero, banco "
                + std::string(v.banco) + " - " + nomeDoBanco(QString::fromLatin1(v.banco)) + ")";
            EXPECT_EQ(recusaEmCadaSaida(t, dir.filePath(QStringLiteral("sem-nosso-numero")), esperada), "");
            EXPECT_TRUE(t.ChaveASBACE.isEmpty()); // the refusal leaves the slip as it was
        }
    }
}

// An our-number with a letter, in every variant: the refusal names the field, its value and the
// bank, wherever the letter is found (a check digit, the free field, the barcode's own digit) and
// wherever it stands (bank 399 unregistered leaves the last three characters out of its barcode).
TEST_F(SlipAgreement, AnOurNumberWithALetterIsRefusedNamingFieldValueAndBank)
{
    for (const Variante& v : variantes) {
        for (const char* nossoNumero : {"1B345", "1b345", "123B5", "1234b"}) {
            SCOPED_TRACE(std::string(v.nome) + ", our-number " + nossoNumero);
            TqxTitulo t;
            slipforms::preencher(t, QString::fromLatin1(v.banco));
            v.ajustar(t);
            t.NossoNumero = QString::fromLatin1(nossoNumero);
            const std::string esperada = "'B' não é um valor inteiro válido (campo NossoNumero, valor \""
                + std::string(nossoNumero) + "\", banco " + v.banco + " - " + nomeDoBanco(QString::fromLatin1(v.banco))
                + ")";
            EXPECT_EQ(recusaEmCadaSaida(t, dir.filePath(QStringLiteral("nosso-numero-com-letra")), esperada), "");
        }
    }
    // Two letters where bank 399 unregistered takes its check characters: named from the right,
    // as its check digit reads them.
    TqxTitulo t;
    slipforms::preencher(t, QStringLiteral("399"));
    t.CobrancaRegistrada = 0;
    t.NossoNumero = QStringLiteral("12AB5");
    EXPECT_EQ(
        recusaEmCadaSaida(t, dir.filePath(QStringLiteral("nosso-numero-com-letras")),
                          "'B' não é um valor inteiro válido (campo NossoNumero, valor \"12AB5\", banco 399 - HSBC)"),
        "");
}

// An our-number wider than every variant takes is refused as it was typed, naming the field and
// the bank, from the barcode to the PDF.
TEST_F(SlipAgreement, AnOurNumberTooWideIsRefusedAsTypedNamingFieldAndBank)
{
    const QString nossoNumero = digitos(20);
    for (const Variante& v : variantes) {
        SCOPED_TRACE(v.nome);
        TqxTitulo t;
        slipforms::preencher(t, QString::fromLatin1(v.banco));
        v.ajustar(t);
        t.NossoNumero = nossoNumero;
        const std::string m = messageOf([&] { t.CodigoBarra(); });
        const std::string inicio = "O valor " + nossoNumero.toStdString() + " não cabe no campo de ";
        const std::string fim = " posições (campo NossoNumero, banco " + std::string(v.banco) + " - "
            + nomeDoBanco(QString::fromLatin1(v.banco)) + ")";
        EXPECT_TRUE(m.starts_with(inicio) && m.ends_with(fim)) << m;
        EXPECT_EQ(recusaEmCadaSaida(t, dir.filePath(QStringLiteral("nosso-numero-largo")), m), "");
    }
}

// The letter in another number field, or in two, is named where it is.
TEST_F(SlipAgreement, ALetterInAnotherFieldIsNamedWhereItIs)
{
    TqxTitulo t;
    slipforms::preencher(t, QStringLiteral("341"));
    t.Carteira = QStringLiteral("109");
    t.Cedente().ContaBancaria().NumeroConta = QStringLiteral("12X45");
    EXPECT_EQ(recusaEmCadaSaida(t, dir.filePath(QStringLiteral("conta")),
                                "'X' não é um valor inteiro válido (campo Cedente.ContaBancaria.NumeroConta, valor "
                                "\"12X45\", banco 341 - Banco Itaú S.A.)"),
              "");
    t.NossoNumero = QStringLiteral("12X4");
    EXPECT_EQ(messageOf([&] { t.CodigoBarra(); }),
              "'X' não é um valor inteiro válido (campo NossoNumero, valor \"12X4\" ou campo "
              "Cedente.ContaBancaria.NumeroConta, valor \"12X45\", banco 341 - Banco Itaú S.A.)");
}

// In a remittance the letter is named with the slip of the collection that holds it, and no file
// is written: bank 104's CNAB240 header carries the check digit of agency and account.
TEST_F(SlipAgreement, ARemittanceNamesTheSlipWhoseFieldHoldsALetter)
{
    TqxCobranca c;
    c.LayoutArquivo = laCNAB240;
    c.NomeArquivo = dir.filePath(QStringLiteral("com-letra.rem"));
    TqxTitulo t;
    slipforms::preencher(t, QStringLiteral("104"));
    conta(t).CodigoAgencia = QStringLiteral("0A57");
    c.Titulos().Add(t);
    EXPECT_EQ(messageOf([&] { c.GerarRemessa(); }),
              "'A' não é um valor inteiro válido (campo Cedente.ContaBancaria.CodigoAgencia do título 1, valor "
              "\"0A57\", banco 104 - Caixa Econ. Federal)");
    EXPECT_FALSE(QFile::exists(c.NomeArquivo));
}

// A slip without a due date says so, from the barcode to the PDF; a date the barcode cannot carry
// keeps its own message.
TEST_F(SlipAgreement, ASlipWithoutADueDateIsRefusedSayingSo)
{
    TqxTitulo t;
    slipforms::preencher(t, QStringLiteral("237"));
    t.DataVencimento = core::TDateTime();
    EXPECT_EQ(recusaEmCadaSaida(t, dir.filePath(QStringLiteral("sem-vencimento")),
                                "Título sem data de vencimento: o código de barras não pode ser gerado sem ela (campo "
                                "DataVencimento)"),
              "");
    t.DataVencimento = core::EncodeDate(2000, 7, 2);
    EXPECT_EQ(messageOf([&] { t.CodigoBarra(); }), "Data de vencimento inválida para o código de barras: 02/07/2000");
}

// A remittance is not a printed slip: where the bank assigns the our-number and the layout leaves
// its place blank or zero, a slip without one still goes into the remittance.
TEST_F(SlipAgreement, ARemittanceMayCarryASlipWithoutAnOurNumber)
{
    for (const Variante& v : variantes) {
        const QString banco = QString::fromLatin1(v.banco);
        if (banco != u"341" && banco != u"653" && banco != u"104")
            continue;
        for (const TLayoutArquivo layout : {laCNAB400, laCNAB240}) {
            if (layout == laCNAB240 && banco != u"104")
                continue;
            SCOPED_TRACE(std::string(v.nome) + (layout == laCNAB240 ? ", CNAB240" : ", CNAB400"));
            TqxTitulo t;
            slipforms::preencher(t, banco);
            v.ajustar(t);
            t.NossoNumero.clear();
            t.EmissaoBoleto = ebBancoEmite;
            TqxCobranca c;
            c.LayoutArquivo = layout;
            c.NomeArquivo = dir.filePath(QStringLiteral("sem-nosso-numero.rem"));
            c.Titulos().Add(t);
            bool gerou = false;
            EXPECT_EQ(messageOf([&] { gerou = c.GerarRemessa(); }), "(no error)");
            EXPECT_TRUE(gerou);
            EXPECT_TRUE(QFile::exists(c.NomeArquivo));
            QFile::remove(c.NomeArquivo);
        }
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

// Bank 748 prints the our-number its barcode carries: one typed with fewer than eight digits, or
// with zeros or blanks in front, is made eight wide before it is split in two ("NN/NNNNNN"), as
// the barcode and its check digit take it; numbers typed apart that the barcode carries alike
// print alike. The PDF shows it, poppler reads it back and zbar reads the barcode.
TEST_F(SlipAgreement, Bank748PrintsTheOurNumberItsBarcodeCarries)
{
    const struct {
        const char* digitado;
        const char* impresso; // without its check digit
        bool lido = false; // its PDF read back by poppler and zbar
    } casos[] = {
        {"6999", "00/006999", true}, {"123", "00/000123"},     {"0000123", "00/000123", true},
        {" 123\u00A0", "00/000123"}, {"1234567", "01/234567"}, {"21200003", "21/200003"},
        {"0021200003", "21/200003"}, {"1", "00/000001"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.digitado);
        TqxTitulo t;
        slipforms::preencher(t, QStringLiteral("748"));
        t.Carteira = QStringLiteral("1");
        t.NossoNumero = QString::fromUtf8(k.digitado);
        const auto barras = t.CodigoBarra();
        slipchecker::verify(barras->Codigo.toStdString(), barras->LinhaDigitavel().toStdString());
        const QString digito = t.CalcularDigitoNossoNumero();
        // Free field: kind/1, portfolio/1, our-number/8 and its digit, agency, ...
        const QString levado = barras->Codigo.mid(21, 8);
        EXPECT_EQ(barras->Codigo.mid(29, 1), digito);
        const QString impresso = QString::fromLatin1(k.impresso);
        EXPECT_EQ(QString(impresso).remove(u'/'), levado);
        const QString mostrado = impresso + u'-' + digito;
        const std::unique_ptr<SlipForm> form = CriarFormulario(t, core::FormatSettings::brazil());
        EXPECT_EQ(form->control(QStringLiteral("txtNossoNumero3")).Caption, mostrado);
        if (!k.lido)
            continue;

        slipforms::ScriptedPrinters printers;
        slipforms::ScriptedPreview preview;
        slipforms::ScriptedPrint print;
        SaidaBoleto saida(t, ServicosBoleto{printers, preview, print});
        saida.pastaTemporaria = dir.path();
        QStringList mensagem;
        const QString pdf = saida.GerarPDF(QString(), QStringLiteral("A"), mensagem);
        const QString texto = testing_support::pdfText(pdf);
        EXPECT_TRUE(texto.contains(mostrado)) << texto.toStdString();
        const QString png = dir.filePath(QStringLiteral("slip-748-") + levado);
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

// The fields a bank's free field or check digit reads, by the paths the refusals name them with.
struct CampoLido {
    const char* caminho;
    QString& (*de)(TqxTitulo&);
};
const CampoLido camposLidos[] = {
    {"NossoNumero", [](TqxTitulo& t) -> QString& { return t.NossoNumero; }},
    {"Carteira", [](TqxTitulo& t) -> QString& { return t.Carteira; }},
    {"Parcela", [](TqxTitulo& t) -> QString& { return t.Parcela; }},
    {"DataJuliana", [](TqxTitulo& t) -> QString& { return t.DataJuliana; }},
    {"Cedente.CodigoCedente", [](TqxTitulo& t) -> QString& { return t.Cedente().CodigoCedente; }},
    {"Cedente.DigitoCodigoCedente", [](TqxTitulo& t) -> QString& { return t.Cedente().DigitoCodigoCedente; }},
    {"Cedente.CodigoConvenio", [](TqxTitulo& t) -> QString& { return t.Cedente().CodigoConvenio; }},
    {"Cedente.CodigoEmpresaBanco", [](TqxTitulo& t) -> QString& { return t.Cedente().CodigoEmpresaBanco; }},
    {"Cedente.ContaBancaria.CodigoAgencia", [](TqxTitulo& t) -> QString& { return conta(t).CodigoAgencia; }},
    {"Cedente.ContaBancaria.DigitoAgencia", [](TqxTitulo& t) -> QString& { return conta(t).DigitoAgencia; }},
    {"Cedente.ContaBancaria.PostoAgencia", [](TqxTitulo& t) -> QString& { return conta(t).PostoAgencia; }},
    {"Cedente.ContaBancaria.NumeroConta", [](TqxTitulo& t) -> QString& { return conta(t).NumeroConta; }},
    {"Cedente.ContaBancaria.DigitoConta", [](TqxTitulo& t) -> QString& { return conta(t).DigitoConta; }},
    {"Cedente.ContaBancaria.CodigoAgenciaCorrespondente",
     [](TqxTitulo& t) -> QString& { return conta(t).CodigoAgenciaCorrespondente; }},
    {"Cedente.ContaBancaria.TipoContrato", [](TqxTitulo& t) -> QString& { return conta(t).TipoContrato; }},
    {"Cedente.ContaBancaria.NumeroContrato", [](TqxTitulo& t) -> QString& { return conta(t).NumeroContrato; }},
    {"Cedente.ContaBancaria.DigitoContrato", [](TqxTitulo& t) -> QString& { return conta(t).DigitoContrato; }},
};

// What a slip gives: its barcode, typeable line and our-number digit, or the refusal.
struct Resultado {
    std::string recusa; // empty: made
    QString codigo, linha, digito, chave;
    bool operator==(const Resultado&) const = default;
};

Resultado resultado(TqxTitulo& t)
{
    Resultado r;
    r.recusa = messageOf([&] {
        const auto barras = t.CodigoBarra();
        r.codigo = barras->Codigo;
        r.linha = barras->LinhaDigitavel();
        r.digito = t.CalcularDigitoNossoNumero();
        r.chave = t.ChaveASBACE;
    });
    if (r.recusa == "(no error)")
        r.recusa.clear();
    return r;
}

void PrintTo(const Resultado& r, std::ostream* os)
{
    *os << (r.recusa.empty() ? r.codigo.toStdString() + " " + r.linha.toStdString() + " " + r.digito.toStdString()
                             : "refused: " + r.recusa);
}

// The slip of variant `v`, with `mudar` applied after the variant's own values.
Resultado daVariante(
    const Variante& v, const std::function<void(TqxTitulo&)>& mudar = [](TqxTitulo&) {})
{
    TqxTitulo t;
    slipforms::preencher(t, QString::fromLatin1(v.banco));
    v.ajustar(t);
    mudar(t);
    return resultado(t);
}

// An our-number of six digits, which every variant takes.
void seis(TqxTitulo& t) { t.NossoNumero = QStringLiteral("123456"); }

// What the slip's own form prints (the form of its PDF): the texts and lines of every control that
// shows, by name, in order; or the refusal.
std::string impresso(TqxTitulo& t)
{
    std::string texto;
    const std::string m = messageOf([&] {
        const std::unique_ptr<SlipForm> form = CriarFormulario(t, core::FormatSettings::brazil());
        for (const auto& band : form->bands())
            for (const auto& e : band->elements())
                if (e->Visible)
                    texto += e->Name().toStdString() + " = " + e->Caption.toStdString() + " | "
                        + e->Lines.join(u" / ").toStdString() + "\n";
    });
    return m == "(no error)" ? texto : "refused: " + m;
}

// Blanks around a field, the no-break space among them, are no part of its value: in every variant
// and every field a free field or a check digit reads, the slip is the slip of the value trimmed,
// and so is every text its form prints (beneficiary code, our-number with its digit, portfolio).
// The correspondent bank, which chooses texts of the form, is taken trimmed too. zbar reads back
// the same 44 digits from the picture of each variant's slip whose our-number came with no-break
// spaces.
TEST_F(SlipAgreement, BlanksAroundAFieldGiveTheSlipOfTheTrimmedValue)
{
    std::vector<CampoLido> campos(std::begin(camposLidos), std::end(camposLidos));
    campos.push_back({"Cedente.ContaBancaria.BancoCorrespondente",
                      [](TqxTitulo& t) -> QString& { return conta(t).BancoCorrespondente; }});
    const QChar nbsp(0x00A0);
    const std::pair<const char*, std::function<QString(const QString&)>> embrulhos[] = {
        {"blank before", [](const QString& v) { return u' ' + v; }},
        {"blanks after", [](const QString& v) { return v + QStringLiteral("   "); }},
        {"no-break space before", [nbsp](const QString& v) { return nbsp + v; }},
        {"no-break space after", [nbsp](const QString& v) { return v + nbsp; }},
        {"both, mixed", [nbsp](const QString& v) { return nbsp + (u' ' + v) + u' ' + nbsp; }},
        {"tab and carriage return", [](const QString& v) { return u'\t' + v + u'\r'; }},
    };
    // The forms compared print the same day.
    const core::FixedClock relogio(slipforms::hoje());
    const auto daVarianteImpressa = [&relogio](const Variante& v, const std::function<void(TqxTitulo&)>& mudar) {
        TqxTitulo t;
        t.setRelogio(&relogio);
        slipforms::preencher(t, QString::fromLatin1(v.banco));
        v.ajustar(t);
        mudar(t);
        const Resultado r = resultado(t);
        return std::pair{r, impresso(t)};
    };
    for (const Variante& v : variantes) {
        const auto [esperado, impressoEsperado] = daVarianteImpressa(v, seis);
        ASSERT_EQ(esperado.recusa, "") << v.nome;
        ASSERT_FALSE(impressoEsperado.starts_with("refused")) << v.nome << ": " << impressoEsperado;
        for (const CampoLido& campo : campos) {
            for (const auto& [nome, embrulhar] : embrulhos) {
                SCOPED_TRACE(std::string(v.nome) + ", " + campo.caminho + ", " + nome);
                const auto [r, texto] = daVarianteImpressa(v, [&](TqxTitulo& t) {
                    seis(t);
                    campo.de(t) = embrulhar(campo.de(t));
                });
                EXPECT_EQ(r, esperado);
                EXPECT_EQ(texto, impressoEsperado);
            }
        }
        TqxTitulo t;
        slipforms::preencher(t, QString::fromLatin1(v.banco));
        v.ajustar(t);
        seis(t);
        t.NossoNumero = nbsp + t.NossoNumero + nbsp;
        EXPECT_EQ(testing_support::readByZbar(t.CodigoBarra()->Imagem(), dir.filePath(QStringLiteral("aparado.png"))),
                  esperado.codigo)
            << v.nome;
    }
}

// Bank 001 chooses its layout by the length of the agreement as the field takes it: blanks around
// an agreement of five do not make it one of seven.
TEST_F(SlipAgreement, Bank001ChoosesItsLayoutByTheTrimmedAgreement)
{
    const Variante& bb = variantes[7];
    ASSERT_STREQ(bb.banco, "001");
    const auto comConvenio = [&bb](const QString& convenio) {
        return daVariante(bb, [&convenio](TqxTitulo& t) { t.Cedente().CodigoConvenio = convenio; });
    };
    const Resultado cinco = comConvenio(QStringLiteral("12345"));
    ASSERT_EQ(cinco.recusa, "");
    // Our-number/11, agency/4, beneficiary/8, portfolio/2.
    EXPECT_EQ(cinco.codigo.mid(19).toStdString(), "0000123456700570001234509");
    for (const char* convenio : {"12345  ", "  12345", "\u00A012345\u00A0"}) {
        SCOPED_TRACE(convenio);
        EXPECT_EQ(comConvenio(QString::fromUtf8(convenio)), cinco);
    }
    const Resultado sete = comConvenio(QStringLiteral("1234567"));
    EXPECT_EQ(sete.codigo.mid(19).toStdString(), "0000000000000000123456709");
    EXPECT_EQ(comConvenio(QStringLiteral(" 1234567\u00A0")), sete);
}

// Bank 021 carries the account with its digit in eleven places: one that does not fit is refused
// as typed, naming both fields and the bank, from the barcode to the PDF, never cut into another
// account's barcode; zeros in front may go.
TEST_F(SlipAgreement, Bank021RefusesAnAccountThatDoesNotFitAsTyped)
{
    const Variante& banestes = variantes[32];
    ASSERT_STREQ(banestes.banco, "021");
    const struct {
        const char* conta;
        const char* digito;
        const char* recusado; // the value refused, or nullptr
        const char* levado; // else the eleven digits the barcode carries
    } casos[] = {
        {"12345678912", "3", "123456789123", nullptr},   {"1234567891234567891", "2", "12345678912345678912", nullptr},
        {"1234567891  ", "23", "123456789123", nullptr}, {"12345678912", "", nullptr, "12345678912"},
        {"1234567890", "1", nullptr, "12345678901"},     {"00000000000000000000", "1", nullptr, "00000000001"},
        {"000001234567", "8", nullptr, "00012345678"},   {"1234567 ", "\u00A08", nullptr, "00012345678"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(std::string(k.conta) + " / " + k.digito);
        TqxTitulo t;
        slipforms::preencher(t, QStringLiteral("021"));
        banestes.ajustar(t);
        conta(t).NumeroConta = QString::fromUtf8(k.conta);
        conta(t).DigitoConta = QString::fromUtf8(k.digito);
        if (k.recusado) {
            const std::string esperada = std::string("O valor ") + k.recusado
                + " não cabe no campo de 11 posições (campo Cedente.ContaBancaria.NumeroConta + "
                  "Cedente.ContaBancaria.DigitoConta, banco 021 - BANESTES)";
            EXPECT_EQ(recusaEmCadaSaida(t, dir.filePath(QStringLiteral("conta-larga")), esperada), "");
            EXPECT_TRUE(t.ChaveASBACE.isEmpty());
            continue;
        }
        const auto barras = t.CodigoBarra();
        slipchecker::verify(barras->Codigo.toStdString(), barras->LinhaDigitavel().toStdString());
        // Our-number/8 at 20-27, then the account with its digit.
        EXPECT_EQ(barras->Codigo.mid(27, 11).toStdString(), k.levado);
        EXPECT_EQ(t.ChaveASBACE, barras->Codigo.mid(19));
        EXPECT_EQ(testing_support::readByZbar(barras->Imagem(), dir.filePath(QStringLiteral("021.png"))),
                  barras->Codigo);
    }
}

// Values no field can take as a number, in every field a free field or check digit reads and in
// every variant: either the slip is refused naming the field, the value as typed and the bank
// (a digit of another script named as itself, never as a blank), or the field does not enter the
// barcode at all (two numbers of the same length in its place give one and the same barcode) and
// the barcode is the one those give. No barcode carries a value other than the one typed.
TEST_F(SlipAgreement, HostileValuesAreRefusedNamingFieldValueAndBankOrLeaveTheBarcodeAlone)
{
    const QString hostis[] = {
        QStringLiteral("1B"),
        QStringLiteral("12 34"),
        QStringLiteral("12\u00A034"),
        QStringLiteral("12\t34"),
        QStringLiteral("12?4"),
        QStringLiteral("-12"),
        QStringLiteral("1.2"),
        QStringLiteral("\u00C11"), // Á1
        QStringLiteral("\uFF11\uFF12"), // full-width 12
        QStringLiteral("\u0661\u0662"), // Arabic-Indic 12
        QStringLiteral("\u0661\u0660\u0669"), // Arabic-Indic 109
        QStringLiteral("1\u06F3"), // 1 and a Persian 3
        QStringLiteral("12345678901234567890123"), // wider than any field
    };
    registerBankRules();
    int recusas = 0;
    for (const Variante& v : variantes) {
        const std::string banco = std::string(v.banco) + " - " + nomeDoBanco(QString::fromLatin1(v.banco)) + ")";
        for (const CampoLido& campo : camposLidos) {
            for (const QString& hostil : hostis) {
                SCOPED_TRACE(std::string(v.nome) + ", " + campo.caminho + " = " + hostil.toStdString());
                const auto com = [&](const QString& valor) {
                    return daVariante(v, [&](TqxTitulo& t) {
                        seis(t);
                        campo.de(t) = valor;
                    });
                };
                const Resultado r = com(hostil);
                if (r.recusa.empty()) {
                    const auto numero = [&](QChar d) { return com(QString(hostil.size(), d)); };
                    const Resultado uns = numero(u'1'), dois = numero(u'2');
                    EXPECT_TRUE(uns.recusa.empty() && uns == dois) << "the barcode carries the field";
                    EXPECT_EQ(r, uns);
                    continue;
                }
                ++recusas;
                const std::string& m = r.recusa;
                // Named among the fields of the refusal ("campo A" or "campo A + B" of a rule's join).
                const std::size_t campos = m.rfind("(campo ");
                EXPECT_TRUE(campos != std::string::npos && m.find(campo.caminho, campos) != std::string::npos) << m;
                EXPECT_NE(m.find(hostil.toStdString()), std::string::npos) << m;
                EXPECT_TRUE(m.ends_with("banco " + banco)) << m;
                bool estrangeiro = false;
                for (const QChar c : hostil)
                    estrangeiro = estrangeiro || (c.unicode() >= 128 && c.isDigit());
                if (estrangeiro) {
                    bool doValor = false;
                    for (const QChar c : hostil)
                        doValor = doValor || m.starts_with("'" + QString(c).toStdString() + "' não é um valor inteiro");
                    EXPECT_TRUE(doValor) << m;
                }
            }
        }
    }
    EXPECT_GT(recusas, 1000);
}

} // namespace
