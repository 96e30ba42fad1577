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

// ---- Helpers of the passes, for the texts of every element kind ----------------------------
// Before a run the elements declare the variables their inputs write (in the full table set),
// collect the declarations of the variables their expressions and texts read (from the full set
// into the session set), and define the array elements their inputs write (in the session set).

// Whether the text reads as a number (StringToReal; the empty text reads as 0): such a text
// names no variable.
bool ReadsAsNumber(const std::string& text);

// Declares the variable an input writes, in the innermost context level of tables: a reference
// "name[index]" (the index evaluated in the current context) whose base is not yet an array
// there becomes an array over that one index (step 1, real 0); an array reference whose base is
// one stays as it is; any other text is set as a variable of the level's record to the real 0,
// added when missing.
void DeclareRealVariable(const std::string& reference, CMultiVarTable& tables);

// Defines the array element an input writes: nothing for a text that reads as a number or is no
// array reference; otherwise as the array case of DeclareRealVariable.
void DefineArrayForReference(const std::string& reference, CMultiVarTable& tables);

// Collect the variables of a text with "<>" inserts, of a variable reference and of a program
// text into target, with their declarations from source, as seen from target's context.
void CollectTextVariables(const std::string& text, CMultiVarTable& target, CMultiVarTable& source);
void CollectReferenceVariables(const std::string& reference, CMultiVarTable& target,
                               CMultiVarTable& source);
void CollectProgramVariables(const std::string& program, CMultiVarTable& target,
                             CMultiVarTable& source);
