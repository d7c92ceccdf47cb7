#pragma once
// A banded report on a dataset: an A4 page with margins in millimetres, bands (title, page
// header, column header, group header and footer on a field, detail, sub-detail, summary, page
// footer) holding elements placed in units of 96-dpi pixels, and the generation that lays the
// pages out once.
#include <functional>
#include <memory>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QString>
#include <QStringList>
#include <Qt>

#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/report/Document.h"

namespace db {
class Dataset;
}

namespace report {

class Band;
class Report;

/// Millimetres to units (96-dpi pixels).
constexpr double mmToUnits(double mm) { return mm * 96.0 / 25.4; }

enum class ElementKind {
    Label, ///< fixed text (Caption)
    DataText, ///< the value of DataField in the record being printed
    Memo, ///< Lines (or the text of DataField, or Caption) wrapped to the width; stretches its band
    Image, ///< Picture, or the bars of Bars
    Line, ///< a horizontal line across the element's width
    SystemText, ///< page number or print date and time (Format)
    Shape, ///< a line or a box frame (Shape)
};

/// What a shape element draws, with PenWidth.
enum class ShapeKind {
    HorizontalLine, ///< along the element's top
    VerticalLine, ///< along the element's left edge
    Rectangle, ///< the element's frame
};

/// What a system text prints.
enum class SystemData { PageNumber, DateTime };

/// One element of a band. Geometry in units relative to the band's top left.
class Element {
public:
    Element(Band& band, ElementKind kind, QString name);

    Band& band() const { return *m_band; }
    ElementKind Kind() const { return m_kind; }
    const QString& Name() const { return m_name; }
    double Right() const { return Left + Width; }

    double Left = 0, Top = 0, Width = 100, Height = 15;
    /// A disabled element prints nothing.
    bool Enabled = true;
    /// A hidden element prints nothing (it keeps its text and picture).
    bool Visible = true;
    /// Free for the report's code (the logo's "loaded once" marker).
    int Tag = 0;
    QString Caption;
    QString DataField;
    /// Display format of numbers and dates (FormatFloat / FormatDateTime); for a date-time
    /// system text, e.g. "dd/mm/yyyy h:nn".
    QString Format;
    QFont Font;
    Qt::Alignment Alignment = Qt::AlignLeft;
    /// On: the width follows the text. Off: the text is cut to the width.
    bool AutoSize = false;
    /// Off: the element's rectangle is filled with Color.
    bool Transparent = true;
    QColor Color = Qt::white;
    QImage Picture;
    /// Images: on, the picture fills the element; off, it keeps its size (one pixel a unit) from
    /// the top left corner, cut to the element.
    bool Stretch = true;
    /// Images: when set, drawn in place of the picture as vector bars across the element's
    /// width: "0" narrow and "1" wide elements (three narrow), bars and spaces in turn from a bar.
    QString Bars;
    /// Memos: the lines printed (one paragraph each); empty, the text of DataField or Caption.
    QStringList Lines;
    /// Memos: on, the band grows to the memo's lines; off, the lines that do not fit the
    /// element's height are left out.
    bool AutoStretch = true;
    ShapeKind Shape = ShapeKind::HorizontalLine;
    /// Lines and frames, in units.
    double PenWidth = 1.0;
    SystemData Data = SystemData::PageNumber;
    /// When set, the text of a data text or memo for the 0-based record (replaces DataField).
    std::function<QString(int record)> TextOf;

    /// Draws this element above (below) the others of its band: elements draw in their order.
    void BringToFront();
    void SendToBack();

private:
    Band* m_band;
    ElementKind m_kind;
    QString m_name;
};

/// Title: once, first on the first page. SubDetail: after the details of each record, once when
/// the report has no dataset. Summary: once, after the last record.
enum class BandKind {
    PageHeader,
    ColumnHeader,
    GroupHeader,
    Detail,
    GroupFooter,
    PageFooter,
    Title,
    SubDetail,
    Summary
};

class Band {
public:
    Band(Report& report, BandKind kind, QString name);

    Report& report() const { return *m_report; }
    BandKind Kind() const { return m_kind; }
    const QString& Name() const { return m_name; }

    /// Adds an element (owned by the band) and returns it.
    Element& add(ElementKind kind, const QString& name);
    Element& addLabel(const QString& name, const QString& caption, double left, double top, double width);
    /// Removes and frees an element of this band.
    void remove(Element* element);
    const std::vector<std::unique_ptr<Element>>& elements() const { return m_elements; }
    Element* element(const QString& name) const;
    /// Moves an element of this band to the end (drawn last) or the start (drawn first).
    void BringToFront(Element* element);
    void SendToBack(Element* element);
    /// The furthest right edge among the elements (0 when none).
    double rightmostEdge() const;
    /// The printable width of the page in units (follows the orientation).
    double Width() const;

    double Height = 20;
    bool Enabled = true;
    /// Invalid: no background.
    QColor Color;
    /// Group bands: a new group starts when this field's value changes.
    QString GroupField;
    /// Run before each printing of the band (the record being printed is current for it).
    std::function<void(Band&)> BeforePrint;
    /// Run after BeforePrint with `PrintBand` true; the band prints only when it stays true.
    std::function<void(Band& Sender, bool& PrintBand)> OnBeforePrint;

private:
    Report* m_report;
    BandKind m_kind;
    QString m_name;
    std::vector<std::unique_ptr<Element>> m_elements;
};

class Report {
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // --- page
    Orientation PageOrientation = Orientation::Portrait;
    /// Millimetres.
    QMarginsF Margins{10, 10, 10, 10};
    /// Printable size in units for the current orientation.
    double printableWidth() const;
    double printableHeight() const;

    QString Title;
    /// The records printed (borrowed; null prints no records).
    db::Dataset* DataSet = nullptr;
    /// With no record: still one page with headers and footers.
    bool PrintIfEmpty = true;
    /// The page header on the first page too.
    bool FirstPageHeader = true;
    /// The page footer on the last page too.
    bool LastPageFooter = true;
    /// Run once at the start of each generation.
    std::function<void(Report&)> BeforePrint;

    Band& addBand(BandKind kind, const QString& name);
    const std::vector<std::unique_ptr<Band>>& bands() const { return m_bands; }
    Band* band(const QString& name) const;
    /// The element of this name in any band; nullptr when none.
    Element* findElement(const QString& name) const;

    /// Lays the pages out: runs BeforePrint, walks the records (without moving the dataset's
    /// cursor) and the bands' events. `printedAt` is what date-time system texts print.
    Document Generate(core::TDateTime printedAt);
    /// How many times Generate ran.
    int generationCount() const { return m_generations; }

    // --- during a generation
    /// The 0-based record being printed (-1 outside the records).
    int currentRecord() const { return m_record; }
    /// The value of `field` in the record being printed (Null when none).
    core::Variant value(const QString& field) const;
    /// The text a data text or memo prints for `record`.
    QString textOf(const Element& element, int record) const;
    /// 1-based number of the page being laid out.
    int pageNumber() const { return m_page; }

private:
    friend class Layout;
    std::vector<std::unique_ptr<Band>> m_bands;
    int m_generations = 0;
    int m_record = -1;
    int m_page = 0;
};

} // namespace report
