// The file calls' hook and the file stream's held writes: the hook logs every change of a file
// in its folder and kills the process exactly at the change it names, before or after it.

#include "platform/FileChanges.h"
#include "platform/FileSystem.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include "FileHookEnvironment.h"
#include "FileSizeLimit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using CHookEnvironment = CFileHookEnvironment;

// A few changes in the folder: a file written in two flushes, renamed, linked, cut, synced and
// removed, and one change outside the folder.
void ChangeFiles(const std::string& folder, const std::string& outside)
{
    CFileStream file(folder + "/a.txt", CFileStream::modeWrite);
    file.Write("one", 3);
    file.Flush();
    file.Write("two", 3);
    file.Sync();
    file.Close();
    RenameFile(folder + "/a.txt", folder + "/b.txt");
    LinkPath(folder + "/b.txt", folder + "/c.txt");
    TruncatePath(folder + "/c.txt", 2);
    SyncDirectoryOf(folder + "/c.txt");
    RemoveFile(folder + "/b.txt");
    CFileStream other(outside, CFileStream::modeWrite);
    other.Write("x", 1);
    other.Close();
}

std::vector<std::string> LogLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace

TEST(FileChanges, TheHookLogsEveryChangeInsideItsFolder)
{
    CTempDir folder;
    CTempDir other;
    const std::string log = other.File("changes.txt");
    {
        const CHookEnvironment hook(
            {{"VX_FILE_CHANGES_LOG", log}, {"VX_CRASH_FOLDER", folder.Path()}});
        ChangeFiles(folder.Path(), other.File("outside.txt"));
    }
    const std::string f = folder.Path();
    const std::vector<std::string> expected = {
        "1\tcreate\t" + f + "/a.txt",   "2\twrite\t" + f + "/a.txt",  "3\twrite\t" + f + "/a.txt",
        "4\tsync\t" + f + "/a.txt",     "5\trename\t" + f + "/b.txt", "6\tlink\t" + f + "/c.txt",
        "7\ttruncate\t" + f + "/c.txt", "8\tsync\t" + f + "/.",       "9\tunlink\t" + f + "/b.txt"};
    EXPECT_EQ(LogLines(log), expected);
}

TEST(FileChanges, TheHookKillsAtTheChangeItNames)
{
    struct Case {
        const char* at;
        const char* when;
        const char* content;  // of the file that remains, "-" for none
        const char* name;     // its name
    } cases[] = {
        {"2", "before", "", "a.txt"},  // the first write never came
        {"2", "after", "one", "a.txt"},
        {"write:/a.txt:2", "before", "one", "a.txt"},
        {"sync:/a.txt:1", "after", "onetwo", "a.txt"},
        {"rename:/b.txt:1", "before", "onetwo", "a.txt"},
        {"rename:/b.txt:1", "after", "onetwo", "b.txt"},
        {"truncate:/c.txt:1", "after", "on", "c.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.at) + " " + c.when);
        CTempDir folder;
        ExpectKilledWhileRunning([&] {
            ::setenv("VX_CRASH_FOLDER", folder.Path().c_str(), 1);
            ::setenv("VX_CRASH_AT", c.at, 1);
            ::setenv("VX_CRASH_WHEN", c.when, 1);
            ResetFileChangeHook();
            ChangeFiles(folder.Path(), folder.Path() + "-outside");
        });
        EXPECT_EQ(folder.Read(c.name), c.content);
    }
}

namespace {
// The outcome of each of a few changes in the folder, "ok" or the error's name: a file created,
// written, synced, written again, renamed; another file created; the first opened again.
std::vector<std::string> TryChanges(const std::string& folder)
{
    std::vector<std::string> outcomes;
    const auto note = [&](bool done) {
        outcomes.push_back(done ? "ok" : errno == ENOSPC ? "ENOSPC" : errno == EIO ? "EIO" : "?");
    };
    const int fd = OpenFileDescriptor(folder + "/a.txt", O_WRONLY | O_CREAT | O_TRUNC);
    note(fd >= 0);
    note(WriteAllTo(fd, "one", 3, folder + "/a.txt"));
    note(SyncDescriptor(fd, folder + "/a.txt"));
    note(WriteAllTo(fd, "two", 3, folder + "/a.txt"));
    ::close(fd);
    note(RenamePath(folder + "/a.txt", folder + "/b.txt"));
    const int other = OpenFileDescriptor(folder + "/c.txt", O_WRONLY | O_CREAT | O_TRUNC);
    note(other >= 0);
    const int again = OpenFileDescriptor(folder + "/b.txt", O_WRONLY | O_CREAT | O_APPEND);
    note(again >= 0);
    for (const int open : {other, again})
        if (open >= 0)
            ::close(open);
    return outcomes;
}
}  // namespace

// The hook fails the change it names with the error it is given, that change only, or (a full
// disk) that change and every later write and creation of a new file; the process goes on.
TEST(FileChanges, TheHookFailsTheChangeItNames)
{
    struct Case {
        const char* at;
        const char* error;
        const char* mode;
        std::vector<std::string> outcomes;  // create, write, sync, write, rename, create, open
    };
    // clang-format off
    const Case cases[] = {
        {"write:/a.txt:1", "EIO", "once", {"ok", "EIO", "ok", "ok", "ok", "ok", "ok"}},
        {"2", "ENOSPC", "full", {"ok", "ENOSPC", "ok", "ENOSPC", "ok", "ENOSPC", "ok"}},
        {"sync:/a.txt:1", "EIO", "once", {"ok", "ok", "EIO", "ok", "ok", "ok", "ok"}},
        {"sync:/a.txt:1", "ENOSPC", "full", {"ok", "ok", "ENOSPC", "ENOSPC", "ok", "ENOSPC", "ok"}},
        {"rename:/b.txt:1", "EIO", "once", {"ok", "ok", "ok", "ok", "EIO", "ok", "ok"}},
        {"create:/c.txt:1", "EIO", "once", {"ok", "ok", "ok", "ok", "ok", "EIO", "ok"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.at) + " " + c.error + " " + c.mode);
        CTempDir folder;
        const CHookEnvironment hook({{"VX_CRASH_FOLDER", folder.Path()},
                                     {"VX_FAIL_AT", c.at},
                                     {"VX_FAIL_ERROR", c.error},
                                     {"VX_FAIL_MODE", c.mode}});
        EXPECT_EQ(TryChanges(folder.Path()), c.outcomes);
    }
    // Outside the folder nothing fails.
    CTempDir folder;
    CTempDir outside;
    const CHookEnvironment hook(
        {{"VX_CRASH_FOLDER", folder.Path()}, {"VX_FAIL_AT", "1"}, {"VX_FAIL_MODE", "full"}});
    EXPECT_EQ(TryChanges(outside.Path()), std::vector<std::string>(7, "ok"));
}

// VX_FAIL_KILL_MS: the process ends with SIGKILL a moment after the failure, whatever it does
// then; one whose failure never comes goes on.
TEST(FileChanges, TheHookEndsTheProcessAMomentAfterItsFailure)
{
    for (const char* at : {"write:/a.txt:1", "write:/a.txt:9"}) {
        SCOPED_TRACE(at);
        CTempDir folder;
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("VX_CRASH_FOLDER", folder.Path().c_str(), 1);
            ::setenv("VX_FAIL_AT", at, 1);
            ::setenv("VX_FAIL_KILL_MS", "50", 1);
            ResetFileChangeHook();
            TryChanges(folder.Path());
            // Far longer than the moment: only the kill ends this.
            for (int i = 0; i < 600; ++i)
                ::usleep(100000);
            ::_exit(0);
        }
        if (std::string(at) == "write:/a.txt:9") {
            ::kill(child, SIGTERM);  // the failure never came: the child waits for this
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), std::string(at) == "write:/a.txt:1" ? SIGKILL : SIGTERM);
    }
}

// A power cut at the kill: each file gets back the bytes of its last sync (none for a file
// never synced), each folder the names of its last sync; what was there at the folder's first
// change counts as durable.
TEST(FileChanges, APowerCutUndoesWhatNoSyncMadeDurable)
{
    for (const bool folderSynced : {false, true}) {
        SCOPED_TRACE(folderSynced ? "the folder synced at the end" : "the folder synced before");
        CTempDir folder;
        folder.Write("pre.txt", "pre");
        const std::string f = folder.Path();
        ExpectKilledWhileRunning([&] {
            ::setenv("VX_CRASH_FOLDER", f.c_str(), 1);
            ::setenv("VX_CRASH_AT", "create:/end.txt:1", 1);
            ::setenv("VX_POWER_CUT", "1", 1);
            ResetFileChangeHook();
            int fd = OpenFileDescriptor(f + "/a.txt", O_WRONLY | O_CREAT | O_TRUNC);
            WriteAllTo(fd, "one", 3, f + "/a.txt");
            SyncDescriptor(fd, f + "/a.txt");
            WriteAllTo(fd, "two", 3, f + "/a.txt");
            ::close(fd);
            SyncFolder(f);
            fd = OpenFileDescriptor(f + "/b.txt", O_WRONLY | O_CREAT | O_TRUNC);
            WriteAllTo(fd, "bbb", 3, f + "/b.txt");
            SyncDescriptor(fd, f + "/b.txt");
            ::close(fd);
            fd = OpenFileDescriptor(f + "/c.txt", O_WRONLY | O_CREAT | O_TRUNC);
            WriteAllTo(fd, "ccc", 3, f + "/c.txt");
            ::close(fd);
            RenamePath(f + "/pre.txt", f + "/d.txt");
            TruncatePath(f + "/a.txt", 1);
            if (folderSynced)
                SyncFolder(f);
            OpenFileDescriptor(f + "/end.txt", O_WRONLY | O_CREAT | O_TRUNC);
        });
        const std::set<std::string> expected =
            folderSynced ? std::set<std::string>{"a.txt", "b.txt", "c.txt", "d.txt"}
                         : std::set<std::string>{"a.txt", "pre.txt"};
        EXPECT_EQ(folder.Entries(), expected);
        EXPECT_EQ(folder.Read("a.txt"), "one");
        if (folderSynced) {
            EXPECT_EQ(folder.Read("b.txt"), "bbb");
            EXPECT_EQ(folder.Read("c.txt"), "");  // its name reached the disk, its bytes not
            EXPECT_EQ(folder.Read("d.txt"), "pre");
        } else {
            EXPECT_EQ(folder.Read("pre.txt"), "pre");
        }
    }
}

// A sync that failed lost what it had to write: a later sync that trusts it leaves the disk with
// what it had there, one that follows a new write of the bytes makes them durable.
TEST(FileChanges, APowerCutAfterAFailedSyncKeepsOnlyWhatWasWrittenAgain)
{
    for (const bool writtenAgain : {false, true}) {
        SCOPED_TRACE(writtenAgain ? "written again" : "synced again");
        CTempDir folder;
        const std::string f = folder.Path();
        ExpectKilledWhileRunning([&] {
            ::setenv("VX_CRASH_FOLDER", f.c_str(), 1);
            ::setenv("VX_CRASH_AT", "create:/end.txt:1", 1);
            ::setenv("VX_FAIL_AT", "sync:/a.txt:2", 1);
            ::setenv("VX_POWER_CUT", "1", 1);
            ResetFileChangeHook();
            const std::string a = f + "/a.txt";
            const int fd = OpenFileDescriptor(a, O_WRONLY | O_CREAT | O_TRUNC);
            WriteAllTo(fd, "one", 3, a);
            SyncDescriptor(fd, a);
            SyncFolder(f);
            WriteAllTo(fd, "two", 3, a);
            if (SyncDescriptor(fd, a))
                ::_exit(1);  // the failure never came
            if (writtenAgain) {
                ::lseek(fd, 3, SEEK_SET);
                WriteAllTo(fd, "TWO", 3, a);
            }
            SyncDescriptor(fd, a);
            ::close(fd);
            OpenFileDescriptor(f + "/end.txt", O_WRONLY | O_CREAT | O_TRUNC);
        });
        EXPECT_EQ(folder.Read("a.txt"), writtenAgain ? "oneTWO" : std::string("one\0\0\0", 6));
    }
}

namespace {
// The moments of a power cut that comes from the thread of VX_FAIL_KILL_MS while the process's
// own thread goes on, in a child process.
std::atomic<bool> g_cutDone{false};
std::atomic<bool> g_changing{false};
std::atomic<bool> g_changed{false};

// The dying thread stands between the cut and the kill until the other thread has made its
// changes, or (when they wait, as they must) a while after it began them.
void StandAfterTheCut()
{
    g_cutDone = true;
    while (!g_changing)
        ::usleep(1000);
    for (int i = 0; i < 2000 && !g_changed; ++i)
        ::usleep(1000);
}
}  // namespace

// A power cut from another thread than the one that changes the files (the kill a moment after
// a failure): the cut and the kill are one instant, and nothing the changing thread does after
// the cut reaches the disk, however long the system lets the dying thread wait before the kill.
// (Let go before the kill, a turn's commit could put its staged file in place over the cut, with
// its log records cut away: a restore would find the state after a turn whose inputs it lacks.)
TEST(FileChanges, NoChangeComesBetweenAPowerCutAndItsKill)
{
    CTempDir folder;
    const std::string f = folder.Path();
    folder.Write("b.txt", "old");
    ExpectKilledWhileRunning([&] {
        ::setenv("VX_CRASH_FOLDER", f.c_str(), 1);
        ::setenv("VX_FAIL_AT", "create:/fail.txt:1", 1);
        ::setenv("VX_FAIL_KILL_MS", "0", 1);
        ::setenv("VX_POWER_CUT", "1", 1);
        ResetFileChangeHook();
        SetPowerCutPause(&StandAfterTheCut);
        // The log's bytes and the staged file's, and the staged file's name, durable.
        const std::string a = f + "/a.txt", staged = f + "/staged.txt";
        const int fd = OpenFileDescriptor(a, O_WRONLY | O_CREAT | O_TRUNC);
        WriteAllTo(fd, "one", 3, a);
        SyncDescriptor(fd, a);
        const int stagedFd = OpenFileDescriptor(staged, O_WRONLY | O_CREAT | O_TRUNC);
        WriteAllTo(stagedFd, "new", 3, staged);
        SyncDescriptor(stagedFd, staged);
        ::close(stagedFd);
        SyncFolder(f);
        if (OpenFileDescriptor(f + "/fail.txt", O_WRONLY | O_CREAT | O_TRUNC) >= 0)
            ::_exit(1);  // the failure never came
        while (!g_cutDone)
            ::usleep(1000);
        // The rest of a turn's commit: the log's records synced, the staged file in place.
        g_changing = true;
        WriteAllTo(fd, "two", 3, a);
        SyncDescriptor(fd, a);
        RenamePath(staged, f + "/b.txt");
        SyncFolder(f);
        g_changed = true;
        for (;;)
            ::pause();
    });
    EXPECT_EQ(folder.Read("a.txt"), "one");
    EXPECT_EQ(folder.Read("b.txt"), "old");
    EXPECT_EQ(folder.Read("staged.txt"), "new");
}

TEST(FileChanges, HeldWritesReachTheFileOnlyWhenReleased)
{
    CTempDir folder;
    const std::string path = folder.File("data.txt");
    CFileStream file(path, CFileStream::modeAppend);
    file.Write("kept\n", 5);
    file.Flush();
    file.HoldWrites();
    const std::string big(200000, 'x');  // beyond the stream's buffer
    file.Write(big.data(), big.size());
    file.Flush();
    EXPECT_EQ(folder.Read("data.txt"), "kept\n");
    EXPECT_EQ(file.GetGatheredSize(), big.size());
    EXPECT_EQ(file.GetLength(), int64_t(5 + big.size()));
    file.ReleaseWrites();
    EXPECT_EQ(folder.Read("data.txt"), "kept\n" + big);
    EXPECT_EQ(file.GetGatheredSize(), 0u);

    // A hold of many small writes over several of the stream's blocks keeps their order; one
    // that is dropped leaves nothing; the writes after it go on where the file ends.
    std::string expected = folder.Read("data.txt");
    file.HoldWrites();
    std::string burst;
    for (int line = 0; line < 300000; ++line)
        burst += "line " + std::to_string(line) + "\n";
    for (size_t at = 0; at < burst.size(); at += 7)
        file.Write(burst.data() + at, std::min<size_t>(7, burst.size() - at));
    EXPECT_EQ(file.GetGatheredSize(), burst.size());
    EXPECT_EQ(file.GetPosition(), int64_t(expected.size() + burst.size()));
    file.ReleaseWrites();
    expected += burst;
    EXPECT_EQ(folder.Read("data.txt"), expected);
    file.HoldWrites();
    file.Write(burst.data(), burst.size());
    file.DropHeldWrites();
    file.Write("after\n", 6);
    file.Flush();
    EXPECT_EQ(folder.Read("data.txt"), expected + "after\n");
}

namespace {
// A shared piece given as runs of the sizes named: ("line", n) n table lines of three short runs
// each, ("run", n) one run of n bytes; "copied line" and "copied" the same handed by
// CRunSink::Copy (bytes the sink takes at once) instead of as runs.
class CRunsPiece : public CSharedFileBytes {
public:
    explicit CRunsPiece(const std::vector<std::pair<std::string, size_t>>& parts)
    {
        Append("header\tline\r\n", false);
        for (const auto& [kind, n] : parts) {
            const bool copied = kind.starts_with("copied");
            if (kind == "run" || kind == "copied") {
                Append(std::string(n, char('a' + m_runs.size() % 26)), copied);
                continue;
            }
            for (size_t line = 0; line < n; ++line) {
                Append("session\t1\t", copied);
                Append(std::to_string(line * 7919) + "\t0.25\t" + std::to_string(line), copied);
                Append("\r\n", copied);
            }
        }
    }
    size_t GetSize() const override { return m_size; }
    void HandRuns(CRunSink& sink) const override
    {
        for (size_t k = 0; k < m_runs.size(); ++k) {
            if (m_copied[k])
                sink.Copy(m_runs[k].data(), m_runs[k].size());
            else
                sink.Add(m_runs[k].data(), m_runs[k].size());
        }
    }
    // The piece's bytes, the runs one after the other.
    std::string Joined() const
    {
        std::string joined;
        for (const std::string& run : m_runs)
            joined += run;
        return joined;
    }

private:
    void Append(std::string run, bool copied)
    {
        m_size += run.size();
        m_runs.push_back(std::move(run));
        m_copied.push_back(copied);
    }

    std::vector<std::string> m_runs;
    std::vector<bool> m_copied;
    size_t m_size = 0;
};

using Parts = std::vector<std::pair<std::string, size_t>>;

// The pieces of the cases below: lines over several of the stream's windows, runs of every size
// around the one at which runs are no longer copied, more runs than one writev takes, bytes
// copied in among runs, a copy larger than a window.
std::vector<std::shared_ptr<const CRunsPiece>> TestPieces()
{
    return {
        std::make_shared<const CRunsPiece>(Parts{{"line", 20000}}),
        std::make_shared<const CRunsPiece>(
            Parts{{"run", 4095}, {"line", 3}, {"run", 4096}, {"run", 1}, {"run", 300000}}),
        std::make_shared<const CRunsPiece>([] {
            Parts parts;
            for (size_t k = 0; k < 1500; ++k)
                parts.insert(parts.end(), {{"run", 5000 + k}, {"line", 1}});
            return parts;
        }()),
        std::make_shared<const CRunsPiece>(Parts{{"line", 1}}),
        std::make_shared<const CRunsPiece>(Parts{{"copied line", 20000},
                                                 {"run", 5000},
                                                 {"copied line", 1},
                                                 {"line", 2},
                                                 {"copied", 600000},
                                                 {"copied", 0},
                                                 {"run", 4096},
                                                 {"copied line", 3}}),
        std::make_shared<const CRunsPiece>([] {
            Parts parts;
            for (size_t k = 0; k < 1500; ++k)
                parts.insert(parts.end(), {{"run", 5000 + k}, {"copied line", 1}});
            return parts;
        }()),
        // With the header, a writev's worth of runs that go from where they are, then bytes
        // copied (none first).
        std::make_shared<const CRunsPiece>([] {
            Parts parts(1023, {"run", 4096});
            parts.insert(parts.end(), {{"copied", 0}, {"copied line", 2}});
            return parts;
        }()),
    };
}

}  // namespace

// Held pieces are written from their runs, not joined first: the file holds exactly the joined
// bytes, with the stream's own writes in their places between them, held or not. The own
// writes of a hold share its blocks across the pieces between them: short ones, and ones that
// fill a block and go on in the next; a second hold takes the blocks the first one left.
TEST(FileChanges, SharedPiecesWriteTheirJoinedBytes)
{
    CTempDir folder;
    const auto pieces = TestPieces();
    // One for each piece: a few bytes, more than a hold's block of 1 MB, and sizes between.
    const size_t ownSizes[] = {5, 70000, 3, (size_t(1) << 20) + 3, 1, 400000, 2};
    ASSERT_EQ(std::size(ownSizes), pieces.size());
    std::vector<std::string> joined;
    for (const auto& piece : pieces)
        joined.push_back(piece->Joined());
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "not held");
        const std::string path = folder.File(held ? "held.xls" : "plain.xls");
        CFileStream file(path, CFileStream::modeAppend);
        std::string expected;
        for (int round = 0; round < (held ? 2 : 1); ++round) {
            if (held)
                file.HoldWrites();
            for (size_t k = 0; k < pieces.size(); ++k) {
                std::string own(ownSizes[k], char('a' + (k + size_t(round)) % 26));
                own.back() = '\n';
                file.Write(own.data(), own.size());
                file.WriteSharedPiece(pieces[k]);
                expected += own + joined[k];
            }
            file.Write("end\r\n", 5);
            expected += "end\r\n";
            if (held && round == 0) {
                EXPECT_EQ(CTempDir::ReadBytes(path), "");
            }
            file.Sync();
            EXPECT_TRUE(CTempDir::ReadBytes(path) == expected) << "round " << round;
        }
    }
    // Joined in memory, after bytes there were.
    for (const auto& piece : pieces) {
        std::vector<uint8_t> bytes = {'x'};
        piece->AppendTo(bytes);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "x" + piece->Joined());
    }
}

// A write that the system cuts short in the middle of a piece, and the failing one after it:
// the release fails and leaves the file as it was before the hold (no cut line), the bytes
// still held; once the system takes bytes again, the next release writes them whole, the same
// bytes as one plain write of them all. So does a release in one step with its sync.
TEST(FileChanges, AFailedReleaseOfHeldPiecesLeavesTheFileAsItWasAndWritesThemWholeLater)
{
    CTempDir folder;
    const auto pieces = TestPieces();
    std::string all = "before\n";
    for (const auto& piece : pieces)
        all += piece->Joined();
    size_t copiedFrom = 7;  // where the piece of copied lines starts
    for (size_t k = 0; k < 4; ++k)
        copiedFrom += pieces[k]->GetSize();
    // In a copied window, at the end of one, in a large run, among copied lines, in a copy
    // larger than a window, in the last piece; a release with its sync in two of them.
    const std::pair<size_t, bool> cases[] = {{100000, false},
                                             {262144 + 7, true},
                                             {pieces[0]->GetSize() + 9000, false},
                                             {copiedFrom + 100000, false},
                                             {copiedFrom + pieces[4]->GetSize() - 300000, false},
                                             {all.size() - 3, true}};
    for (const auto& [limit, sync] : cases) {
        {
            SCOPED_TRACE(std::to_string(limit) + (sync ? " with its sync" : ""));
            const std::string plainPath = folder.File("plain.xls");
            const std::string heldPath = folder.File("held.xls");
            std::remove(plainPath.c_str());
            std::remove(heldPath.c_str());
            CFileStream file(heldPath, CFileStream::modeAppend);
            file.Write("before\n", 7);
            file.Flush();
            file.HoldWrites();
            for (const auto& piece : pieces)
                file.WriteSharedPiece(piece);
            {
                const CFileSizeLimit sizeLimit(limit);
                if (sync)
                    EXPECT_THROW(file.SyncHeldWrites(), CFileException);
                else
                    EXPECT_THROW(file.ReleaseWrites(), CFileException);
            }
            EXPECT_EQ(folder.Read("held.xls"), "before\n");
            EXPECT_TRUE(file.IsHoldingWrites());
            EXPECT_EQ(file.GetGatheredSize(), all.size() - 7);
            EXPECT_EQ(file.GetLength(), int64_t(all.size()));
            if (sync)
                file.SyncHeldWrites();
            else
                file.ReleaseWrites();
            EXPECT_FALSE(file.IsHoldingWrites());
            EXPECT_EQ(file.GetGatheredSize(), 0u);
            const int fd = ::open(plainPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            EXPECT_TRUE(WriteAllTo(fd, all.data(), all.size(), plainPath));
            ::close(fd);
            EXPECT_TRUE(folder.Read("held.xls") == folder.Read("plain.xls"));
        }
    }
}

// A plain write (no hold) that the system cuts short leaves no part of its bytes, and the
// writes after it go on where the file ended before it; a dropped hold whose release failed
// leaves the file as it was before the hold.
TEST(FileChanges, AFailedPlainWriteLeavesNoPartOfItsBytes)
{
    CTempDir folder;
    const std::string path = folder.File("data.txt");
    CFileStream file(path, CFileStream::modeWrite);
    file.Write("kept\n", 5);
    file.Flush();
    const std::string big(300000, 'x');
    {
        const CFileSizeLimit sizeLimit(100000);
        EXPECT_THROW(file.Write(big.data(), big.size()), CFileException);
        EXPECT_EQ(folder.Read("data.txt"), "kept\n");
        file.Write("small\n", 6);
        EXPECT_THROW(file.Write(big.data(), 120000), CFileException);
        EXPECT_EQ(folder.Read("data.txt"), "kept\n");
        file.HoldWrites();
        file.Write(big.data(), big.size());
        EXPECT_THROW(file.ReleaseWrites(), CFileException);
        file.DropHeldWrites();
    }
    EXPECT_EQ(folder.Read("data.txt").size(), 5u);
    file.Write("after\n", 6);
    file.Close();
    EXPECT_EQ(folder.Read("data.txt"), "kept\nafter\n");
}

// A cut that the system refuses stays owed, whatever fails after it, and the next write makes it
// before its bytes: a hold dropped after its sync failed and the disk went (the cut back refused
// too), and a cut owed by the caller (OweCutBack) that a sync could not make either.
TEST(FileChanges, ACutTheSystemRefusesIsMadeBeforeTheNextWrite)
{
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "a dropped hold" : "an owed cut");
        CTempDir folder;
        const std::string path = folder.File("data.txt");
        CFileStream file(path, CFileStream::modeWrite);
        file.Write("kept\n", 5);
        file.Sync();
        if (held) {
            const CHookEnvironment hook({{"VX_CRASH_FOLDER", folder.Path()},
                                         {"VX_FAIL_AT", "sync:/data.txt:1"},
                                         {"VX_FAIL_MODE", "broken"}});
            file.HoldWrites();
            file.Write("dropped\n", 8);
            EXPECT_THROW(file.SyncHeldWrites(), CFileException);
            file.DropHeldWrites();
        } else {
            file.Write("dropped\n", 8);
            file.Flush();
            file.OweCutBack(5);
            const CHookEnvironment hook({{"VX_CRASH_FOLDER", folder.Path()},
                                         {"VX_FAIL_AT", "truncate:/data.txt:1"},
                                         {"VX_FAIL_MODE", "repeat"}});
            EXPECT_THROW(file.Sync(), CFileException);
            EXPECT_THROW(file.Write("lost\n", 5); file.Flush(), CFileException);
        }
        EXPECT_EQ(folder.Read("data.txt"), "kept\ndropped\n");
        EXPECT_TRUE(file.IsCutBackOwed());
        EXPECT_EQ(file.GetLength(), 5);
        file.Write("after\n", 6);
        file.Close();
        EXPECT_EQ(folder.Read("data.txt"), "kept\nafter\n");
    }
}

namespace {
// How many of the file's pages the system's cache holds.
size_t CachedPages(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    const off_t length = fd >= 0 ? ::lseek(fd, 0, SEEK_END) : 0;
    void* map =
        length > 0 ? ::mmap(nullptr, size_t(length), PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    size_t cached = 0;
    if (map != MAP_FAILED) {
        const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        std::vector<unsigned char> resident((size_t(length) + page - 1) / page);
        if (::mincore(map, size_t(length), resident.data()) == 0)
            cached = size_t(std::count_if(resident.begin(), resident.end(),
                                          [](unsigned char r) { return (r & 1) != 0; }));
        ::munmap(map, size_t(length));
    }
    if (fd >= 0)
        ::close(fd);
    return cached;
}
}  // namespace

// A session's log and data file grow by gigabytes and are not read back: what Sync has put on
// the disk leaves the system's cache, but for the last page, which is not full yet.
TEST(FileChanges, SyncedPagesLeaveTheSystemsCache)
{
    CTempDir folder;
    struct statfs fs {};
    ASSERT_EQ(::statfs(folder.Path().c_str(), &fs), 0);
    if (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC)
        GTEST_SKIP() << "the test folder is in memory, where every page stays cached";
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    CFileStream file(folder.File("log"), CFileStream::modeAppend);
    const std::string block(64 * page + page / 2, 'x');
    file.Write(block.data(), block.size());
    file.Flush();
    ASSERT_GE(CachedPages(folder.File("log")), 64u);
    file.Sync();
    EXPECT_LE(CachedPages(folder.File("log")), 1u);
    // The next sync drops what came since, the page left over included.
    file.HoldWrites();
    file.Write(block.data(), block.size());
    file.Sync();
    EXPECT_LE(CachedPages(folder.File("log")), 1u);
    EXPECT_EQ(folder.Read("log"), block + block);
}
