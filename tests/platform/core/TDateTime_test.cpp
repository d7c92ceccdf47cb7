/*
 * Checks dates held as a count of days with the time of day as the fraction. Values are built from
 * calendar parts, then decoded, shifted by months or written as ISO text and read back, and the
 * results are compared with known dates. Invalid parts make the encoders throw, while unreadable
 * text gives an empty result.
 */
#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/core/TDateTime.h"

using namespace core;

TEST(TDateTime, KnownDayNumbers)
{
    struct Case {
        int y, m, d;
        double days;
    };
    // Day 0 is 1899-12-30. The year 1900 has no 29 February, so 1 March is 2 + 31 + 28 = 61.
    const Case cases[] = {
        {1899, 12, 30, 0},   {1899, 12, 31, 1},    {1900, 3, 1, 61},
        {1970, 1, 1, 25569}, {2000, 2, 29, 36585}, {2024, 3, 5, 45356},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        EXPECT_DOUBLE_EQ(EncodeDate(c.y, c.m, c.d).value, c.days);
        DateParts p = DecodeDate(TDateTime(c.days));
        EXPECT_EQ(p.year, c.y);
        EXPECT_EQ(p.month, c.m);
        EXPECT_EQ(p.day, c.d);
    }
}

TEST(TDateTime, TimeRoundTripsToTheMillisecond)
{
    // A millisecond is rarely an exact fraction of a day, so decoding has to round to the nearest
    // one; plain truncation could give 419.
    TDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 9, 420);
    TimeParts t = DecodeTime(dt);
    EXPECT_EQ(t.hour, 14);
    EXPECT_EQ(t.minute, 7);
    EXPECT_EQ(t.second, 9);
    EXPECT_EQ(t.millisecond, 420);
    EXPECT_EQ(ToIsoText(dt), "2024-03-05 14:07:09.420");
    EXPECT_EQ(FromIsoText("2024-03-05 14:07:09.420"), dt);
}

TEST(TDateTime, JustBeforeMidnightDoesNotRollIntoNextDay)
{
    // One millisecond before midnight, rounding to whole seconds would carry into 1 January.
    TDateTime dt = EncodeDateTime(2024, 12, 31, 23, 59, 59, 999);
    EXPECT_EQ(DecodeDate(dt).day, 31);
    EXPECT_EQ(DecodeTime(dt).millisecond, 999);
    EXPECT_EQ(EndOfTheMonth(EncodeDate(2024, 2, 10)), EncodeDateTime(2024, 2, 29, 23, 59, 59, 999));
}

TEST(TDateTime, InvalidDatesAreRefused)
{
    EXPECT_THROW(EncodeDate(2023, 2, 29), Error);
    EXPECT_THROW(EncodeTime(24, 0, 0), Error);
    EXPECT_FALSE(FromIsoText("2023-02-29"));
    EXPECT_FALSE(FromIsoText("05/03/2024"));
    EXPECT_FALSE(FromIsoText("2024-03-05 25:00"));
    // Either "T" or a space may separate date and time, and the seconds may be left out.
    EXPECT_EQ(FromIsoText("2024-03-05T10:30"), EncodeDateTime(2024, 3, 5, 10, 30, 0));
}

TEST(TDateTime, MonthArithmeticClampsTheDay)
{
    // February 2024 has no day 31, so the result stops at 29. Going back three months from March
    // also crosses into the previous year.
    EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31)), EncodeDate(2024, 2, 29));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 3, 15), -3), EncodeDate(2023, 12, 15));
    EXPECT_EQ(StartOfTheMonth(EncodeDateTime(2024, 3, 15, 10, 0, 0)), EncodeDate(2024, 3, 1));
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3); // a Tuesday
}

TEST(TDateTime, IsoTextOfDatesAndTimes)
{
    // Milliseconds are written only when they are not zero, padded to three digits, and years are
    // padded to four.
    const struct {
        TDateTime value;
        bool dateOnly;
        const char* text;
    } cases[] = {
        {EncodeDateTime(2024, 3, 5, 14, 7, 9), false, "2024-03-05 14:07:09"},
        {EncodeDateTime(2024, 3, 5, 14, 7, 9, 5), false, "2024-03-05 14:07:09.005"},
        {EncodeDateTime(2024, 3, 5, 14, 7, 9, 5), true, "2024-03-05"},
        {EncodeDate(99, 1, 2), false, "0099-01-02 00:00:00"},
        {EncodeDateTime(9999, 12, 31, 23, 59, 59), false, "9999-12-31 23:59:59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToIsoText(c.value, c.dateOnly), c.text);
        // Date-only text has lost the time, so it can only read back as the date part.
        EXPECT_EQ(FromIsoText(c.text), c.dateOnly ? c.value.datePart() : c.value) << c.text;
    }
}
