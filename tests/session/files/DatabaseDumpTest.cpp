// The tables' dump that holds its bytes to the end of a turn: after every turn its two files
// are those that a dump written at once at each period change leaves, also where a session
// table's lines are held as shared kept texts and the table changes after the dump.

#include "session/files/DatabaseDump.h"

#include "calc/tables/TableTextCache.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "platform/EventLoop.h"
#include "platform/FileSystem.h"
#include "platform/StdioFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// A file's bytes, or "<none>" when there is no such file.
std::string FileState(const CTempDir& dir, const char* name)
{
    const std::string path = dir.File(name);
    if (!PathExists(path))
        return "<none>";
    if (IsDirectory(path))
        return "<folder>";
    return CTempDir::ReadBytes(path);
}

struct DumpCase {
    const char* name;
    std::vector<int> dumpsPerTurn;
    bool previousIsFolder;  // "@prevdb.txt" a folder that is not empty: it stays
};

void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.name; }

class DatabaseDumpTest : public ::testing::TestWithParam<DumpCase> {};

TEST_P(DatabaseDumpTest, TheFilesAfterEachTurnAreThoseOfDumpsWrittenAtOnce)
{
    const DumpCase& c = GetParam();
    CTempDir held;
    CTempDir plain;
    for (const CTempDir* dir : {&held, &plain}) {
        dir->Write("@db.txt", "from before\r\n");
        if (c.previousIsFolder) {
            ASSERT_TRUE(MakeDirectory(dir->File("@prevdb.txt")));
            dir->Write("@prevdb.txt/keep", "x");
        }
    }
    CManualEventLoop loop;
    CDatabaseDump heldDump(&loop);
    CDatabaseDump plainDump(nullptr);
    // A session table that the held dumps write from its kept texts and the plain ones plainly.
    CVarTable clients("clients");
    clients.AddVariable("Subject", CValueInt(0));
    clients.AddVariable("Name", CValueString(""));
    clients.AddRecords(200);
    CTableTextCache keptTexts;
    int dumps = 0;
    for (size_t turn = 0; turn < c.dumpsPerTurn.size(); ++turn) {
        loop.Post([&] {
            for (int k = 0; k < c.dumpsPerTurn[turn]; ++k) {
                // Dumps of several lengths, of lines and of more than the file's buffer.
                ++dumps;
                const std::string text = "dump " + std::to_string(dumps) + "\n" +
                                         std::string(size_t(dumps % 3) * 70000, 't') + "\n";
                const std::string prefix = std::to_string(dumps % 2);
                heldDump.Replace(held.Path(), [&](CStdioFile& file) {
                    file.WriteString(text);
                    keptTexts.WriteTable(clients, prefix, file);
                    file.WriteString("end\n");
                });
                plainDump.Replace(plain.Path(), [&](CStdioFile& file) {
                    file.WriteString(text);
                    clients.WriteTable(prefix, file, false);
                    file.WriteString("end\n");
                });
                // Records written after the dump, in the same turn.
                clients.SetValue(0, dumps * 37 % 200, CValueInt(dumps));
                clients.SetValue(1, dumps * 11 % 200,
                                 CValueString(std::string(size_t(dumps), 'n')));
            }
        });
        loop.RunPending();
        for (const char* name : {"@db.txt", "@prevdb.txt"})
            ASSERT_EQ(FileState(held, name), FileState(plain, name))
                << name << " after turn " << turn;
    }
    // Outside a turn each dump is written at once.
    heldDump.Replace(held.Path(), [](CStdioFile& file) { file.WriteString("last\n"); });
    EXPECT_EQ(FileState(held, "@db.txt"), "last\r\n");
}

INSTANTIATE_TEST_SUITE_P(Turns, DatabaseDumpTest,
                         ::testing::Values(DumpCase{"OneDumpPerTurn", {1, 1, 1}, false},
                                           DumpCase{"TwoInATurn", {2, 1, 2}, false},
                                           DumpCase{"ManyInATurn", {3, 0, 5, 1, 4}, false},
                                           DumpCase{"PreviousCannotBeReplaced", {1, 2, 3}, true}),
                         [](const ::testing::TestParamInfo<DumpCase>& info) {
                             return info.param.name;
                         });

}  // namespace
