// BIFF8 workbook with one worksheet, stored as the "Workbook" stream of a compound document.
#include "platform/ui/XlsWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include <QFile>
#include <QHash>
#include <QSaveFile>

#include "platform/core/Errors.h"

namespace ui {

namespace {

// ---- little-endian building blocks ----------------------------------------------------------

struct Bytes {
    QByteArray data;
    // Keeps the low byte only, so a wider value loses its upper bits without notice; callers must
    // keep values within the field.
    void u8(unsigned v) { data.append(static_cast<char>(v & 0xFF)); }
    void u16(unsigned v)
    {
        u8(v);
        u8(v >> 8);
    }
    void u32(std::uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    // Copies the bits of the double and writes the low half first, so the bytes come out the same
    // whatever the byte order of the machine.
    void f64(double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(static_cast<std::uint32_t>(bits));
        u32(static_cast<std::uint32_t>(bits >> 32));
    }
    void utf16(const QString& s)
    {
        for (QChar ch : s)
            u16(ch.unicode());
    }
    /// XLUnicodeString: 16-bit length, flags (uncompressed), UTF-16LE characters.
    void unicodeString(const QString& s)
    {
        // The length counts UTF-16 units, not bytes: "Kg" gives 02 00, the flags 01, then 4B 00 67
        // 00.
        u16(s.size());
        u8(0x01);
        utf16(s);
    }
    /// ShortXLUnicodeString: 8-bit length.
    void shortUnicodeString(const QString& s)
    {
        // One byte holds lengths up to 255; the callers pass a font name and a sheet name already
        // cut to 31.
        u8(s.size());
        u8(0x01);
        utf16(s);
    }
    int size() const { return data.size(); }
};

// record() does not check this limit, so a caller with more data must split it, as the shared
// strings and the merged ranges do.
constexpr int maxRecordData = 8224; // BIFF8 record body limit

void record(Bytes& stream, unsigned id, const Bytes& body)
{
    stream.u16(id);
    stream.u16(body.size());
    stream.data.append(body.data);
}

constexpr unsigned rBOF = 0x0809, rEOF = 0x000A, rCODEPAGE = 0x0042, rWINDOW1 = 0x003D, rDATEMODE = 0x0022,
                   rFONT = 0x0031, rFORMAT = 0x041E, rXF = 0x00E0, rSTYLE = 0x0293, rBOUNDSHEET = 0x0085, rSST = 0x00FC,
                   rCONTINUE = 0x003C, rGUTS = 0x0080, rWSBOOL = 0x0081, rDIMENSIONS = 0x0200, rCOLINFO = 0x007D,
                   rROW = 0x0208, rLABELSST = 0x00FD, rNUMBER = 0x0203, rBOOLERR = 0x0205, rWINDOW2 = 0x023E,
                   rMERGEDCELLS = 0x00E5;

// Opens a substream; `type` tells the workbook globals (0x0005) from the worksheet (0x0010).
Bytes bof(unsigned type)
{
    Bytes b;
    b.u16(0x0600);
    b.u16(type);
    b.u16(0x0DBB);
    b.u16(0x07CC);
    b.u32(0);
    b.u32(0x00000006);
    return b;
}

// ---- shared strings ---------------------------------------------------------------------------

class SharedStrings {
public:
    // Gives equal texts the same index, counted from 0 in order of first use, which is also the
    // order write() stores them in. Each call counts as one use, even for a known text: "A", "B",
    // "A" gives 0, 1, 0 with a total of 3 and two stored strings.
    std::uint32_t index(const QString& s)
    {
        ++m_total;
        auto it = m_index.constFind(s);
        if (it != m_index.constEnd())
            return *it;
        const auto i = static_cast<std::uint32_t>(m_strings.size());
        m_index.insert(s, i);
        m_strings.push_back(s);
        return i;
    }

    // SST and its CONTINUE records; a string never splits inside its header, and a split
    // string goes on after the CONTINUE's own flags byte.
    void write(Bytes& stream) const
    {
        Bytes current;
        bool first = true;
        // Only the first record carries the SST id; those after it are CONTINUE records. Each
        // flush starts an empty body.
        auto flush = [&] {
            record(stream, first ? rSST : rCONTINUE, current);
            first = false;
            current = Bytes();
        };
        current.u32(m_total);
        current.u32(static_cast<std::uint32_t>(m_strings.size()));
        for (const QString& s : m_strings) {
            // Room is needed for the 3 header bytes and, unless the string is empty, one whole
            // character. This also guarantees that the loop below has space for at least one
            // character on its first pass.
            if (current.size() + 3 + (s.isEmpty() ? 0 : 2) > maxRecordData)
                flush();
            current.u16(s.size());
            current.u8(0x01);
            int done = 0;
            while (done < s.size()) {
                // Counted in characters of two bytes. A first string of 5000 characters starts at
                // byte 11, so (8224 - 11) / 2 = 4106 fit; the other 894 go into a CONTINUE after
                // its flags byte.
                const int room = (maxRecordData - current.size()) / 2;
                const int take = std::min(room, static_cast<int>(s.size()) - done);
                current.utf16(s.mid(done, take));
                done += take;
                if (done < s.size()) {
                    flush();
                    current.u8(0x01);
                }
            }
        }
        // Writes the last body, and also the bare 8-byte SST of a workbook with no strings.
        flush();
    }

private:
    QHash<QString, std::uint32_t> m_index;
    std::vector<QString> m_strings;
    std::uint32_t m_total = 0;
};

// ---- formats and cell styles -------------------------------------------------------------------

class Styles {
public:
    // The first cell XF: write() puts 15 style XFs (0 to 14) before it.
    static constexpr int defaultXf = 15;

    int numberFormat(const QString& code)
    {
        // 0 is the General format, which needs no FORMAT record.
        if (code.isEmpty())
            return 0;
        auto it = m_formats.find(code);
        if (it != m_formats.end())
            return it->second;
        // Numbers below 164 are left to the built-in formats, so the first custom code gets 164
        // and the next 165.
        const int ifmt = 164 + static_cast<int>(m_formats.size());
        m_formats.emplace(code, ifmt);
        m_formatOrder.push_back(code);
        return ifmt;
    }

    int xf(bool bold, int ifmt)
    {
        if (!bold && ifmt == 0)
            return defaultXf;
        // Packs both choices into one number, which write() unpacks: bold with format 164 is 1 |
        // 328 = 329.
        const int key = (bold ? 1 : 0) | (ifmt << 1);
        auto it = m_xfs.find(key);
        if (it != m_xfs.end())
            return it->second;
        // Must match the position write() gives the record: 0 to 14 are style XFs, 15 the default,
        // and these follow in order of creation.
        const int index = 16 + static_cast<int>(m_xfOrder.size());
        m_xfs.emplace(key, index);
        m_xfOrder.push_back(key);
        return index;
    }

    // Call it once every style has been requested: an XF index handed out later would have no
    // record. The order of the records is what gives fonts and XFs their numbers.
    void write(Bytes& stream) const
    {
        // Fonts: index 4 does not exist in the format, so the fifth record (bold) is font 5.
        for (int i = 0; i < 5; ++i) {
            Bytes f;
            f.u16(200); // 10 points
            f.u16(0);
            f.u16(0x7FFF);
            f.u16(i == 4 ? 700 : 400);
            f.u16(0);
            f.u8(0);
            f.u8(0);
            f.u8(0);
            f.u8(0);
            f.shortUnicodeString(QStringLiteral("Arial"));
            record(stream, rFONT, f);
        }
        for (const QString& code : m_formatOrder) {
            Bytes f;
            f.u16(m_formats.at(code));
            f.unicodeString(code);
            record(stream, rFORMAT, f);
        }
        for (int i = 0; i < 15; ++i)
            record(stream, rXF, xfBody(0, 0, true, i == 0 ? 0x00 : 0xF4));
        record(stream, rXF, xfBody(0, 0, false, 0x00));
        // Bit 0 selects the bold font and the remaining bits are the format number, as xf() packed
        // them.
        for (int key : m_xfOrder)
            record(stream, rXF, xfBody((key & 1) ? 5 : 0, key >> 1, false, 0xFC));
        Bytes style;
        style.u16(0x8000); // built-in style on XF 0
        style.u8(0); // "Normal"
        style.u8(0xFF);
        record(stream, rSTYLE, style);
    }

private:
    static Bytes xfBody(int font, int ifmt, bool styleXf, unsigned usedAttributes)
    {
        Bytes x;
        x.u16(font);
        x.u16(ifmt);
        x.u16(styleXf ? 0xFFF5 : 0x0001); // locked; a style XF has no parent
        x.u8(0x20); // bottom aligned
        x.u8(0);
        x.u8(0);
        x.u8(usedAttributes);
        x.u32(0);
        x.u32(0);
        x.u16(0x20C0); // automatic pattern colours
        return x;
    }

    std::map<QString, int> m_formats;
    // Keeps the order of creation, which the map, sorted by code, does not.
    std::vector<QString> m_formatOrder;
    std::map<int, int> m_xfs;
    std::vector<int> m_xfOrder;
};

// ---- compound document -----------------------------------------------------------------------

constexpr std::uint32_t FREESECT = 0xFFFFFFFF, ENDOFCHAIN = 0xFFFFFFFE, FATSECT = 0xFFFFFFFD, DIFSECT = 0xFFFFFFFC,
                        NOSTREAM = 0xFFFFFFFF;
constexpr int sectorSize = 512;

// Appends one directory entry of exactly 128 bytes, so four of them fill a 512-byte sector. The
// name may have at most 31 characters, since its 64-byte field must also hold a terminating zero.
void directoryEntry(Bytes& out, const QString& name, unsigned type, std::uint32_t child, std::uint32_t start,
                    std::uint32_t size)
{
    Bytes e;
    e.utf16(name);
    while (e.size() < 64)
        e.u8(0);
    // The length is in bytes and includes the terminating zero: "Workbook" gives (8 + 1) * 2 = 18.
    // An unused entry has 0.
    e.u16(name.isEmpty() ? 0 : (name.size() + 1) * 2);
    e.u8(type);
    e.u8(1); // black
    e.u32(NOSTREAM);
    e.u32(NOSTREAM);
    e.u32(child);
    for (int i = 0; i < 16; ++i)
        e.u8(0); // CLSID
    e.u32(0);
    for (int i = 0; i < 16; ++i)
        e.u8(0); // times
    e.u32(start);
    e.u32(size);
    e.u32(0);
    out.data.append(e.data);
}

QByteArray compoundDocument(QByteArray workbook)
{
    // Streams under 4096 bytes belong to the mini stream; padding the workbook avoids it, as
    // the format's own producer does.
    if (workbook.size() < 4096)
        workbook.append(QByteArray(4096 - workbook.size(), '\0'));
    // Taken before the padding to whole sectors: 5000 bytes stay 5000 in the directory while the
    // stream fills 10 sectors, 5120 bytes.
    const std::uint32_t streamSize = static_cast<std::uint32_t>(workbook.size());
    const int streamSectors = (workbook.size() + sectorSize - 1) / sectorSize;
    workbook.append(QByteArray(streamSectors * sectorSize - workbook.size(), '\0'));

    int fatSectors = 1, difatSectors = 0;
    // The FAT must also describe its own sectors and the DIFAT's, so both counts are recomputed
    // until they stop changing. With 127 stream sectors, the first pass counts 127 + 1 + 1 = 129
    // sectors and asks for 2 FAT sectors; the second counts 130, still 2, and stops.
    for (;;) {
        const int total = streamSectors + 1 + fatSectors + difatSectors;
        const int needFat = (total + 127) / 128;
        // The header lists the first 109 FAT sectors. Each DIFAT sector lists 127 more and uses
        // its last entry as a link, so 110 FAT sectors need one DIFAT sector.
        const int needDifat = needFat <= 109 ? 0 : (needFat - 109 + 126) / 127;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    // Sectors are numbered from the one after the header: stream from 0, then directory, FAT and
    // DIFAT. The parts appended to `out` must keep this order.
    const std::uint32_t dirSector = streamSectors;
    const std::uint32_t firstFat = dirSector + 1;
    const std::uint32_t firstDifat = firstFat + fatSectors;

    std::vector<std::uint32_t> fat(static_cast<size_t>(fatSectors) * 128, FREESECT);
    // Each entry names the next sector of the stream, and the last one ends the chain.
    for (int i = 0; i < streamSectors; ++i)
        fat[i] = i + 1 < streamSectors ? i + 1 : ENDOFCHAIN;
    fat[dirSector] = ENDOFCHAIN;
    for (int i = 0; i < fatSectors; ++i)
        fat[firstFat + i] = FATSECT;
    for (int i = 0; i < difatSectors; ++i)
        fat[firstDifat + i] = DIFSECT;

    Bytes header;
    for (unsigned char c : {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})
        header.u8(c);
    for (int i = 0; i < 16; ++i)
        header.u8(0);
    header.u16(0x003E);
    header.u16(0x0003);
    header.u16(0xFFFE);
    header.u16(9);
    header.u16(6);
    for (int i = 0; i < 6; ++i)
        header.u8(0);
    header.u32(0);
    header.u32(fatSectors);
    header.u32(dirSector);
    header.u32(0);
    header.u32(4096);
    header.u32(ENDOFCHAIN);
    header.u32(0);
    header.u32(difatSectors ? firstDifat : ENDOFCHAIN);
    header.u32(difatSectors);
    // These 109 entries bring the header to exactly 512 bytes, so sector 0 starts right after it.
    for (int i = 0; i < 109; ++i)
        header.u32(i < fatSectors ? firstFat + i : FREESECT);

    Bytes dir;
    // The root's child is entry 1, the workbook. Its own start is ENDOFCHAIN because there is no
    // mini stream.
    directoryEntry(dir, QStringLiteral("Root Entry"), 5, 1, ENDOFCHAIN, 0);
    directoryEntry(dir, QStringLiteral("Workbook"), 2, NOSTREAM, 0, streamSize);
    directoryEntry(dir, QString(), 0, NOSTREAM, 0, 0);
    directoryEntry(dir, QString(), 0, NOSTREAM, 0, 0);

    Bytes fatBytes;
    for (std::uint32_t v : fat)
        fatBytes.u32(v);

    Bytes difat;
    for (int d = 0; d < difatSectors; ++d) {
        for (int i = 0; i < 127; ++i) {
            // Continues where the header's list stops: the first DIFAT sector covers FAT sectors
            // 109 to 235.
            const int fatIndex = 109 + d * 127 + i;
            difat.u32(fatIndex < fatSectors ? firstFat + fatIndex : FREESECT);
        }
        difat.u32(d + 1 < difatSectors ? firstDifat + d + 1 : ENDOFCHAIN);
    }

    QByteArray out = header.data;
    out.append(workbook);
    out.append(dir.data);
    out.append(fatBytes.data);
    out.append(difat.data);
    return out;
}

// Replaces the characters Excel refuses in a sheet name and cuts it to Excel's limit of 31: "a/b"
// becomes "a_b".
QString sheetName(const QString& wanted)
{
    QString name = wanted;
    for (QChar bad : QStringLiteral("[]:*?/\\"))
        name.replace(bad, QLatin1Char('_'));
    name = name.left(31);
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

} // namespace

QByteArray XlsWriter::build(const GridExportTable& table)
{
    // Both limits are checked before anything is written, because row and column numbers go into
    // 16-bit fields that would wrap without notice.
    if (table.columns.size() > static_cast<size_t>(maxColumns))
        throw core::Error("O grid tem mais colunas do que o formato XLS admite (256).");
    if (table.sheetRowCount() > maxRows)
        throw core::Error("O grid tem mais linhas do que o formato XLS admite (65536).");

    SharedStrings strings;
    Styles styles;
    // The first style requested, so it gets XF 16. A first column with its own format then takes
    // 17 for its cells and 18 for its bold footer, while one without a format uses 15 and 16.
    const int captionXf = styles.xf(true, 0);
    std::vector<int> columnXf, footerXf;
    for (const ExportColumn& c : table.columns) {
        const int ifmt = styles.numberFormat(c.format);
        columnXf.push_back(styles.xf(false, ifmt));
        footerXf.push_back(styles.xf(true, ifmt));
    }
    // Dates need a date format to read back as dates, whatever the column says.
    const int defaultDateXf = styles.xf(false, styles.numberFormat(QStringLiteral("dd/mm/yyyy")));

    // ---- worksheet substream ----
    Bytes sheet;
    record(sheet, rBOF, bof(0x0010));

    int maxLevel = 0;
    // The format has outline levels up to 7; deeper rows are drawn in to 7, here and in their ROW
    // records.
    for (const ExportRow& r : table.rows)
        maxLevel = std::max(maxLevel, std::min(r.level, 7));
    if (maxLevel > 0) {
        Bytes g;
        g.u16(17 + 12 * maxLevel);
        g.u16(0);
        g.u16(maxLevel + 1);
        g.u16(0);
        record(sheet, rGUTS, g);
    }
    Bytes wsbool;
    wsbool.u16(0x0481); // outline symbols shown, group heading above its rows
    record(sheet, rWSBOOL, wsbool);

    const int columnCount = static_cast<int>(table.columns.size());
    for (int c = 0; c < columnCount; ++c) {
        Bytes ci;
        ci.u16(c);
        ci.u16(c);
        // Pixels become 1/256 of a character at 7 pixels each, plus 182 for the margin: 70 pixels
        // give 2560 + 182 = 2742. The clamp keeps narrow columns visible and the value within 16
        // bits.
        ci.u16(std::clamp(static_cast<int>(table.columns[c].widthPixels / 7.0 * 256) + 182, 512, 65535));
        ci.u16(Styles::defaultXf);
        ci.u16(0);
        ci.u16(0);
        record(sheet, rCOLINFO, ci);
    }
    Bytes dim;
    // The row and column ends are exclusive, so the counts are written as they are.
    dim.u32(0);
    dim.u32(table.sheetRowCount());
    dim.u16(0);
    dim.u16(columnCount);
    dim.u16(0);
    record(sheet, rDIMENSIONS, dim);

    // Stores the text in the shared table, cut to the 32767 characters a cell can hold, and writes
    // only its index in the sheet.
    auto label = [&](int row, int col, int xf, const QString& text) {
        Bytes b;
        b.u16(row);
        b.u16(col);
        b.u16(xf);
        b.u32(strings.index(text.left(32767)));
        record(sheet, rLABELSST, b);
    };
    auto cell = [&](int row, int col, const ExportCell& c, int xf) {
        switch (c.kind) {
        case ExportCellKind::Empty: return;
        case ExportCellKind::Text:
            if (!c.text.isEmpty())
                label(row, col, xf, c.text);
            return;
        case ExportCellKind::Number:
        case ExportCellKind::Date: {
            // Infinity and NaN have no form in a NUMBER record, so the cell stays empty.
            if (!std::isfinite(c.number))
                return;
            Bytes b;
            b.u16(row);
            b.u16(col);
            // Under the default XF a date would show as a bare serial number. A column's own
            // format is kept. The number is written unconverted, so it must already be a serial of
            // the 1900 date system.
            b.u16(c.kind == ExportCellKind::Date && xf == Styles::defaultXf ? defaultDateXf : xf);
            b.f64(c.number);
            record(sheet, rNUMBER, b);
            return;
        }
        case ExportCellKind::Boolean: {
            Bytes b;
            b.u16(row);
            b.u16(col);
            b.u16(xf);
            b.u8(c.flag ? 1 : 0);
            // 0 marks the byte before it as a boolean rather than an error code.
            b.u8(0);
            record(sheet, rBOOLERR, b);
            return;
        }
        }
    };

    int row = 0;
    std::vector<std::array<int, 4>> merges;
    if (!table.bands.empty()) {
        for (const ExportBand& band : table.bands) {
            label(row, band.firstColumn, captionXf, band.caption);
            // First row, last row, first column, last column, all inclusive: a band over 3 columns
            // from column 2 gives {0, 0, 2, 4}.
            if (band.columnCount > 1)
                merges.push_back({row, row, band.firstColumn, band.firstColumn + band.columnCount - 1});
        }
        ++row;
    }
    for (int c = 0; c < columnCount; ++c)
        label(row, c, captionXf, table.columns[c].caption);
    ++row;

    // 1 when there is only the caption row, 2 when a band row stands above it.
    const int firstDataRow = row;
    const int rowCount = static_cast<int>(table.rows.size());
    // Goes in blocks of 32 rows, as the format lays out its rows: the ROW records of a block come
    // before its cells.
    for (int blockStart = 0; blockStart < rowCount; blockStart += 32) {
        const int blockEnd = std::min(rowCount, blockStart + 32);
        for (int i = blockStart; i < blockEnd; ++i) {
            const int level = std::min(table.rows[i].level, 7);
            // Only outlined rows need a ROW record; the others keep the sheet's defaults.
            if (level == 0)
                continue;
            Bytes r;
            r.u16(firstDataRow + i);
            r.u16(0);
            r.u16(columnCount);
            r.u16(0x00FF);
            r.u16(0);
            r.u16(0);
            // The level takes the low three bits, so the cap of 7 keeps it out of the other
            // options: level 2 gives 0x0102.
            r.u16(0x0100 | level);
            r.u16(Styles::defaultXf);
            record(sheet, rROW, r);
        }
        for (int i = blockStart; i < blockEnd; ++i) {
            const ExportRow& r = table.rows[i];
            const int sheetRow = firstDataRow + i;
            // A group row holds only its text, in the first column; its cells are not read.
            if (r.kind == ExportRow::Kind::Group) {
                label(sheetRow, 0, captionXf, r.groupText);
                continue;
            }
            // A row with fewer cells than columns leaves the rest empty, and cells beyond the last
            // column are dropped.
            for (int c = 0; c < columnCount && c < static_cast<int>(r.cells.size()); ++c)
                cell(sheetRow, c, r.cells[c], columnXf[c]);
        }
    }
    row = firstDataRow + rowCount;
    if (!table.footer.empty()) {
        for (int c = 0; c < columnCount && c < static_cast<int>(table.footer.size()); ++c)
            cell(row, c, table.footer[c], table.footer[c].kind == ExportCellKind::Text ? captionXf : footerXf[c]);
        ++row;
    }

    Bytes w2;
    w2.u16(0x06B6);
    w2.u16(0);
    w2.u16(0);
    w2.u16(0x40);
    w2.u16(0);
    w2.u16(0);
    w2.u16(0);
    w2.u16(0);
    w2.u16(0);
    record(sheet, rWINDOW2, w2);
    // Each range takes 8 bytes, so 1000 of them with the count make 8002, under the 8224 limit.
    for (size_t m = 0; m < merges.size(); m += 1000) {
        Bytes mc;
        const size_t n = std::min<size_t>(1000, merges.size() - m);
        mc.u16(n);
        for (size_t i = 0; i < n; ++i)
            for (int v : merges[m + i])
                mc.u16(v);
        record(sheet, rMERGEDCELLS, mc);
    }
    record(sheet, rEOF, Bytes());

    // ---- workbook globals ----
    Bytes globals;
    record(globals, rBOF, bof(0x0005));
    Bytes cp;
    cp.u16(1200); // UTF-16
    record(globals, rCODEPAGE, cp);
    Bytes w1;
    w1.u16(0);
    w1.u16(0);
    w1.u16(0x3000);
    w1.u16(0x2000);
    w1.u16(0x0038);
    w1.u16(0);
    w1.u16(0);
    w1.u16(1);
    w1.u16(0x0258);
    record(globals, rWINDOW1, w1);
    Bytes dm;
    dm.u16(0); // 1900 date system
    record(globals, rDATEMODE, dm);
    // Comes after the worksheet has been built, when all styles are known.
    styles.write(globals);
    // Skips the 2 bytes of id and 2 of length, so it points at the record's first field, the
    // sheet's offset, written as 0 for now.
    const int boundSheetAt = globals.size() + 4;
    Bytes bs;
    bs.u32(0);
    bs.u8(0);
    bs.u8(0);
    bs.shortUnicodeString(sheetName(table.sheetName));
    record(globals, rBOUNDSHEET, bs);
    // The sheet above had to be built first, since its labels fill this table.
    strings.write(globals);
    record(globals, rEOF, Bytes());

    // The sheet follows the globals directly, so their final size is the offset of its BOF. It is
    // known only now, after the strings, and is patched in low byte first: 0x1234 becomes 34 12 00
    // 00.
    const std::uint32_t sheetOffset = static_cast<std::uint32_t>(globals.size());
    for (int i = 0; i < 4; ++i)
        globals.data[boundSheetAt + i] = static_cast<char>((sheetOffset >> (8 * i)) & 0xFF);

    QByteArray workbook = globals.data;
    workbook.append(sheet.data);
    return compoundDocument(std::move(workbook));
}

void XlsWriter::write(const GridExportTable& table, const QString& path)
{
    // Built before the file is opened, so a grid over the limits throws without touching the disk.
    const QByteArray bytes = build(table);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // at an earlier step leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw core::Error(("Não foi possível gravar o arquivo " + path + ".").toStdString(),
                          file.errorString().toStdString());
}

} // namespace ui
