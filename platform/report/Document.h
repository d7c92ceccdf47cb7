#pragma once
// Laid-out pages of a report: a list of drawing items per page in units (96-dpi pixels from the
// page's top left corner), and the one painter code that draws them on any device.
#include <functional>
#include <memory>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

class QIODevice;
class QPainter;
class QPrinter;

namespace report {

enum class Orientation { Portrait, Landscape };

/// One drawing step of a page.
struct Item {
    enum class Kind { Text, Line, Fill, Image, Frame };
    Kind kind = Kind::Text;
    /// Units, page coordinates; a line runs from the top left to the bottom right corner (a
    /// rectangle of height 0 or width 0), a frame around the rectangle.
    QRectF rect;
    QString text;
    QFont font; ///< point size as printed
    int flags = 0; ///< Qt::Alignment of a text
    QColor color = Qt::black;
    std::shared_ptr<const QImage> image; ///< shared by every page that shows it
    double pen = 1.0; ///< width of a line or frame, units
};

struct Page {
    std::vector<Item> items;
};

/// The pages of one generation, A4 in the given orientation.
struct Document {
    Orientation orientation = Orientation::Portrait;
    QString title;
    std::vector<Page> pages;

    int pageCount() const { return static_cast<int>(pages.size()); }
    /// Page size in units.
    QSizeF pageSize() const;
};

/// The font a text item is drawn and measured with: unshaped, so that a font's ligatures never
/// replace letters ("fi" stays two letters for whoever reads the PDF's text).
QFont printedFont(const QFont& font);

/// Draws page `index` (0-based) with `painter`, `scale` device pixels per unit, the page's top
/// left at the painter's origin. Fonts keep their printed size on any device resolution.
void paintPage(QPainter& painter, const Document& document, int index, double scale);

/// Page `index` (0-based) drawn on white into a new image at `dpi` dots per inch (794 x 1123
/// pixels for A4 portrait at 96); a null image when there is no such page.
QImage renderPage(const Document& document, int index, double dpi);

/// Prints the pages `printer` asks for (its page range, every page when none; copies repeated
/// when the printer cannot make them itself). The printer's page layout is set to the document's.
void printDocument(const Document& document, QPrinter& printer);

/// Writes the document as PDF: text stays text. Written beside `path` and then put in its place:
/// a failed write leaves what was there. Throws core::Error when the file cannot be written.
void writePdf(const Document& document, const QString& path);

/// Runs `write` on a file beside `path` and then replaces `path` with it; when `write` throws or
/// the file cannot be written, `path` is left as it was and the error propagates (core::Error
/// "Não foi possível gravar o arquivo <path>: <reason>" for file failures).
void saveAtomically(const QString& path, const std::function<void(QIODevice&)>& write);

} // namespace report
