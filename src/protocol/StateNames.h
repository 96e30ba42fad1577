#pragma once
// Names of the subject states, as the message dumps and the monitor show them.

#include <cstdint>
#include <string>

// 0 "NOSTATE", 1 "Ready", 2 "Selected", 3 "Questionnaire", 4 "Wait", 5 to 10 the bankruptcy
// states, 11 "OutState", 12 "BeforeStage1", 13 to 526 "Stage%d" (odd) and "DoneStage%d" (even)
// with the 1-based stage number, 527 "MAXBASESTATE", anything else "----".
std::string GetStateName(int32_t state);
