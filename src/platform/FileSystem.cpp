#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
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

bool WriteAll(int fd, const char* data, size_t count)
{
    while (count > 0) {
        ssize_t n = ::write(fd, data, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        count -= size_t(n);
    }
    return true;
}

// Copies the whole content of one descriptor to the other.
bool CopyContent(int from, int to)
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
        if (!WriteAll(to, buffer.data(), size_t(n)))
            return false;
    }
}

// Renames without replacing an existing target.
bool RenameNoReplace(const std::string& oldPath, const std::string& newPath)
{
    if (::renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // The file system cannot rename without replacing: a hard link fails on an existing target.
    if (::link(oldPath.c_str(), newPath.c_str()) != 0)
        return false;
    ::unlink(oldPath.c_str());
    return true;
}
} // namespace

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

bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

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
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return Fail(osError);
    ::close(fd);
    return Succeed(osError);
}

bool RemoveFile(const std::string& path, int* osError)
{
    return ::unlink(path.c_str()) == 0 ? Succeed(osError) : Fail(osError);
}

bool SyncDirectoryOf(const std::string& path, int* osError)
{
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "."
                                  : slash == 0                ? "/"
                                                              : path.substr(0, slash);
    CFd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0 || ::fsync(fd.Get()) != 0)
        return Fail(osError);
    return Succeed(osError);
}

bool RenameFile(const std::string& oldPath, const std::string& newPath, int* osError)
{
    return std::rename(oldPath.c_str(), newPath.c_str()) == 0 ? Succeed(osError)
                                                               : Fail(osError);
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

    std::string temp = targetPath + ".XXXXXX";
    CFd target(::mkostemp(temp.data(), O_CLOEXEC));
    if (target.Get() < 0)
        return Fail(osError);
    bool ok = CopyContent(source.Get(), target.Get()) &&
              ::fchmod(target.Get(), st.st_mode & 0777) == 0;
    ok = target.Close() && ok;
    if (ok)
        ok = overwrite ? ::rename(temp.c_str(), targetPath.c_str()) == 0
                       : RenameNoReplace(temp, targetPath);
    if (!ok) {
        int err = errno;
        ::unlink(temp.c_str());
        errno = err;
        return Fail(osError);
    }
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
