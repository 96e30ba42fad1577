/*
 * Turns state numbers into names and back, and tests for the bancrupt states. Fixed states use a
 * table, while stage names are built from the stage number and are not accepted by ParseStateName.
 */
#include "treatment/params/StateNames.h"

#include "platform/Format.h"

#include <iterator>

namespace {
// Indexed by state value, so the order must follow the state constants. ParseStateName compares
// these spellings exactly.
constexpr const char* kFixedNames[] = {"NOSTATE",
                                       "Ready",
                                       "Selected",
                                       "Questionnaire",
                                       "Wait",
                                       "BancruptShowupAsk",
                                       "BancruptShowupYes",
                                       "BancruptShowupNo",
                                       "BancruptMoreAsk",
                                       "BancruptMoreYes",
                                       "BancruptMoreNo",
                                       "OutState",
                                       "BeforeStage1"};
static_assert(std::size(kFixedNames) == stateBeforeStage1 + 1);
}  // namespace

std::string GetStateName(int32_t state)
{
    if (state >= stateNoState && state <= stateBeforeStage1)
        return kFixedNames[state];
    // Stages count from 0 but names from 1: stage 0 gives "Stage1" when active, else "DoneStage1".
    if (const int32_t stage = StageOfState(state); stage >= 0)
        return StrFormat(IsStageActiveState(state) ? "Stage%d" : "DoneStage%d", stage + 1);
    if (state == stateMaxBaseState)
        return "MAXBASESTATE";
    return "----";
}

bool ParseStateName(const std::string& text, int32_t& state)
{
    for (int32_t i = stateNoState; i <= stateBeforeStage1; ++i) {
        if (text == kFixedNames[i]) {
            state = i;
            return true;
        }
    }
    // "NOSTATE" gives the same state, so only the return value tells failure apart.
    state = stateNoState;
    return false;
}

bool IsBancruptState(int32_t state)
{
    // Relies on the bancrupt states having consecutive values.
    return state >= stateBancruptShowupAsk && state <= stateBancruptMoreNo;
}

bool IsBancruptAnswerState(int32_t state)
{
    return state == stateBancruptShowupYes || state == stateBancruptShowupNo ||
           state == stateBancruptMoreYes || state == stateBancruptMoreNo;
}
