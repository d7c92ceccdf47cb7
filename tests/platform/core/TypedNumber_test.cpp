// How a typed number reads with the session's separators: one table, Brazilian and English
// separators side by side, also under a foreign process locale.
#include <clocale>
#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/TypedNumber.h"

namespace {

core::FormatSettings englishSeparators()
{
    core::FormatSettings fs = core::FormatSettings::brazil();
    fs.decimalSeparator = u'.';
    fs.thousandSeparator = u',';
    return fs;
}

struct Caso {
    const char* digitado;
    std::optional<double> brasil; // decimal ',' and thousands '.'; empty: no number
    std::optional<double> ingles; // decimal '.' and thousands ','
    int inteiros = 0; // digits before the decimal separator, read with ','
    int decimais = 0;
};
const Caso casos[] = {
    {"1234,56", 1234.56, 1234.56, 4, 2}, // a lone comma groups nothing either
    {"1.234,56", 1234.56, std::nullopt, 4, 2},
    {"12.345.678,9", 12345678.9, std::nullopt, 8, 1},
    {"1.234", 1234, 1.234, 4, 0}, // a group of three: thousands
    {"1,234", 1.234, 1234, 1, 3},
    {"35,001", 35.001, 35001, 2, 3},
    {"1234.56", 1234.56, 1234.56, 4, 2}, // a point that groups nothing is the decimal point
    {"1.5", 1.5, 1.5, 1, 1},
    {"0.500", 0.5, 0.5, 1, 3}, // "0" starts no group
    {"1234.567", 1234.567, 1234.567, 4, 3},
    {"1,234.56", std::nullopt, 1234.56},
    {"1,5", 1.5, 1.5, 1, 1},
    {"1.234.567", 1234567, std::nullopt, 7, 0},
    {"1.23.4", std::nullopt, std::nullopt}, // points that group nothing
    {"1.234.5", std::nullopt, std::nullopt},
    {"1,2,3", std::nullopt, std::nullopt},
    {"1,234,567", std::nullopt, 1234567},
    {"12.34,5", std::nullopt, std::nullopt},
    {"-1.234,56", -1234.56, std::nullopt, 4, 2},
    {"-0,00", 0.0, 0, 1, 2},
    {"  35,5 ", 35.5, 35.5, 2, 1},
    {",5", 0.5, 0.5, 0, 1},
    {"12,", 12, 12, 2, 0},
    {"", std::nullopt, std::nullopt},
    {"-", std::nullopt, std::nullopt},
    {",", std::nullopt, std::nullopt},
    {"1a", std::nullopt, std::nullopt},
    {"1e5", std::nullopt, std::nullopt},
    {"+5", std::nullopt, std::nullopt},
    {"1 234,56", std::nullopt, std::nullopt},
    {"--1", std::nullopt, std::nullopt},
};

void confere(const Caso& c)
{
    SCOPED_TRACE(std::string("\"") + c.digitado + "\"");
    const QString texto = QString::fromUtf8(c.digitado);
    const std::optional<core::TypedNumber> brasil = core::readTypedNumber(texto, core::FormatSettings::brazil());
    ASSERT_EQ(brasil.has_value(), c.brasil.has_value());
    if (brasil) {
        EXPECT_DOUBLE_EQ(brasil->value, *c.brasil);
        EXPECT_FALSE(std::signbit(brasil->value) && brasil->value == 0) << "-0";
        EXPECT_EQ(brasil->integerDigits, c.inteiros);
        EXPECT_EQ(brasil->decimals, c.decimais);
    }
    const std::optional<core::TypedNumber> ingles = core::readTypedNumber(texto, englishSeparators());
    ASSERT_EQ(ingles.has_value(), c.ingles.has_value());
    if (ingles) {
        EXPECT_DOUBLE_EQ(ingles->value, *c.ingles);
    }
}

TEST(TypedNumber, ReadsOneNumberOrNone)
{
    for (const Caso& c : casos)
        confere(c);
}

TEST(TypedNumber, ReadsTheSameUnderAForeignProcessLocale)
{
    const std::string antes = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "pt_BR.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma on this machine";
    for (const Caso& c : casos)
        confere(c);
    std::setlocale(LC_NUMERIC, antes.c_str());
}

} // namespace
