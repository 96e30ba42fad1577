#pragma once
// Shared by the tests of the connections and the listener: a connection that records what it
// sees, raw loopback clients that write and read bytes as a client program would, and a loop
// that the test runs until a condition holds.

#include "ProtocolTestEvents.h"
#include "TestClient.h"

#include "core/objects/VersionArchive.h"
#include "platform/EventLoop.h"
#include "platform/Socket.h"
#include "platform/Stream.h"
#include "protocol/GESocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using Bytes = std::vector<uint8_t>;

// An event with a payload of any size, to fill the socket buffers or to make long records; one
// class for each direction.
class CTestBulk : public CGameEvent {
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
};

class CGEMSTestBulk : public CTestBulk {
    VX_DECLARE_CLASS(CGEMSTestBulk)
public:
    EEXObject* Clone() const override { return new CGEMSTestBulk(*this); }
};

class CGESMTestBulk : public CTestBulk {
    VX_DECLARE_CLASS(CGESMTestBulk)
public:
    EEXObject* Clone() const override { return new CGESMTestBulk(*this); }
};

// A connection that drains its receive queue on every notification and counts what it sees.
// By default it reads as the server reads its clients, with the test events of that direction.
class CTestConnection : public CGESocket {
public:
    CTestConnection(CEventLoop& loop, CSocket&& connection,
                    std::shared_ptr<const CWireRules> rules = TestRulesFromClients())
        : CGESocket(loop, std::move(connection), std::move(rules))
    {
    }

    void OnEventsReceived() override
    {
        ++m_notifications;
        while (HasReceivedEvents()) {
            std::unique_ptr<CGameEvent> event = GetReceivedEvent();
            m_received.push_back(event ? event->GetRuntimeClass()->m_lpszClassName : "null");
            if (auto* input = dynamic_cast<CGESMTestInput*>(event.get()))
                m_values.push_back(input->m_value);
            if (auto* bulk = dynamic_cast<CTestBulk*>(event.get()))
                m_payloads.push_back(bulk->m_payload);
            if (event) {
                m_targets.push_back(event->target);
                m_owners.push_back(event->owner);
            }
            if (m_keepEvents && event)
                m_events.push_back(std::move(event));
        }
    }
    void OnConnectionClosed() override
    {
        ++m_closed;
        m_receivedAtClose = m_received.size();
    }
    void OnDeadline() override { ++m_deadlines; }

    int m_notifications = 0;
    int m_deadlines = 0;
    int m_closed = 0;
    size_t m_receivedAtClose = 0;
    std::vector<std::string> m_received;
    std::vector<int32_t> m_values;
    std::vector<std::string> m_payloads;
    std::vector<int32_t> m_targets;
    std::vector<int32_t> m_owners;
    // With m_keepEvents, the events received (null records left out).
    bool m_keepEvents = false;
    std::vector<std::unique_ptr<CGameEvent>> m_events;
};

// Lowers the soft open-file limit for the scope so that at most `spare` (0 or 1) more
// descriptors can be made: the limit is the lowest free descriptor number plus spare.
// The sanitizers of the test build need descriptors of their own the first time they check a
// class, so a test runs the same code once with descriptors before, and keeps the scope short.
class CScopedFileLimit {
public:
    explicit CScopedFileLimit(int spare)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowest);
        rlimit lowered = m_saved;
        lowered.rlim_cur = rlim_t(lowest + spare);
        m_limit = long(lowered.rlim_cur);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~CScopedFileLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    CScopedFileLimit(const CScopedFileLimit&) = delete;
    CScopedFileLimit& operator=(const CScopedFileLimit&) = delete;
    long GetLimit() const { return m_limit; }

private:
    rlimit m_saved{};
    long m_limit = 0;
};

// The handle of this process's listening socket on the port, or -1.
inline int FindListeningHandle(uint16_t port)
{
    int found = -1;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        int fd = std::atoi(entry->d_name);
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        int listening = 0;
        socklen_t optLen = sizeof listening;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0 &&
            addr.sin_family == AF_INET && ntohs(addr.sin_port) == port &&
            ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &optLen) == 0 && listening)
            found = fd;
    }
    ::closedir(dir);
    return found;
}

// The accept queue of a listening socket: how many requests wait, and how many may.
struct CAcceptQueue {
    unsigned waiting = 0;
    unsigned backlog = 0;
};
inline CAcceptQueue GetAcceptQueue(int listeningHandle)
{
    tcp_info info{};
    socklen_t len = sizeof info;
    CAcceptQueue queue;
    // For a listening socket the system reports the queue in these two fields.
    if (::getsockopt(listeningHandle, IPPROTO_TCP, TCP_INFO, &info, &len) == 0) {
        queue.waiting = info.tcpi_unacked;
        queue.backlog = info.tcpi_sacked;
    }
    return queue;
}

// The number of threads of the process.
inline int CountThreads()
{
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                ++count;
        ::closedir(dir);
    }
    return count;
}

inline std::unique_ptr<CGESMTestInput> Input(int32_t value)
{
    auto e = std::make_unique<CGESMTestInput>();
    e->m_value = value;
    return e;
}

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestEvents();
        RegisterClass(VX_RUNTIME_CLASS(CGEMSTestBulk));
        RegisterClass(VX_RUNTIME_CLASS(CGESMTestBulk));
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

    // A scripted client whose waits keep this test's loop going.
    CTestClient MakeClient()
    {
        return CTestClient([this](int64_t ms) { m_loop.WaitAndRunPending(ms); });
    }

    // A started server connection for a scripted client, reading with the rules (by default
    // the server's rules for its clients, without the test events).
    std::unique_ptr<CTestConnection> Serve(
        CTestClient& client, std::shared_ptr<const CWireRules> rules = CWireRules::FromClients())
    {
        CSocket server;
        ConnectRaw(client.GetSocket(), server);
        auto connection =
            std::make_unique<CTestConnection>(m_loop, std::move(server), std::move(rules));
        connection->Start();
        return connection;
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

    static Bytes Record(const CGameEvent* event) { return CTestClient::RecordOf(event); }

    // The records of inputs with the values 0 to count - 1, one after the other.
    static Bytes InputRecords(int32_t count)
    {
        Bytes stream;
        for (int32_t v = 0; v < count; ++v) {
            CGESMTestInput input;
            input.m_value = v;
            Bytes record = Record(&input);
            stream.insert(stream.end(), record.begin(), record.end());
        }
        return stream;
    }

    CManualEventLoop m_loop;
    CSocket m_listener;
    uint16_t m_port = 0;
};
