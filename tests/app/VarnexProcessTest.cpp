// The server program as a process of its own: started in a fresh working directory, without a
// terminal, and ended by a signal.

#include "TempDir.h"
#include "protocol/ClientInfoMessages.h"
#include "protocol/ProtocolClasses.h"
#include "protocol/SessionMessages.h"
#include "protocol/TestClient.h"
#include "session/SessionClasses.h"
#include "treatment/TreatmentClasses.h"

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
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
// A generous bound for a sanitized program on a loaded machine; only a hang reaches it.
constexpr auto kPatience = std::chrono::seconds(120);

class CServerProcess {
public:
    CServerProcess(const std::string& directory, const std::vector<std::string>& arguments)
        : m_errPath(directory + "/../" + std::to_string(::getpid()) + "-" +
                    std::to_string(reinterpret_cast<uintptr_t>(this)) + ".err")
    {
        int out[2];
        if (::pipe(out) != 0)
            std::abort();
        m_pid = ::fork();
        if (m_pid == 0) {
            int null = ::open("/dev/null", O_RDONLY);
            int err = ::open(m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (null < 0 || err < 0 || ::chdir(directory.c_str()) != 0)
                ::_exit(127);
            ::dup2(null, 0);
            ::dup2(out[1], 1);
            ::dup2(err, 2);
            ::close(out[0]);
            std::vector<char*> argv{const_cast<char*>(VX_VARNEX_PATH)};
            for (const std::string& a : arguments)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(VX_VARNEX_PATH, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        m_out = out[0];
    }
    ~CServerProcess()
    {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_out);
        ::unlink(m_errPath.c_str());
    }

    // Reads standard output until it holds the text; false when the output ends first.
    bool WaitForOutput(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (m_output.find(text) == std::string::npos) {
            pollfd p{m_out, POLLIN, 0};
            if (std::chrono::steady_clock::now() > deadline || ::poll(&p, 1, 100) < 0)
                return false;
            if (!(p.revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[512];
            const ssize_t n = ::read(m_out, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            m_output.append(buffer, size_t(n));
        }
        return true;
    }
    void Signal(int signal) { ::kill(m_pid, signal); }
    // The exit status as waitpid gives it; -1 when the process does not end in time.
    int Wait()
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            int status = 0;
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_ended = true;
                WaitForOutput("\x01");  // the rest of the output, up to its end
                return status;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    const std::string& Output() const { return m_output; }
    std::string Errors() const { return CTempDir::ReadBytes(m_errPath); }

private:
    std::string m_errPath;
    pid_t m_pid = -1;
    int m_out = -1;
    bool m_ended = false;
    std::string m_output;
};

constexpr const char* kReady = "Ctrl-C or SIGTERM ends the session.";

// True when nothing listens on the port now (a server of another test run may).
bool IsPortFree(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

// A channel whose port is free now, different for each attempt and each test process.
int FreeChannel(int attempt)
{
    for (int i = 0;; ++i) {
        const int channel = 1000 + int((::getpid() * 7919 + (attempt * 64 + i) * 131) % 50000);
        if (IsPortFree(7000 + channel))
            return channel;
    }
}

// A server on a free channel with the arguments after "/channel n". A port taken between the
// check and the start is tried again on another channel.
std::unique_ptr<CServerProcess> StartServer(const std::string& directory,
                                            const std::vector<std::string>& arguments,
                                            int& channel)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        channel = FreeChannel(attempt);
        std::vector<std::string> all{"/channel", std::to_string(channel)};
        all.insert(all.end(), arguments.begin(), arguments.end());
        auto server = std::make_unique<CServerProcess>(directory, all);
        if (server->WaitForOutput(kReady))
            return server;
        if (server->Errors().find("Error when initializing network.") == std::string::npos)
            return server;  // a fault of its own: the caller's assertion shows it
        server->Wait();
        for (const auto& entry : std::filesystem::directory_iterator(directory))
            std::filesystem::remove(entry.path());
    }
    return nullptr;
}

// The session name from the first line of the output, "Session <name>".
std::string SessionOf(const std::string& output)
{
    const size_t at = output.find("Session ");
    return at == std::string::npos ? std::string()
                                   : output.substr(at + 8, output.find('\n', at) - at - 8);
}
} // namespace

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
    CTempDir dir;
    // Tried again when the minute turned between the two starts.
    for (int attempt = 0; attempt < 3; ++attempt) {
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
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            continue;  // a new minute: a session of its own
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(second.Errors(),
                  "varnex: File \"" + dir.Path() + "/" + session + ".gsf\" already exists\n");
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

TEST(VarnexProcess, HelpAndVersion)
{
    CTempDir dir;
    for (const char* request : {"--help", "--version"}) {
        CServerProcess server(dir.Path(), {"/CHANNEL", "1", request});
        const int status = server.Wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(server.Output().rfind(request == std::string("--help") ? "Usage: varnex"
                                                                         : "varnex ",
                                        0),
                  0u)
            << server.Output();
    }
    EXPECT_TRUE(dir.Entries().empty());
}

// The program as run.sh starts it: on an example treatment, opened and not started, listening
// for clients; two scripted clients say hello and get the session's name; SIGTERM ends the
// session with its files.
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
    EXPECT_NE(server.Output().find("Listening for clients on port " + std::to_string(port) +
                                   "\n"),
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
