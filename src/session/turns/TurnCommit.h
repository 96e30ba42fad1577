#pragma once
// The end of a turn of the event loop, for the session: one transaction over the session's
// files. What the jobs of one turn (every input the loop took at once) write and send waits, and
// goes out once at the turn's end:
//   1. when the turn changed more than the session log (the clients file, the treatments file,
//      the scheduler journal, the session data file: the files of the commit, CommittedFile.h):
//      the new contents of the rewritten files go to their staging files, synced; the commit
//      marker (CommitMarker.h) names them and the lengths of the appended files, synced;
//      the appended files' waiting records and lines are appended, each synced; the session
//      log's records of the turn are appended and synced; the staged files take their names;
//      the marker goes. A restore after a crash at any point of this reads the files as they
//      were before the turn or as they are after it, never a mix (CRestorePoint);
//   2. otherwise the log's records of the turn, in their order, and when an answer to an input
//      waits (its unlock) a sync of the log, so that no client is told that an input is safe
//      before it is;
//   3. then the messages to the clients, each connection's in their order, with the table
//      changes of one treatment joined into one message where nothing but unlocks and clock
//      seconds came between (JoinTableChanges): each client gets one message of every change
//      it needs per turn, not one per input, and each file is written once per turn.
// Outside a turn (start-up, a restore, tests that call the runtime directly) nothing waits:
// every write and send happens at once, as without this object.
//
// Everything runs on the loop's thread.

#include "platform/EventLoop.h"

#include <cstdint>
#include <string>
#include <vector>

class CClientMatcher;
class CGameSafe;
class CGEServerSocket;
class ICommittedFile;

class CTurnCommit {
public:
    // Takes over the deferral of the clients file and of the log; neither is owned and both
    // must outlive this object.
    CTurnCommit(CEventLoop& loop, CClientMatcher& matcher, CGameSafe& log);
    // Writes what waits (no message is sent any more) and gives the deferrals back.
    ~CTurnCommit();
    CTurnCommit(const CTurnCommit&) = delete;
    CTurnCommit& operator=(const CTurnCommit&) = delete;

    // A further file of the commit (not owned; it stays until RemoveFile or this object goes).
    // Its deferral is taken over; the commit writes the files in the order they were added.
    void AddFile(ICommittedFile& file);
    // What waits of it is written, its deferral given back.
    void RemoveFile(ICommittedFile& file);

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
    // Outside a turn: what changes until the matching EndScope waits and is written at its end
    // as one commit, as at a turn's end (the start of the command line's treatment before the
    // loop runs). Scopes nest; the outermost one commits. With toNextTurn the outermost one
    // leaves what waits to the loop's next turn instead, as if its work had been a job of that
    // turn: the commit at that turn's end writes it, unless a job of the turn drops it
    // (DropTurn). So a quit that broke off the work of the scope decides about it as about the
    // turn of a job it broke off.
    void BeginScope() { ++m_scopes; }
    void EndScope(bool toNextTurn = false);

    // "%s" the marker's path, "%s" the reason: the turn's files were written without it.
    static constexpr const char* kMarkerFailedMessage =
        "The commit marker %s could not be written (%s). The session goes on; a restore after "
        "a crash in the next moments may mix two states of the session's files.";
    // Drops what the turn has written and sent so far (its log records, its journal records,
    // its data file lines, its marks on the clients and treatments files, its held messages):
    // a quit broke off a job of it, whose half-done changes must not look finished to a
    // restore, nor to the clients.
    void DropTurn();

private:
    // The connections whose messages the turn held, each handed to take once, the list emptied.
    template <class Take>
    void TakeHeldConnections(Take take);
    // Writes the files of the commit as one transaction (see above).
    void CommitFiles(const std::vector<ICommittedFile*>& changed);

    CEventLoop& m_loop;
    CLoopTarget m_target;  // names this object in the job at the turn's end
    CClientMatcher& m_matcher;
    CGameSafe& m_log;
    std::vector<ICommittedFile*> m_files;  // the clients file first, then those added
    bool m_arranged = false;               // the commit waits for the end of this turn (or scope)
    int m_scopes = 0;
    bool m_syncBeforeSends = false;
    bool m_markerFailureShown = false;
    std::vector<uint64_t> m_heldConnections;  // connection ids, each once per turn
};

// A commit scope of the turn commit (none: nothing happens) for the life of this object.
class CCommitScope {
public:
    explicit CCommitScope(CTurnCommit* commit) : m_commit(commit)
    {
        if (m_commit)
            m_commit->BeginScope();
    }
    ~CCommitScope()
    {
        if (m_commit)
            m_commit->EndScope(m_toNextTurn);
    }
    CCommitScope(const CCommitScope&) = delete;
    CCommitScope& operator=(const CCommitScope&) = delete;

    // What the scope changed goes to the loop's next turn (CTurnCommit::EndScope).
    void LeaveToNextTurn() { m_toNextTurn = true; }

private:
    CTurnCommit* m_commit;
    bool m_toNextTurn = false;
};
