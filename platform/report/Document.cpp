// Drawing, printing and PDF output of laid-out pages.
#include "platform/report/Document.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include "platform/core/Errors.h"

namespace report {

namespace {

// Draws laid-out pages, held in units of 1/96 inch, on a printer, a PDF or an image through one
// routine, paintPage. Callers pass a scale, the device's dots per inch divided by 96, so the
// positions in a document need no change for the device. printDocument and writePdf share
// paintPages for page breaks, while renderPage draws a single page into an image. writePdf runs
// inside saveAtomically, so the target is replaced only once the whole PDF has been written.
QPageLayout pageLayoutOf(const Document& document)
{
    return QPageLayout(QPageSize(QPageSize::A4),
                       document.orientation == Orientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape,
                       QMarginsF(0, 0, 0, 0));
}

void paintPages(QPagedPaintDevice& device, QPainter& painter, const Document& document, int first, int last, int copies)
{
    const double scale = device.logicalDpiX() / 96.0;
    bool firstPage = true;
    // Copies come out collated: pages 1 and 2 printed twice give 1, 2, 1, 2.
    for (int copy = 0; copy < copies; ++copy)
        for (int i = first; i <= last; ++i) {
            // The device has its first page open when painting begins, so a break goes before each
            // later page; one after each page would leave a blank sheet at the end.
            if (!firstPage)
                device.newPage();
            firstPage = false;
            paintPage(painter, document, i, scale);
        }
}

} // namespace

QFont printedFont(const QFont& font)
{
    QFont out = font;
    // The flag is added to the font's own strategy, so its other preferences stay. Layout measures
    // with this same font; if the two differed, wrapped lines would no longer match their width.
    out.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return out;
}

QSizeF Document::pageSize() const
{
    // 210 x 297 mm gives about 793.7 x 1122.5 units.
    const QSizeF mm = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    const QSizeF units(mm.width() * 96.0 / 25.4, mm.height() * 96.0 / 25.4);
    return orientation == Orientation::Portrait ? units : units.transposed();
}

void paintPage(QPainter& painter, const Document& document, int index, double scale)
{
    if (index < 0 || index >= document.pageCount())
        return;
    painter.save();
    painter.scale(scale, scale);
    // A font of P points must come out P points tall on the device under the scale.
    const double fontFactor = 96.0 / painter.device()->logicalDpiY();
    for (const Item& item : document.pages[index].items) {
        switch (item.kind) {
        case Item::Kind::Fill: painter.fillRect(item.rect, item.color); break;
        case Item::Kind::Line:
            painter.setPen(QPen(item.color, item.pen));
            painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
            break;
        case Item::Kind::Frame:
            painter.setPen(QPen(item.color, item.pen));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(item.rect);
            break;
        case Item::Kind::Image:
            if (item.image && !item.image->isNull())
                painter.drawImage(item.rect, *item.image);
            break;
        case Item::Kind::Text: {
            QFont font = printedFont(item.font);
            // Qt sizes points by the device's dpi and the painter's scale then enlarges them
            // again, so one of the two is taken out: at 1200 dpi 8 pt becomes 0.64 pt, which is
            // 10.67 units, times 12.5 gives 133.3 dots, or 8/72 inch.
            font.setPointSizeF(item.font.pointSizeF() * fontFactor);
            painter.setFont(font);
            painter.setPen(item.color);
            // The rectangle only positions the text: nothing is clipped or wrapped here, as Layout
            // has already cut or split it.
            painter.drawText(item.rect, item.flags | Qt::TextDontClip | Qt::TextSingleLine, item.text);
            break;
        }
        }
    }
    painter.restore();
}

QImage renderPage(const Document& document, int index, double dpi)
{
    if (index < 0 || index >= document.pageCount())
        return {};
    const QSizeF size = document.pageSize() * (dpi / 96.0);
    QImage image(qRound(size.width()), qRound(size.height()), QImage::Format_RGB32);
    // Must be set before painting, because paintPage reads the image's resolution for its font
    // factor; 96 dpi gives 3780 dots per metre.
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, document, index, dpi / 96.0);
    painter.end();
    return image;
}

void printDocument(const Document& document, QPrinter& printer)
{
    if (document.pageCount() == 0)
        return;
    // Puts the origin at the paper's corner, from which the items are measured, not at the
    // printable area's.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutOf(document));
    int first = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    int last = printer.toPage() > 0 ? printer.toPage() - 1 : document.pageCount() - 1;
    // The 1-based range is now 0-based and is forced into the document: pages 5 to 9 of a
    // three-page document print page 3.
    first = std::clamp(first, 0, document.pageCount() - 1);
    last = std::clamp(last, first, document.pageCount() - 1);
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    QPainter painter;
    if (!painter.begin(&printer))
        throw core::Error("Não foi possível iniciar a impressão.");
    paintPages(printer, painter, document, first, last, copies);
    painter.end();
}

void saveAtomically(const QString& path, const std::function<void(QIODevice&)>& write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw core::Error(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString()).toStdString());
    try {
        write(file);
    } catch (...) {
        // Drops the temporary file, so a half-written one cannot take the place of `path`.
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        throw core::Error(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString()).toStdString());
}

void writePdf(const Document& document, const QString& path)
{
    saveAtomically(path, [&](QIODevice& device) {
        QPdfWriter writer(&device);
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("Kavro"));
        writer.setPageLayout(pageLayoutOf(document));
        // The resolution Layout measures text at, so widths computed there hold here.
        writer.setResolution(1200);
        QPainter painter;
        if (!painter.begin(&writer))
            throw core::Error("Não foi possível gerar o PDF.");
        if (document.pageCount() == 0)
            painter.end(); // an empty document still makes one blank page: PDF needs one
        else {
            paintPages(writer, painter, document, 0, document.pageCount() - 1, 1);
            painter.end();
        }
    });
}

} // namespace report
