/*
 * Tests splitting a command line into words and starting a detached program from such words. The
 * started program runs on its own, so a recorder script notes what it received and the test waits
 * for that record. A failed start is expected to return false and to give an errno value.
 */
#include "platform/Process.h"

#include "ProcessTestSupport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

using Words = std::vector<std::string>;

TEST(Process, SplitCommandLine)
{
    // Quotes join rather than separate: a"b c"d is the one word ab cd. A quoted nothing is still a
    // word, and an open quote runs to the end of the line.
    struct Case {
        const char* line;
        Words words;
    } cases[] = {
        {"", {}},
        {" \t  ", {}},
        {"prog", {"prog"}},
        {"  a b\t\tc  ", {"a", "b", "c"}},
        {"\"two words\" x", {"two words", "x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"x \"\" y", {"x", "", "y"}},
        {"\"open to the end", {"open to the end"}},
        {"say \"a\tb\"", {"say", "a\tb"}},
        // Nothing but blanks and double quotes is special.
        {"a;b $(rm -rf x) |c `d` 'e f' back\\slash",
         {"a;b", "$(rm", "-rf", "x)", "|c", "`d`", "'e", "f'", "back\\slash"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
}

TEST(Process, StartFailuresAreReported)
{
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    dir.Write("plain.txt", "not a program\n");
    WriteRecorderScript(dir, "rec.sh");

    // No arguments at all is EINVAL, while an empty program name counts as a program not found,
    // ENOENT. The last case has a good program and fails on its directory alone.
    struct Case {
        Words arguments;
        std::string workingDirectory;
        int error;
    } cases[] = {
        {{}, "", EINVAL},
        {{""}, "", ENOENT},
        {{dir.File("missing")}, "", ENOENT},
        {{"vx-no-such-program-on-the-path"}, "", ENOENT},
        {{dir.File("plain.txt")}, "", EACCES},
        {{dir.File("rec.sh")}, dir.File("missing-dir"), ENOENT},
    };
    for (const Case& c : cases) {
        int error = 0;
        EXPECT_FALSE(StartDetachedProcess(c.arguments, c.workingDirectory, &error))
            << (c.arguments.empty() ? "" : c.arguments[0]);
        EXPECT_EQ(error, c.error) << (c.arguments.empty() ? "" : c.arguments[0]);
    }
    // The failure over the directory must also keep the script from running, or it would have left
    // its record.
    EXPECT_FALSE(PathExists(dir.File("args.txt")));
}

TEST(Process, StartedProgramGetsArgumentsDirectoryAndNoInheritedState)
{
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    WriteRecorderScript(dir, "rec.sh");
    ASSERT_EQ(::mkdir(dir.File("work").c_str(), 0777), 0);

    // A file this process has open without close-on-exec, at a number the shells leave alone,
    // and a blocked signal: neither may reach the program.
    int fd = ::open(dir.File("rec.sh").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // A descriptor made by dup2 has close-on-exec off, so 77 would stay open in the program unless
    // the start closes it.
    ASSERT_EQ(::dup2(fd, 77), 77);
    ::close(fd);
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR2);
    // A signal mask survives fork and exec. The old one is kept so that this thread can have it
    // back right after the start.
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &block, &old), 0);

    // Starting from -1 shows that a successful start writes the 0 itself.
    int error = -1;
    bool started = StartDetachedProcess({dir.File("rec.sh"), "one", "two words", ""},
                                        dir.File("work"), &error);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::close(77);
    ASSERT_TRUE(started);
    EXPECT_EQ(error, 0);

    CRecordedRun run;
    ASSERT_TRUE(WaitForRecord(dir, run));
    EXPECT_EQ(run.directory, dir.File("work"));
    EXPECT_EQ(run.arguments, (Words{"one", "two words", ""}));
    EXPECT_EQ(run.descriptor77, "closed");
    EXPECT_EQ(run.blockedSignals, "0000000000000000");
}

TEST(Process, ProgramNameIsLookedUpOnThePath)
{
    int error = -1;
    EXPECT_TRUE(StartDetachedProcess({"true"}, "", &error));
    EXPECT_EQ(error, 0);
}
