// The record routines of the CNAB layouts: the pictures, records built at their positions, the
// reader's fields and messages, and a failed read that leaves the collection as it was. The
// reference returns of banks 341 and 104 are read through rule classes of this test.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include <QFile>
#include <QTemporaryDir>

#include "FileRules.h"
#include "bankslips/files/CnabRecord.h"
#include "bankslips/files/TqxCobranca.h"
#include "platform/core/Errors.h"
#include "tests/bankslips/CnabSamples.h"
#include "tests/support/MessageOf.h"

using namespace bankslips;
using namespace bankslips::cnab;

namespace {

using testing_support::messageOf;

// Every picture is formatted while the table is built, so one that throws ends the test before any
// comparison. The refusals are therefore checked apart, through messageOf.
TEST(CnabRecord, Pictures)
{
    struct Case {
        QString got, expected;
    };
    const core::TDateTime date = core::EncodeDateTime(2026, 3, 5, 14, 7, 9);
    // Overflow is cut on opposite sides: N with Excesso::Cortar keeps the last digits, so
    // 1234567890 in 8 positions loses its leading 12, while A keeps the first characters, after
    // trimming, folding accents and raising case. NB pads with blanks on the left and AZ with
    // zeros on the right. A null date comes out of D6 as 301299, neither blank nor zeros.
    const Case cases[] = {
        {N(QStringLiteral("57"), 4), QStringLiteral("0057")},
        {N(QStringLiteral(""), 3), QStringLiteral("000")},
        {N(QStringLiteral("1234567890"), 8, Excesso::Cortar), QStringLiteral("34567890")},
        {N(42, 5), QStringLiteral("00042")},
        {A(QStringLiteral("José da Conceição"), 10), QStringLiteral("JOSE DA CO")},
        {A(QStringLiteral(" ab "), 4), QStringLiteral("AB  ")},
        {NB(QStringLiteral("SP"), 3), QStringLiteral(" SP")},
        {AZ(QStringLiteral("1310"), 8), QStringLiteral("13100000")},
        {D6(date), QStringLiteral("050326")},
        {D6(core::TDateTime()), QStringLiteral("301299")},
        {D8(date), QStringLiteral("05032026")},
        {T6(date), QStringLiteral("140709")},
        {T6(core::EncodeDate(2026, 3, 5)), QStringLiteral("000000")},
        {V13(Currency::fromCents(12345)), QStringLiteral("0000000012345")},
        {V13(Currency(5)), QStringLiteral("0000000000000")}, // 0,0005 rounds to no cent
        {V13(Currency(50)), QStringLiteral("0000000000001")}, // half a cent away from zero
        {V15(Currency::fromCents(999999999999999)), QStringLiteral("999999999999999")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
    // Without Excesso::Cortar an overlong number is an error: ten digits do not fit in eight
    // positions, and dropping some silently would write another number.
    EXPECT_EQ(messageOf([] { N(QStringLiteral("1234567890"), 8); }),
              "O valor 1234567890 não cabe no campo de 8 posições");
    // One cent below zero is refused because the picture has no position for a sign.
    EXPECT_EQ(messageOf([] { V13(Currency::fromCents(-1)); }), "O valor -0,01 não cabe no campo de 13 posições");
    // 10000000000000 cents has 14 digits, one more than V13 holds. The message shows the amount in
    // reais, not the digits that would have been written.
    EXPECT_EQ(messageOf([] { V13(Currency::fromCents(10000000000000)); }),
              "O valor 100.000.000.000,00 não cabe no campo de 13 posições");
}

TEST(CnabRecord, WriterPutsEveryFieldAtItsPositions)
{
    // Positions are 1-based and inclusive, and each field starts right after the previous one. The
    // widths 2, 4, 4, 6, 2, 2, 2 and 2 add up to the 24 given to the constructor. The last two
    // fields hold the same text, which NB turns into blank-1 and AZ into 1-zero, hence the ending
    // " 110".
    const QString record = RecordWriter(24)
                               .L(1, 2, u"01")
                               .N(3, 6, QStringLiteral("57"))
                               .A(7, 10, QStringLiteral("ação"))
                               .D6(11, 16, core::EncodeDate(2026, 12, 31))
                               .brancos(17, 18)
                               .zeros(19, 20)
                               .NB(21, 22, QStringLiteral("1"))
                               .AZ(23, 24, QStringLiteral("1"))
                               .text();
    EXPECT_EQ(record, QStringLiteral("010057ACAO311226  00 110"));
}

// A misplaced field is a mistake in the layout code, not in the data, so it raises
// std::logic_error instead of a message about a record.
TEST(CnabRecord, WriterRefusesALayoutOutOfPlace)
{
    EXPECT_THROW(RecordWriter(10).A(2, 3, QStringLiteral("x")), std::logic_error); // a gap
    // The second field claims position 3, which the first one has already filled.
    EXPECT_THROW(RecordWriter(10).A(1, 3, QStringLiteral("x")).A(3, 4, QStringLiteral("x")), std::logic_error);
    EXPECT_THROW(RecordWriter(10).L(1, 3, u"ab"), std::logic_error); // literal of another width
    // D6 yields six characters whatever the date, so a range of eight cannot be right.
    EXPECT_THROW(RecordWriter(10).D6(1, 8, core::TDateTime()), std::logic_error);
    EXPECT_THROW(RecordWriter(10).A(1, 11, QStringLiteral("x")), std::logic_error); // past the end
    // Nine positions are a valid start of a ten-position record, so only text(), which ends the
    // record, can tell that one is missing.
    EXPECT_THROW(RecordWriter(10).A(1, 9, QStringLiteral("x")).text(), std::logic_error); // short
}

TEST(CnabRecord, ReaderFields)
{
    // The parts lie at 1, 3 to 7, 9 to 21 and 23 to 27, with a blank between them, 27 characters
    // in all. The number 7 and the name r.ret serve only to place the error messages.
    const RecordReader r(QStringLiteral("1 00042 0000000012345 ABC  "), 7, QStringLiteral("r.ret"));
    EXPECT_EQ(r.Texto(23, 27), QStringLiteral("ABC  "));
    // The range starts one position early, on the separating blank, so that trimming is tested at
    // both ends. Texto above keeps its blanks.
    EXPECT_EQ(r.Aparado(22, 27), QStringLiteral("ABC"));
    // The blank at position 2 is tolerated in front of the digits 00042.
    EXPECT_EQ(r.Inteiro(2, 7), 42);
    EXPECT_EQ(r.Valor(9, 21), Currency::fromCents(12345));
    // The line ends at position 27, so the range 25 to 30 is cut short. That is an error, not a
    // shorter text, and the message quotes the three characters that were there.
    EXPECT_EQ(messageOf([&] { r.Texto(25, 30); }),
              "Registro inválido na linha 7 do arquivo r.ret: posições 25 a 30: \"C  \"");
    EXPECT_EQ(messageOf([&] { r.Inteiro(23, 25); }),
              "Registro inválido na linha 7 do arquivo r.ret: posições 23 a 25: \"ABC\"");
    // "(no error)" is what messageOf returns when nothing is thrown.
    EXPECT_EQ(messageOf([&] { r.Inteiro(1, 1); }), "(no error)");
    // A blank amount is refused, not taken as zero. A range of a single position is also worded in
    // the singular, "posição 22".
    EXPECT_EQ(messageOf([&] { r.Valor(22, 22); }), "Registro inválido na linha 7 do arquivo r.ret: posição 22: \" \"");
    EXPECT_EQ(messageOf([&] { r.Texto(40, 41); }),
              "Registro inválido na linha 7 do arquivo r.ret: posições 40 a 41: \"\"");
}

// A field the layout declares numeric keeps its text as read, and only digits get through.
TEST(CnabRecord, ReaderNumericFieldsAsRead)
{
    // Blanks may stand before or after the digits but not between them, and at least one digit is
    // required, so an all-blank field is refused. Digit means ASCII 0 to 9: a Unicode-aware test
    // would let the Arabic-Indic 1 through.
    const struct {
        QString campo;
        const char* lido; // nullptr: refused
    } casos[] = {
        {QStringLiteral("00231327"), "00231327"},
        {QStringLiteral("  231327"), "  231327"},
        {QStringLiteral("0023132 "), "0023132 "},
        {QStringLiteral("X0231327"), nullptr},
        {QStringLiteral("0023132x"), nullptr},
        {QString(QChar(0x20AC)) + QStringLiteral("0231327"), nullptr}, // byte 0x80 of Windows-1252
        {QStringLiteral("00 31327"), nullptr},
        {QStringLiteral("        "), nullptr},
        {QString(QChar(0x0661)) + QStringLiteral("0231327"), nullptr}, // an Arabic-Indic 1
        {QStringLiteral("-0231327"), nullptr},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.campo.toStdString());
        // The digits 1 and 9 around the eight characters make a slice that is off by one position
        // show up as a different text.
        const RecordReader r(QStringLiteral("1") + k.campo + QStringLiteral("9"), 3, QStringLiteral("r.ret"));
        if (k.lido)
            EXPECT_EQ(r.Numero(2, 9), QString::fromLatin1(k.lido));
        else
            EXPECT_EQ(messageOf([&] { r.Numero(2, 9); }),
                      "Registro inválido na linha 3 do arquivo r.ret: posições 2 a 9: \"" + k.campo.toStdString()
                          + "\"");
    }
}

TEST(CnabRecord, RecordsOfAnotherWidthOrHoldingControlCharacters)
{
    // Ten characters, the width asked of every record below. The cases with a control character
    // inside replace one digit, as in 4 + 1 + 5, so that the width stays right and only the
    // character can be at fault.
    const QString r = QString(10, u'1');
    const QString z(1, QChar(0x1A));
    struct Case {
        const char* name;
        QStringList lines;
        const char* message;
    };
    // An end-of-file byte is dropped only at the very end of the list, and before the width is
    // counted: 10 + 1 characters pass as a whole record, and 4 + 1 are reported as 4. On a line of
    // its own with a record after it, it counts as a one-character record, and the width is
    // reported before the control character.
    const Case cases[] = {
        {"whole", {r, r, r}, "(no error)"},
        {"a longer one, its fields shifted",
         {r, r + u'X', r},
         "Registro inválido na linha 2 do arquivo r.ret: 10 posições esperadas, 11 encontradas"},
        {"a NUL inside",
         {r, r, r.left(4) + QChar(0) + r.left(5)},
         "Registro inválido na linha 3 do arquivo r.ret: posição 5: caractere de controle 0x00"},
        {"a tab inside",
         {r.left(9) + u'\t', r},
         "Registro inválido na linha 1 do arquivo r.ret: posição 10: caractere de controle 0x09"},
        {"an end-of-file byte inside a record",
         {r.left(2) + z + r.left(7), r},
         "Registro inválido na linha 1 do arquivo r.ret: posição 3: caractere de controle 0x1A"},
        {"empty lines are no records", {r, QString(), r, QString(), QString()}, "(no error)"},
        {"end-of-file byte on its line", {r, r, z}, "(no error)"},
        {"end-of-file byte ending the last record", {r, r + z}, "(no error)"},
        {"the last one cut",
         {r, r, r.left(3)},
         "Registro inválido na linha 3 do arquivo r.ret: 10 posições esperadas, 3 encontradas"},
        {"cut before the end-of-file byte",
         {r, r.left(4) + z},
         "Registro inválido na linha 2 do arquivo r.ret: 10 posições esperadas, 4 encontradas"},
        {"the first one cut",
         {r.left(9), r},
         "Registro inválido na linha 1 do arquivo r.ret: 10 posições esperadas, 9 encontradas"},
        {"an end-of-file byte inside the file",
         {r, z, r},
         "Registro inválido na linha 2 do arquivo r.ret: 10 posições esperadas, 1 encontradas"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(messageOf([&] { exigirRegistrosInteiros(k.lines, 10, QStringLiteral("r.ret")); }), k.message);
    }
}

TEST(CnabRecord, DigitsOfInscriptionsAndPostalCodes)
{
    EXPECT_EQ(Digitos(QStringLiteral("11.222.333/0001-81")), QStringLiteral("11222333000181"));
    EXPECT_EQ(Digitos(QStringLiteral(" 01310-100 ")), QStringLiteral("01310100"));
    // QString compares a null string equal to an empty one, so this holds whichever of the two is
    // returned.
    EXPECT_EQ(Digitos(QString()), QString());
    // The usual pairing for an inscription: the punctuation goes first, then the 11 remaining
    // digits get three zeros in front to fill 14 positions.
    EXPECT_EQ(N(Digitos(QStringLiteral("123.456.789-09")), 14), QStringLiteral("00012345678909"));
}

TEST(CnabRecord, ReaderDates)
{
    struct Case {
        const char* text;
        int year, month, day; ///< year 0: no date; -1: invalid
    };
    // Two-digit years turn at 70: 70 is read as 1970 and 69 as 2069. A field all zeros or all
    // blanks means no date, but a mix such as "00 000" is an error, as are days and months outside
    // the calendar. 290200 passes because 2000 was a leap year.
    const Case d6[] = {
        {"000000", 0, 0, 0},      {"      ", 0, 0, 0},     {"210513", 2013, 5, 21}, {"010170", 1970, 1, 1},
        {"311269", 2069, 12, 31}, {"290200", 2000, 2, 29}, {"310299", -1, 0, 0},    {"3X0513", -1, 0, 0},
        {"00 000", -1, 0, 0},     {"320113", -1, 0, 0},    {"011313", -1, 0, 0},
    };
    for (const Case& c : d6) {
        SCOPED_TRACE(c.text);
        const RecordReader r(QStringLiteral("1") + QString::fromUtf8(c.text), 3, QStringLiteral("r.ret"));
        if (c.year < 0)
            EXPECT_EQ(messageOf([&] { r.DataD6(2, 7); }),
                      "Registro inválido na linha 3 do arquivo r.ret: posições 2 a 7: \"" + std::string(c.text) + "\"");
        else
            EXPECT_EQ(r.DataD6(2, 7), c.year ? core::EncodeDate(c.year, c.month, c.day) : core::TDateTime());
    }
    // Eight positions carry the full year, so no century is inferred. 29022025 is refused because
    // 2025 is not a leap year.
    const Case d8[] = {
        {"00000000", 0, 0, 0},  {"        ", 0, 0, 0},  {"21052013", 2013, 5, 21},
        {"29022025", -1, 0, 0}, {"2105201X", -1, 0, 0},
    };
    for (const Case& c : d8) {
        SCOPED_TRACE(c.text);
        const RecordReader r(QString::fromUtf8(c.text), 1, QStringLiteral("r.ret"));
        if (c.year < 0)
            EXPECT_THROW(r.DataD8(1, 8), core::Error);
        else
            EXPECT_EQ(r.DataD8(1, 8), c.year ? core::EncodeDate(c.year, c.month, c.day) : core::TDateTime());
    }
    // A date cut by the end of the line is a short line, not a blank date.
    EXPECT_THROW(RecordReader(QStringLiteral("1   "), 1, QString()).DataD6(2, 7), core::Error);
}

// Fixture for tests that read real files from disk. GoogleTest builds a new object for each test,
// so each has its own directory and no return file is shared.
class CnabRead : public ::testing::Test {
protected:
    static void SetUpTestSuite() { filerules::registerFileRules(); }

    // Writes the lines with CR LF after each, the last included, and returns the path. The name is
    // fixed, so a second call in the same test replaces the earlier file. Latin-1 keeps one byte
    // per character, and so the positions. The file is closed when f goes out of scope, before the
    // caller reads it. EXPECT_TRUE is used because the ASSERT macros need a function returning
    // void.
    QString writeReturn(const QStringList& lines)
    {
        const QString path = dir.filePath(QStringLiteral("retorno.ret"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(CnabRead, BadRecordLeavesTheCollectionAsItWas)
{
    const QString trailer = QStringLiteral("9").leftJustified(400, u' ');
    TqxCobranca c;
    // The first read sets the state that must survive: file number 7, dated 1 April 2026, with two
    // titles. Their credit dates, one zeros and one blanks, must both load as null.
    c.NomeArquivo = writeReturn(
        {filerules::header400(QStringLiteral("911"), QStringLiteral("010426"), QStringLiteral("00007")),
         filerules::detailRecord(QStringLiteral("OLD1"), QStringLiteral("000000"), QStringLiteral("0000000000100")),
         filerules::detailRecord(QStringLiteral("OLD2"), QStringLiteral("      "), QStringLiteral("0000000000200")),
         trailer});
    ASSERT_TRUE(c.LerRetorno());
    ASSERT_EQ(c.Titulos().Count(), 2);
    EXPECT_TRUE(c.Titulos().Items(0).DataCredito.isNull());
    EXPECT_TRUE(c.Titulos().Items(1).DataCredito.isNull());

    for (const char* bad : {"310299", "3X0513"}) {
        SCOPED_TRACE(bad);
        // The header and NEW1 are valid and differ from the first file, and the bad date comes
        // only in the second detail. A read that stored values as it went would leave number 8,
        // the new date or NEW1 behind.
        c.NomeArquivo = writeReturn(
            {filerules::header400(QStringLiteral("911"), QStringLiteral("020526"), QStringLiteral("00008")),
             filerules::detailRecord(QStringLiteral("NEW1"), QStringLiteral("020526"), QStringLiteral("0000000000300")),
             filerules::detailRecord(QStringLiteral("NEW2"), QString::fromLatin1(bad), QStringLiteral("0000000000400")),
             trailer});
        EXPECT_EQ(messageOf([&] { c.LerRetorno(); }),
                  "Registro inválido na linha 3 do arquivo " + c.NomeArquivo.toStdString() + ": posições 12 a 17: \""
                      + bad + "\"");
        EXPECT_EQ(c.NumeroArquivo, 7);
        EXPECT_EQ(c.DataArquivo, core::EncodeDate(2026, 4, 1));
        EXPECT_EQ(c.LayoutArquivo, laCNAB400);
        EXPECT_EQ(c.TipoMovimento, tmRetorno);
        // ASSERT stops here on a wrong count, so that Items is not called with an index out of
        // range.
        ASSERT_EQ(c.Titulos().Count(), 2);
        EXPECT_EQ(c.Titulos().Items(0).SeuNumero, QStringLiteral("OLD1"));
        EXPECT_EQ(c.Titulos().Items(1).SeuNumero, QStringLiteral("OLD2"));
    }
}

TEST_F(CnabRead, TrailingCtrlZLineDoesNoHarm)
{
    TqxCobranca c;
    c.NomeArquivo = dir.filePath(QStringLiteral("z.ret"));
    // Written by hand because writeReturn would put a CR LF after the last line, and here the
    // end-of-file byte must be the last byte of the file.
    QFile f(c.NomeArquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((filerules::header400(QStringLiteral("911")) + QStringLiteral("\r\n")
             + filerules::detailRecord(QStringLiteral("A"), QStringLiteral("010526"), QStringLiteral("0000000000100"))
             + QStringLiteral("\r\n9\r\n\x1A"))
                .toLatin1());
    // f is still in scope during the read, so it must be closed first for its buffered bytes to
    // reach the disk.
    f.close();
    ASSERT_TRUE(c.LerRetorno());
    EXPECT_EQ(c.Titulos().Count(), 1);
}

// Credit dates of the reference Itaú returns (positions 296-301 of each detail), read by a rule
// class of this test under the bank's own name.
class TqxBanco341 : public BankRule {
public:
    bool LerRetorno(TqxCobranca& ACobranca, const QStringList& ARetorno) const
    {
        const RecordReader header(ARetorno.front(), 1, ACobranca.NomeArquivo);
        ACobranca.DataArquivo = header.DataD6(95, 100);
        ACobranca.NumeroArquivo = static_cast<qint32>(header.Inteiro(109, 113));
        TqxTitulo working;
        // Starts after the header and stops before the last line, the trailer. The bound is
        // written as i + 1 < size so that a list holding only a header gives no pass. The reader
        // gets i + 1 because messages count lines from 1.
        for (int i = 1; i + 1 < ARetorno.size(); ++i) {
            const RecordReader r(ARetorno[i], i + 1, ACobranca.NomeArquivo);
            if (r.Texto(1, 1) != u"1")
                continue;
            // All three fields are assigned for each detail before Add, so reusing working carries
            // nothing over from the previous title.
            working.NossoNumero = r.Texto(63, 70);
            working.ValorDocumento = r.Valor(153, 165);
            working.DataCredito = r.DataD6(296, 301);
            ACobranca.Titulos().Add(working);
        }
        return true;
    }
};

// Segment T due dates and segment U credit dates of the reference Caixa return.
class TqxBanco104 : public BankRule {
public:
    // A title is spread over two records: T fills the due date and amount in working, and the U
    // that follows adds the credit date and stores the title. working must therefore live outside
    // the loop, and T has to come before its U.
    bool LerRetorno(TqxCobranca& ACobranca, const QStringList& ARetorno) const
    {
        TqxTitulo working;
        // Leaves out two lines at each end: the file and batch headers, then the batch and file
        // trailers.
        for (int i = 2; i + 2 < ARetorno.size(); ++i) {
            const RecordReader r(ARetorno[i], i + 1, ACobranca.NomeArquivo);
            if (r.Texto(14, 14) == u"T") {
                working.DataVencimento = r.DataD8(74, 81);
                working.ValorDocumento = r.Valor(82, 96);
            } else if (r.Texto(14, 14) == u"U") {
                working.DataCredito = r.DataD8(146, 153);
                ACobranca.Titulos().Add(working);
            }
        }
        return true;
    }
};

using testing_support::cnabSample;

TEST_F(CnabRead, ReferenceReturnsReadThroughTheDispatch)
{
    // The method is published under its name as text, which is how the dispatch can reach it
    // without knowing the class. The registry is a single instance, so both classes stay
    // registered for tests that run later in the same process.
    BankRegistry::instance().RegisterClass(
        BankRuleClass::of<TqxBanco341>(QStringLiteral("TqxBanco341"),
                                       {{QStringLiteral("LerRetorno"), publish<&TqxBanco341::LerRetorno>()}}));
    BankRegistry::instance().RegisterClass(
        BankRuleClass::of<TqxBanco104>(QStringLiteral("TqxBanco104"),
                                       {{QStringLiteral("LerRetorno"), publish<&TqxBanco104::LerRetorno>()}}));
    if (!QFile::exists(cnabSample("341-cnab400-retorno-B.ret")))
        GTEST_SKIP() << "no reference files";

    TqxCobranca c;
    // LF line ends; the last detail, a write-off, has a blank credit date.
    c.NomeArquivo = cnabSample("341-cnab400-retorno-B.ret");
    ASSERT_TRUE(c.LerRetorno());
    EXPECT_EQ(c.LayoutArquivo, laCNAB400);
    EXPECT_EQ(c.DataArquivo, core::EncodeDate(2013, 5, 20));
    ASSERT_EQ(c.Titulos().Count(), 52);
    EXPECT_EQ(c.Titulos().Items(0).DataCredito, core::EncodeDate(2013, 5, 21));
    // Index 51 is the last of the 52 titles, the write-off with the blank date.
    EXPECT_TRUE(c.Titulos().Items(51).DataCredito.isNull());
    EXPECT_EQ(c.Titulos().Items(50).ValorDocumento, Currency::fromCents(4400));

    // CR LF line ends.
    c.NomeArquivo = cnabSample("341-cnab400-retorno-A.ret");
    ASSERT_TRUE(c.LerRetorno());
    // The same object has just held 52 titles, so a count of 4 also shows that a successful read
    // replaces the collection instead of adding to it.
    EXPECT_EQ(c.Titulos().Count(), 4);
    EXPECT_EQ(c.Titulos().Items(0).DataCredito, core::EncodeDate(2013, 6, 21));

    c.NomeArquivo = cnabSample("104-cnab240-retorno.ret");
    ASSERT_TRUE(c.LerRetorno());
    // Only NomeArquivo was changed since the CNAB400 reads, so the new layout must have been
    // recognised from the file itself.
    EXPECT_EQ(c.LayoutArquivo, laCNAB240);
    EXPECT_EQ(c.Titulos().Count(), 9);
}

} // namespace
