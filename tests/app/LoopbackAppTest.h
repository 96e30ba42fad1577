#pragma once
// The application with real connections: a listening socket on a free loopback port, scripted
// clients that connect to it, all on a manual event loop. With m_runStartUp set before SetUp
// the application runs its real start-up (InitInstance, session kSession in the fixture's
// folder, with m_startUpArguments) and listens itself, so the session's files exist.

#include "AppTestSupport.h"

#include "protocol/TestClient.h"
#include "session/questionnaire/QuesterTestSupport.h"

#include "calc/lang/CalcClasses.h"
#include "calc/tables/VarTable.h"
#include "core/objects/CoreClasses.h"
#include "core/text/GlobalNames.h"
#include "core/files/ImportFile.h"
#include "core/containers/NumberArrays.h"
#include "platform/EventLoop.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/ProtocolClasses.h"
#include "protocol/QuestionnaireMessages.h"
#include "protocol/SessionMessages.h"
#include "protocol/StageMessages.h"
#include "protocol/TableMessages.h"
#include "session/clients/ClientMatcher.h"
#include "session/game/Game.h"
#include "session/clients/Player.h"
#include "session/questionnaire/QuesterHandler.h"
#include "session/clients/ServerListeningSocket.h"
#include "session/documents/ServerDoc.h"
#include "session/registry/SessionClasses.h"
#include "treatment/questionnaire/Quester.h"
#include "treatment/params/StateNames.h"
#include "treatment/storage/TreatmentClasses.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class CLoopbackAppTest : public CAppTest {
protected:
    void SetUp() override
    {
        RegisterCalcClasses();
        RegisterTreatmentClasses();
        RegisterProtocolClasses();
        RegisterSessionClasses();
        m_app = std::make_unique<CSrvrApp>(m_dir.Path(), &m_loop);
        if (m_runStartUp) {
            m_app->ListenOnAnyLoopbackPort();
            ASSERT_EQ(m_app->InitInstance(m_startUpArguments, kSession, kDate), startUpRunning)
                << (m_ui.m_shown.empty() ? "" : m_ui.m_shown.back());
            return;
        }
        m_app->CreateSessionTables();
        m_listener = std::make_unique<CServerListeningSocket>(m_loop, m_app->GetEventHandler(),
                                                              m_app->GetClientMatcher());
        ASSERT_EQ(m_listener->Listen("127.0.0.1", 0), 0);
    }
    uint16_t Port() const
    {
        return m_listener ? m_listener->GetLocalPort() : m_app->GetListeningPort();
    }
    void TearDown() override
    {
        m_listener.reset();
        m_clients.clear();
        m_app.reset();
    }

    // A client that connected and said hello (a free connection until it becomes a player).
    CTestClient& ConnectClient(const std::string& name)
    {
        auto client =
            std::make_unique<CTestClient>([this](int64_t ms) { m_loop.WaitAndRunPending(ms); });
        EXPECT_TRUE(client->Connect(Port()));
        CGESMClientInfo hello;
        hello.m_name = name;
        hello.m_IPAddress = "10.0.0.1";
        EXPECT_TRUE(client->Send(hello));
        EXPECT_NE(client->WaitFor<CGEMSFirstInfoToClient>(), nullptr);
        m_clients.push_back(std::move(client));
        return *m_clients.back();
    }

    // n clients ("pc1", "pc2", ...) that said hello become players 0 .. n-1, in Ready; list:
    // their indices.
    void ConnectPlayers(int n, CLongArray& list)
    {
        for (int i = 0; i < n; ++i)
            ConnectClient("pc" + std::to_string(i + 1));
        ASSERT_NE(Matcher().MakePlayersOfSelection(n, list), 0);
        ASSERT_EQ(Matcher().GetPlayerCount(), n);
    }
    void ConnectTwoPlayers(CLongArray& list) { ConnectPlayers(2, list); }
    void ConnectTwoPlayers()
    {
        CLongArray list;
        ConnectTwoPlayers(list);
    }

    // The text of a treatment of two subjects and one stage without time on its screen, so
    // that the stage clock ends the stage at once; background: more lines of its background.
    static std::string ClockedTreatmentText(int practicePeriods, int actualPeriods,
                                            const std::string& background = "")
    {
        return "treatment \"T\"{\n\tbackground{\n\t\tnumsubjects = 2;\n\t\tnumgroups = "
               "1;\n\t\tnumpracticeperiods = " +
               std::to_string(practicePeriods) +
               ";\n\t\tnumactualperiods = " + std::to_string(actualPeriods) + ";\n" + background +
               "\t}\n\tstage \"A\"{\n\t\tstartwaitforall = TRUE;\n\t\ttimeout = "
               "0;\n\t\tscreen action{\n\t\t\tstandardbox \"B\"{\n\t\t\t\titem{\n"
               "\t\t\t\t\tlabel = \"<>Period <Period|1>\";\n\t\t\t\t}\n\t\t\t}\n"
               "\t\t}\n\t}\n}\n";
    }
    // That treatment, read from its text.
    std::unique_ptr<CGame> MakeClockedGame(int practicePeriods, int actualPeriods)
    {
        m_dir.Write("clocked.txt", ClockedTreatmentText(practicePeriods, actualPeriods));
        EEXImportFile file(m_dir.File("clocked.txt"));
        auto game = std::make_unique<CGame>();
        EXPECT_TRUE(game->ImportText(file));
        return game;
    }
    // The treatment stored as a document in the treatment directory.
    void WriteTreatment(const std::string& file, const std::string& text)
    {
        m_dir.Write("source.txt", text);
        CServerDoc document;
        ASSERT_TRUE(document.ImportTextFile(m_dir.File("source.txt")));
        ASSERT_TRUE(document.OnSaveDocument(m_dir.File(file)));
    }
    // Every client has received a period's tables and entered its stage.
    void WaitForStageEntries()
    {
        for (auto& client : m_clients) {
            ASSERT_NE(client->WaitFor<CGEMS_PGX_DBReplace>(), nullptr);
            ASSERT_NE(client->WaitFor<CGEMS_PGX_GoStage>(), nullptr);
        }
    }
    // The stage clock ends the stage (seconds 0 and -1); every client waits after it.
    void LetTheClockEndTheStage()
    {
        m_loop.AdvanceClock(1000);
        m_loop.AdvanceClock(1000);
        for (auto& client : m_clients) {
            auto change = client->WaitFor<CGEXXChangeState>();
            ASSERT_NE(change, nullptr);
            EXPECT_EQ(change->newState, 14);
        }
    }

    CClientMatcher& Matcher() { return m_app->GetClientMatcher(); }
    CPlayer& Player(int index) { return *Matcher().GetPlayers().GetAt(index); }

    bool m_runStartUp = false;
    std::vector<std::string> m_startUpArguments;
    CManualEventLoop m_loop;
    std::unique_ptr<CSrvrApp> m_app;
    std::unique_ptr<CServerListeningSocket> m_listener;
    std::vector<std::unique_ptr<CTestClient>> m_clients;
};

// The loopback application in a session that ran its start-up, with the clients' side of a
// questionnaire: the screens they are shown, their answers and addresses.
class CQuesterLoopbackTest : public CLoopbackAppTest {
protected:
    CQuesterLoopbackTest() { m_runStartUp = true; }

    void SetUp() override
    {
        // The clients read what the server sends through the same registry.
        RegisterCoreClasses();
        CLoopbackAppTest::SetUp();
    }

    // Two clients that said hello become players 0 and 1, in Ready, with rows in "clients".
    void ConnectTwoReadyPlayers()
    {
        ConnectTwoPlayers();
        CMultiVarTable& session = m_app->GetSessionTables();
        for (int i = 0; i < 2; ++i) {
            Player(i).SetState(stateReady);
            if (session.FindTable(g_tableClients)->GetRecordCount() <= i)
                session.AddRecord(g_tableClients);
        }
    }

    CTestClient& Client(int index) { return *m_clients[size_t(index)]; }

    // The index of the next screen the client is shown; -1 when none comes.
    int NextScreen(int client)
    {
        auto shown = Client(client).WaitFor<CGEMSDoQuester>();
        return shown ? shown->m_index : -1;
    }
    void Answer(int client, int32_t index, const std::vector<std::string>& questions,
                const std::vector<std::string>& answers)
    {
        CGESMQuesterDone done;
        done.m_index = index;
        done.m_questerName = "Forged";
        done.m_questions = questions;
        done.m_answers = answers;
        ASSERT_TRUE(Client(client).Send(done));
    }
    void SendAddress(int client, int32_t index, const std::string& firstName,
                     const std::string& lastName, const std::string& location = "",
                     int32_t moreExperiments = 1)
    {
        CGESMAdressDone done;
        done.m_index = index;
        done.m_subjectInfo.firstName = firstName;
        done.m_subjectInfo.lastName = lastName;
        done.m_subjectInfo.location = location;
        done.m_subjectInfo.moreExperiments = moreExperiments;
        ASSERT_TRUE(Client(client).Send(done));
    }
    // Lets the server handle what has arrived: a round trip through the client's connection.
    void Settle(int client)
    {
        CGESMClientInfo again;
        again.m_name = client == 0 ? "pc1" : "pc2";
        again.m_IPAddress = "10.0.0.1";
        ASSERT_TRUE(Client(client).Send(again));
        ASSERT_NE(Client(client).WaitFor<CGEMSFirstInfoToClient>(), nullptr);
    }

    // "About" asks for the age ("age"), "Address" is the address form with the payment column
    // "Profit", "Thanks" ends the questionnaire.
    static void AddAgeAddressAndThanks(EEXQuester& quester)
    {
        auto about = Form("About", true);
        about->children.Add(Question("age", questTypeNumber));
        quester.GetScreens().Add(std::move(about));
        quester.GetScreens().Add(AddressForm("Address", true));
        quester.GetScreens().Add(Form("Thanks", false));
    }
};
