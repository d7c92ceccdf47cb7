#pragma once
// The spreadsheet export of a grid, one of the shared routines of U_KAVRO.
namespace ui {
class GridView;
}

namespace shell {

/// Asks the file (NomeArquivoExcel) and writes what `Grid` shows to it: ".xlsx" as Office Open
/// XML, ".xls" as BIFF8 (extension in any case), groups expanded, every record, typed cells; then
/// shows "Exportação do grid concluída.". A cancelled or refused name ends silently; any other
/// extension raises core::Error "Extensão de arquivo não suportada!"; a write failure raises
/// core::Error and leaves an existing file as it was.
void ExportaGridExcel(ui::GridView& Grid);

} // namespace shell
