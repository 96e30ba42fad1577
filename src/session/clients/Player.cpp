#include "session/clients/Player.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/GlobalNames.h"
#include "core/NumberArrays.h"
#include "protocol/GameEvent.h"
#include "session/handlers/GOrQHandler.h"
#include "session/clients/ServerSocket.h"
#include "session/handlers/SessionServices.h"
#include "treatment/runtime/StateNames.h"

VX_IMPLEMENT_CLASS_NOCREATE(CPlayer, CObject)
VX_IMPLEMENT_CLASS_NOCREATE(CPlayerArray, CObject)

// CPlayer

void CPlayer::SetState(int32_t state)
{
    m_state = state;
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
uint64_t g_playersOfHandlersStamp = 1;
uint64_t g_playersRoutingStamp = 1;
} // namespace

uint64_t GetPlayersOfHandlersStamp() { return g_playersOfHandlersStamp; }
uint64_t GetPlayersRoutingStamp() { return g_playersRoutingStamp; }

void CPlayer::SetHandler(CGOrQHandler* handler)
{
    if (handler != m_handler) {
        ++g_playersOfHandlersStamp;
        ++g_playersRoutingStamp;
    }
    m_handler = handler;
}

void CPlayer::SetConnection(CGEServerSocket* connection)
{
    if (connection != m_connection)
        ++g_playersRoutingStamp;
    m_connection = connection;
}

void CPlayer::SetTreatmentNumber(int32_t number)
{
    if (number != m_treatmentNumber)
        ++g_playersRoutingStamp;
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
    ++g_playersOfHandlersStamp;
    ++g_playersRoutingStamp;
    player->SetClientIndex(GetSize());
    player->SetClientName(clientName);
    m_players.push_back(std::move(player));
    return m_players.back().get();
}

void CPlayerArray::ReleasePlayer(CGOrQHandler& handler, CPlayer& player)
{
    if (player.GetHandler() != &handler)
        return;
    player.SetHandler(m_defaultHandler);
    player.SetPeriod(-1);
    player.SetParticipationRow(-1);
    player.SetTreatmentNumber(-1);
    player.SetSubjectIndex(-1);
    GetSessionServices().SetClientState(player, stateReady);
}

void CPlayerArray::ReleaseAllPlayersOf(CGOrQHandler& handler)
{
    for (int i = 0; i < GetSize(); ++i)
        ReleasePlayer(handler, *m_players[size_t(i)]);
}

void CPlayerArray::AssignToHandler(CGOrQHandler& handler, const CLongArray& clientIndices)
{
    const int n = clientIndices.GetSize();
    handler.SetSubjectCount(n);
    for (int i = 0; i < n; ++i) {
        handler.SetSubjectEntry(i, i);
        CPlayer* player = GetAt(clientIndices.GetAt(i));
        if (!player)
            continue;
        player->SetTreatmentNumber(handler.GetId());
        player->SetHandler(&handler);
    }
}

void CPlayerArray::SetPeriodOfGame(const CGOrQHandler& game)
{
    for (const auto& player : m_players)
        if (player->GetHandler() == &game)
            player->SetPeriod(game.GetPeriod());
}

void CPlayerArray::SetUpClientsRows(CGOrQHandler& game, double showUpFee)
{
    CMultiVarTable& tables = GetSessionServices().GetSessionTables();
    if (!tables.FindTable(g_tableClients))
        tables.AddTable(g_tableClients);
    while (tables.FindTable(g_tableClients)->GetRecordCount() < GetSize())
        tables.AddRecord(g_tableClients);
    CVarTableContextSaver saver(tables);
    for (const auto& player : m_players) {
        if (player->GetHandler() != &game)
            continue;
        tables.SetContext1(g_tableClients, player->GetClientIndex());
        tables.SetVariable(g_varClientNumber, CValueReal(player->GetClientIndex() + 1), 0);
        tables.SetVariable(g_varClientName, CValueString(player->GetClientName()), 0);
        tables.SetVariable(g_varSubject, CValueReal(player->GetSubjectIndex() + 1), 0);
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
        if (player->GetTreatmentNumber() != treatmentNumber || subject < 0 || subject >= GetSize())
            continue;
        while (list.GetSize() <= subject)
            list.Add(-1);
        list.SetAt(subject, player->GetClientIndex());
    }
}
