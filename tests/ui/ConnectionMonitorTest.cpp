// The Connection Monitor in the real main window under the offscreen platform, with scripted
// clients connected over loopback: it opens once, shows the clients as they come and go, its
// commands are on the route only while it is active, and closing it leaves the matcher without
// a monitor.

#include "LoopbackFrameFixture.h"

#include "ui/GridWidget.h"
#include "ui/QtText.h"

namespace {

using ConnectionMonitorTest = CLoopbackFrameTest;

TEST_F(ConnectionMonitorTest, ShowsTwoScriptedClientsAsTheyConnect)
{
    EXPECT_FALSE(m_frame->GetCommandState(cmdSortClients).enabled);
    ASSERT_TRUE(m_frame->GetCommandState(cmdConnectionMonitor).enabled);
    m_frame->ExecuteCommand(cmdConnectionMonitor);
    ASSERT_NE(Monitor(), nullptr);
    EXPECT_EQ(m_frame->GetShownMenu(), menuConnectionMonitor);
    EXPECT_EQ(FromQString(Monitor()->windowTitle()), "Connection Monitor");
    EXPECT_EQ(Column(0), std::vector<std::string>{"0 clients"});

    ConnectClient("lab-a");
    ConnectClient("lab-b");
    EXPECT_EQ(Column(0), (std::vector<std::string>{"2 clients", "1", "2"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"client name", "lab-a", "lab-b"}));
    // The grid follows: three rows of 18 below the margin, seven columns of at least 100 (wider
    // where a text needs it).
    const CConnectionView& view = Monitor()->GetView();
    const CGridSize total = view.GetTotalSize();
    EXPECT_EQ(total.cy, 9 + 3 * 18 + 3);
    int widths = 0;
    for (int column = 0; column < 7; ++column) {
        EXPECT_GE(view.GetColumnWidth(column), 100);
        widths += view.GetColumnWidth(column);
    }
    EXPECT_EQ(total.cx, 9 + widths + 3);
    EXPECT_FALSE(Monitor()->GetGrid().viewport()->grab().isNull());

    // Its view commands are on the route while it is active.
    EXPECT_TRUE(m_frame->GetCommandState(cmdSortClients).enabled);
    EXPECT_TRUE(m_frame->GetCommandState(cmdDoClientRemove).enabled);
    // Both marks with the mouse: pressed on the first, released on the second, where the
    // selection ends, which clicks it: every mark of the selection is set.
    QWidget* viewport = Monitor()->GetGrid().viewport();
    const int x = 9 + 2 * 100 + 50;
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(x, 9 + 18 + 9));
    QTest::mouseMove(viewport, QPoint(x, 9 + 2 * 18 + 9));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(x, 9 + 2 * 18 + 9));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"selected", "[x]", "[x]"}));
    // A click on one mark alone clears it.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(x, 9 + 2 * 18 + 9));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"selected", "[x]", "[  ]"}));

    // Sort Clients through the menu route.
    m_frame->ExecuteCommand(cmdSortClients);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"client name", "lab-a", "lab-b"}));

    // The command again shows the one monitor.
    m_frame->ExecuteCommand(cmdConnectionMonitor);
    int monitors = 0;
    for (EEXWEMDIChildWindow* child : m_frame->GetChildWindows())
        monitors += dynamic_cast<CConnectionMonitorWindow*>(child) != nullptr;
    EXPECT_EQ(monitors, 1);

    // Closed: the matcher has no monitor; clients still come.
    Monitor()->close();
    QTest::qWait(20);
    EXPECT_EQ(Monitor(), nullptr);
    ConnectClient("lab-c");
    EXPECT_EQ(Matcher().GetConnectionCount(), 3);
    m_frame->ExecuteCommand(cmdConnectionMonitor);
    ASSERT_NE(Monitor(), nullptr);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"3 clients", "1", "2", "3"}));
}

}  // namespace
