#include "platform/FileChanges.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// What the environment asks of the hook; read once.
struct CHookSettings {
    bool active = false;       // some variable is set
    std::string folder;        // counted paths lie inside it ("" all)
    long long at = 0;          // the N-th counted change; 0: by kind and suffix
    int kind = -1;             // the kind of change to kill at, -1 none
    std::string suffix;        // ... of a path ending in this
    long long occurrence = 0;  // ... its K-th such change
    bool after = false;        // kill after the change instead of before it
    int logFd = -1;            // VX_FILE_CHANGES_LOG, opened for appending
};

std::mutex g_hookLock;
CHookSettings g_settings;
bool g_settingsRead = false;
std::atomic<bool> g_hookActive{true};  // until the settings were read
long long g_counted = 0;
long long g_matched = 0;

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void ReadSettings()
{
    CHookSettings s;
    const char* at = std::getenv("VX_CRASH_AT");
    const char* when = std::getenv("VX_CRASH_WHEN");
    const char* folder = std::getenv("VX_CRASH_FOLDER");
    const char* log = std::getenv("VX_FILE_CHANGES_LOG");
    if (folder && *folder) {
        s.folder = folder;
        if (s.folder.back() != '/')
            s.folder += '/';
    }
    s.after = when && std::strcmp(when, "after") == 0;
    if (at && *at) {
        const std::string text = at;
        const size_t first = text.find(':');
        const size_t last = text.rfind(':');
        if (first == std::string::npos) {
            s.at = std::atoll(at);
        } else if (last > first) {
            const std::string kind = text.substr(0, first);
            for (int k = fileChangeCreate; k <= fileChangeSync; ++k)
                if (kind == FileChangeName(EFileChange(k)))
                    s.kind = k;
            s.suffix = text.substr(first + 1, last - first - 1);
            s.occurrence = std::atoll(text.c_str() + last + 1);
        }
    }
    if (log && *log)
        s.logFd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    s.active = s.at > 0 || s.kind >= 0 || s.logFd >= 0;
    g_settings = std::move(s);
    g_settingsRead = true;
    g_hookActive.store(g_settings.active, std::memory_order_release);
}

// Counts the change; true when the process is to end at it.
bool CountChange(EFileChange kind, const std::string& path)
{
    if (!g_hookActive.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::mutex> lock(g_hookLock);
    if (!g_settingsRead)
        ReadSettings();
    const CHookSettings& s = g_settings;
    if (!s.active || (!s.folder.empty() && path.compare(0, s.folder.size(), s.folder) != 0))
        return false;
    ++g_counted;
    if (s.logFd >= 0) {
        char line[4200];
        const int n = std::snprintf(line, sizeof line, "%lld\t%s\t%s\n", g_counted,
                                    FileChangeName(kind), path.c_str());
        if (n > 0) {
            [[maybe_unused]] const ssize_t written =
                ::write(s.logFd, line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
        }
    }
    if (s.at > 0)
        return g_counted == s.at;
    if (s.kind == int(kind) && EndsWith(path, s.suffix))
        return ++g_matched == s.occurrence;
    return false;
}

[[noreturn]] void Die()
{
    ::kill(::getpid(), SIGKILL);
    for (;;)
        ::pause();
}

// Runs change with the hook around it; what change returns.
template <class Change>
auto WithHook(EFileChange kind, const std::string& path, Change change)
{
    const bool kill = CountChange(kind, path);
    if (kill && !g_settings.after)
        Die();
    const auto result = change();
    if (kill) {
        const int saved = errno;
        Die();
        errno = saved;
    }
    return result;
}

}  // namespace

const char* FileChangeName(EFileChange kind)
{
    switch (kind) {
    case fileChangeCreate: return "create";
    case fileChangeWrite: return "write";
    case fileChangeRename: return "rename";
    case fileChangeUnlink: return "unlink";
    case fileChangeLink: return "link";
    case fileChangeTruncate: return "truncate";
    case fileChangeSync: return "sync";
    }
    return "change";
}

int OpenFileDescriptor(const std::string& path, int flags, mode_t mode)
{
    auto open = [&] {
        int fd;
        do
            fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
        while (fd < 0 && errno == EINTR);
        return fd;
    };
    if ((flags & (O_CREAT | O_TRUNC)) == 0)
        return open();
    return WithHook(fileChangeCreate, path, open);
}

bool WriteAllTo(int fd, const void* data, size_t count, const std::string& path)
{
    const iovec run{const_cast<void*>(data), count};
    return WriteRunsTo(fd, &run, 1, path);
}

bool WriteRunsTo(int fd, const iovec* runs, size_t count, const std::string& path)
{
    // A window of at most IOV_MAX runs, its first one cut where the last call stopped.
    iovec window[IOV_MAX];
    size_t next = 0;  // the first run not in the window
    size_t inWindow = 0;
    size_t first = 0;
    for (;;) {
        while (first < inWindow && window[first].iov_len == 0)
            ++first;
        if (first == inWindow) {
            if (next == count)
                return true;
            inWindow = std::min(count - next, size_t(IOV_MAX));
            std::copy(runs + next, runs + next + inWindow, window);
            next += inWindow;
            first = 0;
            continue;
        }
        const ssize_t n = WithHook(fileChangeWrite, path, [&] {
            ssize_t written;
            do
                written = first + 1 == inWindow
                              ? ::write(fd, window[first].iov_base, window[first].iov_len)
                              : ::writev(fd, window + first, int(inWindow - first));
            while (written < 0 && errno == EINTR);
            return written;
        });
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        for (size_t done = size_t(n); done > 0; ++first) {
            const size_t taken = std::min(done, window[first].iov_len);
            window[first].iov_base = static_cast<char*>(window[first].iov_base) + taken;
            window[first].iov_len -= taken;
            done -= taken;
            if (window[first].iov_len > 0)
                break;
        }
    }
}

bool SyncDescriptor(int fd, const std::string& path, bool dataOnly)
{
    return WithHook(fileChangeSync, path, [&] {
        int result;
        do
            result = dataOnly ? ::fdatasync(fd) : ::fsync(fd);
        while (result != 0 && errno == EINTR);
        return result == 0;
    });
}

bool SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Named "<folder>/." to the hook: a change inside the folder.
    const bool synced = SyncDescriptor(fd, folder + "/.", false);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

bool RenamePath(const std::string& oldPath, const std::string& newPath)
{
    return WithHook(fileChangeRename, newPath,
                    [&] { return ::rename(oldPath.c_str(), newPath.c_str()) == 0; });
}

bool RenamePathNoReplace(const std::string& oldPath, const std::string& newPath)
{
    const bool renamed = WithHook(fileChangeRename, newPath, [&] {
        return ::renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(),
                           RENAME_NOREPLACE) == 0;
    });
    if (renamed || (errno != EINVAL && errno != ENOSYS))
        return renamed;
    // The file system cannot rename without replacing: a hard link fails on an existing target.
    if (!LinkPath(oldPath, newPath))
        return false;
    UnlinkPath(oldPath);
    return true;
}

bool UnlinkPath(const std::string& path)
{
    return WithHook(fileChangeUnlink, path, [&] { return ::unlink(path.c_str()) == 0; });
}

bool LinkPath(const std::string& oldPath, const std::string& newPath)
{
    return WithHook(fileChangeLink, newPath,
                    [&] { return ::link(oldPath.c_str(), newPath.c_str()) == 0; });
}

bool TruncatePath(const std::string& path, off_t length)
{
    return WithHook(fileChangeTruncate, path,
                    [&] { return ::truncate(path.c_str(), length) == 0; });
}

void ResetFileChangeHook()
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    if (g_settings.logFd >= 0)
        ::close(g_settings.logFd);
    g_settings = CHookSettings();
    g_settingsRead = false;
    g_counted = 0;
    g_matched = 0;
    g_hookActive.store(true, std::memory_order_release);
}
