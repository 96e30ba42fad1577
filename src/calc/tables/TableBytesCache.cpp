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

// Appends the stored cells of the records [first, end) of the column to bytes.
void AppendCells(std::vector<uint8_t>& bytes, const CVarTable& table, int column, int first,
                 int end)
{
    CMemoryStream stream(std::move(bytes));
    {
        CArchive ar(&stream, CArchive::store);
        table.StoreColumnCells(ar, column, first, end);
        ar.Close();
    }
    bytes = std::move(stream.Data());
}

}  // namespace

void CTableBytesCache::Refresh(Column& kept, const CVarTable& table, int column, int records)
{
    const CVarColumn& cells = table.GetColumn(column);
    const int32_t type = table.GetColumnPrototype(column)->GetType();
    const uint64_t version = table.GetColumnVersion(column);
    const uint64_t writes = table.GetColumnWriteVersion(column);
    const bool same = kept.made && kept.kind == cells.GetKind() && kept.type == type;
    if (same && kept.version == version && kept.records == records)
        return;
    const size_t width = CellWidth(cells.GetKind(), type);
    std::vector<int>& written = m_written;
    written.clear();
    if (same && width > 0 && kept.records <= records &&
        table.GetColumnWritesSince(column, kept.writes, written)) {
        // The records written since: their cells made again in place.
        std::erase_if(written, [&](int r) { return r < 0 || r >= kept.records; });
        std::sort(written.begin(), written.end());
        written.erase(std::unique(written.begin(), written.end()), written.end());
        for (const int r : written) {
            m_scratch.clear();
            AppendCells(m_scratch, table, column, r, r + 1);
            if (m_scratch.size() != width) {
                kept.made = false;
                break;
            }
            std::memcpy(kept.bytes.data() + size_t(r) * width, m_scratch.data(), width);
        }
        if (kept.made) {
            // Then the cells of the records appended.
            AppendCells(kept.bytes, table, column, kept.records, records);
            kept.made = kept.bytes.size() == size_t(records) * width;
        }
    } else {
        kept.bytes.clear();
        AppendCells(kept.bytes, table, column, 0, records);
        kept.made = true;
    }
    if (!kept.made) {
        // Cells not of the width looked for: the column is made whole.
        kept.bytes.clear();
        AppendCells(kept.bytes, table, column, 0, records);
        kept.made = true;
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
    StoreObjectStart(ar, table);
    table.StoreHead(ar);
    for (int c = 0; c < columns; ++c) {
        Column& kept = m_columns[size_t(c)];
        Refresh(kept, table, c, records);
        ar.Write(kept.bytes.data(), kept.bytes.size());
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
