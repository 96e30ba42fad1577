// The commit marker and what a restore reads by it, and the rewrite of a whole file that keeps
// its previous copy without a moment in which the file is missing.

#include "session/files/CommitMarker.h"
#include "session/files/FileRewrite.h"

#include "platform/StdioFile.h"

#include "FileHookEnvironment.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

CCommitMarker SomeMarker()
{
    CCommitMarker marker;
    marker.log = {1000, 1400};
    marker.journal = {40, 90};
    marker.data = {-1, -1};
    marker.staged = {"clients", "treatments"};
    return marker;
}

}  // namespace

TEST(CommitMarker, AWholeMarkerReadsBackAndACutOneReadsAsNone)
{
    CTempDir folder;
    const std::string path = CommitMarkerPath(folder.Path(), "s1");
    ASSERT_TRUE(WriteCommitMarker(path, SomeMarker()));
    CCommitMarker read;
    ASSERT_TRUE(ReadCommitMarker(path, read));
    EXPECT_EQ(read.log.before, 1000);
    EXPECT_EQ(read.log.after, 1400);
    EXPECT_EQ(read.journal.after, 90);
    EXPECT_EQ(read.data.before, -1);
    EXPECT_TRUE(read.IsStaged("clients"));
    EXPECT_TRUE(read.IsStaged("treatments"));
    // Cut off at every length: never a marker that says something else.
    const std::string whole = folder.Read("s1_commit.txt");
    for (size_t length = 0; length < whole.size(); ++length) {
        folder.Write("s1_commit.txt", whole.substr(0, length));
        CCommitMarker cut;
        EXPECT_FALSE(ReadCommitMarker(path, cut)) << length;
    }
    EXPECT_FALSE(ReadCommitMarker(CommitMarkerPath(folder.Path(), "none"), read));
}

// A marker that cannot be written leaves the one before it (of an earlier attempt of the same
// turn, whose appended bytes may be in the files already) as it was, and no half of itself;
// when only the folder's sync failed, the new one is in its place.
TEST(CommitMarker, AMarkerThatCannotBeWrittenLeavesTheOneBeforeIt)
{
    struct CCase {
        const char* point;  // the change of the second write that fails (EIO)
        bool replaced;      // the new marker is in place all the same
    };
    const CCase cases[] = {
        {"create:_commit.txt.new:1", false},
        {"write:_commit.txt.new:1", false},
        {"sync:_commit.txt.new:1", false},
        {"rename:_commit.txt:1", false},
        {"sync:/.:1", true},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.point);
        CTempDir folder;
        const std::string path = CommitMarkerPath(folder.Path(), "s1");
        ASSERT_TRUE(WriteCommitMarker(path, SomeMarker()));
        CCommitMarker later = SomeMarker();
        later.log.after = 1800;
        later.staged.clear();
        int error = 0;
        {
            CFileHookEnvironment hook(
                {{"VX_CRASH_FOLDER", folder.Path()}, {"VX_FAIL_AT", c.point}});
            EXPECT_FALSE(WriteCommitMarker(path, later, &error));
        }
        EXPECT_EQ(error, EIO);
        CCommitMarker read;
        ASSERT_TRUE(ReadCommitMarker(path, read));
        EXPECT_EQ(read.log.after, c.replaced ? 1800 : 1400);
        EXPECT_EQ(read.IsStaged("clients"), !c.replaced);
        EXPECT_FALSE(std::filesystem::exists(path + ".new"));
    }
}

// A kill between the marker's staging file and its rename leaves the staging file whole: it is
// no marker, and a restore reads the files as they are.
TEST(CommitMarker, AStagingFileLeftByAKillIsNoMarker)
{
    CTempDir folder;
    const std::string path = CommitMarkerPath(folder.Path(), "s1");
    ASSERT_TRUE(WriteCommitMarker(path, SomeMarker()));
    std::filesystem::rename(path, path + ".new");
    CCommitMarker read;
    EXPECT_FALSE(ReadCommitMarker(path, read));
    const CRestorePoint point = CRestorePoint::Of(folder.Path(), folder.Path(), "s1");
    EXPECT_FALSE(point.LeavesTurnOut());
    EXPECT_EQ(point.Describe(), "");
}

TEST(CommitMarker, ARestoreReadsTheStateBeforeOrAfterTheTurn)
{
    CTempDir folder;
    const std::string clients = folder.File("s1_clients.txt");
    folder.Write("s1_clients.txt", "old\n");
    folder.Write("s1_clients.txt.new", "new\n");
    const CCommitMarker marker = SomeMarker();
    struct Case {
        const char* what;
        bool marked;
        int64_t log, journal;
        bool leavesOut;
    } cases[] = {
        {"no marker", false, 1000, 40, false},
        {"log not reached", true, 1399, 90, true},
        {"nothing of the turn", true, 1000, 40, true},
        {"log reached", true, 1400, 90, false},
        {"log beyond (a later turn of the log alone)", true, 1600, 90, false},
        {"journal cut", true, 1400, 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CRestorePoint point =
            CRestorePoint::Decide(c.marked ? &marker : nullptr, c.log, c.journal, -1);
        EXPECT_EQ(point.LeavesTurnOut(), c.leavesOut);
        EXPECT_EQ(point.GetLogLimit(), c.leavesOut ? 1000 : -1);
        EXPECT_EQ(point.GetJournalLimit(), c.leavesOut ? 40 : -1);
        EXPECT_EQ(point.GetDataLimit(), -1);  // the data file was not part of the turn
        const bool staged = c.marked && !c.leavesOut;
        EXPECT_EQ(point.RewrittenFile(clients, "clients"), staged ? clients + ".new" : clients);
        EXPECT_EQ(point.RewrittenFile(clients, "other"), clients);
    }
    // A turn that reached the disk and had renamed its staged file already.
    std::filesystem::remove(folder.File("s1_clients.txt.new"));
    EXPECT_EQ(CRestorePoint::Decide(&marker, 1400, 90).RewrittenFile(clients, "clients"), clients);
}

TEST(FileRewrite, TheFileIsOldOrNewAndThePreviousCopyOneBehind)
{
    CTempDir folder;
    const std::string path = folder.File("f.txt");
    const std::string previous = folder.File("f_prev.txt");
    auto content = [](const char* text) {
        return [text](CStdioFile& file) { file.WriteString(text); };
    };
    ASSERT_TRUE(RewriteFileKeepingPrevious(path, previous, content("one\n")));
    EXPECT_EQ(folder.Read("f.txt"), "one\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder.File("f_prev.txt")));
    // Staged, not installed (a crash in between): the file is the old one.
    ASSERT_TRUE(StageRewrittenFile(path, content("two\n")));
    EXPECT_EQ(folder.Read("f.txt"), "one\r\n");
    EXPECT_EQ(folder.Read("f.txt.new"), "two\r\n");
    ASSERT_TRUE(InstallRewrittenFile(path, previous));
    EXPECT_EQ(folder.Read("f.txt"), "two\r\n");
    EXPECT_EQ(folder.Read("f_prev.txt"), "one\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder.File("f.txt.new")));
    ASSERT_TRUE(RewriteFileKeepingPrevious(path, previous, content("three\n")));
    EXPECT_EQ(folder.Read("f.txt"), "three\r\n");
    EXPECT_EQ(folder.Read("f_prev.txt"), "two\r\n");
    // The previous copy is a file of its own content, not the file under a second name.
    ASSERT_TRUE(RewriteFileKeepingPrevious(path, previous, content("four\n")));
    EXPECT_EQ(folder.Read("f_prev.txt"), "three\r\n");
}
