#pragma once
// Small helpers of the running treatment's files: the table declarations of a treatment in
// order, whether a record of a table exists, reading and writing one real cell, and the
// context of a subject.

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "treatment/elements/DatabaseInfo.h"
#include "treatment/params/GenParam.h"

#include <string>

// Calls function with every table declaration of the general parameters, in order.
template <class TFunction>
void ForEachDeclaration(const CGenParam& genParam, TFunction function)
{
    for (int i = 0; i < genParam.m_tables.GetSize(); ++i)
        if (auto* info = dynamic_cast<EEXDatabaseInfo*>(genParam.m_tables.GetAt(i)))
            function(*info);
}

// True when the set has the table and the table has the record.
inline bool HasRecord(const CMultiVarTable& tables, const std::string& table, int record)
{
    const CVarTable* found = tables.FindTable(table);
    return found && record >= 0 && record < found->GetRecordCount();
}

// The real value of a cell; fallback when the table, the record or the variable is missing.
inline double CellReal(const CMultiVarTable& tables, const std::string& table, int record,
                       const std::string& variable, double fallback = 0.0)
{
    if (!HasRecord(tables, table, record))
        return fallback;
    const CValueView cell = tables.FindTable(table)->GetValueCellByName(variable, record);
    if (!cell)
        return fallback;
    CValueReal value;
    value.Assign(*cell);
    return value.GetValue();
}

// The cell := value (a real), as a change of the set, when the table, its record and its
// variable exist; the set's levels stay as they were.
inline void SetCellReal(CMultiVarTable& tables, const std::string& table, int record,
                        const std::string& variable, double value)
{
    if (!HasRecord(tables, table, record) || tables.FindTable(table)->FindColumn(variable) < 0)
        return;
    CVarTableContextSaver saver(tables);
    tables.SetContext1(table, record);
    tables.SetVariable(variable, CValueReal(value), 0);
}

// Sets the context (globals 0, subjects s); only the levels whose records exist.
inline void EnterSubjectContext(CMultiVarTable& tables, int subject)
{
    const bool globals = HasRecord(tables, g_tableGlobals, 0);
    const bool subjects = HasRecord(tables, g_tableSubjects, subject);
    if (globals && subjects)
        tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, subject);
    else if (subjects)
        tables.SetContext1(g_tableSubjects, subject);
    else if (globals)
        tables.SetContext1(g_tableGlobals, 0);
    else
        tables.ClearContexts();
}
