// The base report of the listings.
#include "forms/TF_Relatorio_Default5.h"

#include "platform/report/ReportPreview.h"
#include "platform/ui/ModalLoop.h"
#include "shell/LibraryContext.h"
#include "shell/U_KAVRO.h"

namespace forms {

// Builds a portrait listing with a logo and title header and a date and page footer, then
// generates it and shows it. The constructor creates the bands and elements and binds two
// callbacks to virtual handlers, so a descendant's overrides take part in printing. Both handlers
// lead to CarregaLogotipo, and the Tag of QRImage1 makes the second call harmless. Texts, places
// and LeLogotipo can still be changed before Gera is called.
TF_Relatorio_Default5::TF_Relatorio_Default5(shell::LibraryContext& context)
    : LeLogotipo([] { return shell::LogotipoEmpresa(); }), m_context(context)
{
    // Margins and the footer's places are ours: the form leaves them to the kit's defaults.
    QuickRep.Title = QStringLiteral("Visualização");
    QuickRep.PageOrientation = report::Orientation::Portrait;
    QuickRep.Margins = QMarginsF(10, 10, 10, 10);
    QuickRep.PrintIfEmpty = true;
    QuickRep.FirstPageHeader = true;
    QuickRep.LastPageFooter = true;
    QuickRep.BeforePrint = [this](report::Report&) { QuickRepBeforePrint(); };

    QRBand2 = &QuickRep.addBand(report::BandKind::PageHeader, QStringLiteral("QRBand2"));
    QRBand2->Height = 60;
    QRBand2->BeforePrint = [this](report::Band&) { QRBand2BeforePrint(); };
    QRImage1 = &QRBand2->add(report::ElementKind::Image, QStringLiteral("QRImage1"));
    QRImage1->Left = 0;
    QRImage1->Top = 2;
    QRImage1->Width = 150;
    QRImage1->Height = 50;
    QRLabel1 = &QRBand2->addLabel(QStringLiteral("QRLabel1"), QStringLiteral("Título do Relatório"), 160, 16,
                                  QRBand2->Width() - 160);
    QRLabel1->Height = 24;
    QRLabel1->Alignment = Qt::AlignRight;
    QRLabel1->Font = QFont(QStringLiteral("Arial"), 14);
    QRShape2 = &QRBand2->add(report::ElementKind::Line, QStringLiteral("QRShape2"));
    QRShape2->Top = 56;
    QRShape2->Width = QRBand2->Width();
    QRShape2->Enabled = false;

    QRBand1 = &QuickRep.addBand(report::BandKind::PageFooter, QStringLiteral("QRBand1"));
    QRBand1->Height = 20;
    QRLabel2 = &QRBand1->addLabel(QStringLiteral("QRLabel2"), QStringLiteral("Emissão:"), 468, 4, 50);
    QRSysData1 = &QRBand1->add(report::ElementKind::SystemText, QStringLiteral("QRSysData1"));
    QRSysData1->Data = report::SystemData::DateTime;
    QRSysData1->Format = QStringLiteral("dd/mm/yyyy");
    QRSysData1->Left = 520;
    QRSysData1->Top = 4;
    QRSysData1->Width = 70;
    QRLabel3 = &QRBand1->addLabel(QStringLiteral("QRLabel3"), QStringLiteral("Página:"), 610, 4, 45);
    QRSysData2 = &QRBand1->add(report::ElementKind::SystemText, QStringLiteral("QRSysData2"));
    QRSysData2->Data = report::SystemData::PageNumber;
    QRSysData2->Left = 657;
    QRSysData2->Top = 4;
    QRSysData2->Width = 60;
}

TF_Relatorio_Default5::~TF_Relatorio_Default5() = default;

// The width is worked out again here because the page or the label's Left may have changed since
// construction. An override that skips this body keeps the constructor's width.
void TF_Relatorio_Default5::QuickRepBeforePrint()
{
    // Aligned to the band: the title follows the page's width.
    QRLabel1->Width = QRBand2->Width() - QRLabel1->Left;
    CarregaLogotipo();
}

void TF_Relatorio_Default5::QRBand2BeforePrint() { CarregaLogotipo(); }

void TF_Relatorio_Default5::CarregaLogotipo()
{
    // A descendant prints without the logo by disabling the image, or keeps its own picture by
    // setting a nonzero Tag.
    if (!QRImage1->Enabled || QRImage1->Tag != 0)
        return;
    // Marked before the read, so a source that fails is not asked again by the next handler.
    QRImage1->Tag = 1;
    // Cleared first, so a missing logo or an exception leaves no earlier picture behind.
    QRImage1->Picture = QImage();
    try {
        if (std::optional<QImage> logo = LeLogotipo())
            QRImage1->Picture = *logo;
    } catch (const std::exception&) {
        // No logo prints an empty area; the listing goes on.
    }
}

report::Document TF_Relatorio_Default5::Gera() { return QuickRep.Generate(m_context.clock().now()); }

void TF_Relatorio_Default5::Preview()
{
    // The pages are complete before the window opens. The preview lives on the stack, which holds
    // because the modal call returns only after it closes.
    report::ReportPreview preview(Gera(), m_context.dialogs(), m_context.printDialogs());
    ui::showModal(&preview);
}

} // namespace forms
