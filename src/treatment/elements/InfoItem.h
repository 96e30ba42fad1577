#pragma once
// An item: a label and a variable inside a box. An output item shows the variable's value; an
// input item lets the subject enter it in a layout (a number field, a text, radio buttons, a
// slider, a checkbox, ...), within limits, and runs its checkers and programs when the input is
// accepted.
//
// The layout fields (layoutValue .. optionLabels) are decoded from `format`, `variable` and
// `input` by the item layout parser; they are stored in documents but are not part of the text
// form. A copy holds clones of the layout value and option values, never shares them.

#include "core/objects/EEXObArray.h"
#include "treatment/elements/StageTreeItem.h"

#include <memory>
#include <string>
#include <vector>

class CValue;

// Layout kinds of an item.
enum ELayoutKind : int32_t {
    layoutKindNumber = 0,
    layoutKindText = 1,
    layoutKindRadio = 2,
    layoutKindRadioSequence = 3,
    layoutKindRadioLine = 4,
    layoutKindButton = 5,
    layoutKindCheckbox = 6,
    layoutKindSlider = 7,
    layoutKindScrollbar = 8,
    layoutKindString = 9,
};

class EEXInfoItem : public EEXStageTreeItem {
    VX_DECLARE_CLASS(EEXInfoItem)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (ElementLabels.cpp).
    std::string GetLabel() const override;
    std::string GetDescription() const override;

    // The item defaults (InitDefaults).
    EEXInfoItem();
    // The item defaults and the label.
    explicit EEXInfoItem(const std::string& itemLabel);
    EEXInfoItem(const EEXInfoItem& other);
    // The full copy with children.
    EEXInfoItem& operator=(const EEXInfoItem& other);
    ~EEXInfoItem() override;

    EEXInfoItem* Clone() const override { return new EEXInfoItem(*this); }
    EEXInfoItem* CloneWithoutChildren() const override;

    // All texts empty, no input, no default shown, no empty entry, no layout value, empty
    // layout text, the layout numbers 0, layout kind text, value type 0.
    void InitDefaults();
    // Unless other is this item: id, flags, texts and the layout fields (clones of the values);
    // the checkers and programs are cloned, or, with withoutChildren, the compiled forms are
    // released and both lists emptied.
    void CopyFrom(const EEXInfoItem& other, bool withoutChildren);
    // The texts and flags, the decoded layout and the checkers and programs; documents before
    // version 45 keep the layout value and the option values as numbers, turned into value
    // objects. Reading releases the compiled forms first.
    void Serialize(CVersionArchive& ar) override;
    // Documents before version 25 may hold a layout kind of 3 or more that the format names
    // otherwise: "!<word>:..." with the word (blanks around it removed) "radiosequence",
    // "radioline", "button", "checkbox", "slider" or "scrollbar" gives kinds 3 to 8; any other
    // format leaves the kind.
    void SetLayoutKindFromFormat();

    bool CanContain(const EEXStageTreeItem& child) const override;
    bool CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                          const EEXStageTreeItem* next) const override;
    // Releases the compiled forms of the checkers and programs. An item's checkers and
    // programs are not numbered.
    void ReleasePrecompiled() override;
    // The checkers, then the programs (RuntimeHooks.cpp).
    void Precompile(CMultiVarTable& tables, int32_t mode) override;

    // An item takes input when its input flag is set.
    bool HasInput() const override { return input != 0; }
    // An input item in the button layout ends the stage.
    bool HasEndingButton() const override;
    // Declaring (VariablePasses.cpp): an input item with a variable declares it in the current
    // context with a copy of the decoded layout value (a real 0 when the layout has not been
    // decoded), and, when it has checkers or programs, its event time variable as a real 0;
    // then the checkers and programs are visited. Collecting takes the label's inserts, the
    // layout's inserts, the limits and default of an input item, the variable, the event time
    // and the variables of the layout (CollectFormatVariables), then visits the checkers and
    // programs.
    void DeclareVariables(CMultiVarTable& tables, EEXStageTreeItemPath* path) override;
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;
    // The variables of the layout, when the item has a variable and a layout: the inserts of
    // a "<>" layout (for "<>!text..." those of "<><variable|!text...>"), of an option list
    // "!kind:options" (as "<><variable|!text:options>"), or the expression of a number
    // format.
    void CollectFormatVariables(CMultiVarTable& target, CMultiVarTable& source) const;
    // True unless the variable is empty or "_".
    bool HasVariable() const;
    // True when the item has checkers or programs.
    bool HasChildren() const;
    // Decodes `format` (with `variable` and `input`) into the layout fields in the tables and
    // classifies it into the layout kind (ItemLayout.cpp). The result is the empty text for a
    // valid layout and for an item without variable (which is left as it is), else the message;
    // nothing is shown. After a message of the classification the kind stays as it was while
    // the decoded fields keep what the layout parser filled in.
    virtual std::string ParseLayout(CMultiVarTable& tables);

    // Shown before the value (may hold inserted expressions).
    std::string label;
    // The variable shown or entered; empty or "_" for none.
    std::string variable;
    int32_t input = 0;
    int32_t showdefault = 0;
    int32_t emptyallowed = 0;
    // Expressions of the lowest and highest entry and of the default value.
    std::string min;
    std::string max;
    // The layout ("!text", "!radio:...", "!slider:...", a number format, ...).
    std::string format;
    std::string defaultvalue;
    std::string eventtime;

    // The decoded layout: the value object of the entry (its type is the variable's), the
    // display text of an output text layout, four numbers (the third is the step), the kind,
    // the value type code, and the options' values, value texts and labels.
    std::unique_ptr<CValue> layoutValue;
    std::string layoutText;
    double layoutReals[4] = {0.0, 0.0, 0.0, 0.0};
    int32_t layoutKind = layoutKindText;
    int32_t layoutValueType = 0;
    EEXObArray optionValues;
    std::vector<std::string> optionValueTexts;
    std::vector<std::string> optionLabels;

    // EEXChecker members.
    EEXStageTreeItemArray m_checkers;
    // EEXProgram members.
    EEXStageTreeItemArray m_programs;

    // Text form: "item"; the input options only for an input item with a variable.
    void ExportText(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier) override;
};
