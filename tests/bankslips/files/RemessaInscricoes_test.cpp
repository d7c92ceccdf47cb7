// Inscriptions and postal codes as the ERP's tables hold them ("11.222.333/0001-81", "01310-100")
// in the remittances of banks 341 and 104: written as their digits at their positions; a number
// longer than its field is still refused and no file is written.
#include <gtest/gtest.h>

#include <vector>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "bankslips/banks/BankRules.h"
#include "bankslips/files/TextLines.h"
#include "bankslips/files/TqxCobranca.h"
#include "tests/support/MessageOf.h"

using namespace bankslips;

namespace {

using testing_support::messageOf;

// Generates a remittance from one slip and compares character ranges of the written lines with a
// table of expected texts. Each table row gives a bank, a layout and the ranges to look at, and
// both tests walk all the rows. One filler builds the same slip for both tests, and only the
// payer's number differs: a punctuated one that fits, read back from the file, or the row's
// overlong one, checked through the error message and the absence of a file. The bank rules are
// registered before either test runs.
struct Posicao {
    int linha, de, ate; // 0-based line, 1-based positions
    const char* esperado;
};

struct Caso {
    const char* nome;
    const char* banco;
    TLayoutArquivo layout;
    Posicao cnpjPagador, cep;
    std::vector<Posicao> cnpjCedente;
    const char* cnpjLongo; // one digit more than the payer's field
    // Must equal ate - de + 1 of cnpjPagador, as 234 - 221 + 1 = 14, since the expected message
    // quotes both.
    int largura; // of the payer's field
};

// Where a field has 15 positions, the 14 digits are expected with a zero in front: 11222333000181
// becomes 011222333000181 at 19 to 33.
const Caso casos[] = {
    {"341 CNAB400",
     "341",
     laCNAB400,
     {1, 221, 234, "11222333000181"},
     {1, 327, 334, "01310100"},
     {{1, 4, 17, "09018380000199"}},
     "99.222.333/0001-815",
     14},
    {"104 CNAB400",
     "104",
     laCNAB400,
     {1, 221, 234, "11222333000181"},
     {1, 327, 334, "01310100"},
     {{1, 4, 17, "09018380000199"}},
     "99.222.333/0001-815",
     14},
    {"104 CNAB240",
     "104",
     laCNAB240,
     {3, 19, 33, "011222333000181"},
     {3, 129, 136, "01310100"},
     {{0, 19, 32, "09018380000199"}, {1, 19, 33, "009018380000199"}},
     "99.222.333/0001-8155",
     15},
};

// Leaves NomeArquivo to the caller, which must set it before generating.
void preencher(TqxCobranca& c, const Caso& k, const QString& cnpjPagador)
{
    c.LayoutArquivo = k.layout;
    c.DataArquivo = core::EncodeDate(2026, 12, 14);
    c.NumeroArquivo = 7;
    TqxTitulo t;
    // A reference into t, so what is set through it lands in the slip added at the end.
    TqxCedente& ced = t.Cedente();
    ced.TipoInscricao = tiPessoaJuridica;
    ced.NumeroCPFCGC = QStringLiteral("09.018.380/0001-99");
    ced.CodigoCedente = QStringLiteral("123456");
    ced.Nome = QStringLiteral("Empresa Exemplo Ltda");
    TqxContaBancaria& conta = ced.ContaBancaria();
    conta.Banco().setCodigo(QString::fromLatin1(k.banco));
    conta.CodigoAgencia = QStringLiteral("0177");
    conta.DigitoAgencia = QStringLiteral("5");
    conta.NumeroConta = QStringLiteral("65373");
    conta.DigitoConta = QStringLiteral("0");
    t.TipoOcorrencia = toRemessaRegistrar;
    t.EmissaoBoleto = ebBancoEmite;
    t.NossoNumero = QStringLiteral("12345678");
    t.SeuNumero = QStringLiteral("1234");
    t.Carteira = QStringLiteral("01");
    t.DataDocumento = core::EncodeDate(2026, 12, 14);
    t.DataVencimento = core::EncodeDate(2026, 12, 31);
    t.ValorDocumento = Currency::fromCents(123456);
    TqxPessoa& sac = t.Sacado();
    sac.TipoInscricao = tiPessoaJuridica;
    sac.NumeroCPFCGC = cnpjPagador;
    sac.Nome = QStringLiteral("Comércio São João Ltda");
    sac.Endereco().Rua = QStringLiteral("Avenida Paulista");
    sac.Endereco().Numero = QStringLiteral("1000");
    sac.Endereco().CEP = QStringLiteral("01310-100");
    sac.Endereco().Cidade = QStringLiteral("São Paulo");
    sac.Endereco().Estado = QStringLiteral("SP");
    c.Titulos().Add(t);
}

class RemessaInscricoes : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite.
    static void SetUpTestSuite() { registerBankRules(); }
    // Each test gets a fixture of its own, so the folder starts empty and goes with its files when
    // the test ends.
    QTemporaryDir dir;
};

TEST_F(RemessaInscricoes, PontuacaoDoErpViraOsDigitos)
{
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        TqxCobranca c;
        preencher(c, k, QStringLiteral("11.222.333/0001-81"));
        c.NomeArquivo = dir.filePath(QStringLiteral("remessa.rem"));
        // Stops the test on failure, because every row writes to the same name and the lines read
        // next could be an earlier row's.
        ASSERT_TRUE(c.GerarRemessa());
        const QStringList linhas = loadLines(c.NomeArquivo);
        // A copy, since the table is const and the payer's fields are appended.
        std::vector<Posicao> campos = k.cnpjCedente;
        campos.push_back(k.cnpjPagador);
        campos.push_back(k.cep);
        for (const Posicao& p : campos) {
            // Guards the index below against a file with too few lines.
            ASSERT_LT(p.linha, linhas.size());
            // Turns 1-based inclusive positions into an offset and a length: 327 to 334 reads 8
            // characters from offset 326.
            EXPECT_EQ(linhas[p.linha].mid(p.de - 1, p.ate - p.de + 1).toStdString(), p.esperado)
                << "linha " << p.linha << ", " << p.de << "-" << p.ate;
        }
    }
}

TEST_F(RemessaInscricoes, NumeroMaiorQueOCampoContinuaRecusado)
{
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        TqxCobranca c;
        preencher(c, k, QString::fromLatin1(k.cnpjLongo));
        c.NomeArquivo = dir.filePath(QStringLiteral("recusada.rem"));
        QString digitos = QString::fromLatin1(k.cnpjLongo);
        // The message quotes the number without its punctuation: 99.222.333/0001-815 appears as
        // 992223330001815, 15 digits for 14 positions.
        digitos.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        const QString banco = QString::fromLatin1(k.banco) == u"341" ? QStringLiteral("341 - Banco Itaú S.A.")
                                                                     : QStringLiteral("104 - Caixa Econ. Federal");
        EXPECT_EQ(messageOf([&] { c.GerarRemessa(); }),
                  QStringLiteral("O valor %1 não cabe no campo de %2 posições (campo Sacado.NumeroCPFCGC do título 1, "
                                 "posições %3 a %4, banco %5)")
                      .arg(digitos)
                      .arg(k.largura)
                      .arg(k.cnpjPagador.de)
                      .arg(k.cnpjPagador.ate)
                      .arg(banco)
                      .toStdString());
        // Proves something only because no other step writes this name in the test's folder.
        EXPECT_FALSE(QFile::exists(c.NomeArquivo));
    }
}

} // namespace
