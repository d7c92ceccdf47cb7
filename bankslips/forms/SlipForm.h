#pragma once
// What the four slip print forms share: an A4 one-page report with the delivery receipt, the payer
// receipt, the registration copy and the compensation slip, its controls built from a layout table
// and found by name, the bank marks, and the barcode of the compensation slip.
#include <map>
#include <vector>

#include <QImage>
#include <QRectF>
#include <QString>

#include "platform/report/Report.h"

namespace bankslips {

class TqxCobCodBar;

/// One row of a form's layout table: a control of one band, at design units from the band's top
/// left corner.
struct SlipControl {
    enum class Kind {
        Label, ///< a text; the caption is the form's, the filler may rewrite it
        Memo, ///< the instruction lines: as many as its height holds, the band never grows
        Logo, ///< a bank mark: the caption is the mark's text, drawn into the picture
        Image, ///< a picture set at run time
        HLine,
        VLine,
        Frame,
    };
    /// Section of the control: delivery receipt, payer receipt, registration copy, compensation
    /// slip (the band's index).
    int band = 0;
    Kind kind = Kind::Label;
    /// The control's name; empty for a fixed caption or a line (the form names those itself).
    QString name;
    QRectF rect;
    QString caption;
    double pointSize = 6;
    bool bold = false;
    Qt::Alignment alignment = Qt::AlignLeft;
};

/// A band of a slip form: the report's band kind, its name and its design rectangle.
struct SlipBand {
    QString name;
    report::BandKind kind;
    double top;
    double height;
};

/// A form's bands (delivery receipt, payer receipt, registration copy, compensation slip) and its
/// controls.
struct SlipLayout {
    SlipBand bands[4];
    std::vector<SlipControl> controls;
};

/// Base of the slip forms. Design size 794 x 1123 units, A4 portrait, bands 718 wide at left 38.
class SlipForm : public report::Report {
public:
    virtual ~SlipForm();

    report::Band* QRBandComprovanteEntrega = nullptr;
    report::Band* QRSubDetail1 = nullptr;
    report::Band* QRFichaRegistro = nullptr;
    report::Band* bandDetalhe = nullptr;

    /// The control of this name. Throws core::Error when the form has none.
    report::Element& control(const QString& name) const;
    /// The control of this name, nullptr when the form has none.
    report::Element* findControl(const QString& name) const { return findElement(name); }
    /// The section band of an index 0 to 3 (delivery, payer, registration, compensation).
    report::Band& section(int index) const;

    /// The form's printer: an index into the system's printer list, -1 the default printer.
    int PrinterIndex = -1;

    /// The mark the form keeps for a logo image (what the filler puts back); null when none.
    QImage logoPicture(const QString& name) const;

    /// Puts the slip's barcode into `imgCodigoBarras3`: the bar image as its picture and the
    /// narrow/wide pattern drawn as vector bars; kept for the compensation band's repaint.
    void setCodigoBarras(const TqxCobCodBar& codigo);
    /// The compensation band's before-print handler: repaints `imgCodigoBarras3` from the barcode
    /// set last; `PrintBand` stays as it is.
    void bandDetalheBeforePrint(report::Band& Sender, bool& PrintBand);

protected:
    /// Lays the form out from its table.
    explicit SlipForm(const SlipLayout& layout);
    /// Connects `bandDetalheBeforePrint` to the compensation band.
    void connectBandDetalheBeforePrint();

private:
    std::map<QString, QImage> m_logos;
    QImage m_barras;
    QString m_padraoBarras;
};

/// A bank's mark of our own: its short name, bold, in a box, at four pixels a unit.
QImage marcaBanco(const QString& nome, QSizeF units);

} // namespace bankslips
