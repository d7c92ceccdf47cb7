#pragma once
// Number and date conventions that the original platform read from the machine: one object,
// held by the library context and passed to whatever formats or parses text.
#include <array>

#include <QChar>
#include <QString>

namespace core {

/// Separators, date formats and names used by formatting and parsing. Nothing in the tree
/// reads the process locale: a value of this type decides every text form.
struct FormatSettings {
    QChar decimalSeparator = u',';
    QChar thousandSeparator = u'.';
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString longDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QString timeAmString = QStringLiteral("AM");
    QString timePmString = QStringLiteral("PM");
    std::array<QString, 12> shortMonthNames{};
    std::array<QString, 12> longMonthNames{};
    std::array<QString, 7> shortDayNames{}; ///< Sunday first
    std::array<QString, 7> longDayNames{};
    /// Two-digit years are read within this many years after (today - 100): the original's 50.
    int twoDigitYearCenturyWindow = 50;

    /// The Brazilian conventions the library runs under ("dd/mm/yyyy", "," decimals, "." thousands).
    static const FormatSettings& brazil();
};

} // namespace core
