#pragma once
// The stored form of a table (its object record, StoreObject) as the last storing made it,
// kept column by column, so that a table stored again and again (the session tables, in the
// session log's record of a table set at every period start) costs a copy of the bytes of the
// columns that are as they were, and the making of the cells that changed only. The bytes are
// those of StoreObject with the table.
//
// The head (names, array definitions, prototypes, name and record count) is made every time;
// a column whose change version is the one its bytes were made at gives them again as they
// are; a column whose table still knows the records written since
// (CVarTable::GetColumnWritesSince) makes the bytes of those records and of the appended ones
// only: a cell of the same length is overwritten in place, cells of another length (a string
// of another length) are spliced in, the bytes between them moved as they are; any other
// column that changed is made again whole.
//
// A column's bytes are kept in blocks of kBlockRecords records each, so that a write costs the
// cells written and the blocks they fall in, not the whole column. Store hands each block to
// the archive as shared bytes (CArchive::WriteShared): a stream that keeps them (the session
// log's records that wait for the end of a turn) holds the kept block instead of a copy. A
// block held so is never changed again: a write into it makes that block anew (the others stay
// shared), and appended records go after its bytes only while it has room for them.
//
// The holders may be on other threads (a record of the clients' messages is sent, and let go, by
// the I/O thread). Each block counts the pieces of it that it lent (LentBytes): the holder that
// lets the last copy of a piece go counts it back with release ordering, and the cache reads the
// count with acquire ordering before it writes the block again, so that every read of the
// holders happens before the write.

#include "calc/tables/KeptColumnStamp.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CVarTable;
class CVersionArchive;

class CTableBytesCache {
public:
    // StoreObject(ar, &table), from the bytes kept where they still hold.
    void Store(CVersionArchive& ar, const CVarTable& table);
    // table.Serialize(ar) when storing (the object record without its class), the same way.
    void Serialize(CVersionArchive& ar, const CVarTable& table);
    // The cells whose bytes the last Store made (the others it copied as they were kept).
    size_t GetCellsMade() const { return m_cellsMade; }
    // The bytes of kept blocks that the last Store copied because a stream held them.
    size_t GetBytesCopied() const { return m_bytesCopied; }

    // The records of a block of a column's bytes.
    static constexpr int kBlockRecords = 512;

private:
    // A block's bytes and how many pieces of them are lent out and still held (see above).
    struct LentBytes {
        LentBytes() = default;
        explicit LentBytes(std::vector<uint8_t> from) : bytes(std::move(from)) {}
        std::vector<uint8_t> bytes;
        std::atomic<int> lent{0};
    };
    // The bytes of records [k * kBlockRecords, (k + 1) * kBlockRecords) of a column.
    struct Block {
        // Not null once made; lent to the streams that keep it (see above).
        std::shared_ptr<LentBytes> bytes;
        std::vector<size_t> ends;  // where each record's cell ends in bytes, when width is 0
    };
    struct Column : CKeptColumnStamp {
        int32_t type = 0;
        int records = 0;
        // Cells of one width (0: of their own lengths, which the blocks' ends then give).
        size_t width = 0;
        std::vector<Block> blocks;
    };
    // The bytes of column c of the table as it is now.
    void Refresh(Column& kept, const CVarTable& table, int column, int records);
    // Makes again the cells of the records m_written (in order, each once, all kept ones);
    // false when a cell of a column of one width came out of another (nothing changed then).
    bool Remake(Column& kept, const CVarTable& table, int column);
    // Puts the cells of the records appended since the bytes were made after them.
    void Append(Column& kept, const CVarTable& table, int column, int records);
    // Makes the whole column's blocks; false when its cells are not all of kept.width.
    bool MakeWhole(Column& kept, const CVarTable& table, int column, int records);
    // The block's bytes, held by no one else: a copy when they were held, or, with empty, a
    // new empty block.
    std::vector<uint8_t>& OwnBytes(Block& block, bool empty);
    // Whether a piece of the block's bytes is still held; when not, every read of the holders
    // happened before this.
    static bool IsLent(const Block& block);
    // A piece of the block's bytes for an archive to keep: counted as lent until its last copy
    // goes.
    static std::shared_ptr<const std::vector<uint8_t>> Lend(const Block& block);

    CKeptTableIdentity m_identity;
    std::vector<Column> m_columns;
    size_t m_cellsMade = 0;
    size_t m_bytesCopied = 0;
    std::vector<int> m_written;  // the records written since the bytes were made
    // The cells of those records (or of the appended ones), one after the other, and where
    // each ends.
    std::vector<uint8_t> m_freshBytes;
    std::vector<size_t> m_freshEnds;
    // Where a block's bytes are put together when cells change length, and by how much each
    // did.
    std::vector<uint8_t> m_spliced;
    std::vector<int64_t> m_growth;
};

// The kept stored forms of the tables of some names (CTableBytesCache), one table of each
// name at a time: a table of another name is stored the plain way.
class CKeptTableBytes {
public:
    explicit CKeptTableBytes(std::vector<std::string> names);
    // StoreObject(ar, &table).
    void Store(CVersionArchive& ar, const CVarTable& table);

private:
    std::vector<std::string> m_names;
    std::vector<CTableBytesCache> m_caches;
};
