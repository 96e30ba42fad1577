/*
 * Checks the parsing of start times, which are either a point in local time or, after a plus sign,
 * a distance from now. Most tests pass a fixed now so that the result does not depend on the
 * clock. Expected points come from LocalTime, so they hold in whatever time zone the test runs.
 */
#include "core/time/ScheduleTime.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {
std::int64_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value lets mktime find out whether daylight saving time applies on that date.
    t.tm_isdst = -1;
    return std::int64_t(std::mktime(&t));
}

const std::int64_t kUnset = -123456789;
}  // namespace

TEST(ScheduleTime, AcceptedForms)
{
    const std::int64_t now = LocalTime(2024, 3, 7, 10, 20, 30);
    struct Case {
        const char* text;
        std::int64_t time;
    };
    // Date parts left out come from now, and minutes or seconds left out are 0, so 9T8 is 9 March
    // 2024 at 08:00. With a plus sign the last number is seconds and the units grow to the left:
    // +1:2:3:4 adds 93784 seconds.
    const Case cases[] = {
        {"14:05", LocalTime(2024, 3, 7, 14, 5, 0)},  // today, seconds 0
        {"14", LocalTime(2024, 3, 7, 14, 0, 0)},
        {"T12", LocalTime(2024, 3, 7, 12, 0, 0)},
        {"9T8", LocalTime(2024, 3, 9, 8, 0, 0)},  // a day of the current month at the full hour
        {"12-25T18:30:15", LocalTime(2024, 12, 25, 18, 30, 15)},
        {"2025-1-2T0:0", LocalTime(2025, 1, 2, 0, 0, 0)},
        {"1970-01-02T00:00:00", LocalTime(1970, 1, 2, 0, 0, 0)},
        {"2024-02-30T12", LocalTime(2024, 3, 1, 12, 0, 0)},  // rolls over into March
        {"23:59:59", LocalTime(2024, 3, 7, 23, 59, 59)},
        {"+30", now + 30},
        {"+5:0", now + 300},
        {"+2:0:0", now + 7200},
        {"+1:2:3:4", now + 86400 + 2 * 3600 + 3 * 60 + 4},  // days first
    };
    for (const auto& c : cases) {
        std::int64_t time = kUnset;
        EXPECT_TRUE(ParseScheduleTime(c.text, time, now)) << c.text;
        EXPECT_EQ(time, c.time) << c.text;
    }
}

TEST(ScheduleTime, RefusedForms)
{
    const std::int64_t now = LocalTime(2024, 3, 7, 10, 20, 30);
    // A day above 31 is refused in any month, while 30 February passes and rolls over. Four
    // numbers need the plus sign, since a clock time has no place for days.
    const char* const cases[] = {
        "",
        "1969-12-31T23:59",
        "2024-13-01T0",
        "2024-0-01T0",
        "2024-03-00T1",
        "2024-03-32T1",
        "2024-03-07T",
        "24:00",
        "12:60",
        "12:00:60",
        "1:2:3:4",
        "1-2-3-4T5",
        "-1:00",
        "x",
        "12::30",
        "+",
        "+1:2:3:4:5",
        "+a",
        "+1::2",
        "T",
    };
    for (const char* text : cases) {
        std::int64_t time = kUnset;
        EXPECT_FALSE(ParseScheduleTime(text, time, now)) << text;
        // A refused text must leave the caller's time as it was.
        EXPECT_EQ(time, kUnset) << text;
    }
}

TEST(ScheduleTime, RelativeTimeAndCurrentClock)
{
    std::int64_t time = kUnset;
    EXPECT_TRUE(ParseRelativeTime("1:0:0:0", time, 1000));
    EXPECT_EQ(time, 1000 + 86400);
    // Large counts are added in 64 bits.
    EXPECT_TRUE(ParseRelativeTime("2147483647:0:0:0", time, 0));
    // The product, about 1.86e14, needs the LL suffix, as it would overflow an int.
    EXPECT_EQ(time, 2147483647LL * 86400);

    // The clock may tick during the call, so it is read before and after, and the result must lie
    // between the two.
    std::int64_t before = std::int64_t(std::time(nullptr));
    EXPECT_TRUE(ParseScheduleTime("+60", time));
    std::int64_t after = std::int64_t(std::time(nullptr));
    EXPECT_GE(time, before + 60);
    EXPECT_LE(time, after + 60);

    // The first argument is the time waited for and the second is now; a time equal to now counts
    // as reached.
    EXPECT_TRUE(IsTimeReached(100, 100));
    EXPECT_TRUE(IsTimeReached(99, 100));
    EXPECT_FALSE(IsTimeReached(101, 100));
    EXPECT_TRUE(IsTimeReached(before));
    EXPECT_FALSE(IsTimeReached(after + 3600));
}

TEST(ScheduleTime, FarYearsDoNotThrow)
{
    std::int64_t time = kUnset;
    // Whether such a year is accepted is left open; the call just must not throw.
    EXPECT_NO_THROW(ParseScheduleTime("2147483647-12-31T23:59:59", time, 0));
}
