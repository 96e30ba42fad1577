/*
 * Tests which clock and which thread the loop checks go by, with no loop, under scopes and while a
 * loop runs. Manual loops give the clock known readings, and a helper thread asks the same thread
 * check from elsewhere. The installed loop is state that all threads see, so a scope left open in
 * one test would change the answers in the next.
 */
#include "platform/LoopThread.h"

#include "platform/Clock.h"
#include "platform/EventLoop.h"

#include <gtest/gtest.h>

#include <thread>

namespace {
// Whether the check passes on another thread than the calling one.
bool OnLoopThreadElsewhere()
{
    bool onLoopThread = true;
    std::thread other([&] { onLoopThread = IsOnLoopThread(); });
    // The join ends the other thread's write to onLoopThread before the value is read.
    other.join();
    return onLoopThread;
}
}  // namespace

TEST(LoopThread, WithoutALoopTheClockIsMonotonicAndEveryThreadPasses)
{
    // The loop reading is taken between two monotonic ones, so the bounds hold however long the
    // thread is delayed.
    const int64_t before = GetMonotonicMilliseconds();
    const int64_t now = GetLoopMilliseconds();
    EXPECT_GE(now, before);
    EXPECT_LE(now, GetMonotonicMilliseconds());
    EXPECT_TRUE(IsOnLoopThread());
    EXPECT_TRUE(OnLoopThreadElsewhere());
}

TEST(LoopThread, AScopeInstallsTheLoopsClockAndThreadAndNestedScopesGiveThemBack)
{
    CManualEventLoop outer;
    CManualEventLoop inner;
    outer.AdvanceClock(1000);
    // Different readings tell which loop answers: 1000 is the outer one, 5 the inner one.
    inner.AdvanceClock(5);
    {
        const CLoopThreadScope outerScope(outer);
        EXPECT_EQ(GetLoopMilliseconds(), 1000);
        // The scope follows the loop rather than a copy of its time, so 1000 + 250 is read as 1250
        // straight away.
        outer.AdvanceClock(250);
        EXPECT_EQ(GetLoopMilliseconds(), 1250);
        EXPECT_TRUE(IsOnLoopThread());
        EXPECT_FALSE(OnLoopThreadElsewhere());
        {
            const CLoopThreadScope innerScope(inner);
            EXPECT_EQ(GetLoopMilliseconds(), 5);
        }
        EXPECT_EQ(GetLoopMilliseconds(), 1250);
        EXPECT_FALSE(OnLoopThreadElsewhere());
    }
    EXPECT_TRUE(OnLoopThreadElsewhere());
    const int64_t before = GetMonotonicMilliseconds();
    const int64_t now = GetLoopMilliseconds();
    EXPECT_GE(now, before);
    EXPECT_LE(now, GetMonotonicMilliseconds());
}

TEST(LoopThread, ThePlainLoopInstallsItselfWhileItRuns)
{
    CPlainEventLoop loop;
    // Both start opposite to what is expected, so a posted call that never ran fails the test.
    bool onLoopThread = false;
    bool elsewhere = true;
    loop.Post([&] {
        onLoopThread = IsOnLoopThread();
        elsewhere = OnLoopThreadElsewhere();
        loop.Quit();
    });
    loop.Run();
    EXPECT_TRUE(onLoopThread);
    EXPECT_FALSE(elsewhere);
    EXPECT_TRUE(OnLoopThreadElsewhere());
}

TEST(LoopThread, ResetForgetsTheLoop)
{
    constexpr int64_t kFarAhead = int64_t(1) << 62;
    CManualEventLoop loop;
    loop.AdvanceClock(kFarAhead);
    const CLoopThreadScope scope(loop);
    ASSERT_EQ(GetLoopMilliseconds(), kFarAhead);
    // The reset comes while the scope is still open, so it is the reset and not the scope's end
    // that brings the real clock back.
    ResetLoopThread();
    EXPECT_TRUE(OnLoopThreadElsewhere());
    EXPECT_LT(GetLoopMilliseconds(), kFarAhead);
}

#ifndef NDEBUG
TEST(LoopThreadDeathTest, TheCheckEndsTheProcessOffTheLoopsThread)
{
    // The threadsafe style runs the test binary afresh for the child, which suits a statement that
    // starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            CManualEventLoop loop;
            const CLoopThreadScope scope(loop);
            std::thread other([] { VX_ASSERT_LOOP_THREAD("The service"); });
            other.join();
        },
        "The service called off the event loop's thread \\(.*LoopThreadTest\\.cpp:[0-9]+\\)");
}
#endif
