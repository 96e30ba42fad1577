#pragma once
// A file of the session that the end of a turn writes within the session's commit
// (handlers/TurnCommit.h), beside the session log: the clients file and the treatments file,
// which are rewritten whole, and the scheduler journal and the session data file, which are
// appended to. During a turn its changes wait (the commit's deferral takes them); at the turn's
// end the commit stages the rewritten files, writes the commit marker (CommitMarker.h), appends
// what waits of the appended files and of the log, and then installs the rewritten files.
//
// Everything runs on the loop's thread.

#include <cstdint>
#include <functional>

class ICommittedFile {
public:
    virtual ~ICommittedFile() = default;

    // The name the commit marker knows the file by ("clients", "treatments", "journal", "data").
    virtual const char* GetCommitKey() const = 0;
    // Whether the file is rewritten whole (staged, then installed) or appended to.
    virtual bool IsRewritten() const = 0;
    // defer is asked at each change: true when it arranged for the commit to take the change at
    // the end of the turn (the change then waits). An empty function: every change is written
    // at once, as without a commit.
    virtual void SetCommitDeferral(std::function<bool()> defer) = 0;
    // Whether a change waits for the commit.
    virtual bool HasCommitChange() = 0;
    // A rewritten file: the new content goes to its staging file, synced to the disk. False
    // when that failed (shown); the change then stays out of this commit.
    virtual bool StageCommitChange() { return true; }
    // An appended file: its length on the disk now and once what waits is appended.
    virtual void GetCommitLengths(int64_t& before, int64_t& after) { before = after = 0; }
    // An appended file: appends what waits and syncs it (a failure is shown). A rewritten file:
    // the staged content takes the file's name.
    virtual void FinishCommitChange() = 0;
    // The change that waits is dropped, not written (a quit broke off the job that made it).
    virtual void DropCommitChange() = 0;
};
