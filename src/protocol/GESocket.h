#pragma once
// One TCP connection to a subject client. Game events are read and written with blocking calls
// on two threads of the connection's own, a receive thread and a send thread, so the
// user-interface thread never waits for the network. The threads hand events over through two
// locked queues and tell the user-interface thread about news by posting jobs to its event
// loop that name the connection by id; those jobs call OnEventsReceived and OnConnectionClosed
// there. All game logic therefore runs on the user-interface thread.
//
// The socket handle belongs to the connection until it is destroyed: a failure, Disconnect and
// the destructor only shut the socket down, which wakes both threads, and the handle is closed
// after they have been joined, so no thread ever uses a handle number the system has reused.

#include "platform/EventLoop.h"
#include "platform/Socket.h"
#include "protocol/GEQueue.h"
#include "protocol/GameEvent.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// The socket the receive thread reads through: waits until the handle is readable, then reads
// once.
class CGEReceiveSocket : public CSocket {
public:
    // -1 with errno EINPROGRESS when a call is already running on this object; otherwise the
    // result of the wait when it fails, else of one receive call.
    ssize_t Receive(void* buffer, size_t size) override;

private:
    std::atomic<bool> m_inCall{false};
};

class CGESocket : public CLoopTarget {
public:
    // How many received entries, and how many notifications of them, may wait for the
    // user-interface thread; beyond that the receive thread reads no more until it catches up,
    // so a client that floods the server is held back by TCP instead of filling the memory.
    static constexpr size_t kMaxReceivedWaiting = 10000;

    // Takes over a connected socket. Records received are accepted only for event classes of
    // the given directions (a mask of EEventDirection); a server reads its clients with
    // kEventsFromClient.
    CGESocket(CEventLoop& loop, CSocket&& connection,
              unsigned allowedDirections = kEventsFromClient);
    // Stops and joins both threads, closes the socket and deletes the events still queued.
    ~CGESocket() override;

    // Starts the receive thread (once) and sets SO_KEEPALIVE and SO_DEBUG.
    virtual void Start();
    // Ends the connection: both threads stop and OnConnectionClosed follows as after any
    // failure. Nothing when the connection is already broken.
    virtual void Disconnect();
    // Takes the event and queues it for writing; the first event starts the send thread. A null
    // event ends the send thread once everything queued before it has been written, and the
    // next event starts a new one.
    virtual void SendEvent(CGameEvent* event);
    // The receive thread has queued events; nothing here.
    virtual void OnEventsReceived() {}
    // The connection broke (read or write failure, the peer closed, Disconnect); called once
    // per connection; nothing here.
    virtual void OnConnectionClosed() {}
    // The oldest received entry (null for a null record, or when the queue is empty); the caller
    // owns it.
    virtual CGameEvent* GetReceivedEvent();
    bool HasReceivedEvents() const;

    // False once the connection has broken or been disconnected.
    bool IsConnected() const { return m_connected.load(); }
    uint64_t GetConnectionId() const { return GetTargetId(); }

private:
    void ReceiveThread();
    void SendThread();
    // The connection is broken: it gives up its socket (shut down, closed later), and the
    // closed notification is posted unless it has been posted before or the connection is
    // being destroyed.
    void Broken();
    // The notification job of received entries, on the user-interface thread.
    void NotifyEventsReceived();

    CSocket m_socket;
    const unsigned m_allowedDirections;
    std::atomic<bool> m_connected{true};
    std::atomic<bool> m_closedPosted{false};

    // The connection lock: taken around each append-and-post of the receive thread, each take
    // of the send thread and the threads' exit bookkeeping. Taken before a queue's own lock.
    std::mutex m_lock;
    std::condition_variable m_sendReady;
    uint64_t m_sendCount = 0;  // one per queued event not yet taken by the send thread
    bool m_stopping = false;   // the destructor is stopping the threads
    std::condition_variable m_receiveRoom;
    size_t m_receivedWaiting = 0;       // entries in the receive queue
    size_t m_notificationsWaiting = 0;  // notifications posted and not yet run

    CGEQueue m_sendQueue;
    std::thread m_sendThread;
    bool m_sendRunning = false;
    CGEQueue m_receiveQueue;  // declared after the send queue: destroyed first
    std::thread m_receiveThread;
};
