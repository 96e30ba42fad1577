#include "AppTestSupport.h"
#include "FileChangeLog.h"
#include "FileHookEnvironment.h"
#include "ScopedTimeZone.h"
#include "protocol/MessageTestSupport.h"

#include "app/SessionFiles.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "platform/FileSystem.h"
#include "platform/StdioFile.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/TableMessages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A treatment's tables by hand: "globals" with a number and a text that holds a tab and a line
// feed, and "subjects" with two records.
CMultiVarTable ExampleTables()
{
    CMultiVarTable tables(1);
    tables.AddTable("globals");
    tables.AddRecord("globals");
    CVarTable* globals = tables.FindTable("globals");
    globals->SetValueByName("Period", 0, CValueReal(2.5));
    globals->SetValueByName("Note", 0, CValueString(std::string("a\tb\nc")));
    tables.AddTable("subjects");
    CVarTable* subjects = tables.FindTable("subjects");
    subjects->AddRecords(2);
    subjects->SetValueByName("Subject", 0, CValueReal(1));
    subjects->SetValueByName("Subject", 1, CValueReal(2));
    subjects->SetValueByName("Profit", 0, CValueReal(-0.75));
    subjects->SetValueByName("Profit", 1, CValueReal(12));
    return tables;
}

// The lines of ExampleTables() in a session's table file, session "s1", treatment n.
std::string GlobalsLines(const std::string& n)
{
    return "s1\t" + n + "\tglobals\tPeriod\tNote\r\n" + "s1\t" + n +
           "\tglobals\t2.5\t\"a\\tb\\nc\"\r\n";
}
std::string SubjectsLines(const std::string& n)
{
    return "s1\t" + n + "\tsubjects\tSubject\tProfit\r\n" + "s1\t" + n +
           "\tsubjects\t1\t-0.75\r\n" + "s1\t" + n + "\tsubjects\t2\t12\r\n";
}

std::unique_ptr<CGESMTimeLog> TimeLog(int32_t treatment, const std::string& sender,
                                      const std::string& description)
{
    auto event = std::make_unique<CGESMTimeLog>();
    event->treatmentNumber = treatment;
    event->m_clientText = sender;
    event->m_descriptionStr = description;
    return event;
}

class SessionFilesTest : public CAppTest {
protected:
    std::string Xls(const std::string& name) const { return Wd(name); }
};

}  // namespace

TEST_F(SessionFilesTest, SessionDataFileHoldsTableDumpsAndEndLinesAsWritten)
{
    const CMultiVarTable tables = ExampleTables();
    CSessionDataFile file(m_dir.Path(), "s1");
    EXPECT_EQ(file.GetPath(), Xls("s1.xls"));
    EXPECT_FALSE(PathExists(Xls("s1.xls")));  // created at the first write only

    EXPECT_TRUE(file.WriteTable(tables, 3, "globals"));
    EXPECT_TRUE(file.WriteTable(tables, 3, "nosuchtable"));  // nothing written
    EXPECT_TRUE(file.WriteTable(tables, 3, "globals"));      // a second header line
    EXPECT_TRUE(file.WriteEndLine(3));
    // Each write is on disk when the call returns.
    const std::string afterTreatment = GlobalsLines("3") + GlobalsLines("3") + "s1\t3\t<<  end\r\n";
    EXPECT_EQ(m_dir.Read("s1.xls"), afterTreatment);

    EXPECT_TRUE(file.WriteTables(tables, -1));
    EXPECT_EQ(m_dir.Read("s1.xls"), afterTreatment + GlobalsLines("-1") + SubjectsLines("-1"));
    EXPECT_TRUE(m_ui.m_shown.empty());
}

// The session's "clients" table, written into the data file from its kept texts again and again
// (by treatments of other numbers, in turns that hold the lines to their end, with writes
// between and after), leaves the bytes of the table written plainly at each write.
TEST_F(SessionFilesTest, SessionTablesFromKeptTextsAreTheTablesWrittenPlainly)
{
    CMultiVarTable tables(1);
    tables.AddTable(g_tableClients);
    CVarTable& clients = *tables.FindTable(g_tableClients);
    clients.AddVariable("Subject", CValueReal(0));
    clients.AddVariable("Name", CValueString(""));
    clients.AddVariable("Profit", CValueReal(0));
    const auto fill = [&](int from) {
        for (int r = from; r < clients.GetRecordCount(); ++r) {
            clients.SetValue(0, r, CValueReal(r + 1));
            clients.SetValue(1, r, CValueString("pc" + std::to_string(r)));
        }
    };
    clients.AddRecords(150);  // more records than a block of kept lines holds
    fill(0);

    CSessionDataFile file(m_dir.Path(), "s1");
    bool inTurn = false;
    file.SetCommitDeferral([&] { return inTurn; });
    CStdioFile plain(Xls("plain.xls"), CStdioFile::modeCreate | CStdioFile::modeWrite);
    const auto write = [&](int32_t treatment) {
        EXPECT_TRUE(file.WriteTable(tables, treatment, g_tableClients));
        WriteTableToFile(plain, "s1", tables, treatment, g_tableClients);
    };
    // Steps of a session: each may change the table, then writes it.
    const std::vector<std::function<void()>> steps = {
        [] {},
        [&] { clients.SetValue(2, 3, CValueReal(1.25)); },
        [&] { clients.SetValue(1, 50, CValueString("a much longer name\twith a tab")); },
        [&] { clients.SetValue(1, 50, CValueString("")); },  // shorter again
        [&] {
            const int from = clients.GetRecordCount();
            clients.AddRecords(40);
            fill(from);
        },
        [&] {
            for (int r = 0; r < clients.GetRecordCount(); ++r)  // a column written whole
                clients.SetValue(2, r, CValueReal(r % 3 ? 0.5 : 2));
        },
        [&] {
            clients.DeleteAllRecords();
            clients.AddRecords(65);
            fill(0);
        },
        [&] { clients.SetValue(1, 64, CValueString("line\nend")); },
    };
    int32_t treatment = 1;
    for (size_t turn = 0; turn < 3; ++turn) {
        inTurn = turn != 1;  // the middle pass writes at once
        for (const auto& step : steps) {
            step();
            write(turn == 2 ? -1 : treatment++);
        }
        // After the last write of the turn its table changes again: the held lines stay.
        clients.SetValue(1, 0, CValueString("after the write " + std::to_string(turn)));
        CCommitFailure failure;
        ASSERT_TRUE(file.FinishCommitChange(failure));
        plain.Flush();
        ASSERT_EQ(m_dir.Read("s1.xls"), m_dir.Read("plain.xls")) << "after turn " << turn;
    }
}

// In a turn the data file's lines wait for the turn's commit, which appends them and syncs the
// file; the commit after the file was created syncs its folder too, so that a crash of the
// computer cannot lose the whole file. Closing it then syncs nothing more.
TEST_F(SessionFilesTest, TheCommitSyncsTheDataFileAndItsFolderOnceAfterItWasCreated)
{
    MakeDir("xls");
    CSessionDataFile file(Wd("xls"), "s1");
    file.SetCommitDeferral([] { return true; });
    const std::vector<std::string> changes = RecordFileChanges(m_dir.Path(), [&] {
        for (int32_t turn = 1; turn <= 2; ++turn) {
            ASSERT_TRUE(file.WriteEndLine(turn));
            ASSERT_TRUE(file.HasCommitChange());
            CCommitFailure failure;
            ASSERT_TRUE(file.FinishCommitChange(failure));
        }
        // The commits synced everything: the end of the session has nothing more to sync (a
        // sync that could only fail without anything to make safe).
        file.Close();
    });
    EXPECT_EQ(changes, (std::vector<std::string>{"create\txls/s1.xls", "write\txls/s1.xls",
                                                 "sync\txls/s1.xls", "sync\txls/.",
                                                 "write\txls/s1.xls", "sync\txls/s1.xls"}));
    EXPECT_EQ(CTempDir::ReadBytes(Wd("xls/s1.xls")), "s1\t1\t<<  end\r\ns1\t2\t<<  end\r\n");
    file.SetCommitDeferral({});
}

TEST_F(SessionFilesTest, TimeFileHasItsHeaderAndOneLinePerTimeLog)
{
    CTimeFile file(m_dir.Path(), "s1");
    EXPECT_EQ(file.GetPath(), Xls("s1_time.xls"));
    EXPECT_FALSE(PathExists(file.GetPath()));
    EXPECT_TRUE(file.WriteLine(*TimeLog(2, "3\tAnn", "1\t2024\t3\t7\t13\t5\t9\tStart\tx")));
    // A text that reached the event on another way than a cleaning connection still gives one
    // line: control characters but tabs become blanks.
    EXPECT_TRUE(file.WriteLine(*TimeLog(-1, "?\tB\rob", "a\nb\tc\x01")));
    EXPECT_EQ(m_dir.Read("s1_time.xls"),
              "TreatmentNumber\tSubject\tClientName\tPeriod\tYear\tMonth\tDay\tHour\tMin\tSec\t"
              "Event\tParameters\r\n"
              "2\t3\tAnn\t1\t2024\t3\t7\t13\t5\t9\tStart\tx\r\n"
              "-1\t?\tB ob\ta b\tc \r\n");
}

TEST_F(SessionFilesTest, AFailedAppendIsShownOnceAndTheSessionGoesOn)
{
    // A device that takes no byte: every flush fails with "no space".
    ASSERT_EQ(::symlink("/dev/full", Xls("full.xls").c_str()), 0);
    const CMultiVarTable tables = ExampleTables();
    CSessionDataFile file(m_dir.Path(), "full");
    EXPECT_FALSE(file.WriteTable(tables, 1, "globals"));
    EXPECT_FALSE(file.WriteEndLine(1));
    ASSERT_EQ(m_ui.m_shown.size(), 1u);
    EXPECT_EQ(m_ui.m_shown[0].rfind("The file " + Xls("full.xls") + " could not be written (", 0),
              0u)
        << m_ui.m_shown[0];
    EXPECT_NE(m_ui.m_shown[0].find("). The session goes on; what could not be written is "
                                   "missing from the file."),
              std::string::npos);

    // What was written before a failure stays: appending never truncates.
    CSessionDataFile good(m_dir.Path(), "s1");
    EXPECT_TRUE(good.WriteEndLine(1));
    std::filesystem::permissions(Xls("s1.xls"), std::filesystem::perms::owner_read);
    EXPECT_TRUE(good.WriteEndLine(2));  // the file stays open for writing
    EXPECT_EQ(m_dir.Read("s1.xls"), "s1\t1\t<<  end\r\ns1\t2\t<<  end\r\n");
}

// A data file whose disk refuses the lines of a turn: the commit's step fails and tells why,
// nothing is shown, the file keeps no cut line, and the lines wait; the next attempt writes them
// whole. Outside a turn a failed write leaves no cut line either.
TEST_F(SessionFilesTest, ADataFileThatCannotBeWrittenKeepsNoCutLine)
{
    const CMultiVarTable tables = ExampleTables();
    CSessionDataFile file(m_dir.Path(), "s1");
    bool inTurn = true;
    file.SetCommitDeferral([&] { return inTurn; });
    CCommitFailure failure;
    ASSERT_TRUE(file.WriteTables(tables, 1));
    ASSERT_TRUE(file.FinishCommitChange(failure));
    const std::string first = GlobalsLines("1") + SubjectsLines("1");
    ASSERT_EQ(m_dir.Read("s1.xls"), first);
    {
        const CFileHookEnvironment hook(FullDiskFrom(m_dir.Path(), "write:s1.xls:1"));
        EXPECT_TRUE(file.WriteTables(tables, 2));
        EXPECT_FALSE(file.FinishCommitChange(failure));
        EXPECT_EQ(failure.path, Xls("s1.xls"));
        EXPECT_EQ(failure.error, ENOSPC);
        EXPECT_EQ(m_dir.Read("s1.xls"), first);
        EXPECT_TRUE(file.HasCommitChange());
        // The lines of a later turn wait behind them.
        EXPECT_TRUE(file.WriteEndLine(2));
        EXPECT_FALSE(file.FinishCommitChange(failure));
        EXPECT_EQ(m_dir.Read("s1.xls"), first);
    }
    EXPECT_TRUE(file.FinishCommitChange(failure));
    const std::string second =
        first + GlobalsLines("2") + SubjectsLines("2") + "s1\t2\t<<  end\r\n";
    EXPECT_EQ(m_dir.Read("s1.xls"), second);
    EXPECT_TRUE(m_ui.m_shown.empty());

    inTurn = false;
    {
        const CFileHookEnvironment hook({{"VX_CRASH_FOLDER", m_dir.Path()},
                                         {"VX_FAIL_AT", "write:s1.xls:1"},
                                         {"VX_FAIL_ERROR", "EIO"}});
        EXPECT_FALSE(file.WriteTables(tables, 3));
        EXPECT_EQ(m_dir.Read("s1.xls"), second);
        EXPECT_EQ(m_ui.m_shown.size(), 1u);
    }
    EXPECT_TRUE(file.WriteEndLine(3));
    EXPECT_EQ(m_dir.Read("s1.xls"), second + "s1\t3\t<<  end\r\n");
}

// A data file that cannot be created at the first line of a turn is created by the turn's
// commit, with the lines, once it can be: nothing shown, nothing lost.
TEST_F(SessionFilesTest, ADataFileThatCannotBeCreatedInATurnIsCreatedByItsCommit)
{
    const CMultiVarTable tables = ExampleTables();
    CSessionDataFile file(m_dir.Path(), "s1");
    file.SetCommitDeferral([] { return true; });
    CCommitFailure failure;
    {
        const CFileHookEnvironment hook(FullDiskFrom(m_dir.Path(), "create:s1.xls:1"));
        EXPECT_TRUE(file.WriteTables(tables, 1));
        EXPECT_FALSE(file.FinishCommitChange(failure));
        EXPECT_EQ(failure.error, ENOSPC);
        EXPECT_FALSE(PathExists(Xls("s1.xls")));
        EXPECT_TRUE(file.HasCommitChange());
    }
    EXPECT_TRUE(file.FinishCommitChange(failure));
    EXPECT_EQ(m_dir.Read("s1.xls"), GlobalsLines("1") + SubjectsLines("1"));
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(SessionFilesTest, AFileThatCannotBeCreatedAsksForAnotherNameUntilOneOpens)
{
    const std::string missing = Wd("missing/s1.xls");
    // Without a dialog (no display): shown once, tried again at every write.
    {
        CSessionDataFile file(Wd("missing"), "s1");
        EXPECT_FALSE(file.WriteEndLine(1));
        EXPECT_FALSE(file.WriteEndLine(2));
        ASSERT_EQ(m_ui.m_shown.size(), 1u);
        EXPECT_EQ(m_ui.m_shown[0].rfind("The file " + missing + " can not be created (", 0), 0u);
        MakeDir("missing");
        EXPECT_TRUE(file.WriteEndLine(3));
        EXPECT_EQ(CTempDir::ReadBytes(missing), "s1\t3\t<<  end\r\n");
    }
    // With a dialog: Cancel asks again, a name that fails too asks again, then a name opens.
    CScriptedSaveDialog dialog;
    dialog.m_answers = {"", Wd("nowhere/x.xls"), Wd("chosen.xls")};
    CScopedFileDialogUi scoped(dialog);
    CTimeFile file(Wd("gone"), "s1");
    EXPECT_TRUE(file.WriteLine(*TimeLog(1, "1\tA", "x")));
    EXPECT_EQ(dialog.m_asked, (std::vector<std::string>{".xls " + Wd("gone/s1_time.xls"),
                                                        ".xls " + Wd("gone/s1_time.xls"),
                                                        ".xls " + Wd("nowhere/x.xls")}));
    EXPECT_EQ(file.GetPath(), Wd("chosen.xls"));
    EXPECT_EQ(m_dir.Read("chosen.xls"),
              "TreatmentNumber\tSubject\tClientName\tPeriod\tYear\tMonth\tDay\tHour\tMin\tSec\t"
              "Event\tParameters\r\n"
              "1\t1\tA\tx\r\n");
    EXPECT_EQ(m_ui.m_shown.size(), 1u);
}

TEST_F(SessionFilesTest, SaveTablesToBackupTakesTheFirstFileThatOpens)
{
    const CMultiVarTable game = ExampleTables();
    CMultiVarTable session(1);
    session.AddTable("clients");
    session.FindTable("clients")->AddVariable("Client", CValueReal(0));
    const std::vector<CNumberedTables> sets = {{4, &game}, {-1, &session}};
    const std::string expected =
        GlobalsLines("4") + SubjectsLines("4") + "s1\t-1\tclients\tClient\r\n";

    EXPECT_EQ(SaveTablesToBackup(m_dir.Path(), "s1", sets), Xls("s1_backup_1.xls"));
    EXPECT_EQ(m_dir.Read("s1_backup_1.xls"), expected);
    // Again: the same file, overwritten.
    EXPECT_EQ(SaveTablesToBackup(m_dir.Path(), "s1", {{-1, &session}}), Xls("s1_backup_1.xls"));
    EXPECT_EQ(m_dir.Read("s1_backup_1.xls"), "s1\t-1\tclients\tClient\r\n");

    // A backup that cannot be opened is passed over.
    std::filesystem::remove(Xls("s1_backup_1.xls"));
    MakeDir("s1_backup_1.xls");
    EXPECT_EQ(SaveTablesToBackup(m_dir.Path(), "s1", sets), Xls("s1_backup_2.xls"));
    EXPECT_EQ(m_dir.Read("s1_backup_2.xls"), expected);
    EXPECT_TRUE(m_ui.m_shown.empty());

    // No file at all: shown, after a bounded search.
    EXPECT_EQ(SaveTablesToBackup(Wd("missing"), "s1", sets), "");
    ASSERT_EQ(m_ui.m_shown.size(), 1u);
    EXPECT_EQ(m_ui.m_shown[0].rfind("The tables could not be saved: no backup file could be "
                                    "created beside " +
                                        Wd("missing/s1_backup_1.xls") + " (",
                                    0),
              0u);
}

TEST_F(SessionFilesTest, BackupFileNamesStayInsideTheirFolder)
{
    const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    const struct {
        std::string name;
        std::string expected;  // file name inside the folder
    } cases[] = {
        {"/home/lab/" + forty + ".vxt", "@s1_abcdefghijklmnopqrstuvwxyz012345.vxt"},
        {"C:\\lab\\pd.vxt", "@s1_pd.vxt"},
        {"Untitled", "@s1_Untitled.vxt"},
        {"..", "@s1_..vxt"},
        {"a\\..\\..", "@s1_..vxt"},
        {"lab\\x/y", "@s1_x_y.vxt"},
        {std::string("a\0b", 3), "@s1_a_b.vxt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeBackupFileName(m_dir.Path(), "s1", c.name, ".vxt"), Wd(c.expected)) << c.name;
    }
    // A session name with folders in it (a prefix given on the command line) stays in it too.
    EXPECT_EQ(MakeBackupFileName(m_dir.Path(), "../s1", "pd.vxt", ".vxt"), Wd("@.._s1_pd.vxt"));
    // Started again in the same session: "-1", then "-2" before the extension.
    m_dir.Write("@s1_pd.vxt", "");
    EXPECT_EQ(MakeBackupFileName(m_dir.Path(), "s1", "/x/pd.vxt", ".vxt"), Wd("@s1_pd-1.vxt"));
    m_dir.Write("@s1_pd-1.vxt", "");
    EXPECT_EQ(MakeBackupFileName(m_dir.Path(), "s1", "/x/pd.vxt", ".vxt"), Wd("@s1_pd-2.vxt"));
}

// A restore appends an earlier session's data file: the lines that end in CR LF go over in large
// pieces as they are, the others line by line. Whatever the file holds and wherever the limit
// falls, that leaves the bytes of copying every line on its own.
TEST_F(SessionFilesTest, AppendedLinesInPiecesAreTheLinesAppendedOneByOne)
{
    const std::string crlf = "s0\t1\tglobals\t3.5\r\n";
    std::string many;  // more than one piece of the copy (a mebibyte)
    for (int i = 0; many.size() < (size_t(5) << 19); ++i)
        many += "s0\t" + std::to_string(i) + "\tclients\tpc" + std::to_string(i) + "\r\n";
    const std::string longLine = std::string(size_t(3) << 19, 'x') + "\r\n";
    const struct {
        const char* name;
        std::string content;
    } files[] = {
        {"empty", ""},
        {"crlf lines", crlf + crlf + crlf},
        {"a line feed alone", crlf + "s0\t2\tlf\n" + crlf},
        {"a first line with a line feed alone", "s0\t2\tlf\n" + crlf},
        {"an empty line of a line feed", crlf + "\n" + crlf},
        {"an empty line of crlf", crlf + "\r\n" + crlf},
        {"a carriage return inside and at the end", "a\rb\r\r\n" + crlf + "c\r"},
        {"a cut last line", crlf + crlf + "s0\t3\tcut"},
        {"many pieces", many + crlf},
        {"many pieces, then a line feed alone", many + "lf\n" + crlf},
        {"a line longer than a piece", crlf + longLine + crlf},
    };
    for (const auto& f : files) {
        const std::string earlier = Wd("earlier.xls");
        CTempDir::WriteBytes(earlier, f.content);
        const int64_t size = int64_t(f.content.size());
        for (const int64_t limit : {int64_t(-1), int64_t(0), int64_t(crlf.size()),
                                    int64_t(crlf.size()) + 3, size / 2, size - 1, size}) {
            SCOPED_TRACE(std::string(f.name) + ", limit " + std::to_string(limit));
            std::string copied[2];
            for (int lineByLine = 0; lineByLine < 2; ++lineByLine) {
                const std::string name = lineByLine ? "plain" : "pieces";
                std::filesystem::remove(Xls(name + ".xls"));
                CSessionDataFile file(m_dir.Path(), name);
                file.WriteEndLine(1);  // the file's own line before
                EXPECT_TRUE(file.AppendLinesOf(earlier, limit, lineByLine != 0));
                file.WriteEndLine(2);
                copied[lineByLine] = Replaced(m_dir.Read(name + ".xls"), name + "\t", "");
            }
            EXPECT_TRUE(copied[0] == copied[1])
                << copied[0].size() << " bytes, plainly " << copied[1].size();
        }
    }
    EXPECT_TRUE(m_ui.m_shown.empty());
}

// A restore that a quit signal stops ends the copy where it is: before its first piece (or line)
// nothing is copied, after some pieces (or lines) whole lines of the earlier file follow the
// file's own, fewer than all of them.
TEST_F(SessionFilesTest, AStoppedCopyOfLinesEndsAfterWholeLines)
{
    std::string many;  // three pieces and more, then lines copied one by one
    for (int i = 0; many.size() < (size_t(7) << 19); ++i)
        many += "s0\t" + std::to_string(i) + "\tclients\tpc" + std::to_string(i) + "\r\n";
    const std::string earlier = Wd("earlier.xls");
    CTempDir::WriteBytes(earlier, many + "s0\t2\tlf alone\n" + many);
    const std::string whole = many + "s0\t2\tlf alone\r\n" + many;
    const std::string own = "s1\t1\t<<  end\r\n";
    for (int lineByLine = 0; lineByLine < 2; ++lineByLine)
        for (const int asked : {1, 2, 3, 100}) {
            SCOPED_TRACE(std::string(lineByLine ? "line by line" : "in pieces") +
                         ", stopped at question " + std::to_string(asked));
            std::filesystem::remove(Xls("s1.xls"));
            CSessionDataFile file(m_dir.Path(), "s1");
            ASSERT_TRUE(file.WriteEndLine(1));
            int questions = 0;
            file.AppendLinesOf(earlier, -1, lineByLine != 0, [&] { return ++questions >= asked; });
            EXPECT_GE(questions, asked);
            const std::string written = m_dir.Read("s1.xls");
            ASSERT_EQ(written.rfind(own, 0), 0u);
            const std::string copied = written.substr(own.size());
            EXPECT_TRUE(whole.compare(0, copied.size(), copied) == 0);
            EXPECT_LT(copied.size(), whole.size());
            if (asked == 1)
                EXPECT_EQ(copied, "");
            else
                EXPECT_EQ(copied.substr(copied.size() - 2), "\r\n");
        }
    EXPECT_TRUE(m_ui.m_shown.empty());
}

// The pieces of a restore's copy go to the file as they are read, not held: a disk that refuses
// one of them, whichever (the first, one after pieces that reached the file, or the last line
// written on its own), leaves the file as it was before the copy and says so once; the file's
// next lines follow what it held. In a turn the copy waits for the turn's commit, held.
TEST_F(SessionFilesTest, ACopyOfLinesThatTheDiskRefusesLeavesTheFileAsItWas)
{
    std::string many;  // three pieces and more
    for (int i = 0; many.size() < (size_t(7) << 19); ++i)
        many += "s0\t" + std::to_string(i) + "\tclients\tpc" + std::to_string(i) + "\r\n";
    const std::string earlier = Wd("earlier.xls");
    CTempDir::WriteBytes(earlier, many + "s0\t2\tlf alone\n");
    const std::string own = "s1\t1\t<<  end\r\n";
    for (const char* failing : {"write:s1.xls:1", "write:s1.xls:3", "write:s1.xls:5"}) {
        SCOPED_TRACE(failing);
        std::filesystem::remove(Xls("s1.xls"));
        m_ui.m_shown.clear();
        CSessionDataFile file(m_dir.Path(), "s1");
        ASSERT_TRUE(file.WriteEndLine(1));
        {
            const CFileHookEnvironment hook(
                {{"VX_CRASH_FOLDER", m_dir.Path()}, {"VX_FAIL_AT", failing}});
            EXPECT_FALSE(file.AppendLinesOf(earlier));
        }
        EXPECT_TRUE(m_dir.Read("s1.xls") == own);
        EXPECT_EQ(m_ui.m_shown.size(), 1u);
        EXPECT_TRUE(file.WriteEndLine(2));
        EXPECT_TRUE(m_dir.Read("s1.xls") == own + "s1\t2\t<<  end\r\n");
    }
    // In a turn: nothing reaches the file before the commit, which writes it whole.
    std::filesystem::remove(Xls("s1.xls"));
    CSessionDataFile file(m_dir.Path(), "s1");
    ASSERT_TRUE(file.WriteEndLine(1));
    bool inTurn = true;
    file.SetCommitDeferral([&] { return inTurn; });
    EXPECT_TRUE(file.AppendLinesOf(earlier));
    EXPECT_EQ(m_dir.Read("s1.xls"), own);
    CCommitFailure failure;
    EXPECT_TRUE(file.FinishCommitChange(failure));
    inTurn = false;
    // The line copied on its own is written as every line of the file: with CR LF.
    EXPECT_TRUE(m_dir.Read("s1.xls") == own + many + "s0\t2\tlf alone\r\n");
}
