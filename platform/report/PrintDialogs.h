#pragma once
// The print dialog as a service (printer or file, pages, copies), so tests can print to a PDF
// file or cancel, and printing a document through it.
#include <functional>

class QPrinter;
class QWidget;

namespace report {

struct Document;

class PrintDialogs {
public:
    virtual ~PrintDialogs() = default;
    /// Lets the user set up `printer` (device or file, page range, copies) for a document of
    /// `pageCount` pages. False when cancelled.
    virtual bool setup(QPrinter& printer, int pageCount) = 0;
};

/// The real one: QPrintDialog.
class WidgetPrintDialogs final : public PrintDialogs {
public:
    /// `parent` gives the window the dialog belongs to (may be empty or return null).
    explicit WidgetPrintDialogs(std::function<QWidget*()> parent = {});
    bool setup(QPrinter& printer, int pageCount) override;

private:
    std::function<QWidget*()> m_parent;
};

/// Shows the print dialog and prints what was chosen. False when cancelled (nothing printed).
bool print(const Document& document, PrintDialogs& dialogs);

} // namespace report
