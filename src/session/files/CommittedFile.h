#pragma once
// A file of the session that the end of a turn writes within the session's commit
// (turns/TurnCommit.h), beside the session log: the clients file and the treatments file,
// which are rewritten whole, the scheduler journal and the session data file, which are
// appended to, and the payment files, written once the turn is on the disk. During a turn its
// changes wait (the commit's deferral takes them); at the turn's end the commit stages the
// rewritten files (their syncs side by side, FileRewrite.h), writes the commit marker
// (CommitMarker.h), appends what waits of the appended files and, beside them, of the log, and then
// installs the rewritten files (each folder synced once after its files' renames).
//
// Every step is all or nothing and keeps what waits until the commit has made it safe: a step
// that fails (a full disk, an I/O error) reports the file and the system's error, shows nothing,
// leaves the file as it was before the step (an appended file cut back to its length before the
// turn, as far as the system lets it) and keeps the change waiting, so that the commit can try
// the same step again later, writing the bytes anew from memory.
//
// Everything runs on the loop's thread.

#include <cstdint>
#include <functional>
#include <string>

// Which file a failed step of the commit concerns, and why it failed.
struct CCommitFailure {
    std::string path;
    int error = 0;  // the system's error number
};

class ICommittedFile {
public:
    virtual ~ICommittedFile() = default;

    // The name the commit marker knows the file by ("clients", "treatments", "journal", "data").
    virtual const char* GetCommitKey() const = 0;
    // Whether the file is rewritten whole (staged, then installed) or appended to.
    virtual bool IsRewritten() const = 0;
    // A file that a restore does not read but the experimenter does (the payment files): the
    // commit writes it once the turn is in the files a restore reads, before the turn's
    // messages go out, and holds the session while it cannot (FinishCommitChange).
    virtual bool IsWrittenAfterTurn() const { return false; }
    // A rewritten file: the folder of the file and its staging file.
    virtual std::string GetCommitFolder() const { return {}; }
    // defer is asked at each change: true when it arranged for the commit to take the change at
    // the end of the turn (the change then waits). An empty function: every change is written
    // at once, as without a commit.
    virtual void SetCommitDeferral(std::function<bool()> defer) = 0;
    // Whether a change waits for the commit. A rewritten file whose change a failed commit
    // staged counts as changed to the commit until it is installed (the commit keeps it).
    virtual bool HasCommitChange() = 0;
    // A rewritten file: its content of now goes to its staging file, synced to the disk (its
    // sync may be left to the thread's open CStagingSyncGroup, FileRewrite.h, whose Finish the
    // caller then checks). False when that failed (failure set; no staging file stays).
    virtual bool StageCommitChange(CCommitFailure&) { return true; }
    // An appended file: its length on the disk now and once what waits is appended.
    virtual void GetCommitLengths(int64_t& before, int64_t& after) { before = after = 0; }
    // An appended file: appends what waits and syncs it; false (failure set) when either
    // failed, and then what waits still waits and the file is cut back to its length before.
    // A rewritten file: the staged content takes the file's name (the file it replaces kept as
    // the previous copy) and the folder is synced; false (failure set) when the rename or the
    // sync failed.
    virtual bool FinishCommitChange(CCommitFailure& failure) = 0;
    // A rewritten file: FinishCommitChange without the sync of the folder, which the caller makes
    // once after the renames of every file of that folder (GetCommitFolder), by the
    // FinishCommitChange of one of them (which, its staged file renamed already, syncs only the
    // folder). False (failure set) when the rename failed. By default FinishCommitChange itself.
    virtual bool RenameCommitChange(CCommitFailure& failure) { return FinishCommitChange(failure); }
    // The change that waits is dropped, not written (a quit broke off the job that made it).
    virtual void DropCommitChange() = 0;
    // The session gives up what waits for good (it ends while its files cannot be written):
    // the change is dropped, and from now on nothing more reaches the file, so that the file
    // stays as the last complete turn left it.
    virtual void FreezeCommitFile() = 0;
    // An appended file, once the change that waits is dropped or the file frozen: what a failed
    // attempt of a turn that is given up appended goes again, the file cut back to length (its
    // length before that turn) and synced (CutBackAppendedFile, CommitMarker.h), and the next
    // append (if any) goes there. False (failure set) when the system refuses; the file then
    // keeps those bytes (the commit marker still names where the turn began).
    virtual bool CutBackCommitFile(int64_t /*length*/, CCommitFailure& /*failure*/) { return true; }
};
