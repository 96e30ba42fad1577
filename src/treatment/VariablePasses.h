#pragma once
// The three variable passes over a treatment's element tree (each a virtual operation of the
// elements, EEXStageTreeItem::DeclareVariables, CollectVariables and CollectInputVariables;
// their bodies are in VariablePasses.cpp):
// 1. declaring: the variables that programs assign (they run once, in check mode) and that
//    items, chat boxes, buttons, triggers and inlets write, in one table set;
// 2. collecting: copies into a target set the declarations, taken from a source set, of every
//    variable that an element shows or that the subjects' computers evaluate;
// 3. collecting input: the arrays that chat input writes, in the target set.
// Each pass restores the context stack and the element path on every way out. A text that does
// not parse contributes nothing.

#include <string>

class CMultiVarTable;
class EEXWindow;

// Declares the real variables (value 0) in which the running treatment records when a button of
// the box was pressed, for the box's buttons in order (a container box: for its boxes in
// order). The name is built from the button's caption, the stage's name and, in a contract
// box, the box's name, and turned into an identifier (ReplaceUmlauts):
// - a button that makes or selects no record: "Time %s %sCancel" (button, stage) in "subjects";
// - in a contract creation box: "Time %s %s %sMake" (button, stage, box) in the box's table;
// - in a contract list box of the list layout: "Time %s %s %sSelect" in the box's table;
// - otherwise (standard, grid, contract list boxes of a table layout): "Time %s %sOK" in
//   "subjects".
// Each is declared in record 0 of its table. Other boxes declare nothing. The stack is put
// back afterwards.
void DeclareButtonTimeVariables(CMultiVarTable& tables, const std::string& stageName,
                                const EEXWindow& box);
