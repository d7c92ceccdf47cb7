// Bands, elements and the layout of a report into pages.
#include "platform/report/Report.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include <QFontMetricsF>
#include <QPageSize>

#include "platform/core/Format.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"

namespace report {

// Turns a report, made of bands holding elements, into pages of drawing items. Generate builds a
// Layout, which walks the dataset's records, renders bands into items relative to their own corner
// and then puts them at the current height of the page. Layout shares the record and page number
// with the report through m_record and m_page, which value() and the system texts read, so both
// must be set before a band is rendered. Callbacks run while a band is rendered and may change it,
// which is why nothing is measured earlier except the footers' height.
Element::Element(Band& band, ElementKind kind, QString name)
    : Font(QStringLiteral("Arial"), 8), m_band(&band), m_kind(kind), m_name(std::move(name))
{
}

void Element::BringToFront() { m_band->BringToFront(this); }
void Element::SendToBack() { m_band->SendToBack(this); }

Band::Band(Report& report, BandKind kind, QString name) : m_report(&report), m_kind(kind), m_name(std::move(name)) {}

Element& Band::add(ElementKind kind, const QString& name)
{
    // Elements are held by pointer, so the returned reference stays valid as the list grows, until
    // remove() destroys the element.
    m_elements.push_back(std::make_unique<Element>(*this, kind, name));
    return *m_elements.back();
}

Element& Band::addLabel(const QString& name, const QString& caption, double left, double top, double width)
{
    Element& e = add(ElementKind::Label, name);
    e.Caption = caption;
    e.Left = left;
    e.Top = top;
    e.Width = width;
    return e;
}

void Band::remove(Element* element)
{
    // Destroys the element; a pointer that is not in this band changes nothing.
    std::erase_if(m_elements, [element](const auto& e) { return e.get() == element; });
}

Element* Band::element(const QString& name) const
{
    // Names are compared with case, and the first of several equal names wins.
    for (const auto& e : m_elements)
        if (e->Name() == name)
            return e.get();
    return nullptr;
}

void Band::BringToFront(Element* element)
{
    auto it =
        std::find_if(m_elements.begin(), m_elements.end(), [element](const auto& e) { return e.get() == element; });
    // List order is drawing order, so the last element lies on top. The others keep their order: A
    // B C with A brought to front becomes B C A.
    if (it != m_elements.end())
        std::rotate(it, it + 1, m_elements.end());
}

void Band::SendToBack(Element* element)
{
    auto it =
        std::find_if(m_elements.begin(), m_elements.end(), [element](const auto& e) { return e.get() == element; });
    // The mirror of BringToFront: A B C with C sent to back becomes C A B.
    if (it != m_elements.end())
        std::rotate(m_elements.begin(), it, it + 1);
}

double Band::rightmostEdge() const
{
    // Starting from 0, a band without elements gives 0.
    double right = 0;
    for (const auto& e : m_elements)
        right = std::max(right, e->Right());
    return right;
}

double Band::Width() const { return m_report->printableWidth(); }

Report::Report() = default;
Report::~Report() = default;

namespace {
QSizeF a4Units(Orientation o)
{
    const QSizeF mm = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    const QSizeF units(mmToUnits(mm.width()), mmToUnits(mm.height()));
    return o == Orientation::Portrait ? units : units.transposed();
}
} // namespace

double Report::printableWidth() const
{
    return a4Units(PageOrientation).width() - mmToUnits(Margins.left() + Margins.right());
}

double Report::printableHeight() const
{
    return a4Units(PageOrientation).height() - mmToUnits(Margins.top() + Margins.bottom());
}

Band& Report::addBand(BandKind kind, const QString& name)
{
    // The order of adding matters: Layout prints bands of the same kind in this order, and group
    // headers run from the outermost to the innermost.
    m_bands.push_back(std::make_unique<Band>(*this, kind, name));
    return *m_bands.back();
}

Band* Report::band(const QString& name) const
{
    for (const auto& b : m_bands)
        if (b->Name() == name)
            return b.get();
    return nullptr;
}

Element* Report::findElement(const QString& name) const
{
    for (const auto& b : m_bands)
        if (Element* e = b->element(name))
            return e;
    return nullptr;
}

core::Variant Report::value(const QString& field) const
{
    // m_record is -1 outside the record loop, so a field then reads as a null value.
    if (!DataSet || !DataSet->Active() || m_record < 0)
        return {};
    db::Field* f = DataSet->FindField(field);
    return f ? DataSet->recordValue(m_record, f->Index()) : core::Variant();
}

QString Report::textOf(const Element& element, int record) const
{
    // The sources are tried in a fixed order: the callback, a memo's own lines, the caption when
    // no field is named, and last the field's value.
    if (element.TextOf)
        return element.TextOf(record);
    if (element.Kind() == ElementKind::Memo && !element.Lines.isEmpty())
        return element.Lines.join(QLatin1Char('\n'));
    if (element.DataField.isEmpty())
        return element.Caption;
    if (!DataSet || !DataSet->Active() || record < 0)
        return {};
    db::Field* f = DataSet->FindField(element.DataField);
    if (!f)
        return {};
    const core::Variant& v = DataSet->recordValue(record, f->Index());
    if (v.isNull())
        return {};
    const core::FormatSettings& fs = DataSet->formatSettings();
    // The element's format goes before the field's display format.
    const QString& format = element.Format.isEmpty() ? f->DisplayFormat() : element.Format;
    try {
        // Either the field's type or the value's own type is enough to treat it as a date, and
        // this is tested before the numeric formats.
        if (db::isDateTimeType(f->DataType()) || v.type() == core::VariantType::DateTime) {
            const core::TDateTime at = v.toDateTime(fs);
            if (!format.isEmpty())
                return core::FormatDateTime(format, at, fs);
            return f->DataType() == db::FieldType::Date ? core::DateToStr(at, fs) : core::DateTimeToStr(at, fs);
        }
        if (!format.isEmpty() && (db::isNumericType(f->DataType()) || v.isNumeric()))
            return core::FormatFloat(format, v.toDouble(fs), fs);
    } catch (const std::exception&) {
        // A value that does not convert prints as it is.
    }
    return v.toString(fs);
}

// ============================================================================ Layout

/// One generation: places bands on pages, splitting a band taller than a page between pages.
class Layout {
public:
    // Fixes the page's edges and resolution for the whole generation, so changes to margins or
    // orientation made by a band's callback no longer move them.
    Layout(Report& report, core::TDateTime printedAt)
        : m_report(report), m_printedAt(printedAt), m_reference(1, 1, QImage::Format_Mono)
    {
        // Measured at the PDF's resolution so that wrapping and cutting match what prints.
        m_reference.setDotsPerMeterX(qRound(1200 / 0.0254));
        m_reference.setDotsPerMeterY(qRound(1200 / 0.0254));
        m_doc.orientation = report.PageOrientation;
        m_doc.title = report.Title;
        m_left = mmToUnits(report.Margins.left());
        m_top = mmToUnits(report.Margins.top());
        m_bottom = m_top + report.printableHeight();
        // The footers' space is reserved from their set heights before any band is rendered,
        // because placeBody needs its lower limit from the first band on.
        for (const auto& b : report.bands())
            if (b->Enabled && b->Kind() == BandKind::PageFooter)
                m_footerHeight += b->Height;
    }

    Document run()
    {
        Report& r = m_report;
        // A closed dataset counts as none.
        db::Dataset* ds = r.DataSet && r.DataSet->Active() ? r.DataSet : nullptr;
        const int records = ds ? ds->RecordCount() : 0;
        // Gives a document without pages, before any band callback has run.
        if (records == 0 && !r.PrintIfEmpty)
            return std::move(m_doc);
        std::vector<Band*> groupHeaders, details, subDetails;
        for (const auto& b : r.bands()) {
            if (!b->Enabled)
                continue;
            if (b->Kind() == BandKind::GroupHeader)
                groupHeaders.push_back(b.get());
            else if (b->Kind() == BandKind::Detail)
                details.push_back(b.get());
            else if (b->Kind() == BandKind::SubDetail)
                subDetails.push_back(b.get());
        }
        // Holds the value each open group started with, at the same index as its header.
        std::vector<core::Variant> groupValues(groupHeaders.size());
        startPage();
        for (const auto& b : r.bands())
            if (b->Enabled && b->Kind() == BandKind::Title)
                placeBody(*b);
        // Without a dataset the record loop does not run, so the SubDetail bands print once here;
        // Detail bands do not print.
        if (!ds)
            for (Band* s : subDetails)
                placeBody(*s);
        for (int i = 0; i < records; ++i) {
            r.m_record = i;
            // The outermost group whose value changed restarts it and every inner group.
            size_t changed = groupHeaders.size();
            // With headers for city and street, a new city gives 0 and restarts both groups, while
            // a new street alone gives 1. If nothing changed, the index stays at the number of
            // headers.
            for (size_t g = 0; g < groupHeaders.size(); ++g) {
                const core::Variant v = r.value(groupHeaders[g]->GroupField);
                if (i == 0 || v != groupValues[g]) {
                    changed = g;
                    break;
                }
            }
            if (changed < groupHeaders.size()) {
                if (i > 0) {
                    // Footers belong to the group that just ended, so they are rendered with its
                    // last record current; otherwise they would show the next group's values.
                    r.m_record = i - 1;
                    closeGroups(groupHeaders, changed);
                    r.m_record = i;
                }
                for (size_t g = changed; g < groupHeaders.size(); ++g) {
                    // Inner groups take their new value even if it equals the old one, since the
                    // outer change restarted them.
                    groupValues[g] = r.value(groupHeaders[g]->GroupField);
                    placeBody(*groupHeaders[g]);
                }
            }
            for (Band* d : details)
                placeBody(*d);
            for (Band* s : subDetails)
                placeBody(*s);
        }
        // The last groups have no following record to close them. m_record still points at the
        // last record, for these footers and for the summary.
        if (records > 0 && !groupHeaders.empty())
            closeGroups(groupHeaders, 0);
        for (const auto& b : r.bands())
            if (b->Enabled && b->Kind() == BandKind::Summary)
                placeBody(*b);
        finishPage(true);
        r.m_record = -1;
        // Moves the pages out, so a Layout serves one run only.
        return std::move(m_doc);
    }

private:
    // A band ready to be placed. The height is kept apart from the items because the band takes it
    // up even where it draws nothing.
    struct Rendered {
        std::vector<Item> items; // relative to the band's top left
        double height = 0;
        QColor color;
    };

    const QFontMetricsF& metrics(const QFont& font)
    {
        // Metrics are cached by font, as wrapping and cutting measure the same font many times.
        // They use printedFont, the font that paintPage draws with.
        const QString key = font.key();
        auto it = m_metrics.find(key);
        if (it == m_metrics.end())
            it = m_metrics.emplace(key, QFontMetricsF(printedFont(font), &m_reference)).first;
        return it->second;
    }
    // Turns reference dots into units at a factor of 0.08: a text 1000 dots wide takes 80 units.
    double unitsPerReference() const { return 96.0 / 1200.0; }
    double textWidth(const QFont& font, const QString& text)
    {
        return metrics(font).horizontalAdvance(text) * unitsPerReference();
    }
    double lineHeight(const QFont& font) { return metrics(font).lineSpacing() * unitsPerReference(); }

    // Finds the longest beginning of the text that fits, by halving the range. The result is empty
    // when not even one character fits.
    QString cutToWidth(const QFont& font, const QString& text, double width)
    {
        if (textWidth(font, text) <= width + 0.01)
            return text;
        int lo = 0, hi = text.size();
        while (lo < hi) {
            // Rounded up so that the search moves on: with lo 3 and hi 4 it tries 4, whereas
            // rounding down would try 3 for ever.
            const int mid = (lo + hi + 1) / 2;
            if (textWidth(font, text.left(mid)) <= width + 0.01)
                lo = mid;
            else
                hi = mid - 1;
        }
        return text.left(lo);
    }

    QStringList wrap(const QFont& font, const QString& text, double width)
    {
        QStringList lines;
        // Each line feed starts a new paragraph, and an empty paragraph still gives one empty
        // line, so an empty memo has one line too.
        for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
            QString line;
            for (const QString& word : paragraph.split(QLatin1Char(' '))) {
                // Words are added while they fit. Repeated spaces give empty words, which keep the
                // gap inside a line but vanish at its start.
                const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
                if (textWidth(font, candidate) <= width || candidate.isEmpty()) {
                    line = candidate;
                    continue;
                }
                if (!line.isEmpty())
                    lines << line;
                line = word;
                // A word wider than the memo breaks where it must.
                while (line.size() > 1 && textWidth(font, line) > width) {
                    QString head = cutToWidth(font, line, width);
                    // At least one character is taken, or a very narrow memo would never finish.
                    if (head.isEmpty())
                        head = line.left(1);
                    lines << head;
                    // The rest stays the current line, so the following words can join it.
                    line = line.mid(head.size());
                }
            }
            lines << line;
        }
        return lines;
    }

    /// Vector bars of a narrow/wide pattern, evenly scaled to the rectangle's width.
    static void addBars(Rendered& out, const QString& pattern, const QRectF& rect)
    {
        // A '1' counts three modules and any other character one, with bars and gaps taking turns
        // from a bar on. "0110" has 8 modules; over 80 units that is a bar of 10, a gap of 30, a
        // bar of 30 and a gap of 10.
        double modules = 0;
        for (QChar c : pattern)
            modules += c == u'1' ? 3 : 1;
        // An empty pattern must stop here, before the division by its width.
        if (modules <= 0)
            return;
        const double unit = rect.width() / modules;
        double x = rect.left();
        bool bar = true;
        for (QChar c : pattern) {
            const double w = (c == u'1' ? 3 : 1) * unit;
            if (bar)
                out.items.push_back(
                    {Item::Kind::Fill, QRectF(x, rect.top(), w, rect.height()), {}, {}, 0, Qt::black, {}});
            x += w;
            bar = !bar;
        }
    }

    // Runs the callbacks, then turns the band into items. The callbacks come first because they
    // may change the height, colour and elements read below. No value means the band was refused
    // and takes no space, unlike a band with no items, which keeps its height.
    std::optional<Rendered> render(Band& band)
    {
        if (band.BeforePrint)
            band.BeforePrint(band);
        if (band.OnBeforePrint) {
            bool print = true;
            band.OnBeforePrint(band, print);
            if (!print)
                return std::nullopt;
        }
        Rendered out;
        out.height = band.Height;
        out.color = band.Color;
        const int record = m_report.m_record;
        for (const auto& ep : band.elements()) {
            const Element& e = *ep;
            if (!e.Enabled || !e.Visible)
                continue;
            QRectF rect(e.Left, e.Top, e.Width, e.Height);
            // The background goes in before the element's content so that it lies beneath it.
            if (!e.Transparent && e.Kind() != ElementKind::Line && e.Kind() != ElementKind::Shape)
                out.items.push_back({Item::Kind::Fill, rect, {}, {}, 0, e.Color, {}});
            switch (e.Kind()) {
            case ElementKind::Line:
                out.items.push_back({Item::Kind::Line, QRectF(e.Left, e.Top, e.Width, 0), {}, {}, 0, Qt::black, {}});
                break;
            case ElementKind::Shape: {
                Item item{Item::Kind::Line, rect, {}, {}, 0, Qt::black, {}, e.PenWidth};
                if (e.Shape == ShapeKind::HorizontalLine)
                    item.rect.setHeight(0);
                else if (e.Shape == ShapeKind::VerticalLine)
                    item.rect.setWidth(0);
                else
                    item.kind = Item::Kind::Frame;
                out.items.push_back(std::move(item));
                break;
            }
            case ElementKind::Image:
                // Bars win over a picture when both are set.
                if (!e.Bars.isEmpty())
                    addBars(out, e.Bars, rect);
                else if (!e.Picture.isNull()) {
                    QImage picture = e.Picture;
                    if (!e.Stretch) {
                        // Unstretched, one pixel takes one unit and the picture is cropped from
                        // its top left: 300 x 50 in an element of 200 x 100 prints 200 x 50.
                        rect.setSize(rect.size().boundedTo(QSizeF(picture.size())));
                        picture = picture.copy(0, 0, int(std::ceil(rect.width())), int(std::ceil(rect.height())));
                    }
                    // Keyed by the image data, so a stretched picture repeated on many bands is
                    // stored once and shared by its items.
                    auto& shared = m_images[picture.cacheKey()];
                    if (!shared)
                        shared = std::make_shared<const QImage>(picture);
                    out.items.push_back({Item::Kind::Image, rect, {}, {}, 0, Qt::black, shared});
                }
                break;
            case ElementKind::Memo: {
                const QString text = m_report.textOf(e, record);
                QStringList lines = wrap(e.Font, text, e.Width);
                const double lh = lineHeight(e.Font);
                // A fixed memo drops the lines that do not fit: at height 30 and lines of 12,
                // three lines would need 36, so two remain.
                if (!e.AutoStretch)
                    while (!lines.isEmpty() && lines.size() * lh > e.Height + 0.01)
                        lines.removeLast();
                // One item per line lets placeBody split a long memo between lines.
                for (int i = 0; i < lines.size(); ++i)
                    out.items.push_back({Item::Kind::Text,
                                         QRectF(e.Left, e.Top + i * lh, e.Width, lh),
                                         lines[i],
                                         e.Font,
                                         int(e.Alignment | Qt::AlignTop),
                                         Qt::black,
                                         {}});
                // The band only ever grows: a memo at top 4 with five lines of 12 needs 66, and a
                // taller band keeps its height.
                if (e.AutoStretch)
                    out.height = std::max(out.height, e.Top + lines.size() * lh + 2);
                break;
            }
            case ElementKind::Label:
            case ElementKind::DataText:
            case ElementKind::SystemText: {
                QString text;
                if (e.Kind() == ElementKind::SystemText)
                    text = e.Data == SystemData::PageNumber
                        ? QString::number(m_report.m_page)
                        : core::FormatDateTime(e.Format.isEmpty() ? QStringLiteral("dd/mm/yyyy") : e.Format,
                                               m_printedAt);
                else
                    text = e.Kind() == ElementKind::Label ? e.Caption : m_report.textOf(e, record);
                // An empty text adds no item, though a background added above remains.
                if (text.isEmpty())
                    break;
                // Widens or narrows the box from its left edge to the text; a fixed width cuts the
                // text instead.
                if (e.AutoSize)
                    rect.setWidth(textWidth(e.Font, text));
                else
                    text = cutToWidth(e.Font, text, e.Width);
                out.items.push_back(
                    {Item::Kind::Text, rect, text, e.Font, int(e.Alignment | Qt::AlignTop), Qt::black, {}});
                break;
            }
            }
        }
        return out;
    }

    void put(const Rendered& band, double height)
    {
        Page& page = m_doc.pages.back();
        // An invalid colour means no background.
        if (band.color.isValid())
            page.items.push_back(
                {Item::Kind::Fill, QRectF(m_left, m_y, m_report.printableWidth(), height), {}, {}, 0, band.color, {}});
        // Items are copied because they move from band to page coordinates while the band stays
        // untouched.
        for (Item item : band.items) {
            item.rect.translate(m_left, m_y);
            page.items.push_back(std::move(item));
        }
        m_y += height;
    }

    /// Group footers of the groups from `level` inward, innermost first.
    void closeGroups(const std::vector<Band*>& headers, size_t level)
    {
        // Counts down to `level` without passing below 0, where an unsigned index would wrap:
        // three headers from level 1 give 2, then 1. A footer belongs to a header through an equal
        // GroupField.
        for (size_t g = headers.size(); g-- > level;)
            for (const auto& b : m_report.bands())
                if (b->Enabled && b->Kind() == BandKind::GroupFooter
                    && b->GroupField.compare(headers[g]->GroupField, Qt::CaseInsensitive) == 0)
                    placeBody(*b);
    }

    void startPage()
    {
        m_doc.pages.emplace_back();
        // Set before the headers are rendered, so a page number in them is that of the new page.
        m_report.m_page = m_doc.pageCount();
        m_y = m_top;
        // Headers do not count as body: while this is false the page is as empty as it can get,
        // and placeBody splits a band instead of asking for yet another page.
        m_bodyOnPage = false;
        for (const auto& b : m_report.bands()) {
            if (!b->Enabled)
                continue;
            if (b->Kind() == BandKind::PageHeader && (m_report.m_page > 1 || m_report.FirstPageHeader))
                placeFixed(*b);
        }
        // Column headers follow in a second pass, so they lie below the page headers whatever the
        // order of the bands.
        for (const auto& b : m_report.bands())
            if (b->Enabled && b->Kind() == BandKind::ColumnHeader)
                placeFixed(*b);
    }

    void finishPage(bool last)
    {
        if (last && !m_report.LastPageFooter)
            return;
        // Footers start at the top of the reserved strip, however far up the body ended.
        m_y = m_bottom - m_footerHeight;
        for (const auto& b : m_report.bands())
            if (b->Enabled && b->Kind() == BandKind::PageFooter)
                placeFixed(*b);
    }

    void newPage()
    {
        // The footers come first, while m_page and the last entry of the pages still mean the old
        // page.
        finishPage(false);
        startPage();
    }

    /// Headers and footers: never split.
    void placeFixed(Band& band)
    {
        // Bypasses placeBody, which could start a new page and so come back here without end.
        std::optional<Rendered> r = render(band);
        if (r)
            put(*r, r->height);
    }

    // Prints a band where it fits, otherwise moves it whole to a new page, and splits it only if a
    // fresh page is too short as well. It is rendered once, so its callbacks do not run again
    // after a page break.
    void placeBody(Band& band)
    {
        std::optional<Rendered> printed = render(band);
        if (!printed)
            return;
        Rendered r = std::move(*printed);
        const double limit = m_bottom - m_footerHeight;
        for (;;) {
            const double room = limit - m_y;
            // The small allowance keeps rounding errors from pushing a band that fits exactly to
            // the next page.
            if (r.height <= room + 0.01) {
                put(r, r.height);
                m_bodyOnPage = true;
                return;
            }
            if (m_bodyOnPage) {
                // Clears m_bodyOnPage, so the next round places or splits the band and does not
                // break again at once.
                newPage();
                continue;
            }
            if (room <= 0.01) {
                // Headers fill the page: the band prints over the footer rather than loop.
                put(r, r.height);
                m_bodyOnPage = true;
                return;
            }
            // Taller than what a fresh page holds: what fits stays, the rest goes on.
            double cut = room;
            // The cut moves up to the top of the highest item that crosses the limit: with room
            // for 100, a line from 96 to 108 puts the cut at 96, and the line goes on whole.
            for (const Item& item : r.items)
                if (item.rect.bottom() > room + 0.01)
                    cut = std::min(cut, item.rect.top());
            if (cut <= 0.01)
                cut = room; // one item taller than the page: it overflows rather than loop
            Rendered head{{}, cut, r.color}, tail{{}, r.height - cut, r.color};
            for (Item& item : r.items) {
                // Items that start above the cut stay; the others are measured anew from the
                // tail's top, so with a cut at 96 an item at 108 moves to 12.
                if (item.rect.top() < cut - 0.01)
                    head.items.push_back(std::move(item));
                else {
                    item.rect.translate(0, -cut);
                    tail.items.push_back(std::move(item));
                }
            }
            put(head, cut);
            // Now the page has body, so a tail that does not fit in what is left starts a new page
            // in the next round.
            m_bodyOnPage = true;
            r = std::move(tail);
            // A rest with nothing to draw is dropped and its height is not carried over.
            if (r.items.empty())
                return;
        }
    }

    Report& m_report;
    core::TDateTime m_printedAt;
    QImage m_reference;
    std::map<QString, QFontMetricsF> m_metrics;
    // Holding the images here also keeps their data alive during the run, so a key cannot pass to
    // another picture.
    std::map<qint64, std::shared_ptr<const QImage>> m_images;
    Document m_doc;
    // All in units from the page's corner. m_bottom includes the footers' strip, and m_y is where
    // the next band goes.
    double m_left = 0, m_top = 0, m_bottom = 0, m_footerHeight = 0, m_y = 0;
    bool m_bodyOnPage = false;
};

Document Report::Generate(core::TDateTime printedAt)
{
    ++m_generations;
    m_record = -1;
    m_page = 0;
    // Runs before the Layout is built, because its constructor reads the title, orientation,
    // margins and footer heights that this callback may still set.
    if (BeforePrint)
        BeforePrint(*this);
    Layout layout(*this, printedAt);
    Document doc = layout.run();
    m_page = 0;
    return doc;
}

} // namespace report
