/*
 * Checks the path, file and disk-space helpers by calling them and comparing the result, the error
 * number and what is then on disk. The path functions run through tables of inputs, while the
 * tests that change the disk each work in a CTempDir of their own. Setup steps use ASSERT, so a
 * test stops when its ground is missing. Error variables start at -1, so that an expected 0 must
 * have been written by the call. HoldersOf serves the two tests of RemoveFileFreedAfterExit, which
 * keep a descriptor open on the removed file to go on recognising it.
 */
#include "platform/FileSystem.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Exactly one slash joins the parts, and leading slashes of the name are dropped. A name of only
// slashes counts as empty and adds nothing: "/a" with "/" stays "/a". With an empty directory the
// result is relative, so "/b" becomes "b".
TEST(FileSystem, JoinPath)
{
    struct Case {
        const char* directory;
        const char* name;
        const char* expected;
    } cases[] = {
        {"/a", "b", "/a/b"},
        {"/a/", "b", "/a/b"},
        {"/", "b", "/b"},
        {"/a", "b/c", "/a/b/c"},
        {"/a", "/b", "/a/b"},
        {"/a", "//b", "/a/b"},
        {"", "b", "b"},
        {"", "/b", "b"},
        {"/a", "", "/a"},
        {"/a", "/", "/a"},
        {"", "/", ""},
        {"rel", "b", "rel/b"},
        {"/a b", "c d", "/a b/c d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinPath(c.directory, c.name), c.expected) << c.directory << " + " << c.name;
}

TEST(FileSystem, IsAbsolutePath)
{
    EXPECT_TRUE(IsAbsolutePath("/"));
    EXPECT_TRUE(IsAbsolutePath("/a/b"));
    EXPECT_FALSE(IsAbsolutePath(""));
    EXPECT_FALSE(IsAbsolutePath("a/b"));
    EXPECT_FALSE(IsAbsolutePath("./a"));
    // Only a leading slash makes a path absolute; a drive letter is an ordinary relative name
    // here.
    EXPECT_FALSE(IsAbsolutePath("C:\\a"));
}

// The decision is made on whole components: ".." between separators is refused, while "..a" and
// "a.." are plain names. The backslash counts as a separator for this check, yet stays as it is in
// an accepted name. Even "a/../b", which would end up inside, is refused, and "./a" is joined
// without being normalised.
TEST(FileSystem, ResolvePathInsideRefusesNamesThatLeaveTheDirectory)
{
    struct Case {
        const char* name;
        const char* expected;  // null: refused
    } cases[] = {
        {"a.txt", "/d/a.txt"},
        {"sub/a.txt", "/d/sub/a.txt"},
        {"./a", "/d/./a"},
        {"..a", "/d/..a"},
        {"a..", "/d/a.."},
        {"a/..b/c", "/d/a/..b/c"},
        {"", "/d"},
        {"C:\\x", "/d/C:\\x"},
        {"/etc/passwd", nullptr},
        {"..", nullptr},
        {"../a", nullptr},
        {"a/../b", nullptr},
        {"a/..", nullptr},
        {"a\\..\\b", nullptr},
        {"..\\a", nullptr},
        {"a/../../b", nullptr},
    };
    for (const Case& c : cases) {
        // Set afresh for each row, so that a refusal is seen to leave the output argument alone.
        std::string path = "untouched";
        EXPECT_EQ(ResolvePathInside("/d", c.name, path), c.expected != nullptr) << c.name;
        EXPECT_EQ(path, c.expected ? c.expected : "untouched") << c.name;
    }
    std::string path = "untouched";
    // The explicit lengths keep the zero byte in the string. Built from the bare literal, the name
    // would end at that byte and be the acceptable "a".
    EXPECT_FALSE(ResolvePathInside("/d", std::string("a\0/../b", 7), path));
    EXPECT_FALSE(ResolvePathInside("/d", std::string("a\0b", 3), path));
    EXPECT_EQ(path, "untouched");
}

TEST(FileSystem, ExistsAndIsDirectory)
{
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    dir.Write("file", "x");
    ASSERT_EQ(::symlink(dir.File("nowhere").c_str(), dir.File("dangling").c_str()), 0);
    ASSERT_EQ(::symlink(dir.Path().c_str(), dir.File("dirlink").c_str()), 0);

    // PathExists looks at the name itself, so a dangling link exists; IsDirectory follows links,
    // so a link to a directory is one. A path below a regular file is simply reported as missing.
    struct Case {
        std::string path;
        bool exists, isDirectory;
    } cases[] = {
        {dir.Path(), true, true},
        {dir.File("file"), true, false},
        {dir.File("missing"), false, false},
        {dir.File("dangling"), true, false},
        {dir.File("dirlink"), true, true},
        {dir.File("file/below"), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathExists(c.path), c.exists) << c.path;
        EXPECT_EQ(IsDirectory(c.path), c.isDirectory) << c.path;
    }
}

TEST(FileSystem, MakeDirectory)
{
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    int error = -1;
    EXPECT_TRUE(MakeDirectory(dir.File("sub"), &error));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(IsDirectory(dir.File("sub")));
    EXPECT_TRUE(MakeDirectory(dir.File("sub")));  // already there

    dir.Write("file", "x");
    // EEXIST is a failure only when something other than a directory has the name.
    EXPECT_FALSE(MakeDirectory(dir.File("file"), &error));
    EXPECT_EQ(error, EEXIST);
    // Parents are not created along the way.
    EXPECT_FALSE(MakeDirectory(dir.File("missing/sub"), &error));
    EXPECT_EQ(error, ENOENT);
}

TEST(FileSystem, CreateNewFileNeverTouchesAnExistingName)
{
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    int error = -1;
    EXPECT_TRUE(CreateNewFile(dir.File("new"), &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(dir.Read("new"), "");

    dir.Write("old", "keep");
    EXPECT_FALSE(CreateNewFile(dir.File("old"), &error));
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(dir.Read("old"), "keep");

    // A dangling link is not followed: its target is not created.
    ASSERT_EQ(::symlink(dir.File("target").c_str(), dir.File("link").c_str()), 0);
    EXPECT_FALSE(CreateNewFile(dir.File("link"), &error));
    EXPECT_EQ(error, EEXIST);
    EXPECT_FALSE(PathExists(dir.File("target")));

    EXPECT_FALSE(CreateNewFile(dir.File("missing/new"), &error));
    EXPECT_EQ(error, ENOENT);
}

TEST(FileSystem, RemoveAndRenameFiles)
{
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    dir.Write("a", "A");
    dir.Write("b", "B");
    ASSERT_TRUE(MakeDirectory(dir.File("sub")));

    int error = -1;
    EXPECT_TRUE(RenameFile(dir.File("a"), dir.File("b"), &error));  // replaces b
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(PathExists(dir.File("a")));
    EXPECT_EQ(dir.Read("b"), "A");
    // The rename above took "a" away, so now the source is missing.
    EXPECT_FALSE(RenameFile(dir.File("a"), dir.File("c"), &error));
    EXPECT_EQ(error, ENOENT);

    EXPECT_TRUE(RemoveFile(dir.File("b"), &error));
    EXPECT_FALSE(PathExists(dir.File("b")));
    EXPECT_FALSE(RemoveFile(dir.File("b"), &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(RemoveFile(dir.File("sub")));  // directories are not files
    EXPECT_TRUE(IsDirectory(dir.File("sub")));
}

namespace {
// The processes other than this one that hold the file of st open (by /proc).
std::vector<pid_t> HoldersOf(const struct stat& file)
{
    // Compares device and inode instead of names, since the file may have lost its name by now. A
    // stat of an entry in /proc/<pid>/fd reaches the open file even after it was unlinked.
    std::vector<pid_t> holders;
    std::error_code ec;
    for (const auto& process : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = process.path().filename().string();
        // Entries that are not all digits are no processes. This process is left out because the
        // tests hold the file open themselves.
        if (name.find_first_not_of("0123456789") != std::string::npos ||
            pid_t(std::stol(name)) == ::getpid())
            continue;
        // With an error code, an fd directory that cannot be opened, because the process has ended
        // or belongs to another user, gives an empty loop instead of an exception.
        std::error_code inner;
        for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", inner)) {
            struct stat st {};
            if (::stat(fd.path().c_str(), &st) == 0 && st.st_dev == file.st_dev &&
                st.st_ino == file.st_ino) {
                // One match is enough: a process with several descriptors on the file is listed
                // once, so the size of the result counts processes.
                holders.push_back(pid_t(std::stol(name)));
                break;
            }
        }
    }
    return holders;
}
}  // namespace

// A process about to end removes a file: the name goes at once, a helper holds the file while
// the process lives (and nothing else of it: the pipe that stands for its standard output ends
// with it), and once the process has ended the helper ends and drops the file.
TEST(FileSystem, RemoveFileFreedAfterExitHoldsTheFileUntilTheProcessEnds)
{
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    dir.Write("big", std::string(size_t(1) << 20, 'x'));
    const std::string path = dir.File("big");
    // While this descriptor is open the inode cannot be given to a new file, so device and inode
    // keep identifying this one. Close-on-exec does not act on fork, which is why the child closes
    // its copy.
    const int ours = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(ours, 0);
    struct stat file {};
    ASSERT_EQ(::fstat(ours, &file), 0);
    int output[2];
    // Keeps the remover alive: it blocks reading this pipe until the test closes the write end.
    int go[2];
    ASSERT_EQ(::pipe(output), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t remover = ::fork();
    ASSERT_GE(remover, 0);
    // The child must drop its copy of the file's descriptor, or it would count as a holder itself,
    // and its copy of the write end of go, or its own read would never see the end of that pipe.
    if (remover == 0) {
        // The process that ends: its standard output is the pipe, as a caller's that reads it.
        ::dup2(output[1], 1);
        ::close(ours);
        ::close(output[0]);
        ::close(go[1]);
        const bool removed = RemoveFileFreedAfterExit(path, nullptr, 1);
        ::close(output[1]);
        ::close(1);
        char byte = 0;
        // Nothing is ever written to go, so the read returns 0 when the test closes its end.
        // Leaving by _exit then skips the exit handlers and buffers copied from the test process.
        while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::_exit(removed ? 0 : 1);
    }
    ::close(output[1]);
    ::close(go[0]);
    // The remover closed its standard output after the call: the pipe ends, the helper holds
    // no end of it.
    char byte = 0;
    ssize_t got = 0;
    // The read gives 0 only when no process has a write end left. A helper that kept one would
    // block the test here, as the remover is still waiting for go.
    while ((got = ::read(output[0], &byte, 1)) < 0 && errno == EINTR) {
    }
    EXPECT_EQ(got, 0);
    ::close(output[0]);
    EXPECT_FALSE(PathExists(path));
    // Must be read before go is closed, while the remover is surely alive and the helper still has
    // to hold the file.
    const std::vector<pid_t> holders = HoldersOf(file);
    EXPECT_EQ(holders.size(), 1u);
    for (const pid_t holder : holders)
        EXPECT_NE(holder, remover);
    ::close(go[1]);
    // The write end of go is closed before this wait; the other way round, both processes would
    // wait for each other.
    int status = 0;
    ASSERT_EQ(::waitpid(remover, &status, 0), remover);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The helper ends once the remover has ended: nobody but this test holds the file.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The helper is not a child of this process, so it cannot be waited for and is polled instead.
    // The loop stops at the first scan without holders; the deadline only bounds a failure.
    while (!HoldersOf(file).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(HoldersOf(file).empty());
    ::close(ours);
}

// Below the size that the disk takes long to free, the file is removed as RemoveFile does:
// nobody holds it afterwards.
TEST(FileSystem, RemoveFileFreedAfterExitRemovesASmallFileAtOnce)
{
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    dir.Write("small", "S");
    const int ours = ::open(dir.File("small").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(ours, 0);
    struct stat file {};
    ASSERT_EQ(::fstat(ours, &file), 0);
    int error = -1;
    EXPECT_TRUE(RemoveFileFreedAfterExit(dir.File("small"), &error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(PathExists(dir.File("small")));
    EXPECT_TRUE(HoldersOf(file).empty());
    EXPECT_FALSE(RemoveFileFreedAfterExit(dir.File("small"), &error));
    EXPECT_EQ(error, ENOENT);
    ::close(ours);
}

TEST(FileSystem, SyncDirectoryOfSyncsTheDirectoryThatHoldsThePath)
{
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    dir.Write("file", "x");
    // Only the part before the last slash matters. For "file/x" that part is a regular file, hence
    // ENOTDIR.
    struct Case {
        std::string path;
        int error;  // 0: synced
    } cases[] = {
        {dir.File("file"), 0},
        {dir.File("not-yet-there"), 0},  // only its directory must exist
        {"relative-name", 0},            // the current directory
        {"/etc", 0},                     // the root directory
        {dir.File("missing/x"), ENOENT},
        {dir.File("file/x"), ENOTDIR},
    };
    for (const Case& c : cases) {
        int error = -1;
        EXPECT_EQ(SyncDirectoryOf(c.path, &error), c.error == 0) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
}

TEST(FileSystem, CopyFileCopiesBytesAndMode)
{
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    // Longer than one copy buffer, with zero bytes and every byte value.
    std::string content;
    // 7 and 256 share no factor, so each run of 256 steps yields every byte value once; 200000
    // bytes are 781 such runs and 64 bytes more.
    for (int i = 0; i < 200000; ++i)
        content += char(i * 7 % 256);
    dir.Write("src", content);
    // Has execute bits, which a file created with the usual 0666 would lack, so the mode must
    // really have been carried over.
    ASSERT_EQ(::chmod(dir.File("src").c_str(), 0750), 0);

    int error = -1;
    ASSERT_TRUE(CopyFile(dir.File("src"), dir.File("dst"), false, &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(dir.Read("dst"), content);
    struct stat st;
    ASSERT_EQ(::stat(dir.File("dst").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"src", "dst"}));
}

TEST(FileSystem, CopyFileOverwriteAndFailures)
{
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    dir.Write("src", "new");
    dir.Write("dst", "old");
    ASSERT_TRUE(MakeDirectory(dir.File("sub")));

    int error = -1;
    // Without the overwrite flag an existing target is an error and keeps its content.
    EXPECT_FALSE(CopyFile(dir.File("src"), dir.File("dst"), false, &error));
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(dir.Read("dst"), "old");

    EXPECT_TRUE(CopyFile(dir.File("src"), dir.File("dst"), true, &error));
    EXPECT_EQ(dir.Read("dst"), "new");

    EXPECT_FALSE(CopyFile(dir.File("missing"), dir.File("x"), true, &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(CopyFile(dir.File("sub"), dir.File("x"), true, &error));
    EXPECT_EQ(error, EISDIR);
    EXPECT_FALSE(CopyFile(dir.File("src"), dir.File("nodir/x"), true, &error));
    EXPECT_EQ(error, ENOENT);
    // No target and no temporary file is left behind by the failures.
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"src", "dst", "sub"}));
}

TEST(FileSystem, GetFreeDiskSpace)
{
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    uint64_t bytes = 0;
    int error = -1;
    EXPECT_TRUE(GetFreeDiskSpace(dir.Path(), bytes, &error));
    EXPECT_EQ(error, 0);
    // Other processes may write meanwhile: the two readings agree up to a margin.
    uint64_t available = std::filesystem::space(dir.Path()).available;
    uint64_t margin = 256u << 20;
    // The margin is added on either side instead of subtracted, because an unsigned difference
    // would wrap on a disk with less than 256 MiB free.
    EXPECT_LE(bytes, available + margin);
    EXPECT_LE(available, bytes + margin);
    // A recognisable value, to show that a failed call leaves the output as it was.
    bytes = 123;
    EXPECT_FALSE(GetFreeDiskSpace(dir.File("missing"), bytes, &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(bytes, 123u);
}
