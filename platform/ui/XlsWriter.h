#pragma once
// The spreadsheet export in the older binary format (BIFF8 in a compound document, ".xls").
#include <QByteArray>
#include <QString>

#include "platform/ui/GridExportTable.h"

namespace ui {

/// Writes one worksheet in the BIFF8 format (Excel 97 to 2003): shared strings, typed numbers,
/// dates with their format, booleans, bold captions, merged band captions, column widths and
/// outline levels for grouped rows.
class XlsWriter {
public:
    /// The format's hard limits.
    static constexpr int maxRows = 65536;
    static constexpr int maxColumns = 256;

    /// The whole file as bytes. Throws core::Error when the table exceeds the format's limits.
    static QByteArray build(const GridExportTable& table);
    /// Writes the file at `path`, replacing it. Throws core::Error on limits or I/O failure.
    static void write(const GridExportTable& table, const QString& path);
};

} // namespace ui
