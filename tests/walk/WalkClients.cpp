// Subjects for trying the server by hand: connects scripted subjects (tests/app/LauncherSubject.h)
// to a running server over loopback and lets them play whatever they are given, each answer a
// pause after the question, so that a person can watch the server's windows follow the session,
// or thousands of them at once to load a large session. At every stage, whatever it is called,
// a subject enters a number in each number field of the screen and presses the first button of
// its first box with a button; it leaves texts, radio buttons, sliders and check boxes empty.
// Each answer is logged with the stage it answers and what was entered. One epoll loop serves
// every subject, so a subject waits for nobody but the server. It ends when every subject is
// finished (the payment questionnaire's last screen) or when nothing has come for the given
// silence.
//
//   vx_walk_clients <port> [clients = 2] [pause ms = 1500] [silence s = 30] [options]
//
// --first N      the first subject's number (default 1): the subjects are pcN, pcN+1, ...; several
//                processes together take numbers that do not overlap
// --prefix NAME  the names begin with NAME instead of "pc"
// --quiet        no line per answer
// --help         this text

#include "app/LauncherSubject.h"
#include "protocol/TestClient.h"

#include "calc/lang/CalcClasses.h"
#include "core/objects/CoreClasses.h"
#include "core/services/SystemHelpers.h"
#include "protocol/ProtocolClasses.h"
#include "session/registry/SessionClasses.h"
#include "treatment/storage/TreatmentClasses.h"

#include <sys/epoll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <queue>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUsage =
    "usage: vx_walk_clients <port> [clients = 2] [pause ms = 1500] [silence s = 30] [options]\n"
    "Connects scripted subjects to the server on the port of this machine and plays the\n"
    "treatments and questionnaires it gives them, each answer a pause after its question, until\n"
    "every subject is finished or nothing has come for the silence.\n"
    "At every stage, whatever it is called, a subject enters a number in each number field of\n"
    "the screen (Offer: 4, any other variable: 5 x ((n - 1) mod 4) for subject n, on the field's\n"
    "step and within limits that are plain numbers) and presses the first button of the first\n"
    "box with a button; texts, radio buttons, sliders and check boxes stay empty. It fills in\n"
    "an address form and is finished at the questionnaire screen after it.\n"
    "  --first N      the first subject's number (default 1): subjects pcN, pcN+1, ...\n"
    "  --prefix NAME  names that begin with NAME instead of \"pc\"\n"
    "  --quiet        no line per answer (a line names the stage answered and the numbers)\n"
    "  --help         this text\n";

struct CWalker {
    CLauncherSubject subject;
    std::string name;
    std::unique_ptr<CTestClient> connection;
    bool done = false;  // finished, or the connection ended
};

// An answer that waits for its pause.
struct CDueAnswer {
    Clock::time_point due;
    size_t walker;
    std::shared_ptr<CGameEvent> answer;
    std::string what;  // the subject's description of it
    bool operator>(const CDueAnswer& other) const { return due > other.due; }
};

bool ParseNumber(const char* text, long low, long high, long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && value >= low && value <= high;
}

// Each connection needs an open file: the soft limit goes up to what the clients need.
void RaiseOpenFiles(long clients)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const rlim_t wanted = rlim_t(clients) + 64;
    if (limit.rlim_cur >= wanted)
        return;
    limit.rlim_cur = std::min(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < wanted)
        std::fprintf(stderr, "vx_walk_clients: %ld clients need %lu open files, the limit is %lu\n",
                     clients, static_cast<unsigned long>(wanted),
                     static_cast<unsigned long>(limit.rlim_cur));
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<const char*> positional;
    long first = 1;
    std::string prefix = "pc";
    bool quiet = false;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--first" && a + 1 < argc) {
            if (!ParseNumber(argv[++a], 1, 1000000000, first)) {
                std::fprintf(stderr, "vx_walk_clients: --first wants a number from 1\n");
                return 2;
            }
        } else if (arg == "--prefix" && a + 1 < argc) {
            prefix = argv[++a];
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "vx_walk_clients: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        } else {
            positional.push_back(argv[a]);
        }
    }
    long port = 0, count = 2, pauseMs = 1500, silenceS = 30;
    if (positional.empty() || positional.size() > 4 ||
        !ParseNumber(positional[0], 1, 65535, port) ||
        (positional.size() > 1 && !ParseNumber(positional[1], 1, 1000000, count)) ||
        (positional.size() > 2 && !ParseNumber(positional[2], 0, 86400000, pauseMs)) ||
        (positional.size() > 3 && !ParseNumber(positional[3], 1, 86400, silenceS))) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const auto pause = std::chrono::milliseconds(pauseMs);
    const auto silence = std::chrono::seconds(silenceS);
    RegisterCoreClasses();
    RegisterCalcClasses();
    RegisterTreatmentClasses();
    RegisterProtocolClasses();
    RegisterSessionClasses();
    RaiseOpenFiles(count);

    const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll < 0) {
        std::perror("vx_walk_clients: epoll");
        return 1;
    }
    std::vector<CWalker> walkers;
    walkers.reserve(size_t(count));
    std::string version;
    GetProgramVersion(version);
    for (long i = 0; i < count; ++i) {
        walkers.push_back(CWalker{CLauncherSubject(int(first - 1 + i)),
                                  prefix + std::to_string(first + i),
                                  std::make_unique<CTestClient>()});
        CWalker& walker = walkers.back();
        // The server's own version, as a client of this release sends it.
        CGESMClientInfo hello = walker.subject.Hello();
        hello.m_name = walker.name;
        hello.m_version = version;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = uint64_t(i);
        if (!walker.connection->Connect(uint16_t(port)) || !walker.connection->Send(hello) ||
            ::epoll_ctl(epoll, EPOLL_CTL_ADD, walker.connection->GetSocket().GetHandle(), &ev) !=
                0) {
            std::fprintf(stderr, "%s: no connection\n", walker.name.c_str());
            return 1;
        }
        if (!quiet)
            std::printf("%s connected\n", walker.name.c_str());
    }
    std::fflush(stdout);

    std::priority_queue<CDueAnswer, std::vector<CDueAnswer>, std::greater<>> due;
    long done = 0;
    const auto finish = [&](CWalker& walker) {
        if (walker.done)
            return;
        walker.done = true;
        ++done;
        ::epoll_ctl(epoll, EPOLL_CTL_DEL, walker.connection->GetSocket().GetHandle(), nullptr);
    };
    const auto send = [&](size_t i, const CGameEvent& answer, const std::string& what) {
        CWalker& walker = walkers[i];
        if (!quiet) {
            std::printf("%s answers %s\n", walker.name.c_str(), what.c_str());
            std::fflush(stdout);
        }
        if (!walker.connection->Send(answer))
            std::fprintf(stderr, "%s: not sent\n", walker.name.c_str());
    };
    auto heard = Clock::now();
    std::vector<epoll_event> events(1024);
    while (done < count || !due.empty()) {
        // The answers whose pause is over go out first.
        const Clock::time_point now = Clock::now();
        while (!due.empty() && due.top().due <= now) {
            const CDueAnswer answer = due.top();
            due.pop();
            send(answer.walker, *answer.answer, answer.what);
        }
        if (done == count && due.empty())
            break;
        if (now - heard > silence)
            break;
        int wait = 1000;
        if (!due.empty())
            wait = int(std::clamp<int64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(due.top().due - now).count() +
                    1,
                0, 1000));
        const int ready = ::epoll_wait(epoll, events.data(), int(events.size()), wait);
        for (int e = 0; e < ready; ++e) {
            const size_t i = size_t(events[size_t(e)].data.u64);
            CWalker& walker = walkers[i];
            if (walker.done)
                continue;
            heard = Clock::now();
            while (std::unique_ptr<CGameEvent> event = walker.connection->ReceiveNow()) {
                std::unique_ptr<CGameEvent> answer = walker.subject.OnEvent(*event);
                if (!answer)
                    continue;
                const std::string what = walker.subject.LastAnswer();
                if (pause.count() == 0)
                    send(i, *answer, what);
                else
                    due.push({Clock::now() + pause, i,
                              std::shared_ptr<CGameEvent>(std::move(answer)), what});
            }
            if (walker.subject.IsFinished() || walker.connection->IsEnded() ||
                walker.connection->IsDamaged())
                finish(walker);
        }
    }
    long finished = 0;
    for (const CWalker& walker : walkers) {
        finished += walker.subject.IsFinished() ? 1 : 0;
        if (!quiet || !walker.subject.IsFinished())
            std::printf("%s: %d inputs, %s\n", walker.name.c_str(), walker.subject.Inputs(),
                        walker.subject.IsFinished() ? "finished" : "not finished");
    }
    std::printf("%ld of %ld subjects finished\n", finished, count);
    ::close(epoll);
    return 0;
}
