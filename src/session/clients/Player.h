#pragma once
// The subjects of a session: one CPlayer per client the server has ever run, kept for the whole
// session in client order by the CPlayerArray (which owns them). A player keeps its place, its
// client index, for the whole session; the client number shown to people and written to files
// is the client index + 1. Its identity is its client name, compared exactly (case matters).
//
// A player's connection and current handler are references it does not own: the connection
// belongs to the client matcher and is none while the client is disconnected; the current
// handler is the running treatment or questionnaire the client belongs to, or the default
// handler when it belongs to nothing.

#include "platform/RuntimeClass.h"
#include "protocol/SubjectInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CGameEvent;
class CGEServerSocket;
class CGOrQHandler;
class CLongArray;
class CPlayerArray;
class CPreparedRecord;
class CPreparedRun;
class ISessionCalls;
class CStdioFile;

class CPlayer : public CObject {
    VX_DECLARE_CLASS(CPlayer)
public:
    // A new place: no index, no name, no connection, no treatment, state 0; current handler
    // the default handler (none here).
    CPlayer() = default;
    explicit CPlayer(CGOrQHandler* defaultHandler) : m_handler(defaultHandler) {}
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;

    // state := state; state text := the current handler's text for it, or the base state name
    // when the player has no handler.
    void SetState(int32_t state);
    // In a questionnaire: state 3, the screen and its text.
    void SetQuestionnaireState(int32_t screen, const std::string& text);
    // Takes over the received address data that is given (CSubjectInfo::Merge); has address.
    void SetSubjectInfo(const CSubjectInfo& info);
    // Hands the event to the connection for sending; without a connection it is dropped.
    void SendEvent(std::unique_ptr<CGameEvent> event);
    // Queues the record for the connection, if any, with this player's client index as its
    // target.
    void SendRecord(const std::shared_ptr<const CPreparedRecord>& record);
    // Hands the shared run of table changes to the connection, if any, with this player's
    // client index as its target.
    void SendRun(const std::shared_ptr<CPreparedRun>& run);

    int32_t GetClientIndex() const { return m_clientIndex; }
    void SetClientIndex(int32_t index) { m_clientIndex = index; }
    const std::string& GetClientName() const { return m_clientName; }
    // Also keeps the array's players of each name (CPlayerArray::FindPlayerByName).
    void SetClientName(const std::string& name);
    CGEServerSocket* GetConnection() const { return m_connection; }
    // Also counts a change of where messages to players go (GetPlayersRoutingStamp).
    void SetConnection(CGEServerSocket* connection);
    int32_t GetTreatmentNumber() const { return m_treatmentNumber; }
    // Also counts a change of where messages to players go (GetPlayersRoutingStamp).
    void SetTreatmentNumber(int32_t number);
    CGOrQHandler* GetHandler() const { return m_handler; }
    // Also counts a change of where messages to players go (GetPlayersRoutingStamp).
    void SetHandler(CGOrQHandler* handler);
    int32_t GetSubjectIndex() const { return m_subjectIndex; }
    void SetSubjectIndex(int32_t index) { m_subjectIndex = index; }
    int32_t GetPeriod() const { return m_period; }
    void SetPeriod(int32_t period) { m_period = period; }
    int32_t GetParticipationRow() const { return m_participationRow; }
    void SetParticipationRow(int32_t row) { m_participationRow = row; }
    int32_t GetState() const { return m_state; }
    const std::string& GetStateText() const { return m_stateText; }
    void SetStateText(const std::string& text) { m_stateText = text; }
    int32_t GetMoneySetUp() const { return m_moneySetUp; }
    void SetMoneySetUp(int32_t flag) { m_moneySetUp = flag; }
    int32_t GetQuestionnaireScreen() const { return m_questionnaireScreen; }
    int32_t GetStopAfterPeriod() const { return m_stopAfterPeriod; }
    void SetStopAfterPeriod(int32_t flag) { m_stopAfterPeriod = flag; }
    const CSubjectInfo& GetSubjectInfo() const { return m_subjectInfo; }
    CSubjectInfo& GetSubjectInfo() { return m_subjectInfo; }
    int32_t GetHasAddress() const { return m_hasAddress; }
    void SetHasAddress(int32_t flag) { m_hasAddress = flag; }

private:
    friend class CPlayerArray;
    CPlayerArray* m_array = nullptr;  // the array that owns it, told of its changes
    int32_t m_clientIndex = -1;
    std::string m_clientName;
    CGEServerSocket* m_connection = nullptr;  // not owned
    int32_t m_treatmentNumber = -1;
    CGOrQHandler* m_handler = nullptr;  // not owned
    int32_t m_subjectIndex = -1;
    int32_t m_period = -1;
    int32_t m_participationRow = -1;
    int32_t m_state = 0;
    std::string m_stateText;
    int32_t m_moneySetUp = 0;
    int32_t m_questionnaireScreen = -1;
    int32_t m_stopAfterPeriod = 0;
    CSubjectInfo m_subjectInfo;
    int32_t m_hasAddress = 0;
};

// One extra column of the payment files: its title, the "clients" variable it shows and the
// step its values are written with.
struct CPaymentColumn {
    std::string title;
    std::string variable;
    double step = 0.0;
};

// The players in client index order: the player at position i has client index i.
// A number that changes whenever a player is made or a player's connection, treatment number or
// current handler changes, in any player array of the process: a message shared by the players
// of a treatment may take more only while it stays the same. Loop thread only.
uint64_t GetPlayersRoutingStamp();

class CPlayerArray : public CObject {
    VX_DECLARE_CLASS(CPlayerArray)
public:
    // New players get the default handler as their current handler.
    explicit CPlayerArray(CGOrQHandler* defaultHandler = nullptr) : m_defaultHandler(defaultHandler)
    {
    }
    CPlayerArray(const CPlayerArray&) = delete;
    CPlayerArray& operator=(const CPlayerArray&) = delete;
    ~CPlayerArray() override;

    int GetSize() const { return int(m_players.size()); }
    // The player, none past the end (or before the start).
    CPlayer* GetAt(int index) const;
    // Appends a new player with the next client index and the name.
    CPlayer* AddPlayer(const std::string& clientName);
    CGOrQHandler* GetDefaultHandler() const { return m_defaultHandler; }
    // The session the players belong to: the one their default handler (the default handler
    // of the session's event handler) runs in; std::logic_error for players of no session.
    ISessionCalls& Session() const;
    // The player of that name with the lowest client index, none without one: the array keeps
    // the players of each name, so that a client's hello finds its place without a walk over
    // every player of the session.
    CPlayer* FindPlayerByName(const std::string& name) const;
    // The players whose treatment number is number, in client index order: the array keeps
    // them for every treatment number (but -1, which is looked for), so that the work of one
    // treatment touches only its own clients, however many the session has.
    std::vector<CPlayer*> GetPlayersOfTreatment(int32_t number) const;
    // The same for the players whose current handler is the handler (kept for every handler
    // but none and the default handler).
    std::vector<CPlayer*> GetPlayersOfHandler(const CGOrQHandler* handler) const;
    // Calls f(player) for each of them, in client index order; f must not change which players
    // they are.
    template <class F>
    void ForEachPlayerOfTreatment(int32_t number, F f) const
    {
        if (number < 0) {
            for (const auto& player : m_players)
                if (player->GetTreatmentNumber() == number)
                    f(*player);
            return;
        }
        if (auto it = m_ofTreatment.find(number); it != m_ofTreatment.end())
            for (CPlayer* player : it->second)
                f(*player);
    }

    // Only when the player's current handler is the handler: it goes back to the default
    // handler without period, participation row, treatment and subject, and the running session
    // sets its state to Ready.
    void ReleasePlayer(CGOrQHandler& handler, CPlayer& player);
    // The same for every player of the handler (end of a treatment).
    void ReleaseAllPlayersOf(CGOrQHandler& handler);
    // The handler gets a subject list of the list's length; the player of the i-th listed
    // client index gets the handler's id as treatment number, the handler as current handler,
    // and the subject entry i is i. An index that names no player is passed over.
    void AssignToHandler(CGOrQHandler& handler, const CLongArray& clientIndices);
    // The game's current period for every player of the game.
    void SetPeriodOfGame(const CGOrQHandler& game);
    // The session table "clients" (made when missing) gets a record for every player; the
    // players of the starting game get their number, name and subject there, and those whose
    // money is not set up yet the show-up fee and money values of 0 (a client that joins a later
    // treatment keeps its money). The game's UpdateViews then passes the changes on.
    void SetUpClientsRows(CGOrQHandler& game, double showUpFee);
    // For each player of the treatment: list[its subject index] := its client index, the list
    // growing as needed (new entries -1). A subject index that no subject of a session can have
    // (negative, or not below the number of players) is passed over.
    void BuildSubjectList(int32_t treatmentNumber, CLongArray& list) const;

    // The address file: appends one block, a header line and one line per player
    // (PaymentFiles.cpp).
    virtual void WriteText(CStdioFile& file, const std::string& addressFileName) const;
    // The payment file, written anew (PaymentFiles.cpp).
    void WritePaymentFile(CStdioFile& file, const std::string& paymentFileName,
                          const std::vector<CPaymentColumn>& extraColumns) const;
    // The combined payment file, written anew (PaymentFiles.cpp).
    void WriteComboPaymentFile(CStdioFile& file, const std::string& comboFileName,
                               const std::vector<CPaymentColumn>& extraColumns) const;
    // The client indices ordered by lastName + ", " + firstName (byte by byte); players with
    // equal keys stay in client index order.
    void SortByName(std::vector<int>& order) const;

private:
    friend class CPlayer;
    // The player's treatment number or handler changes from one to the other.
    void MoveTreatment(CPlayer& player, int32_t from, int32_t to);
    void MoveHandler(CPlayer& player, const CGOrQHandler* from, const CGOrQHandler* to);
    // The player's name changes from one to the other (none: a new player).
    void MoveName(CPlayer& player, const std::string* from, const std::string* to);
    bool IsKeptHandler(const CGOrQHandler* handler) const
    {
        return handler && handler != m_defaultHandler;
    }

    std::vector<std::unique_ptr<CPlayer>> m_players;
    CGOrQHandler* m_defaultHandler;  // not owned
    // The players of each treatment number (0 and more) and of each handler (IsKeptHandler), in
    // client index order; a key without players is removed.
    std::unordered_map<int32_t, std::vector<CPlayer*>> m_ofTreatment;
    std::unordered_map<const CGOrQHandler*, std::vector<CPlayer*>> m_ofHandler;
    // The players of each client name, in client index order.
    std::unordered_map<std::string, std::vector<CPlayer*>> m_ofName;
};
