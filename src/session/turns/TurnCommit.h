#pragma once
// The end of a turn of the event loop, for the session: one transaction over the session's
// files. What the jobs of one turn (every input the loop took at once) write and send waits, and
// goes out once at the turn's end:
//   1. when the turn changed more than the session log (the clients file, the treatments file,
//      the scheduler journal, the session data file: the files of the commit, CommittedFile.h):
//      the new contents of the rewritten files go to their staging files, synced side by side
//      (and their folders, where the marker's is another: after the marker's folder, so that
//      the removal of an earlier turn's marker is on the disk first); the commit marker
//      (CommitMarker.h) names them and the lengths of the appended files, synced; the appended
//      files' waiting records and lines are appended, each synced, and beside them, on a thread
//      of its own, the session log's records of the turn (the marker names the lengths of all of
//      them, so nothing orders them among themselves); the staged files take their names, then each
//      of their folders is synced once; the files written after the turn (the payment files, which
//      a restore does not read) are written; the marker goes. A restore after a crash at any point
//      of this reads the files as they were before the turn or as they are after it, never a mix
//      (CRestorePoint);
//   2. otherwise the log's records of the turn, in their order, synced (also when an answer to
//      an input waits, its unlock, and no record), so that no client is told that an input is
//      safe before it is;
//   3. then the messages to the clients, each connection's in their order, with the table
//      changes of one treatment joined into one message where nothing but unlocks and clock
//      seconds came between (JoinTableChanges): each client gets one message of every change
//      it needs per turn, not one per input, and each file is written once per turn.
// Outside a turn (start-up, a restore, tests that call the runtime directly) nothing waits:
// every write and send happens at once, as without this object.
//
// The hold: when a step of 1 or 2 fails (a full disk, an I/O error, a file that cannot be
// created), the files stay those of the last complete turn (each step is all or nothing,
// CommittedFile.h) and the session holds: nothing of the turn reaches a client (no unlock, no
// message, no new screen), and nothing after it either: the messages of later work wait behind
// it, the event handler leaves its events queued and the connections their received events
// (the session's events queue behind the held turn, and what the clients send waits in their
// connections, whose bound holds it back), until every file a restore reads has the turn. A
// client that connects meanwhile gets the answer to its hello and waits with the others. The
// experimenter sees one message for the hold (kHoldMessage: the file, the error, what to do).
// The commit is tried again every few seconds (kRetryIntervalMs) and at once on the
// experimenter's word (the retry key, platform/BreakKey.h, and the closing of the message with
// windows): each attempt writes everything that waits anew from memory, never trusting what a
// failed write or sync left on the disk. Once it succeeds, the held messages go out and the
// session takes up its events again (SetOnResume). An attempt that failed after the turn was on
// the disk (the marker names it complete) only renames the staged files that are left.
// A session that ends while it holds tries once more (CommitBeforeEnd); when that fails, it
// gives up what waits and freezes its files (FreezeCommitFile), so that they stay those of the
// last complete turn, which a restore brings back: what a failed attempt had appended to the
// log, the journal or the data file is cut away again (CutBackCommitFile). Where the disk
// refuses even that cut, the turn's marker stays, and the message says so.
//
// Everything runs on the loop's thread.

#include "platform/EventLoop.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CClientMatcher;
class CGameSafe;
class CGEServerSocket;
class ICommittedFile;
struct CCommitFailure;

class CTurnCommit {
public:
    // Takes over the deferral of the clients file and of the log; neither is owned and both
    // must outlive this object.
    CTurnCommit(CEventLoop& loop, CClientMatcher& matcher, CGameSafe& log);
    // Writes what waits (no message is sent any more) and gives the deferrals back; what
    // cannot be written then is given up (CommitBeforeEnd).
    ~CTurnCommit();
    CTurnCommit(const CTurnCommit&) = delete;
    CTurnCommit& operator=(const CTurnCommit&) = delete;

    // A further file of the commit (not owned; it stays until RemoveFile or this object goes).
    // Its deferral is taken over; the commit writes the files in the order they were added.
    void AddFile(ICommittedFile& file);
    // What waits of it is written (given up when it cannot be), its deferral given back.
    void RemoveFile(ICommittedFile& file);

    // In a turn: the commit runs at its end (arranged once per turn) and the result is true;
    // outside a turn false. While the session holds: true, and the commit's next attempt takes
    // the change.
    bool Defer();
    // The connection's messages wait for the end of the turn (or of the hold): true when they
    // do (the connection keeps them until ReleaseHeldSends); false outside a turn.
    bool HoldSendsOf(CGEServerSocket& connection);
    // An answer to an input is about to be sent: in a turn, the commit syncs the log before it
    // releases the messages (true); outside a turn false, and the caller makes the input safe
    // itself.
    bool DeferAnswer();
    // The commit now, in a turn or not (before a quit, or a copy of the files); while the session
    // holds, an attempt of the held commit.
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

    // Drops what the turn has written and sent so far (its log records, its journal records,
    // its data file lines, its marks on the clients and treatments files, its held messages):
    // a quit broke off a job of it, whose half-done changes must not look finished to a
    // restore, nor to the clients. While the session holds: everything since the last complete
    // turn (the held turn is the one broken off), and what a failed attempt of it appended to
    // the journal and the data file is cut away again.
    void DropTurn();

    // ---- The hold ----
    // A commit failed and waits to be tried again: nothing of it, nor of what came after it,
    // has reached a client.
    bool IsHolding() const { return m_holding; }
    // The session gave up what waited (CommitBeforeEnd): nothing more reaches its files.
    bool IsFrozen() const { return m_frozen; }
    // Tries the held commit again at once (the retry timer, the experimenter's word); nothing
    // when the session does not hold.
    void RetryNow();
    // The last commit of a session that ends: what waits is written; when that fails, it is
    // given up and every file of the commit frozen, so that the files stay those of the last
    // complete turn, and nothing more is sent. False when it was given up.
    bool CommitBeforeEnd();
    // Runs (from a job of its own) when a hold ends: the session takes up the events that
    // waited.
    void SetOnResume(std::function<void()> resume) { m_onResume = std::move(resume); }
    // How often a held commit is tried again; 0: only RetryNow (tests).
    void SetRetryInterval(int64_t intervalMs) { m_retryIntervalMs = intervalMs; }
    static constexpr int64_t kRetryIntervalMs = 3000;

    // "%s" the file, "%s" the system's error, "%s" what to do, "%d" the seconds between
    // attempts, "%d" the server's process number.
    static constexpr const char* kHoldMessage =
        "The session's files could not be written: %s (%s). The session holds: no client is told "
        "of anything that happened since the files were last written, and every client waits "
        "until all of it is safe on the disk. %s The server tries again every %d seconds and goes "
        "on by itself once the files can be written (kill -USR2 %d tries at once). Quitting now "
        "leaves the files as they were before the failure: a restore of the session brings it "
        "back to that point.";
    // What to do: the disk is full, or it failed otherwise.
    static constexpr const char* kFreeSpaceAdvice = "Free space on that disk.";
    static constexpr const char* kCheckDiskAdvice =
        "Check the disk (its connection, the system log for its errors).";
    // Shown when a session ends while it holds: "%s" the file, "%s" the system's error.
    static constexpr const char* kAbandonedMessage =
        "The session ends while its files cannot be written: %s (%s). What happened since they "
        "were last written is given up, and the files stay as they were then. Restore the "
        "session on a disk that works to go on from there; no client was told of what is given "
        "up.";
    // Instead, when what the given-up turn appended to a file cannot be cut away: "%s" the file
    // and the error as above, "%s" the files that keep it, "%s" the first one's error, "%s" one
    // of the notes below.
    static constexpr const char* kAbandonedUncutMessage =
        "The session ends while its files cannot be written: %s (%s). What happened since they "
        "were last written is given up, but the disk refused to cut it away from %s (%s). %s "
        "Restore the session on a disk that works to go on from there; no client was told of "
        "what is given up.";
    // "%s" the commit marker's path.
    static constexpr const char* kMarkerStaysNote =
        "The commit marker %s stays: a restore reads the files as they stood then, or with that "
        "turn whole, never a part of it.";
    static constexpr const char* kUnmarkedNote =
        "A restore may take the records that reached the session log as written.";
    // Written to standard error when a hold ends.
    static constexpr const char* kResumedLine =
        "varnex: the session's files are written again; the session goes on.\n";

private:
    class CRetryTicker;

    // The connections whose messages the turn held, each handed to take once, the list emptied.
    template <class Take>
    void TakeHeldConnections(Take take);
    // One attempt of the commit (see above); false with failure set when a step failed.
    bool TryCommit(CCommitFailure& failure);
    // Writes the files of the commit as one transaction (see above).
    bool CommitFiles(const std::vector<ICommittedFile*>& changed, CCommitFailure& failure);
    // The staged files left of a commit whose turn is on the disk take their names; then the
    // marker goes.
    bool FinishInstall(CCommitFailure& failure);
    // The files whose change waits: those a failed attempt kept, those changed since, and those
    // that owe the cut of a dropped turn (m_turnStarts).
    std::vector<ICommittedFile*> ChangedFiles();
    void EnterHold(const CCommitFailure& failure);
    void LeaveHold();
    // Gives up what waits and freezes the files (CommitBeforeEnd), cut back to the last
    // complete turn.
    void Abandon();
    // Cuts each appended file back to its start in m_turnStarts (whose entry then goes); each
    // file the system refuses is added to uncut's path (", " between them; the first error
    // stays). True when all went.
    bool CutBackTurn(CCommitFailure& uncut);

    CEventLoop& m_loop;
    CLoopTarget m_target;  // names this object in the jobs it posts
    CClientMatcher& m_matcher;
    CGameSafe& m_log;
    std::vector<ICommittedFile*> m_files;  // the clients file first, then those added
    bool m_arranged = false;               // the commit waits for the end of this turn (or scope)
    int m_scopes = 0;
    bool m_syncBeforeSends = false;
    std::vector<uint64_t> m_heldConnections;  // connection ids, each once per commit
    // Files of a failed attempt whose change it took (a staged file no longer says it has one).
    std::vector<ICommittedFile*> m_keptFiles;
    // The lengths before the turn of the appended files (by key) as the turn's first attempt
    // found them, until the turn is on the disk or given up and cut back to them: a failed
    // attempt may have appended some of them already, and the markers of the later attempts
    // still name the turn's beginning.
    std::map<std::string, int64_t> m_turnStarts;
    // A failed attempt's turn is on the disk: these staged files still take their names and
    // the files written after the turn (the payment files) are still written, then the marker
    // (its path; empty for none) goes.
    std::vector<ICommittedFile*> m_installing;
    std::string m_markerPath;
    // The file and error of the last failed attempt.
    std::string m_failedPath;
    int m_failedError = 0;
    bool m_holding = false;
    bool m_frozen = false;
    int64_t m_retryIntervalMs = kRetryIntervalMs;
    std::unique_ptr<CRetryTicker> m_ticker;
    std::function<void()> m_onResume;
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
