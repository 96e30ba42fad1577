// Launches registered with the application's scheduler by the language's launch statement: the
// texts a launch row shows when it waits or will never start, the replacement and cancelling
// of welcome launches, and the journal that a restore replays (the evaluated numbers and times
// of the options included, also from a journal cut off by a crash).

#include "SchedulerTestSupport.h"

#include "calc/lang/statements/TreatmentLaunch.h"
#include "core/GlobalNames.h"
#include "platform/Format.h"
#include "protocol/MessageTestSupport.h"
#include "session/GOrQHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

class SchedulerLaunchTest : public CSchedulerAppTest {
protected:
    void SetUp() override
    {
        CSchedulerAppTest::SetUp();
        WriteTreatment("two.vxt", TreatmentText(2, 60));
        WriteTreatment("one.vxt", TreatmentText(1, 60));
    }
    std::string Launch(const std::string& file, const std::string& options)
    {
        return "t = treatment(\"" + file + "\") { " + options + " }";
    }
    Bytes JournalBytes()
    {
        const std::string text = m_dir.Read(std::string(kSession) + "_scheduler.gsfs");
        return Bytes(text.begin(), text.end());
    }
};

TEST_F(SchedulerLaunchTest, EachLaunchRowTellsWhyItWaitsOrNeverStarts)
{
    struct Case {
        const char* file;
        std::string options;
        std::string error;    // ErrorString after the first tick
        std::string message;  // MessageString after the first tick
        bool waits;           // the launch is still kept after a second tick
    };
    const std::string selectRefused =
        "Could not select clients.: The treatment runs with 2 subject, but only 0 are "
        "selected.\n\n";
    const Case cases[] = {
        {"two.vxt", "if( TreatmentID < 0 );", "could not start: if( TreatmentID<0 ) failed", "",
         false},
        {"two.vxt", "when( TreatmentID < 0 );", "", "when( TreatmentID<0 ) failed", true},
        {"two.vxt", "whenever( TreatmentID < 0 );", "", "when( TreatmentID<0 ) failed", true},
        {"two.vxt", "afterstart( 7 );", "", "afterstart( 7 ); not yet started", true},
        {"two.vxt", "afterend( 7 );", "", "afterend( 7 ); not yet started", true},
        {"two.vxt", "attime( \"2099-01-01T12:00\" );", "",
         "attime( 2099-01-01T12:00 ) not yet ready", true},
        {"two.vxt", "attime( \"soon\" );", "Error in time", "", false},
        {"one.vxt", "dropout( 99 );", "error in dropout argument", "", false},
        {"two.vxt", "dropout();", "Dropout treatment needs number of subject equal to 1 or -1", "",
         false},
        {"two.vxt", "welcome();", "Welcome treatment needs number of subject equal to 1 or -1", "",
         false},
        {"none.vxt", "when( TreatmentID > 0 );", "File not found", "", false},
        // A dropout launch waits for the clients that leave, without a text.
        {"one.vxt", "dropout();", "", "", true},
        // The conditions hold, but no client can be selected.
        {"two.vxt", "if( TreatmentID > 0 );", selectRefused, "", false},
    };
    std::vector<std::string> shown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        RunInSession(Launch(c.file, c.options));
        const int row = Rows() - 1;
        // Only the file that cannot be loaded is also shown: nobody would see why its clients
        // wait.
        if (c.error == CScheduler::kFileNotFound)
            shown.push_back(StrFormat(CScheduler::kLaunchNotLoadedMessage,
                                      m_dir.File(c.file).c_str(), row + 1, c.error.c_str()));
        EXPECT_EQ(LaunchVariable(), row + 1);
        Scheduler().Tick();
        EXPECT_EQ(Cell(row, g_varErrorString), c.error);
        EXPECT_EQ(Cell(row, g_varMessageString), c.message);
        EXPECT_EQ(Cell(row, g_varStartTimeString), "");
        Scheduler().Tick();
        EXPECT_EQ(Scheduler().GetLaunch(row) != nullptr, c.waits);
    }
    EXPECT_EQ(m_ui.m_shown, shown);
}

TEST_F(SchedulerLaunchTest, AnOptionsRowShowsItsConditionsWithTheEvaluatedNumbers)
{
    RunInSession(Launch("two.vxt", "when( TreatmentID < 0 ); afterend( 1 + 1 );"));
    EXPECT_EQ(Cell(0, g_varStartMethod), "when(TreatmentID<0);afterend( 2 );");
    EXPECT_EQ(Cell(0, g_varFileName), "two.vxt");
    EXPECT_EQ(Number(0, g_varTreatmentID), 1);
    EXPECT_EQ(Number(0, g_varBaseTreatment), 1);
    EXPECT_NE(Cell(0, g_varBackupFileName), "");
    EXPECT_TRUE(std::filesystem::exists(Cell(0, g_varBackupFileName)));
}

TEST_F(SchedulerLaunchTest, AWheneverLaunchMakesAnInstanceEachTimeItsConditionHolds)
{
    RunInSession(Launch("two.vxt", "whenever( TreatmentID > 0 );"));
    for (int tick = 1; tick <= 3; ++tick) {
        Scheduler().Tick();
        ASSERT_EQ(Rows(), 1 + tick);
        const int instance = tick;
        EXPECT_EQ(Cell(instance, g_varStartMethod), "auto");
        EXPECT_EQ(Number(instance, g_varBaseTreatment), 1);
        EXPECT_EQ(Cell(instance, g_varFileName), "two.vxt");
        // Each instance starts on its own (here no client can be selected).
        EXPECT_EQ(Cell(instance, g_varErrorString).rfind("Could not select clients.", 0), 0u);
        ASSERT_NE(Scheduler().GetLaunch(0), nullptr);
        EXPECT_TRUE(Scheduler().GetLaunch(0)->IsRepeating());
        EXPECT_EQ(Cell(0, g_varErrorString), "");
    }
}

TEST_F(SchedulerLaunchTest, EachTickConsumesOneWakeUpAndQueuesTheNext)
{
    RunInSession(Launch("two.vxt", "attime( \"2099-01-01T12:00\" );"));
    RunInSession(Launch("two.vxt", "attime( \"+0\" );"));
    ASSERT_EQ(Scheduler().GetWakeupCount(), 2);
    // The launch whose time has come is started (no client can be selected here); the earlier
    // wake-up is consumed and wakes the scheduler after a short delay.
    Scheduler().Tick();
    EXPECT_EQ(Cell(1, g_varMessageString), "");
    EXPECT_EQ(Cell(1, g_varErrorString).rfind("Could not select clients.", 0), 0u);
    ASSERT_EQ(Scheduler().GetWakeupCount(), 1);
    EXPECT_EQ(Scheduler().GetWakeup(0).m_row, 0);
    EXPECT_EQ(m_app->GetEventHandler().GetLaterEvents().GetSize(), 1);
    // The wake-up's tick consumes the next entry, whose time lies far ahead.
    m_loop.AdvanceClock(CScheduler::kDueWakeUpDelayMs);
    Pump();
    EXPECT_EQ(Scheduler().GetWakeupCount(), 0);
    EXPECT_EQ(m_app->GetEventHandler().GetLaterEvents().GetSize(), 1);
    EXPECT_EQ(Cell(0, g_varMessageString), "attime( 2099-01-01T12:00 ) not yet ready");
}

TEST_F(SchedulerLaunchTest, ARowsHandlerIsRebuiltFromItsBackupCopy)
{
    RunInSession(Launch("two.vxt", "when( TreatmentID < 0 );"));
    const std::string backup = Cell(0, g_varBackupFileName);
    ASSERT_TRUE(std::filesystem::exists(backup));
    const auto filesBefore = std::distance(std::filesystem::directory_iterator(m_dir.Path()),
                                           std::filesystem::directory_iterator());
    std::unique_ptr<CGOrQHandler> handler = Scheduler().LoadHandlerFromBackup(0);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->GetTreatmentRow(), 0);
    EXPECT_EQ(handler->GetNumberOfSubjects(), 2);
    // Reading the copy writes no copy of it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()),
                            std::filesystem::directory_iterator()),
              filesBefore);
    EXPECT_TRUE(m_ui.m_shown.empty());

    std::filesystem::remove(backup);
    EXPECT_EQ(Scheduler().LoadHandlerFromBackup(0), nullptr);
    ASSERT_EQ(m_ui.m_shown.size(), 1u);
    EXPECT_EQ(m_ui.m_shown[0], "The backup copy " + backup +
                                   " of treatment 1 could not be loaded: File not found");
}

TEST_F(SchedulerLaunchTest, ASecondWelcomeLaunchReplacesTheFirst)
{
    RunInSession(Launch("one.vxt", "welcome();"));
    RunInSession(Launch("one.vxt", "welcome();"));
    EXPECT_EQ(Scheduler().GetWelcomeLaunch(), 1);
    EXPECT_EQ(Cell(0, g_varErrorString), "replaced");
    EXPECT_EQ(Scheduler().GetLaunch(0), nullptr);
    EXPECT_EQ(Scheduler().GetPrototype(0), nullptr);
    EXPECT_EQ(Cell(1, g_varErrorString), "");
    ASSERT_NE(Scheduler().GetPrototype(1), nullptr);

    // An empty file name cancels it: no row, the variable stays.
    RunInSession("t = 5;");
    RunInSession(Launch("", "welcome();"));
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(LaunchVariable(), 5);
    EXPECT_EQ(Scheduler().GetWelcomeLaunch(), -1);
    EXPECT_EQ(Cell(1, g_varErrorString), "replaced");
}

TEST_F(SchedulerLaunchTest, CancellingAWelcomeLaunchThatDoesNotExistOnlyJournalsIt)
{
    RunInSession(Launch("", "welcome();"));
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(LaunchVariable(), 0);
    EXPECT_EQ(JournalBytes(), Concat({I32(46), I32(6), I32(-1)}));
}

TEST_F(SchedulerLaunchTest, TheFirstLaunchOfTheSessionStartsTheJournal)
{
    RunInSession(Launch("two.vxt", "when( TreatmentID < 0 );"));
    const Bytes journal = JournalBytes();
    // The row's lists (AddTreatmentRow), then the launch's own entries.
    const Bytes start = Concat({I32(46), I32(1), I32(0), I32(5), I32(0), I32(7), I32(0), I32(-1),
                                I32(1), I32(0), I32(4), I32(0)});
    ASSERT_GE(journal.size(), start.size());
    EXPECT_EQ(Bytes(journal.begin(), journal.begin() + std::ptrdiff_t(start.size())), start);
}

TEST_F(SchedulerLaunchTest, AReplayedJournalBringsBackWhatTheOptionsEvaluated)
{
    RunInSession(Launch("two.vxt", "when( TreatmentID < 0 );"));
    RunInSession(Launch("two.vxt", "afterend( 1 ); attime( \"2099-01-01T12:00\" );"));
    RunInSession(Launch("one.vxt", "dropout( 1 );"));
    RunInSession(Launch("one.vxt", "dropout();"));
    RunInSession(Launch("one.vxt", "welcome();"));
    RunInSession(Launch("two.vxt", "afterstart( 3 );"));
    const Bytes whole = JournalBytes();
    const CStatementTreatmentLaunch* waiting = Scheduler().GetLaunch(1);
    ASSERT_NE(waiting, nullptr);
    const int64_t time = waiting->GetCondition(1)->GetTime();
    ASSERT_GT(time, 0);

    struct Case {
        const char* name;
        size_t bytes;
        EJournalReplayEnd end;
        int32_t lastNumber;  // afterstart's number in the last launch as replayed
    };
    const Case cases[] = {
        {"whole", whole.size(), journalComplete, 2},
        // The last record is the last launch with its evaluated number: without it the launch
        // is the copy made before its options were evaluated.
        {"last record cut in the middle", whole.size() - 3, journalCutOff, -1},
    };
    int wholeRecords = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string earlier = std::string("old") + std::to_string(c.bytes);
        m_dir.Write(earlier + "_scheduler.gsfs", std::string(whole.begin(), whole.begin() +
                                                                 std::ptrdiff_t(c.bytes)));
        CMultiVarTable tables{1};
        CSchedulerState state(tables);
        state.SetFiles(m_dir.Path(), m_dir.Path(), "new" + std::to_string(c.bytes));
        const CJournalReplayResult result = state.ReplayJournal(earlier);
        EXPECT_TRUE(result.m_success);
        EXPECT_EQ(result.m_end, c.end);
        if (wholeRecords < 0)
            wholeRecords = result.m_records;
        else
            EXPECT_EQ(result.m_records, wholeRecords - 1);

        ASSERT_EQ(state.GetRowCount(), 6);
        const CStatementTreatmentLaunch* replayed = state.GetLaunch(1);
        ASSERT_NE(replayed, nullptr);
        EXPECT_EQ(replayed->GetCondition(0)->GetNumber(), 0);
        EXPECT_EQ(replayed->GetCondition(1)->GetTime(), time);
        EXPECT_EQ(state.GetWakeupCount(), 1);
        EXPECT_EQ(state.GetWakeup(0).m_row, 1);
        EXPECT_EQ(state.GetDropoutLaunch(0), 2);
        EXPECT_EQ(state.GetDefaultDropoutLaunch(), 3);
        EXPECT_EQ(state.GetWelcomeLaunch(), 4);
        EXPECT_EQ(state.GetLaunch(2)->GetCondition(0)->GetNumber(), 0);
        EXPECT_EQ(state.GetLaunch(3)->GetCondition(0)->GetNumber(), -1);
        EXPECT_EQ(state.GetLaunch(5)->GetCondition(0)->GetNumber(), c.lastNumber);
        for (int row = 0; row < 6; ++row)
            EXPECT_NE(state.GetPrototype(row), nullptr) << row;
    }
}

} // namespace
