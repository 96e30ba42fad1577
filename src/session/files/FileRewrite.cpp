/*
 * Writes new content into a staging file beside the target and then renames it over the target, so
 * that a failed write never touches the target itself. Staging syncs the content at once, or,
 * inside a sync group, leaves an open descriptor with the group, which syncs its files in parallel
 * when it finishes. Installing relies on the staging file's existence alone as the sign that
 * content is ready, so every failed staging step removes that file. A group must therefore be
 * finished, and its result checked, before its files are installed.
 */
#include "session/files/FileRewrite.h"

#include "platform/Exceptions.h"
#include "platform/FileChanges.h"
#include "platform/FileSystem.h"
#include "platform/StdioFile.h"

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// The file's size and whether its last byte is a line feed; false when it cannot be read.
bool InspectEnd(const std::string& path, std::streamoff& size, bool& endsWithLineFeed)
{
    // Opened at the end, so that the position reported next is the file's size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    size = in.tellg();
    endsWithLineFeed = false;
    if (size > 0) {
        char last = 0;
        in.seekg(size - 1);
        in.get(last);
        endsWithLineFeed = last == '\n';
    }
    return true;
}

}  // namespace

std::string StagingPathOf(const std::string& path) { return path + ".new"; }

bool StageRewrittenFile(const std::string& path, const std::function<void(CStdioFile&)>& write,
                        unsigned openFlags, int* osError)
{
    const std::string staging = StagingPathOf(path);
    try {
        CStdioFile file(staging, CStdioFile::modeCreate | CStdioFile::modeWrite | openFlags);
        write(file);
        // The sync comes before any rename: otherwise a power cut could leave the file's name on
        // content that never reached the disk.
        file.Sync();
        file.Close();
    } catch (const std::exception& e) {
        // An exception that is no file error, or one without a system error number, is reported as
        // EIO, so a failure never hands the caller 0.
        const auto* fileError = dynamic_cast<const CFileException*>(&e);
        if (osError)
            *osError = fileError && fileError->m_lOsError != 0 ? fileError->m_lOsError : EIO;
        RemoveFile(staging);
        return false;
    }
    return true;
}

namespace {
// One pointer for each thread: the threads that Finish starts see no open group.
thread_local CStagingSyncGroup* t_activeSyncGroup = nullptr;
}  // namespace

CStagingSyncGroup::CStagingSyncGroup() : m_outer(t_activeSyncGroup) { t_activeSyncGroup = this; }

CStagingSyncGroup::~CStagingSyncGroup()
{
    // The result is lost here, so a caller that needs to know of a failed sync calls Finish itself
    // first.
    Finish();
    t_activeSyncGroup = m_outer;
}

CStagingSyncGroup* CStagingSyncGroup::Active() { return t_activeSyncGroup; }

void CStagingSyncGroup::SyncEntry(CEntry& entry)
{
    if (SyncDescriptor(entry.fd, entry.staging))
        // Only advice, as after every sync of the session's files: what is on the disk leaves
        // the system's cache.
        ::posix_fadvise(entry.fd, 0, 0, POSIX_FADV_DONTNEED);
    else
        entry.error = errno != 0 ? errno : EIO;
    ::close(entry.fd);
    entry.fd = -1;
}

bool CStagingSyncGroup::Finish(std::string* failedPath, int* osError)
{
    // The group is empty from here on and can take new files. The local list no longer changes
    // size, which keeps the references held by the threads valid.
    std::vector<CEntry> entries;
    entries.swap(m_entries);
    std::vector<std::thread> threads;
    // The first entry is left to the calling thread: three files start two threads, a single file
    // none.
    for (size_t i = 1; i < entries.size(); ++i) {
        try {
            threads.emplace_back([&entry = entries[i]] { SyncEntry(entry); });
        } catch (const std::system_error&) {
            SyncEntry(entries[i]);  // no thread to spare: this one waits its turn
        }
    }
    if (!entries.empty())
        SyncEntry(entries.front());
    // The errors may be read only after the joins, since the threads write them.
    for (std::thread& thread : threads)
        thread.join();
    bool synced = true;
    for (const CEntry& entry : entries) {
        if (entry.error == 0)
            continue;
        RemoveFile(entry.staging);
        // Still true only at the first failure: if the second and fourth files fail, both staging
        // files are removed, but the second one's path and error are reported.
        if (synced) {
            if (failedPath)
                *failedPath = entry.failedPath;
            if (osError)
                *osError = entry.error;
        }
        synced = false;
    }
    return synced;
}

bool StageInGroup(const std::string& path, const std::function<void(CStdioFile&)>& write,
                  unsigned openFlags, int* osError, const std::string& failedPath)
{
    CStagingSyncGroup* group = CStagingSyncGroup::Active();
    if (!group)
        return StageRewrittenFile(path, write, openFlags, osError);
    const std::string staging = StagingPathOf(path);
    try {
        CStdioFile file(staging, CStdioFile::modeCreate | CStdioFile::modeWrite | openFlags);
        write(file);
        file.Close();
    } catch (const std::exception& e) {
        const auto* fileError = dynamic_cast<const CFileException*>(&e);
        if (osError)
            *osError = fileError && fileError->m_lOsError != 0 ? fileError->m_lOsError : EIO;
        RemoveFile(staging);
        return false;
    }
    // The sync goes through a descriptor of its own, opened for it: the file's writes are all
    // in the system now.
    const int fd = OpenFileDescriptor(staging, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (osError)
            *osError = errno != 0 ? errno : EIO;
        RemoveFile(staging);
        return false;
    }
    // The descriptor now belongs to the group, and SyncEntry closes it whether or not the sync
    // succeeds.
    group->m_entries.push_back({staging, failedPath, fd, 0});
    return true;
}

bool InstallRewrittenFile(const std::string& path, const std::string& previousPath, int* osError,
                          bool syncFolder)
{
    const std::string staging = StagingPathOf(path);
    if (PathExists(staging)) {
        // The previous copy becomes a second name of the file as it stands: at no moment is the
        // file itself missing. Without a file yet there is no previous copy to keep either.
        if (PathExists(path)) {
            // A hard link cannot be made over an existing name, so the older copy goes first.
            RemoveFile(previousPath);
            LinkPath(path, previousPath);
        }
        // After a failed rename the staging file stays, so the same install can be tried again
        // without writing the content anew.
        if (!RenameFile(staging, path, osError))
            return false;
    }
    return !syncFolder || SyncDirectoryOf(path, osError);
}

bool RewriteFileKeepingPrevious(const std::string& path, const std::string& previousPath,
                                const std::function<void(CStdioFile&)>& write, unsigned openFlags)
{
    return StageRewrittenFile(path, write, openFlags) && InstallRewrittenFile(path, previousPath);
}

bool ReplaceFileWhole(const std::string& path, const std::function<void(CStdioFile&)>& write,
                      unsigned openFlags)
{
    if (!StageRewrittenFile(path, write, openFlags))
        return false;
    if (!RenameFile(StagingPathOf(path), path)) {
        // Unlike InstallRewrittenFile, nothing is kept for a second attempt.
        RemoveFile(StagingPathOf(path));
        return false;
    }
    return SyncDirectoryOf(path);
}

std::string ChooseCompleteTextFile(const std::string& path, const std::string& previousPath)
{
    std::streamoff size = 0;
    bool complete = false;
    std::streamoff previousSize = 0;
    bool previousComplete = false;
    // Without a readable previous copy there is no choice: the path is returned even if that file
    // is missing or cut off.
    if (!InspectEnd(previousPath, previousSize, previousComplete))
        return path;
    if (!InspectEnd(path, size, complete))
        return previousPath;
    if (size == 0)
        return previousSize == 0 ? path : previousPath;
    // A file ending in "12\n34" lacks its last line feed and gives way to the previous copy; one
    // ending in "12\n" is taken.
    return complete ? path : previousPath;
}
