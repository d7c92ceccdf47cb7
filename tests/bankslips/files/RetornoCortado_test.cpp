// Returns broken off in the middle of a record, as an interrupted transfer leaves them: the real
// Itaú CNAB400 and Caixa CNAB240 returns cut in their header, first and last detail and trailer
// are refused naming the line, and the collection keeps what it had read before; the same files
// ending in a spare line break or in the DOS end-of-file byte read as they are.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "bankslips/banks/BankRules.h"
#include "bankslips/files/TqxCobranca.h"
#include "tests/bankslips/CnabSamples.h"
#include "tests/support/MessageOf.h"

using namespace bankslips;

namespace {

using testing_support::cnabSample;
using testing_support::messageOf;

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Byte offset of the start of line `linha` (0-based); both samples end their lines in CR LF.
qsizetype inicioDaLinha(const QByteArray& bytes, int linha)
{
    qsizetype p = 0;
    for (int i = 0; i < linha; ++i)
        p = bytes.indexOf("\r\n", p) + 2;
    return p;
}

struct Amostra {
    const char* arquivo;
    int largura;
    int linhas;
    int titulos;
    int primeiroDetalhe, ultimoDetalhe; // 0-based lines
};

// 341: header, 4 details, trailer. 104: file header, lot header, 9 pairs T/U, lot and file trailer.
constexpr Amostra k341{"341-cnab400-retorno-A.ret", 400, 6, 4, 1, 4};
constexpr Amostra k104{"104-cnab240-retorno.ret", 240, 22, 9, 2, 19};

struct Corte {
    const char* nome;
    const Amostra* amostra;
    int linha; // 0-based line cut
    int mantidos; // characters of it left
};

const Corte cortes[] = {
    {"341 no último detalhe", &k341, k341.ultimoDetalhe, 137},
    {"341 no primeiro detalhe", &k341, k341.primeiroDetalhe, 200},
    {"341 no cabeçalho", &k341, 0, 90},
    {"341 no trailer", &k341, k341.linhas - 1, 1},
    {"104 no último segmento", &k104, k104.ultimoDetalhe, 150},
    {"104 no primeiro segmento", &k104, k104.primeiroDetalhe, 60},
    {"104 no cabeçalho do arquivo", &k104, 0, 100},
    {"104 no trailer do arquivo", &k104, k104.linhas - 1, 23},
};

class RetornoCortado : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBankRules(); }
    QTemporaryDir dir;

    QString gravar(const char* nome, const QByteArray& bytes)
    {
        const QString p = dir.filePath(QString::fromLatin1(nome));
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
};

TEST_F(RetornoCortado, RecusadoNaLinhaDoCorteEOQueFoiLidoAntesFica)
{
    if (!QFile::exists(cnabSample(k341.arquivo)) || !QFile::exists(cnabSample(k104.arquivo)))
        GTEST_SKIP() << "no reference files";
    for (const Corte& k : cortes) {
        SCOPED_TRACE(k.nome);
        const Amostra& a = *k.amostra;
        const QByteArray inteiro = bytesOf(cnabSample(a.arquivo));
        const QString cortado = gravar("cortado.ret", inteiro.left(inicioDaLinha(inteiro, k.linha) + k.mantidos));

        // A collection holding the slips of the whole file.
        TqxCobranca c;
        c.NomeArquivo = cnabSample(a.arquivo);
        ASSERT_TRUE(c.LerRetorno());
        ASSERT_EQ(c.Titulos().Count(), a.titulos);
        const QString primeiro = c.Titulos().Items(0).NossoNumero;
        const qint32 numero = c.NumeroArquivo;
        const core::TDateTime data = c.DataArquivo;
        const TLayoutArquivo layout = c.LayoutArquivo;

        c.NomeArquivo = cortado;
        bool lido = true;
        EXPECT_EQ(messageOf([&] { lido = c.LerRetorno(); }),
                  QStringLiteral("Registro inválido na linha %1 do arquivo %2: %3 posições esperadas, %4 encontradas")
                      .arg(k.linha + 1)
                      .arg(cortado)
                      .arg(a.largura)
                      .arg(k.mantidos)
                      .toStdString());
        EXPECT_TRUE(lido); // untouched: it raised
        ASSERT_EQ(c.Titulos().Count(), a.titulos);
        EXPECT_EQ(c.Titulos().Items(0).NossoNumero, primeiro);
        EXPECT_EQ(c.NumeroArquivo, numero);
        EXPECT_EQ(c.DataArquivo, data);
        EXPECT_EQ(c.LayoutArquivo, layout);
    }
}

TEST_F(RetornoCortado, FimDeLinhaOuDeArquivoDepoisDoTrailerLeComoAntes)
{
    if (!QFile::exists(cnabSample(k341.arquivo)) || !QFile::exists(cnabSample(k104.arquivo)))
        GTEST_SKIP() << "no reference files";
    for (const Amostra* a : {&k341, &k104}) {
        const QByteArray inteiro = bytesOf(cnabSample(a->arquivo));
        const QByteArray semQuebra = inteiro.left(inteiro.size() - 2);
        struct Final {
            const char* nome;
            QByteArray bytes;
        };
        const Final finais[] = {
            {"sem quebra final", semQuebra},
            {"com a quebra final", inteiro},
            {"com uma quebra a mais", inteiro + "\r\n"},
            {"com o byte de fim de arquivo numa linha", inteiro + "\x1A"},
            {"com o byte de fim de arquivo no trailer", semQuebra + "\x1A"},
        };
        for (const Final& f : finais) {
            SCOPED_TRACE(std::string(a->arquivo) + " " + f.nome);
            TqxCobranca c;
            c.NomeArquivo = gravar("final.ret", f.bytes);
            EXPECT_TRUE(c.LerRetorno());
            EXPECT_EQ(c.Titulos().Count(), a->titulos);
        }
    }
}

} // namespace
