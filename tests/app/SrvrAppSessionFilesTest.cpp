/*
 * Checks the files a session writes and reads: the session info file, the data file, the time
 * file, backup copies, the clients and treatments files, and the text export of a session log. One
 * fixture starts applications as the server would and drives them through their file services; the
 * other exports hand-built logs with an application that is never initialised. The tests compare
 * file contents, mostly to the byte, and look at the recorded messages to see whether a failure
 * was shown or stayed silent. The restore tests prepare the earlier session's files first, then
 * start a new session and restore into it.
 */
#include "AppTestSupport.h"
#include "FileHookEnvironment.h"
#include "ScopedTimeZone.h"
#include "protocol/MessageTestSupport.h"

#include "app/SessionFiles.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "platform/FileSystem.h"
#include "protocol/ClientInfoMessages.h"
#include "calc/lang/CalcClasses.h"
#include "core/text/GlobalNames.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/Player.h"
#include "session/scheduler/Scheduler.h"
#include "session/scheduler/SchedulerJournal.h"
#include "session/files/TreatmentsTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class SrvrAppSessionFilesTest : public CAppTest {
protected:
    // Path of a file in the working directory that is named after the session: the suffix ".gsf"
    // gives 240307_1305.gsf.
    std::string SessionFile(const std::string& suffix) const
    {
        return Wd(std::string(kSession) + suffix);
    }
};

// A session log of two records, written from the file format: a change list of treatment 1
// (no entries) at 01:01:01 and a time-log line of treatment 3 at 02:02:02 (UTC).
Bytes TwoRecordLog()
{
    // The version, 46, stands once before the first record. The base fields are time, target,
    // treatment number and owner, in the order in which the export lists them. The time counts
    // seconds: 3661 = 3600 + 60 + 1 gives 01:01:01, and 7322, twice that, gives 02:02:02.
    return Concat(
        {I32(46),
         Record("CGEMS_PGX_DBModify", Concat({BaseFields(3661, -1, 1, -2), I32(2), I32(0)})),
         Record("CGESMTimeLog", Concat({BaseFields(7322, 0, 3, -2), Str("1\tstart")}))});
}

class ExportGameSafeTest : public MessageTest {
protected:
    void WriteFile(const std::string& name, const Bytes& bytes) const
    {
        // Built from the byte range and not from a C string, so the zero bytes of the binary log
        // are kept.
        m_dir.Write(name, std::string(bytes.begin(), bytes.end()));
    }

    // The order of these members matters, as they are constructed from top to bottom: the
    // directory before the application that takes its path, and the recorder before the scope that
    // refers to it. Destruction runs the other way, so the application goes first and the
    // directory last.
    CTempDir m_dir;
    CRecordingMessageUi m_ui;
    CScopedMessageUi m_scopedUi{m_ui};
    // Fixes the time zone, so that the clock times expected in the exports do not depend on the
    // machine.
    CScopedTimeZone m_zone{"UTC0"};
    CSrvrApp m_app{m_dir.Path()};
};

}  // namespace

// A relative directory from the command line is taken below the working directory, and one that is
// not given is the working directory itself. Here only the data and temporary directories differ
// from it.
TEST_F(SrvrAppSessionFilesTest, StartUpWritesTheSessionInfoFile)
{
    MakeDir("data");
    MakeDir("tmp");
    auto app = MakeApp();
    ASSERT_EQ(
        app->InitInstance({"/CHANNEL", "3", "/XLSDIR", "data", "/TEMPDIR", "tmp"}, kSession, kDate),
        startUpRunning);
    const std::string wd = m_dir.Path();
    // One key, a tab and one value on each line. The address and payment files are listed with
    // their full paths, made of their directory, the session name and the extension.
    EXPECT_EQ(m_dir.Read("tmp/240307_1305_sessioninfo.txt"),
              "session\t240307_1305\r\n"
              "portnumber\t3\r\n"
              "homeDir\t" +
                  wd +
                  "\r\n"
                  "xlsDir\t" +
                  wd +
                  "/data\r\n"
                  "sbjDir\t" +
                  wd +
                  "\r\n"
                  "adrDir\t" +
                  wd +
                  "\r\n"
                  "payDir\t" +
                  wd +
                  "\r\n"
                  "gsfDir\t" +
                  wd +
                  "\r\n"
                  "vxtDir\t" +
                  wd +
                  "\r\n"
                  "treatmentDir\t" +
                  wd +
                  "\r\n"
                  "tempDir\t" +
                  wd +
                  "/tmp\r\n"
                  "pellorDir\t" +
                  wd +
                  "\r\n"
                  "adressFileName\t" +
                  wd +
                  "/240307_1305.adr\r\n"
                  "paymentFileName\t" +
                  wd + "/240307_1305.pay\r\n");
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(SrvrAppSessionFilesTest, SessionInfoRoundTripsThroughReadSessionInfo)
{
    // Ten different directories, so that two keys mixed up in writing or reading would show below.
    for (const char* dir : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"})
        MakeDir(dir);
    std::string infoFile;
    {
        // This application ends inside the block, before the second one is made, so the values can
        // reach the second only through the info file.
        auto app = MakeApp();
        // The home directory is given as a full path and the others as relative ones. They still
        // resolve against the working directory and not against the home directory: "a" becomes
        // Wd("a") although home is Wd("j").
        ASSERT_EQ(app->InitInstance({"/CHANNEL",   "12", "/XLSDIR",       "a",    "/SBJDIR",  "b",
                                     "/ADRDIR",    "c",  "/PAYDIR",       "d",    "/GSFDIR",  "e",
                                     "/VXTDIR",    "f",  "/TREATMENTDIR", "g",    "/TEMPDIR", "h",
                                     "/PELLORDIR", "i",  "/HOMEDIR",      Wd("j")},
                                    kSession, kDate),
                  startUpRunning)
            << (m_ui.m_shown.empty() ? "" : m_ui.m_shown[0]);
        // Copied now, since the path is needed after this application is gone.
        infoFile = app->GetFiles().GetSessionInfoFileName();
        app->ExitInstance();
    }
    auto app = MakeApp();
    // Another session name and no options: the directories and the channel checked below differ
    // from what this start set up.
    ASSERT_EQ(app->InitInstance({}, "240307_1306", kDate), startUpRunning);
    // The result is the name of the session that the file describes, not of the one that reads it.
    EXPECT_EQ(app->GetFiles().ReadSessionInfo(infoFile), kSession);
    const CSessionDirectories& read = app->GetSettings().dirs;
    EXPECT_EQ(read.homeDir, Wd("j"));
    EXPECT_EQ(read.xlsDir, Wd("a"));
    EXPECT_EQ(read.sbjDir, Wd("b"));
    EXPECT_EQ(read.adrDir, Wd("c"));
    EXPECT_EQ(read.payDir, Wd("d"));
    EXPECT_EQ(read.gsfDir, Wd("e"));
    EXPECT_EQ(read.vxtDir, Wd("f"));
    EXPECT_EQ(read.treatmentDir, Wd("g"));
    EXPECT_EQ(read.tempDir, Wd("h"));
    EXPECT_EQ(read.pellorDir, Wd("i"));
    EXPECT_EQ(app->GetSettings().channel, 12);
    // Built with the earlier session's name, 240307_1305, although the running session is
    // 240307_1306.
    EXPECT_EQ(app->GetSettings().adressFileName, Wd("c/240307_1305.adr"));
    EXPECT_EQ(app->GetSettings().paymentFileName, Wd("d/240307_1305.pay"));
    EXPECT_TRUE(m_ui.m_shown.empty());
}

// The value is the second tab-separated field and further fields are dropped, so "7\textra" gives
// channel 7. Lines without a tab and unknown keys are passed over without a message.
TEST_F(SrvrAppSessionFilesTest, ReadSessionInfoTakesKnownKeysOnly)
{
    auto app = MakeApp();
    m_dir.Write("info.txt",
                "session\ts1\r\n"
                "portnumber\t7\textra\r\n"
                "XlsDir\t/nowhere\r\n"  // keys are compared exactly
                "no tab here\r\n"
                "payDir\t/pay\r\n"
                "unknown\tx\n");
    EXPECT_EQ(app->GetFiles().ReadSessionInfo(Wd("info.txt")), "s1");
    EXPECT_EQ(app->GetSettings().channel, 7);
    EXPECT_EQ(app->GetSettings().dirs.payDir, "/pay");
    // "XlsDir" differs from the real key in one capital letter, so the directory keeps its value
    // from before the reading.
    EXPECT_EQ(app->GetSettings().dirs.xlsDir, m_dir.Path());
    EXPECT_TRUE(m_ui.m_shown.empty());

    // Files that are no session info file: a message that names the file and says why, and
    // nothing changed.
    m_dir.Write("nosession.txt", "payDir\t/elsewhere\r\n");
    // An empty file gets a reason of its own, apart from a file that has text but names no
    // session.
    m_dir.Write("empty.txt", "");
    // The session name would lead out of the directory once file names are built from it. The
    // payDir line behind it must not be taken either.
    m_dir.Write("escape.txt", "session\t../s1\r\npayDir\t/elsewhere\r\n");
    // The explicit length of 6 keeps the zero bytes; without it the string would end at the first
    // of them.
    m_dir.Write("stored.vxt", std::string("\x2e\0\0\0\0\x05", 6));
    const struct {
        const char* file;
        const char* why;
    } cases[] = {
        {"missing.txt", "could not be read (No such file or directory)."},
        {"nosession.txt", "is no session info file: it names no session."},
        {"empty.txt", "is empty: it is no session info file."},
        {"escape.txt", "is no session info file: the session it names is no file name."},
        {"stored.vxt",
         "is no session info file: it is a stored treatment or questionnaire "
         "document."},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so the comparison below also proves that exactly one message was
        // shown.
        m_ui.m_shown.clear();
        // An empty name is how the caller learns of the failure.
        EXPECT_EQ(app->GetFiles().ReadSessionInfo(Wd(c.file)), "") << c.file;
        EXPECT_EQ(m_ui.m_shown,
                  std::vector<std::string>{"Problem in recovering session info file.\nThe file " +
                                           Wd(c.file) + " " + c.why});
        // Still the values of the good file read above. A reader that applied lines before it had
        // accepted the whole file would leave "/elsewhere" in payDir.
        EXPECT_EQ(app->GetSettings().channel, 7);
        EXPECT_EQ(app->GetSettings().dirs.payDir, "/pay");
    }
}

// A session that could not be restored after a crash does not start: nothing of it is lost.
TEST_F(SrvrAppSessionFilesTest, AnUnwritableSessionInfoFileIsShownAndTheSessionDoesNotStart)
{
    MakeDir("tmp");
    // A directory of the file's name cannot be removed nor opened as a file.
    MakeDir("tmp/240307_1305_sessioninfo.txt");
    auto app = MakeApp();
    // The start itself reports the failure, and the message names the directory, not the file.
    ASSERT_EQ(app->InitInstance({"/TEMPDIR", "tmp"}, kSession, kDate), startUpFailed);
    EXPECT_EQ(m_ui.m_shown,
              std::vector<std::string>{"Problem in writing session info file into directory " +
                                       Wd("tmp") + ". Restore will fail."});
}

// Each call appends the four tables again and replaces nothing, so after two calls the file holds
// the same text twice.
TEST_F(SrvrAppSessionFilesTest, EveryAttemptToQuitAppendsTheSessionTables)
{
    auto app = MakeApp();
    ASSERT_EQ(app->InitInstance({}, kSession, kDate), startUpRunning);
    // A record of defaults, so that "clients" has a line of values besides its header.
    app->GetSession().GetSessionTables().FindTable("clients")->AddRecord();
    EXPECT_TRUE(app->SaveAllModified());
    const std::string once = m_dir.Read("240307_1305.xls");
    // Lines begin with the session name and a treatment number; the session's own tables carry -1
    // there.
    const std::string prefix = std::string(kSession) + "\t-1\t";
    // The four tables in order, each with its header line.
    EXPECT_EQ(once.rfind(prefix + "treatments\tTreatmentID\t", 0), 0u) << once;
    EXPECT_NE(once.find(prefix + "clients\tClientNumber\t"), std::string::npos);
    // The defaults as written: client number 0, the empty name as a pair of quotes, treatment
    // number -1.
    EXPECT_NE(once.find(prefix + "clients\t0\t\"\"\t-1\t"), std::string::npos);
    // No columns but one record: the header line and the record's line both consist of the table
    // name alone.
    EXPECT_NE(once.find(prefix + "sessionglobals\r\n" + prefix + "sessionglobals\r\n"),
              std::string::npos);
    // "participations" and its line end are 14 + 2 = 16 characters, so this cuts out exactly the
    // last line. The table has neither columns nor records and leaves only its header.
    EXPECT_EQ(once.substr(once.size() - prefix.size() - 16), prefix + "participations\r\n");
    EXPECT_TRUE(app->SaveAllModified());
    EXPECT_EQ(m_dir.Read("240307_1305.xls"), once + once);
}

// A session that does not run takes its files away, with what a kill may have left of a turn's
// commit: the marker, its staging file and the staging files of the rewritten files.
TEST_F(SrvrAppSessionFilesTest, RemovingTheSessionFilesLeavesNoneOfTheCommitsFiles)
{
    auto app = MakeApp();
    ASSERT_EQ(app->InitInstance({}, kSession, kDate), startUpRunning);
    for (const char* suffix :
         {"_commit.txt", "_commit.txt.new", "_clients.txt.new", "_treatments.gsft.new"})
        m_dir.Write(std::string(kSession) + suffix, "turn\nend\n");
    app->RemoveSessionFiles();
    // Goes through what is really in the directory, so a leftover that the test does not name is
    // found as well.
    for (const std::string& name : m_dir.Entries())
        EXPECT_EQ(name.find(kSession), std::string::npos) << name;
}

// The prefix becomes part of the session name: it appears in the file names and also in the first
// column of the data file.
TEST_F(SrvrAppSessionFilesTest, SessionFilesAreNamedAfterTheSession)
{
    auto app = MakeApp();
    ASSERT_EQ(app->InitInstance({"/SESSIONPREFIX", "lab_"}, kSession, kDate), startUpRunning);
    CMultiVarTable tables(1);
    tables.AddTable("summary");
    tables.FindTable("summary")->AddVariable("Period", CValueReal(0));
    // The table has a column but no record, so only its header line is written, under treatment
    // number 2.
    EXPECT_TRUE(app->GetFiles().WriteTableToSessionFile(tables, 2, "summary"));
    EXPECT_TRUE(app->GetFiles().WriteSessionFileEndLine(2));
    EXPECT_EQ(m_dir.Read("lab_240307_1305.xls"),
              "lab_240307_1305\t2\tsummary\tPeriod\r\nlab_240307_1305\t2\t<<  end\r\n");
    CGESMTimeLog event;
    event.treatmentNumber = 2;
    // The text already contains its tab and is written as it stands, so it fills two columns,
    // Subject and ClientName. The description likewise starts at the Period column.
    event.m_clientText = "1\tAnn";
    event.m_descriptionStr = "3\tx";
    EXPECT_TRUE(app->GetFiles().WriteTimeFileLine(event));
    // The first line written to the time file brings the header line with it.
    EXPECT_EQ(m_dir.Read("lab_240307_1305_time.xls"),
              "TreatmentNumber\tSubject\tClientName\tPeriod\tYear\tMonth\tDay\tHour\tMin\tSec\t"
              "Event\tParameters\r\n"
              "2\t1\tAnn\t3\tx\r\n");
    // Goes to a numbered file of its own, not to the session's data file, and returns the full
    // path.
    EXPECT_EQ(app->GetFiles().OnSaveAllTables(), Wd("lab_240307_1305_backup_1.xls"));
    EXPECT_EQ(m_dir.Read("lab_240307_1305_backup_1.xls").rfind("lab_240307_1305\t-1\t", 0), 0u);
    // The document's own folder is dropped, and "@" with the session name goes in front of its
    // title: /t/pd.vxt becomes @lab_240307_1305_pd.vxt.
    EXPECT_EQ(app->GetFiles().MakeBackupFileName("/t/pd.vxt", ".vxt"),
              Wd("@lab_240307_1305_pd.vxt"));
}

TEST_F(SrvrAppSessionFilesTest, AStartedDocumentIsBackedUpUnderAFreeNameInsideItsFolder)
{
    MakeDir("vxt");
    auto app = MakeApp();
    ASSERT_EQ(app->InitInstance({"/VXTDIR", "vxt"}, kSession, kDate), startUpRunning);
    // Outside a turn the copy is written at once: its name, or "refused" with the reason.
    std::string error;
    // The reason is kept in the outer variable, so a test can look at it after the call.
    const auto backUp = [&](const std::string& name, const std::string& extension,
                            const std::string& bytes) {
        std::string path;
        // The condition is evaluated first, so the path is read only after a successful call has
        // filled it.
        return app->GetSession().GetScheduler().MakeBackupCopy(
                   name, extension, {bytes.begin(), bytes.end()}, path, error)
                   ? path
                   : "refused";
    };
    const std::string first = Wd("vxt/@240307_1305_pd.vxt");
    EXPECT_EQ(backUp("/home/lab/pd.vxt", ".vxt", "document 1"), first);
    // The first copy is not overwritten: the name is taken, so a number goes between title and
    // extension, pd-1.vxt.
    EXPECT_EQ(backUp("/home/lab/pd.vxt", ".vxt", "document 2"), Wd("vxt/@240307_1305_pd-1.vxt"));
    // A title that looks like a path stays one file inside the folder.
    EXPECT_EQ(backUp("../../etc/x.vxq", ".vxq", "document 3"), Wd("vxt/@240307_1305_x.vxq"));
    // Read back only after the three copies are made, to show that none of them wrote over
    // another.
    EXPECT_EQ(CTempDir::ReadBytes(first), "document 1");
    EXPECT_EQ(CTempDir::ReadBytes(Wd("vxt/@240307_1305_pd-1.vxt")), "document 2");
    EXPECT_EQ(CTempDir::ReadBytes(Wd("vxt/@240307_1305_x.vxq")), "document 3");
    EXPECT_TRUE(m_ui.m_shown.empty());

    // A copy that the disk refuses (at its creation, its write, its sync or its rename) refuses
    // the start, leaves nothing behind and shows nothing itself; the next start takes the name.
    const std::string next = Wd("vxt/@240307_1305_pd-2.vxt");
    // The copy is written under its name with ".saving" added and renamed at the end. Three of the
    // points therefore hit the ".saving" file, and the last one hits the final name.
    for (const char* point : {"create:_pd-2.vxt.saving:1", "write:_pd-2.vxt.saving:1",
                              "sync:_pd-2.vxt.saving:1", "rename:_pd-2.vxt:1"}) {
        SCOPED_TRACE(point);
        {
            // In force only inside this block; afterwards writing works again, which the
            // successful copy behind the loop needs.
            const CFileHookEnvironment hook(FullDiskFrom(m_dir.Path(), point));
            EXPECT_EQ(backUp("/home/lab/pd.vxt", ".vxt", "document 4"), "refused");
        }
        // The text comes back through the error parameter, and it is up to the caller to show it.
        EXPECT_EQ(error, "The backup copy " + next +
                             " could not be written (No space left on device). The document is "
                             "not started: without its copy a restore could not start it again.");
        // Neither the finished name nor the temporary one may remain, or the next attempt would
        // not find the name free.
        EXPECT_FALSE(PathExists(next));
        EXPECT_FALSE(PathExists(next + ".saving"));
        EXPECT_TRUE(m_ui.m_shown.empty());
    }
    // Four refusals have used up no number: the copy still becomes pd-2.vxt.
    EXPECT_EQ(backUp("/home/lab/pd.vxt", ".vxt", "document 4"), next);
    EXPECT_EQ(CTempDir::ReadBytes(next), "document 4");
}

TEST_F(SrvrAppSessionFilesTest, RestoreAppendsTheEarlierDataFileAndRestartsTheLog)
{
    // The earlier session's data file, with and without line ends at the end.
    m_dir.Write("240307_1200.xls",
                "240307_1200\t1\tglobals\tPeriod\r\n"
                "240307_1200\t1\tglobals\t1\r\n"
                "240307_1200\t1\t<<  end");
    // 0x2e is 46, the version, and nothing follows it: a log without records. The length is given
    // because of the zero bytes.
    m_dir.Write("240307_1200.gsf", std::string("\x2e\0\0\0", 4));
    auto app = MakeApp();
    ASSERT_EQ(app->InitInstance({}, kSession, kDate), startUpRunning);
    // Written before the restore, to show that the session's own lines stay in front of the copied
    // ones.
    EXPECT_TRUE(app->GetFiles().WriteSessionFileEndLine(5));
    // The players and the treatments the replay brought back are in the clients file and the
    // treatments file afterwards.
    app->GetSession().GetClientMatcher().GetPlayers().AddPlayer("pc7");
    CTreatmentsTable& treatments = app->GetSession().GetSchedulerState().GetTreatmentsTable();
    // AppendRow returns the number of the new row, which is then filled in.
    treatments.SetString(treatments.AppendRow(), "FileName", "pd.vxt");
    // Adding the row has not written the file, so the one read below comes from the restore.
    EXPECT_FALSE(PathExists(Wd("240307_1305_treatments.gsft")));
    app->GetFiles().RestoreSessionFiles("240307_1200");
    // A search from the back that may only match at position 0 is a test of how the text begins.
    EXPECT_EQ(m_dir.Read("240307_1305_clients.txt").rfind("pc7\t\tx\t0\t", 0), 0u);
    {
        // The table's values are read back through the class registry.
        RegisterCalcClasses();
        // A fresh set of tables with its own reader, so the row found below can only have come
        // from the file and not from the running session.
        CMultiVarTable tables(1);
        tables.AddTable(g_tableTreatments);
        CSchedulerState reader(tables);
        // The reader has a name of its own, "later", and is told which session's table to load in
        // the call below.
        reader.SetFiles(m_dir.Path(), m_dir.Path(), "later");
        ASSERT_TRUE(reader.LoadTreatmentsTable(kSession));
        const CVarTable& read = *tables.FindTable(g_tableTreatments);
        ASSERT_EQ(read.GetRecordCount(), 1);
        EXPECT_EQ(read.GetValueCellByName("FileName", 0)->GetText(), "pd.vxt");
    }
    // The copied lines keep the earlier session's name. The last of them had no line end and gets
    // one, so that the next line appended starts on a new line.
    const std::string restored =
        "240307_1305\t5\t<<  end\r\n"
        "240307_1200\t1\tglobals\tPeriod\r\n"
        "240307_1200\t1\tglobals\t1\r\n"
        "240307_1200\t1\t<<  end\r\n";
    EXPECT_EQ(m_dir.Read("240307_1305.xls"), restored);
    ASSERT_NE(app->GetSession().GetGameSafe(), nullptr);
    // This session's log holds the version alone, just as the earlier log does.
    EXPECT_EQ(CTempDir::ReadBytes(SessionFile(".gsf")), std::string("\x2e\0\0\0", 4));

    EXPECT_TRUE(m_ui.m_shown.empty());

    // The session's own data file is never copied into itself; no earlier data file: nothing.
    m_dir.Write("240307_1100.gsf", std::string("\x2e\0\0\0", 4));
    // The first name is the running session itself; the second has a log but no data file. Neither
    // may change the data file or cause a message.
    for (const char* earlier : {"240307_1305", "240307_1100"}) {
        app->GetFiles().RestoreSessionFiles(earlier);
        EXPECT_EQ(m_dir.Read("240307_1305.xls"), restored) << earlier;
    }
    EXPECT_TRUE(m_ui.m_shown.empty());
}

// A quit signal during the data file's copy stops the restore before the files become this
// session's: the copy ends, the earlier log does not become this session's and neither the
// clients file nor the treatments file is written (the server then takes its files away).
TEST_F(SrvrAppSessionFilesTest, RestoreFilesStoppedDuringTheDataFileCopyMakeNothingElse)
{
    std::string lines;
    // At least 3 * 1048576 = 3145728 bytes, enough that the copy is still under way when the stop
    // is asked about a second time.
    for (int i = 0; lines.size() < (size_t(3) << 20); ++i)
        lines += "240307_1200\t1\tglobals\t" + std::to_string(i) + "\r\n";
    m_dir.Write("240307_1200.xls", lines);
    // The text behind the version makes this log differ from the session's own, so taking it over
    // would be noticed.
    const std::string earlierLog = std::string("\x2e\0\0\0", 4) + "earlier records";
    m_dir.Write("240307_1200.gsf", earlierLog);
    auto app = MakeApp();
    ASSERT_EQ(app->InitInstance({}, kSession, kDate), startUpRunning);
    // The state before the restore, to compare with afterwards.
    const std::string ownLog = CTempDir::ReadBytes(SessionFile(".gsf"));
    app->GetSession().GetClientMatcher().GetPlayers().AddPlayer("pc7");
    // What the clients file holds (if anything) before the restore's files are written.
    const bool clientsFileBefore = PathExists(Wd("240307_1305_clients.txt"));
    const std::string clientsBefore =
        clientsFileBefore ? CTempDir::ReadBytes(Wd("240307_1305_clients.txt")) : std::string();
    int questions = 0;
    // The callback answers whether to stop: the count is 1 at the first question, so the answer is
    // no, and from 2 on it is yes. The restore then returns false.
    EXPECT_FALSE(app->GetFiles().RestoreSessionFiles("240307_1200", CRestorePoint(), -1, {},
                                                     ERestoreReading::once,
                                                     [&] { return ++questions > 1; }));
    // The callback was asked again after its first "no", so the stop fell into the running copy
    // and not before it.
    EXPECT_GT(questions, 1);
    const std::string copied = CTempDir::ReadBytes(SessionFile(".xls"));
    // The copied part may stay in the data file, but it must be shorter than the whole.
    EXPECT_LT(copied.size(), lines.size());
    // Compared inside EXPECT_TRUE, so a failure does not print the binary contents.
    EXPECT_TRUE(CTempDir::ReadBytes(SessionFile(".gsf")) == ownLog);
    // Whether start-up had already written this file is left open; the restore must not have
    // created, removed or changed it.
    EXPECT_EQ(PathExists(Wd("240307_1305_clients.txt")), clientsFileBefore);
    if (clientsFileBefore) {
        EXPECT_TRUE(CTempDir::ReadBytes(Wd("240307_1305_clients.txt")) == clientsBefore);
    }
    EXPECT_FALSE(PathExists(Wd("240307_1305_treatments.gsft")));
    EXPECT_TRUE(m_dir.Read("240307_1200.gsf") == earlierLog);
    // A stop that was asked for is no error, so nothing is shown.
    EXPECT_TRUE(m_ui.m_shown.empty());
}

// A line holds the record's number from 0, its class, the field and the value. The change list has
// no entries and gives its four base fields only; the time-log line adds its description, whose
// own tab is kept.
TEST_F(ExportGameSafeTest, ATwoRecordLogExportsAsItsFixture)
{
    WriteFile("s.gsf", TwoRecordLog());
    m_app.GetFiles().ExportGameSafe(m_dir.File("s.gsf"), m_dir.File("s.txt"));
    EXPECT_EQ(m_dir.Read("s.txt"),
              "0\tCGEMS_PGX_DBModify\ttime\t01:01:01\r\n"
              "0\tCGEMS_PGX_DBModify\ttarget\t-1\r\n"
              "0\tCGEMS_PGX_DBModify\ttreatmentNumber\t1\r\n"
              "0\tCGEMS_PGX_DBModify\towner\t-2\r\n"
              "1\tCGESMTimeLog\ttime\t02:02:02\r\n"
              "1\tCGESMTimeLog\ttarget\t0\r\n"
              "1\tCGESMTimeLog\ttreatmentNumber\t3\r\n"
              "1\tCGESMTimeLog\towner\t-2\r\n"
              "1\tCGESMTimeLog\tm_descriptionStr\t1\tstart\r\n");
    EXPECT_TRUE(m_ui.m_shown.empty());

    // An empty log (only the version) gives an empty file; the numbering starts at 0 again.
    WriteFile("empty.gsf", I32(46));
    // Exports to the file that the first export filled, so the empty result also shows that old
    // contents are replaced, not appended to.
    m_app.GetFiles().ExportGameSafe(m_dir.File("empty.gsf"), m_dir.File("s.txt"));
    EXPECT_EQ(m_dir.Read("s.txt"), "");
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(ExportGameSafeTest, FailuresAreShownAndWhatWasWrittenStays)
{
    // Asked twice, as each attempt must show its own message. The missing log is noticed before
    // the output file is created, so none is left behind.
    m_app.GetFiles().ExportGameSafe(m_dir.File("missing.gsf"), m_dir.File("out.txt"));
    m_app.GetFiles().ExportGameSafe(m_dir.File("missing.gsf"), m_dir.File("out.txt"));
    EXPECT_FALSE(PathExists(m_dir.File("out.txt")));
    WriteFile("s.gsf", TwoRecordLog());
    // The log is readable here, but the folder of the output file does not exist.
    m_app.GetFiles().ExportGameSafe(m_dir.File("s.gsf"), m_dir.File("nowhere/out.txt"));
    EXPECT_EQ(m_ui.m_shown,
              (std::vector<std::string>{"Can not open file " + m_dir.File("missing.gsf"),
                                        "Can not open file " + m_dir.File("missing.gsf"),
                                        "Can not create file " + m_dir.File("nowhere/out.txt")}));
    m_ui.m_shown.clear();

    // A log cut off inside its second record: the first is exported, the cut is shown.
    Bytes cut = TwoRecordLog();
    // Three bytes fewer end the file inside the second record, whose description alone has seven
    // characters.
    cut.resize(cut.size() - 3);
    WriteFile("cut.gsf", cut);
    m_app.GetFiles().ExportGameSafe(m_dir.File("cut.gsf"), m_dir.File("cut.txt"));
    // Nothing of record 1 is written, although its base fields come before the cut: a record is
    // exported only once it has been read whole.
    EXPECT_EQ(m_dir.Read("cut.txt"),
              "0\tCGEMS_PGX_DBModify\ttime\t01:01:01\r\n"
              "0\tCGEMS_PGX_DBModify\ttarget\t-1\r\n"
              "0\tCGEMS_PGX_DBModify\ttreatmentNumber\t1\r\n"
              "0\tCGEMS_PGX_DBModify\towner\t-2\r\n");
    ASSERT_EQ(m_ui.m_shown.size(), 1u);
    // Records count from 0, so the second one is record 1. Only the beginning of the message is
    // compared.
    EXPECT_EQ(m_ui.m_shown[0].rfind(
                  "The session log " + m_dir.File("cut.gsf") + " ends inside record 1", 0),
              0u);
    m_ui.m_shown.clear();

    // A newer log is refused with the archive's reason.
    WriteFile("newer.gsf", Concat({I32(47)}));
    // 47 is one above the version of the other logs here, and it is refused although no record
    // follows.
    m_app.GetFiles().ExportGameSafe(m_dir.File("newer.gsf"), m_dir.File("newer.txt"));
    ASSERT_EQ(m_ui.m_shown.size(), 1u);
    EXPECT_NE(m_ui.m_shown[0].find("unreadable version"), std::string::npos) << m_ui.m_shown[0];
}
