#pragma once
// The commit marker of a session ("<gsfDir>/<session>_commit.txt"), which makes the end of a turn
// one transaction over the session's files: a crash at any instant leaves files from which a
// restore reads either the state before the turn or the state after it, never a mix.
//
// The end of a turn that changes more than the session log (turns/TurnCommit.h) writes, in
// this order: the new contents of the rewritten files (clients file, treatments file) to their
// staging files, synced, with their folders where the marker's is another; the marker, synced
// with its folder, which names the staged files and the lengths of the appended files (session
// log, scheduler journal, session data file) before and after the turn; the turn's records of
// the journal, its lines of the data file and, beside them, its records of the log, each synced
// (nothing orders these three among themselves); then the
// staged files take their names, each folder synced after its rename; the marker goes last.
//
// The marker's removal is not synced, and need not be: a marker that a power cut brings back is
// that of a complete turn (its log, journal and data file reached their lengths after it and were
// synced before the staged files took their names), and its staged files took their names with a
// synced folder, so a restore finds no staging file of that turn and reads every file whole, as
// without the marker. A later turn that stages again writes its marker (synced) before any
// length it names can be reached.
//
// A restore (CRestorePoint) reads the marker of the earlier session, if one is there and whole:
// - the log (and the journal and data file) reach the lengths the marker gives after the turn:
//   the turn is complete; the staged
//   files that are still there are the newest versions of their files, and every file is read
//   to its end;
// - otherwise the turn never completed (no client heard of it): the files are read as they were
//   before it: the rewritten files themselves (not the staged ones), the log, the journal and
//   the data file up to their lengths before the turn.
// Without a whole marker, no turn was under way: the files are read as they are.
//
// The marker's removal is followed by no sync of its folder, so after a crash of the computer
// the marker of a turn that completed may be back. Reading it is right as built: before it was
// removed, its log, journal and data file were synced at (at least) its lengths after the turn,
// and are only appended to since, so the restore finds the turn complete and reads every file
// to its end, as without a marker; and its staged files had taken their names, their folder
// synced, so no staged file of its own is left. A staged file of a later turn cannot be taken
// for one of its own either: that turn's marker is written and its folder synced before its
// staged files take their names, which makes the removal of the older marker durable too; a
// staged file in another folder than the marker's, whose folder is synced before the marker is
// written, has the marker's folder synced before that (so the removal is durable first), and
// otherwise nothing syncs the folder of a staged file before the marker (only its rename is
// followed by a sync), while a file system that journals names in their order never keeps a
// later name without an earlier removal.
//
// The marker is a text file of this program's own: the line "turn", then "log", "journal" and
// "data" each with the two lengths, a line "staged" with the key of each staged file, "end".

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct CCommitMarker {
    struct CLengths {
        int64_t before = -1;  // -1: the file was not part of the turn
        int64_t after = -1;
    };
    CLengths log;
    CLengths journal;
    CLengths data;
    std::vector<std::string> staged;  // keys of the staged rewritten files

    bool IsStaged(const std::string& key) const;
    CLengths* Find(const std::string& key);
};

// "<gsfDir>/<session>_commit.txt".
std::string CommitMarkerPath(const std::string& gsfDir, const std::string& sessionName);

// Writes the marker beside the one that may be there ("<marker>.new", synced), renames it over
// that one and syncs the folder. False when that failed (osError, when given, gets the system's
// error): the marker that was there then stays as it was, or, when only the folder's sync
// failed, the new one is in its place.
bool WriteCommitMarker(const std::string& path, const CCommitMarker& marker,
                       int* osError = nullptr);
// Reads a whole marker; false when there is none, or it was cut off while it was written.
bool ReadCommitMarker(const std::string& path, CCommitMarker& marker);

// An appended file (log, journal, data file) of a turn that never completed and is given up:
// cut back to length, its length before the turn, and synced, so that it ends where the last
// complete turn left it. Nothing when it is not longer (or not there). False when the system
// refuses the cut or its sync (osError, when given, gets the system's error).
bool CutBackAppendedFile(const std::string& path, int64_t length, int* osError = nullptr);

// What a restore reads of an earlier session's files, by the marker it left (see above).
class CRestorePoint {
public:
    // No turn under way: every file read whole.
    CRestorePoint() = default;
    // Reads the marker beside the log of the earlier session, the log's length up to the end of
    // its last complete record (the records read as far as their ends, their tables passed
    // over), and the lengths of its journal and its data file (in xlsDir). stop, when given, is
    // asked before each record of the log: true ends the reading, and the point is of no use
    // (the caller stops too).
    static CRestorePoint Of(const std::string& gsfDir, const std::string& xlsDir,
                            const std::string& earlierSessionName,
                            const std::function<bool()>& stop = {});
    // With the marker and the lengths already known: the turn completed when the log, the
    // journal and the data file all reached their lengths after it (-1: no such file).
    static CRestorePoint Decide(const CCommitMarker* marker, int64_t completeLogLength,
                                int64_t journalLength = -1, int64_t dataLength = -1);

    // A turn was cut off and is left out.
    bool LeavesTurnOut() const { return m_leaveOut; }
    // The path to read for the rewritten file of that key (the staged file when the turn
    // completed and its staged file is still there).
    std::string RewrittenFile(const std::string& path, const std::string& key) const;
    // How many bytes of the log, the journal and the data file belong to the restored session;
    // -1: all of it.
    int64_t GetLogLimit() const { return m_leaveOut ? m_marker.log.before : -1; }
    int64_t GetJournalLimit() const { return m_leaveOut ? m_marker.journal.before : -1; }
    int64_t GetDataLimit() const { return m_leaveOut ? m_marker.data.before : -1; }
    // For the restore's report: what the marker decided, empty when there was none.
    std::string Describe() const;

private:
    bool m_marked = false;
    bool m_leaveOut = false;
    CCommitMarker m_marker;
};
