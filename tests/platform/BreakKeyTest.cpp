#include "platform/BreakKey.h"

#include <gtest/gtest.h>

#include <csignal>

TEST(BreakKey, SignalMakesItPendingUntilCleared)
{
    ASSERT_TRUE(InitBreakKey());
    ClearBreakKey();
    EXPECT_FALSE(IsBreakKeyPending());

    ASSERT_EQ(std::raise(SIGUSR1), 0);  // handled: the test process goes on
    EXPECT_TRUE(IsBreakKeyPending());
    EXPECT_TRUE(IsBreakKeyPending());  // asking does not consume the request

    ClearBreakKey();
    EXPECT_FALSE(IsBreakKeyPending());

    SetBreakKeyPending();
    EXPECT_TRUE(IsBreakKeyPending());
    ClearBreakKey();
    EXPECT_FALSE(IsBreakKeyPending());
}

// The retry key: SIGUSR2 makes a request that taking it consumes.
TEST(BreakKey, TheRetrySignalMakesARequestThatIsTakenOnce)
{
    ASSERT_TRUE(InitRetryKey());
    TakeRetryKey();
    EXPECT_FALSE(TakeRetryKey());
    ASSERT_EQ(std::raise(SIGUSR2), 0);  // handled: the test process goes on
    EXPECT_TRUE(TakeRetryKey());
    EXPECT_FALSE(TakeRetryKey());
    SetRetryKeyPending();
    EXPECT_TRUE(TakeRetryKey());
}
