/*
 * Keeps a session's players findable by treatment number, current handler and client name while
 * those values change. A player's setter for one of them lets the owning array move the player
 * between lists and then stores the new value, so fields and lists agree once the setter returns.
 * AssignToHandler and ReleasePlayer work through these setters, and the operations on a handler's
 * players read the lists back. Changes of handler, treatment number or connection also raise one
 * counter shared by the whole process.
 */
#include "session/clients/Player.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/containers/NumberArrays.h"
#include "protocol/GameEvent.h"
#include "session/clients/GOrQHandler.h"
#include "session/clients/ServerSocket.h"
#include "session/clients/SessionCalls.h"
#include "treatment/params/StateNames.h"

#include <algorithm>
#include <stdexcept>

VX_IMPLEMENT_CLASS_NOCREATE(CPlayer, CObject)
VX_IMPLEMENT_CLASS_NOCREATE(CPlayerArray, CObject)

// CPlayer

void CPlayer::SetState(int32_t state)
{
    m_state = state;
    // The text is looked up once, with the handler of this moment: a later SetHandler leaves it as
    // it is until the state is set again.
    m_stateText = m_handler ? m_handler->StateToText(state) : GetStateName(state);
}

void CPlayer::SetQuestionnaireState(int32_t screen, const std::string& text)
{
    m_state = stateQuestionnaire;
    m_questionnaireScreen = screen;
    m_stateText = text;
}

void CPlayer::SetSubjectInfo(const CSubjectInfo& info)
{
    m_subjectInfo.Merge(info);
    m_hasAddress = 1;
}

void CPlayer::SendEvent(std::unique_ptr<CGameEvent> event)
{
    if (m_connection)
        m_connection->SendEvent(std::move(event));
}

void CPlayer::SendRecord(const std::shared_ptr<const CPreparedRecord>& record)
{
    if (m_connection)
        m_connection->SendRecord(record, GetClientIndex());
}

void CPlayer::SendRun(const std::shared_ptr<CPreparedRun>& run)
{
    if (m_connection)
        m_connection->SendRun(run, GetClientIndex());
}

namespace {
uint64_t g_playersRoutingStamp = 1;
}  // namespace

uint64_t GetPlayersRoutingStamp() { return g_playersRoutingStamp; }

void CPlayer::SetHandler(CGOrQHandler* handler)
{
    // Setting the same handler again must not raise the stamp, or a shared message would stop
    // growing without need.
    if (handler == m_handler)
        return;
    ++g_playersRoutingStamp;
    if (m_array)
        m_array->MoveHandler(*this, m_handler, handler);
    m_handler = handler;
}

void CPlayer::SetClientName(const std::string& name)
{
    if (name == m_clientName)
        return;
    // The move reads the old name through its address to find the list to leave, so the assignment
    // has to come after it.
    if (m_array)
        m_array->MoveName(*this, &m_clientName, &name);
    m_clientName = name;
}

void CPlayer::SetConnection(CGEServerSocket* connection)
{
    if (connection != m_connection)
        ++g_playersRoutingStamp;
    m_connection = connection;
}

void CPlayer::SetTreatmentNumber(int32_t number)
{
    if (number == m_treatmentNumber)
        return;
    ++g_playersRoutingStamp;
    if (m_array)
        m_array->MoveTreatment(*this, m_treatmentNumber, number);
    m_treatmentNumber = number;
}

// CPlayerArray

CPlayerArray::~CPlayerArray() = default;

CPlayer* CPlayerArray::GetAt(int index) const
{
    return index >= 0 && index < GetSize() ? m_players[size_t(index)].get() : nullptr;
}

CPlayer* CPlayerArray::AddPlayer(const std::string& clientName)
{
    auto player = std::make_unique<CPlayer>(m_defaultHandler);
    ++g_playersRoutingStamp;
    // The index comes before the player joins a list, because the lists are sorted by it.
    player->SetClientIndex(GetSize());
    player->SetClientName(clientName);
    m_players.push_back(std::move(player));
    CPlayer* added = m_players.back().get();
    // The player has no array yet, so SetClientName above filed nothing and the lists are joined
    // here by hand. Were m_array set earlier, the name list would get the player twice. No
    // treatment list is needed, as a new player's number is -1.
    MoveHandler(*added, nullptr, added->GetHandler());
    MoveName(*added, nullptr, &added->GetClientName());
    added->m_array = this;
    return added;
}

namespace {
// The list of each key, in client index order: the player leaves from's list and joins to's.
template <class Key>
void MovePlayer(std::unordered_map<Key, std::vector<CPlayer*>>& lists, CPlayer& player,
                const Key* from, const Key* to)
{
    // Both searches are binary and rely on this order, so a player's client index must not change
    // while it is in a list.
    const auto before = [](const CPlayer* a, const CPlayer* b) {
        return a->GetClientIndex() < b->GetClientIndex();
    };
    if (from) {
        if (auto it = lists.find(*from); it != lists.end()) {
            std::vector<CPlayer*>& list = it->second;
            auto at = std::lower_bound(list.begin(), list.end(), &player, before);
            // The search yields a position even when the player is not listed; without the
            // comparison a neighbour could be erased.
            if (at != list.end() && *at == &player)
                list.erase(at);
            if (list.empty())
                lists.erase(it);
        }
    }
    if (to) {
        std::vector<CPlayer*>& list = lists[*to];
        // With client indices 0, 2 and 5 in the list, a player with index 3 goes in before 5.
        list.insert(std::upper_bound(list.begin(), list.end(), &player, before), &player);
    }
}
}  // namespace

void CPlayerArray::MoveTreatment(CPlayer& player, int32_t from, int32_t to)
{
    // A negative number has no list: a change from -1 to 2 only joins, one from 2 to -1 only
    // leaves.
    MovePlayer<int32_t>(m_ofTreatment, player, from >= 0 ? &from : nullptr,
                        to >= 0 ? &to : nullptr);
}

void CPlayerArray::MoveHandler(CPlayer& player, const CGOrQHandler* from, const CGOrQHandler* to)
{
    MovePlayer<const CGOrQHandler*>(m_ofHandler, player, IsKeptHandler(from) ? &from : nullptr,
                                    IsKeptHandler(to) ? &to : nullptr);
}

void CPlayerArray::MoveName(CPlayer& player, const std::string* from, const std::string* to)
{
    MovePlayer<std::string>(m_ofName, player, from, to);
}

CPlayer* CPlayerArray::FindPlayerByName(const std::string& name) const
{
    const auto it = m_ofName.find(name);
    // Several players may share a name; the front one has the lowest client index.
    return it == m_ofName.end() || it->second.empty() ? nullptr : it->second.front();
}

std::vector<CPlayer*> CPlayerArray::GetPlayersOfTreatment(int32_t number) const
{
    std::vector<CPlayer*> players;
    ForEachPlayerOfTreatment(number, [&](CPlayer& player) { players.push_back(&player); });
    return players;
}

std::vector<CPlayer*> CPlayerArray::GetPlayersOfHandler(const CGOrQHandler* handler) const
{
    if (IsKeptHandler(handler)) {
        auto it = m_ofHandler.find(handler);
        // The caller gets a copy, so it may change the players' handlers while it walks the
        // result.
        return it == m_ofHandler.end() ? std::vector<CPlayer*>() : it->second;
    }
    std::vector<CPlayer*> players;
    for (const auto& player : m_players)
        if (player->GetHandler() == handler)
            players.push_back(player.get());
    return players;
}

void CPlayerArray::ReleasePlayer(CGOrQHandler& handler, CPlayer& player)
{
    if (player.GetHandler() != &handler)
        return;
    // Fetched before any change: if Session throws, the player is left as it was.
    ISessionCalls& session = Session();
    // The handler goes back before the state is set, since SetState takes its text from the
    // current handler.
    player.SetHandler(m_defaultHandler);
    player.SetPeriod(-1);
    player.SetParticipationRow(-1);
    player.SetTreatmentNumber(-1);
    player.SetSubjectIndex(-1);
    session.SetClientState(player, stateReady);
}

ISessionCalls& CPlayerArray::Session() const
{
    if (!m_defaultHandler)
        throw std::logic_error("the clients belong to no session");
    return m_defaultHandler->Session();
}

void CPlayerArray::ReleaseAllPlayersOf(CGOrQHandler& handler)
{
    // Each release takes the player out of the handler's own list, which is why the loop runs over
    // the returned copy.
    for (CPlayer* player : GetPlayersOfHandler(&handler))
        ReleasePlayer(handler, *player);
}

void CPlayerArray::AssignToHandler(CGOrQHandler& handler, const CLongArray& clientIndices)
{
    const int n = clientIndices.GetSize();
    handler.SetSubjectCount(n);
    for (int i = 0; i < n; ++i) {
        handler.SetSubjectEntry(i, i);
        CPlayer* player = GetAt(clientIndices.GetAt(i));
        // The subject entry stays even when no player has the index: with 5 players and the list
        // 4, 9, 2, entries 0 to 2 are set, but only players 4 and 2 are assigned.
        if (!player)
            continue;
        player->SetTreatmentNumber(handler.GetId());
        player->SetHandler(&handler);
    }
}

void CPlayerArray::SetPeriodOfGame(const CGOrQHandler& game)
{
    for (CPlayer* player : GetPlayersOfHandler(&game))
        player->SetPeriod(game.GetPeriod());
}

void CPlayerArray::SetUpClientsRows(CGOrQHandler& game, double showUpFee)
{
    CMultiVarTable& tables = RunningSessionTables();
    if (!tables.FindTable(g_tableClients))
        tables.AddTable(g_tableClients);
    // Rows are addressed by client index, so there must be one for every player, even though only
    // the game's own are filled below.
    while (tables.FindTable(g_tableClients)->GetRecordCount() < GetSize())
        tables.AddRecord(g_tableClients);
    CVarTableContextSaver saver(tables);
    // The game's own players, in client index order as a walk over all players meets them: a
    // start touches the rows of its clients only, however many the session has.
    for (CPlayer* player : GetPlayersOfHandler(&game)) {
        tables.SetContext1(g_tableClients, player->GetClientIndex());
        tables.SetVariable(g_varClientNumber, CValueReal(player->GetClientIndex() + 1), 0);
        tables.SetVariable(g_varClientName, CValueString(player->GetClientName()), 0);
        // An index of -1, for no subject, is written as 0.
        tables.SetVariable(g_varSubject, CValueReal(player->GetSubjectIndex() + 1), 0);
        // The flag outlasts the treatment, as ReleasePlayer does not reset it; that keeps a
        // returning client's money from being zeroed.
        if (player->GetMoneySetUp() != 0)
            continue;
        tables.SetVariable(g_varShowUpFee, CValueReal(showUpFee), 0);
        player->SetMoneySetUp(1);
        for (const std::string* name : {&g_varFinalProfit, &g_varShowUpFeeInvested,
                                        &g_varMoneyAdded, &g_varMoneyToPay, &g_varMoneyEarned})
            tables.SetVariable(*name, CValueReal(0.0), 0);
    }
    game.UpdateViews();
}

void CPlayerArray::BuildSubjectList(int32_t treatmentNumber, CLongArray& list) const
{
    for (const auto& player : m_players) {
        const int32_t subject = player->GetSubjectIndex();
        // The upper bound also limits how far the list can grow.
        if (player->GetTreatmentNumber() != treatmentNumber || subject < 0 || subject >= GetSize())
            continue;
        // Subject 2 of client index 5 turns an empty list into -1, -1, 5. If two players have the
        // same subject index, the one with the higher client index wins.
        while (list.GetSize() <= subject)
            list.Add(-1);
        list.SetAt(subject, player->GetClientIndex());
    }
}
