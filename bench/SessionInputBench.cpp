// A whole session under load: the public goods example (examples/public-goods.txt) played by N
// scripted clients over loopback for a few periods, in groups of four. The server (the
// application with its listening socket, client matcher and event handler on a plain event
// loop) runs in a child process, so that its memory is its own; the clients run in this process
// on a few epoll threads and speak the client's side of the protocol with the project's record
// writer and reader. They read every message whole except the table changes, which they pass
// over unread (CBenchRecordReader): they need none of the tables to answer, and reading every
// client's copy of every change cost more than the server's work, so that the figures were the
// benchmark's own. Each client must still have heard of changes (changes_per_client).
// BM_PublicGoods runs the session without a session log, as before; BM_PublicGoodsLogged with the
// program's start-up, so with the log and its sync to the disk before the unlocks of each turn;
// BM_PublicGoodsWindowed the same on the event loop of the server with windows (Qt's, on the
// offscreen platform), which should stay within 1.2x of BM_PublicGoodsLogged at 1,000 clients.
//
// Each client names itself, waits for its stage, sends its contribution (a stage-done input of
// the OK button asking for the unlock) and waits for the unlock, period after period.
//
// Reported per N (Google Benchmark counters):
//   start_ms        from the start of the treatment to the last client's first stage
//   unlock_p50_us   from a client's input to its unlock, median (and unlock_p99_us)
//   p50_per_rtt     that median over the loopback round trip measured in the same run
//   inputs_per_s    inputs handled per second over the periods played
//   server_cpu_ms   the server's CPU time (user and system) over the whole run, which the load
//                   of a shared machine changes less than the times
//   rss_MB          the server's resident memory at the end (and its peak, peak_MB), and per
//                   client (rss_kB_per_client)
// and, as the hand-written loop beside it, BM_LoopbackRoundTrip: one thread sends a record of
// the size of an input over loopback TCP and another sends it straight back.
//
//   SessionInputBench [--benchmark_filter=...]
//
// and BM_SigtermUnderLoad: SIGTERM to the server once every client has sent its first input
// (sigterm_ms: until the server has ended with its files closed).
//
// Aims: at 1,000 clients the median input-to-unlock within 10 ms and its 99th percentile within
// 100 ms; 10,000 clients play their periods; the server under 20 KB per client at 10,000;
// SIGTERM honoured within a second at 5,000. Many clients need open files: the program raises
// its soft limit to N + 256, which the server (a process of its own) and the clients each need
// (see docs/large-sessions.md).

#include "BenchSupport.h"
#include "protocol/TestClient.h"

#include "app/QuitSignals.h"
#include "app/SrvrApp.h"
#include "calc/tables/DBModification.h"
#include "calc/values/Value.h"
#include "core/files/ImportFile.h"
#include "core/containers/NumberArrays.h"
#include "core/objects/VersionArchive.h"
#include "platform/EventLoop.h"
#include "platform/Stream.h"
#include "process/ProcessState.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/GameSelectionMessages.h"
#include "protocol/InputMessages.h"
#include "protocol/SessionMessages.h"
#include "protocol/StageMessages.h"
#include "protocol/WireRules.h"
#include "session/clients/ClientMatcher.h"
#include "session/game/Game.h"
#include "session/clients/ServerListeningSocket.h"
#include "treatment/elements/ItemBoxes.h"
#include "treatment/elements/Stage.h"
#include "treatment/elements/StageTreeItem.h"
#include "ui/QtEventLoop.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace {

using namespace vxbench;
using Clock = std::chrono::steady_clock;

constexpr int kPeriods = 3;
constexpr int kGroupSize = 4;
// A run that hears nothing for this long has stalled.
constexpr auto kStallTimeout = std::chrono::seconds(60);

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// ---- The treatment ------------------------------------------------------------------------------

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The example for n subjects and the periods played, in groups of four.
std::unique_ptr<CGame> MakeTreatment(const std::string& directory, int n)
{
    std::string text = ReadFile(VX_SOURCE_DIR "/examples/public-goods.txt");
    text = ReplaceOnce(text, "numsubjects = 4;", "numsubjects = " + std::to_string(n) + ";");
    text = ReplaceOnce(text, "numgroups = 1;",
                       "numgroups = " + std::to_string((n + kGroupSize - 1) / kGroupSize) + ";");
    text = ReplaceOnce(text, "numactualperiods = 10;",
                       "numactualperiods = " + std::to_string(kPeriods) + ";");
    const std::string path = directory + "/public-goods.txt";
    std::ofstream(path, std::ios::binary) << text;
    EEXImportFile file(path);
    auto game = std::make_unique<CGame>();
    if (!game->ImportText(file))
        return nullptr;
    CParamTable& cells = game->GetParam().GetParamTable();
    for (int row = 0; row < cells.GetRows(); ++row)
        for (int column = 0; column < cells.GetColumns(); ++column) {
            const CSubjectParam* old = cells.GetCell(row, column);
            auto cell = old ? std::unique_ptr<CSubjectParam>(old->Clone())
                            : std::make_unique<CSubjectParam>();
            cell->SetGroup(column / kGroupSize + 1);
            cells.SetCell(row, column, std::move(cell));
        }
    game->GetGenParam().AssignIds();
    return game;
}

// The ids of the box and the OK button of the contribution stage.
struct CInputIds {
    int32_t box = -1;
    int32_t button = -1;
};

CInputIds FindInputIds(CGame& game)
{
    CInputIds ids;
    const auto* stage = dynamic_cast<const EEXStage*>(game.GetGenParam().m_stages.GetAt(0));
    if (!stage || stage->m_activeScreen.m_boxes.GetSize() == 0)
        return ids;
    const auto* box =
        dynamic_cast<const EEXItemButtonWindow*>(stage->m_activeScreen.m_boxes.GetAt(0));
    if (!box || box->m_buttons.GetSize() == 0)
        return ids;
    ids.box = box->GetId();
    if (const auto* button = dynamic_cast<const EEXStageTreeItem*>(box->m_buttons.GetAt(0)))
        ids.button = button->GetId();
    return ids;
}

// ---- The server (child process) -----------------------------------------------------------------

// The server: the application with its listening socket, client matcher and event handler on a
// plain event loop, SIGINT and SIGTERM taken as the program takes them, or (windowed) on the
// loop of the server with windows, Qt's event loop on the offscreen platform. withLog: it runs
// the program's start-up in a folder of its own, so that the session log (synced to the disk
// before each turn's unlocks), the clients file and the session info file are written as in a
// session of the program; without it the session has no log. Says its port, and on 'S' makes
// players of the n clients connected and starts the treatment (saying when); 'Q' ends it. Once
// the session has ended and its files are closed, it says 'E'.
template <class Loop>
[[noreturn]] void ServeSession(Loop& loop, int n, CControl channel, bool withLog,
                               const char* directory)
{
    auto app = std::make_unique<CSrvrApp>(directory, &loop);
    std::unique_ptr<CHeadlessQuitWatch> quit;
    if constexpr (std::is_same_v<Loop, CPlainEventLoop>)
        quit = std::make_unique<CHeadlessQuitWatch>(*app, loop, false);
    std::unique_ptr<CServerListeningSocket> listener;
    uint16_t port = 0;
    if (withLog) {
        app->ListenOnAnyLoopbackPort();
        if (app->InitInstance({}, "bench", "bench") != startUpRunning)
            std::_Exit(3);
        port = app->GetListeningPort();
    } else {
        app->GetSession().CreateSessionTables();
        listener = std::make_unique<CServerListeningSocket>(
            loop, app->GetSession().GetEventHandler(), app->GetSession().GetClientMatcher());
        if (listener->Listen("127.0.0.1", 0) != 0)
            std::_Exit(3);
        port = listener->GetLocalPort();
    }
    WriteAll(channel.toParent[1], &port, sizeof port);

    std::thread control([&] {
        char command = 0;
        while (ReadAll(channel.toChild[0], &command, 1)) {
            if (command == 'S') {
                loop.Post([&] {
                    CLongArray list;
                    CClientMatcher& matcher = app->GetSession().GetClientMatcher();
                    matcher.MakePlayersOfSelection(n, list);
                    matcher.MarkSelected(list);
                    std::unique_ptr<CGame> game = MakeTreatment(directory, n);
                    const int64_t started = NowNs();
                    if (game)
                        app->GetSession().StartAdoptedHandler(std::move(game), list);
                    WriteAll(channel.toParent[1], &started, sizeof started);
                });
            } else if (command == 'Q') {
                break;
            }
        }
        loop.Post([&] { loop.Quit(); });
    });
    loop.Run();
    app->ExitInstance();
    quit.reset();
    listener.reset();
    app.reset();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    WriteAll(channel.toParent[1], "E", 1);
    // The control thread may still wait for a command.
    std::_Exit(0);
}

[[noreturn]] void RunServer(int n, CControl channel, bool withLog, bool windowed)
{
    BlockQuitSignals();  // before the child's first thread
    RegisterAllClasses();
    char directory[] = "/tmp/vx_session_bench_XXXXXX";
    if (!::mkdtemp(directory))
        std::_Exit(2);
    if (windowed) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        int argc = 1;
        char name[] = "SessionInputBench";
        char* argv[] = {name, nullptr};
        QApplication qt(argc, argv);
        CQtEventLoop loop;
        ServeSession(loop, n, channel, withLog, directory);
    }
    CPlainEventLoop loop;
    ServeSession(loop, n, channel, withLog, directory);
}

// ---- The clients --------------------------------------------------------------------------------

struct CClient {
    int fd = -1;
    int index = 0;
    int32_t subject = -1;
    int32_t treatment = -1;
    CBenchRecordReader reader;
    Clock::time_point inputSentAt;
    int lastInputPeriod = -1;
    int unlocks = 0;
    bool named = false;
    bool inStage = false;
    bool done = false;
};

void SendRecord(CClient& client, const std::vector<uint8_t>& bytes)
{
    vxbench::SendRecord(client.fd, bytes);
}

struct CRunResult {
    bool started = false;
    // SIGTERM sent once every client has sent its first input: milliseconds until the server
    // had ended with its files closed (-1: it did not end so).
    double sigtermMs = -1;
    int periodsPlayed = 0;
    double startMs = 0;
    std::vector<double> unlockUs;
    double inputSeconds = 0;
    long rssKb = 0;
    long peakKb = 0;
    double serverCpuMs = 0;  // the server's CPU time over the whole run
    // Table change messages a client received (and passed over), fewest and on average.
    size_t fewestTableChanges = 0;
    double meanTableChanges = 0;
    std::string failure;
};

CRunResult RunSession(int n, bool withLog, bool sigterm = false, bool windowed = false)
{
    CRunResult result;
    CInputIds ids;
    {
        char directory[] = "/tmp/vx_session_bench_XXXXXX";
        if (::mkdtemp(directory)) {
            if (std::unique_ptr<CGame> game = MakeTreatment(directory, n))
                ids = FindInputIds(*game);
            std::error_code ignored;
            std::filesystem::remove_all(directory, ignored);
        }
    }
    if (ids.button < 0) {
        result.failure = "the example has no input button";
        return result;
    }
    CControl channel;
    if (::pipe(channel.toChild) != 0 || ::pipe(channel.toParent) != 0) {
        result.failure = "no pipes";
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel.toChild[1]);
        ::close(channel.toParent[0]);
        RunServer(n, channel, withLog, windowed);
    }
    ::close(channel.toChild[0]);
    ::close(channel.toParent[1]);
    uint16_t port = 0;
    ReadAll(channel.toParent[0], &port, sizeof port);

    const std::shared_ptr<const CWireRules> rules = CWireRules::FromServer();
    std::vector<CClient> clients(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        CClient& client = clients[size_t(i)];
        client.index = i;
        client.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(client.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            result.failure = "connect failed";
            break;
        }
        const int one = 1;
        ::setsockopt(client.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::fcntl(client.fd, F_SETFL, O_NONBLOCK);
        CGESMClientInfo hello;
        char name[32];
        std::snprintf(name, sizeof name, "bench%05d", i);
        hello.m_name = name;
        hello.m_IPAddress = "127.0.0.1";
        SendRecord(client, CTestClient::RecordOf(&hello));
    }

    // The clients stand for the subjects' computers: they are served by several threads, each
    // with its own share of them, so that reading what the server sends does not hold up the
    // clients that wait for their unlock behind one another.
    std::atomic<int> named{0};
    std::atomic<int> inputsSent{0};
    std::atomic<int> inFirstStage{0};
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    std::atomic<int64_t> lastHeardNs{NowNs()};
    std::atomic<int64_t> sigtermAtNs{0};
    std::atomic<int64_t> firstInputNs{0};
    std::atomic<int64_t> lastUnlockNs{0};
    std::mutex resultLock;  // result.failure, result.unlockUs, result.started/startMs
    auto fail = [&](const char* why) {
        std::lock_guard<std::mutex> guard(resultLock);
        if (result.failure.empty())
            result.failure = why;
        stop = true;
    };
    auto sendInput = [&](CClient& client, int32_t period) {
        CGESM_PGX_StageDone input;
        input.treatmentNumber = client.treatment;
        input.m_period = period;
        input.m_state = 13;
        input.m_windowID = ids.box;
        input.m_buttonID = ids.button;
        input.m_doUnlockD = 1;
        input.m_modifications.Add(
            new EEXDBModification("subjects", "Contribution", client.subject,
                                  std::make_unique<CValueReal>(double(client.index % 21))));
        client.inputSentAt = Clock::now();
        int64_t none = 0;
        firstInputNs.compare_exchange_strong(none, NowNs());
        client.lastInputPeriod = period;
        SendRecord(client, CTestClient::RecordOf(&input));
        if (sigterm && ++inputsSent == n) {
            // The server has a queue of n inputs to handle: the quit must not wait for it.
            sigtermAtNs = NowNs();
            ::kill(child, SIGTERM);
            stop = true;
        }
    };
    auto serve = [&](int first, int step) {
        const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
        for (int i = first; i < n; i += step) {
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.u32 = uint32_t(i);
            ::epoll_ctl(epoll, EPOLL_CTL_ADD, clients[size_t(i)].fd, &ev);
        }
        std::vector<epoll_event> events(1024);
        std::vector<double> unlockUs;
        while (!stop && done < n) {
            const int ready = ::epoll_wait(epoll, events.data(), int(events.size()), 200);
            if (ready <= 0) {
                if (NowNs() - lastHeardNs > int64_t(1000000000) * kStallTimeout.count())
                    fail("stalled");
                continue;
            }
            lastHeardNs = NowNs();
            for (int e = 0; e < ready && !stop; ++e) {
                CClient& client = clients[events[size_t(e)].data.u32];
                if (!client.reader.Receive(client.fd))
                    fail("the server closed a connection");
                for (;;) {
                    std::unique_ptr<CGameEvent> event;
                    if (!client.reader.Take(*rules, event)) {
                        std::fprintf(stderr, "client %d: damaged record\n", client.index);
                        std::_Exit(4);
                    }
                    if (!event)
                        break;
                    if (dynamic_cast<CGEMSFirstInfoToClient*>(event.get())) {
                        if (!client.named && ++named == n)
                            WriteAll(channel.toChild[1], "S", 1);
                        client.named = true;
                    } else if (auto* select = dynamic_cast<CGEMSSelectGame*>(event.get())) {
                        client.subject = select->m_roleID;
                        client.treatment = select->treatmentNumber;
                    } else if (auto* go = dynamic_cast<CGEMS_PGX_GoStage*>(event.get())) {
                        if (go->m_state != 13 || client.lastInputPeriod >= go->m_period)
                            continue;
                        if (go->m_period == 0 && ++inFirstStage == n) {
                            int64_t startedNs = 0;
                            ReadAll(channel.toParent[0], &startedNs, sizeof startedNs);
                            std::lock_guard<std::mutex> guard(resultLock);
                            result.started = true;
                            result.startMs = double(NowNs() - startedNs) / 1e6;
                        }
                        sendInput(client, go->m_period);
                    } else if (dynamic_cast<CGEMS_PGX_Unlock*>(event.get())) {
                        unlockUs.push_back(std::chrono::duration<double, std::micro>(
                                               Clock::now() - client.inputSentAt)
                                               .count());
                        lastUnlockNs = NowNs();
                        if (++client.unlocks == kPeriods && !client.done) {
                            client.done = true;
                            ++done;
                        }
                    }
                }
            }
        }
        ::close(epoll);
        std::lock_guard<std::mutex> guard(resultLock);
        result.unlockUs.insert(result.unlockUs.end(), unlockUs.begin(), unlockUs.end());
    };
    if (result.failure.empty()) {
        const int threads = std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, 4);
        std::vector<std::thread> servers;
        for (int t = 0; t < threads; ++t)
            servers.emplace_back(serve, t, threads);
        for (std::thread& thread : servers)
            thread.join();
    }
    const Clock::time_point sigtermAt =
        sigtermAtNs ? Clock::time_point(std::chrono::nanoseconds(sigtermAtNs.load()))
                    : Clock::time_point{};
    const Clock::time_point firstInput(std::chrono::nanoseconds(firstInputNs.load()));
    const Clock::time_point lastUnlock(std::chrono::nanoseconds(lastUnlockNs.load()));
    if (done == n)
        result.periodsPlayed = kPeriods;
    else
        for (int p = kPeriods; p > 0 && result.periodsPlayed == 0; --p)
            if (std::all_of(clients.begin(), clients.end(),
                            [p](const CClient& c) { return c.unlocks >= p; }))
                result.periodsPlayed = p;
    if (!clients.empty()) {
        size_t fewest = clients.front().reader.GetTableChanges();
        size_t total = 0;
        for (const CClient& client : clients) {
            fewest = std::min(fewest, client.reader.GetTableChanges());
            total += client.reader.GetTableChanges();
        }
        result.fewestTableChanges = fewest;
        result.meanTableChanges = double(total) / double(clients.size());
    }
    if (lastUnlock > firstInput)
        result.inputSeconds = std::chrono::duration<double>(lastUnlock - firstInput).count();
    int status = 0;
    if (sigtermAt != Clock::time_point{}) {
        char ended = 0;
        const bool closed = ReadAll(channel.toParent[0], &ended, 1) && ended == 'E';
        ::waitpid(child, &status, 0);
        if (closed && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            result.sigtermMs =
                std::chrono::duration<double, std::milli>(Clock::now() - sigtermAt).count();
        else
            result.failure = "the server did not end with its files closed";
    } else {
        ReadMemory(child, result.rssKb, result.peakKb);
        result.serverCpuMs = ReadCpuMs(child);
        WriteAll(channel.toChild[1], "Q", 1);
        if (!result.failure.empty())
            ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    for (CClient& client : clients)
        if (client.fd >= 0)
            ::close(client.fd);
    ::close(channel.toChild[1]);
    ::close(channel.toParent[0]);
    return result;
}

// ---- The loopback round trip (the hand-written loop) -------------------------------------------

// The size of a client's input record.
size_t InputRecordSize()
{
    CGESM_PGX_StageDone input;
    input.m_modifications.Add(
        new EEXDBModification("subjects", "Contribution", 0, std::make_unique<CValueReal>(7.0)));
    return CTestClient::RecordOf(&input).size();
}

void BM_RoundTrip(benchmark::State& state) { BM_LoopbackRoundTrip(state, InputRecordSize()); }
BENCHMARK(BM_RoundTrip)->UseManualTime()->Iterations(20000);

void PlayPublicGoods(benchmark::State& state, bool withLog, bool windowed = false)
{
    const int n = int(state.range(0));
    // The clients here and the server in its child process each need one file per client.
    if (!HaveFilesForClients(state, n))
        return;
    CRunResult result;
    for (auto _ : state) {
        const Clock::time_point begin = Clock::now();
        result = RunSession(n, withLog, false, windowed);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    }
    state.counters["periods"] = result.periodsPlayed;
    state.counters["start_ms"] = result.startMs;
    state.counters["unlock_p50_us"] = Percentile(result.unlockUs, 0.5);
    state.counters["unlock_p99_us"] = Percentile(result.unlockUs, 0.99);
    if (g_roundTripMedianUs > 0)
        state.counters["p50_per_rtt"] = Percentile(result.unlockUs, 0.5) / g_roundTripMedianUs;
    state.counters["inputs_per_s"] =
        result.inputSeconds > 0 ? double(result.unlockUs.size()) / result.inputSeconds : 0;
    state.counters["rss_MB"] = double(result.rssKb) / 1024;
    state.counters["rss_kB_per_client"] = double(result.rssKb) / n;
    state.counters["peak_MB"] = double(result.peakKb) / 1024;
    state.counters["changes_per_client"] = result.meanTableChanges;
    state.counters["server_cpu_ms"] = result.serverCpuMs;
    // Every client is told of the others' contributions: one that heard of none was not served.
    if (result.failure.empty() && result.periodsPlayed > 0 && result.fewestTableChanges == 0)
        result.failure = "a client received no table changes";
    if (!result.failure.empty())
        state.SkipWithError(("run failed: " + result.failure + " after " +
                             std::to_string(result.unlockUs.size()) + " inputs")
                                .c_str());
}
void BM_PublicGoods(benchmark::State& state) { PlayPublicGoods(state, false); }
BENCHMARK(BM_PublicGoods)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// The same with the program's start-up: the session log and its sync before the unlocks.
void BM_PublicGoodsLogged(benchmark::State& state) { PlayPublicGoods(state, true); }
BENCHMARK(BM_PublicGoodsLogged)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// The same on the event loop of the server with windows.
void BM_PublicGoodsWindowed(benchmark::State& state) { PlayPublicGoods(state, true, true); }
BENCHMARK(BM_PublicGoodsWindowed)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// SIGTERM to the server while it has every client's first input to handle: how long until it
// has ended with its files closed.
void BM_SigtermUnderLoad(benchmark::State& state)
{
    const int n = int(state.range(0));
    if (!HaveFilesForClients(state, n))
        return;
    CRunResult result;
    for (auto _ : state) {
        result = RunSession(n, true, true);
        state.SetIterationTime(std::max(result.sigtermMs, 0.0) / 1e3);
    }
    state.counters["sigterm_ms"] = result.sigtermMs;
    if (!result.failure.empty())
        state.SkipWithError(("run failed: " + result.failure).c_str());
}
BENCHMARK(BM_SigtermUnderLoad)
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The treatment's ids are found before any child exists; the children register for
    // themselves.
    ::signal(SIGPIPE, SIG_IGN);
    RegisterAllClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
