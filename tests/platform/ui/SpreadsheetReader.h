/*
 * A Python child process parses the workbook and prints one JSON object, which readBack turns into
 * a ReadSheet of rows, merged ranges and outline levels. A test asks readerAvailable first, then
 * calls readBack, looks at error before any cell, and compares against cells made by text, number,
 * date and boolean. Stored rows end at their last filled cell, so at() answers an empty cell for
 * whatever lies beyond. Both process calls block until the child ends or a time limit passes.
 */
#pragma once
// Reads an exported spreadsheet back with an independent reader (python3-openpyxl for .xlsx,
// python3-xlrd for .xls) into a small structure the tests compare against.
#include <map>
#include <optional>
#include <vector>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace grid_test {

/// One cell as the reader saw it: kind 's' text, 'n' number, 'd' date (text "yyyy-mm-dd"),
/// 'b' boolean, 0 empty.
struct ReadCell {
    char kind = 0;
    QString text;
    double number = 0;
    // Compares all three fields exactly, doubles without tolerance, though -0.0 still equals 0.0.
    bool operator==(const ReadCell&) const = default;
};

struct ReadSheet {
    std::vector<std::vector<ReadCell>> rows;
    QStringList merged; // "A1:C1"
    std::map<int, int> levels; // 0-based row -> outline level (only levels > 0)
    QString error; // reader failure text, empty when read

    ReadCell at(int r, int c) const
    {
        // The row is checked before rows[r] is read for its size; a missing cell then compares
        // equal to a blank one.
        if (r < 0 || r >= static_cast<int>(rows.size()) || c < 0 || c >= static_cast<int>(rows[r].size()))
            return {};
        return rows[r][c];
    }
};

inline const char* pythonProgram()
{
    // Cells travel as [kind, text, number] or null. Booleans are tested before numbers because a
    // Python bool is also an int. xlrd gives merged ranges with exclusive ends, so (0, 1, 0, 2)
    // becomes "A1:B1", and fills merges and row levels only with formatting_info. openpyxl counts
    // rows from 1, hence r - 1 for the levels.
    return R"PY(
import sys, json, datetime
path, kind = sys.argv[1], sys.argv[2]
rows, merged, levels = [], [], {}
def col(n):
    s = ''
    n += 1
    while n:
        n, r = divmod(n - 1, 26)
        s = chr(65 + r) + s
    return s
if kind == 'xlsx':
    import openpyxl
    ws = openpyxl.load_workbook(path).active
    for row in ws.iter_rows():
        out = []
        for c in row:
            v = c.value
            if isinstance(v, bool): out.append(['b', '', 1 if v else 0])
            elif isinstance(v, datetime.datetime): out.append(['d', v.strftime('%Y-%m-%d'), 0])
            elif isinstance(v, (int, float)): out.append(['n', '', v])
            elif v is None: out.append(None)
            else: out.append(['s', str(v), 0])
        rows.append(out)
    merged = [str(m) for m in ws.merged_cells.ranges]
    for r, d in ws.row_dimensions.items():
        if d.outline_level: levels[r - 1] = d.outline_level
else:
    import xlrd
    bk = xlrd.open_workbook(path, formatting_info=True)
    sh = bk.sheet_by_index(0)
    for r in range(sh.nrows):
        out = []
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            t = cell.ctype
            if t == xlrd.XL_CELL_TEXT: out.append(['s', cell.value, 0])
            elif t == xlrd.XL_CELL_NUMBER: out.append(['n', '', cell.value])
            elif t == xlrd.XL_CELL_DATE:
                y, m, d, *_ = xlrd.xldate_as_tuple(cell.value, bk.datemode)
                out.append(['d', '%04d-%02d-%02d' % (y, m, d), 0])
            elif t == xlrd.XL_CELL_BOOLEAN: out.append(['b', '', cell.value])
            else: out.append(None)
        rows.append(out)
    for (r0, r1, c0, c1) in sh.merged_cells:
        merged.append('%s%d:%s%d' % (col(c0), r0 + 1, col(c1 - 1), r1))
    for r, info in sh.rowinfo_map.items():
        if info.outline_level: levels[r] = info.outline_level
print(json.dumps({'rows': rows, 'merged': merged, 'levels': {str(k): v for k, v in levels.items()}}))
)PY";
}

/// The Debian interpreter, which carries both readers (a PATH python may not).
inline QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

/// Whether the reader of `kind` ("xlsx" or "xls") is installed.
inline bool readerAvailable(const QString& kind)
{
    QProcess p;
    p.start(python(),
            {QStringLiteral("-c"),
             kind == QLatin1String("xlsx") ? QStringLiteral("import openpyxl") : QStringLiteral("import xlrd")});
    // False as well when the interpreter cannot start or takes over 30 seconds.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline ReadSheet readBack(const QString& path, const QString& kind)
{
    ReadSheet sheet;
    QProcess p;
    p.start(python(), {QStringLiteral("-c"), QString::fromUtf8(pythonProgram()), path, kind});
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        sheet.error = QString::fromUtf8(p.readAllStandardError());
        // A timeout or failed start leaves stderr empty, and an empty error would pass for a
        // successful read.
        if (sheet.error.isEmpty())
            sheet.error = QStringLiteral("reader did not finish");
        return sheet;
    }
    // Output that is not JSON gives an empty object, hence a sheet with no rows and no error;
    // callers also check the row count.
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    for (const QJsonValue& rowValue : root.value(QStringLiteral("rows")).toArray()) {
        std::vector<ReadCell> row;
        for (const QJsonValue& cellValue : rowValue.toArray()) {
            ReadCell c;
            if (cellValue.isArray()) {
                const QJsonArray a = cellValue.toArray();
                c.kind = a.at(0).toString().at(0).toLatin1();
                c.text = a.at(1).toString();
                c.number = a.at(2).toDouble();
            }
            // Null entries are pushed too, as empty cells, so later cells keep their column.
            row.push_back(c);
        }
        // The readers pad rows to the sheet's width; trimming leaves a group heading as one cell.
        // A blank row stays as an empty vector, keeping row indexes true.
        while (!row.empty() && row.back().kind == 0)
            row.pop_back();
        sheet.rows.push_back(std::move(row));
    }
    for (const QJsonValue& m : root.value(QStringLiteral("merged")).toArray())
        sheet.merged << m.toString();
    const QJsonObject levels = root.value(QStringLiteral("levels")).toObject();
    // JSON object keys are strings, so the row number is parsed back.
    for (auto it = levels.begin(); it != levels.end(); ++it)
        sheet.levels[it.key().toInt()] = it.value().toInt();
    return sheet;
}

// These builders fill the unused field just as the script does, 0 or an empty string, so whole
// cells can be compared with ==.
inline ReadCell text(const QString& s) { return {'s', s, 0}; }
inline ReadCell number(double v) { return {'n', QString(), v}; }
inline ReadCell date(const QString& iso) { return {'d', iso, 0}; }
inline ReadCell boolean(bool b) { return {'b', QString(), b ? 1.0 : 0.0}; }

} // namespace grid_test
