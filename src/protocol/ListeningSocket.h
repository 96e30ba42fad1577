#pragma once
// The server's listening socket. It listens with the system's largest backlog, so that a whole
// lab whose computers start together finds room at once, and is watched by the I/O thread. When
// connection requests wait, a job on the user-interface thread accepts them one after another
// until none is left and hands each to OnAccept, where the server wraps it in its connection.
// The job is an urgent one of the loop (CEventLoop::PostUrgent): a busy session accepts new
// clients between two of its jobs, not after the whole queue.
//
// A request that cannot be taken for want of a resource (the open-file limit, memory) is
// refused: the client sees its connection end, the experimenter is told once, and the listener
// goes on; where nothing can be taken at all it tries again shortly. The server never goes down
// for it.

#include "platform/EventLoop.h"
#include "platform/Socket.h"

#include <cstdint>
#include <memory>
#include <string>

class CIoService;

class CListeningSocket : public CLoopTarget {
public:
    // Accepted in one job before the next job of the loop gets its turn (the rest follow in a
    // job of their own, after the loop's next ordinary job).
    static constexpr int kAcceptsPerJob = 256;
    // Milliseconds before taking requests again when none could be taken.
    static constexpr int64_t kRetryMs = 100;

    explicit CListeningSocket(CEventLoop& loop);
    // Stops listening; a job still queued for it does nothing.
    ~CListeningSocket() override;

    // On the user-interface thread: listens on the address ("" for every interface) and port
    // (0: one the system chooses). 0, or the system error (the caller tells the experimenter at
    // start-up).
    int Listen(const std::string& address, uint16_t port);
    // The local port, 0 when not listening.
    uint16_t GetLocalPort() const;

protected:
    // On the user-interface thread: one accepted connection (a non-blocking socket) and the
    // address of its peer. It must not destroy the listener.
    virtual void OnAccept(CSocket&& connection, const std::string& peerAddress) = 0;

private:
    class CWatcher;
    // The job: accepts what waits.
    void AcceptWaiting();
    // For want of a descriptor: takes one request with the descriptor kept in reserve and
    // closes it at once. 0 when one was refused, EAGAIN when none waits, else the error that
    // kept it from being taken.
    int RefuseOne();

    std::shared_ptr<CIoService> m_service;  // declared first: let go of last
    std::shared_ptr<CWatcher> m_watcher;
};
