#pragma once
// The real main window over a loopback application (tests/app/LoopbackAppTest.h), whose scripted
// clients connect over loopback, with the Connection Monitor's texts at hand.

#include "MainFrameFixture.h"
#include "app/LoopbackAppTest.h"

#include "ui/ConnectionMonitor.h"
#include "ui/MainFrame.h"
#include "ui/TableWindow.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class CLoopbackFrameTest : public CLoopbackAppTest {
protected:
    void SetUp() override
    {
        QSettings().clear();
        CLoopbackAppTest::SetUp();
        m_frame = ShowMainFrame(*m_app);
    }
    void TearDown() override
    {
        m_frame.reset();
        CLoopbackAppTest::TearDown();
    }
    // The open Connection Monitor; none while it is closed.
    CConnectionMonitorWindow* Monitor()
    {
        return m_frame->GetSessionWindows().GetConnectionMonitor();
    }
    // The texts of a column of the Connection Monitor, its header first.
    std::vector<std::string> Column(int column)
    {
        std::vector<std::string> texts;
        const CConnectionView& view = Monitor()->GetView();
        for (int row = 0; row < view.GetRowCount(); ++row)
            texts.push_back(view.GetCellText(row, column));
        return texts;
    }

    std::unique_ptr<CMainFrame> m_frame;
};
