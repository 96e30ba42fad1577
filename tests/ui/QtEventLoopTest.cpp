// The Qt adapter of the event loop: order of jobs from several threads, jobs during a modal
// dialog, a failing job, the timer.

#include "core/Message.h"
#include "ui/QtEventLoop.h"

#include <QDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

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

TEST(QtEventLoop, AJobPostedDuringAModalDialogRunsMeanwhile)
{
    CQtEventLoop loop;
    std::vector<std::string> ran;
    loop.Post([&] {
        QDialog dialog;
        // Another thread posts while the dialog waits; the job ends the dialog.
        QTimer::singleShot(0, [&] {
            std::thread([&] {
                loop.Post([&] {
                    ran.push_back("during the dialog");
                    dialog.accept();
                });
            }).join();
        });
        ran.push_back("dialog opens");
        dialog.exec();
        ran.push_back("dialog closed");
    });
    loop.Post([&] { ran.push_back("after"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 4; }, 30000));
    // The dialog's loop runs the jobs in their order: the one posted before the dialog's first.
    EXPECT_EQ(ran, (std::vector<std::string>{"dialog opens", "after", "during the dialog",
                                             "dialog closed"}));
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
    EXPECT_EQ(ui.m_shown, std::vector<std::string>{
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
