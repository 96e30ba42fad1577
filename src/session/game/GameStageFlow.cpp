// The stage machine's steps: the start rules of the stage after a waiting state, the single-entry
// chains, entering stages and going to them with their clocks, and the requests to leave.

#include "session/game/GameStageFlow.h"

#include "session/game/Game.h"
#include "session/game/GameTables.h"

#include "calc/lang/CalcExpression.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Random.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "protocol/StageMessages.h"
#include "session/clients/Player.h"
#include "session/events/SrvrGEHandler.h"
#include "session/running/RunningSession.h"
#include "treatment/elements/Stage.h"
#include "treatment/params/ParamTable.h"
#include "treatment/params/StateNames.h"

#include <cfloat>
#include <cmath>

// ---- Helpers ----

bool CGameStageFlow::IsContinuation(const EEXStage* stage) const
{
    // A null stage counts as no continuation, so the loops that walk a chain stop where StageAt
    // finds no stage.
    return stage && stage->singleentry && stage->singleentrycontinuation;
}

bool CGameStageFlow::HeadsChain(const EEXStage* stage) const
{
    return stage && stage->singleentry && !stage->singleentrycontinuation;
}

// The group is the subject's own variable cut toward zero, so 2.9 gives group 2. A variable that
// cannot be read gives group 0, which is why the loops over groups start at 0 and not at 1.
int CGameStageFlow::GroupOf(CPlayer& player)
{
    double group = 0.0;
    if (!m_game.ReadSubjectVariable(player, g_varGroup, group))
        return 0;
    return int(std::trunc(group));
}

// A stage without a start condition lets the subject in. Otherwise the condition is evaluated in
// the context of this one subject, so two subjects waiting for the same stage can get different
// answers.
bool CGameStageFlow::StartConditionHolds(const EEXStage& stage, CPlayer& player)
{
    const CCalcExpression* condition = stage.GetParsedStartCondition();
    if (!condition)
        return true;
    CMultiVarTable& tables = m_game.GetDatabase();
    CVarTableContextSaver saver(tables);
    EnterSubjectContext(tables, player.GetSubjectIndex());
    return condition->EvaluateBoolean(tables);
}

// Only the client is told here; the server's record of the player's state does not change. Callers
// follow it with SetState, and the two belong together.
void CGameStageFlow::SendGoStage(CPlayer& player, int32_t state)
{
    m_game.Session().SendEventToClient(
        player, std::make_unique<CGEMS_PGX_GoStage>(m_game.GetId(), m_game.GetPeriod(), state));
}

// The total profits are brought up to date before the next period is asked for. The method does
// not check that everybody has finished, so that is up to the caller.
void CGameStageFlow::EndPeriodOfAll()
{
    m_game.Money().UpdateTotalProfitOfAll(m_game.GetPeriod());
    m_game.UpdateViews();
    m_game.AskForNextPeriod();
}

// ---- Reactions to a waiting state ----

// Leaving the last stage of a single-entry chain frees the group's place in it: in each group
// with nobody left in the chain, the subject picked among those waiting before it enters it.
void CGameStageFlow::LetNextOfChainIn(int32_t waitState)
{
    const int32_t w = waitState;
    const CGenParam& genParam = m_game.GetGenParam();
    int32_t before = w;
    EEXStage* stage = m_game.StageAt(w);
    // Walks back to the waiting state before the chain's head. Take a head with active state s+1
    // and waiting state s+2, then a continuation with s+3 and s+4. From w = s+4 the first step
    // sets before to s+2 and finds a continuation, the second sets it to s and finds the head, and
    // the loop stops. Then before + 1 is the head's active state.
    for (;;) {
        before -= 2;
        if (!IsContinuation(stage))
            break;
        stage = m_game.StageAt(before);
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

// Applies the start rule of the stage after waitState. A null player means that no particular
// subject is asking: a stage that starts for all is then tested once, another one for each subject
// waiting there.
void CGameStageFlow::TryAdvance(int32_t waitState, CPlayer* player)
{
    const int32_t w = waitState;
    if (CGenParam::IsActiveScreenState(w))
        return;
    EEXStage* current = m_game.StageAt(w);
    EEXStage* next = m_game.StageAt(w + 2);

    // Comes before the test for a missing next stage, because a chain can also be the end of the
    // period: the next subject of the group must still get in while others already wait at the
    // end.
    if (current && current->singleentry && !IsContinuation(next))
        LetNextOfChainIn(w);

    if (!next) {
        if (m_game.AllInState(w)) {
            EndPeriodOfAll();
        }
        return;
    }
    // Past this branch player can be null only when the next stage starts for all. MayStartNext,
    // StartNext and EnterSingleEntryChain rely on that when they dereference it.
    if (!player && !next->startwaitforall) {
        TryAdvanceEachWaiting(w);
        return;
    }
    if (!MayStartNext(*next, w, player)) {
        m_game.UpdateViews();
        return;
    }
    // A continuation is started like an ordinary stage: the subject already holds the group's
    // place from the chain's head, so counting the chain again is not needed.
    if (!next->singleentry || IsContinuation(next))
        StartNext(*next, w, player);
    else
        EnterSingleEntryChain(*next, w, player);
    m_game.UpdateViews();
}

// The state is compared again for each player, because advancing one subject ends in
// AdvanceWaitingSubjects, which may already have moved others out of waitState.
void CGameStageFlow::TryAdvanceEachWaiting(int32_t waitState)
{
    for (CPlayer* waiting : m_game.GetPlayersOfGame())
        if (waiting->GetState() == waitState && waiting->GetHandler() == &m_game)
            TryAdvance(waitState, waiting);
}

// Waiting for all takes precedence: with startwaitforall set, the start condition is not evaluated
// here. The player is dereferenced only for a stage that has a condition and does not wait for
// all.
bool CGameStageFlow::MayStartNext(const EEXStage& next, int32_t waitState, CPlayer* player)
{
    if (next.startwaitforall)
        return m_game.AllInState(waitState);
    if (next.GetParsedStartCondition())
        return StartConditionHolds(next, *player);
    return true;
}

// Entering comes before going. EnterStage sets participation to 1 and runs the stage's programs,
// which may change it, and GoStage then reads the result to decide whether the subject sees the
// stage.
void CGameStageFlow::StartNext(const EEXStage& next, int32_t waitState, CPlayer* player)
{
    if (next.startwaitforall) {
        EnterStageAll(waitState + 1);
        GoStageAll(waitState);
    } else {
        EnterStage(waitState + 1, *player);
        GoStage(waitState, *player);
    }
}

void CGameStageFlow::EnterSingleEntryChain(const EEXStage& next, int32_t waitState, CPlayer* player)
{
    // MayStartNext got here with AllInState true for waitState, so the chain is not counted first;
    // one subject of each group is picked and the others stay waiting.
    if (next.startwaitforall) {
        m_game.UpdateViews();
        for (int group = 0; group <= m_game.GetGenParam().numgroups; ++group) {
            if (CPlayer* waiting = PickSingleEntrySubject(group, waitState)) {
                EnterStage(waitState + 1, *waiting);
                GoStage(waitState, *waiting);
            }
        }
        return;
    }
    // While somebody of the group is in the chain the subject simply stays in waitState. It gets
    // another chance when LetNextOfChainIn or AdvanceWaitingSubjects runs.
    if (CountGroupInSingleEntryChain(ParamGroupOf(*player), waitState + 1) == 0) {
        EnterStage(waitState + 1, *player);
        GoStage(waitState, *player);
    }
}

// Takes the group from the parameter table's cell for this period and subject, not from the
// subject's variable as GroupOf does. A period or subject outside the table, or a null cell, gives
// group 0.
int CGameStageFlow::ParamGroupOf(const CPlayer& player) const
{
    const CParamTable& cells = m_game.GetParam().GetParamTable();
    if (m_game.GetPeriod() >= 0 && m_game.GetPeriod() < cells.GetRows() &&
        player.GetSubjectIndex() >= 0 && player.GetSubjectIndex() < cells.GetColumns())
        if (const CSubjectParam* cell = cells.GetCell(m_game.GetPeriod(), player.GetSubjectIndex()))
            return cell->GetGroup();
    return 0;
}

// Moves the subjects on without testing the start rule or whether everybody has arrived. The
// caller must have done so, as AdvanceWaitingSubjects does with AllInState.
void CGameStageFlow::AdvanceAllFromWaitState(int32_t waitState)
{
    const int32_t w = waitState;
    if (CGenParam::IsActiveScreenState(w))
        return;
    EEXStage* next = m_game.StageAt(w + 2);
    if (!next) {
        EndPeriodOfAll();
        return;
    }
    if (!next->singleentry) {
        EnterStageAll(w + 1);
        GoStageAll(w);
        m_game.UpdateViews();
        return;
    }
    m_game.UpdateViews();
    for (int group = 0; group <= m_game.GetGenParam().numgroups; ++group) {
        if (CountGroupInSingleEntryChain(group, w + 1) != 0)
            continue;
        if (CPlayer* waiting = PickSingleEntrySubject(group, w)) {
            EnterStage(w + 1, *waiting);
            GoStage(w, *waiting);
        }
    }
    m_game.UpdateViews();
}

// Goes through the waiting states in ascending order, so a subject that passes a stage at once and
// lands in w + 2 is met again in the next round. The loop ends at the last stage; the end of the
// period is left to TryAdvance and GoStage.
void CGameStageFlow::AdvanceWaitingSubjects()
{
    for (int32_t w = stateBeforeStage1; EEXStage* next = m_game.StageAt(w + 2); w += 2) {
        if (next->startwaitforall) {
            if (m_game.AllInState(w))
                AdvanceAllFromWaitState(w);
        } else if (HeadsChain(next)) {
            for (int group = 0; group <= m_game.GetGenParam().numgroups; ++group) {
                if (CountGroupInSingleEntryChain(group, w + 1) != 0)
                    continue;
                if (CPlayer* waiting = PickSingleEntrySubject(group, w))
                    TryAdvance(w, waiting);
            }
        } else {
            // Ordinary stages and continuations come here. TryAdvance can move more players than
            // the one passed, so the state is read afresh for each of them.
            for (CPlayer* waiting : m_game.GetPlayersOfGame())
                if (waiting->GetState() == w && waiting->GetHandler() == &m_game)
                    TryAdvance(w, waiting);
        }
    }
}

// ---- Single entry ----

CPlayer* CGameStageFlow::PickSingleEntrySubject(int group, int32_t waitState)
{
    // Chooses by lowest priority when the subjects have that variable, otherwise by the random
    // number r, which counts down over the subjects that qualify. Null means that nobody was
    // chosen.
    const int count = CountGroupInState(group, waitState);
    if (count == 0)
        return nullptr;
    int32_t r = RandomInteger(count - 1);
    // The active state waitState + 1 belongs to the stage about to be entered, so this is the
    // condition for getting in, not that of the stage just left.
    const EEXStage* stage = m_game.StageAt(waitState + 1);
    const CCalcExpression* condition = stage ? stage->GetParsedStartCondition() : nullptr;
    CPlayer* best = nullptr;
    double lowest = DBL_MAX;
    bool found = false;
    CMultiVarTable& tables = m_game.GetDatabase();
    CVarTableContextSaver saver(tables);
    for (CPlayer* player : m_game.GetPlayersOfGame()) {
        if (player->GetState() != waitState)
            continue;
        EnterSubjectContext(tables, player->GetSubjectIndex());
        CValueReal value;
        // Read directly because the subject's context is already entered. The value is cut and
        // defaulted to 0 just as in GroupOf, so that the same subjects belong to the group as in
        // the count above.
        const int playerGroup =
            tables.GetVariable(g_varGroup, value, 0) ? int(std::trunc(value.GetValue())) : 0;
        if (playerGroup != group || (condition && !condition->EvaluateBoolean(tables)))
            continue;
        CValueReal priority;
        // A priority switches the random choice off, since found is set before r is looked at.
        // With priorities 3, 1 and 1 the second subject is returned whatever r is: the comparison
        // is strict, so the first of equals stays.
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

int CGameStageFlow::CountGroupInState(int group, int32_t state)
{
    int count = 0;
    for (CPlayer* player : m_game.GetPlayersOfGame())
        if (player->GetState() == state && GroupOf(*player) == group)
            ++count;
    return count;
}

// Steps by two from active state to active state, activeState, then + 2, + 4, for as long as the
// stages are continuations. A chain of one stage is just the count in activeState.
int CGameStageFlow::CountGroupInSingleEntryChain(int group, int32_t activeState)
{
    int count = CountGroupInState(group, activeState);
    for (int32_t state = activeState + 2; IsContinuation(m_game.StageAt(state)); state += 2)
        count += CountGroupInState(group, state);
    return count;
}

// ---- Entering and leaving stages ----

void CGameStageFlow::EnterStageAll(int32_t activeState)
{
    EEXStage* stage = m_game.StageAt(activeState);
    if (!stage)
        return;
    // A negative stage index becomes a huge size_t and fails the size test, so it leaves the
    // counts untouched.
    const size_t index = size_t(StageOfState(activeState));
    if (index < m_game.m_stageEntryCounts.size())
        m_game.m_stageEntryCounts[index] = m_game.GetGenParam().numsubjects;
    // Both variables are set before the stage's programs run, so that a program can take a subject
    // out of the stage or ask to leave it. Set afterwards, they would wipe out what the programs
    // wrote.
    for (CPlayer* player : m_game.GetPlayersOfGame()) {
        m_game.WriteSubjectVariable(player->GetSubjectIndex(), g_varParticipate, 1.0);
        m_game.WriteSubjectVariable(player->GetSubjectIndex(), g_varLeaveStage, 0.0);
    }
    m_game.Money().UpdateTotalProfitOfAll(m_game.GetPeriod());
    // A stop left over from an earlier stage must be gone before this one begins, or
    // ApplyAuctionStop would send the subjects straight out of it.
    if (stage->AlwaysEndsOnTimeout()) {
        m_game.WriteGlobalsVariable(g_varAuctionStop, 0.0);
        m_game.WriteGlobalsVariable(g_varAuctionNoStop, 0.0);
    }
    m_game.Programs().RunStageProgramsOfAll(stage->m_programs, activeState);
    m_game.Money().UpdateTotalProfitOfAll(m_game.GetPeriod());
    m_game.UpdateViews();
    m_game.PostSchedule();
}

// The entry of one subject, counted one by one where EnterStageAll sets the full number. It leaves
// the player's state alone; that is done by the go step that follows. The total profit is updated
// on both sides of the programs, so they start from a current total and their own effect is
// included afterwards.
void CGameStageFlow::EnterStage(int32_t activeState, CPlayer& player)
{
    EEXStage* stage = m_game.StageAt(activeState);
    if (!stage)
        return;
    const size_t index = size_t(StageOfState(activeState));
    if (index < m_game.m_stageEntryCounts.size())
        ++m_game.m_stageEntryCounts[index];
    m_game.WriteSubjectVariable(player.GetSubjectIndex(), g_varParticipate, 1.0);
    m_game.WriteSubjectVariable(player.GetSubjectIndex(), g_varLeaveStage, 0.0);
    m_game.Money().UpdateTotalProfit(player, m_game.GetPeriod());
    m_game.Programs().RunStageProgramsOfOne(stage->m_programs, activeState, player);
    m_game.Money().UpdateTotalProfit(player, m_game.GetPeriod());
    // Comes after the second profit update, so the check works on a total that includes the last
    // stage's programs.
    if (stage == m_game.GetGenParam().GetLastStage())
        m_game.Money().CheckBankruptcy(player);
    m_game.UpdateViews();
    m_game.PostSchedule();
}

void CGameStageFlow::GoStageAll(int32_t waitState)
{
    const int32_t w = waitState;
    EEXStage* entered = m_game.StageAt(w + 2);
    if (!entered)
        return;
    const int32_t seconds = m_game.StageTimeout(*entered);
    const int32_t leave = entered->EndsOnTimeout() ? w + 2 : 0;
    // One list is kept for both loops, so that players[i] and newStates[i] stay a pair while
    // programs run in between.
    const std::vector<CPlayer*> players = m_game.GetPlayersOfGame();
    std::vector<int32_t> newStates;
    int32_t commonWait = -1;
    // The new states of all players are worked out before any is set: a later player may still
    // change commonWait, and SettleInState needs its final value.
    for (CPlayer* player : players)
        newStates.push_back(PassStagesNotTakenPart(*player, w, commonWait));
    m_game.UpdateViews();
    CSrvrGEHandler* handler = m_game.EventHandler();
    if (handler) {
        // The old timers are stopped even when the new stage has no clock (negative seconds), so
        // that none of them runs on into it.
        handler->StopTimersOfTreatment(m_game.GetId());
        if (seconds >= 0) {
            CVarTable* globals = m_game.GetDatabase().FindTable(g_tableGlobals);
            handler->StartTimersOfTreatment(m_game.GetId(), globals, leave, seconds);
        }
    }
    for (size_t i = 0; i < players.size(); ++i)
        SettleInState(*players[i], newStates[i], w, commonWait, handler);
    m_game.UpdateViews();
}

// Finds where a subject ends up after the common entry. If it takes part, that is waitState + 1.
// If not, and the next stage has no start rule, it enters that stage too and is asked again,
// giving waitState + 3 if it takes part there. If the next stage is missing or has a start rule,
// it rests in the waiting state, waitState + 2, which is handed back in commonWait. A
// participation that cannot be read counts as none.
int32_t CGameStageFlow::PassStagesNotTakenPart(CPlayer& player, int32_t waitState,
                                               int32_t& commonWait)
{
    int32_t x = waitState + 1;
    for (;;) {
        double participate = 0.0;
        if (m_game.ReadSubjectVariable(player, g_varParticipate, participate) && participate > 0.0)
            break;
        const EEXStage* following = m_game.StageAt(x + 2);
        if (!following || following->startwaitforall || following->singleentry ||
            following->GetParsedStartCondition()) {
            x = x + 1;
            commonWait = x;
            break;
        }
        EnterStage(x + 2, player);
        x += 2;
    }
    return x;
}

void CGameStageFlow::SettleInState(CPlayer& player, int32_t state, int32_t waitState,
                                   int32_t commonWait, CSrvrGEHandler* handler)
{
    if (state == commonWait || state == waitState + 1) {
        // Resting in the common waiting state, or in the stage all entered: the game's clock
        // is its timer (for the stage all entered, "AuctionNoStop" may hold it).
        if (state != commonWait)
            SendGoStage(player, state);
        m_game.SetState(player, state);
        return;
    }
    // The subject has gone ahead of the others, so the game's clock does not fit and it gets its
    // own. In state waitState + 3, a stage that ends on timeout is left for waitState + 4; 0
    // stands for no leaving.
    SendGoStage(player, state);
    m_game.SetState(player, state);
    const EEXStage* stage = m_game.StageAt(state);
    if (handler && stage) {
        const int32_t ownLeave = stage->EndsOnTimeout() ? state + 1 : 0;
        handler->StartClientTimers(&player, state, ownLeave, m_game.StageTimeout(*stage), 1);
    }
}

void CGameStageFlow::GoStage(int32_t waitState, CPlayer& player)
{
    const int32_t w = waitState;
    EEXStage* entered = m_game.StageAt(w + 2);
    if (!entered) {
        if (m_game.AllInState(w)) {
            EndPeriodOfAll();
        }
        return;
    }
    const int32_t seconds = m_game.StageTimeout(*entered);
    const int32_t leave = entered->EndsOnTimeout() ? w + 2 : 0;
    double participate = 0.0;
    int32_t state = w + 2;
    // A subject that takes no part gets no message and goes straight to the waiting state w + 2.
    // One that does sees the stage with a clock for positive seconds and without one for negative;
    // with 0 seconds its client is sent directly to w + 2.
    if (m_game.ReadSubjectVariable(player, g_varParticipate, participate) && participate > 0.0) {
        CSrvrGEHandler* handler = m_game.EventHandler();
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
    // The state must be set before AdvanceWaitingSubjects, which decides by the players' states:
    // this move may complete a group of waiting subjects or let this same subject go on from w +
    // 2.
    m_game.SetState(player, state);
    m_game.UpdateViews();
    AdvanceWaitingSubjects();
}

// Single requests come first. A subject they move is no longer in an active state, so the auction
// stop passes over it and does not send it on twice.
void CGameStageFlow::ApplyLeaveStageRequests()
{
    ApplySubjectsLeaveRequests();
    ApplyAuctionStop();
}

void CGameStageFlow::ApplySubjectsLeaveRequests()
{
    // After every input: a look at the subjects' own cells (the cell ReadSubjectVariable finds
    // first, outside a trial) passes over the subjects without a request at once.
    const CVarTable* subjects = m_game.GetDatabase().FindTable(g_tableSubjects);
    // Without the table or the column, or during a trial, column is -1 and each player is looked
    // up through ReadSubjectVariable instead.
    int column =
        subjects && !m_game.GetDatabase().IsTrial() ? subjects->FindColumn(g_varLeaveStage) : -1;
    // A column in which no record asked to leave, unchanged since: no subject asks now. So an
    // input costs no pass over every subject while nobody writes "LeaveStage".
    const bool quiet = column >= 0 && m_quietLeaveStage.table == subjects &&
                       m_quietLeaveStage.generation == subjects->GetStructureGeneration() &&
                       m_quietLeaveStage.version == subjects->GetColumnVersion(column);
    for (CPlayer* player : quiet ? std::vector<CPlayer*>{} : m_game.GetPlayersOfGame()) {
        if (column >= 0) {
            const int subject = player->GetSubjectIndex();
            if (subject < 0 || subject >= subjects->GetRecordCount())
                continue;
            CValueReal cell;
            subjects->GetValue(column, subject, cell);
            // Written as a negation so that a NaN also counts as no request.
            if (!(cell.GetValue() > 0.0))
                continue;
        }
        double leave = 0.0;
        if (!m_game.ReadSubjectVariable(*player, g_varLeaveStage, leave) || !(leave > 0.0))
            continue;
        // The request's steps may change the tables: the cells are looked for again.
        column = -1;
        // Cleared before the state is looked at, so a request is used up once, also when the
        // subject is already waiting and has no stage to leave.
        m_game.WriteSubjectVariable(player->GetSubjectIndex(), g_varLeaveStage, 0.0);
        const int32_t state = player->GetState();
        if (CGenParam::IsActiveScreenState(state)) {
            SendGoStage(*player, state + 1);
            m_game.SetState(*player, state + 1);
        }
    }
    if (!quiet)
        NoteQuietLeaveStageColumn(subjects, column);
}

// Remembers the column's version only after a scan of all its records finds no request, so any
// later change of version or structure makes the next call look again. A column of -1, from a
// missing column or a handled request, leaves the note empty; this also keeps a null table from
// being read.
void CGameStageFlow::NoteQuietLeaveStageColumn(const CVarTable* subjects, int column)
{
    m_quietLeaveStage = CQuietColumn{};
    // With no request handled (the cells were not looked for again), the column is quiet when
    // no record of it asks.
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

// Moves on only players in the active state of a stage that always ends on timeout; others stay
// where they are. The variable is not cleared here but when EnterStageAll starts the next such
// stage.
void CGameStageFlow::ApplyAuctionStop()
{
    double auctionStop = 0.0;
    if (!m_game.ReadGlobalsVariable(g_varAuctionStop, auctionStop) || !(auctionStop > 0.0))
        return;
    for (CPlayer* player : m_game.GetPlayersOfGame()) {
        const int32_t state = player->GetState();
        const EEXStage* stage = m_game.StageAt(state);
        if (CGenParam::IsActiveScreenState(state) && stage && stage->AlwaysEndsOnTimeout()) {
            SendGoStage(*player, state + 1);
            m_game.SetState(*player, state + 1);
        }
    }
}
