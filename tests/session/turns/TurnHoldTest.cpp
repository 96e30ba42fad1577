// A turn whose files cannot be written holds the session: the file hook (platform/FileChanges.h)
// fills the disk or fails one change, and the session's turns go on in the test's loop. While it
// holds, no client hears anything of the held turn or of what came after it, the session's
// events wait, the files stay those of the last complete turn, and the experimenter is told
// once; once the files can be written, a retry writes everything anew and the session goes on
// in order. A session that ends while it holds leaves its files as the last complete turn left
// them.

#include "session/runtime/SessionTestSupport.h"

#include "FileHookEnvironment.h"

#include "platform/BreakKey.h"
#include "platform/FileSystem.h"
#include "platform/Format.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "protocol/SessionMessages.h"
#include "protocol/StageMessages.h"
#include "session/clients/ServerSocket.h"
#include "session/files/CommitMarker.h"
#include "session/files/CommittedFile.h"
#include "session/files/GameSafe.h"
#include "session/scheduler/SchedulerJournal.h"
#include "session/turns/TurnCommit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// The message box, which lets the test look at the session when the experimenter is told.
class CObservingMessageUi : public CRecordingMessageUi {
public:
    void ShowMessageBox(const std::string& text) override
    {
        CRecordingMessageUi::ShowMessageBox(text);
        if (m_onShown)
            m_onShown(text);
    }
    std::function<void(const std::string&)> m_onShown;
};

class TurnHold : public RunningSessionTest {
protected:
    void SetUp() override
    {
        RunningSessionTest::SetUp();
        StartSession();
    }
    // A session "s1" with its log, and one player "pc1" on a connection.
    void StartSession()
    {
        m_log = &OpenLog();
        m_commit = Session().GetTurnCommit();
        // The test tries again itself.
        m_commit->SetRetryInterval(0);
        m_connection = AddNamedConnection("pc1");
        Matcher().GetPlayers().AddPlayer("pc1");
        Matcher().TakeOverByName(m_connection);
    }

    // One turn of the loop: a record of the state and an answer (an unlock) to the client, and
    // what more is given.
    void Turn(int32_t state, const std::function<void()>& more = {})
    {
        m_loop.Post([this, state, more] {
            ASSERT_TRUE(m_log->WriteEvent(CGEXXChangeState(state)));
            Session().SendAnswerToClient(*Matcher().GetPlayers().GetAt(0),
                                         std::make_unique<CGEMS_PGX_Unlock>(state));
            if (more)
                more();
        });
        m_loop.RunPending();
    }
    // The states the log's records hold, in order.
    std::vector<int32_t> LoggedStates() const
    {
        std::vector<int32_t> states;
        ReadGameSafe(m_dir.File("s1.gsf"), [&](CGameEvent& event) {
            if (auto* change = dynamic_cast<CGEXXChangeState*>(&event))
                states.push_back(change->newState);
        });
        return states;
    }
    // The hook: the disk is full from the change named on.
    std::vector<std::pair<const char*, std::string>> FullFrom(const std::string& point) const
    {
        return FullDiskFrom(m_dir.Path(), point);
    }

    CGameSafe* m_log = nullptr;
    CTurnCommit* m_commit = nullptr;
    CGEServerSocket* m_connection = nullptr;
};

TEST_F(TurnHold, AFullDiskHoldsTheTurnAndWhatComesAfterItUntilTheFilesCanBeWritten)
{
    Turn(1);
    ASSERT_EQ(m_connection->GetUnsentCount(), 1u);
    bool handled = false;
    {
        // The hook counts from here: the second turn's record finds the disk full.
        const CFileHookEnvironment hook(FullFrom("write:s1.gsf:1"));
        Turn(2);
        EXPECT_TRUE(m_commit->IsHolding());
        EXPECT_TRUE(Session().IsHoldingFiles());
        EXPECT_EQ(m_connection->GetUnsentCount(), 1u);  // no unlock of the held turn
        EXPECT_EQ(m_connection->GetHeldCount(), 1u);
        EXPECT_EQ(LoggedStates(), (std::vector<int32_t>{1}));
        ASSERT_EQ(m_ui.m_shown.size(), 1u);
        const std::string& told = m_ui.m_shown[0];
        EXPECT_NE(told.find(m_log->GetPath()), std::string::npos) << told;
        EXPECT_NE(told.find(std::strerror(ENOSPC)), std::string::npos) << told;
        EXPECT_NE(told.find(CTurnCommit::kFreeSpaceAdvice), std::string::npos) << told;

        // Later work waits behind it: its records, its messages, the events posted to the
        // session; the experimenter is not told again, however often it is tried.
        Turn(3);
        Handle([&] { handled = true; });
        m_loop.RunPending();
        m_commit->RetryNow();
        EXPECT_TRUE(m_commit->IsHolding());
        EXPECT_FALSE(handled);
        EXPECT_EQ(m_connection->GetUnsentCount(), 1u);
        EXPECT_EQ(m_connection->GetHeldCount(), 2u);
        EXPECT_EQ(LoggedStates(), (std::vector<int32_t>{1}));
        EXPECT_EQ(m_ui.m_shown.size(), 1u);
    }
    // The disk has room again: the next attempt writes both turns, the client gets both
    // unlocks, and the events that waited are handled.
    m_commit->RetryNow();
    EXPECT_FALSE(m_commit->IsHolding());
    EXPECT_EQ(LoggedStates(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(m_connection->GetUnsentCount(), 3u);
    EXPECT_EQ(m_connection->GetHeldCount(), 0u);
    m_loop.RunPending();
    EXPECT_TRUE(handled);
    Turn(4);
    EXPECT_EQ(m_connection->GetUnsentCount(), 4u);
    EXPECT_EQ(LoggedStates(), (std::vector<int32_t>{1, 2, 3, 4}));
}

// Each step of the commit that fails holds the session and leaves the files of the last
// complete turn: the clients file staged (its creation), the marker (its staging file, its
// rename), the log (its write and sync), in a turn that also changes the clients file.
TEST_F(TurnHold, EveryStepOfTheCommitThatFailsLeavesTheFilesOfTheLastCompleteTurn)
{
    const std::string clientsPath = m_dir.File("s1_clients.txt");
    // clang-format off
    const char* const failures[] = {
        "create:_clients.txt.new:1", "write:_clients.txt.new:1", "sync:_clients.txt.new:1",
        "create:_commit.txt.new:1",  "write:_commit.txt.new:1",  "sync:_commit.txt.new:1",
        "rename:_commit.txt:1",      "write:s1.gsf:1",           "sync:s1.gsf:1",
    };
    // clang-format on
    int32_t state = 0;
    for (const char* failure : failures) {
        SCOPED_TRACE(failure);
        ResetSession();
        SetUp();
        state = 0;
        Turn(++state, [&] { Matcher().MarkClientsFileChanged(); });
        ASSERT_FALSE(m_commit->IsHolding());
        const std::string clientsBefore = CTempDir::ReadBytes(clientsPath);
        ASSERT_FALSE(clientsBefore.empty());
        {
            const CFileHookEnvironment hook({{"VX_CRASH_FOLDER", m_dir.Path()},
                                             {"VX_FAIL_AT", failure},
                                             {"VX_FAIL_MODE", "full"}});
            Matcher().GetPlayers().GetAt(0)->SetPeriod(7);
            Turn(++state, [&] { Matcher().MarkClientsFileChanged(); });
            EXPECT_TRUE(m_commit->IsHolding());
            EXPECT_EQ(m_connection->GetUnsentCount(), 1u);
            // What a restore reads now: the first turn.
            const CRestorePoint point = CRestorePoint::Of(m_dir.Path(), m_dir.Path(), "s1");
            EXPECT_EQ(CTempDir::ReadBytes(point.RewrittenFile(clientsPath, "clients")),
                      clientsBefore);
            EXPECT_EQ(LoggedStates(), (std::vector<int32_t>{1}));
            const int64_t limit = point.GetLogLimit();
            std::vector<int32_t> restored;
            ReadGameSafe(
                m_log->GetPath(),
                [&](CGameEvent& event) {
                    if (auto* change = dynamic_cast<CGEXXChangeState*>(&event))
                        restored.push_back(change->newState);
                },
                limit);
            EXPECT_EQ(restored, (std::vector<int32_t>{1}));
        }
        m_commit->RetryNow();
        EXPECT_FALSE(m_commit->IsHolding());
        EXPECT_EQ(m_connection->GetUnsentCount(), 2u);
        EXPECT_EQ(LoggedStates(), (std::vector<int32_t>{1, 2}));
        EXPECT_NE(CTempDir::ReadBytes(clientsPath), clientsBefore);
        EXPECT_FALSE(PathExists(clientsPath + ".new"));
        EXPECT_FALSE(PathExists(CommitMarkerPath(m_dir.Path(), "s1")));
    }
}

// A rename that fails once the turn is on the disk: the marker stays and names the staged
// file, which a restore reads; the retry only puts the file in place, and the client hears of
// the turn once.
TEST_F(TurnHold, ARenameThatFailsAfterTheTurnIsOnTheDiskIsFinishedByTheRetry)
{
    const std::string clientsPath = m_dir.File("s1_clients.txt");
    Turn(1, [&] { Matcher().MarkClientsFileChanged(); });
    CObservingMessageUi ui;
    const CScopedMessageUi scopedUi(ui);
    bool looked = false;
    ui.m_onShown = [&](const std::string& text) {
        looked = true;
        EXPECT_NE(text.find(clientsPath), std::string::npos) << text;
        EXPECT_TRUE(m_commit->IsHolding());
        EXPECT_EQ(m_connection->GetUnsentCount(), 1u);
        const CRestorePoint point = CRestorePoint::Of(m_dir.Path(), m_dir.Path(), "s1");
        EXPECT_FALSE(point.LeavesTurnOut());
        EXPECT_EQ(point.RewrittenFile(clientsPath, "clients"), clientsPath + ".new");
        EXPECT_EQ(LoggedStates(), (std::vector<int32_t>{1, 2}));
    };
    {
        const CFileHookEnvironment hook(
            {{"VX_CRASH_FOLDER", m_dir.Path()}, {"VX_FAIL_AT", "rename:_clients.txt:1"}});
        Turn(2, [&] { Matcher().MarkClientsFileChanged(); });
    }
    // The message's job tried again when the message was closed, and the rename went through.
    EXPECT_TRUE(looked);
    EXPECT_FALSE(m_commit->IsHolding());
    EXPECT_EQ(m_connection->GetUnsentCount(), 2u);
    EXPECT_FALSE(PathExists(clientsPath + ".new"));
    EXPECT_FALSE(PathExists(CommitMarkerPath(m_dir.Path(), "s1")));
    EXPECT_EQ(LoggedStates(), (std::vector<int32_t>{1, 2}));
}

// A sync that fails is not trusted: the retry cuts the log back and writes the turn's records
// again from memory before it syncs them.
TEST_F(TurnHold, ALogWhoseSyncFailedIsWrittenAgainFromMemory)
{
    Turn(1);
    CTempDir other;
    const std::string changes = other.File("changes.txt");
    {
        const CFileHookEnvironment hook({{"VX_CRASH_FOLDER", m_dir.Path()},
                                         {"VX_FAIL_AT", "sync:s1.gsf:1"},
                                         {"VX_FILE_CHANGES_LOG", changes}});
        Turn(2);
    }
    EXPECT_FALSE(m_commit->IsHolding());
    EXPECT_EQ(m_connection->GetUnsentCount(), 2u);
    EXPECT_EQ(LoggedStates(), (std::vector<int32_t>{1, 2}));
    // The log's changes: the failed sync, then before the next one a cut and a write.
    std::vector<std::string> kinds;
    std::istringstream lines(other.Read("changes.txt"));
    for (std::string line; std::getline(lines, line);)
        if (line.find("s1.gsf") != std::string::npos) {
            const size_t kind = line.find('\t') + 1;
            kinds.push_back(line.substr(kind, line.find('\t', kind) - kind));
        }
    const auto failed = std::find(kinds.begin(), kinds.end(), "sync");
    ASSERT_NE(failed, kinds.end());
    const auto next = std::find(failed + 1, kinds.end(), "sync");
    ASSERT_NE(next, kinds.end());
    const std::vector<std::string> between(failed + 1, next);
    EXPECT_NE(std::find(between.begin(), between.end(), "truncate"), between.end());
    EXPECT_EQ(between.back(), "write");
}

// An appended file of the commit under the data file's key and name ("s1.xls"): a turn's lines
// wait in memory, and the commit appends and syncs them as the session's data file does.
class CAppendedLines : public ICommittedFile {
public:
    explicit CAppendedLines(std::string path) : m_path(std::move(path)) {}
    void Add(const std::string& line)
    {
        if (!m_defer || !m_defer())
            ADD_FAILURE() << "the line is not deferred";
        m_waiting += line;
    }
    const char* GetCommitKey() const override { return "data"; }
    bool IsRewritten() const override { return false; }
    void SetCommitDeferral(std::function<bool()> defer) override { m_defer = std::move(defer); }
    bool HasCommitChange() override { return !m_waiting.empty(); }
    void GetCommitLengths(int64_t& before, int64_t& after) override
    {
        before = int64_t(CTempDir::ReadBytes(m_path).size());
        after = before + int64_t(m_waiting.size());
    }
    bool FinishCommitChange(CCommitFailure& failure) override
    {
        if (m_waiting.empty())
            return true;
        try {
            CFileStream file(m_path, CFileStream::modeAppend);
            file.Write(m_waiting.data(), m_waiting.size());
            file.Sync();
        } catch (const CFileException& e) {
            failure = {m_path, int(e.m_lOsError)};
            return false;
        }
        m_waiting.clear();
        return true;
    }
    void DropCommitChange() override { m_waiting.clear(); }
    void FreezeCommitFile() override { m_waiting.clear(); }
    bool CutBackCommitFile(int64_t length, CCommitFailure& failure) override
    {
        int error = 0;
        if (CutBackAppendedFile(m_path, length, &error))
            return true;
        failure = {m_path, error};
        return false;
    }

private:
    std::string m_path;
    std::string m_waiting;
    std::function<bool()> m_defer;
};

// A turn whose data file was appended before its log failed: the marker of each later attempt
// still names the data file's length before the turn, so that a crash before the log is complete
// restores the data file without the turn's lines, as the log without its records.
TEST_F(TurnHold, ALaterAttemptStillLeavesOutWhatAnEarlierOneAppended)
{
    const std::string dataPath = m_dir.File("s1.xls");
    CAppendedLines data(dataPath);
    m_commit->AddFile(data);
    Turn(1, [&] { data.Add("one\n"); });
    Turn(2, [&] {
        data.Add("two\n");
        Matcher().MarkClientsFileChanged();
    });
    ASSERT_EQ(CTempDir::ReadBytes(dataPath), "one\ntwo\n");
    // What a restore reads after an attempt of the third turn: the first two turns.
    auto expectTwoTurns = [&] {
        EXPECT_TRUE(m_commit->IsHolding());
        EXPECT_EQ(CTempDir::ReadBytes(dataPath), "one\ntwo\nthree\n");
        const CRestorePoint point = CRestorePoint::Of(m_dir.Path(), m_dir.Path(), "s1");
        EXPECT_TRUE(point.LeavesTurnOut());
        EXPECT_EQ(point.GetDataLimit(), int64_t(std::string("one\ntwo\n").size()));
        EXPECT_EQ(LoggedStates(), (std::vector<int32_t>{1, 2}));
    };
    // The log refuses the turn's records at the first attempt, and again at the attempt that
    // follows the experimenter's message; each attempt writes its marker first.
    CObservingMessageUi ui;
    const CScopedMessageUi scopedUi(ui);
    std::unique_ptr<CFileHookEnvironment> again;
    ui.m_onShown = [&](const std::string&) {
        expectTwoTurns();
        again =
            std::make_unique<CFileHookEnvironment>(std::vector<std::pair<const char*, std::string>>{
                {"VX_CRASH_FOLDER", m_dir.Path()}, {"VX_FAIL_AT", "write:s1.gsf:1"}});
    };
    {
        const CFileHookEnvironment hook(
            {{"VX_CRASH_FOLDER", m_dir.Path()}, {"VX_FAIL_AT", "write:s1.gsf:1"}});
        Turn(3, [&] {
            data.Add("three\n");
            Matcher().MarkClientsFileChanged();
        });
    }
    ASSERT_TRUE(again);
    again.reset();
    expectTwoTurns();
    EXPECT_EQ(m_connection->GetUnsentCount(), 2u);
    m_commit->RetryNow();
    EXPECT_FALSE(m_commit->IsHolding());
    EXPECT_EQ(LoggedStates(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(m_connection->GetUnsentCount(), 3u);
    EXPECT_FALSE(PathExists(CommitMarkerPath(m_dir.Path(), "s1")));
    Turn(4, [&] { data.Add("four\n"); });
    EXPECT_EQ(CTempDir::ReadBytes(dataPath), "one\ntwo\nthree\nfour\n");
    m_commit->RemoveFile(data);
}

// The log's records go to the disk beside the data file's lines. A turn whose data file refuses
// its lines while its log took its records holds as any other: a restore leaves the turn out
// (its marker names the log's length before it), and the retry writes the records again where
// they began, so that the log holds each of them once.
TEST_F(TurnHold, ATurnWhoseDataFileFailsBesideItsLogIsLeftOutAndItsRecordsWrittenOnce)
{
    const std::string dataPath = m_dir.File("s1.xls");
    CAppendedLines data(dataPath);
    m_commit->AddFile(data);
    Turn(1, [&] { data.Add("one\n"); });
    const int64_t logOfOne = int64_t(CTempDir::ReadBytes(m_dir.File("s1.gsf")).size());
    {
        const CFileHookEnvironment hook({{"VX_CRASH_FOLDER", m_dir.Path()},
                                         {"VX_FAIL_AT", "write:s1.xls:1"},
                                         {"VX_FAIL_MODE", "repeat"}});
        Turn(2, [&] { data.Add("two\n"); });
    }
    EXPECT_TRUE(m_commit->IsHolding());
    EXPECT_EQ(m_connection->GetUnsentCount(), 1u);
    EXPECT_EQ(CTempDir::ReadBytes(dataPath), "one\n");
    EXPECT_EQ(LoggedStates(), (std::vector<int32_t>{1, 2}));
    const CRestorePoint point = CRestorePoint::Of(m_dir.Path(), m_dir.Path(), "s1");
    EXPECT_TRUE(point.LeavesTurnOut());
    EXPECT_EQ(point.GetLogLimit(), logOfOne);
    m_commit->RetryNow();
    EXPECT_FALSE(m_commit->IsHolding());
    EXPECT_EQ(m_connection->GetUnsentCount(), 2u);
    EXPECT_EQ(CTempDir::ReadBytes(dataPath), "one\ntwo\n");
    EXPECT_EQ(LoggedStates(), (std::vector<int32_t>{1, 2}));
    EXPECT_FALSE(PathExists(CommitMarkerPath(m_dir.Path(), "s1")));
    Turn(3, [&] { data.Add("three\n"); });
    EXPECT_EQ(CTempDir::ReadBytes(dataPath), "one\ntwo\nthree\n");
    EXPECT_EQ(LoggedStates(), (std::vector<int32_t>{1, 2, 3}));
    m_commit->RemoveFile(data);
}

// A held turn whose lines reached the data file before its log failed, given up: dropped by a
// quit that broke off its job (the session then goes on, the next turn's lines right after the
// last complete turn's), or abandoned by a session that ends while the disk still refuses. Either
// way the data file is cut back to the last complete turn, byte for byte.
class TurnGivenUp : public TurnHold, public ::testing::WithParamInterface<bool> {};

TEST_P(TurnGivenUp, ItsLinesAreCutFromTheAppendedFiles)
{
    const bool ends = GetParam();
    const std::string dataPath = m_dir.File("s1.xls");
    CAppendedLines data(dataPath);
    m_commit->AddFile(data);
    Turn(1, [&] { data.Add("one\n"); });
    {
        const CFileHookEnvironment hook({{"VX_CRASH_FOLDER", m_dir.Path()},
                                         {"VX_FAIL_AT", "write:s1.gsf:1"},
                                         {"VX_FAIL_MODE", "repeat"}});
        Turn(2, [&] {
            data.Add("two\n");
            Matcher().MarkClientsFileChanged();
        });
        ASSERT_TRUE(m_commit->IsHolding());
        ASSERT_EQ(CTempDir::ReadBytes(dataPath), "one\ntwo\n");
        if (ends)
            EXPECT_FALSE(m_commit->CommitBeforeEnd());
        else
            m_commit->DropTurn();
        EXPECT_EQ(CTempDir::ReadBytes(dataPath), "one\n");
    }
    if (ends) {
        EXPECT_TRUE(m_commit->IsFrozen());
        EXPECT_EQ(m_ui.m_shown.back(), StrFormat(CTurnCommit::kAbandonedMessage,
                                                 m_dir.File("s1.gsf").c_str(), std::strerror(EIO)));
        EXPECT_EQ(LoggedStates(), (std::vector<int32_t>{1}));
    } else {
        Turn(3, [&] { data.Add("three\n"); });
        m_commit->RetryNow();
        EXPECT_FALSE(m_commit->IsHolding());
        EXPECT_EQ(CTempDir::ReadBytes(dataPath), "one\nthree\n");
        EXPECT_EQ(LoggedStates(), (std::vector<int32_t>{1, 3}));
    }
    m_commit->RemoveFile(data);
}

INSTANTIATE_TEST_SUITE_P(DroppedOrAbandoned, TurnGivenUp, ::testing::Bool());

// A held turn whose records reached the scheduler journal before its log failed, dropped while
// the disk refuses the cut of those records once: the cut stays owed, and the next commit makes
// it, within its marker, before anything more reaches the journal, also when its turn writes
// nothing to the journal. The journal is then the last complete turn's, with the next turn's
// records after it, and a restore replays no record of the dropped turn.
class DroppedTurnJournal : public TurnHold, public ::testing::WithParamInterface<bool> {};

TEST_P(DroppedTurnJournal, TheRefusedCutIsMadeByTheNextCommit)
{
    const bool nextWritesRecords = GetParam();
    CSchedulerJournal& journal = Session().GetSchedulerState().GetJournal();
    journal.SetFileName(m_dir.Path(), "s1");
    const std::string journalPath = CSchedulerJournal::FilePath(m_dir.Path(), "s1");
    Turn(1, [&] { journal.Write(journalWelcomeLaunch, 1); });
    const std::string complete = CTempDir::ReadBytes(journalPath);
    ASSERT_FALSE(complete.empty());
    std::string record;
    {
        const CFileHookEnvironment hook({{"VX_CRASH_FOLDER", m_dir.Path()},
                                         {"VX_FAIL_AT", "write:s1.gsf:1"},
                                         {"VX_FAIL_MODE", "repeat"}});
        Turn(2, [&] { journal.Write(journalWelcomeLaunch, 2); });
        ASSERT_TRUE(m_commit->IsHolding());
        const std::string appended = CTempDir::ReadBytes(journalPath);
        ASSERT_GT(appended.size(), complete.size());
        record = appended.substr(complete.size());
    }
    {
        const CFileHookEnvironment hook(
            {{"VX_CRASH_FOLDER", m_dir.Path()}, {"VX_FAIL_AT", "truncate:_scheduler.gsfs:1"}});
        m_commit->DropTurn();
    }
    ASSERT_EQ(CTempDir::ReadBytes(journalPath), complete + record);
    EXPECT_EQ(CRestorePoint::Of(m_dir.Path(), m_dir.Path(), "s1").GetJournalLimit(),
              int64_t(complete.size()));
    // The next turn's record is the dropped one's again, as a job that runs anew writes it.
    Turn(3, [&] {
        if (nextWritesRecords)
            journal.Write(journalWelcomeLaunch, 2);
    });
    m_commit->RetryNow();
    EXPECT_FALSE(m_commit->IsHolding());
    EXPECT_EQ(CTempDir::ReadBytes(journalPath), complete + (nextWritesRecords ? record : ""));
    EXPECT_EQ(LoggedStates(), (std::vector<int32_t>{1, 3}));
    EXPECT_FALSE(PathExists(CommitMarkerPath(m_dir.Path(), "s1")));
    Turn(4, [&] { journal.Write(journalWelcomeLaunch, 2); });
    EXPECT_EQ(CTempDir::ReadBytes(journalPath),
              complete + record + (nextWritesRecords ? record : ""));
}

INSTANTIATE_TEST_SUITE_P(NextTurnWithRecordsOrWithout, DroppedTurnJournal, ::testing::Bool());

// A session that ends while its disk is still full gives up the held turn: the files stay
// those of the last complete turn, whatever is written after, and the experimenter is told.
TEST_F(TurnHold, ASessionThatEndsWhileItHoldsLeavesItsLastCompleteTurn)
{
    Turn(1, [&] { Matcher().MarkClientsFileChanged(); });
    const std::string clientsPath = m_dir.File("s1_clients.txt");
    const std::string clientsBefore = CTempDir::ReadBytes(clientsPath);
    {
        const CFileHookEnvironment hook(FullFrom("write:s1.gsf:1"));
        Matcher().GetPlayers().GetAt(0)->SetPeriod(9);
        Turn(2, [&] { Matcher().MarkClientsFileChanged(); });
        ASSERT_TRUE(m_commit->IsHolding());
        EXPECT_FALSE(m_commit->CommitBeforeEnd());
    }
    EXPECT_TRUE(m_commit->IsFrozen());
    // The file of the last attempt (the clients file's staging file), and the error.
    const std::string told = StrFormat(CTurnCommit::kAbandonedMessage,
                                       (clientsPath + ".new").c_str(), std::strerror(ENOSPC));
    EXPECT_NE(std::find(m_ui.m_shown.begin(), m_ui.m_shown.end(), told), m_ui.m_shown.end())
        << m_ui.m_shown.back();
    // The disk has room again, and what the session still writes reaches none of its files.
    Matcher().WriteClientsFile();
    EXPECT_FALSE(m_log->WriteEvent(CGEXXChangeState(3)));
    m_loop.Post([&] { Matcher().MarkClientsFileChanged(); });
    m_loop.RunPending();
    EndSession();
    EXPECT_EQ(CTempDir::ReadBytes(clientsPath), clientsBefore);
    EXPECT_EQ(LoggedStates(), (std::vector<int32_t>{1}));
}

// The server tries again by itself: every interval, and at once on the retry key (SIGUSR2) however
// long the interval is. The loop waits for the attempt's job; only a hang meets the bound.
TEST_F(TurnHold, TheServerTriesAgainByItselfAndAtOnceOnTheRetryKey)
{
    ASSERT_TRUE(InitRetryKey());
    for (const bool key : {false, true}) {
        SCOPED_TRACE(key ? "the retry key" : "the interval");
        ResetSession();
        StartSession();
        m_commit->SetRetryInterval(key ? int64_t(3600) * 1000 : 20);
        Turn(1);
        {
            const CFileHookEnvironment hook(FullFrom("write:s1.gsf:1"));
            Turn(2);
            ASSERT_TRUE(m_commit->IsHolding());
        }
        if (key) {
            ASSERT_EQ(std::raise(SIGUSR2), 0);
        }
        for (int waited = 0; m_commit->IsHolding() && waited < 600; ++waited)
            m_loop.WaitAndRunPending(100);
        EXPECT_FALSE(m_commit->IsHolding());
        EXPECT_EQ(m_connection->GetUnsentCount(), 2u);
    }
}

}  // namespace
