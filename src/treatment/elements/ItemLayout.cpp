// The layout of an item: its `format` text decoded by the item layout parser, then the kind
// word classified into the item's layout kind, with the number of options each kind needs.

#include "calc/lang/front/StringParser.h"
#include "treatment/elements/InfoItem.h"

namespace {
// How a kind word sets the layout kind, and the number of option entries it needs (-1: any).
struct CLayoutKindRule {
    const char* word;
    ELayoutKind kind;
    int entries;
    const char* usage;
};

// The entries of a radio line, a slider and a scroll bar: the left option, the right option
// and the number of positions.
constexpr CLayoutKindRule kLayoutKindRules[] = {
    {"number", layoutKindNumber, -1, nullptr},
    {"string", layoutKindString, -1, nullptr},
    {"text", layoutKindText, -1, nullptr},
    {"radio", layoutKindRadio, -1, nullptr},
    {"radiosequence", layoutKindRadioSequence, -1, nullptr},
    {"radioline", layoutKindRadioLine, 3,
     "Usage: !radioline: <leftoption> = <text1> ; <rightoption> = <text2> ;\t<number>"},
    {"slider", layoutKindSlider, 3,
     "Usage: !slider: <leftoption> = <text1> ; <rightoption> = <text2> ;\t<number>"},
    {"scrollbar", layoutKindScrollbar, 3,
     "Usage: !scrollbar: <leftoption> = <text1> ; <rightoption> = <text2> ;\t<number>"},
    {"button", layoutKindButton, -1, nullptr},
    {"checkbox", layoutKindCheckbox, 1, "Usage: !checkbox: 1= text"},
};

constexpr const char* kUnknownLayoutOption = "Unknown option in layout.";
}  // namespace

std::string EEXInfoItem::ParseLayout(CMultiVarTable& tables)
{
    if (variable.empty())
        return {};
    std::string error;
    std::string kindWord;
    std::string displayText;
    CStringParser parser(format);
    // The third layout number is the layout's step.
    parser.ParseItemLayout(error, tables, layoutValue.get(), variable, input != 0, layoutValueType,
                           kindWord, layoutReals[2], displayText, optionValues, optionValueTexts,
                           optionLabels);
    if (!error.empty())
        return error;
    for (const CLayoutKindRule& rule : kLayoutKindRules) {
        if (kindWord != rule.word)
            continue;
        if (rule.entries >= 0 && optionLabels.size() != size_t(rule.entries))
            return rule.usage;
        layoutKind = rule.kind;
        if (rule.kind == layoutKindText && input == 0)
            layoutText = displayText;
        return {};
    }
    return kUnknownLayoutOption;
}
