#pragma once
// The barcode of a slip: its 44 digits, the typeable line and the Interleaved 2 of 5 bar image.
#include <QImage>
#include <QString>

namespace bankslips {

class TqxCobCodBar {
public:
    /// The barcode digits (44 when built by `TqxTitulo::CodigoBarra`).
    QString Codigo;

    /// The typeable line of `Codigo`, "AAAAA.AAAAX BBBBB.BBBBBY CCCCC.CCCCCZ K FFFFVVVVVVVVVV";
    /// empty for an empty code. Any other code that is not 44 digits raises core::Error naming it.
    QString LinhaDigitavel() const;
    /// A new bar image, 50 pixels high, 1 pixel per narrow and 3 per wide element, bars black
    /// and spaces white; a null image (width 0) when `Codigo` holds a non-digit.
    QImage Imagem() const;
    /// The narrow ("0") and wide ("1") elements: start "0000", the digit pairs interleaved (bars
    /// from the first digit, spaces from the second; a "0" in front of an odd count), stop "100";
    /// "Erro" when `Codigo` holds a non-digit.
    QString GetPadraoBarras() const;
};

} // namespace bankslips
