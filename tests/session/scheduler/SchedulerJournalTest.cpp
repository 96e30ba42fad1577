// The scheduler's journal and the treatments file: both formats as byte fixtures, the writing
// rules (flushed records, the previous copy, a temporary file), the replay of complete, cut and
// faulty journals, and the fall-back to the previous treatments file.

#include "FileHookEnvironment.h"
#include "protocol/MessageTestSupport.h"

#include "calc/lang/front/CalcParser.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/lang/statements/TreatmentLaunch.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "platform/Format.h"
#include "session/clients/GOrQHandler.h"
#include "session/scheduler/SchedulerJournal.h"
#include "session/registry/SessionClasses.h"
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <filesystem>

namespace {

Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

Bytes RealValue(double v) { return Record("CValueReal", Concat({I32(1), F64(v)})); }
Bytes StringValue(const std::string& s) { return Record("CValueString", Concat({I32(3), Str(s)})); }

// The variables of "treatments", in their order, with their defaults.
const std::vector<std::pair<std::string, bool>> kColumns = {
    {"TreatmentID", true},     {"BaseTreatment", true},    {"StartMethod", false},
    {"FileName", false},       {"BackupFileName", false},  {"NumberOfSubjects", true},
    {"TreatmentNumber", true}, {"StartTimeString", false}, {"EndTimeString", false},
    {"ErrorString", false},    {"MessageString", false},   {"EmptyString", false}};

void AddTreatmentsTable(CMultiVarTable& tables)
{
    tables.AddTable(g_tableTreatments);
    CVarTable* table = tables.FindTable(g_tableTreatments);
    for (const auto& [name, isReal] : kColumns) {
        if (isReal)
            table->AddVariable(name, CValueReal(-1));
        else
            table->AddVariable(name, CValueString(""));
    }
}

// One row of the table as stored: a text per column in kColumns order; reals as numbers.
using Row = std::vector<std::string>;

// The treatments file of rows, written from the file's description: version, the names (a
// 16-bit count), no array definitions, the prototypes, the table's name, the record count and
// the cells column by column.
Bytes TreatmentsFile(const std::vector<Row>& rows)
{
    Bytes b = Concat({I32(46), I16(int(kColumns.size()))});
    for (const auto& column : kColumns)
        b = Concat({b, Str(column.first)});
    b = Concat({b, I32(0), I32(int32_t(kColumns.size()))});
    for (const auto& column : kColumns)
        b = Concat({b, column.second ? RealValue(-1) : StringValue("")});
    b = Concat({b, Str("treatments"), I32(int32_t(rows.size()))});
    for (size_t c = 0; c < kColumns.size(); ++c)
        for (const Row& row : rows)
            b = Concat({b, kColumns[c].second ? F64(std::stod(row[c])) : Str(row[c])});
    return b;
}

Bytes Keyword(int32_t keyword, int32_t number) { return Concat({I32(keyword), I32(number)}); }

// A prototype handler as stored: the base stores no fields.
Bytes HandlerRecord() { return Record("CGOrQHandler", {}); }
Bytes WakeupRecord(int32_t row, int64_t time)
{
    return Record("CScheduleInfo", Concat({I32(row), I64(time)}));
}

std::unique_ptr<CStatementTreatmentLaunch> ParseLaunch(const std::string& text)
{
    std::unique_ptr<CCalcProgram> program(ParseProgram(text));
    if (!program || program->GetSize() != 1)
        return nullptr;
    auto* launch = dynamic_cast<CStatementTreatmentLaunch*>(program->GetStatement(0));
    if (!launch)
        return nullptr;
    program->RemoveAll();
    return std::unique_ptr<CStatementTreatmentLaunch>(launch);
}

class SchedulerJournal : public MessageTest {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        RegisterSessionClasses();
        AddTreatmentsTable(m_tables);
    }

    // A scheduler state of session name whose files go to the test's directory.
    std::unique_ptr<CSchedulerState> MakeState(const std::string& session)
    {
        auto state = std::make_unique<CSchedulerState>(m_tables);
        state->SetFiles(m_dir.Path(), m_dir.Path(), session);
        return state;
    }
    Bytes JournalBytes(const std::string& session) const
    {
        return AsBytes(m_dir.Read(session + "_scheduler.gsfs"));
    }
    void WriteJournal(const std::string& session, const Bytes& bytes) const
    {
        m_dir.Write(session + "_scheduler.gsfs", AsString(bytes));
    }
    // The lists of a state as one text: prototypes, launches, wake-ups, the three assignments.
    static std::string Describe(const CSchedulerState& s)
    {
        std::string text = "p:";
        for (int r = 0; r < s.GetPrototypeCount(); ++r)
            text += s.GetPrototype(r) ? "H" : "-";
        text += " l:";
        for (int r = 0; r < s.GetRowCount(); ++r)
            text += s.GetLaunch(r) ? "L" : "-";
        text += " w:";
        for (int i = 0; i < s.GetWakeupCount(); ++i)
            text += StrFormat("%d@%lld,", s.GetWakeup(i).m_row,
                              static_cast<long long>(s.GetWakeup(i).m_time));
        text += StrFormat(" welcome:%d dropout:", s.GetWelcomeLaunch());
        for (int r = 0; r < s.GetDropoutLaunchCount(); ++r)
            text += StrFormat("%d,", s.GetDropoutLaunch(r));
        text += StrFormat(" default:%d", s.GetDefaultDropoutLaunch());
        return text;
    }

    CMultiVarTable m_tables{1};
    CTempDir m_dir;
    CRecordingMessageUi m_ui;
    CScopedMessageUi m_scopedUi{m_ui};
};

TEST_F(SchedulerJournal, TheFirstRowWritesTheJournalAndTheTreatmentsFile)
{
    auto state = MakeState("s1");
    EXPECT_FALSE(state->GetJournal().IsOpen());
    EXPECT_EQ(state->AddTreatmentRow(-1, "pd.vxt", "when(x == 1);"), 0);

    // Empty entries for row 0 (prototype, launch, dropout assignment), each flushed at once.
    EXPECT_EQ(JournalBytes("s1"),
              Concat({I32(46), Keyword(1, 0), Keyword(5, 0), Keyword(7, 0), I32(-1)}));
    EXPECT_EQ(AsBytes(m_dir.Read("s1_treatments.gsft")),
              TreatmentsFile(
                  {{"1", "1", "when(x == 1);", "pd.vxt", "", "-1", "-1", "", "", "", "", ""}}));
    EXPECT_FALSE(PathExists(m_dir.File("s1_treatments_prev.gsft")));
    EXPECT_TRUE(state->GetTreatmentsTable().IsModified());

    // An instance of row 0: its base is row 0, and the second save keeps the first as the
    // previous copy; no temporary file stays behind.
    const Bytes first = AsBytes(m_dir.Read("s1_treatments.gsft"));
    EXPECT_EQ(state->AddTreatmentRow(0, "pd.vxt", "auto"), 1);
    EXPECT_EQ(AsBytes(m_dir.Read("s1_treatments_prev.gsft")), first);
    EXPECT_EQ(
        AsBytes(m_dir.Read("s1_treatments.gsft")),
        TreatmentsFile({{"1", "1", "when(x == 1);", "pd.vxt", "", "-1", "-1", "", "", "", "", ""},
                        {"2", "1", "auto", "pd.vxt", "", "-1", "-1", "", "", "", "", ""}}));
    EXPECT_EQ(m_dir.Entries().size(), 3u);
    EXPECT_EQ(Describe(*state), "p:-- l:-- w: welcome:-1 dropout:-1,-1, default:-1");
}

TEST_F(SchedulerJournal, EveryKeywordHasItsRecord)
{
    auto state = MakeState("s1");
    state->SetPrototype(2, std::make_unique<CGOrQHandler>());
    state->SetPrototype(2, nullptr);
    state->AddWakeup(std::make_unique<CScheduleInfo>(3, 1700000000));
    state->RemoveWakeup(0);
    auto launch = ParseLaunch("t = treatment(\"a.vxt\") { }");
    ASSERT_NE(launch, nullptr);
    const Bytes launchRecord = StoreRecord(*launch);
    state->SetLaunch(1, std::move(launch));
    state->SetLaunch(1, nullptr);
    state->SetWelcomeLaunch(4);
    state->SetDropoutLaunch(2, 5);
    state->SetDefaultDropoutLaunch(-1);

    EXPECT_EQ(JournalBytes("s1"),
              Concat({I32(46), I32(0), I32(2), HandlerRecord(), Keyword(1, 2), I32(2), I32(0),
                      WakeupRecord(3, 1700000000), Keyword(3, 0), I32(4), I32(1), launchRecord,
                      Keyword(5, 1), Keyword(6, 4), Keyword(7, 2), I32(5), Keyword(8, -1)}));
    // Setting an entry beyond the end grows the list with empty entries.
    EXPECT_EQ(Describe(*state), "p:--- l:-- w: welcome:4 dropout:-1,-1,5, default:-1");
}

TEST_F(SchedulerJournal, ReplayRebuildsTheListsAndCopiesTheJournal)
{
    {
        auto earlier = MakeState("old");
        earlier->AddTreatmentRow(-1, "a.vxt", "");
        earlier->SetPrototype(0, std::make_unique<CGOrQHandler>());
        earlier->SetLaunch(0, ParseLaunch("t = treatment(\"a.vxt\") { }"));
        earlier->AddWakeup(std::make_unique<CScheduleInfo>(0, 10));
        earlier->AddWakeup(std::make_unique<CScheduleInfo>(0, 20));
        earlier->RemoveWakeup(0);  // B moves to index 0, as in the live removal
        earlier->SetWelcomeLaunch(0);
        earlier->SetDropoutLaunch(3, 0);
        earlier->SetDefaultDropoutLaunch(0);
        EXPECT_EQ(Describe(*earlier), "p:H l:L w:0@20, welcome:0 dropout:-1,-1,-1,0, default:0");
    }
    auto state = MakeState("new");
    const CJournalReplayResult result = state->ReplayJournal("old");
    EXPECT_TRUE(result.m_success);
    EXPECT_EQ(result.m_end, journalComplete);
    EXPECT_EQ(result.m_records, 11);
    EXPECT_EQ(result.m_message, "");
    EXPECT_TRUE(m_ui.m_shown.empty());
    EXPECT_EQ(Describe(*state), "p:H l:L w:0@20, welcome:0 dropout:-1,-1,-1,0, default:0");
    // The current journal holds the same records, so a restored session can be restored.
    EXPECT_EQ(JournalBytes("new"), JournalBytes("old"));
    // New records follow the copied ones.
    state->SetWelcomeLaunch(-1);
    EXPECT_EQ(JournalBytes("new"), Concat({JournalBytes("old"), Keyword(6, -1)}));
}

TEST_F(SchedulerJournal, ACutJournalReplaysItsCompleteRecords)
{
    // Three records; the last is cut at every byte (and the version number too).
    const Bytes head = Concat({I32(46), Keyword(6, 2), I32(2), I32(0), WakeupRecord(1, 99)});
    const Bytes last = Concat({I32(0), I32(1), HandlerRecord()});
    const struct {
        size_t length;     // bytes of the file
        int records;       // complete records replayed
        long long offset;  // where the replay ends
        const char* lists;
    } cases[] = {
        {2, 0, 0, "p: l: w: welcome:-1 dropout: default:-1"},
        {6, 0, 4, "p: l: w: welcome:-1 dropout: default:-1"},
        {13, 1, 12, "p: l: w: welcome:2 dropout: default:-1"},
        {head.size() - 1, 1, 12, "p: l: w: welcome:2 dropout: default:-1"},
        {head.size() + 1, 2, (long long)head.size(), "p: l: w:1@99, welcome:2 dropout: default:-1"},
        {head.size() + 8, 2, (long long)head.size(), "p: l: w:1@99, welcome:2 dropout: default:-1"},
        {head.size() + last.size() - 1, 2, (long long)head.size(),
         "p: l: w:1@99, welcome:2 dropout: default:-1"},
    };
    const Bytes whole = Concat({head, last});
    for (const auto& c : cases) {
        m_tables.ClearContexts();
        m_ui.m_shown.clear();
        WriteJournal("old", Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(c.length)));
        auto state = MakeState("new");
        const CJournalReplayResult result = state->ReplayJournal("old");
        EXPECT_TRUE(result.m_success) << c.length;
        EXPECT_EQ(result.m_end, journalCutOff) << c.length;
        EXPECT_EQ(result.m_records, c.records) << c.length;
        EXPECT_EQ(result.m_endOffset, c.offset) << c.length;
        EXPECT_EQ(Describe(*state), c.lists) << c.length;
        const std::string message = StrFormat(
            "The scheduler journal %s ends inside record %d (byte %lld), probably cut "
            "off by a crash. The %d complete records before it were replayed.",
            m_dir.File("old_scheduler.gsfs").c_str(), c.records, c.offset, c.records);
        EXPECT_EQ(result.m_message, message);
        EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{message}) << c.length;
        // Only complete records reach the current journal: it stays readable.
        const Bytes copied =
            c.offset < 4 ? I32(46) : Bytes(whole.begin(), whole.begin() + c.offset);
        EXPECT_EQ(JournalBytes("new"), copied) << c.length;
    }
    // The whole journal replays completely.
    WriteJournal("old", whole);
    auto state = MakeState("new");
    EXPECT_EQ(state->ReplayJournal("old").m_end, journalComplete);
    EXPECT_EQ(Describe(*state), "p:-H l: w:1@99, welcome:2 dropout: default:-1");
}

TEST_F(SchedulerJournal, FaultyJournals)
{
    // An unknown keyword ends the replay after the records before it, which stay applied and
    // journaled.
    WriteJournal("old", Concat({I32(46), Keyword(8, 3), Keyword(9, 0), Keyword(6, 1)}));
    auto state = MakeState("new");
    const CJournalReplayResult result = state->ReplayJournal("old");
    EXPECT_FALSE(result.m_success);
    EXPECT_EQ(result.m_end, journalUnknownKeyword);
    EXPECT_EQ(result.m_records, 1);
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{"Treatments file: unknown keyword"});
    EXPECT_EQ(state->GetDefaultDropoutLaunch(), 3);
    EXPECT_EQ(state->GetWelcomeLaunch(), -1);
    EXPECT_EQ(JournalBytes("new"), Concat({I32(46), Keyword(8, 3)}));

    // A damaged record (a wake-up that is not a schedule entry, a row beyond any session) is
    // an archive error after the records before it; a missing journal a file error, a newer
    // one "unreadable version".
    const Bytes damaged[] = {
        Concat({I32(46), Keyword(6, 1), I32(2), I32(0), HandlerRecord()}),
        Concat({I32(46), Keyword(6, 1), Keyword(5, CSchedulerState::kMaxRows)}),
        Concat({I32(46), Keyword(6, 1), Keyword(1, -1)}),
        Concat({I32(46), Keyword(6, 1), I32(2), I32(0), Record("NoSuchClass", {})}),
    };
    for (const Bytes& bytes : damaged) {
        WriteJournal("old", bytes);
        auto fresh = MakeState("new");
        EXPECT_THROW(fresh->ReplayJournal("old"), CArchiveException);
        EXPECT_EQ(fresh->GetWelcomeLaunch(), 1);
        EXPECT_EQ(JournalBytes("new"), Concat({I32(46), Keyword(6, 1)}));
    }
    EXPECT_THROW(MakeState("new")->ReplayJournal("missing"), CFileException);
    WriteJournal("old", Concat({I32(47), Keyword(6, 1)}));
    try {
        MakeState("new")->ReplayJournal("old");
        ADD_FAILURE() << "a newer journal must be refused";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badSchema);
        EXPECT_EQ(e.m_strFileName, "unreadable version");
    }
}

TEST_F(SchedulerJournal, TheTreatmentsTableIsReadFromTheLatestWholeCopy)
{
    const Bytes one =
        TreatmentsFile({{"1", "1", "menu", "a.vxt", "", "3", "1", "t0", "", "", "", ""}});
    const Bytes two =
        TreatmentsFile({{"1", "1", "menu", "a.vxt", "", "3", "1", "t0", "t1", "", "", ""},
                        {"2", "2", "auto", "b.vxt", "", "-1", "-1", "", "", "e", "", ""}});
    const struct {
        const char* name;
        Bytes file;      // empty: missing
        Bytes previous;  // empty: missing
        int rows;        // rows read; -1: nothing could be read
    } cases[] = {
        {"both whole", two, one, 2},
        {"only the file", two, {}, 2},
        {"file missing", {}, one, 1},
        {"file cut off", Bytes(two.begin(), two.end() - 1), one, 1},
        {"file empty", Bytes{}, one, 1},
        {"file damaged", Concat({I32(46), I16(1), Str("x"), I32(-5)}), one, 1},
        {"file garbage", Concat({Bytes(two.begin(), two.begin() + 4), Record("CValueReal", {})}),
         one, 1},
        {"newer version", Concat({I32(47), Bytes(two.begin() + 4, two.end())}), one, 1},
        {"neither", {}, {}, -1},
        {"both cut", Bytes(two.begin(), two.begin() + 40), Bytes(one.begin(), one.end() - 3), -1},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(m_dir.File("old_treatments.gsft"));
        std::filesystem::remove(m_dir.File("old_treatments_prev.gsft"));
        if (!c.file.empty() || std::string(c.name) == "file empty")
            m_dir.Write("old_treatments.gsft", AsString(c.file));
        if (!c.previous.empty())
            m_dir.Write("old_treatments_prev.gsft", AsString(c.previous));
        CMultiVarTable tables{1};
        AddTreatmentsTable(tables);
        tables.AddRecord(g_tableTreatments);
        CSchedulerState state(tables);
        state.SetFiles(m_dir.Path(), m_dir.Path(), "new");
        EXPECT_EQ(state.LoadTreatmentsTable("old"), c.rows >= 0) << c.name;
        CTreatmentsTable& table = state.GetTreatmentsTable();
        EXPECT_EQ(table.GetRowCount(), c.rows >= 0 ? c.rows : 1) << c.name;
        if (c.rows == 2) {
            EXPECT_EQ(table.GetEndTimeString(0), "t1") << c.name;
            EXPECT_EQ(table.GetString(1, "ErrorString"), "e") << c.name;
            EXPECT_EQ(table.GetTreatmentNumber(1), -1) << c.name;
        } else if (c.rows == 1) {
            EXPECT_EQ(table.GetStartTimeString(0), "t0") << c.name;
            EXPECT_EQ(table.GetTreatmentNumber(0), 1) << c.name;
            EXPECT_EQ(table.GetNumber(0, "NumberOfSubjects"), 3) << c.name;
        }
    }
}

TEST_F(SchedulerJournal, SettersWriteTheRowAndMarkTheTable)
{
    auto state = MakeState("s1");
    CTreatmentsTable& table = state->GetTreatmentsTable();
    EXPECT_FALSE(table.IsModified());
    // Nothing is written before the first change.
    table.SaveIfModified();
    EXPECT_TRUE(m_dir.Entries().empty());
    ASSERT_EQ(state->AddTreatmentRow(-1, "a.vxt", "menu"), 0);
    table.SetNumberOfSubjects(0, 4);
    table.SetTreatmentNumber(0, 2);
    table.SetStartTimeString(0, "2026-12-14T10:00:00");
    table.SetEndTimeString(0, "2026-12-14T11:00:00");
    table.SetBackupFileName(0, "a_backup.vxt");
    table.SetMessageString(0, "waiting");
    table.SetErrorString(0, "replaced");
    // A row the table does not have changes nothing.
    table.SetErrorString(1, "x");
    table.SaveIfModified();
    EXPECT_EQ(
        AsBytes(m_dir.Read("s1_treatments.gsft")),
        TreatmentsFile({{"1", "1", "menu", "a.vxt", "a_backup.vxt", "4", "2", "2026-12-14T10:00:00",
                         "2026-12-14T11:00:00", "replaced", "waiting", ""}}));
    // The row is left as the single context level of the session tables.
    std::string name;
    int record = -1;
    m_tables.GetCurrentContext(name, record);
    EXPECT_EQ(name, "treatments");
    EXPECT_EQ(record, 0);
    EXPECT_EQ(m_tables.GetContextCount(), 1);
}

TEST_F(SchedulerJournal, AFailedSaveLeavesTheFilesAsTheyWere)
{
    auto state = MakeState("s1");
    state->AddTreatmentRow(-1, "a.vxt", "menu");
    const Bytes first = AsBytes(m_dir.Read("s1_treatments.gsft"));
    // The temporary file cannot be made (a directory stands in its place).
    std::filesystem::create_directory(m_dir.File("s1_treatments.gsft.new"));
    EXPECT_THROW(state->GetTreatmentsTable().Save(), CFileException);
    EXPECT_EQ(AsBytes(m_dir.Read("s1_treatments.gsft")), first);
    EXPECT_FALSE(PathExists(m_dir.File("s1_treatments_prev.gsft")));
}

// The journal's first sync in a turn's commit fails (the pages of the version number and of the
// records may be gone) and the commit's next attempt succeeds; a power cut then leaves a journal
// that replays: the version number was written again, not trusted to the sync that failed.
TEST_F(SchedulerJournal, AFirstSyncThatFailedDoesNotLoseTheVersionNumber)
{
    const std::string folder = m_dir.Path();
    ExpectKilledWhileRunning([&] {
        ::setenv("VX_CRASH_FOLDER", folder.c_str(), 1);
        ::setenv("VX_FAIL_AT", "sync:s1_scheduler.gsfs:1", 1);
        ::setenv("VX_FAIL_ERROR", "EIO", 1);
        ::setenv("VX_CRASH_AT", "create:/end.txt:1", 1);
        ::setenv("VX_POWER_CUT", "1", 1);
        ResetFileChangeHook();
        CSchedulerJournal journal;
        journal.SetFileName(folder, "s1");
        journal.SetCommitDeferral([] { return true; });
        journal.Write(journalWelcomeLaunch, 3);
        // The journal's name is on the disk, as the session's other files sync the folder.
        SyncFolder(folder);
        CCommitFailure failure;
        if (journal.FinishCommitChange(failure) || !journal.FinishCommitChange(failure))
            ::_exit(1);
        OpenFileDescriptor(folder + "/end.txt", O_WRONLY | O_CREAT | O_TRUNC);
    });
    EXPECT_EQ(JournalBytes("s1"), Concat({I32(46), Keyword(6, 3)}));
}

}  // namespace
