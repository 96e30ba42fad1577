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
    EXPECT_EQ(player[5], m_app->GetEventHandler().GetClientTimeText(0));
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
    m_app->FixClientOrder();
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
}

TEST_F(ConnectionViewTest, TheSessionWindowsRedrawTheMonitorOnlyWhileItIsOpen)
{
    CTableWindows windows(*m_app, nullptr);
    m_app->SetSessionWindows(&windows);
    {
        CConnectionsDoc document(*m_app, &windows);
        EXPECT_EQ(windows.GetConnectionsDoc(), &document);
        CRecordingGridWindow window;
        CConnectionView view(document, nullptr, 12);
        view.SetWindow(&window);
        m_app->RedrawConnectionMonitor();
        EXPECT_EQ(window.m_invalidations, std::vector<std::string>{"all"});
    }
    EXPECT_EQ(windows.GetConnectionsDoc(), nullptr);
    m_app->RedrawConnectionMonitor();
    m_app->SetSessionWindows(nullptr);
}

}  // namespace
