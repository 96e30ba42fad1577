/*
 * Checks the text forms of times: ISO 8601 with milliseconds and zone offset, and short date and
 * time stamps. Tests that depend on the zone set it through CScopedTimeZone, so the results do not
 * follow the machine's own setting. A time that cannot be converted gives stamps of placeholder
 * fields, and an optional flag tells the caller so.
 */
#include "core/time/TimeHelpers.h"

#include "ScopedTimeZone.h"
#include "core/messages/Message.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <regex>

namespace {
// The largest 64-bit second count lies in a year far too large for the calendar fields.
constexpr int64_t kUnconvertible = std::numeric_limits<int64_t>::max();

// Returns to start-up at the end of the scope, as every test expects it.
class CStartUpFinishedScope {
public:
    CStartUpFinishedScope() { SetStartUpFinished(true); }
    ~CStartUpFinishedScope() { SetStartUpFinished(false); }
};
}  // namespace

TEST(TimeHelpers, FormatIso8601)
{
    // The last field holds minutes west of UTC, so its sign is the reverse of the one written:
    // -330 becomes +05:30 and 570 becomes -09:30.
    struct Case {
        CLocalTime local;
        const char* expected;
    } cases[] = {
        {{2024, 3, 7, 14, 5, 9, 42, -60}, "2024-03-07T14:05:09.042+01:00"},
        {{2024, 12, 31, 23, 59, 59, 999, 0}, "2024-12-31T23:59:59.999+00:00"},
        {{1999, 1, 2, 3, 4, 5, 6, 300}, "1999-01-02T03:04:05.006-05:00"},
        {{2024, 1, 15, 17, 30, 0, 0, -330}, "2024-01-15T17:30:00.000+05:30"},
        {{2024, 1, 15, 2, 30, 0, 0, 570}, "2024-01-15T02:30:00.000-09:30"},
        {{2024, 1, 15, 2, 30, 0, 0, -765}, "2024-01-15T02:30:00.000+12:45"},
        // Less than an hour west of UTC keeps its minus sign.
        {{1900, 1, 1, 0, 0, 0, 0, 30}, "1900-01-01T00:00:00.000-00:30"},
        {{1900, 1, 1, 0, 0, 0, 0, -30}, "1900-01-01T00:00:00.000+00:30"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatIso8601(c.local), c.expected);
}

TEST(TimeHelpers, GetLocalTimeIso8601)
{
    // In this notation too, a negative offset means east of UTC, hence the +05:30 in the pattern
    // below.
    CScopedTimeZone zone("IST-5:30");
    std::string text;
    GetLocalTimeIso8601(text);
    EXPECT_TRUE(
        std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d\d\d\+05:30)")))
        << text;
}

TEST(TimeHelpers, DateAndTimeStamps)
{
    // The first time is 13:05 UTC, thus 14:05 in Central Europe, and the July row is two hours
    // ahead because of summer time. In the last row 03:00 UTC on 1 January 2000 is still the
    // evening before in the eastern US, so the date must come from local time too.
    struct Case {
        const char* zone;
        int64_t time;
        const char* date;
        const char* stamp;
    } cases[] = {
        {"UTC0", 1709816709, "240307", "240307_1305"},
        {kCentralEurope, 1709816709, "240307", "240307_1405"},
        {kCentralEurope, 1719835200, "240701", "240701_1400"},
        {"UTC0", 946684800, "000101", "000101_0000"},
        {kUsEast, 946695600, "991231", "991231_2200"},
    };
    for (const Case& c : cases) {
        CScopedTimeZone zone(c.zone);
        EXPECT_EQ(FormatDateStamp(c.time), c.date) << c.zone << " " << c.time;
        EXPECT_EQ(FormatTimeStamp(c.time), c.stamp) << c.zone << " " << c.time;
    }
}

TEST(TimeHelpers, UnconvertibleTimeAfterStartUpGivesUnknownFields)
{
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    CStartUpFinishedScope finished;
    EXPECT_TRUE(IsStartUpFinished());
    EXPECT_EQ(FormatDateStamp(kUnconvertible), "000000");
    // The date part falls back to zeros, but hour and minute are each written as -1.
    EXPECT_EQ(FormatTimeStamp(kUnconvertible), "000000_-1-1");
    // Once start-up is finished, a failed conversion must not show a message.
    EXPECT_TRUE(ui.m_shown.empty());
}

TEST(TimeHelpers, StampsSayWhetherTheTimeConverted)
{
    CScopedTimeZone zone("UTC0");
    bool converted = false;
    EXPECT_EQ(FormatTimeStamp(1709816709, &converted), "240307_1305");
    EXPECT_TRUE(converted);
    EXPECT_EQ(FormatTimeStamp(kUnconvertible, &converted), "000000_-1-1");
    EXPECT_FALSE(converted);
    // A failed EXPECT does not end the test, so the flag is reset to make the next check stand
    // alone.
    converted = false;
    EXPECT_EQ(FormatDateStamp(1709816709, &converted), "240307");
    EXPECT_TRUE(converted);
    EXPECT_EQ(FormatDateStamp(kUnconvertible, &converted), "000000");
    EXPECT_FALSE(converted);
}
