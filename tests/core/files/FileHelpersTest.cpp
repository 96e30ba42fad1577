/*
 * Tests the path, directory, sorting and quiet file helpers against expected texts and real files.
 * Path joining is judged by its resulting text alone, while the tests that touch the disk each
 * start from a new CTempDir, so Entries() shows just what the test and the helper have left there.
 */
#include "core/files/FileHelpers.h"

#include "TempDir.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <set>

TEST(FileHelpers, MakeAbsolutePath)
{
    struct Case {
        const char* base;
        const char* path;
        bool ok;
        const char* result;
    } cases[] = {
        {"/exp", "data", true, "/exp/data"},
        {"/exp", "../data", true, "/data"},
        {"/exp", "sub/../data", true, "/exp/data"},
        {"/exp", "/data", true, "/data"},
        {"/exp", "/a/../b", true, "/a/../b"},  // absolute paths are taken as they are
        {"/a/b", "../../c", true, "/c"},
        {"/a/b", "../../../c", false, ""},  // the third ".." finds nothing left
        {"/a", "x//y", true, "/a/x//y"},    // the empty part adds one "/"
        {"/a", "x/", true, "/a/x"},         // a "/" at the end gives no part
        {"/a", "./x/.", true, "/a/x"},
        {"/a", "...", true, "/a/..."},
        {"/a", "..", true, "/"},
        {"/a", "a b/c", true, "/a/a b/c"},
        {"/a/", "x", true, "/a/x"},
        {"/", "x", true, "/x"},
        {"/", "..", false, ""},
        {"/a/b/c", "../x/../../y", true, "/a/y"},
    };
    // The last case goes step by step: from /a/b/c the first ".." gives /a/b, x gives /a/b/x, the
    // next two ".." give /a/b and /a, and y ends at /a/y.
    for (const Case& c : cases) {
        // Starts with some text so that a refused path has to empty the result and not merely
        // leave it alone.
        std::string result = "garbage";
        EXPECT_EQ(MakeAbsolutePath(c.base, c.path, result), c.ok) << c.base << " " << c.path;
        EXPECT_EQ(result, c.result) << c.base << " " << c.path;
    }
}

TEST(FileHelpers, MakeAbsolutePathRefusesAnEmptyPath)
{
    std::string result;
    EXPECT_THROW(MakeAbsolutePath("/exp", "", result), CInvalidArgException);
}

TEST(FileHelpers, DirectoryExists)
{
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    dir.Write("file", "x");
    EXPECT_TRUE(DirectoryExists(dir.Path()));
    EXPECT_FALSE(DirectoryExists(dir.File("file")));
    EXPECT_FALSE(DirectoryExists(dir.File("missing")));
}

TEST(FileHelpers, IsDirectoryWritableProbesAFreeNameAndLeavesNothing)
{
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    EXPECT_TRUE(IsDirectoryWritable(dir.Path()));
    EXPECT_TRUE(dir.Entries().empty());

    // With the names for 1 and 2 taken the probe uses 3 and leaves the others alone.
    dir.Write("@1.XXX", "one");
    dir.Write("@2.XXX", "two");
    EXPECT_TRUE(IsDirectoryWritable(dir.Path()));
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"@1.XXX", "@2.XXX"}));
    // The names alone would not show a taken file that the probe had opened and cut to nothing, so
    // the contents are compared too.
    EXPECT_EQ(dir.Read("@1.XXX"), "one");
    EXPECT_EQ(dir.Read("@2.XXX"), "two");

    dir.Write("file", "x");
    EXPECT_FALSE(IsDirectoryWritable(dir.File("file")));
    EXPECT_FALSE(IsDirectoryWritable(dir.File("missing")));
    // Nobody, not even root, can create files in /proc.
    EXPECT_FALSE(IsDirectoryWritable("/proc"));
}

TEST(FileHelpers, AddSortedString)
{
    struct Case {
        std::vector<std::string> inserted;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, {}},
        {{"b", "a", "c"}, {"a", "b", "c"}},
        {{"a", "B", "b", "A"}, {"A", "B", "a", "b"}},  // case-sensitive
        {{"\xe4", "z", "a"}, {"a", "z", "\xe4"}},      // bytes are unsigned
        {{"ab", "a", "", "abc", "a"}, {"", "a", "a", "ab", "abc"}},
        {{"dir/b.txt", "dir/a.txt"}, {"dir/a.txt", "dir/b.txt"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> array;
        for (const std::string& text : c.inserted)
            AddSortedString(array, text);
        // Equal strings are all kept: "a" inserted twice stands twice, side by side.
        EXPECT_EQ(array, c.expected);
    }
}

TEST(FileHelpers, RemoveAndRenameQuietly)
{
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    dir.Write("a", "A");
    dir.Write("b", "B");

    // The target exists already and is replaced: one entry named b is left, holding what a held.
    RenameFileQuietly(dir.File("a"), dir.File("b"));
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"b"}));
    EXPECT_EQ(dir.Read("b"), "A");
    RemoveFileQuietly(dir.File("b"));
    EXPECT_TRUE(dir.Entries().empty());

    // Failures pass silently.
    EXPECT_NO_THROW(RemoveFileQuietly(dir.File("b")));
    // The source a is gone since the first rename, so this fails and must not create c.
    EXPECT_NO_THROW(RenameFileQuietly(dir.File("a"), dir.File("c")));
    EXPECT_TRUE(dir.Entries().empty());
}
