#pragma once
// A large record kept as pieces that records written one after another share where their bytes
// are the same: every questionnaire's table message carries the session's "clients" table,
// which changes in a few cells from one questionnaire to the next, and a client that reads
// slowly holds such messages until it has read them. The bytes after the target field are cut
// where their content says (a cut falls where a hash of the last bytes has its top bits clear),
// so that a change in one place leaves the cuts elsewhere where they were, and each piece is
// taken from the pool when it holds the same bytes already. What goes out is the record's bytes
// exactly, each connection's copy with its own target field.
//
// A record of a table set may also be made from the event itself: the blocks of bytes that its
// tables' kept stored forms hand to the archive (CArchive::WriteShared) are then pieces as they
// are, held, neither copied nor looked up in the pool; they stay the same from one record to
// the next as long as their records do. Only the bytes between them are cut and pooled.
//
// Made and pooled on the user-interface thread; immutable once made, so the I/O thread reads
// the pieces without a lock.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CGameEvent;
class CPreparedRecord;

using CSharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

// The pieces that records made so far hold: a piece with the same bytes as one still held is
// that piece again. Pieces that no record holds any more are forgotten now and then.
class CChunkPool {
public:
    // The pool's piece with these bytes, made when there is none.
    CSharedBytes Take(const uint8_t* data, size_t size);
    // Pieces known, held or not yet forgotten.
    size_t GetKnownCount() const { return m_pieces.size(); }

private:
    // Forgets the pieces that nothing holds any more.
    void Sweep();

    std::unordered_multimap<size_t, std::weak_ptr<const std::vector<uint8_t>>> m_pieces;
    size_t m_sweepAt = 4096;
};

// A piece of a record: size bytes at data, which their holder bytes keeps and never changes.
struct CRecordPiece {
    CSharedBytes bytes;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

class CChunkedRecord {
public:
    // Records from this size on are worth cutting.
    static constexpr size_t kWorthFrom = 64 * 1024;
    // Pieces are cut from this size on, mostly around kMeanPiece bytes, and at the longest.
    static constexpr size_t kMinPiece = 256;
    static constexpr size_t kMeanPiece = 1024;
    static constexpr size_t kMaxPiece = 8 * 1024;

    CChunkedRecord(const CPreparedRecord& record, CChunkPool& pool);
    // The event's record, the bytes that CPreparedRecord makes of it, with the shared blocks
    // its storing hands over as pieces of their own (see above). Archive errors reach the
    // caller.
    CChunkedRecord(const CGameEvent& event, CChunkPool& pool);

    // The record with target as its target field.
    void AppendTo(std::vector<uint8_t>& out, int32_t target) const;
    // Up to its target field (set to target); the pieces follow.
    void AppendHeadTo(std::vector<uint8_t>& out, int32_t target) const;
    const std::vector<CRecordPiece>& GetPieces() const { return m_pieces; }
    size_t GetSize() const { return m_size; }

private:
    // Cuts the bytes into pieces taken from the pool.
    void AppendCut(const uint8_t* data, size_t size, CChunkPool& pool);

    std::vector<uint8_t> m_head;  // up to and with the target field
    std::vector<CRecordPiece> m_pieces;
    size_t m_size = 0;
};
