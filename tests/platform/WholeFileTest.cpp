// A file written whole or not at all: until it takes its name nothing but its own temporary file
// changes (whatever else is there, under that name or the temporary one), and one that does not
// take its name leaves nothing behind.

#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/WholeFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using Names = std::set<std::string>;

TEST(WholeFile, NothingButItsOwnTemporaryFileChangesBeforeItTakesItsName)
{
    CTempDir dir;
    dir.Write("f.txt", "earlier");
    // Something else has the first temporary name: it is left alone.
    ASSERT_TRUE(MakeDirectory(dir.File("f.txt.saving")));
    {
        CWholeFile file;
        file.Create(dir.File("f.txt"));
        EXPECT_EQ(file.GetFilePath(), dir.File("f.txt.saving-1"));
        file.WriteString("new\n");
        EXPECT_EQ(file.ShownPath(dir.File("f.txt.saving-1")), dir.File("f.txt"));
        EXPECT_EQ(file.ShownPath(dir.File("other")), dir.File("other"));
        EXPECT_EQ(dir.Read("f.txt"), "earlier");
        CFinishedFile finished = file.Finish();
        EXPECT_EQ(dir.Read("f.txt"), "earlier");
        finished.Install();
    }
    EXPECT_EQ(dir.Read("f.txt"), "new\r\n");
    EXPECT_EQ(dir.Entries(), (Names{"f.txt", "f.txt.saving"}));

    // Let go before it took its name (the work stopped): the earlier file stays, and no
    // temporary file either way.
    for (bool finished : {false, true}) {
        CWholeFile file;
        file.Create(dir.File("f.txt"), CStdioFile::typeBinary);
        file.WriteString("lost");
        if (finished)
            CFinishedFile waiting = file.Finish();
    }
    EXPECT_EQ(dir.Read("f.txt"), "new\r\n");
    EXPECT_EQ(dir.Entries(), (Names{"f.txt", "f.txt.saving"}));
}

TEST(WholeFile, AFileThatCannotBeCreatedNamesItselfAndChangesNothing)
{
    CTempDir dir;
    ASSERT_TRUE(MakeDirectory(dir.File("folder")));
    for (const std::string name : {"folder", "missing/f.txt"}) {
        SCOPED_TRACE(name);
        CWholeFile file;
        try {
            file.Create(dir.File(name));
            ADD_FAILURE() << "created";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_strFileName, dir.File(name));
        }
    }
    EXPECT_EQ(dir.Entries(), (Names{"folder"}));
}

}  // namespace
