/*
 * Binds client connections to players and turns both into the rows of the clients table. A
 * connection enters through AddConnection, is filed under its name by IndexConnectionName and gets
 * a player through Map, where taking over a name, connecting by hand, the start and new players
 * all meet. The list, the map, the name index and the count of named free connections describe the
 * same connections and must change together. Connections with a player stand first in the list;
 * the row arithmetic, the name search and the placing of new players count on it. Sorting,
 * shuffling and restoring only permute the list, so the map and name index, which hold pointers,
 * stay valid.
 */
#include "session/clients/ClientMatcher.h"

#include "calc/values/Random.h"
#include "core/messages/Message.h"
#include "core/containers/NumberArrays.h"
#include "session/clients/GOrQHandler.h"
#include "session/clients/Player.h"
#include "session/clients/ServerSocket.h"
#include "session/clients/SessionCalls.h"
#include "treatment/params/StateNames.h"

#include <algorithm>
#include <stdexcept>

namespace {

const char kMoreClientsLastTime[] = "The last time more clients were connected.";
const char kLessClientsLastTime[] = "The last time less clients were connected.";
const char kOtherClientNames[] =
    "The connected clients have not the same names as the clients in the previous session.";

// Compares with the digits directly: unlike std::isdigit it depends on no locale and takes a
// negative char without undefined behaviour.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Walks back from the end until the first character that is no digit: "pc10" gives 2, "a1b" gives
// 0, "123" gives 3 and an empty name 0. SortClients takes the rest of the name as its stem.
int CountTrailingDigits(const std::string& name)
{
    int count = 0;
    for (auto it = name.rbegin(); it != name.rend() && IsDigit(*it); ++it)
        ++count;
    return count;
}

CClientMatcher::CClientMatcher(CGOrQHandler* defaultHandler)
    : m_players(std::make_unique<CPlayerArray>(defaultHandler)), m_defaultHandler(defaultHandler)
{
}

CClientMatcher::~CClientMatcher()
{
    // The connections go first: a player never refers to a deleted connection.
    m_connectionToPlayer.clear();
    m_connectionsOfName.clear();
    m_connections.clear();
}

// Without a default handler there is no way to a session, hence the exception; AdmitClient
// therefore needs a matcher that was given one.
ISessionCalls& CClientMatcher::Session() const
{
    if (!m_defaultHandler)
        throw std::logic_error("the clients belong to no session");
    return m_defaultHandler->Session();
}

// Makes the array on demand, so a caller may add players at once. The const lookups can't do this
// and treat a missing array as no players.
CPlayerArray& CClientMatcher::GetPlayers()
{
    if (!m_players)
        m_players = std::make_unique<CPlayerArray>(m_defaultHandler);
    return *m_players;
}

// ---- Connections ----------------------------------------------------------------------------

int CClientMatcher::FindConnectionIndex(const CGEServerSocket* connection) const
{
    // Only addresses are compared, so a pointer that is not in the list is never followed and
    // simply gives -1.
    for (size_t i = 0; i < m_connections.size(); ++i)
        if (m_connections[i].get() == connection)
            return int(i);
    return -1;
}

// The target is the position after the entry has been taken out, so it is where the entry ends up:
// in a, b, c, d a move from 0 to 2 gives b, c, a, d, and one from 3 to 1 gives a, d, b, c. Both
// positions must lie in the list; a -1 from FindConnectionIndex must not get here.
void CClientMatcher::MoveListEntry(int from, int to)
{
    if (from == to)
        return;
    auto entry = std::move(m_connections[size_t(from)]);
    m_connections.erase(m_connections.begin() + from);
    m_connections.insert(m_connections.begin() + to, std::move(entry));
}

void CClientMatcher::Map(CGEServerSocket* connection, CPlayer* player)
{
    // Must run before the map entry is written: the missing entry is what tells that the
    // connection was free and so still counted. Mapping a connection that already has a player
    // leaves the count alone.
    if (!connection->GetName().empty() && !FindPlayerOfConnection(connection))
        --m_namedFreeConnections;
    m_connectionToPlayer[connection] = player;
    player->SetConnection(connection);
}

// Without a from name the connection enters the index, without a to name it leaves it, and with
// both it is renamed. The count of named free connections follows: a free connection renamed from
// empty to "pc1" adds one, from "pc1" to "pc2" takes one off and adds one, and one with a player
// changes nothing.
void CClientMatcher::IndexConnectionName(CGEServerSocket* connection, const std::string* from,
                                         const std::string* to)
{
    const bool free = !FindPlayerOfConnection(connection);
    if (from) {
        if (free && !from->empty())
            --m_namedFreeConnections;
        if (auto it = m_connectionsOfName.find(*from); it != m_connectionsOfName.end()) {
            std::vector<CGEServerSocket*>& list = it->second;
            list.erase(std::remove(list.begin(), list.end(), connection), list.end());
            // The last connection of a name takes the entry with it, so names that nobody bears
            // any more do not pile up in the map.
            if (list.empty())
                m_connectionsOfName.erase(it);
        }
    }
    if (to) {
        if (free && !to->empty())
            ++m_namedFreeConnections;
        m_connectionsOfName[*to].push_back(connection);
    }
}

// Goes through the index instead of the list, so the cost depends only on how many connections
// share the name. Which one comes back, when several do, is not defined.
CGEServerSocket* CClientMatcher::FindOtherConnectionNamed(const std::string& name,
                                                          const CGEServerSocket* connection) const
{
    const auto it = m_connectionsOfName.find(name);
    if (it == m_connectionsOfName.end())
        return nullptr;
    for (CGEServerSocket* other : it->second)
        if (other != connection)
            return other;
    return nullptr;
}

void CClientMatcher::AddConnection(std::unique_ptr<CGEServerSocket> connection)
{
    if (!connection)
        return;
    // Indexed before the move on the next line, which leaves the local pointer null.
    IndexConnectionName(connection.get(), nullptr, &connection->GetName());
    m_connections.push_back(std::move(connection));
    ResizeSelectionToRows();
}

void CClientMatcher::OnConnectionRenamed(CGEServerSocket* connection, const std::string& oldName)
{
    // Only a connection of the list is kept under its name.
    const auto it = m_connectionsOfName.find(oldName);
    if (it == m_connectionsOfName.end() ||
        std::find(it->second.begin(), it->second.end(), connection) == it->second.end())
        return;
    // The connection must already bear its new name here, since that is read from it; the old name
    // exists only in the argument.
    IndexConnectionName(connection, &oldName, &connection->GetName());
}

void CClientMatcher::RemoveConnection(CGEServerSocket* connection)
{
    const int index = FindConnectionIndex(connection);
    if (index < 0)
        return;
    // The player loses its pointer before the connection is deleted, but stays in the array
    // without a connection, so that TakeOverByName can give it a new one.
    if (auto it = m_connectionToPlayer.find(connection); it != m_connectionToPlayer.end()) {
        it->second->SetConnection(nullptr);
        m_connectionToPlayer.erase(it);
        if (!connection->GetName().empty())
            ++m_namedFreeConnections;  // free now: leaving the name index below takes it off
    }
    IndexConnectionName(connection, &connection->GetName(), nullptr);
    // Held in a local so that the list, the map and the name index are already without the
    // connection when Disconnect runs. It is deleted when the function returns, and the caller's
    // pointer is then no longer valid.
    std::unique_ptr<CGEServerSocket> removed = std::move(m_connections[size_t(index)]);
    m_connections.erase(m_connections.begin() + index);
    removed->Disconnect();
}

void CClientMatcher::RemoveAllConnections()
{
    // Every connection is ended before the first one goes, so that the I/O thread stops sending
    // to all of them at once and does not hold up their destruction with its writes; and the
    // list goes in one step (removing the connections one by one from its front costs the
    // square of their number).
    std::vector<std::unique_ptr<CGEServerSocket>> connections;
    connections.swap(m_connections);
    // The index, the map and the players hold plain pointers to these connections, so all of them
    // are emptied before the deletion at the end.
    m_connectionsOfName.clear();
    m_namedFreeConnections = 0;
    for (const auto& [connection, player] : m_connectionToPlayer)
        player->SetConnection(nullptr);
    m_connectionToPlayer.clear();
    for (const std::unique_ptr<CGEServerSocket>& connection : connections)
        connection->Disconnect();
    connections.clear();
}

void CClientMatcher::OnConnectionsChanged(CGEServerSocket*)
{
    MarkClientsFileChanged();
    UpdateMonitor();
}

void CClientMatcher::UpdateMonitor()
{
    if (m_connectionsDoc)
        m_connectionsDoc->UpdateAllViews();
}

// Expects the connection to be in the list and to bear its new name already. It ends with at most
// one player: the first one found in step 1, else one from step 2.
void CClientMatcher::TakeOverByName(CGEServerSocket* connection)
{
    if (FindConnectionIndex(connection) < 0)
        return;
    const std::string name = connection->GetName();
    // Step 1: the other connections of that name go; the player of one of them keeps its place
    // with the new connection. A name that no other connection has (a new client) needs no
    // walk over the list.
    const bool others = FindOtherConnectionNamed(name, connection) != nullptr;
    for (int i = 0; others && i < GetConnectionCount();) {
        CGEServerSocket* other = m_connections[size_t(i)].get();
        if (other == connection || other->GetName() != name) {
            ++i;
            continue;
        }
        // Looked up before the removal, which erases the mapping and deletes the connection.
        CPlayer* player = FindPlayerOfConnection(other);
        RemoveConnection(other);
        // The index stays as it is, because the entry behind the removed one has moved into its
        // place. If the new connection has a player by now, the player of the removed one is left
        // without a connection.
        if (!player || FindPlayerOfConnection(connection))
            continue;
        Map(connection, player);
        // Into the place the old connection had: between its former neighbours.
        const int from = FindConnectionIndex(connection);
        // After the removal the former neighbours stand at i - 1 and i. If the new connection
        // stood before them, taking it out shifts both down by one: n, a, old, b becomes n, a, b,
        // and n goes from 0 to 1, giving a, n, b. From behind, a, b, n needs position 1, which is
        // i itself.
        MoveListEntry(from, from < i ? i - 1 : i);
    }
    // Step 2: a player of that name without connection gets it.
    if (FindPlayerOfConnection(connection) || !m_players)
        return;
    // Nor a name that no player has.
    if (!m_players->FindPlayerByName(name))
        return;
    // Counts the connected players passed so far, which is the list position the connection needs
    // to stand in client order. With players 0 and 1 connected and player 2 returning it is 2;
    // were player 1 disconnected too, it would be 1.
    int connectedBefore = 0;
    for (int j = 0; j < m_players->GetSize(); ++j) {
        CPlayer* player = m_players->GetAt(j);
        if (player->GetClientName() == name && !player->GetConnection()) {
            Map(connection, player);
            MoveListEntry(FindConnectionIndex(connection), connectedBefore);
            return;
        }
        if (player->GetConnection())
            ++connectedBefore;
    }
}

int CClientMatcher::ConnectPlayer(CPlayer* player, CGEServerSocket* connection)
{
    if (!player || !connection || player->GetConnection() || FindPlayerOfConnection(connection))
        return 0;
    const int index = FindConnectionIndex(connection);
    // The player has to be the very one this matcher holds at its client index; a player of
    // another matcher is refused before anything changes.
    if (index < 0 || !m_players || m_players->GetAt(player->GetClientIndex()) != player)
        return 0;
    // The front is always a valid place for a connection that gets a player: those of the other
    // players move back by one and still stand before the free ones.
    MoveListEntry(index, 0);
    player->SetClientName(connection->GetName());
    Map(connection, player);
    return 1;
}

void CClientMatcher::MoveConnection(CGEServerSocket* connection, int position)
{
    const int from = FindConnectionIndex(connection);
    if (from < 0)
        return;
    const int to = std::clamp(position, 0, GetConnectionCount() - 1);
    MoveListEntry(from, to);
    // Called only for its growth: the array then reaches the larger of the two positions, which
    // the erase and the insert below need.
    SelectionByte(std::max(from, to));
    const uint8_t selected = m_selection[size_t(from)];
    m_selection.erase(m_selection.begin() + from);
    m_selection.insert(m_selection.begin() + to, selected);
}

void CClientMatcher::SortClients()
{
    // The longest run of trailing digits sets the width to which all numbers are padded. With pc2
    // and pc10 it is 2, the keys are "pc02" and "pc10", and plain text comparison puts pc2 first.
    // A name without digits gets zeros only: "pc" becomes "pc00".
    int digits = 0;
    for (const auto& connection : m_connections)
        digits = std::max(digits, CountTrailingDigits(connection->GetName()));
    for (const auto& connection : m_connections) {
        const std::string& name = connection->GetName();
        const int own = CountTrailingDigits(name);
        const size_t stem = name.size() - size_t(own);
        connection->m_sortKey =
            name.substr(0, stem) + std::string(size_t(digits - own), '0') + name.substr(stem);
    }
    const int count = GetConnectionCount();
    // A selection sort over the free positions alone: entries with a player are skipped both as
    // target and as candidate and so keep their place. Of equal keys, such as those of pc2 and
    // pc02, the earlier one is taken.
    for (int i = 0; i < count; ++i) {
        if (FindPlayerOfConnection(m_connections[size_t(i)].get()))
            continue;
        int smallest = i;
        for (int j = i + 1; j < count; ++j) {
            const CGEServerSocket* candidate = m_connections[size_t(j)].get();
            if (!FindPlayerOfConnection(candidate) &&
                candidate->m_sortKey < m_connections[size_t(smallest)]->m_sortKey)
                smallest = j;
        }
        if (smallest != i) {
            std::swap(m_connections[size_t(i)], m_connections[size_t(smallest)]);
            std::swap(SelectionByte(i), SelectionByte(smallest));
        }
    }
}

// Shuffles in one pass over the list. Each free connection trades places with one of the free ones
// up to and including itself, which gives a uniform order if the draws are uniform.
void CClientMatcher::ShuffleClients()
{
    std::vector<int> freePositions;
    for (int i = 0; i < GetConnectionCount(); ++i) {
        if (FindPlayerOfConnection(m_connections[size_t(i)].get()))
            continue;
        const int rank = int(freePositions.size());
        freePositions.push_back(i);
        if (rank == 0)
            continue;
        // The draw has to lie in 0 to rank: rank itself means the connection stays, a smaller
        // value picks an earlier free position. With free positions 2, 4 and 5 the last has rank
        // 2, and a draw of 0 swaps positions 5 and 2.
        const int drawn = RandomInteger(rank);
        if (drawn == rank)
            continue;
        const int other = freePositions[size_t(drawn)];
        std::swap(m_connections[size_t(i)], m_connections[size_t(other)]);
        std::swap(SelectionByte(i), SelectionByte(other));
    }
}

int CClientMatcher::RestoreClientOrder(const std::vector<std::string>& names)
{
    if (GetPlayerCount() > 0 || CountMappedConnections() > 0)
        return 0;
    // The counts must be equal, so that distinct targets for all names use up every connection and
    // none is lost in the reordering.
    const int count = GetConnectionCount();
    if (count < int(names.size())) {
        ShowMessage(kMoreClientsLastTime);
        return 0;
    }
    if (count > int(names.size())) {
        ShowMessage(kLessClientsLastTime);
        return 0;
    }
    // Each connection takes one place: a name listed twice cannot name two connections.
    std::vector<int> target(names.size(), -1);
    std::vector<bool> taken(size_t(count), false);
    for (size_t k = 0; k < names.size(); ++k) {
        // Only the last connection in the list that bears the name is considered. If an earlier
        // entry of the names took it, the target stays -1 and the order is refused, even when
        // another connection has the same name.
        for (int i = count - 1; i >= 0; --i) {
            if (m_connections[size_t(i)]->GetName() == names[k]) {
                if (!taken[size_t(i)])
                    target[k] = i;
                break;
            }
        }
        if (target[k] < 0) {
            ShowMessage(kOtherClientNames);
            return 0;
        }
        taken[size_t(target[k])] = true;
    }
    // Reached only after all names have found their connection, so a refusal leaves the list
    // untouched. With connections c, a, b and names a, b, c the targets are 1, 2, 0.
    std::vector<std::unique_ptr<CGEServerSocket>> ordered(static_cast<size_t>(count));
    for (size_t k = 0; k < names.size(); ++k)
        ordered[k] = std::move(m_connections[size_t(target[k])]);
    m_connections = std::move(ordered);
    return 1;
}

// An empty list counts as named, so MapFreeConnections succeeds when there are neither connections
// nor players.
int CClientMatcher::AllConnectionsNamed() const
{
    for (const auto& connection : m_connections)
        if (connection->GetName().empty())
            return 0;
    return 1;
}

int CClientMatcher::MapFreeConnections()
{
    if (GetConnectionCount() < GetPlayerCount() || !AllConnectionsNamed())
        return 0;
    // Never goes back: whatever it has passed belongs to a player, including the connection just
    // mapped, so one pass over the list serves all players.
    int cursor = 0;
    for (int j = 0; j < GetPlayerCount(); ++j) {
        CPlayer* player = m_players->GetAt(j);
        if (player->GetConnection())
            continue;
        while (cursor < GetConnectionCount() &&
               FindPlayerOfConnection(m_connections[size_t(cursor)].get()))
            ++cursor;
        // With at least as many connections as players, the free ones suffice for the players
        // without one as long as each mapped connection belongs to one player; this only ends the
        // loop should they run out.
        if (cursor == GetConnectionCount())
            break;
        CGEServerSocket* connection = m_connections[size_t(cursor)].get();
        player->SetClientName(connection->GetName());
        Map(connection, player);
    }
    UpdateMonitor();
    return 1;
}

// ---- Lookups --------------------------------------------------------------------------------

CClientSearchResult CClientMatcher::FindClientByName(const std::string& name) const
{
    CClientSearchResult result;
    // The first player of the name (the players of each name are kept by the array), else the
    // first free connection of the name in list order (the connections of each name are kept
    // here): no walk over every client of the session.
    if (CPlayer* player = m_players ? m_players->FindPlayerByName(name) : nullptr) {
        result.found = true;
        result.row = player->GetClientIndex();
        result.player = player;
        result.connection = player->GetConnection();
        return result;
    }
    const auto named = m_connectionsOfName.find(name);
    if (named == m_connectionsOfName.end())
        return result;
    // The index keeps no order within a name, so the smallest list position is searched for.
    // Positions below the count of mapped connections belong to players and are passed over.
    int first = -1;
    for (const CGEServerSocket* connection : named->second) {
        const int i = FindConnectionIndex(connection);
        // The name is read again: only what is in the list and bears the name is taken.
        if (i >= CountMappedConnections() && (first < 0 || i < first) &&
            m_connections[size_t(i)]->GetName() == name)
            first = i;
    }
    if (first >= 0) {
        result.found = true;
        // The player stays null in this result, which is how AdmitClient recognises a free
        // connection that needs a new player.
        result.row = first + GetFreeConnectionOffset();
        result.connection = m_connections[size_t(first)].get();
    }
    return result;
}

void CClientMatcher::GetPlayerAndConnectionOfRow(int row, CPlayer*& player,
                                                 CGEServerSocket*& connection) const
{
    player = nullptr;
    connection = nullptr;
    if (row < 0)
        return;
    if (row < GetPlayerCount()) {
        player = m_players->GetAt(row);
        connection = player->GetConnection();
        return;
    }
    // A row past the last connection gives an index out of range, which GetConnectionAt answers
    // with null.
    connection = GetConnectionAt(row - GetFreeConnectionOffset());
}

int32_t CClientMatcher::GetTreatmentOfRow(int row) const
{
    CPlayer* player;
    CGEServerSocket* connection;
    GetPlayerAndConnectionOfRow(row, player, connection);
    return player ? player->GetTreatmentNumber() : -1;
}

CPlayer* CClientMatcher::FindPlayerOfConnection(const CGEServerSocket* connection) const
{
    auto it = m_connectionToPlayer.find(connection);
    return it == m_connectionToPlayer.end() ? nullptr : it->second;
}

CGEServerSocket* CClientMatcher::GetConnectionAt(int index) const
{
    return index >= 0 && index < GetConnectionCount() ? m_connections[size_t(index)].get()
                                                      : nullptr;
}

int CClientMatcher::GetPlayerCount() const { return m_players ? m_players->GetSize() : 0; }

int CClientMatcher::GetRowCount() const
{
    return std::max(GetPlayerCount(), GetConnectionCount() + GetFreeConnectionOffset());
}

// The number of players without a connection, which is how far the rows of free connections lie
// behind their list positions. With 3 players, 1 of them connected, and 3 connections it is 2:
// list positions 1 and 2 are rows 3 and 4, and the table has 5 rows.
int CClientMatcher::GetFreeConnectionOffset() const
{
    return GetPlayerCount() - CountMappedConnections();
}

int CClientMatcher::CountPlayersIn(const CGOrQHandler* handler) const
{
    return m_players ? int(m_players->GetPlayersOfHandler(handler).size()) : 0;
}

// Also 1 when there are no players, so a caller that needs at least one has to check the count
// itself.
int CClientMatcher::AllPlayersReady() const
{
    for (int j = 0; j < GetPlayerCount(); ++j)
        if (m_players->GetAt(j)->GetState() != stateReady)
            return 0;
    return 1;
}

int CClientMatcher::AllPlayersOfHandlerInState(const CGOrQHandler* handler, int32_t state) const
{
    if (!m_players)
        return 1;
    // A handler without players gives 1, as no player contradicts the state.
    for (const CPlayer* player : m_players->GetPlayersOfHandler(handler))
        if (player->GetState() != state)
            return 0;
    return 1;
}

int CClientMatcher::FindClientOfSubject(int32_t treatmentNumber, int32_t subjectIndex) const
{
    int client = -1;
    if (m_players)
        m_players->ForEachPlayerOfTreatment(treatmentNumber, [&](const CPlayer& player) {
            // The walk over the players of the treatment can't be ended early, so the test for
            // client < 0 keeps the first match from being overwritten by a later one.
            if (client < 0 && player.GetSubjectIndex() == subjectIndex)
                client = player.GetClientIndex();
        });
    return client;
}

// ---- Selection ------------------------------------------------------------------------------

uint8_t& CClientMatcher::SelectionByte(int index)
{
    if (size_t(index) >= m_selection.size())
        m_selection.resize(size_t(index) + 1, 0);
    return m_selection[size_t(index)];
}

void CClientMatcher::ResizeSelectionToRows() { m_selection.resize(size_t(GetRowCount()), 0); }

bool CClientMatcher::IsSelected(int row) const
{
    // A row past the end of the array counts as not selected, so the array need not be as long as
    // the table.
    return row >= 0 && size_t(row) < m_selection.size() && m_selection[size_t(row)] != 0;
}

void CClientMatcher::SetSelected(int row, bool selected)
{
    if (row >= 0)
        SelectionByte(row) = selected ? 1 : 0;
}

void CClientMatcher::ClearSelection() { std::fill(m_selection.begin(), m_selection.end(), 0); }

// ---- Players --------------------------------------------------------------------------------

void CClientMatcher::ReleasePlayer(CGOrQHandler& handler, CPlayer& player)
{
    GetPlayers().ReleasePlayer(handler, player);
}

int CClientMatcher::AdmitClient(int clientIndex, const std::string& name)
{
    CPlayer* player = nullptr;
    if (clientIndex >= 0) {
        // An index of 0 or more decides alone, and the name is then ignored.
        player = GetPlayers().GetAt(clientIndex);
    } else {
        const CClientSearchResult found = FindClientByName(name);
        player = found.player;
        if (found.found && !player && found.connection)
            player = MakePlayerOfConnection(found.connection, name);
    }
    if (!player)
        return -1;
    // The subject index is reset before the state changes, so SetClientState already gets the
    // player with index 0.
    player->SetSubjectIndex(0);
    Session().SetClientState(*player, stateSelected);
    return player->GetClientIndex();
}

CPlayer* CClientMatcher::MakePlayerOfConnection(CGEServerSocket* connection,
                                                const std::string& name)
{
    // Behind the connections of the players, which stand first in the list: a disconnected
    // player has none there, so that place is the count of mapped connections, not of players.
    MoveListEntry(FindConnectionIndex(connection),
                  std::min(CountMappedConnections(), GetConnectionCount() - 1));
    // The move had to come before Map, which raises the count that gave the place. With 2 of 5
    // connections mapped, one from position 4 goes to position 2, and after Map the first 3 belong
    // to players.
    CPlayer* player = GetPlayers().AddPlayer(name);
    Map(connection, player);
    return player;
}

void CClientMatcher::CreatePlayersForClients(CLongArray& clientIndices)
{
    // The rows name connections as the table stood when the list was made: every connection is
    // looked up before the first new player changes the rows.
    std::vector<CGEServerSocket*> connections(size_t(clientIndices.GetSize()), nullptr);
    for (int k = 0; k < clientIndices.GetSize(); ++k) {
        const int row = clientIndices.GetAt(k);
        // An entry that is a player's index already, or is negative, keeps its null connection
        // here and is left unchanged by the second loop.
        if (row < GetPlayerCount())
            continue;
        CPlayer* rowPlayer;
        GetPlayerAndConnectionOfRow(row, rowPlayer, connections[size_t(k)]);
    }
    for (int k = 0; k < clientIndices.GetSize(); ++k) {
        CGEServerSocket* connection = connections[size_t(k)];
        if (!connection || FindPlayerOfConnection(connection))
            continue;
        clientIndices.SetAt(
            k, MakePlayerOfConnection(connection, connection->GetName())->GetClientIndex());
    }
}
