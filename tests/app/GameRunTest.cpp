// A running treatment with scripted clients over loopback: started through the application, it
// runs its periods on its own (stages without time on the active screen) and ends; the clients
// see every period's tables.

#include "AppTestSupport.h"

#include "protocol/TestClient.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/ImportFile.h"
#include "core/NumberArrays.h"
#include "platform/EventLoop.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/ProtocolClasses.h"
#include "protocol/SessionMessages.h"
#include "protocol/StageMessages.h"
#include "protocol/TableMessages.h"
#include "session/ClientMatcher.h"
#include "session/Game.h"
#include "session/ServerListeningSocket.h"
#include "session/SessionClasses.h"
#include "treatment/TreatmentClasses.h"

#include <gtest/gtest.h>

namespace {

class GameRunTest : public CAppTest {
protected:
    void SetUp() override
    {
        RegisterTreatmentClasses();
        RegisterProtocolClasses();
        RegisterSessionClasses();
        m_app = std::make_unique<CSrvrApp>(m_dir.Path(), &m_loop);
        m_app->CreateSessionTables();
        m_listener = std::make_unique<CServerListeningSocket>(
            m_loop, m_app->GetEventHandler(), m_app->GetClientMatcher());
        ASSERT_EQ(m_listener->Listen("127.0.0.1", 0), 0);
    }
    void TearDown() override
    {
        m_listener.reset();
        m_clients.clear();
        m_app.reset();
    }

    CManualEventLoop m_loop;
    std::unique_ptr<CSrvrApp> m_app;
    std::unique_ptr<CServerListeningSocket> m_listener;
    std::vector<std::unique_ptr<CTestClient>> m_clients;
};

TEST_F(GameRunTest, TwoPracticeAndThreeActualPeriodsReachTheClientsAndTheGameEnds)
{
    for (const char* name : {"pc1", "pc2"}) {
        auto client = std::make_unique<CTestClient>(
            [this](int64_t ms) { m_loop.WaitAndRunPending(ms); });
        ASSERT_TRUE(client->Connect(m_listener->GetLocalPort()));
        CGESMClientInfo hello;
        hello.m_name = name;
        ASSERT_TRUE(client->Send(hello));
        ASSERT_NE(client->WaitFor<CGEMSFirstInfoToClient>(), nullptr);
        m_clients.push_back(std::move(client));
    }
    CLongArray list;
    ASSERT_NE(m_app->GetClientMatcher().MakePlayersOfSelection(2, list), 0);

    // One stage that each subject enters on its own and that shows no active screen.
    m_dir.Write("t.txt", "treatment \"T\"{\n\tbackground{\n\t\tnumsubjects = 2;\n\t\tnumgroups = "
                         "1;\n\t\tnumpracticeperiods = 2;\n\t\tnumactualperiods = 3;\n\t}\n\t"
                         "stage \"A\"{\n\t\tstartwaitforall = FALSE;\n\t\ttimeout = 0;\n\t}\n}\n");
    EEXImportFile file(m_dir.File("t.txt"));
    auto game = std::make_unique<CGame>();
    ASSERT_TRUE(game->ImportText(file));
    m_app->StartAdoptedHandler(std::move(game), list);

    for (auto& client : m_clients) {
        std::vector<std::string> periods;
        std::vector<int32_t> goStages;
        for (int period = 0; period < 5; ++period) {
            auto replace = client->WaitFor<CGEMS_PGX_DBReplace>();
            ASSERT_NE(replace, nullptr);
            const CVarTable* globals = replace->m_database->FindTable("globals");
            ASSERT_NE(globals, nullptr);
            periods.push_back(globals->GetValueCellByName("Period", 0)->GetText());
            auto go = client->WaitFor<CGEMS_PGX_GoStage>();
            ASSERT_NE(go, nullptr);
            goStages.push_back(go->m_state);
        }
        EXPECT_EQ(periods, (std::vector<std::string>{"-1", "0", "1", "2", "3"}));
        // No time on the active screen: straight to the waiting state after the stage.
        EXPECT_EQ(goStages, (std::vector<int32_t>(5, 14)));
    }
    // The game ended and was deleted after its last event; its clients are Ready again.
    EXPECT_EQ(m_app->GetEventHandler().GetHandlerCount(), 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(m_app->GetClientMatcher().GetPlayers().GetAt(i)->GetState(), 1);
    EXPECT_EQ(m_app->GetSessionTables().FindTable("clients")->GetValueCellByName(
                  "TreatmentNumber", 1)->GetText(),
              "-1");
}

} // namespace
