// The server's connections over loopback: the listener hands each accepted client to the
// matcher, and the scripted test clients play the subjects.

#include "session/runtime/SessionTestSupport.h"

#include "protocol/TestClient.h"

#include "calc/tables/DBModification.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/services/SystemHelpers.h"
#include "platform/Clock.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/GEHandler.h"
#include "protocol/InputMessages.h"
#include "protocol/SessionMessages.h"
#include "protocol/StageMessages.h"
#include "protocol/WireRules.h"
#include "protocol/TableMessages.h"
#include "session/clients/ChangePropagation.h"
#include "session/clients/ClientEntryLimit.h"
#include "session/clients/ServerListeningSocket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <poll.h>
#include <thread>
#include <sys/socket.h>

namespace {

// The server's event handler as the tests see it: every event that reaches it, kept with the
// sender it came with.
class CKeepingHandler : public CGEHandler {
public:
    void HandleEvent(CGameEvent* event) override
    {
        if (m_onEvent)
            m_onEvent(*event);
        m_senders.push_back(event->m_sender);
        m_events.emplace_back(static_cast<CGameEvent*>(event->Clone()));
        if (auto* line = dynamic_cast<CGESMTimeLog*>(event))
            m_clientTexts.push_back(line->m_clientText);  // not cloned
    }
    std::vector<std::unique_ptr<CGameEvent>> m_events;
    std::vector<std::string> m_clientTexts;
    std::vector<CPlayer*> m_senders;
    std::function<void(const CGameEvent&)> m_onEvent;  // sees each event first
};

class CCountingMonitor : public IConnectionMonitor {
public:
    void UpdateAllViews() override { ++m_updates; }
    int m_updates = 0;
};

class ServerConnection : public RunningSessionTest {
public:
    void SetUp() override
    {
        RunningSessionTest::SetUp();
        m_listener = std::make_unique<CServerListeningSocket>(m_loop, m_handler, Matcher());
        ASSERT_EQ(m_listener->Listen("127.0.0.1", 0), 0);
        m_port = m_listener->GetLocalPort();
        ASSERT_TRUE(GetProgramVersion(m_version));
        Matcher().SetConnectionsDoc(&m_monitor);
    }
    void TearDown() override
    {
        m_listener.reset();
        Matcher().SetConnectionsDoc(nullptr);
        Matcher().RemoveAllConnections();
        RunningSessionTest::TearDown();
    }

    // A connected scripted client whose waits keep the server's loop going.
    std::unique_ptr<CTestClient> Connect()
    {
        auto client =
            std::make_unique<CTestClient>([this](int64_t ms) { m_loop.WaitAndRunPending(ms); });
        EXPECT_TRUE(client->Connect(m_port));
        return client;
    }

    // Connects, says hello with the name and waits for the server's answer.
    std::unique_ptr<CTestClient> ConnectNamed(const std::string& name)
    {
        auto client = Connect();
        Hello(*client, name);
        EXPECT_NE(client->WaitFor<CGEMSFirstInfoToClient>(), nullptr) << name;
        return client;
    }

    static void HelloWith(CTestClient& client, const std::string& name, const std::string& version)
    {
        CGESMClientInfo info;
        info.m_name = name;
        info.m_IPAddress = "10.0.0." + std::to_string(name.size());
        info.m_version = version;
        ASSERT_TRUE(client.Send(info));
    }
    void Hello(CTestClient& client, const std::string& name) { HelloWith(client, name, m_version); }

    bool RunUntil(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition() && std::chrono::steady_clock::now() < deadline)
            m_loop.WaitAndRunPending(20);
        return condition();
    }

    // Reads exactly count bytes from the client's socket while the server's loop runs; fewer
    // when the server ends the connection or the deadline passes.
    Bytes ReadRaw(CTestClient& client, size_t count)
    {
        Bytes bytes(count);
        size_t got = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (got < count && std::chrono::steady_clock::now() < deadline) {
            m_loop.WaitAndRunPending(5);
            const ssize_t n = ::recv(client.GetSocket().GetHandle(), bytes.data() + got,
                                     count - got, MSG_DONTWAIT);
            if (n == 0)
                break;
            if (n > 0)
                got += size_t(n);
        }
        bytes.resize(got);
        return bytes;
    }

    // The class names of the events the handler got.
    std::vector<std::string> Received() const
    {
        std::vector<std::string> names;
        for (const auto& event : m_handler.m_events)
            names.push_back(event->GetRuntimeClass()->m_lpszClassName);
        return names;
    }

    CKeepingHandler m_handler;
    std::unique_ptr<CServerListeningSocket> m_listener;
    CCountingMonitor m_monitor;
    uint16_t m_port = 0;
    std::string m_version;
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(ServerConnection, TheHelloIsAnsweredWithTheExactFirstInfoRecord)
{
    auto client = Connect();
    ASSERT_TRUE(RunUntil([&] { return Matcher().GetConnectionCount() == 1; }));
    const int64_t before = GetCurrentTimeSeconds();
    Hello(*client, "pc1");

    // Base fields (creation time, target -1, treatment -1, owner -2), the session name, the flag.
    const auto expected = [](int64_t time) {
        return Record("CGEMSFirstInfoToClient",
                      Concat({BaseFields(time, -1, -1, -2), Str("s1"), I32(1)}));
    };
    const Bytes bytes = ReadRaw(*client, expected(0).size());
    ASSERT_EQ(bytes.size(), expected(0).size());
    // The time is the eight bytes after the marker, behind the record header.
    const size_t timeAt =
        expected(0).size() - Concat({BaseFields(0, -1, -1, -2), Str("s1"), I32(1)}).size() + 4;
    int64_t time = 0;
    for (int i = 7; i >= 0; --i)
        time = (time << 8) | bytes[timeAt + size_t(i)];
    EXPECT_GE(time, before);
    EXPECT_LE(time, GetCurrentTimeSeconds());
    EXPECT_EQ(bytes, expected(time));

    // The connection knows its client; the hello reaches the handler after the handshake.
    CGEServerSocket* connection = Matcher().GetConnectionAt(0);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->GetName(), "pc1");
    EXPECT_EQ(connection->GetIPAddress(), "10.0.0.3");
    EXPECT_EQ(connection->GetVersion(), m_version);
    ASSERT_TRUE(RunUntil([&] { return m_handler.m_events.size() == 1; }));
    EXPECT_EQ(Received(), Names{"CGESMClientInfo"});
    EXPECT_EQ(m_handler.m_senders[0], nullptr);
    EXPECT_TRUE(m_ui.m_shown.empty());
    // The clients file lists the free connection with its name.
    EXPECT_EQ(m_dir.Read("s1_clients.txt"), "pc1\t10.0.0.3\t.\r\n");
}

TEST_F(ServerConnection, AnotherVersionIsToldToTheClientAndToTheExperimenter)
{
    std::string other = m_version;
    other.back() = other.back() == '9' ? '8' : char(other.back() + 1);
    auto client = Connect();
    HelloWith(*client, "pc1", other);
    auto answer = client->WaitFor<CGEMSFirstInfoToClient>();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->m_versioOK, 0);
    EXPECT_EQ(answer->m_sessionName, "s1");
    ASSERT_TRUE(RunUntil([&] { return !m_ui.m_shown.empty(); }));
    EXPECT_EQ(m_ui.m_shown,
              Names{"Client with  version " + other + " connecting. My version " + m_version});
    // The connection stays and works on.
    EXPECT_EQ(Matcher().GetConnectionAt(0)->GetName(), "pc1");
    ASSERT_TRUE(client->Send(CGEXXChangeState(1)));
    ASSERT_TRUE(RunUntil([&] { return m_handler.m_events.size() == 2; }));
    EXPECT_EQ(Received(), (Names{"CGESMClientInfo", "CGEXXChangeState"}));
}

TEST_F(ServerConnection, AHelloWithoutVersionIsToldWithTheClientAndItsAddress)
{
    auto client = Connect();
    HelloWith(*client, "pc1", "");
    auto answer = client->WaitFor<CGEMSFirstInfoToClient>();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->m_versioOK, 0);
    ASSERT_TRUE(RunUntil([&] { return !m_ui.m_shown.empty(); }));
    // The address the connection came from, not the one the hello claims (10.0.0.3).
    EXPECT_EQ(Matcher().GetConnectionAt(0)->GetPeerAddress(), "127.0.0.1");
    EXPECT_EQ(m_ui.m_shown,
              Names{"Client \"pc1\" at 127.0.0.1 connecting without a version: its hello names "
                    "none. My version " +
                    m_version});
}

TEST_F(ServerConnection, EveryEventCarriesItsTimeOfReceiptAndItsSubject)
{
    CPlayer* player = Matcher().GetPlayers().AddPlayer("pc1");
    auto free = ConnectNamed("free7");
    auto subject = ConnectNamed("pc1");
    ASSERT_TRUE(RunUntil([&] { return m_handler.m_events.size() == 2; }));
    EXPECT_EQ(player->GetConnection(), Matcher().GetConnectionAt(0));

    const int64_t before = GetCurrentTimeSeconds();
    CGESMTimeLog line;
    line.time = 5;
    line.m_descriptionStr = "stage\t1";
    ASSERT_TRUE(free->Send(line));
    ASSERT_TRUE(RunUntil([&] { return m_handler.m_events.size() == 3; }));
    ASSERT_TRUE(subject->Send(line));
    ASSERT_TRUE(RunUntil([&] { return m_handler.m_events.size() == 4; }));
    CGEXXChangeState change(1);
    change.time = 5;
    ASSERT_TRUE(subject->Send(change));
    ASSERT_TRUE(RunUntil([&] { return m_handler.m_events.size() == 5; }));

    EXPECT_EQ(Received(), (Names{"CGESMClientInfo", "CGESMClientInfo", "CGESMTimeLog",
                                 "CGESMTimeLog", "CGEXXChangeState"}));
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_GE(m_handler.m_events[i]->time, before) << i;
        EXPECT_LE(m_handler.m_events[i]->time, GetCurrentTimeSeconds()) << i;
    }
    EXPECT_EQ(m_handler.m_senders,
              (std::vector<CPlayer*>{nullptr, player, nullptr, player, player}));
    EXPECT_EQ(m_handler.m_clientTexts, (Names{"?\tfree7", "1\tpc1"}));
}

TEST_F(ServerConnection, AReconnectingClientTakesOverItsSubjectAndEachCloseIsToldOnce)
{
    CPlayer* player = Matcher().GetPlayers().AddPlayer("pc1");
    auto first = ConnectNamed("pc1");
    auto other = ConnectNamed("pc2");
    CGEServerSocket* firstConnection = player->GetConnection();
    ASSERT_NE(firstConnection, nullptr);

    // A second connection of the same name while the first is open: the first is dropped, the
    // subject has the new one, in its place before the free connection.
    auto second = ConnectNamed("pc1");
    EXPECT_TRUE(first->WaitForEnd());
    EXPECT_EQ(Matcher().GetConnectionCount(), 2);
    CGEServerSocket* secondConnection = player->GetConnection();
    ASSERT_NE(secondConnection, nullptr);
    EXPECT_EQ(Matcher().GetConnectionAt(0), secondConnection);
    EXPECT_EQ(Matcher().GetConnectionAt(1)->GetName(), "pc2");
    EXPECT_EQ(Matcher().GetRowCount(), 2);

    // The old connection's end removes nothing more: after another round trip the subject
    // still has its new connection.
    ASSERT_TRUE(second->Send(CGEXXChangeState(1)));
    ASSERT_TRUE(RunUntil([&] { return Received().back() == "CGEXXChangeState"; }));
    EXPECT_EQ(m_handler.m_senders.back(), player);
    EXPECT_EQ(player->GetConnection(), secondConnection);

    // The client closes: its connection is removed, once; the subject keeps its place.
    const int updates = m_monitor.m_updates;
    second->Close();
    ASSERT_TRUE(RunUntil([&] { return Matcher().GetConnectionCount() == 1; }));
    EXPECT_EQ(player->GetConnection(), nullptr);
    EXPECT_EQ(m_monitor.m_updates, updates + 1);
    EXPECT_EQ(m_dir.Read("s1_clients.txt").substr(0, 8), "pc1\t\tx\t0");

    // And reconnecting after the close gives it back (the monitor is told of the new
    // connection and of its name).
    auto third = ConnectNamed("pc1");
    EXPECT_EQ(m_monitor.m_updates, updates + 3);
    EXPECT_EQ(player->GetConnection(), Matcher().GetConnectionAt(0));
    EXPECT_EQ(Matcher().GetConnectionCount(), 2);
    EXPECT_FALSE(other->IsEnded());
}

// Clients that say hello at once, and one more after them, while the loop is busy: every hello
// is answered before the session handles the first of them (a welcome), so a client that comes
// in the middle of the opening rush does not wait for the welcomes of those before it; the
// session then takes the hellos in the order they came (the names too), each client's events
// after its hello.
TEST_F(ServerConnection, EveryHelloIsAnsweredBeforeTheSessionHandlesTheFirst)
{
    constexpr int kClients = 20;
    std::vector<std::unique_ptr<CTestClient>> clients;
    for (int i = 0; i <= kClients; ++i)
        clients.push_back(Connect());
    ASSERT_TRUE(RunUntil([&] { return Matcher().GetConnectionCount() == kClients + 1; }));
    m_loop.RunPending();
    // The connections whose hello was answered when the first hello is handled: answered and
    // held for the session's turn, or (the first) named.
    int answeredAtFirstHello = -1;
    m_handler.m_onEvent = [&](const CGameEvent& event) {
        if (answeredAtFirstHello < 0 && dynamic_cast<const CGESMClientInfo*>(&event)) {
            answeredAtFirstHello = 0;
            for (int i = 0; i < Matcher().GetConnectionCount(); ++i) {
                const CGEServerSocket* connection = Matcher().GetConnectionAt(i);
                if (connection->IsHolding() || !connection->GetName().empty())
                    ++answeredAtFirstHello;
            }
        }
    };
    // The rush, each hello with a line after it; then the one more.
    Names expected;
    for (int i = 0; i < kClients; ++i) {
        const std::string name = "pc" + std::to_string(i + 1);
        Hello(*clients[size_t(i)], name);
        CGESMTimeLog line;
        line.m_descriptionStr = name;
        ASSERT_TRUE(clients[size_t(i)]->Send(line));
        expected.push_back("CGESMClientInfo");
        expected.push_back("CGESMTimeLog");
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (m_loop.GetPendingCount() < size_t(2 * kClients) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    Hello(*clients.back(), "late");
    expected.push_back("CGESMClientInfo");
    while (m_loop.GetPendingCount() < size_t(2 * kClients + 1) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GE(m_loop.GetPendingCount(), size_t(2 * kClients + 1));

    for (auto& client : clients)
        EXPECT_NE(client->WaitFor<CGEMSFirstInfoToClient>(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return m_handler.m_events.size() == expected.size(); }));
    EXPECT_EQ(answeredAtFirstHello, kClients + 1);
    EXPECT_EQ(Received(), expected);
    for (int i = 0; i <= kClients; ++i) {
        const auto* hello =
            dynamic_cast<const CGESMClientInfo*>(m_handler.m_events[size_t(2 * i)].get());
        ASSERT_NE(hello, nullptr);
        EXPECT_EQ(hello->m_name, i < kClients ? "pc" + std::to_string(i + 1) : "late");
        if (i < kClients) {
            EXPECT_EQ(m_handler.m_clientTexts[size_t(i)], "?\tpc" + std::to_string(i + 1));
        }
    }
    m_handler.m_onEvent = nullptr;
}

// A client sends an input and connects again at once while the server's loop is busy (here: runs
// nothing): the input it had delivered on its old connection is handled, with its subject,
// before the new connection takes the subject's place; so when the old connection has closed,
// and so when the input comes after the new hello but before the loop has come to the new
// connection (the old connection's inputs are all handled before the takeover).
TEST_F(ServerConnection, AReconnectingClientsDeliveredInputsComeBeforeItsTakeover)
{
    enum EWhen { kBeforeTheHello, kBeforeTheHelloAndClosed, kAfterTheHello };
    const struct {
        const char* name;
        EWhen when;
    } cases[] = {
        {"pc1", kBeforeTheHello}, {"pc2", kBeforeTheHelloAndClosed}, {"pc3", kAfterTheHello}};
    // Waits until the loop has that many jobs waiting (what the I/O thread delivered).
    const auto waitForJobs = [&](size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_loop.GetPendingCount() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return m_loop.GetPendingCount() >= count;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPlayer* player = Matcher().GetPlayers().AddPlayer(c.name);
        auto first = ConnectNamed(c.name);
        auto second = Connect();
        ASSERT_TRUE(RunUntil([&] { return Matcher().GetConnectionCount() == 2; }));
        m_loop.RunPending();
        m_handler.m_events.clear();
        m_handler.m_senders.clear();

        CGESM_PGX_StageDone bid;
        bid.m_modifications.Add(
            new EEXDBModification("subjects", "Bid", 0, std::make_unique<CValueReal>(7)));
        if (c.when == kAfterTheHello) {
            // The loop answers the hello, then is busy with a job queued before the hello
            // came, during which the bid arrives: the bid's job stands behind the new
            // connection's.
            m_loop.Post([&] {
                ASSERT_TRUE(first->Send(bid));
                ASSERT_TRUE(waitForJobs(2));
            });
            Hello(*second, c.name);
            ASSERT_TRUE(waitForJobs(2));
        } else {
            ASSERT_TRUE(first->Send(bid));
            ASSERT_TRUE(waitForJobs(1));
            if (c.when == kBeforeTheHelloAndClosed) {
                first->Close();
                ASSERT_TRUE(waitForJobs(2));
            }
            Hello(*second, c.name);
            ASSERT_TRUE(waitForJobs(c.when == kBeforeTheHelloAndClosed ? 3 : 2));
        }

        EXPECT_NE(second->WaitFor<CGEMSFirstInfoToClient>(), nullptr);
        ASSERT_TRUE(RunUntil([&] { return m_handler.m_events.size() == 2; }));
        EXPECT_EQ(Received(), (Names{"CGESM_PGX_StageDone", "CGESMClientInfo"}));
        EXPECT_EQ(m_handler.m_senders, (std::vector<CPlayer*>{player, player}));
        const auto* handled = dynamic_cast<const CGESM_PGX_StageDone*>(m_handler.m_events[0].get());
        ASSERT_NE(handled, nullptr);
        EXPECT_EQ(handled->m_modifications.GetModification(0)->GetValue()->GetText(), "7");
        ASSERT_NE(player->GetConnection(), nullptr);
        EXPECT_EQ(player->GetConnection()->GetConnectionId(),
                  Matcher().GetConnectionAt(0)->GetConnectionId());
        EXPECT_EQ(Matcher().GetConnectionCount(), 1);
        if (c.when != kBeforeTheHelloAndClosed) {
            EXPECT_TRUE(first->WaitForEnd());
        }
        // The new connection goes on.
        ASSERT_TRUE(second->Send(CGEXXChangeState(1)));
        ASSERT_TRUE(RunUntil([&] { return m_handler.m_events.size() == 3; }));
        EXPECT_EQ(m_handler.m_senders.back(), player);
        second.reset();
        ASSERT_TRUE(RunUntil([&] { return Matcher().GetConnectionCount() == 0; }));
    }
}

TEST_F(ServerConnection, AConnectionKeepsItsOneName)
{
    CPlayer* player = Matcher().GetPlayers().AddPlayer("pc1");
    auto named = ConnectNamed("pc1");
    auto unnamed = Connect();
    ASSERT_TRUE(RunUntil([&] { return Matcher().GetConnectionCount() == 2; }));

    // The same name again: answered again, the state goes on.
    Hello(*named, "pc1");
    EXPECT_NE(named->WaitFor<CGEMSFirstInfoToClient>(), nullptr);
    EXPECT_EQ(player->GetConnection(), Matcher().GetConnectionAt(0));

    // An empty name would take over every connection that has not named itself: refused, and
    // only that connection goes.
    auto empty = Connect();
    ASSERT_TRUE(RunUntil([&] { return Matcher().GetConnectionCount() == 3; }));
    Hello(*empty, "");
    EXPECT_TRUE(empty->WaitForEnd());
    EXPECT_TRUE(empty->GetPassed().empty());
    ASSERT_TRUE(RunUntil([&] { return Matcher().GetConnectionCount() == 2; }));

    // Another name on a named connection: refused, the connection goes, the subject is free
    // for its client to come back, and nothing of that connection reaches the handler.
    const size_t handled = m_handler.m_events.size();
    Hello(*named, "pc9");
    ASSERT_TRUE(named->Send(CGEXXChangeState(1)));
    EXPECT_TRUE(named->WaitForEnd());
    ASSERT_TRUE(RunUntil([&] { return Matcher().GetConnectionCount() == 1; }));
    EXPECT_EQ(player->GetConnection(), nullptr);
    EXPECT_EQ(m_handler.m_events.size(), handled);
    EXPECT_FALSE(Matcher().FindClientByName("pc9").found);
    EXPECT_FALSE(unnamed->IsEnded());
}

TEST_F(ServerConnection, ClientsThatNeverNameThemselvesOrStopReadingAreClosed)
{
    m_listener->SetHelloTimeLimit(50);
    auto named = ConnectNamed("pc1");
    auto silent = Connect();
    // The silent client is closed at its deadline; the named one, whose deadline came first,
    // stays.
    EXPECT_TRUE(silent->WaitForEnd());
    ASSERT_TRUE(RunUntil([&] { return Matcher().GetConnectionCount() == 1; }));
    EXPECT_EQ(Matcher().GetConnectionAt(0)->GetName(), "pc1");
    ASSERT_TRUE(named->Send(CGEXXChangeState(1)));
    ASSERT_TRUE(RunUntil([&] { return Received().back() == "CGEXXChangeState"; }));
    EXPECT_FALSE(named->IsEnded());

    // A client that reads nothing: once its socket is full and the events waiting for it reach
    // the bound, its connection is given up instead of holding them all.
    CPlayer* player = Matcher().GetPlayers().AddPlayer("pc1");
    Matcher().TakeOverByName(Matcher().GetConnectionAt(0));
    ASSERT_EQ(player->GetConnection(), Matcher().GetConnectionAt(0));
    const std::string bulk(64 * 1024, 'b');
    for (size_t i = 0;
         i < 100000 && player->GetConnection() && player->GetConnection()->IsConnected(); ++i) {
        EXPECT_LE(player->GetConnection()->GetUnsentCount(), CGEServerSocket::kMaxUnsentEvents);
        player->SendEvent(std::make_unique<CGEMSFirstInfoToClient>(bulk, 1));
    }
    ASSERT_TRUE(RunUntil([&] { return Matcher().GetConnectionCount() == 0; }));
    EXPECT_EQ(player->GetConnection(), nullptr);
}

TEST_F(ServerConnection, MessagesKeepTheirBoundsOrCloseTheirConnection)
{
    constexpr int kRecords = CClientEntryLimit::kMaxRecordsPerEntry;
    constexpr int kPerSecond = CClientEntryLimit::kMaxMessagesPerSecond;
    constexpr int kValues = CClientEntryLimit::kMaxValuesPerMessage;
    constexpr int64_t kSecond = CClientEntryLimit::kWindowMs;
    static_assert(CClientEntryLimit::kMaxValuesPerSecond == 2 * kValues);
    enum EKind { kChat, kContract, kStageDone, kTimeLine };
    // A message: a chat line or contract of that many records, a stage's inputs of that many
    // values or a time-file line, sent after the clock moved on by advance: once the messages
    // before it have reached the handler, or (held) once they have arrived but before the
    // loop takes them, as after a stall of the loop.
    struct SEntry {
        int64_t advance;
        EKind kind;
        int records;
        bool held = false;
    };
    const auto run = [](int n, EKind kind, int records) {
        return std::vector<SEntry>(size_t(n), SEntry{0, kind, records});
    };
    const auto join = [](std::vector<SEntry> a, const std::vector<SEntry>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct SCase {
        const char* name;
        std::vector<SEntry> entries;
        size_t handled;  // of them, by the handler
        bool closed;     // the greedy client's connection
    };
    std::vector<SEntry> nextSecond = run(kPerSecond, kContract, 1);
    nextSecond[0].advance = kSecond;
    std::vector<SEntry> sameSecond = run(kPerSecond, kChat, 1);
    sameSecond[0].advance = kSecond - 1;
    // The second second's messages arrive after the first second's, which the loop takes only
    // then: each second keeps its own.
    std::vector<SEntry> afterAStall = run(kPerSecond, kChat, 1);
    afterAStall[0].advance = kSecond;
    afterAStall[0].held = true;
    // A device behind a connector's inlet: a reading (a stage's input of three values) every
    // 4 ms, 250 a second, for three seconds.
    std::vector<SEntry> device = run(750, kStageDone, 3);
    for (SEntry& entry : device)
        entry.advance = 4;
    // The largest messages, two of them in each of two seconds.
    std::vector<SEntry> largest = run(2, kStageDone, kValues);
    largest.push_back({kSecond, kStageDone, kValues});
    largest.push_back({0, kStageDone, kValues});
    const std::vector<SCase> cases = {
        {"entries of the most records", {{0, kChat, kRecords}, {0, kContract, kRecords}}, 2, false},
        {"a device at 250 readings a second of three values", device, device.size(), false},
        {"a chat line of too many records",
         {{0, kChat, 1}, {0, kChat, kRecords + 1}, {0, kChat, 1}},
         1,
         true},
        {"a contract of too many records",
         {{0, kContract, kRecords + 1}, {0, kContract, 1}},
         0,
         true},
        {"the most entries in each of two seconds", join(run(kPerSecond, kChat, 1), nextSecond),
         size_t(2 * kPerSecond), false},
        {"one entry too many within a second",
         join(join(run(1, kContract, 1), sameSecond), run(2, kChat, 1)), size_t(kPerSecond), true},
        {"the most entries in each of two seconds, taken after a stall",
         join(run(kPerSecond, kChat, 1), afterAStall), size_t(2 * kPerSecond), false},
        {"a stage's inputs of the most values", {{0, kStageDone, kValues}}, 1, false},
        {"a stage's inputs of too many values", {{0, kStageDone, kValues + 1}}, 0, true},
        {"the most messages, each a stage's inputs of many values",
         run(kPerSecond, kStageDone, 2 * kValues / kPerSecond), size_t(kPerSecond), false},
        {"one message too many within a second",
         join(run(kPerSecond - 1, kTimeLine, 1), {{0, kStageDone, 2}, {0, kTimeLine, 1}}),
         size_t(kPerSecond), true},
        {"the most values in each of two seconds", largest, largest.size(), false},
        {"one value too many within a second",
         join(run(2, kStageDone, kValues), {{0, kStageDone, 1}, {0, kTimeLine, 1}}), 2, true},
    };
    int round = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        auto greedy = ConnectNamed("greedy" + std::to_string(round));
        auto honest = ConnectNamed("honest" + std::to_string(round));
        m_handler.m_events.clear();
        m_handler.m_senders.clear();
        size_t sent = 0;
        int sendError = 0;
        for (const SEntry& entry : c.entries) {
            if (entry.held) {
                // Every message sent so far has arrived: its job waits for the loop.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (m_loop.GetPendingCount() < sent - m_handler.m_events.size() &&
                       std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ASSERT_GE(m_loop.GetPendingCount(), sent - m_handler.m_events.size());
                m_loop.AdvanceClock(entry.advance);
            } else if (entry.advance > 0) {
                ASSERT_TRUE(RunUntil([&] { return m_handler.m_events.size() == sent; }));
                m_loop.AdvanceClock(entry.advance);
            }
            CGESM_PGX_Chat line;
            CGESM_PGX_Contract contract;
            CGESM_PGX_StageDone done;
            CGESMTimeLog timeLine;
            timeLine.m_descriptionStr = "line";
            for (int r = 0; r < entry.records; ++r) {
                line.m_entry.SetValueByName("Line", line.m_entry.AddRecord(), CValueString("g"));
                contract.m_record.SetValueByName("Price", contract.m_record.AddRecord(),
                                                 CValueReal(r));
                if (entry.kind == kStageDone)
                    done.m_modifications.Add(new EEXDBModification(
                        "subjects", "Bid", 0, std::make_unique<CValueReal>(r)));
            }
            const CGameEvent* message = &line;
            if (entry.kind == kContract)
                message = &contract;
            else if (entry.kind == kStageDone)
                message = &done;
            else if (entry.kind == kTimeLine)
                message = &timeLine;
            // A closed connection may refuse what comes after; the server has decided by then.
            if (!greedy->Send(*message)) {
                sendError = errno;
                break;
            }
            ++sent;
        }
        if (c.closed) {
            EXPECT_TRUE(greedy->WaitForEnd());
            // Closed with a reset, the client's first news of the end.
            EXPECT_TRUE(sendError == ECONNRESET ||
                        (sendError == 0 && greedy->GetEndError() == ECONNRESET))
                << sendError << " " << greedy->GetEndError();
        } else
            ASSERT_TRUE(RunUntil([&] { return m_handler.m_events.size() == c.handled; }));
        // The other client goes on: its entry after all of these is taken.
        CGESM_PGX_Chat line;
        line.m_entry.SetValueByName("Line", line.m_entry.AddRecord(), CValueString("honest"));
        ASSERT_TRUE(honest->Send(line));
        ASSERT_TRUE(RunUntil([&] { return m_handler.m_events.size() == c.handled + 1; }));
        const auto* last = dynamic_cast<const CGESM_PGX_Chat*>(m_handler.m_events.back().get());
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->m_entry.GetValueCellByName("Line", 0)->GetText(), "honest");
        EXPECT_EQ(greedy->IsEnded(), c.closed);
        EXPECT_FALSE(honest->IsEnded());
        // Nothing more of the closed connection reaches the handler.
        for (int spin = 0; spin < 5; ++spin)
            m_loop.RunPending();
        EXPECT_EQ(m_handler.m_events.size(), c.handled + 1);
        greedy.reset();
        honest.reset();
        ASSERT_TRUE(RunUntil([&] { return Matcher().GetConnectionCount() == 0; }));
    }
}

// Every connection that its client's bytes or messages close gets one line on standard error,
// with the client's name and the reason.
TEST_F(ServerConnection, EveryClosedConnectionIsToldOnce)
{
    CGEMS_PGX_Unlock serverOnly(1);
    CGESMTimeLog oversized;
    oversized.m_descriptionStr.assign(CWireRules::kMaxClientRecordSize + 1, 'x');
    CGESM_PGX_Chat tooLarge;
    for (int r = 0; r < CClientEntryLimit::kMaxRecordsPerEntry + 1; ++r)
        tooLarge.m_entry.SetValueByName("Line", tooLarge.m_entry.AddRecord(), CValueString("x"));
    const struct {
        const char* name;
        Bytes bytes;
        std::string line;
    } cases[] = {
        {"garbage", Bytes(64, 0x5A), "a damaged or refused message (illegal tag)"},
        {"server-only", CTestClient::RecordOf(&serverOnly),
         "a damaged or refused message (event not accepted from this side)"},
        {"oversized", CTestClient::RecordOf(&oversized),
         "a message of more than " + std::to_string(CWireRules::kMaxClientRecordSize) + " bytes"},
        {"bounds", CTestClient::RecordOf(&tooLarge), "a chat entry of 33 records, more than 32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = ConnectNamed(c.name);
        testing::internal::CaptureStderr();
        client->SendRaw(c.bytes);  // may fail once the server has closed
        const bool ended = client->WaitForEnd();
        const bool removed = RunUntil([&] { return Matcher().GetConnectionCount() == 0; });
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ended);
        EXPECT_TRUE(removed);
        EXPECT_EQ(errors, "varnex: client \"" + std::string(c.name) + "\" sent " + c.line +
                              "; its connection is closed\n");
    }
}

TEST_F(ServerConnection, TheListenerTakesThePortOfItsChannel)
{
    const struct {
        int channel;
        uint16_t port;
    } cases[] = {{0, 7000}, {1, 7001}, {58535, 65535}, {58536, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CServerListeningSocket::GetChannelPort(c.channel), c.port) << c.channel;

    CServerListeningSocket listener(m_loop, m_handler, Matcher());
    EXPECT_EQ(listener.ListenOnChannel(58536), EINVAL);
    // A channel whose port is free here; the clients reach the server on it.
    int channel = 1200;
    while (channel < 1300 && listener.ListenOnChannel(channel) != 0)
        ++channel;
    ASSERT_LT(channel, 1300);
    EXPECT_EQ(listener.GetLocalPort(), 7000 + channel);
    CTestClient client([this](int64_t ms) { m_loop.WaitAndRunPending(ms); });
    ASSERT_TRUE(client.Connect(uint16_t(7000 + channel)));
    Hello(client, "pc1");
    EXPECT_NE(client.WaitFor<CGEMSFirstInfoToClient>(), nullptr);
}

TEST_F(ServerConnection, AStepsChangesReachTheClientsOfItsTreatmentAfterTheLog)
{
    CGameSafe& log = OpenLog();
    // pc1 and pc2 are subjects of treatment 4, pc3 of treatment 5; pc4, of treatment 4 too,
    // is a connection of the server alone that shows when the session hands the step over.
    std::vector<std::unique_ptr<CTestClient>> clients;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "pc" + std::to_string(i + 1);
        Matcher().GetPlayers().AddPlayer(name)->SetTreatmentNumber(i < 2 ? 4 : 5);
        clients.push_back(ConnectNamed(name));
    }
    Build({"pc4"});
    Matcher().GetPlayers().GetAt(3)->SetTreatmentNumber(4);

    // The treatment's tables and what its clients' screens use.
    CMultiVarTable values, screens;
    values.AddTable("subjects");
    values.AddTable("logfile");
    for (int r = 0; r < 2; ++r)
        values.AddRecord("subjects");
    values.ClearChangeInfo();
    screens.AddTable("subjects");
    screens.FindTable("subjects")->AddVariable("Profit", CValueReal());
    screens.AddTable("logfile");
    screens.FindTable("logfile")->AddVariable("Text", CValueString());

    // One step: both subjects' profits, a secret and a log line.
    for (int r = 0; r < 2; ++r) {
        values.SetContext1("subjects", r);
        values.SetVariable("Profit", CValueReal(10 + r), 0);
        values.SetVariable("Secret", CValueInt(r), 0);
    }
    values.SetContext1("logfile", values.AddRecord("logfile"));
    values.SetVariable("Text", CValueString("x"), 0);
    int loggedWhenSent = -1;
    m_onSent = [&](const CSentEvent&) {
        loggedWhenSent = 0;
        ReadGameSafe(log.GetPath(), [&](CGameEvent&) { ++loggedWhenSent; });
    };
    LogAndSendChanges(Session(), values, 4, 2, screens);
    values.ClearChangeInfo();
    m_onSent = nullptr;
    EXPECT_EQ(loggedWhenSent, 1);
    EXPECT_EQ(SentTo(3), Names{"CGEMS_PGX_DBModify"});

    // Each client of treatment 4 receives the one message: the rows with what the screens
    // use, and nothing of "logfile".
    for (int i = 0; i < 2; ++i) {
        auto message = clients[size_t(i)]->WaitFor<CGEMS_PGX_DBModify>();
        ASSERT_NE(message, nullptr) << i;
        EXPECT_TRUE(clients[size_t(i)]->GetPassed().empty());
        EXPECT_EQ(message->treatmentNumber, 4);
        EXPECT_EQ(message->target, i);
        ASSERT_EQ(message->GetModificationCount(), 1);
        const CDBModification& entry = *message->GetModification(0);
        EXPECT_EQ(entry.m_DB, "subjects");
        EXPECT_TRUE(entry.IsOperation(DBChangeRecord));
        ASSERT_EQ(entry.m_values.GetColumnCount(), 1);
        EXPECT_EQ(entry.m_values.GetVariableName(0), "Profit");
        ASSERT_EQ(entry.m_values.GetRecordCount(), 2);
        EXPECT_EQ(entry.m_values.GetValueCell(0, 1)->GetText(), "11");
    }
    // The client of treatment 5 gets nothing before what is sent to it next.
    Matcher().GetPlayers().GetAt(2)->SendEvent(std::make_unique<CGEMSIDInfo>());
    EXPECT_NE(clients[2]->WaitFor<CGEMSIDInfo>(), nullptr);
    EXPECT_TRUE(clients[2]->GetPassed().empty());

    // The log holds the step whole, "logfile" included.
    std::vector<std::string> logged;
    ReadGameSafe(log.GetPath(), [&](CGameEvent& event) {
        for (const auto& entry : dynamic_cast<CGEMS_PGX_DBModify&>(event).m_modifications)
            logged.push_back(entry->m_DB);
    });
    EXPECT_EQ(logged, (Names{"subjects", "logfile"}));
}
