// The variant: Null and the conversions of the original run time.
#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/core/Variant.h"

using namespace core;

TEST(Variant, NullReadsAsEmpty)
{
    // A default-constructed variant is Null: every conversion below must give a zero or empty
    // value and not throw.
    const Variant v;
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(v.toString().toStdString(), "");
    EXPECT_EQ(v.toDouble(), 0.0);
    EXPECT_EQ(v.toInt64(), 0);
    EXPECT_FALSE(v.toBool());
    EXPECT_TRUE(v.toDateTime().isNull());
    EXPECT_EQ(v, Variant());
    // Null and a variant built from QString() are kept apart in comparison, although Null also
    // reads as empty text.
    EXPECT_NE(v, Variant(QString()));
}

TEST(Variant, Conversions)
{
    EXPECT_EQ(Variant(1234.5).toString().toStdString(), "1234,5");
    EXPECT_EQ(Variant(QStringLiteral("12,5")).toDouble(), 12.5);
    // A half goes up here: truncating 2.5, or rounding it to the even neighbour, would give 2.
    EXPECT_EQ(Variant(2.5).toInt64(), 3);
    EXPECT_EQ(Variant(QStringLiteral("42")).toInt64(), 42);
    EXPECT_EQ(Variant(EncodeDate(2024, 3, 5)).toString().toStdString(), "05/03/2024");
    EXPECT_EQ(Variant(QStringLiteral("2024-03-05 10:00:00")).toDateTime(), EncodeDateTime(2024, 3, 5, 10, 0, 0));
    // Day comes first in this form, so 05/03 is 5 March; the year-first text above is accepted
    // too.
    EXPECT_EQ(Variant(QStringLiteral("05/03/2024")).toDateTime(), EncodeDate(2024, 3, 5));
    EXPECT_TRUE(Variant(QStringLiteral("true")).toBool());
    EXPECT_TRUE(Variant(1).toBool());
    EXPECT_EQ(Variant(3), Variant(3.0));
    EXPECT_THROW(Variant(QStringLiteral("abc")).toDouble(), Error);
    EXPECT_THROW(Variant(QStringLiteral("abc")).toDateTime(), Error);
}
