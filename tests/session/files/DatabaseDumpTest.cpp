// The tables' dump that holds its bytes to the end of a turn: after every turn its two files
// are those that a dump written at once at each period change leaves, also where a session
// table's lines are held as shared kept texts and the table changes after the dump, where the
// files of a turn trade their names (three dumps or more in a turn, an odd or even number of
// trades) and where the dumps of a turn go into two directories by turns.

#include "session/files/DatabaseDump.h"

#include "calc/tables/TableTextCache.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "platform/EventLoop.h"
#include "platform/FileChanges.h"
#include "platform/FileSystem.h"
#include "platform/StdioFile.h"

#include "FileHookEnvironment.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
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
    // Dump d goes into the second directory when (d / directoryRun) is odd; 0: one directory.
    int directoryRun = 0;
};

void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.name; }

class DatabaseDumpTest : public ::testing::TestWithParam<DumpCase> {};

TEST_P(DatabaseDumpTest, TheFilesAfterEachTurnAreThoseOfDumpsWrittenAtOnce)
{
    const DumpCase& c = GetParam();
    CTempDir held[2];
    CTempDir plain[2];
    for (int d = 0; d < 2; ++d) {
        for (const CTempDir* dir : {&held[d], &plain[d]}) {
            dir->Write("@db.txt", "from before\r\n");
            if (c.previousIsFolder) {
                ASSERT_TRUE(MakeDirectory(dir->File("@prevdb.txt")));
                dir->Write("@prevdb.txt/keep", "x");
            }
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
                const size_t d = c.directoryRun > 0 ? size_t(dumps / c.directoryRun % 2) : 0;
                heldDump.Replace(held[d].Path(), [&](CStdioFile& file) {
                    file.WriteString(text);
                    keptTexts.WriteTable(clients, prefix, file);
                    file.WriteString("end\n");
                });
                plainDump.Replace(plain[d].Path(), [&](CStdioFile& file) {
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
        for (int d = 0; d < 2; ++d) {
            for (const char* name : {"@db.txt", "@prevdb.txt", "@swapdb.txt"})
                ASSERT_EQ(FileState(held[d], name), FileState(plain[d], name))
                    << name << " in directory " << d << " after turn " << turn;
        }
    }
    // Outside a turn each dump is written at once.
    heldDump.Replace(held[0].Path(), [](CStdioFile& file) { file.WriteString("last\n"); });
    EXPECT_EQ(FileState(held[0], "@db.txt"), "last\r\n");
}

TEST(DatabaseDump, ATurnDeletesRenamesAndCreatesTheFilesAtMostTwice)
{
    // Nine period changes in one turn, as many a launcher's turn has: the files are deleted,
    // renamed and created for the first two, and renamed three times more at the end (the
    // files traded names seven times); the last two dumps are the files.
    CTempDir dir;
    CTempDir other;
    dir.Write("@db.txt", "from before\r\n");
    const std::string log = other.File("changes.txt");
    ::setenv("VX_FILE_CHANGES_LOG", log.c_str(), 1);
    ::setenv("VX_CRASH_FOLDER", dir.Path().c_str(), 1);
    ResetFileChangeHook();
    {
        CManualEventLoop loop;
        CDatabaseDump dump(&loop);
        loop.Post([&] {
            for (int k = 1; k <= 9; ++k)
                dump.Replace(dir.Path(), [k](CStdioFile& file) {
                    file.WriteString("dump " + std::to_string(k) + "\n");
                });
        });
        loop.RunPending();
    }
    ::unsetenv("VX_FILE_CHANGES_LOG");
    ::unsetenv("VX_CRASH_FOLDER");
    ResetFileChangeHook();
    std::map<std::string, int> changes;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        const size_t kind = line.find('\t') + 1;
        ++changes[line.substr(kind, line.find('\t', kind) - kind)];
    }
    EXPECT_EQ(changes["unlink"], 2);
    EXPECT_EQ(changes["create"], 2);
    EXPECT_EQ(changes["rename"], 2 + 3);
    EXPECT_EQ(FileState(dir, "@prevdb.txt"), "dump 8\r\n");
    EXPECT_EQ(FileState(dir, "@db.txt"), "dump 9\r\n");
}

INSTANTIATE_TEST_SUITE_P(Turns, DatabaseDumpTest,
                         ::testing::Values(DumpCase{"OneDumpPerTurn", {1, 1, 1}, false},
                                           DumpCase{"TwoInATurn", {2, 1, 2}, false},
                                           DumpCase{"ManyInATurn", {3, 0, 5, 1, 4}, false},
                                           DumpCase{"OddAndEvenTrades", {6, 7, 3, 4}, false},
                                           DumpCase{"PreviousCannotBeReplaced", {1, 2, 3}, true},
                                           DumpCase{"PreviousCannotBeReplacedMany", {6, 5}, true},
                                           DumpCase{"TwoDirectories", {5, 9, 4, 6}, false, 3},
                                           DumpCase{"DirectoryAfterOne", {7, 3}, false, 1}),
                         [](const ::testing::TestParamInfo<DumpCase>& info) {
                             return info.param.name;
                         });

// A dump that the disk refuses in its middle, at once or at the turn's end, leaves no part of
// itself: the file holds nothing of it rather than a cut line, and the next dump is whole.
TEST(DatabaseDumpFailure, ADumpThatCannotBeWrittenLeavesNoCutLine)
{
    std::string text;
    for (int line = 0; line < 20000; ++line)
        text += "s1\t1\tsubjects\t" + std::to_string(line) + "\t0.5\n";  // beyond one buffer
    const auto write = [&](CStdioFile& file) { file.WriteString(text); };
    std::string written;
    for (char c : text)
        written += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const bool inTurn : {false, true}) {
        SCOPED_TRACE(inTurn ? "at the turn's end" : "at once");
        CTempDir dir;
        CManualEventLoop loop;
        CDatabaseDump dump(inTurn ? &loop : nullptr);
        const auto replace = [&] {
            if (!inTurn) {
                dump.Replace(dir.Path(), write);
                return;
            }
            loop.Post([&] { dump.Replace(dir.Path(), write); });
            loop.RunPending();
        };
        {
            // The disk fills up in the middle of the dump.
            const CFileSizeLimit full(100000);
            replace();
            EXPECT_EQ(FileState(dir, CDatabaseDump::kDumpFileName), "");
        }
        replace();
        EXPECT_TRUE(FileState(dir, CDatabaseDump::kDumpFileName) == written);
    }
}

}  // namespace
