#include "platform/FileSystem.h"

#include "platform/FileChanges.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

namespace {
bool Fail(int* osError)
{
    if (osError)
        *osError = errno;
    return false;
}

bool Succeed(int* osError)
{
    if (osError)
        *osError = 0;
    return true;
}

// Closes a descriptor on every way out of a scope.
class CFd {
public:
    explicit CFd(int fd) : m_fd(fd) {}
    ~CFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    CFd& operator=(CFd&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int Get() const { return m_fd; }
    // Closes now and reports whether the close succeeded.
    bool Close()
    {
        int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Copies the whole content of one descriptor to the other.
bool CopyContent(int from, int to, const std::string& toPath)
{
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!WriteAllTo(to, buffer.data(), size_t(n), toPath))
            return false;
    }
}

}  // namespace

std::string JoinPath(const std::string& directory, const std::string& name)
{
    size_t start = name.find_first_not_of('/');
    if (start == std::string::npos)
        return directory;
    if (directory.empty())
        return name.substr(start);
    std::string result = directory;
    if (result.back() != '/')
        result += '/';
    result.append(name, start, std::string::npos);
    return result;
}

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

bool PathExists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectory(const std::string& path, int* osError)
{
    if (::mkdir(path.c_str(), 0777) == 0)
        return Succeed(osError);
    if (errno == EEXIST && IsDirectory(path))
        return Succeed(osError);
    return Fail(osError);
}

bool CreateNewFile(const std::string& path, int* osError)
{
    int fd = OpenFileDescriptor(path, O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd < 0)
        return Fail(osError);
    ::close(fd);
    return Succeed(osError);
}

bool RemoveFile(const std::string& path, int* osError)
{
    return UnlinkPath(path) ? Succeed(osError) : Fail(osError);
}

namespace {
// The helper of RemoveFileFreedAfterExit: the system's cat, whose standard input is the read end
// of the pipe whose write end this process keeps, and which holds the file as its descriptor 3
// and nothing else of this process. It reads until the pipe ends (when this process has ended)
// and ends, dropping the file. Started as posix_spawn starts a program (the helper never runs
// on a copy of this process's memory, which this process would then copy page by page as it
// goes on writing it); true when it runs.
bool StartHolder(int held, int watched)
{
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        return false;
    bool ready = ::posix_spawn_file_actions_adddup2(&actions, watched, 0) == 0 &&
                 ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
                 ::posix_spawn_file_actions_adddup2(&actions, 1, 2) == 0 &&
                 ::posix_spawn_file_actions_adddup2(&actions, held, 3) == 0 &&
                 ::posix_spawn_file_actions_addclosefrom_np(&actions, 4) == 0;
    pid_t pid = -1;
    char name[] = "cat";
    char* const arguments[] = {name, nullptr};
    char* const environment[] = {nullptr};
    for (const char* program : {"/bin/cat", "/usr/bin/cat"})
        if (ready && pid < 0 &&
            ::posix_spawn(&pid, program, &actions, nullptr, arguments, environment) != 0)
            pid = -1;
    ::posix_spawn_file_actions_destroy(&actions);
    return pid > 0;
}
}  // namespace

bool RemoveFileFreedAfterExit(const std::string& path, int* osError, int64_t minBytes)
{
    const CFd held(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (held.Get() < 0 || ::fstat(held.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        int64_t(st.st_blocks) * 512 < minBytes)
        return RemoveFile(path, osError);
    int watch[2];
    if (held.Get() < 3 || ::pipe2(watch, O_CLOEXEC) != 0)
        return RemoveFile(path, osError);
    // Above the three standard descriptors, which the helper's are made of.
    const bool started = watch[0] >= 3 && StartHolder(held.Get(), watch[0]);
    ::close(watch[0]);
    // The write end stays open until this process ends: then the helper ends too. Close-on-exec:
    // no program that this process starts holds it.
    if (!started)
        ::close(watch[1]);
    return RemoveFile(path, osError);
}

bool SyncDirectoryOf(const std::string& path, int* osError)
{
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "."
                                  : slash == 0               ? "/"
                                                             : path.substr(0, slash);
    return SyncFolder(directory) ? Succeed(osError) : Fail(osError);
}

bool RenameFile(const std::string& oldPath, const std::string& newPath, int* osError)
{
    return RenamePath(oldPath, newPath) ? Succeed(osError) : Fail(osError);
}

bool CopyFile(const std::string& sourcePath, const std::string& targetPath, bool overwrite,
              int* osError)
{
    CFd source(::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (source.Get() < 0 || ::fstat(source.Get(), &st) != 0)
        return Fail(osError);
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return Fail(osError);
    }
    if (!overwrite && PathExists(targetPath)) {
        errno = EEXIST;
        return Fail(osError);
    }

    // A temporary name of its own beside the target, so that the target is either left as it
    // was or is the whole copy, on the disk before it takes the target's name.
    std::string temp;
    CFd target(-1);
    for (int attempt = 0; target.Get() < 0; ++attempt) {
        temp = targetPath + ".copy" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
        target = CFd(OpenFileDescriptor(temp, O_WRONLY | O_CREAT | O_EXCL, 0600));
        if (target.Get() < 0 && (errno != EEXIST || attempt > 100))
            return Fail(osError);
    }
    bool ok = CopyContent(source.Get(), target.Get(), temp) &&
              ::fchmod(target.Get(), st.st_mode & 0777) == 0 && SyncDescriptor(target.Get(), temp);
    ok = target.Close() && ok;
    if (ok)
        ok = overwrite ? RenamePath(temp, targetPath) : RenamePathNoReplace(temp, targetPath);
    if (!ok) {
        int err = errno;
        UnlinkPath(temp);
        errno = err;
        return Fail(osError);
    }
    SyncDirectoryOf(targetPath);
    return Succeed(osError);
}

bool GetFreeDiskSpace(const std::string& path, uint64_t& bytes, int* osError)
{
    struct statvfs vfs;
    if (::statvfs(path.c_str(), &vfs) != 0)
        return Fail(osError);
    bytes = uint64_t(vfs.f_bavail) * uint64_t(vfs.f_frsize);
    return Succeed(osError);
}

bool ResolvePathInside(const std::string& directory, const std::string& name, std::string& path)
{
    if (IsAbsolutePath(name) || name.find('\0') != std::string::npos)
        return false;
    size_t partStart = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '/' && name[i] != '\\')
            continue;
        if (name.compare(partStart, i - partStart, "..") == 0)
            return false;
        partStart = i + 1;
    }
    path = JoinPath(directory, name);
    return true;
}
