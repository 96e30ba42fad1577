// The Qt adapter of the event loop: order of jobs from several threads, jobs during a modal
// dialog, a failing job, the timer.

#include "core/messages/Message.h"
#include "platform/BreakKey.h"
#include "platform/BreakKeyJobs.h"
#include "ui/QtEventLoop.h"

#include <QDialog>
#include <QKeyEvent>
#include <QWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace {
// A widget whose keys and User events call what the test gives.
class CKeys : public QWidget {
public:
    std::function<void()> onKey;
    std::function<void()> onOther;

protected:
    void keyPressEvent(QKeyEvent*) override { onKey(); }
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User) {
            onOther();
            return true;
        }
        return QWidget::event(e);
    }
};
}  // namespace

TEST(QtEventLoop, JobsFromFourThreadsRunInTheOrderEachPostedThem)
{
    CQtEventLoop loop;
    constexpr int kThreads = 4, kJobs = 2000;
    std::vector<std::pair<int, int>> ran;  // (thread, sequence), on the GUI thread only
    const std::thread::id gui = std::this_thread::get_id();
    std::atomic<bool> offThread{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kJobs; ++i)
                loop.Post([&, t, i] {
                    if (std::this_thread::get_id() != gui)
                        offThread = true;
                    ran.emplace_back(t, i);
                });
        });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == kThreads * kJobs; }, 60000));
    EXPECT_FALSE(offThread);
    std::map<int, int> next;
    for (const auto& [thread, sequence] : ran) {
        EXPECT_EQ(sequence, next[thread]) << "thread " << thread;
        next[thread] = sequence + 1;
    }
}

// A job that opens a modal dialog (a program's message in the middle of its work) lets nothing
// of itself out before it ends: the dialog's loop delivers what is posted meanwhile, yet the job
// posted runs only after the dialog's job, and a tick that comes due waits too; the work the job
// deferred before and after the dialog runs at its turn's end, before the job posted meanwhile.
TEST(QtEventLoop, AJobsDialogHoldsTheOtherJobsAndLetsNothingOfTheJobOut)
{
    CQtEventLoop loop;
    std::vector<std::string> ran;
    bool dialogOpen = false;
    bool tickedInTheDialog = false;
    loop.Post([&] {
        loop.DeferToTurnEnd([&] { ran.push_back("deferred before the dialog"); });
        loop.SetTimer(1, [&] {
            tickedInTheDialog = tickedInTheDialog || dialogOpen;
            loop.KillTimer();
            ran.push_back("tick");
        });
        QDialog dialog;
        // Another thread posts while the dialog waits; its wake-up is delivered, the ticks come
        // due, and the dialog is answered.
        QTimer::singleShot(0, [&] {
            std::thread([&] {
                loop.Post([&] { ran.push_back("posted during the dialog"); });
            }).join();
            QCoreApplication::sendPostedEvents();
            QTest::qWait(20);
            dialog.accept();
        });
        ran.push_back("dialog opens");
        dialogOpen = true;
        dialog.exec();
        dialogOpen = false;
        ran.push_back("dialog closed");
        EXPECT_TRUE(loop.IsInTurn());
        loop.DeferToTurnEnd([&] { ran.push_back("deferred after the dialog"); });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 6; }, 30000));
    EXPECT_FALSE(tickedInTheDialog);
    ran.erase(std::find(ran.begin(), ran.end(), "tick"));
    EXPECT_EQ(ran, (std::vector<std::string>{
                       "dialog opens", "dialog closed", "deferred before the dialog",
                       "deferred after the dialog", "posted during the dialog"}));
}

// A dialog that an event of the experimenter's opens (a file dialog, a search's progress window)
// lets the jobs behind it run meanwhile, in turns of their own, after the work that the event
// deferred so far (the clients are not held by the experimenter's dialog); what it defers after
// the dialog comes at the end of its turn.
TEST(QtEventLoop, AnExperimentersDialogLetsTheJobsRunMeanwhile)
{
    ASSERT_NE(dynamic_cast<CLoopApplication*>(QCoreApplication::instance()), nullptr);
    CQtEventLoop loop;
    std::vector<std::string> ran;
    CKeys widget;
    widget.onKey = [&] {
        loop.DeferToTurnEnd([&] { ran.push_back("deferred before the dialog"); });
        QDialog dialog;
        QTimer::singleShot(0, [&] {
            std::thread([&] {
                loop.Post([&] {
                    loop.DeferToTurnEnd([&] { ran.push_back("deferred by the dialog's job"); });
                    ran.push_back("during the dialog");
                    dialog.accept();
                });
            }).join();
        });
        ran.push_back("dialog opens");
        dialog.exec();
        ran.push_back("dialog closed");
        EXPECT_TRUE(loop.IsInTurn());
        loop.DeferToTurnEnd([&] { ran.push_back("deferred after the dialog"); });
    };
    QTest::keyClick(&widget, Qt::Key_A);
    EXPECT_EQ(ran, (std::vector<std::string>{"dialog opens", "deferred before the dialog",
                                             "during the dialog", "deferred by the dialog's job",
                                             "dialog closed", "deferred after the dialog"}));
}

// A break request of the language stops the program that runs when it comes, not a later one.
TEST(QtEventLoop, ABreakRequestIsDroppedBeforeEachJob)
{
    CQtEventLoop loop;
    std::vector<bool> seen;
    PostJobsThatSeeTheBreakKey(loop, seen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 3; }, 30000));
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
    ClearBreakKey();
}

TEST(QtEventLoop, AFailingJobIsReportedAndTheLoopGoesOn)
{
    CRecordingMessageUi ui;
    const CScopedMessageUi scoped(ui);
    CQtEventLoop loop;
    bool next = false;
    int ticks = 0;
    loop.Post([] { throw std::runtime_error("table missing"); });
    loop.Post([&] { next = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return next; }, 30000));
    EXPECT_EQ(ui.m_shown,
              std::vector<std::string>{
                  "\"Work of the session\" failed: table missing\nThe server goes on."});
    loop.SetTimer(5, [&] {
        if (++ticks == 2)
            throw std::runtime_error("tick");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 4; }, 30000));
    loop.KillTimer();
    EXPECT_EQ(ui.m_shown.size(), 2u);
    const int64_t before = loop.GetMilliseconds();
    EXPECT_GE(loop.GetMilliseconds(), before);
}

// Turns as without windows: the work a turn defers runs at its end, after the turn's jobs and
// before the jobs they post; a tick is a turn of its own; outside a turn nothing is deferred.
TEST(QtEventLoop, DeferredWorkRunsAtTheEndOfTheTurnBeforeTheJobsItsJobsPost)
{
    CQtEventLoop loop;
    std::vector<std::string> ran;
    EXPECT_FALSE(loop.IsInTurn());
    EXPECT_FALSE(loop.DeferToTurnEnd([&] { ran.push_back("never"); }));
    loop.Post([&] {
        EXPECT_TRUE(loop.IsInTurn());
        EXPECT_TRUE(loop.DeferToTurnEnd([&] {
            ran.push_back("end of turn");
            // Deferred meanwhile: still this turn's end.
            loop.DeferToTurnEnd([&] { ran.push_back("end of turn, again"); });
        }));
        loop.Post([&] { ran.push_back("posted by the job"); });
        ran.push_back("job");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 4; }, 30000));
    EXPECT_EQ(ran, (std::vector<std::string>{"job", "end of turn", "end of turn, again",
                                             "posted by the job"}));

    ran.clear();
    loop.SetTimer(1, [&] {
        loop.KillTimer();
        loop.DeferToTurnEnd([&] { ran.push_back("end of the tick's turn"); });
        ran.push_back("tick");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 2; }, 30000));
    EXPECT_EQ(ran, (std::vector<std::string>{"tick", "end of the tick's turn"}));
    EXPECT_FALSE(loop.IsInTurn());
}

// Urgent jobs (accepting, quitting) go ahead of the ordinary jobs that wait, and an interrupting
// one is seen as waiting until it begins.
TEST(QtEventLoop, UrgentJobsRunBeforeTheOrdinaryJobsWaiting)
{
    CQtEventLoop loop;
    std::vector<std::string> ran;
    bool waitingSeen = false;
    loop.Post([&] {
        for (int i = 0; i < 3; ++i)
            loop.Post([&, i] { ran.push_back("ordinary " + std::to_string(i)); });
        std::thread([&] {
            loop.PostUrgent(
                [&] {
                    EXPECT_FALSE(loop.IsInterruptWaiting());
                    ran.push_back("urgent");
                },
                true);
        }).join();
        waitingSeen = loop.IsInterruptWaiting();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 4; }, 30000));
    EXPECT_TRUE(waitingSeen);
    EXPECT_EQ(ran, (std::vector<std::string>{"urgent", "ordinary 0", "ordinary 1", "ordinary 2"}));
}

// A burst of urgent jobs (the hellos of clients that start at once) is bounded by the turn's time
// as without windows: each job here outlasts any turn's time, so each ends a turn of its own.
TEST(QtEventLoop, ATurnBoundsABurstOfUrgentJobs)
{
    CQtEventLoop loop;
    std::string order;  // the jobs' names, "|" at each turn's end
    bool endDeferred = false;
    const auto urgent = [&](char name) {
        return [&, name] {
            order += name;
            const int64_t begin = loop.GetMilliseconds();
            while (loop.GetMilliseconds() <= begin + CPlainEventLoop::kMaxTurnBudgetMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!endDeferred) {
                endDeferred = true;
                loop.DeferToTurnEnd([&] {
                    order += '|';
                    endDeferred = false;
                });
            }
        };
    };
    loop.Post([&] {
        for (const char name : std::string("UVW"))
            loop.PostUrgent(urgent(name));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 6; }, 30000));
    EXPECT_EQ(order, "U|V|W|");
}

// A key, click or command of the experimenter's outside a turn is a turn of its own: what its
// handling defers runs when the handling returns (so that, say, a treatment started from the menu
// reaches the files as one commit); within a turn it belongs to that turn, and other events are
// no turns.
TEST(QtEventLoop, AnEventOfTheExperimentersIsATurnOfItsOwn)
{
    ASSERT_NE(dynamic_cast<CLoopApplication*>(QCoreApplication::instance()), nullptr);
    CQtEventLoop loop;
    std::vector<std::string> ran;
    CKeys widget;
    widget.onKey = [&] {
        ran.push_back(loop.IsInTurn() ? "key in a turn" : "key outside");
        loop.DeferToTurnEnd([&] { ran.push_back("end of the key's turn"); });
    };
    widget.onOther = [&] { ran.push_back(loop.IsInTurn() ? "other in a turn" : "other outside"); };
    QTest::keyClick(&widget, Qt::Key_A);
    ran.push_back("key handled");
    QEvent other(QEvent::User);
    QCoreApplication::sendEvent(&widget, &other);
    EXPECT_EQ(ran, (std::vector<std::string>{"key in a turn", "end of the key's turn",
                                             "key handled", "other outside"}));
    EXPECT_FALSE(loop.IsInTurn());

    // Sent by a job: part of the job's turn, its deferred work at that turn's end.
    ran.clear();
    loop.Post([&] {
        QTest::keyClick(&widget, Qt::Key_B);
        ran.push_back("job");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 3; }, 30000));
    EXPECT_EQ(ran, (std::vector<std::string>{"key in a turn", "job", "end of the key's turn"}));
}
