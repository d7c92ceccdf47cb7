// ZIP archive writer on zlib's raw deflate.
#include "platform/ui/ZipWriter.h"

#include <algorithm>

#include <zlib.h>

#include "platform/core/Errors.h"

namespace ui {

namespace {

// Entries carry 1980-01-01 00:00, the format's first day: the same package gives the same bytes.
constexpr std::uint16_t kDosTime = 0;
// Year since 1980, month and day share one word: 0 in the top seven bits, 1 from bit 5 and 1 in
// the low bits, which gives 33.
constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr std::uint16_t kVersion = 20; // 2.0: deflate
constexpr std::uint16_t kDeflated = 8;

// Low byte first whatever the host's byte order, as ZIP requires: 0x0403 goes out as 03 04.
void put16(QByteArray& b, std::uint16_t v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

// Low half first, so the signature 0x04034b50 becomes the bytes 50 4B 03 04, "PK" and then 3 and
// 4.
void put32(QByteArray& b, std::uint32_t v)
{
    put16(b, std::uint16_t(v & 0xFFFF));
    put16(b, std::uint16_t(v >> 16));
}

[[noreturn]] void tooLarge()
{
    throw core::Error("O arquivo XLSX passaria de 4 GiB, o limite do formato ZIP sem extensão de 64 bits.");
}

QByteArray deflateRaw(const QByteArray& data)
{
    z_stream z{};
    // Negative window bits select a bare deflate stream without zlib's header and checksum; ZIP
    // has its own header and CRC-32 in their place.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw core::Error("Não foi possível compactar o arquivo XLSX.", z.msg ? z.msg : "deflateInit2");
    QByteArray out;
    out.resize(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(data.size()))));
    // zlib counts in 32-bit units: feed and drain in slices.
    constexpr qsizetype kSlice = 1 << 30;
    qsizetype in = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        const qsizetype chunk = std::min(kSlice, data.size() - in);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData() + in));
        z.avail_in = static_cast<uInt>(chunk);
        const qsizetype room = std::min(kSlice, out.size() - static_cast<qsizetype>(z.total_out));
        z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
        z.avail_out = static_cast<uInt>(room);
        // Only the slice that reaches the end may finish the stream. 2.5 GiB goes in as 1, 1 and
        // 0.5 GiB when each slice is consumed whole, and just the third gets Z_FINISH. Empty data
        // is last at once and still yields a valid, short stream.
        const bool last = in + chunk == data.size();
        rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        in += chunk - static_cast<qsizetype>(z.avail_in);
        if (rc == Z_STREAM_ERROR || (rc == Z_BUF_ERROR && z.avail_out != 0)) {
            deflateEnd(&z);
            throw core::Error("Não foi possível compactar o arquivo XLSX.", z.msg ? z.msg : "deflate");
        }
    }
    // The buffer was sized for the worst case; cut it to what deflate produced.
    out.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return out;
}

std::uint32_t crcOf(const QByteArray& data)
{
    // Called with no buffer, crc32 returns its starting value, which stays the result for empty
    // data.
    uLong crc = crc32(0L, Z_NULL, 0);
    constexpr qsizetype kSlice = 1 << 30;
    for (qsizetype at = 0; at < data.size(); at += kSlice)
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.constData() + at),
                    static_cast<uInt>(std::min(kSlice, data.size() - at)));
    return static_cast<std::uint32_t>(crc);
}

} // namespace

ZipWriter::ZipWriter(QIODevice& out, std::uint64_t limit)
    : m_out(out), m_limit(std::min(limit, maxSize))
{
}

void ZipWriter::write(const QByteArray& bytes)
{
    // Tested before the device is touched, so a refused block writes nothing. The sum is 64-bit
    // and cannot wrap at the 32-bit bound.
    if (m_written + static_cast<std::uint64_t>(bytes.size()) > m_limit)
        tooLarge();
    if (m_out.write(bytes) != bytes.size())
        throw core::Error("Não foi possível gravar o arquivo XLSX.", m_out.errorString().toStdString());
    // Counts from this writer's first byte, not from the device's position; the recorded offsets
    // are relative to that byte.
    m_written += static_cast<std::uint64_t>(bytes.size());
}

void ZipWriter::add(const QByteArray& name, const QByteArray& data)
{
    if (static_cast<std::uint64_t>(data.size()) > m_limit)
        tooLarge();
    // Packed whole in memory first, because the local header precedes the data and carries the
    // compressed size; the device never has to seek back.
    const QByteArray packed = deflateRaw(data);
    Entry e;
    e.name = name;
    e.crc = crcOf(data);
    e.size = static_cast<std::uint32_t>(data.size());
    // Where the local header is about to start; it must be taken before the header is written. The
    // limit keeps it within 32 bits.
    e.offset = static_cast<std::uint32_t>(m_written);

    QByteArray header;
    put32(header, 0x04034b50);
    put16(header, kVersion);
    put16(header, 0); // flags
    put16(header, kDeflated);
    put16(header, kDosTime);
    put16(header, kDosDate);
    put32(header, e.crc);
    if (m_written + static_cast<std::uint64_t>(header.size() + 8 + name.size() + packed.size()) > m_limit)
        tooLarge();
    e.compressedSize = static_cast<std::uint32_t>(packed.size());
    put32(header, e.compressedSize);
    put32(header, e.size);
    put16(header, static_cast<std::uint16_t>(name.size()));
    put16(header, 0); // extra field
    header.append(name);
    write(header);
    write(packed);
    // Recorded only after both writes succeed, so the directory never lists an entry whose write
    // threw.
    m_entries.push_back(std::move(e));
}

// Call once, after the last add(): the directory covers just the entries recorded so far.
void ZipWriter::finish()
{
    const std::uint64_t start = m_written;
    QByteArray directory;
    // Each record repeats the values of its local header, and the two must agree.
    for (const Entry& e : m_entries) {
        put32(directory, 0x02014b50);
        put16(directory, kVersion); // made by: MS-DOS attributes
        put16(directory, kVersion);
        put16(directory, 0);
        put16(directory, kDeflated);
        put16(directory, kDosTime);
        put16(directory, kDosDate);
        put32(directory, e.crc);
        put32(directory, e.compressedSize);
        put32(directory, e.size);
        put16(directory, static_cast<std::uint16_t>(e.name.size()));
        put16(directory, 0); // extra
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, e.offset);
        directory.append(e.name);
    }
    // The end record holds the entry count in 16 bits.
    if (m_entries.size() > 0xFFFF)
        tooLarge();
    QByteArray end;
    put32(end, 0x06054b50);
    put16(end, 0);
    put16(end, 0);
    put16(end, static_cast<std::uint16_t>(m_entries.size()));
    put16(end, static_cast<std::uint16_t>(m_entries.size()));
    put32(end, static_cast<std::uint32_t>(directory.size()));
    // The 6 bytes are the directory offset and comment length still to be appended: 16 + 6 makes
    // the 22-byte end record.
    if (start + static_cast<std::uint64_t>(directory.size() + end.size() + 6) > m_limit)
        tooLarge();
    put32(end, static_cast<std::uint32_t>(start));
    put16(end, 0); // comment
    write(directory + end);
}

} // namespace ui
