#pragma once
// The treatment and questionnaire files that the launches of a session read, each kept as it
// was read: a launch of a file that has not changed on disk since takes a copy of the handler
// read then, with the backup copy written then, and the check made then. So a file is read,
// checked and copied to its backup once per session however many runs start from it; a file
// that changed on disk (its modification or change time, size or identity differ) is read
// again, as a new version with a backup copy of its own.
//
// Invariants: a version never changes once it is complete (its handler is a copy that no run
// touches; runs start from copies of it); the cache holds the latest version of each path, and
// a row that was loaded from an older version keeps that version (its check and backup stay
// those of what it runs). The backup copies of a restore are read the same way, without a
// backup of their own.
//
// Everything runs on the user-interface thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CGOrQHandler;

// What tells one content of a file from another without reading it.
struct CFileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;

    bool operator==(const CFileStamp&) const = default;
};

// The stamp of the file; false when there is no such file.
bool GetFileStamp(const std::string& path, CFileStamp& stamp);

// One content of a launched file as it was read.
struct CLaunchFileVersion {
    CFileStamp stamp;
    // The handler as the file gave it (no treatments row, no document).
    std::unique_ptr<CGOrQHandler> handler;
    // The backup copy of this content; empty when none was asked for or it was dropped.
    std::string backupName;
    // The handler's check, once made: whether it passed and what it said, and what it depended
    // on besides the file (a questionnaire's check depends on the session's "clients" table).
    bool checked = false;
    bool checkPassed = false;
    std::string checkMessages;
    uint64_t checkContext = 0;

    CLaunchFileVersion();
    ~CLaunchFileVersion();
};

class CLaunchFileCache {
public:
    // The version read from the path when the file still has that stamp and, when a backup is
    // needed, the version has one; null otherwise.
    std::shared_ptr<CLaunchFileVersion> Find(const std::string& path, const CFileStamp& stamp,
                                             bool needBackup) const;
    // The version becomes the path's latest.
    void Put(const std::string& path, std::shared_ptr<CLaunchFileVersion> version);
    // The backup copy of that name is none any more (it was never written): a version that
    // names it names none, and a launch of it writes a new copy.
    void ForgetBackup(const std::string& backupName);
    int GetCount() const { return int(m_versions.size()); }

private:
    std::map<std::string, std::shared_ptr<CLaunchFileVersion>> m_versions;
};
