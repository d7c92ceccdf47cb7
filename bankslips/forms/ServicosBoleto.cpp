// The real printer list, preview window and print of the slips.
#include "bankslips/forms/ServicosBoleto.h"

#include <QPrinter>
#include <QPrinterInfo>

#include "platform/report/Document.h"
#include "platform/report/ReportPreview.h"

namespace bankslips {

QStringList ImpressorasDoSistema::nomes() const { return QPrinterInfo::availablePrinterNames(); }

JanelaVisualizacao::JanelaVisualizacao(ui::Dialogs& dialogs, report::PrintDialogs& printDialogs)
    : m_dialogs(dialogs), m_printDialogs(printDialogs)
{
}

void JanelaVisualizacao::visualizar(const report::Document& documento)
{
    report::ReportPreview preview(documento, m_dialogs, m_printDialogs);
    preview.exec();
}

bool ImpressaoNaImpressora::imprimir(const report::Document& documento, const QString& impressora)
{
    // A fresh printer for each call, so a name set for one slip never carries over to the next.
    QPrinter printer(QPrinter::HighResolution);
    // With an empty name the printer stays as QPrinter sets it up, on the system's default.
    if (!impressora.isEmpty())
        printer.setPrinterName(impressora);
    // Set before printing starts, since the name goes out with the job when painting begins.
    printer.setDocName(documento.title);
    report::printDocument(documento, printer);
    return true;
}

} // namespace bankslips
