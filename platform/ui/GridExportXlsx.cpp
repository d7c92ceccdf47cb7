// XLSX export through libxlsxwriter.
#include "platform/ui/GridExportXlsx.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstring>
#include <locale.h>
#include <map>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include "platform/core/Errors.h"

namespace ui {

namespace {

struct WorkbookDeleter {
    void operator()(lxw_workbook* wb) const
    {
        // Closing writes the file; an abandoned workbook is closed towards a file we remove.
        if (wb)
            workbook_close(wb);
    }
};
using WorkbookPtr = std::unique_ptr<lxw_workbook, WorkbookDeleter>;

// libxlsxwriter writes every number with the C library's printf: under a comma-decimal locale
// the sheet would hold "1234,56". This thread reads the "C" numbers while the workbook is
// built and written; the process's locale, and every other thread's, stays the user's.
class CNumbersOnThisThread {
public:
    CNumbersOnThisThread()
    {
        locale_t base = duplocale(uselocale(locale_t(nullptr)));
        if (!base)
            throw core::Error("Não foi possível preparar a exportação XLSX.", std::strerror(errno));
        m_numbers = newlocale(LC_NUMERIC_MASK, "C", base);
        if (!m_numbers) {
            const int error = errno;
            freelocale(base);
            throw core::Error("Não foi possível preparar a exportação XLSX.", std::strerror(error));
        }
        m_previous = uselocale(m_numbers);
    }
    ~CNumbersOnThisThread()
    {
        uselocale(m_previous);
        freelocale(m_numbers);
    }
    CNumbersOnThisThread(const CNumbersOnThisThread&) = delete;
    CNumbersOnThisThread& operator=(const CNumbersOnThisThread&) = delete;

private:
    locale_t m_numbers = nullptr;
    locale_t m_previous = nullptr;
};

void check(lxw_error rc, const QString& path)
{
    if (rc != LXW_NO_ERROR)
        throw core::Error(("Não foi possível gravar o arquivo " + path + ".").toStdString(), lxw_strerror(rc));
}

QByteArray sheetName(const QString& wanted)
{
    QString name = wanted;
    for (QChar bad : QStringLiteral("[]:*?/\\"))
        name.replace(bad, QLatin1Char('_'));
    name = name.left(31);
    return (name.isEmpty() ? QStringLiteral("Sheet1") : name).toUtf8();
}

} // namespace

void writeXlsx(const GridExportTable& table, const QString& path)
{
    if (table.columns.size() > static_cast<size_t>(LXW_COL_MAX))
        throw core::Error("O grid tem mais colunas do que o formato XLSX admite.");
    if (table.sheetRowCount() > static_cast<int>(LXW_ROW_MAX))
        throw core::Error("O grid tem mais linhas do que o formato XLSX admite.");

    // Declared before the workbook: the workbook is closed, and its numbers written, under it.
    const CNumbersOnThisThread cNumbers;
    // Written beside the target and moved over it only when complete.
    const QString temporary = path + QStringLiteral(".part");
    QFile::remove(temporary);
    const QByteArray nativeTemporary = QFile::encodeName(temporary);
    WorkbookPtr wb(workbook_new(nativeTemporary.constData()));
    if (!wb)
        throw core::Error(("Não foi possível gravar o arquivo " + path + ".").toStdString());
    const QByteArray name = sheetName(table.sheetName);
    lxw_worksheet* ws = workbook_add_worksheet(wb.get(), name.constData());

    lxw_format* bold = workbook_add_format(wb.get());
    format_set_bold(bold);
    std::map<std::pair<bool, QString>, lxw_format*> formats;
    std::map<QString, QByteArray> keep; // format strings must outlive the workbook
    auto formatFor = [&](bool isBold, const QString& code) -> lxw_format* {
        if (code.isEmpty())
            return isBold ? bold : nullptr;
        auto key = std::make_pair(isBold, code);
        auto it = formats.find(key);
        if (it != formats.end())
            return it->second;
        lxw_format* f = workbook_add_format(wb.get());
        QByteArray& utf8 = keep[code];
        utf8 = code.toUtf8();
        format_set_num_format(f, utf8.constData());
        if (isBold)
            format_set_bold(f);
        formats.emplace(key, f);
        return f;
    };
    lxw_format* defaultDate = formatFor(false, QStringLiteral("dd/mm/yyyy"));

    auto text = [&](lxw_row_t r, lxw_col_t c, const QString& s, lxw_format* f) {
        if (s.isEmpty())
            return;
        const QByteArray utf8 = s.left(32767).toUtf8();
        check(worksheet_write_string(ws, r, c, utf8.constData(), f), path);
    };
    auto cell = [&](lxw_row_t r, lxw_col_t c, const ExportCell& v, lxw_format* f) {
        switch (v.kind) {
        case ExportCellKind::Empty: return;
        case ExportCellKind::Text: text(r, c, v.text, f); return;
        case ExportCellKind::Number:
        case ExportCellKind::Date:
            if (std::isfinite(v.number))
                check(worksheet_write_number(ws, r, c, v.number,
                                             v.kind == ExportCellKind::Date && !f ? defaultDate : f),
                      path);
            return;
        case ExportCellKind::Boolean: check(worksheet_write_boolean(ws, r, c, v.flag ? 1 : 0, f), path); return;
        }
    };

    const int columnCount = static_cast<int>(table.columns.size());
    for (int c = 0; c < columnCount; ++c)
        worksheet_set_column(ws, c, c, table.columns[c].widthPixels / 7.0 + 0.71, nullptr);

    lxw_row_t row = 0;
    if (!table.bands.empty()) {
        for (const ExportBand& band : table.bands) {
            const QByteArray caption = band.caption.toUtf8();
            if (band.columnCount > 1)
                check(worksheet_merge_range(ws, row, band.firstColumn, row, band.firstColumn + band.columnCount - 1,
                                            caption.constData(), bold),
                      path);
            else
                text(row, band.firstColumn, band.caption, bold);
        }
        ++row;
    }
    for (int c = 0; c < columnCount; ++c)
        text(row, c, table.columns[c].caption, bold);
    ++row;

    std::vector<lxw_format*> columnFormat, footerFormat;
    for (const ExportColumn& c : table.columns) {
        columnFormat.push_back(formatFor(false, c.format));
        footerFormat.push_back(formatFor(true, c.format));
    }
    for (const ExportRow& r : table.rows) {
        if (r.level > 0) {
            lxw_row_col_options options{};
            options.level = static_cast<uint8_t>(std::min(r.level, 7));
            worksheet_set_row_opt(ws, row, LXW_DEF_ROW_HEIGHT, nullptr, &options);
        }
        if (r.kind == ExportRow::Kind::Group) {
            text(row, 0, r.groupText, bold);
        } else {
            for (int c = 0; c < columnCount && c < static_cast<int>(r.cells.size()); ++c)
                cell(row, c, r.cells[c], columnFormat[c]);
        }
        ++row;
    }
    if (!table.footer.empty()) {
        for (int c = 0; c < columnCount && c < static_cast<int>(table.footer.size()); ++c)
            cell(row, c, table.footer[c], table.footer[c].kind == ExportCellKind::Text ? bold : footerFormat[c]);
        ++row;
    }
    // Group headings sit above their rows.
    worksheet_outline_settings(ws, LXW_TRUE, LXW_FALSE, LXW_TRUE, LXW_FALSE);

    const lxw_error rc = workbook_close(wb.release());
    if (rc != LXW_NO_ERROR) {
        QFile::remove(temporary);
        check(rc, path);
    }
    QFile::remove(path);
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        throw core::Error(("Não foi possível gravar o arquivo " + path + ".").toStdString());
    }
}

} // namespace ui
