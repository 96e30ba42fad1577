#pragma once
// The subject states: where a subject stands in a treatment or questionnaire. The numbers are
// shared by the server's bookkeeping, the messages to and from the clients, the text dumps, the
// clients table and the session log, so they never change: 0 to 12 are the fixed states, stage
// k (counted from 0, at most 257 stages) has the state 13 + 2k while it is active for the
// subject and 14 + 2k while the subject waits after it, and 527 is the upper bound.

#include <cstdint>
#include <string>

enum ESubjectState : int32_t {
    stateNoState = 0,
    stateReady = 1,
    stateSelected = 2,
    stateQuestionnaire = 3,
    stateWait = 4,
    stateBancruptShowupAsk = 5,
    stateBancruptShowupYes = 6,
    stateBancruptShowupNo = 7,
    stateBancruptMoreAsk = 8,
    stateBancruptMoreYes = 9,
    stateBancruptMoreNo = 10,
    stateOutState = 11,
    stateBeforeStage1 = 12,
    stateFirstStage = 13,  // the active state of the first stage
    stateLastStage = 526,  // the waiting state of the last possible stage
    stateMaxBaseState = 527,
};

inline constexpr int32_t kMaxStages = 257;

// The state of stage k (from 0) while it is active, and while the subject waits after it.
constexpr int32_t StageActiveState(int32_t stage) { return stateFirstStage + 2 * stage; }
constexpr int32_t StageDoneState(int32_t stage) { return stateFirstStage + 1 + 2 * stage; }
// The stage (from 0) of a stage state, or -1 for any other number.
constexpr int32_t StageOfState(int32_t state)
{
    return state >= stateFirstStage && state <= stateLastStage ? (state - stateFirstStage) / 2 : -1;
}
// True for the states in which a stage's active screen is shown.
constexpr bool IsStageActiveState(int32_t state)
{
    return StageOfState(state) >= 0 && (state - stateFirstStage) % 2 == 0;
}

// "NOSTATE", "Ready", ... "BeforeStage1" for 0 to 12; "Stage%d" and "DoneStage%d" with the
// stage's number counted from 1 for the stage states; "MAXBASESTATE" for 527; "----" for
// anything else.
std::string GetStateName(int32_t state);

// The number of one of the thirteen names of the fixed states (exact comparison); false, with
// state 0, for any other text (stage names and "MAXBASESTATE" included: the running treatment
// matches those against its own stages).
bool ParseStateName(const std::string& text, int32_t& state);

// The bankruptcy states, 5 to 10; of them, the answers to the two questions: 6, 7, 9 and 10.
bool IsBancruptState(int32_t state);
bool IsBancruptAnswerState(int32_t state);
