#pragma once
// The end of a turn of the event loop, for the session. What the jobs of one turn (every input
// the loop took at once) write and send waits, and goes out once at the turn's end, in the
// order a restore needs:
//   1. the clients file, when a change waits for it (CClientMatcher::SetClientsFileDeferral),
//      so that the states a log record was made in are on disk before the record;
//   2. the session log's records of the turn (CGameSafe::SetDeferral), in their order;
//   3. when an answer to an input waits (its unlock), a sync of the log to the disk, so that
//      no client is told that an input is safe before it is;
//   4. the messages to the clients, each connection's in their order, with the table changes
//      of one treatment joined into one message where nothing but unlocks and clock seconds
//      came between (JoinTableChanges): each client gets one message of every change it needs
//      per turn, not one per input, and the clients file is written once per turn.
// Outside a turn (start-up, a restore, tests that call the runtime directly) nothing waits:
// every write and send happens at once, as without this object.
//
// Everything runs on the loop's thread.

#include "platform/EventLoop.h"

#include <cstdint>
#include <vector>

class CClientMatcher;
class CGameSafe;
class CGEServerSocket;

class CTurnCommit {
public:
    // Takes over the deferral of the clients file and of the log; neither is owned and both
    // must outlive this object.
    CTurnCommit(CEventLoop& loop, CClientMatcher& matcher, CGameSafe& log);
    // Writes what waits (no message is sent any more) and gives the deferrals back.
    ~CTurnCommit();
    CTurnCommit(const CTurnCommit&) = delete;
    CTurnCommit& operator=(const CTurnCommit&) = delete;

    // In a turn: the commit runs at its end (arranged once per turn) and the result is true;
    // outside a turn false.
    bool Defer();
    // The connection's messages wait for the end of the turn: true when they do (the
    // connection keeps them until ReleaseHeldSends); false outside a turn.
    bool HoldSendsOf(CGEServerSocket& connection);
    // An answer to an input is about to be sent: in a turn, the commit syncs the log before it
    // releases the messages (true); outside a turn false, and the caller makes the input safe
    // itself.
    bool DeferAnswer();
    // The commit now, in a turn or not (before a quit, or a copy of the files).
    void CommitNow();
    // Drops what the turn has written and sent so far (its log records, its held messages):
    // a quit broke off a job of it, whose half-done changes must not look finished to a
    // restore, nor to the clients. The clients file is written as ever.
    void DropTurn();

private:
    CEventLoop& m_loop;
    CLoopTarget m_target;  // names this object in the job at the turn's end
    CClientMatcher& m_matcher;
    CGameSafe& m_log;
    bool m_arranged = false;       // the commit waits for the end of this turn
    bool m_syncBeforeSends = false;
    std::vector<uint64_t> m_heldConnections;  // connection ids, each once per turn
};
