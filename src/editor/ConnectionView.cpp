/*
 * Shows the session's players and free connections as a grid and carries out what the user does in
 * it. The document registers itself with the client matcher and passes changes on to its views,
 * which either count their rows anew or just draw again. Cell texts are read from the matcher, the
 * players and the event handler at each drawing, so the view holds no copy of them. Clicks, keys,
 * drags and commands change those objects first and then have the grid redrawn. Row 0 is the
 * heading, so row n of the view is row n - 1 of the matcher.
 */
#include "editor/ConnectionView.h"

#include "app/CommandDispatch.h"
#include "app/Commands.h"
#include "app/SrvrApp.h"
#include "core/messages/Message.h"
#include "editor/TableDataWindows.h"
#include "platform/Format.h"
#include "session/clients/Player.h"
#include "session/clients/ServerSocket.h"
#include "session/events/SrvrGEHandler.h"
#include "treatment/params/StateNames.h"

#include <algorithm>

namespace {

// Indexed by column number, so the order has to match the column constants. The first text stays
// empty because GetCellText puts the number of clients there.
const char* const kHeaderTexts[] = {"",      "client name", "selected",         "treatment",
                                    "state", "time",        "stop after period"};

const char* Mark(bool set) { return set ? "[x]" : "[  ]"; }

}  // namespace

// ---- CConnectionsDoc ----

CConnectionsDoc::CConnectionsDoc(CSrvrApp& app, CTableWindows* windows)
    : m_app(app), m_windows(windows)
{
    m_app.GetSession().GetClientMatcher().SetConnectionsDoc(this);
    if (m_windows)
        m_windows->SetConnectionsDoc(this);
}

CConnectionsDoc::~CConnectionsDoc()
{
    m_app.GetSession().GetClientMatcher().SetConnectionsDoc(nullptr);
    // Another document may have taken this place in the windows meanwhile; its registration must
    // not be cleared.
    if (m_windows && m_windows->GetConnectionsDoc() == this)
        m_windows->SetConnectionsDoc(nullptr);
}

void CConnectionsDoc::UpdateAllViews()
{
    m_views.ForEach([](CConnectionView& view) { view.OnUpdate(); });
}

// Enough when only cell contents changed: the row count stays as it is and the clients file is not
// marked as changed, unlike in UpdateAllViews.
void CConnectionsDoc::RefreshViews()
{
    m_views.ForEach([](CConnectionView& view) { view.Redraw(); });
}

// Does nothing until a function for showing the views has been set.
void CConnectionsDoc::ShowViews()
{
    if (m_showViews)
        m_showViews();
}

void CConnectionsDoc::AddView(CConnectionView* view) { m_views.Add(view); }

void CConnectionsDoc::RemoveView(CConnectionView* view) { m_views.Remove(view); }

// ---- CConnectionView ----

CConnectionView::CConnectionView(CConnectionsDoc& document, IBancruptContinuationDialog* dialog,
                                 int32_t fontSize, ITextMeasure* measure)
    : m_document(document), m_dialog(dialog), m_tableFontSize(fontSize), m_fitting(measure)
{
    m_document.AddView(this);
}

CConnectionView::~CConnectionView() { m_document.RemoveView(this); }

void CConnectionView::OnInitialUpdate()
{
    CTableView::OnInitialUpdate();
    SetInitialSizes(kDefaultRowHeight, kDefaultColumnWidth, m_tableFontSize);
    UpdateRowCount();
    SetColumnCount(columnCount);
}

void CConnectionView::OnUpdate()
{
    UpdateRowCount();
    SetColumnCount(columnCount);
    Redraw();
    m_document.GetApp()
        .GetSession()
        .GetClientMatcher()
        .MarkClientsFileChanged();  // written once for the burst
}

void CConnectionView::UpdateRowCount()
{
    // One row more than the matcher has, for the heading.
    SetRowCount(1 + m_document.GetApp().GetSession().GetClientMatcher().GetRowCount());
}

int32_t CConnectionView::GetPlayerRowCount() const
{
    return m_document.GetApp().GetSession().GetClientMatcher().GetPlayerCount();
}

// The row is one of the view, from 1. Callers set both pointers to null beforehand, so a row for
// which nothing is filled in reads as neither player nor connection.
void CConnectionView::LookUpRow(int32_t row, CPlayer*& player, CGEServerSocket*& connection) const
{
    m_document.GetApp().GetSession().GetClientMatcher().GetPlayerAndConnectionOfRow(row - 1, player,
                                                                                    connection);
}

CPlayer* CConnectionView::GetClientAtRow(int32_t row) const
{
    CPlayer* player = nullptr;
    CGEServerSocket* connection = nullptr;
    LookUpRow(row, player, connection);
    return player;
}

CGEServerSocket* CConnectionView::GetConnectionAtRow(int32_t row) const
{
    CPlayer* player = nullptr;
    CGEServerSocket* connection = nullptr;
    LookUpRow(row, player, connection);
    // A player's row shows the player, connected or not.
    return player ? nullptr : connection;
}

bool CConnectionView::ModelHasCell(int32_t row, int32_t column) const
{
    // The last row is included because the heading shifts the rows by one: with 3 matcher rows,
    // the view's rows 0 to 3 have cells.
    return row >= 0 && column >= 0 && column < columnCount &&
           row <= m_document.GetApp().GetSession().GetClientMatcher().GetRowCount();
}

std::string CConnectionView::GetCellText(int32_t row, int32_t column) const
{
    if (!ModelHasCell(row, column))
        return {};
    CSrvrApp& app = m_document.GetApp();
    CClientMatcher& matcher = app.GetSession().GetClientMatcher();
    if (row == 0) {
        if (column != columnNumber)
            return kHeaderTexts[column];
        const int count = matcher.GetConnectionCount();
        return StrFormat(count == 1 ? "%d client" : "%d clients", count);
    }
    // A row belongs either to a player or to a connection without one. In both branches the
    // treatment column leaves the switch and is answered by the common lines at the end.
    if (CPlayer* player = GetClientAtRow(row)) {
        switch (column) {
        case columnNumber: return StrFormat("%d", int(player->GetClientIndex()) + 1);
        case columnName:
            // A player who has a name but no connection at present is shown in parentheses, for
            // example "(A)".
            if (!player->GetConnection() && !player->GetClientName().empty())
                return "(" + player->GetClientName() + ")";
            return player->GetClientName();
        case columnSelected: return Mark(matcher.IsSelected(row - 1));
        case columnTreatment: break;
        case columnState:
            // A text set for the player takes precedence over the general name of the state.
            return player->GetStateText().empty() ? GetStateName(player->GetState())
                                                  : player->GetStateText();
        case columnTime:
            return app.GetSession().GetEventHandler().GetClientTimeText(player->GetClientIndex());
        case columnStopAfterPeriod: return Mark(player->GetStopAfterPeriod() != 0);
        }
    } else {
        switch (column) {
        case columnNumber: return StrFormat("%d", int(row));
        case columnName: {
            const CGEServerSocket* connection = GetConnectionAtRow(row);
            return connection ? connection->GetName() : std::string();
        }
        case columnSelected: return Mark(matcher.IsSelected(row - 1));
        case columnTreatment: break;
        // State, time and stop mark belong to a player, so these cells stay empty for a mere
        // connection.
        default: return {};
        }
    }
    // The treatment is asked for by matcher row, so it works alike for players and free
    // connections; -1 means none and shows as dashes.
    const int32_t treatment = matcher.GetTreatmentOfRow(row - 1);
    return treatment == -1 ? std::string("---") : StrFormat("%d", int(treatment));
}

void CConnectionView::OnDraw(CGridCanvas& canvas)
{
    // The base class's drawing has to lie between the two calls: the cells it draws note their
    // widths through DrawCell, and EndPaint then widens the columns.
    m_fitting.BeginPaint(*this);
    CTableView::OnDraw(canvas);
    m_fitting.EndPaint(*this);
}

void CConnectionView::DrawCell(CGridCanvas& canvas, const CPixelRect& rect, int32_t row,
                               int32_t column)
{
    m_fitting.DrawCellText(canvas, rect, column, GetCellText(row, column));
}

int32_t CConnectionView::OnCellClicked(int32_t row, int32_t column)
{
    if (row < 1)
        return 0;
    CSrvrApp& app = m_document.GetApp();
    if (column == columnSelected) {
        CClientMatcher& matcher = app.GetSession().GetClientMatcher();
        // Read before the loop, which may change the clicked row itself. All selected cells of the
        // column get the opposite of the clicked one: if it was marked and another was not, both
        // end up unmarked.
        const bool wasSelected = matcher.IsSelected(row - 1);
        for (int32_t i = 1; i < GetRowCount(); ++i)
            if (IsCellSelected(i, columnSelected))
                matcher.SetSelected(i - 1, !wasSelected);
        Redraw();
        return 1;
    }
    // Here only the clicked row changes, whatever else is selected.
    if (column == columnStopAfterPeriod) {
        app.GetSession().GetEventHandler().ToggleStopAfterThisPeriod(row - 1);
        Redraw();
        return 1;
    }
    return 0;
}

bool CConnectionView::OnSpace(int32_t row, int32_t column)
{
    if (row < 1 || row > GetRowCount() - 1)
        return false;
    // The rows the selection covers, the current row without one.
    int32_t first = row, last = row;
    if (const auto range = GetSelectedCells()) {
        // The selection may include the heading or reach beyond the last row, so it is cut to the
        // client rows: a selection of rows 0 to 4 gives 1 to 4. Its columns play no part; the
        // current column decides which mark is changed.
        first = std::max(1, range->m_top);
        last = std::min(GetRowCount() - 1, range->m_bottom);
    }
    CSrvrApp& app = m_document.GetApp();
    CClientMatcher& matcher = app.GetSession().GetClientMatcher();
    if (column == columnStopAfterPeriod) {
        const CPlayer* current = GetClientAtRow(row);
        // The current row decides the new state for all rows; a current row without player counts
        // as unmarked. The event handler can only toggle, so rows that already have the wanted
        // state are passed over. If the current row is unmarked and the next one marked, only the
        // first is toggled.
        const bool set = !(current && current->GetStopAfterPeriod() != 0);
        for (int32_t i = first; i <= last; ++i)
            if (const CPlayer* player = GetClientAtRow(i);
                player && (player->GetStopAfterPeriod() != 0) != set)
                app.GetSession().GetEventHandler().ToggleStopAfterThisPeriod(i - 1);
    } else {
        // Outside the stop column, the space key changes the selection mark, whichever column is
        // current.
        const bool set = !matcher.IsSelected(row - 1);
        for (int32_t i = first; i <= last; ++i)
            matcher.SetSelected(i - 1, set);
    }
    Redraw();
    return true;
}

// Dropping a free connection on a player's row gives it to that player; dropping it on a row below
// the players moves it among the free connections. Only drags within the name column count.
void CConnectionView::MoveCells(uint32_t, int32_t fromRow, int32_t fromColumn, int32_t toRow,
                                int32_t toColumn)
{
    if (fromColumn != columnName || toColumn != columnName)
        return;
    // Only a connection without player can be dragged.
    CGEServerSocket* connection = GetConnectionAtRow(fromRow);
    if (!connection)
        return;
    CSrvrApp& app = m_document.GetApp();
    CClientMatcher& matcher = app.GetSession().GetClientMatcher();
    if (CPlayer* player = GetClientAtRow(toRow)) {
        // A player who already has a connection keeps it, and the drop has no effect.
        if (player->GetConnection())
            return;
        // Only an accepted connection has the player's state sent again and the views updated.
        if (matcher.ConnectPlayer(player, connection)) {
            app.GetSession().ResendClientState(*player);
            m_document.UpdateAllViews();
        }
        return;
    }
    // The target becomes a position among the free connections: with an offset of 4, view row 7
    // gives 7 - 1 - 4 = 2.
    if (toRow > GetPlayerRowCount() && toRow <= matcher.GetRowCount())
        matcher.MoveConnection(connection, toRow - 1 - matcher.GetFreeConnectionOffset());
}

void CConnectionView::OnCellDoubleClicked(uint32_t, int32_t row, int32_t column)
{
    if (column != columnState)
        return;
    CPlayer* player = GetClientAtRow(row);
    // The double click acts only on a player waiting for an answer about bankruptcy, and only if
    // the view was given a dialog.
    if (!player || !IsBancruptAnswerState(player->GetState()) || !m_dialog)
        return;
    int32_t choice = -1;
    double amount = 0;
    if (!m_dialog->DoModal(player->GetClientName(), choice, amount))
        return;
    // Any other choice, including the initial -1, is treated like a cancelled dialog.
    if (choice != 0 && choice != 1)
        return;
    // The dialog may have run a nested loop: the player's state is looked at again.
    m_document.GetApp().GetSession().ContinueBankruptClient(
        *player,
        choice == 0 ? CSession::EBankruptcyContinuation::subjectContinues
                    : CSession::EBankruptcyContinuation::otherSubjectContinues,
        amount);
    Redraw();
}

// Gathers the players whose state cell is selected, from top to bottom. The flag is also set for
// selected rows without a player, so an empty result can be told from an empty selection.
std::vector<CPlayer*> CConnectionView::SelectedStatePlayers(bool& anyStateSelected) const
{
    std::vector<CPlayer*> players;
    anyStateSelected = false;
    for (int32_t row = 1; row < GetRowCount(); ++row) {
        if (!IsCellSelected(row, columnState))
            continue;
        anyStateSelected = true;
        if (CPlayer* player = GetClientAtRow(row))
            players.push_back(player);
    }
    return players;
}

void CConnectionView::OnLeaveStage()
{
    CSrvrApp& app = m_document.GetApp();
    if (!app.GetSession().GetClientMatcher().GetPlayerArray())
        return;
    bool anyStateSelected = false;
    struct CNoted {
        CPlayer* player;
        int32_t state;
    };
    // All states are noted before the first player leaves, so each handler receives the state its
    // player had when the command began, whatever the earlier calls changed.
    std::vector<CNoted> noted;
    for (CPlayer* player : SelectedStatePlayers(anyStateSelected))
        noted.push_back({player, player->GetState()});
    if (noted.empty()) {
        ShowMessage(kLeaveStageMessage);
        return;
    }
    for (const CNoted& entry : noted)
        if (CGOrQHandler* handler = entry.player->GetHandler())
            handler->LeaveStage(entry.player, entry.state);
}

void CConnectionView::DoClientRemove(bool withDropout)
{
    CSrvrApp& app = m_document.GetApp();
    if (!app.GetSession().GetClientMatcher().GetPlayerArray())
        return;
    bool anyStateSelected = false;
    std::vector<CPlayer*> players;
    // Only players with a handler whose id is not negative can be removed; other selected ones are
    // left out of the count in the question.
    for (CPlayer* player : SelectedStatePlayers(anyStateSelected))
        if (player->GetHandler() && player->GetHandler()->GetId() >= 0)
            players.push_back(player);
    if (!players.empty()) {
        const std::string question = players.size() == 1
                                         ? std::string(kClientRemoveOneQuestion)
                                         : StrFormat(kClientRemoveQuestion, int(players.size()));
        // One question covers the whole group, and a refusal removes nobody.
        if (!AskQuestion(question, "yes", "no"))
            return;
        for (CPlayer* player : players)
            app.GetSession().RemoveClientFromTreatment(*player, withDropout ? 1 : 0);
    } else if (anyStateSelected) {
        ShowMessage(kClientRemoveSelectMessage);
    } else {
        ShowMessage(kClientRemoveNobodyMessage);
    }
}

void CConnectionView::OnRestoreClientOrder()
{
    CSrvrApp& app = m_document.GetApp();
    // Checked here as well as in the command's enabling, so that the order also holds when the
    // method is reached in another way.
    if (app.GetSession().IsClientOrderFixed()) {
        ShowMessage(kClientOrderFixedMessage);
        return;
    }
    const std::string path = GetClientOrderFileName();
    std::vector<std::string> names;
    // The names are read completely before the matcher is touched, so an unreadable file leaves
    // the present order.
    if (!ReadClientOrder(path, names)) {
        ShowMessage(kCouldNotOpenFileMessage + path);
        return;
    }
    app.GetSession().GetClientMatcher().RestoreClientOrder(names);
    app.GetSession().OnClientsChanged();
}

// Sorting, shuffling and restoring each report the changed clients to the session afterwards. Some
// handlers keep a pointer to this view, so they must not run once it is gone.
void CConnectionView::RegisterCommands(CCommandTarget& target)
{
    CSrvrApp& app = m_document.GetApp();
    target.OnCommand(cmdSortClients, [&app] {
        app.GetSession().GetClientMatcher().SortClients();
        app.GetSession().OnClientsChanged();
    });
    target.OnCommand(cmdShuffleClients, [&app] {
        app.GetSession().GetClientMatcher().ShuffleClients();
        app.GetSession().OnClientsChanged();
    });
    target.OnCommand(
        cmdRestoreClientOrder, [this] { OnRestoreClientOrder(); },
        [&app](CCommandUi& ui) { ui.enabled = !app.GetSession().IsClientOrderFixed(); });
    target.OnCommand(cmdLeaveStage, [this] { OnLeaveStage(); });
    // Both removal commands ask the same question and differ only in the dropout flag passed to
    // the session.
    target.OnCommand(cmdDoClientRemove, [this] { DoClientRemove(true); });
    target.OnCommand(cmdClientRemoveNoDropout, [this] { DoClientRemove(false); });
}
