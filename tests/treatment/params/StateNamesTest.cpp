/*
 * Pins how state numbers and state names map to each other in both directions, and the arithmetic
 * that places stages in the same number range. Numbers 0 to 12 are fixed states; from 13 on a
 * stage takes two neighbouring numbers, first active and then done, and 527 closes the range. The
 * tests share no data. The first one compares names with literals, and the round trip of the fixed
 * states then uses those names as its input.
 */
#include "treatment/params/StateNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

TEST(StateNames, NamesOfStateNumbers)
{
    // Names count stages from 1, indexes from 0: state 15 is index 1 and reads "Stage2", and 525 =
    // 13 + 2 * 256 is index 256, hence "Stage257". Numbers outside 0 to 527 give "----".
    const std::pair<int32_t, const char*> cases[] = {{0, "NOSTATE"},
                                                     {1, "Ready"},
                                                     {2, "Selected"},
                                                     {3, "Questionnaire"},
                                                     {4, "Wait"},
                                                     {5, "BancruptShowupAsk"},
                                                     {6, "BancruptShowupYes"},
                                                     {7, "BancruptShowupNo"},
                                                     {8, "BancruptMoreAsk"},
                                                     {9, "BancruptMoreYes"},
                                                     {10, "BancruptMoreNo"},
                                                     {11, "OutState"},
                                                     {12, "BeforeStage1"},
                                                     {13, "Stage1"},
                                                     {14, "DoneStage1"},
                                                     {15, "Stage2"},
                                                     {525, "Stage257"},
                                                     {526, "DoneStage257"},
                                                     {527, "MAXBASESTATE"},
                                                     {528, "----"},
                                                     {-1, "----"},
                                                     {INT32_MIN, "----"},
                                                     {INT32_MAX, "----"}};
    for (const auto& [state, name] : cases)
        EXPECT_EQ(GetStateName(state), name) << state;
}

TEST(StateNames, FixedStatesParseBack)
{
    for (int32_t state = stateNoState; state <= stateBeforeStage1; ++state) {
        // Starts at a number that no state has, so the comparison shows that the parser wrote the
        // result.
        int32_t parsed = -5;
        EXPECT_TRUE(ParseStateName(GetStateName(state), parsed)) << state;
        EXPECT_EQ(parsed, state);
    }
    // Only the thirteen fixed names, compared exactly.
    for (const char* text :
         {"Stage1", "DoneStage1", "MAXBASESTATE", "ready", "READY", "", "----", "NOSTATE "}) {
        int32_t parsed = -5;
        // A failed parse still writes its output, here from -5 to stateNoState. A caller that must
        // tell "NOSTATE" from unknown text needs the return value.
        EXPECT_FALSE(ParseStateName(text, parsed)) << text;
        EXPECT_EQ(parsed, stateNoState) << text;
    }
}

TEST(StateNames, StageStatesRoundTrip)
{
    for (int32_t stage = 0; stage < kMaxStages; ++stage) {
        const int32_t active = StageActiveState(stage);
        const int32_t done = StageDoneState(stage);
        EXPECT_EQ(active, 13 + 2 * stage);
        EXPECT_EQ(done, 14 + 2 * stage);
        EXPECT_EQ(StageOfState(active), stage);
        EXPECT_EQ(StageOfState(done), stage);
        EXPECT_TRUE(IsStageActiveState(active));
        EXPECT_FALSE(IsStageActiveState(done));
        EXPECT_EQ(GetStateName(active), "Stage" + std::to_string(stage + 1));
        EXPECT_EQ(GetStateName(done), "DoneStage" + std::to_string(stage + 1));
    }
    // 12 and 527 touch the stage range from below and above, where an error by one would show.
    for (int32_t state : {-1, 0, 12, 527, 528})
        EXPECT_EQ(StageOfState(state), -1) << state;
    EXPECT_FALSE(IsStageActiveState(stateBeforeStage1));
    // 527 is odd like the active states, so parity alone would accept it.
    EXPECT_FALSE(IsStageActiveState(stateMaxBaseState));
}

TEST(StateNames, BankruptcyStates)
{
    for (int32_t state = -1; state <= 14; ++state) {
        EXPECT_EQ(IsBancruptState(state), state >= 5 && state <= 10) << state;
        // The two questions, 5 and 8, belong to the bankruptcy block but are not answers.
        EXPECT_EQ(IsBancruptAnswerState(state),
                  state == 6 || state == 7 || state == 9 || state == 10)
            << state;
    }
}
