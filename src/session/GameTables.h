#pragma once
// Small helpers of the running treatment's files: the table declarations of a treatment in
// order, whether a record of a table exists, and the context of a subject.

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "core/GlobalNames.h"
#include "treatment/DatabaseInfo.h"
#include "treatment/GenParam.h"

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
