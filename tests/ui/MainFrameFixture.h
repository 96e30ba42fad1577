#pragma once
// The real main window over a started application (no recent files), for the widget tests of
// the main window and of the windows and commands it holds.

#include "app/AppTestSupport.h"
#include "app/SrvrApp.h"
#include "ui/MainFrame.h"
#include "ui/QtText.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The main window over the application, shown at 900 x 600 and exposed.
inline std::unique_ptr<CMainFrame> ShowMainFrame(CSrvrApp& app)
{
    auto frame = std::make_unique<CMainFrame>(app);
    frame->resize(900, 600);
    frame->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    return frame;
}

class CMainFrameTest : public CAppTest {
protected:
    void SetUp() override
    {
        QSettings().clear();
        m_app = MakeApp();
        ASSERT_EQ(m_app->InitInstance({}, kSession, kDate), startUpRunning);
        m_frame = std::make_unique<CMainFrame>(*m_app);
        m_frame->show();
    }
    void TearDown() override
    {
        m_frame.reset();
        m_app->ExitInstance();
        m_app.reset();
    }

    std::unique_ptr<CSrvrApp> m_app;
    std::unique_ptr<CMainFrame> m_frame;
};

// The texts of the View menu's window entries.
inline std::vector<std::string> WindowEntries(CMainFrame& frame)
{
    std::vector<std::string> texts;
    for (QAction* top : frame.menuBar()->actions())
        if (top->menu() && top->text() == QStringLiteral("&View"))
            for (QAction* action : top->menu()->actions()) {
                const int id = action->data().toInt();
                if (id >= cmdFirstWindowEntry && id < cmdFirstWindowEntry + kMaxDynamicEntries)
                    texts.push_back(FromQString(action->text()));
            }
    return texts;
}
