// The server program as a process of its own: started in a fresh working directory, without a
// terminal, and ended by a signal.

#include "ServerProcess.h"
#include "TempDir.h"
#include "calc/lang/CalcClasses.h"
#include "core/objects/CoreClasses.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/ProtocolClasses.h"
#include "protocol/SessionMessages.h"
#include "protocol/TestClient.h"
#include "session/files/GameSafe.h"
#include "session/registry/SessionClasses.h"
#include "treatment/storage/TreatmentClasses.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vxtest;

TEST(VarnexProcess, QuitSignalsEndTheSessionWithItsFilesClosed)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        CTempDir dir;
        dir.Write("@arakiri.txt", "");
        int channel = 0;
        const std::unique_ptr<CServerProcess> started = StartServer(dir.Path(), {}, channel);
        ASSERT_NE(started, nullptr);
        CServerProcess& server = *started;
        ASSERT_TRUE(server.WaitForOutput(kReady)) << server.Output() << server.Errors();
        // The break key of running programs leaves the session running.
        server.Signal(SIGUSR1);
        server.Signal(signal);
        const int status = server.Wait();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_NE(server.Output().find("ended; its files are closed."), std::string::npos)
            << server.Output();
        EXPECT_EQ(server.Errors(), "");
        // The session log, complete: its version number and no record; beside it the session
        // info file, the session data file with the session-level tables, the clients file
        // (no client came) and the server's address file.
        const std::string session = SessionOf(server.Output());
        ASSERT_EQ(session.size(), std::string("240307_1305").size()) << server.Output();
        const std::string log = session + ".gsf";
        EXPECT_EQ(dir.Entries(),
                  (std::set<std::string>{log, session + ".xls", session + "_sessioninfo.txt",
                                         session + "_clients.txt", "server.eec"}));
        EXPECT_EQ(dir.Read(session + "_clients.txt"), "");
        EXPECT_EQ(dir.Read(session + ".xls").rfind(session + "\t-1\ttreatments\t", 0), 0u);
        EXPECT_EQ(dir.Read(log), std::string("\x2e\0\0\0", 4));
    }
}

TEST(VarnexProcess, SecondStartInTheSameMinuteIsRefused)
{
    // Tried again when the minute turned between the two starts, in a directory of its own:
    // the second start of the last attempt made the new minute's session there.
    for (int attempt = 0; attempt < 3; ++attempt) {
        CTempDir dir;
        int channel = 0;
        const std::unique_ptr<CServerProcess> started = StartServer(dir.Path(), {}, channel);
        ASSERT_NE(started, nullptr);
        CServerProcess& first = *started;
        ASSERT_TRUE(first.WaitForOutput(kReady)) << first.Errors();
        const std::string session = SessionOf(first.Output());
        // The same channel: the refusal comes before the network.
        CServerProcess second(dir.Path(), {"/channel", std::to_string(channel)});
        const int status = second.Wait();
        first.Signal(SIGTERM);
        ASSERT_TRUE(WIFEXITED(first.Wait()));
        // A new minute: the second start has a session of its own, and then either runs or
        // finds the channel's port taken by the first.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            continue;
        if (second.Errors().find("Error when initializing network.") != std::string::npos)
            continue;
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(second.Errors(), "varnex: File \"" + dir.Path() + "/" + session +
                                       ".gsf\" already exists: a session of this name was "
                                       "started in the same minute. Wait for the next minute "
                                       "and start again, or put a text in front of the session "
                                       "name with /SESSIONPREFIX <text>.\n");
        return;
    }
    ADD_FAILURE() << "every second start found a new minute";
}

TEST(VarnexProcess, CommandLineErrorEndsWithoutWriting)
{
    CTempDir dir;
    CServerProcess server(dir.Path(), {"/XLSDIR", "/GSFDIR", "/tmp/x"});
    const int status = server.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(server.Errors(), "varnex: Missing file name in option XLSDIR\n");
    EXPECT_TRUE(dir.Entries().empty());
}

// A restore that fails says why, naming the file, and ends the program: no empty session runs in
// its place, and none of the files it made for its own session stays.
TEST(VarnexProcess, AFailedRestoreSaysWhyAndLeavesNoSessionFiles)
{
    const struct {
        const char* file;
        std::string content;  // none: the file is missing
        const char* why;
    } cases[] = {
        {"gone_sessioninfo.txt", "-", "could not be read (No such file or directory)."},
        {"empty.txt", "", "is empty: it is no session info file."},
        {"text.txt", "a text\r\nof lines\r\n", "is no session info file: it names no session."},
        {"random.bin", std::string("\x93\xff\x00\x17\x42", 5),
         "is no session info file: it names no session."},
        {"welcome.vxt", "stored",
         "is no session info file: it is a stored treatment or "
         "questionnaire document."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CTempDir dir;
        if (c.content == "stored")
            dir.Write(c.file, CTempDir::ReadBytes(VX_SOURCE_DIR "/examples/welcome.vxt"));
        else if (c.content != "-")
            dir.Write(c.file, c.content);
        CServerProcess server(dir.Path(),
                              {"/channel", std::to_string(FreeChannel(0)), "/RESTORE", c.file});
        const int status = server.Wait();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(server.Errors(),
                  "varnex: Problem in recovering session info file.\nvarnex: "
                  "The file " +
                      dir.File(c.file) + " " + c.why + "\n");
        EXPECT_EQ(server.Output(), "");
        std::set<std::string> left = dir.Entries();
        left.erase("server.eec");  // the computer's addresses, for the clients
        if (c.content != "-")
            left.erase(c.file);
        EXPECT_TRUE(left.empty()) << *left.begin();
    }
}

TEST(VarnexProcess, HelpAndVersion)
{
    CTempDir dir;
    for (const char* request : {"--help", "--version"}) {
        CServerProcess server(dir.Path(), {"/CHANNEL", "1", request});
        const int status = server.Wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(server.Output().rfind(
                      request == std::string("--help") ? "Usage: varnex" : "varnex ", 0),
                  0u)
            << server.Output();
    }
    EXPECT_TRUE(dir.Entries().empty());
}

// The program on an example treatment that needs four subjects: its start at the end of
// start-up finds no client and is refused, so it stays open, not started; the server listens for
// clients; two scripted clients say hello and get the session's name; SIGTERM ends the session
// with its files. (run.sh starts the example launcher, which needs no subjects: see
// LauncherSessionTest.)
TEST(VarnexProcess, ServesClientsOnTheChannelPortUntilSigterm)
{
    RegisterTreatmentClasses();
    RegisterProtocolClasses();
    RegisterSessionClasses();
    CTempDir dir;
    int channel = 0;
    const std::unique_ptr<CServerProcess> started =
        StartServer(dir.Path(),
                    {"/treatmentdir", std::string(VX_SOURCE_DIR) + "/examples", "/treatment",
                     "public-goods.txt"},
                    channel);
    ASSERT_NE(started, nullptr);
    CServerProcess& server = *started;
    ASSERT_TRUE(server.WaitForOutput(kReady)) << server.Output() << server.Errors();
    const std::string session = SessionOf(server.Output());
    const int port = 7000 + channel;
    EXPECT_NE(server.Output().find("Treatment " + std::string(VX_SOURCE_DIR) +
                                   "/examples/public-goods.txt is open, not started.\n"),
              std::string::npos)
        << server.Output();
    EXPECT_NE(server.Output().find("Listening for clients on port " + std::to_string(port) + "\n"),
              std::string::npos)
        << server.Output();

    CTestClient clients[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(clients[i].Connect(uint16_t(port)));
        CGESMClientInfo hello;
        hello.m_name = "pc" + std::to_string(i + 1);
        hello.m_IPAddress = "10.0.0." + std::to_string(i + 1);
        hello.m_version = "0.0.0.0";
        ASSERT_TRUE(clients[i].Send(hello));
        const std::unique_ptr<CGEMSFirstInfoToClient> answer =
            clients[i].WaitFor<CGEMSFirstInfoToClient>();
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->m_sessionName, session);
    }

    // A client's time-log line reaches the session's time file.
    CGESMTimeLog line;
    line.m_descriptionStr = "screen shown";
    ASSERT_TRUE(clients[1].Send(line));
    const std::string timeFile = session + "_time.xls";
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (dir.Read(timeFile).find("screen shown") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string times = dir.Read(timeFile);
    EXPECT_EQ(times.rfind("TreatmentNumber\tSubject\t", 0), 0u) << times;
    EXPECT_NE(times.find("\r\n-1\t?\tpc2\t"), std::string::npos) << times;

    server.Signal(SIGTERM);
    const int status = server.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (CTestClient& client : clients)
        EXPECT_TRUE(client.WaitForEnd());
    // The two clients' versions differ from the server's: each is told, nothing else.
    EXPECT_NE(server.Errors().find("varnex: Client with  version 0.0.0.0 connecting."),
              std::string::npos)
        << server.Errors();
    EXPECT_EQ(
        server.Errors().rfind("varnex: The treatment requires 4 subjects but 0 are ready.\n", 0),
        0u)
        << server.Errors();

    EXPECT_EQ(dir.Entries(),
              (std::set<std::string>{session + ".gsf", session + ".xls",
                                     session + "_sessioninfo.txt", session + "_clients.txt",
                                     session + "_clients_prev.txt", timeFile, "server.eec"}));
    // The clients as they were last written: two connections that named themselves, no
    // subjects yet.
    EXPECT_EQ(dir.Read(session + "_clients.txt"), "pc1\t10.0.0.1\t.\r\npc2\t10.0.0.2\t.\r\n");
    // The host's addresses, dotted, separated by commas, no line end.
    const std::string addresses = dir.Read("server.eec");
    EXPECT_FALSE(addresses.empty());
    EXPECT_EQ(addresses.find_first_not_of("0123456789.,"), std::string::npos) << addresses;
    EXPECT_EQ(dir.Read(session + ".gsf"), std::string("\x2e\0\0\0", 4));
    EXPECT_EQ(dir.Read(session + ".xls").rfind(session + "\t-1\ttreatments\t", 0), 0u);
}

namespace {

// The session ended (status: of its Wait) with its files closed: the program's last line, its
// log readable to its end, the session-level tables in the data file.
void ExpectEndedWithFilesClosed(CServerProcess& server, int status, const CTempDir& dir)
{
    ASSERT_TRUE(WIFEXITED(status)) << status << server.Errors();
    EXPECT_EQ(WEXITSTATUS(status), 0) << server.Errors();
    EXPECT_NE(server.Output().find("ended; its files are closed."), std::string::npos)
        << server.Output();
    const std::string session = SessionOfFolder(dir);
    ASSERT_FALSE(session.empty());
    const CGameSafeReadResult log = ReadGameSafe(dir.File(session + ".gsf"), [](CGameEvent&) {});
    EXPECT_EQ(log.m_end, gameSafeComplete) << log.m_message;
    EXPECT_NE(dir.Read(session + ".xls").find(session + "\t-1\ttreatments\t"), std::string::npos);
}

}  // namespace

// SIGTERM ends the session whatever it is doing, with its files closed as on every quit: here
// while a client floods the server with messages. (A program that loops for ever: QuitAfterBreak
// in the session, StartUpStop in the start of the /TREATMENT treatment.)
TEST(VarnexProcess, QuitSignalsEndTheSessionInEveryState)
{
    RegisterCoreClasses();
    RegisterCalcClasses();
    RegisterTreatmentClasses();
    RegisterProtocolClasses();
    RegisterSessionClasses();
    {
        SCOPED_TRACE("a client that floods the server");
        CTempDir dir;
        int channel = 0;
        const std::unique_ptr<CServerProcess> started = StartServer(dir.Path(), {}, channel);
        ASSERT_NE(started, nullptr);
        ASSERT_TRUE(started->WaitForOutput(kReady)) << started->Errors();
        CGESMClientInfo hello;
        hello.m_name = "pc1";
        hello.m_IPAddress = "10.0.0.1";
        // Time-file lines without end: the server closes a connection beyond its rate, and the
        // client connects again at once, until the server has gone. The server closes such a
        // connection at once with a reset, so the client's blocked send fails even while it
        // waits for a shut window.
        CGESMTimeLog line;
        line.m_descriptionStr = "flood";
        const CTestClient::Bytes record = CTestClient::RecordOf(&line);
        CTestClient::Bytes burst;
        for (int i = 0; i < 100; ++i)
            burst.insert(burst.end(), record.begin(), record.end());
        std::thread flood([&] {
            for (int n = 1;; ++n) {
                CTestClient client;
                hello.m_name = "pc" + std::to_string(n);
                if (!client.Connect(uint16_t(7000 + channel)))
                    return;
                if (!client.Send(hello))
                    continue;
                while (client.SendRaw(burst)) {
                }
            }
        });
        // The server is busy with the flood once its lines reach the time file.
        const std::string timeFile = SessionOf(started->Output()) + "_time.xls";
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (dir.Read(timeFile).size() < 10000 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GE(dir.Read(timeFile).size(), 10000u);
        started->Signal(SIGTERM);
        ExpectEndedWithFilesClosed(*started, started->Wait(), dir);
        flood.join();  // its sends fail once the server has gone
    }
}
