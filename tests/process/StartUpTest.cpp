/*
 * Checks how start-up stamps format a convertible time, and that an unconvertible one ends the
 * program with code 1 and a message.
 */
#include "process/StartUp.h"

#include "ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {
constexpr int64_t kUnconvertible = std::numeric_limits<int64_t>::max();
}  // namespace

TEST(StartUp, StampsOfATimeThatConverts)
{
    // Fixes the zone so the expected text holds on any machine: 13:05:09 UTC gives 1305, without
    // seconds.
    CScopedTimeZone zone("UTC0");
    EXPECT_EQ(StartUpDateStamp(1709816709), "240307");
    EXPECT_EQ(StartUpTimeStamp(1709816709), "240307_1305");
}

TEST(StartUpDeathTest, UnconvertibleTimeDuringStartUpEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartUpTimeStamp(kUnconvertible), testing::ExitedWithCode(1),
                "Error in getting time\\. Check your system time\\.");
    EXPECT_EXIT(StartUpDateStamp(kUnconvertible), testing::ExitedWithCode(1),
                "Error in getting time\\. Check your system time\\.");
}
