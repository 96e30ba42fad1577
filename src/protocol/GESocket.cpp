/*
 * Runs the user-interface thread's half of a connection, sharing one channel object with the I/O
 * thread. Calls here change the channel's queues, counters and flags, then wake the I/O thread,
 * which does the reading and writing. Registration with the I/O service is put off until Start,
 * SendEvent or SetDeadline first needs it. Received entries come back through a queue whose free
 * room decides whether a paused reader may go on.
 */
#include "protocol/GESocket.h"

#include "platform/Clock.h"
#include "platform/IoService.h"
#include "platform/LoopThread.h"
#include "protocol/ConnectionShortage.h"
#include "protocol/GESocketChannel.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <new>
#include <sys/socket.h>

CGESocket::CGESocket(CEventLoop& loop, CSocket&& connection,
                     std::shared_ptr<const CWireRules> rules)
    : CLoopTarget(loop),
      m_channel(
          std::make_shared<CChannel>(loop, GetTargetId(), std::move(connection), std::move(rules)))
{
}

CGESocket::~CGESocket()
{
    {
        std::lock_guard<std::mutex> guard(m_channel->m_lock);
        // The I/O thread checks this flag under the same lock before it queues entries or posts
        // jobs, so none are added once the lock is released.
        m_channel->m_detached = true;
        while (m_channel->m_receiveQueue.HasEvents())
            m_channel->m_receiveQueue.PopHead();
        while (m_channel->m_sendQueue.HasEvents())
            m_channel->m_sendQueue.PopHead();
    }
    // Cleared directly instead of through Broken, so destruction posts no closed notification.
    m_channel->m_connected = false;
    // The peer sees the end now; the handle is closed when the channel goes.
    m_channel->m_socket.Shutdown();
    if (m_service)
        m_service->Remove(*m_channel);
}

bool CGESocket::Register()
{
    // Later calls only report whether the connection still stands.
    if (m_registered)
        return m_channel->m_connected.load();
    if (!m_channel->m_connected.load())
        return false;
    // Set before the attempt, so a failed registration is neither retried nor reported again.
    m_registered = true;
    int error = 0;
    m_service = CIoService::GetShared(error);
    if (!m_service) {
        m_channel->Report(ShortageOfError(error), error);
        m_channel->Broken();
        return false;
    }
    CSocket& socket = m_channel->m_socket;
    socket.SetNonBlocking();
    // Records are written whole and at once: nothing is gained by holding small ones back.
    socket.SetOption(IPPROTO_TCP, TCP_NODELAY, 1);
    m_channel->m_service = m_service.get();
    m_channel->m_inService = true;  // before the I/O thread can see the channel
    error = m_service->Add(socket.GetHandle(), m_channel);
    if (error != 0) {
        // Broken must finish the end on this thread: with the flag still set it would leave that
        // to an I/O thread that does not watch this channel.
        m_channel->m_inService = false;
        if (error == ENOMEM || error == ENOSPC)
            m_channel->Report(ShortageOfError(error), error);
        m_channel->Broken();
        return false;
    }
    return true;
}

void CGESocket::Start()
{
    VX_ASSERT_LOOP_THREAD("CGESocket::Start");
    // Set before the wake below, because the channel reads nothing until it is started; a second
    // Start ends here.
    if (m_channel->m_started.exchange(true))
        return;
    m_channel->m_socket.SetOption(SOL_SOCKET, SO_KEEPALIVE, 1);
    m_channel->m_socket.SetOption(SOL_SOCKET, SO_DEBUG, 1);
    // Bytes that came before reading began are read now.
    if (Register())
        m_service->Wake(*m_channel);
}

void CGESocket::Disconnect()
{
    VX_ASSERT_LOOP_THREAD("CGESocket::Disconnect");
    m_channel->Broken();
}

void CGESocket::DisconnectForBreach()
{
    VX_ASSERT_LOOP_THREAD("CGESocket::DisconnectForBreach");
    m_channel->Broken(true);
}

void CGESocket::SetFirstReceiptUrgent() { m_channel->m_firstReceiptUrgent = true; }

void CGESocket::SetMaxUnsent(size_t count) { m_channel->m_maxUnsent = count; }

size_t CGESocket::GetUnsentCount() const { return m_channel->m_unsent.load(); }

void CGESocket::SetDeadline(int64_t delayMs)
{
    VX_ASSERT_LOOP_THREAD("CGESocket::SetDeadline");
    if (!Register())
        return;
    delayMs = std::max<int64_t>(delayMs, 0);
    // Zero means no deadline to the channel, so the stored time is at least 1. It is stored before
    // the wake is arranged, so the I/O thread finds it when it looks.
    m_channel->m_deadlineAt = std::max<int64_t>(GetMonotonicMilliseconds() + delayMs, 1);
    m_service->WakeAfter(*m_channel, delayMs);
}

void CGESocket::SendEvent(std::unique_ptr<CGameEvent> event)
{
    VX_ASSERT_LOOP_THREAD("CGESocket::SendEvent");
    // With a bound of 3, the third waiting event is accepted and a fourth breaks the connection.
    if (m_channel->m_maxUnsent > 0 && m_channel->m_unsent.load() >= m_channel->m_maxUnsent) {
        // The peer has stopped reading: it is given up rather than held in memory.
        m_channel->Broken();
        return;
    }
    // Counted before the I/O thread can take it.
    ++m_channel->m_unsent;
    try {
        m_channel->m_sendQueue.Append(std::move(event));
    } catch (const std::bad_alloc&) {
        --m_channel->m_unsent;
        m_channel->Report(EConnectionShortage::memory, ENOMEM);
        m_channel->Broken();
        return;
    }
    if (!Register())
        return;
    // A burst of events costs one wake. The I/O thread clears the flag before it empties the
    // queue, so an event appended later either is taken in that pass or causes a new wake.
    if (!m_channel->m_sendWakePending.exchange(true))
        m_service->Wake(*m_channel);
}

void CGESocket::SendRecord(std::shared_ptr<const CPreparedRecord> record, int32_t target)
{
    std::unique_ptr<CGameEvent> entry;
    try {
        entry = std::make_unique<CPreparedEntry>(std::move(record), target);
    } catch (const std::bad_alloc&) {
        m_channel->Report(EConnectionShortage::memory, ENOMEM);
        m_channel->Broken();
        return;
    }
    // Going through SendEvent gives records the same bound, count and wake as events.
    SendEvent(std::move(entry));
}

std::unique_ptr<CGameEvent> CGESocket::GetReceivedEvent()
{
    VX_ASSERT_LOOP_THREAD("CGESocket::GetReceivedEvent");
    if (!m_channel->m_receiveQueue.HasEvents())
        return nullptr;
    // Only this thread takes entries: the head stays until it is taken here.
    std::unique_ptr<CGameEvent> event = m_channel->m_receiveQueue.PopHead();
    --m_channel->m_receivedWaiting;
    // Room follows the larger of the two waiting counts: with 9000 entries but 10000 notifications
    // waiting there is none, and reading stays paused.
    if (m_channel->ResumeIfRoom())
        m_service->Wake(*m_channel);
    return event;
}

void CGESocket::NotifyEventsReceived()
{
    --m_channel->m_notificationsWaiting;
    if (m_channel->ResumeIfRoom())
        m_service->Wake(*m_channel);
    // May destroy this connection: nothing of it is touched afterwards.
    OnEventsReceived();
}

bool CGESocket::HasReceivedEvents() const { return m_channel->m_receiveQueue.HasEvents(); }

std::string CGESocket::GetBreach() const
{
    // The I/O thread moves the text in under this lock.
    std::lock_guard<std::mutex> guard(m_channel->m_lock);
    return m_channel->m_breach;
}

bool CGESocket::IsConnected() const { return m_channel->m_connected.load(); }
