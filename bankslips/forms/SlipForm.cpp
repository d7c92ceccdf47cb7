// The slip forms' common frame: bands and controls from the layout table, marks, barcode.
#include "bankslips/forms/SlipForm.h"

#include <QFontMetricsF>
#include <QPainter>

#include "bankslips/core/TqxCobCodBar.h"
#include "bankslips/forms/SlipLayouts_p.h"
#include "platform/core/Errors.h"

namespace bankslips {

namespace {

constexpr double unitsToMm(double units) { return units * 25.4 / 96.0; }

// The design puts the bands at left 38 and the first at top 19; the page has no bottom margin.
constexpr double designLeft = 38, designTop = 19, designWidth = 718;

// Kinds that share a prefix also share its number sequence in the constructor: an unnamed logo
// followed by an unnamed image become QRImage1 and QRImage2.
const char* kindPrefix(SlipControl::Kind kind)
{
    switch (kind) {
    case SlipControl::Kind::Label: return "QRLabel";
    case SlipControl::Kind::Memo: return "QRMemo";
    case SlipControl::Kind::Logo:
    case SlipControl::Kind::Image: return "QRImage";
    case SlipControl::Kind::HLine:
    case SlipControl::Kind::VLine:
    case SlipControl::Kind::Frame: return "QRShape";
    }
    return "QRControl";
}

} // namespace

// Draws the name in a frame at four pixels per design unit, so it stays sharp when printed. A box
// of 150 x 30 units gives 600 x 120 pixels, and the font starts at int(116 * 0.62) = 71 pixels.
QImage marcaBanco(const QString& nome, QSizeF units)
{
    constexpr int scale = 4;
    QImage image(qRound(units.width() * scale), qRound(units.height() * scale), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The 4-pixel pen is centred on this rectangle, so the inset of 2 keeps its outer half inside
    // the image.
    const QRectF box(2, 2, image.width() - 4, image.height() - 4);
    painter.setPen(QPen(Qt::black, 4));
    painter.drawRect(box);
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPixelSize(int(box.height() * 0.62));
    // Long names shrink until they fit the box.
    while (font.pixelSize() > 8 && QFontMetricsF(font).horizontalAdvance(nome) > box.width() - 16)
        font.setPixelSize(font.pixelSize() - 2);
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter, nome);
    painter.end();
    return image;
}

// Draws the marks ahead into the layout, so that forms built from it take the ready picture; the
// constructor draws a mark itself where the picture is null.
SlipLayout layouts::desenhaMarcas(SlipLayout layout)
{
    for (SlipControl& c : layout.controls)
        if (c.kind == SlipControl::Kind::Logo)
            c.picture = marcaBanco(c.caption, c.rect.size());
    return layout;
}

SlipForm::SlipForm(const SlipLayout& layout)
{
    PageOrientation = report::Orientation::Portrait;
    // 794 is the page width in units: 794 - 38 - 718 leaves 38, the same margin as on the left.
    const double right = 794 - designLeft - designWidth;
    Margins = QMarginsF(unitsToMm(designLeft), unitsToMm(designTop), unitsToMm(right), 0);
    PrintIfEmpty = true;

    // Pairs the layout's bands 0 to 3 with the members. `section` uses the same order, so both
    // tables must change together, and the bands must exist before the controls are placed.
    report::Band** bandas[4] = {&QRBandComprovanteEntrega, &QRSubDetail1, &QRFichaRegistro, &bandDetalhe};
    for (int i = 0; i < 4; ++i) {
        report::Band& band = addBand(layout.bands[i].kind, layout.bands[i].name);
        band.Height = layout.bands[i].height;
        *bandas[i] = &band;
    }

    // One count per prefix, advanced by unnamed controls alone. Adding an unnamed control in the
    // middle of the table therefore renames the later ones of its prefix, which matters to code
    // that looks them up by name.
    std::map<QString, int> counters;
    for (const SlipControl& c : layout.controls) {
        report::Band& band = section(c.band);
        QString name = c.name;
        if (name.isEmpty()) {
            const QString prefix = QString::fromLatin1(kindPrefix(c.kind));
            name = prefix + QString::number(++counters[prefix]);
        }
        report::Element* e = nullptr;
        switch (c.kind) {
        case SlipControl::Kind::Label:
            e = &band.add(report::ElementKind::Label, name);
            e->Caption = c.caption;
            break;
        case SlipControl::Kind::Memo:
            e = &band.add(report::ElementKind::Memo, name);
            // The memo keeps its designed height, so longer text does not push down what lies
            // below it.
            e->AutoStretch = false;
            if (!c.caption.isEmpty())
                e->Lines = c.caption.split(u'\n');
            break;
        case SlipControl::Kind::Logo:
            e = &band.add(report::ElementKind::Image, name);
            e->Picture = c.picture.isNull() ? marcaBanco(c.caption, c.rect.size()) : c.picture;
            // Kept apart from the element, so `logoPicture` still gives the original mark after
            // the element's picture is replaced.
            m_logos[name] = e->Picture;
            break;
        case SlipControl::Kind::Image: e = &band.add(report::ElementKind::Image, name); break;
        case SlipControl::Kind::HLine:
        case SlipControl::Kind::VLine:
        case SlipControl::Kind::Frame:
            e = &band.add(report::ElementKind::Shape, name);
            e->Shape = c.kind == SlipControl::Kind::HLine ? report::ShapeKind::HorizontalLine
                : c.kind == SlipControl::Kind::VLine      ? report::ShapeKind::VerticalLine
                                                          : report::ShapeKind::Rectangle;
            e->PenWidth = 0.75;
            break;
        }
        // Shared by all kinds: each case above has set `e`.
        e->Left = c.rect.left();
        e->Top = c.rect.top();
        e->Width = c.rect.width();
        e->Height = c.rect.height();
        e->Font = QFont(QStringLiteral("Arial"));
        e->Font.setPointSizeF(c.pointSize);
        e->Font.setBold(c.bold);
        e->Alignment = c.alignment;
    }
}

SlipForm::~SlipForm() = default;

// A name absent from the form throws, so callers can use the reference without a null check.
report::Element& SlipForm::control(const QString& name) const
{
    report::Element* e = findElement(name);
    if (!e)
        throw core::Error(QStringLiteral("O boleto não tem o controle %1").arg(name).toStdString());
    return *e;
}

// `index` must be 0 to 3, in the order of the constructor's table.
report::Band& SlipForm::section(int index) const
{
    report::Band* const bands[4] = {QRBandComprovanteEntrega, QRSubDetail1, QRFichaRegistro, bandDetalhe};
    return *bands[index];
}

// An unknown name gives a null image here, where `control` would throw.
QImage SlipForm::logoPicture(const QString& name) const
{
    auto it = m_logos.find(name);
    return it == m_logos.end() ? QImage() : it->second;
}

void SlipForm::setCodigoBarras(const TqxCobCodBar& codigo)
{
    m_barras = codigo.Imagem();
    const QString padrao = codigo.GetPadraoBarras();
    // "Erro" in place of a pattern becomes an empty one, so that the word never reaches the
    // element as bars.
    m_padraoBarras = padrao == u"Erro" ? QString() : padrao;
    bool print = true;
    // Runs the handler at once, so the element holds the barcode even before the band is printed.
    bandDetalheBeforePrint(*bandDetalhe, print);
}

// Copies the stored image and pattern into the barcode element, and does nothing on a band without
// it. Running again gives the same result, so it may be called both directly and before each
// print.
void SlipForm::bandDetalheBeforePrint(report::Band& Sender, bool& PrintBand)
{
    (void)PrintBand;
    if (report::Element* img = Sender.element(QStringLiteral("imgCodigoBarras3"))) {
        img->Picture = m_barras;
        img->Bars = m_padraoBarras;
    }
}

void SlipForm::connectBandDetalheBeforePrint()
{
    // Replaces the band's earlier handler and captures `this`, so the form must outlive the band's
    // use of it and stay at its address. Code that wants to alter the barcode element must wrap
    // this handler and act after it, or the stored values come back at print time.
    bandDetalhe->OnBeforePrint = [this](report::Band& band, bool& print) { bandDetalheBeforePrint(band, print); };
}

} // namespace bankslips
