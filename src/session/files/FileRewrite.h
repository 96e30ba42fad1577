#pragma once
// Files that the session rewrites whole after every change (the clients file; the treatments
// file): on the disk such a file is at every instant either its old complete content or its new
// complete content, and a crash of the program or of the computer never leaves it missing.
//
// The new content goes to the staging file next to it ("<file>.new"), which is synced to the disk
// and closed (Stage). Then (Install) the previous copy is made a second name of the file as it is
// (a hard link, so the file never goes missing), and the staging file takes the file's name in one
// rename, after which the folder is synced. So the file is old or new, the previous copy one
// change behind (or, for a moment, missing or equal to the file), and a staging file left by a
// crash is complete whenever it was named in the session's commit marker (TurnCommit.h).

#include <functional>
#include <string>
#include <vector>

class CStdioFile;

// "<path>.new": where the new content waits for its rename.
std::string StagingPathOf(const std::string& path);

// Writes the content through write into the staging file and syncs it. False when it could not
// be written (the staging file is then removed; the file and its previous copy are untouched);
// osError, when given, gets the system's error.
// openFlags are added to the staging file's open flags (CStdioFile::typeBinary for bytes).
bool StageRewrittenFile(const std::string& path, const std::function<void(CStdioFile&)>& write,
                        unsigned openFlags = 0, int* osError = nullptr);
// Staging files synced side by side: while a group is open on a thread, StageInGroup writes a
// staging file as StageRewrittenFile does but leaves its sync to the group, and the group's
// Finish syncs all of its staging files at once (each on a thread of its own, the calling one
// among them) and waits for every one. The syncs of files that no step orders among themselves
// so wait for the disk together, not one after the other. A staging file whose sync failed is
// removed, as StageRewrittenFile removes it. A group that ends unfinished finishes first: a
// staging file of it is never left unsynced. Groups nest; the innermost one takes the files.
class CStagingSyncGroup {
public:
    CStagingSyncGroup();
    ~CStagingSyncGroup();
    CStagingSyncGroup(const CStagingSyncGroup&) = delete;
    CStagingSyncGroup& operator=(const CStagingSyncGroup&) = delete;

    // Syncs the staging files taken since the last Finish and closes them. False when a sync
    // failed: failedPath gets the path its caller named for it (StageInGroup), osError the
    // system's error, of the first such file in the order they were taken.
    bool Finish(std::string* failedPath = nullptr, int* osError = nullptr);

    // The group open on the calling thread, if any.
    static CStagingSyncGroup* Active();

private:
    struct CEntry {
        std::string staging;     // the staging file
        std::string failedPath;  // what a failure of its sync names
        int fd = -1;
        int error = 0;  // of its sync; 0: synced
    };
    friend bool StageInGroup(const std::string&, const std::function<void(CStdioFile&)>&, unsigned,
                             int*, const std::string&);
    static void SyncEntry(CEntry& entry);

    std::vector<CEntry> m_entries;
    CStagingSyncGroup* m_outer;
};

// As StageRewrittenFile, but when a group is open on this thread the staging file is written and
// closed, and its sync is the group's (Finish): true then means written, not yet on the disk.
// failedPath is what the group names when the sync fails. Without a group: StageRewrittenFile.
bool StageInGroup(const std::string& path, const std::function<void(CStdioFile&)>& write,
                  unsigned openFlags, int* osError, const std::string& failedPath);

// Keeps the file as the previous copy (a link) and renames the staging file over it, then syncs
// the folder. False when the rename failed (the file then still has its old content) or the
// sync failed (the file has its new content, which a power cut may take back); osError, when
// given, gets the system's error. Without a staging file (an earlier call renamed it and then
// failed at the sync) only the folder is synced. With syncFolder false the folder is left to the
// caller, who syncs it once after the renames of every file of that folder.
bool InstallRewrittenFile(const std::string& path, const std::string& previousPath,
                          int* osError = nullptr, bool syncFolder = true);

// Both steps at once.
bool RewriteFileKeepingPrevious(const std::string& path, const std::string& previousPath,
                                const std::function<void(CStdioFile&)>& write,
                                unsigned openFlags = 0);

// A file written whole or not at all, without a previous copy: the content goes to the staging
// file, synced, which then takes the file's name; the folder is synced. False on failure (the
// file is then as it was, or, when only the folder's sync failed, new but not sure to survive a
// power cut).
bool ReplaceFileWhole(const std::string& path, const std::function<void(CStdioFile&)>& write,
                      unsigned openFlags = 0);

// The copy of a text file to read: the file itself, unless it is missing or cut off (its last
// line has no line end, or it is empty while the previous copy is not) and the previous copy
// exists; then the previous copy. (Files of this program are never cut off; files that an
// earlier program renamed away before their new content arrived may be.)
std::string ChooseCompleteTextFile(const std::string& path, const std::string& previousPath);
