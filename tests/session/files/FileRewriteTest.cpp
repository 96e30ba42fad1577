// Staging files synced side by side (CStagingSyncGroup, FileRewrite.h): a staging file of a
// group has the bytes that StageRewrittenFile gives it, is synced before the group's Finish
// returns (or its end, unfinished), and one whose sync fails is removed and named, the others
// kept.

#include "session/files/FileRewrite.h"

#include "platform/StdioFile.h"

#include "FileChangeLog.h"
#include "FileHookEnvironment.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

std::function<void(CStdioFile&)> Content(const std::string& text)
{
    return [text](CStdioFile& file) { file.WriteString(text); };
}

// Where in the logged changes the entry is; the size of the list when it is not there.
size_t IndexOf(const std::vector<std::string>& changes, const std::string& change)
{
    return size_t(std::find(changes.begin(), changes.end(), change) - changes.begin());
}

}  // namespace

TEST(FileRewrite, AGroupSyncsItsStagingFilesAtItsFinishWithTheBytesOfAPlainStaging)
{
    CTempDir plain;
    ASSERT_TRUE(StageRewrittenFile(plain.File("a.txt"), Content("one\ntwo\n")));
    ASSERT_TRUE(
        StageRewrittenFile(plain.File("b.bin"), Content("three\n"), CStdioFile::typeBinary));

    // Without a group, it is a plain staging, synced at once.
    CTempDir folder;
    std::vector<std::string> changes = RecordFileChanges(folder.Path(), [&] {
        ASSERT_TRUE(StageInGroup(folder.File("a.txt"), Content("one\ntwo\n"), 0, nullptr, "a"));
    });
    EXPECT_EQ(changes, (std::vector<std::string>{"create\ta.txt.new", "write\ta.txt.new",
                                                 "sync\ta.txt.new"}));

    bool finished = false;
    changes = RecordFileChanges(folder.Path(), [&] {
        CStagingSyncGroup group;
        ASSERT_EQ(CStagingSyncGroup::Active(), &group);
        ASSERT_TRUE(StageInGroup(folder.File("a.txt"), Content("one\ntwo\n"), 0, nullptr, "a"));
        ASSERT_TRUE(StageInGroup(folder.File("b.bin"), Content("three\n"), CStdioFile::typeBinary,
                                 nullptr, "b"));
        std::string failed;
        int error = 0;
        finished = group.Finish(&failed, &error);
        EXPECT_EQ(failed, "");
        EXPECT_EQ(error, 0);
    });
    EXPECT_TRUE(finished);
    EXPECT_EQ(CStagingSyncGroup::Active(), nullptr);
    // Both written before either is synced; both synced at the finish.
    const size_t syncA = IndexOf(changes, "sync\ta.txt.new");
    const size_t syncB = IndexOf(changes, "sync\tb.bin.new");
    ASSERT_LT(syncA, changes.size());
    ASSERT_LT(syncB, changes.size());
    EXPECT_LT(IndexOf(changes, "write\tb.bin.new"), std::min(syncA, syncB));
    EXPECT_EQ(changes.size(), 6u);
    for (const char* name : {"a.txt.new", "b.bin.new"})
        EXPECT_EQ(folder.Read(name), plain.Read(name)) << name;
}

TEST(FileRewrite, AStagingFileOfAGroupWhoseSyncFailsIsRemovedAndNamed)
{
    CTempDir folder;
    std::string failed;
    int error = 0;
    bool finished = true;
    {
        const CFileHookEnvironment hook(
            {{"VX_CRASH_FOLDER", folder.Path()}, {"VX_FAIL_AT", "sync:b.txt.new:1"}});
        CStagingSyncGroup group;
        ASSERT_TRUE(StageInGroup(folder.File("a.txt"), Content("one\n"), 0, nullptr, "the a"));
        ASSERT_TRUE(StageInGroup(folder.File("b.txt"), Content("two\n"), 0, nullptr, "the b"));
        ASSERT_TRUE(StageInGroup(folder.File("c.txt"), Content("three\n"), 0, nullptr, "the c"));
        finished = group.Finish(&failed, &error);
    }
    EXPECT_FALSE(finished);
    EXPECT_EQ(failed, "the b");
    EXPECT_EQ(error, EIO);
    EXPECT_FALSE(std::filesystem::exists(folder.File("b.txt.new")));
    EXPECT_EQ(folder.Read("a.txt.new"), "one\r\n");
    EXPECT_EQ(folder.Read("c.txt.new"), "three\r\n");
}

// A group that ends without its Finish (a later step of its caller failed) still syncs what it
// took: no staging file of it is left unsynced.
TEST(FileRewrite, AGroupThatEndsUnfinishedSyncsItsStagingFiles)
{
    CTempDir folder;
    const std::vector<std::string> changes = RecordFileChanges(folder.Path(), [&] {
        CStagingSyncGroup outer;
        {
            CStagingSyncGroup inner;
            ASSERT_TRUE(StageInGroup(folder.File("a.txt"), Content("one\n"), 0, nullptr, "a"));
        }
        EXPECT_EQ(CStagingSyncGroup::Active(), &outer);
    });
    EXPECT_EQ(changes, (std::vector<std::string>{"create\ta.txt.new", "write\ta.txt.new",
                                                 "sync\ta.txt.new"}));
    EXPECT_EQ(folder.Read("a.txt.new"), "one\r\n");
}
