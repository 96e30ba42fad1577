// A session that holds because its disk is full, with real connections: a client that connects
// meanwhile gets the answer to its hello at once and waits with the others (its hello is handled
// after the hold); the held answer reaches its client only once the files are written, and
// before anything that came after it. A treatment's start waits for its backup copy the same
// way. A held turn that a quit drops leaves no line in the data file, also when the disk refuses
// the cut of its lines once.

#include "LoopbackAppTest.h"

#include "FileHookEnvironment.h"

#include "platform/FileSystem.h"
#include "protocol/GEQueue.h"
#include "protocol/SessionMessages.h"
#include "protocol/StageMessages.h"
#include "session/files/CommitMarker.h"
#include "session/files/GameSafe.h"
#include "session/files/TreatmentsTable.h"
#include "session/runtime/Session.h"
#include "session/scheduler/Scheduler.h"
#include "session/turns/TurnCommit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

class HoldLoopbackTest : public CLoopbackAppTest {
protected:
    HoldLoopbackTest() { m_runStartUp = true; }
    void SetUp() override
    {
        RegisterCoreClasses();
        CLoopbackAppTest::SetUp();
    }

    // A turn that answers player 0's input (an unlock) with a record of the log.
    void AnswerTurn(int32_t number)
    {
        m_loop.Post([this, number] {
            ASSERT_TRUE(m_app->GetSession().GetGameSafe()->WriteEvent(CGEXXChangeState(number)));
            m_app->GetSession().SendAnswerToClient(Player(0),
                                                   std::make_unique<CGEMS_PGX_Unlock>(number));
        });
        m_loop.RunPending();
    }
    bool HandlerHasQueuedEvents()
    {
        const auto& queue = m_app->GetSession().GetEventHandler().m_queue;
        return queue && queue->HasEvents();
    }
};

TEST_F(HoldLoopbackTest, AClientThatConnectsWhileTheSessionHoldsIsAnsweredAndWaits)
{
    CLongArray list;
    ConnectPlayers(1, list);
    CTurnCommit& commit = *m_app->GetSession().GetTurnCommit();
    commit.SetRetryInterval(0);
    AnswerTurn(1);
    auto first = m_clients[0]->WaitFor<CGEMS_PGX_Unlock>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->treatmentNumber, 1);
    {
        const CFileHookEnvironment hook(FullDiskFrom(m_dir.Path(), "write:.gsf:1"));
        AnswerTurn(2);
        ASSERT_TRUE(commit.IsHolding());
        // A new client is answered, and its hello waits in the session's queue.
        CTestClient& late = ConnectClient("pc9");
        (void)late;
        EXPECT_TRUE(commit.IsHolding());
        EXPECT_TRUE(HandlerHasQueuedEvents());
        AnswerTurn(3);
    }
    commit.RetryNow();
    EXPECT_FALSE(commit.IsHolding());
    m_loop.RunPending();
    EXPECT_FALSE(HandlerHasQueuedEvents());
    // The held answers come, in order, and nothing came before them.
    for (int32_t number : {2, 3}) {
        auto unlock = m_clients[0]->WaitFor<CGEMS_PGX_Unlock>();
        ASSERT_NE(unlock, nullptr);
        EXPECT_EQ(unlock->treatmentNumber, number);
    }
    EXPECT_TRUE(m_clients[0]->GetPassed().empty());
}

// A held turn whose lines reached the session data file before its log failed, dropped by a quit
// that broke off its job, while the disk refuses the cut of those lines once. The cut stays
// owed, and the next commit makes it before anything more reaches the file, whether its turn
// writes lines of its own (the quit's tables, say) or only log records: the data file is the
// last complete turn's, byte for byte, with the next turn's lines after it, and a restore reads
// it so.
class DroppedTurnLoopbackTest : public HoldLoopbackTest, public testing::WithParamInterface<bool> {
protected:
    // A turn with a record of the log and, when number > 0, an end line of that number in the
    // data file.
    void DataTurn(int32_t state, int32_t number)
    {
        m_loop.Post([this, state, number] {
            ASSERT_TRUE(m_app->GetSession().GetGameSafe()->WriteEvent(CGEXXChangeState(state)));
            if (number > 0) {
                ASSERT_TRUE(m_app->GetFiles().WriteSessionFileEndLine(number));
            }
        });
        m_loop.RunPending();
    }
    static std::string EndLine(int32_t number)
    {
        return std::string(kSession) + "\t" + std::to_string(number) + "\t<<  end\r\n";
    }
};

TEST_P(DroppedTurnLoopbackTest, ADroppedTurnWhoseCutIsRefusedLeavesNoLineInTheDataFile)
{
    const bool nextWritesLines = GetParam();
    const std::string dataName = std::string(kSession) + ".xls";
    CTurnCommit& commit = *m_app->GetSession().GetTurnCommit();
    commit.SetRetryInterval(0);
    DataTurn(1, 101);
    const std::string complete = m_dir.Read(dataName);
    ASSERT_NE(complete.find(EndLine(101)), std::string::npos) << complete;
    {
        const CFileHookEnvironment hook({{"VX_CRASH_FOLDER", m_dir.Path()},
                                         {"VX_FAIL_AT", "write:.gsf:1"},
                                         {"VX_FAIL_MODE", "repeat"}});
        DataTurn(2, 102);
        ASSERT_TRUE(commit.IsHolding());
        ASSERT_EQ(m_dir.Read(dataName), complete + EndLine(102));
    }
    {
        const CFileHookEnvironment hook(
            {{"VX_CRASH_FOLDER", m_dir.Path()}, {"VX_FAIL_AT", "truncate:.xls:1"}});
        m_app->DropTurnOfBrokenJob();
    }
    // The cut was refused: the line stays for now, and a restore leaves it out.
    ASSERT_EQ(m_dir.Read(dataName), complete + EndLine(102));
    const CRestorePoint dropped = CRestorePoint::Of(m_dir.Path(), m_dir.Path(), kSession);
    EXPECT_TRUE(dropped.LeavesTurnOut());
    EXPECT_EQ(dropped.GetDataLimit(), int64_t(complete.size()));

    DataTurn(3, nextWritesLines ? 103 : 0);
    commit.RetryNow();
    EXPECT_FALSE(commit.IsHolding());
    EXPECT_EQ(m_dir.Read(dataName), complete + (nextWritesLines ? EndLine(103) : ""));
    EXPECT_FALSE(PathExists(m_dir.File(std::string(kSession) + "_commit.txt")));

    // A server that restores the session copies the data file as it is: without the dropped line.
    m_clients.clear();
    m_app.reset();
    m_loop.RunPending();
    m_app = std::make_unique<CSrvrApp>(m_dir.Path(), &m_loop);
    m_app->ListenOnAnyLoopbackPort();
    ASSERT_EQ(m_app->InitInstance({}, "240307_1306", kDate), startUpRunning);
    ASSERT_TRUE(m_app->RestoreSession(m_dir.File(std::string(kSession) + "_sessioninfo.txt")));
    const std::string restored = m_dir.Read("240307_1306.xls");
    EXPECT_NE(restored.find(EndLine(101)), std::string::npos) << restored;
    EXPECT_EQ(restored.find(EndLine(102)), std::string::npos) << restored;
    EXPECT_EQ(restored.find(EndLine(103)) != std::string::npos, nextWritesLines) << restored;
}

INSTANTIATE_TEST_SUITE_P(NextTurnWithLinesOrWithout, DroppedTurnLoopbackTest, testing::Bool());

}  // namespace

namespace {

// A start of a treatment document whose backup copy the disk refuses at one step.
struct CRefusedCopy {
    const char* point;  // the refused change (platform/FileChanges.h), of the copy below
    const char* error;  // "ENOSPC" or "EIO"; every later write and creation fails as well
};

class BackupCopyLoopbackTest : public CQuesterLoopbackTest,
                               public testing::WithParamInterface<CRefusedCopy> {
protected:
    // Two ready players and the treatment for them, from its text.
    void SetUpTreatment()
    {
        ConnectTwoReadyPlayers();
        m_dir.Write("clocked.txt", ClockedTreatmentText(0, 1));
        m_treatment = std::make_unique<CServerDoc>(&m_app->GetDocuments());
        ASSERT_TRUE(m_treatment->ImportTextFile(m_dir.File("clocked.txt")));
        // What the connections said (clients without a version) is not the start's.
        m_ui.m_shown.clear();
    }
    void TearDown() override
    {
        m_treatment.reset();
        CQuesterLoopbackTest::TearDown();
    }
    CFileHookEnvironment FailingDisk(const CRefusedCopy& refused)
    {
        return CFileHookEnvironment({{"VX_CRASH_FOLDER", m_dir.Path()},
                                     {"VX_FAIL_AT", refused.point},
                                     {"VX_FAIL_ERROR", refused.error},
                                     {"VX_FAIL_MODE", "full"}});
    }
    std::string TreatmentsFile() { return m_dir.Read(std::string(kSession) + "_treatments.gsft"); }

    std::unique_ptr<CServerDoc> m_treatment;
    const std::string m_copy = Wd(std::string("@") + kSession + "_clocked.vxt");
};

// A start in a turn (Run > Start Treatment) whose backup copy the disk refuses holds the
// session: the one message names the copy, the treatments file does not name it, no client
// hears of the start. Once the disk takes it, the copy is on the disk with the document's bytes,
// the treatments file names it, and the clients enter the treatment's first stage.
TEST_P(BackupCopyLoopbackTest, AStartInATurnHoldsUntilItsBackupCopyIsOnTheDisk)
{
    SetUpTreatment();
    CTurnCommit& commit = *m_app->GetSession().GetTurnCommit();
    commit.SetRetryInterval(0);
    const std::string treatmentsBefore = TreatmentsFile();
    bool started = false;
    {
        const CFileHookEnvironment hook = FailingDisk(GetParam());
        m_loop.Post([&] { started = m_treatment->StartTreatment(); });
        m_loop.RunPending();
        EXPECT_TRUE(started);
        ASSERT_TRUE(commit.IsHolding());
        // The message's own job, which tries again once it is shown.
        m_loop.RunPending();
        EXPECT_TRUE(commit.IsHolding());
        EXPECT_FALSE(PathExists(m_copy));
        EXPECT_FALSE(PathExists(m_copy + ".saving"));
        EXPECT_EQ(TreatmentsFile(), treatmentsBefore);
        EXPECT_FALSE(AnyClientHeardSomething());
    }
    const std::string reason =
        std::string(GetParam().error) == "EIO" ? "Input/output error" : "No space left on device";
    ASSERT_EQ(m_ui.m_shown.size(), 1u);
    EXPECT_EQ(m_ui.m_shown[0].rfind("The session's files could not be written: " + m_copy + " (" +
                                        reason + "). The session holds",
                                    0),
              0u)
        << m_ui.m_shown[0];

    commit.RetryNow();
    EXPECT_FALSE(commit.IsHolding());
    m_loop.RunPending();
    WaitForStageEntries();
    const std::vector<uint8_t> bytes = m_treatment->StoreCopy();
    EXPECT_EQ(CTempDir::ReadBytes(m_copy), std::string(bytes.begin(), bytes.end()));
    EXPECT_NE(TreatmentsFile().find(m_copy), std::string::npos);
    CTreatmentsTable& treatments = m_app->GetSession().GetScheduler().GetTreatmentsTable();
    EXPECT_EQ(treatments.GetString(treatments.GetRowCount() - 1, g_varBackupFileName), m_copy);
    EXPECT_EQ(m_ui.m_shown.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(TheDiskRefuses, BackupCopyLoopbackTest,
                         testing::Values(CRefusedCopy{"create:_clocked.vxt.saving:1", "ENOSPC"},
                                         CRefusedCopy{"write:_clocked.vxt.saving:1", "ENOSPC"},
                                         CRefusedCopy{"sync:_clocked.vxt.saving:1", "EIO"},
                                         CRefusedCopy{"rename:_clocked.vxt:1", "EIO"}));

// Outside a turn there is no commit to hold: a start whose backup copy cannot be written does
// not start, and says so; nothing of it stays. Once the disk takes the copy, the start goes on.
TEST_F(BackupCopyLoopbackTest, AStartOutsideATurnWithoutItsBackupCopyIsRefused)
{
    SetUpTreatment();
    CTreatmentsTable& treatments = m_app->GetSession().GetScheduler().GetTreatmentsTable();
    const int rows = treatments.GetRowCount();
    {
        const CFileHookEnvironment hook = FailingDisk({"write:_clocked.vxt.saving:1", "ENOSPC"});
        EXPECT_FALSE(m_treatment->StartTreatment());
    }
    ASSERT_EQ(m_ui.m_shown.size(), 1u);
    EXPECT_EQ(m_ui.m_shown[0], "The backup copy " + m_copy +
                                   " could not be written (No space left on device). The "
                                   "document is not started: without its copy a restore could "
                                   "not start it again.");
    EXPECT_EQ(treatments.GetRowCount(), rows);
    EXPECT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 0);
    EXPECT_FALSE(PathExists(m_copy));
    EXPECT_FALSE(PathExists(m_copy + ".saving"));

    EXPECT_TRUE(m_treatment->StartTreatment());
    m_loop.RunPending();
    WaitForStageEntries();
    EXPECT_TRUE(PathExists(m_copy));
    EXPECT_EQ(treatments.GetString(rows, g_varBackupFileName), m_copy);
}

}  // namespace

namespace {

// A turn that rewrites both the clients file and the treatments file (a treatment's start):
// their staged files are synced side by side, and their folder once after both took their names.
// The disk refuses one of these steps, again at every attempt until the test lets it.
struct CRefusedStep {
    const char* point;  // the refused change (platform/FileChanges.h)
    const char* named;  // the file the message names, in the session's folder
    bool turnOnDisk;    // the refusal comes after the turn is on the disk
    const char* gone;   // a staged file that is not there while the session holds
};

class StagedFilesLoopbackTest : public CQuesterLoopbackTest,
                                public testing::WithParamInterface<CRefusedStep> {
protected:
    void TearDown() override
    {
        m_treatment.reset();
        CQuesterLoopbackTest::TearDown();
    }
    std::string File(const char* suffix) const { return Wd(std::string(kSession) + suffix); }

    std::unique_ptr<CServerDoc> m_treatment;
};

// While it holds, no client hears of the start, and a restore reads one whole turn: the one
// before when the turn is not on the disk, else the turn with every staged file that has not
// taken its name yet. The retry puts both files in place and leaves no staged file.
TEST_P(StagedFilesLoopbackTest, ARefusedStepHoldsAndARestoreReadsOneWholeTurn)
{
    ConnectTwoReadyPlayers();
    m_dir.Write("clocked.txt", ClockedTreatmentText(0, 1));
    m_treatment = std::make_unique<CServerDoc>(&m_app->GetDocuments());
    ASSERT_TRUE(m_treatment->ImportTextFile(m_dir.File("clocked.txt")));
    m_ui.m_shown.clear();
    CTurnCommit& commit = *m_app->GetSession().GetTurnCommit();
    commit.SetRetryInterval(0);
    m_loop.RunPending();  // what the players' connections left is written before
    const std::string clientsPath = File("_clients.txt");
    const std::string treatmentsPath = File("_treatments.gsft");
    const std::string clientsBefore = CTempDir::ReadBytes(clientsPath);
    const std::string treatmentsBefore = CTempDir::ReadBytes(treatmentsPath);
    {
        const CFileHookEnvironment hook({{"VX_CRASH_FOLDER", m_dir.Path()},
                                         {"VX_FAIL_AT", GetParam().point},
                                         {"VX_FAIL_MODE", "repeat"}});
        m_loop.Post([&] { EXPECT_TRUE(m_treatment->StartTreatment()); });
        m_loop.RunPending();
        ASSERT_TRUE(commit.IsHolding());
        m_loop.RunPending();  // the message's job, whose attempt is refused again
        EXPECT_TRUE(commit.IsHolding());
        EXPECT_FALSE(AnyClientHeardSomething());
        // Before the marker, a restore reads the files as they are (the staged files are
        // named by no marker); after it, it finds the turn complete.
        const CRestorePoint point = CRestorePoint::Of(m_dir.Path(), m_dir.Path(), kSession);
        EXPECT_FALSE(point.LeavesTurnOut()) << point.Describe();
        EXPECT_EQ(PathExists(CommitMarkerPath(m_dir.Path(), kSession)), GetParam().turnOnDisk);
        const std::string clientsRead = point.RewrittenFile(clientsPath, "clients");
        const std::string treatmentsRead = point.RewrittenFile(treatmentsPath, "treatments");
        if (GetParam().turnOnDisk) {
            // The clients file took its name; the treatments file's staged file is read.
            EXPECT_EQ(clientsRead, clientsPath);
            EXPECT_NE(CTempDir::ReadBytes(clientsPath), clientsBefore);
            EXPECT_EQ(treatmentsRead, treatmentsPath + ".new");
            EXPECT_NE(CTempDir::ReadBytes(treatmentsRead), treatmentsBefore);
        } else {
            EXPECT_EQ(CTempDir::ReadBytes(clientsRead), clientsBefore);
            EXPECT_EQ(CTempDir::ReadBytes(treatmentsRead), treatmentsBefore);
            // The staged file whose sync failed is gone.
            EXPECT_FALSE(PathExists(File(GetParam().gone)));
        }
    }
    ASSERT_EQ(m_ui.m_shown.size(), 1u);
    EXPECT_EQ(m_ui.m_shown[0].rfind(
                  "The session's files could not be written: " + File(GetParam().named) + " (", 0),
              0u)
        << m_ui.m_shown[0];

    commit.RetryNow();
    EXPECT_FALSE(commit.IsHolding());
    m_loop.RunPending();
    WaitForStageEntries();
    EXPECT_NE(CTempDir::ReadBytes(clientsPath), clientsBefore);
    EXPECT_NE(CTempDir::ReadBytes(treatmentsPath), treatmentsBefore);
    EXPECT_EQ(CTempDir::ReadBytes(File("_clients_prev.txt")), clientsBefore);
    EXPECT_FALSE(PathExists(clientsPath + ".new"));
    EXPECT_FALSE(PathExists(treatmentsPath + ".new"));
    EXPECT_FALSE(PathExists(CommitMarkerPath(m_dir.Path(), kSession)));
    EXPECT_EQ(m_ui.m_shown.size(), 1u);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    TheDiskRefuses, StagedFilesLoopbackTest,
    testing::Values(
        CRefusedStep{"sync:_clients.txt.new:1",     "_clients.txt.new", false, "_clients.txt.new"},
        CRefusedStep{"sync:_treatments.gsft.new:1", "_treatments.gsft", false, "_treatments.gsft.new"},
        CRefusedStep{"rename:_treatments.gsft:1",   "_treatments.gsft", true,  "_clients.txt.new"}));
// clang-format on

}  // namespace
