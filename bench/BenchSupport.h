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

#include "calc/values/Value.h"
#include "core/objects/VersionArchive.h"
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
#include <iterator>
#include <sstream>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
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

// The resident memory of a process now, in kB (0 when it cannot be read).
inline long ReadRssKb(pid_t pid)
{
    long rssKb = 0, peakKb = 0;
    ReadMemory(pid, rssKb, peakKb);
    return rssKb;
}

// Samples the resident memory of a process every 50 ms on a thread of its own, from its
// construction until Stop, so that a run can tell the memory it holds while it plays from the
// peak of a moment.
class CMemorySampler {
public:
    explicit CMemorySampler(pid_t pid)
        : m_thread([this, pid](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  const long kb = ReadRssKb(pid);
                  if (kb > 0)
                      m_samplesKb.push_back(double(kb));
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          })
    {
    }
    // Ends the sampling; the samples in the order taken.
    const std::vector<double>& Stop()
    {
        m_thread.request_stop();
        if (m_thread.joinable())
            m_thread.join();
        return m_samplesKb;
    }

private:
    std::vector<double> m_samplesKb;
    std::jthread m_thread;  // last: it starts once the samples exist
};

// The CPU time a process has used so far in its own code (user) and in the system's on its
// behalf (system), in milliseconds.
struct CpuTimes {
    double userMs = 0;
    double systemMs = 0;
};
inline CpuTimes ReadCpuTimes(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command name, which ends with the last ')': state is the third
    // field, utime the 14th and stime the 15th.
    const size_t end = text.rfind(')');
    if (end == std::string::npos)
        return {};
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stoull(field);
        else if (i == 15)
            system = std::stoull(field);
    }
    const double tick = double(::sysconf(_SC_CLK_TCK));
    return {double(user) * 1000.0 / tick, double(system) * 1000.0 / tick};
}

// The CPU time a process has used so far (user and system), in milliseconds.
inline double ReadCpuMs(pid_t pid)
{
    const CpuTimes times = ReadCpuTimes(pid);
    return times.userMs + times.systemMs;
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

// The end of a table change message (CGEMS_PGX_DBModify) that begins at data[from], found
// without reading its tables: a client of the benchmarks answers stages and unlocks and has no
// use for the tables, and reading each client's copy of every change would make the benchmark
// measure its own clients rather than the server. 0 while the bytes are not all there; throws
// std::runtime_error for bytes that are no such message. The form is the one
// CGEMS_PGX_DBModify::Serialize writes: the object record's tag and class name, the base
// fields, period, entry count, then per entry the table name, operation, index list, value
// groups (type name, variable names, one payload per variable and listed record) and the end
// name.
class CTableChangeSkipper {
public:
    static constexpr const char* kClassName = "CGEMS_PGX_DBModify";

    CTableChangeSkipper(const uint8_t* data, size_t size, size_t from)
        : m_data(data), m_size(size), m_pos(from)
    {
    }
    // The class name of the record at the start, or false while its bytes are not all there
    // (a null record or another tag gives an empty name).
    bool ReadClassName(std::string& name)
    {
        name.clear();
        uint8_t tag = 0;
        if (!Byte(tag))
            return false;
        if (tag != 0)
            return true;
        return String(&name);
    }
    // After ReadClassName: the end of the message's bytes, 0 when they are not all there.
    size_t SkipBody()
    {
        int32_t marker = 0, count = 0;
        if (!Int(marker) || !Skip(20) || !Skip(4) || !Int(count))
            return 0;
        if (uint32_t(marker) != CGameEvent::kMarker || count < 0)
            throw std::runtime_error("no table change message");
        for (int32_t entry = 0; entry < count; ++entry) {
            int32_t records = 0;
            if (!String() || !Skip(4) || !Int(records) || records < 0 || !Skip(4 * size_t(records)))
                return 0;
            for (;;) {
                std::string type;
                if (!String(&type))
                    return 0;
                if (type == "NO MORE VARIABLES")
                    break;
                uint32_t names = 0;
                if (!Count(names))
                    return 0;
                for (uint32_t n = 0; n < names; ++n)
                    if (!String())
                        return 0;
                const uint64_t cells = uint64_t(names) * uint64_t(records);
                switch (ParseTypeNameUpper(type)) {
                case kTypeReal:
                    if (!Skip(8 * cells))
                        return 0;
                    break;
                case kTypeString:
                    for (uint64_t c = 0; c < cells; ++c)
                        if (!String())
                            return 0;
                    break;
                case kTypeInt:
                case kTypeBoolean:
                case kTypeColor:
                    if (!Skip(4 * cells))
                        return 0;
                    break;
                default: throw std::runtime_error("unknown value type " + type);
                }
            }
        }
        return m_pos;
    }

private:
    bool Skip(uint64_t n)
    {
        if (n > m_size - m_pos)
            return false;
        m_pos += size_t(n);
        return true;
    }
    bool Byte(uint8_t& v)
    {
        if (m_pos >= m_size)
            return false;
        v = m_data[m_pos++];
        return true;
    }
    bool Word(uint16_t& v)
    {
        if (m_size - m_pos < 2)
            return false;
        v = uint16_t(m_data[m_pos] | (m_data[m_pos + 1] << 8));
        m_pos += 2;
        return true;
    }
    bool Int(int32_t& v)
    {
        if (m_size - m_pos < 4)
            return false;
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= uint32_t(m_data[m_pos + size_t(i)]) << (8 * i);
        m_pos += 4;
        v = int32_t(bits);
        return true;
    }
    bool Count(uint32_t& n)
    {
        uint16_t w = 0;
        if (!Word(w))
            return false;
        if (w != 0xFFFF) {
            n = w;
            return true;
        }
        int32_t d = 0;
        if (!Int(d))
            return false;
        n = uint32_t(d);
        return true;
    }
    // A string in the archive's length forms (see CArchive::WriteString and ReadString).
    bool String(std::string* into = nullptr)
    {
        uint8_t b = 0;
        if (!Byte(b))
            return false;
        uint64_t n = b;
        uint64_t unit = 1;
        if (b == 0xFF) {
            uint16_t w = 0;
            if (!Word(w))
                return false;
            if (w == 0xFFFE) {
                unit = 2;
                if (!Byte(b))
                    return false;
                n = b;
                if (b == 0xFF && !Word(w))
                    return false;
            }
            if (b == 0xFF) {
                n = w;
                if (w == 0xFFFF) {
                    int32_t d = 0;
                    if (!Int(d))
                        return false;
                    n = uint32_t(d);
                    if (uint32_t(d) == 0xFFFFFFFFu)
                        throw std::runtime_error("string beyond 4 GB");
                }
            }
        }
        const size_t from = m_pos;
        if (!Skip(n * unit))
            return false;
        if (into)
            into->assign(reinterpret_cast<const char*>(m_data + from), size_t(n * unit));
        return true;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos;
};

// What a client received, read as records with the client's rules. Table change messages are
// passed over (CTableChangeSkipper) and counted; every other record is read whole. A record that
// is not whole yet is read again when more has come: whether its bytes are whole is known only by
// reading it, so a reader that waited for more before trying again could wait for bytes that the
// server, waiting for this client, never sends.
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
                if (size_t(got) < sizeof buffer)
                    return true;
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
            size_t end = 0;
            bool ranOut = false;
            try {
                CTableChangeSkipper skipper(m_received.data(), m_received.size(), m_taken);
                std::string name;
                if (!skipper.ReadClassName(name)) {
                    ranOut = true;
                } else if (name == CTableChangeSkipper::kClassName) {
                    end = skipper.SkipBody();
                    ranOut = end == 0;
                    if (end != 0)
                        ++m_tableChanges;
                } else {
                    CReceivedBytes stream(m_received, m_taken);
                    try {
                        CVersionArchive ar(&stream, CArchive::load, 0);
                        event = ReadGameEvent(ar, rules);
                        end = stream.Position() - ar.GetBufferedCount();
                    } catch (const std::exception&) {
                        if (!stream.RanOut())
                            return false;
                    }
                    ranOut = stream.RanOut();
                }
            } catch (const std::exception&) {
                return false;
            }
            if (ranOut) {
                event.reset();
                return true;
            }
            m_taken = end;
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
    // Table change messages passed over so far.
    size_t GetTableChanges() const { return m_tableChanges; }

private:
    std::vector<uint8_t> m_received;
    size_t m_taken = 0;
    size_t m_tableChanges = 0;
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

}  // namespace vxbench
