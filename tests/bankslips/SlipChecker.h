#pragma once
// The federation's barcode and typeable-line rules, written apart from the code under test, to
// re-verify every code and line the tests get.
#include <gtest/gtest.h>

#include <string>

namespace slipchecker {

inline int mod10(const std::string& s)
{
    int sum = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        int p = (s[s.size() - 1 - i] - '0') * (i % 2 == 0 ? 2 : 1);
        sum += p > 9 ? p - 9 : p;
    }
    return (10 - sum % 10) % 10;
}

inline int generalDigit(const std::string& code44)
{
    const std::string c43 = code44.substr(0, 4) + code44.substr(5);
    int sum = 0;
    for (std::size_t i = 0; i < c43.size(); ++i)
        sum += (c43[c43.size() - 1 - i] - '0') * static_cast<int>(2 + i % 8);
    const int dv = 11 - sum % 11;
    return dv == 0 || dv == 10 || dv == 11 ? 1 : dv;
}

/// 44 digits with a right general digit; a 54-character line whose fields match the code and
/// whose three mod-10 digits hold.
inline void verify(const std::string& code, const std::string& line)
{
    ASSERT_EQ(code.size(), 44u);
    ASSERT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(code[4] - '0', generalDigit(code));
    ASSERT_EQ(line.size(), 54u);
    std::string digits;
    for (char c : line)
        if (c != '.' && c != ' ')
            digits += c;
    ASSERT_EQ(digits.size(), 47u);
    const std::string f1 = digits.substr(0, 10), f2 = digits.substr(10, 11), f3 = digits.substr(21, 11);
    EXPECT_EQ(f1.back() - '0', mod10(f1.substr(0, 9)));
    EXPECT_EQ(f2.back() - '0', mod10(f2.substr(0, 10)));
    EXPECT_EQ(f3.back() - '0', mod10(f3.substr(0, 10)));
    EXPECT_EQ(f1.substr(0, 9), code.substr(0, 4) + code.substr(19, 5));
    EXPECT_EQ(f2.substr(0, 10), code.substr(24, 10));
    EXPECT_EQ(f3.substr(0, 10), code.substr(34, 10));
    EXPECT_EQ(digits.substr(32, 1), code.substr(4, 1));
    EXPECT_EQ(digits.substr(33), code.substr(5, 14));
    EXPECT_EQ(line[5], '.');
    EXPECT_EQ(line[17], '.');
    EXPECT_EQ(line[30], '.');
}

} // namespace slipchecker
