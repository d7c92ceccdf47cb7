// The run time's scalar classes and the strict extra-information parser, as tables.
#include <string>

#include <gtest/gtest.h>

#include "platform/soap/ExtraInfo.h"
#include "platform/soap/SoapError.h"
#include "platform/soap/TXSDateTime.h"
#include "platform/soap/TXSDecimal.h"
#include "platform/soap/Variant.h"
#include "support/ScopedLocale.h"

namespace {

TEST(TXSDateTime, KeepsTheLexicalFormItWasReadWith)
{
    // An unset offset means that the text named no zone, which is kept apart from Z, an offset of
    // 0. Offsets are in signed minutes: +05:30 is 5 x 60 + 30 = 330. The fraction stays text, so
    // seven digits survive, and hour 24 is kept as read.
    const struct {
        const char* text;
        int year, month, day, hour, minute, second;
        const char* fraction;
        std::optional<int> offset;
    } rows[] = {
        {"2024-01-02T03:04:05", 2024, 1, 2, 3, 4, 5, "", std::nullopt},
        {"2024-02-29T23:59:59.1234567", 2024, 2, 29, 23, 59, 59, "1234567", std::nullopt},
        {"2024-01-02T03:04:05Z", 2024, 1, 2, 3, 4, 5, "", 0},
        {"2024-01-02T03:04:05-03:00", 2024, 1, 2, 3, 4, 5, "", -180},
        {"2024-01-02T03:04:05.5+05:30", 2024, 1, 2, 3, 4, 5, "5", 330},
        {"2024-01-02T24:00:00", 2024, 1, 2, 24, 0, 0, "", std::nullopt},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        const soap::TXSDateTime d = soap::TXSDateTime::fromXSDateTime(r.text);
        // Writing the value back must give the very text it was read from.
        EXPECT_EQ(d.NativeToXS(), r.text);
        EXPECT_EQ(d.Year(), r.year);
        EXPECT_EQ(d.Month(), r.month);
        EXPECT_EQ(d.Day(), r.day);
        EXPECT_EQ(d.Hour(), r.hour);
        EXPECT_EQ(d.Minute(), r.minute);
        EXPECT_EQ(d.Second(), r.second);
        EXPECT_EQ(d.fraction(), r.fraction);
        EXPECT_EQ(d.offsetMinutes(), r.offset);
    }
}

TEST(TXSDateTime, RefusesWhatIsNoDateTime)
{
    // The list covers a date without a time, a space for the T, 29 February in a common year, 24
    // hours with a second added, a point without digits, an offset cut short or too large, year 0
    // and text after the zone.
    for (const char* bad :
         {"", "2024-01-02", "2024-01-02 03:04:05", "2023-02-29T00:00:00", "2024-13-01T00:00:00", "2024-01-02T24:00:01",
          "2024-01-02T03:60:00", "2024-01-02T03:04:05.", "2024-01-02T03:04:05+3", "2024-01-02T03:04:05+15:00",
          "0000-01-01T00:00:00", "2024-01-02T03:04:05Zjunk"})
        EXPECT_THROW(soap::TXSDateTime::fromXSDateTime(bad), soap::Error) << bad;
}

TEST(TXSDateTime, BuiltFromALocalTimeWritesTheGivenOffset)
{
    const core::TDateTime t = core::EncodeDateTime(2024, 5, 6, 7, 8, 9, 250);
    // 250 milliseconds are written as three digits, and no zone is written when no offset is
    // given.
    EXPECT_EQ(soap::TXSDateTime::fromDateTime(t).NativeToXS(), "2024-05-06T07:08:09.250");
    // The offset is appended to the text; the clock time itself is not shifted by it.
    EXPECT_EQ(soap::TXSDateTime::fromDateTime(t, -180).NativeToXS(), "2024-05-06T07:08:09.250-03:00");
    EXPECT_DOUBLE_EQ(soap::TXSDateTime::fromXSDateTime("2024-05-06T07:08:09.250").AsDateTime().value, t.value);
}

TEST(TXSDecimal, HoldsTheXsDecimalTextWithoutExponent)
{
    // The text is kept as read, with its plus sign, a bare leading or trailing point, and more
    // digits than a double can hold.
    for (const char* ok : {"0", "-1", "+1.50", ".5", "5.", "123456789012345678901234567890.000001"})
        EXPECT_EQ(soap::TXSDecimal::fromXSDecimal(ok).DecimalString(), ok);
    for (const char* bad : {"", "1e5", "1E-2", ".", "+", "1,5", "1.2.3", " 1", "NaN", "INF"})
        EXPECT_THROW(soap::TXSDecimal::fromXSDecimal(bad), soap::Error) << bad;
    EXPECT_EQ(soap::TXSDecimal::fromDouble(1.5).DecimalString(), "1.5");
    // Large and small doubles are written out in plain digits, since an exponent would be refused
    // on reading.
    EXPECT_EQ(soap::TXSDecimal::fromDouble(1e21).DecimalString(), "1000000000000000000000");
    EXPECT_EQ(soap::TXSDecimal::fromDouble(0.0001).DecimalString(), "0.0001");
    // The division gives infinity, which has no decimal text.
    EXPECT_THROW(soap::TXSDecimal::fromDouble(1.0 / 0.0), soap::Error);
    EXPECT_DOUBLE_EQ(soap::TXSDecimal::fromXSDecimal("-2.25").AsDouble(), -2.25);
}

// A partner's amount read through xs:decimal keeps its cents whatever the C library's locale.
TEST(TXSDecimal, RoundTripsUnderEveryLocale)
{
    struct Case {
        const char* text; ///< as read from a message
        double value;
    };
    // Signs, bare points and padding zeros must survive in the text while the number is still
    // right. The last text has more digits than a double holds, so its value is the nearest
    // double.
    constexpr Case cases[] = {
        {"-2.25", -2.25},     {"1234.5678", 1234.5678}, {"0.001", 0.001},   {"+1.50", 1.5},
        {".5", 0.5},          {"5.", 5.0},              {"-0.07", -0.07},   {"00012.3400", 12.34},
        {"0.1", 0.1},         {"99999999999.99", 99999999999.99},           {"-0", 0.0},
        {"123456789012345678901234567890.000001", 123456789012345678901234567890.0},
    };
    // 0.1 + 0.2 needs 17 significant digits to come back unchanged, and 5e-324 is the smallest
    // positive double.
    constexpr double values[] = {-2.25, 1234.56, 0.07, 0.1 + 0.2, -1e-7, 1e21, 123456789012.34, 5e-324};
    // The whole table runs again under each locale, because a locale with a decimal comma could
    // change how C library functions read and write numbers.
    testsupport::underEachUsersLocale([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            const soap::TXSDecimal d = soap::TXSDecimal::fromXSDecimal(c.text);
            // An exact comparison, so a last-digit error in the conversion fails.
            EXPECT_EQ(d.AsDouble(), c.value);
            EXPECT_EQ(d.DecimalString(), c.text);
        }
        for (double v : values) {
            SCOPED_TRACE(v);
            const soap::TXSDecimal d = soap::TXSDecimal::fromDouble(v);
            EXPECT_EQ(d.AsDouble(), v) << d.DecimalString();
            EXPECT_EQ(soap::TXSDecimal::fromXSDecimal(d.DecimalString()), d);
        }
    });
    // The shortest text that reads back as the same double is expected, not 0.070000000000000007.
    EXPECT_EQ(soap::TXSDecimal::fromDouble(0.07).DecimalString(), "0.07");
}

TEST(Base64, EncodesAndDecodesStrictly)
{
    // One byte needs two padding signs, two bytes need one and three need none. The last row has
    // bytes that are not text and a slash in its encoding.
    const struct {
        soap::ByteList bytes;
        const char* text;
    } rows[] = {{{}, ""},
                {{'f'}, "Zg=="},
                {{'f', 'o'}, "Zm8="},
                {{'f', 'o', 'o'}, "Zm9v"},
                {{0xFF, 0x00, 0x10, 0x80}, "/wAQgA=="}};
    for (const auto& r : rows) {
        EXPECT_EQ(soap::encodeBase64(r.bytes), r.text);
        EXPECT_EQ(soap::decodeBase64(r.text), r.bytes);
    }
    // A line break between groups is skipped, and the bytes on both sides are joined.
    EXPECT_EQ(soap::decodeBase64("Zm9v\r\nZm8="), (soap::ByteList{'f', 'o', 'o', 'f', 'o'}));
    // A sign outside the alphabet, a lone letter, data after the padding and one padding sign too
    // many.
    for (const char* bad : {"Zm9v!", "Z", "Zg==Zg==", "Zg==="})
        EXPECT_THROW(soap::decodeBase64(bad), soap::Error) << bad;
}

TEST(ExtraInfo, ParsesTheFourFormsAndNothingElse)
{
    // An empty text is accepted and leaves the three fields empty. Otherwise one name stands
    // alone, or Namespace comes before ArrayItemName.
    const struct {
        const char* text;
        const char* returnName;
        const char* nameSpace;
        const char* item;
    } ok[] = {
        {"", "", "", ""},
        {"[ReturnName=\"GerarEncaixeRetiraResult\"]", "GerarEncaixeRetiraResult", "", ""},
        {"[Namespace=\"http://x/y\"]", "", "http://x/y", ""},
        {"[ArrayItemName=\"ModeloVeicular\"]", "", "", "ModeloVeicular"},
        {"[Namespace=\"urn:a\", ArrayItemName=\"int\"]", "", "urn:a", "int"},
    };
    for (const auto& r : ok) {
        SCOPED_TRACE(r.text);
        const soap::ExtraInfo e = soap::parseExtraInfo(r.text);
        EXPECT_EQ(e.returnName, r.returnName);
        EXPECT_EQ(e.nameSpace, r.nameSpace);
        EXPECT_EQ(e.arrayItemName, r.item);
    }
    // The parser is strict about form: brackets and quotes are required, the pair has a fixed
    // order with a blank after the comma, and unknown, repeated or extra names are refused, as is
    // a blank after the closing bracket.
    for (const char* bad : {"ReturnName=\"x\"", "[ReturnName=x]", "[ReturnName=\"x\"", "[Other=\"x\"]",
                            "[ArrayItemName=\"a\", Namespace=\"b\"]", "[Namespace=\"a\",ArrayItemName=\"b\"]",
                            "[Namespace=\"a\", Namespace=\"b\"]", "[ReturnName=\"a\", Namespace=\"b\"]", "[]",
                            "[Namespace=\"a\", ArrayItemName=\"b\", X=\"c\"]", "[Namespace=\"a\"] "})
        EXPECT_THROW(soap::parseExtraInfo(bad), soap::Error) << bad;
}

} // namespace
