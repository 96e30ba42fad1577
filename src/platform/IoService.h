#pragma once
// The I/O thread: one thread that waits on the descriptors of many non-blocking sockets at once
// (epoll) and runs the handler of each descriptor that is ready, so that thousands of connections
// cost one thread instead of one or two each.
//
// Invariants:
// - Every handler call (OnIoReady, OnIoWake) runs on the service's one thread, one at a time;
//   a handler needs a lock only for the state it shares with other threads.
// - Descriptors are watched edge-triggered for input, output and hang-up: a handler is told when
//   a descriptor becomes ready, and reads or writes until the system says EAGAIN (or remembers
//   that it stopped early and asks for a wake).
// - The service keeps a handler alive while it is added; Remove ends the watching at once, and
//   a handler call already under way finishes with the handler still alive. The service never
//   closes a descriptor: its owner does, after Remove, so a number the system reuses is never
//   read or written for the old owner.
// - Wake and WakeAfter may come from any thread; a wake for a handler that has been removed
//   does nothing.
// - Jobs that handlers post to an event loop with PostToLoop are posted together at the end of
//   the thread's turn, in the order they were queued: the loop's thread is woken once per turn,
//   not once per event.

#include "platform/EventLoop.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class CIoService;

class CIoHandler {
public:
    virtual ~CIoHandler() = default;
    // The descriptor is ready; events holds the EPOLLIN/EPOLLOUT/EPOLLRDHUP/EPOLLHUP/EPOLLERR
    // bits the system reported.
    virtual void OnIoReady(uint32_t events) = 0;
    // A wake asked for with Wake or WakeAfter is due (several wakes may arrive as one call, and
    // a call may come without a wake of the handler's own).
    virtual void OnIoWake() = 0;

private:
    friend class CIoService;
    uint64_t m_ioId = 0;  // set by Add; 0 while not added
    int m_ioFd = -1;      // the descriptor watched for it
};

class CIoService {
public:
    // Size of the scratch buffer that handlers read into.
    static constexpr size_t kScratchSize = 64 * 1024;

    // The service that the connections of the process share: made by the first caller, ended
    // (its thread joined) when the last holder lets it go. Null when the service cannot be made:
    // error then holds the system error (EMFILE when no descriptor is left for epoll, EAGAIN when
    // the thread cannot be created, ...).
    static std::shared_ptr<CIoService> GetShared(int& error);

    // Stops and joins the thread and lets go of every handler. Never call it on the I/O thread.
    ~CIoService();
    CIoService(const CIoService&) = delete;
    CIoService& operator=(const CIoService&) = delete;

    // Any thread: watches the descriptor for the handler. 0, or the system error when the
    // descriptor cannot be watched (ENOMEM, ENOSPC for the system's limit of watches, ...).
    int Add(int fd, const std::shared_ptr<CIoHandler>& handler);
    // Any thread: the descriptor is no longer watched and the handler gets no further call that
    // has not begun. Nothing when the handler is not added.
    void Remove(CIoHandler& handler);
    // Any thread: OnIoWake of the handler runs soon on the I/O thread.
    void Wake(CIoHandler& handler);
    // Any thread: OnIoWake of the handler runs once delayMs milliseconds have passed.
    void WakeAfter(CIoHandler& handler, int64_t delayMs);

    // I/O thread only: queues the job for the loop behind the gate (see above).
    void PostToLoop(const std::shared_ptr<CPostGate>& gate, CEventLoop::Job job);

    bool IsIoThread() const { return std::this_thread::get_id() == m_threadId; }
    // I/O thread only: a buffer of kScratchSize bytes for one read at a time.
    uint8_t* GetScratch() { return m_scratch.get(); }

private:
    CIoService() = default;
    // 0, or the system error.
    int Start();
    void Run();
    // A wake at once (delayMs < 0) or after delayMs.
    void Request(CIoHandler& handler, int64_t delayMs);
    void Notify();
    void FlushOutbox();

    int m_epoll = -1;
    int m_wakeFd = -1;
    std::thread m_thread;
    std::thread::id m_threadId;
    std::unique_ptr<uint8_t[]> m_scratch;
    // I/O thread only: jobs of this turn, per loop.
    std::vector<std::pair<std::shared_ptr<CPostGate>, std::vector<CEventLoop::Job>>> m_outbox;

    std::mutex m_lock;  // guards everything below
    std::unordered_map<uint64_t, std::shared_ptr<CIoHandler>> m_handlers;
    uint64_t m_nextId = 1;  // 0 marks the wake descriptor
    std::vector<uint64_t> m_woken;
    std::vector<std::pair<int64_t, uint64_t>> m_timerRequests;  // (due time, handler id)
    bool m_notified = false;  // the wake descriptor has been written since the thread last looked
    bool m_stop = false;
};
