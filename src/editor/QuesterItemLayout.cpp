#include "editor/QuesterItemLayout.h"

#include "treatment/questionnaire/Quester.h"

namespace {

// When a field of the table is shown.
enum EShownWhen : uint8_t { hidden, shown, ifInput, ifWide };

// Per type: Empty allowed, Options, Minimum and Maximum, Resolution, Num. rows, Distance of
// the central button.
struct CTypeRow {
    EShownWhen emptyAllowed, options, range, resolution, rows, distance;
};

constexpr CTypeRow kTypeRows[] = {
    {ifInput, hidden, ifInput, shown, hidden, hidden},  // number
    {ifInput, hidden, hidden, hidden, ifWide, hidden},  // text
    {ifInput, shown, hidden, hidden, hidden, hidden},   // radio buttons
    {ifInput, ifWide, shown, shown, hidden, shown},     // radio line
    {ifInput, shown, hidden, hidden, hidden, hidden},   // buttons
    {ifInput, shown, hidden, hidden, hidden, hidden},   // check boxes
    {ifInput, ifWide, shown, shown, hidden, hidden},    // slider
    {ifInput, ifWide, shown, shown, hidden, hidden},    // scroll bar
    {hidden, shown, hidden, hidden, hidden, hidden},    // radio line header
};
static_assert(sizeof(kTypeRows) / sizeof(kTypeRows[0]) == questTypeRadioLineHeader + 1);

}  // namespace

void ApplyTypeLayout(int32_t type, bool input, bool wide, CQuestionDialogLayout& layout)
{
    layout.Show(questionFieldLabel, true);
    layout.Show(questionFieldVariable, true);
    layout.Show(questionFieldWide, true);
    layout.Show(questionFieldInput, type != questTypeRadioLineHeader);
    if (type < questTypeNumber || type > questTypeRadioLineHeader)
        return;
    const CTypeRow& row = kTypeRows[type];
    const auto isShown = [input, wide](EShownWhen when) {
        return when == shown || (when == ifInput && input) || (when == ifWide && wide);
    };
    layout.Show(questionFieldEmptyAllowed, isShown(row.emptyAllowed));
    layout.Show(questionFieldOptions, isShown(row.options));
    layout.Show(questionFieldMinimum, isShown(row.range));
    layout.Show(questionFieldMaximum, isShown(row.range));
    layout.Show(questionFieldResolution, isShown(row.resolution));
    layout.Show(questionFieldRows, isShown(row.rows));
    layout.Show(questionFieldDistance, isShown(row.distance));
}
