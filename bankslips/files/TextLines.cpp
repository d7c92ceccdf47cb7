// Text files of the bank exchange: the Windows-1252 table, line splitting and the safe save.
#include "bankslips/files/TextLines.h"

#include <array>

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include "bankslips/core/BankRegistry.h"
#include "platform/core/Errors.h"

namespace bankslips {

namespace {

// Bytes 0x80 to 0x9F; the rest of the code page is Latin-1. Qt 6.4 has no converter of its own for it.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Gives the byte from 0 to 255 for one UTF-16 unit, or -1 when the code page has none. The euro
// sign U+20AC is entry 0 of the table and gives 0x80; U+0178 is entry 31 and gives 0x9F.
int byteOf(char16_t c)
{
    // Units 0x80 to 0x9F must not pass straight through: U+0081 is found in the table and keeps
    // its value, but U+0080 is not there and ends as -1.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c)
            return static_cast<int>(0x80 + i);
    return -1;
}

[[noreturn]] void cannotWrite(const QString& path, const QString& reason)
{
    throw core::Error(FormatarMensagem("Não foi possível gravar o arquivo %s: %s", {path, reason}).toStdString());
}

} // namespace

QByteArray encodeWindows1252(QStringView text)
{
    // Each character that can be encoded is one UTF-16 unit and one byte, so the sizes match and
    // the loop fills every uninitialized byte before the return.
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = byteOf(text[i].unicode());
        // A character outside the basic plane takes two units, and both go into the message so
        // that it shows a whole character and not half a pair.
        if (b < 0)
            throw core::Error(FormatarMensagem("O caractere \"%s\" não existe no código de página Windows-1252",
                                               {text.mid(i, text[i].isHighSurrogate() ? 2 : 1)})
                                  .toStdString());
        out[i] = static_cast<char>(b);
    }
    return out;
}

QString decodeWindows1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Plain char may be signed; without this cast a byte such as 0xE7 could turn negative and
        // become the wrong character.
        const auto b = static_cast<unsigned char>(bytes[i]);
        dst[i] = b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b;
    }
    return out;
}

QStringList splitLines(QByteArrayView bytes)
{
    // The mark is cut off before decoding so that it does not end up in the first line. UTF-8
    // without a mark is read as Windows-1252, so its "ç" comes out as "Ã§".
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QStringDecoder(QStringDecoder::Utf8).decode(bytes.sliced(3));
    else if (bytes.startsWith("\xFF\xFE"))
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.sliced(2));
    else if (bytes.startsWith("\xFE\xFF"))
        text = QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.sliced(2));
    else
        text = decodeWindows1252(bytes);

    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        // Skipping the LF keeps the pair one break; otherwise "a\r\nb" would give an empty line
        // between "a" and "b".
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // For "a\n" start is 2, the size of the text, and nothing is added; "a\n\n" still gives "a"
    // and one empty line.
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

QStringList loadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw core::Error(
            FormatarMensagem("Não foi possível ler o arquivo %s: %s", {path, file.errorString()}).toStdString());
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading stops on an error, so only the file's error
    // state tells a short read from a complete one.
    if (file.error() != QFileDevice::NoError)
        throw core::Error(
            FormatarMensagem("Não foi possível ler o arquivo %s: %s", {path, file.errorString()}).toStdString());
    return splitLines(bytes);
}

void saveLines(const QStringList& lines, const QString& path)
{
    // Everything is encoded before the file is opened: a line that cannot be written stops the
    // save before any byte reaches the disk.
    QByteArray bytes;
    for (const QString& line : lines) {
        // Read back, a line with a break inside would come out as two records.
        if (line.contains(u'\r') || line.contains(u'\n'))
            throw core::Error("Uma linha do arquivo contém uma quebra de linha");
        bytes += encodeWindows1252(line);
        bytes += "\r\n";
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        cannotWrite(path, file.errorString());
    // Leaving here without a commit makes the QSaveFile destructor drop the temporary file.
    if (file.write(bytes) != bytes.size())
        cannotWrite(path, file.errorString());
    if (!file.commit())
        cannotWrite(path, file.errorString());
}

} // namespace bankslips
