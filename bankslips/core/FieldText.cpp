// Field text: the cleaning and widening every fixed-width text of the slips goes through.
#include "bankslips/core/FieldText.h"

#include <algorithm>
#include <array>

#include "platform/core/EditMask.h"
#include "platform/core/Errors.h"

namespace bankslips {

namespace {

// What each ASCII character becomes once upper-cased: itself when allowed, else a blank. Allowed:
// the blank, digits, letters and 31 signs (no question mark, no control character).
constexpr std::array<char16_t, 128> asciiTable = [] {
    std::array<char16_t, 128> t{};
    for (int c = 0; c < 128; ++c)
        t[c] = u' ';
    for (int c = '0'; c <= '9'; ++c)
        t[c] = static_cast<char16_t>(c);
    for (int c = 'A'; c <= 'Z'; ++c) {
        t[c] = static_cast<char16_t>(c);
        t[c + 32] = static_cast<char16_t>(c); // a-z, upper-cased
    }
    for (char c : std::string_view("`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>"))
        t[static_cast<unsigned char>(c)] = static_cast<char16_t>(c);
    return t;
}();

// Upper-cased Latin-1 letters that lose their accent; everything else outside ASCII is a blank.
char16_t plainLetter(char16_t upper)
{
    switch (upper) {
    case u'À':
    case u'Á':
    case u'Â':
    case u'Ã':
    case u'Ä': return u'A';
    case u'Ç': return u'C';
    case u'È':
    case u'É':
    case u'Ê':
    case u'Ë': return u'E';
    case u'Ì':
    case u'Í':
    case u'Î':
    case u'Ï': return u'I';
    case u'Ñ': return u'N';
    case u'Ò':
    case u'Ó':
    case u'Ô':
    case u'Õ':
    case u'Ö': return u'O';
    case u'Ù':
    case u'Ú':
    case u'Û':
    case u'Ü': return u'U';
    default: return u' ';
    }
}

char16_t cleaned(char16_t c)
{
    if (c < 128)
        return asciiTable[c];
    // One character for one: QString::toUpper would turn "ß" into "SS" and shift the field.
    return plainLetter(QChar(c).toUpper().unicode());
}

bool isTrimmed(char16_t c) { return c <= u' '; }

bool isClean(const QString& value)
{
    const char16_t* c = reinterpret_cast<const char16_t*>(value.constData());
    for (qsizetype i = 0, n = value.size(); i < n; ++i)
        if (c[i] >= 128 || asciiTable[c[i]] != c[i])
            return false;
    return true;
}

} // namespace

QString AjustarCampo(const QString& AValor, int ATamanho, bool AAlinharEsquerda, QChar APreenchimento, Excesso AExcesso)
{
    char16_t fill = APreenchimento.unicode();
    const bool fillKept =
        (fill >= u'0' && fill <= u'9') || (fill >= u'A' && fill <= u'Z') || (fill >= u'a' && fill <= u'z');
    fill = !fillKept ? u' ' : (fill >= u'a' ? static_cast<char16_t>(fill - 32) : fill);

    // Cleaning maps one character to one, so the trimmed range gives the cleaned length.
    qsizetype begin = 0, end = AValor.size();
    while (begin < end && isTrimmed(AValor[begin].unicode()))
        ++begin;
    while (end > begin && isTrimmed(AValor[end - 1].unicode()))
        --end;
    const qsizetype width = ATamanho > 0 ? ATamanho : 0;
    const qsizetype n = end - begin;

    // A value already clean and exactly as wide is the result itself (shared, not copied).
    if (n == width && n == AValor.size() && isClean(AValor))
        return AValor;

    QString out(width, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    if (n >= width) {
        const qsizetype from = AAlinharEsquerda ? begin : end - width;
        if (!AAlinharEsquerda && fill == u'0' && AExcesso == Excesso::Recusar) {
            for (qsizetype i = begin; i < from; ++i) {
                if (cleaned(AValor[i].unicode()) != u'0') {
                    QString value(n, Qt::Uninitialized);
                    for (qsizetype j = 0; j < n; ++j)
                        value[j] = QChar(cleaned(AValor[begin + j].unicode()));
                    throw core::Error(QStringLiteral("O valor %1 não cabe no campo de %2 posições")
                                          .arg(value)
                                          .arg(width)
                                          .toStdString());
                }
            }
        }
        for (qsizetype i = 0; i < width; ++i)
            dst[i] = cleaned(AValor[from + i].unicode());
        return out;
    }
    const qsizetype pad = width - n;
    char16_t* text = AAlinharEsquerda ? dst : dst + pad;
    char16_t* padding = AAlinharEsquerda ? dst + n : dst;
    for (qsizetype i = 0; i < n; ++i)
        text[i] = cleaned(AValor[begin + i].unicode());
    for (qsizetype i = 0; i < pad; ++i)
        padding[i] = fill;
    return out;
}

QString AplicarMascara(const QString& AMascara, const QString& AValor)
{
    return core::EditMask(AMascara).format(AValor);
}

QString RemoverZerosEsquerda(const QString& AValor)
{
    for (qsizetype i = 0; i < AValor.size(); ++i) {
        const QChar c = AValor[i];
        if (c == u'-' || (c >= u'1' && c <= u'9'))
            return AValor.mid(i);
    }
    return {};
}

} // namespace bankslips
