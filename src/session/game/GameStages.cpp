// The stage machine of a running treatment: subject states, the start rules of stages (wait for
// all, start if possible, start condition, at most one subject per group), entering and leaving
// stages, timeouts and the state texts.

#include "session/game/Game.h"
#include "session/game/GameTables.h"

#include "calc/lang/CalcExpression.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Random.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "protocol/InternalEvents.h"
#include "protocol/StageMessages.h"
#include "session/clients/Player.h"
#include "session/running/RunningSession.h"
#include "session/events/SrvrGEHandler.h"
#include "treatment/params/ParamTable.h"
#include "treatment/elements/Stage.h"
#include "treatment/params/StateNames.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
constexpr const char* kLeaveStageQuestion =
    "WARNING: In this stage, the subject has to make input. You do not get this input if you "
    "leave the stage.";
constexpr const char* kLeaveStageYes = "OK, leave";
constexpr const char* kLeaveStageNo = "Cancel, not leave";

}  // namespace

// ---- Helpers ----

EEXStage* CGame::StageAt(int32_t state) const { return GetGenParam().GetStageByState(state); }

bool CGame::IsContinuation(const EEXStage* stage) const
{
    return stage && stage->singleentry && stage->singleentrycontinuation;
}

bool CGame::HeadsChain(const EEXStage* stage) const
{
    return stage && stage->singleentry && !stage->singleentrycontinuation;
}

bool CGame::ReadSubjectVariable(CPlayer& player, const std::string& name, double& value)
{
    CMultiVarTable& tables = *m_database;
    if (!HasRecord(tables, g_tableSubjects, player.GetSubjectIndex()))
        return false;
    CVarTableContextSaver saver(tables);
    EnterSubjectContext(tables, player.GetSubjectIndex());
    CValueReal read;
    if (!tables.GetVariable(name, read, 0))
        return false;
    value = read.GetValue();
    return true;
}

void CGame::WriteSubjectVariable(int subjectIndex, const std::string& name, double value)
{
    CMultiVarTable& tables = *m_database;
    if (!HasRecord(tables, g_tableSubjects, subjectIndex))
        return;
    CVarTableContextSaver saver(tables);
    tables.SetContext1(g_tableSubjects, subjectIndex);
    tables.SetVariable(name, CValueReal(value), 0);
}

bool CGame::ReadGlobalsVariable(const std::string& name, double& value)
{
    CMultiVarTable& tables = *m_database;
    if (!HasRecord(tables, g_tableGlobals, 0))
        return false;
    CVarTableContextSaver saver(tables);
    tables.SetContext1(g_tableGlobals, 0);
    CValueReal read;
    if (!tables.GetVariable(name, read, 0))
        return false;
    value = read.GetValue();
    return true;
}

void CGame::WriteGlobalsVariable(const std::string& name, double value)
{
    CMultiVarTable& tables = *m_database;
    if (!HasRecord(tables, g_tableGlobals, 0))
        return;
    CVarTableContextSaver saver(tables);
    tables.SetContext1(g_tableGlobals, 0);
    tables.SetVariable(name, CValueReal(value), 0);
}

int CGame::GroupOf(CPlayer& player)
{
    double group = 0.0;
    if (!ReadSubjectVariable(player, g_varGroup, group))
        return 0;
    return int(std::trunc(group));
}

bool CGame::StartConditionHolds(const EEXStage& stage, CPlayer& player)
{
    const CCalcExpression* condition = stage.GetParsedStartCondition();
    if (!condition)
        return true;
    CMultiVarTable& tables = *m_database;
    CVarTableContextSaver saver(tables);
    EnterSubjectContext(tables, player.GetSubjectIndex());
    return condition->EvaluateBoolean(tables);
}

int32_t CGame::StageTimeout(const EEXStage& stage)
{
    const CCalcExpression* timeout = stage.GetParsedTimeout();
    // A timeout that cannot be read sets no time limit.
    if (!timeout)
        return -1;
    CMultiVarTable& tables = *m_database;
    CVarTableContextSaver saver(tables);
    if (HasRecord(tables, g_tableGlobals, 0))
        tables.SetContext1(g_tableGlobals, 0);
    const double seconds = timeout->EvaluateReal(tables);
    if (!std::isfinite(seconds))
        return -1;
    return int32_t(std::clamp(std::trunc(seconds), double(INT32_MIN), double(INT32_MAX)));
}

void CGame::SendGoStage(CPlayer& player, int32_t state)
{
    if (CRunningSession* session = GetRunningSession())
        session->SendEventToClient(player,
                                   std::make_unique<CGEMS_PGX_GoStage>(GetId(), m_period, state));
}

namespace {
void PostNextPeriodOf(const CGame& game)
{
    if (CRunningSession* session = GetRunningSession())
        session->PostEvent(std::make_unique<CGEMMNextPeriod>(game.GetId(), game.GetPeriod() + 1));
}
}  // namespace

// ---- Reactions to states ----

void CGame::OnStateReached(CPlayer* player, CGEMMStateReached* event)
{
    if (!event || event->m_handlerId != GetId() || event->period != m_period)
        return;
    // A client that has left the game meanwhile moves nothing.
    if (player && player->GetHandler() != this)
        return;
    const int32_t state = event->newState;
    if (state == stateReady) {
        if (AllInState(stateReady))
            StartRepetition();
    } else if (state == stateBeforeStage1) {
        if ((!player || player->GetState() == stateBeforeStage1) && AllInState(stateBeforeStage1))
            AdvanceAllFromWaitState(stateBeforeStage1);
    } else if (state >= stateFirstStage && state <= kMaxStageState) {
        if (!player) {
            if (AllInState(state))
                TryAdvance(state, nullptr);
        } else if (player->GetState() == state) {
            TryAdvance(state, player);
        }
    }
}

void CGame::TryAdvance(int32_t waitState, CPlayer* player)
{
    const int32_t w = waitState;
    if (CGenParam::IsActiveScreenState(w))
        return;
    const CGenParam& genParam = GetGenParam();
    EEXStage* current = StageAt(w);
    EEXStage* next = StageAt(w + 2);

    // Leaving the last stage of a chain frees the group's place in it.
    if (current && current->singleentry && !IsContinuation(next)) {
        int32_t before = w;
        EEXStage* stage = current;
        for (;;) {
            before -= 2;
            if (!IsContinuation(stage))
                break;
            stage = StageAt(before);
            if (!stage)
                break;
        }
        for (int group = 0; group <= genParam.numgroups; ++group) {
            if (CountGroupInSingleEntryChain(group, before + 1) != 0)
                continue;
            if (CPlayer* waiting = PickSingleEntrySubject(group, before)) {
                EnterStage(before + 1, *waiting);
                GoStage(before, *waiting);
            }
        }
    }

    if (!next) {
        if (AllInState(w)) {
            UpdateTotalProfitOfAll(m_period);
            UpdateViews();
            PostNextPeriodOf(*this);
        }
        return;
    }
    if (!player && !next->startwaitforall) {
        // Everybody waits here and the next stage starts for each subject on its own.
        for (CPlayer* waiting : GetPlayersOfGame())
            if (waiting->GetState() == w && waiting->GetHandler() == this)
                TryAdvance(w, waiting);
        return;
    }
    bool mayStart = true;
    if (next->startwaitforall)
        mayStart = AllInState(w);
    else if (next->GetParsedStartCondition())
        mayStart = StartConditionHolds(*next, *player);
    if (!mayStart) {
        UpdateViews();
        return;
    }
    if (!next->singleentry || IsContinuation(next)) {
        if (next->startwaitforall) {
            EnterStageAll(w + 1);
            GoStageAll(w);
        } else {
            EnterStage(w + 1, *player);
            GoStage(w, *player);
        }
        UpdateViews();
        return;
    }
    // The next stage heads a single-entry chain.
    if (next->startwaitforall) {
        UpdateViews();
        for (int group = 0; group <= genParam.numgroups; ++group) {
            if (CPlayer* waiting = PickSingleEntrySubject(group, w)) {
                EnterStage(w + 1, *waiting);
                GoStage(w, *waiting);
            }
        }
        UpdateViews();
        return;
    }
    int group = 0;
    const CParamTable& cells = m_param.GetParamTable();
    if (m_period >= 0 && m_period < cells.GetRows() && player->GetSubjectIndex() >= 0 &&
        player->GetSubjectIndex() < cells.GetColumns())
        if (const CSubjectParam* cell = cells.GetCell(m_period, player->GetSubjectIndex()))
            group = cell->GetGroup();
    if (CountGroupInSingleEntryChain(group, w + 1) == 0) {
        EnterStage(w + 1, *player);
        GoStage(w, *player);
    }
    UpdateViews();
}

void CGame::AdvanceAllFromWaitState(int32_t waitState)
{
    const int32_t w = waitState;
    if (CGenParam::IsActiveScreenState(w))
        return;
    EEXStage* next = StageAt(w + 2);
    if (!next) {
        UpdateTotalProfitOfAll(m_period);
        UpdateViews();
        PostNextPeriodOf(*this);
        return;
    }
    if (!next->singleentry) {
        EnterStageAll(w + 1);
        GoStageAll(w);
        UpdateViews();
        return;
    }
    UpdateViews();
    for (int group = 0; group <= GetGenParam().numgroups; ++group) {
        if (CountGroupInSingleEntryChain(group, w + 1) != 0)
            continue;
        if (CPlayer* waiting = PickSingleEntrySubject(group, w)) {
            EnterStage(w + 1, *waiting);
            GoStage(w, *waiting);
        }
    }
    UpdateViews();
}

void CGame::AdvanceWaitingSubjects()
{
    for (int32_t w = stateBeforeStage1; EEXStage* next = StageAt(w + 2); w += 2) {
        if (next->startwaitforall) {
            if (AllInState(w))
                AdvanceAllFromWaitState(w);
        } else if (HeadsChain(next)) {
            for (int group = 0; group <= GetGenParam().numgroups; ++group) {
                if (CountGroupInSingleEntryChain(group, w + 1) != 0)
                    continue;
                if (CPlayer* waiting = PickSingleEntrySubject(group, w))
                    TryAdvance(w, waiting);
            }
        } else {
            for (CPlayer* waiting : GetPlayersOfGame())
                if (waiting->GetState() == w && waiting->GetHandler() == this)
                    TryAdvance(w, waiting);
        }
    }
}

void CGame::AdvanceSubject(int)
{
    const std::vector<CPlayer*> players = GetPlayersOfGame();
    if (players.empty()) {
        PostNextPeriodOf(*this);
        return;
    }
    TryAdvance(players.front()->GetState(), players.front());
}

// ---- Single entry ----

CPlayer* CGame::PickSingleEntrySubject(int group, int32_t waitState)
{
    const int count = CountGroupInState(group, waitState);
    if (count == 0)
        return nullptr;
    int32_t r = RandomInteger(count - 1);
    const EEXStage* stage = StageAt(waitState + 1);
    const CCalcExpression* condition = stage ? stage->GetParsedStartCondition() : nullptr;
    CPlayer* best = nullptr;
    double lowest = DBL_MAX;
    bool found = false;
    CMultiVarTable& tables = *m_database;
    CVarTableContextSaver saver(tables);
    for (CPlayer* player : GetPlayersOfGame()) {
        if (player->GetState() != waitState)
            continue;
        EnterSubjectContext(tables, player->GetSubjectIndex());
        CValueReal value;
        const int playerGroup =
            tables.GetVariable(g_varGroup, value, 0) ? int(std::trunc(value.GetValue())) : 0;
        if (playerGroup != group || (condition && !condition->EvaluateBoolean(tables)))
            continue;
        CValueReal priority;
        if (tables.GetVariable(g_varPriority, priority, 0)) {
            found = true;
            if (priority.GetValue() < lowest) {
                lowest = priority.GetValue();
                best = player;
            }
        }
        if (r == 0 && !found)
            return player;
        --r;
    }
    return found ? best : nullptr;
}

int CGame::CountGroupInState(int group, int32_t state)
{
    int count = 0;
    for (CPlayer* player : GetPlayersOfGame())
        if (player->GetState() == state && GroupOf(*player) == group)
            ++count;
    return count;
}

int CGame::CountGroupInSingleEntryChain(int group, int32_t activeState)
{
    int count = CountGroupInState(group, activeState);
    for (int32_t state = activeState + 2; IsContinuation(StageAt(state)); state += 2)
        count += CountGroupInState(group, state);
    return count;
}

// ---- Entering and leaving stages ----

void CGame::EnterStageAll(int32_t activeState)
{
    EEXStage* stage = StageAt(activeState);
    if (!stage)
        return;
    const size_t index = size_t(StageOfState(activeState));
    if (index < m_stageEntryCounts.size())
        m_stageEntryCounts[index] = GetGenParam().numsubjects;
    for (CPlayer* player : GetPlayersOfGame()) {
        WriteSubjectVariable(player->GetSubjectIndex(), g_varParticipate, 1.0);
        WriteSubjectVariable(player->GetSubjectIndex(), g_varLeaveStage, 0.0);
    }
    UpdateTotalProfitOfAll(m_period);
    if (stage->AlwaysEndsOnTimeout()) {
        WriteGlobalsVariable(g_varAuctionStop, 0.0);
        WriteGlobalsVariable(g_varAuctionNoStop, 0.0);
    }
    RunStageProgramsOfAll(stage->m_programs, activeState);
    UpdateTotalProfitOfAll(m_period);
    UpdateViews();
    PostSchedule();
}

void CGame::EnterStage(int32_t activeState, CPlayer& player)
{
    EEXStage* stage = StageAt(activeState);
    if (!stage)
        return;
    const size_t index = size_t(StageOfState(activeState));
    if (index < m_stageEntryCounts.size())
        ++m_stageEntryCounts[index];
    WriteSubjectVariable(player.GetSubjectIndex(), g_varParticipate, 1.0);
    WriteSubjectVariable(player.GetSubjectIndex(), g_varLeaveStage, 0.0);
    UpdateTotalProfit(player, m_period);
    RunStageProgramsOfOne(stage->m_programs, activeState, player);
    UpdateTotalProfit(player, m_period);
    if (stage == GetGenParam().GetLastStage())
        CheckBankruptcy(player);
    UpdateViews();
    PostSchedule();
}

void CGame::GoStageAll(int32_t waitState)
{
    const int32_t w = waitState;
    EEXStage* entered = StageAt(w + 2);
    if (!entered)
        return;
    const int32_t seconds = StageTimeout(*entered);
    const int32_t leave = entered->EndsOnTimeout() ? w + 2 : 0;
    const std::vector<CPlayer*> players = GetPlayersOfGame();
    std::vector<int32_t> newStates;
    int32_t commonWait = -1;
    for (CPlayer* player : players) {
        int32_t x = w + 1;
        for (;;) {
            double participate = 0.0;
            if (ReadSubjectVariable(*player, g_varParticipate, participate) && participate > 0.0)
                break;
            const EEXStage* following = StageAt(x + 2);
            if (!following || following->startwaitforall || following->singleentry ||
                following->GetParsedStartCondition()) {
                x = x + 1;
                commonWait = x;
                break;
            }
            EnterStage(x + 2, *player);
            x += 2;
        }
        newStates.push_back(x);
    }
    UpdateViews();
    CSrvrGEHandler* handler = EventHandler();
    if (handler) {
        handler->StopTimersOfTreatment(GetId());
        if (seconds >= 0) {
            CVarTable* globals = m_database->FindTable(g_tableGlobals);
            handler->StartTimersOfTreatment(GetId(), globals, leave, seconds);
        }
    }
    for (size_t i = 0; i < players.size(); ++i) {
        CPlayer& player = *players[i];
        const int32_t state = newStates[i];
        if (state == commonWait || state == w + 1) {
            // Resting in the common waiting state, or in the stage all entered: the game's clock
            // is its timer (for the stage all entered, "AuctionNoStop" may hold it).
            if (state != commonWait)
                SendGoStage(player, state);
            SetState(player, state);
            continue;
        }
        SendGoStage(player, state);
        SetState(player, state);
        const EEXStage* stage = StageAt(state);
        if (handler && stage) {
            const int32_t ownLeave = stage->EndsOnTimeout() ? state + 1 : 0;
            handler->StartClientTimers(&player, state, ownLeave, StageTimeout(*stage), 1);
        }
    }
    UpdateViews();
}

void CGame::GoStage(int32_t waitState, CPlayer& player)
{
    const int32_t w = waitState;
    EEXStage* entered = StageAt(w + 2);
    if (!entered) {
        if (AllInState(w)) {
            UpdateTotalProfitOfAll(m_period);
            UpdateViews();
            PostNextPeriodOf(*this);
        }
        return;
    }
    const int32_t seconds = StageTimeout(*entered);
    const int32_t leave = entered->EndsOnTimeout() ? w + 2 : 0;
    double participate = 0.0;
    int32_t state = w + 2;
    if (ReadSubjectVariable(player, g_varParticipate, participate) && participate > 0.0) {
        CSrvrGEHandler* handler = EventHandler();
        if (seconds > 0) {
            SendGoStage(player, w + 1);
            if (handler)
                handler->StartClientTimers(&player, w, leave, seconds, 1);
            state = w + 1;
        } else if (seconds == 0) {
            SendGoStage(player, w + 2);
        } else {
            SendGoStage(player, w + 1);
            if (handler)
                handler->StopClientTimer(&player);
            state = w + 1;
        }
    }
    SetState(player, state);
    UpdateViews();
    AdvanceWaitingSubjects();
}

void CGame::ApplyLeaveStageRequests()
{
    // After every input: a look at the subjects' own cells (the cell ReadSubjectVariable finds
    // first, outside a trial) passes over the subjects without a request at once.
    const CVarTable* subjects = m_database->FindTable(g_tableSubjects);
    int column = subjects && !m_database->IsTrial() ? subjects->FindColumn(g_varLeaveStage) : -1;
    // A column in which no record asked to leave, unchanged since: no subject asks now. So an
    // input costs no pass over every subject while nobody writes "LeaveStage".
    const bool quiet = column >= 0 && m_quietLeaveStage.table == subjects &&
                       m_quietLeaveStage.generation == subjects->GetStructureGeneration() &&
                       m_quietLeaveStage.version == subjects->GetColumnVersion(column);
    for (CPlayer* player : quiet ? std::vector<CPlayer*>{} : GetPlayersOfGame()) {
        if (column >= 0) {
            const int subject = player->GetSubjectIndex();
            if (subject < 0 || subject >= subjects->GetRecordCount())
                continue;
            CValueReal cell;
            subjects->GetValue(column, subject, cell);
            if (!(cell.GetValue() > 0.0))
                continue;
        }
        double leave = 0.0;
        if (!ReadSubjectVariable(*player, g_varLeaveStage, leave) || !(leave > 0.0))
            continue;
        // The request's steps may change the tables: the cells are looked for again.
        column = -1;
        WriteSubjectVariable(player->GetSubjectIndex(), g_varLeaveStage, 0.0);
        const int32_t state = player->GetState();
        if (CGenParam::IsActiveScreenState(state)) {
            SendGoStage(*player, state + 1);
            SetState(*player, state + 1);
        }
    }
    if (!quiet) {
        m_quietLeaveStage = CQuietColumn{};
        // With no request handled (the cells were not looked for again), the column is quiet
        // when no record of it asks.
        bool asks = column < 0;
        for (int record = 0; !asks && record < subjects->GetRecordCount(); ++record) {
            CValueReal cell;
            subjects->GetValue(column, record, cell);
            asks = cell.GetValue() > 0.0;
        }
        if (!asks)
            m_quietLeaveStage = CQuietColumn{subjects, subjects->GetStructureGeneration(),
                                             subjects->GetColumnVersion(column)};
    }
    double auctionStop = 0.0;
    if (!ReadGlobalsVariable(g_varAuctionStop, auctionStop) || !(auctionStop > 0.0))
        return;
    for (CPlayer* player : GetPlayersOfGame()) {
        const int32_t state = player->GetState();
        const EEXStage* stage = StageAt(state);
        if (CGenParam::IsActiveScreenState(state) && stage && stage->AlwaysEndsOnTimeout()) {
            SendGoStage(*player, state + 1);
            SetState(*player, state + 1);
        }
    }
}

void CGame::LeaveStage(CPlayer* player, int32_t state)
{
    if (!player || player->GetState() != state || !CGenParam::IsActiveScreenState(state))
        return;
    const EEXStage* stage = StageAt(state);
    if (stage && stage->HasInput() &&
        !AskQuestion(kLeaveStageQuestion, kLeaveStageYes, kLeaveStageNo))
        return;
    SendGoStage(*player, state + 1);
    SetState(*player, state + 1);
}

// ---- State texts ----

std::string CGame::StateToText(int32_t state) const
{
    if (state >= stateFirstStage && state <= kMaxStageState)
        if (const EEXStage* stage = StageAt(state))
            return CGenParam::IsActiveScreenState(state) ? "*** " + stage->m_name + " ***"
                                                         : "- " + stage->m_name + " -";
    return CGOrQHandler::StateToText(state);
}

int32_t CGame::TextToState(const std::string& text) const
{
    int32_t state = 0;
    if (ParseStateName(text, state))
        return state;
    for (int32_t s = stateFirstStage; s <= kMaxStageState; ++s) {
        if (!StageAt(s))
            break;
        if (StateToText(s) == text)
            return s;
    }
    return 0;
}
