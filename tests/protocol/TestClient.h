#pragma once
// A subject client as a test scripts it: it connects to a server over loopback, sends whole
// events in the network form (the project's own record writer), sends raw bytes for damaged or
// hostile streams, and receives the server's events with the project's reader and the client's
// rules (CWireRules::FromServer unless told otherwise). Every wait has a deadline: a test waits
// for what it expects and fails when it does not come, never sleeps.
//
// The client blocks the thread it runs on. A server driven by an event loop on the same thread
// is kept going by the pump: while the client waits it calls the pump with a few milliseconds
// to spend (for a manual loop: its WaitAndRunPending), so one thread runs both sides.
//
// Header-only, so that the tests of every folder can use it.

#include "core/objects/VersionArchive.h"
#include "platform/Exceptions.h"
#include "platform/Socket.h"
#include "platform/Stream.h"
#include "protocol/GameEvent.h"
#include "protocol/WireRules.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <vector>

class CTestClient {
public:
    using Bytes = std::vector<uint8_t>;
    using Clock = std::chrono::steady_clock;
    // Called while the client waits, with the milliseconds it may take.
    using Pump = std::function<void(int64_t ms)>;

    // A generous guard: waits end as soon as what they wait for happens.
    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

    explicit CTestClient(Pump pump = {},
                         std::shared_ptr<const CWireRules> rules = CWireRules::FromServer())
        : m_pump(std::move(pump)), m_rules(std::move(rules))
    {
    }

    // Connects to the server; false when it cannot.
    bool Connect(uint16_t port, const std::string& address = "127.0.0.1")
    {
        return m_socket.Connect(address, port);
    }
    CSocket& GetSocket() { return m_socket; }

    // The record of the event in the network form (no version in front).
    static Bytes RecordOf(const CGameEvent* event)
    {
        CMemoryStream stream;
        CVersionArchive ar(&stream, CArchive::store, 0);
        StoreObject(ar, event);
        ar.Flush();
        return stream.Data();
    }

    // Sends one event as one record; false when the connection does not take it.
    bool Send(const CGameEvent& event) { return SendRaw(RecordOf(&event)); }
    bool SendRaw(const Bytes& bytes) { return m_socket.SendAll(bytes.data(), bytes.size()); }
    // No more from this side; the server sees the end of the stream.
    void ShutdownSending() { ::shutdown(m_socket.GetHandle(), SHUT_WR); }
    void Close() { m_socket.Close(); }

    // The next event the server sends (null records are passed over); null when none has come
    // whole by the deadline, when the server has ended the connection (IsEnded) or when the
    // bytes are no record the client accepts (IsDamaged).
    std::unique_ptr<CGameEvent> Receive(std::chrono::milliseconds timeout = kDefaultTimeout)
    {
        const Clock::time_point deadline = Clock::now() + timeout;
        for (;;) {
            if (std::unique_ptr<CGameEvent> event = TakeRecord())
                return event;
            if (m_ended || m_damaged || !ReadMore(deadline))
                return nullptr;
        }
    }

    // Without waiting: the next event from the bytes received and those the socket holds now;
    // null when none is whole yet (or IsEnded, IsDamaged). For a loop that waits on many
    // clients at once (epoll) and asks the ones that are ready.
    std::unique_ptr<CGameEvent> ReceiveNow()
    {
        for (;;) {
            if (std::unique_ptr<CGameEvent> event = TakeRecord())
                return event;
            if (m_ended || m_damaged || !ReadAvailable())
                return nullptr;
        }
    }

    // Waits for an event of class T; the events of other classes that come first are kept in
    // GetPassed. Null as Receive.
    template <class T>
    std::unique_ptr<T> WaitFor(std::chrono::milliseconds timeout = kDefaultTimeout)
    {
        const Clock::time_point deadline = Clock::now() + timeout;
        for (;;) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            std::unique_ptr<CGameEvent> event =
                Receive(std::max(left, std::chrono::milliseconds(0)));
            if (!event)
                return nullptr;
            if (auto* wanted = dynamic_cast<T*>(event.get())) {
                event.release();
                return std::unique_ptr<T>(wanted);
            }
            m_passed.push_back(std::move(event));
        }
    }

    // Waits until the server has ended the connection; the events that come before are kept
    // in GetPassed. False at the deadline.
    bool WaitForEnd(std::chrono::milliseconds timeout = kDefaultTimeout)
    {
        const Clock::time_point deadline = Clock::now() + timeout;
        while (!m_ended) {
            if (std::unique_ptr<CGameEvent> event = TakeRecord()) {
                m_passed.push_back(std::move(event));
                continue;
            }
            if (!ReadMore(deadline) && !m_ended)
                return false;
        }
        return true;
    }

    bool IsEnded() const { return m_ended; }
    // How the server ended the connection: 0 for the orderly end, else the error the read got
    // (ECONNRESET for a reset).
    int GetEndError() const { return m_endError; }
    bool IsDamaged() const { return m_damaged; }
    std::vector<std::unique_ptr<CGameEvent>>& GetPassed() { return m_passed; }

private:
    // The bytes received, read by the archive; notes when it asked for more than there is.
    struct CBytesRead : CByteStream {
        explicit CBytesRead(const Bytes& bytes) : m_bytes(bytes) {}
        size_t Read(void* buffer, size_t count) override
        {
            if (m_pos == m_bytes.size()) {
                m_ranOut = true;
                return 0;
            }
            const size_t n = std::min(count, m_bytes.size() - m_pos);
            std::copy_n(m_bytes.data() + m_pos, n, static_cast<uint8_t*>(buffer));
            m_pos += n;
            return n;
        }
        void Write(const void*, size_t) override {}
        const Bytes& m_bytes;
        size_t m_pos = 0;
        bool m_ranOut = false;
    };

    // The first whole record of the bytes received, taken from them; null when they hold none
    // (yet).
    std::unique_ptr<CGameEvent> TakeRecord()
    {
        while (!m_received.empty() && !m_damaged) {
            CBytesRead stream(m_received);
            std::unique_ptr<CGameEvent> event;
            size_t consumed = 0;
            try {
                CVersionArchive ar(&stream, CArchive::load, 0);
                event = ReadGameEvent(ar, *m_rules);
                consumed = stream.m_pos - ar.GetBufferedCount();
            } catch (const std::exception&) {
                // Having run out of bytes, the record is not complete yet.
                if (!stream.m_ranOut)
                    m_damaged = true;
                return nullptr;
            }
            if (stream.m_ranOut)
                return nullptr;  // a reader that swallowed the end of the bytes
            m_received.erase(m_received.begin(), m_received.begin() + std::ptrdiff_t(consumed));
            if (event)
                return event;
        }
        return nullptr;
    }

    // The bytes the socket holds now; false when there are none (or the connection has ended).
    bool ReadAvailable()
    {
        uint8_t buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::recv(m_socket.GetHandle(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                m_received.insert(m_received.end(), buffer, buffer + n);
                return true;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                NoteEnd(n);
            return false;
        }
    }

    // The server closed (n == 0) or reset the connection (errno tells).
    void NoteEnd(ssize_t n)
    {
        m_endError = n == 0 ? 0 : errno;
        m_ended = true;
    }

    // Waits for bytes until the deadline, running the pump meanwhile; false when none came.
    bool ReadMore(Clock::time_point deadline)
    {
        constexpr int64_t kPumpSliceMs = 5;
        for (;;) {
            const int64_t left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            if (left <= 0)
                return false;
            pollfd fd{m_socket.GetHandle(), POLLIN, 0};
            const int wait = m_pump ? 0 : int(std::min<int64_t>(left, 1000));
            const int ready = ::poll(&fd, 1, wait);
            if (ready < 0 && errno != EINTR)
                return false;
            if (ready > 0) {
                uint8_t buffer[64 * 1024];
                const ssize_t n = m_socket.Receive(buffer, sizeof buffer);
                if (n > 0) {
                    m_received.insert(m_received.end(), buffer, buffer + n);
                    return true;
                }
                if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                    NoteEnd(n);
                    return false;
                }
                continue;
            }
            if (m_pump)
                m_pump(std::min<int64_t>(left, kPumpSliceMs));
        }
    }

    Pump m_pump;
    std::shared_ptr<const CWireRules> m_rules;
    CSocket m_socket;
    Bytes m_received;
    bool m_ended = false;
    int m_endError = 0;
    bool m_damaged = false;
    std::vector<std::unique_ptr<CGameEvent>> m_passed;
};
