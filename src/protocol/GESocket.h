#pragma once
// One TCP connection to a subject client. The connections of the process are read and written
// by one I/O thread (CIoService) with non-blocking sockets, so the user-interface thread never
// waits for the network and thousands of clients cost one thread. The I/O thread hands events
// over through two locked queues and tells the user-interface thread about news by posting jobs
// to its event loop that name the connection by id; those jobs call OnEventsReceived and
// OnConnectionClosed there. All game logic therefore runs on the user-interface thread, and so do
// Start, Disconnect, SendEvent and GetReceivedEvent (checked in debug builds while an event loop
// runs).
//
// Reading: records carry no length, so the I/O thread keeps the bytes of a record that has not
// fully arrived and reads the record once it is complete. The connection's rules (CWireRules)
// decide which classes the peer may send and how large one record may grow; a record beyond
// them ends the connection, and the archive's own bounds hold as for any archive. Received
// entries are queued in the order of the wire, each announced by a job of its own. Writing: each
// event is written whole into the connection's buffer, which goes out as fast as the socket
// takes it.
//
// The socket handle belongs to the connection until it is destroyed: a failure, Disconnect and
// the destructor only shut the socket down (the peer sees the end at once), and the handle is
// closed once the I/O thread can no longer touch it, so no read or write ever reaches a handle
// number that the system has reused. A failure of the connection (the peer closed, a socket
// error, a damaged or refused record, no memory for its data) ends this connection only.

#include "platform/EventLoop.h"
#include "platform/Socket.h"
#include "protocol/GameEvent.h"
#include "protocol/WireRules.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CIoService;

// One event's record written once for many connections (a table change for every client of a
// treatment). The bytes are those StoreObject writes for the event; a connection's copy differs
// only in the target field, which carries that connection's client index. Immutable once made,
// so connections share it.
//
// The record of a table change message (CGEMS_PGX_DBModify) can be joined with later ones of
// the same treatment and period (JoinTableChanges): the joined record is the last one's record
// with the entry count of all and, in place of its entries, the entries of all in their order.
// A client applies the entries of one message in order, so the joined message leaves its
// tables as the messages one after another would.
class CPreparedRecord {
public:
    // Writes the event's record; archive errors reach the caller.
    explicit CPreparedRecord(const CGameEvent& event);
    // Appends the record with its target field set to target.
    void AppendTo(std::vector<uint8_t>& out, int32_t target) const;
    size_t GetSize() const { return m_bytes.size(); }

    // True for the record of a table change message.
    bool IsTableChanges() const { return m_entriesOffset != 0; }
    // Table change records both: whether other's entries may follow this one's in one message.
    bool CanJoin(const CPreparedRecord& other) const;
    // Appends one message of the table change records, in their order (at least one; each may
    // follow the one before it), with target as its target field.
    static void AppendJoined(std::vector<uint8_t>& out, int32_t target,
                             const std::vector<std::shared_ptr<const CPreparedRecord>>& records);

private:
    std::vector<uint8_t> m_bytes;
    size_t m_targetOffset = 0;   // where the four bytes of the target field begin
    // Table changes only (0 otherwise): where the entries begin (the entry count stands in the
    // four bytes before), how many there are, and the message's treatment and period.
    size_t m_entriesOffset = 0;
    int32_t m_entryCount = 0;
    int32_t m_treatmentNumber = 0;
    int32_t m_period = 0;
};

// A queued message made of prepared records: one record, or several table change records
// joined into one message. Its target field is the connection's.
class CPreparedEntry : public CGameEvent {
public:
    CPreparedEntry(std::shared_ptr<const CPreparedRecord> record, int32_t recordTarget);
    void AppendTo(std::vector<uint8_t>& out) const;

    std::vector<std::shared_ptr<const CPreparedRecord>> m_records;
};

// A message that a connection holds back for a while: an event of its own, or a prepared
// record with the connection's target.
struct CHeldSend {
    std::unique_ptr<CGameEvent> event;
    std::shared_ptr<const CPreparedRecord> record;
    int32_t target = -1;
};

// The messages that one connection sends in one turn, as they go out, keeping what its client
// ends up holding: a table change message (a prepared record) that follows another of the same
// treatment and period is appended to it when nothing between them but unlocks and clock
// seconds (CGEMS_PGX_Unlock, CGEMSTime) was sent, which then follow the joined message. Every
// other message keeps its place and ends a run. A joined message stays within kMaxJoinedBytes
// (a longer run goes out as several).
std::vector<std::unique_ptr<CGameEvent>> JoinTableChanges(std::vector<CHeldSend>& held);
inline constexpr size_t kMaxJoinedBytes = 1024 * 1024;

class CGESocket : public CLoopTarget {
public:
    // How many received entries, and how many notifications of them, may wait for the
    // user-interface thread; beyond that the connection reads no more until it catches up, so a
    // client that floods the server is held back by TCP instead of filling the memory.
    static constexpr size_t kMaxReceivedWaiting = 10000;

    // Takes over a connected socket. Records received are read with the rules (the classes the
    // peer may send, the size of one record); a server reads its clients with
    // CWireRules::FromClients(), a client the server with CWireRules::FromServer().
    CGESocket(CEventLoop& loop, CSocket&& connection,
              std::shared_ptr<const CWireRules> rules = CWireRules::FromClients());
    // Stops the connection's work on the I/O thread, shuts the socket down and deletes the
    // events still queued (received ones first, then unsent ones). No event of the connection
    // is touched after it returns.
    ~CGESocket() override;

    // Starts reading (once) and sets SO_KEEPALIVE and SO_DEBUG. When the connection cannot be
    // served (no I/O thread, no descriptor or memory to watch it), it breaks as after any
    // failure and the experimenter is told once.
    virtual void Start();
    // Ends the connection: OnConnectionClosed follows as after any failure. Nothing when the
    // connection is already broken.
    virtual void Disconnect();
    // Queues the event for writing. A null event ends nothing and is skipped: the events queued
    // before it and after it are written in order. On a broken connection the event stays
    // queued until the connection is destroyed. With a bound on the events waiting to be
    // written (SetMaxUnsent) that is reached, the event is deleted and the connection breaks
    // instead.
    virtual void SendEvent(std::unique_ptr<CGameEvent> event);
    // Queues the prepared record for writing with target as its target field, in order with
    // the events (it counts as one of them for SetMaxUnsent).
    virtual void SendRecord(std::shared_ptr<const CPreparedRecord> record, int32_t target);
    // From now on at most count events may wait to be written (0: no bound, the default): a
    // peer that stopped reading cannot make this side hold its events without bound.
    void SetMaxUnsent(size_t count);
    // Events queued and not yet taken into the send buffer.
    size_t GetUnsentCount() const;
    // OnDeadline runs on the user-interface thread once delayMs milliseconds have passed, unless
    // the connection has broken or been destroyed by then. A new deadline replaces the earlier
    // one.
    void SetDeadline(int64_t delayMs);
    // The deadline has come; nothing here.
    virtual void OnDeadline() {}
    // Events have been queued for the user-interface thread; nothing here.
    virtual void OnEventsReceived() {}
    // The connection broke (read or write failure, the peer closed, Disconnect); called once
    // per connection; nothing here.
    virtual void OnConnectionClosed() {}
    // The oldest received entry (null for a null record, or when the queue is empty).
    virtual std::unique_ptr<CGameEvent> GetReceivedEvent();
    bool HasReceivedEvents() const;

    // False once the connection has broken or been disconnected.
    bool IsConnected() const;
    uint64_t GetConnectionId() const { return GetTargetId(); }

    // The connection's part on the I/O thread (defined with the connection).
    class CChannel;

private:
    // Hands the connection to the I/O thread the first time it needs it; false when it cannot
    // be served (the connection is then broken).
    bool Register();
    // The notification job of received entries, on the user-interface thread.
    void NotifyEventsReceived();

    std::shared_ptr<CIoService> m_service;  // declared first: let go of last
    std::shared_ptr<CChannel> m_channel;
    bool m_registered = false;
};
