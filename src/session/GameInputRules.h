#pragma once
// What a subject's current screen lets its client write: the rule every input of a running
// treatment passes before anything of it reaches the tables.
//
// The screen's inputs are what its elements declare as entered by the subject: the variables of
// input items, the event-time variables of items, buttons, triggers and plot inputs, the time
// variables of the buttons, a chat box's input variable, a plot input's coordinates and drag
// points, and the fields of the stage's inlets. Each belongs to the table its element writes:
// "subjects" for the standard boxes, the box's table for contract and chat boxes, the inlet's
// table; a plot input's variables are allowed in whatever table its plot object names except
// "globals". The elements of the screen (and the stage's inlets) are the only ones an input may
// name.
//
// Records: in "subjects" only the subject's own record; in a chat or contract box's table only
// a record the input appends; "globals" never. Variables are compared by their base name (an
// array element "x[3]" and a reference ":x" count as "x").

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class CMultiVarTable;
class CVarTable;
class EEXDBModificationArray;
class EEXStage;
class EEXStageTreeItem;
class EEXPlotInput;
class EEXPlotObjectInput;

class CScreenInputs {
public:
    // The inputs of the stage's active screen and inlets (none for a null stage).
    explicit CScreenInputs(const EEXStage* stage);

    // Whether the element belongs to the screen (or is one of the stage's inlets).
    bool HasElement(const EEXStageTreeItem* element) const;
    // Whether the variable text is entered by the screen in the table.
    bool Allows(const std::string& table, const std::string& variableText) const;
    // Whether the variable text is one of the plot input's variables.
    static bool PlotInputAllows(const EEXPlotInput& input, const std::string& variableText);

    // The base name of a variable text: without leading ':' and without an array index.
    static std::string BaseName(const std::string& variableText);

    // The refusal of modifications entered by the subject at the stage-done of a box: every
    // one must name "subjects" at the subject's record, or the current table (a chat or
    // contract box's) at a record appended to it, and a variable the screen enters there.
    // Empty when all pass.
    std::string CheckModifications(const EEXDBModificationArray& modifications,
                                   const CMultiVarTable& tables, int subject,
                                   const std::string& currentTable) const;
    // The refusal of a record table whose columns go into the target table (a contract entry, a
    // chat line): every column must be a variable the screen enters in the target, or, with a
    // plot input, one of its variables. Empty when all pass.
    std::string CheckRecordColumns(const CVarTable& record, const std::string& target,
                                   const EEXPlotInput* plotInput) const;
    // The refusal of a plot object and the modifications entered with it: the plot input must
    // belong to the screen; its context names "globals" only at 0 and "subjects" only at the
    // subject's record, every other level a record its table has; the modifications name
    // neither "globals" nor another subject's record, and only the plot input's variables.
    std::string CheckPlotObject(const EEXPlotObjectInput& object, const EEXPlotInput* input,
                                const EEXDBModificationArray& modifications,
                                const CMultiVarTable& tables, int subject) const;

private:
    void AddElements(const EEXStageTreeItem& element, const std::string& table);
    void AddVariable(const std::string& table, const std::string& variableText);

    std::set<const EEXStageTreeItem*> m_elements;
    std::map<std::string, std::set<std::string>> m_variables;  // table -> base names
};
