#pragma once
// The base report of the library's listings: A4 portrait, page header with the company logo and
// the title, page footer with the issue date and the page number, and its preview.
#include <functional>
#include <optional>

#include <QImage>

#include "platform/report/Report.h"

namespace shell {
class LibraryContext;
}

namespace forms {

class TF_Relatorio_Default5 {
public:
    explicit TF_Relatorio_Default5(shell::LibraryContext& context);
    virtual ~TF_Relatorio_Default5();
    TF_Relatorio_Default5(const TF_Relatorio_Default5&) = delete;
    TF_Relatorio_Default5& operator=(const TF_Relatorio_Default5&) = delete;

    report::Report QuickRep;
    report::Band* QRBand2 = nullptr; ///< page header
    report::Element* QRLabel1 = nullptr; ///< the title, right-aligned to the band
    report::Element* QRImage1 = nullptr; ///< the company logo, stretched
    report::Element* QRShape2 = nullptr; ///< a line, switched off
    report::Band* QRBand1 = nullptr; ///< page footer
    report::Element* QRLabel2 = nullptr; ///< "Emissão:"
    report::Element* QRSysData1 = nullptr; ///< issue date
    report::Element* QRLabel3 = nullptr; ///< "Página:"
    report::Element* QRSysData2 = nullptr; ///< page number

    /// Where the logo comes from (the current company's, by default).
    std::function<std::optional<QImage>()> LeLogotipo;

    virtual void QuickRepBeforePrint();
    virtual void QRBand2BeforePrint();
    /// Puts the logo into QRImage1 once per report (while the image is enabled and its tag 0).
    void CarregaLogotipo();

    /// Lays the pages out, printed at the context clock's time.
    report::Document Gera();
    /// The preview window, modal: maximized, whole page, printing and saving as PDF.
    void Preview();

protected:
    shell::LibraryContext& m_context;
};

} // namespace forms
