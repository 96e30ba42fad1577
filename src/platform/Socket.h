#pragma once
// POSIX TCP sockets (IPv4) and the byte stream that lets an archive read and write over one.

#include "platform/Stream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

class CSocket {
public:
    CSocket() = default;
    // Takes ownership of an open handle.
    explicit CSocket(int handle) : m_handle(handle) {}
    virtual ~CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;
    CSocket(CSocket&& other) noexcept : m_handle(other.Detach()) {}
    CSocket& operator=(CSocket&& other) noexcept;

    bool IsValid() const { return m_handle >= 0; }
    int GetHandle() const { return m_handle; }
    // Takes the handle (closing one held before); Detach gives it back unclosed, so a thread can
    // use a handle that another object owns.
    void Attach(int handle);
    int Detach();

    // The listen backlog asked for: the system cuts it to its own maximum (net.core.somaxconn,
    // 4096 on current kernels), so a whole lab whose computers start together can connect at
    // once.
    static constexpr int kListenBacklog = 65535;

    // Listening socket on the address ("" for every interface) and port (0: one the system
    // chooses), with SO_REUSEADDR so a restarted server gets its port back at once.
    bool Listen(const std::string& address, uint16_t port, int backlog = kListenBacklog);
    // The local port, 0 when unknown.
    uint16_t GetLocalPort() const;
    // Waits for the next connection; false when the listener failed or was shut down.
    bool Accept(CSocket& connection, std::string* peerAddress = nullptr);
    // Takes the next waiting connection as a non-blocking socket without waiting: 0, or the
    // system error (EAGAIN when none waits, EMFILE when no descriptor is left, ...).
    int AcceptNonBlocking(CSocket& connection, std::string* peerAddress = nullptr);
    // Connects to an IPv4 address in dotted form.
    bool Connect(const std::string& address, uint16_t port);

    // One receive call; its result (0 when the peer has closed, -1 with errno on an error).
    virtual ssize_t Receive(void* buffer, size_t size);
    // One send call without SIGPIPE; its result.
    ssize_t Send(const void* buffer, size_t size);
    // Sends all bytes; false on an error (errno tells which).
    bool SendAll(const void* buffer, size_t size);
    bool SetOption(int level, int name, int value);
    bool SetNonBlocking();
    // Ends both directions: a thread blocked on the socket wakes up, the peer sees the end.
    void Shutdown();
    // Makes the close abortive (SO_LINGER with a zero time): bytes not yet sent are dropped and
    // the peer gets a reset at once, whatever its window, instead of the orderly end. Any thread.
    bool SetResetOnClose();
    // Closes the connection at once while the handle's number stays this object's: the number
    // then names a fresh unconnected socket until Close or the destructor, so another thread that
    // still uses it reaches no connection that the system has handed out since. An orderly close
    // sends what is still queued and then the end; the peer gets a reset only when bytes of it
    // were left unread, or when it sends more and its send reaches this side. A peer held back
    // by a shut window learns of the end only when it probes the window again (its back-off
    // grows to a minute or more): close abortively (SetResetOnClose first) to tell it at once.
    // Without a spare socket (no descriptor left) the connection is only shut down. Any thread.
    void Abandon();
    void Close();

protected:
    int m_handle = -1;
};

// The stream of a connected socket: a read returns what one receive call delivers (0 once the
// peer has closed), a write sends all bytes. Socket errors raise CFileException with the error
// number.
class CSocketFile : public CByteStream {
public:
    explicit CSocketFile(CSocket& socket) : m_socket(socket) {}
    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;

private:
    CSocket& m_socket;
};
