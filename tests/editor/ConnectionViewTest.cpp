// The Connection Monitor without a window, over real connections of scripted clients on
// loopback: the rows and texts of its seven columns, clicks on the marks, dragging a free
// connection, the Run commands with their messages and questions, the bankruptcy double click.

#include "app/LoopbackAppTest.h"
#include "editor/GridTestSupport.h"

#include "app/CommandDispatch.h"
#include "app/Commands.h"
#include "editor/ConnectionView.h"
#include "editor/TableDataWindows.h"
#include "session/clients/ServerSocket.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Answers from a script; records the names it was shown with.
class CScriptedBancruptDialog : public IBancruptContinuationDialog {
public:
    bool DoModal(const std::string& subjectName, int32_t& choice, double& amount) override
    {
        m_shown.push_back(subjectName + " " + std::to_string(choice) + " " +
                          std::to_string(int(amount)));
        choice = m_choice;
        amount = m_amount;
        return m_ok;
    }
    std::vector<std::string> m_shown;
    bool m_ok = false;
    int32_t m_choice = -1;
    double m_amount = 0;
};

// A running treatment as the monitor sees it: a handler with a number.
class CRunningHandler : public CGOrQHandler {};

class ConnectionViewTest : public CLoopbackAppTest {
protected:
    void SetUp() override
    {
        CLoopbackAppTest::SetUp();
        m_document = std::make_unique<CConnectionsDoc>(*m_app, nullptr);
        m_view = std::make_unique<CConnectionView>(*m_document, &m_dialog, 12);
        m_view->OnInitialUpdate();
    }
    void TearDown() override
    {
        m_view.reset();
        m_document.reset();
        CLoopbackAppTest::TearDown();
    }
    std::string Text(int row, int column) const { return m_view->GetCellText(row, column); }
    std::vector<std::string> Row(int row) const
    {
        std::vector<std::string> texts;
        for (int c = 0; c < CConnectionView::columnCount; ++c)
            texts.push_back(Text(row, c));
        return texts;
    }
    // Selects the cells of the column from row first to row last.
    void SelectColumnCells(int column, int first, int last)
    {
        SelectSpan(*m_view, first, column, last - first, 0);
    }

    CScriptedBancruptDialog m_dialog;
    std::unique_ptr<CConnectionsDoc> m_document;
    std::unique_ptr<CConnectionView> m_view;
};

TEST_F(ConnectionViewTest, RowsShowPlayersThenFreeConnectionsInSevenColumns)
{
    ConnectClient("lab01");
    m_view->UpdateRowCount();
    EXPECT_EQ(m_view->GetRowCount(), 2);
    EXPECT_EQ(m_view->GetColumnCount(), 7);
    EXPECT_EQ(Row(0), (std::vector<std::string>{"1 client", "client name", "selected", "treatment",
                                                "state", "time", "stop after period"}));
    EXPECT_EQ(Row(1), (std::vector<std::string>{"1", "lab01", "[  ]", "---", "", "", ""}));

    CLongArray list;
    ASSERT_NE(Matcher().MakePlayersOfSelection(1, list), 0);
    ConnectClient("lab02");
    // The monitor is the matcher's: a new connection updated it.
    EXPECT_EQ(m_view->GetRowCount(), 3);
    EXPECT_EQ(Text(0, 0), "2 clients");
    const std::vector<std::string> player = Row(1);
    EXPECT_EQ(player[0], "1");
    EXPECT_EQ(player[1], "lab01");
    EXPECT_EQ(player[4], GetStateName(Player(0).GetState()));
    EXPECT_EQ(player[5], m_app->GetSession().GetEventHandler().GetClientTimeText(0));
    EXPECT_EQ(player[6], "[  ]");
    EXPECT_EQ(Row(2), (std::vector<std::string>{"2", "lab02", "[  ]", "---", "", "", ""}));

    // A player whose client went keeps its row, its name in parentheses.
    Matcher().RemoveConnection(Player(0).GetConnection());
    m_view->OnUpdate();
    EXPECT_EQ(Text(1, 1), "(lab01)");
    EXPECT_EQ(Text(0, 0), "1 client");
    EXPECT_EQ(m_view->GetRowCount(), 3);
    // A state text of the player's own wins over the state's name.
    Player(0).SetStateText("Waiting");
    EXPECT_EQ(Text(1, 4), "Waiting");
    // Nothing beyond the matcher's rows.
    EXPECT_EQ(Text(3, 1), "");
    EXPECT_FALSE(m_view->ModelHasCell(3, 0));
}

TEST_F(ConnectionViewTest, ClickingASelectionMarkSetsOrClearsEveryMarkInTheSelection)
{
    CLongArray list;
    ConnectPlayers(3, list);
    m_view->UpdateRowCount();
    SelectColumnCells(CConnectionView::columnSelected, 1, 3);
    EXPECT_EQ(m_view->OnCellClicked(2, CConnectionView::columnSelected), 1);
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(Text(row, 2), "[x]") << row;
    SelectColumnCells(CConnectionView::columnSelected, 1, 3);
    m_view->OnCellClicked(3, CConnectionView::columnSelected);
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(Text(row, 2), "[  ]") << row;
    // Other columns are not handled; the stop mark toggles outside a treatment to nothing.
    EXPECT_EQ(m_view->OnCellClicked(1, CConnectionView::columnName), 0);
    EXPECT_EQ(m_view->OnCellClicked(1, CConnectionView::columnStopAfterPeriod), 1);
    EXPECT_EQ(Text(1, 6), "[  ]");
}

// Space sets or clears the marks of the rows the selection covers, as a click on the current
// row's mark would: in any column but the stop mark's the selection marks; never on the header.
TEST_F(ConnectionViewTest, SpaceSetsOrClearsTheSelectionMarksOfTheSelectedRows)
{
    CLongArray list;
    ConnectPlayers(3, list);
    ConnectClient("free");
    m_view->UpdateRowCount();
    const auto marks = [&] {
        std::vector<std::string> texts;
        for (int row = 1; row < m_view->GetRowCount(); ++row)
            texts.push_back(Text(row, CConnectionView::columnSelected));
        return texts;
    };
    // Without a selection: the current row.
    m_view->OnKeyDown(EGridKey::Down, 0);
    m_view->ClearSelection();
    EXPECT_TRUE(m_view->OnKeyDown(EGridKey::Space, 0));
    EXPECT_EQ(marks(), (std::vector<std::string>{"[x]", "[  ]", "[  ]", "[  ]"}));
    // Rows 1 to 4 selected in the state column, the current row 4 unmarked: all are marked,
    // the free connection's row too.
    SelectSpan(*m_view, 1, CConnectionView::columnState, 3, 0);
    EXPECT_TRUE(m_view->OnKeyDown(EGridKey::Space, 0));
    EXPECT_EQ(marks(), (std::vector<std::string>{"[x]", "[x]", "[x]", "[x]"}));
    // Rows 2 and 3 from the name column, current row 3 marked: both are cleared.
    SelectSpan(*m_view, 2, CConnectionView::columnName, 1, 0);
    m_view->OnKeyDown(EGridKey::Space, 0);
    EXPECT_EQ(marks(), (std::vector<std::string>{"[x]", "[  ]", "[  ]", "[x]"}));
    // The header row takes no Space; whole rows from the header on mark the rows below it.
    SelectSpan(*m_view, 0, CConnectionView::columnState, 0, 0);
    EXPECT_FALSE(m_view->OnKeyDown(EGridKey::Space, 0));
    SelectSpan(*m_view, 0, -1, 2, 0);
    EXPECT_TRUE(m_view->OnKeyDown(EGridKey::Space, 0));
    EXPECT_EQ(marks(), (std::vector<std::string>{"[x]", "[x]", "[  ]", "[x]"}));
    EXPECT_EQ(Text(0, CConnectionView::columnSelected), "selected");
}

// Each column is as wide as the texts it shows (a fake font of 7 pixels a letter: width x 1.05
// + 6): a long client name and a long state widen their columns at the paint that draws them,
// so that two names that differ only at their ends no longer read alike; a column never
// narrows, and one the experimenter resized keeps its width.
TEST_F(ConnectionViewTest, ColumnsWidenForTheNamesAndStatesTheyShow)
{
    class CFakeMeasure : public ITextMeasure {
    public:
        int32_t MeasureTextWidth(const std::string& text) override
        {
            return int32_t(text.size()) * 7;
        }
    } measure;
    CConnectionView view(*m_document, &m_dialog, 12, &measure);
    view.OnInitialUpdate();
    CRecordingGridWindow window;
    view.SetWindow(&window);
    CLongArray list;
    ConnectPlayers(1, list);
    ConnectClient("lab-room-B-computer-1");  // 21 letters: 147 -> 160
    ConnectClient("lab-room-B-computer-2");
    view.UpdateRowCount();
    const auto paint = [&] {
        CRecordingCanvas canvas({0, 0, 2000, 400});
        window.m_invalidations.clear();
        view.OnDraw(canvas);
        return StartingWith(canvas.m_calls, "text");
    };
    // "stop after period": 17 letters, 119 x 1.05 + 6 = 130.95 -> 130.
    ASSERT_EQ(view.GetColumnWidth(CConnectionView::columnName), 100);
    paint();
    EXPECT_EQ(view.GetColumnWidth(CConnectionView::columnName), 160);
    EXPECT_EQ(view.GetColumnWidth(CConnectionView::columnStopAfterPeriod), 130);
    EXPECT_EQ(view.GetColumnWidth(CConnectionView::columnNumber), 100) << "short texts";
    EXPECT_EQ(window.m_invalidations, std::vector<std::string>{"all"}) << "drawn again";
    const auto texts = paint();
    EXPECT_TRUE(window.m_invalidations.empty()) << "a grid that fits is drawn once";
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [](const std::string& t) {
                               return t.find(" lab-room-B-computer-2 12") != std::string::npos;
                           }),
              texts.end())
        << "whole and centred";

    // A long state comes: its column widens; a short one later leaves the width.
    Player(0).SetStateText("*** Your profit in this period ***");  // 34 letters: 255
    paint();
    EXPECT_EQ(view.GetColumnWidth(CConnectionView::columnState), 255);
    Player(0).SetStateText("Ready");
    paint();
    EXPECT_EQ(view.GetColumnWidth(CConnectionView::columnState), 255);

    // A column the experimenter made narrower keeps its width; its text then starts at the left.
    view.SetColumnWidth(CConnectionView::columnName, 90);
    const auto narrow = paint();
    EXPECT_EQ(view.GetColumnWidth(CConnectionView::columnName), 90);
    EXPECT_NE(std::find_if(narrow.begin(), narrow.end(),
                           [](const std::string& t) {
                               return t.find(" lab-room-B-computer-2 02") != std::string::npos;
                           }),
              narrow.end());
    view.SetWindow(nullptr);
}

TEST_F(ConnectionViewTest, DraggingAFreeConnectionMatchesOrMovesIt)
{
    CLongArray list;
    ConnectPlayers(2, list);
    ConnectClient("late1");
    ConnectClient("late2");
    m_view->UpdateRowCount();
    ASSERT_EQ(Text(3, 1), "late1");

    // Onto a player that has a connection, from a player row, or outside column 1: nothing.
    m_view->MoveCells(0, 3, 1, 1, 1);
    m_view->MoveCells(0, 1, 1, 4, 1);
    m_view->MoveCells(0, 3, 2, 4, 2);
    EXPECT_EQ(Text(1, 1), "pc1");
    EXPECT_EQ(Text(3, 1), "late1");
    EXPECT_EQ(Text(4, 1), "late2");

    // Onto another connection row: the connections change places.
    m_view->MoveCells(0, 3, 1, 4, 1);
    EXPECT_EQ(Text(3, 1), "late2");
    EXPECT_EQ(Text(4, 1), "late1");

    // Onto a player without connection: it becomes the player's.
    Matcher().RemoveConnection(Player(1).GetConnection());
    m_view->OnUpdate();
    ASSERT_EQ(Text(2, 1), "(pc2)");
    m_view->MoveCells(0, 3, 1, 2, 1);
    EXPECT_EQ(Text(2, 1), "late2");
    EXPECT_NE(Player(1).GetConnection(), nullptr);
}

TEST_F(ConnectionViewTest, LeaveStageAndClientRemoveAskForSelectedActiveStates)
{
    CLongArray list;
    ConnectPlayers(2, list);
    ConnectClient("free");
    m_view->UpdateRowCount();
    CRunningHandler running;
    running.SetId(4);
    Player(0).SetHandler(&running);
    Player(1).SetHandler(&running);

    struct CCase {
        const char* what;
        int firstRow, lastRow, column;
        bool removeCommand;
        std::string shown;  // the message, or "?" + the question
    } cases[] = {
        {"leave stage, only a connection row", 3, 3, 4, false, CConnectionView::kLeaveStageMessage},
        {"remove, nothing in the state column", 1, 2, 1, true,
         CConnectionView::kClientRemoveNobodyMessage},
        {"remove, only a connection row", 3, 3, 4, true,
         CConnectionView::kClientRemoveSelectMessage},
        {"remove one client", 2, 3, 4, true,
         "?Are you sure that you want to do clienteremove() to 1 client?"},
        {"remove two clients", 1, 3, 4, true,
         "?Are you sure that you want to do clientremove() to 2 clients?"},
    };
    for (const CCase& c : cases) {
        m_ui.m_shown.clear();
        m_ui.m_asked.clear();
        SelectColumnCells(c.column, c.firstRow, c.lastRow);
        m_ui.QueueAnswer(false);  // "no"
        if (c.removeCommand)
            m_view->DoClientRemove(true);
        else
            m_view->OnLeaveStage();
        const std::vector<std::string> seen = c.shown[0] == '?' ? m_ui.m_asked : m_ui.m_shown;
        EXPECT_EQ(seen, std::vector<std::string>{c.shown[0] == '?' ? c.shown.substr(1) : c.shown})
            << c.what;
    }
    // "no" removed nobody.
    EXPECT_EQ(Player(0).GetHandler(), &running);
    Player(0).SetHandler(nullptr);
    Player(1).SetHandler(nullptr);
}

TEST_F(ConnectionViewTest, RestoreClientOrderNeedsAFreeOrderAndItsFile)
{
    m_ui.m_shown.clear();
    m_view->OnRestoreClientOrder();
    ASSERT_EQ(m_ui.m_shown.size(), 1u);
    EXPECT_EQ(m_ui.m_shown[0], "Could not open file " + GetClientOrderFileName());

    // A line beyond the bound: the file is not read.
    std::ofstream(GetClientOrderFileName())
        << "a\n"
        << std::string(kMaxClientOrderLineLength + 1, 'x') << "\n";
    m_view->OnRestoreClientOrder();
    EXPECT_EQ(m_ui.m_shown.back(), "Could not open file " + GetClientOrderFileName());

    ConnectClient("b");
    ConnectClient("a");
    std::ofstream(GetClientOrderFileName()) << "a\tx\nb\ty\n\nc\n";
    m_view->OnRestoreClientOrder();
    m_view->UpdateRowCount();
    EXPECT_EQ(Text(1, 1), "a");
    EXPECT_EQ(Text(2, 1), "b");

    CCommandTarget commands;
    m_view->RegisterCommands(commands);
    CCommandRoute route({&commands});
    EXPECT_TRUE(route.Update(cmdRestoreClientOrder).enabled);
    m_app->GetSession().FixClientOrder();
    EXPECT_FALSE(route.Update(cmdRestoreClientOrder).enabled);
    m_ui.m_shown.clear();
    m_view->OnRestoreClientOrder();
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{CConnectionView::kClientOrderFixedMessage});
    for (int id : {cmdSortClients, cmdShuffleClients, cmdLeaveStage, cmdDoClientRemove,
                   cmdClientRemoveNoDropout})
        EXPECT_TRUE(route.Update(id).enabled) << id;
}

TEST_F(ConnectionViewTest, ADoubleClickOnAnAnsweredBankruptcyStateAsksHowToGoOn)
{
    CLongArray list;
    ConnectPlayers(1, list);
    m_view->UpdateRowCount();
    struct CCase {
        int32_t state;
        int column;
        bool asked;
    } cases[] = {{8, 4, false}, {5, 4, false}, {6, 4, true},  {7, 4, true},
                 {9, 4, true},  {10, 4, true}, {6, 3, false}, {1, 4, false}};
    for (const CCase& c : cases) {
        m_dialog.m_shown.clear();
        Player(0).SetState(c.state);
        m_view->OnCellDoubleClicked(0, 1, c.column);
        EXPECT_EQ(m_dialog.m_shown.size(), c.asked ? 1u : 0u) << c.state << " " << c.column;
    }
    // "Subject can continue" with 5 outside a treatment: the client becomes Ready.
    Player(0).SetState(6);
    m_dialog.m_ok = true;
    m_dialog.m_choice = 0;
    m_dialog.m_amount = 5;
    m_dialog.m_shown.clear();
    m_view->OnCellDoubleClicked(0, 1, 4);
    EXPECT_EQ(m_dialog.m_shown, std::vector<std::string>{"pc1 -1 0"});
    EXPECT_EQ(Player(0).GetState(), stateReady);
    // OK without a choice changes nothing.
    Player(0).SetState(9);
    m_dialog.m_choice = -1;
    m_view->OnCellDoubleClicked(0, 1, 4);
    EXPECT_EQ(Player(0).GetState(), 9);
    // Enter on the state asks as a double click does.
    m_dialog.m_shown.clear();
    SelectSpan(*m_view, 1, CConnectionView::columnState, 0, 0);
    EXPECT_TRUE(m_view->OnKeyDown(EGridKey::Enter, 0));
    EXPECT_EQ(m_dialog.m_shown, std::vector<std::string>{"pc1 -1 0"});
}

TEST_F(ConnectionViewTest, TheSessionWindowsRedrawTheMonitorOnlyWhileItIsOpen)
{
    CTableWindows windows(*m_app, nullptr);
    m_app->GetSession().SetSessionWindows(&windows);
    {
        CConnectionsDoc document(*m_app, &windows);
        EXPECT_EQ(windows.GetConnectionsDoc(), &document);
        CRecordingGridWindow window;
        CConnectionView view(document, nullptr, 12);
        view.SetWindow(&window);
        m_app->GetSession().RedrawConnectionMonitor();
        EXPECT_EQ(window.m_invalidations, std::vector<std::string>{"all"});
    }
    EXPECT_EQ(windows.GetConnectionsDoc(), nullptr);
    m_app->GetSession().RedrawConnectionMonitor();
    m_app->GetSession().SetSessionWindows(nullptr);
}

}  // namespace
