// Launches registered with the session's scheduler by the language's launch statement: the
// texts a launch row shows when it waits or will never start, the replacement and cancelling
// of welcome launches, and the journal that a restore replays (the evaluated numbers and times
// of the options included, also from a journal cut off by a crash).

#include "SchedulerTestSupport.h"

#include "calc/lang/statements/TreatmentLaunch.h"
#include "core/text/GlobalNames.h"
#include "platform/FileSystem.h"
#include "platform/Format.h"
#include "protocol/MessageTestSupport.h"
#include "session/clients/GOrQHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

class SchedulerLaunchTest : public CSchedulerSessionTest {
protected:
    void SetUp() override
    {
        CSchedulerSessionTest::SetUp();
        WriteTreatment("two.vxt", TreatmentText(2, 60));
        WriteTreatment("one.vxt", TreatmentText(1, 60));
        // The text form of a treatment is there, but a launch takes stored documents.
        m_dir.Write("two.txt", "treatment\r\n{\r\n}\r\n");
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
        {"two.txt", "when( TreatmentID > 0 );", CScheduler::kTextFormNotLaunched, "", false},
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
        if (c.error == CScheduler::kFileNotFound || c.error == CScheduler::kTextFormNotLaunched)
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
    EXPECT_EQ(m_session->GetEventHandler().GetLaterEvents().GetSize(), 1);
    // The wake-up's tick consumes the next entry, whose time lies far ahead.
    m_loop.AdvanceClock(CScheduler::kDueWakeUpDelayMs);
    Pump();
    EXPECT_EQ(Scheduler().GetWakeupCount(), 0);
    EXPECT_EQ(m_session->GetEventHandler().GetLaterEvents().GetSize(), 1);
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
    EXPECT_EQ(m_ui.m_shown[0],
              "The backup copy " + backup + " of treatment 1 could not be loaded: File not found");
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
        // is the copy made before its options were evaluated, and a restored afterstart( 3 )
        // would wait for a row -1 that never starts. So every launch writes its copy twice:
        // when its row is made, and once its options are evaluated.
        {"last record cut in the middle", whole.size() - 3, journalCutOff, -1},
    };
    int wholeRecords = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string earlier = std::string("old") + std::to_string(c.bytes);
        m_dir.Write(earlier + "_scheduler.gsfs",
                    std::string(whole.begin(), whole.begin() + std::ptrdiff_t(c.bytes)));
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

}  // namespace

namespace {

// The files of the folder whose names begin with the prefix.
int CountFiles(const std::string& directory, const std::string& prefix)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            ++count;
    return count;
}

TEST_F(SchedulerLaunchTest, ALaunchedFileIsReadAndBackedUpOnceUntilItChanges)
{
    // Three launches of one file: one read, one backup copy, which every row names.
    for (int i = 0; i < 3; ++i)
        RunInSession(Launch("two.vxt", "when( TreatmentID < 0 );"));
    EXPECT_EQ(Scheduler().GetLaunchFiles().GetCount(), 1);
    const std::string backup = Cell(0, g_varBackupFileName);
    ASSERT_TRUE(std::filesystem::exists(backup));
    EXPECT_EQ(Cell(1, g_varBackupFileName), backup);
    EXPECT_EQ(Cell(2, g_varBackupFileName), backup);
    EXPECT_EQ(CountFiles(m_dir.Path(), "@"), 1);
    // Each row has a prototype of its own, and each starts from a copy.
    EXPECT_NE(Scheduler().GetPrototype(0), Scheduler().GetPrototype(1));
    EXPECT_EQ(Scheduler().GetPrototype(2)->GetTreatmentRow(), 2);

    // The file changes on disk (one subject now): the next launch reads it again and has a
    // backup copy of what it read; the rows before keep theirs.
    WriteTreatment("two.vxt", TreatmentText(1, 60));
    RunInSession(Launch("two.vxt", "welcome();"));
    EXPECT_EQ(Cell(3, g_varErrorString), "");
    EXPECT_EQ(Scheduler().GetWelcomeLaunch(), 3);
    const std::string changed = Cell(3, g_varBackupFileName);
    EXPECT_NE(changed, backup);
    EXPECT_EQ(CountFiles(m_dir.Path(), "@"), 2);
    EXPECT_EQ(Scheduler().GetPrototype(3)->GetNumberOfSubjects(), 1);
    EXPECT_EQ(Scheduler().GetPrototype(0)->GetNumberOfSubjects(), 2);

    // An instance of the welcome launch runs a copy of its template's treatment: the same file
    // name and backup copy, and no file is read or written for it.
    std::unique_ptr<CGOrQHandler> instance;
    ASSERT_TRUE(Scheduler().InstantiateLaunch(3, instance));
    EXPECT_EQ(Cell(4, g_varFileName), "two.vxt");
    EXPECT_EQ(Cell(4, g_varBackupFileName), changed);
    EXPECT_EQ(instance->GetTreatmentRow(), 4);
    EXPECT_EQ(Scheduler().GetPrototype(4), nullptr);
    EXPECT_EQ(CountFiles(m_dir.Path(), "@"), 2);

    // A restore reads each backup copy once, however many rows name it.
    std::unique_ptr<CGOrQHandler> first = Scheduler().LoadHandlerFromBackup(3);
    std::unique_ptr<CGOrQHandler> second = Scheduler().LoadHandlerFromBackup(4);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetNumberOfSubjects(), 1);
    EXPECT_EQ(second->GetTreatmentRow(), 4);
    EXPECT_EQ(Scheduler().GetLaunchFiles().GetCount(), 2);
    EXPECT_TRUE(m_ui.m_shown.empty());
}

// A row that has neither a launch nor a start nor an error can never start. Such a row is left
// by a crash between the journal, which dropped the row's launch, and the treatments file,
// which was to get the row's error with the next write. A tick goes on past it: stopping
// there would hold back every later launch of the restored session for good.
TEST_F(SchedulerLaunchTest, ATickGoesOnPastARowWithoutLaunch)
{
    RunInSession(Launch("two.vxt", "when( TreatmentID < 0 );"));
    RunInSession(Launch("two.vxt", "when( TreatmentID < 0 );"));
    Scheduler().SetLaunch(0, nullptr);
    ASSERT_EQ(Cell(0, g_varErrorString), "");
    Scheduler().Tick();
    EXPECT_EQ(Cell(1, g_varMessageString), "when( TreatmentID<0 ) failed");
}

// A row whose launch could not start is dropped once: the journal gets one record for it, not
// one at every tick (which would grow the journal with every step of the session).
TEST_F(SchedulerLaunchTest, ARowThatCannotStartIsDroppedOnce)
{
    RunInSession(Launch("two.vxt", "if( TreatmentID < 0 );"));
    Scheduler().Tick();
    EXPECT_EQ(Scheduler().GetLaunch(0), nullptr);
    const Bytes journal = JournalBytes();
    for (int i = 0; i < 3; ++i)
        Scheduler().Tick();
    EXPECT_EQ(JournalBytes(), journal);
}

// The launching program's variables are not at hand when a row's treatment is loaded later
// (its prototype was lost, say, by a journal cut off before the load's record): the row's
// FileName, evaluated when the launch was registered, names the file. The file-name expression
// evaluated again in the session's tables names none.
TEST_F(SchedulerLaunchTest, ARowWithoutPrototypeLoadsTheFileItNames)
{
    CMultiVarTable& session = m_session->GetSessionTables();
    session.FindTable(g_tableSessionGlobals)->AddVariable("File", CValueString(""));
    RunInSession("File = \"two.vxt\"; t = treatment( File ) { when( TreatmentID > 0 ); }");
    ASSERT_EQ(Cell(0, g_varFileName), "two.vxt");
    {
        CVarTableContextSaver saved(session);
        session.SetContext1(g_tableTreatments, 0);
        EXPECT_EQ(Scheduler().GetLaunch(0)->EvaluateFileName(session), "");
    }
    Scheduler().SetPrototype(0, nullptr);
    ASSERT_NE(Scheduler().GetLaunchHandler(0), nullptr);
    EXPECT_EQ(Scheduler().GetPrototype(0)->GetNumberOfSubjects(), 2);
    EXPECT_EQ(Cell(0, g_varErrorString), "");
}

// Every launch of a burst changes the treatments file; it is written once, when the jobs
// queued before the burst's write have run, and not at all when nothing changed.
TEST_F(SchedulerLaunchTest, TheTreatmentsFileIsWrittenOncePerBurst)
{
    const std::string file = std::string(kSession) + "_treatments.gsft";
    const std::string previous = std::string(kSession) + "_treatments_prev.gsft";
    for (int i = 0; i < 3; ++i)
        RunInSession(Launch("two.vxt", "when( TreatmentID < 0 );"));
    EXPECT_FALSE(PathExists(m_dir.File(file)));
    Pump();
    ASSERT_TRUE(PathExists(m_dir.File(file)));
    EXPECT_FALSE(PathExists(m_dir.File(previous)));
    CMultiVarTable tables(1);
    tables.AddTable(g_tableTreatments);
    CSchedulerState reader(tables);
    reader.SetFiles(m_dir.Path(), m_dir.Path(), "reader");
    ASSERT_TRUE(reader.LoadTreatmentsTable(kSession));
    EXPECT_EQ(tables.FindTable(g_tableTreatments)->GetRecordCount(), 3);

    // The first tick sets the rows' MessageString: one more write. The next ticks change
    // nothing and write nothing.
    Scheduler().Tick();
    Pump();
    ASSERT_TRUE(PathExists(m_dir.File(previous)));
    std::filesystem::remove(m_dir.File(previous));
    for (int i = 0; i < 3; ++i) {
        Scheduler().Tick();
        Pump();
    }
    EXPECT_FALSE(PathExists(m_dir.File(previous)));
    // A change that the scheduler did not make (a start's registration, a program) is seen too.
    CMultiVarTable& session = m_session->GetSessionTables();
    session.SetContext1(g_tableTreatments, 1);
    session.SetVariable(g_varNumberOfSubjects, CValueReal(7), 0);
    Scheduler().Tick();
    Pump();
    EXPECT_TRUE(PathExists(m_dir.File(previous)));
}

}  // namespace
