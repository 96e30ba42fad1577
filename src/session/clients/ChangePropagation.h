#pragma once
// How the table changes of one step of a running treatment or questionnaire travel: the change
// record of the handler's table set (the value set) becomes one table change message for the
// handler's clients and one record of the session log. The caller clears the change record
// right afterwards, so each change travels and is logged exactly once.
//
// Both messages hold every changed table in the order of its first change, per table at most
// three entries in the order whole table, new records, changed records, and within an entry the
// records in ascending index order, one table record per index. The clients' message carries
// only what their screens use: the tables and variables of the client table set; the "logfile"
// table never goes to a client. The log's message carries every table and variable.
//
// What a client is told is logged first: LogAndSendChanges hands the session log its record
// before the clients' message is handed to the connections, and within a turn the log's records
// reach the disk before any message of the turn is released (session/turns/TurnCommit.h), so
// a client never sees a change that a restore of the session would not bring back.

#include <cstdint>
#include <memory>

class CGEMS_PGX_DBModify;
class CMultiVarTable;
class ISessionCalls;
class EEXDBChangeInfo;

// Appends to message the entries of one table's changes for the clients; true when the
// message should go out on this table's account.
bool AddChangesForClients(const EEXDBChangeInfo& change, int32_t period,
                          const CMultiVarTable& clientTables, const CMultiVarTable& valueSet,
                          CGEMS_PGX_DBModify& message);
// The same for the session log, with every variable of the value set's table.
bool AddChangesForGamesafe(const EEXDBChangeInfo& change, int32_t period,
                           const CMultiVarTable& valueSet, CGEMS_PGX_DBModify& message);

// The clients' message of the value set's changes, or null when nothing goes out.
std::unique_ptr<CGEMS_PGX_DBModify> MakeChangesForClients(const CMultiVarTable& valueSet,
                                                          int32_t treatmentId, int32_t period,
                                                          const CMultiVarTable& clientTables);
// The log's message of the value set's changes, or null when there is nothing to log.
std::unique_ptr<CGEMS_PGX_DBModify> MakeChangesForGamesafe(const CMultiVarTable& valueSet,
                                                           int32_t treatmentId, int32_t period);

// Hands the clients' message, if any, to every client of the treatment in the session.
void SendChangesToClients(ISessionCalls& session, const CMultiVarTable& valueSet,
                          int32_t treatmentId, int32_t period, const CMultiVarTable& clientTables);
// Writes the log's message, if any, to the session's log (nothing while the log is not open).
void LogChanges(ISessionCalls& session, const CMultiVarTable& valueSet, int32_t treatmentId,
                int32_t period);
// The step's end for a handler whose clients get its changes: the log first, then the clients.
void LogAndSendChanges(ISessionCalls& session, const CMultiVarTable& valueSet, int32_t treatmentId,
                       int32_t period, const CMultiVarTable& clientTables);
