#pragma once
// The period of a new record: a record added to a table that has the variable "Period" (every
// period table, "contracts", "summary", "logfile") belongs to the period the treatment is in,
// whether a program's new or a subject's input (a contract, a chat line) added it. The period
// is the "Period" seen from the outermost context level (the treatment's "globals").

#include <string>

class CMultiVarTable;

// Sets "Period" of the record at the innermost context level, which must be a record of the
// table `tableName`, to the "Period" of the outermost level when the table has that variable
// and the outermost level reads it as a number; otherwise nothing changes.
void SetPeriodOfNewRecord(CMultiVarTable& tables, const std::string& tableName);
