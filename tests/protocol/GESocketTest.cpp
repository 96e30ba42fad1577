#include "ProtocolTestEvents.h"

#include "core/VersionArchive.h"
#include "platform/EventLoop.h"
#include "platform/Socket.h"
#include "protocol/GESocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A server-to-client event with a payload of any size, to fill the socket buffers.
class CGEMSTestBulk : public CGameEvent {
    VX_DECLARE_CLASS(CGEMSTestBulk)
public:
    std::string m_payload;
    void Serialize(CVersionArchive& ar) override
    {
        CGameEvent::Serialize(ar);
        if (ar.IsStoring())
            ar.WriteString(m_payload);
        else
            m_payload = ar.ReadString();
    }
    EEXObject* Clone() const override { return new CGEMSTestBulk(*this); }
};

// A connection that drains its receive queue on every notification and counts what it sees.
class CTestConnection : public CGESocket {
public:
    using CGESocket::CGESocket;

    void OnEventsReceived() override
    {
        ++m_notifications;
        while (HasReceivedEvents()) {
            std::unique_ptr<CGameEvent> event(GetReceivedEvent());
            m_received.push_back(event ? event->GetRuntimeClass()->m_lpszClassName : "null");
            if (auto* input = dynamic_cast<CGESMTestInput*>(event.get()))
                m_values.push_back(input->m_value);
            if (event)
                m_targets.push_back(event->target);
        }
    }
    void OnConnectionClosed() override { ++m_closed; }

    int m_notifications = 0;
    int m_closed = 0;
    std::vector<std::string> m_received;
    std::vector<int32_t> m_values;
    std::vector<int32_t> m_targets;
};

CGESMTestInput* Input(int32_t value)
{
    auto* e = new CGESMTestInput;
    e->m_value = value;
    return e;
}

class GESocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestEvents();
        RegisterClass(VX_RUNTIME_CLASS(CGEMSTestBulk));
        ASSERT_TRUE(m_listener.Listen("127.0.0.1", 0));
        m_port = m_listener.GetLocalPort();
    }

    // A raw client socket and the server's end of it.
    void ConnectRaw(CSocket& client, CSocket& server)
    {
        ASSERT_TRUE(client.Connect("127.0.0.1", m_port));
        ASSERT_TRUE(m_listener.Accept(server));
    }

    // A started server connection for a raw client.
    std::unique_ptr<CTestConnection> Serve(CSocket& client)
    {
        CSocket server;
        ConnectRaw(client, server);
        auto connection = std::make_unique<CTestConnection>(m_loop, std::move(server));
        connection->Start();
        return connection;
    }

    // Runs the loop's jobs until the condition holds; the deadline only guards against a hang.
    bool RunUntil(const std::function<bool()>& condition)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition() && std::chrono::steady_clock::now() < deadline)
            m_loop.WaitAndRunPending(100);
        return condition();
    }

    static void SendRaw(CSocket& socket, const Bytes& bytes)
    {
        ASSERT_TRUE(socket.SendAll(bytes.data(), bytes.size()));
    }

    // Reads exactly count bytes from a raw socket.
    static Bytes ReceiveRaw(CSocket& socket, size_t count)
    {
        Bytes bytes(count);
        size_t got = 0;
        while (got < count) {
            ssize_t n = socket.Receive(bytes.data() + got, count - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        bytes.resize(got);
        return bytes;
    }

    static Bytes Record(const CGameEvent* event)
    {
        CMemoryStream stream;
        CVersionArchive ar(&stream, CArchive::store, 0);
        StoreObject(ar, event);
        ar.Flush();
        return stream.Data();
    }

    CManualEventLoop m_loop;
    CSocket m_listener;
    uint16_t m_port = 0;
};

} // namespace

VX_IMPLEMENT_CLASS(CGEMSTestBulk, CGameEvent)

TEST_F(GESocketTest, EventsTravelBothWaysThroughTheThreadsInOrder)
{
    CSocket clientEnd, serverEnd;
    ConnectRaw(clientEnd, serverEnd);
    CTestConnection server(m_loop, std::move(serverEnd));
    CTestConnection client(m_loop, std::move(clientEnd), kEventsFromServer);
    server.Start();
    client.Start();
    EXPECT_NE(server.GetConnectionId(), client.GetConnectionId());

    for (int32_t v : {5, -1, 7})
        client.SendEvent(Input(v));
    auto* both = new CGEXXTestBoth;
    both->target = 3;
    server.SendEvent(new CGEMSTestOutput);
    server.SendEvent(both);
    client.SendEvent(new CGEXXTestBoth);

    ASSERT_TRUE(RunUntil([&] { return server.m_received.size() == 4 && client.m_received.size() == 2; }));
    EXPECT_EQ(server.m_received,
              (std::vector<std::string>{"CGESMTestInput", "CGESMTestInput", "CGESMTestInput",
                                        "CGEXXTestBoth"}));
    EXPECT_EQ(server.m_values, (std::vector<int32_t>{5, -1, 7}));
    EXPECT_EQ(client.m_received, (std::vector<std::string>{"CGEMSTestOutput", "CGEXXTestBoth"}));
    EXPECT_EQ(client.m_targets, (std::vector<int32_t>{-1, 3}));
    EXPECT_EQ(server.m_closed + client.m_closed, 0);
    EXPECT_TRUE(server.IsConnected());
}

TEST_F(GESocketTest, EachRecordIsOnTheWireAtOnceInTheNetworkForm)
{
    CSocket client;
    auto connection = Serve(client);
    auto* first = new CGEMSTestOutput;
    first->time = 0x01020304;
    first->target = 2;
    first->treatmentNumber = 1;
    first->owner = -1;
    // The network form has no version in front of the first record.
    const Bytes expected = {0, 15, 'C', 'G', 'E', 'M', 'S', 'T', 'e', 's', 't', 'O', 'u', 't',
                            'p', 'u', 't', 0x0A, 0x00, 0x00, 0x80, 0x04, 0x03, 0x02, 0x01, 0,
                            0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(Record(first), expected);
    connection->SendEvent(first);
    // Only this record is waiting: it arrives without more data behind it.
    EXPECT_EQ(ReceiveRaw(client, expected.size()), expected);

    auto* second = new CGEXXTestBoth;
    Bytes secondBytes = Record(second);
    connection->SendEvent(second);
    EXPECT_EQ(ReceiveRaw(client, secondBytes.size()), secondBytes);
}

TEST_F(GESocketTest, NullEventEndsTheSendThreadQuietlyAndTheNextEventStartsANewOne)
{
    CSocket client;
    auto connection = Serve(client);
    auto* a = new CGEMSTestOutput;
    auto* b = new CGEXXTestBoth;
    Bytes expected = Record(a);
    Bytes bBytes = Record(b);
    expected.insert(expected.end(), bBytes.begin(), bBytes.end());
    connection->SendEvent(a);
    connection->SendEvent(b);
    connection->SendEvent(nullptr);
    EXPECT_EQ(ReceiveRaw(client, expected.size()), expected);

    // Events sent right behind the null are never stranded, whether or not that thread ended.
    for (int round = 0; round < 20; ++round) {
        auto* c = new CGEMSTestOutput;
        Bytes cBytes = Record(c);
        connection->SendEvent(c);
        connection->SendEvent(nullptr);
        ASSERT_EQ(ReceiveRaw(client, cBytes.size()), cBytes) << round;
    }
    m_loop.RunPending();
    EXPECT_EQ(connection->m_closed, 0);
    EXPECT_TRUE(connection->IsConnected());
}

TEST_F(GESocketTest, ReceivedNullRecordsAreEntriesAndLateNotificationsFindNothing)
{
    CSocket client;
    auto connection = Serve(client);
    CGESMTestInput input;
    input.m_value = 42;
    Bytes bytes = {1};
    Bytes record = Record(&input);
    bytes.insert(bytes.end(), record.begin(), record.end());
    bytes.push_back(1);
    SendRaw(client, bytes);
    ASSERT_TRUE(RunUntil([&] { return connection->m_notifications == 3; }));
    EXPECT_EQ(connection->m_received, (std::vector<std::string>{"null", "CGESMTestInput", "null"}));
    EXPECT_EQ(connection->m_values, (std::vector<int32_t>{42}));
    EXPECT_FALSE(connection->HasReceivedEvents());
    EXPECT_EQ(connection->GetReceivedEvent(), nullptr);
}

TEST_F(GESocketTest, PeerClosingGivesExactlyOneClosedNotification)
{
    CSocket client;
    auto connection = Serve(client);
    SendRaw(client, Record(std::make_unique<CGESMTestInput>().get()));
    ASSERT_TRUE(RunUntil([&] { return connection->m_received.size() == 1; }));
    client.Close();
    ASSERT_TRUE(RunUntil([&] { return connection->m_closed > 0; }));
    EXPECT_FALSE(connection->IsConnected());

    // A write on the broken connection starts nothing and breaks nothing further; the events
    // stay queued and are deleted unsent with the connection.
    int deleted = 0;
    for (int tag = 0; tag < 3; ++tag) {
        auto* e = new CGEMMTestInternal(0, -2, tag);
        e->m_onDelete = [&](int) { ++deleted; };
        connection->SendEvent(e);
    }
    connection->Disconnect();
    m_loop.RunPending();
    EXPECT_EQ(connection->m_closed, 1);
    EXPECT_EQ(deleted, 0);
    connection.reset();
    EXPECT_EQ(deleted, 3);
}

TEST_F(GESocketTest, DisconnectEndsTheConnectionOnceAndThePeerSeesTheEnd)
{
    CSocket client;
    auto connection = Serve(client);
    connection->Disconnect();
    ASSERT_TRUE(RunUntil([&] { return connection->m_closed > 0; }));
    uint8_t b;
    EXPECT_EQ(client.Receive(&b, 1), 0);
    connection->Disconnect();
    m_loop.RunPending();
    EXPECT_EQ(connection->m_closed, 1);
}

TEST_F(GESocketTest, DamagedOrRefusedInputClosesOnlyThatConnection)
{
    CGESMTestInput good;
    good.m_value = 9;
    const Bytes goodRecord = Record(&good);
    CGEMMTestInternal internal;
    CGEMSTestOutput output;
    // A string length far beyond any real message, and then the client hangs up.
    Bytes hugeString = {0, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x0F, 'C'};
    struct Case {
        const char* name;
        Bytes bytes;
        bool closeAfter;
    };
    const std::vector<Case> cases = {
        {"unknown tag", {7}, false},
        {"unknown class", {0, 11, 'C', 'G', 'E', 'S', 'M', 'N', 'o', 'S', 'u', 'c', 'h'}, false},
        {"server-internal class from a client", Record(&internal), false},
        {"server-to-client class from a client", Record(&output), false},
        {"not an event", {0, 4, 'C', 'X', 'Y', 'Z'}, false},
        {"record cut off", Bytes(goodRecord.begin(), goodRecord.end() - 3), true},
        {"huge string length", hugeString, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSocket goodClient, badClient;
        auto goodConnection = Serve(goodClient);
        auto badConnection = Serve(badClient);
        // A good record in front of the damage is delivered.
        Bytes bytes = goodRecord;
        bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
        SendRaw(badClient, bytes);
        if (c.closeAfter)
            badClient.Shutdown();
        ASSERT_TRUE(RunUntil([&] { return badConnection->m_closed > 0; }));
        EXPECT_EQ(badConnection->m_values, (std::vector<int32_t>{9}));
        EXPECT_FALSE(badConnection->IsConnected());
        // The server's end is shut: the bad client sees the end of its connection.
        uint8_t b;
        EXPECT_EQ(badClient.Receive(&b, sizeof b), 0);

        // The other connection goes on both ways.
        SendRaw(goodClient, goodRecord);
        ASSERT_TRUE(RunUntil([&] { return goodConnection->m_values.size() == 1; }));
        auto* reply = new CGEMSTestOutput;
        Bytes replyBytes = Record(reply);
        goodConnection->SendEvent(reply);
        EXPECT_EQ(ReceiveRaw(goodClient, replyBytes.size()), replyBytes);
        EXPECT_EQ(goodConnection->m_closed, 0);
        EXPECT_TRUE(goodConnection->IsConnected());
        EXPECT_EQ(badConnection->m_closed, 1);
    }
}

TEST_F(GESocketTest, DestroyingAConnectionStopsAndJoinsBlockedThreads)
{
    // Receive thread waiting for data, send thread waiting for events.
    {
        CSocket client;
        auto connection = Serve(client);
        auto* e = new CGEMSTestOutput;
        Bytes bytes = Record(e);
        connection->SendEvent(e);
        EXPECT_EQ(ReceiveRaw(client, bytes.size()), bytes);
        connection.reset();
        uint8_t b;
        EXPECT_EQ(client.Receive(&b, 1), 0);
        // The notification of the stopped threads, if any, finds no connection.
        m_loop.RunPending();
    }
    // Send thread blocked on a client that does not read, with events still queued.
    {
        CSocket client;
        auto connection = Serve(client);
        for (int i = 0; i < 16; ++i) {
            auto* bulk = new CGEMSTestBulk;
            bulk->m_payload.assign(1u << 20, char('a' + i));
            connection->SendEvent(bulk);
        }
        connection.reset();
        m_loop.RunPending();
    }
    // Never started: nothing to stop.
    {
        CSocket client, server;
        ConnectRaw(client, server);
        CTestConnection idle(m_loop, std::move(server));
    }
}

TEST_F(GESocketTest, AFloodingClientIsHeldBackUntilTheUserInterfaceThreadCatchesUp)
{
    CSocket client;
    auto connection = Serve(client);
    constexpr int32_t kCount = int32_t(CGESocket::kMaxReceivedWaiting) * 2 + 500;
    Bytes stream;
    for (int32_t v = 0; v < kCount; ++v) {
        CGESMTestInput input;
        input.m_value = v;
        Bytes record = Record(&input);
        stream.insert(stream.end(), record.begin(), record.end());
    }
    // About 1 MB: more than the receive side takes while the loop does not run, so the writer
    // has a thread of its own.
    std::thread writer([&] { client.SendAll(stream.data(), stream.size()); });

    // Without the loop running, the receive thread stops at the limit of waiting entries.
    // (The deadline only guards against a hang.)
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (m_loop.GetPendingCount() < CGESocket::kMaxReceivedWaiting &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(m_loop.GetPendingCount(), CGESocket::kMaxReceivedWaiting);
    EXPECT_TRUE(connection->HasReceivedEvents());

    ASSERT_TRUE(RunUntil([&] { return connection->m_values.size() == size_t(kCount); }));
    writer.join();
    for (int32_t v = 0; v < kCount; ++v)
        ASSERT_EQ(connection->m_values[size_t(v)], v);
    EXPECT_EQ(connection->m_closed, 0);
}
