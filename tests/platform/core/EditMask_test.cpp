// Edit masks of the original syntax: display of stored digits, stored value, Qt's form.
#include <gtest/gtest.h>

#include "platform/core/EditMask.h"

using core::EditMask;

TEST(EditMask, FormatsStoredDigits)
{
    // The second field of each mask is 0, so the stored text has digits only and format puts the
    // literals back in. With "!" and five slots, "123" leaves the first two slots blank, and as
    // the blank character there is a space the result is "  1-23".
    const struct {
        const char* mask;
        const char* stored;
        const char* shown;
    } cases[] = {
        {"!\\(99\\)9999-9999;0;_", "1133334444", "(11)3333-4444"},
        {"!\\(99\\)99999-9999;0;_", "11999998888", "(11)99999-8888"},
        {"000.000.000\\-00;0;_", "12345678901", "123.456.789-01"},
        {"99\\.999\\.999\\/9999\\-99;0;_", "12345678000190", "12.345.678/0001-90"},
        {"9999999\\.99\\.9999\\.9\\.99\\.9999;0;_", "00012342020405000001", "0001234.20.2040.5.00.0001"},
        {"000.000.000\\-00;0;_", "123", "123.___.___-__"},
        // "!": a short value fills from the right.
        {"!\\(99\\)9999-9999;0;_", "33334444", "(__)3333-4444"},
        {"!000\\-00;0; ", "123", "  1-23"},
        {">LL;0;_", "sp", "SP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(EditMask(QString::fromUtf8(c.mask)).format(QString::fromUtf8(c.stored)).toStdString(), c.shown);
    }
}

TEST(EditMask, StripsToStoredValue)
{
    // With 0 in the second field strip drops the blanks as well as the literals, so a half-typed
    // "123.4__.___-__" is stored as "1234". A "0" slot must hold a digit, so one remaining "_"
    // makes the text incomplete.
    const EditMask cpf(QStringLiteral("000.000.000\\-00;0;_"));
    EXPECT_FALSE(cpf.saveLiterals());
    EXPECT_EQ(cpf.strip(QStringLiteral("123.456.789-01")).toStdString(), "12345678901");
    EXPECT_EQ(cpf.strip(QStringLiteral("123.4__.___-__")).toStdString(), "1234");
    EXPECT_TRUE(cpf.isComplete(QStringLiteral("123.456.789-01")));
    EXPECT_FALSE(cpf.isComplete(QStringLiteral("123.456.789-0_")));

    const EditMask phone(QStringLiteral("!\\(99\\)9999-9999;0;_"));
    EXPECT_TRUE(phone.isComplete(QStringLiteral("(__)____-____"))); // optional digits only

    // With 1 in the second field the literals belong to the stored value: strip leaves the slash
    // in, and format must not add a second one.
    const EditMask keep(QStringLiteral("00/00;1;_"));
    EXPECT_TRUE(keep.saveLiterals());
    EXPECT_EQ(keep.strip(QStringLiteral("12/34")).toStdString(), "12/34");
    EXPECT_EQ(keep.format(QStringLiteral("12/34")).toStdString(), "12/34");
}

TEST(EditMask, QtInputMask)
{
    // The digit codes swap meaning: in Qt "9" is a required digit and "0" an optional one, so each
    // "0" becomes "9" and each "9" becomes "0". The leading "!" is not passed on.
    EXPECT_EQ(EditMask(QStringLiteral("000.000.000\\-00;0;_")).toQtInputMask().toStdString(), "999.999.999-99;_");
    EXPECT_EQ(EditMask(QStringLiteral("!\\(99\\)9999-9999;0;_")).toQtInputMask().toStdString(), "(00)0000-0000;_");
    EXPECT_TRUE(EditMask().toQtInputMask().isEmpty());
}
