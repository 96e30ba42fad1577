#pragma once
// The real main window over a started application (no recent files), for the widget tests of
// the main window and of the windows and commands it holds.

#include "app/AppTestSupport.h"
#include "app/SrvrApp.h"
#include "ui/MainFrame.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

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
