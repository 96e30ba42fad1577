#pragma once
// The table set in which a program of the parameter table (a period's, a role's or a subject
// cell's) runs in the editor: a set for one subject in which the general parameters' background
// programs have run (which declares the background tables), with the context a period's program
// or a subject's program runs in. The parameter dialogs check a program there in check mode;
// Show Variable runs each cell's program there and reads a variable.

class CGenParam;
class CMultiVarTable;

enum class EParamProgramLevel {
    Period,   // "globals" record 0
    Subject,  // "globals" record 0 with "subjects" record 0 inside it (roles and cells)
};

// Runs the background programs in tables (a fresh set for one subject; the caller puts it into
// check mode first when it only checks) and sets the context of the level.
void PrepareParamProgramTables(CMultiVarTable& tables, CGenParam& background,
                               EParamProgramLevel level);
