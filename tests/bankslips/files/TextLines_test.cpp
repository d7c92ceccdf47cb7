// Text files of the bank exchange: the Windows-1252 table against iconv, the encodings a return
// may come in, line ends, and a save that either replaces the file whole or leaves it alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "bankslips/files/TextLines.h"
#include "platform/core/Errors.h"

using namespace bankslips;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The system's converter, as the reference for the code page.
std::optional<QString> iconvDecode(const QByteArray& bytes, const QString& dir)
{
    const QString in = dir + QStringLiteral("/in.bin"), out = dir + QStringLiteral("/out.txt");
    writeAll(in, bytes);
    const std::string command =
        "iconv -f CP1252 -t UTF-8 '" + in.toStdString() + "' > '" + out.toStdString() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return std::nullopt;
    return QString::fromUtf8(readAll(out));
}

TEST(TextLines, Windows1252AgreesWithIconv)
{
    QTemporaryDir dir;
    QByteArray bytes;
    for (int b = 0x20; b <= 0xFF; ++b)
        if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) // undefined in the code page
            bytes += static_cast<char>(b);
    const std::optional<QString> reference = iconvDecode(bytes, dir.path());
    if (!reference)
        GTEST_SKIP() << "iconv without CP1252";
    EXPECT_EQ(decodeWindows1252(bytes), *reference);
    EXPECT_EQ(encodeWindows1252(*reference), bytes);
}

TEST(TextLines, UndefinedBytesKeepTheirValue)
{
    const QByteArray undefined("\x81\x8D\x8F\x90\x9D");
    const QString text = decodeWindows1252(undefined);
    EXPECT_EQ(text, QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D"));
    EXPECT_EQ(encodeWindows1252(text), undefined);
}

TEST(TextLines, CharacterOutsideTheCodePageRaises)
{
    EXPECT_THROW(encodeWindows1252(u"JOSÉ Ω"), core::Error);
    EXPECT_THROW(encodeWindows1252(QString::fromUtf16(u"\U0001F600")), core::Error);
}

TEST(TextLines, EveryEncodingOfAReturnReadsJose)
{
    const QString jose = QStringLiteral("JOSÉ");
    const QList<QByteArray> files = {
        QByteArray("JOS\xC9\r\nX"), // Windows-1252
        QByteArray("\xEF\xBB\xBF") + jose.toUtf8() + "\r\nX",
        QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(u"JOSÉ\r\nX"), 14),
        QByteArray("\xFE\xFF") + QByteArray("\0J\0O\0S\0\xC9\0\r\0\n\0X", 14),
    };
    for (const QByteArray& bytes : files)
        EXPECT_EQ(splitLines(bytes), (QStringList{jose, QStringLiteral("X")})) << bytes.toHex().toStdString();
    // Without a mark, UTF-8 is taken for Windows-1252 as the bank's files are.
    EXPECT_EQ(splitLines(jose.toUtf8()), QStringList{QStringLiteral("JOSÃ‰")});
}

TEST(TextLines, LineEnds)
{
    const QStringList abc = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    for (const char* bytes : {"A\r\nB\r\nC\r\n", "A\nB\nC\n", "A\rB\rC\r", "A\r\nB\nC", "A\rB\r\nC"})
        EXPECT_EQ(splitLines(QByteArray(bytes)), abc) << bytes;
    EXPECT_EQ(splitLines(QByteArray()), QStringList());
    EXPECT_EQ(splitLines(QByteArray("\r\n")), QStringList{QString()});
    EXPECT_EQ(splitLines(QByteArray("A\r\n\r\nB")), (QStringList{QStringLiteral("A"), QString(), QStringLiteral("B")}));
    // LF CR is two breaks, as CR LF is one.
    EXPECT_EQ(splitLines(QByteArray("A\n\rB")), (QStringList{QStringLiteral("A"), QString(), QStringLiteral("B")}));
    // A Ctrl-Z after the last break is one more short line.
    EXPECT_EQ(splitLines(QByteArray("A\r\nB\r\n\x1A")),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("\x1A")}));
}

TEST(TextLines, SaveWritesCrLfAfterEveryLineAndNoMark)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.rem"));
    writeAll(path, QByteArray(1000, 'z'));
    saveLines({QStringLiteral("01REMESSA"), QStringLiteral("JOSÉ"), QString()}, path);
    EXPECT_EQ(readAll(path), QByteArray("01REMESSA\r\nJOS\xC9\r\n\r\n"));
    EXPECT_EQ(splitLines(readAll(path)), (QStringList{QStringLiteral("01REMESSA"), QStringLiteral("JOSÉ"), QString()}));
    saveLines({}, path);
    EXPECT_EQ(readAll(path), QByteArray());
}

TEST(TextLines, FailedSaveLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.rem"));
    writeAll(path, "OLD\r\n");
    EXPECT_THROW(saveLines({QStringLiteral("1"), QStringLiteral("Ω")}, path), core::Error);
    EXPECT_THROW(saveLines({QStringLiteral("1\r\n2")}, path), core::Error);
    EXPECT_EQ(readAll(path), QByteArray("OLD\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("r.rem")});
    // A folder in place of the file cannot be replaced.
    EXPECT_THROW(saveLines({QStringLiteral("1")}, dir.path()), core::Error);
}

TEST(TextLines, LoadOfAnUnreadableFileRaises)
{
    QTemporaryDir dir;
    EXPECT_THROW(loadLines(dir.filePath(QStringLiteral("absent"))), core::Error);
}

} // namespace
