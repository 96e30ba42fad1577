// The file calls' hook and the file stream's held writes: the hook logs every change of a file
// in its folder and kills the process exactly at the change it names, before or after it.

#include "platform/FileChanges.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The environment of the hook for one scope, read again by the hook.
class CHookEnvironment {
public:
    explicit CHookEnvironment(const std::vector<std::pair<const char*, std::string>>& values)
    {
        for (const auto& [name, value] : values) {
            ::setenv(name, value.c_str(), 1);
            m_names.push_back(name);
        }
        ResetFileChangeHook();
    }
    ~CHookEnvironment()
    {
        for (const char* name : m_names)
            ::unsetenv(name);
        ResetFileChangeHook();
    }

private:
    std::vector<const char*> m_names;
};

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
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("VX_CRASH_FOLDER", folder.Path().c_str(), 1);
            ::setenv("VX_CRASH_AT", c.at, 1);
            ::setenv("VX_CRASH_WHEN", c.when, 1);
            ResetFileChangeHook();
            ChangeFiles(folder.Path(), folder.Path() + "-outside");
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        EXPECT_EQ(folder.Read(c.name), c.content);
    }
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
