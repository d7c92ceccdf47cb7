#pragma once
// The print dialog of the tests: "prints to a file" (a PDF at the path given, with the page
// range given) or is cancelled (no path); records how it was asked.
#include <QPrinter>
#include <QString>

#include "platform/report/PrintDialogs.h"

namespace testing_support {

class ScriptedPrintDialogs final : public report::PrintDialogs {
public:
    /// An empty path cancels.
    explicit ScriptedPrintDialogs(QString path = {}) : m_path(std::move(path)) {}
    void setPageRange(int from, int to)
    {
        m_from = from;
        m_to = to;
    }
    bool setup(QPrinter& printer, int pageCount) override
    {
        ++calls;
        pages = pageCount;
        if (m_path.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_path);
        if (m_from > 0)
            printer.setFromTo(m_from, m_to);
        return true;
    }
    int calls = 0; ///< times the dialog was shown
    int pages = 0; ///< the page count it was shown for

private:
    QString m_path;
    int m_from = 0, m_to = 0;
};

} // namespace testing_support
