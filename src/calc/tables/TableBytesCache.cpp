/*
 * Writes tables in their stored form while making only the cells that changed since the last
 * storing. Serialize writes the head, then has Refresh bring each column's blocks up to date and
 * lends them to the archive. Refresh leaves an unchanged column alone, patches it with Remake and
 * Append, or falls back to MakeWhole. A block's lent count decides whether its bytes may be
 * changed in place, so code that overwrites kept bytes asks IsLent first. The scratch buffers are
 * members shared by these steps: Refresh fills m_written for Remake, and Append reuses
 * m_freshBytes once Remake is through with it.
 */
#include "calc/tables/TableBytesCache.h"

#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/objects/VersionArchive.h"
#include "platform/Archive.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The width of each cell's bytes when the column's cells all have one (numbers kept in the
// payload form of the column's type), else 0.
size_t CellWidth(CVarColumn::Kind kind, int32_t type)
{
    // Kind and type must agree: an int column whose prototype is not kTypeInt gives 0, and the end
    // of each cell is then kept. The width is only an expectation, which the callers compare with
    // the bytes that were made.
    switch (kind) {
    case CVarColumn::Kind::kReal: return type == kTypeReal ? 8 : 0;
    case CVarColumn::Kind::kInt: return type == kTypeInt ? 4 : 0;
    case CVarColumn::Kind::kColor: return type == kTypeColor ? 4 : 0;
    case CVarColumn::Kind::kBoolean: return type == kTypeBoolean ? 4 : 0;
    default: return 0;
    }
}

// Appends to bytes the stored cells of the column of the records that forEach hands, as ranges
// [first, end), to its callback; with ends, also where the cell of each of those records ends.
// Returns the number of cells.
template <class ForEach>
size_t AppendCells(std::vector<uint8_t>& bytes, std::vector<size_t>* ends, const CVarTable& table,
                   int column, ForEach forEach)
{
    // The callers hand in an empty buffer, so the ends noted below count from the first byte that
    // this call makes.
    CMemoryStream stream(std::move(bytes));
    size_t cells = 0;
    {
        CArchive ar(&stream, CArchive::store);
        forEach([&](int first, int end) {
            cells += size_t(std::max(end - first, 0));
            if (!ends) {
                table.StoreColumnCells(ar, column, first, end);
                return;
            }
            for (int record = first; record < end; ++record) {
                table.StoreColumnCells(ar, column, record, record + 1);
                // The archive buffers what it writes; without the flush the stream's size would
                // not yet include this cell and its end would be noted too low.
                ar.Flush();
                ends->push_back(stream.Data().size());
            }
        });
        ar.Close();
    }
    bytes = std::move(stream.Data());
    return cells;
}

}  // namespace

bool CTableBytesCache::Remake(Column& kept, const CVarTable& table, int column)
{
    // Refresh has sorted these records and dropped duplicates and those not kept before. Their
    // cells are all made into one buffer first, and the widths are checked before a block is
    // touched, which is why a false return leaves the blocks as they were.
    const std::vector<int>& written = m_written;
    std::vector<uint8_t>& fresh = m_freshBytes;
    std::vector<size_t>& freshEnds = m_freshEnds;
    fresh.clear();
    freshEnds.clear();
    m_cellsMade += AppendCells(fresh, &freshEnds, table, column, [&](auto cells) {
        for (const int r : written)
            cells(r, r + 1);
    });
    const auto freshBegin = [&](size_t k) { return k == 0 ? 0 : freshEnds[k - 1]; };
    if (kept.width > 0)
        for (size_t k = 0; k < written.size(); ++k)
            if (freshEnds[k] - freshBegin(k) != kept.width)
                return false;
    // Block by block: the written records are in order.
    for (size_t k = 0; k < written.size();) {
        // Record 1030 falls in block 2, whose first record is 1024, so it is cell 6 of that block.
        const size_t b = size_t(written[k]) / kBlockRecords;
        const size_t first = b * kBlockRecords;
        size_t last = k;
        while (last < written.size() && size_t(written[last]) / kBlockRecords == b)
            ++last;
        Block& block = kept.blocks[b];
        // Takes a record's number in the table, not in the block. With ends, a cell begins where
        // the one before it ends, and the block's first cell at 0.
        const auto begin = [&](size_t r) {
            r -= first;
            return kept.width > 0 ? r * kept.width : r == 0 ? 0 : block.ends[r - 1];
        };
        const auto end = [&](size_t r) {
            r -= first;
            return kept.width > 0 ? (r + 1) * kept.width : block.ends[r];
        };
        // Always stays true for a column of one width, whose fresh cells were checked above. The
        // splicing below therefore runs only for blocks that have ends.
        bool sameLengths = true;
        for (size_t j = k; j < last; ++j) {
            const size_t r = size_t(written[j]);
            sameLengths = sameLengths && freshEnds[j] - freshBegin(j) == end(r) - begin(r);
        }
        if (sameLengths) {
            // Each cell in its place, in bytes of the block's own.
            std::vector<uint8_t>& bytes = OwnBytes(block, false);
            for (size_t j = k; j < last; ++j)
                std::memcpy(bytes.data() + begin(size_t(written[j])), fresh.data() + freshBegin(j),
                            freshEnds[j] - freshBegin(j));
            k = last;
            continue;
        }
        // The cells spliced in between the runs of kept bytes, then the ends moved by what the
        // cells up to them grew or shrank.
        const std::vector<uint8_t>& bytes = block.bytes->bytes;
        std::vector<uint8_t>& spliced = m_spliced;
        spliced.clear();
        // Enough in any case: the block's old bytes plus the fresh cells of all blocks.
        spliced.reserve(bytes.size() + fresh.size());
        std::vector<int64_t>& growth = m_growth;
        growth.clear();
        size_t from = 0;
        // With cells ending at 3, 8 and 12 and the middle one remade with 7 bytes, this copies
        // bytes 0 to 3, adds the 7 new ones and goes on from 8, giving 14 bytes and a growth of 2.
        for (size_t j = k; j < last; ++j) {
            const size_t r = size_t(written[j]);
            spliced.insert(spliced.end(), bytes.begin() + ptrdiff_t(from),
                           bytes.begin() + ptrdiff_t(begin(r)));
            spliced.insert(spliced.end(), fresh.begin() + ptrdiff_t(freshBegin(j)),
                           fresh.begin() + ptrdiff_t(freshEnds[j]));
            // Signed, as a cell may shrink. It is noted here because the old lengths are gone once
            // the ends are moved.
            growth.push_back(int64_t(freshEnds[j] - freshBegin(j)) - int64_t(end(r) - begin(r)));
            from = end(r);
        }
        spliced.insert(spliced.end(), bytes.begin() + ptrdiff_t(from), bytes.end());
        // The ends move only after the splicing, which still reads the old ones through begin and
        // end. In the example above, ends 3, 8, 12 become 3, 10, 14: the shift is 0 before the
        // written cell and 2 from it on.
        int64_t shift = 0;
        size_t next = 0;
        for (size_t j = k; j < last; ++j) {
            const size_t r = size_t(written[j]) - first;
            for (; next < r; ++next)
                block.ends[next] = size_t(int64_t(block.ends[next]) + shift);
            shift += growth[j - k];
            block.ends[r] = size_t(int64_t(block.ends[r]) + shift);
            next = r + 1;
        }
        for (; next < block.ends.size(); ++next)
            block.ends[next] = size_t(int64_t(block.ends[next]) + shift);
        // The old bytes serve the next splice, unless a stream holds them.
        if (IsLent(block))
            block.bytes = std::make_shared<LentBytes>(std::move(spliced));
        else
            std::swap(block.bytes->bytes, spliced);
        k = last;
    }
    return true;
}

bool CTableBytesCache::IsLent(const Block& block)
{
    return block.bytes->lent.load(std::memory_order_acquire) > 0;
}

std::shared_ptr<const std::vector<uint8_t>> CTableBytesCache::Lend(const Block& block)
{
    // Only the cache raises the count and holders only lower it, so a count read as 0 stays 0
    // until the cache lends the block again.
    block.bytes->lent.fetch_add(1, std::memory_order_relaxed);
    // A control block of the piece's own: its deleter runs once the last copy of the piece has
    // gone, on the thread that let it go.
    return std::shared_ptr<const std::vector<uint8_t>>(
        &block.bytes->bytes, [owner = block.bytes](const std::vector<uint8_t>*) {
            // The captured owner keeps the bytes alive for the holders even after the cache has
            // put another block in this one's place.
            owner->lent.fetch_sub(1, std::memory_order_release);
        });
}

std::vector<uint8_t>& CTableBytesCache::OwnBytes(Block& block, bool empty)
{
    if (!block.bytes) {
        block.bytes = std::make_shared<LentBytes>();
    } else if (IsLent(block)) {
        // The old content is not wanted, so the holders keep the old block and nothing is copied.
        if (empty) {
            block.bytes = std::make_shared<LentBytes>();
        } else {
            m_bytesCopied += block.bytes->bytes.size();
            block.bytes = std::make_shared<LentBytes>(block.bytes->bytes);
        }
    }
    if (empty)
        block.bytes->bytes.clear();
    return block.bytes->bytes;
}

void CTableBytesCache::Append(Column& kept, const CVarTable& table, int column, int records)
{
    // Going from 500 to 1100 records makes the ranges [500, 512), [512, 1024) and [1024, 1100).
    // With no records added the loop does nothing.
    for (int first = kept.records; first < records;) {
        const size_t b = size_t(first) / kBlockRecords;
        const int end = std::min(records, int(b + 1) * kBlockRecords);
        // Happens only when the first record to add starts a block, the ones before it being full.
        if (b == kept.blocks.size())
            kept.blocks.emplace_back();
        Block& block = kept.blocks[b];
        if (!block.bytes)
            block.bytes = std::make_shared<LentBytes>();
        // The cells made apart first: the kept bytes may be held by a stream, and then they
        // must not move.
        std::vector<uint8_t>& cells = m_freshBytes;
        cells.clear();
        const size_t base = block.bytes->bytes.size();
        const size_t firstEnd = block.ends.size();
        m_cellsMade += AppendCells(cells, kept.width > 0 ? nullptr : &block.ends, table, column,
                                   [&](auto each) { each(first, end); });
        // The new ends count from the start of the cells made apart. After 40 kept bytes, new ends
        // 3 and 8 become 43 and 48.
        for (size_t k = firstEnd; k < block.ends.size(); ++k)
            block.ends[k] += base;
        const std::vector<uint8_t>& bytes = block.bytes->bytes;
        if (IsLent(block) && bytes.capacity() - bytes.size() < cells.size()) {
            // Held, and without room for the cells: a larger block of the column's own.
            auto larger = std::make_shared<LentBytes>();
            // At least doubled, so that repeated appends to a held block seldom copy: 100 full
            // bytes and 30 new ones reserve 200.
            larger->bytes.reserve(std::max(2 * bytes.capacity(), bytes.size() + cells.size()));
            larger->bytes.assign(bytes.begin(), bytes.end());
            m_bytesCopied += bytes.size();
            block.bytes = std::move(larger);
        }
        // Goes through block.bytes again, because the reference taken above still names the old
        // block when a larger one has replaced it.
        block.bytes->bytes.insert(block.bytes->bytes.end(), cells.begin(), cells.end());
        first = end;
    }
}

bool CTableBytesCache::MakeWhole(Column& kept, const CVarTable& table, int column, int records)
{
    // Rounded up: 1025 records need 3 blocks, and an empty table has none.
    kept.blocks.resize(size_t((records + kBlockRecords - 1) / kBlockRecords));
    for (size_t b = 0; b < kept.blocks.size(); ++b) {
        const int first = int(b) * kBlockRecords;
        const int end = std::min(records, first + kBlockRecords);
        Block& block = kept.blocks[b];
        std::vector<uint8_t>& bytes = OwnBytes(block, true);
        block.ends.clear();
        m_cellsMade += AppendCells(bytes, kept.width > 0 ? nullptr : &block.ends, table, column,
                                   [&](auto cells) { cells(first, end); });
        // Stopping here leaves the later blocks unmade or stale, so the caller must make the
        // column again. With width 0 this check does not apply and the method cannot fail.
        if (kept.width > 0 && bytes.size() != size_t(end - first) * kept.width)
            return false;
    }
    return true;
}

void CTableBytesCache::Refresh(Column& kept, const CVarTable& table, int column, int records)
{
    const CVarColumn& cells = table.GetColumn(column);
    const int32_t type = table.GetColumnPrototype(column)->GetType();
    const uint64_t version = table.GetColumnVersion(column);
    const uint64_t writes = table.GetColumnWriteVersion(column);
    // Bytes made under another kind or type cannot be patched, even if the table still knows the
    // writes since.
    const bool same = kept.made && kept.kind == cells.GetKind() && kept.type == type;
    if (same && kept.version == version && kept.records == records)
        return;
    std::vector<int>& written = m_written;
    written.clear();
    // A column that lost records is made whole, since neither Remake nor Append can take cells
    // away.
    if (same && kept.records <= records &&
        table.GetColumnWritesSince(column, kept.writes, written)) {
        // The records written since: their cells made again, then those of the records
        // appended. Until the bytes are whole again they are not the column's.
        std::erase_if(written, [&](int r) { return r < 0 || r >= kept.records; });
        std::sort(written.begin(), written.end());
        written.erase(std::unique(written.begin(), written.end()), written.end());
        kept.made = false;
        if (written.empty() || Remake(kept, table, column)) {
            Append(kept, table, column, records);
            // Append does not check widths, so each block's total is compared here: 3 records of
            // width 8 must take 24 bytes. A mismatch sends the column to the whole making below.
            kept.made = kept.width == 0 ||
                        std::all_of(kept.blocks.begin(), kept.blocks.end(), [&](const Block& b) {
                            const size_t first = size_t(&b - kept.blocks.data()) * kBlockRecords;
                            const size_t count =
                                std::min(size_t(records) - first, size_t(kBlockRecords));
                            return b.bytes->bytes.size() == count * kept.width;
                        });
        }
    } else {
        kept.made = false;
    }
    if (!kept.made) {
        // The column made whole; cells not of the width looked for are kept with the ends of
        // each.
        kept.width = CellWidth(cells.GetKind(), type);
        kept.made = MakeWhole(kept, table, column, records);
        if (!kept.made) {
            // A cell came out of another width than expected. The second making keeps an end for
            // each cell and so succeeds, and later patches work with ends too.
            kept.width = 0;
            kept.made = MakeWhole(kept, table, column, records);
        }
    }
    // Noted last, because the steps above still need the old values: Append starts at the old
    // kept.records, and the writes are asked for since the old kept.writes.
    kept.version = version;
    kept.writes = writes;
    kept.kind = cells.GetKind();
    kept.type = type;
    kept.records = records;
}

void CTableBytesCache::Store(CVersionArchive& ar, const CVarTable& table)
{
    StoreObjectStart(ar, table);
    Serialize(ar, table);
}

void CTableBytesCache::Serialize(CVersionArchive& ar, const CVarTable& table)
{
    const int columns = table.GetColumnCount();
    const int records = table.GetRecordCount();
    // Kept columns that do not stand for this table are dropped together; blocks still held by
    // streams live on through their pieces.
    if (!m_identity.Holds(table, m_columns.size()))
        m_columns.assign(size_t(columns), Column());
    m_cellsMade = 0;
    m_bytesCopied = 0;
    table.StoreHead(ar);
    for (int c = 0; c < columns; ++c) {
        Column& kept = m_columns[size_t(c)];
        Refresh(kept, table, c, records);
        // The blocks in order, without anything between them, are the column's cells in record
        // order.
        for (const Block& block : kept.blocks)
            ar.WriteShared(CSharedRun{Lend(block), block.bytes->bytes.size()});
    }
}

// The caches are counted from m_names, not from the parameter, which is already moved from; this
// relies on m_names being declared before m_caches.
CKeptTableBytes::CKeptTableBytes(std::vector<std::string> names)
    : m_names(std::move(names)), m_caches(m_names.size())
{
}

void CKeptTableBytes::Store(CVersionArchive& ar, const CVarTable& table)
{
    const auto found = std::find(m_names.begin(), m_names.end(), table.GetName());
    if (found == m_names.end()) {
        StoreObject(ar, &table);
        return;
    }
    // The cache has the same index as the name. If a name is listed twice, the first one serves.
    m_caches[size_t(found - m_names.begin())].Store(ar, table);
}
