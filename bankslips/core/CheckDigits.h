#pragma once
// Check digits of the slips and the due-date factor of the barcode.
#include <QString>
#include <QStringView>

#include "platform/core/TDateTime.h"

namespace bankslips {

/// The due-date factor as a decimal number, not widened: the whole days since 07/10/1997 up to
/// 9999 (21/02/2025); after that the federation's cycle restarts at 1000 (22/02/2025 gives 1000).
/// Dates before the base date give negative numbers.
QString CalcularFatorVencimento(core::TDateTime AVencimento);

// Every check function reads its digits one at a time: any other character (a blank, a letter, a
// sign) raises the platform's conversion error (EValorNaoInteiro, a core::Error). An empty string
// sums to 0.

/// Weights 2, 1, 2, ... from the right, digits of the products summed; 10 minus the sum modulo 10,
/// 0 instead of 10.
QString Modulo10(const QString& AValor);
/// The same for a view (a field put together in a `FieldBuffer`).
QString Modulo10(QStringView AValor);
/// Weights 2 to `ABase` from the right, then again from 2; r = sum modulo 11. `ARaw` gives r
/// ("0" to "10"); otherwise 11 - r, 0 when r is 0 or 1.
QString Modulo11(const QString& AValor, int ABase = 9, bool ARaw = false);
/// `Modulo11` with weights 2 to 9 and no raw flag.
QString Modulo11Base9(const QString& AValor);
/// As `Modulo11`, but without the raw flag r = 0 gives 1 and r = 1 gives 0.
QString Modulo11Alternativo(const QString& AValor, int ABase = 9, bool ARaw = false);
/// Weights "019731973197319731973" from the left, the sum modulo 10; at most 21 digits (more
/// raise core::Error).
QString Modulo10Pesos(const QString& AValor);

namespace digits {

/// Raises the platform's conversion error for a character that is not a digit, as an
/// EValorNaoInteiro; `origem` is the text it was found in, when known (only ever compared).
[[noreturn]] void conversionError(QChar c, const void* origem = nullptr);
/// The value of a decimal digit; the platform's conversion error for anything else.
inline int valueOf(QChar c)
{
    const unsigned value = c.unicode() - 0x30u;
    if (value > 9)
        conversionError(c);
    return static_cast<int>(value);
}
/// The whole days from 07/10/1997 to the date (time of day dropped), before the cycle.
int diasDesdeBase(core::TDateTime date);
/// The day count brought into the federation's cycle 1000..9999 once it passes 9999.
int fatorCiclico(int days);
/// `Modulo10` and the remainder of `Modulo11`, as numbers (for the barcode's hot path).
int modulo10(QStringView value);
int resto11(QStringView value, int base);

} // namespace digits

} // namespace bankslips
