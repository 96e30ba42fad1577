/*
 * Turns the messages held for one connection into the list to send, merging neighbouring table
 * change records. A pointer to the latest open entry and its byte count carry the state from
 * message to message. Ranges of a shared run, other records and other events reset that pointer,
 * while unlocks and clock seconds leave it standing. The held list is consumed and left empty.
 */
#include "protocol/TableChangeJoining.h"

#include "protocol/SessionMessages.h"
#include "protocol/StageMessages.h"

bool IsUnlockOrClock(const CGameEvent& event)
{
    return dynamic_cast<const CGEMS_PGX_Unlock*>(&event) || dynamic_cast<const CGEMSTime*>(&event);
}

std::vector<std::unique_ptr<CGameEvent>> JoinTableChanges(std::vector<CHeldSend>& held)
{
    std::vector<std::unique_ptr<CGameEvent>> joined;
    joined.reserve(held.size());
    // Points into an entry owned by joined; growing the vector moves the unique_ptrs, not the
    // entries.
    CPreparedEntry* run = nullptr;  // the message the next table changes may join
    size_t runBytes = 0;
    for (CHeldSend& message : held) {
        if (message.run) {
            message.run->Seal();
            const size_t end = message.runEnd ? message.runEnd : message.run->GetRecordCount();
            if (end <= message.runBegin)
                continue;  // nothing was added while the connection held it open
            joined.push_back(std::make_unique<CPreparedEntry>(
                std::shared_ptr<const CPreparedRun>(std::move(message.run)), message.target,
                message.runBegin, end));
            run = nullptr;
            continue;
        }
        if (message.record) {
            const std::shared_ptr<const CPreparedRecord>& record = message.record;
            const size_t bytes = record->GetSize();
            // Compares with the entry's newest record. The size limit only stops joining: a single
            // record above it still goes out alone.
            if (run && record->IsTableChanges() && run->m_records.back()->CanJoin(*record) &&
                runBytes + bytes <= kMaxJoinedBytes) {
                run->m_records.push_back(record);
                runBytes += bytes;
                continue;
            }
            auto entry = std::make_unique<CPreparedEntry>(record, message.target);
            run = record->IsTableChanges() ? entry.get() : nullptr;
            runBytes = bytes;
            joined.push_back(std::move(entry));
            continue;
        }
        // A missing event also ends the run.
        if (!message.event || !IsUnlockOrClock(*message.event))
            run = nullptr;
        joined.push_back(std::move(message.event));
    }
    held.clear();
    return joined;
}
