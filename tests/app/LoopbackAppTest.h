#pragma once
// The application with real connections: a listening socket on a free loopback port, scripted
// clients that connect to it (session/runtime/LoopbackClients.h), all on a manual event loop. With
// m_runStartUp set before SetUp the application runs its real start-up (InitInstance, session
// kSession in the fixture's folder, with m_startUpArguments) and listens itself, so the session's
// files exist.

#include "AppTestSupport.h"
#include "session/runtime/LoopbackClients.h"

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

class CLoopbackAppTest : public CAppTest, protected CLoopbackClients {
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
        m_app->GetSession().CreateSessionTables();
        m_listener = std::make_unique<CServerListeningSocket>(
            m_loop, m_app->GetSession().GetEventHandler(), m_app->GetSession().GetClientMatcher());
        ASSERT_EQ(m_listener->Listen("127.0.0.1", 0), 0);
    }
    uint16_t Port() const override
    {
        return m_listener ? m_listener->GetLocalPort() : m_app->GetListeningPort();
    }
    void TearDown() override
    {
        m_listener.reset();
        m_clients.clear();
        m_app.reset();
    }

    CClientMatcher& Matcher() override { return m_app->GetSession().GetClientMatcher(); }
    const CTempDir& Folder() const override { return m_dir; }

    bool m_runStartUp = false;
    std::vector<std::string> m_startUpArguments;
    std::unique_ptr<CSrvrApp> m_app;
    std::unique_ptr<CServerListeningSocket> m_listener;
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

    // Some client was sent something within a moment.
    bool AnyClientHeardSomething()
    {
        for (auto& client : m_clients)
            if (client->Receive(std::chrono::milliseconds(100)))
                return true;
        return false;
    }

    // Two clients that said hello become players 0 and 1, in Ready, with rows in "clients".
    void ConnectTwoReadyPlayers()
    {
        ConnectTwoPlayers();
        CMultiVarTable& session = m_app->GetSession().GetSessionTables();
        for (int i = 0; i < 2; ++i) {
            Player(i).SetState(stateReady);
            if (session.FindTable(g_tableClients)->GetRecordCount() <= i)
                session.AddRecord(g_tableClients);
        }
    }

    // The two ready players start, from its document, the treatment of ClockedTreatmentText of
    // that many actual periods whose background program runs the statements (lines) over
    // "subjects"; each sees its first stage.
    void StartClockedProgramTreatment(int actualPeriods, const std::string& statements)
    {
        ConnectTwoReadyPlayers();
        m_dir.Write("clocked-program.txt",
                    ClockedTreatmentText(0, actualPeriods,
                                         "\t\tprogram{\n\t\t\ttable = subjects;\n\t\t\tdo{\n" +
                                             statements + "\t\t\t}\n\t\t}\n"));
        {
            CServerDoc treatment(&m_app->GetDocuments());
            ASSERT_TRUE(treatment.ImportTextFile(m_dir.File("clocked-program.txt")));
            ASSERT_TRUE(treatment.StartTreatment());
        }
        WaitForStageEntries();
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
