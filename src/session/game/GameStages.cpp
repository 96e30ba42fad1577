// The game's side of its subjects' states: the reactions to a reached state and to a client that
// left, Run > Leave Stage, the state texts, and the stage, timeout and cell helpers that the stage
// machine (GameStageFlow.h) and the restore share.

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

// Looks the name up in the subject's context and gives true only when a real was read. On a
// missing record or a failed lookup, value keeps what the caller put in it, so the result must be
// checked before value is used.
bool CGame::ReadSubjectVariable(CPlayer& player, const std::string& name, double& value)
{
    CMultiVarTable& tables = *m_database;
    if (!HasRecord(tables, g_tableSubjects, player.GetSubjectIndex()))
        return false;
    // The saver puts the caller's context back on every way out, so a program in the middle of its
    // own context can call this.
    CVarTableContextSaver saver(tables);
    EnterSubjectContext(tables, player.GetSubjectIndex());
    CValueReal read;
    if (!tables.GetVariable(name, read, 0))
        return false;
    value = read.GetValue();
    return true;
}

// Enters the subject's record alone, where ReadSubjectVariable also enters the globals record when
// there is one. Without the subject's record the write is dropped silently.
void CGame::WriteSubjectVariable(int subjectIndex, const std::string& name, double value)
{
    CMultiVarTable& tables = *m_database;
    if (!HasRecord(tables, g_tableSubjects, subjectIndex))
        return;
    CVarTableContextSaver saver(tables);
    tables.SetContext1(g_tableSubjects, subjectIndex);
    tables.SetVariable(name, CValueReal(value), 0);
}

// Works as ReadSubjectVariable does, but with record 0 of the globals table as the whole context.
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

// Evaluates the timeout expression for the game as a whole: at most the globals record is entered
// here, never a subject's. Fractions are cut toward zero, so 30.9 gives 30.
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
    // An infinite or NaN result has no integer value and counts as no time limit.
    if (!std::isfinite(seconds))
        return -1;
    // The clamp comes before the cast because converting a double outside the int32_t range is
    // undefined. A result of 1e12 becomes 2147483647.
    return int32_t(std::clamp(std::trunc(seconds), double(INT32_MIN), double(INT32_MAX)));
}

void CGame::AskForNextPeriod()
{
    Session().PostEvent(std::make_unique<CGEMMNextPeriod>(GetId(), GetPeriod() + 1));
}

// ---- Reactions to states ----

void CGame::OnStateReached(CPlayer* player, CGEMMStateReached* event)
{
    // The event may be handled after the game has gone on to another period, or may belong to
    // another handler; either way it must not move this game.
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
        // Subjects leave this state only together: earlier arrivals do nothing here, and the one
        // that completes the set advances everybody.
        if ((!player || player->GetState() == stateBeforeStage1) && AllInState(stateBeforeStage1))
            m_stageFlow.AdvanceAllFromWaitState(stateBeforeStage1);
    } else if (state >= stateFirstStage && state <= kMaxStageState) {
        // From here on a subject may try to advance alone. An event without a player speaks for
        // the whole game and counts only if all are in the state; one with a player counts only
        // while that player is still in it, so a late event cannot advance a subject twice.
        if (!player) {
            if (AllInState(state))
                m_stageFlow.TryAdvance(state, nullptr);
        } else if (player->GetState() == state) {
            m_stageFlow.TryAdvance(state, player);
        }
    }
}

void CGame::AdvanceSubject(int)
{
    const std::vector<CPlayer*> players = GetPlayersOfGame();
    // With no subject left there is no state to advance from, so the next period is asked for
    // directly.
    if (players.empty()) {
        AskForNextPeriod();
        return;
    }
    m_stageFlow.TryAdvance(players.front()->GetState(), players.front());
}

// ---- Single entry ----

// ---- Entering and leaving stages ----

void CGame::LeaveStage(CPlayer* player, int32_t state)
{
    // Only a subject still on the given active screen can be moved, so a request for a state it
    // has already left does nothing.
    if (!player || player->GetState() != state || !CGenParam::IsActiveScreenState(state))
        return;
    const EEXStage* stage = StageAt(state);
    // The question appears only for a stage with input; refusing it leaves screen and state
    // untouched.
    if (stage && stage->HasInput() &&
        !AskQuestion(kLeaveStageQuestion, kLeaveStageYes, kLeaveStageNo))
        return;
    // The state after an active screen is the waiting state of the following stage: from 15, the
    // screen of stage 1, to 16, the wait before stage 2. SendGoStage sends only the screen, so the
    // state has to be set as well.
    m_stageFlow.SendGoStage(*player, state + 1);
    SetState(*player, state + 1);
}

// ---- State texts ----

std::string CGame::StateToText(int32_t state) const
{
    // A stage named Offer reads "- Offer -" while waited for and "*** Offer ***" while active. A
    // state in the range that has no stage falls through to the base class's text.
    if (state >= stateFirstStage && state <= kMaxStageState)
        if (const EEXStage* stage = StageAt(state))
            return CGenParam::IsActiveScreenState(state) ? "*** " + stage->m_name + " ***"
                                                         : "- " + stage->m_name + " -";
    return CGOrQHandler::StateToText(state);
}

// Reverses StateToText: fixed state names are tried first, then the text of each stage state. If
// two stages share a name, the earlier one is found; 0 means no match.
int32_t CGame::TextToState(const std::string& text) const
{
    int32_t state = 0;
    if (ParseStateName(text, state))
        return state;
    for (int32_t s = stateFirstStage; s <= kMaxStageState; ++s) {
        // The first state without a stage ends the search.
        if (!StageAt(s))
            break;
        if (StateToText(s) == text)
            return s;
    }
    return 0;
}
