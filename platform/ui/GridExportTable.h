#pragma once
// What a grid exports to a spreadsheet: captions, bands, typed cells, group rows and the footer,
// already in the order the view shows them. Widget-free, so the writers are tested on their own.
#include <vector>

#include <QString>

namespace ui {

/// Kind of one exported cell; numbers, dates and flags stay typed in the file.
enum class ExportCellKind { Empty, Text, Number, Date, Boolean };

/// One cell. `number` carries amounts and, for dates, the day count since 1899-12-30 (the
/// spreadsheet's own serial for every date after February 1900).
struct ExportCell {
    ExportCellKind kind = ExportCellKind::Empty;
    QString text;
    double number = 0;
    bool flag = false;

    static ExportCell makeText(QString t)
    {
        ExportCell c;
        c.kind = ExportCellKind::Text;
        c.text = std::move(t);
        return c;
    }
    static ExportCell makeNumber(double v)
    {
        ExportCell c;
        c.kind = ExportCellKind::Number;
        c.number = v;
        return c;
    }
    static ExportCell makeDate(double serial)
    {
        ExportCell c;
        c.kind = ExportCellKind::Date;
        c.number = serial;
        return c;
    }
    static ExportCell makeBoolean(bool b)
    {
        ExportCell c;
        c.kind = ExportCellKind::Boolean;
        c.flag = b;
        return c;
    }
};

/// One exported column: header caption, width in screen pixels and the spreadsheet format code
/// of its numbers or dates ("#,##0.00", "dd/mm/yyyy"; empty for the general format).
struct ExportColumn {
    QString caption;
    int widthPixels = 64;
    QString format;
    bool alignRight = false;
};

/// A band caption spanning `columnCount` exported columns from `firstColumn`.
struct ExportBand {
    QString caption;
    int firstColumn = 0;
    int columnCount = 1;
};

/// A data row (one cell per column) or a group heading (its text in the first column); data rows
/// under a heading carry outline level 1.
struct ExportRow {
    enum class Kind { Data, Group };
    Kind kind = Kind::Data;
    int level = 0;
    QString groupText;
    std::vector<ExportCell> cells;
};

/// The whole sheet.
struct GridExportTable {
    QString sheetName = QStringLiteral("Sheet1");
    std::vector<ExportBand> bands; // empty: no band row
    std::vector<ExportColumn> columns;
    std::vector<ExportRow> rows;
    std::vector<ExportCell> footer; // empty: no footer row

    /// Rows the file holds: band row, caption row, rows and footer.
    int sheetRowCount() const
    {
        return (bands.empty() ? 0 : 1) + 1 + static_cast<int>(rows.size()) + (footer.empty() ? 0 : 1);
    }
};

/// Turns a display format of the data layer (Delphi FormatFloat or FormatDateTime style: ",0.00",
/// "R$,0.00;-R$,0.00", "0.00 %", "dd/mm/yyyy hh:nn") into a spreadsheet format code. A literal
/// "%" stays a literal, as it is in the display format.
QString spreadsheetNumberFormat(const QString& displayFormat);
QString spreadsheetDateFormat(const QString& displayFormat);

} // namespace ui
