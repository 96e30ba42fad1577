#include "session/clients/ChangePropagation.h"

#include "calc/tables/ChangeInfo.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "core/text/GlobalNames.h"
#include "core/containers/NumberArrays.h"
#include "protocol/TableMessages.h"
#include "session/clients/ClientMatcher.h"
#include "session/files/GameSafe.h"
#include "session/clients/SessionCalls.h"

namespace {

// The records of an ascending set that the value table has; a record that has gone since it
// was listed (its table was emptied later in the step) has nothing to pass on.
template <class CopyRecord>
void CopyListedRecords(const CItemIDArray& records, const CVarTable& values,
                       const std::string& name, CLongArray& indices, CVarTable& copy,
                       CopyRecord copyRecord)
{
    copy.SetName(name);
    for (uint32_t record : records) {
        if (record >= uint32_t(values.GetRecordCount()))
            continue;
        indices.Add(int32_t(record));
        copyRecord(copy.AddRecord(), int(record));
    }
}

// The entry of the changed records: per record the listed variables that nameTable has. True
// when the copy of the last record took variables (false when the value table has no records or
// no variable is listed). The callers add this to what their other entries decided: a table
// read anew after a change of a record it no longer has still goes out whole.
bool AddChangedRecords(const EEXDBChangeInfo& change, int32_t period, const CVarTable& nameTable,
                       const CVarTable& values, CGEMS_PGX_DBModify& message)
{
    CLongArray indices;
    CVarTable changed;
    int copied = 0;
    CopyListedRecords(change.GetChangedRecords(), values, change.GetTableName(), indices, changed,
                      [&](int into, int record) {
                          copied = changed.CopyListedVariables(
                              into, nameTable, change.GetChangedVariables(), values, record);
                      });
    message.AddModification(period, DBChangeRecord, change.GetTableName(), indices, changed);
    return copied != 0;
}

using MakeEntries = bool (*)(const EEXDBChangeInfo&, int32_t, const CMultiVarTable&,
                             const CMultiVarTable&, CGEMS_PGX_DBModify&);

}  // namespace

bool AddChangesForClients(const EEXDBChangeInfo& change, int32_t period,
                          const CMultiVarTable& clientTables, const CMultiVarTable& valueSet,
                          CGEMS_PGX_DBModify& message)
{
    const std::string& name = change.GetTableName();
    const CVarTable* values = valueSet.FindTable(name);
    const CVarTable* structure = clientTables.FindTable(name);
    if (name == g_tableLogfile || !values || !structure || structure->HasNoVariables())
        return false;
    bool result = false;
    if (change.IsCleared()) {
        CVarTable whole(name);
        whole.MergeStructures(*structure, *values);
        message.AddModification(period, DBChangeTable, name, CLongArray(), whole);
        result = true;
    }
    if (change.GetNewRecords().GetSize() > 0) {
        CLongArray indices;
        CVarTable added;
        CopyListedRecords(change.GetNewRecords(), *values, name, indices, added,
                          [&](int into, int record) {
                              added.CopyMatchingVariables(into, *structure, *values, record);
                          });
        message.AddModification(period, DBAddRecord, name, indices, added);
        result = true;
    }
    if (change.GetChangedRecords().GetSize() > 0)
        result = AddChangedRecords(change, period, *structure, *values, message) || result;
    return result;
}

bool AddChangesForGamesafe(const EEXDBChangeInfo& change, int32_t period,
                           const CMultiVarTable& valueSet, CGEMS_PGX_DBModify& message)
{
    const std::string& name = change.GetTableName();
    const CVarTable* values = valueSet.FindTable(name);
    if (!values)
        return false;
    bool result = false;
    if (change.IsCleared()) {
        message.AddModification(period, DBChangeTable, name, CLongArray(), *values);
        result = true;
    }
    if (change.GetNewRecords().GetSize() > 0) {
        CLongArray indices;
        CVarTable added;
        CopyListedRecords(
            change.GetNewRecords(), *values, name, indices, added,
            [&](int into, int record) { added.CopyRecordFrom(into, *values, record); });
        message.AddModification(period, DBAddRecord, name, indices, added);
        result = true;
    }
    if (change.GetChangedRecords().GetSize() > 0)
        result = AddChangedRecords(change, period, *values, *values, message) || result;
    return result;
}

namespace {

std::unique_ptr<CGEMS_PGX_DBModify> MakeChanges(const CMultiVarTable& valueSet, int32_t treatmentId,
                                                int32_t period, const CMultiVarTable& clientTables,
                                                MakeEntries makeEntries)
{
    auto message = std::make_unique<CGEMS_PGX_DBModify>(treatmentId, period);
    const EEXMultiDBChangeInfo& changes = valueSet.GetChangeInfo();
    bool send = false;
    for (int i = 0; i < changes.GetSize(); ++i)
        send = makeEntries(changes.GetAt(i), period, clientTables, valueSet, *message) || send;
    if (!send)
        message.reset();
    return message;
}

}  // namespace

std::unique_ptr<CGEMS_PGX_DBModify> MakeChangesForClients(const CMultiVarTable& valueSet,
                                                          int32_t treatmentId, int32_t period,
                                                          const CMultiVarTable& clientTables)
{
    return MakeChanges(valueSet, treatmentId, period, clientTables, AddChangesForClients);
}

std::unique_ptr<CGEMS_PGX_DBModify> MakeChangesForGamesafe(const CMultiVarTable& valueSet,
                                                           int32_t treatmentId, int32_t period)
{
    return MakeChanges(valueSet, treatmentId, period, valueSet,
                       [](const EEXDBChangeInfo& change, int32_t p, const CMultiVarTable&,
                          const CMultiVarTable& values, CGEMS_PGX_DBModify& message) {
                           return AddChangesForGamesafe(change, p, values, message);
                       });
}

void SendChangesToClients(ISessionCalls& session, const CMultiVarTable& valueSet,
                          int32_t treatmentId, int32_t period, const CMultiVarTable& clientTables)
{
    if (auto message = MakeChangesForClients(valueSet, treatmentId, period, clientTables))
        session.SendEventToAllClients(treatmentId, std::move(message));
}

void LogChanges(ISessionCalls& session, const CMultiVarTable& valueSet, int32_t treatmentId,
                int32_t period)
{
    CGameSafe* log = session.GetGameSafe();
    if (!log)
        return;
    if (auto message = MakeChangesForGamesafe(valueSet, treatmentId, period)) {
        // A restore takes the clients' states from the clients file and replays the log over
        // them: the states a record was made in reach the file before the record (a record
        // that waits for the end of the turn is written after the clients file there).
        if (!log->DefersNextRecord())
            if (CClientMatcher* matcher = session.GetSessionMatcher())
                matcher->WriteClientsFileIfChanged();
        log->WriteEvent(*message);
    }
}

void LogAndSendChanges(ISessionCalls& session, const CMultiVarTable& valueSet, int32_t treatmentId,
                       int32_t period, const CMultiVarTable& clientTables)
{
    LogChanges(session, valueSet, treatmentId, period);
    SendChangesToClients(session, valueSet, treatmentId, period, clientTables);
}
