#pragma once
// The preview window of the listings: the pages of a generated report, maximized, whole page,
// with paging, zoom, printing through the print dialog and saving as PDF.
#include <QDialog>

#include "platform/report/Document.h"

class QToolButton;

namespace ui {
class Dialogs;
}

namespace report {

class PageView;
class PrintDialogs;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    /// Caption: the document's title. The services are borrowed.
    ReportPreview(Document document, ui::Dialogs& dialogs, PrintDialogs& printDialogs, QWidget* parent = nullptr);

    PageView* view() const { return m_view; }
    /// Asks for a file through the save dialog (PDF by default) and writes the pages there.
    void savePdf();
    void printPages();

private:
    QToolButton* addButton(const QString& name, const QString& text, const QString& hint);
    ui::Dialogs& m_dialogs;
    PrintDialogs& m_printDialogs;
    PageView* m_view;
};

} // namespace report
