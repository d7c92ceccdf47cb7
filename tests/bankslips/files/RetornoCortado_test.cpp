// Returns broken off, as an interrupted transfer leaves them: the real Itaú CNAB400 and Caixa
// CNAB240 returns cut in their header, first and last detail and trailer are refused naming the
// line; cut at any record boundary, or missing a record inside, they are refused naming the
// trailer missing or the count that disagrees; the collection keeps what it had read before in
// every case. The same files whole, or ending in a spare line break or in the DOS end-of-file
// byte, read as they are. A record one character too long or holding a NUL, a line between header
// and trailer that is no record (empty, of blanks, of no type, a header or trailer), and a file
// that is empty or holds no return header, are refused naming line and position, and nothing is
// lost.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QList>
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

// The lines of a file with their line ends, as they stand.
QList<QByteArray> linhasDe(const QByteArray& bytes)
{
    QList<QByteArray> linhas;
    for (qsizetype p = 0; p < bytes.size();) {
        const qsizetype fim = bytes.indexOf('\n', p);
        const qsizetype ate = fim < 0 ? bytes.size() : fim + 1;
        linhas << bytes.mid(p, ate - p);
        p = ate;
    }
    return linhas;
}

QByteArray juntas(const QList<QByteArray>& linhas)
{
    QByteArray b;
    for (const QByteArray& l : linhas)
        b += l;
    return b;
}

struct Inteiro {
    const char* arquivo;
    int titulos;
};

const Inteiro inteiros[] = {
    {"341-cnab400-retorno-A.ret", 4},
    {"341-cnab400-retorno-B.ret", 52},
    {"104-cnab240-retorno.ret", 9},
};

// What a CNAB240 return cut after `mantidas` of its 22 lines lacks: file header 0, lot header 1,
// segments 2 to 19, lot trailer 20, file trailer 21.
QString faltaNo104(int mantidas)
{
    if (mantidas == 21)
        return QStringLiteral("falta o trailer do arquivo");
    if (mantidas == 1)
        return QStringLiteral("faltam o lote e o trailer do arquivo");
    return QStringLiteral("faltam o trailer do lote e o trailer do arquivo");
}

TEST_F(RetornoCortado, CortadoEntreRegistrosERecusadoPeloTrailerEAColecaoFicaComoEstava)
{
    for (const Inteiro& a : inteiros)
        if (!QFile::exists(cnabSample(a.arquivo)))
            GTEST_SKIP() << "no reference files";

    struct Caso {
        std::string nome;
        QByteArray bytes;
        QString problema; // after "O retorno <file> "
    };
    std::vector<Caso> casos;
    for (const Inteiro& a : inteiros) {
        const QList<QByteArray> linhas = linhasDe(bytesOf(cnabSample(a.arquivo)));
        const bool cnab240 = QByteArray(a.arquivo).contains("cnab240");
        // Less 1, 2, ... lines, down to the header alone.
        for (qsizetype menos = 1; menos < linhas.size(); ++menos) {
            const int mantidas = int(linhas.size() - menos);
            casos.push_back({std::string(a.arquivo) + " less " + std::to_string(menos) + " lines",
                             juntas(linhas.mid(0, mantidas)),
                             QStringLiteral("está incompleto: ")
                                 + (cnab240 ? faltaNo104(mantidas) : QStringLiteral("falta o trailer do arquivo"))});
        }
        // A record lost inside, the trailers kept.
        QList<QByteArray> semUm = linhas;
        semUm.removeAt(cnab240 ? 7 : 2);
        casos.push_back({std::string(a.arquivo) + " without a record inside", juntas(semUm),
                         cnab240 ? QStringLiteral("não confere com o trailer do lote: 20 registros informados, 19 "
                                                  "encontrados")
                                 : QStringLiteral("não confere com o trailer do arquivo: %1 registros informados, %2 "
                                                  "encontrados")
                                       .arg(linhas.size())
                                       .arg(linhas.size() - 1)});
    }
    // The CNAB240 file trailer miscounting its lots or records, the lot trailer its own.
    const QList<QByteArray> l104 = linhasDe(bytesOf(cnabSample("104-cnab240-retorno.ret")));
    const auto com = [&](int linha, int posicao, const char* texto) {
        QList<QByteArray> l = l104;
        l[linha].replace(posicao - 1, qstrlen(texto), texto);
        return juntas(l);
    };
    casos.push_back({"104 file trailer counting 2 lots", com(21, 18, "000002"),
                     QStringLiteral("não confere com o trailer do arquivo: 2 lotes informados, 1 encontrados")});
    casos.push_back({"104 file trailer counting 23 records", com(21, 24, "000023"),
                     QStringLiteral("não confere com o trailer do arquivo: 23 registros informados, 22 encontrados")});
    casos.push_back({"104 lot trailer counting 18 records", com(20, 18, "000018"),
                     QStringLiteral("não confere com o trailer do lote: 18 registros informados, 20 encontrados")});
    // A pair cut between its T and its U, the U's place taken by the trailers.
    {
        QList<QByteArray> l = l104.mid(0, 19); // ... the ninth pair's T
        l << l104[20] << l104[21];
        casos.push_back({"104 cut inside the last pair", juntas(l),
                         QStringLiteral("não confere com o trailer do lote: 20 registros informados, 19 encontrados")});
    }

    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        // A collection holding the slips of a whole file.
        TqxCobranca c;
        c.NomeArquivo = cnabSample("341-cnab400-retorno-A.ret");
        ASSERT_TRUE(c.LerRetorno());
        ASSERT_EQ(c.Titulos().Count(), 4);
        const QString primeiro = c.Titulos().Items(0).NossoNumero;
        const qint32 numero = c.NumeroArquivo;
        const core::TDateTime data = c.DataArquivo;
        c.LayoutArquivo = laCNAB240; // what changes shows
        c.TipoMovimento = tmRetornoTeste;

        c.NomeArquivo = gravar("cortado.ret", k.bytes);
        EXPECT_EQ(messageOf([&] { c.LerRetorno(); }),
                  (QStringLiteral("O retorno ") + c.NomeArquivo + u' ' + k.problema).toStdString());
        ASSERT_EQ(c.Titulos().Count(), 4);
        EXPECT_EQ(c.Titulos().Items(0).NossoNumero, primeiro);
        EXPECT_EQ(c.NumeroArquivo, numero);
        EXPECT_EQ(c.DataArquivo, data);
        EXPECT_EQ(c.LayoutArquivo, laCNAB240);
        EXPECT_EQ(c.TipoMovimento, tmRetornoTeste);
    }
}

TEST_F(RetornoCortado, OsArquivosInteirosLemComoAntes)
{
    for (const Inteiro& a : inteiros) {
        SCOPED_TRACE(a.arquivo);
        if (!QFile::exists(cnabSample(a.arquivo)))
            GTEST_SKIP() << "no reference files";
        TqxCobranca c;
        c.NomeArquivo = cnabSample(a.arquivo);
        EXPECT_TRUE(c.LerRetorno());
        EXPECT_EQ(c.Titulos().Count(), a.titulos);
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

namespace {

// Returns whole in length but not in content, and files that hold no return at all: refused
// naming the record (line) and the position, the collection as it was.
TEST_F(RetornoCortado, RegistroLongoOuComNulEArquivoSemRetornoSaoRecusadosEAColecaoFica)
{
    const char* k104cnab400 = "104-cnab400-retorno-synthetic.ret";
    if (!QFile::exists(cnabSample(k341.arquivo)) || !QFile::exists(cnabSample(k104.arquivo))
        || !QFile::exists(cnabSample(k104cnab400)))
        GTEST_SKIP() << "no reference files";
    const QList<QByteArray> l341 = linhasDe(bytesOf(cnabSample(k341.arquivo)));
    const QList<QByteArray> l104 = linhasDe(bytesOf(cnabSample(k104.arquivo)));
    // Caixa's CNAB400 skeleton (header, one detail, trailer) with the word its header lacks.
    QList<QByteArray> l104cnab400 = linhasDe(bytesOf(cnabSample(k104cnab400)));
    l104cnab400[0].replace(9, 10, "01COBRANCA");
    // `texto` as a line of its own before the line `linha` (0-based).
    const auto antes = [](QList<QByteArray> l, int linha, const QByteArray& texto) {
        l.insert(linha, texto + "\r\n");
        return juntas(l);
    };
    // The line `linha` (0-based) with `texto` put at `posicao` (1-based), or appended when 0.
    const auto com = [](QList<QByteArray> l, int linha, int posicao, const QByteArray& texto) {
        const qsizetype fim = l[linha].indexOf('\r');
        if (posicao == 0)
            l[linha].insert(fim, texto);
        else
            l[linha].replace(posicao - 1, texto.size(), texto);
        return juntas(l);
    };
    struct Caso {
        const char* nome;
        QByteArray bytes;
        QString problema; // after "... na linha "
    };
    const Caso casos[] = {
        {"341 detail of 401 characters", com(l341, 2, 0, "X"),
         QStringLiteral("3 do arquivo %1: 400 posições esperadas, 401 encontradas")},
        {"104 segment of 241 characters", com(l104, 5, 0, "0"),
         QStringLiteral("6 do arquivo %1: 240 posições esperadas, 241 encontradas")},
        {"341 NUL inside an our-number", com(l341, 1, 65, QByteArray(1, '\0')),
         QStringLiteral("2 do arquivo %1: posição 65: caractere de controle 0x00")},
        {"104 NUL inside an our-number", com(l104, 2, 50, QByteArray(1, '\0')),
         QStringLiteral("3 do arquivo %1: posição 50: caractere de controle 0x00")},
        {"341 trailer alone", l341.last(),
         QStringLiteral("1 do arquivo %1: posições 1 a 19: \"") + QString::fromLatin1(l341.last().left(19))
             + QStringLiteral("\": não é o header de um retorno de cobrança")},
        {"104 trailers alone", l104[20] + l104[21],
         QStringLiteral("1 do arquivo %1: posições 4 a 8: \"00015\": não é o header de "
                        "um retorno de cobrança")},
        {"341 one detail alone", l341[1],
         QStringLiteral("1 do arquivo %1: posições 1 a 19: \"") + QString::fromLatin1(l341[1].left(19))
             + QStringLiteral("\": não é o header de um retorno de cobrança")},
        {"a line of another width alone", "02RETORNO01COBRANCA\r\n",
         QStringLiteral("1 do arquivo %1: 400 posições esperadas, 19 encontradas")},
        {"a short line of no layout", "HELLO\r\n",
         QStringLiteral("1 do arquivo %1: 240 ou 400 posições esperadas, 5 encontradas")},
        // Between header and trailer, lines that are no record or another header or trailer: damage,
        // never passed over as an optional record.
        {"341 detail of type 0", com(l341, 2, 1, "0"), QStringLiteral("3 do arquivo %1: posição 1: \"0\"")},
        {"341 detail of type 9", com(l341, 1, 1, "9"), QStringLiteral("2 do arquivo %1: posição 1: \"9\"")},
        {"341 detail of type blank", com(l341, 4, 1, " "), QStringLiteral("5 do arquivo %1: posição 1: \" \"")},
        {"341 detail of type A", com(l341, 3, 1, "A"), QStringLiteral("4 do arquivo %1: posição 1: \"A\"")},
        {"341 detail of 400 blanks", com(l341, 2, 1, QByteArray(400, ' ')),
         QStringLiteral("3 do arquivo %1: posição 1: \" \"")},
        {"341 empty line between details", antes(l341, 3, ""),
         QStringLiteral("4 do arquivo %1: 400 posições esperadas, 0 encontradas")},
        {"341 header again inside", antes(l341, 3, l341[0].left(400)),
         QStringLiteral("4 do arquivo %1: posição 1: \"0\"")},
        {"104 CNAB400 detail of type A", com(l104cnab400, 1, 1, "A"),
         QStringLiteral("2 do arquivo %1: posição 1: \"A\"")},
        {"104 CNAB400 detail of type 9", com(l104cnab400, 1, 1, "9"),
         QStringLiteral("2 do arquivo %1: posição 1: \"9\"")},
        {"104 CNAB400 detail of 400 blanks", com(l104cnab400, 1, 1, QByteArray(400, ' ')),
         QStringLiteral("2 do arquivo %1: posição 1: \" \"")},
        {"104 CNAB400 empty line before the trailer", antes(l104cnab400, 2, ""),
         QStringLiteral("3 do arquivo %1: 400 posições esperadas, 0 encontradas")},
    };
    const auto cheia = [] {
        auto c = std::make_unique<TqxCobranca>();
        c->NomeArquivo = cnabSample(k341.arquivo);
        EXPECT_TRUE(c->LerRetorno());
        c->LayoutArquivo = laCNAB240; // what changes shows
        c->TipoMovimento = tmRetornoTeste;
        return c;
    };
    const auto comoEstava = [](const TqxCobranca& c, const QString& primeiro, qint32 numero, core::TDateTime data) {
        ASSERT_EQ(c.Titulos().Count(), k341.titulos);
        EXPECT_EQ(c.Titulos().Items(0).NossoNumero, primeiro);
        EXPECT_EQ(c.NumeroArquivo, numero);
        EXPECT_EQ(c.DataArquivo, data);
        EXPECT_EQ(c.LayoutArquivo, laCNAB240);
        EXPECT_EQ(c.TipoMovimento, tmRetornoTeste);
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        const auto c = cheia();
        const QString primeiro = c->Titulos().Items(0).NossoNumero;
        const qint32 numero = c->NumeroArquivo;
        const core::TDateTime data = c->DataArquivo;
        c->NomeArquivo = gravar("recusado.ret", k.bytes);
        EXPECT_EQ(messageOf([&] { c->LerRetorno(); }),
                  (QStringLiteral("Registro inválido na linha ") + k.problema.arg(c->NomeArquivo)).toStdString());
        comoEstava(*c, primeiro, numero, data);
    }
    // Empty, or line ends alone: no record at all.
    for (const QByteArray& vazio : {QByteArray(), QByteArray("\r\n"), QByteArray("\r\n\x1A")}) {
        SCOPED_TRACE(vazio.size());
        const auto c = cheia();
        const QString primeiro = c->Titulos().Items(0).NossoNumero;
        const qint32 numero = c->NumeroArquivo;
        const core::TDateTime data = c->DataArquivo;
        c->NomeArquivo = gravar("vazio.ret", vazio);
        EXPECT_EQ(messageOf([&] { c->LerRetorno(); }),
                  (QStringLiteral("O retorno ") + c->NomeArquivo
                   + QStringLiteral(" está vazio: falta o header do arquivo na linha 1"))
                      .toStdString());
        comoEstava(*c, primeiro, numero, data);
    }
}

} // namespace
