#include "protocol/GESocket.h"

#include "core/VersionArchive.h"

#include <cerrno>
#include <memory>
#include <poll.h>
#include <sys/socket.h>

namespace {

// Clears the in-call flag of a CGEReceiveSocket when the call ends.
struct CCallGuard {
    std::atomic<bool>& flag;
    ~CCallGuard() { flag.store(false); }
};

void NotifyConnectionClosed(CLoopTarget& target)
{
    if (auto* connection = dynamic_cast<CGESocket*>(&target))
        connection->OnConnectionClosed();
}

} // namespace

ssize_t CGEReceiveSocket::Receive(void* buffer, size_t size)
{
    if (m_inCall.exchange(true)) {
        errno = EINPROGRESS;
        return -1;
    }
    CCallGuard guard{m_inCall};
    pollfd pfd{m_handle, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&pfd, 1, -1);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return ready;
    return CSocket::Receive(buffer, size);
}

CGESocket::CGESocket(CEventLoop& loop, CSocket&& connection, unsigned allowedDirections)
    : CLoopTarget(loop), m_socket(std::move(connection)), m_allowedDirections(allowedDirections)
{
    m_connected = m_socket.IsValid();
}

CGESocket::~CGESocket()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_sendReady.notify_all();
    m_receiveRoom.notify_all();
    // Wakes a receive thread in its wait and a send thread in a blocked send.
    m_socket.Shutdown();
    if (m_receiveThread.joinable())
        m_receiveThread.join();
    if (m_sendThread.joinable())
        m_sendThread.join();
    m_socket.Close();
    // The queues delete the events still in them: first the received, then the unsent.
}

void CGESocket::Start()
{
    if (!m_receiveThread.joinable() && m_socket.IsValid())
        m_receiveThread = std::thread(&CGESocket::ReceiveThread, this);
    m_socket.SetOption(SOL_SOCKET, SO_KEEPALIVE, 1);
    m_socket.SetOption(SOL_SOCKET, SO_DEBUG, 1);
}

void CGESocket::Disconnect()
{
    if (m_connected.exchange(false))
        m_socket.Shutdown();
}

void CGESocket::SendEvent(CGameEvent* event)
{
    bool start = false;
    {
        // Queueing and the decision to start a thread are one step, so an event can never land
        // behind a null event that a thread is just taking as its end.
        std::lock_guard<std::mutex> guard(m_lock);
        m_sendQueue.Append(event);
        ++m_sendCount;
        if (!m_sendRunning && !m_stopping && m_connected.load()) {
            m_sendRunning = true;
            start = true;
        }
    }
    if (start) {
        // A send thread that ended on a null event has nothing left to do but return.
        if (m_sendThread.joinable())
            m_sendThread.join();
        m_sendThread = std::thread(&CGESocket::SendThread, this);
    }
    m_sendReady.notify_one();
}

CGameEvent* CGESocket::GetReceivedEvent()
{
    CGameEvent* event = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_receiveQueue.HasEvents())
            return nullptr;
        event = m_receiveQueue.PopHead();
        --m_receivedWaiting;
    }
    m_receiveRoom.notify_one();
    return event;
}

void CGESocket::NotifyEventsReceived()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        --m_notificationsWaiting;
    }
    m_receiveRoom.notify_one();
    OnEventsReceived();
}

bool CGESocket::HasReceivedEvents() const
{
    return m_receiveQueue.HasEvents();
}

void CGESocket::ReceiveThread()
{
    CGEReceiveSocket reader;
    reader.Attach(m_socket.GetHandle());
    try {
        CSocketFile file(reader);
        CVersionArchive ar(&file, CArchive::load, 0);
        for (;;) {
            std::unique_ptr<CGameEvent> event(ReadGameEvent(ar, m_allowedDirections));
            std::unique_lock<std::mutex> lock(m_lock);
            m_receiveRoom.wait(lock, [this] {
                return m_stopping || (m_receivedWaiting < kMaxReceivedWaiting &&
                                      m_notificationsWaiting < kMaxReceivedWaiting);
            });
            if (m_stopping)
                break;
            m_receiveQueue.Append(event.release());
            ++m_receivedWaiting;
            ++m_notificationsWaiting;
            GetEventLoop().PostToTarget(GetTargetId(), [](CLoopTarget& target) {
                if (auto* connection = dynamic_cast<CGESocket*>(&target))
                    connection->NotifyEventsReceived();
            });
        }
    } catch (...) {
        // Any failure ends the connection: the end of data when the peer has closed, a socket
        // error, or a damaged or refused record.
    }
    reader.Detach();
    Broken();
}

void CGESocket::SendThread()
{
    CSocket writer;
    writer.Attach(m_socket.GetHandle());
    CSocketFile file(writer);
    CVersionArchive ar(&file, CArchive::store, 0);
    bool failed = false;
    for (;;) {
        CGameEvent* event = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_sendReady.wait(lock, [this] { return m_sendCount > 0 || m_stopping; });
            if (m_stopping) {
                m_sendRunning = false;
                break;
            }
            --m_sendCount;
            event = m_sendQueue.PopHead();
            if (!event) {
                // A null event ends the thread, unless events were queued behind it already.
                if (m_sendCount > 0)
                    continue;
                m_sendRunning = false;
                break;
            }
        }
        try {
            StoreObject(ar, event);
            // Each record goes on the wire at once.
            ar.Flush();
        } catch (...) {
            failed = true;
        }
        delete event;
        if (failed)
            break;
    }
    // Every record has been flushed: nothing is left to write.
    ar.Abort();
    writer.Detach();
    if (failed) {
        // The event being written is lost; the events still queued stay until destruction.
        Broken();
        std::lock_guard<std::mutex> guard(m_lock);
        m_sendRunning = false;
    }
}

void CGESocket::Broken()
{
    m_connected = false;
    m_socket.Shutdown();
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_stopping && !m_closedPosted.exchange(true))
        GetEventLoop().PostToTarget(GetTargetId(), NotifyConnectionClosed);
}
