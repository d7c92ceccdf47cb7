// Locale-free number and date text: tables of cases, also under a foreign process locale.
#include <clocale>
#include <string>

#include <gtest/gtest.h>

#include <QLocale>

#include "platform/core/Errors.h"
#include "platform/core/Format.h"

using namespace core;

namespace {

struct FloatCase {
    const char* format;
    double value;
    const char* expected;
};
// In a format "," only asks for grouping and "." marks the decimals; the output uses the default
// settings, "," for decimals and "." for thousands. Sections after ";" serve negative and zero
// values, and the negative one supplies its own sign, so -5.5 gives "(5,50)". Rounding comes
// before grouping: 999.995 carries to 1000.00 and gains a separator, "1.000,00".
constexpr FloatCase floatCases[] = {
    {"#,##0.00", 1234.5, "1.234,50"},
    {"#,##0.00", -1234.5, "-1.234,50"},
    {"#,##0.00", 0.0, "0,00"},
    {"#,##0.00", 1234567.891, "1.234.567,89"},
    {"#,##0.00", 999.995, "1.000,00"},
    {"#,##0.00", 2.675, "2,68"}, // decimal rounding, not binary
    {",0.00", 1234.5, "1.234,50"},
    {"Total:,0", 1234.5, "Total:1.235"},
    {"0.00 %", 12.3456, "12,35 %"},
    {"0.00", 0.005, "0,01"},
    {"0.00", -0.001, "0,00"}, // no "-0,00"
    {"00", 7, "07"},
    {"0", 2.5, "3"}, // half away from zero
    {"0", -2.5, "-3"},
    {"#.##", 0.5, ",5"},
    {"0.##", 1.0, "1"},
    {"0.0#", 1.25, "1,25"},
    {"#,##0.00;(#,##0.00)", -5.5, "(5,50)"},
    {"0.00;-0.00;'zero'", 0.0, "zero"},
    {"'R$ '#,##0.00", 10, "R$ 10,00"},
    {"", 1234.5, "1234,5"},
};

// Both the C locale and Qt's default locale belong to the whole process, so the fixture saves them
// before each test and puts them back afterwards; otherwise later tests in the same run would
// inherit them.
class ForeignLocale : public ::testing::Test {
protected:
    // A process locale with other separators must change nothing.
    void SetUp() override
    {
        // A null name only queries the locale. The result is copied into a string because a later
        // setlocale call may overwrite the buffer it points to.
        m_saved = std::setlocale(LC_ALL, nullptr);
        // setlocale returns null and changes nothing for a name the machine lacks, so the first
        // installed one is used.
        for (const char* name : {"en_US.UTF-8", "de_DE.UTF-8", "C.UTF-8"})
            if (std::setlocale(LC_ALL, name))
                break;
        m_qtSaved = QLocale();
        // US English swaps the two separators, so code that consulted the default QLocale would
        // write 1234.5 as "1,234.50" and not match the tables.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        std::setlocale(LC_ALL, m_saved.c_str());
        QLocale::setDefault(m_qtSaved);
    }
    std::string m_saved;
    QLocale m_qtSaved;
};

} // namespace

TEST_F(ForeignLocale, FormatFloatTable)
{
    // The same table under every process locale the machine has of these.
    for (const char* name : {"en_US.UTF-8", "de_DE.UTF-8", "pt_BR.UTF-8", "C.UTF-8"}) {
        // A locale that is not installed is skipped, not counted as a failure. TearDown undoes
        // whichever one was set last.
        if (!std::setlocale(LC_ALL, name))
            continue;
        SCOPED_TRACE(name);
        for (const auto& c : floatCases) {
            // std::to_string follows the C locale, so this label may itself show a decimal comma;
            // it appears only in failure messages.
            SCOPED_TRACE(std::string(c.format) + " / " + std::to_string(c.value));
            EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value).toStdString(), c.expected);
        }
    }
}

TEST_F(ForeignLocale, FloatToStrFifteenDigits)
{
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 is 0.30000000000000004 at seventeen
    // digits but reads "0,3". A whole number of fifteen digits still prints in full, while 1e20
    // and 0.000001 switch to an exponent with no plus sign or padding.
    const struct {
        double v;
        const char* expected;
    } cases[] = {
        {0.1 + 0.2, "0,3"},
        {1234.5, "1234,5"},
        {-0.25, "-0,25"},
        {100, "100"},
        {0, "0"},
        {1.0 / 3.0, "0,333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e20, "1E20"},
        {0.000001, "1E-6"},
        {0.0001, "0,0001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FloatToStr(c.v).toStdString(), c.expected);
    }
}

TEST_F(ForeignLocale, SettingsDecideSeparators)
{
    // The settings argument decides, not the locale: the fixture has made US English Qt's default,
    // yet "1.5" is still refused when no settings are passed.
    FormatSettings us;
    us.decimalSeparator = u'.';
    us.thousandSeparator = u',';
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234.5, us).toStdString(), "1,234.50");
    EXPECT_EQ(TryStrToFloat(QStringLiteral("1.5"), us).value(), 1.5);
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("1.5")).has_value());
}

TEST(FormatDateTime, Table)
{
    // The day, month, minute and second are single digits so that padding shows, and 14 hours
    // tells the 24-hour clock from "am/pm", where it becomes 2. In "yyyymmddhhnnss" the "mm"
    // follows the year and is the month, 03; "nn" gives the minutes, 07. Quotes keep the "d" of
    // 'de' from being read as a day.
    const TDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"dd/mm/yyyy hh:nn", "05/03/2024 14:07"},
        {"dd/mm/yyyy h:nn", "05/03/2024 14:07"},
        {"d/m/yy", "5/3/24"},
        {"hh:mm:ss", "14:07:09"}, // mm right after hh is minutes
        {"yyyymmddhhnnss", "20240305140709"},
        {"dd 'de' mmmm 'de' yyyy", "05 de março de 2024"},
        {"ddd, mmm", "ter, mar"},
        {"hh:nn:ss.zzz", "14:07:09.045"},
        {"h:nn am/pm", "2:07 PM"},
        {"c", "05/03/2024 14:07:09"},
        {"ddddd", "05/03/2024"},
        {"yyyy-mm", "2024-03"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), dt).toStdString(), c.expected);
    }
}

TEST(DateTimeToStr, OmitsMidnight)
{
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 1, 31)).toStdString(), "31/01/2024");
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2024, 1, 31, 10, 30, 0)).toStdString(), "31/01/2024 10:30:00");
    EXPECT_EQ(DateToStr(EncodeDateTime(2024, 1, 31, 10, 30, 0)).toStdString(), "31/01/2024");
}

TEST(ParseText, Dates)
{
    // The strict reader wants two-digit day and month and a four-digit year; the lenient one also
    // takes "5/3/2024" and reads the year 24 as 2024. Both ignore blanks around the text. The last
    // three columns matter only where the lenient reader succeeds.
    const struct {
        const char* text;
        bool lenient;
        bool strict;
        int y, m, d;
    } cases[] = {
        {"05/03/2024", true, true, 2024, 3, 5},
        {"5/3/2024", true, false, 2024, 3, 5},
        {" 31/12/1999 ", true, true, 1999, 12, 31},
        {"05/03/24", true, false, 2024, 3, 5},
        {"31/02/2024", false, false, 0, 0, 0},
        {"2024-03-05", false, false, 0, 0, 0},
        {"05/03", false, false, 0, 0, 0},
        {"aa/03/2024", false, false, 0, 0, 0},
        {"", false, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto lenient = TryStrToDate(QString::fromUtf8(c.text));
        auto strict = TryStrToDateStrict(QString::fromUtf8(c.text));
        EXPECT_EQ(lenient.has_value(), c.lenient);
        EXPECT_EQ(strict.has_value(), c.strict);
        if (lenient) {
            EXPECT_EQ(*lenient, EncodeDate(c.y, c.m, c.d));
        }
    }
    EXPECT_EQ(StrToDateTime(QStringLiteral("05/03/2024 10:30")), EncodeDateTime(2024, 3, 5, 10, 30, 0));
    EXPECT_THROW(StrToDate(QStringLiteral("32/01/2024")), Error);
}

TEST(ParseText, Numbers)
{
    // Text is read with a decimal comma and no grouping, so "1.234,50" is refused although
    // FormatFloat can write it. An exponent is accepted: "1,5E3" is 1.5 times 1000.
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1234,5", true, 1234.5}, {"-0,25", true, -0.25}, {" 10 ", true, 10},
        {"1,5E3", true, 1500},    {"1.234,50", false, 0}, {"1.5", false, 0},
        {"", false, 0},           {"abc", false, 0},      {"1,2,3", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = TryStrToFloat(QString::fromUtf8(c.text));
        EXPECT_EQ(v.has_value(), c.ok);
        if (v) {
            EXPECT_DOUBLE_EQ(*v, c.value);
        }
    }
    EXPECT_EQ(StrToInt(QStringLiteral(" 42")), 42);
    // Trailing text makes the whole input invalid; the leading 4 is not returned on its own.
    EXPECT_THROW(StrToInt(QStringLiteral("4x")), Error);
}
