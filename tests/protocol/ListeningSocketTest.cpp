#include "ConnectionTestSupport.h"

#include "core/messages/Message.h"
#include "platform/Format.h"
#include "protocol/ConnectionShortage.h"
#include "protocol/ListeningSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A listener that serves every accepted request with a started test connection.
class CTestListener : public CListeningSocket {
public:
    using CListeningSocket::CListeningSocket;

    std::vector<std::unique_ptr<CTestConnection>> m_connections;
    std::vector<std::string> m_peers;

protected:
    void OnAccept(CSocket&& connection, const std::string& peerAddress) override
    {
        m_peers.push_back(peerAddress);
        m_connections.push_back(
            std::make_unique<CTestConnection>(GetEventLoop(), std::move(connection)));
        m_connections.back()->Start();
    }
};

class ListeningSocketTest : public ConnectionTest {
protected:
    void SetUp() override
    {
        ConnectionTest::SetUp();
        ResetConnectionShortages();
        ASSERT_EQ(m_server.Listen("127.0.0.1", 0), 0);
        m_serverPort = m_server.GetLocalPort();
        ASSERT_NE(m_serverPort, 0);
    }

    CTestListener m_server{m_loop};
    uint16_t m_serverPort = 0;
};

// The system's largest listen backlog.
int SystemMaxBacklog()
{
    std::ifstream in("/proc/sys/net/core/somaxconn");
    int value = 128;
    in >> value;
    return value;
}

}  // namespace

TEST_F(ListeningSocketTest, ABurstOfClientsConnectingAtOnceIsAcceptedWhole)
{
    // The clients connect while the server's loop does not run: each connect completes only
    // because the backlog holds them all (with a short backlog this would wait for ever).
    const int count = std::min(300, SystemMaxBacklog());
    std::vector<CSocket> clients(static_cast<size_t>(count));
    for (auto& client : clients)
        ASSERT_TRUE(client.Connect("127.0.0.1", m_serverPort));
    ASSERT_TRUE(RunUntil([&] { return m_server.m_connections.size() == size_t(count); }));
    EXPECT_EQ(m_server.m_peers, std::vector<std::string>(size_t(count), "127.0.0.1"));

    // Each accepted connection is served.
    for (int i = 0; i < count; ++i)
        SendRaw(clients[size_t(i)], Record(std::unique_ptr<CGESMTestInput>(Input(i)).get()));
    ASSERT_TRUE(RunUntil([&] {
        return std::all_of(m_server.m_connections.begin(), m_server.m_connections.end(),
                           [](const auto& c) { return c->m_values.size() == 1; });
    }));
    std::vector<int32_t> values;
    for (const auto& connection : m_server.m_connections)
        values.push_back(connection->m_values[0]);
    std::sort(values.begin(), values.end());
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(values[size_t(i)], i);
}

TEST_F(ListeningSocketTest, ListensWithABacklogOfAtLeast4096OrTheSystemsMaximum)
{
    int handle = FindListeningHandle(m_serverPort);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(GetAcceptQueue(handle).backlog, unsigned(std::min(65535, SystemMaxBacklog())));
    EXPECT_GE(GetAcceptQueue(handle).backlog, unsigned(std::min(4096, SystemMaxBacklog())));
}

TEST_F(ListeningSocketTest, RequestsBeyondTheOpenFileLimitAreRefusedAndTheServerGoesOn)
{
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    // A first client is accepted and served while descriptors are plenty.
    CSocket first;
    ASSERT_TRUE(first.Connect("127.0.0.1", m_serverPort));
    SendRaw(first, Record(std::unique_ptr<CGESMTestInput>(Input(1)).get()));
    ASSERT_TRUE(RunUntil([&] {
        return m_server.m_connections.size() == 1 &&
               m_server.m_connections[0]->m_values.size() == 1;
    }));

    constexpr int kClients = 4;
    std::vector<CSocket> clients(kClients);
    for (auto& client : clients)
        ASSERT_TRUE(client.Connect("127.0.0.1", m_serverPort));
    // Every request waits, and the job that takes them is queued.
    int handle = FindListeningHandle(m_serverPort);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((GetAcceptQueue(handle).waiting < unsigned(kClients) || m_loop.GetPendingCount() == 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(GetAcceptQueue(handle).waiting, unsigned(kClients));
    std::string told;
    CMessageCollector collected;
    {
        // One descriptor is left: the first request gets it, the others are refused.
        CScopedFileLimit limit(1);
        told = StrFormat(
            "A client connection was refused or closed: the server has reached its "
            "limit of open files (%ld). Raise the limit for sessions of this size "
            "(see the README).",
            limit.GetLimit());
        m_loop.RunPending();
    }
    EXPECT_EQ(collected.GetMessages(), told);  // told once for three refusals
    EXPECT_EQ(GetAcceptQueue(handle).waiting, 0u);
    ASSERT_EQ(m_server.m_connections.size(), 2u);
    for (int i = 1; i < kClients; ++i) {
        uint8_t b;
        EXPECT_EQ(clients[size_t(i)].Receive(&b, 1), 0) << i;
    }

    // The accepted client is served, and so is one that comes once descriptors are free.
    CSocket later;
    ASSERT_TRUE(later.Connect("127.0.0.1", m_serverPort));
    ASSERT_TRUE(RunUntil([&] { return m_server.m_connections.size() == 3; }));
    SendRaw(clients[0], Record(std::unique_ptr<CGESMTestInput>(Input(2)).get()));
    SendRaw(later, Record(std::unique_ptr<CGESMTestInput>(Input(3)).get()));
    ASSERT_TRUE(RunUntil([&] {
        return m_server.m_connections[1]->m_values.size() == 1 &&
               m_server.m_connections[2]->m_values.size() == 1;
    }));
    EXPECT_EQ(m_server.m_connections[1]->m_values[0], 2);
    EXPECT_EQ(m_server.m_connections[2]->m_values[0], 3);
    EXPECT_TRUE(ui.m_shown.empty());
}

TEST_F(ListeningSocketTest, AJobForAListenerThatIsGoneDoesNothing)
{
    auto listener = std::make_unique<CTestListener>(m_loop);
    ASSERT_EQ(listener->Listen("127.0.0.1", 0), 0);
    CSocket client;
    ASSERT_TRUE(client.Connect("127.0.0.1", listener->GetLocalPort()));
    // Wait for the announcement, then drop the listener before its job runs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (m_loop.GetPendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(m_loop.GetPendingCount(), 1u);
    listener.reset();
    EXPECT_EQ(m_loop.RunPending(), 1u);
    uint8_t b;
    // The request dies with the listening socket.
    EXPECT_LE(client.Receive(&b, 1), 0);
}

// A busy session accepts a new client between two of its jobs, not after the whole queue.
TEST_F(ListeningSocketTest, AcceptTakesItsTurnAheadOfALongQueue)
{
    constexpr size_t kQueued = 1000;
    std::vector<size_t> seen;  // connections accepted when each queued job ran
    for (size_t i = 0; i < kQueued; ++i)
        m_loop.Post([&] { seen.push_back(m_server.m_connections.size()); });
    CSocket client;
    ASSERT_TRUE(client.Connect("127.0.0.1", m_serverPort));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (m_loop.GetPendingCount() == kQueued && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(m_loop.GetPendingCount(), kQueued + 1);  // the accepting job is queued last
    m_loop.RunPending();
    ASSERT_EQ(seen.size(), kQueued);
    EXPECT_EQ(seen.front(), 1u);
    EXPECT_EQ(seen.back(), 1u);
    // The accepted connection is served.
    SendRaw(client, Record(std::unique_ptr<CGESMTestInput>(Input(7)).get()));
    ASSERT_TRUE(RunUntil([&] { return m_server.m_connections[0]->m_values.size() == 1; }));
    EXPECT_EQ(m_server.m_connections[0]->m_values[0], 7);
}

TEST_F(ListeningSocketTest, ListenReportsTheSystemError)
{
    CTestListener second(m_loop);
    EXPECT_EQ(second.Listen("127.0.0.1", m_serverPort), EADDRINUSE);
    EXPECT_EQ(second.GetLocalPort(), 0);
    CTestListener bad(m_loop);
    EXPECT_EQ(bad.Listen("not an address", 0), EINVAL);
}
