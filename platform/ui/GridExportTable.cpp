// Display formats of the data layer turned into spreadsheet format codes.
#include "platform/ui/GridExportTable.h"

#include <QStringList>

namespace ui {

namespace {

// A number format is cut into its ';' sections, each section is read character by character into
// prefix, digit pattern and suffix, and the results are joined again in the same order. A date
// format is walked once, with minutes and am/pm given their spreadsheet spelling. Both paths pass
// literal text through one helper that wraps it in double quotes, so that a letter or a percent
// sign in it is not read as a format code. Nothing is kept between calls.
QString quoted(const QString& literal)
{
    if (literal.isEmpty())
        return {};
    QString escaped = literal;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Splits at ';' outside quotes.
QStringList sections(const QString& format)
{
    // The list has at least one entry and keeps empty sections: "0;;" gives "0", "" and "", so
    // each section holds its position after the join. Quote marks stay in the text because
    // numberSection needs them to tell literals from digits.
    QStringList out;
    QString current;
    QChar quote;
    for (QChar ch : format) {
        if (!quote.isNull()) {
            current += ch;
            if (ch == quote)
                quote = QChar();
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
            current += ch;
        } else if (ch == QLatin1Char(';')) {
            out << current;
            current.clear();
        } else {
            current += ch;
        }
    }
    out << current;
    return out;
}

QString numberSection(const QString& section)
{
    // The scan is before, inside or after the digit pattern. ",0.00" leaves "0.00" in digits with
    // thousands set and becomes #,##0.00; "0.00 %" becomes 0.00" %".
    QString prefix, suffix, digits;
    bool thousands = false;
    bool inDigits = false, afterDigits = false;
    QChar quote;
    for (QChar ch : section) {
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            else
                (afterDigits || inDigits ? suffix : prefix) += ch;
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
            if (inDigits) {
                inDigits = false;
                afterDigits = true;
            }
            continue;
        }
        const bool digitChar =
            ch == QLatin1Char('0') || ch == QLatin1Char('#') || ch == QLatin1Char('.') || ch == QLatin1Char(',');
        // Once the pattern has ended, later digit characters are literal and go to the suffix.
        if (digitChar && !afterDigits) {
            inDigits = true;
            if (ch == QLatin1Char(','))
                thousands = true;
            else
                digits += ch;
        } else {
            if (inDigits) {
                inDigits = false;
                afterDigits = true;
            }
            (afterDigits ? suffix : prefix) += ch;
        }
    }
    if (digits.isEmpty() && !thousands)
        return quoted(prefix + suffix);
    const int dot = digits.indexOf(QLatin1Char('.'));
    QString integer = dot < 0 ? digits : digits.left(dot);
    const QString decimals = dot < 0 ? QString() : digits.mid(dot);
    // A pattern without integer digits gets one optional digit: ".00" becomes "#.00".
    if (integer.isEmpty())
        integer = QStringLiteral("#");
    if (thousands)
        integer = integer.endsWith(QLatin1Char('0')) ? QStringLiteral("#,##0") : QStringLiteral("#,###");
    return quoted(prefix) + integer + decimals + quoted(suffix);
}

} // namespace

QString spreadsheetNumberFormat(const QString& displayFormat)
{
    if (displayFormat.trimmed().isEmpty())
        return {};
    QStringList out;
    for (const QString& s : sections(displayFormat))
        out << numberSection(s);
    return out.join(QLatin1Char(';'));
}

QString spreadsheetDateFormat(const QString& displayFormat)
{
    // Without a format code the day count would show as a plain number.
    if (displayFormat.trimmed().isEmpty())
        return QStringLiteral("dd/mm/yyyy");
    QString out;
    QChar quote;
    QString literal;
    for (int i = 0; i < displayFormat.size(); ++i) {
        const QChar ch = displayFormat.at(i);
        if (!quote.isNull()) {
            if (ch == quote) {
                out += quoted(literal);
                literal.clear();
                quote = QChar();
            } else
                literal += ch;
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
            continue;
        }
        // Tested before the single letters, where "a" would be quoted and "m" taken for a month.
        // Adding 4 plus the loop's own step passes the five characters.
        if (displayFormat.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += QStringLiteral("AM/PM");
            i += 4;
            continue;
        }
        const QChar lower = ch.toLower();
        if (lower == QLatin1Char('n'))
            out += QLatin1Char('m'); // minutes are "n" in the display format
        else if (QStringLiteral("dmyhs").contains(lower))
            out += lower;
        else if (ch.isLetter())
            out += quoted(QString(ch));
        else
            out += ch;
    }
    return out;
}

} // namespace ui
