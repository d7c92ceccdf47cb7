// The print dialog service.
#include "platform/report/PrintDialogs.h"

#include <QPrintDialog>
#include <QPrinter>

#include "platform/report/Document.h"

namespace report {

// Lets the user set up a printer and then prints the document, with the dialog behind an
// interface. print() prepares the printer, hands it to setup() and passes it with the user's
// choices to printDocument.
WidgetPrintDialogs::WidgetPrintDialogs(std::function<QWidget*()> parent) : m_parent(std::move(parent)) {}

bool WidgetPrintDialogs::setup(QPrinter& printer, int pageCount)
{
    QPrintDialog dialog(&printer, m_parent ? m_parent() : nullptr);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
                      | QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize);
    // The page range needs a maximum of at least 1, even for an empty document.
    dialog.setMinMax(1, std::max(1, pageCount));
    return dialog.exec() == QDialog::Accepted;
}

bool print(const Document& document, PrintDialogs& dialogs)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(document.title);
    // Set before the dialog opens, so it starts with the document's orientation.
    printer.setPageOrientation(document.orientation == Orientation::Portrait ? QPageLayout::Portrait
                                                                             : QPageLayout::Landscape);
    if (!dialogs.setup(printer, document.pageCount()))
        return false;
    printDocument(document, printer);
    return true;
}

} // namespace report
