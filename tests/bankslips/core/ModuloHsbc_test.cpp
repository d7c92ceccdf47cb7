// The sum of three decimal texts under the library's format settings.
#include <gtest/gtest.h>

#include "bankslips/core/TqxTitulo.h"
#include "platform/core/Errors.h"

using namespace bankslips;

// Each row gives the three texts, the settings they are written in and the sum expected in that
// same notation. The result carries no padding zeros: 1,5 + 2 + 0,25 is 3,75, while -1,5 + 1 + 0,5
// is plain 0. Blanks around a number are accepted.
TEST(ModuloHsbc, SumsThreeDecimalTextsInTheSettingsOwnNotation)
{
    const TqxTitulo t;
    core::FormatSettings ponto;
    ponto.decimalSeparator = u'.';
    ponto.thousandSeparator = u',';
    struct Row {
        const char *a, *b, *c;
        const core::FormatSettings& fs;
        const char* expected;
    } rows[] = {
        {"1,5", "2", "0,25", core::FormatSettings::brazil(), "3,75"},
        {"0,1", "0,2", "0", core::FormatSettings::brazil(), "0,3"},
        {"-1,5", "1", " 0,5 ", core::FormatSettings::brazil(), "0"},
        {"123456789012", "0,5", "1", core::FormatSettings::brazil(), "123456789013,5"},
        {"1.5", "2", "0.25", ponto, "3.75"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(t.ModuloHsbc(QString::fromLatin1(r.a), QString::fromLatin1(r.b), QString::fromLatin1(r.c), r.fs),
                  QString::fromLatin1(r.expected))
            << r.a << " " << r.b << " " << r.c;
}

TEST(ModuloHsbc, ATextThatIsNotANumberRaisesTheConversionError)
{
    const TqxTitulo t;
    // No settings are passed, so the default ones apply. Under them a dot is refused both as
    // decimal mark (1.5) and as thousands mark (1.000,5).
    for (const char* bad : {"abc", "", "1.5", "1,5x", "1.000,5"}) {
        try {
            t.ModuloHsbc(QStringLiteral("1"), QString::fromUtf8(bad), QStringLiteral("2"));
            ADD_FAILURE() << bad;
        } catch (const core::Error& e) {
            // The message quotes the text as it was given, so the empty one gives ''.
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(QString::fromUtf8(bad)));
        }
    }
}
