#pragma once
// The application with real connections: a listening socket on a free loopback port, scripted
// clients that connect to it, all on a manual event loop.

#include "AppTestSupport.h"

#include "protocol/TestClient.h"

#include "calc/lang/CalcClasses.h"
#include "core/NumberArrays.h"
#include "platform/EventLoop.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/ProtocolClasses.h"
#include "protocol/SessionMessages.h"
#include "session/ClientMatcher.h"
#include "session/Player.h"
#include "session/ServerListeningSocket.h"
#include "session/SessionClasses.h"
#include "treatment/TreatmentClasses.h"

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

    // n clients ("pc1", "pc2", ...) that said hello become players 0 .. n-1, in Ready; list:
    // their indices.
    void ConnectPlayers(int n, CLongArray& list)
    {
        for (int i = 0; i < n; ++i) {
            auto client = std::make_unique<CTestClient>(
                [this](int64_t ms) { m_loop.WaitAndRunPending(ms); });
            ASSERT_TRUE(client->Connect(m_listener->GetLocalPort()));
            CGESMClientInfo hello;
            hello.m_name = "pc" + std::to_string(i + 1);
            hello.m_IPAddress = "10.0.0.1";
            ASSERT_TRUE(client->Send(hello));
            ASSERT_NE(client->WaitFor<CGEMSFirstInfoToClient>(), nullptr);
            m_clients.push_back(std::move(client));
        }
        ASSERT_NE(Matcher().MakePlayersOfSelection(n, list), 0);
        ASSERT_EQ(Matcher().GetPlayerCount(), n);
    }
    void ConnectTwoPlayers(CLongArray& list) { ConnectPlayers(2, list); }
    void ConnectTwoPlayers()
    {
        CLongArray list;
        ConnectTwoPlayers(list);
    }

    CClientMatcher& Matcher() { return m_app->GetClientMatcher(); }
    CPlayer& Player(int index) { return *Matcher().GetPlayers().GetAt(index); }

    CManualEventLoop m_loop;
    std::unique_ptr<CSrvrApp> m_app;
    std::unique_ptr<CServerListeningSocket> m_listener;
    std::vector<std::unique_ptr<CTestClient>> m_clients;
};
