#pragma once
// Locale-free formatting and parsing in the original platform's conventions.
#include <optional>

#include <QString>

#include "platform/core/FormatSettings.h"
#include "platform/core/TDateTime.h"

namespace core {

/// Up to 15 significant digits, no thousands separator, the settings' decimal separator;
/// scientific form ("1,5E-20") only for very large or very small magnitudes.
QString FloatToStr(double value, const FormatSettings& fs = FormatSettings::brazil());

/// The original FormatFloat: "0" digit, "#" optional digit, "." the decimal separator's place,
/// "," anywhere asks for thousands separators, quoted text and any other
/// character literal, up to three sections "positive;negative;zero". Rounds half away from zero
/// on the 15-digit decimal value. "#,##0.00" on 1234.5 gives "1.234,50"; "Total:,0" on 1234.5
/// gives "Total:1.235". An empty format gives FloatToStr.
QString FormatFloat(const QString& format, double value, const FormatSettings& fs = FormatSettings::brazil());

/// The original FormatDateTime: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes right after
/// h/hh), yy yyyy, h hh, n nn, s ss, z zzz, t tt, c, am/pm a/p ampm, "/" and ":" as the settings'
/// separators, quoted text literal.
QString FormatDateTime(const QString& format, TDateTime value, const FormatSettings& fs = FormatSettings::brazil());

/// The short date ("dd/mm/yyyy").
QString DateToStr(TDateTime value, const FormatSettings& fs = FormatSettings::brazil());
/// The long time ("hh:nn:ss").
QString TimeToStr(TDateTime value, const FormatSettings& fs = FormatSettings::brazil());
/// Short date, then the long time unless the time is midnight ("05/03/2024", "05/03/2024 10:30:00").
QString DateTimeToStr(TDateTime value, const FormatSettings& fs = FormatSettings::brazil());

/// Optional sign, digits, the settings' decimal separator, optional exponent; blanks around are
/// ignored; thousands separators are refused, as the original does.
std::optional<double> TryStrToFloat(const QString& text, const FormatSettings& fs = FormatSettings::brazil());
/// Throws core::Error "'<text>' não é um valor de ponto flutuante válido".
double StrToFloat(const QString& text, const FormatSettings& fs = FormatSettings::brazil());
std::optional<long long> TryStrToInt(const QString& text);
/// Throws core::Error "'<text>' não é um valor inteiro válido".
long long StrToInt(const QString& text);

/// A date in the order of the short date format: day and month of one or two digits, a year of
/// four digits (or two, in the century window). Nullopt when not a valid date.
std::optional<TDateTime> TryStrToDate(const QString& text, const FormatSettings& fs = FormatSettings::brazil());
/// Exactly the short date format's shape ("dd/mm/yyyy": two-digit day and month, four-digit year).
std::optional<TDateTime> TryStrToDateStrict(const QString& text, const FormatSettings& fs = FormatSettings::brazil());
/// A date optionally followed by a time "h:nn[:ss[.zzz]]". Nullopt when not valid.
std::optional<TDateTime> TryStrToDateTime(const QString& text, const FormatSettings& fs = FormatSettings::brazil());
/// Throws core::Error "'<text>' não é uma data válida".
TDateTime StrToDate(const QString& text, const FormatSettings& fs = FormatSettings::brazil());
/// Throws core::Error "'<text>' não é uma data e hora válida".
TDateTime StrToDateTime(const QString& text, const FormatSettings& fs = FormatSettings::brazil());

} // namespace core
