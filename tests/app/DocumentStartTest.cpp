// Start Treatment of a treatment document through the application: the running copy starts with
// the connected clients, and the row of "treatments", the treatments file, the scheduler journal
// and the backup copy are left behind for a restore.

#include "AppTestSupport.h"

#include "protocol/TestClient.h"

#include "calc/lang/CalcClasses.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "core/CoreClasses.h"
#include "platform/EventLoop.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/ProtocolClasses.h"
#include "protocol/SessionMessages.h"
#include "session/ClientMatcher.h"
#include "session/SchedulerJournal.h"
#include "session/ServerDoc.h"
#include "session/ServerListeningSocket.h"
#include "session/SessionClasses.h"
#include "treatment/TreatmentClasses.h"

namespace {

// Starts a treatment document through a real application object and checks what the start leaves
// in memory and on disk. SetUp builds the application on a manually driven event loop and opens a
// loopback listener. Connect then adds clients, and the test imports, checks, saves and starts a
// document. The results are read through the live "treatments" row, the journal's bytes and a
// second scheduler state that reloads the treatments file. Server and clients share one loop, so
// nothing advances unless a wait pumps it.
class DocumentStartTest : public CAppTest {
protected:
    void SetUp() override
    {
        RegisterCoreClasses();
        RegisterCalcClasses();
        RegisterTreatmentClasses();
        RegisterProtocolClasses();
        RegisterSessionClasses();
        m_app = std::make_unique<CSrvrApp>(m_dir.Path(), &m_loop);
        m_app->CreateSessionTables();
        // The last argument becomes the prefix of the files written here, as in s1_scheduler.gsfs
        // and s1_treatments_prev.gsft.
        m_app->GetSchedulerState().SetFiles(m_dir.Path(), m_dir.Path(), "s1");
        m_listener = std::make_unique<CServerListeningSocket>(
            m_loop, m_app->GetEventHandler(), m_app->GetClientMatcher());
        // Port 0 lets the system pick a free port, which Connect reads back with GetLocalPort.
        ASSERT_EQ(m_listener->Listen("127.0.0.1", 0), 0);
    }
    void TearDown() override
    {
        // The listener was built from the application's event handler and client matcher, so it
        // goes before the application.
        m_listener.reset();
        m_clients.clear();
        m_app.reset();
    }
    void Connect(const std::string& name)
    {
        // The callback runs the server's loop while the client waits; without it the client would
        // wait for an answer that the same thread has yet to produce.
        auto client =
            std::make_unique<CTestClient>([this](int64_t ms) { m_loop.WaitAndRunPending(ms); });
        ASSERT_TRUE(client->Connect(m_listener->GetLocalPort()));
        CGESMClientInfo hello;
        hello.m_name = name;
        ASSERT_TRUE(client->Send(hello));
        // Waiting for the reply ensures that the server has handled the hello before the test goes
        // on to start a treatment.
        ASSERT_NE(client->WaitFor<CGEMSFirstInfoToClient>(), nullptr);
        m_clients.push_back(std::move(client));
    }
    // Reads record 0 of the live table, so the row must already exist; the test calls it only
    // after StartTreatment has succeeded.
    std::string Cell(const std::string& variable) const
    {
        return m_app->GetSessionTables()
            .FindTable("treatments")
            ->GetValueCellByName(variable, 0)
            ->GetText();
    }

    CManualEventLoop m_loop;
    std::unique_ptr<CSrvrApp> m_app;
    std::unique_ptr<CServerListeningSocket> m_listener;
    std::vector<std::unique_ptr<CTestClient>> m_clients;
};

TEST_F(DocumentStartTest, StartingLeavesTheRowTheTreatmentsFileTheJournalAndTheBackup)
{
    Connect("pc1");
    Connect("pc2");
    m_dir.Write("pd.txt", "treatment \"T\"{\n\tbackground{\n\t\tnumsubjects = 2;\n\t\tnumgroups = "
                          "1;\n\t}\n\tstage \"A\"{\n\t}\n}\n");
    CServerDoc doc(m_app.get());
    EXPECT_EQ(m_app->GetDocuments(), std::vector<CServerDoc*>{&doc});
    ASSERT_TRUE(doc.ImportTextFile(m_dir.File("pd.txt")));
    ASSERT_EQ(doc.Check(), 1);
    // Saving comes before the start because the row's FileName and the backup are later compared
    // with this pd.vxt.
    ASSERT_TRUE(doc.OnSaveDocument(m_dir.File("pd.vxt")));

    ASSERT_TRUE(doc.StartTreatment()) << (m_ui.m_shown.empty() ? "" : m_ui.m_shown.back());
    EXPECT_EQ(m_app->GetLastTreatmentNumber(), 1);
    EXPECT_EQ(Cell("TreatmentID"), "1");
    EXPECT_EQ(Cell("BaseTreatment"), "1");
    EXPECT_EQ(Cell("StartMethod"), "menu");
    EXPECT_EQ(Cell("FileName"), "pd.vxt");
    EXPECT_EQ(Cell("NumberOfSubjects"), "2");
    EXPECT_EQ(Cell("TreatmentNumber"), "1");
    EXPECT_FALSE(Cell("StartTimeString").empty());
    const std::string backup = Cell("BackupFileName");
    EXPECT_EQ(CTempDir::ReadBytes(backup), CTempDir::ReadBytes(m_dir.File("pd.vxt")));

    // The journal: the version, then the empty entries of row 0 (prototype, launch, dropout
    // assignment): 32 bytes.
    const std::string journal{"\x2E\0\0\0" "\x01\0\0\0" "\0\0\0\0" "\x05\0\0\0"
                              "\0\0\0\0" "\x07\0\0\0" "\0\0\0\0" "\xFF\xFF\xFF\xFF",
                              32};
    // The expected string is built with an explicit length because its first zero byte, the second
    // of the 32, would otherwise end it.
    EXPECT_EQ(m_dir.Read("s1_scheduler.gsfs"), journal);
    // The treatments file holds the row as it is after the start.
    CMultiVarTable tables(1);
    tables.AddTable("treatments");
    CSchedulerState reader(tables);
    // The reader has its own tables and the prefix "later", so the row found below under "s1" must
    // come from disk, not from the running application.
    reader.SetFiles(m_dir.Path(), m_dir.Path(), "later");
    ASSERT_TRUE(reader.LoadTreatmentsTable("s1"));
    CVarTable* read = tables.FindTable("treatments");
    ASSERT_EQ(read->GetRecordCount(), 1);
    EXPECT_EQ(read->GetValueCellByName("TreatmentNumber", 0)->GetText(), "1");
    EXPECT_EQ(read->GetValueCellByName("StartTimeString", 0)->GetText(), Cell("StartTimeString"));
    // The previous copy is the file as the row was added, before the start filled it.
    EXPECT_TRUE(std::filesystem::exists(m_dir.File("s1_treatments_prev.gsft")));
}

} // namespace
