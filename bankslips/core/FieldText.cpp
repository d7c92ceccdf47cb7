// Field text: the cleaning and widening every fixed-width text of the slips goes through.
#include "bankslips/core/FieldText.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "bankslips/core/CheckDigits.h"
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

// Blanks and control characters, ASCII or not: a value pasted from elsewhere often brings a
// no-break space along.
bool isTrimmed(char16_t c) { return c <= u' ' || (c >= 0x7F && (c <= 0x9F || QChar::isSpace(c))); }

// A decimal digit of another script: typed as a digit, so never a blank in a number.
bool isForeignDigit(char16_t c) { return c >= 128 && QChar::isDigit(c); }

bool isClean(const QString& value)
{
    const char16_t* c = reinterpret_cast<const char16_t*>(value.constData());
    for (qsizetype i = 0, n = value.size(); i < n; ++i)
        if (c[i] >= 128 || asciiTable[c[i]] != c[i])
            return false;
    return true;
}

} // namespace

namespace detail {

void ajustarCampoEm(QStringView AValor, qsizetype ATamanho, bool AAlinharEsquerda, QChar APreenchimento,
                    Excesso AExcesso, char16_t* out, const void* origem)
{
    const char16_t* value = reinterpret_cast<const char16_t*>(AValor.data());
    // The usual field: ASCII, exactly as wide, nothing to trim.
    if (ATamanho > 0 && AValor.size() == ATamanho && !isTrimmed(value[0]) && !isTrimmed(value[ATamanho - 1])) {
        qsizetype i = 0;
        for (; i < ATamanho && value[i] < 128; ++i)
            out[i] = asciiTable[value[i]];
        if (i == ATamanho)
            return;
    }

    char16_t fill = APreenchimento.unicode();
    const bool fillKept =
        (fill >= u'0' && fill <= u'9') || (fill >= u'A' && fill <= u'Z') || (fill >= u'a' && fill <= u'z');
    fill = !fillKept ? u' ' : (fill >= u'a' ? static_cast<char16_t>(fill - 32) : fill);

    // Cleaning maps one character to one, so the trimmed range gives the cleaned length.
    qsizetype begin = 0, end = AValor.size();
    while (begin < end && isTrimmed(value[begin]))
        ++begin;
    while (end > begin && isTrimmed(value[end - 1]))
        --end;
    const qsizetype width = ATamanho > 0 ? ATamanho : 0;
    const qsizetype n = end - begin;
    if (fill == u'0')
        for (qsizetype i = begin; i < end; ++i)
            if (isForeignDigit(value[i]))
                digits::conversionError(QChar(value[i]), origem);

    if (n >= width) {
        const qsizetype from = AAlinharEsquerda ? begin : end - width;
        if (!AAlinharEsquerda && fill == u'0' && AExcesso == Excesso::Recusar) {
            for (qsizetype i = begin; i < from; ++i)
                if (cleaned(value[i]) != u'0')
                    throw ECampoExcedido(AValor.mid(begin, n).toString(), static_cast<int>(width), origem);
        }
        for (qsizetype i = 0; i < width; ++i)
            out[i] = cleaned(value[from + i]);
        return;
    }
    const qsizetype pad = width - n;
    char16_t* text = AAlinharEsquerda ? out : out + pad;
    char16_t* padding = AAlinharEsquerda ? out + n : out;
    for (qsizetype i = 0; i < n; ++i)
        text[i] = cleaned(value[begin + i]);
    for (qsizetype i = 0; i < pad; ++i)
        padding[i] = fill;
}

void fieldBufferFull() { throw std::length_error("FieldBuffer: capacity exceeded"); }

} // namespace detail

QString AjustarCampo(const QString& AValor, int ATamanho, bool AAlinharEsquerda, QChar APreenchimento, Excesso AExcesso)
{
    const qsizetype width = ATamanho > 0 ? ATamanho : 0;
    // A value already clean, with nothing to trim and exactly as wide is the result itself
    // (shared, not copied).
    if (AValor.size() == width
        && (width == 0 || (!isTrimmed(AValor.front().unicode()) && !isTrimmed(AValor.back().unicode())))
        && isClean(AValor))
        return AValor;
    QString out(width, Qt::Uninitialized);
    detail::ajustarCampoEm(AValor, width, AAlinharEsquerda, APreenchimento, AExcesso,
                           reinterpret_cast<char16_t*>(out.data()), &AValor);
    return out;
}

QStringView ApararCampo(QStringView AValor)
{
    qsizetype begin = 0, end = AValor.size();
    while (begin < end && isTrimmed(AValor[begin].unicode()))
        ++begin;
    while (end > begin && isTrimmed(AValor[end - 1].unicode()))
        --end;
    return AValor.sliced(begin, end - begin);
}

QString ApararCampo(const QString& AValor)
{
    const QStringView aparado = ApararCampo(QStringView(AValor));
    return aparado.size() == AValor.size() ? AValor : aparado.toString();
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
