#pragma once
// The spreadsheet export in the Office Open XML format (".xlsx"): the package written here.
#include <QString>

#include "platform/ui/GridExportTable.h"

namespace ui {

/// Writes one worksheet: bold captions, merged band captions, typed numbers, dates with their
/// format, booleans, column widths, outline levels for grouped rows and the footer. Numbers are
/// written as the shortest text that reads back the same, in no locale. The file is written as
/// "<path>.part" and moved over `path` only when complete, taking the replaced file's mode and
/// group. Throws core::Error when the file cannot be written; the old file then stays as it was.
void writeXlsx(const GridExportTable& table, const QString& path);

} // namespace ui
