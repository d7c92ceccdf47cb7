// Check digits and the due-date factor shared by every bank rule, the barcode and the files.
#include "bankslips/core/CheckDigits.h"

#include <array>
#include <cstdint>

#include "bankslips/core/EValorNaoInteiro.h"
#include "platform/core/Errors.h"
#include "platform/core/Format.h"

namespace bankslips {

namespace digits {

void conversionError(QChar c, const void* origem)
{
    // The platform's own conversion error, with its message, kept with the character for the
    // callers that name the field it came from.
    try {
        core::StrToInt(QString(c));
    } catch (const core::Error& e) {
        throw EValorNaoInteiro(c, e.what(), origem);
    }
    throw EValorNaoInteiro(c, QString(u"'" + QString(c) + u"' não é um valor inteiro válido").toStdString(), origem);
}

int diasDesdeBase(core::TDateTime date)
{
    static const core::TDateTime base = core::EncodeDate(1997, 10, 7);
    return static_cast<int>(date - base); // truncated toward zero
}

int fatorCiclico(int days) { return days > 9999 ? 1000 + (days - 1000) % 9000 : days; }

namespace {

// Per ASCII character: a digit's value (weight 1) or the digit sum of twice it (weight 2); any
// other character a mark past every digit sum, so that one addition both sums and checks.
constexpr std::uint64_t notDigit = std::uint64_t{1} << 32;
constexpr std::array<std::uint64_t, 128> weightOne = [] {
    std::array<std::uint64_t, 128> t{};
    for (std::size_t c = 0; c < t.size(); ++c)
        t[c] = c >= '0' && c <= '9' ? c - '0' : notDigit;
    return t;
}();
constexpr std::array<std::uint64_t, 128> weightTwo = [] {
    std::array<std::uint64_t, 128> t{};
    for (std::size_t c = 0; c < t.size(); ++c)
        t[c] = c >= '0' && c <= '9' ? 2 * (c - '0') - (c >= '5' ? 9 : 0) : notDigit;
    return t;
}();

} // namespace

int modulo10(QStringView value)
{
    const char16_t* d = value.utf16();
    const qsizetype n = value.size();
    // Two places a step, weights 2 and 1 from the right; characters past ASCII are caught by
    // `wide`, the others by the mark in the sum.
    std::uint64_t sum = 0;
    unsigned wide = 0;
    qsizetype i = n - 1;
    for (; i > 0; i -= 2) {
        const char16_t twice = d[i], once = d[i - 1];
        wide |= twice | once;
        sum += weightTwo[twice & 127] + weightOne[once & 127];
    }
    if (i == 0) {
        wide |= d[0];
        sum += weightTwo[d[0] & 127];
    }
    if (wide > 127 || sum >= notDigit) // the first non-digit from the right is the one named
        for (qsizetype j = n - 1; j >= 0; --j)
            valueOf(value[j]);
    return static_cast<int>((10 - sum % 10) % 10);
}

int resto11(QStringView value, int base)
{
    int sum = 0;
    int weight = 2;
    for (qsizetype i = value.size() - 1; i >= 0; --i) {
        sum += valueOf(value[i]) * weight;
        weight = weight >= base ? 2 : weight + 1;
    }
    return sum % 11;
}

} // namespace digits

namespace {

// The results "0" to "10", made once and shared: a check digit costs no allocation.
const QString& digitText(int value)
{
    static const QString texts[11] = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                      QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                      QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                                      QStringLiteral("9"), QStringLiteral("10")};
    return texts[value];
}

} // namespace

QString CalcularFatorVencimento(core::TDateTime AVencimento)
{
    return QString::number(digits::fatorCiclico(digits::diasDesdeBase(AVencimento)));
}

QString Modulo10(const QString& AValor) { return digitText(digits::modulo10(AValor)); }

QString Modulo10(QStringView AValor) { return digitText(digits::modulo10(AValor)); }

QString Modulo11(const QString& AValor, int ABase, bool ARaw)
{
    const int r = digits::resto11(AValor, ABase);
    if (ARaw)
        return digitText(r);
    const int dv = 11 - r;
    return digitText(dv > 9 ? 0 : dv);
}

QString Modulo11Base9(const QString& AValor) { return Modulo11(AValor, 9, false); }

QString Modulo11Alternativo(const QString& AValor, int ABase, bool ARaw)
{
    const int r = digits::resto11(AValor, ABase);
    if (ARaw)
        return digitText(r);
    return digitText(r == 0 ? 1 : r == 1 ? 0 : 11 - r);
}

QString Modulo10Pesos(const QString& AValor)
{
    static constexpr char16_t weights[] = u"019731973197319731973";
    constexpr qsizetype count = std::size(weights) - 1;
    if (AValor.size() > count)
        throw core::Error(
            QStringLiteral("Modulo10Pesos aceita no máximo %1 dígitos: %2").arg(count).arg(AValor).toStdString());
    int sum = 0;
    for (qsizetype i = 0; i < AValor.size(); ++i)
        sum += digits::valueOf(AValor[i]) * (weights[i] - u'0');
    return digitText(sum % 10);
}

} // namespace bankslips
