// The XLSX and XLS writers, read back by independent readers (openpyxl, xlrd).
#include <gtest/gtest.h>

#include <clocale>
#include <iterator>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/core/Errors.h"
#include "platform/core/TDateTime.h"
#include "platform/ui/GridExportTable.h"
#include "platform/ui/GridExportXlsx.h"
#include "platform/ui/SpreadsheetReader.h"
#include "platform/ui/XlsWriter.h"
#include "support/ScopedLocale.h"

using namespace grid_test;
using ui::ExportCell;

namespace {

// The kind picks the writer, not the path's extension; anything but "xlsx" goes to the XLS writer.
void writeAs(const QString& kind, const ui::GridExportTable& table, const QString& path)
{
    if (kind == QLatin1String("xlsx"))
        ui::writeXlsx(table, path);
    else
        ui::XlsWriter::write(table, path);
}

double serial(int y, int m, int d) { return core::EncodeDate(y, m, d).value; }

// A grouped grid as the services-taken view exports it: a band row, captions, two groups.
ui::GridExportTable groupedTable()
{
    ui::GridExportTable t;
    t.sheetName = QStringLiteral("Serviços");
    // Each band gives its first column and its span: {2, 2} covers columns 2 and 3, read back as
    // the merge C1:D1.
    t.bands = {{QStringLiteral("Nota Fiscal"), 0, 2}, {QStringLiteral("Retenção"), 2, 2}};
    t.columns = {{QStringLiteral("Número"), 80, {}, false},
                 {QStringLiteral("Emissão"), 90, QStringLiteral("dd/mm/yyyy"), true},
                 {QStringLiteral("Valor"), 100, QStringLiteral("#,##0.00"), true},
                 {QStringLiteral("Marcado"), 40, {}, false}};
    auto data = [&](const char* n, int day, double v, bool mark) {
        ui::ExportRow r;
        // Level 1 places the row beneath its group heading and comes back as outline level 1.
        r.level = 1;
        r.cells = {ExportCell::makeText(QString::fromUtf8(n)), ExportCell::makeDate(serial(2024, 3, day)),
                   ExportCell::makeNumber(v), ExportCell::makeBoolean(mark)};
        return r;
    };
    ui::ExportRow g1;
    g1.kind = ui::ExportRow::Kind::Group;
    // The accents and the "&" must survive encoding; in XML a bare ampersand would break the part.
    g1.groupText = QStringLiteral("Empresa: 01 - AÇÚCAR & CIA");
    ui::ExportRow g2 = g1;
    g2.groupText = QStringLiteral("Empresa: 02 - OUTRA");
    // With the band at row 0 and the captions at row 1, these land on rows 2 to 6: headings on 2
    // and 5, data on 3, 4 and 6. The footer takes row 7.
    t.rows = {g1, data("NF 1", 5, 1234.56, true), data("NF 2", 6, -10.5, false), g2, data("NF 3", 31, 0, true)};
    // 1234.56 - 10.5 + 0 = 1224.06, supplied here as a ready cell; the empty cells keep the total
    // under its own column.
    t.footer = {ExportCell::makeText(QStringLiteral("Total")), {}, ExportCell::makeNumber(1224.06), {}};
    return t;
}

// Runs each test once per format; the parameter is both the reader's kind and the file extension.
class Writers : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        kind = QString::fromLatin1(GetParam());
        // kind must be set before this check. A skip or a fatal failure in SetUp keeps the test
        // body from running.
        if (!readerAvailable(kind))
            GTEST_SKIP() << "reader for " << GetParam() << " not installed";
        ASSERT_TRUE(dir.isValid());
    }
    QString path(const char* stem) const { return dir.filePath(QString::fromLatin1(stem) + "." + kind); }

    QString kind;
    QTemporaryDir dir;
};

TEST_P(Writers, GroupedGridReadsBackTyped)
{
    const QString file = path("grid");
    writeAs(kind, groupedTable(), file);
    const ReadSheet s = readBack(file, kind);
    // Stops here on a failed read, since the rows are indexed directly further down.
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();

    ASSERT_EQ(s.rows.size(), 8u); // band, captions, 5 rows, footer
    EXPECT_EQ(s.at(0, 0), text("Nota Fiscal"));
    EXPECT_EQ(s.at(0, 2), text("Retenção"));
    // Looked up by content, as the order in which a reader lists merges is not part of the check.
    EXPECT_TRUE(s.merged.contains("A1:B1")) << s.merged.join(',').toStdString();
    EXPECT_TRUE(s.merged.contains("C1:D1"));
    const std::vector<ReadCell> captions{text("Número"), text("Emissão"), text("Valor"), text("Marcado")};
    // Comparing the whole row also shows that nothing was written past the last caption.
    EXPECT_EQ(s.rows[1], captions);
    EXPECT_EQ(s.at(2, 0), text("Empresa: 01 - AÇÚCAR & CIA"));
    const std::vector<ReadCell> first{text("NF 1"), date("2024-03-05"), number(1234.56), boolean(true)};
    EXPECT_EQ(s.rows[3], first);
    EXPECT_EQ(s.at(4, 2), number(-10.5));
    EXPECT_EQ(s.at(4, 3), boolean(false));
    EXPECT_EQ(s.at(5, 0), text("Empresa: 02 - OUTRA"));
    EXPECT_EQ(s.at(6, 1), date("2024-03-31"));
    // A zero must come back as a number; an empty cell has another kind and would fail.
    EXPECT_EQ(s.at(6, 2), number(0));
    EXPECT_EQ(s.at(7, 0), text("Total"));
    EXPECT_EQ(s.at(7, 2), number(1224.06));
    const std::map<int, int> levels{{3, 1}, {4, 1}, {6, 1}}; // data rows under their headings
    // Map equality also proves that the band, captions, headings and footer carry no level.
    EXPECT_EQ(s.levels, levels);
}

TEST_P(Writers, LongAndManyStringsSurviveRecordBoundaries)
{
    ui::GridExportTable t;
    t.columns = {{QStringLiteral("Mensagem"), 200, {}, false}, {QStringLiteral("N"), 50, {}, true}};
    // At one byte per character these 9003 characters still exceed the 8224 data bytes of a BIFF
    // record, so the XLS writer has to split the string. The "fim" at the end shows that the tail
    // was kept.
    const QString longText = QString(9000, QChar(0x00E7)) + QStringLiteral("fim"); // "ç" x 9000
    for (int i = 0; i < 3000; ++i) {
        ui::ExportRow r;
        // Every text is different, so a shared string table cannot fold them together and grows to
        // 3000 entries, with the long one in the middle.
        r.cells = {ExportCell::makeText(i == 1500 ? longText : QStringLiteral("linha %1 ação").arg(i)),
                   ExportCell::makeNumber(i)};
        t.rows.push_back(r);
    }
    const QString file = path("strings");
    writeAs(kind, t, file);
    const ReadSheet s = readBack(file, kind);
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    ASSERT_EQ(s.rows.size(), 3001u);
    EXPECT_EQ(s.at(1, 0), text("linha 0 ação"));
    // Without bands the captions are row 0, so item i is on row i + 1: item 1500 is read at row
    // 1501.
    EXPECT_EQ(s.at(1501, 0), text(longText));
    EXPECT_EQ(s.at(3000, 0), text("linha 2999 ação"));
    EXPECT_EQ(s.at(3000, 1), number(2999));
}

TEST_P(Writers, EmptyGridKeepsItsCaptions)
{
    ui::GridExportTable t;
    t.columns = {{QStringLiteral("ID"), 40, {}, true}};
    const QString file = path("empty");
    writeAs(kind, t, file);
    const ReadSheet s = readBack(file, kind);
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    // One row only: an empty footer must not add a row of its own.
    ASSERT_EQ(s.rows.size(), 1u);
    EXPECT_EQ(s.at(0, 0), text("ID"));
}

TEST_P(Writers, AWriteIntoAMissingFolderRaises)
{
    // The folder is never created, so both writers have to report the failed write as core::Error
    // and leave no file behind.
    const QString missing = dir.filePath("nao-existe/grid." + kind);
    EXPECT_THROW(writeAs(kind, groupedTable(), missing), core::Error);
    EXPECT_FALSE(QFile::exists(missing));
}

// The numbers of an XLSX's parts other than its shared strings that are written with a decimal
// comma ("1234,56", left="0,7"), which no reader takes.
QString commaNumbersIn(const QString& xlsx)
{
    QProcess p;
    // Needs only Python's standard library. Shared strings are left out because user text may hold
    // "1,5". The pattern wants a digit on both sides of the comma, so the format code "#,##0.00"
    // does not match.
    p.start(python(), {QStringLiteral("-c"), QStringLiteral(R"PY(
import re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
for n in z.namelist():
    if n.endswith('.xml') and not n.endswith('sharedStrings.xml'):
        for m in re.findall(r'[0-9],[0-9]', z.read(n).decode('utf-8')):
            print(n, m)
)PY"),
                       xlsx});
    // A failure comes back as text, so a caller expecting an empty result fails instead of taking
    // it for "none found".
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("reader failed: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Amounts, negatives and tiny values read back as the same numbers on a Brazilian or Spanish
// desktop, whose C library writes and reads numbers with a decimal comma.
TEST_P(Writers, AmountsReadBackUnderTheUsersLocales)
{
    // Covers both signs, zero, and sizes from 1e-9 to 1e20, where a number may be written with an
    // exponent or many digits.
    constexpr double amounts[] = {1234.56, -1234.56, 0.07,  -0.01,         1e-9, -2.5e-7,
                                  0.5,     -0.005,   1e20, 99999999999.99, 0.0,  123456789.123456};
    ui::GridExportTable t;
    // One column has a number format and the other none, so both ways of writing a number are
    // tried.
    t.columns = {{QStringLiteral("Valor"), 100, QStringLiteral("#,##0.00"), true},
                 {QStringLiteral("Estorno"), 75, {}, true}};
    for (double v : amounts) {
        ui::ExportRow r;
        // The negated copy of 0.0 is -0.0, which still compares equal to the value expected below.
        r.cells = {ExportCell::makeNumber(v), ExportCell::makeNumber(-v)};
        t.rows.push_back(r);
    }
    for (const char* name : {"pt_BR.UTF-8", "es_ES.UTF-8"}) {
        // Stays in force until the end of this pass, covering both the write and the final
        // setlocale query.
        testsupport::ScopedLocale locale({name});
        if (!locale.ok()) {
            // A missing locale counts as a failure, not a skip, yet the other one is still tried.
            ADD_FAILURE() << name << " is not installed (Debian package locales-all)";
            continue;
        }
        SCOPED_TRACE(name);
        const QString file = path(name);
        // The file is written while the comma locale is active, which is the condition under test.
        writeAs(kind, t, file);
        const ReadSheet s = readBack(file, kind);
        ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
        ASSERT_EQ(s.rows.size(), std::size(amounts) + 1);
        for (std::size_t i = 0; i < std::size(amounts); ++i) {
            SCOPED_TRACE(amounts[i]);
            // The comparison is exact, so storing 123456789.123456 rounded to the two decimals of
            // its display format would fail.
            EXPECT_EQ(s.at(int(i) + 1, 0), number(amounts[i]));
            EXPECT_EQ(s.at(int(i) + 1, 1), number(-amounts[i]));
        }
        // Only the XLSX is a zip of XML parts that can be searched this way.
        if (kind == QLatin1String("xlsx")) {
            EXPECT_EQ(commaNumbersIn(file), QString());
        }
        // The process's locale stays the user's.
        EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), name);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Writers, ::testing::Values("xlsx", "xls"));

// Over 109 allocation sectors the compound file needs its extension table; the reader must
// still find the last row.
TEST(XlsWriter, LargeSheetUsesTheAllocationExtension)
{
    if (!readerAvailable(QStringLiteral("xls")))
        GTEST_SKIP() << "python3-xlrd not installed";
    ui::GridExportTable t;
    for (int c = 0; c < 8; ++c)
        t.columns.push_back({QStringLiteral("C%1").arg(c), 60, QStringLiteral("0.00"), true});
    // 65000 rows and their captions make 65001, still under the format's limit of 65536.
    for (int i = 0; i < 65000; ++i) {
        ui::ExportRow r;
        for (int c = 0; c < 8; ++c)
            r.cells.push_back(ExportCell::makeNumber(i + c / 10.0));
        t.rows.push_back(std::move(r));
    }
    const QByteArray bytes = ui::XlsWriter::build(t);
    // The header lists 109 allocation sectors, each mapping 128 sectors of 512 bytes: 7,143,424
    // bytes in all. If the table ever shrank below that, the test would no longer reach the
    // extension, so it fails here.
    ASSERT_GT(bytes.size(), 109 * 128 * 512);
    QTemporaryDir dir;
    const QString file = dir.filePath("big.xls");
    ui::XlsWriter::write(t, file);
    const ReadSheet s = readBack(file, QStringLiteral("xls"));
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    ASSERT_EQ(s.rows.size(), 65001u);
    // The last data row is i = 64999 in column 7: 64999 + 0.7.
    EXPECT_EQ(s.at(65000, 7), number(64999.7));
}

TEST(XlsWriter, RefusesWhatTheFormatCannotHold)
{
    ui::GridExportTable tooWide;
    // One more than the 256 columns an XLS sheet can have.
    tooWide.columns.resize(257);
    EXPECT_THROW(ui::XlsWriter::build(tooWide), core::Error);
    ui::GridExportTable tooLong;
    // A single column keeps the width valid, so the row count alone must cause the error.
    tooLong.columns.resize(1);
    tooLong.rows.resize(65536); // plus the caption row
    EXPECT_THROW(ui::XlsWriter::build(tooLong), core::Error);
}

TEST(SpreadsheetFormats, DisplayFormatsBecomeFormatCodes)
{
    struct Case {
        const char* display;
        const char* number;
    };
    // A comma in the display format asks for thousands grouping wherever it stands, so ",0.00"
    // becomes "#,##0.00". Other text is quoted as a literal, minus sign included. The quotes
    // matter for "%": bare in a format code, it would multiply the shown value by 100.
    const Case cases[] = {
        {",0.00", "#,##0.00"},
        {"#,0.00", "#,##0.00"},
        {"R$,0.00;-R$,0.00", "\"R$\"#,##0.00;\"-R$\"#,##0.00"},
        {"0.00 %", "0.00\" %\""},
        {"Total:,0", "\"Total:\"#,##0"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(ui::spreadsheetNumberFormat(QString::fromUtf8(c.display)).toStdString(), c.number);
    }
    struct DateCase {
        const char* display;
        const char* code;
    };
    // Minutes are "nn" in the display format but "mm" in the code, where following the hours sets
    // them apart from months. An empty date format falls back to dd/mm/yyyy, while an empty number
    // format stays empty.
    const DateCase dates[] = {
        {"dd/mm/yyyy", "dd/mm/yyyy"},
        {"dd/mm/yyyy hh:nn", "dd/mm/yyyy hh:mm"},
        {"MMMM/yyyy", "mmmm/yyyy"},
        {"", "dd/mm/yyyy"},
    };
    for (const DateCase& c : dates) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(ui::spreadsheetDateFormat(QString::fromUtf8(c.display)).toStdString(), c.code);
    }
}

} // namespace
