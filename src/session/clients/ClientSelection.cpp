// The selection of the clients that take part in a starting treatment, questionnaire or launch.

#include "session/clients/ClientMatcher.h"

#include "core/messages/Message.h"
#include "core/containers/NumberArrays.h"
#include "platform/Format.h"
#include "session/clients/GOrQHandler.h"
#include "session/clients/Player.h"
#include "session/clients/ServerSocket.h"
#include "session/clients/SessionCalls.h"
#include "treatment/params/GenParam.h"
#include "treatment/params/StateNames.h"

#include <algorithm>

namespace {

const char kNotEnoughConnected[] = "There are not yet enough clients connected.\n\n";
const char kMoreConnectedQuestion[] =
    "There are more clients connected than needed for this treatment.\n\n"
    "Do you nevertheless want to start the treatment?";
const char kYesStart[] = "YES, start";
const char kNoCancel[] = "NO, cancel";
// Both count messages take the needed number first and the selected number second, the order in
// which ShowSubjectCountMismatch passes them.
const char kTooFewSelected[] = "The treatment runs with %d subject, but only %d are selected.\n\n";
const char kTooManySelected[] = "The treatment runs with only %d subject, but %d are selected.\n\n";
const char kNoPlayer[] = "You have to start a treatment first.\n\n";
const char kCannotStart[] = "Subject(s) selected that cannot start.";
const char kTreatmentFirst[] = "A treatment has to run first.";
const char kNoClient[] = "No client to start.";
const char kNotAllReady[] = "Not all clients ready to start. Please select the clients to start.";
const char kRequiresReady[] = "The treatment requires %d subjects but %d are ready.";
const char kRequiresSelected[] = "The treatment requires %d subjects but %d are selected.";
const char kNoSubjectReady[] = "No subject ready.";
const char kNotMultipleOfGroupSize[] =
    "The number of subjects must be a multiple of the groupsize.";

// The message for a number of subjects n that differs from the number of clients given.
void ShowSubjectCountMismatch(int n, int given)
{
    // With n 12 and given 10 the text says that only 10 are selected; with n 8 and given 10 it
    // says that the treatment runs with only 8.
    ShowMessage(StrFormat(n > given ? kTooFewSelected : kTooManySelected, n, given));
}

}  // namespace

namespace {

// The state of the row's player, 0 without player.
int32_t StateOfRow(const CClientMatcher& matcher, int row)
{
    CPlayer* player;
    CGEServerSocket* connection;
    matcher.GetPlayerAndConnectionOfRow(row, player, connection);
    return player ? player->GetState() : stateNoState;
}

// A row in stateReady counts in either mode. With onlyReady 0 a row in stateNoState counts too,
// and StateOfRow gives that state to a row that has no player yet.
bool IsReadyState(int32_t state, int onlyReady)
{
    return state == stateReady || (onlyReady == 0 && state == stateNoState);
}

}  // namespace

// A required of -1 accepts any number of clients. The first part compares the fixed number with
// the connections and may select rows itself; SelectClients then makes the real decision and fills
// the list. The result is 0 when the start is refused or cancelled, and no player is marked in
// that case.
int CClientMatcher::SelectClientsForTreatment(int required, int onlyReady, CLongArray& list)
{
    const int rows = GetRowCount();
    int selected = 0;
    for (int r = 0; r < rows; ++r)
        selected += IsSelected(r) ? 1 : 0;
    bool takeFirstReady = false;
    // These early checks apply only to a fixed number and only while there are fewer players than
    // connections. In the other cases SelectClients alone decides.
    if (GetPlayerCount() < GetConnectionCount() && required != -1) {
        const int connections = GetConnectionCount();
        if (selected == 0) {
            if (connections < required) {
                ShowMessage(kNotEnoughConnected);
                return 0;
            }
            // A required of 0 gets past this without a question, since there are no clients to
            // choose.
            if (required >= 1 && required < connections) {
                if (!AskQuestion(kMoreConnectedQuestion, kYesStart, kNoCancel))
                    return 0;
                takeFirstReady = true;
            }
        } else if (selected != required) {
            ShowSubjectCountMismatch(required, selected);
            return 0;
        }
    }
    if (takeFirstReady) {
        // The experimenter agreed to start with fewer clients than are there: the first
        // required ready rows take part.
        std::vector<int> ready;
        // The search stops at the number needed: with 4 required and row 1 of 6 busy, rows 0, 2, 3
        // and 4 are taken.
        for (int r = 0; r < rows && int(ready.size()) < required; ++r)
            if (IsReadyState(StateOfRow(*this, r), onlyReady))
                ready.push_back(r);
        // With too few ready rows nothing is selected, so SelectClients finds no selection and
        // reports the shortage. With enough, the selection is what lets it accept more ready rows
        // than required.
        if (int(ready.size()) == required)
            for (int r : ready)
                SetSelected(r, true);
    }
    if (!SelectClients(required, onlyReady, list))
        return 0;
    // With 0 required SelectClients succeeds without touching the list, so entries the caller left
    // in it must not be marked.
    if (required != 0)
        MarkSelected(list);
    return 1;
}

// Any number of clients may take part, but only rows in stateReady count. Without a selection, a
// single row in another state, such as one without a player, refuses the start.
int CClientMatcher::SelectClientsForQuestionnaire(CLongArray& list)
{
    if (GetPlayerCount() == 0) {
        ShowMessage(kNoPlayer);
        return 0;
    }
    if (!SelectClients(-1, 1, list))
        return 0;
    MarkSelected(list);
    return 1;
}

// The list comes ready-made from the caller, so the row selection plays no part and no players are
// added. Both checks come before the marking, so that a refused launch leaves the players' states
// as they were.
int CClientMatcher::SelectClientsForLaunch(const CGOrQHandler& handler, int requireTreatment,
                                           const CLongArray& list)
{
    // A treatment that fixes its number of subjects must get that many; a questionnaire takes
    // any number (it counts its subjects only once they are in it).
    if (!handler.AcceptsNumberOfSubjects(list.GetSize())) {
        ShowSubjectCountMismatch(handler.GetNumberOfSubjects(), list.GetSize());
        return 0;
    }
    if (!CheckListedClients(requireTreatment, list))
        return 0;
    MarkSelected(list);
    return 1;
}

int CClientMatcher::CheckListedClients(int requireTreatment, const CLongArray& list)
{
    for (int k = 0; k < list.GetSize(); ++k) {
        // An entry without a player is treated as stateNoState: it passes here unless
        // requireTreatment is set.
        const CPlayer* player = m_players ? m_players->GetAt(list.GetAt(k)) : nullptr;
        const int32_t state = player ? player->GetState() : stateNoState;
        if (state != stateNoState && state != stateReady) {
            ShowMessage(kCannotStart);
            return 0;
        }
        if (requireTreatment && state == stateNoState) {
            ShowMessage(kTreatmentFirst);
            return 0;
        }
    }
    return 1;
}

// All rows are counted first, then the case is decided: no selection, any number selected, or a
// fixed number selected. Each refusal shows its message and returns before MakePlayersOfSelection,
// so neither the list nor the players have changed by then.
int CClientMatcher::SelectClients(int required, int onlyReady, CLongArray& list)
{
    const int rows = GetRowCount();
    int ready = 0, selected = 0, selectedReady = 0, selectedNotReady = 0;
    for (int r = 0; r < rows; ++r) {
        const bool isReady = IsReadyState(StateOfRow(*this, r), onlyReady);
        const bool isSelected = IsSelected(r);
        ready += isReady ? 1 : 0;
        selected += isSelected ? 1 : 0;
        selectedReady += isSelected && isReady ? 1 : 0;
        selectedNotReady += isSelected && !isReady ? 1 : 0;
    }
    if (selected == 0) {
        if (required == 0)
            return 1;
        if (required == -1) {
            if (ready == 0) {
                ShowMessage(kNoClient);
                return 0;
            }
            // Without a selection and without a fixed number it is all or none: 5 ready rows out
            // of 6 are refused, and the experimenter has to select.
            if (ready != rows) {
                ShowMessage(kNotAllReady);
                return 0;
            }
            MakePlayersOfSelection(rows, list, onlyReady);
            return 1;
        }
        // The match must be exact, as nothing here says which rows to leave out: 24 ready for 20
        // required is refused just like 18.
        if (ready != required) {
            ShowMessage(StrFormat(kRequiresReady, required, ready));
            return 0;
        }
        MakePlayersOfSelection(required, list, onlyReady);
        return 1;
    }
    // One selected row that is not ready refuses the whole start, so below this point selected and
    // selectedReady are equal.
    if (selectedNotReady > 0) {
        ShowMessage(kCannotStart);
        return 0;
    }
    if (required == -1) {
        if (selectedReady == 0) {
            ShowMessage(kNoSubjectReady);
            return 0;
        }
        required = selectedReady;
    } else if (selectedReady != required) {
        ShowMessage(StrFormat(kRequiresSelected, required, selected));
        return 0;
    }
    // At least one row is selected here, so the list follows the selection and onlyReady, which
    // matters only without one, can keep its default.
    MakePlayersOfSelection(required, list);
    return 1;
}

// Turns the selection into a list of client indexes and adds a player for each chosen row that has
// none. The list is emptied first, so a required of 0 yields an empty one.
int CClientMatcher::MakePlayersOfSelection(int required, CLongArray& list, int onlyReady)
{
    CPlayerArray& players = GetPlayers();
    list.RemoveAll();
    if (required == 0)
        return 1;
    const int rows = GetRowCount();
    int last = -1;
    for (int r = 0; r < rows; ++r)
        if (IsSelected(r))
            last = r;
    const int existing = players.GetSize();
    if (last < 0) {
        // Only the players that are ready: one busy in another treatment stays there.
        for (int i = 0; i < existing; ++i)
            if (IsReadyState(players.GetAt(i)->GetState(), onlyReady))
                list.Add(i);
        // New players make up the difference: with 5 required and 2 ready players listed, 3 are
        // added.
        while (list.GetSize() < required) {
            CPlayer* player = players.AddPlayer(std::string());
            Session().SetClientState(*player, stateReady);
            list.Add(player->GetClientIndex());
        }
        return MapFreeConnections();
    }
    // The connections of the selected rows beyond the players, looked up before the first new
    // player changes the rows.
    std::vector<std::pair<int, CGEServerSocket*>> chosen;
    for (int r = existing; r <= last; ++r) {
        if (!IsSelected(r))
            continue;
        CPlayer* rowPlayer;
        CGEServerSocket* connection;
        GetPlayerAndConnectionOfRow(r, rowPlayer, connection);
        chosen.emplace_back(r, connection);
    }
    for (const auto& [row, connection] : chosen) {
        // The size before AddPlayer is the index that the new player will get.
        const int index = players.GetSize();
        // Each new player's connection stands at the list position of its client index, the
        // first free one that MapFreeConnections gives it.
        if (connection) {
            const int from = FindConnectionIndex(connection);
            // A connection only moves towards the front; one already at or before the index stays
            // where it is.
            if (from > index)
                MoveListEntry(from, std::min(index, GetConnectionCount() - 1));
        }
        // The selection moves from the old row to the new player's index. Clearing comes first, so
        // that the row stays selected when both are the same. With 3 players and rows 4 and 6
        // selected, rows 3 and 4 end up selected.
        SetSelected(row, false);
        SetSelected(index, true);
        CPlayer* player = players.AddPlayer(std::string());
        Session().SetClientState(*player, stateReady);
    }
    // This picks up the selected players that existed before as well as the new ones, in index
    // order.
    for (int j = 0; j < players.GetSize(); ++j)
        if (IsSelected(j))
            list.Add(j);
    return MapFreeConnections();
}

// Subject indexes run from 0 in list order and count only the players marked here. If the list is
// 2, 5, 7 and player 5 is busy, player 2 gets 0 and player 7 gets 1, without a gap.
void CClientMatcher::MarkSelected(const CLongArray& list)
{
    int subject = 0;
    for (int k = 0; k < list.GetSize(); ++k) {
        CPlayer* player = m_players ? m_players->GetAt(list.GetAt(k)) : nullptr;
        if (!player || (player->GetState() != stateNoState && player->GetState() != stateReady))
            continue;
        player->SetState(stateSelected);
        player->SetSubjectIndex(subject++);
    }
}

int CheckSubjectsMultipleOfGroupSize(const CGenParam& generalParameters)
{
    // The subjects must divide evenly among the groups: 12 subjects in 3 groups pass, 13 do not.
    // Testing for 0 groups first keeps the remainder from dividing by zero, and that case ends in
    // the message too.
    if (generalParameters.numgroups != 0 &&
        generalParameters.numsubjects % generalParameters.numgroups == 0)
        return 1;
    ShowMessage(kNotMultipleOfGroupSize);
    return 0;
}
