#pragma once
// Records written once and shared by many connections. The session writes a message meant for
// every client of a treatment once (CPreparedRecord); each connection's copy differs only in its
// target field, and in one field of its own where a message has one. The table change records of
// one turn are gathered once for all connections in a run (CPreparedRun), and a connection queues
// a range of it, or records, as one entry (CPreparedEntry) whose shared bytes the I/O thread sends
// from where they are, never copied per connection.
//
// Threads: records and runs are made on the user-interface thread. A record is immutable once
// made, so any thread reads it. A run changes only on the user-interface thread and only until it
// is sealed; a connection queues a range of it only once it is sealed, so the I/O thread reads it
// without a lock. An entry is filled before it is queued and then read by the I/O thread alone.

#include "protocol/ChunkedRecord.h"
#include "protocol/GameEvent.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The most bytes of table change records that are joined into one message (CPreparedRun,
// JoinTableChanges): a longer run goes out as several.
inline constexpr size_t kMaxJoinedBytes = 1024 * 1024;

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
    static std::shared_ptr<const CPreparedRecord> WithOwnField(const CGameEvent& a, int32_t valueA,
                                                               const CGameEvent& b, int32_t valueB);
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
    size_t m_targetOffset = 0;  // where the four bytes of the target field begin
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
    const uint8_t* AppendHeadTo(std::vector<uint8_t>& out, int32_t target, size_t begin, size_t end,
                                size_t& size) const;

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
