// Typeable line and Interleaved 2 of 5 bars of a slip's barcode.
#include "bankslips/core/TqxCobCodBar.h"

#include <algorithm>
#include <cstring>

#include "bankslips/core/CheckDigits.h"
#include "platform/core/Errors.h"

namespace bankslips {

namespace {

// Narrow (0) and wide (1) elements of each digit.
constexpr const char* digitPatterns[10] = {"00110", "10001", "01001", "11000", "00101",
                                           "10100", "01100", "00011", "10010", "01010"};

// The line of a code of 44 characters, written in place.
QString linhaDe44(const QString& code)
{
    const char16_t* b = reinterpret_cast<const char16_t*>(code.constData());
    char16_t first[9];
    std::copy_n(b, 4, first);
    std::copy_n(b + 19, 5, first + 4);
    const int dv1 = digits::modulo10(QStringView(first, 9));
    const int dv2 = digits::modulo10(QStringView(b + 24, 10));
    const int dv3 = digits::modulo10(QStringView(b + 34, 10));

    QString line(54, Qt::Uninitialized);
    char16_t* l = reinterpret_cast<char16_t*>(line.data());
    const auto dotted = [](char16_t* at, const char16_t* digits, int count, int dv) {
        std::copy_n(digits, 5, at);
        at[5] = u'.';
        std::copy_n(digits + 5, count - 5, at + 6);
        at[count + 1] = static_cast<char16_t>(u'0' + dv);
        at[count + 2] = u' ';
    };
    dotted(l, first, 9, dv1);
    dotted(l + 12, b + 24, 10, dv2);
    dotted(l + 25, b + 34, 10, dv3);
    l[38] = b[4];
    l[39] = u' ';
    std::copy_n(b + 5, 14, l + 40);
    return line;
}

} // namespace

QString TqxCobCodBar::LinhaDigitavel() const
{
    // A line made from anything but the 44 digits would look like a real one and pay another slip.
    if (Codigo.isEmpty())
        return {};
    if (Codigo.size() != 44 || std::any_of(Codigo.begin(), Codigo.end(), [](QChar c) { return c < u'0' || c > u'9'; }))
        throw core::Error(QStringLiteral("Código de barras inválido para a linha digitável: \"%1\" (são 44 dígitos)")
                              .arg(Codigo)
                              .toStdString());
    return linhaDe44(Codigo);
}

QString TqxCobCodBar::GetPadraoBarras() const
{
    if (std::any_of(Codigo.begin(), Codigo.end(), [](QChar c) { return c < u'0' || c > u'9'; }))
        return QStringLiteral("Erro");
    QString code = Codigo;
    if (code.size() % 2)
        code.prepend(u'0');
    QString out;
    out.reserve(4 + code.size() * 5 + 3);
    out += QLatin1String("0000");
    for (qsizetype i = 0; i < code.size(); i += 2) {
        const char* bars = digitPatterns[code[i].unicode() - u'0'];
        const char* spaces = digitPatterns[code[i + 1].unicode() - u'0'];
        for (int e = 0; e < 5; ++e) {
            out += QLatin1Char(bars[e]);
            out += QLatin1Char(spaces[e]);
        }
    }
    out += QLatin1String("100");
    return out;
}

QImage TqxCobCodBar::Imagem() const
{
    const QString pattern = GetPadraoBarras();
    // The original writes "Erro" on a canvas of width 0, where nothing of it can be seen.
    if (pattern == u"Erro")
        return QImage();
    int width = 0;
    for (QChar e : pattern)
        width += e == u'1' ? 3 : 1;
    constexpr int height = 50;
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    // One row of bars (odd elements, counted from 1) copied to every row.
    uchar* first = image.scanLine(0);
    int x = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const int w = pattern[i] == u'1' ? 3 : 1;
        if (i % 2 == 0)
            for (int px = x; px < x + w; ++px)
                first[px >> 3] |= static_cast<uchar>(0x80 >> (px & 7));
        x += w;
    }
    for (int y = 1; y < height; ++y)
        std::memcpy(image.scanLine(y), first, static_cast<std::size_t>(image.bytesPerLine()));
    return image;
}

} // namespace bankslips
