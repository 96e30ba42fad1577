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
#include <vector>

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
// break request (IsBreakKeyPending) ends the run after the record that was just run, and the
// list after that element; ReportBrokenRun tells it, with the record the run stopped at and
// those it did not reach (for "subjects" and "clients" the subjects, for a table with an owner
// variable its records and their subjects).
void RunProgramsOverRecords(const EEXStageTreeItemArray& list, CMultiVarTable& tables,
                            const CProgramOperation& operation);

// What the experimenter's break cut from the run of one program element, each part empty when
// there is nothing to name: where it came ("subject 2", "record 3 of \"offers\" (subject 1)";
// empty for a program that runs once), the records the run did not reach, those it ran for
// after it with every loop stopped after its first pass, and the descriptions of the programs
// after it in its list that did not run.
struct SBrokenRun {
    std::string at;
    std::string notReached;
    std::string cutShort;
    std::vector<std::string> notRun;
};

// The message of a run that the experimenter's break cut: the program (its description), the
// treatment, the parts of run, and kBrokenRunKeptMessage. Nothing in check mode, nor for the
// quit's break (platform/BreakKey.h), after which the session ends and the job's work is
// dropped; nothing for an element outside the language (which ran whole) without programs after
// it that did not run.
void ReportBrokenRun(const CMultiVarTable& tables, const EEXAnyProgram& stopped,
                     const SBrokenRun& run);
// The last line of that message.
inline constexpr const char* kBrokenRunKeptMessage =
    "What it did stays, and is in the session log as it stands.";
// "subject 2", "subjects 2, 3", "subjects 2 to 5, 7": the numbers ascending, each once, runs
// of three or more joined; empty for none.
std::string SubjectList(const std::vector<int>& subjects);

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
