#pragma once
// A minimal ZIP archive writer (deflated entries, no ZIP64), enough for an Office Open XML package.
#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace ui {

/// Writes entries one after another to a device, then the central directory. Sizes and offsets
/// are 32-bit: an archive that would pass `maxSize` bytes anywhere is refused, not wrapped.
class ZipWriter {
public:
    /// The largest entry or archive the format holds without its 64-bit extension.
    static constexpr std::uint64_t maxSize = 0xFFFFFFFFu;

    /// `out` is borrowed and must be open for writing; `limit` lowers the size bound (tests).
    explicit ZipWriter(QIODevice& out, std::uint64_t limit = maxSize);

    /// Deflates `data` into an entry named `name` (ASCII). Throws core::Error when the device
    /// refuses a write or the archive would pass the limit.
    void add(const QByteArray& name, const QByteArray& data);
    /// Writes the central directory and the end record. Throws as add() does.
    void finish();

private:
    struct Entry {
        QByteArray name;
        std::uint32_t crc = 0;
        std::uint32_t compressedSize = 0;
        std::uint32_t size = 0;
        std::uint32_t offset = 0;
    };
    void write(const QByteArray& bytes);

    QIODevice& m_out;
    std::uint64_t m_limit;
    std::uint64_t m_written = 0;
    std::vector<Entry> m_entries;
};

} // namespace ui
