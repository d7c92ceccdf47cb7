// ExportaGridExcel: the grid's spreadsheet export chosen by the file's extension.
#include "shell/ExportaGridExcel.h"

#include <QFileInfo>

#include "platform/core/Errors.h"
#include "platform/ui/GridExportXlsx.h"
#include "platform/ui/GridView.h"
#include "platform/ui/XlsWriter.h"
#include "shell/LibraryContext.h"
#include "shell/U_KAVRO.h"

namespace shell {

// Exports a grid to the file NomeArquivoExcel returns, picking the writer by the file's extension
// and telling the user when it is done; an empty name ends it silently.
void ExportaGridExcel(ui::GridView& Grid)
{
    const QString nome = NomeArquivoExcel();
    if (nome.isEmpty())
        return;
    const QString suffix = QFileInfo(nome).suffix();
    // Compared in upper case with the dot, so "lista.xlsx" gives ".XLSX"; a name without extension
    // gives "" and is refused below.
    const QString extensao = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toUpper();
    if (extensao == QLatin1String(".XLS"))
        ui::XlsWriter::write(Grid.exportTable(), nome);
    else if (extensao == QLatin1String(".XLSX"))
        ui::writeXlsx(Grid.exportTable(), nome);
    else
        throw core::Error("Extensão de arquivo não suportada!");
    LibraryContext::instance().dialogs().messageDlg(QStringLiteral("Exportação do grid concluída."),
                                                    ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
}

} // namespace shell
