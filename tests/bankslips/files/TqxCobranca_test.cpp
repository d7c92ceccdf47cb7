// The collection's dispatch: remittance and return through test rule classes and the real banks,
// every check and message in its order, the files written and left alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FileRules.h"
#include "bankslips/banks/BankRules.h"
#include "bankslips/files/TqxCobranca.h"
#include "platform/core/Errors.h"

using namespace bankslips;
using filerules::detailRecord;
using filerules::header400;

namespace {

// Each test gets its own QTemporaryDir, so files of one name in two tests do not meet, and the
// folder goes when the fixture is destroyed. The rule classes belong to the process, not to a
// test, so they are registered once for the suite.
class TqxCobrancaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        registerBankRules();
        filerules::registerFileRules();
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // WriteOnly truncates, so nothing of an earlier file stays. ASSERT_TRUE needs a void function
    // and leaves only this helper: after a failed open the test is marked as failed but its body
    // runs on.
    static void write(const QString& p, const QByteArray& bytes)
    {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened gives "(missing)" instead of empty bytes, so a comparison tells
    // an absent file from an empty one.
    static QByteArray read(const QString& p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    // The bank code goes in exactly as given, unpadded, because the dispatch cases depend on "1",
    // "77" and "" reaching the collection. The date and the 123456 cents are what the remittance
    // test finds again as 311226 and 0000000123456.
    static void addSlip(TqxCobranca& c, const QString& codigo, const QString& seuNumero = QStringLiteral("A1"))
    {
        TqxTitulo t;
        t.Cedente().ContaBancaria().Banco().setCodigo(codigo);
        t.SeuNumero = seuNumero;
        t.DataVencimento = core::EncodeDate(2026, 12, 31);
        t.ValorDocumento = Currency::fromCents(123456);
        c.Titulos().Add(t);
    }

    QTemporaryDir dir;
};

// Turns an error into text that a table can hold: an expected "" asserts that nothing was thrown.
// Only core::Error is caught; another exception type leaves the helper and fails the test in
// gtest.
std::string messageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const core::Error& e) {
        return e.what();
    }
    return {};
}

TEST_F(TqxCobrancaTest, DefaultsOfANewCollection)
{
    const TqxCobranca c;
    EXPECT_TRUE(c.NomeArquivo.isEmpty());
    EXPECT_EQ(c.NumeroArquivo, 0);
    EXPECT_TRUE(c.DataArquivo.isNull());
    EXPECT_EQ(c.LayoutArquivo, laCNAB400);
    EXPECT_EQ(c.TipoMovimento, tmRetorno);
    EXPECT_EQ(c.Titulos().Count(), 0);
}

// Each case starts from a file "OLD\r\n" at NomeArquivo, which only a saved remittance replaces.
struct RemessaCase {
    const char* name;
    // Two kinds of nothing must stay apart: nullopt leaves the collection empty, while "" adds a
    // slip whose bank has no code, which the message shows as 000.
    std::optional<QString> codigo; ///< no slip when empty
    TTipoMovimento antes;
    std::string message; ///< empty: no error
    bool result;
    TTipoMovimento depois;
};

TEST_F(TqxCobrancaTest, GerarRemessaDispatch)
{
    // The movement tells how far a call got. An empty collection is refused first, so tmOutro
    // stays; an unknown bank is refused after the switch, so tmRetorno has already become
    // tmRemessa. Only tmRemessaTeste survives the switch. Codes are padded to three digits before
    // the lookup: "1" finds 001 and "77" is reported as 077.
    const RemessaCase cases[] = {
        {"empty collection raises before the movement changes", std::nullopt, tmOutro,
         "Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia", false, tmOutro},
        {"code 1 looks up 001 (not available)", QStringLiteral("1"), tmRetorno,
         "Geração de arquivo remessa não está disponível para o banco 001 - Banco do Brasil SA", false, tmRemessa},
        {"unknown code, padded in the message", QStringLiteral("77"), tmRetorno,
         "Processamento de arquivos remessa / retorno para o banco 077 não está disponível", false, tmRemessa},
        {"no bank code at all", QStringLiteral(""), tmRetorno,
         "Processamento de arquivos remessa / retorno para o banco 000 não está disponível", false, tmRemessa},
        {"tmRetornoTeste becomes tmRemessa", QStringLiteral("911"), tmRetornoTeste, "", true, tmRemessa},
        {"tmOutro becomes tmRemessa", QStringLiteral("911"), tmOutro, "", true, tmRemessa},
        {"tmRetorno becomes tmRemessa", QStringLiteral("911"), tmRetorno, "", true, tmRemessa},
        {"tmRemessaTeste stays", QStringLiteral("911"), tmRemessaTeste, "", true, tmRemessaTeste},
        {"do-nothing bank answers False", QStringLiteral("237"), tmRemessa, "", false, tmRemessa},
        {"class without any file hook", QStringLiteral("913"), tmRemessa,
         "A geração de arquivo remessa para o banco 913 não está disponível", false, tmRemessa},
        {"class without GerarRemessa", QStringLiteral("915"), tmRemessa,
         "A geração de arquivo remessa para o banco 915 não está disponível", false, tmRemessa},
        {"writer failing half-way", QStringLiteral("917"), tmRemessa,
         "Titulo não pertence ao banco 917 - Banco de Teste", false, tmRemessa},
        {"line without a Windows-1252 byte", QStringLiteral("916"), tmRemessa,
         "O caractere \"Ω\" não existe no código de página Windows-1252", false, tmRemessa},
    };
    for (const RemessaCase& k : cases) {
        SCOPED_TRACE(k.name);
        const QString file = path("remessa.rem");
        // Written again for each case, as the successful ones replace it and would otherwise spoil
        // the next comparison.
        write(file, "OLD\r\n");
        TqxCobranca c;
        c.NomeArquivo = file;
        c.TipoMovimento = k.antes;
        if (k.codigo)
            addSlip(c, *k.codigo);
        // Lives outside the lambda because a throw skips the assignment: in the error cases it
        // keeps this false, which is what their result column expects.
        bool result = false;
        EXPECT_EQ(messageOf([&] { result = c.GerarRemessa(); }), k.message);
        EXPECT_EQ(result, k.result);
        EXPECT_EQ(c.TipoMovimento, k.depois);
        EXPECT_EQ(c.Titulos().Count(), k.codigo ? 1 : 0);
        // Goes by the result and not by the message, since bank 237 answers False without an error
        // and must leave the old file alone too.
        if (!k.result)
            EXPECT_EQ(read(file), QByteArray("OLD\r\n"));
        else
            EXPECT_NE(read(file), QByteArray("OLD\r\n"));
    }
}

TEST_F(TqxCobrancaTest, RemittanceIsWindows1252WithCrLfAfterEveryLineAndNoMark)
{
    TqxCobranca c;
    c.NomeArquivo = path("itau.rem");
    write(c.NomeArquivo, QByteArray(5000, 'x')); // longer than the new file: nothing of it may stay
    // Accents are folded and letters raised before writing: "José" becomes JOSE and "Ação 2"
    // becomes ACAO 2, each padded to ten characters. A detail line is thus 1 + 10 + 6 date digits
    // + 13 amount digits = 30 characters, as long as the header.
    addSlip(c, QStringLiteral("911"), QStringLiteral("José"));
    addSlip(c, QStringLiteral("911"), QStringLiteral("Ação 2"));
    ASSERT_TRUE(c.GerarRemessa());
    const QByteArray expected = "0TESTE                        \r\n"
                                "1JOSE      3112260000000123456\r\n"
                                "1ACAO 2    3112260000000123456\r\n";
    EXPECT_EQ(read(c.NomeArquivo), expected);
    // The system's own file type reader agrees.
    const std::string command = "file -b '" + c.NomeArquivo.toStdString() + "'";
    // This check is optional. If the shell cannot find the tool, popen still gives a pipe but
    // nothing arrives on it, n is 0 and the comparison is skipped. A byte order mark or a bare
    // line feed would change the description.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char type[200] = {};
        const std::size_t n = fread(type, 1, sizeof type - 1, pipe);
        pclose(pipe);
        if (n > 0) {
            EXPECT_EQ(std::string(type, n), "ASCII text, with CRLF line terminators\n");
        }
    }
    // Nothing but the file itself is left in the folder (no temporary file).
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("itau.rem")});
}

TEST_F(TqxCobrancaTest, RemittanceToAFolderThatDoesNotExistRaises)
{
    TqxCobranca c;
    c.NomeArquivo = path("nowhere/itau.rem");
    addSlip(c, QStringLiteral("911"));
    const std::string message = messageOf([&] { c.GerarRemessa(); });
    // rfind with position 0 tests only whether the message begins with this text. What follows the
    // colon is left open, and the full message is printed on failure.
    EXPECT_EQ(message.rfind("Não foi possível gravar o arquivo " + c.NomeArquivo.toStdString() + ": ", 0), 0u)
        << message;
}

// The last four members are the state expected after the call. Together they show at which step
// the reading stopped.
struct RetornoCase {
    const char* name;
    QStringList lines;
    std::string message; ///< "%f" stands for NomeArquivo
    bool result;
    TLayoutArquivo layout;
    TTipoMovimento movimento;
    int titulos;
};

TEST_F(TqxCobrancaTest, LerRetornoDispatch)
{
    const QString trailer = QStringLiteral("9").leftJustified(400, u' ');
    // The test reader takes date and number from the same places in both layouts.
    QString header240 = header400("911").left(240).replace(0, 3, QStringLiteral("911"));
    // Index 142 is column 143, counted from one: '2' there marks a return and '1' a remittance.
    // The header itself is the 400-character one cut to 240, with the bank code put over columns 1
    // to 3.
    header240[142] = u'2';
    QString remessa240 = header240;
    remessa240[142] = u'1';
    // Both layouts are fed the same detail lines. The second has the date 000000, so the reader
    // also meets a slip without a credit date.
    const QString d1 = detailRecord(QStringLiteral("A1"), QStringLiteral("010526"), QStringLiteral("0000000001000"));
    const QString d2 = detailRecord(QStringLiteral("A2"), QStringLiteral("000000"), QStringLiteral("0000000002000"));

    // Before each case: one slip, CNAB240 and tmRemessa, so that what changes shows.
    const RetornoCase cases[] = {
        {"two lines answer False and change nothing else",
         {header400("911"), trailer},
         "",
         false,
         laCNAB240,
         tmRemessa,
         0},
        {"240 characters with 1 at 143 is a remittance",
         {remessa240, d1, trailer},
         "%f não é um arquivo de retorno de cobrança com layout CNAB240",
         false,
         laCNAB240,
         tmRemessa,
         0},
        {"400 characters beginning 01REMESSA",
         {QStringLiteral("01REMESSA01COBRANCA").leftJustified(400, u' '), d1, trailer},
         "%f não é um arquivo de retorno de cobrança com layout CNAB400",
         false,
         laCNAB400,
         tmRemessa,
         0},
        {"399 characters",
         {header400("911").left(399), d1, trailer},
         "%f não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400",
         false,
         laOutro,
         tmRemessa,
         0},
        {"999 at 77-79",
         {header400("999"), d1, trailer},
         "Processamento de arquivos remessa / retorno para o banco 999 não está disponível",
         false,
         laCNAB400,
         tmRetorno,
         0},
        {"the code as read, not padded",
         {header400(" 11"), d1, trailer},
         "Processamento de arquivos remessa / retorno para o banco  11 não está disponível",
         false,
         laCNAB400,
         tmRetorno,
         0},
        {"class without LerRetorno",
         {header400("914"), d1, trailer},
         "O processamento de arquivo retorno do banco 914 não está disponível",
         false,
         laCNAB400,
         tmRetorno,
         0},
        {"class without any file hook",
         {header400("913"), d1, trailer},
         "O processamento de arquivo retorno do banco 913 não está disponível",
         false,
         laCNAB400,
         tmRetorno,
         0},
        // The bank's reader failed: the collection is as it was.
        {"bank not available",
         {header400("001"), d1, trailer},
         "Processamento de arquivo retorno não está disponível para o banco 001 - Banco do Brasil SA",
         false,
         laCNAB240,
         tmRemessa,
         1},
        // A bank that reads no returns refuses its return as the banks without files do.
        {"bank that reads no returns",
         {header400("237"), d1, trailer},
         "Processamento de arquivo retorno não está disponível para o banco 237 - BRADESCO S.A.",
         false,
         laCNAB240,
         tmRemessa,
         1},
        {"CNAB400 return", {header400("911"), d1, d2, trailer}, "", true, laCNAB400, tmRetorno, 2},
        {"CNAB240 return, bank at 1-3", {header240, d1, trailer}, "", true, laCNAB240, tmRetorno, 1},
    };
    // The expected states follow the order of the steps. The slips are dropped first, then the
    // header's length sets the layout (399 gives laOutro), then the remittance mark is checked,
    // and only then does the movement become tmRetorno. So a refused header leaves tmRemessa,
    // while an unknown bank is reported with tmRetorno already set. When the bank's own reader
    // fails, layout, movement and the one slip all come back.
    for (const RetornoCase& k : cases) {
        SCOPED_TRACE(k.name);
        TqxCobranca c;
        c.NomeArquivo = path("retorno.ret");
        write(c.NomeArquivo, (k.lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
        addSlip(c, QStringLiteral("911"));
        c.LayoutArquivo = laCNAB240;
        c.TipoMovimento = tmRemessa;
        bool result = false;
        // The path differs from run to run, so "%f" is filled in here; messages without it pass
        // through unchanged.
        EXPECT_EQ(messageOf([&] { result = c.LerRetorno(); }),
                  QString::fromStdString(k.message).replace(QStringLiteral("%f"), c.NomeArquivo).toStdString());
        EXPECT_EQ(result, k.result);
        EXPECT_EQ(c.LayoutArquivo, k.layout);
        EXPECT_EQ(c.TipoMovimento, k.movimento);
        EXPECT_EQ(c.Titulos().Count(), k.titulos);
    }
}

TEST_F(TqxCobrancaTest, MissingReturnFileRaises)
{
    TqxCobranca c;
    addSlip(c, QStringLiteral("911"));
    // An absent file, a folder and an empty name are all refused alike; with the empty name two
    // blanks meet in the message. The slip added above is gone after the first pass, which shows
    // that the collection is emptied even though no file was found.
    for (const QString& name : {path("absent.ret"), dir.path(), QString()}) {
        c.NomeArquivo = name;
        EXPECT_EQ(messageOf([&] { c.LerRetorno(); }), "O arquivo " + name.toStdString() + " não foi localizado");
        EXPECT_EQ(c.Titulos().Count(), 0);
    }
}

TEST_F(TqxCobrancaTest, ReturnInEveryEncodingReadsJose)
{
    // The closing line "9" is needed although it holds no slip: a file of two lines is answered
    // with False and nothing is read.
    const QString text = header400(QStringLiteral("911")) + QStringLiteral("\r\n")
        + detailRecord(QStringLiteral("JOSÉ"), QStringLiteral("010526"), QStringLiteral("0000000000100"))
        + QStringLiteral("\r\n9\r\n");
    // These start with their byte order marks, and the loop adds each character in both byte
    // orders. É is U+00C9, so it becomes C9 00 in the first and 00 C9 in the second.
    QByteArray utf16le("\xFF\xFE"), utf16be("\xFE\xFF");
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        utf16le += static_cast<char>(u & 0xFF);
        utf16le += static_cast<char>(u >> 8);
        utf16be += static_cast<char>(u >> 8);
        utf16be += static_cast<char>(u & 0xFF);
    }
    // Only the first has no mark. There É is the single byte C9, while the UTF-8 bytes hold it as
    // C3 89, so a reader that took one for the other would not give back JOSÉ.
    const QByteArray encodings[] = {text.toLatin1(), "\xEF\xBB\xBF" + text.toUtf8(), utf16le, utf16be};
    for (const QByteArray& bytes : encodings) {
        TqxCobranca c;
        c.NomeArquivo = path("jose.ret");
        write(c.NomeArquivo, bytes);
        // Prints the first four bytes in hexadecimal, which is enough to tell which of the
        // encodings failed.
        ASSERT_TRUE(c.LerRetorno()) << bytes.left(4).toHex().toStdString();
        ASSERT_EQ(c.Titulos().Count(), 1);
        EXPECT_EQ(c.Titulos().Items(0).SeuNumero, QStringLiteral("JOSÉ"));
    }
}

TEST_F(TqxCobrancaTest, ReturnReadFillsTheCollection)
{
    TqxCobranca c;
    c.NomeArquivo = path("retorno.ret");
    // The values are chosen to show the conversions. Year 99 must become 1999 while 26 becomes
    // 2026, the number "  123" is padded with blanks instead of zeros, and 0000000012345 counts
    // cents, so it is 123.45.
    write(c.NomeArquivo,
          (header400("911", QStringLiteral("311299"), QStringLiteral("  123")) + "\r\n"
           + detailRecord(QStringLiteral("A1"), QStringLiteral("010526"), QStringLiteral("0000000012345"))
           + "\r\n9\r\n")
              .toLatin1());
    ASSERT_TRUE(c.LerRetorno());
    EXPECT_EQ(c.NumeroArquivo, 123);
    EXPECT_EQ(c.DataArquivo, core::EncodeDate(1999, 12, 31));
    ASSERT_EQ(c.Titulos().Count(), 1);
    EXPECT_EQ(c.Titulos().Items(0).SeuNumero, QStringLiteral("A1"));
    EXPECT_EQ(c.Titulos().Items(0).DataCredito, core::EncodeDate(2026, 5, 1));
    EXPECT_EQ(c.Titulos().Items(0).ValorDocumento, Currency::fromCents(12345));
}

} // namespace
