#include "platform/FileChanges.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <sys/stat.h>
#include <sys/uio.h>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

// A change that the hook's settings name (see FileChanges.h).
struct CPoint {
    long long at = 0;          // the N-th counted change; 0: by kind and suffix
    int kind = -1;             // the kind of change, -1 none
    std::string suffix;        // ... of a path ending in this
    long long occurrence = 0;  // ... its K-th such change
    long long matched = 0;     // changes of that kind and suffix counted so far

    bool IsSet() const { return at > 0 || kind >= 0; }
};

struct CHookSettings {
    bool active = false;  // some variable is set
    std::string folder;   // counted paths lie inside it ("" all)
    CPoint crash;
    bool after = false;  // kill after the change instead of before it
    CPoint fail;
    int failError = EIO;
    bool failFull = false;      // every later write and creation fails too
    bool failRepeat = false;    // every later change of the point's kind and suffix fails too
    bool failBroken = false;    // every later change fails too
    std::string armedBy;        // the point counts only once this file exists ("" always)
    long long failKillMs = -1;  // the kill after the first failure; -1 none
    bool powerCut = false;      // the kill undoes what no sync made durable
    int logFd = -1;             // VX_FILE_CHANGES_LOG, opened for appending
};

enum EAction { actionNone, actionKillBefore, actionKillAfter, actionFail };

std::mutex g_hookLock;
CHookSettings g_settings;
bool g_settingsRead = false;
std::atomic<bool> g_hookActive{true};  // until the settings were read
long long g_counted = 0;
std::string g_lastChange;  // the kind and path of the last change counted
bool g_failing = false;    // the failure named came (a full disk stays full)
// Held shared around each change while a power cut may come, and exclusively by the power cut:
// the cut never sees a change half made.
std::shared_mutex g_changeLock;

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

CPoint ParsePoint(const char* value)
{
    CPoint point;
    if (!value || !*value)
        return point;
    const std::string text = value;
    const size_t first = text.find(':');
    const size_t last = text.rfind(':');
    if (first == std::string::npos) {
        point.at = std::atoll(value);
    } else if (last > first) {
        const std::string kind = text.substr(0, first);
        for (int k = fileChangeCreate; k <= fileChangeSync; ++k)
            if (kind == FileChangeName(EFileChange(k)))
                point.kind = k;
        point.suffix = text.substr(first + 1, last - first - 1);
        point.occurrence = std::atoll(text.c_str() + last + 1);
    }
    return point;
}

// Counts the change against the point; true at the change it names.
bool Hits(CPoint& point, EFileChange kind, const std::string& path)
{
    if (point.at > 0)
        return g_counted == point.at;
    if (point.kind == int(kind) && EndsWith(path, point.suffix))
        return ++point.matched == point.occurrence;
    return false;
}

bool IsSet(const char* value) { return value && *value; }

void ReadSettings()
{
    CHookSettings s;
    const char* when = std::getenv("VX_CRASH_WHEN");
    const char* folder = std::getenv("VX_CRASH_FOLDER");
    const char* log = std::getenv("VX_FILE_CHANGES_LOG");
    const char* error = std::getenv("VX_FAIL_ERROR");
    const char* mode = std::getenv("VX_FAIL_MODE");
    const char* killMs = std::getenv("VX_FAIL_KILL_MS");
    const char* powerCut = std::getenv("VX_POWER_CUT");
    if (IsSet(folder)) {
        s.folder = folder;
        if (s.folder.back() != '/')
            s.folder += '/';
    }
    s.after = when && std::strcmp(when, "after") == 0;
    s.crash = ParsePoint(std::getenv("VX_CRASH_AT"));
    s.fail = ParsePoint(std::getenv("VX_FAIL_AT"));
    if (error && std::strcmp(error, "ENOSPC") == 0)
        s.failError = ENOSPC;
    s.failFull = mode && std::strcmp(mode, "full") == 0;
    s.failRepeat = mode && std::strcmp(mode, "repeat") == 0;
    s.failBroken = mode && std::strcmp(mode, "broken") == 0;
    if (const char* armed = std::getenv("VX_FAIL_ARMED_BY"); IsSet(armed))
        s.armedBy = armed;
    if (IsSet(killMs))
        s.failKillMs = std::atoll(killMs);
    s.powerCut = IsSet(powerCut) && std::strcmp(powerCut, "0") != 0 && !s.folder.empty();
    if (IsSet(log))
        s.logFd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    s.active = s.crash.IsSet() || s.fail.IsSet() || s.logFd >= 0;
    g_settings = std::move(s);
    g_settingsRead = true;
    g_hookActive.store(g_settings.active, std::memory_order_release);
}

// ---- The power cut ----

// What the disk holds for sure: the names of each folder at its last sync, and the bytes of
// each file at its last sync. A file is an object of its own from its creation on, whatever
// its names (a system may give a new file the number of one deleted before).
struct CDurable {
    std::map<std::string, std::map<std::string, uint64_t>> names;  // by folder
    std::map<std::pair<uint64_t, uint64_t>, uint64_t> objects;     // (device, inode)
    std::map<uint64_t, std::string> content;                       // none: never synced
    // Per object, the bytes written since its last sync (dirty), and those that a sync that
    // failed had to write (lost): a system drops such pages, so that no later sync writes them
    // unless they are written again.
    std::map<uint64_t, std::map<int64_t, int64_t>> dirty;
    std::map<uint64_t, std::map<int64_t, int64_t>> lost;
    uint64_t next = 1;
};
CDurable g_durable;  // under g_hookLock

std::pair<uint64_t, uint64_t> KeyOf(const struct stat& st)
{
    return {uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

// The bytes of an open file (also of one open for writing only); empty when it cannot be read.
std::string ReadDescriptor(int fd)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int reader = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
    std::string bytes;
    if (reader < 0)
        return bytes;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(reader, buffer, sizeof buffer, at);
        if (n <= 0)
            break;
        bytes.append(buffer, size_t(n));
        at += n;
    }
    ::close(reader);
    return bytes;
}

std::string ReadPath(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string bytes = ReadDescriptor(fd);
    ::close(fd);
    return bytes;
}

// Ranges [begin, end) of bytes, merged.
using CRanges = std::map<int64_t, int64_t>;

void RemoveRange(CRanges& ranges, int64_t begin, int64_t end)
{
    std::vector<std::pair<int64_t, int64_t>> kept;
    for (auto at = ranges.begin(); at != ranges.end();) {
        if (at->second <= begin || at->first >= end) {
            ++at;
            continue;
        }
        if (at->first < begin)
            kept.emplace_back(at->first, begin);
        if (at->second > end)
            kept.emplace_back(end, at->second);
        at = ranges.erase(at);
    }
    for (const auto& [b, e] : kept)
        ranges[b] = e;
}

void AddRange(CRanges& ranges, int64_t begin, int64_t end)
{
    if (end <= begin)
        return;
    RemoveRange(ranges, begin, end);
    ranges[begin] = end;
}

// The object of the file of that status, made (with the bytes read now as durable) when unknown.
template <class Read>
uint64_t ObjectOf(const struct stat& st, Read read)
{
    const auto key = KeyOf(st);
    if (const auto found = g_durable.objects.find(key); found != g_durable.objects.end())
        return found->second;
    const uint64_t object = g_durable.next++;
    g_durable.objects[key] = object;
    g_durable.content[object] = read();
    return object;
}

// The object of the file now at path.
uint64_t ObjectAt(const std::string& path, const struct stat& st)
{
    return ObjectOf(st, [&] { return ReadPath(path); });
}

// The names of the folder's files now, each with its object.
std::map<std::string, uint64_t> ScanFolder(const std::string& folder)
{
    std::map<std::string, uint64_t> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string path = folder + "/" + entry->d_name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names[entry->d_name] = ObjectAt(path, st);
    }
    ::closedir(dir);
    return names;
}

std::string FolderOf(const std::string& path)
{
    if (EndsWith(path, "/."))
        return path.substr(0, path.size() - 2);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Before a change of path: its folder is known (what it holds at the first change counts as
// durable); for a creation, whether the file was there.
bool PrepareDurable(EFileChange kind, const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    const std::string folder = FolderOf(path);
    if (g_durable.names.find(folder) == g_durable.names.end())
        g_durable.names[folder] = ScanFolder(folder);
    if (kind != fileChangeCreate)
        return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    ObjectAt(path, st);  // its bytes before a truncation, when it is new to the hook
    return true;
}

// The object of an open file; 0 when the system cannot tell.
uint64_t ObjectOfDescriptor(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? ObjectOf(st, [&] { return ReadDescriptor(fd); }) : 0;
}

// After a change that succeeded: a new file is an object of its own, a sync makes the bytes of
// the file, or the names of the folder, durable.
void TrackDurable(EFileChange kind, const std::string& path, int fd, bool existed)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    struct stat st {};
    if (kind == fileChangeCreate && !existed && fd >= 0 && ::fstat(fd, &st) == 0) {
        const uint64_t object = g_durable.next++;
        g_durable.objects[KeyOf(st)] = object;
        g_durable.content.erase(object);
    } else if (kind == fileChangeSync && EndsWith(path, "/.")) {
        g_durable.names[FolderOf(path)] = ScanFolder(FolderOf(path));
    } else if (kind == fileChangeSync && fd >= 0 && ::fstat(fd, &st) == 0) {
        const uint64_t object = ObjectOfDescriptor(fd);
        std::string now = ReadDescriptor(fd);
        // The bytes a failed sync lost and nothing wrote again are what the disk had before
        // (nothing where it had nothing).
        const std::string& before = g_durable.content[object];
        for (const auto& [begin, end] : g_durable.lost[object])
            for (int64_t at = begin; at < end && at < int64_t(now.size()); ++at)
                now[size_t(at)] = at < int64_t(before.size()) ? before[size_t(at)] : '\0';
        g_durable.content[object] = std::move(now);
        g_durable.dirty[object].clear();
    }
}

// Where the next write of the open file goes.
int64_t WriteOffsetOf(int fd)
{
    struct stat st {};
    if ((::fcntl(fd, F_GETFL) & O_APPEND) != 0)
        return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : -1;
    return int64_t(::lseek(fd, 0, SEEK_CUR));
}

// count bytes went to the open file at offset.
void TrackWrite(int fd, int64_t offset, int64_t count)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    const uint64_t object = ObjectOfDescriptor(fd);
    if (object == 0 || offset < 0)
        return;
    AddRange(g_durable.dirty[object], offset, offset + count);
    RemoveRange(g_durable.lost[object], offset, offset + count);
}

// A sync of the open file failed: what it had to write is lost.
void TrackFailedSync(int fd)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    const uint64_t object = ObjectOfDescriptor(fd);
    if (object == 0)
        return;
    for (const auto& [begin, end] : g_durable.dirty[object])
        AddRange(g_durable.lost[object], begin, end);
    g_durable.dirty[object].clear();
}

// The file (the open one, else the one at path) was cut to length: what it held beyond is
// neither dirty nor lost.
void TrackTruncate(int fd, const std::string& path, int64_t length)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    uint64_t object = 0;
    struct stat st {};
    if (fd >= 0)
        object = ObjectOfDescriptor(fd);
    else if (::lstat(path.c_str(), &st) == 0)
        object = ObjectAt(path, st);
    if (object == 0)
        return;
    for (CRanges* ranges : {&g_durable.dirty[object], &g_durable.lost[object]})
        RemoveRange(*ranges, length, INT64_MAX);
}

// Writes bytes to path whole, past the hook.
void PutFile(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0)
            break;
        at += size_t(n);
    }
    ::close(fd);
}

// Every folder the changes reached gets back its durable names, every file its durable bytes.
// The caller holds g_changeLock exclusively and g_hookLock.
void CutPower()
{
    for (const auto& [folder, durable] : g_durable.names) {
        for (const auto& [name, object] : ScanFolder(folder))
            if (durable.find(name) == durable.end())
                ::unlink((folder + "/" + name).c_str());
        for (const auto& [name, object] : durable) {
            const auto content = g_durable.content.find(object);
            PutFile(folder + "/" + name,
                    content == g_durable.content.end() ? std::string() : content->second);
        }
    }
}

void (*g_powerCutPause)() = nullptr;  // SetPowerCutPause

// The caller holds g_hookLock.
[[noreturn]] void Kill()
{
    // Where the kill came, for the test that reads the process's errors (past the buffer of
    // standard error, which another thread may hold).
    char line[4200];
    const int n = std::snprintf(line, sizeof line, "%s%lld (%s)\n", kFileHookKillLine, g_counted,
                                g_lastChange.c_str());
    if (n > 0) {
        [[maybe_unused]] const ssize_t written =
            ::write(STDERR_FILENO, line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
    }
    ::kill(::getpid(), SIGKILL);
    for (;;)
        ::pause();
}

[[noreturn]] void Die()
{
    if (g_settings.powerCut) {
        // The cut and the kill are one step: the locks stay held until the process is gone.
        // Another thread (the loop's, when the kill comes from the thread of VX_FAIL_KILL_MS)
        // waits at its next change and dies there; were they let go before the kill, a change
        // it made in between (the system may let the dying thread wait that long) would stay on
        // the disk after the cut, as no power cut leaves it.
        std::unique_lock<std::shared_mutex> changes(g_changeLock);
        std::lock_guard<std::mutex> lock(g_hookLock);
        CutPower();
        if (g_powerCutPause)
            g_powerCutPause();
        Kill();
    }
    const std::lock_guard<std::mutex> lock(g_hookLock);
    Kill();
}

// Counts the change and says what the hook does at it; counted tells whether it was counted.
EAction CountChange(EFileChange kind, const std::string& path, bool& counted)
{
    counted = false;
    if (!g_hookActive.load(std::memory_order_acquire))
        return actionNone;
    std::lock_guard<std::mutex> lock(g_hookLock);
    if (!g_settingsRead)
        ReadSettings();
    CHookSettings& s = g_settings;
    if (!s.active || (!s.folder.empty() && path.compare(0, s.folder.size(), s.folder) != 0))
        return actionNone;
    counted = true;
    ++g_counted;
    g_lastChange = std::string(FileChangeName(kind)) + " " + path;
    if (s.logFd >= 0) {
        char line[4200];
        const int n = std::snprintf(line, sizeof line, "%lld\t%s\t%s\n", g_counted,
                                    FileChangeName(kind), path.c_str());
        if (n > 0) {
            [[maybe_unused]] const ssize_t written =
                ::write(s.logFd, line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
        }
    }
    if (s.crash.IsSet() && Hits(s.crash, kind, path))
        return s.after ? actionKillAfter : actionKillBefore;
    if (s.fail.IsSet() && !g_failing &&
        (s.armedBy.empty() || ::access(s.armedBy.c_str(), F_OK) == 0) && Hits(s.fail, kind, path)) {
        g_failing = true;
        // The test that set the hook learns that its failure came.
        std::fprintf(stderr, "%s%s %s (%s)\n", kFileHookFailureLine, FileChangeName(kind),
                     path.c_str(), std::strerror(s.failError));
        if (s.failKillMs >= 0)
            std::thread([ms = s.failKillMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                Die();
            }).detach();
        return actionFail;
    }
    if (g_failing && (s.failBroken ||
                      (s.failRepeat && s.fail.kind == int(kind) && EndsWith(path, s.fail.suffix))))
        return actionFail;
    if (g_failing && s.failFull) {
        struct stat st {};
        // A full disk takes no byte more, and no new file; an existing file opens.
        if (kind == fileChangeWrite ||
            (kind == fileChangeCreate && ::lstat(path.c_str(), &st) != 0))
            return actionFail;
    }
    return actionNone;
}

// What a change concerns beyond its path: the open file it writes, syncs or cuts (-1 none), the
// length it cuts to.
struct CChangeOf {
    int fd = -1;
    int64_t length = -1;
};

std::mutex g_refusalLock;
CDiskRefusals g_refusals;

// A failed change, counted when the disk refused it (not when a name was taken or missing).
void NoteFailure(EFileChange kind, const std::string& path, int error)
{
    if (kind != fileChangeSync && error != EIO && error != ENOSPC && error != EDQUOT &&
        error != EROFS)
        return;
    const std::lock_guard<std::mutex> lock(g_refusalLock);
    ++g_refusals.count;
    g_refusals.path = path;
    g_refusals.error = error;
}

// Runs change with the hook around it; what change returns, or failed when the hook fails it.
// fdOf gives the descriptor a creation opened from its result, for the power cut.
template <class Change, class Result, class FdOf>
Result WithHook(EFileChange kind, const std::string& path, Change change, Result failed, FdOf fdOf,
                CChangeOf of)
{
    bool counted = false;
    const EAction action = CountChange(kind, path, counted);
    if (action == actionKillBefore)
        Die();
    const bool tracking = counted && g_settings.powerCut;
    const bool fileSync = kind == fileChangeSync && of.fd >= 0 && !EndsWith(path, "/.");
    if (action == actionFail) {
        if (tracking && fileSync) {
            std::shared_lock<std::shared_mutex> changing(g_changeLock);
            TrackFailedSync(of.fd);
        }
        NoteFailure(kind, path, g_settings.failError);
        errno = g_settings.failError;
        return failed;
    }
    Result result;
    if (tracking) {
        std::shared_lock<std::shared_mutex> changing(g_changeLock);
        const bool existed = PrepareDurable(kind, path);
        const int64_t offset =
            kind == fileChangeWrite && of.fd >= 0 ? WriteOffsetOf(of.fd) : int64_t(-1);
        result = change();
        const int saved = errno;
        if (result != failed) {
            if (kind == fileChangeWrite)
                TrackWrite(of.fd, offset, int64_t(result));
            else if (kind == fileChangeTruncate)
                TrackTruncate(of.fd, path, of.length);
            else
                TrackDurable(kind, path, kind == fileChangeCreate ? fdOf(result) : of.fd, existed);
        }
        errno = saved;
    } else {
        result = change();
    }
    if (result == failed) {
        const int saved = errno;
        NoteFailure(kind, path, saved);
        errno = saved;
    }
    if (action == actionKillAfter) {
        const int saved = errno;
        Die();
        errno = saved;
    }
    return result;
}

template <class Change, class Result>
Result WithHook(EFileChange kind, const std::string& path, Change change, Result failed,
                CChangeOf of = {})
{
    return WithHook(
        kind, path, change, failed, [](const Result&) { return -1; }, of);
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
    return WithHook(
        fileChangeCreate, path, open, -1, [](int fd) { return fd; }, CChangeOf{});
}

bool WriteAllTo(int fd, const void* data, size_t count, const std::string& path)
{
    const iovec run{const_cast<void*>(data), count};
    return WriteRunsTo(fd, &run, 1, path);
}

namespace {
thread_local CWritebackAhead* t_writebackAhead = nullptr;
}  // namespace

CWritebackAhead::CWritebackAhead() : m_outer(t_writebackAhead) { t_writebackAhead = this; }

CWritebackAhead::~CWritebackAhead() { t_writebackAhead = m_outer; }

void CWritebackAhead::Wrote(int fd, size_t count)
{
    CWritebackAhead* scope = t_writebackAhead;
    if (!scope)
        return;
    scope->m_unstarted += count;
    if (scope->m_unstarted < kStep)
        return;
    scope->m_unstarted = 0;
    // The whole file: pages written back already are passed over. A failure changes nothing;
    // the sync reports what fails.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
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
        const ssize_t n = WithHook(
            fileChangeWrite, path,
            [&] {
                ssize_t written;
                do
                    written = first + 1 == inWindow
                                  ? ::write(fd, window[first].iov_base, window[first].iov_len)
                                  : ::writev(fd, window + first, int(inWindow - first));
                while (written < 0 && errno == EINTR);
                return written;
            },
            ssize_t(-1), CChangeOf{fd, -1});
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        CWritebackAhead::Wrote(fd, size_t(n));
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
    return WithHook(
        fileChangeSync, path,
        [&] {
            int result;
            do
                result = dataOnly ? ::fdatasync(fd) : ::fsync(fd);
            while (result != 0 && errno == EINTR);
            return result == 0;
        },
        false, CChangeOf{fd, -1});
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
    return WithHook(
        fileChangeRename, newPath, [&] { return ::rename(oldPath.c_str(), newPath.c_str()) == 0; },
        false);
}

bool RenamePathNoReplace(const std::string& oldPath, const std::string& newPath)
{
    const bool renamed = WithHook(
        fileChangeRename, newPath,
        [&] {
            return ::renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(),
                               RENAME_NOREPLACE) == 0;
        },
        false);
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
    return WithHook(
        fileChangeUnlink, path, [&] { return ::unlink(path.c_str()) == 0; }, false);
}

bool LinkPath(const std::string& oldPath, const std::string& newPath)
{
    return WithHook(
        fileChangeLink, newPath, [&] { return ::link(oldPath.c_str(), newPath.c_str()) == 0; },
        false);
}

bool TruncatePath(const std::string& path, off_t length)
{
    return WithHook(
        fileChangeTruncate, path, [&] { return ::truncate(path.c_str(), length) == 0; }, false,
        CChangeOf{-1, int64_t(length)});
}

bool TruncateDescriptor(int fd, off_t length, const std::string& path)
{
    return WithHook(
        fileChangeTruncate, path,
        [&] {
            int result;
            do
                result = ::ftruncate(fd, length);
            while (result != 0 && errno == EINTR);
            return result == 0;
        },
        false, CChangeOf{fd, int64_t(length)});
}

CDiskRefusals DiskRefusals()
{
    const std::lock_guard<std::mutex> lock(g_refusalLock);
    return g_refusals;
}

void SetPowerCutPause(void (*pause)()) { g_powerCutPause = pause; }

void ResetFileChangeHook()
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    if (g_settings.logFd >= 0)
        ::close(g_settings.logFd);
    g_settings = CHookSettings();
    g_settingsRead = false;
    g_counted = 0;
    g_lastChange.clear();
    g_failing = false;
    g_durable = CDurable();
    g_hookActive.store(true, std::memory_order_release);
}
