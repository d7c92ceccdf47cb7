// XLSX export: the package's XML parts written here, zipped by ZipWriter.
#include "platform/ui/GridExportXlsx.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>

#include "platform/core/Errors.h"
#include "platform/ui/ZipWriter.h"

namespace ui {

namespace {

// Builds a one-sheet workbook in memory and puts it on disk in one step. The table is walked once
// from top to bottom: SheetData collects the row markup, while Styles and SharedStrings hand out
// the indexes its cells refer to. Those two fill up during the walk, so their XML is made only
// after the last row is closed. The small append functions do the escaping and number formatting
// for every part. PartFile receives the zipped package under a temporary name and replaces the
// target only when commit succeeds; an exception before that leaves the old file as it was.
constexpr int kMaxRows = 1048576;
// The last column is "XFD", so a column reference needs at most three letters; appendCellRef sizes
// its buffer on that.
constexpr int kMaxColumns = 16384;
constexpr int kMaxText = 32767; // characters of one cell
// Deeper levels are clamped to this in writeXlsx, not refused.
constexpr int kMaxOutlineLevel = 7;
constexpr char kProlog[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// The message is for the user and names the file; the technical text carries the system's or the
// library's reason.
[[noreturn]] void cannotWrite(const QString& path, const std::string& technical = {})
{
    throw core::Error(("Não foi possível gravar o arquivo " + path + ".").toStdString(), technical);
}

bool allowedInXml(char32_t c)
{
    // These are the characters XML 1.0 permits. Surrogates fall outside the ranges, so callers
    // that pass single UTF-16 units must recognise a surrogate pair themselves before asking.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

QString sheetName(const QString& wanted)
{
    // The steps depend on their order. Unusable characters go first so that they don't count
    // towards the 31 allowed, and apostrophes are trimmed after the cut because the cut itself can
    // leave one at the end.
    QString name;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const QChar c = wanted[i];
        // Both halves are copied together, so a pair survives while a lone half is dropped by the
        // branch below.
        if (c.isHighSurrogate() && i + 1 < wanted.size() && wanted[i + 1].isLowSurrogate()) {
            name += c;
            name += wanted[++i];
        } else if (!c.isSurrogate() && c.unicode() >= 0x20 && allowedInXml(c.unicode())) {
            name += c;
        }
    }
    for (QChar bad : QStringLiteral("[]:*?/\\"))
        name.replace(bad, QLatin1Char('_'));
    // The limit counts UTF-16 units. If the cut falls inside a surrogate pair, the orphaned first
    // half is removed too, leaving 30 units.
    name = name.left(31);
    if (!name.isEmpty() && name.back().isHighSurrogate())
        name.chop(1);
    // The spreadsheet refuses a name that starts or ends with an apostrophe.
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    // A name made up only of dropped characters or apostrophes ends up empty, which a workbook
    // does not accept.
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

void appendHex4(QByteArray& out, unsigned v)
{
    // Shifts of 12, 8, 4 and 0 give four digits, high one first: a carriage return (0xD) comes out
    // as "_x000D_". Only the low 16 bits of the value are written.
    static constexpr char digits[] = "0123456789ABCDEF";
    out += "_x";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(v >> shift) & 0xF];
    out += '_';
}

// Cell text (an xsd string with the spreadsheet's escapes): characters XML cannot carry, and the
// carriage return a parser would fold into a line feed, become "_xHHHH_"; a literal "_xHHHH_"
// has its underscore escaped so that it reads back as typed.
void appendCellText(QByteArray& out, const QString& s)
{
    // The branches run from the most specific to the general. The "_xHHHH_" test must come before
    // the plain ASCII branch, which would otherwise copy the underscore unchanged. Only that
    // underscore is replaced, and the following characters pass through as usual: "_x0041_" is
    // written as "_x005F_x0041_".
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = s[i];
        const char16_t c = ch.unicode();
        if (c == u'&')
            out += "&amp;";
        else if (c == u'<')
            out += "&lt;";
        else if (c == u'>')
            out += "&gt;";
        else if (c == u'_' && i + 6 < n && s[i + 1] == u'x' && isHex(s[i + 2]) && isHex(s[i + 3]) &&
                 isHex(s[i + 4]) && isHex(s[i + 5]) && s[i + 6] == u'_')
            out += "_x005F_";
        else if (c < 0x80 && c != 0xD && allowedInXml(c))
            out += char(c);
        else if (c == 0xD || (c < 0x20) || c == 0xFFFE || c == 0xFFFF)
            appendHex4(out, c);
        else if (ch.isHighSurrogate() && i + 1 < n && s[i + 1].isLowSurrogate()) {
            // The pair is converted as one code point; each half alone has no valid UTF-8 form.
            // The extra step of i passes the second half.
            out += QStringView(s).mid(i, 2).toUtf8();
            ++i;
        } else if (ch.isSurrogate())
            out += "\xEF\xBF\xBD"; // a lone half of a pair: U+FFFD
        else
            out += QStringView(&ch, 1).toUtf8();
    }
}

// Attribute values (sheet name, format codes, properties): the markup characters and quotes
// escaped, characters XML cannot carry dropped.
void appendAttribute(QByteArray& out, const QString& s)
{
    const QStringView view(s);
    for (qsizetype i = 0; i < view.size(); ++i) {
        // The "continue" in each case goes on with the next character of the loop. Tabs and line
        // breaks are dropped as well, by the 0x20 test below, since a parser would turn them into
        // spaces inside an attribute.
        const char16_t c = view[i].unicode();
        switch (c) {
        case u'&': out += "&amp;"; continue;
        case u'<': out += "&lt;"; continue;
        case u'>': out += "&gt;"; continue;
        case u'"': out += "&quot;"; continue;
        default: break;
        }
        if (view[i].isHighSurrogate() && i + 1 < view.size() && view[i + 1].isLowSurrogate()) {
            out += view.mid(i, 2).toUtf8();
            ++i;
        } else if (!view[i].isSurrogate() && allowedInXml(c) && c >= 0x20)
            out += view.mid(i, 1).toUtf8();
    }
}

bool needsPreserve(const QString& s)
{
    // Without xml:space="preserve" the spreadsheet may drop white space at the ends of a text.
    // Inner spaces need no mark, so only the first and last characters are looked at.
    auto space = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    return !s.isEmpty() && (space(s.front()) || space(s.back()));
}

// The shortest text that reads back as the same double, whatever the C library's locale.
void appendNumber(QByteArray& out, double v)
{
    // The longest shortest-form double takes 24 characters, so the conversion fits and its error
    // code is not looked at. Infinity and NaN would come out as words, which is why
    // SheetData::number filters them first.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, end - buffer);
}

void appendInt(QByteArray& out, long long v)
{
    // The widest 64-bit value takes 20 characters with its sign.
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, end - buffer);
}

void appendCellRef(QByteArray& out, int row, int column)
{
    // The letters form a base 26 count without a zero, hence the "- 1" in both steps. They come
    // out last letter first and are written in reverse. Column 27 starts as 28: 27 % 26 gives "B",
    // then 27 / 26 leaves 1, which gives "A", so row 0 yields "AB1". Row and column are 0-based
    // here and the column must be below kMaxColumns.
    char letters[4];
    int n = 0;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters[n++] = char('A' + (c - 1) % 26);
    while (n > 0)
        out += letters[--n];
    appendInt(out, row + 1);
}

// The column width the spreadsheet stores for a width in characters: whole pixels of its
// default font (7 per digit, 5 of padding), in 1/256 of a character.
double storedWidth(double characters)
{
    constexpr double digit = 7, padding = 5;
    // Ten characters give 70 pixels plus 5 of padding, 75 / 7 = 10.714, stored as 2742 / 256 =
    // 10.7109375. Below one character the padding is scaled along with the digit, so that a narrow
    // column shrinks towards zero instead of stopping at 5 pixels.
    const double width = characters < 1 ? std::floor(characters * (digit + padding) + 0.5) / (digit + padding)
                                        : (std::floor(characters * digit + 0.5) + padding) / digit;
    return std::floor(width * 256.0) / 256.0;
}

/// Cell formats in the order cells first use them, as the spreadsheet numbers them.
class Styles {
public:
    /// The xf index of a cell that is bold or not, with a format code (empty: general).
    int index(bool bold, const QString& code)
    {
        // Index 0 is the default format that xml() writes first, so it needs no entry here.
        if (!bold && code.isEmpty())
            return 0;
        const auto key = std::make_pair(bold, code);
        auto it = m_index.find(key);
        if (it != m_index.end())
            return it->second;
        // Bold and plain cells with the same code share one number format but have separate cell
        // formats. If "#,##0.00" is asked for first plain and then bold, both use number format
        // 164, and the results are 1 and 2.
        int format = 0;
        if (!code.isEmpty()) {
            auto f = m_formatIds.find(code);
            if (f == m_formatIds.end()) {
                // Ids below 164 are reserved for the spreadsheet's built-in formats. The id is 164
                // plus the position in m_formats, and xml() derives it the same way, so entries
                // must not be reordered or removed.
                f = m_formatIds.emplace(code, 164 + static_cast<int>(m_formats.size())).first;
                m_formats.push_back(code);
            }
            format = f->second;
        }
        m_xfs.push_back({bold, format});
        // The size is taken after the push, which makes the first entry 1 and leaves 0 to the
        // default format.
        const int xf = static_cast<int>(m_xfs.size());
        m_index.emplace(key, xf);
        return xf;
    }

    QByteArray xml() const
    {
        // Call this after the last index(): a format registered later would be missing from the
        // part while cells already point at it.
        QByteArray out = kProlog;
        out += "<styleSheet xmlns=\"";
        out += kMainNs;
        out += "\">";
        if (!m_formats.empty()) {
            out += "<numFmts count=\"";
            appendInt(out, static_cast<long long>(m_formats.size()));
            out += "\">";
            for (std::size_t i = 0; i < m_formats.size(); ++i) {
                out += "<numFmt numFmtId=\"";
                appendInt(out, 164 + static_cast<long long>(i));
                out += "\" formatCode=\"";
                appendAttribute(out, m_formats[i]);
                out += "\"/>";
            }
            out += "</numFmts>";
        }
        // The bold font is font 1 and is written only if some format uses it. Formats refer to
        // font 1 just when they are bold, so the reference has a target.
        const bool anyBold = std::any_of(m_xfs.begin(), m_xfs.end(), [](const Xf& x) { return x.bold; });
        out += anyBold ? "<fonts count=\"2\">" : "<fonts count=\"1\">";
        out += "<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>";
        if (anyBold)
            out += "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>";
        // The first two fills are the pair the spreadsheet expects at these positions, even though
        // cells use only fill 0.
        out += "</fonts>"
               "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
               "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
               "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
               "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
               "<cellXfs count=\"";
        // One more than m_xfs holds, for the default format written in front of the list.
        appendInt(out, static_cast<long long>(m_xfs.size()) + 1);
        out += "\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
        for (const Xf& x : m_xfs) {
            out += "<xf numFmtId=\"";
            appendInt(out, x.format);
            out += x.bold ? "\" fontId=\"1\"" : "\" fontId=\"0\"";
            out += " fillId=\"0\" borderId=\"0\" xfId=\"0\"";
            if (x.format)
                out += " applyNumberFormat=\"1\"";
            if (x.bold)
                out += " applyFont=\"1\"";
            out += "/>";
        }
        out += "</cellXfs>"
               "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
               "<dxfs count=\"0\"/>"
               "<tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" defaultPivotStyle=\"PivotStyleLight16\"/>"
               "</styleSheet>";
        return out;
    }

private:
    // One entry of cellXfs; a format of 0 means the general number format.
    struct Xf {
        bool bold;
        int format;
    };
    std::map<std::pair<bool, QString>, int> m_index;
    std::map<QString, int> m_formatIds;
    std::vector<QString> m_formats;
    std::vector<Xf> m_xfs;
};

/// Texts of the sheet, each kept once; cells point at them by index.
class SharedStrings {
public:
    int index(const QString& s)
    {
        // Counts each use, repeats included, because the part states both the number of references
        // and the number of distinct texts.
        ++m_count;
        // The candidate index is the list's size before the push, so a new text's index equals its
        // position in m_strings. For a known text try_emplace changes nothing and the earlier
        // index is returned.
        auto [it, added] = m_index.try_emplace(s, static_cast<int>(m_strings.size()));
        if (added)
            m_strings.push_back(s);
        return it->second;
    }

    QByteArray xml() const
    {
        QByteArray out = kProlog;
        out += "<sst xmlns=\"";
        out += kMainNs;
        out += "\" count=\"";
        appendInt(out, m_count);
        out += "\" uniqueCount=\"";
        appendInt(out, static_cast<long long>(m_strings.size()));
        out += "\">";
        // Cells refer to texts by position, so they are written in the order they were first used.
        for (const QString& s : m_strings) {
            out += needsPreserve(s) ? "<si><t xml:space=\"preserve\">" : "<si><t>";
            appendCellText(out, s);
            out += "</t></si>";
        }
        out += "</sst>";
        return out;
    }

private:
    std::unordered_map<QString, int> m_index;
    std::vector<QString> m_strings;
    long long m_count = 0;
};

/// The worksheet's rows, written as the table is walked from top to bottom.
class SheetData {
public:
    // Both arguments are kept by reference and must outlive this object. The path serves only for
    // error messages.
    SheetData(SharedStrings& strings, const QString& path) : m_strings(strings), m_path(path) {}

    /// Starts row `row` (0-based) with an outline level; rows come in order.
    void beginRow(int row, int level)
    {
        // Closes the row before, so callers need an explicit endRow() only after the last row.
        endRow();
        m_row = row;
        m_level = level;
        m_rowOpen = true;
        // Remembered so that endRow() can cut the whole row out again if no cell follows.
        m_rowStart = m_data.size();
        m_data += "<row r=\"";
        appendInt(m_data, row + 1);
        m_data += '"';
        if (level > 0) {
            m_data += " outlineLevel=\"";
            appendInt(m_data, level);
            m_data += '"';
            m_maxLevel = std::max(m_maxLevel, level);
        }
        m_data += '>';
        m_cellsInRow = 0;
    }

    void text(int column, const QString& s, int style)
    {
        // No cell is written at all, so its style is lost too; blank() is the call for an empty
        // cell that must keep its style.
        if (s.isEmpty())
            return;
        // The text is cut before it is registered, so the shared table never holds one longer than
        // a cell may be. A surrogate pair split by the cut loses its first half as well.
        QString cut = s.left(kMaxText);
        if (cut.size() == kMaxText && cut.back().isHighSurrogate())
            cut.chop(1);
        // With type "s" the cell's value is the index of the text in SharedStrings, not the text.
        open(column, style, "s");
        appendInt(m_data, m_strings.index(cut));
        close();
    }
    void number(int column, double v, int style)
    {
        // The file format has no notation for infinity or NaN, so such a value leaves the cell
        // empty.
        if (!std::isfinite(v))
            return;
        open(column, style, nullptr);
        appendNumber(m_data, v);
        close();
    }
    void boolean(int column, bool v, int style)
    {
        open(column, style, "b");
        m_data += v ? '1' : '0';
        close();
    }
    void blank(int column, int style)
    {
        // Counts as a cell: it keeps its row from being left out and widens the used range.
        touch(column);
        m_data += "<c r=\"";
        appendCellRef(m_data, m_row, column);
        m_data += '"';
        appendStyle(style);
        m_data += "/>";
    }

    void endRow()
    {
        if (!m_rowOpen)
            return;
        // Cleared first, which makes a second call without a new row do nothing.
        m_rowOpen = false;
        if (m_cellsInRow == 0) {
            if (m_level == 0) {
                m_data.truncate(m_rowStart); // a row with nothing to say is left out
                return;
            }
            // An outlined row is kept even when empty, so that its level stays in the sheet.
            // Removing the final '>' of the start tag and adding "/>" turns it into an element
            // without content. No cell has reported this row, so it is added to the used range
            // here.
            m_data.chop(1);
            m_data += "/>";
            touchRow();
            return;
        }
        m_data += "</row>";
    }

    /// The used range ("A1" for an empty sheet).
    QByteArray dimension() const
    {
        QByteArray out;
        if (m_lastRow < 0) {
            out = "A1";
            return out;
        }
        // The column bounds are unset when there are only empty outlined rows; column A stands in
        // for them. Rows 0 to 4 with columns 0 to 27 give "A1:AB5", and a single cell gives just
        // its own reference.
        const int firstColumn = m_lastColumn < 0 ? 0 : m_firstColumn;
        const int lastColumn = m_lastColumn < 0 ? 0 : m_lastColumn;
        appendCellRef(out, m_firstRow, firstColumn);
        if (m_firstRow != m_lastRow || firstColumn != lastColumn) {
            out += ':';
            appendCellRef(out, m_lastRow, lastColumn);
        }
        return out;
    }
    int maxLevel() const { return m_maxLevel; }
    const QByteArray& data() const { return m_data; }

private:
    void touchRow()
    {
        if (m_firstRow < 0)
            m_firstRow = m_row;
        m_lastRow = m_row;
    }
    void touch(int column)
    {
        // Throws before anything of the cell is written. This also keeps the column within what
        // appendCellRef can spell.
        if (column < 0 || column >= kMaxColumns)
            cannotWrite(m_path, "column out of range");
        touchRow();
        if (m_firstColumn < 0 || column < m_firstColumn)
            m_firstColumn = column;
        m_lastColumn = std::max(m_lastColumn, column);
        ++m_cellsInRow;
    }
    void appendStyle(int style)
    {
        if (style) {
            m_data += " s=\"";
            appendInt(m_data, style);
            m_data += '"';
        }
    }
    void open(int column, int style, const char* type)
    {
        // Must come first, as it checks the column before the reference is built. Cells of one row
        // have to be added from left to right; the order is up to the caller and is not checked.
        touch(column);
        m_data += "<c r=\"";
        appendCellRef(m_data, m_row, column);
        m_data += '"';
        appendStyle(style);
        if (type) {
            m_data += " t=\"";
            m_data += type;
            m_data += '"';
        }
        m_data += "><v>";
    }
    void close() { m_data += "</v></c>"; }

    SharedStrings& m_strings;
    // A reference to the caller's string, not a copy.
    const QString& m_path;
    QByteArray m_data;
    int m_row = 0, m_level = 0;
    bool m_rowOpen = false;
    qsizetype m_rowStart = 0;
    int m_cellsInRow = 0;
    // -1 means nothing has been written yet; otherwise 0-based and inclusive.
    int m_firstRow = -1, m_lastRow = -1, m_firstColumn = -1, m_lastColumn = -1;
    int m_maxLevel = 0;
};

QByteArray contentTypes()
{
    // Each part name here is the name given to the zip in writeXlsx with a leading slash. A part
    // added or renamed there must be changed here and in the relationships too. The relationship
    // files are covered by the "rels" default.
    QByteArray out = kProlog;
    out += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/docProps/app.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
           "<Override PartName=\"/docProps/core.xml\" "
           "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
           "<Override PartName=\"/xl/styles.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
           "<Override PartName=\"/xl/workbook.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
           "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
           "<Override PartName=\"/xl/sharedStrings.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
           "</Types>";
    return out;
}

QByteArray packageRelationships()
{
    // The entry point of the package: a reader finds the workbook through it. Targets are relative
    // to the package root.
    QByteArray out = kProlog;
    out += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
           "Target=\"xl/workbook.xml\"/>"
           "<Relationship Id=\"rId2\" "
           "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
           "Target=\"docProps/core.xml\"/>"
           "<Relationship Id=\"rId3\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" "
           "Target=\"docProps/app.xml\"/>"
           "</Relationships>";
    return out;
}

QByteArray appProperties(const QString& name)
{
    QByteArray out = kProlog;
    out += "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
           "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
           "<Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>"
           "<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\"><vt:variant><vt:lpstr>Worksheets</vt:lpstr>"
           "</vt:variant><vt:variant><vt:i4>1</vt:i4></vt:variant></vt:vector></HeadingPairs>"
           "<TitlesOfParts><vt:vector size=\"1\" baseType=\"lpstr\"><vt:lpstr>";
    // Must be the same name that workbook() writes, which is why the cleaned name is computed once
    // and passed to both.
    appendAttribute(out, name);
    out += "</vt:lpstr></vt:vector></TitlesOfParts><Company></Company><LinksUpToDate>false</LinksUpToDate>"
           "<SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged>"
           "<AppVersion>12.0000</AppVersion></Properties>";
    return out;
}

QByteArray coreProperties()
{
    // Taken in UTC because the text ends in a literal "Z". One reading serves both stamps, so
    // created and modified are equal.
    const QByteArray now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toLatin1();
    QByteArray out = kProlog;
    out += "<cp:coreProperties "
           "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
           "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           "<dc:creator></dc:creator><cp:lastModifiedBy></cp:lastModifiedBy>"
           "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" +
           now + "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + now +
           "</dcterms:modified></cp:coreProperties>";
    return out;
}

QByteArray workbook(const QString& name)
{
    QByteArray out = kProlog;
    out += "<workbook xmlns=\"";
    out += kMainNs;
    out += "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" rupBuild=\"4505\"/>"
           "<workbookPr defaultThemeVersion=\"124226\"/>"
           "<bookViews><workbookView xWindow=\"240\" yWindow=\"15\" windowWidth=\"16095\" windowHeight=\"9660\"/>"
           "</bookViews><sheets><sheet name=\"";
    appendAttribute(out, name);
    // The r:id must match the worksheet's entry in workbookRelationships(). It is unrelated to the
    // rId1 of the package relationships, since ids count per relationship file.
    out += "\" sheetId=\"1\" r:id=\"rId1\"/></sheets><calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>";
    return out;
}

QByteArray workbookRelationships()
{
    // Targets are relative to the "xl" folder, where the workbook lies.
    QByteArray out = kProlog;
    out += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
           "Target=\"worksheets/sheet1.xml\"/>"
           "<Relationship Id=\"rId2\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
           "Target=\"styles.xml\"/>"
           "<Relationship Id=\"rId3\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
           "Target=\"sharedStrings.xml\"/>"
           "</Relationships>";
    return out;
}

// Columns `first` to `last` of one row, 0-based and inclusive.
struct Merge {
    int row, first, last;
};

QByteArray worksheet(const GridExportTable& table, const SheetData& data, const std::vector<Merge>& merges)
{
    // The schema fixes the order of these elements: properties, dimension, views, row format,
    // columns, data, merges, margins. A new element has to go into its proper place, not just at
    // the end.
    QByteArray out = kProlog;
    out += "<worksheet xmlns=\"";
    out += kMainNs;
    out += "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           // Group headings sit above their rows.
           "<sheetPr><outlinePr summaryBelow=\"0\"/></sheetPr><dimension ref=\"" +
           data.dimension() +
           "\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
           "<sheetFormatPr defaultRowHeight=\"15\"";
    // Tells the spreadsheet how many outline levels the rows use; left out when no row is grouped.
    if (data.maxLevel() > 0) {
        out += " outlineLevelRow=\"";
        appendInt(out, data.maxLevel());
        out += '"';
    }
    out += "/>";
    // An empty list element is not valid, so the element is written only when there are columns.
    // The same holds for the merges below.
    if (!table.columns.empty()) {
        out += "<cols>";
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            out += "<col min=\"";
            appendInt(out, static_cast<long long>(c) + 1);
            out += "\" max=\"";
            appendInt(out, static_cast<long long>(c) + 1);
            out += "\" width=\"";
            // Pixels become characters at 7 per digit, with 0.71 added for the padding of about 5
            // / 7. A width of 64 gives 9.85 characters, stored as 10.5703125. Negative widths
            // count as 0.
            appendNumber(out, storedWidth(std::max(0, table.columns[c].widthPixels) / 7.0 + 0.71));
            out += "\" customWidth=\"1\"/>";
        }
        out += "</cols>";
    }
    out += "<sheetData>";
    // Already escaped markup, inserted as it is. The last row must have been closed with endRow()
    // by now.
    out += data.data();
    out += "</sheetData>";
    if (!merges.empty()) {
        out += "<mergeCells count=\"";
        appendInt(out, static_cast<long long>(merges.size()));
        out += "\">";
        for (const Merge& m : merges) {
            out += "<mergeCell ref=\"";
            appendCellRef(out, m.row, m.first);
            out += ':';
            appendCellRef(out, m.row, m.last);
            out += "\"/>";
        }
        out += "</mergeCells>";
    }
    out += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
           "</worksheet>";
    return out;
}

/// "<path>.part", created afresh beside the target and removed unless it was moved over it.
class PartFile {
public:
    explicit PartFile(const QString& path) : m_path(path), m_native(QFile::encodeName(path + QStringLiteral(".part")))
    {
        ::unlink(m_native.constData());
        // O_EXCL: a link planted under the temporary name is never followed.
        m_fd = ::open(m_native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Nothing is removed here: the file was not created by this object, and the destructor
        // does not run when a constructor throws.
        if (m_fd < 0)
            cannotWrite(m_path, std::strerror(errno));
        // DontCloseHandle leaves the descriptor with this object, so commit() can still use it
        // after the QFile is closed.
        if (!m_file.open(m_fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            const std::string reason = m_file.errorString().toStdString();
            // Needed because the destructor will not run once the constructor throws; the new file
            // would stay behind.
            discard();
            cannotWrite(m_path, reason);
        }
    }
    ~PartFile() { discard(); }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // Valid for writing until commit(), which closes it.
    QIODevice& device() { return m_file; }

    /// Makes the written bytes durable, gives the file the rights of the one it replaces and
    /// moves it over the target in one step: the target is the old file or the whole new one.
    void commit()
    {
        // QFile keeps its own buffer; the bytes must reach the descriptor before fsync can make
        // them durable.
        if (!m_file.flush())
            fail(m_file.errorString().toStdString());
        m_file.close();
        struct stat old{}, fresh{};
        // With no regular file at the target, the new one keeps the rights it was created with.
        if (::stat(QFile::encodeName(m_path).constData(), &old) == 0 && S_ISREG(old.st_mode)) {
            if (::fstat(m_fd, &fresh) != 0)
                fail(std::strerror(errno));
            // Special bits such as setuid are not carried over. If an old mode of 0664 meets a new
            // file of 0644 and the group cannot be set, the result is 0604 plus 0040, that is
            // 0644: the writer's group loses the write right meant for the old group.
            mode_t mode = old.st_mode & 0777;
            // Only a member of the old file's group may hand the new one to it. Where it cannot,
            // the file keeps the writer's group, which gets no more than a new file gives it.
            if (fresh.st_gid != old.st_gid && ::fchown(m_fd, uid_t(-1), old.st_gid) != 0)
                mode = (mode & 0707) | (mode & fresh.st_mode & 0070);
            if (::fchmod(m_fd, mode) != 0)
                fail(std::strerror(errno));
        }
        // Comes before the rename; otherwise a crash could leave the target's name on a file whose
        // contents never reached the disk.
        if (::fsync(m_fd) != 0)
            fail(std::strerror(errno));
        const int fd = m_fd;
        // Given up before closing, so that discard() does not close the same number again if close
        // reports an error.
        m_fd = -1;
        if (::close(fd) != 0)
            fail(std::strerror(errno));
        // The temporary file lies in the target's directory, so the rename stays within one file
        // system and replaces the old file atomically.
        if (::rename(m_native.constData(), QFile::encodeName(m_path).constData()) != 0)
            fail(std::strerror(errno));
        m_committed = true;
    }

private:
    [[noreturn]] void fail(const std::string& reason)
    {
        // The reason was copied into a string before this call, so the clean-up cannot overwrite
        // errno first.
        discard();
        cannotWrite(m_path, reason);
    }
    void discard()
    {
        // The QFile goes first, while the descriptor it writes its remaining buffer to is still
        // open.
        if (m_file.isOpen())
            m_file.close();
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (!m_committed) {
            ::unlink(m_native.constData());
            // From here on the flag means that nothing is left to remove, so the destructor after
            // a fail() does not unlink a second time.
            m_committed = true; // once
        }
    }

    QString m_path;
    QByteArray m_native;
    int m_fd = -1;
    QFile m_file;
    bool m_committed = false;
};

} // namespace

void writeXlsx(const GridExportTable& table, const QString& path)
{
    // Both limits are checked before any work is done, so a grid that is too large leaves the disk
    // untouched. The row count includes the band, caption and footer rows.
    if (table.columns.size() > static_cast<size_t>(kMaxColumns))
        throw core::Error("O grid tem mais colunas do que o formato XLSX admite.");
    if (table.sheetRowCount() > kMaxRows)
        throw core::Error("O grid tem mais linhas do que o formato XLSX admite.");

    Styles styles;
    SharedStrings strings;
    SheetData sheet(strings, path);
    std::vector<Merge> merges;
    const int columnCount = static_cast<int>(table.columns.size());

    // Writes one cell according to its kind, for data rows and the footer alike. An empty cell
    // leaves no trace in the file.
    auto cell = [&](int c, const ExportCell& v, bool bold, const QString& code) {
        switch (v.kind) {
        case ExportCellKind::Empty: return;
        case ExportCellKind::Text: sheet.text(c, v.text, styles.index(bold, code)); return;
        case ExportCellKind::Number:
        case ExportCellKind::Date:
            // Tested here as well as in SheetData::number, because the style index is worked out
            // before that call and would register a format for a cell that is never written.
            if (std::isfinite(v.number))
                sheet.number(c, v.number,
                             styles.index(bold, v.kind == ExportCellKind::Date && code.isEmpty() && !bold
                                                    ? QStringLiteral("dd/mm/yyyy")
                                                    : code));
            return;
        case ExportCellKind::Boolean: sheet.boolean(c, v.flag, styles.index(bold, code)); return;
        }
    };

    int row = 0;
    if (!table.bands.empty()) {
        sheet.beginRow(row, 0);
        // Pointers are sorted because the table is const; the captions are not copied.
        std::vector<const ExportBand*> bands;
        for (const ExportBand& band : table.bands)
            bands.push_back(&band);
        // Cells go into a row from left to right.
        std::stable_sort(bands.begin(), bands.end(),
                         [](const ExportBand* a, const ExportBand* b) { return a->firstColumn < b->firstColumn; });
        for (const ExportBand* band : bands) {
            const int bold = styles.index(true, {});
            if (band->columnCount > 1) {
                // A band at column 2 spanning 3 columns ends at column 4: the caption goes into 2,
                // blank bold cells into 3 and 4, and the merge becomes C1:E1.
                const int last = band->firstColumn + band->columnCount - 1;
                // Checked before the merge is recorded and before the loop runs up to `last`, so a
                // band that doesn't fit fails with nothing of it written.
                if (band->firstColumn < 0 || last >= kMaxColumns)
                    cannotWrite(path, "band out of range");
                // A merged range needs its first cell, and text() would skip an empty caption.
                if (band->caption.isEmpty())
                    sheet.blank(band->firstColumn, bold);
                else
                    sheet.text(band->firstColumn, band->caption, bold);
                for (int c = band->firstColumn + 1; c <= last; ++c)
                    sheet.blank(c, bold);
                merges.push_back({row, band->firstColumn, last});
            } else {
                sheet.text(band->firstColumn, band->caption, bold);
            }
        }
        // Advances even if the band row had no cells and was left out, so the captions then stay
        // in the second row.
        ++row;
    }
    sheet.beginRow(row, 0);
    for (int c = 0; c < columnCount; ++c)
        sheet.text(c, table.columns[c].caption, styles.index(true, {}));
    ++row;

    for (const ExportRow& r : table.rows) {
        // A negative level counts as 0 and one above 7 as 7, the deepest the format has.
        sheet.beginRow(row, std::clamp(r.level, 0, kMaxOutlineLevel));
        if (r.kind == ExportRow::Kind::Group) {
            sheet.text(0, r.groupText, styles.index(true, {}));
        } else {
            // A row shorter than the columns leaves the rest empty; surplus cells are ignored.
            for (int c = 0; c < columnCount && c < static_cast<int>(r.cells.size()); ++c)
                cell(c, r.cells[c], false, table.columns[c].format);
        }
        ++row;
    }
    if (!table.footer.empty()) {
        sheet.beginRow(row, 0);
        for (int c = 0; c < columnCount && c < static_cast<int>(table.footer.size()); ++c) {
            const ExportCell& v = table.footer[c];
            // A label in the footer gets no number format; other kinds take their column's format,
            // in bold.
            cell(c, v, true, v.kind == ExportCellKind::Text ? QString() : table.columns[c].format);
        }
        ++row;
    }
    // Closes the last row, which has no beginRow() after it to do so.
    sheet.endRow();

    const QString name = sheetName(table.sheetName);
    // Opened only now, so an error while the rows are built never creates the temporary file.
    PartFile file(path);
    try {
        ZipWriter zip(file.device());
        zip.add("[Content_Types].xml", contentTypes());
        zip.add("_rels/.rels", packageRelationships());
        zip.add("docProps/app.xml", appProperties(name));
        zip.add("docProps/core.xml", coreProperties());
        zip.add("xl/workbook.xml", workbook(name));
        zip.add("xl/_rels/workbook.xml.rels", workbookRelationships());
        // The styles and texts are complete at this point, since all cells were written above.
        zip.add("xl/styles.xml", styles.xml());
        zip.add("xl/sharedStrings.xml", strings.xml());
        zip.add("xl/worksheets/sheet1.xml", worksheet(table, sheet, merges));
        // Has to precede commit(), which closes the device the zip writes to.
        zip.finish();
    } catch (const core::Error& e) {
        // Gives the user the message with the file's name and keeps the zip's technical detail. As
        // the exception leaves, the destructor of `file` removes the temporary file.
        cannotWrite(path, e.technical());
    }
    file.commit();
}

} // namespace ui
