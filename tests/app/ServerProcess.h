// The server program as a process of its own, for the tests that start it: started in a given
// working directory without a terminal, its standard output read through a pipe, its standard
// error kept in a file beside that directory, ended by a signal or killed when the test ends.
#pragma once

#include "TempDir.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vxtest {
// A generous bound for a sanitized program on a loaded machine; only a hang reaches it.
// VX_TEST_PATIENCE_S sets another (scripts/crash-sweep.sh, whose runs that wait for nothing are
// failures it reports).
inline const std::chrono::seconds kPatience = [] {
    const char* seconds = std::getenv("VX_TEST_PATIENCE_S");
    const int given = seconds ? std::atoi(seconds) : 0;
    return std::chrono::seconds(given > 0 ? given : 120);
}();

class CServerProcess {
public:
    // environment: "NAME=value" entries added to the program's environment.
    CServerProcess(const std::string& directory, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment = {})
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
            for (const std::string& entry : environment)
                ::putenv(const_cast<char*>(entry.c_str()));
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
    // Reads what standard output holds now, without waiting; true when the output so far holds
    // the text.
    bool HasOutput(const std::string& text)
    {
        for (pollfd p{m_out, POLLIN, 0}; ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);) {
            char buffer[512];
            const ssize_t n = ::read(m_out, buffer, sizeof buffer);
            if (n <= 0)
                break;
            m_output.append(buffer, size_t(n));
        }
        return m_output.find(text) != std::string::npos;
    }
    void Signal(int signal) { ::kill(m_pid, signal); }
    // True once the process has ended (its status is then kept for Wait).
    bool HasEnded()
    {
        if (m_ended)
            return true;
        if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_ended = true;
        return m_ended;
    }
    pid_t GetPid() const { return m_pid; }
    // The exit status as waitpid gives it; -1 when the process does not end in time.
    int Wait()
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            int status = m_status;
            const pid_t done = m_ended ? m_pid : ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_ended = true;
                m_status = status;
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
    int m_status = 0;
    std::string m_output;
};

inline constexpr const char* kReady = "Ctrl-C or SIGTERM ends the session.";

// True when nothing listens on the port now (a server of another test run may).
inline bool IsPortFree(int port)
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
inline int FreeChannel(int attempt)
{
    for (int i = 0;; ++i) {
        const int channel = 1000 + int((::getpid() * 7919 + (attempt * 64 + i) * 131) % 50000);
        if (IsPortFree(7000 + channel))
            return channel;
    }
}

// A server on a free channel with the arguments after "/channel n". A port taken between the
// check and the start is tried again on another channel.
inline std::unique_ptr<CServerProcess> StartServer(const std::string& directory,
                                                   const std::vector<std::string>& arguments,
                                                   int& channel,
                                                   const std::vector<std::string>& environment = {})
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        channel = FreeChannel(attempt);
        std::vector<std::string> all{"/channel", std::to_string(channel)};
        all.insert(all.end(), arguments.begin(), arguments.end());
        auto server = std::make_unique<CServerProcess>(directory, all, environment);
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

// The session's name from the files in the folder (the session log), "" while there is none.
inline std::string SessionOfFolder(const CTempDir& dir)
{
    for (const std::string& entry : dir.Entries())
        if (entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".gsf") == 0)
            return entry.substr(0, entry.size() - 4);
    return {};
}

// The session name from the first line of the output, "Session <name>".
inline std::string SessionOf(const std::string& output)
{
    const size_t at = output.find("Session ");
    return at == std::string::npos ? std::string()
                                   : output.substr(at + 8, output.find('\n', at) - at - 8);
}
}  // namespace vxtest
