#pragma once
// The spreadsheet export in the Office Open XML format (".xlsx"): the package written here.
#include <QString>

#include "platform/ui/GridExportTable.h"

namespace ui {

/// Writes one worksheet: bold captions, merged band captions, typed numbers, dates with their
/// format, booleans, column widths, outline levels for grouped rows and the footer. Replaces the
/// file at `path`. Throws core::Error when the file cannot be written.
void writeXlsx(const GridExportTable& table, const QString& path);

} // namespace ui
