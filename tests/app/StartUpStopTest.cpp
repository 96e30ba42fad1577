// A quit signal (SIGTERM, or Ctrl-C: SIGINT) during start-up stops start-up, with windows (on
// Qt's offscreen platform) and without: the server says so, takes away what it had written of
// its new session and ends with exit code 1, before it has served anybody. A restore that a
// signal stops leaves the crashed session's files as they were, and the session is restored
// afterwards and played to its end; the start of a /TREATMENT treatment whose program never
// ends is stopped in the same way, its backup copy taken away with the session's files.

#include "LauncherCrashRun.h"
#include "ServerProcess.h"
#include "TempDir.h"

#include "app/Restarter.h"
#include "platform/FileSystem.h"
#include "platform/Format.h"
#include "process/StartUp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vxtest;

namespace {

struct CServerKind {
    const char* name;
    bool windowed;
    int signal;
};
const CServerKind kKinds[] = {{"without windows, SIGTERM", false, SIGTERM},
                              {"without windows, SIGINT", false, SIGINT},
                              {"with windows, SIGTERM", true, SIGTERM},
                              {"with windows, SIGINT", true, SIGINT}};

// A server of the kind, started in dir with the arguments after "/channel n", given the kind's
// signal as soon as due() holds (polled), and ended; status: its exit status. A port taken
// meanwhile is tried again on another channel; null when no free one was found.
std::unique_ptr<CServerProcess> SignalledDuringStartUp(const CTempDir& dir, const CServerKind& kind,
                                                       const std::vector<std::string>& arguments,
                                                       const std::function<bool()>& due,
                                                       int& status, pid_t* pid = nullptr)
{
    const std::vector<std::string> environment =
        kind.windowed ? std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"}
                      : std::vector<std::string>{};
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::vector<std::string> all{"/channel", std::to_string(FreeChannel(attempt))};
        all.insert(all.end(), arguments.begin(), arguments.end());
        auto server = std::make_unique<CServerProcess>(dir.Path(), all, environment);
        if (pid)
            *pid = server->GetPid();
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!due() && !server->HasEnded() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!server->HasEnded())
            server->Signal(kind.signal);
        status = server->Wait();
        if (status != -1 &&
            server->Errors().find("Error when initializing network.") != std::string::npos)
            continue;
        return server;
    }
    return nullptr;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::map<std::string, std::string> Contents(const CTempDir& dir)
{
    std::map<std::string, std::string> contents;
    for (const std::string& name : dir.Entries())
        contents[name] = dir.Read(name);
    return contents;
}

// A treatment that needs no subjects and whose program, run at its start (the last step of
// start-up), never ends.
const char* kRunawayTreatment =
    "treatment \"Runaway\"{\n\tbackground{\n\t\tnumsubjects = 0;\n\t\tnumgroups = 1;\n"
    "\t\tnumpracticeperiods = 0;\n\t\tnumactualperiods = 1;\n"
    "\t\tprogram{\n\t\t\ttable = globals;\n\t\t\tdo{\n\t\t\t\tTurns = 0;\n"
    "\t\t\t\twhile (TRUE) { Turns = Turns + 1; }\n\t\t\t}\n\t\t}\n\t}\n}\n";

// The signal comes once the session log is there: start-up then starts the treatment, whose
// program never ends (its backup copy waits for the start's commit, which never comes), or is
// about to. The start stops, and so does start-up: nothing of the session stays (its log, data
// file, clients and treatments files, info file, backup copy), so there is nothing to restore.
TEST(StartUpStop, ATreatmentStartThatNeverEndsIsStoppedAndTakesItsSessionAway)
{
    for (const CServerKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        CTempDir dir;
        dir.Write("runaway.txt", kRunawayTreatment);
        std::string session;
        const auto started = [&] {
            session = SessionOfFolder(dir);
            return !session.empty();
        };
        int status = 0;
        const std::unique_ptr<CServerProcess> server =
            SignalledDuringStartUp(dir, kind, {"/treatment", "runaway.txt"}, started, status);
        ASSERT_NE(server, nullptr) << "no free channel";
        ASSERT_FALSE(session.empty()) << server->Errors();
        ASSERT_TRUE(WIFEXITED(status)) << status << server->Errors();
        EXPECT_EQ(WEXITSTATUS(status), 1) << server->Errors();
        EXPECT_EQ(Count(server->Errors(), StrFormat(kStartUpStoppedMessage, session.c_str())), 1u)
            << server->Errors();
        EXPECT_EQ(server->Output().find(kReady), std::string::npos) << server->Output();
        for (const std::string& name : dir.Entries())
            EXPECT_EQ(name.find(session), std::string::npos) << name;
    }
}

// Restores of the killed session (its files in folder, info its info file) by a server of each
// kind, each signalled once the condition that due makes for its working folder and process
// holds: each says once that the restore is stopped (and neither that it is restored nor that
// a program was stopped), ends with exit code 1, and leaves nothing of its session, neither in
// its own folder nor in the killed session's, whose files are as they were.
void ExpectEachKindStopsTheRestore(
    const std::string& killed, const CTempDir& folder, const std::string& info,
    const std::function<std::function<bool()>(const CTempDir& work, const pid_t& pid)>& due)
{
    const std::map<std::string, std::string> before = Contents(folder);
    const std::string stopped =
        StrFormat(CRestarter::kStoppedMessage, killed.c_str(), killed.c_str());
    int restores = 0;
    for (const CServerKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        CTempDir work;
        const std::string prefix = "stopped" + std::to_string(++restores) + "_";
        pid_t pid = -1;
        std::function<bool()> condition;
        int status = 0;
        const std::unique_ptr<CServerProcess> server = SignalledDuringStartUp(
            work, kind, {"/SESSIONPREFIX", prefix, "/RESTORE", info},
            [&] {
                if (!condition)
                    condition = due(work, pid);
                return condition();
            },
            status, &pid);
        ASSERT_NE(server, nullptr) << "no free channel";
        ASSERT_TRUE(WIFEXITED(status)) << status << server->Errors();
        EXPECT_EQ(WEXITSTATUS(status), 1) << server->Errors();
        EXPECT_EQ(Count(server->Errors(), stopped), 1u) << server->Errors();
        EXPECT_EQ(server->Errors().find("is restored"), std::string::npos) << server->Errors();
        EXPECT_EQ(server->Errors().find("break key"), std::string::npos) << server->Errors();
        const CTempDir* places[] = {&work, &folder};
        for (const CTempDir* place : places)
            for (const std::string& name : place->Entries())
                EXPECT_EQ(name.find(prefix), std::string::npos) << name;
        EXPECT_TRUE(Contents(folder) == before);
    }
}

// The processor time the process has used so far, in milliseconds (-1: it is gone).
int64_t CpuMs(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text) || text.rfind(')') == std::string::npos)
        return -1;
    // After the name: state and ten more fields, then user and system time in ticks.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 0; i < 11; ++i)
        fields >> field;
    int64_t user = 0;
    int64_t system = 0;
    fields >> user >> system;
    return (user + system) * 1000 / ::sysconf(_SC_CLK_TCK);
}

// A session whose treatment's start the experimenter broke off (the break key, SIGUSR1: its
// program never ends) runs on and is killed. Its restore rebuilds the treatment's tables with
// the programs of its first period, that program among them, which never ends: a server of each
// kind is signalled once it has spent a second of processor time on the restore after making its
// own session log, and stops (the quit's break stops the program) as a restore does at its other
// steps. The killed session's files are as they were.
TEST(StartUpStop, ARestoreWhoseRebuiltProgramNeverEndsIsStopped)
{
    CTempDir crashed;
    crashed.Write("runaway.txt", kRunawayTreatment);
    std::string killed;
    {
        CServerProcess server(
            crashed.Path(), {"--headless", "/channel", std::to_string(FreeChannel(0)), "/treatment",
                             "runaway.txt"});
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!server.HasOutput(kReady) && !server.HasEnded() &&
               std::chrono::steady_clock::now() < deadline) {
            if (!SessionOfFolder(crashed).empty())
                server.Signal(SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(server.HasOutput(kReady)) << server.Errors();
        killed = SessionOfFolder(crashed);
        // The broken start reaches the files with the loop's first turn.
        while (!PathExists(crashed.Path() + "/" + killed + "_treatments.gsft") &&
               !server.HasEnded() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        server.Signal(SIGKILL);
        server.Wait();
    }
    const std::string info = crashed.Path() + "/" + killed + "_sessioninfo.txt";
    ASSERT_TRUE(PathExists(info));
    ExpectEachKindStopsTheRestore(killed, crashed, info,
                                  [](const CTempDir& work, const pid_t& pid) {
                                      // The processor time spent once the server's own session log
                                      // is there.
                                      int64_t since = -1;
                                      return std::function<bool()>([&work, &pid, since]() mutable {
                                          if (since < 0 && !SessionOfFolder(work).empty())
                                              since = CpuMs(pid);
                                          return since >= 0 && CpuMs(pid) - since >= 1000;
                                      });
                                  });
}

// The README's launcher session, killed while its ultimatum games run, is restored by servers
// of each kind, each signalled as soon as its own session log is there (its start-up has made
// it; the restore follows): each says that the restore is stopped and ends, nothing of its
// session stays, neither in its own folder nor in the killed session's, whose files are as
// they were. A server then restores the session, and the subjects play on to its end.
TEST(StartUpStop, ARestoreIsStoppedWithAndWithoutWindowsAndTheSessionRestoresAfterwards)
{
    RegisterLauncherSessionClasses();
    CLauncherRun run;
    ASSERT_TRUE(run.Start() && run.Connect(kClients)) << run.Failure();
    ASSERT_TRUE(ReachOfferMade(run, 0)) << run.Failure();
    run.Kill();
    const std::string killed = run.Session();
    ExpectEachKindStopsTheRestore(
        killed, run.Folder(), run.InfoFile(), [](const CTempDir& work, const pid_t&) {
            return std::function<bool()>([&work] { return !SessionOfFolder(work).empty(); });
        });
    ASSERT_TRUE(run.Restore()) << run.Failure();
    EXPECT_NE(run.Server().Errors().find(StrFormat(CRestarter::kRestoredClientsLine, kClients, 0)),
              std::string::npos)
        << run.Server().Errors();
    ASSERT_TRUE(run.Connect(kClients)) << run.Failure();
    run.Hold(nullptr);
    ASSERT_TRUE(run.Play()) << run.Failure();
    const CRunResult result = run.Finish();
    EXPECT_EQ(result.failure, "");
    EXPECT_EQ(Lines(result.payment).size(), size_t(kClients + 2)) << result.payment;
}

}  // namespace
