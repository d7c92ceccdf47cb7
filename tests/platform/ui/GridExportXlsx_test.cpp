// The XLSX package as independent tools see it: openpyxl, Python's zipfile, xmllint.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <iterator>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/core/Errors.h"
#include "platform/ui/GridExportTable.h"
#include "platform/ui/GridExportXlsx.h"
#include "platform/ui/SpreadsheetReader.h"

using ui::ExportCell;

namespace {

// Per cell: value as openpyxl reads it, its number format and boldness; the texts also decoded
// from the raw shared strings with the spreadsheet's "_xHHHH_" rule; merged ranges, widths,
// outline levels; the archive checked by zipfile (CRC of every entry) and each part by xmllint.
constexpr char kInspect[] = R"PY(
import sys, json, re, subprocess, tempfile, os, zipfile, datetime
import xml.etree.ElementTree as ET
import openpyxl
path = sys.argv[1]
out = {}
z = zipfile.ZipFile(path)
out['badEntry'] = z.testzip()
out['parts'] = sorted(z.namelist())
lint = []
with tempfile.TemporaryDirectory() as d:
    for n in z.namelist():
        f = os.path.join(d, n.replace('/', '_'))
        open(f, 'wb').write(z.read(n))
        r = subprocess.run(['xmllint', '--noout', f], capture_output=True, text=True)
        if r.returncode != 0: lint.append(n + ': ' + r.stderr)
out['lint'] = lint
out['zipTool'] = subprocess.run([sys.executable, '-m', 'zipfile', '-t', path], capture_output=True, text=True).returncode
sheet = z.read('xl/worksheets/sheet1.xml').decode('utf-8')
out['values'] = re.findall(r'<v>([^<]*)</v>', sheet)
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
raw = []
for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', ns):
    t = ''.join(x.text or '' for x in si.iter('{%s}t' % ns['m']))
    raw.append(re.sub(r'_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m.group(1), 16)), t))
ws = openpyxl.load_workbook(path).active
out['title'] = ws.title
cells = {}
for row in ws.iter_rows():
    for c in row:
        v = c.value
        if v is None: continue
        if isinstance(v, bool): v = ['b', v]
        elif isinstance(v, datetime.datetime): v = ['d', v.strftime('%Y-%m-%d')]
        elif isinstance(v, (int, float)): v = ['n', v]
        else: v = ['s', v]
        cells[c.coordinate] = {'v': v, 'fmt': c.number_format, 'bold': bool(c.font.b)}
out['cells'] = cells
sst = {}
for row in ET.fromstring(z.read('xl/worksheets/sheet1.xml')).iter('{%s}c' % ns['m']):
    if row.get('t') == 's': sst[row.get('r')] = raw[int(row.find('m:v', ns).text)]
out['excelTexts'] = sst
out['merged'] = sorted(str(m) for m in ws.merged_cells.ranges)
out['widths'] = {k: d.width for k, d in ws.column_dimensions.items()}
out['levels'] = {str(r): d.outline_level for r, d in ws.row_dimensions.items() if d.outline_level}
out['summaryBelow'] = ws.sheet_properties.outlinePr.summaryBelow
print(json.dumps(out))
)PY";

// Runs the script above with the file's path as its first argument and parses the single JSON
// object it prints. On failure it records the script's error output and returns an empty object,
// so callers check for emptiness before reading any key.
QJsonObject inspect(const QString& file)
{
    QProcess p;
    p.start(grid_test::python(), {QStringLiteral("-c"), QString::fromUtf8(kInspect), file});
    // The wait comes first because the exit code means something only once the process has ended;
    // the wait also fails when Python cannot be started or takes longer than two minutes.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "inspection failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Only the test that calls inspect() needs these tools; the ones on file modes and failed writes
// run without them.
bool toolsAvailable()
{
    return grid_test::readerAvailable(QStringLiteral("xlsx")) &&
           !QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty();
}

// A format code with quotes and markup characters, as the currency display formats become.
constexpr char kAmountFormat[] = "\"R$ \"#,##0.00;[Red]\"-R$ <\"#,##0.00";

ExportCell textCell(const QString& s) { return ExportCell::makeText(s); }

TEST(GridExportXlsx, TypedCellsEscapesBandsAndLevelsReadBackExactly)
{
    if (!toolsAvailable())
        GTEST_SKIP() << "python3-openpyxl or xmllint not installed";
    struct Amount {
        double value;
        const char* stored; // the shortest text that reads back as the same double
    };
    // Chosen for how they are spelled: 0.1 + 0.2 needs 17 significant digits to read back as the
    // same double, while 1e-7 and 1e20 take the exponent form.
    const Amount amounts[] = {{0.07, "0.07"},     {1234.56, "1234.56"},         {-0.01, "-0.01"},
                              {1e-7, "1e-07"},    {99999999.99, "99999999.99"}, {0.1 + 0.2, "0.30000000000000004"},
                              {1e20, "1e+20"},    {-1234.5678, "-1234.5678"}};
    // 32767 characters is the most a cell can hold, so the seven of "cortado" must be cut off.
    const QString longText = QString(32767, QChar(u'a')) + QStringLiteral("cortado");
    struct Text {
        const char* name;
        QString text;
        QString read; // as the spreadsheet reads it
    };
    // Row numbers further down rely on this order. "_x0041_" is the spreadsheet's own escape for
    // "A", so the writer has to escape it again or the reader would show a letter; "_x00" is too
    // short to be an escape. The musical sign lies outside the 16-bit range and takes a surrogate
    // pair in a QString.
    const Text texts[] = {
        {"markup", QStringLiteral("A & B <c> \"d\" 'e'"), QStringLiteral("A & B <c> \"d\" 'e'")},
        {"control character", QStringLiteral("sino\x07|fim"), QStringLiteral("sino\x07|fim")},
        {"carriage return", QStringLiteral("a\r\nb\tc"), QStringLiteral("a\r\nb\tc")},
        {"escape-like text", QStringLiteral("_x0041_ e _x00"), QStringLiteral("_x0041_ e _x00")},
        {"non-ASCII", QStringLiteral("Ação fiscal € 𝄞"), QStringLiteral("Ação fiscal € 𝄞")},
        {"edge spaces", QStringLiteral("  margem "), QStringLiteral("  margem ")},
        {"over the cell limit", longText, longText.left(32767)},
    };

    ui::GridExportTable t;
    // Holds characters a sheet name may not have. The title expected below shows the rule: the
    // colon and the slash become "_", while the control character and the quotes at both ends are
    // dropped.
    t.sheetName = QStringLiteral("'Retenções: 2024/03\x01'");
    // A caption, the first column counted from zero and the number of columns: 0 and 3 cover A to
    // C, 3 and 2 cover D and E, which are the merged ranges checked at the end.
    t.bands = {{QStringLiteral("Valores & datas"), 0, 3}, {QStringLiteral("Texto"), 3, 2}};
    // The second column has no format of its own, so its numbers are expected as "General" beside
    // the formatted ones of the first.
    t.columns = {{QStringLiteral("Valor"), 80, QString::fromUtf8(kAmountFormat), true},
                 {QStringLiteral("Geral"), 64, {}, true},
                 {QStringLiteral("Data"), 90, {}, false},
                 {QStringLiteral("Texto"), 100, {}, false},
                 {QStringLiteral("Ok"), 40, {}, false}};
    // The group heading takes one sheet row ahead of the data and has to be counted in the row
    // numbers below.
    ui::ExportRow group;
    group.kind = ui::ExportRow::Kind::Group;
    group.groupText = QStringLiteral("Empresa: 01 - AÇÚCAR & CIA");
    t.rows.push_back(group);
    // Eight amounts and seven texts give nine rows: the eighth has no text, and the ninth has
    // neither a text nor a finite amount.
    const std::size_t rowCount = std::max(std::size(amounts), std::size(texts)) + 1; // the last: not finite
    for (std::size_t i = 0; i < rowCount; ++i) {
        ui::ExportRow r;
        // The first three rows get level 1, the next two level 2 and the rest 9, which is above
        // the seven outline levels a spreadsheet allows.
        r.level = i < 3 ? 1 : (i < 5 ? 2 : 9);
        // The same amount goes into both number columns to compare the two formats. Dates are day
        // serials: 45356 is 5 March 2024, and each row is a day later.
        r.cells = {i < std::size(amounts) ? ExportCell::makeNumber(amounts[i].value) : ExportCell::makeNumber(NAN),
                   i < std::size(amounts) ? ExportCell::makeNumber(amounts[i].value) : ExportCell{},
                   ExportCell::makeDate(45356 + double(i)),
                   i < std::size(texts) ? textCell(texts[i].text) : ExportCell{},
                   ExportCell::makeBoolean(i % 2 == 0)};
        t.rows.push_back(r);
    }
    t.footer = {ExportCell::makeNumber(1224.06), ExportCell::makeNumber(3), {}, textCell(QStringLiteral("Total")), {}};

    QTemporaryDir dir;
    const QString file = dir.filePath("grid.xlsx");
    ui::writeXlsx(t, file);
    const QJsonObject got = inspect(file);
    // Stops here when the inspection failed; every check below would otherwise fail for lack of
    // data.
    ASSERT_FALSE(got.isEmpty());

    // Python's testzip gives None, null in the JSON, when every entry's CRC matches, and otherwise
    // the name of the first bad entry.
    EXPECT_TRUE(got["badEntry"].isNull()) << got["badEntry"].toString().toStdString();
    EXPECT_EQ(got["zipTool"].toInt(), 0);
    EXPECT_EQ(got["lint"].toArray(), QJsonArray()) << QJsonDocument(got["lint"].toArray()).toJson().toStdString();
    // In code point order, as the script sorts the names: "[" comes before "_", and "_" before the
    // small letters.
    const QStringList parts{"[Content_Types].xml", "_rels/.rels",          "docProps/app.xml",
                            "docProps/core.xml",   "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml",
                            "xl/styles.xml",       "xl/workbook.xml",      "xl/worksheets/sheet1.xml"};
    EXPECT_EQ(got["parts"].toVariant().toStringList(), parts);
    EXPECT_EQ(got["title"].toString(), QStringLiteral("Retenções_ 2024_03"));

    // The raw contents of the value elements, which also include string indexes and dates, hence a
    // search instead of a comparison of lists. This checks the spelling in the file; the numbers
    // themselves are compared cell by cell below.
    const QStringList stored = got["values"].toVariant().toStringList();
    for (const Amount& a : amounts)
        EXPECT_TRUE(stored.contains(QString::fromLatin1(a.stored))) << a.stored;

    const QJsonObject cells = got["cells"].toObject();
    // Gives an empty object for a cell without a value, since the script leaves such cells out;
    // the test for the number that is not finite relies on this.
    auto cellAt = [&](const char* column, std::size_t row) {
        return cells[QString::fromLatin1(column) + QString::number(row)].toObject();
    };
    for (std::size_t i = 0; i < rowCount; ++i) {
        SCOPED_TRACE(i);
        // Sheet rows count from 1 and three come before the data, so i = 0 is row 4.
        const std::size_t r = i + 4; // band row, captions, group heading
        if (i < std::size(amounts)) {
            EXPECT_EQ(cellAt("A", r)["v"].toArray(), (QJsonArray{"n", amounts[i].value}));
            EXPECT_EQ(cellAt("A", r)["fmt"].toString(), QString::fromUtf8(kAmountFormat));
            EXPECT_EQ(cellAt("B", r)["v"].toArray(), (QJsonArray{"n", amounts[i].value}));
            EXPECT_EQ(cellAt("B", r)["fmt"].toString(), QStringLiteral("General"));
        } else {
            EXPECT_TRUE(cellAt("A", r).isEmpty()) << "a value that is not finite is left out";
        }
        // From 5 for the first row to 13 for the ninth, padded to two digits to match the script's
        // date text.
        const int day = 5 + static_cast<int>(i);
        EXPECT_EQ(cellAt("C", r)["v"].toArray(),
                  (QJsonArray{"d", QStringLiteral("2024-03-%1").arg(day, 2, 10, QLatin1Char('0'))}));
        EXPECT_EQ(cellAt("C", r)["fmt"].toString(), QStringLiteral("dd/mm/yyyy"));
        EXPECT_EQ(cellAt("E", r)["v"].toArray(), (QJsonArray{"b", i % 2 == 0}));
        if (i < std::size(texts)) {
            SCOPED_TRACE(texts[i].name);
            // Compared with the shared strings the script decoded by itself, since control
            // characters and escape-like texts depend on that decoding.
            EXPECT_EQ(got["excelTexts"].toObject()[QStringLiteral("D%1").arg(r)].toString(), texts[i].read);
        }
    }
    // Escapes openpyxl does not decode itself: the plain texts read back as they are.
    EXPECT_EQ(cellAt("D", 4)["v"].toArray(), (QJsonArray{"s", texts[0].text}));
    EXPECT_EQ(cellAt("D", 7)["v"].toArray(), (QJsonArray{"s", texts[3].text}));
    EXPECT_EQ(cellAt("D", 8)["v"].toArray(), (QJsonArray{"s", texts[4].text}));

    EXPECT_EQ(cellAt("A", 1)["v"].toArray(), (QJsonArray{"s", "Valores & datas"}));
    // Captions, band and group headings are bold, and so is the footer; an ordinary data cell is
    // not.
    EXPECT_TRUE(cellAt("A", 1)["bold"].toBool());
    EXPECT_TRUE(cellAt("D", 2)["bold"].toBool());
    EXPECT_TRUE(cellAt("A", 3)["bold"].toBool());
    EXPECT_FALSE(cellAt("A", 4)["bold"].toBool());
    // Three heading rows and nine data rows put the footer on row 13.
    const std::size_t footer = rowCount + 4;
    EXPECT_EQ(cellAt("A", footer)["v"].toArray(), (QJsonArray{"n", 1224.06}));
    // A footer number takes its column's format, the same as the cells above it.
    EXPECT_EQ(cellAt("A", footer)["fmt"].toString(), QString::fromUtf8(kAmountFormat));
    EXPECT_TRUE(cellAt("A", footer)["bold"].toBool());
    EXPECT_EQ(cellAt("B", footer)["fmt"].toString(), QStringLiteral("General"));
    EXPECT_EQ(cellAt("D", footer)["v"].toArray(), (QJsonArray{"s", "Total"}));

    EXPECT_EQ(got["merged"].toVariant().toStringList(), (QStringList{"A1:C1", "D1:E1"}));
    // The widths the spreadsheet stores for these pixel widths (whole pixels of its default font).
    const QJsonObject widths = got["widths"].toObject();
    // Each figure is the column's pixels plus 10, divided by 7 and cut down to a 256th. For 80
    // pixels, 90 / 7 = 12.857, which becomes 3291 / 256 = 12.85546875.
    const std::pair<const char*, double> expectedWidths[] = {
        {"A", 12.85546875}, {"B", 10.5703125}, {"C", 14.28515625}, {"D", 15.7109375}, {"E", 7.140625}};
    for (const auto& [column, width] : expectedWidths)
        EXPECT_NEAR(widths[QString::fromLatin1(column)].toDouble(), width, 1.0 / 256) << column;
    // Level 9 is expected back as 7, the deepest the format has. The whole object is compared, and
    // the script lists only rows with a level, so a level on a heading or on the footer would fail
    // too.
    QJsonObject levels;
    for (std::size_t i = 0; i < rowCount; ++i)
        levels[QString::number(i + 4)] = i < 3 ? 1 : (i < 5 ? 2 : 7);
    EXPECT_EQ(got["levels"].toObject(), levels);
    // Group headings stand above their rows, and the sheet has to say so or the outline buttons
    // would be placed as if the summary came below.
    EXPECT_EQ(got["summaryBelow"], QJsonValue(false));
}

// A failed call is recorded without stopping the test, and the result is then all zeros.
struct stat statOf(const QString& path)
{
    struct stat st{};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st;
}

// The least a table needs here: one column and one number, with no bands, groups or footer.
ui::GridExportTable smallTable()
{
    ui::GridExportTable t;
    t.columns = {{QStringLiteral("Valor"), 80, QStringLiteral("#,##0.00"), true}};
    ui::ExportRow r;
    r.cells = {ExportCell::makeNumber(0.07)};
    t.rows = {r};
    return t;
}

// A file written in place of another takes its mode and group; a new one gets the usual rights.
TEST(GridExportXlsx, AReplacedFileKeepsItsModeAndGroup)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("grid.xlsx");
    {
        // The inner block closes the file, so its contents are on disk before its mode changes and
        // before it is replaced.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("antigo");
    }
    // An unusual mode on purpose: a new file under the common mask of 022 would get 0644, so 0604
    // can only have come from the old file.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0604), 0);
    // Root may give a file to any group, so it uses one other than its own; other users are sure
    // to be allowed only a group they belong to.
    const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();
    // An owner of -1 leaves the owner as it is and changes the group alone.
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), uid_t(-1), group), 0);
    ui::writeXlsx(smallTable(), file);
    const struct stat st = statOf(file);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(st.st_gid, group);
    // The old content was six bytes long, so a larger file shows that it really was replaced.
    EXPECT_GT(st.st_size, 6);
    EXPECT_FALSE(QFile::exists(file + ".part"));

    const QString fresh = dir.filePath("novo.xlsx");
    // The mask belongs to the whole process, so it is fixed for this one write and then put back.
    // With 022, the usual 0666 becomes 0644.
    const mode_t mask = ::umask(022);
    ui::writeXlsx(smallTable(), fresh);
    ::umask(mask);
    EXPECT_EQ(statOf(fresh).st_mode & 07777, 0644u);
}

// A write that fails half-way (the file size limit, as a full disk would) raises, leaves the old
// file as it was and no "<path>.part" behind.
TEST(GridExportXlsx, AFailedWriteLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("grid.xlsx");
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("antigo");
    }
    ui::GridExportTable t = smallTable();
    // Every row has a different number in its text, so the shared strings cannot fold them into
    // one and the package outgrows the limit set below even when compressed.
    for (int i = 0; i < 20000; ++i) {
        ui::ExportRow r;
        r.cells = {ExportCell::makeText(QStringLiteral("linha %1 de um texto que não se repete").arg(i * 7919))};
        t.rows.push_back(r);
    }
    struct rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write return an error, which the writer can then report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit goes down; the hard one stays, so the process may raise it again
    // afterwards.
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Stays empty when nothing is thrown, which makes the comparison of the message fail.
    std::string message;
    try {
        ui::writeXlsx(t, file);
    } catch (const core::Error& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and signal are both restored before any check, since they affect the whole process,
    // the test's own output files included.
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(message, ("Não foi possível gravar o arquivo " + file + ".").toStdString());
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("antigo"));
    EXPECT_FALSE(QFile::exists(file + ".part"));
}

} // namespace
