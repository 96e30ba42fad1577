// The fields of the question dialog per type, Input and Wide.

#include "editor/QuesterItemLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The fields whose showing depends on the type, in the order of the expected texts below.
const EQuestionField kVaryingFields[] = {
    questionFieldInput,   questionFieldEmptyAllowed, questionFieldOptions, questionFieldMinimum,
    questionFieldMaximum, questionFieldResolution,   questionFieldRows,    questionFieldDistance,
};

std::string Shown(const CQuestionDialogLayout& layout)
{
    std::string text;
    for (EQuestionField field : kVaryingFields)
        text += layout.IsShown(field) ? '1' : '0';
    return text;
}

bool AlwaysShownAreShown(const CQuestionDialogLayout& layout)
{
    return layout.IsShown(questionFieldLabel) && layout.IsShown(questionFieldVariable) &&
           layout.IsShown(questionFieldWide);
}

}  // namespace

TEST(QuesterItemLayoutTest, FieldsPerTypeInputAndWide)
{
    // Per type: Input, Empty allowed, Options, Minimum, Maximum, Resolution, Num. rows, Distance
    // for (Input off, Wide off), (off, on), (on, off), (on, on).
    const std::string expected[9][4] = {
        {"10000100", "10000100", "11011100", "11011100"},  // number
        {"10000000", "10000010", "11000000", "11000010"},  // text
        {"10100000", "10100000", "11100000", "11100000"},  // radio buttons
        {"10011101", "10111101", "11011101", "11111101"},  // radio line
        {"10100000", "10100000", "11100000", "11100000"},  // buttons
        {"10100000", "10100000", "11100000", "11100000"},  // check boxes
        {"10011100", "10111100", "11011100", "11111100"},  // slider
        {"10011100", "10111100", "11011100", "11111100"},  // scroll bar
        {"00100000", "00100000", "00100000", "00100000"},  // radio line header
    };
    for (int type = 0; type < 9; ++type)
        for (int state = 0; state < 4; ++state) {
            const bool input = state >= 2, wide = state % 2 == 1;
            // From every other starting layout the same result.
            for (int from = 0; from < 9; ++from) {
                CQuestionDialogLayout layout;
                ApplyTypeLayout(from, !input, !wide, layout);
                ApplyTypeLayout(type, input, wide, layout);
                EXPECT_EQ(Shown(layout), expected[type][state])
                    << "type " << type << " input " << input << " wide " << wide << " from "
                    << from;
                EXPECT_TRUE(AlwaysShownAreShown(layout));
            }
        }
}

TEST(QuesterItemLayoutTest, AnUnknownTypeChangesOnlyTheAlwaysShownFields)
{
    for (int type : {-1, 9, 1000}) {
        CQuestionDialogLayout layout;
        ApplyTypeLayout(8, true, true, layout);  // Input hidden, Options shown
        ApplyTypeLayout(type, false, false, layout);
        EXPECT_EQ(Shown(layout), "10100000") << type;
        EXPECT_TRUE(AlwaysShownAreShown(layout));
    }
}
