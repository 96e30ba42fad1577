#include "protocol/GESocket.h"

#include "core/VersionArchive.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/IoService.h"
#include "platform/LoopThread.h"
#include "platform/Stream.h"
#include "protocol/ConnectionShortage.h"
#include "protocol/GEQueue.h"
#include "protocol/SessionMessages.h"
#include "protocol/StageMessages.h"
#include "protocol/TableMessages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <new>
#include <sys/epoll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/uio.h>
#include <vector>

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

void StoreLittleEndian(uint8_t* at, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t LoadLittleEndian(const uint8_t* at)
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= uint32_t(at[i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

// Where the fields of a table change message stand after the base fields (marker, time,
// target, treatment number, owner): the period, then the entry count.
constexpr size_t kBaseFieldsSize = 24;
constexpr size_t kTreatmentFieldOffset = 16;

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

// Room for size more bytes at the end of out, growing it geometrically: a send buffer takes many
// messages one after another, and growing it by each one's size would copy it every time.
void ReserveMore(std::vector<uint8_t>& out, size_t size)
{
    const size_t needed = out.size() + size;
    if (needed > out.capacity())
        out.reserve(std::max(needed, 2 * out.capacity()));
}

} // namespace

bool IsUnlockOrClock(const CGameEvent& event)
{
    return dynamic_cast<const CGEMS_PGX_Unlock*>(&event) ||
           dynamic_cast<const CGEMSTime*>(&event);
}

CPreparedRecord::CPreparedRecord(const CGameEvent& event)
{
    CMemoryStream stream;
    {
        CVersionArchive ar(&stream, CArchive::store | CArchive::bNoFlushOnDelete, 0,
                           kWriteBufferSize);
        StoreObjectStart(ar, event);
        ar.Flush();
        m_targetOffset = stream.Data().size() + CGameEvent::kTargetFieldOffset;
        const_cast<CGameEvent&>(event).Serialize(ar);  // logically const when storing
        ar.Flush();
    }
    m_bytes = std::move(stream.Data());
    uint8_t expected[4];
    StoreLittleEndian(expected, event.target);
    if (m_bytes.size() < m_targetOffset + 4 ||
        std::memcmp(m_bytes.data() + m_targetOffset, expected, 4) != 0)
        throw std::logic_error("an event record without the target field in its place");
    if (const auto* changes = dynamic_cast<const CGEMS_PGX_DBModify*>(&event)) {
        const size_t fields = m_targetOffset - CGameEvent::kTargetFieldOffset;
        const size_t entries = fields + kBaseFieldsSize + 8;
        // Joined only when the fields stand where they are looked for.
        if (m_bytes.size() >= entries &&
            LoadLittleEndian(m_bytes.data() + entries - 4) == changes->GetModificationCount() &&
            LoadLittleEndian(m_bytes.data() + entries - 8) == changes->m_period &&
            LoadLittleEndian(m_bytes.data() + fields + kTreatmentFieldOffset) ==
                changes->treatmentNumber) {
            m_entriesOffset = entries;
            m_entryCount = changes->GetModificationCount();
            m_treatmentNumber = changes->treatmentNumber;
            m_period = changes->m_period;
        }
    }
}

std::shared_ptr<const CPreparedRecord> CPreparedRecord::WithOwnField(const CGameEvent& a,
                                                                    int32_t valueA,
                                                                    const CGameEvent& b,
                                                                    int32_t valueB)
{
    auto record = std::make_shared<CPreparedRecord>(a);
    const CPreparedRecord other(b);
    const std::vector<uint8_t>& x = record->m_bytes;
    const std::vector<uint8_t>& y = other.m_bytes;
    if (valueA == valueB || x.size() != y.size() || record->m_targetOffset != other.m_targetOffset)
        return nullptr;
    const auto [first, ignored] = std::mismatch(x.begin(), x.end(), y.begin());
    if (first == x.end())
        return nullptr;
    const size_t differs = size_t(first - x.begin());
    uint8_t wantA[4], wantB[4];
    StoreLittleEndian(wantA, valueA);
    StoreLittleEndian(wantB, valueB);
    // The field is the four bytes that hold the two values and cover the first difference;
    // everything else must be the same.
    for (size_t at = differs >= 3 ? differs - 3 : 0; at <= differs && at + 4 <= x.size(); ++at) {
        if (std::memcmp(x.data() + at, wantA, 4) != 0 || std::memcmp(y.data() + at, wantB, 4) != 0)
            continue;
        if (at < record->m_targetOffset + 4 ||
            !std::equal(x.begin() + std::ptrdiff_t(at + 4), x.end(),
                        y.begin() + std::ptrdiff_t(at + 4)))
            return nullptr;
        record->m_fieldOffset = at;
        return record;
    }
    return nullptr;
}

void CPreparedRecord::StoreTarget(uint8_t* at, int32_t target) { StoreLittleEndian(at, target); }

void CPreparedRecord::AppendTo(std::vector<uint8_t>& out, int32_t target) const
{
    const size_t start = out.size();
    out.insert(out.end(), m_bytes.begin(), m_bytes.end());
    StoreLittleEndian(out.data() + start + m_targetOffset, target);
}

bool CPreparedRecord::CanJoin(const CPreparedRecord& other) const
{
    return IsTableChanges() && other.IsTableChanges() &&
           m_treatmentNumber == other.m_treatmentNumber && m_period == other.m_period;
}

void CPreparedRecord::AppendJoined(
    std::vector<uint8_t>& out, int32_t target,
    const std::vector<std::shared_ptr<const CPreparedRecord>>& records)
{
    if (records.size() == 1) {
        records.front()->AppendTo(out, target);
        return;
    }
    // The last record's header (its time), the count of all entries, then every entry.
    const CPreparedRecord& last = *records.back();
    int64_t count = 0;
    size_t size = last.m_entriesOffset;
    for (const auto& record : records) {
        count += record->m_entryCount;
        size += record->m_bytes.size() - record->m_entriesOffset;
    }
    const size_t start = out.size();
    ReserveMore(out, size);
    out.insert(out.end(), last.m_bytes.begin(),
               last.m_bytes.begin() + std::ptrdiff_t(last.m_entriesOffset));
    StoreLittleEndian(out.data() + start + last.m_targetOffset, target);
    StoreLittleEndian(out.data() + start + last.m_entriesOffset - 4, int32_t(count));
    for (const auto& record : records)
        out.insert(out.end(), record->m_bytes.begin() + std::ptrdiff_t(record->m_entriesOffset),
                   record->m_bytes.end());
}

CPreparedRun::CPreparedRun(std::shared_ptr<const CPreparedRecord> first)
{
    Take(first);
}

bool CPreparedRun::CanTake(const CPreparedRecord& record) const
{
    return !m_sealed && record.IsTableChanges() && m_last->CanJoin(record) &&
           m_size + record.GetSize() <= kMaxJoinedBytes;
}

void CPreparedRun::Take(const std::shared_ptr<const CPreparedRecord>& record)
{
    const std::vector<uint8_t>& bytes = record->GetBytes();
    const auto entries = bytes.begin() + std::ptrdiff_t(record->GetEntriesOffset());
    CRecordHead head;
    head.header.assign(bytes.begin(), entries);
    head.targetOffset = record->GetTargetOffset();
    head.entriesSoFar =
        (m_records.empty() ? 0 : m_records.back().entriesSoFar) + record->GetEntryCount();
    m_entries.insert(m_entries.end(), entries, bytes.end());
    head.bytesSoFar = m_entries.size();
    m_records.push_back(std::move(head));
    m_size += record->GetSize();
    m_last = record;
}

const uint8_t* CPreparedRun::AppendHeadTo(std::vector<uint8_t>& out, int32_t target,
                                          size_t begin, size_t end, size_t& size) const
{
    // As AppendJoined: the last record's header with the count of all entries, then every
    // entry (for one record its own bytes).
    const CRecordHead& last = m_records.at(end - 1);
    const int64_t entriesBefore = begin > 0 ? m_records.at(begin - 1).entriesSoFar : 0;
    const size_t bytesBefore = begin > 0 ? m_records.at(begin - 1).bytesSoFar : 0;
    const size_t start = out.size();
    ReserveMore(out, last.header.size());
    out.insert(out.end(), last.header.begin(), last.header.end());
    StoreLittleEndian(out.data() + start + last.targetOffset, target);
    StoreLittleEndian(out.data() + out.size() - 4, int32_t(last.entriesSoFar - entriesBefore));
    size = last.bytesSoFar - bytesBefore;
    return m_entries.data() + bytesBefore;
}

CPreparedEntry::CPreparedEntry(std::shared_ptr<const CPreparedRecord> record,
                               int32_t recordTarget)
{
    target = recordTarget;
    m_records.push_back(std::move(record));
}

CPreparedEntry::CPreparedEntry(std::shared_ptr<const CPreparedRun> run, int32_t runTarget,
                               size_t begin, size_t end)
    : m_run(std::move(run)), m_runBegin(begin), m_runEnd(end)
{
    target = runTarget;
}

CPreparedEntry::CPreparedEntry(std::shared_ptr<const CPreparedRecord> record,
                               int32_t recordTarget, int32_t fieldValue)
    : m_ownField(std::move(record)), m_fieldValue(fieldValue)
{
    target = recordTarget;
}

CPreparedEntry::CPreparedEntry(std::shared_ptr<const CChunkedRecord> chunked)
    : m_chunked(std::move(chunked))
{
}

const uint8_t* CPreparedEntry::AppendHeadTo(std::vector<uint8_t>& out, size_t& size) const
{
    size = 0;
    if (m_chunked) {
        m_chunked->AppendTo(out, target);
        return nullptr;
    }
    if (m_run)
        return m_run->AppendHeadTo(out, target, m_runBegin, m_runEnd, size);
    if (m_ownField) {
        // Up to the target field and the field itself; the bytes between are shared.
        const std::vector<uint8_t>& bytes = m_ownField->GetBytes();
        const size_t head = m_ownField->GetTargetOffset() + 4;
        const size_t start = out.size();
        ReserveMore(out, head);
        out.insert(out.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(head));
        StoreLittleEndian(out.data() + start + head - 4, target);
        size = m_ownField->GetFieldOffset() - head;
        return bytes.data() + head;
    }
    CPreparedRecord::AppendJoined(out, target, m_records);
    return nullptr;
}

void CPreparedEntry::AppendTailTo(std::vector<uint8_t>& out) const
{
    if (!m_ownField)
        return;
    const std::vector<uint8_t>& bytes = m_ownField->GetBytes();
    const size_t field = m_ownField->GetFieldOffset();
    const size_t start = out.size();
    ReserveMore(out, bytes.size() - field);
    out.insert(out.end(), bytes.begin() + std::ptrdiff_t(field), bytes.end());
    StoreLittleEndian(out.data() + start, m_fieldValue);
}

void CPreparedEntry::AppendTo(std::vector<uint8_t>& out) const
{
    size_t size = 0;
    const uint8_t* shared = AppendHeadTo(out, size);
    ReserveMore(out, size);
    out.insert(out.end(), shared, shared + size);
    AppendTailTo(out);
}

std::vector<std::unique_ptr<CGameEvent>> JoinTableChanges(std::vector<CHeldSend>& held)
{
    std::vector<std::unique_ptr<CGameEvent>> joined;
    joined.reserve(held.size());
    CPreparedEntry* run = nullptr;  // the message the next table changes may join
    size_t runBytes = 0;
    for (CHeldSend& message : held) {
        if (message.run) {
            message.run->Seal();
            const size_t end = message.runEnd ? message.runEnd : message.run->GetRecordCount();
            if (end <= message.runBegin)
                continue;  // nothing was added while the connection held it open
            joined.push_back(std::make_unique<CPreparedEntry>(
                std::shared_ptr<const CPreparedRun>(std::move(message.run)), message.target,
                message.runBegin, end));
            run = nullptr;
            continue;
        }
        if (message.record) {
            const std::shared_ptr<const CPreparedRecord>& record = message.record;
            const size_t bytes = record->GetSize();
            if (run && record->IsTableChanges() && run->m_records.back()->CanJoin(*record) &&
                runBytes + bytes <= kMaxJoinedBytes) {
                run->m_records.push_back(record);
                runBytes += bytes;
                continue;
            }
            auto entry = std::make_unique<CPreparedEntry>(record, message.target);
            run = record->IsTableChanges() ? entry.get() : nullptr;
            runBytes = bytes;
            joined.push_back(std::move(entry));
            continue;
        }
        if (!message.event || !IsUnlockOrClock(*message.event))
            run = nullptr;
        joined.push_back(std::move(message.event));
    }
    held.clear();
    return joined;
}

// The part of a connection that the I/O thread works with. It lives as long as the connection
// or the I/O thread needs it, whichever is longer; m_detached tells the I/O thread that the
// connection is gone.
class CGESocket::CChannel : public CIoHandler {
public:
    CChannel(CEventLoop& loop, uint64_t targetId, CSocket&& socket,
             std::shared_ptr<const CWireRules> rules)
        : m_loop(loop), m_targetId(targetId), m_socket(std::move(socket)),
          m_rules(std::move(rules)), m_gate(loop.GetPostGate()),
          m_connected(m_socket.IsValid())
    {
    }

    void OnIoReady(uint32_t events) override
    {
        if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))
            m_readable = true;
        if (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR))
            m_endSeen = true;
        if (events & (EPOLLOUT | EPOLLHUP | EPOLLERR))
            m_writable = true;
        Process();
    }
    void OnIoWake() override { Process(); }

    // Any thread: the connection is broken. The socket is shut down (the peer sees the end), the
    // closed notification is posted unless it has been before or the connection is gone, and
    // the I/O thread lets go of the channel and closes the connection (FinishEnd).
    void Broken()
    {
        if (!m_connected.exchange(false))
            return;
        m_socket.Shutdown();
        if (m_inService.load() && !m_service->IsIoThread()) {
            // The I/O thread posts the notification, behind those it has queued already.
            m_endRequested = true;
            m_service->Wake(*this);
            return;
        }
        FinishEnd();
    }

    // Any thread: tells the experimenter of a shortage unless the connection is gone.
    void Report(EConnectionShortage shortage, int systemError)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_detached)
            ReportConnectionShortage(m_loop, shortage, systemError);
    }

    // How many more entries may be received now (see kMaxReceivedWaiting). Any thread.
    size_t GetRoom() const
    {
        size_t waiting = std::max(m_receivedWaiting.load(), m_notificationsWaiting.load());
        return waiting < kMaxReceivedWaiting ? kMaxReceivedWaiting - waiting : 0;
    }
    // User-interface thread, after an entry or a notification has been taken: true when reading
    // stopped for want of room and may go on now; the caller then wakes the I/O thread.
    bool ResumeIfRoom()
    {
        return m_readPaused.load() && GetRoom() > 0 && m_readPaused.exchange(false);
    }

    CEventLoop& m_loop;
    const uint64_t m_targetId;
    CSocket m_socket;
    const std::shared_ptr<const CWireRules> m_rules;
    const std::shared_ptr<CPostGate> m_gate;
    CIoService* m_service = nullptr;      // set before the channel is added to it
    std::atomic<bool> m_inService{false};  // added to m_service (set before the adding)
    std::atomic<bool> m_endRequested{false};

    std::atomic<bool> m_connected;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_sendWakePending{false};
    // The next records delivered are announced by an urgent job (SetFirstReceiptUrgent).
    std::atomic<bool> m_firstReceiptUrgent{false};

    // Entries in the receive queue, and notifications of them posted and not yet run: the
    // I/O thread adds, the user-interface thread takes away.
    std::atomic<size_t> m_receivedWaiting{0};
    std::atomic<size_t> m_notificationsWaiting{0};
    // Reading waits for room; whoever clears it (exchange) wakes the I/O thread.
    std::atomic<bool> m_readPaused{false};
    // Events in the send queue: the user-interface thread adds, the I/O thread takes away.
    std::atomic<size_t> m_unsent{0};
    size_t m_maxUnsent = 0;  // user-interface thread only; 0: no bound
    // The monotonic millisecond at which OnDeadline is due; 0 when none is.
    std::atomic<int64_t> m_deadlineAt{0};

    // The connection lock: taken by the I/O thread around each append-and-post of received
    // entries and around the taking of events to write, and by the destructor; so no event of a
    // destroyed connection is touched and nothing is posted for it. Taken before a queue's own
    // lock and before the loop's.
    std::mutex m_lock;
    bool m_detached = false;      // the connection has been destroyed
    // Why the peer's bytes ended the connection (GetBreach); set before the closed notification.
    std::string m_breach;
    bool m_closedPosted = false;
    CGEQueue m_sendQueue;
    CGEQueue m_receiveQueue;

private:
    enum class EParse { needMore, paused, stopped, damaged, noMemory };

    // The I/O thread, or any thread while the channel is not with it: posts the closed
    // notification once and lets the I/O thread go of the channel.
    void FinishEnd()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_detached && !m_closedPosted) {
                m_closedPosted = true;
                try {
                    if (m_inService.load())
                        m_service->PostToLoop(m_gate, m_loop.BindToTarget(m_targetId,
                                                                          NotifyConnectionClosed));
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
        // reads. The handle's number stays the channel's, for the other thread's calls.
        m_socket.Abandon();
    }

    // I/O thread, under m_lock: posts the deadline's notification once it is due.
    void PostDeadlineIfDue()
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

    // I/O thread: writes what waits, then reads what has come.
    void Process()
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
            if (!m_breachRead.empty()) {
                std::lock_guard<std::mutex> guard(m_lock);
                m_breach = std::move(m_breachRead);
            }
            Broken();
        }
    }

    // Sends what waits, refilling it from the send queue, until the socket takes no more: the
    // pieces of the send buffer and the shared entries between them go out together, as many
    // as one call takes. False on a failure.
    bool WriteOutput(bool& noMemory)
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
            case ESocketError::interrupted:
                continue;
            case ESocketError::wouldBlock:
                m_writable = false;
                return true;
            case ESocketError::failed:
                return false;
            }
        }
    }

    // The bytes of the send buffer from the end of the last piece up to its end become a piece.
    void CloseBufferPiece()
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

    // Writes queued events, each as one whole record, into the empty send buffer; the shared
    // entries of a run stay where they are and go out after their head. A record that cannot
    // be written ends the connection once the records before it have gone out; its event is
    // lost and the events behind it stay queued until the connection is destroyed.
    void FillSendBuffer(bool& noMemory)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_sendWakePending = false;
        if (m_detached || !m_sendQueue.HasEvents())
            return;
        std::vector<uint8_t>& out = m_sendBuffer.Data();
        CVersionArchive ar(&m_sendBuffer, CArchive::store | CArchive::bNoFlushOnDelete, 0,
                           kWriteBufferSize);
        size_t sharedBytes = 0;
        while (out.size() + sharedBytes < kSendBufferFill &&
               m_pieces.size() + 2 < kMaxPieces && m_sendQueue.HasEvents()) {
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
                    for (const CSharedBytes& piece : chunked.GetPieces()) {
                        m_pieces.push_back({piece->data(), 0, piece->size()});
                        sharedBytes += piece->size();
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

    static bool IsOutOfMemory(const std::exception_ptr& error)
    {
        try {
            std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            return true;
        } catch (...) {
            return false;
        }
    }

    // Reads from the socket and delivers every complete record, until the socket has nothing
    // more, the receive queue is full or the connection ends. False when the connection ends.
    bool ReadInput(bool& noMemory)
    {
        if (!m_started.load() || m_sendFailed)
            return true;
        uint8_t* scratch = m_service->GetScratch();
        int reads = 0;
        for (;;) {
            if (!m_received.empty() && ShouldParseReceived()) {
                size_t consumed = 0;
                EParse result = Parse(m_received.data(), m_received.size(), consumed);
                m_received.erase(m_received.begin(),
                                 m_received.begin() + std::ptrdiff_t(consumed));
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
            case ESocketError::interrupted:
                continue;
            case ESocketError::wouldBlock:
                m_readable = false;
                return true;
            case ESocketError::failed:
                return false;
            }
        }
    }

    // Whether the kept bytes are worth reading again (see kSmallRecord).
    bool ShouldParseReceived() const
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

    // The reason of the end for a record beyond the bound of the rules.
    void NoteBeyondBound()
    {
        m_breachRead = StrFormat("a message of more than %zu bytes", m_rules->GetMaxRecordSize());
    }

    // Notes the outcome of a parse over the kept bytes; false when it ends the connection.
    bool Settle(EParse result, bool& noMemory)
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
                    int64_t delay = std::max<int64_t>(
                        kRecheckMinMs, int64_t(m_incompleteSize) / kRecheckBytesPerMs);
                    m_recheckAt = GetMonotonicMilliseconds() + delay;
                    m_service->WakeAfter(*this, delay);
                }
            } else if (m_received.capacity() > kKeptCapacity) {
                std::vector<uint8_t>().swap(m_received);
            }
            return true;
        case EParse::paused:
        case EParse::stopped:
            return true;
        case EParse::noMemory:
            noMemory = true;
            return false;
        case EParse::damaged:
            return false;
        }
        return false;
    }

    // Reads the complete records at the front of the bytes and delivers them; consumed is how
    // many bytes they took. needMore: what is left (possibly nothing) is the beginning of a
    // record. paused: the receive queue is full. stopped: the connection is gone.
    EParse Parse(const uint8_t* data, size_t size, size_t& consumed)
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

    // Queues the records read, each with its notification, in one step; false when the
    // connection is gone (they are deleted).
    bool Deliver()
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

    // I/O thread only.
    bool m_readable = false;  // the socket may have bytes (an edge came and no EAGAIN since)
    bool m_writable = true;   // the socket may take bytes
    bool m_endSeen = false;   // the system has announced the peer's end or an error
    bool m_peerClosed = false;
    std::vector<uint8_t> m_received;  // bytes received and not yet delivered as records
    size_t m_incompleteSize = 0;      // size of m_received when it last held no complete record
    int64_t m_recheckAt = 0;
    std::vector<std::unique_ptr<CGameEvent>> m_parsed;  // read, not yet queued
    std::string m_breachRead;  // why the bytes read end the connection; moved to m_breach
    // What waits to go out, in order: pieces of the send buffer (whole records, or the head of
    // a run) and the shared entries of runs where they are (m_shared keeps them).
    struct CPiece {
        const uint8_t* shared;  // null: bytes begin to end of m_sendBuffer
        size_t begin;
        size_t end;
    };
    CMemoryStream m_sendBuffer;
    std::vector<CPiece> m_pieces;
    std::vector<std::unique_ptr<CGameEvent>> m_shared;
    size_t m_piece = 0;       // the first piece not wholly sent
    size_t m_pieceSent = 0;   // bytes of it sent
    bool m_sendFailed = false;   // a record could not be written: the connection ends
};

CGESocket::CGESocket(CEventLoop& loop, CSocket&& connection,
                     std::shared_ptr<const CWireRules> rules)
    : CLoopTarget(loop),
      m_channel(std::make_shared<CChannel>(loop, GetTargetId(), std::move(connection),
                                           std::move(rules)))
{
}

CGESocket::~CGESocket()
{
    {
        std::lock_guard<std::mutex> guard(m_channel->m_lock);
        m_channel->m_detached = true;
        while (m_channel->m_receiveQueue.HasEvents())
            m_channel->m_receiveQueue.PopHead();
        while (m_channel->m_sendQueue.HasEvents())
            m_channel->m_sendQueue.PopHead();
    }
    m_channel->m_connected = false;
    // The peer sees the end now; the handle is closed when the channel goes.
    m_channel->m_socket.Shutdown();
    if (m_service)
        m_service->Remove(*m_channel);
}

bool CGESocket::Register()
{
    if (m_registered)
        return m_channel->m_connected.load();
    if (!m_channel->m_connected.load())
        return false;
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

void CGESocket::SetFirstReceiptUrgent()
{
    m_channel->m_firstReceiptUrgent = true;
}

void CGESocket::SetMaxUnsent(size_t count)
{
    m_channel->m_maxUnsent = count;
}

size_t CGESocket::GetUnsentCount() const
{
    return m_channel->m_unsent.load();
}

void CGESocket::SetDeadline(int64_t delayMs)
{
    VX_ASSERT_LOOP_THREAD("CGESocket::SetDeadline");
    if (!Register())
        return;
    delayMs = std::max<int64_t>(delayMs, 0);
    m_channel->m_deadlineAt = std::max<int64_t>(GetMonotonicMilliseconds() + delayMs, 1);
    m_service->WakeAfter(*m_channel, delayMs);
}

void CGESocket::SendEvent(std::unique_ptr<CGameEvent> event)
{
    VX_ASSERT_LOOP_THREAD("CGESocket::SendEvent");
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

bool CGESocket::HasReceivedEvents() const
{
    return m_channel->m_receiveQueue.HasEvents();
}

std::string CGESocket::GetBreach() const
{
    std::lock_guard<std::mutex> guard(m_channel->m_lock);
    return m_channel->m_breach;
}

bool CGESocket::IsConnected() const
{
    return m_channel->m_connected.load();
}
