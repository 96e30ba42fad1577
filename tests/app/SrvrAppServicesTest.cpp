// The application's run-time services with real connections: scripted clients over loopback
// become the session's players, and what the services send reaches them (or does not).

#include "LoopbackAppTest.h"

#include "protocol/TestClient.h"

#include "calc/lang/LanguageHost.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/containers/NumberArrays.h"
#include "platform/EventLoop.h"
#include "platform/FileSystem.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/ProtocolClasses.h"
#include "protocol/SessionMessages.h"
#include "session/clients/ClientMatcher.h"
#include "session/clients/GOrQHandler.h"
#include "session/clients/Player.h"
#include "session/scheduler/SchedulerJournal.h"
#include "session/documents/ServerDoc.h"
#include "session/clients/ServerListeningSocket.h"
#include "session/registry/SessionClasses.h"
#include "treatment/params/StateNames.h"
#include "treatment/storage/TreatmentClasses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

class SrvrAppServicesTest : public CLoopbackAppTest {
protected:
    // A first-info event whose session name marks it.
    static std::unique_ptr<CGameEvent> Marked(const std::string& mark)
    {
        return std::make_unique<CGEMSFirstInfoToClient>(mark, 0);
    }
    // The marks of the next events the client receives, up to and including "end", which the
    // test sends last.
    std::vector<std::string> MarksUpToEnd(int client)
    {
        std::vector<std::string> marks;
        while (marks.empty() || marks.back() != "end") {
            auto event = m_clients[size_t(client)]->WaitFor<CGEMSFirstInfoToClient>();
            if (!event) {
                marks.push_back("(nothing more)");
                break;
            }
            marks.push_back(event->m_sessionName + "@" + std::to_string(event->target));
            if (event->m_sessionName == "end")
                marks.back() = "end";
        }
        return marks;
    }
    std::string SessionCell(const std::string& table, const std::string& variable, int record)
    {
        const CValueView cell =
            m_app->GetSession().GetSessionTables().FindTable(table)->GetValueCellByName(variable,
                                                                                        record);
        return cell ? cell->GetText() : "(none)";
    }
    // The state (the ninth field) of a line of the clients file.
    static std::string StateField(const std::string& file, int line)
    {
        size_t at = 0;
        for (int i = 0; i < line; ++i)
            at = file.find('\n', at) + 1;
        for (int i = 0; i < 8; ++i)
            at = file.find('\t', at) + 1;
        return file.substr(at, file.find('\t', at) - at);
    }
};

TEST_F(SrvrAppServicesTest, SendingStampsTheTargetAndSendsNothingWhileSuspended)
{
    ConnectTwoPlayers();
    m_app->GetSession().SendEventToClient(Player(1), Marked("first"));
    m_app->GetSession().SuspendSending();
    m_app->GetSession().SendEventToClient(Player(1), Marked("suspended"));
    EXPECT_FALSE(m_app->GetSession().IsClientOrderFixed());
    m_app->GetSession().ResumeSending();
    // The end of a restore fixes the client order.
    EXPECT_TRUE(m_app->GetSession().IsClientOrderFixed());
    m_app->GetSession().SendEventToClient(Player(1), Marked("end"));
    EXPECT_EQ(MarksUpToEnd(1), (std::vector<std::string>{"first@1", "end"}));

    // A copy leaves the caller its event.
    const CGEMSFirstInfoToClient kept("copy", 0);
    m_app->GetSession().SendEventCopyToClient(Player(0), kept);
    m_app->GetSession().SendEventToClient(Player(0), Marked("end"));
    EXPECT_EQ(MarksUpToEnd(0), (std::vector<std::string>{"copy@0", "end"}));
    EXPECT_EQ(kept.m_sessionName, "copy");
}

TEST_F(SrvrAppServicesTest, ResendGivesTheClientItsNumberDirectly)
{
    ConnectTwoPlayers();
    m_app->GetSession().ResendClientState(Player(1));
    auto info = m_clients[1]->WaitFor<CGEMSIDInfo>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->target, 1);
    // Afterwards the client is no resend target any more: sending reaches it.
    m_app->GetSession().SendEventToClient(Player(1), Marked("end"));
    EXPECT_EQ(MarksUpToEnd(1), (std::vector<std::string>{"end"}));
}

TEST_F(SrvrAppServicesTest, HandlersAreNumberedFromOneAndNumbersAreNeverReused)
{
    ConnectTwoPlayers();
    CMultiVarTable& tables = m_app->GetSession().GetSessionTables();
    ASSERT_EQ(tables.AddRecord(g_tableTreatments), 0);
    CGOrQHandler first, second, third;
    first.SetTreatmentRow(0);
    CLongArray onlySecondClient;
    onlySecondClient.Add(1);
    m_app->GetSession().RegisterHandler(first, onlySecondClient);
    m_app->GetSession().RegisterHandler(second, CLongArray());
    EXPECT_EQ(first.GetId(), 1);
    EXPECT_EQ(second.GetId(), 2);
    EXPECT_EQ(m_app->GetSession().GetLastTreatmentNumber(), 2);
    EXPECT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 2);
    // The handler got its client, and its row of "treatments" says so.
    EXPECT_EQ(Player(1).GetTreatmentNumber(), 1);
    EXPECT_EQ(Player(1).GetHandler(), &first);
    EXPECT_EQ(Player(0).GetTreatmentNumber(), -1);
    EXPECT_EQ(SessionCell(g_tableTreatments, g_varTreatmentNumber, 0), "1");
    EXPECT_EQ(SessionCell(g_tableTreatments, g_varNumberOfSubjects, 0), "1");
    EXPECT_EQ(SessionCell(g_tableTreatments, g_varErrorString, 0), "");
    EXPECT_NE(SessionCell(g_tableTreatments, g_varStartTimeString, 0), "");

    m_app->GetSession().RemoveHandler(second);
    EXPECT_EQ(second.GetId(), -1);
    EXPECT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 1);
    m_app->GetSession().RegisterHandler(third, CLongArray());
    EXPECT_EQ(third.GetId(), 3);

    // To every client of treatment 1, and only to them.
    m_app->GetSession().SendEventToAllClients(1, Marked("all"));
    m_app->GetSession().SendEventToClient(Player(0), Marked("end"));
    m_app->GetSession().SendEventToClient(Player(1), Marked("end"));
    EXPECT_EQ(MarksUpToEnd(0), (std::vector<std::string>{"end"}));
    EXPECT_EQ(MarksUpToEnd(1), (std::vector<std::string>{"all@1", "end"}));
    m_app->GetSession().RemoveHandler(first);
    m_app->GetSession().RemoveHandler(third);
}

TEST_F(SrvrAppServicesTest, AStateChangeReachesTheClientsTableAndTheClientsFile)
{
    ConnectTwoPlayers();
    CMultiVarTable& tables = m_app->GetSession().GetSessionTables();
    // Only client 0 has a record in "clients".
    ASSERT_EQ(tables.AddRecord(g_tableClients), 0);
    m_loop.RunPending();
    const std::string before = m_dir.Read("_clients.txt");
    m_app->GetSession().SetClientState(Player(0), stateSelected);
    m_app->GetSession().SetClientState(Player(1), stateSelected);
    EXPECT_EQ(Player(0).GetState(), stateSelected);
    EXPECT_EQ(Player(1).GetState(), stateSelected);
    EXPECT_EQ(SessionCell(g_tableClients, g_varStateString, 0), Player(0).GetStateText());
    EXPECT_FALSE(Player(0).GetStateText().empty());
    // The clients file is written once for the burst, by a job behind the jobs waiting now:
    // one rewrite for both changes, so the previous file is the one from before them.
    EXPECT_TRUE(m_app->GetSession().GetClientMatcher().IsClientsFileChanged());
    EXPECT_EQ(m_dir.Read("_clients.txt"), before);
    m_loop.RunPending();
    EXPECT_FALSE(m_app->GetSession().GetClientMatcher().IsClientsFileChanged());
    EXPECT_EQ(m_dir.Read("_clients_prev.txt"), before);
    // The clients file has both players in their new state (the seventh field).
    const std::string clients = m_dir.Read("_clients.txt");
    EXPECT_EQ(clients.rfind("pc1\t10.0.0.1\tx\t0\t-1\t", 0), 0u) << clients;
    EXPECT_NE(clients.find("\r\npc2\t10.0.0.1\tx\t1\t-1\t"), std::string::npos) << clients;
    for (int line = 0; line < 2; ++line)
        EXPECT_EQ(StateField(clients, line), std::to_string(stateSelected)) << clients;

    // Every client of no handler (all clients), back to Ready.
    m_app->GetSession().SetStateOfAllClients(nullptr, stateReady);
    EXPECT_EQ(Player(0).GetState(), stateReady);
    EXPECT_EQ(Player(1).GetState(), stateReady);

    // What waits is written before the client order is copied and before the session ends.
    ASSERT_TRUE(m_app->GetSession().GetClientMatcher().IsClientsFileChanged());
    m_app->GetSession().GetClientMatcher().SaveClientOrder();
    EXPECT_FALSE(m_app->GetSession().GetClientMatcher().IsClientsFileChanged());
    const std::string ready = m_dir.Read("_clients.txt");
    EXPECT_EQ(CTempDir::ReadBytes(GetClientOrderFileName()), ready);
    EXPECT_NE(ready, clients);
    m_app->GetSession().SetClientState(Player(1), stateSelected);
    m_app->ExitInstance();
    EXPECT_EQ(m_dir.Read("_clients_prev.txt"), ready);
    EXPECT_EQ(StateField(m_dir.Read("_clients.txt"), 1), std::to_string(stateSelected));
}

TEST_F(SrvrAppServicesTest, ABankruptSubjectGoesOnWithItsMoneyCellsAtZero)
{
    ConnectTwoPlayers();
    CMultiVarTable& tables = m_app->GetSession().GetSessionTables();
    for (int i = 0; i < 2; ++i)
        tables.AddRecord(g_tableClients);
    for (const std::string& table : {g_tableSubjects, "OLD" + g_tableSubjects}) {
        tables.AddTable(table);
        CVarTable& t = *tables.FindTable(table);
        t.AddVariable(g_varProfit, CValueReal(0.0));
        t.AddVariable(g_varTotalProfit, CValueReal(0.0));
        for (int i = 0; i < 2; ++i)
            tables.AddRecord(table);
    }
    const std::pair<std::string, std::string> cells[] = {
        {g_tableSubjects, g_varProfit},
        {g_tableSubjects, g_varTotalProfit},
        {"OLD" + g_tableSubjects, g_varTotalProfit},
        {g_tableClients, g_varMoneyAdded},
        {g_tableClients, g_varFinalProfit},
        {"OLD" + g_tableSubjects, g_varProfit}};
    auto set = [&](const std::string& table, const std::string& variable, int record) {
        CVarTableContextSaver saver(tables);
        tables.SetContext1(table, record);
        tables.SetVariable(variable, CValueReal(-7.5), 0);
    };
    for (const auto& [table, variable] : cells)
        for (int record = 0; record < 2; ++record)
            set(table, variable, record);
    // Client 1 is subject 0 of the session's tables.
    Player(1).SetSubjectIndex(0);
    m_app->GetSession().ContinueAfterBankruptcy(Player(1));
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(cells[i].first + " " + cells[i].second);
        const int record = cells[i].first == g_tableClients ? 1 : 0;
        EXPECT_EQ(SessionCell(cells[i].first, cells[i].second, record), "0");
        EXPECT_EQ(SessionCell(cells[i].first, cells[i].second, 1 - record), "-7.5");
    }
    // Not one of the money cells.
    EXPECT_EQ(SessionCell("OLD" + g_tableSubjects, g_varProfit, 0), "-7.5");
}

TEST_F(SrvrAppServicesTest, ExitEndsEveryConnectionAndKeepsThePlayers)
{
    ConnectTwoPlayers();
    m_app->ExitInstance();
    EXPECT_EQ(Matcher().GetConnectionCount(), 0);
    EXPECT_EQ(Matcher().GetPlayerCount(), 2);
    EXPECT_EQ(Player(0).GetConnection(), nullptr);
    for (auto& client : m_clients)
        EXPECT_TRUE(client->WaitForEnd());
}

TEST_F(SrvrAppServicesTest, TheLanguagesDelayedProgramsGoToTheEventHandler)
{
    const CCalcNumber seconds(1, 2.0);
    const CCalcProgram program;
    CLongArray records;
    records.Add(0);
    GetLanguageHost().AddLaterEvent(-1, m_loop.GetMilliseconds() + 2000, {"globals"}, records, 0,
                                    seconds, program);
    EXPECT_EQ(m_app->GetSession().GetEventHandler().GetLaterEvents().GetSize(), 1);
    m_app->GetSession().GetEventHandler().AddLaterEvent(-1, m_loop.GetMilliseconds() + 3000,
                                                        {"globals"}, records, 0, nullptr, nullptr);
    EXPECT_EQ(m_app->GetSession().GetEventHandler().GetLaterEvents().GetSize(), 2);
}

TEST_F(SrvrAppServicesTest, AStoppedClockAndTheClientOrderAreKept)
{
    EXPECT_FALSE(m_app->GetSession().IsClockStopped());
    m_app->GetSession().SetClockStopped(true);
    EXPECT_TRUE(m_app->GetSession().IsClockStopped());
    m_app->GetSession().FixClientOrder();
    EXPECT_TRUE(m_app->GetSession().IsClientOrderFixed());
    // An empty session: every client is Ready.
    EXPECT_TRUE(m_app->SaveAllModified());
}

TEST_F(SrvrAppServicesTest, AClientsTimeLogLineReachesTheTimeFile)
{
    ConnectTwoPlayers();
    // The sender columns are the server's: the client's number and name as its connection
    // knows them; a line feed of the description becomes a blank.
    CGESMTimeLog line;
    line.treatmentNumber = 2;
    line.m_clientText = "forged";
    line.m_descriptionStr = "1\t2024\t3\t7\t13\t5\t9\tStart\tx\ny";
    ASSERT_TRUE(m_clients[1]->Send(line));
    const std::string timeFile = Wd("_time.xls");  // a session without start-up has no name
    const std::string expected =
        "TreatmentNumber\tSubject\tClientName\tPeriod\tYear\tMonth\tDay\tHour\tMin\tSec\t"
        "Event\tParameters\r\n"
        "2\t2\tpc2\t1\t2024\t3\t7\t13\t5\t9\tStart\tx y\r\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (CTempDir::ReadBytes(timeFile) != expected && std::chrono::steady_clock::now() < deadline)
        m_loop.WaitAndRunPending(50);
    EXPECT_EQ(CTempDir::ReadBytes(timeFile), expected);
}

TEST_F(SrvrAppServicesTest, StartingADocumentLeavesItsRowTheTreatmentsFileTheJournalAndABackup)
{
    m_app->GetSession().GetSchedulerState().SetFiles(m_dir.Path(), m_dir.Path(), "s1");
    ConnectTwoPlayers();
    m_dir.Write("pd.txt",
                "treatment \"T\"{\n\tbackground{\n\t\tnumsubjects = 2;\n\t\tnumgroups = "
                "1;\n\t}\n\tstage \"A\"{\n\t}\n}\n");
    CServerDoc doc(&m_app->GetDocuments());
    EXPECT_EQ(m_app->GetDocuments().GetOpenDocuments(), std::vector<CServerDoc*>{&doc});
    ASSERT_TRUE(doc.ImportTextFile(m_dir.File("pd.txt")));
    ASSERT_EQ(doc.Check(), 1);
    ASSERT_TRUE(doc.OnSaveDocument(m_dir.File("pd.vxt")));

    ASSERT_TRUE(doc.StartTreatment()) << (m_ui.m_shown.empty() ? "" : m_ui.m_shown.back());
    EXPECT_EQ(m_app->GetSession().GetLastTreatmentNumber(), 1);
    const CVarTable& treatments =
        *m_app->GetSession().GetSessionTables().FindTable(g_tableTreatments);
    const auto cell = [&](const std::string& variable) {
        return treatments.GetValueCellByName(variable, 0)->GetText();
    };
    EXPECT_EQ(cell("TreatmentID"), "1");
    EXPECT_EQ(cell("BaseTreatment"), "1");
    EXPECT_EQ(cell("StartMethod"), "menu");
    EXPECT_EQ(cell("FileName"), "pd.vxt");
    EXPECT_EQ(cell("NumberOfSubjects"), "2");
    EXPECT_EQ(cell("TreatmentNumber"), "1");
    EXPECT_FALSE(cell("StartTimeString").empty());
    // The backup copy is the document as it was started.
    EXPECT_EQ(CTempDir::ReadBytes(cell("BackupFileName")), m_dir.Read("pd.vxt"));

    // The journal: the version, then the empty entries of row 0 (prototype, launch, dropout
    // assignment), 32 bytes.
    const std::string journal{
        "\x2E\0\0\0"
        "\x01\0\0\0"
        "\0\0\0\0"
        "\x05\0\0\0"
        "\0\0\0\0"
        "\x07\0\0\0"
        "\0\0\0\0"
        "\xFF\xFF\xFF\xFF",
        32};
    EXPECT_EQ(m_dir.Read("s1_scheduler.gsfs"), journal);
    // The treatments file holds the row as the start left it, written once: the row was added
    // and started in one step, so there is no previous copy.
    CMultiVarTable tables(1);
    tables.AddTable(g_tableTreatments);
    CSchedulerState reader(tables);
    reader.SetFiles(m_dir.Path(), m_dir.Path(), "later");
    ASSERT_TRUE(reader.LoadTreatmentsTable("s1"));
    const CVarTable& read = *tables.FindTable(g_tableTreatments);
    ASSERT_EQ(read.GetRecordCount(), 1);
    EXPECT_EQ(read.GetValueCellByName("TreatmentNumber", 0)->GetText(), "1");
    EXPECT_EQ(read.GetValueCellByName("StartTimeString", 0)->GetText(), cell("StartTimeString"));
    EXPECT_FALSE(PathExists(m_dir.File("s1_treatments_prev.gsft")));

    // The running copy outlives the document, which it then forgets.
    ASSERT_EQ(m_app->GetSession().GetEventHandler().GetHandlerCount(), 1);
    CGOrQHandler& running = *m_app->GetSession().GetEventHandler().GetHandlerAt(0);
    EXPECT_EQ(running.GetDocument(), &doc);
    doc.OnCloseDocument();
    EXPECT_TRUE(m_app->GetDocuments().GetOpenDocuments().empty());
    EXPECT_EQ(running.GetDocument(), nullptr);
}

}  // namespace
