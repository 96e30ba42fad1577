// Clients that come and go during the example launcher's session (examples/launcher.txt, the
// server as its own process as ./run.sh starts it): a lab computer that reboots, or a client
// that is restarted, says hello and is gone again, maybe before its welcome has started. The
// session must go on answering new clients, welcome only the clients that are still there, and
// let the honest clients play to the end.

#include "LauncherSessionRun.h"
#include "TempDir.h"

#include "calc/lang/CalcClasses.h"
#include "core/objects/CoreClasses.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/ProtocolClasses.h"
#include "protocol/SessionMessages.h"
#include "protocol/TestClient.h"
#include "session/registry/SessionClasses.h"
#include "treatment/storage/TreatmentClasses.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace vxtest;

namespace {

const std::string kExamples = VX_SOURCE_DIR "/examples";

void RegisterClasses()
{
    RegisterCoreClasses();
    RegisterCalcClasses();
    RegisterTreatmentClasses();
    RegisterProtocolClasses();
    RegisterSessionClasses();
}

CGESMClientInfo HelloOf(const std::string& name)
{
    CGESMClientInfo hello;
    hello.m_name = name;
    hello.m_IPAddress = "10.1.0.1";
    return hello;
}

// A client that names itself and reads the server's answer to it; null when no answer came.
std::unique_ptr<CTestClient> Greeted(uint16_t port, const std::string& name)
{
    auto client = std::make_unique<CTestClient>();
    if (!client->Connect(port) || !client->Send(HelloOf(name)))
        return nullptr;
    if (!client->WaitFor<CGEMSFirstInfoToClient>(kPatience))
        return nullptr;
    return client;
}

// The files of the session's backup copies of a launched document ("@<session>_<base>...").
std::vector<std::string> BackupCopies(const std::string& directory, const std::string& session,
                                      const std::string& base)
{
    std::vector<std::string> copies;
    const std::string prefix = "@" + session + "_" + base;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            copies.push_back(entry.path().filename().string());
    return copies;
}

// The session with the launcher started; the caller's assertions show a failed start.
struct CLauncherServer {
    CTempDir dir;
    int channel = 0;
    std::unique_ptr<CServerProcess> server;
    std::string session;

    bool Start()
    {
        server = StartServer(dir.Path(), {"/treatmentdir", kExamples, "/treatment", "launcher.txt"},
                             channel);
        if (!server || !server->WaitForOutput(kReady))
            return false;
        session = SessionOf(server->Output());
        return true;
    }
    uint16_t Port() const { return uint16_t(7000 + channel); }
};

// Four honest subjects played the launched treatments to the end.
void ExpectPlayedToTheEnd(const std::vector<CPlayed>& played, CServerProcess& server)
{
    for (size_t i = 0; i < played.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(played[i].failure, "") << server.Errors();
        EXPECT_EQ(played[i].games, (std::vector<std::string>{"Welcome", "Contribution", "Offer"}));
        EXPECT_TRUE(played[i].finished);
    }
}

void ExpectEndsOnSigterm(CServerProcess& server)
{
    server.Signal(SIGTERM);
    const int status = server.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status << server.Errors();
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LauncherComeAndGo, TwoClientsThatLeaveAtOnceLeaveTheSessionAnswering)
{
    RegisterClasses();
    CLauncherServer run;
    ASSERT_TRUE(run.Start()) << (run.server ? run.server->Errors() : std::string());
    CServerProcess& server = *run.server;

    // One client says hello and reads the answer; it stays in its welcome.
    std::unique_ptr<CTestClient> first = Greeted(run.Port(), "guest1");
    ASSERT_NE(first, nullptr) << server.Errors();
    // Two say hello and close at once.
    for (const char* name : {"guest2", "guest3"}) {
        CTestClient gone;
        ASSERT_TRUE(gone.Connect(run.Port()));
        ASSERT_TRUE(gone.Send(HelloOf(name)));
        gone.Close();
    }
    // A new client still gets its answer.
    EXPECT_NE(Greeted(run.Port(), "guest4"), nullptr) << server.Errors();

    // Four honest clients play the whole session in the same server.
    std::vector<CPlayed> played(4);
    PlayAll(run.Port(), played);
    ExpectPlayedToTheEnd(played, server);
    ExpectEndsOnSigterm(server);
}

// SIGTERM ends the session whatever its clients are doing: with none yet, right after two
// clients said hello and closed at once while one waits in its welcome (the state that once
// sent the session into an endless loop of empty welcome instances that ignored the signal),
// and in the middle of a burst of clients that come and go faster than it welcomes them.
TEST(LauncherComeAndGo, SigtermEndsTheSessionInEveryState)
{
    RegisterClasses();
    enum EState { noClient, twoLeftAtOnce, burstOfComeAndGo };
    for (const EState state : {noClient, twoLeftAtOnce, burstOfComeAndGo}) {
        SCOPED_TRACE(int(state));
        CLauncherServer run;
        ASSERT_TRUE(run.Start()) << (run.server ? run.server->Errors() : std::string());
        std::unique_ptr<CTestClient> staying;
        if (state != noClient) {
            staying = Greeted(run.Port(), "guest");
            ASSERT_NE(staying, nullptr) << run.server->Errors();
        }
        const int leaving = state == twoLeftAtOnce ? 2 : state == burstOfComeAndGo ? 50 : 0;
        for (int i = 0; i < leaving; ++i) {
            CTestClient gone;
            ASSERT_TRUE(gone.Connect(run.Port()));
            ASSERT_TRUE(gone.Send(HelloOf("gone" + std::to_string(i))));
            gone.Close();
        }
        ExpectEndsOnSigterm(*run.server);
    }
}

// 200 clients connect and drop at moments drawn (seeded) from the turns of four honest clients'
// play: some leave before they name themselves, some right after their hello, some after the
// answer or after their welcome was shown.
TEST(LauncherComeAndGo, TwoHundredClientsComeAndGoWhileFourPlay)
{
    RegisterClasses();
    CLauncherServer run;
    ASSERT_TRUE(run.Start()) << (run.server ? run.server->Errors() : std::string());
    CServerProcess& server = *run.server;

    constexpr int kTransient = 200;
    std::mt19937 random(4907);
    struct CTransient {
        std::unique_ptr<CTestClient> client;
        int leaveAfter = 0;  // events read before leaving (-1: before its hello)
        int read = 0;
    };
    std::vector<CTransient> open;
    int started = 0;
    int failures = 0;
    const auto turn = [&] {
        // A new transient client at about every third turn, until all 200 came.
        if (started < kTransient && random() % 3 == 0) {
            CTransient t;
            t.client = std::make_unique<CTestClient>();
            t.leaveAfter = int(random() % 6) - 1;
            const std::string name = "transient" + std::to_string(started++);
            if (!t.client->Connect(run.Port()) ||
                (t.leaveAfter >= 0 && !t.client->Send(HelloOf(name))))
                ++failures;
            open.push_back(std::move(t));
        }
        // Each open one reads what came and leaves once it has read its share.
        for (size_t i = 0; i < open.size();) {
            CTransient& t = open[i];
            while (t.read < t.leaveAfter) {
                std::unique_ptr<CGameEvent> event = t.client->Receive(std::chrono::milliseconds(0));
                if (!event)
                    break;
                ++t.read;
            }
            if (t.read >= t.leaveAfter || t.client->IsEnded() || random() % 16 == 0) {
                t.client->Close();
                open.erase(open.begin() + std::ptrdiff_t(i));
            } else {
                ++i;
            }
        }
    };
    std::vector<CPlayed> played(4);
    PlayAll(run.Port(), played, turn);
    while (started < kTransient || !open.empty())
        turn();
    EXPECT_EQ(failures, 0);
    ExpectPlayedToTheEnd(played, server);
    // The session still answers a new client.
    EXPECT_NE(Greeted(run.Port(), "late"), nullptr) << server.Errors();
    ExpectEndsOnSigterm(server);
    // Every launched file was copied to its backup once, however many runs it had.
    for (const char* base : {"welcome", "public-goods", "ultimatum", "payment"})
        EXPECT_EQ(BackupCopies(run.dir.Path(), run.session, base).size(), 1u) << base;
}

}  // namespace
