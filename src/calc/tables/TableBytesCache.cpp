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
    const std::vector<int>& written = m_written;
    struct {
        std::vector<uint8_t>& bytes;
        std::vector<size_t>& ends;
    } fresh{m_freshBytes, m_freshEnds};
    fresh.bytes.clear();
    fresh.ends.clear();
    m_cellsMade += AppendCells(fresh.bytes, &fresh.ends, table, column, [&](auto cells) {
        for (const int r : written)
            cells(r, r + 1);
    });
    const auto begin = [&](const Column& c, size_t r) {
        return c.width > 0 ? r * c.width : r == 0 ? 0 : c.ends[r - 1];
    };
    const auto end = [&](const Column& c, size_t r) {
        return c.width > 0 ? (r + 1) * c.width : c.ends[r];
    };
    bool sameLengths = true;
    for (size_t k = 0; k < written.size(); ++k) {
        const size_t r = size_t(written[k]);
        const size_t length = fresh.ends[k] - (k == 0 ? 0 : fresh.ends[k - 1]);
        if (length != end(kept, r) - begin(kept, r)) {
            if (kept.width > 0)
                return false;
            sameLengths = false;
        }
    }
    if (sameLengths) {
        // Each cell in its place, in bytes of the column's own.
        if (kept.bytes.use_count() > 1)
            kept.bytes = std::make_shared<std::vector<uint8_t>>(*kept.bytes);
        for (size_t k = 0; k < written.size(); ++k) {
            const size_t from = k == 0 ? 0 : fresh.ends[k - 1];
            std::memcpy(kept.bytes->data() + begin(kept, size_t(written[k])),
                        fresh.bytes.data() + from, fresh.ends[k] - from);
        }
        return true;
    }
    // The cells spliced in between the runs of kept bytes, then the ends moved by what the
    // cells up to them grew or shrank.
    const std::vector<uint8_t>& bytes = *kept.bytes;
    std::vector<uint8_t>& spliced = m_spliced;
    spliced.clear();
    spliced.reserve(bytes.size() + fresh.bytes.size());
    std::vector<int64_t>& growth = m_growth;
    growth.clear();
    size_t from = 0;
    for (size_t k = 0; k < written.size(); ++k) {
        const size_t r = size_t(written[k]);
        const size_t cell = k == 0 ? 0 : fresh.ends[k - 1];
        spliced.insert(spliced.end(), bytes.begin() + ptrdiff_t(from),
                       bytes.begin() + ptrdiff_t(begin(kept, r)));
        spliced.insert(spliced.end(), fresh.bytes.begin() + ptrdiff_t(cell),
                       fresh.bytes.begin() + ptrdiff_t(fresh.ends[k]));
        growth.push_back(int64_t(fresh.ends[k] - cell) - int64_t(end(kept, r) - begin(kept, r)));
        from = end(kept, r);
    }
    spliced.insert(spliced.end(), bytes.begin() + ptrdiff_t(from), bytes.end());
    int64_t shift = 0;
    size_t next = 0;
    for (size_t k = 0; k < written.size(); ++k) {
        const size_t r = size_t(written[k]);
        for (; next < r; ++next)
            kept.ends[next] = size_t(int64_t(kept.ends[next]) + shift);
        shift += growth[k];
        kept.ends[r] = size_t(int64_t(kept.ends[r]) + shift);
        next = r + 1;
    }
    for (; next < kept.ends.size(); ++next)
        kept.ends[next] = size_t(int64_t(kept.ends[next]) + shift);
    // The old bytes serve the next splice, unless a stream holds them.
    std::swap(OwnBytes(kept), spliced);
    return true;
}

std::vector<uint8_t>& CTableBytesCache::OwnBytes(Column& kept)
{
    if (!kept.bytes || kept.bytes.use_count() > 1)
        kept.bytes = std::make_shared<std::vector<uint8_t>>();
    return *kept.bytes;
}

void CTableBytesCache::Append(Column& kept, const CVarTable& table, int column, int records)
{
    if (kept.records >= records)
        return;
    // The cells made apart first: the kept bytes may be held by a stream, and then they must
    // not move.
    std::vector<uint8_t>& cells = m_freshBytes;
    cells.clear();
    const size_t base = kept.bytes->size();
    const size_t firstEnd = kept.ends.size();
    m_cellsMade += AppendCells(cells, kept.width > 0 ? nullptr : &kept.ends, table, column,
                               [&](auto each) { each(kept.records, records); });
    for (size_t k = firstEnd; k < kept.ends.size(); ++k)
        kept.ends[k] += base;
    const std::vector<uint8_t>& bytes = *kept.bytes;
    if (kept.bytes.use_count() > 1 && bytes.capacity() - bytes.size() < cells.size()) {
        // Held, and without room for the cells: a larger block of the column's own.
        auto larger = std::make_shared<std::vector<uint8_t>>();
        larger->reserve(std::max(2 * bytes.capacity(), bytes.size() + cells.size()));
        larger->assign(bytes.begin(), bytes.end());
        kept.bytes = std::move(larger);
    }
    kept.bytes->insert(kept.bytes->end(), cells.begin(), cells.end());
}

void CTableBytesCache::Refresh(Column& kept, const CVarTable& table, int column, int records)
{
    const CVarColumn& cells = table.GetColumn(column);
    const int32_t type = table.GetColumnPrototype(column)->GetType();
    const uint64_t version = table.GetColumnVersion(column);
    const uint64_t writes = table.GetColumnWriteVersion(column);
    const bool same = kept.made && kept.kind == cells.GetKind() && kept.type == type;
    if (same && kept.version == version && kept.records == records)
        return;
    std::vector<int>& written = m_written;
    written.clear();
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
            kept.made = kept.width == 0 || kept.bytes->size() == size_t(records) * kept.width;
        }
    } else {
        kept.made = false;
    }
    if (!kept.made) {
        // The column made whole.
        kept.width = CellWidth(cells.GetKind(), type);
        std::vector<uint8_t>& bytes = OwnBytes(kept);
        bytes.clear();
        kept.ends.clear();
        m_cellsMade += AppendCells(bytes, kept.width > 0 ? nullptr : &kept.ends, table, column,
                                   [&](auto cells) { cells(0, records); });
        kept.made = kept.width == 0 || bytes.size() == size_t(records) * kept.width;
        if (!kept.made) {
            // Cells not of the width looked for: kept with the ends of each.
            kept.width = 0;
            bytes.clear();
            m_cellsMade += AppendCells(bytes, &kept.ends, table, column,
                                       [&](auto cells) { cells(0, records); });
            kept.made = true;
        }
    }
    kept.version = version;
    kept.writes = writes;
    kept.kind = cells.GetKind();
    kept.type = type;
    kept.records = records;
}

void CTableBytesCache::Store(CVersionArchive& ar, const CVarTable& table)
{
    const int columns = table.GetColumnCount();
    const int records = table.GetRecordCount();
    if (!m_identity.Holds(table, m_columns.size()))
        m_columns.assign(size_t(columns), Column());
    m_cellsMade = 0;
    StoreObjectStart(ar, table);
    table.StoreHead(ar);
    for (int c = 0; c < columns; ++c) {
        Column& kept = m_columns[size_t(c)];
        Refresh(kept, table, c, records);
        ar.WriteShared(CSharedRun{kept.bytes, kept.bytes->size()});
    }
}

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
    m_caches[size_t(found - m_names.begin())].Store(ar, table);
}
