// The banks that read no returns: a CNAB400 return of theirs, written as a file and read through
// the collection, is refused naming the bank as the banks without files refuse theirs, and the
// collection keeps the return it held; their remittances answer False and write nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "bankslips/banks/BankRules.h"
#include "bankslips/files/TqxCobranca.h"
#include "tests/bankslips/CnabSamples.h"
#include "tests/support/MessageOf.h"

using namespace bankslips;
using testing_support::messageOf;

namespace {

struct Banco {
    const char* codigo;
    const char* nome;
    bool semEfeito; ///< its file hooks do nothing (else: it has no files at all)
};

// The eight banks whose files do nothing, then two that have none, for comparison.
const Banco bancos[] = {
    {"094", "Banco FINAXIS", true}, {"224", "BANCO FIBRA", true},         {"237", "BRADESCO S.A.", true},
    {"329", "QI SCD", true},        {"457", "UY3", true},                 {"707", "DAYCOVAL", true},
    {"748", "SICREDI", true},       {"756", "SICOOB", true},              {"001", "Banco do Brasil SA", false},
    {"033", "Santander", false},
};

QString campo(const QString& texto, int largura) { return texto.leftJustified(largura, u' ', true); }

// A CNAB400 collection return of the bank as its header and records lie: header with the bank at
// 77-79, two slips settled, the trailer; each record numbered at 395-400.
QByteArray retornoCnab400(const Banco& b)
{
    const auto numerado = [](QString registro, int n) {
        return campo(registro, 394) + QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
    };
    const QString header = QStringLiteral("02RETORNO01COBRANCA       ") + campo(QStringLiteral("00000000000004567890"), 20)
        + campo(QStringLiteral("TRANSPORTES ACAO LTDA"), 30) + QString::fromLatin1(b.codigo)
        + campo(QString::fromLatin1(b.nome).toUpper(), 15) + QStringLiteral("151226") + QStringLiteral("01600BPI")
        + QStringLiteral("00042");
    QStringList linhas{numerado(header, 1)};
    const char* nossosNumeros[] = {"00000001234", "00000005678"};
    for (int i = 0; i < 2; ++i)
        linhas << numerado(QStringLiteral("102112223330001810") + campo(QStringLiteral("00090057012345"), 44)
                               + campo(QString::fromLatin1(nossosNumeros[i]), 24) + QStringLiteral("06151226")
                               + QStringLiteral("0000000123456"),
                           i + 2);
    linhas << numerado(QStringLiteral("9201") + QString::fromLatin1(b.codigo), 4);
    return (linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

class RetornoDeBancoSemLeitor : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBankRules(); }

    QString escrever(const char* nome, const QByteArray& bytes)
    {
        const QString caminho = dir.filePath(QString::fromLatin1(nome));
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return caminho;
    }

    QTemporaryDir dir;
};

// A clerk reads Itaú's return, then one of these banks: the second is refused by name, and the
// slips, number and date of the first are still there.
TEST_F(RetornoDeBancoSemLeitor, AReturnOfABankThatReadsNoneIsRefusedAndTheCollectionKeepsItsSlips)
{
    const QString itau = testing_support::cnabSample("341-cnab400-retorno-A.ret");
    if (!QFile::exists(itau))
        GTEST_SKIP() << "no reference files";
    for (const Banco& b : bancos) {
        SCOPED_TRACE(b.codigo);
        TqxCobranca c;
        c.NomeArquivo = itau;
        ASSERT_TRUE(c.LerRetorno());
        ASSERT_EQ(c.Titulos().Count(), 4);
        c.TipoMovimento = tmRetornoTeste; // kept as well

        c.NomeArquivo = escrever("retorno.ret", retornoCnab400(b));
        bool lido = true;
        EXPECT_EQ(messageOf([&] { lido = c.LerRetorno(); }),
                  std::string("Processamento de arquivo retorno não está disponível para o banco ") + b.codigo
                      + " - " + b.nome);
        EXPECT_TRUE(lido); // the call raised instead of answering
        ASSERT_EQ(c.Titulos().Count(), 4);
        EXPECT_EQ(c.Titulos().Items(0).NossoNumero, QStringLiteral("00231327"));
        EXPECT_EQ(c.Titulos().Items(3).NossoNumero, QStringLiteral("00237636"));
        EXPECT_EQ(c.NumeroArquivo, 112);
        EXPECT_EQ(c.DataArquivo, core::EncodeDate(2013, 8, 22));
        EXPECT_EQ(c.LayoutArquivo, laCNAB400);
        EXPECT_EQ(c.TipoMovimento, tmRetornoTeste);
    }
}

// Their remittances: False, no file made, a file of the same name left as it was.
TEST_F(RetornoDeBancoSemLeitor, TheirRemittancesAnswerFalseAndWriteNothing)
{
    for (const Banco& b : bancos) {
        if (!b.semEfeito)
            continue;
        SCOPED_TRACE(b.codigo);
        TqxTitulo t;
        t.Cedente().ContaBancaria().Banco().setCodigo(QString::fromLatin1(b.codigo));
        t.NossoNumero = QStringLiteral("1234");
        t.DataVencimento = core::EncodeDate(2026, 12, 28);
        t.ValorDocumento = Currency::fromCents(123456);
        TqxCobranca c;
        c.Titulos().Add(t);

        c.NomeArquivo = dir.filePath(QStringLiteral("nova.rem"));
        EXPECT_FALSE(c.GerarRemessa());
        EXPECT_FALSE(QFile::exists(c.NomeArquivo));

        c.NomeArquivo = escrever("existente.rem", "ANTERIOR\r\n");
        EXPECT_FALSE(c.GerarRemessa());
        QFile f(c.NomeArquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("ANTERIOR\r\n"));
        EXPECT_EQ(c.Titulos().Count(), 1);
    }
}

} // namespace
