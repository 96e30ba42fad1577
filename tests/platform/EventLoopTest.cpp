#include "platform/EventLoop.h"

#include "platform/BreakKey.h"
#include "platform/BreakKeyJobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct CNamedTarget : CLoopTarget {
    CNamedTarget(CEventLoop& loop, std::string name) : CLoopTarget(loop), m_name(std::move(name)) {}
    std::string m_name;
};

}  // namespace

TEST(EventLoop, ManualLoopRunsPostedJobsInOrderIncludingJobsPostedByJobs)
{
    CManualEventLoop loop;
    std::vector<int> ran;
    loop.Post([&] {
        ran.push_back(1);
        loop.Post([&] { ran.push_back(3); });
    });
    loop.Post([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty());  // nothing runs before the loop is asked to
    EXPECT_EQ(loop.RunPending(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(loop.RunPending(), 0u);
}

TEST(EventLoop, JobsPostedFromOtherThreadsKeepEachThreadsOrder)
{
    CManualEventLoop loop;
    std::vector<int> ran;
    constexpr int kPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&loop, &ran, t] {
            for (int i = 0; i < kPerThread; ++i)
                loop.Post([&ran, t, i] { ran.push_back(t * kPerThread + i); });
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(loop.RunPending(), size_t(4 * kPerThread));
    std::vector<int> last(4, -1);
    for (int value : ran) {
        int t = value / kPerThread;
        EXPECT_GT(value % kPerThread, last[t]);
        last[t] = value % kPerThread;
    }
}

TEST(EventLoop, JobForATargetThatIsGoneDoesNothing)
{
    CManualEventLoop loop;
    std::vector<std::string> seen;
    auto first = std::make_unique<CNamedTarget>(loop, "first");
    CNamedTarget second(loop, "second");
    uint64_t firstId = first->GetTargetId();
    EXPECT_NE(firstId, second.GetTargetId());
    EXPECT_EQ(loop.FindTarget(firstId), first.get());

    auto record = [&](CLoopTarget& t) { seen.push_back(static_cast<CNamedTarget&>(t).m_name); };
    loop.PostToTarget(firstId, record);
    loop.PostToTarget(second.GetTargetId(), record);
    first.reset();
    // A new target never gets the id of the old one.
    CNamedTarget third(loop, "third");
    EXPECT_NE(third.GetTargetId(), firstId);
    loop.PostToTarget(firstId, record);
    loop.RunPending();
    EXPECT_EQ(seen, (std::vector<std::string>{"second"}));
    EXPECT_EQ(loop.FindTarget(firstId), nullptr);
}

TEST(EventLoop, ManualTimerFiresAtEachDueTimeOfTheFakeClock)
{
    CManualEventLoop loop;
    std::vector<int64_t> ticks;
    loop.SetTimer(1000, [&] { ticks.push_back(loop.GetMilliseconds()); });
    loop.AdvanceClock(999);
    EXPECT_TRUE(ticks.empty());
    loop.AdvanceClock(2001);
    EXPECT_EQ(ticks, (std::vector<int64_t>{1000, 2000, 3000}));
    EXPECT_EQ(loop.GetMilliseconds(), 3000);

    // Setting the timer again replaces it and counts from now; a killed timer is silent.
    int replaced = 0;
    loop.SetTimer(500, [&] { ++replaced; });
    loop.AdvanceClock(1000);
    EXPECT_EQ(replaced, 2);
    EXPECT_EQ(ticks.size(), 3u);
    loop.KillTimer();
    loop.AdvanceClock(5000);
    EXPECT_EQ(replaced, 2);
    EXPECT_FALSE(loop.HasTimer());
}

TEST(EventLoop, ManualTimerRunsJobsPostedByATickBeforeTheNextTick)
{
    CManualEventLoop loop;
    std::vector<std::string> order;
    loop.SetTimer(10, [&] {
        order.push_back("tick");
        loop.Post([&] { order.push_back("job"); });
    });
    loop.AdvanceClock(20);
    EXPECT_EQ(order, (std::vector<std::string>{"tick", "job", "tick", "job"}));

    // A tick that kills the timer ends the ticking at once.
    int ticks = 0;
    loop.SetTimer(10, [&] {
        ++ticks;
        loop.KillTimer();
    });
    loop.AdvanceClock(100);
    EXPECT_EQ(ticks, 1);
}

TEST(EventLoop, PlainLoopRunsJobsFromOtherThreadsUntilQuit)
{
    CPlainEventLoop loop;
    std::vector<int> ran;
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i)
            loop.Post([&ran, i] { ran.push_back(i); });
        loop.Post([&] { loop.Quit(); });
        loop.Post([&] { ran.push_back(-1); });  // after Quit: not run by this Run
    });
    loop.Run();
    poster.join();
    ASSERT_EQ(ran.size(), 100u);
    // A Quit that comes before Run still ends it, and the job left over runs in the next Run.
    loop.Quit();
    loop.Run();
    loop.Post([&] { loop.Quit(); });
    loop.Run();
    EXPECT_EQ(ran.back(), -1);
    ran.pop_back();
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(ran[size_t(i)], i);
}

TEST(EventLoop, PlainLoopTimerTicksWithTheClockAndStopsWhenKilled)
{
    // The loop's clock moves only in the jobs below, so every due time is known exactly.
    std::atomic<int64_t> now{1000};
    CPlainEventLoop loop([&] { return now.load(); });
    std::vector<int64_t> ticks;
    std::vector<std::string> order;
    loop.SetTimer(10, [&] {
        ticks.push_back(loop.GetMilliseconds());
        order.push_back("tick");
    });
    auto setClock = [&](int64_t ms, const char* name) {
        loop.Post([&, ms, name] {
            now = ms;
            order.push_back(name);
        });
    };
    setClock(1009, "a");  // not yet due
    setClock(1010, "b");  // due: the tick comes before the next job, though jobs are queued
    setClock(1045, "c");  // three intervals late: one tick, and the next is due at 1055
    setClock(1054, "d");
    setClock(1055, "e");
    loop.Post([&] {
        loop.KillTimer();
        now = 9000;
        order.push_back("killed");
    });
    loop.Post([&] { loop.Quit(); });
    loop.Run();
    EXPECT_EQ(ticks, (std::vector<int64_t>{1010, 1045, 1055}));
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "tick", "c", "tick", "d", "e", "tick",
                                               "killed"}));
}

TEST(EventLoop, PlainLoopTimerRunsOnTheRealClock)
{
    CPlainEventLoop loop;
    std::vector<int64_t> ticks;
    int64_t start = loop.GetMilliseconds();
    loop.SetTimer(1, [&] {
        ticks.push_back(loop.GetMilliseconds());
        if (ticks.size() == 3) {
            loop.KillTimer();
            loop.Quit();
        }
    });
    loop.Run();
    ASSERT_EQ(ticks.size(), 3u);
    // The first tick is not early; the clock never goes back.
    EXPECT_GE(ticks[0], start + 1);
    EXPECT_LE(ticks[0], ticks[1]);
    EXPECT_LE(ticks[1], ticks[2]);
}

TEST(EventLoop, PlainLoopTimerTicksThoughTheQueueIsNeverEmpty)
{
    CPlainEventLoop loop;
    int ticks = 0;
    int jobs = 0;
    // Each job queues the next: without the timer being looked at between jobs it would never
    // tick.
    std::function<void()> busy = [&] {
        ++jobs;
        loop.Post(busy);
    };
    loop.Post(busy);
    loop.SetTimer(1, [&] {
        if (++ticks == 3) {
            loop.KillTimer();
            loop.Quit();
        }
    });
    loop.Run();
    EXPECT_EQ(ticks, 3);
    EXPECT_GT(jobs, 0);
}

// Urgent jobs (quitting, accepting) run before the next ordinary job however long the queue;
// one that an urgent job posts waits for an ordinary job, so urgent work cannot starve the rest.
TEST(EventLoop, UrgentJobsRunBeforeTheQueuedJobsAndTakeTurnsWithThem)
{
    auto check = [](CEventLoop& loop, const std::function<void()>& run) {
        std::vector<std::string> order;
        for (int i = 0; i < 3; ++i)
            loop.Post([&order, i] { order.push_back("job" + std::to_string(i)); });
        std::function<void()> accept = [&] {
            order.push_back("urgent");
            if (order.size() < 3)
                loop.PostUrgent(accept);
        };
        loop.PostUrgent(accept);
        run();
        EXPECT_EQ(order, (std::vector<std::string>{"urgent", "job0", "urgent", "job1", "job2"}));
    };
    CManualEventLoop manual;
    check(manual, [&] { manual.RunPending(); });
    CPlainEventLoop plain;
    check(plain, [&] {
        plain.Post([&] { plain.Quit(); });
        plain.Run();
    });
}

TEST(EventLoop, InterruptIsWaitingUntilTheInterruptingJobBegins)
{
    CManualEventLoop loop;
    std::vector<bool> seen;
    loop.Post([&] { seen.push_back(loop.IsInterruptWaiting()); });
    EXPECT_FALSE(loop.IsInterruptWaiting());
    loop.PostUrgent([&] { seen.push_back(loop.IsInterruptWaiting()); }, true);
    EXPECT_TRUE(loop.IsInterruptWaiting());
    loop.PostUrgent([&] { seen.push_back(loop.IsInterruptWaiting()); });
    loop.RunPending();
    EXPECT_EQ(seen, (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(loop.IsInterruptWaiting());
}

// Work deferred to a turn's end runs once the turn's jobs have run and before the jobs they
// posted; outside a turn nothing is deferred.
TEST(EventLoop, DeferredWorkRunsAtTheEndOfTheTurn)
{
    auto check = [](CEventLoop& loop, const std::function<void()>& run) {
        std::vector<std::string> order;
        EXPECT_FALSE(loop.IsInTurn());
        EXPECT_FALSE(loop.DeferToTurnEnd([&] { order.push_back("never"); }));
        loop.Post([&] {
            EXPECT_TRUE(loop.IsInTurn());
            order.push_back("a");
            EXPECT_TRUE(loop.DeferToTurnEnd([&] {
                order.push_back("end");
                // Deferred from the turn's end: still this turn's.
                EXPECT_TRUE(loop.DeferToTurnEnd([&] { order.push_back("end2"); }));
            }));
            loop.Post([&] {
                order.push_back("next turn");
                EXPECT_TRUE(loop.DeferToTurnEnd([&] { order.push_back("next end"); }));
            });
        });
        loop.Post([&] { order.push_back("b"); });
        run();
        EXPECT_FALSE(loop.IsInTurn());
        EXPECT_EQ(order,
                  (std::vector<std::string>{"a", "b", "end", "end2", "next turn", "next end"}));
    };
    CManualEventLoop manual;
    check(manual, [&] { manual.RunPending(); });
    CPlainEventLoop plain;
    check(plain, [&] {
        // Posted before Run: the three jobs, and the quit behind them, form the first turn
        // (the job posted by the first waits for the next turn, and Quit ends the loop after
        // this turn's deferred work), so the last two run in the second Run.
        plain.Post([&] { plain.Quit(); });
        plain.Run();
        plain.Post([&] { plain.Quit(); });
        plain.Run();
    });
}

// The tick of the manual loop and the jobs it posts are one turn.
TEST(EventLoop, ManualTickIsATurn)
{
    CManualEventLoop loop;
    std::vector<std::string> order;
    loop.SetTimer(10, [&] {
        order.push_back("tick");
        EXPECT_TRUE(loop.DeferToTurnEnd([&] { order.push_back("end"); }));
        loop.Post([&] { order.push_back("job"); });
    });
    loop.AdvanceClock(10);
    EXPECT_EQ(order, (std::vector<std::string>{"tick", "job", "end"}));
}

// A break request of the language stops the program that runs when it comes, not a later one.
TEST(EventLoop, BreakRequestIsDroppedBeforeEachJob)
{
    CManualEventLoop loop;
    std::vector<bool> seen;
    PostJobsThatSeeTheBreakKey(loop, seen);
    loop.RunPending();
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
    ClearBreakKey();
}

// A turn that runs out of time ends after the job that used it up: its deferred work runs
// before the jobs left over, which stay ahead of those posted later.
TEST(EventLoop, PlainTurnEndsWhenItsTimeIsUp)
{
    std::atomic<int64_t> now{0};
    CPlainEventLoop loop([&] { return now.load(); });
    std::vector<std::string> order;
    loop.Post([&] {
        order.push_back("slow");
        now += CPlainEventLoop::kTurnBudgetMs;
        loop.DeferToTurnEnd([&] {
            order.push_back("end");
            loop.Post([&] { order.push_back("posted at the end"); });
        });
    });
    loop.Post([&] { order.push_back("left over"); });
    loop.Post([&] { loop.Quit(); });
    loop.Run();
    loop.Post([&] { loop.Quit(); });
    loop.Run();
    EXPECT_EQ(order, (std::vector<std::string>{"slow", "end", "left over", "posted at the end"}));
}

// A plain loop on a clock of its own, and jobs that take some of it: the first job of a turn
// defers the turn's end, which takes some more.
struct CTimedTurns {
    // A job named name that takes ms of the clock; when it defers its turn's end, that takes
    // endMs.
    CEventLoop::Job Job(char name, int64_t ms, int64_t endMs)
    {
        return [this, name, ms, endMs] {
            order += name;
            now += ms;
            if (!endDeferred) {
                endDeferred = true;
                loop.DeferToTurnEnd([this, endMs] {
                    order += '|';
                    now += endMs;
                    endDeferred = false;
                });
            }
        };
    }

    std::atomic<int64_t> now{0};
    CPlainEventLoop loop{[this] { return now.load(); }};
    std::string order;  // the jobs' names, "|" at each turn's end
    bool endDeferred = false;
};

// A turn whose deferred work took long lets the next turn run kTurnEndShare times as long, up
// to kMaxTurnBudgetMs; after a quick end a turn has kTurnBudgetMs again.
TEST(EventLoop, PlainTurnAfterALongEndRunsLonger)
{
    static_assert(CPlainEventLoop::kTurnBudgetMs == 10 && CPlainEventLoop::kTurnEndShare == 8 &&
                  CPlainEventLoop::kMaxTurnBudgetMs == 100);
    CTimedTurns turns;
    CPlainEventLoop& loop = turns.loop;
    const auto post = [&](char name, int64_t ms, int64_t endMs) {
        loop.Post(turns.Job(name, ms, endMs));
    };
    post('A', 10, 3);  // its end takes 3 ms: the next turn has 24
    post('B', 10, 0);  // 10, 20, then C's 30 end the turn; its end takes nothing: 10 again
    post('C', 10, 0);
    post('D', 10, 0);
    post('E', 10, 50);  // an end of 50 ms: 400, kept to 100
    for (const char name : std::string("FGHIJ"))
        post(name, 30, 0);
    loop.Post([&] { loop.Quit(); });
    loop.Run();
    EXPECT_EQ(turns.order, "A|BCD|E|FGHI|J|");
}

// What an urgent job sends (a new client's welcome) goes out at its turn's end: a turn in which
// one ran ends kTurnBudgetMs after it, however long its budget.
TEST(EventLoop, PlainTurnEndsSoonAfterAnUrgentJob)
{
    CTimedTurns turns;
    CPlainEventLoop& loop = turns.loop;
    loop.Post(turns.Job('A', 10, 50));  // the next turn has 100 ms
    loop.Post(turns.Job('B', 5, 0));
    loop.Post([&, c = turns.Job('C', 5, 0)] {
        c();
        loop.PostUrgent(turns.Job('U', 0, 0));
    });
    for (const char name : std::string("DEFGH"))
        loop.Post(turns.Job(name, 5, 0));
    loop.Post([&] { loop.Quit(); });
    loop.Run();
    // U runs at 10 ms of the turn, which then ends at 20 (after D and E), not at 100.
    EXPECT_EQ(turns.order, "A|BCUDE|FG|H|");
}

// A burst of urgent jobs (the hellos of clients that start at once) is bounded by the turn's time
// as the ordinary jobs are: each turn ends, with its deferred work, once its time is up, and the
// urgent jobs left begin the next turn, still ahead of the ordinary ones.
TEST(EventLoop, PlainTurnBoundsABurstOfUrgentJobs)
{
    CTimedTurns turns;
    CPlainEventLoop& loop = turns.loop;
    loop.Post([&] {
        for (const char name : std::string("UVWXYZ"))
            loop.PostUrgent(turns.Job(name, 4, 0));
    });
    loop.Post(turns.Job('A', 1, 0));
    loop.Post([&] { loop.Quit(); });
    loop.Run();
    // Turns of 10 ms: U, V and W take 12 of the first, X, Y and Z the next; A waits for them.
    EXPECT_EQ(turns.order, "UVW|XYZA|");
}
