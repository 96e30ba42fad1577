/*
 * Turns a state number into its display name, by table for the fixed states and by arithmetic for
 * the stages.
 */
#include "protocol/StateNames.h"

#include "platform/Format.h"

std::string GetStateName(int32_t state)
{
    static const char* const kBaseNames[] = {
        "NOSTATE",           "Ready",           "Selected",         "Questionnaire",
        "Wait",              "BancruptShowupAsk", "BancruptShowupYes", "BancruptShowupNo",
        "BancruptMoreAsk",   "BancruptMoreYes", "BancruptMoreNo",   "OutState",
        "BeforeStage1"};
    // The bound 12 is the table's last index; both must change together.
    if (state >= 0 && state <= 12)
        return kBaseNames[state];
    if (state >= 13 && state <= 526) {
        // Stage n has the pair 2n+11 and 2n+12: 13 gives Stage1, 14 DoneStage1, 526 DoneStage257.
        if (state % 2 != 0)
            return StrFormat("Stage%d", (state - 13) / 2 + 1);
        return StrFormat("DoneStage%d", (state - 12) / 2);
    }
    if (state == 527)
        return "MAXBASESTATE";
    return "----";
}
