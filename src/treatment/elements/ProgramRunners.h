#pragma once
// Running and compiling the program elements of a list (programs, external programs, table
// dumpers, table loaders) in the context each one needs. A program names a table; it runs once
// for every record of that table that meets its condition, with the context stack of the table
// set at ("globals", 0), the owning subject's "subjects" record where it has one, and the
// table's record. The three runners differ in how they set the stack for a program and how
// often they call the operation:
// - RunProgramsOverRecords: once per qualifying record (the run of background, stage and button
//   programs);
// - ApplyToProgramsInTableContext: once, on the last record of the program's table (compiling
//   the background's and a stage's programs);
// - ApplyToProgramsInCurrentContext: once, in the caller's context when the program's table is
//   the caller's innermost table, else on the last record of its own table (compiling the
//   programs under buttons, chat boxes and plot inputs: their own table's context).
//
// Invariants: every runner leaves the set's context stack exactly as it found it, also when an
// operation throws (the remaining elements are then not visited) and after a missing-table
// message. The list is visited by index and its size read again before each element. Members
// that are not program elements are passed over.

#include "core/objects/EEXObArray.h"

#include <functional>
#include <string>

class CMultiVarTable;
class CValue;
class EEXAnyProgram;
class EEXStageTreeItemArray;

// What a runner does with a program element in the context it has set.
using CProgramOperation = std::function<void(EEXAnyProgram&, CMultiVarTable&)>;

// For every element of the list, by its table:
// - not a program of the language (external program, dumper, loader): ("globals", 0), called
//   when its condition holds;
// - "globals": ("globals", 0); "summary": ("globals", 0), ("summary", last record); called when
//   the condition holds or the set is in check mode, outside check mode only while the table
//   has records;
// - "treatments": for every record of "treatments" whose TreatmentNumber equals that of
//   "globals" (or, with a condition, that meets the condition, evaluated by the interpreter):
//   ("globals", 0), ("treatments", record);
// - "clients": for every record of "clients" of the current treatment (its TreatmentNumber
//   equals that of "globals"): ("globals", 0), ("subjects", Subject - 1), ("clients", record),
//   called when the condition holds; a client whose Subject is not a record of "subjects"
//   (1 .. their number) is passed over with a message;
// - any other table: missing, the message Table "<name>" does not exist. and the next element;
//   otherwise for every record (the count read again after each): ("globals", 0), and with an
//   owner variable ("subjects", owner - 1), then (table, record); called when the condition
//   holds or in check mode. An owner value below 1, above the number of subjects or missing
//   puts the record under subject 1; the value is truncated.
// In check mode "treatments" and "clients" run once, on record 0, without condition. A pending
// break request (IsBreakKeyPending) ends the run after the record that was just run.
void RunProgramsOverRecords(const EEXStageTreeItemArray& list, CMultiVarTable& tables,
                            const CProgramOperation& operation);

// Calls the operation once for every element, without condition: not a program of the
// language: ("globals", 0); "globals": ("globals", 0); "summary": ("globals", 0), ("summary",
// -1); "clients": ("globals", 0), ("subjects", -1), ("clients", -1); any other table: missing,
// the missing-table message and no call; with an owner variable ("globals", 0), ("subjects",
// -1), (table, -1), else ("globals", 0), (table, -1).
void ApplyToProgramsInTableContext(const EEXStageTreeItemArray& list, CMultiVarTable& tables,
                                   const CProgramOperation& operation);

// Calls the operation once for every element, the stack restored after each: not a program of
// the language: ("globals", 0); "globals": ("globals", 0); "summary": ("globals", 0),
// ("summary", -1); "clients": ("globals", 0), ("subjects", -1), ("clients", -1); "subjects":
// ("globals", 0), ("subjects", -1); the table of the caller's innermost level: the caller's
// stack; any other table, existing or not: ("globals", 0), ("subjects", -1), (table, -1).
void ApplyToProgramsInCurrentContext(const EEXStageTreeItemArray& list, CMultiVarTable& tables,
                                     const CProgramOperation& operation);

// The operations of RunProgramsOverRecords: the element's Run, and its RunPrecompiled.
// The operation that compiles a program with mode, and the mode a program list compiled
// through a runner receives (a non-zero mode as 1).
CProgramOperation PrecompileWith(int32_t mode);
int32_t RunnerMode(int32_t mode);

void CallRun(EEXAnyProgram& program, CMultiVarTable& tables);
void CallRunPrecompiled(EEXAnyProgram& program, CMultiVarTable& tables);

// Calls function with every member of the object list in index order.
template <class TFunction>
void ForEachInList(const EEXObArray& list, TFunction function)
{
    for (int i = 0; i < list.GetSize(); ++i)
        function(list.GetAt(i));
}

// Sets the variable that the text names (a name or an array element) in the set's current
// context to value, declaring it when missing; a text that names no variable changes nothing.
void DeclareVariableByAssignment(const std::string& variableText, CMultiVarTable& tables,
                                 const CValue& value);
