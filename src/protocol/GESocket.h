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
// the destructor shut the socket down (the peer sees the end at once); once the I/O thread has
// let go of a broken connection it closes the connection there, keeping the handle's number
// (CSocket::Abandon), so a peer that goes on sending gets a reset at once, however long the
// closed notification waits in the loop. The number itself is given back only when the I/O
// thread can no longer touch it, so no read or write ever reaches a handle number that the
// system has reused. A failure of the connection (the peer closed, a socket error, a damaged
// or refused record, no memory for its data) ends this connection only.

#include "platform/EventLoop.h"
#include "platform/Socket.h"
#include "protocol/ChunkedRecord.h"
#include "protocol/GameEvent.h"
#include "protocol/WireRules.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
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
    size_t GetTargetOffset() const { return m_targetOffset; }
    // Writes a target field's four bytes.
    static void StoreTarget(uint8_t* at, int32_t target);
    // Table change records: the bytes up to the entries, and the entries.
    size_t GetEntriesOffset() const { return m_entriesOffset; }
    int32_t GetEntryCount() const { return m_entryCount; }
    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }

    // The record of a with a field of its own for each connection: a and b are the same event
    // but for one int32 field, which holds valueA in a and valueB in b (valueA != valueB); the
    // result is a's record with the field's place noted (GetFieldOffset), so that every
    // connection's copy shares all of it but its target and that field (CPreparedEntry with a
    // field value). Null when the two records differ otherwise, or the field does not stand
    // after the target field.
    static std::shared_ptr<const CPreparedRecord> WithOwnField(const CGameEvent& a,
                                                              int32_t valueA,
                                                              const CGameEvent& b,
                                                              int32_t valueB);
    // Where the field of WithOwnField stands; 0 for a record without one.
    size_t GetFieldOffset() const { return m_fieldOffset; }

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
    size_t m_fieldOffset = 0;  // see WithOwnField
};

// The table change records that one turn sends to all clients of a treatment, joined for all
// of them at once: the session adds each record once, not once per connection, and its entries
// are written once into bytes that every connection's message shares. A connection holds the
// run open while it has held no other message than unlocks and clock seconds after it, and gets
// the joined message of the records added meanwhile: a range of the run's records. A message of
// its own after the run closes its range, since the records added later would not have joined
// it (JoinTableChanges); they reach the connection as a new range of the same run that begins
// there, held after that message. So a record is added once whatever the connections hold in
// between. A record joins only while it can follow the last one within kMaxJoinedBytes.
//
// Used on the user-interface thread: records are added while the connections hold the run
// (within a turn); the first holder to let it go seals it (Seal), and from then on it never
// changes, so the I/O thread reads it without a lock.
class CPreparedRun {
public:
    // A run of one table change record (IsTableChanges).
    explicit CPreparedRun(std::shared_ptr<const CPreparedRecord> first);
    CPreparedRun(const CPreparedRun&) = delete;
    CPreparedRun& operator=(const CPreparedRun&) = delete;

    // Whether the record may join: the run is not sealed and the record can follow its last
    // one within the size bound.
    bool CanTake(const CPreparedRecord& record) const;
    // Appends a record that CanTake accepts.
    void Take(const std::shared_ptr<const CPreparedRecord>& record);
    // No more records join.
    void Seal() { m_sealed = true; }
    size_t GetRecordCount() const { return m_records.size(); }
    // The message of the records from begin up to end (begin < end <= GetRecordCount()) with
    // target as its target field, the bytes JoinTableChanges makes of them, in two parts: its
    // head, appended to out, and the entries, which stay in the run (the bytes from the pointer
    // on, their count in size), shared by every connection that sends them.
    const uint8_t* AppendHeadTo(std::vector<uint8_t>& out, int32_t target, size_t begin,
                                size_t end, size_t& size) const;

private:
    // One record: its header (up to its entries) and where its target field and entry count
    // stand in it; the entries of all records so far, and their bytes.
    struct CRecordHead {
        std::vector<uint8_t> header;
        size_t targetOffset = 0;
        int64_t entriesSoFar = 0;
        size_t bytesSoFar = 0;
    };
    std::vector<CRecordHead> m_records;
    std::vector<uint8_t> m_entries;  // every record's entries, in order
    std::shared_ptr<const CPreparedRecord> m_last;
    size_t m_size = 0;  // bytes of the records
    bool m_sealed = false;
};

// A queued message made of prepared records: one record, several table change records joined
// into one message, a range of a sealed shared run (m_run), or a record of shared pieces
// (m_chunked, which the I/O thread sends piece by piece where they are). Its target field is
// the connection's.
class CPreparedEntry : public CGameEvent {
public:
    CPreparedEntry(std::shared_ptr<const CPreparedRecord> record, int32_t recordTarget);
    // The records of the run from begin up to end (begin < end).
    CPreparedEntry(std::shared_ptr<const CPreparedRun> run, int32_t runTarget, size_t begin,
                   size_t end);
    // A record with a field of its own (CPreparedRecord::WithOwnField) set to fieldValue; the
    // target is set as for an event (CGameEvent::target) before it is queued.
    CPreparedEntry(std::shared_ptr<const CPreparedRecord> record, int32_t recordTarget,
                   int32_t fieldValue);
    // A record of shared pieces; the target is set as for an event before it is queued.
    explicit CPreparedEntry(std::shared_ptr<const CChunkedRecord> chunked);
    void AppendTo(std::vector<uint8_t>& out) const;
    // The message in up to three parts: its head appended to out; shared bytes left where they
    // are (the pointer, their count in size: a run's entries, or what a record with a field of
    // its own has between its target field and that field), or null; then AppendTailTo
    // appends the rest. A message of whole records (or of pieces) is appended whole, with a null
    // result.
    const uint8_t* AppendHeadTo(std::vector<uint8_t>& out, size_t& size) const;
    void AppendTailTo(std::vector<uint8_t>& out) const;

    std::vector<std::shared_ptr<const CPreparedRecord>> m_records;
    std::shared_ptr<const CPreparedRun> m_run;
    size_t m_runBegin = 0;
    size_t m_runEnd = 0;
    std::shared_ptr<const CPreparedRecord> m_ownField;  // a record with a field of its own
    int32_t m_fieldValue = 0;
    std::shared_ptr<const CChunkedRecord> m_chunked;  // a record of shared pieces
};

// A message that a connection holds back for a while: an event of its own, a prepared record
// with the connection's target, or a range of a shared run of table changes with that target.
struct CHeldSend {
    std::unique_ptr<CGameEvent> event;
    std::shared_ptr<const CPreparedRecord> record;
    int32_t target = -1;
    std::shared_ptr<CPreparedRun> run;
    // The run's records from runBegin up to runEnd; runEnd is 0 while the connection holds the
    // run open (up to its last record). An empty range sends nothing.
    size_t runEnd = 0;
    size_t runBegin = 0;
};

// Unlocks and clock seconds: the messages that may come between two table change messages that
// are joined (they then follow the joined message).
bool IsUnlockOrClock(const CGameEvent& event);

// The messages that one connection sends in one turn, as they go out, keeping what its client
// ends up holding: a table change message (a prepared record) that follows another of the same
// treatment and period is appended to it when nothing between them but unlocks and clock
// seconds (CGEMS_PGX_Unlock, CGEMSTime) was sent, which then follow the joined message. Every
// other message keeps its place and ends a run. A joined message stays within kMaxJoinedBytes
// (a longer run goes out as several).
// A range of a shared run seals the run and goes out as one message in its place; it joins
// nothing more. An empty range is left out.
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
    // Before Start: the first records read are announced by an urgent job of the loop
    // (CEventLoop::PostUrgent), ahead of the work that waits, and the later ones as usual. A
    // server answers a new client's first message (its hello) at once however busy it is; one
    // urgent job per connection, so a client cannot jump the queue with all it sends.
    void SetFirstReceiptUrgent();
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
    // Why the peer's bytes ended the connection: a record that was damaged, refused by the
    // rules or beyond their bound; empty when it ended otherwise (or has not ended). Set
    // before OnConnectionClosed runs.
    std::string GetBreach() const;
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
