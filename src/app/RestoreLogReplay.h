#pragma once
// Restore Session's replay of the earlier session's log into the rebuilt handlers, in one
// reading of the log. Each record goes to the handler of its treatment number (records of a
// number without handler are dropped), as the plain replay does: a table change list to
// ApplyModifications, a whole table set to MergeDatabase.
//
// The session's own tables ("clients", "treatments", "participations", ...) stand whole in
// every record of a table set, so that a large session's log is mostly their copies; the play
// writes them from their kept stored forms at the cost of what changed. The replay reads them
// at no more than that cost: a session table in a table set is passed over (its cells are
// skipped as they would be read) and only where it is in the log is kept, together with the
// changes that later records make to it; at the end each such table is read once, from the last
// place, and the changes after it are applied in their order. That is what the plain replay
// leaves: each table set replaces the table whole (CVarTable::Copy), and a change list touches
// only the table it names.
//
// Invariants:
// - The tables, handlers and periods after Run are those the plain replay leaves (record by
//   record, every table set read whole and merged).
// - A session table is a table of the session's set that a record's handler merges into
//   (CGOrQHandler::FindMergeTarget); a handler's own tables are replayed record by record.
// - Nothing is written: the log is only read.
//
// Everything runs on the user-interface thread.

#include "session/files/GameSafe.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class CDBModification;
class CFileStream;
class CGOrQHandler;
class CMultiVarTable;
class CSrvrGEHandler;
class CVarTable;

class CRestoreLogReplay : private IGameSafeReadControl {
public:
    // stop is asked before each record, and at the end before each session table read and each
    // change list applied to it: true ends the replay (gameSafeStopped), the session tables
    // then part-way.
    CRestoreLogReplay(CSrvrGEHandler& events, CMultiVarTable& sessionTables,
                      std::function<bool()> stop);
    ~CRestoreLogReplay();
    CRestoreLogReplay(const CRestoreLogReplay&) = delete;
    CRestoreLogReplay& operator=(const CRestoreLogReplay&) = delete;

    // Replays the log at path (the records that end within its first limit bytes; -1 all),
    // and, unless stopped, brings the session tables to the log's state (a stop on that way
    // ends it too: gameSafeStopped). How the reading ended
    // as ReadGameSafe says; exceptions of the handlers pass through. copy, when given, gets a
    // copy of the log as it is read (ReadGameSafe).
    CGameSafeReadResult Run(const std::string& path, int64_t limit, CFileStream* copy = nullptr);

    // The plain replay, record by record, every table set read whole (the tests compare the
    // two).
    CGameSafeReadResult RunPlain(const std::string& path, int64_t limit);

    // What the records replayed held, after Run or RunPlain: whether a table set of the
    // treatment number was among them (every treatment and questionnaire logs one as it
    // starts), and the numbers of the records dropped, for want of a handler, with the last
    // period they name (-1: none).
    bool HadTableSet(int32_t treatmentNumber) const { return m_tableSets.count(treatmentNumber); }
    const std::map<int32_t, int32_t>& GetDroppedRuns() const { return m_dropped; }

private:
    // A session table whose content is the copy in a table set at [begin, end) of the log,
    // followed by the changes of the records after it.
    struct CPendingTable {
        int64_t begin = 0;
        int64_t end = 0;
        std::vector<std::pair<CGOrQHandler*, std::unique_ptr<CDBModification>>> changes;
    };

    bool StopReading() override;
    bool KeepTable(const CGameEvent& record, const std::string& table) override;
    void PassedOver(const CGameEvent& record, const std::string& table, int64_t begin,
                    int64_t end) override;
    // The handler a record of the treatment number goes to (FindHandlers: the handlers by
    // number); null when it is dropped.
    void FindHandlers();
    CGOrQHandler* HandlerOf(int32_t treatmentNumber) const;
    // HandlerOf the record's number, noting what the record holds (HadTableSet, GetDroppedRuns).
    CGOrQHandler* Note(const CGameEvent& event);
    // The session table that the handler merges a logged table of the name into; null when it
    // merges it into one of its own, or into none.
    CVarTable* SessionTarget(CGOrQHandler& handler, const std::string& name) const;
    void OnRecord(CGameEvent& event);
    // Each pending table read from its place and given its changes; false when stop asked to
    // end it on the way.
    bool ReadPendingTables(const std::string& path);

    CSrvrGEHandler& m_events;
    CMultiVarTable& m_sessionTables;
    std::function<bool()> m_stop;
    std::unordered_map<int32_t, CGOrQHandler*> m_handlers;
    std::map<CVarTable*, CPendingTable> m_pending;
    // The session tables passed over in the record being read.
    struct CPassedTable {
        CVarTable* table;
        int64_t begin;
        int64_t end;
    };
    std::vector<CPassedTable> m_passed;
    std::set<int32_t> m_tableSets;
    std::map<int32_t, int32_t> m_dropped;
};
