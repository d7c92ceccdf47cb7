#pragma once
// A barcode's picture read back by a real decoder (zbarimg): what a reader of the slip gets, not
// what our code believes it drew.
#include <algorithm>

#include <QImage>
#include <QString>

#include "tests/support/PdfTools.h"

namespace testing_support {

/// The digits zbar reads in `bars` (an interleaved 2 of 5 picture), drawn three times as large with
/// a quiet zone of ten narrow modules all round and saved to `png`; "(not saved)" when it cannot be.
inline QString readByZbar(const QImage& bars, const QString& png)
{
    const QImage gray = bars.convertToFormat(QImage::Format_Grayscale8);
    constexpr int scale = 3, quiet = 10 * scale;
    QImage page(gray.width() * scale + 2 * quiet, gray.height() * scale + 2 * quiet, QImage::Format_Grayscale8);
    page.fill(255);
    const QImage big =
        gray.scaled(gray.width() * scale, gray.height() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    for (int y = 0; y < big.height(); ++y)
        std::copy_n(big.constScanLine(y), big.width(), page.scanLine(y + quiet) + quiet);
    if (!page.save(png, "PNG"))
        return QStringLiteral("(not saved)");
    return runTool(QStringLiteral("zbarimg"), {"--quiet", "--raw", "-Sdisable", "-Si25.enable", png}).trimmed();
}

} // namespace testing_support
