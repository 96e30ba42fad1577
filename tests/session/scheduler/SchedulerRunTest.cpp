// The scheduler of the running session with scripted clients over loopback: a treatment launched by
// the program of a running treatment starts when its condition holds, with the clients its
// selection chooses in its order; the welcome launch takes clients that wait outside every
// treatment and clients that connect late; clientremove() takes a subject out of its treatment,
// with and without the dropout launch.

#include "SchedulerTestSupport.h"

#include "calc/lang/front/CalcParser.h"
#include "core/text/GlobalNames.h"
#include "platform/FileSystem.h"
#include "protocol/InputMessages.h"
#include "protocol/StageMessages.h"
#include "session/game/Game.h"
#include "session/clients/ServerSocket.h"
#include "treatment/params/StateNames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class SchedulerRunTest : public CSchedulerSessionTest {
protected:
    // Two players in Ready with their rows in "clients".
    void ConnectTwoReadyPlayers(CLongArray& list)
    {
        ConnectTwoPlayers(list);
        for (int i = 0; i < 2; ++i) {
            Player(i).SetState(stateReady);
            m_session->GetSessionTables().AddRecord(g_tableClients);
        }
    }
    // The treatment file with two ready players for a launch of the session: its "clients".
    CVarTable& ClientsForLaunchOf(const std::string& file, const std::string& text)
    {
        WriteTreatment(file, text);
        CLongArray list;
        ConnectTwoReadyPlayers(list);
        return *m_session->GetSessionTables().FindTable(g_tableClients);
    }
    // The treatment file started as Start Treatment starts an open document: a running copy of
    // its treatment with a row of its own (StartMethod "menu"), with the clients.
    CGame* StartFromMenu(const std::string& file, const CLongArray& list)
    {
        CServerDoc document;
        EXPECT_TRUE(document.OnOpenDocument(m_dir.File(file)));
        auto copy = std::make_unique<CGame>(*document.GetGame());
        // The document closes when this returns.
        copy->SetDocument(nullptr);
        copy->SetTreatmentRow(Scheduler().AddRow(-1, document.GetTitle(), "menu"));
        m_session->GetClientMatcher().MarkSelected(list);
        m_session->StartAdoptedHandler(std::move(copy), list);
        return m_session->GetEventHandler().FindGame(m_session->GetLastTreatmentNumber());
    }
    // Waits until the client enters a stage; its state there.
    int32_t EnteredStage(int client)
    {
        auto go = m_clients[size_t(client)]->WaitFor<CGEMS_PGX_GoStage>();
        return go ? go->m_state : -1;
    }
};

TEST_F(SchedulerRunTest, ALaunchedTreatmentStartsWhenTheFirstEndsWithTheClientsInItsOrder)
{
    WriteTreatment("second.vxt", TreatmentText(2, 60));
    // The first treatment launches the second for after its own end; its clients are taken in
    // the order of falling client numbers.
    WriteTreatment("first.vxt",
                   TreatmentText(2, 0,
                                 "L = treatment(\"second.vxt\") { afterend( 1 ); "
                                 "select( ClientNumber > 0 ) sortedby( -ClientNumber ); }"));
    CLongArray list;
    ConnectTwoReadyPlayers(list);
    CGame* first = StartFromMenu("first.vxt", list);
    ASSERT_NE(first, nullptr);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(EnteredStage(c), 13);
    // The launch has its row and waits.
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Cell(1, g_varFileName), "second.vxt");
    EXPECT_EQ(Cell(1, g_varStartMethod), "afterend( 1 );");
    EXPECT_EQ(Cell(1, g_varMessageString), "afterend( 1 ); not yet started");
    EXPECT_EQ(Cell(1, g_varStartTimeString), "");
    EXPECT_EQ(m_session->GetEventHandler().GetHandlerCount(), 1);

    // The stage clock ends the first treatment; the second starts after it.
    m_loop.AdvanceClock(1000);
    m_loop.AdvanceClock(1000);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(EnteredStage(c), 13);
    EXPECT_NE(Cell(0, g_varEndTimeString), "");
    EXPECT_NE(Cell(1, g_varStartTimeString), "");
    EXPECT_EQ(Cell(1, g_varErrorString), "");
    EXPECT_EQ(Cell(1, g_varMessageString), "");
    EXPECT_EQ(Number(1, g_varTreatmentNumber), 2);
    EXPECT_EQ(Number(1, g_varNumberOfSubjects), 2);
    CGame* second = m_session->GetEventHandler().FindGame(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetTreatmentRow(), 1);
    // Client 2 first: it is the second treatment's first subject.
    EXPECT_EQ(Player(1).GetTreatmentNumber(), 2);
    EXPECT_EQ(Player(1).GetSubjectIndex(), 0);
    EXPECT_EQ(Player(0).GetSubjectIndex(), 1);
    // The started launch's prototype now runs; the launch stays for its end.
    EXPECT_EQ(Scheduler().GetPrototype(1), nullptr);
    EXPECT_NE(Scheduler().GetLaunch(1), nullptr);
}

// A preselection program runs when its launch's condition holds: one that makes a variable of
// its own in "clients" and then reads it, over all clients; the selection and its order read
// what it wrote.
TEST_F(SchedulerRunTest, APreselectionProgramMakesTheVariablesTheSelectionReads)
{
    CVarTable& clients = ClientsForLaunchOf("pair.vxt", TreatmentText(2, 60));
    CMultiVarTable& session = m_session->GetSessionTables();
    for (int c = 0; c < 2; ++c)
        clients.SetValue(clients.FindColumn(g_varClientNumber), c, CValueReal(c + 1));
    session.FindTable(g_tableSessionGlobals)->AddVariable("Open", CValueReal(0));
    session.FindTable(g_tableTreatments)->AddVariable("Runs", CValueReal(0));
    RunInSession(
        "t = treatment(\"pair.vxt\") { when(sessionglobals.count(Open == 1) >= 1); "
        "preselectionprogram { Runs = Runs + 1; "
        "clients.do { Rank = 10 - ClientNumber; } "
        "clients.do { Rank = Rank + count(Rank < 9); } } "
        "select(Rank > 0) sortedby(Rank); }");
    for (int tick = 0; tick < 2; ++tick) {
        Scheduler().Tick();
        Pump();
    }
    EXPECT_EQ(Cell(0, g_varStartTimeString), "");
    EXPECT_EQ(clients.FindColumn("Rank"), -1);
    session.FindTable(g_tableSessionGlobals)->SetValueByName("Open", 0, CValueReal(1));
    Scheduler().Tick();
    Pump();
    EXPECT_NE(Cell(0, g_varStartTimeString), "");
    EXPECT_EQ(Number(0, "Runs"), 1);
    // Ranks 9 and 8, then the first client's counts the second's 8 (10), the second's counts
    // itself (9): the second client comes first.
    CValueReal rank(0);
    ASSERT_TRUE(clients.GetValueByName("Rank", 0, rank));
    EXPECT_EQ(double(rank.GetValue()), 10);
    ASSERT_TRUE(clients.GetValueByName("Rank", 1, rank));
    EXPECT_EQ(double(rank.GetValue()), 9);
    EXPECT_EQ(Player(1).GetSubjectIndex(), 0);
    EXPECT_EQ(Player(0).GetSubjectIndex(), 1);
    for (const std::string& shown : m_ui.m_shown)
        EXPECT_EQ(shown.find("Compiled code"), std::string::npos) << shown;
}

// The selection reads each client's record and the launch's own row: of two clients only the
// second's flag matches the row's, so the second alone is chosen.
TEST_F(SchedulerRunTest, TheSelectionReadsEveryClientsRecordAndTheLaunchsRow)
{
    CVarTable& clients = ClientsForLaunchOf("single.vxt", TreatmentText(1, 60));
    clients.AddVariable("Flag", CValueReal(0));
    clients.SetValueByName("Flag", 1, CValueReal(7));
    m_session->GetSessionTables().FindTable(g_tableTreatments)->AddVariable("Pick", CValueReal(7));
    RunInSession("t = treatment(\"single.vxt\") { select(Flag == :Pick) sortedby(-Flag); }");
    Scheduler().Tick();
    Pump();
    EXPECT_NE(Cell(0, g_varStartTimeString), "");
    EXPECT_EQ(Cell(0, g_varErrorString), "");
    EXPECT_EQ(Player(1).GetTreatmentNumber(), 1);
    EXPECT_EQ(Player(1).GetSubjectIndex(), 0);
    EXPECT_NE(Player(0).GetTreatmentNumber(), 1);
    for (const std::string& shown : m_ui.m_shown)
        EXPECT_EQ(shown.find("Compiled code"), std::string::npos) << shown;
}

TEST_F(SchedulerRunTest, TheWelcomeLaunchTakesWaitingClientsAndClientsThatComeLate)
{
    WriteTreatment("welcome.vxt", TreatmentText(1, 60));
    ConnectClient("early");
    RunInSession("t = treatment(\"welcome.vxt\") { welcome(); }");
    Scheduler().Tick();
    Pump();
    EXPECT_EQ(EnteredStage(0), 13);
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Cell(1, g_varStartMethod), "auto");
    EXPECT_EQ(Number(1, g_varBaseTreatment), 1);
    EXPECT_EQ(Cell(1, g_varFileName), "welcome.vxt");
    // The instance runs a copy of the template's treatment: the file was read, checked and
    // backed up once, when the launch was registered, and the instance names that copy.
    EXPECT_EQ(Cell(1, g_varBackupFileName), Cell(0, g_varBackupFileName));
    EXPECT_TRUE(PathExists(Cell(1, g_varBackupFileName)));
    EXPECT_EQ(Scheduler().GetPrototype(1), nullptr);
    EXPECT_EQ(Number(1, g_varTreatmentNumber), 1);
    EXPECT_NE(Cell(1, g_varStartTimeString), "");
    // The template itself never starts.
    EXPECT_EQ(Cell(0, g_varStartTimeString), "");
    EXPECT_EQ(Scheduler().GetWelcomeLaunch(), 0);
    ASSERT_EQ(Matcher().GetPlayerCount(), 1);
    EXPECT_EQ(Player(0).GetClientName(), "early");

    // Once the session has begun, a client that connects gets its own instance.
    ASSERT_TRUE(m_session->IsClientOrderFixed());
    ConnectClient("late");
    Pump();
    EXPECT_EQ(EnteredStage(1), 13);
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(Cell(2, g_varStartMethod), "auto");
    EXPECT_EQ(Number(2, g_varBaseTreatment), 1);
    EXPECT_EQ(Number(2, g_varTreatmentNumber), 2);
    ASSERT_EQ(Matcher().GetPlayerCount(), 2);
    EXPECT_EQ(Player(1).GetClientName(), "late");
    EXPECT_EQ(Player(1).GetTreatmentNumber(), 2);
    EXPECT_EQ(Cell(2, g_varBackupFileName), Cell(0, g_varBackupFileName));
    EXPECT_EQ(Scheduler().GetLaunchFiles().GetCount(), 1);
}

// The welcome launch's file name comes from a variable of the launching program. Its instances
// run copies of what the launch loaded: nothing evaluates the name again in tables where the
// variable is not at hand (which would leave every late client without its welcome).
TEST_F(SchedulerRunTest, AWelcomeLaunchNamedByAVariableWelcomesLateClients)
{
    WriteTreatment("welcome.vxt", TreatmentText(1, 60));
    m_session->GetSessionTables()
        .FindTable(g_tableSessionGlobals)
        ->AddVariable("WelcomeFile", CValueString(""));
    ConnectClient("early");
    RunInSession("WelcomeFile = \"welcome.vxt\"; t = treatment( WelcomeFile ) { welcome(); }");
    Scheduler().Tick();
    Pump();
    EXPECT_EQ(EnteredStage(0), 13);
    ConnectClient("late");
    Pump();
    EXPECT_EQ(EnteredStage(1), 13);
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(Cell(2, g_varFileName), "welcome.vxt");
    EXPECT_EQ(Cell(2, g_varErrorString), "");
    EXPECT_EQ(Number(2, g_varTreatmentNumber), 2);
}

// Clients that said hello and left before a welcome started are not taken: their connections
// are broken, so no instance is made for them, and the next client is welcomed on its own.
TEST_F(SchedulerRunTest, TheWelcomeTakesOnlyClientsThatAreStillConnected)
{
    WriteTreatment("welcome.vxt", TreatmentText(1, 60));
    ConnectClient("gone");
    m_clients[0]->Close();
    // The server's network thread has seen the end of the connection; the job that tells the
    // session has not run yet.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Matcher().GetConnectionAt(0)->IsConnected() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(Matcher().GetConnectionCount(), 1);
    ASSERT_FALSE(Matcher().GetConnectionAt(0)->IsConnected());
    RunInSession("t = treatment(\"welcome.vxt\") { welcome(); }");
    Scheduler().Tick();
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Matcher().GetPlayerCount(), 0);
    Pump();
    EXPECT_EQ(Matcher().GetConnectionCount(), 0);
    EXPECT_EQ(m_session->GetEventHandler().GetHandlerCount(), 0);
}

TEST_F(SchedulerRunTest, AWelcomeTreatmentForOneDoesNotStartForTwoWaitingClients)
{
    WriteTreatment("welcome.vxt", TreatmentText(1, 60));
    ConnectClient("a");
    ConnectClient("b");
    RunInSession("t = treatment(\"welcome.vxt\") { welcome(); }");
    Scheduler().Tick();
    Pump();
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Cell(1, g_varErrorString),
              "Welcome treatment needs number of subject equal to 1 or -1");
    EXPECT_EQ(Cell(1, g_varStartTimeString), "");
    EXPECT_EQ(Matcher().GetPlayerCount(), 0);
    EXPECT_EQ(m_session->GetEventHandler().GetHandlerCount(), 0);
}

class ClientRemoveTest : public SchedulerRunTest {
protected:
    // Two subjects in a long stage of a treatment started from the menu (treatment 1).
    CGame* StartTwoInAStage()
    {
        WriteTreatment("main.vxt", TreatmentText(2, 600));
        CLongArray list;
        ConnectTwoReadyPlayers(list);
        CGame* game = StartFromMenu("main.vxt", list);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(EnteredStage(c), 13);
        return game;
    }
    // clientremove() in the game's "subjects" record of the subject.
    void RemoveSubject(CGame& game, int subject)
    {
        std::unique_ptr<CCalcProgram> program(ParseProgram("clientremove();"));
        ASSERT_NE(program, nullptr);
        CMultiVarTable& tables = game.GetDatabase();
        CVarTableContextSaver saved(tables);
        tables.SetContext1(g_tableSubjects, subject);
        program->Execute(tables);
    }
    double GameCell(CGame& game, const std::string& table, int record, const std::string& variable)
    {
        const CVarTable* found = game.GetDatabase().FindTable(table);
        return found->GetNumber(found->FindColumn(variable), record);
    }
};

TEST_F(ClientRemoveTest, WithADropoutLaunchTheClientGoesOnInItsOwnInstance)
{
    WriteTreatment("dropout.vxt", TreatmentText(1, 60));
    CGame* game = StartTwoInAStage();
    ASSERT_NE(game, nullptr);
    RunInSession("t = treatment(\"dropout.vxt\") { dropout(); }");
    ASSERT_EQ(Scheduler().GetDefaultDropoutLaunch(), 1);

    RemoveSubject(*game, 0);
    Pump();
    // The client left its active stage: it is told the stage is done, then enters the
    // dropout treatment's stage.
    EXPECT_NE(m_clients[0]->WaitFor<CGESM_PGX_StageDone>(), nullptr);
    EXPECT_EQ(EnteredStage(0), 13);
    // The game's subject has no client any more; the client's record in "clients" is that of
    // its new treatment.
    EXPECT_EQ(GameCell(*game, g_tableSubjects, 0, g_varClientNumber), -1);
    EXPECT_EQ(GameCell(*game, g_tableClients, 0, g_varTreatmentNumber), 2);
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(Cell(2, g_varStartMethod), "auto");
    EXPECT_EQ(Number(2, g_varBaseTreatment), 2);
    EXPECT_EQ(Number(2, g_varTreatmentNumber), 2);
    EXPECT_EQ(Player(0).GetTreatmentNumber(), 2);
    // The other subject stays where it was.
    EXPECT_EQ(Player(1).GetTreatmentNumber(), 1);
    EXPECT_EQ(Player(1).GetState(), 13);
}

TEST_F(ClientRemoveTest, WithoutDropoutHandlingTheClientIsReady)
{
    CGame* game = StartTwoInAStage();
    ASSERT_NE(game, nullptr);
    m_session->RemoveClientFromTreatment(Player(1), 0);
    Pump();
    EXPECT_NE(m_clients[1]->WaitFor<CGESM_PGX_StageDone>(), nullptr);
    EXPECT_EQ(Player(1).GetState(), stateReady);
    EXPECT_EQ(Player(1).GetHandler(), &m_session->GetEventHandler().GetDefaultHandler());
    EXPECT_EQ(GameCell(*game, g_tableClients, 1, g_varSubject), -1);
    EXPECT_EQ(GameCell(*game, g_tableSubjects, 1, g_varClientNumber), -1);
    EXPECT_EQ(Rows(), 1);

    // Removing it again does nothing: it belongs to no treatment.
    m_session->RemoveClientFromTreatment(Player(1), 1);
    EXPECT_EQ(Rows(), 1);
}

TEST_F(ClientRemoveTest, ASubjectWhoseClientNumberIsZeroIsNotRemoved)
{
    CGame* game = StartTwoInAStage();
    ASSERT_NE(game, nullptr);
    CMultiVarTable& tables = game->GetDatabase();
    {
        CVarTableContextSaver saved(tables);
        tables.SetContext1(g_tableSubjects, 0);
        tables.SetVariable(g_varClientNumber, CValueReal(0), 0);
    }
    RemoveSubject(*game, 0);
    Pump();
    EXPECT_EQ(Player(0).GetTreatmentNumber(), 1);
    EXPECT_EQ(Player(0).GetState(), 13);
}

// A launch that waits is tested again only when something its condition reads may have
// changed. Each case makes a waiting condition true by one change that reaches the tables in
// another way than the launch's own tick: the launch must start at the next tick all the same.
struct CWaitingLaunchCase {
    const char* name;
    const char* condition;
    // Makes the condition true: a program run in the session-level tables, or a change of
    // the tables made directly.
    const char* program;
    void (*change)(CMultiVarTable& session);
};

class WaitingLaunchTest : public SchedulerRunTest,
                          public ::testing::WithParamInterface<CWaitingLaunchCase> {};

TEST_P(WaitingLaunchTest, StartsAtTheTickAfterTheChangeThatMakesItsConditionTrue)
{
    WriteTreatment("pair.vxt", TreatmentText(2, 60));
    CLongArray list;
    ConnectTwoReadyPlayers(list);
    CMultiVarTable& session = m_session->GetSessionTables();
    session.FindTable(g_tableClients)->AddVariable("Done", CValueReal(0));
    session.FindTable(g_tableSessionGlobals)->AddVariable("u", CValueReal(0));
    // A name of the launch's own row, until a table nearer to a condition takes it.
    session.FindTable(g_tableTreatments)->AddVariable("Near", CValueReal(0));
    RunInSession(std::string("t = treatment(\"pair.vxt\") { when(") + GetParam().condition +
                 "); }");
    ASSERT_EQ(Rows(), 1);
    // Ticks with nothing changed between them: the launch waits.
    for (int tick = 0; tick < 3; ++tick) {
        Scheduler().Tick();
        Pump();
    }
    EXPECT_EQ(Cell(0, g_varStartTimeString), "");
    EXPECT_EQ(Cell(0, g_varErrorString), "");
    EXPECT_NE(Cell(0, g_varMessageString).find(") failed"), std::string::npos);

    if (GetParam().program)
        RunInSession(GetParam().program);
    else
        GetParam().change(session);
    Scheduler().Tick();
    Pump();
    EXPECT_NE(Cell(0, g_varStartTimeString), "");
    EXPECT_EQ(Cell(0, g_varErrorString), "");
    EXPECT_EQ(Cell(0, g_varMessageString), "");
    EXPECT_EQ(Player(0).GetTreatmentNumber(), 1);
    EXPECT_EQ(Player(1).GetTreatmentNumber(), 1);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(EnteredStage(c), 13);
    // Nothing compiled was refused for tables it no longer fits.
    for (const std::string& shown : m_ui.m_shown)
        EXPECT_EQ(shown.find("Compiled code"), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, WaitingLaunchTest,
    ::testing::Values(
        // A program writes the variable the condition counts.
        CWaitingLaunchCase{"CountedVariableWritten", "clients.count(Done == 1) >= 2",
                           "clients.do { Done = 1; }", nullptr},
        // A record is added to the table counted, whose variables the condition names none of.
        CWaitingLaunchCase{
            "RecordAdded", "sessionglobals.count() >= 2", nullptr,
            [](CMultiVarTable& session) { session.AddRecord(g_tableSessionGlobals); }},
        // A function over the context's table ("treatments"), which names no table: another
        // launch adds a row.
        CWaitingLaunchCase{"ContextTableGrows", "count() >= 2",
                           "u = treatment(\"pair.vxt\") { when(1 == 0); }", nullptr},
        // A variable that the condition names, added to a table after the launch waited.
        CWaitingLaunchCase{
            "VariableAddedLater", "sessionglobals.count(Late == 1) >= 1", nullptr,
            [](CMultiVarTable& session) {
                session.FindTable(g_tableSessionGlobals)->AddVariable("Late", CValueReal(1));
            }},
        // A variable of the launch's row, then of the table counted too: the name is its.
        CWaitingLaunchCase{
            "VariableAddedNearer", "clients.count(Near == 1) >= 2", nullptr,
            [](CMultiVarTable& session) {
                session.FindTable(g_tableClients)->AddVariable("Near", CValueReal(1));
            }},
        // The table counted made again with as many columns in another order, the variable
        // counted first and 1 in every record: what was found of its columns before holds no
        // more.
        CWaitingLaunchCase{
            "TableMadeAgain", "clients.count(Done == 1) >= 2", nullptr,
            [](CMultiVarTable& session) {
                CVarTable& clients = *session.FindTable(g_tableClients);
                const CVarTable old(clients);
                clients.Clear();
                clients.AddVariable("Done", CValueReal(1));
                for (int c = 0; c < old.GetColumnCount(); ++c)
                    if (old.GetVariableName(c) != "Done")
                        clients.AddVariable(old.GetVariableName(c), *old.GetColumnPrototype(c));
                clients.AddRecords(old.GetRecordCount());
                for (int r = 0; r < old.GetRecordCount(); ++r)
                    for (int c = 0; c < old.GetColumnCount(); ++c) {
                        const std::string name = old.GetVariableName(c);
                        if (name == "Done")
                            continue;
                        std::unique_ptr<CValue> value(old.GetColumnPrototype(c)->Clone());
                        old.GetValue(c, r, *value);
                        clients.SetValue(clients.FindColumn(name), r, *value);
                    }
            }}),
    [](const ::testing::TestParamInfo<CWaitingLaunchCase>& info) { return info.param.name; });

// A whenever() launch over the clients that are in no treatment waits while both are in one;
// when a client is taken out of that treatment (which ticks), the launch starts an instance
// with it.
TEST_F(ClientRemoveTest, AWaitingLaunchStartsWhenAClientLeavesItsTreatment)
{
    WriteTreatment("solo.vxt", TreatmentText(1, 60));
    CGame* game = StartTwoInAStage();
    ASSERT_NE(game, nullptr);
    RunInSession(
        "t = treatment(\"solo.vxt\") { whenever(clients.count(TreatmentNumber == -1) "
        ">= 1); select(TreatmentNumber == -1); }");
    for (int tick = 0; tick < 3; ++tick) {
        Scheduler().Tick();
        Pump();
    }
    ASSERT_EQ(Rows(), 2);
    EXPECT_NE(Cell(1, g_varMessageString), "");
    EXPECT_EQ(m_session->GetEventHandler().GetHandlerCount(), 1);

    m_session->RemoveClientFromTreatment(Player(1), 0);
    Pump();
    EXPECT_NE(m_clients[1]->WaitFor<CGESM_PGX_StageDone>(), nullptr);
    EXPECT_EQ(EnteredStage(1), 13);
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(Number(2, g_varBaseTreatment), 2);
    EXPECT_NE(Cell(2, g_varStartTimeString), "");
    EXPECT_EQ(Player(1).GetTreatmentNumber(), 2);
    EXPECT_EQ(Player(0).GetTreatmentNumber(), 1);
}

// A program of a running treatment writes the value a waiting launch counts, in the session's
// "clients" table that the treatment shares: the tick after the program starts the launch.
TEST_F(SchedulerRunTest, AWaitingLaunchStartsWhenAnotherTreatmentsProgramChangesWhatItCounts)
{
    WriteTreatment("solo.vxt", TreatmentText(1, 60));
    WriteTreatment("main.vxt",
                   TreatmentText(1, 600, "clients.do { if (ClientNumber == 2) { Done = 1; } }"));
    CLongArray list;
    ConnectTwoReadyPlayers(list);
    CMultiVarTable& session = m_session->GetSessionTables();
    CVarTable& clients = *session.FindTable(g_tableClients);
    clients.AddVariable("Done", CValueReal(0));
    for (int c = 0; c < 2; ++c)
        clients.SetValue(clients.FindColumn(g_varClientNumber), c, CValueReal(c + 1));
    RunInSession(
        "t = treatment(\"solo.vxt\") { when(clients.count(Done == 1) >= 1); "
        "select(Done == 1); }");
    for (int tick = 0; tick < 3; ++tick) {
        Scheduler().Tick();
        Pump();
    }
    EXPECT_EQ(Cell(0, g_varStartTimeString), "");

    CLongArray first;
    first.Add(0);
    ASSERT_NE(StartFromMenu("main.vxt", first), nullptr);
    Pump();
    EXPECT_EQ(EnteredStage(0), 13);
    EXPECT_EQ(EnteredStage(1), 13);
    EXPECT_NE(Cell(0, g_varStartTimeString), "");
    EXPECT_EQ(Player(1).GetTreatmentNumber(), Number(0, g_varTreatmentNumber));
    EXPECT_NE(Player(0).GetTreatmentNumber(), Player(1).GetTreatmentNumber());
}

}  // namespace
