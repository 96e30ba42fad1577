#include "FileHookEnvironment.h"
#include "protocol/MessageTestSupport.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "platform/EventLoop.h"
#include "platform/FileChanges.h"
#include "platform/Format.h"
#include "platform/LoopThread.h"
#include "protocol/TableMessages.h"
#include "session/files/GameSafe.h"

#include <csignal>
#include <functional>
#include <memory>
#include <thread>
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A change list without entries, as the log holds it: base fields, period, entry count 0.
Bytes ModifyRecord(int64_t time, int32_t treatment, int32_t period)
{
    return Record("CGEMS_PGX_DBModify",
                  Concat({BaseFields(time, -1, treatment, -2), I32(period), I32(0)}));
}

std::unique_ptr<CGEMS_PGX_DBModify> Modify(int64_t time, int32_t treatment, int32_t period)
{
    auto event = std::make_unique<CGEMS_PGX_DBModify>(treatment, period);
    event->time = time;
    return event;
}

// The version number and two records, written from the file format.
Bytes TwoRecordLog() { return Concat({I32(46), ModifyRecord(9, 1, 2), ModifyRecord(10, 3, -1)}); }

struct ReadBack {
    std::vector<std::pair<int32_t, int32_t>> records;  // treatment number, period
    CGameSafeReadResult result;
};

ReadBack ReadLog(const std::string& path)
{
    ReadBack back;
    back.result = ReadGameSafe(path, [&](CGameEvent& event) {
        auto* modify = dynamic_cast<CGEMS_PGX_DBModify*>(&event);
        ASSERT_NE(modify, nullptr);
        back.records.emplace_back(modify->treatmentNumber, modify->m_period);
    });
    return back;
}

// A change of three listed records whose table has two: refused when it is stored.
std::unique_ptr<CGEMS_PGX_DBModify> UnstorableModify()
{
    CVarTable table("t");
    table.AddRecords(2);
    table.AddVariable("v", CValueInt());
    CLongArray indices;
    for (int32_t i : {0, 1, 2})
        indices.Add(i);
    return std::make_unique<CGEMS_PGX_DBModify>(1, 0, DBChangeRecord, "t", indices, table);
}

class GameSafe : public MessageTest {
protected:
    std::string LogPath(const std::string& name) const { return m_dir.File(name + ".gsf"); }
    Bytes LogBytes(const std::string& name) const
    {
        const std::string s = m_dir.Read(name + ".gsf");
        return Bytes(s.begin(), s.end());
    }
    void WriteLog(const std::string& name, const Bytes& bytes) const
    {
        m_dir.Write(name + ".gsf", AsString(bytes));
    }

    CTempDir m_dir;
    CRecordingMessageUi m_ui;
    CScopedMessageUi m_scopedUi{m_ui};
};

TEST_F(GameSafe, LogHoldsTheVersionAndEachRecordOnDiskWhenTheCallReturns)
{
    CGameSafe log;
    log.Open(m_dir.Path(), "s1");
    EXPECT_EQ(log.GetSessionName(), "s1");
    EXPECT_EQ(log.GetPath(), LogPath("s1"));
    // A session without table changes: the version number only, already on disk.
    EXPECT_EQ(LogBytes("s1"), I32(46));
    EXPECT_EQ(ReadLog(LogPath("s1")).result.m_end, gameSafeComplete);

    EXPECT_TRUE(log.WriteEvent(*Modify(9, 1, 2)));
    EXPECT_EQ(LogBytes("s1"), Concat({I32(46), ModifyRecord(9, 1, 2)}));

    // A transient event leaves the file unchanged.
    auto transient = Modify(11, 5, 5);
    transient->m_transient = 1;
    EXPECT_TRUE(log.WriteEvent(*transient));
    EXPECT_EQ(LogBytes("s1"), Concat({I32(46), ModifyRecord(9, 1, 2)}));

    // The caller keeps the event; its current fields are written.
    auto second = Modify(10, 3, 7);
    second->m_period = -1;
    EXPECT_TRUE(log.WriteEvent(*second));
    EXPECT_EQ(LogBytes("s1"), TwoRecordLog());
    EXPECT_EQ(second->treatmentNumber, 3);
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(GameSafe, SyncToDiskKeepsTheRecordsAsWrittenAndNeedsAnOpenLog)
{
    CGameSafe log;
    EXPECT_FALSE(log.SyncToDisk());  // no log yet
    log.Open(m_dir.Path(), "s1");
    EXPECT_TRUE(log.SyncToDisk());  // the version number and the new file's directory entry
    EXPECT_TRUE(log.WriteEvent(*Modify(9, 1, 2)));
    EXPECT_TRUE(log.WriteEvent(*Modify(10, 3, -1)));
    EXPECT_TRUE(log.SyncToDisk());
    EXPECT_TRUE(log.SyncToDisk());
    EXPECT_EQ(LogBytes("s1"), TwoRecordLog());

    // A restarted log is a new file: it is synced like the first one, and appends go on.
    log.RestartFrom("s1");
    EXPECT_TRUE(log.SyncToDisk());
    EXPECT_TRUE(log.WriteEvent(*Modify(11, 4, 4)));
    EXPECT_TRUE(log.SyncToDisk());
    EXPECT_EQ(LogBytes("s1"), Concat({TwoRecordLog(), ModifyRecord(11, 4, 4)}));

    EXPECT_TRUE(log.Close());
    EXPECT_FALSE(log.SyncToDisk());
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(GameSafe, AFailedSyncIsReportedOnceUntilASyncSucceeds)
{
    // A device file takes the writes but cannot be synced.
    ASSERT_EQ(::symlink("/dev/null", LogPath("null").c_str()), 0);
    CGameSafe log;
    log.Open(m_dir.Path(), "null");
    EXPECT_TRUE(log.WriteEvent(*Modify(9, 1, 2)));
    EXPECT_FALSE(log.SyncToDisk());
    EXPECT_FALSE(log.SyncToDisk());
    const std::string message = "The session log " + LogPath("null") +
                                " could not be saved to the disk (file error 1 on \"" +
                                LogPath("null") +
                                "\": Invalid argument). Its latest records may be lost if the "
                                "computer stops now.";
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{message});

    log.Open(m_dir.Path(), "s");
    EXPECT_TRUE(log.WriteEvent(*Modify(9, 1, 2)));
    EXPECT_TRUE(log.SyncToDisk());
    log.Open(m_dir.Path(), "null");
    EXPECT_FALSE(log.SyncToDisk());
    EXPECT_EQ(m_ui.m_shown, (std::vector<std::string>{message, message}));
}

// The log's first sync fails (its pages may be gone) and the next commit succeeds; a power cut
// then leaves a log that reads: the version number was written again, not trusted to the sync
// that failed.
TEST_F(GameSafe, AFirstSyncThatFailedDoesNotLoseTheVersionNumber)
{
    const std::string folder = m_dir.Path();
    ExpectKilledWhileRunning([&] {
        ::setenv("VX_CRASH_FOLDER", folder.c_str(), 1);
        ::setenv("VX_FAIL_AT", "sync:s1.gsf:1", 1);
        ::setenv("VX_FAIL_ERROR", "EIO", 1);
        ::setenv("VX_CRASH_AT", "create:/end.txt:1", 1);
        ::setenv("VX_POWER_CUT", "1", 1);
        ResetFileChangeHook();
        CGameSafe log;
        log.Open(folder, "s1");
        log.SetDeferral([] { return true; });
        log.WriteEvent(*Modify(9, 1, 2));
        int error = 0;
        if (log.CommitPending(error) || !log.CommitPending(error))
            ::_exit(1);
        OpenFileDescriptor(folder + "/end.txt", O_WRONLY | O_CREAT | O_TRUNC);
    });
    EXPECT_EQ(LogBytes("s1"), Concat({I32(46), ModifyRecord(9, 1, 2)}));
}

TEST_F(GameSafe, ReaderAndExportTakeTheRecordsOfALogFile)
{
    WriteLog("old", TwoRecordLog());
    const ReadBack back = ReadLog(LogPath("old"));
    EXPECT_EQ(back.result.m_end, gameSafeComplete);
    EXPECT_EQ(back.result.m_records, 2);
    EXPECT_TRUE(back.result.m_message.empty());
    EXPECT_EQ(back.records, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {3, -1}}));

    const std::string textPath = m_dir.File("old.txt");
    {
        CStdioFile text(textPath,
                        CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::typeBinary);
        EXPECT_TRUE(ExportGameSafe(LogPath("old"), text));
        text.Close();
    }
    const std::string dump = m_dir.Read("old.txt");
    // Each record's dump, its lines prefixed with the record's number from 0 and a tab.
    EXPECT_NE(dump.find("0\tCGEMS_PGX_DBModify\ttreatmentNumber\t1\n"), std::string::npos);
    EXPECT_NE(dump.find("1\tCGEMS_PGX_DBModify\ttreatmentNumber\t3\n"), std::string::npos);
    EXPECT_EQ(dump.find("2\t"), std::string::npos);

    // A newer log is refused; a missing one is a file error.
    WriteLog("newer", Concat({I32(47), ModifyRecord(9, 1, 2)}));
    try {
        ReadLog(LogPath("newer"));
        ADD_FAILURE() << "version 47 was read";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badSchema);
        EXPECT_EQ(e.m_strFileName, "unreadable version");
    }
    EXPECT_THROW(ReadLog(LogPath("missing")), CFileException);
}

TEST_F(GameSafe, OpeningAgainEmptiesTheLogAndRestartCopiesAnEarlierOne)
{
    {
        CGameSafe earlier;
        earlier.Open(m_dir.Path(), "a");
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(earlier.WriteEvent(*Modify(20 + i, i, i)));
        EXPECT_TRUE(earlier.Close());
        EXPECT_FALSE(earlier.IsOpen());
    }
    WriteLog("empty", I32(46));

    CGameSafe log;
    log.Open(m_dir.Path(), "b");
    EXPECT_TRUE(log.WriteEvent(*Modify(1, 9, 9)));
    log.RestartFrom("a");
    EXPECT_TRUE(log.WriteEvent(*Modify(30, 7, 4)));
    EXPECT_EQ(LogBytes("b"), Concat({I32(46), ModifyRecord(20, 0, 0), ModifyRecord(21, 1, 1),
                                     ModifyRecord(22, 2, 2), ModifyRecord(30, 7, 4)}));
    EXPECT_EQ(log.GetPath(), LogPath("b"));

    log.RestartFrom("empty");
    EXPECT_EQ(LogBytes("b"), I32(46));

    // The earlier log is checked before the current one is touched.
    EXPECT_TRUE(log.WriteEvent(*Modify(31, 7, 5)));
    const Bytes before = LogBytes("b");
    WriteLog("newer", Concat({I32(47), ModifyRecord(9, 1, 2)}));
    EXPECT_THROW(log.RestartFrom("newer"), CArchiveException);
    EXPECT_THROW(log.RestartFrom("missing"), CFileException);
    EXPECT_EQ(LogBytes("b"), before);
    EXPECT_TRUE(log.WriteEvent(*Modify(32, 7, 6)));
    EXPECT_EQ(ReadLog(LogPath("b")).result.m_records, 2);

    // Restarting from the log's own session keeps its records.
    log.RestartFrom("b");
    EXPECT_EQ(ReadLog(LogPath("b")).result.m_records, 2);

    // Opening a session log of an existing name empties it.
    EXPECT_TRUE(log.Close());
    CGameSafe reopened;
    reopened.Open(m_dir.Path(), "b");
    EXPECT_EQ(LogBytes("b"), I32(46));
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(GameSafe, ALogCutOffGivesEveryCompleteRecordAndReportsTheCut)
{
    const Bytes full = TwoRecordLog();
    const size_t firstEnd = 4 + ModifyRecord(9, 1, 2).size();
    for (size_t n = 0; n < full.size(); ++n) {
        WriteLog("cut", Bytes(full.begin(), full.begin() + std::ptrdiff_t(n)));
        const ReadBack back = ReadLog(LogPath("cut"));
        SCOPED_TRACE(n);
        if (n == 4 || n == firstEnd) {
            EXPECT_EQ(back.result.m_end, gameSafeComplete);
            EXPECT_EQ(back.result.m_records, n == 4 ? 0 : 1);
        } else {
            EXPECT_EQ(back.result.m_end, gameSafeCutOff);
            const int complete = n < firstEnd ? 0 : 1;
            EXPECT_EQ(back.result.m_records, complete);
            EXPECT_EQ(back.records.size(), size_t(complete));
            EXPECT_EQ(back.result.m_endOffset, n < 4 ? 0 : n < firstEnd ? 4 : int64_t(firstEnd));
        }
    }

    WriteLog("cut", Bytes(full.begin(), full.end() - 3));
    const std::string message =
        "The session log " + LogPath("cut") + " ends inside record 1 (byte " +
        std::to_string(firstEnd) +
        "), probably cut off by a crash. The 1 complete records before it were read.";
    EXPECT_EQ(ReadLog(LogPath("cut")).result.m_message, message);

    // A restore copies the complete records, shows the cut and goes on appending.
    CGameSafe log;
    log.Open(m_dir.Path(), "new");
    log.RestartFrom("cut");
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{message});
    EXPECT_TRUE(log.WriteEvent(*Modify(40, 4, 4)));
    EXPECT_EQ(LogBytes("new"), Concat({I32(46), ModifyRecord(9, 1, 2), ModifyRecord(40, 4, 4)}));
}

TEST_F(GameSafe, ADamagedRecordEndsReadingAfterTheRecordsBeforeIt)
{
    const Bytes first = ModifyRecord(9, 1, 2);
    const Bytes unknownClass = Record("CNoSuchEvent", BaseFields(1, -1, 1, -2));
    const int64_t offset = int64_t(4 + first.size());
    struct Case {
        const char* what;
        Bytes damage;
    };
    for (const Case& c : {Case{"illegal tag", Bytes{7, 0, 0}}, Case{"unknown class", unknownClass},
                          Case{"null record", Bytes{1}}}) {
        SCOPED_TRACE(c.what);
        WriteLog("bad", Concat({I32(46), first, c.damage, ModifyRecord(10, 3, -1)}));
        const ReadBack back = ReadLog(LogPath("bad"));
        EXPECT_EQ(back.result.m_end, gameSafeDamaged);
        EXPECT_EQ(back.result.m_records, 1);
        EXPECT_EQ(back.result.m_endOffset, offset);
        EXPECT_EQ(back.records.size(), 1u);
    }

    WriteLog("bad", Concat({I32(46), first, Bytes{7, 0, 0}, ModifyRecord(10, 3, -1)}));
    const std::string message = "The session log " + LogPath("bad") +
                                " is damaged at record 1 (byte " + std::to_string(offset) +
                                "): archive error 7: illegal tag. The 1 records before it were "
                                "read; the rest of the file cannot be read.";
    EXPECT_EQ(ReadLog(LogPath("bad")).result.m_message, message);

    // A restore passes the damage on after copying the records before it.
    CGameSafe log;
    log.Open(m_dir.Path(), "new");
    try {
        log.RestartFrom("bad");
        ADD_FAILURE() << "damage not reported";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_strFileName, message);
    }
    EXPECT_EQ(LogBytes("new"), Concat({I32(46), first}));

    // The export writes the records before the damage and shows it.
    {
        CStdioFile text(m_dir.File("bad.txt"),
                        CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::typeBinary);
        EXPECT_FALSE(ExportGameSafe(LogPath("bad"), text));
        text.Close();
    }
    EXPECT_NE(m_dir.Read("bad.txt").find("0\tCGEMS_PGX_DBModify\ttreatmentNumber\t1\n"),
              std::string::npos);
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{message});
}

TEST_F(GameSafe, AFailedWriteIsReportedAndLeavesNoHalfRecord)
{
    CGameSafe log;
    log.Open(m_dir.Path(), "s");
    ASSERT_TRUE(log.WriteEvent(*Modify(9, 1, 2)));
    const std::string message =
        StrFormat(CGameSafe::kWriteFailedMessage, LogPath("s").c_str(), "invalid argument");
    EXPECT_EQ(message, "The session log " + LogPath("s") +
                           " could not be written (invalid argument). The table changes of this "
                           "step are missing from the log.");

    // An event that cannot be stored: reported once while writes keep failing.
    EXPECT_FALSE(log.WriteEvent(*UnstorableModify()));
    EXPECT_FALSE(log.WriteEvent(*UnstorableModify()));
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{message});
    EXPECT_EQ(LogBytes("s"), Concat({I32(46), ModifyRecord(9, 1, 2)}));
    EXPECT_TRUE(log.WriteEvent(*Modify(10, 3, -1)));
    EXPECT_FALSE(log.WriteEvent(*UnstorableModify()));
    EXPECT_EQ(m_ui.m_shown.size(), 2u);
    EXPECT_EQ(LogBytes("s"), TwoRecordLog());
    EXPECT_TRUE(log.WriteEvent(*Modify(11, 4, 4)));
    const Bytes beforeBig = Concat({TwoRecordLog(), ModifyRecord(11, 4, 4)});

    // A record that does not fit on the disk: its first part reached the file and is cut
    // away again, so the records written after it stay readable.
    CVarTable table("t");
    table.AddRecords(1);
    const int v = table.AddVariable("v", CValueString());
    table.SetValue(v, 0, CValueString(std::string(20000, 'x')));
    CLongArray indices;
    indices.Add(0);
    CGEMS_PGX_DBModify big(5, 5, DBChangeRecord, "t", indices, table);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 10000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = log.WriteEvent(big);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    ASSERT_EQ(m_ui.m_shown.size(), 3u);
    EXPECT_NE(m_ui.m_shown[2].find("could not be written"), std::string::npos);
    EXPECT_EQ(LogBytes("s"), beforeBig);
    EXPECT_TRUE(log.WriteEvent(big));
    const ReadBack back = ReadLog(LogPath("s"));
    EXPECT_EQ(back.result.m_end, gameSafeComplete);
    EXPECT_EQ(back.records,
              (std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {3, -1}, {4, 4}, {5, 5}}));
}

// In a turn the records wait, each stored after those before it: one that cannot be stored
// leaves them as they were, and the next one follows them.
TEST_F(GameSafe, ARecordThatCannotBeStoredInATurnLeavesTheWaitingOnes)
{
    CGameSafe log;
    log.Open(m_dir.Path(), "s");
    log.SetDeferral([] { return true; });
    ASSERT_TRUE(log.WriteEvent(*Modify(9, 1, 2)));
    const size_t one = log.GetPendingSize();
    EXPECT_FALSE(log.WriteEvent(*UnstorableModify()));
    EXPECT_EQ(log.GetPendingSize(), one);
    ASSERT_TRUE(log.WriteEvent(*Modify(10, 3, -1)));
    EXPECT_EQ(LogBytes("s"), I32(46));
    ASSERT_TRUE(log.WritePending());
    EXPECT_EQ(LogBytes("s"), TwoRecordLog());
    // The next turn's records take the memory again, from its start.
    ASSERT_TRUE(log.WriteEvent(*Modify(11, 4, 4)));
    EXPECT_EQ(log.GetPendingSize(), ModifyRecord(11, 4, 4).size());
    log.DropPending();
    log.SetDeferral({});
    EXPECT_EQ(LogBytes("s"), TwoRecordLog());
}

}  // namespace

#ifndef NDEBUG
using GameSafeDeathTest = GameSafe;

TEST_F(GameSafeDeathTest, WritingOffTheLoopsThreadEndsTheProcessInDebugBuilds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CGameSafe log;
    log.Open(m_dir.Path(), "s");
    EXPECT_DEATH(
        {
            CManualEventLoop loop;
            const CLoopThreadScope loopThread(loop);
            std::thread other([&] { log.WriteEvent(*Modify(9, 1, 2)); });
            other.join();
        },
        "CGameSafe::WriteEvent called off the event loop's thread");
    // Nothing of the record reached the log; on the loop's thread the write goes through.
    EXPECT_EQ(LogBytes("s"), I32(46));
    CManualEventLoop loop;
    const CLoopThreadScope loopThread(loop);
    EXPECT_TRUE(log.WriteEvent(*Modify(9, 1, 2)));
}
#endif

TEST_F(GameSafe, ATableSetRecordHasTheBytesOfARecordOfACopyOfTheSet)
{
    // A session's tables ("clients", "participations": their stored forms are kept from one
    // record to the next) and a treatment's own one, changed between the records in the ways
    // a session changes them; each record must be the one a copy of the set gives. With many
    // rows the records of a turn hold the kept forms themselves until the turn's end, while
    // the next records change them, blocks of a kilobyte and more: with 700 rows (blocks of
    // 512 and 188 records) both blocks of the reals and the first of the whole numbers, with
    // 1,000 rows (512 and 488, as in a session of 1,000 clients) every block of the numbers;
    // the empty texts' blocks, of a byte a cell, are copied into the record. The turn of 20,000
    // rows (megabytes) is committed as a session commits beside its other files: appended and
    // synced on a thread of its own, the system asked to write it out as it goes.
    struct CCase {
        int rows;
        bool inOneTurn;
        bool committedBeside = false;
    };
    for (const CCase& c : {CCase{3, false}, CCase{700, false}, CCase{700, true}, CCase{1000, true},
                           CCase{20000, true, true}}) {
        SCOPED_TRACE(c.rows);
        SCOPED_TRACE(c.inOneTurn);
        CMultiVarTable set(2);
        for (const char* name : {"clients", "participations", "subjects"}) {
            set.AddTable(name);
            CVarTable& table = *set.FindTable(name);
            table.AddVariable("n", CValueReal(0));
            table.AddVariable("s", CValueString(""));
            table.AddVariable("k", CValueInt(0));
            table.AddRecords(c.rows);
        }
        const auto table = [&](const char* name) -> CVarTable& { return *set.FindTable(name); };
        const std::vector<std::function<void()>> steps = {
            [] {},
            // As it was: the kept forms as they are.
            [] {},
            // A few cells written, rows appended.
            [&] {
                table("clients").SetValue(0, 1, CValueReal(2.5));
                table("clients").SetValue(2, 2, CValueInt(-4));
                table("participations").AddRecords(2);
                table("participations").SetValue(0, 4, CValueReal(7));
            },
            // A text, and more writes in one column than the table keeps a list of.
            [&] {
                table("clients").SetValue(1, 0, CValueString("pc \"1\"\t"));
                for (int r = 0; r < table("participations").GetRecordCount(); ++r)
                    table("participations").SetValue(0, r, CValueReal(r * 0.5));
            },
            // Texts of other lengths, and as many rows again as there were.
            [&] {
                table("clients").SetValue(1, 2, CValueString("longer than it was"));
                table("clients").SetValue(1, 0, CValueString(""));
                table("participations").AddRecords(table("participations").GetRecordCount());
                table("participations").SetValue(1, 1, CValueString("p"));
            },
            // A column added; a treatment's table changed.
            [&] {
                table("clients").AddVariable("x", CValueReal(1));
                table("subjects").SetValue(0, 0, CValueReal(9));
            },
            // Another table object in the place of one.
            [&] {
                auto other = std::make_unique<CVarTable>(table("participations"));
                other->SetValue(0, 0, CValueReal(-1));
                set.RemoveTable("participations");
                std::unique_ptr<CVarTable> entered(other.release());
                set.InsertTable("participations", entered);
            },
            // Rows removed, then appended again.
            [&] {
                table("clients").DeleteAllRecords();
                table("clients").AddRecords(1);
                table("clients").SetValue(0, 0, CValueReal(3));
            },
        };
        CGameSafe fast;
        fast.Open(m_dir.Path(), "fast");
        if (c.inOneTurn)
            fast.SetDeferral([] { return true; });
        std::vector<std::unique_ptr<CMultiVarTable>> copies;
        for (size_t k = 0; k < steps.size(); ++k) {
            steps[k]();
            ASSERT_TRUE(fast.WriteTableSet(5, int32_t(k), set));
            copies.push_back(std::make_unique<CMultiVarTable>(set));
        }
        if (c.inOneTurn) {
            EXPECT_EQ(LogBytes("fast"), I32(46));
        }
        if (c.committedBeside) {
            ASSERT_GT(fast.GetPendingSize(), 2 * CWritebackAhead::kStep);
            bool synced = false;
            int error = 0;
            std::thread([&] { synced = fast.SyncPending(error); }).join();
            fast.KeepSynced(synced, true);
            ASSERT_TRUE(synced) << error;
            EXPECT_FALSE(fast.HasPending());
            EXPECT_EQ(int64_t(LogBytes("fast").size()), fast.GetGoodLength());
        }
        ASSERT_TRUE(fast.Close());

        // The plain records, each with the time its fast counterpart was made at.
        std::vector<int64_t> times;
        ReadGameSafe(LogPath("fast"), [&](CGameEvent& event) { times.push_back(event.time); });
        ASSERT_EQ(times.size(), steps.size());
        CGameSafe plain;
        plain.Open(m_dir.Path(), "plain");
        for (size_t k = 0; k < steps.size(); ++k) {
            CGEMS_PGX_DBReplace record(5, int32_t(k), *copies[k]);
            record.time = times[k];
            ASSERT_TRUE(plain.WriteEvent(record));
        }
        ASSERT_TRUE(plain.Close());
        EXPECT_EQ(LogBytes("fast"), LogBytes("plain"));
    }
}
