#pragma once
// Small helpers shared by the benchmarks that run many loopback clients.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

// The pipes between a benchmark and the server it runs in a child process: commands to the
// child, answers to the parent.
struct CControl {
    int toChild[2] = {-1, -1};
    int toParent[2] = {-1, -1};
};

// Writes and reads all of the bytes (a pipe or a blocking socket); false when the other side
// has gone.
inline bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

inline bool ReadAll(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// Raises the soft open-file limit to what count clients and their server need; false (after
// saying so) when the hard limit is too low.
inline bool RaiseOpenFileLimit(size_t count)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    rlim_t needed = rlim_t(count + 256);
    if (limit.rlim_cur >= needed)
        return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed) {
        std::printf("%zu clients need %lu open files; the hard limit is %lu (see the README)\n",
                    count, (unsigned long)needed, (unsigned long)limit.rlim_max);
        return false;
    }
    limit.rlim_cur = needed;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// ---- Loopback clients of the session benchmarks -------------------------------------------------

#include "core/VersionArchive.h"
#include "platform/Stream.h"

#include <benchmark/benchmark.h>
#include "protocol/GameEvent.h"
#include "protocol/WireRules.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

// A session bench of n clients: the clients in the bench's process and the server in its own
// each need n + 256 open files (RaiseOpenFileLimit); false, with the run skipped, when the
// limit does not allow that.
inline bool HaveFilesForClients(benchmark::State& state, int n)
{
    if (RaiseOpenFileLimit(size_t(n)))
        return true;
    state.SkipWithError("too few open files");
    return false;
}

namespace vxbench {

inline double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size())));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
    return values[at];
}

// The resident memory of a process and its peak, in kB.
inline void ReadMemory(pid_t pid, long& rssKb, long& peakKb)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            rssKb = std::atol(line.c_str() + 6);
        else if (line.rfind("VmHWM:", 0) == 0)
            peakKb = std::atol(line.c_str() + 6);
    }
}

// A non-blocking loopback connection to port without Nagle's delay; -1 when it fails.
inline int ConnectLoopback(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
}

// Sends the bytes whole on a non-blocking socket, waiting while it is full.
inline void SendRecord(int fd, const std::vector<uint8_t>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;
        }
    }
}

// The bytes a client received, from a position on, read by an archive; notes when the archive
// asked for more than there is.
class CReceivedBytes : public CByteStream {
public:
    CReceivedBytes(const std::vector<uint8_t>& bytes, size_t from) : m_bytes(bytes), m_pos(from) {}
    size_t Read(void* buffer, size_t count) override
    {
        if (m_pos == m_bytes.size()) {
            m_ranOut = true;
            return 0;
        }
        const size_t n = std::min(count, m_bytes.size() - m_pos);
        std::memcpy(buffer, m_bytes.data() + m_pos, n);
        m_pos += n;
        return n;
    }
    void Write(const void*, size_t) override {}
    size_t Position() const { return m_pos; }
    bool RanOut() const { return m_ranOut; }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_pos;
    bool m_ranOut = false;
};

// What a client received, read as records with the client's rules. A record that is not whole
// yet is read again only when more has come (a large one only when its bytes have doubled).
class CBenchRecordReader {
public:
    // Reads what the socket holds; false when the server has ended the connection.
    bool Receive(int fd)
    {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got > 0) {
                m_received.insert(m_received.end(), buffer, buffer + got);
                continue;
            }
            return got < 0 && (errno == EAGAIN || errno == EINTR);
        }
    }
    // The next whole record into event (null when none is whole yet); false when the bytes
    // are no record the client accepts.
    bool Take(const CWireRules& rules, std::unique_ptr<CGameEvent>& event)
    {
        event.reset();
        while (!event && m_taken < m_received.size()) {
            const size_t available = m_received.size() - m_taken;
            if (m_pendingFrom == m_taken && m_pendingTried >= 65536 &&
                available < m_pendingTried * 2)
                return true;
            CReceivedBytes stream(m_received, m_taken);
            size_t consumed = 0;
            try {
                CVersionArchive ar(&stream, CArchive::load, 0);
                event = ReadGameEvent(ar, rules);
                consumed = stream.Position() - ar.GetBufferedCount() - m_taken;
            } catch (const std::exception&) {
                if (!stream.RanOut())
                    return false;
            }
            if (stream.RanOut()) {
                event.reset();
                m_pendingFrom = m_taken;
                m_pendingTried = available;
                return true;
            }
            m_taken += consumed;
            m_pendingTried = 0;
        }
        if (m_taken == m_received.size()) {
            m_received.clear();
            m_taken = 0;
        } else if (m_taken > (1u << 20)) {
            m_received.erase(m_received.begin(), m_received.begin() + std::ptrdiff_t(m_taken));
            m_taken = 0;
        }
        return true;
    }

private:
    std::vector<uint8_t> m_received;
    size_t m_taken = 0;
    size_t m_pendingFrom = 0;
    size_t m_pendingTried = 0;
};

// The hand-written loop beside the session benchmarks: one thread sends a record of the size
// of a client's input over loopback TCP and another sends it straight back. Its median is kept
// for the session benchmarks of the same run (g_roundTripMedianUs).
inline double g_roundTripMedianUs = 0;

inline void BM_LoopbackRoundTrip(benchmark::State& state, size_t size)
{
    using Clock = std::chrono::steady_clock;
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int server = ::accept(listener, nullptr, nullptr);
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::thread echo([&] {
        std::vector<char> bytes(size);
        while (ReadAll(server, bytes.data(), size) && WriteAll(server, bytes.data(), size)) {
        }
    });
    std::vector<char> bytes(size, 'x');
    std::vector<double> roundTrips;
    for (auto _ : state) {
        const Clock::time_point sent = Clock::now();
        WriteAll(client, bytes.data(), size);
        ReadAll(client, bytes.data(), size);
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - sent).count();
        roundTrips.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    ::shutdown(client, SHUT_RDWR);
    echo.join();
    ::close(client);
    ::close(server);
    ::close(listener);
    g_roundTripMedianUs = Percentile(roundTrips, 0.5);
    state.counters["rtt_p50_us"] = g_roundTripMedianUs;
    state.counters["rtt_p99_us"] = Percentile(roundTrips, 0.99);
    state.counters["bytes"] = double(size);
}

} // namespace vxbench
