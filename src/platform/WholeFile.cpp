// A file written whole or not at all: a temporary file beside it, synced, renamed, the folder
// synced.

#include "platform/WholeFile.h"

#include "platform/Exceptions.h"
#include "platform/FileChanges.h"
#include "platform/FileSystem.h"
#include "platform/Format.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

// Names tried for the temporary file before Create gives up.
constexpr int kMaxTemporaryNames = 1000;

// Sorts an errno value into the cause that a CFileException carries; one not listed, such as EIO,
// becomes genericException. The callers pass the errno itself along too, so the exact error is
// kept.
int CauseOf(int err)
{
    switch (err) {
    case ENOENT: return CFileException::fileNotFound;
    case EACCES:
    case EPERM: return CFileException::accessDenied;
    case ENOTDIR:
    case ENAMETOOLONG: return CFileException::badPath;
    case ENOSPC: return CFileException::diskFull;
    default: return CFileException::genericException;
    }
}

}  // namespace

CFinishedFile& CFinishedFile::operator=(CFinishedFile&& other) noexcept
{
    if (this != &other) {
        Discard();
        // Emptying the other's name hands over the duty to remove the file; its destructor would
        // otherwise unlink what this object now holds.
        m_temporary = std::exchange(other.m_temporary, {});
        m_path = std::move(other.m_path);
    }
    return *this;
}

void CFinishedFile::Install()
{
    if (m_temporary.empty())
        return;
    if (!RenamePath(m_temporary, m_path)) {
        // Taken before Discard, whose unlink may overwrite errno.
        const int err = errno;
        Discard();
        throw CFileException(CauseOf(err), m_path, err);
    }
    // Cleared before the folder sync can throw: after the rename this object has no temporary file
    // left to remove.
    m_temporary.clear();
    int err = 0;
    if (!SyncDirectoryOf(m_path, &err))
        throw CFileException(CauseOf(err), m_path, err);
}

void CFinishedFile::Discard()
{
    if (m_temporary.empty())
        return;
    UnlinkPath(m_temporary);
    m_temporary.clear();
}

CWholeFile::~CWholeFile() { Discard(); }

void CWholeFile::Create(const std::string& path, unsigned flags)
{
    Discard();
    m_path = path;
    // A folder of that name is no file to replace.
    if (IsDirectory(path))
        throw CFileException(CFileException::genericException, path, EISDIR);
    // A name of its own, taken with O_EXCL: nothing that is there already is ever opened.
    std::string temporary;
    // For "a.txt" the names tried are "a.txt.saving", "a.txt.saving-1" and so on up to
    // "a.txt.saving-999". Only EEXIST leads to the next name; another error ends the search at
    // once.
    for (int n = 0;; ++n) {
        temporary = path + kTemporarySuffix;
        if (n > 0)
            temporary += StrFormat("-%d", n);
        const int fd = OpenFileDescriptor(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            break;
        }
        const int err = errno;
        if (err != EEXIST || n + 1 >= kMaxTemporaryNames)
            throw CFileException(CauseOf(err), path, err);
    }
    // Set before Open, so that Discard finds the file and removes it when Open fails.
    m_temporary = temporary;
    const unsigned mode = (flags & modeReadWrite) != 0 ? modeReadWrite : modeWrite;
    try {
        Open(m_temporary, modeCreate | mode | (flags & typeBinary));
    } catch (const CFileException& e) {
        Discard();
        throw CFileException(e.m_cause, path, e.m_lOsError);
    }
}

void CWholeFile::Close()
{
    if (!m_temporary.empty())
        Finish().Install();
}

CFinishedFile CWholeFile::Finish()
{
    if (m_temporary.empty())
        throw CFileException(CFileException::genericException, m_path);
    try {
        // The sync needs the file still open, so it comes before the close. The base class's Close
        // is named because this class's own would call Finish again.
        Sync();
        CStdioFile::Close();
    } catch (const CFileException& e) {
        Discard();
        throw CFileException(e.m_cause, m_path, e.m_lOsError);
    }
    // With m_temporary emptied, a later Close or Discard of this object leaves the finished file
    // alone.
    return CFinishedFile(std::exchange(m_temporary, {}), m_path);
}

void CWholeFile::Discard()
{
    if (m_temporary.empty())
        return;
    try {
        CStdioFile::Close();
    } catch (const CFileException&) {
        // What it held is dropped with it.
    }
    UnlinkPath(m_temporary);
    m_temporary.clear();
}
