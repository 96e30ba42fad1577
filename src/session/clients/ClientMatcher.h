#pragma once
// Joins the open client connections to the session's subject places. The one matcher of a
// session holds the players in client order, the open server connections in list order (owning
// them: a connection is deleted when it is removed), a map from a connection to the player it
// belongs to, and one selection byte per row of the clients table that the Connection Monitor
// shows.
//
// Invariants:
// - A player's connection is c exactly when the map takes c to that player; a connection
//   belongs to at most one player and a player has at most one connection.
// - Two connections never carry the same client name: a connection whose client names itself
//   takes over (removes) any other connection of that name, and its player.
// - The clients table has R = max(P, C + P - M) rows (P players, C connections, M connections
//   that belong to players): row r < P is player r with its connection, if any; row r >= P is
//   the connection at list position r - P + M. This presumes that the connections of players
//   stand first in the list, which the operations keep, also while players are disconnected (a
//   connection that becomes a player's goes behind the M connections of players, not to P).
// - Players are never removed during a session.
// - HasNamedFreeConnection() is true exactly when a connection of the list has a client name
//   and belongs to no player.
//
// Size: CClientMatcher keeps about 70 member functions because every group of them (the
// connections, the lookups, the Connection Monitor's selection, the players, the selection of
// the clients for a start, the clients file) reads or changes the connections, the players and
// the rows of the clients table together and so keeps the invariants above; the longer work of
// the groups lives in files of its own (ClientSelection.cpp, ClientsFile.cpp).
//
// Everything runs on the user-interface thread.

#include "platform/BurstWrite.h"
#include "session/files/CommitMarker.h"
#include "session/files/CommittedFile.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CEventLoop;
class CGEServerSocket;
class CGenParam;
class CGOrQHandler;
class CLongArray;
class CPlayer;
class CPlayerArray;
class ISessionCalls;

// The Connection Monitor window's document: told when connections or players changed.
class IConnectionMonitor {
public:
    virtual ~IConnectionMonitor() = default;
    virtual void UpdateAllViews() = 0;
};

// A row of the clients table found by a client's name.
struct CClientSearchResult {
    bool found = false;
    int row = -1;
    CPlayer* player = nullptr;
    CGEServerSocket* connection = nullptr;
};

class CClientMatcher {
public:
    // Players start with (and are released to) the default handler, which is not owned.
    explicit CClientMatcher(CGOrQHandler* defaultHandler = nullptr);
    // Deletes the players and the connections.
    ~CClientMatcher();
    CClientMatcher(const CClientMatcher&) = delete;
    CClientMatcher& operator=(const CClientMatcher&) = delete;

    void SetConnectionsDoc(IConnectionMonitor* monitor) { m_connectionsDoc = monitor; }

    // ---- Connections ----

    // Takes the connection over as a free connection at the end of the list; the selection
    // gets one byte per row.
    void AddConnection(std::unique_ptr<CGEServerSocket> connection);
    // Unmaps the connection from its player, takes it out of the list, disconnects and deletes
    // it. The selection is not resized. Nothing for a connection that is not in the list.
    void RemoveConnection(CGEServerSocket* connection);
    // At exit: every connection is unmapped from its player, disconnected and deleted.
    void RemoveAllConnections();
    // The clients file is marked changed (MarkClientsFileChanged); the Connection Monitor is
    // updated.
    void OnConnectionsChanged(CGEServerSocket* connection);
    // The connection's client name changed from the one given (the connection tells its
    // matcher): the matcher's connections of each name follow.
    void OnConnectionRenamed(CGEServerSocket* connection, const std::string& oldName);
    // The connection's client has named itself: every other connection of that name is
    // removed, and its player, if any, now has this connection in the old one's list position;
    // otherwise a player of that name, if any, gets it, in the list position that follows the
    // connections of the players before it.
    void TakeOverByName(CGEServerSocket* connection);
    // The experimenter dropped a free connection onto a player without connection: the
    // connection moves to list position 0 and becomes the player's, which takes its name. 0
    // (nothing changed) unless the player has no connection, the connection belongs to no
    // player and both are the matcher's.
    int ConnectPlayer(CPlayer* player, CGEServerSocket* connection);
    // Moves the connection to the position (clamped to the list); its selection byte moves
    // with it.
    void MoveConnection(CGEServerSocket* connection, int position);
    // Run > Sort Clients: the free connections in the order of their names, trailing numbers
    // compared as numbers (pc2 before pc10); connections of players stay where they are.
    void SortClients();
    // Run > Shuffle Clients: the free connections in a uniform random order.
    void ShuffleClients();
    // Run > Restore Client Order: the connections in the order of the names, each name naming
    // one connection. 0 when players exist or a connection belongs to one (nothing shown), or
    // when the counts or the names do not match (a message says which).
    int RestoreClientOrder(const std::vector<std::string>& names);
    // Nonzero when every connection's client has named itself.
    int AllConnectionsNamed() const;
    // The last step of a start: each player without connection, in client order, gets the
    // next free connection and its name. 0, with nothing changed, when there are fewer
    // connections than players or a connection has not named itself.
    int MapFreeConnections();

    // ---- Lookups ----

    CClientSearchResult FindClientByName(const std::string& name) const;
    // A connection of the list other than this one that has the name, or none.
    CGEServerSocket* FindOtherConnectionNamed(const std::string& name,
                                              const CGEServerSocket* connection) const;
    // Player and connection of a row; both none when the row does not exist.
    void GetPlayerAndConnectionOfRow(int row, CPlayer*& player, CGEServerSocket*& connection) const;
    // Treatment number of the row's player, -1 when the row has no player.
    int32_t GetTreatmentOfRow(int row) const;
    CPlayer* FindPlayerOfConnection(const CGEServerSocket* connection) const;
    // The connection at a list position, none when out of range.
    CGEServerSocket* GetConnectionAt(int index) const;
    // Whether a free connection of the list has a client that named itself (it may have been
    // closed since): without one no row beyond the players holds a client that waits for a
    // welcome, which the scheduler then need not look for on every tick.
    bool HasNamedFreeConnection() const { return m_namedFreeConnections > 0; }
    int GetPlayerCount() const;
    int GetConnectionCount() const { return int(m_connections.size()); }
    int GetRowCount() const;
    int GetFreeConnectionOffset() const;
    int CountPlayersIn(const CGOrQHandler* handler) const;
    int AllPlayersReady() const;
    int AllPlayersOfHandlerInState(const CGOrQHandler* handler, int32_t state) const;
    // Client index of the first player with that treatment number and subject index, -1.
    int FindClientOfSubject(int32_t treatmentNumber, int32_t subjectIndex) const;
    // The players (created when missing).
    CPlayerArray& GetPlayers();
    // The session the clients belong to (CPlayerArray::Session); std::logic_error for a
    // matcher of no session.
    ISessionCalls& Session() const;
    // The players, none when missing.
    const CPlayerArray* GetPlayerArray() const { return m_players.get(); }

    // ---- Selection ----

    bool IsSelected(int row) const;
    void SetSelected(int row, bool selected);
    void ClearSelection();

    // ---- Players ----

    // Only when the player's current handler is the handler: back to the default handler and
    // state Ready (CPlayerArray::ReleasePlayer).
    void ReleasePlayer(CGOrQHandler& handler, CPlayer& player);
    // A welcome or dropout launch takes a client: the player of the index, or with index -1
    // the client of the name (a free connection becomes a new player). Its subject index
    // becomes 0 and its state Selected. The client index, -1 when there is no such client.
    int AdmitClient(int clientIndex, const std::string& name);
    // Each listed client index that is not yet a player: the connection of that row becomes a
    // new player (the entry then holds the new client index).
    void CreatePlayersForClients(CLongArray& clientIndices);

    // ---- Selection of the clients for a start (ClientSelection.cpp) ----
    // A row is ready for a start when its player is Ready, or, with onlyReady 0, also when it
    // is in state 0 (a row without player has state 0). Every refusal shows one message and
    // changes nothing; the list receives the client indices in subject order.

    // Start Treatment; required is the treatment's number of subjects (-1: any). With more
    // ready clients than required and no selection, the experimenter is asked, and "YES, start"
    // starts with the first required ready rows.
    int SelectClientsForTreatment(int required, int onlyReady, CLongArray& list);
    // The start of a questionnaire: clients that took part in a treatment and are Ready.
    int SelectClientsForQuestionnaire(CLongArray& list);
    // A launch with a prepared client list: the list must fit the handler's number of subjects
    // and every listed client must be free to start.
    int SelectClientsForLaunch(const CGOrQHandler& handler, int requireTreatment,
                               const CLongArray& list);
    int SelectClients(int required, int onlyReady, CLongArray& list);
    // Nonzero when every listed client may start: in state 0 or 1, and in state 1 when
    // requireTreatment is set.
    int CheckListedClients(int requireTreatment, const CLongArray& list);
    // The selected rows become players in Ready; the list receives their client indices.
    // Without a selection: the players that are ready (see onlyReady) and new players for the
    // free connections, up to required in all.
    int MakePlayersOfSelection(int required, CLongArray& list, int onlyReady = 0);
    // The listed players in state 0 or 1 become Selected with subject indices 0, 1, ... in list
    // order; others keep their state and take no number.
    void MarkSelected(const CLongArray& list);

    // ---- Files (ClientsFile.cpp) ----

    // The session's clients file: address directory / session name + "_clients.txt".
    std::string GetClientsFileName() const;
    // Rewrites the clients file whole: one line per player, then one per free connection. The
    // lines go to a temporary file that replaces the clients file once complete; the clients
    // file it replaces is kept as "_clients_prev.txt". A failure leaves both as they were.
    // Whatever change was waiting for the file (MarkClientsFileChanged) is in it afterwards.
    // While the session holds because its files could not be written (CTurnCommit), the change
    // waits for the held commit instead: the file never gets a state that the session log
    // lacks.
    void WriteClientsFile();
    // The clients file is out of date. It is written once for a burst of changes (every
    // client's state at a stage's end, a crowd of connections), not once per change: when the
    // deferral (SetClientsFileDeferral) takes the write, by whoever set it (the session writes
    // it at the end of the event loop's turn, before the turn's log records and answers);
    // otherwise, with a loop for the writing (SetClientsFileLoop), by a job posted behind the
    // jobs waiting now; without either, at once. The session log, not this file, is what a
    // restore takes the subjects' input from.
    void MarkClientsFileChanged();
    // defer is asked at the first change that waits for a write: true when it arranged for
    // WriteClientsFileIfChanged to run later. An empty function: the loop's job or at once.
    void SetClientsFileDeferral(std::function<bool()> defer);
    // Writes the clients file when a change is waiting for it (before it is copied, read or the
    // session ends).
    void WriteClientsFileIfChanged();
    // A change that must be in the file before anything that follows it reaches a client or
    // the session log (a start, a handler's end): when the deferral takes the write, at the
    // end of the turn (where it comes before both), otherwise at once.
    void WriteClientsFileAtTurnEnd();
    bool IsClientsFileChanged() const { return m_clientsFileWrite.IsPending(); }
    // Restore Session rebuilds thousands of treatments at once, each of which writes the file:
    // from HoldClientsFileWrites to ReleaseClientsFileWrites a write (WriteClientsFile, or one
    // that a change waits for) keeps its text instead, and the release writes the last two
    // texts kept, the earlier first, so that the file and its previous copy are what the writes
    // would have left. write false drops them (a restore that ended early, whose files go).
    void HoldClientsFileWrites() { m_holdingWrites = true; }
    void ReleaseClientsFileWrites(bool write = true);
    // The loop whose jobs write the marked changes (null: written at once). A job posted for a
    // matcher that is gone does nothing.
    void SetClientsFileLoop(CEventLoop* loop);
    // The clients file as a file of the turn's commit (session/files/CommittedFile.h): its
    // deferral is the one SetClientsFileDeferral sets; the commit stages and installs the file.
    ICommittedFile& GetClientsCommitFile() { return m_clientsCommit; }
    static constexpr const char* kClientsCommitKey = "clients";
    // Rebuilds the players from an earlier session's clients file (or its previous copy, when
    // the file is missing or cut off; or the staged file that point names). 0 after a message
    // when the file cannot be read or a line is not understood (the players read so far stay).
    int ReadClientsFile(const std::string& sessionName,
                        const CRestorePoint& point = CRestorePoint());
    // Run > Save Client Order: the clients file copied to the client order file.
    void SaveClientOrder();

private:
    int FindConnectionIndex(const CGEServerSocket* connection) const;
    // Moves the list entry from one position to another (no selection bytes).
    void MoveListEntry(int from, int to);
    void Map(CGEServerSocket* connection, CPlayer* player);
    // The free connection becomes a new player of that name, its connection moved behind the
    // connections of the other players (AdmitClient, CreatePlayersForClients).
    CPlayer* MakePlayerOfConnection(CGEServerSocket* connection, const std::string& name);
    int CountMappedConnections() const { return int(m_connectionToPlayer.size()); }
    void UpdateMonitor();
    // The selection byte at index (0 beyond the array); the array grows to hold index.
    uint8_t& SelectionByte(int index);
    void ResizeSelectionToRows();

    std::unique_ptr<CPlayerArray> m_players;
    std::vector<std::unique_ptr<CGEServerSocket>> m_connections;
    std::unordered_map<const CGEServerSocket*, CPlayer*> m_connectionToPlayer;
    // The connections of the list by client name, so that a client's hello finds the
    // connections and players of its name without a walk over every client of the session.
    // Every connection of the list is under the name it has (an empty one too); the order
    // within a name is none (a lookup takes the list order).
    std::unordered_map<std::string, std::vector<CGEServerSocket*>> m_connectionsOfName;
    // The connections of the list that have a name and no player; kept by Map, the index of
    // the names and the removals (the only places that change a name or a mapping).
    int m_namedFreeConnections = 0;
    void IndexConnectionName(CGEServerSocket* connection, const std::string* from,
                             const std::string* to);
    IConnectionMonitor* m_connectionsDoc = nullptr;  // not owned
    std::vector<uint8_t> m_selection;
    CGOrQHandler* m_defaultHandler;  // not owned
    // The marked change waiting for its write, and the loop whose job writes it.
    CBurstWrite m_clientsFileWrite{[this] { WriteClientsFile(); }};
    // A player's line of the clients file as last written, with the fields it was made of: a
    // rewrite formats only the lines whose fields changed, so that it costs little more than
    // writing the file's bytes.
    struct CPlayerLine {
        // The fields are those of the line.
        bool Matches(const CPlayer& player, const std::string& address,
                     const std::array<int32_t, 10>& numbers) const;
        std::string name;
        std::string address;
        std::string stateText;
        std::array<int32_t, 10> numbers{};
        std::array<std::string, 7> addressTexts;
        int32_t moreExperiments = 0;
        std::string line;
        bool made = false;
    };
    std::vector<CPlayerLine> m_playerLines;  // by client index
    std::string m_clientsFileText;  // the text of the last writing, its memory kept for the next
    // Writes held (HoldClientsFileWrites): the texts of the last two, the later one last.
    bool m_holdingWrites = false;
    std::vector<std::string> m_heldTexts;
    std::function<bool()> m_clientsFileDeferral;
    // The session gave up its changes for good (CTurnCommit::CommitBeforeEnd): the file stays.
    bool m_clientsFileFrozen = false;
    // Makes m_clientsFileText of the players and free connections now.
    void MakeClientsFileText();

    class CClientsCommitFile : public ICommittedFile {
    public:
        explicit CClientsCommitFile(CClientMatcher& matcher) : m_matcher(matcher) {}
        const char* GetCommitKey() const override { return kClientsCommitKey; }
        bool IsRewritten() const override { return true; }
        void SetCommitDeferral(std::function<bool()> defer) override
        {
            m_matcher.SetClientsFileDeferral(std::move(defer));
        }
        std::string GetCommitFolder() const override;
        bool HasCommitChange() override { return m_matcher.IsClientsFileChanged(); }
        bool StageCommitChange(CCommitFailure& failure) override;
        bool FinishCommitChange(CCommitFailure& failure) override;
        bool RenameCommitChange(CCommitFailure& failure) override;
        void DropCommitChange() override { m_matcher.m_clientsFileWrite.Clear(); }
        void FreezeCommitFile() override
        {
            m_matcher.m_clientsFileWrite.Clear();
            m_matcher.m_clientsFileFrozen = true;
        }

    private:
        bool Install(CCommitFailure& failure, bool syncFolder);

        CClientMatcher& m_matcher;
    };
    CClientsCommitFile m_clientsCommit{*this};
};

// The client order file: address directory / "@lastclt.txt".
std::string GetClientOrderFileName();
// The longest line of the client order file (a client's line holds a few short fields).
inline constexpr size_t kMaxClientOrderLineLength = 64 * 1024;
// The client names of the client order file: the first field of each line, up to the first
// line whose first field is empty. False when the file cannot be read or holds a longer line.
bool ReadClientOrder(const std::string& path, std::vector<std::string>& names);

// The Partner and Stranger matching commands: nonzero when the number of subjects is a multiple
// of the group size; otherwise a message and 0.
int CheckSubjectsMultipleOfGroupSize(const CGenParam& generalParameters);

// The number of decimal digits ("0" to "9") at the end of the name.
int CountTrailingDigits(const std::string& name);
