// The run-time table windows in the real main window under the offscreen platform: opened from
// the Run menu, mouse presses through QTest select, drag and resize a column, and a handler that
// ends (or is deleted) while its window is open leaves a window that still paints.

#include "MainFrameFixture.h"
#include "app/AppTestSupport.h"

#include "app/SrvrApp.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/containers/NumberArrays.h"
#include "session/clients/GOrQHandler.h"
#include "ui/GridWidget.h"
#include "ui/MainFrame.h"
#include "ui/QtText.h"
#include "ui/TableWindow.h"

#include <QAction>
#include <QScrollBar>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A running treatment with a table set of its own.
class CTablesHandler : public CGOrQHandler {
public:
    CTablesHandler()
    {
        m_tables.AddTable("subjects");
        CVarTable* table = m_tables.FindTable("subjects");
        for (const char* name : {"Period", "Subject", "Profit"})
            table->AddVariable(name, CValueReal(0));
        for (int r = 0; r < 3; ++r) {
            m_tables.AddRecord("subjects");
            table->SetValue(1, r, CValueReal(r + 1));
        }
    }
    CMultiVarTable& GetDatabase() override { return m_tables; }
    CMultiVarTable m_tables{1};
};

class TableWindowTest : public CAppTest {
protected:
    void SetUp() override
    {
        QSettings().clear();
        m_app = MakeApp();
        ASSERT_EQ(m_app->InitInstance({}, kSession, kDate), startUpRunning);
        m_frame = ShowMainFrame(*m_app);
    }
    void TearDown() override
    {
        m_frame.reset();
        m_handler.reset();
        m_app->ExitInstance();
        m_app.reset();
    }
    CTablesHandler& StartHandler()
    {
        m_handler = std::make_unique<CTablesHandler>();
        m_app->GetSession().RegisterHandler(*m_handler, CLongArray());
        m_app->GetSession().StartGameOrQuester(*m_handler);
        return *m_handler;
    }
    CTableDataWindow* OnlyTableWindow()
    {
        CTableDataWindow* found = nullptr;
        int count = 0;
        for (EEXWEMDIChildWindow* child : m_frame->GetChildWindows())
            if (auto* window = dynamic_cast<CTableDataWindow*>(child)) {
                found = window;
                ++count;
            }
        EXPECT_EQ(count, 1);
        return found;
    }

    std::unique_ptr<CSrvrApp> m_app;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CTablesHandler> m_handler;
};

TEST_F(TableWindowTest, RunTableCommandsOpenTheirWindowsOnce)
{
    StartHandler();
    struct CCase {
        int command;
        std::string title;
    } cases[] = {{cmdSubjectsTable, "1 subjects table"},
                 {cmdClientsTable, "clients table"},
                 {cmdTreatmentsTable, "treatments table"},
                 {cmdGlobalsTable, "globals table"}};
    for (const CCase& c : cases) {
        ASSERT_TRUE(m_frame->GetCommandState(c.command).enabled) << c.title;
        m_frame->ExecuteCommand(c.command);
        ASSERT_NE(m_frame->GetActiveChild(), nullptr);
        EXPECT_EQ(FromQString(m_frame->GetActiveChild()->windowTitle()), c.title);
        EXPECT_EQ(m_frame->GetShownMenu(), menuTableWindow);
    }
    EXPECT_EQ(m_frame->GetChildWindows().size(), 4u);
    // Run > "clients Table" again brings its window back; File > Export > Table is the active
    // window's.
    m_frame->ExecuteCommand(cmdClientsTable);
    EXPECT_EQ(m_frame->GetChildWindows().size(), 4u);
    EXPECT_EQ(FromQString(m_frame->GetActiveChild()->windowTitle()), "clients table");
    EXPECT_TRUE(m_frame->GetCommandState(cmdExportTable).enabled);
    // The Tables entries open windows through the same opener.
    m_frame->GetAppCommands().RebuildTablesMenu();
    m_frame->ExecuteCommand(cmdFirstTablesEntry);
    EXPECT_EQ(FromQString(m_frame->GetActiveChild()->windowTitle()), "1 subjects table");
    // File > Close closes the active table's window.
    ASSERT_TRUE(m_frame->GetCommandState(cmdFileClose).enabled);
    m_frame->ExecuteCommand(cmdFileClose);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_frame->GetChildWindows().size() == 3u; }));
    for (EEXWEMDIChildWindow* child : m_frame->GetChildWindows())
        EXPECT_NE(FromQString(child->windowTitle()), "1 subjects table");
}

TEST_F(TableWindowTest, MousePressesSelectDragAndResizeAColumn)
{
    StartHandler();
    m_frame->ExecuteCommand(cmdSubjectsTable);
    CTableDataWindow* window = OnlyTableWindow();
    ASSERT_NE(window, nullptr);
    CTableDataView& view = window->GetView();
    QWidget* viewport = window->GetGrid().viewport();
    ASSERT_EQ(view.GetRowCount(), 4);
    ASSERT_EQ(view.GetColumnCount(), 3);
    const int width = view.GetColumnWidth(0);
    const int x0 = 9 + width / 2;                            // inside column 0
    const int x2 = 9 + width + view.GetColumnWidth(1) + 10;  // inside column 2

    // A cell.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(x0, 9 + 18 + 9));
    EXPECT_EQ(view.GetAnchor(), (CGridCell{1, 0}));
    // The whole column from its margin.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(x0, 4));
    EXPECT_EQ(view.GetAnchor(), (CGridCell{-1, 0}));
    EXPECT_TRUE(view.IsCellSelected(3, 0));
    // Dragged sideways to column 2.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(x0, 40));
    EXPECT_EQ(view.GetMouseState(), CTableView::DraggingColumns);
    QTest::mouseMove(viewport, QPoint(x2, 60));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(x2, 60));
    EXPECT_EQ(view.GetAnchor(), (CGridCell{-1, 2}));
    // Its right border dragged 25 pixels: the selected column 2 is not it, column 0 alone.
    const int border = 9 + width;
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(border, 40));
    EXPECT_EQ(view.GetMouseState(), CTableView::ResizingColumn);
    QTest::mouseMove(viewport, QPoint(border + 25, 40));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(border + 25, 40));
    EXPECT_EQ(view.GetColumnWidth(0), width + 25);
    EXPECT_EQ(view.GetMouseState(), CTableView::Idle);
    // The window paints the header and the values.
    EXPECT_FALSE(viewport->grab().isNull());
    EXPECT_EQ(view.GetCellText(0, 1), "Subject");
    EXPECT_EQ(view.GetCellText(3, 1), "3");
}

// A value wider than its column widens the column when the window paints it; the scroll bars
// and the window follow once the paint is done.
TEST_F(TableWindowTest, AColumnWidensForAValueItPaintsAndTheWindowFollows)
{
    CVarTable* table = StartHandler().m_tables.FindTable("subjects");
    table->AddVariable("File", CValueString(""));
    // Wider than the window opens in any font.
    table->SetValue(3, 1, CValueString(std::string(150, 'W') + ".vxt"));
    m_frame->ExecuteCommand(cmdSubjectsTable);
    CTableDataWindow* window = OnlyTableWindow();
    ASSERT_NE(window, nullptr);
    CTableDataView& view = window->GetView();
    CGridWidget& grid = window->GetGrid();
    const int opened = window->width();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return view.GetColumnWidth(3) > CTableDataView::kDefaultColumnWidth;
    })) << "painted";
    const auto followed = [&] {
        return grid.horizontalScrollBar()->maximum() ==
               std::max(0, view.GetTotalSize().cx - grid.viewport()->width());
    };
    ASSERT_TRUE(QTest::qWaitFor(followed));
    EXPECT_GT(window->width(), opened);
}

TEST_F(TableWindowTest, AHandlerThatEndsWhileItsWindowIsOpenLeavesAnEmptyWindow)
{
    CTablesHandler& handler = StartHandler();
    m_frame->ExecuteCommand(cmdSubjectsTable);
    CTableDataWindow* window = OnlyTableWindow();
    ASSERT_NE(window, nullptr);
    window->GetGrid().viewport()->grab();
    m_app->GetSession().RemoveHandler(handler);
    m_handler.reset();
    // The window still paints and no longer reads the table.
    window->GetGrid().viewport()->grab();
    EXPECT_EQ(window->GetDocument().GetCurrentTable(), nullptr);
    EXPECT_EQ(window->GetView().GetRowCount(), 0);
    EXPECT_EQ(FromQString(window->windowTitle()), "1 subjects table");

    // A handler deleted while still running: its table set's end resets the window too.
    CTablesHandler& second = StartHandler();
    EXPECT_EQ(window->GetView().GetRowCount(), 4);
    EXPECT_EQ(FromQString(window->windowTitle()), "2 subjects table");
    m_app->GetSession().GetEventHandler().RemoveHandler(&second);
    m_handler.reset();
    window->GetGrid().viewport()->grab();
    EXPECT_EQ(window->GetDocument().GetCurrentTable(), nullptr);

    // Closing the window closes its document.
    window->close();
    QTest::qWait(20);
    EXPECT_TRUE(m_frame->GetSessionWindows().GetTableWindows().GetDocuments().empty());
}

}  // namespace
