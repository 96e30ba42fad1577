// The connections under load: N clients on loopback each send a small event, wait for the
// server's answer and send the next (a closed loop), against
//   plain   a hand-written echo server (one thread, epoll, bytes sent back as they come), and
//   Varnex  the server's own connections: a CPlainEventLoop, a CListeningSocket and one
//           CGESocket per client that reads each event and sends it back,
// measured one after the other in the same run with the same clients and the same records.
// Each server runs in a child process of its own, so its CPU time, threads and memory are its
// own; the clients run in this process.
//
// Printed per server and N: events (round trips) per second, server CPU per event, round trip
// p50/p99, the server's threads and resident memory, and for Varnex how late its 100 ms timer
// ticked at worst under the full load.
//
//   ConnectionLoadBench [--clients 100,1000,10000] [--seconds 4] [--client-threads 2]
//
// Very large N need open files: the program raises its soft limit up to the hard limit and says
// so when the hard limit is too low (see docs/large-sessions.md).

#include "BenchSupport.h"

#include "calc/lang/CalcClasses.h"
#include "core/objects/CoreClasses.h"
#include "core/objects/VersionArchive.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Socket.h"
#include "platform/Stream.h"
#include "protocol/GESocket.h"
#include "protocol/GameEvent.h"
#include "protocol/ListeningSocket.h"
#include "protocol/ProtocolClasses.h"
#include "protocol/WireRules.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// ---- The event the clients send and the server sends back ----------------------------------

class CGEXXBenchEcho : public CGameEvent {
    VX_DECLARE_CLASS(CGEXXBenchEcho)
public:
    int32_t m_sequence = 0;
    std::string m_text;
    void Serialize(CVersionArchive& ar) override
    {
        CGameEvent::Serialize(ar);
        if (ar.IsStoring()) {
            ar.WriteInt32(m_sequence);
            ar.WriteString(m_text);
        } else {
            m_sequence = ar.ReadInt32();
            m_text = ar.ReadString();
        }
    }
    EEXObject* Clone() const override { return new CGEXXBenchEcho(*this); }
};

}  // namespace

VX_IMPLEMENT_CLASS(CGEXXBenchEcho, CGameEvent)

namespace {

std::vector<uint8_t> EchoRecord()
{
    CGEXXBenchEcho event;
    event.m_sequence = 12345;
    event.m_text = "input 17 of subject 4";
    CMemoryStream stream;
    CVersionArchive ar(&stream, CArchive::store, 0);
    StoreObject(ar, &event);
    ar.Flush();
    return stream.Data();
}

// ---- What a server child reports -------------------------------------------------------------

struct CServerStats {
    double cpuSeconds = 0;   // user + system over the window
    double ioThreadCpu = 0;  // the I/O thread's part (Varnex only)
    double wallSeconds = 0;  // length of the window
    uint64_t events = 0;     // events answered in the window
    int64_t maxTimerLateMs = -1;
    int threads = 0;
    long rssKb = 0;
    long peakRssKb = 0;
};

double CpuSecondsOfProcess()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long StatusField(const char* name)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    size_t n = std::strlen(name);
    while (std::getline(in, line))
        if (line.compare(0, n, name) == 0)
            return std::atol(line.c_str() + n);
    return -1;
}

double ThreadCpuSeconds(pid_t tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i)
        fields >> skip;
    unsigned long utime = 0, stime = 0;
    fields >> utime >> stime;
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

// The control channel (CControl) between this process and a server child: single bytes one way
// ('B' begin the window, 'E' end it and report, 'Q' quit), the port and the stats the other way.

// Measures the window in a server child: 'B' starts it, 'E' ends it and sends the stats.
class CWindow {
public:
    // Handles one control byte; false on 'Q'.
    bool Handle(char command, int replyFd, uint64_t events, int64_t maxLateMs, pid_t ioThread)
    {
        if (command == 'B') {
            m_cpu = CpuSecondsOfProcess();
            m_ioCpu = ioThread ? ThreadCpuSeconds(ioThread) : 0;
            m_start = std::chrono::steady_clock::now();
            m_events = events;
        } else if (command == 'E') {
            CServerStats stats;
            stats.cpuSeconds = CpuSecondsOfProcess() - m_cpu;
            stats.ioThreadCpu = ioThread ? ThreadCpuSeconds(ioThread) - m_ioCpu : 0;
            stats.wallSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
            stats.events = events - m_events;
            stats.maxTimerLateMs = maxLateMs;
            stats.threads = int(StatusField("Threads:"));
            stats.rssKb = StatusField("VmRSS:");
            stats.peakRssKb = StatusField("VmHWM:");
            WriteAll(replyFd, &stats, sizeof stats);
        } else if (command == 'Q') {
            return false;
        }
        return true;
    }

private:
    double m_cpu = 0;
    double m_ioCpu = 0;
    std::chrono::steady_clock::time_point m_start;
    uint64_t m_events = 0;
};

// ---- The plain echo server ---------------------------------------------------------------------

[[noreturn]] void RunPlainServer(CControl control)
{
    CSocket listener;
    if (!listener.Listen("127.0.0.1", 0) || !listener.SetNonBlocking())
        std::_Exit(2);
    uint16_t port = listener.GetLocalPort();
    WriteAll(control.toParent[1], &port, sizeof port);
    int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = listener.GetHandle();
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, listener.GetHandle(), &ev);
    ev.data.fd = control.toChild[0];
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, control.toChild[0], &ev);
    std::vector<epoll_event> events(1024);
    std::vector<uint8_t> buffer(64 * 1024);
    uint64_t echoedBytes = 0;
    const uint64_t recordSize = EchoRecord().size();
    CWindow window;
    for (;;) {
        int n = ::epoll_wait(epoll, events.data(), int(events.size()), -1);
        for (int i = 0; i < n; ++i) {
            int fd = events[size_t(i)].data.fd;
            if (fd == listener.GetHandle()) {
                for (;;) {
                    int client = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (client < 0)
                        break;
                    int one = 1;
                    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    epoll_event cev{};
                    cev.events = EPOLLIN;
                    cev.data.fd = client;
                    ::epoll_ctl(epoll, EPOLL_CTL_ADD, client, &cev);
                }
            } else if (fd == control.toChild[0]) {
                char command;
                if (!ReadAll(fd, &command, 1) ||
                    !window.Handle(command, control.toParent[1], echoedBytes / recordSize, -1, 0))
                    std::_Exit(0);
            } else {
                ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
                if (got <= 0) {
                    ::close(fd);
                    continue;
                }
                // Small answers always fit the socket's buffer in a closed loop.
                ssize_t sent = ::send(fd, buffer.data(), size_t(got), MSG_NOSIGNAL);
                if (sent > 0)
                    echoedBytes += uint64_t(sent);
            }
        }
    }
}

// ---- The Varnex echo server --------------------------------------------------------------------

class CEchoConnection;

struct CEchoServerState {
    std::unordered_map<uint64_t, std::unique_ptr<CEchoConnection>> connections;
    uint64_t events = 0;
};

class CEchoConnection : public CGESocket {
public:
    // The server's rules for its clients, with the echo event among the messages.
    static const std::shared_ptr<const CWireRules>& Rules()
    {
        static const std::shared_ptr<const CWireRules> rules =
            CWireRules::FromClients()->With({"CGEXXBenchEcho"});
        return rules;
    }

    CEchoConnection(CEventLoop& loop, CSocket&& socket, CEchoServerState& state)
        : CGESocket(loop, std::move(socket), Rules()), m_state(state)
    {
    }
    void OnEventsReceived() override
    {
        while (HasReceivedEvents()) {
            std::unique_ptr<CGameEvent> event = GetReceivedEvent();
            if (!event)
                continue;
            ++m_state.events;
            SendEvent(std::move(event));  // the same event goes back
        }
    }
    void OnConnectionClosed() override { m_state.connections.erase(GetConnectionId()); }

private:
    CEchoServerState& m_state;
};

class CEchoListener : public CListeningSocket {
public:
    CEchoListener(CEventLoop& loop, CEchoServerState& state)
        : CListeningSocket(loop), m_state(state)
    {
    }

protected:
    void OnAccept(CSocket&& connection, const std::string&) override
    {
        auto echo =
            std::make_unique<CEchoConnection>(GetEventLoop(), std::move(connection), m_state);
        echo->Start();
        uint64_t id = echo->GetConnectionId();
        m_state.connections.emplace(id, std::move(echo));
    }

private:
    CEchoServerState& m_state;
};

// The server's other thread: it has two, the loop's and the I/O thread.
pid_t FindIoThread()
{
    pid_t self = ::gettid();
    pid_t found = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (dirent* entry = ::readdir(dir)) {
            pid_t tid = pid_t(std::atoi(entry->d_name));
            if (tid > 0 && tid != self)
                found = tid;
        }
        ::closedir(dir);
    }
    return found;
}

[[noreturn]] void RunVarnexServer(CControl control)
{
    RegisterCoreClasses();
    RegisterCalcClasses();
    RegisterProtocolClasses();
    RegisterClass(VX_RUNTIME_CLASS(CGEXXBenchEcho));

    CPlainEventLoop loop;
    CEchoServerState state;
    CEchoListener listener(loop, state);
    if (listener.Listen("127.0.0.1", 0) != 0)
        std::_Exit(2);
    uint16_t port = listener.GetLocalPort();
    pid_t ioThread = FindIoThread();

    // The timer of the server's clock; its callback also looks at the control channel.
    constexpr int64_t kTickMs = 100;
    int64_t lastTick = loop.GetMilliseconds();
    int64_t maxLate = 0;
    ::fcntl(control.toChild[0], F_SETFL, O_NONBLOCK);
    CWindow window;
    loop.SetTimer(kTickMs, [&] {
        int64_t now = loop.GetMilliseconds();
        maxLate = std::max(maxLate, now - lastTick - kTickMs);
        lastTick = now;
        char command;
        while (::read(control.toChild[0], &command, 1) == 1) {
            if (command == 'B')
                maxLate = 0;
            if (!window.Handle(command, control.toParent[1], state.events, maxLate, ioThread)) {
                loop.Quit();
                return;
            }
        }
    });
    WriteAll(control.toParent[1], &port, sizeof port);
    loop.Run();
    std::_Exit(0);
}

// ---- The clients -------------------------------------------------------------------------------

struct CClient {
    int fd = -1;
    size_t received = 0;
    std::chrono::steady_clock::time_point sentAt;
};

struct CClientResults {
    std::vector<double> roundTripsUs;
    uint64_t answers = 0;
};

// Runs clients[first, last) in a closed loop until stop; round trips are recorded while measure.
void RunClients(std::vector<CClient>& clients, size_t first, size_t last,
                const std::vector<uint8_t>& record, const std::atomic<bool>& stop,
                const std::atomic<bool>& measure, CClientResults& results)
{
    int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    for (size_t i = first; i < last; ++i) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = i;
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, clients[i].fd, &ev);
        clients[i].sentAt = std::chrono::steady_clock::now();
        ::send(clients[i].fd, record.data(), record.size(), MSG_NOSIGNAL);
    }
    std::vector<epoll_event> events(1024);
    std::vector<uint8_t> buffer(64 * 1024);
    results.roundTripsUs.reserve(4'000'000);
    while (!stop.load(std::memory_order_relaxed)) {
        int n = ::epoll_wait(epoll, events.data(), int(events.size()), 50);
        for (int i = 0; i < n; ++i) {
            CClient& client = clients[events[size_t(i)].data.u64];
            ssize_t got = ::recv(client.fd, buffer.data(), buffer.size(), 0);
            if (got <= 0)
                continue;
            client.received += size_t(got);
            while (client.received >= record.size()) {
                client.received -= record.size();
                auto now = std::chrono::steady_clock::now();
                if (measure.load(std::memory_order_relaxed)) {
                    results.roundTripsUs.push_back(
                        std::chrono::duration<double, std::micro>(now - client.sentAt).count());
                    ++results.answers;
                }
                client.sentAt = now;
                ::send(client.fd, record.data(), record.size(), MSG_NOSIGNAL);
            }
        }
    }
    ::close(epoll);
}

// Connects count non-blocking clients; false when not all could connect.
bool ConnectClients(std::vector<CClient>& clients, size_t count, uint16_t port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    size_t pending = 0;
    for (size_t i = 0; i < count; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            std::fprintf(stderr, "socket: %s\n", std::strerror(errno));
            return false;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        clients.push_back({fd, 0, {}});
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            continue;
        if (errno != EINPROGRESS) {
            std::fprintf(stderr, "connect: %s\n", std::strerror(errno));
            return false;
        }
        epoll_event ev{};
        ev.events = EPOLLOUT;
        ev.data.fd = fd;
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev);
        ++pending;
    }
    std::vector<epoll_event> events(1024);
    while (pending > 0) {
        int n = ::epoll_wait(epoll, events.data(), int(events.size()), 10000);
        if (n <= 0) {
            std::fprintf(stderr, "connect: %zu clients still waiting\n", pending);
            return false;
        }
        for (int i = 0; i < n; ++i) {
            int fd = events[size_t(i)].data.fd;
            int error = 0;
            socklen_t len = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
            if (error != 0) {
                std::fprintf(stderr, "connect: %s\n", std::strerror(error));
                return false;
            }
            ::epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
            --pending;
        }
    }
    ::close(epoll);
    return true;
}

struct CRunResult {
    CServerStats server;
    double p50Us = 0;
    double p99Us = 0;
    bool ok = false;
};

double Percentile(std::vector<double>& values, double fraction)
{
    if (values.empty())
        return 0;
    size_t k = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(k), values.end());
    return values[k];
}

CRunResult RunOne(bool varnex, size_t clientCount, double seconds, int clientThreads)
{
    CRunResult result;
    CControl control;
    if (::pipe2(control.toChild, O_CLOEXEC) != 0 || ::pipe2(control.toParent, O_CLOEXEC) != 0)
        return result;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(control.toChild[1]);
        ::close(control.toParent[0]);
        if (varnex)
            RunVarnexServer(control);
        RunPlainServer(control);
    }
    ::close(control.toChild[0]);
    ::close(control.toParent[1]);
    uint16_t port = 0;
    std::vector<CClient> clients;
    clients.reserve(clientCount);
    if (ReadAll(control.toParent[0], &port, sizeof port) &&
        ConnectClients(clients, clientCount, port)) {
        const std::vector<uint8_t> record = EchoRecord();
        std::atomic<bool> stop{false}, measure{false};
        std::vector<CClientResults> results(static_cast<size_t>(clientThreads));
        std::vector<std::thread> threads;
        for (int t = 0; t < clientThreads; ++t) {
            size_t first = clientCount * size_t(t) / size_t(clientThreads);
            size_t last = clientCount * size_t(t + 1) / size_t(clientThreads);
            threads.emplace_back(RunClients, std::ref(clients), first, last, std::cref(record),
                                 std::cref(stop), std::cref(measure), std::ref(results[size_t(t)]));
        }
        // Warm up until every client has had answers, then measure the window.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000 + clientCount / 10));
        measure = true;
        WriteAll(control.toChild[1], "B", 1);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        WriteAll(control.toChild[1], "E", 1);
        result.ok = ReadAll(control.toParent[0], &result.server, sizeof result.server);
        measure = false;
        stop = true;
        for (auto& thread : threads)
            thread.join();
        std::vector<double> all;
        for (auto& r : results)
            all.insert(all.end(), r.roundTripsUs.begin(), r.roundTripsUs.end());
        result.p50Us = Percentile(all, 0.50);
        result.p99Us = Percentile(all, 0.99);
    }
    WriteAll(control.toChild[1], "Q", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (auto& client : clients)
        ::close(client.fd);
    ::close(control.toChild[1]);
    ::close(control.toParent[0]);
    return result;
}

std::vector<size_t> ParseCounts(const char* text)
{
    std::vector<size_t> counts;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        counts.push_back(size_t(std::stoul(item)));
    return counts;
}

void PrintRow(const char* name, size_t clients, const CRunResult& r)
{
    const CServerStats& s = r.server;
    double perSecond = s.wallSeconds > 0 ? double(s.events) / s.wallSeconds : 0;
    double cpuPerEventUs = s.events > 0 ? s.cpuSeconds * 1e6 / double(s.events) : 0;
    std::printf("%7zu  %-7s %10.0f %9.2f us %9.2f ms %9.2f ms %5d %8.1f MB", clients, name,
                perSecond, cpuPerEventUs, r.p50Us / 1000, r.p99Us / 1000, s.threads,
                double(s.rssKb) / 1024);
    if (s.maxTimerLateMs >= 0)
        std::printf(" %8lld ms   I/O thread %.0f%% of CPU", (long long)s.maxTimerLateMs,
                    s.cpuSeconds > 0 ? 100 * s.ioThreadCpu / s.cpuSeconds : 0);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<size_t> counts = {100, 1000, 10000};
    double seconds = 4;
    int clientThreads = 2;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--clients")
            counts = ParseCounts(argv[i + 1]);
        else if (option == "--seconds")
            seconds = std::atof(argv[i + 1]);
        else if (option == "--client-threads")
            clientThreads = std::max(1, std::atoi(argv[i + 1]));
    }
    // The record is made before any child exists; the children register for themselves.
    RegisterCoreClasses();
    RegisterCalcClasses();
    RegisterProtocolClasses();
    std::printf("record of %zu bytes each way; window %.1f s; %d client threads\n",
                EchoRecord().size(), seconds, clientThreads);
    std::printf(
        "clients  server    events/s  CPU/event   RTT p50     RTT p99 threads      RSS"
        "  timer late\n");
    for (size_t count : counts) {
        if (!RaiseOpenFileLimit(count))
            continue;
        CRunResult plain = RunOne(false, count, seconds, clientThreads);
        CRunResult varnex = RunOne(true, count, seconds, clientThreads);
        if (!plain.ok || !varnex.ok) {
            std::printf("%7zu  run failed\n", count);
            continue;
        }
        PrintRow("plain", count, plain);
        PrintRow("Varnex", count, varnex);
        auto perEvent = [](const CServerStats& s) {
            return s.events > 0 ? s.cpuSeconds / double(s.events) : 0;
        };
        auto rate = [](const CServerStats& s) {
            return s.wallSeconds > 0 ? double(s.events) / s.wallSeconds : 0;
        };
        std::printf(
            "         Varnex/plain: events/s %.2fx, CPU per event %.2fx\n",
            rate(plain.server) > 0 ? rate(varnex.server) / rate(plain.server) : 0,
            perEvent(plain.server) > 0 ? perEvent(varnex.server) / perEvent(plain.server) : 0);
        std::fflush(stdout);
    }
    return 0;
}
