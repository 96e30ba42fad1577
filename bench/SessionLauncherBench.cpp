// A whole session through the launcher path, under load: the program (varnex, started as its
// own process, as run.sh starts it) runs the example launcher (examples/launcher.txt), and N
// scripted clients connect over loopback. Each is welcomed on its own, groups of four play the
// public goods example, pairs the ultimatum example, and each client fills in the payment
// questionnaire. The clients run in this process on one epoll loop and play as the test
// LauncherSession does (tests/app/LauncherSubject.h).
//
// Reported per N (Google Benchmark counters):
//   welcome_ms      from the last client's hello to the last client's welcome stage
//   start_ms        from the last client's hello to the last first public goods stage (of the
//                   clients in whole groups of four)
//   unlock_p50_us   from a client's stage input to its unlock, median (and unlock_p99_us)
//   p50_per_rtt     that median over the loopback round trip measured in the same run
//   inputs_per_s    stage inputs handled per second over the whole session
//   rss_MB          the server's resident memory at the end (and its peak, peak_MB)
//   steady_MB       the median of the server's resident memory, sampled every 50 ms from the
//                   last client's hello until the clients finished: the memory it holds while
//                   the session plays
//   peak_ratio      peak_MB over steady_MB (the goal is at most 1.5)
//   finished        clients that reached the questionnaire's last screen (the n % 4 clients
//                   beyond the last group of four wait for their group and are not waited for)
//   sigterm_ms      from SIGTERM at the end to the server's end with its files closed (in
//                   BM_LauncherSessionQuitWhilePlaying: SIGTERM once every playing client has
//                   reached the public goods stage, while they play on); closed_ms from it
//                   to the server's line that its files are closed (after which the process
//                   ends)
//   server_cpu_ms   the server's CPU time (user and system) over the whole session, which the
//                   machine's other load changes less than the times above; server_user_ms
//                   and server_sys_ms its two parts (the system's part is mostly the writes
//                   and syncs of the session's files)
//   late_hello_ms   a client more that connects once half of the groups play: from its hello
//                   to the server's answer (-1: none came); it then waits for a group as the
//                   clients beyond the last group of four do
//   rush_hello_ms   a client more that connects 2 s after the N connected at once, while they
//                   are being welcomed: from its hello to the server's first answer (-1: the
//                   session ended before); it then plays as the others do (it may take the
//                   place of one of them in a group)
// and, as the hand-written loop beside it, BM_LoopbackRoundTrip (bench/BenchSupport.h).
// BM_LauncherSessionWindowed is the same session with the server's windows (Qt's event loop, on
// the offscreen platform), which should stay within 1.2x of BM_LauncherSession at 1,000 clients.
//
//   SessionLauncherBench [--benchmark_filter=...]
//
// Needs the program built beside it (VX_VARNEX_PATH) and, for many clients, open files: the
// program raises its soft limit to N + 256, which the server and the clients (two processes)
// each need (see docs/large-sessions.md).

#include "BenchSupport.h"
#include "app/LauncherSubject.h"
#include "app/ServerProcess.h"
#include "protocol/TestClient.h"

#include "core/objects/VersionArchive.h"
#include "process/ProcessState.h"
#include "protocol/WireRules.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <typeinfo>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace vxbench;
using Clock = std::chrono::steady_clock;
using vxtest::CServerProcess;

// A run that hears nothing for this long has stalled.
constexpr auto kStallTimeout = std::chrono::seconds(60);

struct CClient {
    int fd = -1;
    std::unique_ptr<CLauncherSubject> subject;
    CBenchRecordReader reader;
    Clock::time_point inputSentAt{};
    bool waitingForUnlock = false;
    bool welcomed = false;
    bool inPublicGoods = false;
    Clock::time_point helloAt{};
    bool answered = false;
    // The last messages heard and sent, for the report of a failed run.
    std::string lastHeard;
    std::string lastSent;
};

struct CRunResult {
    double welcomeMs = 0;
    double startMs = 0;
    std::vector<double> unlockUs;
    double seconds = 0;
    long rssKb = 0;
    long peakKb = 0;
    double steadyKb = 0;
    int finished = 0;
    double sigtermMs = -1;   // from SIGTERM to the server's end with its files closed
    double closedMs = -1;    // from SIGTERM to the server's line that its files are closed
    double serverCpuMs = 0;  // the server's CPU time over the whole session
    CpuTimes serverCpu;      // its parts
    double lateHelloMs = -1;
    double rushHelloMs = -1;
    // A run killed before its end (killAtInputs): the session's folder and name, kept for the
    // restore.
    std::unique_ptr<CTempDir> folder;
    std::string session;
    std::string failure;
};

// The client that connects 2 s after the others, in the opening rush.
constexpr auto kRushDelay = std::chrono::seconds(2);

// Connects the client and sends its hello; false when the connect failed.
bool ConnectClient(CClient& client, int index, uint16_t port, int epoll)
{
    client.fd = ConnectLoopback(port);
    if (client.fd < 0)
        return false;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u32 = uint32_t(index);
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, client.fd, &ev);
    const CGESMClientInfo hello = client.subject->Hello();
    client.helloAt = Clock::now();
    SendRecord(client.fd, CTestClient::RecordOf(&hello));
    return true;
}

// The client that connects in the middle of the session.
struct CLateClient {
    int fd = -1;
    CBenchRecordReader reader;
    Clock::time_point helloAt{};
    bool answered = false;
};

// The server with windows, on Qt's offscreen platform: it writes nothing on its standard output,
// so it is ready once its port listens.
std::unique_ptr<CServerProcess> StartWindowedServer(const std::string& directory,
                                                    const std::vector<std::string>& arguments,
                                                    int& channel)
{
    channel = vxtest::FreeChannel(0);
    std::vector<std::string> all{"/channel", std::to_string(channel)};
    all.insert(all.end(), arguments.begin(), arguments.end());
    auto server = std::make_unique<CServerProcess>(
        directory, all, std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"});
    const Clock::time_point deadline = Clock::now() + kStallTimeout;
    while (vxtest::IsPortFree(7000 + channel)) {
        if (server->HasEnded() || Clock::now() > deadline)
            return nullptr;
        ::usleep(20000);
    }
    return server;
}

// How a run ends: SIGTERM once the clients have finished, or while they play.
enum class EQuit { atTheEnd, whilePlaying };

// killAtInputs: the server is killed (SIGKILL) once that many inputs were unlocked, after its
// CPU time was taken; 0 plays the session to its end.
CRunResult RunSession(int n, bool windowed, EQuit quit = EQuit::atTheEnd, size_t killAtInputs = 0)
{
    CRunResult result;
    result.folder = std::make_unique<CTempDir>();
    const CTempDir& dir = *result.folder;
    int channel = 0;
    const std::vector<std::string> arguments{
        "/treatmentdir", std::string(VX_SOURCE_DIR) + "/examples", "/treatment", "launcher.txt"};
    std::vector<std::string> headless{"--headless"};
    headless.insert(headless.end(), arguments.begin(), arguments.end());
    const std::unique_ptr<CServerProcess> server =
        windowed ? StartWindowedServer(dir.Path(), arguments, channel)
                 : vxtest::StartServer(dir.Path(), headless, channel);
    if (!server ||
        (!windowed && server->Output().find("launcher.txt is started.") == std::string::npos)) {
        result.failure = "the server did not start the launcher";
        return result;
    }
    const uint16_t port = uint16_t(7000 + channel);
    const std::shared_ptr<const CWireRules> rules = CWireRules::FromServer();
    // The N clients that connect at once, then the one of the rush (index N).
    const int total = n + 1;
    std::vector<CClient> clients(static_cast<size_t>(total));
    for (int i = 0; i < total; ++i)
        clients[size_t(i)].subject = std::make_unique<CLauncherSubject>(i);
    const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    const Clock::time_point begin = Clock::now();
    for (int i = 0; i < n && result.failure.empty(); ++i)
        if (!ConnectClient(clients[size_t(i)], i, port, epoll))
            result.failure = "connect failed";
    const Clock::time_point lastHello = Clock::now();
    CClient& rush = clients[size_t(n)];
    CMemorySampler memory(server->GetPid());
    Clock::time_point lastHeard = lastHello;
    Clock::time_point lastWelcome{}, lastStart{};
    int welcomed = 0, inPublicGoods = 0;
    std::vector<epoll_event> events(1024);
    // Clients beyond the last whole group of four wait for their group, as in a lab.
    const int playing = total - total % 4;
    CLateClient late;
    CLauncherSubject lateSubject(total);
    bool killed = false;
    const uint32_t lateIndex = uint32_t(total);
    // Set when SIGTERM was sent while the clients play.
    Clock::time_point terminated{};
    while (result.failure.empty() && result.finished < playing && !killed) {
        if (terminated != Clock::time_point{} && result.closedMs < 0 &&
            server->HasOutput("its files are closed."))
            result.closedMs =
                std::chrono::duration<double, std::milli>(Clock::now() - terminated).count();
        if (terminated != Clock::time_point{} && server->HasEnded()) {
            result.sigtermMs =
                std::chrono::duration<double, std::milli>(Clock::now() - terminated).count();
            break;
        }
        if (quit == EQuit::whilePlaying && terminated == Clock::time_point{} &&
            lastStart != Clock::time_point{}) {
            ReadMemory(server->GetPid(), result.rssKb, result.peakKb);
            result.serverCpu = ReadCpuTimes(server->GetPid());
            terminated = Clock::now();
            server->Signal(SIGTERM);
        }
        const bool quitting = terminated != Clock::time_point{};
        int waitMs = quitting ? 1 : 1000;
        if (rush.fd < 0 && !quitting) {
            const auto due = lastHello + kRushDelay - Clock::now();
            if (due <= Clock::duration::zero()) {
                if (!ConnectClient(rush, n, port, epoll))
                    result.failure = "the rush client's connect failed";
                continue;
            }
            waitMs = int(std::chrono::ceil<std::chrono::milliseconds>(due).count());
            waitMs = std::min(waitMs, 1000);
        }
        const int ready = ::epoll_wait(epoll, events.data(), int(events.size()), waitMs);
        if (ready <= 0) {
            if (Clock::now() - lastHeard > kStallTimeout)
                result.failure = "stalled";
            continue;
        }
        lastHeard = Clock::now();
        for (int e = 0; e < ready; ++e) {
            if (events[size_t(e)].data.u32 == lateIndex) {
                // The late client's answer; what follows it is left unread.
                std::unique_ptr<CGameEvent> event;
                if (!late.reader.Receive(late.fd) || !late.reader.Take(*rules, event)) {
                    result.failure = "the late client's connection failed";
                } else if (event) {
                    late.answered = true;
                    result.lateHelloMs =
                        std::chrono::duration<double, std::milli>(Clock::now() - late.helloAt)
                            .count();
                    ::epoll_ctl(epoll, EPOLL_CTL_DEL, late.fd, nullptr);
                }
                continue;
            }
            CClient& client = clients[events[size_t(e)].data.u32];
            if (!client.reader.Receive(client.fd)) {
                if (!client.subject->IsFinished() && terminated == Clock::time_point{})
                    result.failure = "the server closed a connection";
                ::epoll_ctl(epoll, EPOLL_CTL_DEL, client.fd, nullptr);
                continue;
            }
            for (;;) {
                std::unique_ptr<CGameEvent> event;
                if (!client.reader.Take(*rules, event)) {
                    result.failure = "damaged record";
                    break;
                }
                if (!event)
                    break;
                if (dynamic_cast<CGEMS_PGX_Unlock*>(event.get()) && client.waitingForUnlock) {
                    client.waitingForUnlock = false;
                    result.unlockUs.push_back(
                        std::chrono::duration<double, std::micro>(Clock::now() - client.inputSentAt)
                            .count());
                    if (killAtInputs > 0 && result.unlockUs.size() >= killAtInputs) {
                        result.serverCpu = ReadCpuTimes(server->GetPid());
                        server->Signal(SIGKILL);
                        killed = true;
                        break;
                    }
                }
                client.lastHeard = typeid(*event).name();
                if (!client.answered) {
                    client.answered = true;
                    if (&client == &rush)
                        result.rushHelloMs =
                            std::chrono::duration<double, std::milli>(Clock::now() - client.helloAt)
                                .count();
                }
                const bool wasFinished = client.subject->IsFinished();
                std::unique_ptr<CGameEvent> answer = client.subject->OnEvent(*event);
                if (auto* go = dynamic_cast<CGEMS_PGX_GoStage*>(event.get());
                    go && go->m_state == 13) {
                    const std::string current = client.subject->Current();
                    if (current == "Welcome" && !client.welcomed) {
                        client.welcomed = true;
                        if (&client != &rush && ++welcomed == n)
                            lastWelcome = Clock::now();
                    } else if (current == "Contribution" && !client.inPublicGoods) {
                        client.inPublicGoods = true;
                        if (++inPublicGoods == playing)
                            lastStart = Clock::now();
                        if (inPublicGoods == playing / 2 && late.fd < 0) {
                            late.fd = ConnectLoopback(port);
                            if (late.fd < 0) {
                                result.failure = "the late client's connect failed";
                            } else {
                                epoll_event ev{};
                                ev.events = EPOLLIN;
                                ev.data.u32 = lateIndex;
                                ::epoll_ctl(epoll, EPOLL_CTL_ADD, late.fd, &ev);
                                const CGESMClientInfo hello = lateSubject.Hello();
                                late.helloAt = Clock::now();
                                SendRecord(late.fd, CTestClient::RecordOf(&hello));
                            }
                        }
                    }
                }
                if (answer) {
                    if (dynamic_cast<CGESM_PGX_StageDone*>(answer.get())) {
                        client.inputSentAt = Clock::now();
                        client.waitingForUnlock = true;
                    }
                    client.lastSent = typeid(*answer).name();
                    SendRecord(client.fd, CTestClient::RecordOf(answer.get()));
                }
                if (!wasFinished && client.subject->IsFinished())
                    ++result.finished;
            }
            if (killed)
                break;
        }
    }
    if (!result.failure.empty()) {
        // What a failed run leaves to look at: where each unfinished client stands, and the
        // server's session folder (clients file, treatments file, log), kept beside it.
        int shown = 0;
        for (int i = 0; i < total && shown < 20; ++i) {
            const CLauncherSubject& subject = *clients[size_t(i)].subject;
            if (subject.IsFinished())
                continue;
            ++shown;
            std::string played;
            for (const std::string& name : subject.Played())
                played += (played.empty() ? "" : ",") + name;
            const CClient& client = clients[size_t(i)];
            std::fprintf(stderr,
                         "unfinished client %d: played %s, %d inputs, %s; last heard %s, last "
                         "sent %s\n",
                         i + 1, played.c_str(), subject.Inputs(),
                         client.waitingForUnlock ? "waiting for its unlock" : "waiting for a stage",
                         client.lastHeard.c_str(), client.lastSent.c_str());
        }
        const std::string kept = dir.Path() + "-kept";
        std::error_code ec;
        std::filesystem::copy(dir.Path(), kept, std::filesystem::copy_options::recursive, ec);
        std::fprintf(stderr, "the session folder is kept in %s\n", kept.c_str());
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    result.steadyKb = Percentile(memory.Stop(), 0.5);
    if (lastWelcome > lastHello)
        result.welcomeMs =
            std::chrono::duration<double, std::milli>(lastWelcome - lastHello).count();
    if (lastStart > lastHello)
        result.startMs = std::chrono::duration<double, std::milli>(lastStart - lastHello).count();
    result.session = vxtest::SessionOf(server->Output());
    if (killed) {
        result.serverCpuMs = result.serverCpu.userMs + result.serverCpu.systemMs;
        server->Wait();
        for (CClient& client : clients)
            if (client.fd >= 0)
                ::close(client.fd);
        ::close(epoll);
        return result;
    }
    if (terminated == Clock::time_point{}) {
        ReadMemory(server->GetPid(), result.rssKb, result.peakKb);
        result.serverCpu = ReadCpuTimes(server->GetPid());
        terminated = Clock::now();
        server->Signal(SIGTERM);
    }
    result.serverCpuMs = result.serverCpu.userMs + result.serverCpu.systemMs;
    const int status = server->Wait();
    // Only the server without windows says that its files are closed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        (!windowed && server->Output().find("its files are closed.") == std::string::npos))
        result.sigtermMs = -1;
    else if (result.sigtermMs < 0)
        result.sigtermMs =
            std::chrono::duration<double, std::milli>(Clock::now() - terminated).count();
    for (CClient& client : clients)
        if (client.fd >= 0)
            ::close(client.fd);
    if (late.fd >= 0)
        ::close(late.fd);
    ::close(epoll);
    return result;
}

void PlayLauncherSession(benchmark::State& state, bool windowed, EQuit quit = EQuit::atTheEnd)
{
    const int n = int(state.range(0));
    // The clients here and the server (a process of its own, which inherits the limit) each
    // need one file per client: N + 256 each, as docs/large-sessions.md says.
    if (!HaveFilesForClients(state, n))
        return;
    CRunResult result;
    for (auto _ : state) {
        const Clock::time_point begin = Clock::now();
        result = RunSession(n, windowed, quit);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    }
    const double p50 = Percentile(result.unlockUs, 0.5);
    state.counters["welcome_ms"] = result.welcomeMs;
    state.counters["start_ms"] = result.startMs;
    state.counters["unlock_p50_us"] = p50;
    state.counters["unlock_p99_us"] = Percentile(result.unlockUs, 0.99);
    if (g_roundTripMedianUs > 0)
        state.counters["p50_per_rtt"] = p50 / g_roundTripMedianUs;
    state.counters["inputs_per_s"] =
        result.seconds > 0 ? double(result.unlockUs.size()) / result.seconds : 0;
    state.counters["rss_MB"] = double(result.rssKb) / 1024;
    state.counters["peak_MB"] = double(result.peakKb) / 1024;
    state.counters["steady_MB"] = result.steadyKb / 1024;
    state.counters["peak_ratio"] =
        result.steadyKb > 0 ? double(result.peakKb) / result.steadyKb : 0;
    state.counters["finished"] = result.finished;
    state.counters["sigterm_ms"] = result.sigtermMs;
    state.counters["closed_ms"] = result.closedMs;
    state.counters["server_cpu_ms"] = result.serverCpuMs;
    state.counters["server_user_ms"] = result.serverCpu.userMs;
    state.counters["server_sys_ms"] = result.serverCpu.systemMs;
    state.counters["rss_kB_per_client"] = double(result.rssKb) / n;
    state.counters["late_hello_ms"] = result.lateHelloMs;
    state.counters["rush_hello_ms"] = result.rushHelloMs;
    if (!result.failure.empty())
        state.SkipWithError(("run failed: " + result.failure + " after " +
                             std::to_string(result.unlockUs.size()) + " inputs, " +
                             std::to_string(result.finished) + " clients finished")
                                .c_str());
}

// The restore of a session killed in the middle (RunSession with killAtInputs): a server
// started with /RESTORE of the killed session's info file in its folder, without clients, until
// it is ready for them.
struct CRestoreResult {
    double cpuMs = 0;   // the restoring server's CPU time (user and system) until it is ready
    double wallMs = 0;  // from its start until it is ready
    double logMB = 0;   // the killed session's log
    std::string failure;
};

CRestoreResult RestoreKilledSession(const CRunResult& killed)
{
    CRestoreResult result;
    const std::string& folder = killed.folder->Path();
    std::error_code ec;
    result.logMB =
        double(std::filesystem::file_size(folder + "/" + killed.session + ".gsf", ec)) / 1048576;
    const int channel = vxtest::FreeChannel(1);
    // A prefix of its own: restores of one killed session in the same minute are named apart.
    static int restores = 0;
    const std::string prefix = "r" + std::to_string(++restores) + "_";
    const Clock::time_point begin = Clock::now();
    CServerProcess server(
        folder, {"--headless", "/channel", std::to_string(channel), "/SESSIONPREFIX", prefix,
                 "/RESTORE", folder + "/" + killed.session + "_sessioninfo.txt"});
    // A long restore outlasts the process helper's patience: it is asked again.
    while (!server.WaitForOutput(vxtest::kReady))
        if (server.HasEnded())
            break;
    if (server.Output().find(vxtest::kReady) == std::string::npos) {
        result.failure = "the restore did not end ready: " + server.Errors();
        return result;
    }
    result.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    result.cpuMs = ReadCpuMs(server.GetPid());
    if (server.Errors().find("Session " + killed.session + " is restored.") == std::string::npos)
        result.failure =
            "not restored (session " + killed.session + "): " + server.Errors() + server.Output();
    server.Signal(SIGTERM);
    server.Wait();
    return result;
}

// Restore CPU against play CPU: the launcher session of range(0) clients is killed once
// range(1) inputs per client were unlocked (about 15 make the whole session), and restored.
//   play_cpu_ms      the killed server's CPU time until the kill
//   restore_cpu_ms   the restoring server's, from its start until it is ready for the clients
//   restore_per_play their ratio (the goal is at most 1.0)
//   restore_ms       the restore's time, start to ready
//   log_MB           the killed session's log; restore_cpu_ms_per_log_MB stays the same for
//                    every size of the log when the restore is linear in it
void BM_LauncherRestore(benchmark::State& state)
{
    const int n = int(state.range(0));
    if (!HaveFilesForClients(state, n))
        return;
    CRunResult played;
    CRestoreResult restored;
    for (auto _ : state) {
        played = RunSession(n, false, EQuit::atTheEnd, size_t(n) * size_t(state.range(1)));
        if (!played.failure.empty())
            break;
        restored = RestoreKilledSession(played);
        state.SetIterationTime(restored.wallMs / 1000);
    }
    if (!played.failure.empty() || !restored.failure.empty()) {
        state.SkipWithError(("run failed: " + played.failure + restored.failure).c_str());
        return;
    }
    state.counters["play_cpu_ms"] = played.serverCpuMs;
    state.counters["restore_cpu_ms"] = restored.cpuMs;
    state.counters["restore_per_play"] =
        played.serverCpuMs > 0 ? restored.cpuMs / played.serverCpuMs : 0;
    state.counters["restore_ms"] = restored.wallMs;
    state.counters["log_MB"] = restored.logMB;
    state.counters["restore_cpu_ms_per_log_MB"] =
        restored.logMB > 0 ? restored.cpuMs / restored.logMB : 0;
}

// A restore of a killed session that a quit signal stops: the launcher session of range(0)
// clients, killed once range(1) inputs per client were unlocked (one killed session serves every
// instance of the same size), is restored by a server (range(4): 1 with windows, on the offscreen
// platform; 0 without) that gets the signal range(3) (SIGTERM 15 or SIGINT 2) range(2)
// milliseconds after its start; the session is then restored once more, to the end.
//   stop_ms      from the signal to the server's end (the goal is under a second)
//   stopped      1: it said that the restore is stopped and ended with exit code 1; 0: the
//                restore had ended before (its session then ends as on every quit)
//   restore_ms   the restore to the end afterwards, start to ready; -1: it failed
void BM_LauncherRestoreStopped(benchmark::State& state)
{
    const int n = int(state.range(0));
    if (!HaveFilesForClients(state, n))
        return;
    static std::map<std::pair<int, int>, CRunResult> killedSessions;
    CRunResult& killed = killedSessions[{n, int(state.range(1))}];
    if (!killed.folder)
        killed = RunSession(n, false, EQuit::atTheEnd, size_t(n) * size_t(state.range(1)));
    if (!killed.failure.empty()) {
        state.SkipWithError(("run failed: " + killed.failure).c_str());
        return;
    }
    const bool windowed = state.range(4) != 0;
    const std::string& folder = killed.folder->Path();
    static int stops = 0;
    double stopMs = -1;
    bool stopped = false;
    std::string said;
    for (auto _ : state) {
        std::vector<std::string> arguments{
            "/channel",       std::to_string(vxtest::FreeChannel(++stops)),
            "/SESSIONPREFIX", "x" + std::to_string(stops) + "_",
            "/RESTORE",       folder + "/" + killed.session + "_sessioninfo.txt"};
        if (!windowed)
            arguments.insert(arguments.begin(), "--headless");
        CServerProcess server(folder, arguments,
                              windowed ? std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"}
                                       : std::vector<std::string>{});
        const Clock::time_point signalAt = Clock::now() + std::chrono::milliseconds(state.range(2));
        while (Clock::now() < signalAt && !server.HasEnded())
            ::usleep(1000);
        if (server.HasEnded()) {
            state.SkipWithError(("ended before the signal: " + server.Errors()).c_str());
            return;
        }
        const Clock::time_point signalled = Clock::now();
        server.Signal(int(state.range(3)));
        while (!server.HasEnded())
            ::usleep(200);
        stopMs = std::chrono::duration<double, std::milli>(Clock::now() - signalled).count();
        state.SetIterationTime(stopMs / 1000);
        const int status = server.Wait();
        said = server.Errors();
        stopped = WIFEXITED(status) && WEXITSTATUS(status) == 1 &&
                  said.find("The restore of session " + killed.session + " is stopped") !=
                      std::string::npos;
        if (!stopped && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
            state.SkipWithError(("exit status " + std::to_string(status) + ": " + said).c_str());
            return;
        }
    }
    const CRestoreResult again = RestoreKilledSession(killed);
    state.counters["stop_ms"] = stopMs;
    state.counters["stopped"] = stopped ? 1 : 0;
    state.counters["restore_ms"] = again.failure.empty() ? again.wallMs : -1;
    if (!again.failure.empty())
        state.SkipWithError(("not restored afterwards: " + again.failure).c_str());
}

// The round trip of a record of the size of a contribution.
void BM_RoundTrip(benchmark::State& state)
{
    CGESM_PGX_StageDone input;
    input.m_modifications.Add(
        new EEXDBModification("subjects", "Contribution", 0, std::make_unique<CValueReal>(7.0)));
    BM_LoopbackRoundTrip(state, CTestClient::RecordOf(&input).size());
}

BENCHMARK(BM_RoundTrip)->UseManualTime()->Iterations(20000);
void BM_LauncherSession(benchmark::State& state) { PlayLauncherSession(state, false); }
BENCHMARK(BM_LauncherSession)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LauncherRestore)
    ->Args({100, 8})
    ->Args({1000, 4})
    ->Args({1000, 8})
    ->Args({1000, 12})
    ->Args({2500, 4})
    ->Args({2500, 8})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LauncherRestoreStopped)
    ->ArgsProduct({{1000}, {12}, {3000, 20000}, {SIGTERM, SIGINT}, {0, 1}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// The session ended by SIGTERM under load: once every playing client has reached the public
// goods stage, while they play on. Its sigterm_ms should stay below a second at 5,000.
void BM_LauncherSessionQuitWhilePlaying(benchmark::State& state)
{
    PlayLauncherSession(state, false, EQuit::whilePlaying);
}
BENCHMARK(BM_LauncherSessionQuitWhilePlaying)
    ->Arg(1000)
    ->Arg(2500)
    ->Arg(5000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
void BM_LauncherSessionWindowed(benchmark::State& state) { PlayLauncherSession(state, true); }
BENCHMARK(BM_LauncherSessionWindowed)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    ::signal(SIGPIPE, SIG_IGN);
    RegisterAllClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
