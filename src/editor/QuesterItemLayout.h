#pragma once
// Which fields the question dialog shows for the type, Input and Wide states shown. The dialog
// applies the result by showing and hiding each field together with its label, at its first
// showing and after every click on a type button, on Input or on Wide.
//
// Label, Variable and Wide are always shown, Input for every type but the radio line header.
// A type outside the known ones leaves every other field as it was.

#include <array>
#include <cstddef>
#include <cstdint>

// The fields of the question dialog that the layout shows or hides.
enum EQuestionField : int {
    questionFieldLabel,
    questionFieldVariable,
    questionFieldWide,
    questionFieldInput,
    questionFieldEmptyAllowed,
    questionFieldOptions,
    questionFieldMinimum,
    questionFieldMaximum,
    questionFieldResolution,
    questionFieldRows,
    questionFieldDistance,
    questionFieldCount
};

class CQuestionDialogLayout {
public:
    CQuestionDialogLayout() { m_shown.fill(true); }
    bool IsShown(EQuestionField field) const { return m_shown[std::size_t(field)]; }
    void Show(EQuestionField field, bool shown) { m_shown[std::size_t(field)] = shown; }

private:
    std::array<bool, questionFieldCount> m_shown;
};

// Updates the layout for the type shown (EQuesterItemType) and the Input and Wide states.
void ApplyTypeLayout(int32_t type, bool input, bool wide, CQuestionDialogLayout& layout);
