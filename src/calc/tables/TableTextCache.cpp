#include "calc/tables/TableTextCache.h"

#include "calc/tables/TableText.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"

#include <bit>
#include <cstdint>
#include <string_view>
#include <utility>

namespace {
// The bits of a numeric cell's payload; 0 for a cell of another kind.
uint64_t PayloadBits(const CVarColumn& cells, int record)
{
    const size_t r = size_t(record);
    switch (cells.GetKind()) {
    case CVarColumn::Kind::kReal: return std::bit_cast<uint64_t>(cells.Reals()[r]);
    case CVarColumn::Kind::kInt:
    case CVarColumn::Kind::kColor: return uint32_t(cells.Ints()[r]);
    case CVarColumn::Kind::kBoolean: return cells.Booleans()[r];
    default: return 0;
    }
}

// Whether text is the file text of the string (in quotes, with its escapes).
bool IsFileTextOf(std::string_view value, std::string_view text)
{
    if (text.size() < value.size() + 2 || text.front() != '"' || text.back() != '"')
        return false;
    size_t t = 1;
    for (const char c : value) {
        if (const char* escaped = StringFileEscape(c)) {
            if (text.compare(t, 2, escaped) != 0)
                return false;
            t += 2;
        } else {
            if (t >= text.size() || text[t] != c)
                return false;
            ++t;
        }
    }
    return t + 1 == text.size();
}
} // namespace

void CTableTextCache::Refresh(Column& kept, const CVarColumn& cells, uint64_t version,
                              int records)
{
    if (kept.made && kept.version == version && kept.kind == cells.GetKind() &&
        kept.ends.size() == size_t(records))
        return;
    const bool reuse = kept.made && kept.kind == cells.GetKind() &&
                       cells.GetKind() != CVarColumn::Kind::kObject;
    const size_t keptCount = reuse ? kept.ends.size() : 0;
    const bool numeric = cells.GetKind() != CVarColumn::Kind::kString &&
                         cells.GetKind() != CVarColumn::Kind::kObject;
    Column& fresh = m_scratch;
    fresh.text.clear();
    fresh.ends.clear();
    fresh.payloads.clear();
    fresh.text.reserve(kept.text.size());
    fresh.ends.reserve(size_t(records));
    for (int r = 0; r < records; ++r) {
        const uint64_t bits = numeric ? PayloadBits(cells, r) : 0;
        bool same = false;
        std::string_view old;
        if (size_t(r) < keptCount) {
            const uint32_t begin = r == 0 ? 0 : kept.ends[size_t(r) - 1];
            old = std::string_view(kept.text).substr(begin, kept.ends[size_t(r)] - begin);
            same = numeric ? kept.payloads[size_t(r)] == bits
                           : IsFileTextOf(cells.Strings()[size_t(r)], old);
        }
        if (same)
            fresh.text += old;
        else
            cells.AppendFileText(r, fresh.text);
        fresh.ends.push_back(uint32_t(fresh.text.size()));
        if (numeric)
            fresh.payloads.push_back(bits);
    }
    // Texts of 4 GB or more cannot be indexed: such a column is written from its cells.
    fresh.made = fresh.text.size() < UINT32_MAX;
    fresh.version = version;
    fresh.kind = cells.GetKind();
    std::swap(kept, fresh);
}

void CTableTextCache::WriteTable(const CVarTable& table, const std::string& prefix,
                                 CStdioFile& file)
{
    const int columns = table.GetColumnCount();
    const int records = table.GetRecordCount();
    if (m_table != &table || m_generation != table.GetStructureGeneration() ||
        m_columns.size() != size_t(columns)) {
        m_table = &table;
        m_generation = table.GetStructureGeneration();
        m_columns.assign(size_t(columns), Column());
    }
    for (int c = 0; c < columns; ++c) {
        Column& kept = m_columns[size_t(c)];
        Refresh(kept, table.GetColumn(c), table.GetColumnVersion(c), records);
    }
    WriteTableWithCellTexts(table, prefix, file, [&](int c, int r, std::string& line) {
        const Column& kept = m_columns[size_t(c)];
        if (!kept.made) {
            table.GetColumn(c).AppendFileText(r, line);
            return;
        }
        const uint32_t begin = r == 0 ? 0 : kept.ends[size_t(r) - 1];
        line.append(kept.text, begin, kept.ends[size_t(r)] - begin);
    });
}
