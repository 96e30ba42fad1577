// Setting "Period" of a new record from the outermost level's period.

#include "calc/tables/NewRecordPeriod.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"

#include <memory>

void SetPeriodOfNewRecord(CMultiVarTable& tables, const std::string& tableName)
{
    const CVarTable* table = tables.FindTable(tableName);
    if (!table || table->FindColumn(g_varPeriod) < 0)
        return;
    // Level -1 is the outermost level and 0 the innermost, the new record. The value gets the type
    // the variable has outermost, so a period that is no number, or that cannot be read, leaves
    // the record unchanged.
    const std::unique_ptr<CValue> period(CreateValue(tables.GetVariableType(g_varPeriod, -1)));
    if (period && (period->GetType() == kTypeInt || period->GetType() == kTypeReal) &&
        tables.GetVariable(g_varPeriod, *period, -1))
        tables.SetVariable(g_varPeriod, *period, 0);
}
