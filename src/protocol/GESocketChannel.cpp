#include "protocol/GESocketChannel.h"

#include "core/objects/VersionArchive.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/LoopThread.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/uio.h>

namespace {

// Received bytes up to this size are read again as soon as anything arrives; a longer record
// that is still incomplete is read again once its bytes have doubled, or after a pause of the
// sender, so that a record arriving in many small pieces costs time in proportion to its size.
constexpr size_t kSmallRecord = 16 * 1024;
// Milliseconds of waiting before an incomplete long record is read again, per byte and at least.
constexpr int64_t kRecheckBytesPerMs = 20000;
constexpr int64_t kRecheckMinMs = 2;
// How many bytes of records (the shared entries between them included) are gathered before
// they go out.
constexpr size_t kSendBufferFill = 64 * 1024;
// Buffers larger than this are given back once empty, so idle connections hold little memory.
constexpr size_t kKeptCapacity = 2 * 1024;
// Pieces (see CChannel::CPiece) gathered into one send buffer at most, given to one call of the
// system at most, and kept room for once the buffer is empty.
constexpr size_t kMaxPieces = 256;
constexpr size_t kPiecesPerSend = 64;
constexpr size_t kKeptPieces = 8;
// Reads of one connection in a row before the others get their turn.
constexpr int kReadsPerTurn = 4;
// The archives' own buffers over the bytes received and the send buffer: records are small.
constexpr size_t kReadBufferSize = 512;
constexpr size_t kWriteBufferSize = 512;

// A stream over received bytes that notes when a reader asked for more than there is.
class CReceivedBytes : public CByteStream {
public:
    CReceivedBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    size_t Read(void* buffer, size_t count) override
    {
        if (m_pos == m_size) {
            m_ranOut = true;
            return 0;
        }
        size_t n = std::min(count, m_size - m_pos);
        std::memcpy(buffer, m_data + m_pos, n);
        m_pos += n;
        return n;
    }
    void Write(const void*, size_t) override
    {
        throw CFileException(CFileException::genericException, "received bytes");
    }
    size_t GetPosition() const { return m_pos; }
    bool RanOut() const { return m_ranOut; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_ranOut = false;
};

// What a failed send or receive means for the connection.
enum class ESocketError {
    interrupted,  // by a signal: again
    wouldBlock,   // the socket is full or empty: the next edge says when to go on
    failed,       // the connection is broken
};

ESocketError ClassifySocketError(int error)
{
    if (error == EINTR)
        return ESocketError::interrupted;
    if (error == EAGAIN || error == EWOULDBLOCK)
        return ESocketError::wouldBlock;
    return ESocketError::failed;
}

// What a record that could not be read was, for the line that tells of its connection's end.
std::string DescribeDamage(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CArchiveException& e) {
        if (!e.m_strFileName.empty())
            return "a damaged or refused message (" + e.m_strFileName + ")";
        return std::string("a damaged message (") + e.what() + ")";
    } catch (const std::exception& e) {
        return std::string("a damaged message (") + e.what() + ")";
    } catch (...) {
    }
    return "a damaged message";
}

void NotifyConnectionClosed(CLoopTarget& target)
{
    if (auto* connection = dynamic_cast<CGESocket*>(&target))
        connection->OnConnectionClosed();
}

void NotifyDeadline(CLoopTarget& target)
{
    auto* connection = dynamic_cast<CGESocket*>(&target);
    if (connection && connection->IsConnected())
        connection->OnDeadline();
}

}  // namespace

void CGESocket::CChannel::OnIoReady(uint32_t events)
{
    if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))
        m_readable = true;
    if (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR))
        m_endSeen = true;
    if (events & (EPOLLOUT | EPOLLHUP | EPOLLERR))
        m_writable = true;
    Process();
}

void CGESocket::CChannel::Broken(bool reset)
{
    if (!m_connected.exchange(false))
        return;
    if (reset) {
        // No orderly end before it: a peer whose sends wait for a shut window would see that
        // end only when it probes the window again, up to a minute later.
        if (!m_socket.SetResetOnClose())
            m_socket.Shutdown();
    } else {
        m_socket.Shutdown();
    }
    if (m_inService.load() && !m_service->IsIoThread()) {
        // The I/O thread posts the notification, behind those it has queued already.
        m_endRequested = true;
        m_service->Wake(*this);
        return;
    }
    FinishEnd();
}

void CGESocket::CChannel::Report(EConnectionShortage shortage, int systemError)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_detached)
        ReportConnectionShortage(m_loop, shortage, systemError);
}

size_t CGESocket::CChannel::GetRoom() const
{
    size_t waiting = std::max(m_receivedWaiting.load(), m_notificationsWaiting.load());
    return waiting < kMaxReceivedWaiting ? kMaxReceivedWaiting - waiting : 0;
}

bool CGESocket::CChannel::ResumeIfRoom()
{
    return m_readPaused.load() && GetRoom() > 0 && m_readPaused.exchange(false);
}

void CGESocket::CChannel::FinishEnd()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_detached && !m_closedPosted) {
            m_closedPosted = true;
            try {
                if (m_inService.load())
                    m_service->PostToLoop(m_gate,
                                          m_loop.BindToTarget(m_targetId, NotifyConnectionClosed));
                else
                    m_loop.PostToTarget(m_targetId, NotifyConnectionClosed);
            } catch (...) {
                // No memory to tell it with; the connection is shut all the same.
            }
        }
    }
    if (m_inService.load())
        m_service->Remove(*this);
    // No read or write of the channel follows. The connection closes now, not when the
    // connection object goes (after the notification has had its turn in the loop): a peer
    // that floods it gets a reset instead of waiting against a receive buffer that nobody
    // reads; after a breach (Broken with reset) the close is abortive, so the reset goes out
    // at once even when nothing of the peer's is left unread. After any other end the close
    // is orderly and what the socket holds still goes out. The handle's number stays the
    // channel's, for the other thread's calls.
    m_socket.Abandon();
}

void CGESocket::CChannel::PostDeadlineIfDue()
{
    int64_t due = m_deadlineAt.load();
    if (due == 0 || GetMonotonicMilliseconds() < due ||
        !m_deadlineAt.compare_exchange_strong(due, 0))
        return;
    try {
        m_service->PostToLoop(m_gate, m_loop.BindToTarget(m_targetId, NotifyDeadline));
    } catch (const std::bad_alloc&) {
        // No memory to tell it with: the deadline passes unnoticed.
    }
}

void CGESocket::CChannel::Process()
{
    if (m_endRequested.exchange(false)) {
        FinishEnd();
        return;
    }
    if (!m_connected.load())
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_detached)
            return;
        PostDeadlineIfDue();
    }
    bool noMemory = false;
    bool ok;
    try {
        ok = WriteOutput(noMemory) && ReadInput(noMemory);
    } catch (const std::bad_alloc&) {
        ok = false;
        noMemory = true;
    }
    if (!ok) {
        if (noMemory)
            Report(EConnectionShortage::memory, ENOMEM);
        // The peer's bytes broke the rules: its connection closes with a reset.
        const bool breach = !m_breachRead.empty();
        if (breach) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_breach = std::move(m_breachRead);
        }
        Broken(breach);
    }
}

bool CGESocket::CChannel::WriteOutput(bool& noMemory)
{
    std::vector<uint8_t>& out = m_sendBuffer.Data();
    for (;;) {
        if (m_piece == m_pieces.size()) {
            out.clear();
            m_pieces.clear();
            m_shared.clear();
            m_piece = m_pieceSent = 0;
            if (out.capacity() > kKeptCapacity)
                std::vector<uint8_t>().swap(out);
            if (m_pieces.capacity() > kKeptPieces) {
                std::vector<CPiece>().swap(m_pieces);
                std::vector<std::unique_ptr<CGameEvent>>().swap(m_shared);
            }
            if (m_sendFailed)
                return false;  // the records before the one that failed are out
            FillSendBuffer(noMemory);
            if (noMemory)
                Report(EConnectionShortage::memory, ENOMEM);  // at once, not when out
            if (m_pieces.empty())
                return !m_sendFailed;
        }
        if (!m_writable)
            return true;
        iovec parts[kPiecesPerSend];
        size_t count = 0;
        for (size_t i = m_piece; i < m_pieces.size() && count < kPiecesPerSend; ++i) {
            const CPiece& piece = m_pieces[i];
            const uint8_t* data = piece.shared ? piece.shared : out.data() + piece.begin;
            const size_t skip = i == m_piece ? m_pieceSent : 0;
            parts[count].iov_base = const_cast<uint8_t*>(data + skip);
            parts[count].iov_len = piece.end - piece.begin - skip;
            ++count;
        }
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = count;
        ssize_t n = ::sendmsg(m_socket.GetHandle(), &message, MSG_NOSIGNAL);
        if (n >= 0) {
            size_t left = size_t(n);
            while (left > 0 && m_piece < m_pieces.size()) {
                const CPiece& piece = m_pieces[m_piece];
                const size_t rest = piece.end - piece.begin - m_pieceSent;
                if (left < rest) {
                    m_pieceSent += left;
                    break;
                }
                left -= rest;
                ++m_piece;
                m_pieceSent = 0;
            }
            continue;
        }
        switch (ClassifySocketError(errno)) {
        case ESocketError::interrupted: continue;
        case ESocketError::wouldBlock: m_writable = false; return true;
        case ESocketError::failed: return false;
        }
    }
}

void CGESocket::CChannel::CloseBufferPiece()
{
    const size_t end = m_sendBuffer.Data().size();
    size_t begin = 0;
    for (auto it = m_pieces.rbegin(); it != m_pieces.rend(); ++it)
        if (!it->shared) {
            begin = it->end;
            break;
        }
    if (end > begin)
        m_pieces.push_back({nullptr, begin, end});
}

void CGESocket::CChannel::FillSendBuffer(bool& noMemory)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_sendWakePending = false;
    if (m_detached || !m_sendQueue.HasEvents())
        return;
    std::vector<uint8_t>& out = m_sendBuffer.Data();
    CVersionArchive ar(&m_sendBuffer, CArchive::store | CArchive::bNoFlushOnDelete, 0,
                       kWriteBufferSize);
    size_t sharedBytes = 0;
    while (out.size() + sharedBytes < kSendBufferFill && m_pieces.size() + 2 < kMaxPieces &&
           m_sendQueue.HasEvents()) {
        std::unique_ptr<CGameEvent> event = m_sendQueue.PopHead();
        --m_unsent;
        if (!event)
            continue;  // a null event asks for nothing to be written
        const size_t before = out.size();
        const size_t piecesBefore = m_pieces.size();
        const size_t sharedBefore = m_shared.size();
        try {
            auto* prepared = dynamic_cast<const CPreparedEntry*>(event.get());
            if (prepared && prepared->m_chunked) {
                // The head here, each piece where it is (a piece is never empty).
                const CChunkedRecord& chunked = *prepared->m_chunked;
                chunked.AppendHeadTo(out, prepared->target);
                m_pieces.reserve(m_pieces.size() + chunked.GetPieces().size() + 1);
                m_shared.reserve(m_shared.size() + 1);
                CloseBufferPiece();
                for (const CRecordPiece& piece : chunked.GetPieces()) {
                    m_pieces.push_back({piece.data, 0, piece.size});
                    sharedBytes += piece.size;
                }
                m_shared.push_back(std::move(event));
            } else if (prepared) {
                // ar holds nothing: it was flushed after the record before.
                size_t size = 0;
                const uint8_t* entries = prepared->AppendHeadTo(out, size);
                if (size > 0) {
                    m_pieces.reserve(m_pieces.size() + 2);
                    m_shared.reserve(m_shared.size() + 1);
                    CloseBufferPiece();
                    m_pieces.push_back({entries, 0, size});
                    m_shared.push_back(std::move(event));
                    sharedBytes += size;
                }
                prepared->AppendTailTo(out);
            } else {
                StoreObject(ar, event.get());
            }
            ar.Flush();
        } catch (...) {
            noMemory = IsOutOfMemory(std::current_exception());
            ar.Abort();
            out.resize(before);
            m_pieces.resize(piecesBefore);
            m_shared.resize(sharedBefore);
            m_sendFailed = true;
            break;
        }
    }
    try {
        CloseBufferPiece();
    } catch (const std::bad_alloc&) {
        // No room for the last piece's note: its records go with the failed one.
        noMemory = true;
        m_sendFailed = true;
    }
}

bool CGESocket::CChannel::IsOutOfMemory(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
        return false;
    }
}

bool CGESocket::CChannel::ReadInput(bool& noMemory)
{
    if (!m_started.load() || m_sendFailed)
        return true;
    uint8_t* scratch = m_service->GetScratch();
    int reads = 0;
    for (;;) {
        if (!m_received.empty() && ShouldParseReceived()) {
            size_t consumed = 0;
            EParse result = Parse(m_received.data(), m_received.size(), consumed);
            m_received.erase(m_received.begin(), m_received.begin() + std::ptrdiff_t(consumed));
            if (!Settle(result, noMemory))
                return false;
            if (result == EParse::paused || result == EParse::stopped)
                return true;
        }
        if (m_peerClosed) {
            // Every complete record has been delivered; what is left is a record the peer
            // cut off, or nothing.
            return false;
        }
        if (!m_readable)
            return true;
        if (reads == kReadsPerTurn) {
            // The others' turn; this connection goes on after them.
            m_service->Wake(*this);
            return true;
        }
        ++reads;
        ssize_t n = ::recv(m_socket.GetHandle(), scratch, CIoService::kScratchSize, 0);
        if (n > 0) {
            // A short read has emptied the socket, unless its end has been announced too:
            // that comes as a read of 0 without an edge of its own.
            if (size_t(n) < CIoService::kScratchSize && !m_endSeen)
                m_readable = false;
            if (!m_received.empty()) {
                m_received.insert(m_received.end(), scratch, scratch + n);
                continue;
            }
            size_t consumed = 0;
            EParse result = Parse(scratch, size_t(n), consumed);
            m_received.assign(scratch + consumed, scratch + n);
            if (!Settle(result, noMemory))
                return false;
            if (result == EParse::paused || result == EParse::stopped)
                return true;
            continue;
        }
        if (n == 0) {
            m_peerClosed = true;
            m_readable = false;
            continue;
        }
        switch (ClassifySocketError(errno)) {
        case ESocketError::interrupted: continue;
        case ESocketError::wouldBlock: m_readable = false; return true;
        case ESocketError::failed: return false;
        }
    }
}

bool CGESocket::CChannel::ShouldParseReceived() const
{
    size_t size = m_received.size();
    if (m_incompleteSize == 0)
        return true;
    if (size <= m_incompleteSize)
        return false;  // nothing new since the record was found incomplete
    // Past the bound of one record the bytes are read at once: they end the connection
    // unless a record completes in them.
    if (m_peerClosed || size <= kSmallRecord || size >= 2 * m_incompleteSize ||
        size > m_rules->GetMaxRecordSize())
        return true;
    return GetMonotonicMilliseconds() >= m_recheckAt;
}

void CGESocket::CChannel::NoteBeyondBound()
{
    m_breachRead = StrFormat("a message of more than %zu bytes", m_rules->GetMaxRecordSize());
}

bool CGESocket::CChannel::Settle(EParse result, bool& noMemory)
{
    m_incompleteSize = 0;
    switch (result) {
    case EParse::needMore:
        if (m_received.size() > m_rules->GetMaxRecordSize()) {
            NoteBeyondBound();  // a record beyond the bound: it is not waited for
            return false;
        }
        if (!m_received.empty()) {
            m_incompleteSize = m_received.size();
            if (m_incompleteSize > kSmallRecord) {
                int64_t delay = std::max<int64_t>(kRecheckMinMs,
                                                  int64_t(m_incompleteSize) / kRecheckBytesPerMs);
                m_recheckAt = GetMonotonicMilliseconds() + delay;
                m_service->WakeAfter(*this, delay);
            }
        } else if (m_received.capacity() > kKeptCapacity) {
            std::vector<uint8_t>().swap(m_received);
        }
        return true;
    case EParse::paused:
    case EParse::stopped: return true;
    case EParse::noMemory: noMemory = true; return false;
    case EParse::damaged: return false;
    }
    return false;
}

CGESocket::CChannel::EParse CGESocket::CChannel::Parse(const uint8_t* data, size_t size,
                                                       size_t& consumed)
{
    consumed = 0;
    // The records read now arrived now, however long the user-interface thread takes
    // to come to them.
    const int64_t arrivalMs = m_loop.GetMilliseconds();
    CReceivedBytes stream(data, size);
    CVersionArchive ar(&stream, CArchive::load, 0, kReadBufferSize);
    EParse result = EParse::needMore;
    while (consumed < size && result == EParse::needMore) {
        size_t room = GetRoom();
        if (room == 0) {
            m_readPaused = true;
            // The user-interface thread may have taken entries meanwhile without seeing
            // the pause: whoever clears it goes on.
            if (GetRoom() == 0 || !m_readPaused.exchange(false))
                return EParse::paused;
            continue;
        }
        // The room only grows meanwhile: the records read here all fit.
        while (consumed < size && m_parsed.size() < room) {
            std::unique_ptr<CGameEvent> event;
            try {
                event = ReadGameEvent(ar, *m_rules);
            } catch (...) {
                // Having run out of bytes, the reader fails however it fails: the record
                // is not complete yet. Otherwise the record is damaged or refused.
                if (!stream.RanOut()) {
                    result = IsOutOfMemory(std::current_exception()) ? EParse::noMemory
                                                                     : EParse::damaged;
                    if (result == EParse::damaged)
                        m_breachRead = DescribeDamage(std::current_exception());
                }
                break;
            }
            if (stream.RanOut())
                break;  // a reader that swallowed the end of the bytes
            const size_t end = stream.GetPosition() - ar.GetBufferedCount();
            if (end - consumed > m_rules->GetMaxRecordSize()) {
                result = EParse::damaged;  // complete, but beyond the bound all the same
                NoteBeyondBound();
                break;
            }
            if (event)
                event->m_arrivalMs = arrivalMs;
            m_parsed.push_back(std::move(event));
            consumed = end;
        }
        if (!Deliver())
            return EParse::stopped;
        if (stream.RanOut())
            break;
    }
    return result;
}

bool CGESocket::CChannel::Deliver()
{
    if (m_parsed.empty())
        return true;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_detached) {
        m_parsed.clear();
        return false;
    }
    try {
        for (std::unique_ptr<CGameEvent>& event : m_parsed) {
            m_receiveQueue.Append(std::move(event));
            ++m_receivedWaiting;
            ++m_notificationsWaiting;
            // Small enough for the job to hold without an allocation of its own.
            CEventLoop::Job notify = [loop = &m_loop, id = m_targetId] {
                if (auto* connection = dynamic_cast<CGESocket*>(loop->FindTarget(id)))
                    connection->NotifyEventsReceived();
            };
            // The job takes every record queued by then: the first one's job, ahead of the
            // queued work, takes those that came with it too.
            if (m_firstReceiptUrgent.load(std::memory_order_relaxed) &&
                m_firstReceiptUrgent.exchange(false))
                m_gate->PostUrgent(std::move(notify));
            else
                m_service->PostToLoop(m_gate, std::move(notify));
        }
    } catch (...) {
        // Out of memory: the connection ends; the records not queued go.
        m_parsed.clear();
        throw;
    }
    m_parsed.clear();
    return true;
}
