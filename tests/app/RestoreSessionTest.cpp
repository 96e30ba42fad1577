// Restore Session without the windows: a session that ran its start-up plays over loopback, its
// server goes away (its files stay as they were written), and a new session restores it from
// those files. The cases: the stage clock of a subject still at its screen, subjects whose
// notice of a reached waiting state was lost (states go by number), the period end
// that was lost, an ended treatment beside a running one and a backup copy that cannot be
// loaded, and the programs of the first period, whose launches, later programs, external
// programs and table dumps must not happen a second time; a dropout instance and a launched
// questionnaire that were running go on.

#include "LoopbackAppTest.h"
#include "FileChangeLog.h"

#include "app/Restarter.h"
#include "calc/tables/DBModification.h"
#include "core/services/SystemHelpers.h"
#include "platform/FileSystem.h"
#include "protocol/InputMessages.h"
#include "session/clients/ClientMatcher.h"
#include "session/game/GameTables.h"
#include "session/events/PlayersClock.h"
#include "session/documents/QuesterDoc.h"
#include "session/scheduler/Scheduler.h"
#include "session/events/SrvrGEHandler.h"
#include "treatment/elements/ContractButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kLaterSession = "240307_1306";

// Two subjects, two periods. The first stage has an input and lasts 300 seconds for each
// subject on its own, the second starts for all together and lasts 200.
std::string TwoStageTreatment(const std::string& background = "")
{
    return "treatment \"T\"{\n\tbackground{\n\t\tnumsubjects = 2;\n\t\tnumgroups = 1;\n"
           "\t\tnumpracticeperiods = 0;\n\t\tnumactualperiods = 2;\n" +
           background +
           "\t}\n\tstage \"Offer\"{\n\t\ttimeout = 300;\n\t\tscreen action{\n"
           "\t\t\tstandardbox \"First\"{\n"
           "\t\t\t\titem{\n\t\t\t\t\tlabel = \"Offer\";\n\t\t\t\t\tvariable = Offer;\n"
           "\t\t\t\t\tformat = \"1\";\n\t\t\t\t\tinput = TRUE;\n"
           "\t\t\t\t\tmin = 0;\n\t\t\t\t\tmax = 100;\n\t\t\t\t}\n"
           "\t\t\t\tbutton \"OK\"{\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n"
           "\tstage \"Go\"{\n\t\tstartwaitforall = TRUE;\n\t\ttimeout = 200;\n"
           "\t\tscreen action{\n\t\t\tstandardbox \"Second\"{\n"
           "\t\t\t\tbutton \"Go\"{\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";
}

// Background lines: a program that runs in "globals" at the start of every period.
std::string GlobalsProgram(const std::string& statements)
{
    return "\t\tprogram{\n\t\t\ttable = globals;\n\t\t\tdo{\n" + statements + "\t\t\t}\n\t\t}\n";
}

class RestoreSessionTest : public CQuesterLoopbackTest {
protected:
    CGame* StartFromMenu(const std::string& file)
    {
        CLongArray list;
        for (int i = 0; i < Matcher().GetPlayerCount(); ++i)
            list.Add(i);
        CServerDoc document(&m_app->GetDocuments());
        EXPECT_TRUE(document.OnOpenDocument(m_dir.File(file)));
        Matcher().MarkSelected(list);
        m_app->GetDocuments().StartDocument(document, list);
        return m_app->GetSession().GetEventHandler().FindGame(
            m_app->GetSession().GetLastTreatmentNumber());
    }
    // Two clients in the first stage of the two-stage treatment (treatment 1), with more lines
    // of its background.
    CGame* StartTwoStageTreatment(const std::string& background = "")
    {
        ConnectTwoReadyPlayers();
        WriteTreatment("t.vxt", TwoStageTreatment(background));
        CGame* game = StartFromMenu("t.vxt");
        for (int i = 0; game && i < 2; ++i)
            EXPECT_NE(Client(i).WaitFor<CGEMS_PGX_GoStage>(), nullptr);
        return game;
    }
    CGame& Game(int32_t number)
    {
        CGame* game = m_app->GetSession().GetEventHandler().FindGame(number);
        EXPECT_NE(game, nullptr);
        return *game;
    }
    int32_t ButtonId(CGame& game, const std::string& caption)
    {
        const EEXStageTreeItemRefArray& index = game.GetGenParam().GetElementIndex();
        for (int32_t id = 0; id < index.GetSize(); ++id)
            if (const auto* b = index.FindElement<EEXContractButton>(id); b && b->m_name == caption)
                return id;
        ADD_FAILURE() << caption;
        return -1;
    }
    // The client's offer in the first stage, answered with its unlock.
    void Offer(CGame& game, int client, double value)
    {
        CGESM_PGX_StageDone input(-1, game.GetPeriod(), 13);
        input.m_buttonID = ButtonId(game, "OK");
        input.m_doUnlockD = 1;
        input.m_modifications.Add(new EEXDBModification("subjects", "Offer",
                                                        Player(client).GetSubjectIndex(),
                                                        std::make_unique<CValueReal>(value)));
        ASSERT_TRUE(Client(client).Send(input));
        ASSERT_NE(Client(client).WaitFor<CGEMS_PGX_Unlock>(), nullptr);
    }
    // The clients file says that every client reached the state, as it does when the server
    // died before it handled the notices of those states.
    void RecordStates(int32_t state)
    {
        for (int i = 0; i < Matcher().GetPlayerCount(); ++i)
            Player(i).SetState(state);
        Matcher().WriteClientsFile();
    }
    // The server goes away; its files stay as they were written.
    void Crash()
    {
        m_app.reset();
        m_clients.clear();
        m_loop.RunPending();
    }
    // Two ready clients start the treatment and see its first stage; the server goes while the
    // clients file says both reached the state.
    void StartAndCrashInState(const std::string& file, const std::string& text, int32_t state)
    {
        ConnectTwoReadyPlayers();
        WriteTreatment(file, text);
        ASSERT_NE(StartFromMenu(file), nullptr);
        for (int i = 0; i < 2; ++i)
            ASSERT_NE(Client(i).WaitFor<CGEMS_PGX_GoStage>(), nullptr);
        RecordStates(state);
        Crash();
        m_ui.m_shown.clear();
    }
    // A new session in the same folders restores the earlier one.
    bool Restore()
    {
        m_app = std::make_unique<CSrvrApp>(m_dir.Path(), &m_loop);
        m_app->ListenOnAnyLoopbackPort();
        EXPECT_EQ(m_app->InitInstance({}, kLaterSession, kDate), startUpRunning);
        return m_app->RestoreSession(m_dir.File(std::string(kSession) + "_sessioninfo.txt"));
    }
    std::string Cell(CGame& game, const std::string& table, const std::string& variable, int record)
    {
        const CVarTable* found = game.GetDatabase().FindTable(table);
        if (!found || record >= found->GetRecordCount())
            return "(none)";
        const CValueView cell = found->GetValueCellByName(variable, record);
        return cell ? cell->GetText() : "(none)";
    }
    // The client of that name connects again and gets the screen of the state in the period
    // back; it presses the button of treatment 1 there, and its unlock comes.
    void PressAfterConnecting(const std::string& name, int32_t state, int32_t period,
                              const std::string& button)
    {
        ConnectClient(name);
        auto go = m_clients.back()->WaitFor<CGEMS_PGX_GoStage>();
        ASSERT_NE(go, nullptr);
        ASSERT_EQ(go->m_state, state);
        ASSERT_EQ(go->m_period, period);
        CGESM_PGX_StageDone input(-1, period, state);
        input.m_buttonID = ButtonId(Game(1), button);
        input.m_doUnlockD = 1;
        ASSERT_TRUE(m_clients.back()->Send(input));
        ASSERT_NE(m_clients.back()->WaitFor<CGEMS_PGX_Unlock>(), nullptr);
    }
    const CPlayersTimeInfo& Clock(int client)
    {
        return *m_app->GetSession().GetEventHandler().GetClock().GetAt(client);
    }
    int Rows() { return m_app->GetSession().GetScheduler().GetTreatmentsTable().GetRowCount(); }
};

// Where the subjects stood when the server went, and where the restore puts them.
struct CStandCase {
    const char* name;
    int offers;         // clients 0 .. offers-1 made their offer (acknowledged)
    int32_t recorded;   // > 0: the clients file then says every client is in this state
    int32_t period;     // the game's period after the restore
    int32_t states[2];  // each client's state after the restore
    // The seconds on each client's stage clock; 0: no clock runs, -1: the client's
    // "RemainingSeconds" before the crash.
    int32_t clock[2];
};

class RestoreStandTest : public RestoreSessionTest,
                         public testing::WithParamInterface<CStandCase> {};

TEST_P(RestoreStandTest, TheRunningTreatmentGoesOnFromWhereEachSubjectStood)
{
    const CStandCase& c = GetParam();
    CGame* game = StartTwoStageTreatment();
    ASSERT_NE(game, nullptr);
    for (int i = 0; i < c.offers; ++i)
        Offer(*game, i, 10 + i);
    // Three clock seconds pass.
    for (int s = 0; s < 3; ++s)
        m_loop.AdvanceClock(1000);
    m_loop.RunPending();
    double remaining[2];
    for (int i = 0; i < 2; ++i)
        remaining[i] = CellReal(m_app->GetSession().GetSessionTables(), g_tableClients, i,
                                g_varRemainingSeconds, -99);
    if (c.recorded > 0)
        RecordStates(c.recorded);
    Crash();

    ASSERT_TRUE(Restore()) << (m_ui.m_shown.empty() ? "" : m_ui.m_shown.back());
    CGame& restored = Game(1);
    EXPECT_EQ(restored.GetId(), 1);
    EXPECT_EQ(restored.GetTreatmentRow(), 0);
    EXPECT_EQ(restored.GetPeriod(), c.period);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Player(i).GetTreatmentNumber(), 1);
        EXPECT_EQ(Player(i).GetState(), c.states[i]);
        EXPECT_EQ(Clock(i).m_active != 0 ? Clock(i).m_secondsLeft : 0,
                  c.clock[i] < 0 ? int32_t(remaining[i]) : c.clock[i]);
        // Every acknowledged offer is in the tables (of the period it was made in).
        if (i < c.offers) {
            EXPECT_EQ(Cell(restored, c.period == 0 ? "subjects" : "OLDsubjects", "Offer", i),
                      std::to_string(10 + i));
        }
    }
    EXPECT_TRUE(m_app->GetSession().IsClientOrderFixed());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreStandTest,
    testing::Values(
        // Client 1 still at its screen: its clock goes on from the seconds it had left.
        CStandCase{"OneOfferOneClockRunning", 1, 0, 0, {14, 13}, {0, -1}},
        // Both waited after the first stage (by the numbers of the clients file, whatever the
        // state texts in "clients" say): the second, which starts for all, begins.
        CStandCase{"AllWaitedNoticeLost", 0, 14, 0, {15, 15}, {200, 200}},
        // Both in the second stage: their clocks go on from the seconds they had left.
        CStandCase{"BothInTheSecondStage", 2, 0, 0, {15, 15}, {-1, -1}},
        // Both waited after the last stage: the next period begins.
        CStandCase{"PeriodEndLost", 2, 16, 1, {13, 13}, {300, 300}}),
    [](const testing::TestParamInfo<CStandCase>& info) { return std::string(info.param.name); });

TEST_F(RestoreSessionTest, AClientThatConnectsAgainGetsItsScreenAndTheSessionGoesOn)
{
    CGame* game = StartTwoStageTreatment();
    ASSERT_NE(game, nullptr);
    Offer(*game, 0, 25);
    Crash();
    ASSERT_TRUE(Restore());

    // pc2 comes back: its treatment, its tables and its screen, the first stage.
    ASSERT_NO_FATAL_FAILURE(PressAfterConnecting("pc2", 13, 0, "OK"));
    // Both made their offers: the second stage begins for both.
    auto go = m_clients[0]->WaitFor<CGEMS_PGX_GoStage>();
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->m_state, 15);
    EXPECT_EQ(Player(0).GetState(), 15);
    EXPECT_EQ(Cell(Game(1), "subjects", "Offer", 0), "25");
}

// Two subjects: the first makes an offer, then a stage begins for both in which only the
// second takes part (its program says so), and the second's answer sets the profits of both.
const char* kProposalTreatment =
    "treatment \"U\"{\n\tbackground{\n\t\tnumsubjects = 2;\n\t\tnumgroups = 1;\n"
    "\t\tnumpracticeperiods = 0;\n\t\tnumactualperiods = 2;\n\t}\n"
    "\tstage \"Offer\"{\n\t\ttimeout = 300;\n\t\tscreen action{\n"
    "\t\t\tstandardbox \"First\"{\n"
    "\t\t\t\titem{\n\t\t\t\t\tlabel = \"Offer\";\n\t\t\t\t\tvariable = Offer;\n"
    "\t\t\t\t\tformat = \"1\";\n\t\t\t\t\tinput = TRUE;\n"
    "\t\t\t\t\tmin = 0;\n\t\t\t\t\tmax = 100;\n\t\t\t\t}\n"
    "\t\t\t\tbutton \"OK\"{\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n"
    "\tstage \"Response\"{\n\t\tstartwaitforall = TRUE;\n\t\ttimeout = 200;\n"
    "\t\tprogram{\n\t\t\ttable = subjects;\n\t\t\tdo{\n"
    "\t\t\t\tParticipate = if(Subject == 2, 1, 0);\n\t\t\t}\n\t\t}\n"
    "\t\tscreen action{\n\t\t\tstandardbox \"Second\"{\n"
    "\t\t\t\tbutton \"Accept\"{\n\t\t\t\t\tprogram{\n\t\t\t\t\t\ttable = subjects;\n"
    "\t\t\t\t\t\tdo{\n\t\t\t\t\t\t\tAccept = 1;\n"
    "\t\t\t\t\t\t\tsubjects.do { if (Group == :Group) { Profit = 7; } }\n"
    "\t\t\t\t\t\t}\n\t\t\t\t\t}\n\t\t\t\t}\n"
    "\t\t\t}\n\t\t}\n\t}\n}\n";

// The replay puts the logged tables in place of those the programs were compiled against at
// the start: the programs run all the same. Both subjects waited after the first stage when
// the server went, so the stage that only the second takes part in begins after the restore:
// its program keeps the first one waiting, and the second one's answer runs its button's
// program over both records.
TEST_F(RestoreSessionTest, TheProgramsRunOverTheReplayedTables)
{
    ASSERT_NO_FATAL_FAILURE(StartAndCrashInState("u.vxt", kProposalTreatment, 14));

    ASSERT_TRUE(Restore()) << (m_ui.m_shown.empty() ? "" : m_ui.m_shown.back());
    EXPECT_EQ(Player(0).GetState(), 16);
    EXPECT_EQ(Player(1).GetState(), 15);
    EXPECT_EQ(Cell(Game(1), "subjects", "Participate", 0), "0");
    ASSERT_NO_FATAL_FAILURE(PressAfterConnecting("pc2", 15, 0, "Accept"));
    // The answer ended the period: its tables are the "OLD" ones now.
    EXPECT_EQ(Game(1).GetPeriod(), 1);
    EXPECT_EQ(Cell(Game(1), "OLDsubjects", "Accept", 0), "0");
    EXPECT_EQ(Cell(Game(1), "OLDsubjects", "Accept", 1), "1");
    EXPECT_EQ(Cell(Game(1), "OLDsubjects", "Profit", 0), "7");
    EXPECT_EQ(Cell(Game(1), "OLDsubjects", "Profit", 1), "7");
    // No program was refused as stale.
    for (const std::string& shown : m_ui.m_shown)
        EXPECT_EQ(shown.find("Compiled code"), std::string::npos) << shown;
}

// The restored session takes the earlier session's folders, its treatment folder too, and
// names its own files: its info file, written anew, says so, so that a restore of the restored
// session finds what this restore found.
TEST_F(RestoreSessionTest, TheRestoredSessionsInfoFileKeepsTheFoldersAndNamesItsOwnFiles)
{
    ASSERT_NE(StartTwoStageTreatment(), nullptr);
    Crash();
    // The earlier session had its treatments in a folder of their own.
    const std::string lab = m_dir.File("lab");
    ASSERT_TRUE(MakeDirectory(lab));
    const std::string infoName = std::string(kSession) + "_sessioninfo.txt";
    std::string info = m_dir.Read(infoName);
    const std::string folderLine = "treatmentDir\t" + m_dir.Path() + "\r\n";
    ASSERT_NE(info.find(folderLine), std::string::npos) << info;
    info.replace(info.find(folderLine), folderLine.size(), "treatmentDir\t" + lab + "\r\n");
    m_dir.Write(infoName, info);

    ASSERT_TRUE(Restore());
    EXPECT_EQ(m_app->GetSettings().dirs.treatmentDir, lab);
    const std::string later = kLaterSession;
    EXPECT_EQ(m_app->GetSettings().adressFileName, m_dir.File(later + ".adr"));
    EXPECT_EQ(m_app->GetSettings().paymentFileName, m_dir.File(later + ".pay"));
    const std::string restoredInfo = m_dir.Read(later + "_sessioninfo.txt");
    for (const std::string& line :
         {"session\t" + later, "treatmentDir\t" + lab, "gsfDir\t" + m_dir.Path(),
          "adressFileName\t" + m_dir.File(later + ".adr"),
          "paymentFileName\t" + m_dir.File(later + ".pay")})
        EXPECT_NE(restoredInfo.find(line + "\r\n"), std::string::npos) << line << "\n"
                                                                       << restoredInfo;
    // The earlier session's info file is only read.
    EXPECT_EQ(m_dir.Read(infoName), info);
}

// A restored session writes its files (its data file with the earlier session's lines, its
// log, journal, clients and treatments files) and then its info file, which names them for a
// further restore: every one of them is on the disk, its folder too, before the info file takes
// its name. The data file lies in a folder of its own here.
class RestoreFilesTest : public RestoreSessionTest {
protected:
    RestoreFilesTest()
    {
        MakeDir("xls");
        m_startUpArguments = {"/XLSDIR", Wd("xls")};
    }
};

TEST_F(RestoreFilesTest, EveryFileTheRestoreWroteIsOnTheDiskBeforeTheInfoFileNamesIt)
{
    ASSERT_NE(StartTwoStageTreatment(), nullptr);
    m_app->GetFiles().WriteTableToSessionFile(m_app->GetSession().GetSessionTables(), -1,
                                              "clients");
    Crash();
    const std::string later = kLaterSession;
    const std::string data = "xls/" + later + ".xls";
    const std::string info = later + "_sessioninfo.txt";
    const std::vector<std::string> changes =
        RecordFileChanges(m_dir.Path(), [&] { ASSERT_TRUE(Restore()); });
    const auto at = [&](const std::string& change) {
        const auto found = std::find(changes.rbegin(), changes.rend(), change);
        return found == changes.rend() ? -1 : int(changes.rend() - found) - 1;
    };
    // The last of each before the info file's rename.
    const int named = at("rename\t" + info);
    ASSERT_GE(named, 0);
    EXPECT_LT(at("write\t" + data), at("sync\t" + data));
    EXPECT_LT(at("create\t" + data), at("sync\txls/."));
    EXPECT_LT(at("sync\t" + data), named);
    EXPECT_LT(at("sync\txls/."), named);
    const std::string earlier = m_dir.Read("xls/" + std::string(kSession) + ".xls");
    ASSERT_FALSE(earlier.empty());
    EXPECT_EQ(m_dir.Read(data).substr(0, earlier.size()), earlier);
    // Nothing the restore wrote (from the removal of the info file of start-up on) is left
    // unsynced: no write of a file comes after the file's last sync.
    const int restoring = at("unlink\t" + info);
    ASSERT_GE(restoring, 0);
    for (const std::string& change :
         std::vector<std::string>(changes.begin() + restoring, changes.end())) {
        if (change.rfind("write\t", 0) != 0)
            continue;
        const std::string file = change.substr(6);
        EXPECT_LT(at(change), at("sync\t" + file)) << file;
    }
}

// Both subjects had finished the last stage of the last period when the server went: the
// restored treatment ends as it goes on, and the report names no treatment.
TEST_F(RestoreSessionTest, ATreatmentThatEndsAsItGoesOnIsNotReportedAsRunning)
{
    std::string text = TwoStageTreatment();
    const std::string periods = "numactualperiods = 2;";
    text.replace(text.find(periods), periods.size(), "numactualperiods = 1;");
    ASSERT_NO_FATAL_FAILURE(StartAndCrashInState("one.vxt", text, 16));

    ASSERT_TRUE(Restore());
    EXPECT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 0);
    EXPECT_EQ(m_ui.m_shown,
              std::vector<std::string>{"Session " + std::string(kSession) +
                                       " is restored.\n2 clients, 2 of them outside every "
                                       "treatment."});
}

// The treatment had ended, but the server went before the clients file said that it let its
// clients go: they leave it with the restore (Ready, in no treatment, also in "clients"), are
// not left to its rebuilt handler, which goes with the restore, and can start the next one.
TEST_F(RestoreSessionTest, ClientsThatTheClientsFileKeepsInAnEndedTreatmentAreLetGo)
{
    ConnectTwoReadyPlayers();
    WriteTreatment("a.vxt", ClockedTreatmentText(0, 1));
    ASSERT_NE(StartFromMenu("a.vxt"), nullptr);
    WaitForStageEntries();
    LetTheClockEndTheStage();
    for (int i = 0; i < 2; ++i)
        Settle(i);
    ASSERT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 0);
    for (int i = 0; i < 2; ++i) {
        Player(i).SetTreatmentNumber(1);
        Player(i).SetSubjectIndex(i);
    }
    RecordStates(14);
    Crash();

    ASSERT_TRUE(Restore());
    EXPECT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 0);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Player(i).GetTreatmentNumber(), -1);
        EXPECT_EQ(Player(i).GetSubjectIndex(), -1);
        EXPECT_EQ(Player(i).GetState(), stateReady);
        EXPECT_EQ(Player(i).GetHandler(),
                  &m_app->GetSession().GetEventHandler().GetDefaultHandler());
        EXPECT_EQ(CellReal(m_app->GetSession().GetSessionTables(), g_tableClients, i,
                           g_varTreatmentNumber, 0),
                  -1);
    }
    // Both can play the next treatment, which gets the next number.
    ConnectClient("pc1");
    ConnectClient("pc2");
    WriteTreatment("b.vxt", TwoStageTreatment());
    CGame* next = StartFromMenu("b.vxt");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetId(), 2);
    for (int i = 0; i < 2; ++i) {
        auto go = Client(i).WaitFor<CGEMS_PGX_GoStage>();
        ASSERT_NE(go, nullptr);
        EXPECT_EQ(go->treatmentNumber, 2);
    }
}

class RestoreBackupTest : public RestoreSessionTest, public testing::WithParamInterface<bool> {};

TEST_P(RestoreBackupTest, AnEndedTreatmentIsDroppedAndAnUnloadableBackupShiftsNoNumber)
{
    const bool backupLost = GetParam();
    ConnectTwoReadyPlayers();
    // Treatment 1 ends on its clock; treatment 2 runs when the server goes.
    WriteTreatment("a.vxt", ClockedTreatmentText(0, 1));
    WriteTreatment("b.vxt", TwoStageTreatment());
    ASSERT_NE(StartFromMenu("a.vxt"), nullptr);
    WaitForStageEntries();
    LetTheClockEndTheStage();
    for (int i = 0; i < 2; ++i)
        Settle(i);
    ASSERT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 0);
    ASSERT_NE(StartFromMenu("b.vxt"), nullptr);
    for (int i = 0; i < 2; ++i) {
        auto go = Client(i).WaitFor<CGEMS_PGX_GoStage>();
        ASSERT_NE(go, nullptr);
        ASSERT_EQ(go->m_state, 13);
    }
    const std::string backup =
        m_app->GetSession().GetScheduler().GetTreatmentsTable().GetString(0, g_varBackupFileName);
    Crash();
    if (backupLost) {
        ASSERT_EQ(std::remove(backup.c_str()), 0) << backup;
    }
    m_ui.m_shown.clear();

    ASSERT_TRUE(Restore());
    EXPECT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 1);
    EXPECT_EQ(Game(2).GetId(), 2);
    EXPECT_EQ(Game(2).GetTreatmentRow(), 1);
    EXPECT_EQ(m_app->GetSession().GetLastTreatmentNumber(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Player(i).GetTreatmentNumber(), 2);
        EXPECT_EQ(Player(i).GetHandler(), &Game(2));
        EXPECT_EQ(Player(i).GetState(), 13);
    }
    // The rows as the earlier session left them.
    ASSERT_EQ(Rows(), 2);
    EXPECT_NE(m_app->GetSession().GetScheduler().GetTreatmentsTable().GetEndTimeString(0), "");
    // What was restored is shown last: the treatment that goes on, in its period, with its
    // clients (the ended one is not named).
    std::vector<std::string> shown{"Session " + std::string(kSession) +
                                   " is restored.\n"
                                   "Treatment 2 (b.vxt): period 1, clients 1, 2.\n"
                                   "2 clients, 0 of them outside every treatment."};
    if (backupLost)
        shown.insert(shown.begin(), "The backup copy " + backup +
                                        " of treatment 1 could not be loaded: File not found");
    EXPECT_EQ(m_ui.m_shown, shown);
}

INSTANTIATE_TEST_SUITE_P(BackupPresentOrLost, RestoreBackupTest, testing::Bool());

TEST_F(RestoreSessionTest, TheFirstPeriodsProgramsLaunchQueueAndStartNothingAgain)
{
    std::vector<std::string> starts;
    const CScopedProgramStartLog log([&](const std::string& line) { starts.push_back(line); });
    WriteTreatment("second.vxt", ClockedTreatmentText(0, 1));
    ASSERT_NE(StartTwoStageTreatment(
                  GlobalsProgram("\t\t\t\tL = treatment(\"second.vxt\") { afterend( 1 ); }\n"
                                 "\t\t\t\tlater ( 100 ) do { Late = 1; }\n") +
                  "\t\texternalprogram{\n\t\t\tcommandline = \"true restored\";\n"
                  "\t\t}\n"),
              nullptr);
    ASSERT_EQ(Rows(), 2);
    ASSERT_EQ(m_app->GetSession().GetEventHandler().GetLaterEvents().GetSize(), 1);
    ASSERT_EQ(starts.size(), 1u);
    Crash();

    ASSERT_TRUE(Restore());
    // The launch waits in its row, as before; no second row, no later program queued.
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(m_app->GetSession().GetScheduler().GetTreatmentsTable().GetString(1, g_varFileName),
              "second.vxt");
    EXPECT_NE(m_app->GetSession().GetScheduler().GetLaunch(1), nullptr);
    EXPECT_EQ(m_app->GetSession().GetEventHandler().GetLaterEvents().GetSize(), 0);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1],
              "External program \"true\" \"restored\" held back: the session is being restored");
    EXPECT_EQ(Game(1).GetPeriod(), 0);
}

TEST_F(RestoreSessionTest, ASecondRestoreAndARestoreIntoAStartedSessionAreRefused)
{
    ASSERT_NE(StartTwoStageTreatment(), nullptr);
    const std::string info = m_dir.File(std::string(kSession) + "_sessioninfo.txt");
    // This session has started a treatment: nothing is restored into it.
    EXPECT_FALSE(m_app->RestoreSession(info));
    EXPECT_EQ(m_ui.m_shown.back(), CRestarter::kAlreadyStartedMessage);
    EXPECT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 1);
    Crash();
    ASSERT_TRUE(Restore());
    m_ui.m_shown.clear();
    EXPECT_FALSE(m_app->RestoreSession(info));
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{CRestarter::kAlreadyStartedMessage});
    EXPECT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 1);
}

// A treatment of one subject whose stage lasts ten minutes.
std::string OneSubjectTreatment()
{
    return "treatment \"D\"{\n\tbackground{\n\t\tnumsubjects = 1;\n\t\tnumgroups = 1;\n"
           "\t\tnumpracticeperiods = 0;\n\t\tnumactualperiods = 1;\n\t}\n"
           "\tstage \"Wait\"{\n\t\ttimeout = 600;\n\t\tscreen action{\n"
           "\t\t\tstandardbox \"B\"{\n\t\t\t\titem{\n\t\t\t\t\tlabel = \"x\";\n"
           "\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";
}

// The background's table dumper runs at the start of every period and rewrites its file; the
// restore, which runs the first period's programs again, leaves the file of the period the
// session was in.
TEST_F(RestoreSessionTest, ATableDumperOfTheFirstPeriodDoesNotWriteItsFileAgain)
{
    CGame* game = StartTwoStageTreatment(
        "\t\ttabledumper{\n"
        "\t\t\toutputfilename = \"dump.txt\";\n"
        "\t\t\ttabledescriptions = \"globals\";\n"
        "\t\t}\n");
    ASSERT_NE(game, nullptr);
    EXPECT_NE(m_dir.Read("dump.txt").find("globals\t1\t"), std::string::npos);
    for (int i = 0; i < 2; ++i)
        Offer(*game, i, 10 + i);
    for (int i = 0; i < 2; ++i) {
        auto go = Client(i).WaitFor<CGEMS_PGX_GoStage>();
        ASSERT_NE(go, nullptr);
        ASSERT_EQ(go->m_state, 15);
    }
    for (int i = 0; i < 2; ++i) {
        CGESM_PGX_StageDone done(-1, game->GetPeriod(), 15);
        done.m_buttonID = ButtonId(*game, "Go");
        done.m_doUnlockD = 1;
        ASSERT_TRUE(Client(i).Send(done));
        ASSERT_NE(Client(i).WaitFor<CGEMS_PGX_Unlock>(), nullptr);
    }
    for (int i = 0; i < 2; ++i) {
        auto go = Client(i).WaitFor<CGEMS_PGX_GoStage>();
        ASSERT_NE(go, nullptr);
        ASSERT_EQ(go->m_period, 1);
    }
    const std::string second = m_dir.Read("dump.txt");
    ASSERT_NE(second.find("globals\t2\t"), std::string::npos) << second;
    Crash();

    ASSERT_TRUE(Restore());
    EXPECT_EQ(Game(1).GetPeriod(), 1);
    EXPECT_EQ(m_dir.Read("dump.txt"), second);
}

// A client taken out of its treatment plays on in an instance of the dropout(1) launch; both
// go on after the restore, and a client taken out after it gets an instance of its own.
TEST_F(RestoreSessionTest, ADropoutInstanceGoesOnAndTheNextRemovalGetsAnInstanceOfItsOwn)
{
    WriteTreatment("dropout.vxt", OneSubjectTreatment());
    ASSERT_NE(StartTwoStageTreatment(
                  GlobalsProgram("\t\t\t\tD = treatment(\"dropout.vxt\") { dropout( 1 ); }\n")),
              nullptr);
    ASSERT_EQ(Rows(), 2);
    m_app->GetSession().RemoveClientFromTreatment(Player(0), 1);
    m_loop.RunPending();
    auto go = Client(0).WaitFor<CGEMS_PGX_GoStage>();
    ASSERT_NE(go, nullptr);
    ASSERT_EQ(go->treatmentNumber, 2);
    ASSERT_EQ(Rows(), 3);
    Crash();

    ASSERT_TRUE(Restore()) << (m_ui.m_shown.empty() ? "" : m_ui.m_shown.back());
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 2);
    EXPECT_EQ(Game(2).GetTreatmentRow(), 2);
    EXPECT_EQ(Player(0).GetTreatmentNumber(), 2);
    EXPECT_EQ(Player(0).GetHandler(), &Game(2));
    EXPECT_EQ(Player(0).GetState(), 13);
    EXPECT_EQ(Player(1).GetTreatmentNumber(), 1);
    EXPECT_EQ(Player(1).GetState(), 13);

    m_app->GetSession().RemoveClientFromTreatment(Player(1), 1);
    m_loop.RunPending();
    // The last client leaves the first treatment, whose second period begins: its program
    // registers the launch again (the session's host is back), and the client goes on in an
    // instance of that launch, treatment 3.
    std::vector<std::string> rows;
    CTreatmentsTable& treatments = m_app->GetSession().GetScheduler().GetTreatmentsTable();
    for (int r = 0; r < Rows(); ++r)
        rows.push_back(treatments.GetString(r, g_varStartMethod) + " " +
                       std::to_string(int(treatments.GetNumber(r, g_varTreatmentNumber))));
    EXPECT_EQ(rows, (std::vector<std::string>{"menu 1", "dropout( 1 ); -1", "auto 2",
                                              "dropout( 1 ); -1", "auto 3"}));
    EXPECT_EQ(Player(1).GetTreatmentNumber(), 3);
    EXPECT_EQ(Player(1).GetState(), 13);
}

// A questionnaire launched for after a treatment's end: one client has answered its first form
// when the server goes. Each client goes on at its own form, and each answer is in the data
// file once.
TEST_F(RestoreSessionTest, ALaunchedQuestionnaireGoesOnAtEachClientsForm)
{
    EEXQuesterDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    AddAgeAddressAndThanks(*document.GetQuester());
    document.SetTitle("survey.vxq");
    ASSERT_TRUE(document.OnSaveDocument(m_dir.File("survey.vxq")));
    WriteTreatment("t.vxt",
                   ClockedTreatmentText(0, 1,
                                        GlobalsProgram("\t\t\t\tQ = treatment(\"survey.vxq\") { "
                                                       "afterend( 1 ); select( ClientNumber > 0 ) "
                                                       "sortedby( ClientNumber ); }\n")));
    ConnectTwoReadyPlayers();
    ASSERT_NE(StartFromMenu("t.vxt"), nullptr);
    WaitForStageEntries();
    LetTheClockEndTheStage();
    ASSERT_EQ(NextScreen(0), 0);
    ASSERT_EQ(NextScreen(1), 0);
    Answer(0, 0, {"age"}, {"30"});
    ASSERT_EQ(NextScreen(0), 1);
    const std::string data = std::string(kSession) + ".xls";
    const auto answerLines = [&](const std::string& file) {
        std::vector<std::string> lines;
        const std::string text = m_dir.Read(file);
        for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
            if (const std::string line = text.substr(at, end - at);
                line.find("\tQ.About\t") != std::string::npos &&
                line.find("\tClientNumber\t") == std::string::npos)
                lines.push_back(line.substr(line.find("\tQ.About\t") + 1));
        return lines;
    };
    ASSERT_EQ(answerLines(data), std::vector<std::string>{"Q.About\t1\t1\t30"});
    Crash();

    ASSERT_TRUE(Restore()) << (m_ui.m_shown.empty() ? "" : m_ui.m_shown.back());
    ASSERT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 1);
    auto* quester =
        dynamic_cast<EEXQuester*>(&m_app->GetSession().GetEventHandler().FindHandler(2));
    ASSERT_NE(quester, nullptr);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Player(i).GetTreatmentNumber(), 2);
        EXPECT_EQ(Player(i).GetHandler(), quester);
        EXPECT_EQ(Player(i).GetState(), stateQuestionnaire);
        EXPECT_EQ(Player(i).GetQuestionnaireScreen(), i == 0 ? 1 : 0);
    }
    const std::string restoredData = std::string(kLaterSession) + ".xls";
    EXPECT_EQ(answerLines(restoredData), std::vector<std::string>{"Q.About\t1\t1\t30"});

    // pc2 comes back to its first form and answers it.
    ConnectClient("pc2");
    ASSERT_EQ(NextScreen(0), 0);
    Answer(0, 0, {"age"}, {"41"});
    ASSERT_EQ(NextScreen(0), 1);
    EXPECT_EQ(answerLines(restoredData),
              (std::vector<std::string>{"Q.About\t1\t1\t30", "Q.About\t2\t2\t41"}));
}

}  // namespace

// The session's tables reach the session log by change records, not whole at every period
// start: the cells that a program wrote at the second period's start ("sessionglobals" and the
// clients' "clients" records), the show-up fee and the numbers that the server wrote into
// "clients" and the finished periods of "participations" are restored as they stood when the
// server went in the second period. (The restore runs the first period's programs again: a
// cell the log did not bring back would hold the first period's value.)
TEST_F(RestoreSessionTest, TheSessionTablesAreRestoredAsTheyStoodWhenTheServerWent)
{
    CGame* game = StartTwoStageTreatment(
        "\t\tshowupfee = 5;\n" +
        GlobalsProgram("\t\t\t\tsessionglobals.do { StartedPeriod = :Period; }\n"
                       "\t\t\t\tclients.do { SeenInPeriod = :Period; }\n"));
    ASSERT_NE(game, nullptr);
    for (int i = 0; i < 2; ++i)
        Offer(*game, i, 10 + i);
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(Client(i).WaitFor<CGEMS_PGX_GoStage>(), nullptr);
    for (int i = 0; i < 2; ++i) {
        CGESM_PGX_StageDone go(-1, 0, 15);
        go.m_buttonID = ButtonId(*game, "Go");
        go.m_doUnlockD = 1;
        ASSERT_TRUE(Client(i).Send(go));
        ASSERT_NE(Client(i).WaitFor<CGEMS_PGX_Unlock>(), nullptr);
    }
    for (int i = 0; i < 2; ++i) {
        auto go = Client(i).WaitFor<CGEMS_PGX_GoStage>();
        ASSERT_NE(go, nullptr);
        ASSERT_EQ(go->m_period, 1);
    }
    Offer(*game, 0, 30);
    // Every cell of the session's tables before the server goes, but the state texts and
    // clock seconds, which the restore sets from the clients file and the clock.
    const auto cells = [this] {
        std::vector<std::string> out;
        const CMultiVarTable& session = m_app->GetSession().GetSessionTables();
        for (const std::string* name :
             {&g_tableClients, &g_tableParticipations, &g_tableSessionGlobals}) {
            const CVarTable* table = session.FindTable(*name);
            if (!table)
                continue;
            for (const std::string& variable : table->GetVariableNames()) {
                if (variable == g_varStateString || variable == g_varRemainingSeconds)
                    continue;
                for (int r = 0; r < table->GetRecordCount(); ++r) {
                    const CValueView cell = table->GetValueCellByName(variable, r);
                    out.push_back(*name + "." + variable + "[" + std::to_string(r) +
                                  "]=" + (cell ? cell->GetText() : "(none)"));
                }
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::string> before = cells();
    EXPECT_NE(std::find(before.begin(), before.end(), "sessionglobals.StartedPeriod[0]=2"),
              before.end());
    EXPECT_NE(std::find(before.begin(), before.end(), "clients.SeenInPeriod[1]=2"), before.end());
    EXPECT_NE(std::find(before.begin(), before.end(), "clients.ShowUpFee[0]=5"), before.end());
    Crash();

    ASSERT_TRUE(Restore()) << (m_ui.m_shown.empty() ? "" : m_ui.m_shown.back());
    EXPECT_EQ(Game(1).GetPeriod(), 1);
    EXPECT_EQ(cells(), before);
}
