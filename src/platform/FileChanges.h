#pragma once
// The calls that change files on the disk. Every creation, write, rename, unlink, link, truncate
// and sync of a file or folder that the program makes goes through these functions, so that one
// place sees each change as it reaches the operating system.
//
// The hook, for the tests of crash safety: inert unless the environment names a change. It
// counts the changes (of paths inside VX_CRASH_FOLDER when that is set, of all paths otherwise)
// and acts at the changes that its settings name. A change is named as
//   N                             the N-th change counted (from 1), or
//   kind:suffix:K                 the K-th change of that kind ("create", "write", "rename",
//                                 "unlink", "link", "truncate", "sync") of a path that ends in
//                                 suffix (for a rename and a link: its new path).
// A kill: VX_CRASH_AT names the change at which the process ends with SIGKILL, before the change
// is made or right after it (VX_CRASH_WHEN "after").
// A failing disk: VX_FAIL_AT names the change that fails, with the error VX_FAIL_ERROR ("EIO",
// the default, or "ENOSPC") and without reaching the system. VX_FAIL_MODE "once" (the default)
// fails that change only; "full" fails it and every later write and creation of a file (a full
// disk: renames, unlinks, truncates and syncs still work); "repeat" fails it and every later
// change of its kind and suffix (a file the disk keeps refusing); "broken" fails it and every
// later change (a disk that is gone). VX_FAIL_ARMED_BY names a file: VX_FAIL_AT acts only while
// it exists (a point kind:suffix:K counts only the changes made then), so that a test can arm
// the failure at a moment of its own.
// VX_FAIL_KILL_MS=n ends the process with SIGKILL n milliseconds after the first failure (the
// process runs on without it).
// A power cut: with VX_POWER_CUT=1 (and VX_CRASH_FOLDER set) the kill also undoes in the folder
// what no sync made durable, as a computer that loses its power does at the worst: each file
// gets back the bytes it had at its last sync (fsync or fdatasync of the file; none for a file
// created since and never synced), and the folder gets back the names it had at its last sync
// (creations, renames, links and unlinks since then are undone). Files and names that were
// there at the folder's first change count as durable. A sync of a file that the hook fails
// loses what it had to write, as a system that drops the pages of a failed write-back: a later
// sync makes those bytes durable only where they were written again after the failure (else
// the disk keeps what it had there, nothing beyond). The cut and the kill are one instant: no
// change of another thread comes between them.
// The failure is told on standard error, a line that begins with kFileHookFailureLine, and so
// is the kill: kFileHookKillLine, the number of the changes counted so far, the last one's kind
// and path ("file hook: killed after change 412 (write /.../s0_..._clients.txt.new)").
// VX_FILE_CHANGES_LOG names a file to which each counted change appends the line
// "N<TAB>kind<TAB>path" (written around the hook, never counted itself), so that a test can count
// a session's changes once and then choose where to kill or fail.
//
// The functions are safe to call from any thread; they set errno on failure like the calls they
// wrap (EINTR is retried).

#include <cstddef>
#include <string>
#include <sys/types.h>

struct iovec;

enum EFileChange {
    fileChangeCreate,
    fileChangeWrite,
    fileChangeRename,
    fileChangeUnlink,
    fileChangeLink,
    fileChangeTruncate,
    fileChangeSync,
};

// The start of the line on standard error of a failure the hook made: then the kind, the path
// and the error.
constexpr const char* kFileHookFailureLine = "file hook: failed ";
// The start of the line on standard error of a kill the hook made (VX_CRASH_AT, VX_FAIL_KILL_MS).
constexpr const char* kFileHookKillLine = "file hook: killed after change ";

// The kind's name in the hook's settings and log.
const char* FileChangeName(EFileChange kind);

// open(2); counted as a creation when flags hold O_CREAT or O_TRUNC. -1 on failure.
int OpenFileDescriptor(const std::string& path, int flags, mode_t mode = 0666);
// Writes all count bytes (in as many write(2) calls as the system takes; each is a change).
bool WriteAllTo(int fd, const void* data, size_t count, const std::string& path);
// Writes all bytes of the count runs, one after the other (in as many writev(2) calls as the
// system takes, each of at most IOV_MAX runs; each call is a change).
bool WriteRunsTo(int fd, const iovec* runs, size_t count, const std::string& path);
// Opened on a thread whose next writes of a file are followed at once by its sync: every
// kStep bytes that WriteAllTo and WriteRunsTo write meanwhile, the system is asked to start
// writing the file's pages to the disk (sync_file_range), so that the disk works while the rest
// are still copied and the sync waits only for the last of them. Only advice: the sync is what
// makes the bytes safe. Scopes nest; the innermost one counts.
class CWritebackAhead {
public:
    static constexpr size_t kStep = size_t(2) << 20;

    CWritebackAhead();
    ~CWritebackAhead();
    CWritebackAhead(const CWritebackAhead&) = delete;
    CWritebackAhead& operator=(const CWritebackAhead&) = delete;

    // The writes: count bytes of fd were written on this thread.
    static void Wrote(int fd, size_t count);

private:
    CWritebackAhead* m_outer;
    size_t m_unstarted = 0;  // bytes written since the last start
};
// fdatasync(2) (dataOnly) or fsync(2) of an open file.
bool SyncDescriptor(int fd, const std::string& path, bool dataOnly = true);
// fsync(2) of the folder itself.
bool SyncFolder(const std::string& folder);
bool RenamePath(const std::string& oldPath, const std::string& newPath);
// renameat2 with RENAME_NOREPLACE; fails with EEXIST when newPath exists (file systems without
// it: a hard link and the unlink of the old name).
bool RenamePathNoReplace(const std::string& oldPath, const std::string& newPath);
bool UnlinkPath(const std::string& path);
bool LinkPath(const std::string& oldPath, const std::string& newPath);
bool TruncatePath(const std::string& path, off_t length);
// ftruncate(2) of an open file (path names it for the hook).
bool TruncateDescriptor(int fd, off_t length, const std::string& path);

// What the disk refused so far in this process: every change above that failed with an error of
// the disk (EIO, ENOSPC, EDQUOT, EROFS; for a sync, any error), counted, with the last one's path
// and error. A caller that must know whether everything it wrote reached the disk, also where a
// failure was shown and passed over, compares the count before and after.
struct CDiskRefusals {
    unsigned long long count = 0;
    std::string path;
    int error = 0;
};
CDiskRefusals DiskRefusals();

// For tests: the hook reads the environment again (it reads it once, at the first change).
void ResetFileChangeHook();
// For tests: pause (none: nothing) runs in the dying thread between a power cut and the kill
// that ends the process, as long as the system may let that thread wait there; every other
// thread's change of a file waits meanwhile and never reaches the disk.
void SetPowerCutPause(void (*pause)());
