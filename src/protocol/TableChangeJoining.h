#pragma once
// The joining of a turn's table changes for one connection: the messages that a connection holds
// back during a turn go out with the table change messages of one treatment and period joined
// into one, as long as only unlocks and clock seconds come between them. A client applies the
// entries of one message in order, so it ends up with the tables it would have had from the
// messages one after another.
//
// Threads: the user-interface thread only; the joined messages are then queued on the
// connection like any other event.

#include "protocol/GameEvent.h"
#include "protocol/PreparedRecords.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A message that a connection holds back for a while: an event of its own, a prepared record
// with the connection's target, or a range of a shared run of table changes with that target.
struct CHeldSend {
    std::unique_ptr<CGameEvent> event;
    std::shared_ptr<const CPreparedRecord> record;
    int32_t target = -1;
    std::shared_ptr<CPreparedRun> run;
    // The run's records from runBegin up to runEnd; runEnd is 0 while the connection holds the
    // run open (up to its last record). An empty range sends nothing.
    size_t runEnd = 0;
    size_t runBegin = 0;
};

// Unlocks and clock seconds: the messages that may come between two table change messages that
// are joined (they then follow the joined message).
bool IsUnlockOrClock(const CGameEvent& event);

// The messages that one connection sends in one turn, as they go out, keeping what its client
// ends up holding: a table change message (a prepared record) that follows another of the same
// treatment and period is appended to it when nothing between them but unlocks and clock
// seconds (CGEMS_PGX_Unlock, CGEMSTime) was sent, which then follow the joined message. Every
// other message keeps its place and ends a run. A joined message stays within kMaxJoinedBytes
// (a longer run goes out as several).
// A range of a shared run seals the run and goes out as one message in its place; it joins
// nothing more. An empty range is left out.
std::vector<std::unique_ptr<CGameEvent>> JoinTableChanges(std::vector<CHeldSend>& held);
