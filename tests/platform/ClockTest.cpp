/*
 * Checks the monotonic millisecond counter and the conversion of seconds since 1970 into local
 * calendar fields. The conversion tests set the process time zone through CScopedTimeZone before
 * they convert, so the results don't depend on the machine's own zone.
 */
#include "platform/Clock.h"

#include "ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

TEST(Clock, MonotonicMillisecondsNeverGoBack)
{
    int64_t previous = GetMonotonicMilliseconds();
    EXPECT_GE(previous, 0);
    for (int i = 0; i < 1000; ++i) {
        int64_t now = GetMonotonicMilliseconds();
        // Equal readings are allowed, since many calls fall within one millisecond.
        EXPECT_GE(now, previous);
        previous = now;
    }
}

TEST(Clock, ToLocalTimeInZones)
{
    // The last expected field is the bias, the minutes to add to local time to get UTC: 1705320000
    // is 12:00 UTC, shown as 7:00 with 300 and as 17:30 with -330. The row for -1 makes sure that
    // the second before 1970 is converted and not taken for an error.
    struct Case {
        const char* zone;
        int64_t time;
        CLocalTime expected;
    } cases[] = {
        {"UTC0", 0, {1970, 1, 1, 0, 0, 0, 0, 0}},
        {"UTC0", 1709816709, {2024, 3, 7, 13, 5, 9, 0, 0}},
        {kCentralEurope, 1709816709, {2024, 3, 7, 14, 5, 9, 0, -60}},   // winter time
        {kCentralEurope, 1719835200, {2024, 7, 1, 14, 0, 0, 0, -120}},  // summer time
        {kUsEast, 1705320000, {2024, 1, 15, 7, 0, 0, 0, 300}},
        {kUsEast, 946695600, {1999, 12, 31, 22, 0, 0, 0, 300}},
        {"IST-5:30", 1705320000, {2024, 1, 15, 17, 30, 0, 0, -330}},
        {"UTC0", -1, {1969, 12, 31, 23, 59, 59, 0, 0}},
    };
    for (const Case& c : cases) {
        CScopedTimeZone zone(c.zone);
        CLocalTime local;
        // A value the conversion must overwrite: the time is in whole seconds, so zero is expected
        // below.
        local.millisecond = 77;
        ASSERT_TRUE(ToLocalTime(c.time, local)) << c.zone << " " << c.time;
        const CLocalTime& e = c.expected;
        EXPECT_EQ(local.year, e.year) << c.zone << " " << c.time;
        EXPECT_EQ(local.month, e.month) << c.zone << " " << c.time;
        EXPECT_EQ(local.day, e.day) << c.zone << " " << c.time;
        EXPECT_EQ(local.hour, e.hour) << c.zone << " " << c.time;
        EXPECT_EQ(local.minute, e.minute) << c.zone << " " << c.time;
        EXPECT_EQ(local.second, e.second) << c.zone << " " << c.time;
        EXPECT_EQ(local.millisecond, 0) << c.zone << " " << c.time;
        EXPECT_EQ(local.biasMinutes, e.biasMinutes) << c.zone << " " << c.time;
    }
}

TEST(Clock, ToLocalTimeFailureLeavesFieldsAlone)
{
    CLocalTime local;
    local.year = 1234;
    local.hour = 5;
    // The largest int64 lies some 292 billion years ahead, a year that no int holds, so the
    // conversion fails; the values set above must survive.
    EXPECT_FALSE(ToLocalTime(std::numeric_limits<int64_t>::max(), local));
    EXPECT_EQ(local.year, 1234);
    EXPECT_EQ(local.hour, 5);
}

TEST(Clock, CurrentLocalTimeHasValidFields)
{
    CScopedTimeZone zone(kCentralEurope);
    CLocalTime local;
    ASSERT_TRUE(GetCurrentLocalTime(local));
    EXPECT_GE(local.year, 2024);
    EXPECT_TRUE(local.month >= 1 && local.month <= 12);
    EXPECT_TRUE(local.day >= 1 && local.day <= 31);
    EXPECT_TRUE(local.hour >= 0 && local.hour <= 23);
    EXPECT_TRUE(local.minute >= 0 && local.minute <= 59);
    // 60 leaves room for a leap second.
    EXPECT_TRUE(local.second >= 0 && local.second <= 60);
    EXPECT_TRUE(local.millisecond >= 0 && local.millisecond <= 999);
    // The test may run on any date, so both the winter and the summer bias are accepted.
    EXPECT_TRUE(local.biasMinutes == -60 || local.biasMinutes == -120);
}
