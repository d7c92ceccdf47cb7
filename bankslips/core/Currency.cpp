// Text of an amount for messages, in the Brazilian conventions, exact to the ten-thousandth.
#include "bankslips/core/Currency.h"

namespace bankslips {

QString FormatarValor(Currency amount)
{
    const bool negative = amount.value < 0;
    // Unsigned so that the most negative value has a magnitude too.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(amount.value) : static_cast<std::uint64_t>(amount.value);
    const QString whole = QString::number(magnitude / 10000);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += u'.';
        grouped += whole[i];
    }
    QString decimals = QStringLiteral("%1").arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
    while (decimals.size() > 2 && decimals.endsWith(u'0'))
        decimals.chop(1);
    return (negative ? QStringLiteral("-") : QString()) + grouped + u',' + decimals;
}

} // namespace bankslips
