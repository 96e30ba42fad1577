// The server program as a process of its own: started in a fresh working directory, without a
// terminal, and ended by a signal.

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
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
} // namespace

TEST(VarnexProcess, QuitSignalsEndTheSessionWithItsFilesClosed)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        CTempDir dir;
        dir.Write("@arakiri.txt", "");
        CServerProcess server(dir.Path(), {"/channel", "3"});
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
        // The session log, complete: its version number and no record.
        const std::set<std::string> entries = dir.Entries();
        ASSERT_EQ(entries.size(), 1u);
        const std::string log = *entries.begin();
        EXPECT_EQ(log.size(), std::string("240307_1305.gsf").size()) << log;
        EXPECT_EQ(log.substr(log.size() - 4), ".gsf");
        EXPECT_EQ(dir.Read(log), std::string("\x2e\0\0\0", 4));
    }
}

TEST(VarnexProcess, SecondStartInTheSameMinuteIsRefused)
{
    CTempDir dir;
    // Tried again when the minute turned between the two starts.
    for (int attempt = 0; attempt < 3; ++attempt) {
        CServerProcess first(dir.Path(), {});
        ASSERT_TRUE(first.WaitForOutput(kReady)) << first.Errors();
        const size_t at = first.Output().find("Session ") + 8;
        const std::string session = first.Output().substr(at, first.Output().find('\n') - at);
        CServerProcess second(dir.Path(), {});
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
