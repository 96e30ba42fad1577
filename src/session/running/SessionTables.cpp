// The tables of the whole session: the treatments launched, the clients, the variables that all
// treatments share and the participations.

#include "session/running/RunningSession.h"

#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"

#include <initializer_list>
#include <utility>

namespace {
using Variable = std::pair<const std::string*, const CValue*>;

// Gives a new table its variables in the order of the list. Each pair holds addresses, not copies,
// so the names and prototype values must stay alive until the call returns. The caller checks
// first that the table does not exist yet.
void AddTableWithVariables(CMultiVarTable& tables, const std::string& name,
                           std::initializer_list<Variable> variables)
{
    tables.AddTable(name);
    CVarTable* table = tables.FindTable(name);
    for (const auto& [variable, prototype] : variables)
        table->AddVariable(*variable, *prototype);
}
}  // namespace

// Each table is looked for on its own, so a set that already has "clients" still gets the others.
void CRunningSession::CreateSessionTables()
{
    CMultiVarTable& tables = m_sessionTables;
    // An existing table stays as it is.
    const bool hasTreatments = tables.FindTable(g_tableTreatments) != nullptr;
    const bool hasClients = tables.FindTable(g_tableClients) != nullptr;
    const bool hasSessionGlobals = tables.FindTable(g_tableSessionGlobals) != nullptr;

    // -1 cannot be mistaken for a real index or count, as 0 could: row 0 is a valid row.
    const CValueReal minusOne(-1.0);
    const CValueReal zero(0.0);
    const CValueString empty{std::string()};
    // No record is added here. CSession::RegisterHandler later fills the subject count, treatment
    // number, start time and error text by these names, in the handler's row.
    if (!hasTreatments)
        AddTableWithVariables(tables, g_tableTreatments,
                              {{&g_varTreatmentID, &minusOne},
                               {&g_varBaseTreatment, &minusOne},
                               {&g_varStartMethod, &empty},
                               {&g_varFileName, &empty},
                               {&g_varBackupFileName, &empty},
                               {&g_varNumberOfSubjects, &minusOne},
                               {&g_varTreatmentNumber, &minusOne},
                               {&g_varStartTimeString, &empty},
                               {&g_varEndTimeString, &empty},
                               {&g_varErrorString, &empty},
                               {&g_varMessageString, &empty},
                               {&g_varEmptyString, &empty}});
    // The row is the client's index. Money added accumulates in it: from 0, amounts of 5 and 2.5
    // given to ContinueBankruptClient leave 7.5.
    if (!hasClients)
        AddTableWithVariables(tables, g_tableClients,
                              {{&g_varClientNumber, &zero},
                               {&g_varClientName, &empty},
                               {&g_varTreatmentNumber, &minusOne},
                               {&g_varSubject, &minusOne},
                               {&g_varStateString, &empty},
                               {&g_varRemainingSeconds, &zero},
                               {&g_varFinalProfit, &zero},
                               {&g_varMoneyAdded, &zero},
                               {&g_varShowUpFee, &zero},
                               {&g_varShowUpFeeInvested, &zero},
                               {&g_varMoneyToPay, &zero},
                               {&g_varMoneyEarned, &zero}});
    // The check covers the record too: without it a second call would add another one.
    if (!hasSessionGlobals) {
        tables.AddTable(g_tableSessionGlobals);
        tables.AddRecord(g_tableSessionGlobals);
    }
    // Called without a look first, unlike the others; the table gets neither variables nor a
    // record here.
    tables.AddTable(g_tableParticipations);
}
