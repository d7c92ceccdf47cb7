// The number at the start of a text, read as the C locale's strtod reads it, under any locale.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "platform/core/NumberText.h"
#include "support/ScopedLocale.h"

namespace {

TEST(NumberText, ReadsTheCSyntaxUnderEveryLocale)
{
    struct Case {
        std::string_view text;
        double value;
        std::size_t length; ///< 0: no number there
    };
    constexpr Case cases[] = {
        {"1234.56", 1234.56, 7},
        {"-2.25", -2.25, 5},
        {"+1.5", 1.5, 4},
        {" \t\n0.001 ", 0.001, 8},
        {".5", 0.5, 2},
        {"5.", 5.0, 2},
        {"1e3", 1000.0, 3},
        {"-2.5E-7x", -2.5e-7, 7},
        {"1,5", 1.0, 1},
        {"0x10", 0.0, 1},
        {"1e400", HUGE_VAL, 5},
        {"-1e400", -HUGE_VAL, 6},
        {"1e-400", 0.0, 6},
        {"inf", HUGE_VAL, 3},
        {"", 0.0, 0},
        {"   ", 0.0, 0},
        {"+", 0.0, 0},
        {"+-5", 0.0, 0},
        {"-", 0.0, 0},
        {",5", 0.0, 0},
        {"abc", 0.0, 0},
    };
    testsupport::underEachUsersLocale([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            const core::LeadingNumber n = core::readLeadingNumber(c.text);
            EXPECT_EQ(n.value, c.value);
            EXPECT_EQ(n.length, c.length);
        }
    });
    EXPECT_TRUE(std::isnan(core::readLeadingNumber("nan").value));
    // Beyond the range without an exponent: many digits before the point, or zeros after it.
    const std::string huge = "-1" + std::string(400, '0');
    EXPECT_EQ(core::readLeadingNumber(huge).value, -HUGE_VAL);
    EXPECT_EQ(core::readLeadingNumber(huge).length, huge.size());
    const std::string tiny = "0." + std::string(400, '0') + "1";
    EXPECT_EQ(core::readLeadingNumber(tiny).value, 0.0);
    EXPECT_EQ(core::readLeadingNumber(tiny).length, tiny.size());
}

} // namespace
