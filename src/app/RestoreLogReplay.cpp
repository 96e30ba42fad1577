#include "app/RestoreLogReplay.h"

#include "calc/tables/DBModification.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "protocol/GameEvent.h"
#include "protocol/TableMessages.h"
#include "session/events/SrvrGEHandler.h"
#include "session/clients/GOrQHandler.h"

#include <utility>

CRestoreLogReplay::CRestoreLogReplay(CSrvrGEHandler& events, CMultiVarTable& sessionTables,
                                     std::function<bool()> stop)
    : m_events(events), m_sessionTables(sessionTables), m_stop(std::move(stop))
{
}

CRestoreLogReplay::~CRestoreLogReplay() = default;

void CRestoreLogReplay::FindHandlers()
{
    // As CSrvrGEHandler::FindHandler finds them (the first of a number), once: the replay
    // adds and removes none.
    m_handlers.clear();
    for (int i = 0; i < m_events.GetHandlerCount(); ++i) {
        CGOrQHandler* handler = m_events.GetHandlerAt(i);
        m_handlers.emplace(handler->GetId(), handler);
    }
}

CGOrQHandler* CRestoreLogReplay::HandlerOf(int32_t treatmentNumber) const
{
    if (const auto found = m_handlers.find(treatmentNumber); found != m_handlers.end())
        return found->second;
    // The default handler answers for every number it does not know: only its own records
    // (the session-level tables) are its.
    CGOrQHandler& defaultHandler = m_events.GetDefaultHandler();
    return treatmentNumber == defaultHandler.GetId() ? &defaultHandler : nullptr;
}

CGameSafeReadResult CRestoreLogReplay::RunPlain(const std::string& path, int64_t limit)
{
    m_tableSets.clear();
    m_dropped.clear();
    FindHandlers();
    return ReadGameSafe(
        path,
        [&](CGameEvent& event) {
            if (CGOrQHandler* handler = Note(event))
                handler->ReplayEvent(event);
        },
        limit);
}

CGOrQHandler* CRestoreLogReplay::Note(const CGameEvent& event)
{
    CGOrQHandler* handler = HandlerOf(event.treatmentNumber);
    const auto* tableSet = dynamic_cast<const CGEMS_PGX_DBReplace*>(&event);
    if (tableSet && handler)
        m_tableSets.insert(event.treatmentNumber);
    if (!handler && event.treatmentNumber > 0) {
        int32_t period = -1;
        if (tableSet)
            period = tableSet->m_period;
        else if (const auto* changes = dynamic_cast<const CGEMS_PGX_DBModify*>(&event))
            period = changes->m_period;
        const auto [run, added] = m_dropped.emplace(event.treatmentNumber, period);
        if (!added && period > run->second)
            run->second = period;
    }
    return handler;
}

CGameSafeReadResult CRestoreLogReplay::Run(const std::string& path, int64_t limit,
                                           CFileStream* copy)
{
    m_pending.clear();
    m_passed.clear();
    m_tableSets.clear();
    m_dropped.clear();
    FindHandlers();
    CGameSafeReadResult result = ReadGameSafe(
        path, [this](CGameEvent& event) { OnRecord(event); }, limit, this, copy);
    if (result.m_end != gameSafeStopped && !ReadPendingTables(path)) {
        result.m_end = gameSafeStopped;
        result.m_message.clear();
    }
    return result;
}

bool CRestoreLogReplay::StopReading() { return m_stop && m_stop(); }

CVarTable* CRestoreLogReplay::SessionTarget(CGOrQHandler& handler, const std::string& name) const
{
    CVarTable* target = handler.FindMergeTarget(name);
    return target && m_sessionTables.FindTable(name) == target ? target : nullptr;
}

bool CRestoreLogReplay::KeepTable(const CGameEvent& record, const std::string& table)
{
    CGOrQHandler* handler = HandlerOf(record.treatmentNumber);
    // A record that is dropped needs none of its tables.
    return handler && !SessionTarget(*handler, table);
}

void CRestoreLogReplay::PassedOver(const CGameEvent& record, const std::string& table,
                                   int64_t begin, int64_t end)
{
    CGOrQHandler* handler = HandlerOf(record.treatmentNumber);
    // Taken when the record is handed over whole (OnRecord): one that is cut off, damaged or
    // beyond the limit is not replayed.
    if (CVarTable* target = handler ? SessionTarget(*handler, table) : nullptr)
        m_passed.push_back({target, begin, end});
}

void CRestoreLogReplay::OnRecord(CGameEvent& event)
{
    CGOrQHandler* handler = Note(event);
    for (const CPassedTable& passed : m_passed) {
        // This copy replaces whatever the table held, the changes made to it before included.
        CPendingTable& pending = m_pending[passed.table];
        pending.begin = passed.begin;
        pending.end = passed.end;
        pending.changes.clear();
    }
    m_passed.clear();
    if (!handler)
        return;
    if (auto* modify = dynamic_cast<CGEMS_PGX_DBModify*>(&event); modify && !m_pending.empty()) {
        // The changes of a pending table wait for its copy; the others are made now. A change
        // list touches only the table it names, so the order among tables does not matter.
        CMultiVarTable& tables = handler->GetDatabase();
        std::vector<std::unique_ptr<CDBModification>>& entries = modify->m_modifications;
        for (std::unique_ptr<CDBModification>& entry : entries) {
            const auto pending = m_pending.find(tables.FindTable(entry->m_DB));
            if (pending != m_pending.end())
                pending->second.changes.emplace_back(handler, std::move(entry));
        }
        std::erase(entries, nullptr);
    }
    handler->ReplayEvent(event);
}

bool CRestoreLogReplay::ReadPendingTables(const std::string& path)
{
    for (auto& [table, pending] : m_pending) {
        if (StopReading())
            return false;
        table->Copy(*ReadGameSafeTable(path, pending.begin, pending.end));
        // The changes in their order, each list through the handler that made it, as the plain
        // replay applies them.
        for (size_t k = 0; k < pending.changes.size();) {
            if (StopReading())
                return false;
            CGOrQHandler* handler = pending.changes[k].first;
            CGEMS_PGX_DBModify changes;
            for (; k < pending.changes.size() && pending.changes[k].first == handler; ++k)
                changes.m_modifications.push_back(std::move(pending.changes[k].second));
            handler->ApplyModifications(changes);
        }
    }
    m_pending.clear();
    return true;
}
