// The progress window of a perfect stranger search under the offscreen platform: the session's
// posted jobs run while the search does, and the window's Cancel ends the search with the
// matrix unchanged.

#include "core/containers/Matrices.h"
#include "session/documents/DocumentCommandsMatching.h"
#include "ui/ParamTableProgress.h"
#include "ui/QtEventLoop.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

TEST(ParamTableProgress, CancelEndsALongSearchWhilePostedJobsKeepRunning)
{
    CQtEventLoop loop;
    CQtMatchingProgressUi progress;
    CScopedMatchingProgressUi scoped(progress);
    int jobsRun = 0;
    bool posted = false;
    bool cancelled = false;
    // Once the window shows: the session posts from another thread; after two jobs ran, the
    // user presses Cancel.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(widget);
            if (!dialog || !dialog->isVisible() || cancelled)
                continue;
            if (!posted) {
                posted = true;
                std::thread([&] {
                    for (int i = 0; i < 2; ++i)
                        loop.Post([&] { ++jobsRun; });
                }).join();
            }
            if (jobsRun == 2) {
                cancelled = true;
                dialog->cancel();
            }
        }
    });
    watch.start(5);
    // 32 subjects in groups of 4 over 8 periods: far beyond this test's patience.
    CLong2DArray matrix(8, 32);
    matrix.SetAt(0, 0, 7);
    CMatchingSearchLimits limits;
    limits.m_maxSteps = int64_t(1) << 62;
    const EMatchingSearchResult result =
        RunMatchingSearch(
            matrix,
            [](CLong2DArray& m, const CMatchingSearchLimits& bounds) {
                return MatchPerfectStranger(m, 8, 32, 8, bounds);
            },
            limits)
            .m_result;
    watch.stop();
    EXPECT_EQ(result, matchingCancelled);
    EXPECT_EQ(jobsRun, 2);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(matrix.GetAt(0, 0), 7);
    EXPECT_EQ(matrix.GetAt(0, 1), 0);
}
