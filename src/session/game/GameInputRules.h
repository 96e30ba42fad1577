#pragma once
// What a subject's current screen lets its client write: the rule every input of a running
// treatment passes before anything of it reaches the tables.
//
// The screen of a stage is its active screen and, while that screen uses the background, the
// background's active screen, which the client shows around it; the connectors' inlets of the
// stage and of the background belong to it too (a background connector serves every stage).
// The screen's inputs are what these elements declare as entered by the subject: the variables
// of input items, the event-time variables of items, buttons, triggers and plot inputs, the time
// variables of the buttons, a chat box's input variable, a plot input's coordinates and drag
// points, and the fields of the inlets. Each belongs to the table its element writes:
// "subjects" for the standard boxes, the box's table for contract and chat boxes, the inlet's
// table; a plot input's variables are allowed in whatever table its plot object names except
// "globals". The elements of the screen (and the inlets) are the only ones an input may name.
//
// Records: in "subjects" only the subject's own record; in a contract list box's table only a
// record the box shows to the subject (its condition holds for it), and only the variables the
// box's items enter; in the table of another chat or contract box only a record the input
// appends; "globals" never. Variables are compared by their base name (an array element "x[3]"
// and a reference ":x" count as "x").
//
// Values: what a client enters through an input item stays within the item's bounds
// (CEntryBounds): a number within its minimum and maximum and on the step of a number layout,
// a text of the text entry layout within its length; a chat line within its box's length.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CCalcExpression;
class CGenParam;
class CMultiVarTable;
class CValue;
class CVarTable;
class EEXChatterbox;
class EEXDBModificationArray;
class EEXInfoItem;
class EEXScreen;
class EEXShowContractWindow;
class EEXStage;
class EEXStageTreeItem;
class EEXStageTreeItemArray;
class EEXPlotInput;
class EEXPlotObjectInput;

// What one input element lets its client enter into one variable: an input item's minimum,
// maximum and step (the step of a number layout), or, for the text entry layout ("!string"),
// the least and the most characters; a chat box's line at most its `inputlength` characters.
// The bounds are expressions of the treatment, evaluated where the value is checked; an empty
// bound, and one that does not parse or evaluate as a number, bounds nothing (as a checker
// that does not parse objects to nothing).
class CEntryBounds {
public:
    explicit CEntryBounds(const EEXInfoItem& item);
    explicit CEntryBounds(const EEXChatterbox& chat);
    ~CEntryBounds();
    CEntryBounds(CEntryBounds&&) noexcept;
    CEntryBounds& operator=(CEntryBounds&&) noexcept;

    // Why the value does not fit, with the bounds evaluated in the tables' current context;
    // empty when it fits. A number must be finite; a text entered for a number layout fits
    // only when it is empty and the item allows an empty entry.
    std::string Check(const CValue& value, CMultiVarTable& tables) const;

    // How far a real may miss the step at least, relative to the step.
    static constexpr double kStepTolerance = 1e-6;
    // Whether the value lies on the grid of the step (multiples of the step from 0); a step
    // that is not positive has no grid. Reals travel as the nearest double of what the subject
    // typed, and the step is the nearest double of its text: a value passes when it misses the
    // nearest multiple by no more than these roundings make at its magnitude (a unit in the
    // last place of the value, and of the step times the multiple), or by kStepTolerance of the
    // step. So every decimal on the grid passes, 1234567890.12 with the step 0.01 too, and a
    // decimal with a digit beyond the step's (0.015 with the step 0.01) does not.
    static bool IsOnStep(double value, double step);

private:
    enum class EKind { number, text };
    // The bound's value in the context; false when there is none.
    static bool Evaluate(const CCalcExpression* bound, CMultiVarTable& tables, double& value);
    std::string CheckNumber(double value, CMultiVarTable& tables) const;
    std::string CheckText(const std::string& text, CMultiVarTable& tables) const;

    EKind m_kind = EKind::number;
    bool m_numeric = false;  // the layout is decoded as one of numbers: a text is no entry
    bool m_emptyAllowed = false;
    double m_step = 0.0;  // of a number layout; 0: none
    std::unique_ptr<CCalcExpression> m_minimum;
    std::unique_ptr<CCalcExpression> m_maximum;
};

class CScreenInputs {
public:
    // The inputs of the stage's screen and inlets with the background's (none for a null
    // stage).
    CScreenInputs(const CGenParam& background, const EEXStage* stage);
    ~CScreenInputs();
    CScreenInputs(const CScreenInputs&) = delete;
    CScreenInputs& operator=(const CScreenInputs&) = delete;

    // Whether the element belongs to the screen (or is one of its inlets).
    bool HasElement(const EEXStageTreeItem* element) const;
    // Whether the variable text is entered by the screen in the table.
    bool Allows(const std::string& table, const std::string& variableText) const;
    // Whether the variable text is one of the plot input's variables.
    static bool PlotInputAllows(const EEXPlotInput& input, const std::string& variableText);

    // The base name of a variable text: without leading ':' and without an array index.
    static std::string BaseName(const std::string& variableText);
    // The table a box enters records into: a chat or contract box's; empty for any other box
    // and for none.
    static std::string InputTableOfBox(const EEXStageTreeItem* box);

    // The refusal of modifications entered by the subject at the stage-done of a box (null
    // for none): every one must name "subjects" at the subject's record, or the table of a
    // contract list box at a record the box shows to the subject and a variable the box
    // enters, or the table of another chat or contract box at a record appended to it; and a
    // variable the screen enters there. Empty when all pass.
    std::string CheckModifications(const EEXDBModificationArray& modifications,
                                   CMultiVarTable& tables, int subject,
                                   const EEXStageTreeItem* box) const;
    // The refusal of modifications whose values leave the bounds of the items that enter
    // them, each evaluated in the context (globals 0, subjects s) and, for a record of another
    // table that exists, that record. Empty when all fit.
    std::string CheckEnteredValues(const EEXDBModificationArray& modifications,
                                   CMultiVarTable& tables, int subject) const;
    // The refusal of a record of a record table (a contract entry, a chat line) whose values
    // leave the bounds of the items that enter them in the target table, evaluated in the
    // tables' current context. Empty when all fit.
    std::string CheckEnteredRecord(const CVarTable& records, int record, const std::string& target,
                                   CMultiVarTable& tables) const;

    // A record table whose columns go into the target table (a contract entry, a chat line)
    // keeps the columns the screen enters in the target, or, with a plot input, its variables.
    // Null when it keeps all of them; otherwise a copy with only those columns, and the names
    // of the others in dropped.
    std::unique_ptr<CVarTable> KeepEnteredColumns(const CVarTable& records,
                                                  const std::string& target,
                                                  const EEXPlotInput* plotInput,
                                                  std::vector<std::string>& dropped) const;

    // The refusal of a plot object and the modifications entered with it: the plot input must
    // belong to the screen; its context names "globals" only at 0 and "subjects" only at the
    // subject's record, every other level a record its table has; the modifications name
    // neither "globals" nor another subject's record, and only the plot input's variables.
    std::string CheckPlotObject(const EEXPlotObjectInput& object, const EEXPlotInput* input,
                                const EEXDBModificationArray& modifications,
                                const CMultiVarTable& tables, int subject) const;

private:
    // What a contract list box lets the subject edit in the records it shows.
    struct SListBox {
        const EEXShowContractWindow* box = nullptr;
        std::unique_ptr<CCalcExpression> condition;  // null: every record
        std::set<std::string> variables;             // base names
    };

    void AddScreen(const EEXScreen& screen);
    void AddInlets(const EEXStageTreeItemArray& connectors);
    // The element, what it lets the subject enter into the table and its children.
    void AddElements(const EEXStageTreeItem& element, const std::string& table);
    void AddChildren(const EEXStageTreeItemArray& children, const std::string& table);
    // An element that enters values itself (an item, a contract button, an on/off trigger, an
    // inlet): its variables; false for any other element.
    bool AddEnteringElement(const EEXStageTreeItem& element, const std::string& table);
    // A plot item, slide sequence or slide: its children; false for any other element.
    bool AddPlotOrSlideParts(const EEXStageTreeItem& element, const std::string& table);
    // A box: its triggers and the children of its kind (a contract box's under its table).
    void AddBoxParts(const EEXStageTreeItem& element, const std::string& table);
    void AddVariable(const std::string& table, const std::string& variableText);
    void AddListBox(const EEXShowContractWindow& box);
    // Whether the list box shows the existing record to the subject.
    static bool Shows(const SListBox& list, CMultiVarTable& tables, int subject, int record);
    // The refusal of a value entered into the variable of the table: empty when no element
    // bounds it or one of those that do lets it pass.
    std::string CheckEnteredValue(const std::string& table, const std::string& variableText,
                                  const CValue& value, CMultiVarTable& tables) const;

    std::set<const EEXStageTreeItem*> m_elements;
    std::map<std::string, std::set<std::string>> m_variables;  // table -> base names
    std::map<const EEXStageTreeItem*, SListBox> m_listBoxes;
    // table -> base name -> the bounds of the elements that enter it
    std::map<std::string, std::map<std::string, std::vector<CEntryBounds>>> m_bounds;
};
