// Writing a table's lines from the kept texts of its unchanged cells.

#include "calc/tables/TableTextCache.h"

#include "calc/tables/TableText.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "platform/StdioFile.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {
// Whether the column's cells are numbers (kept by their payloads), not texts or value objects.
bool IsNumeric(const CVarColumn& cells)
{
    return cells.GetKind() != CVarColumn::Kind::kString &&
           cells.GetKind() != CVarColumn::Kind::kObject;
}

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

// Texts made anew from kept ones, item by item: an item as it was takes its kept text, which
// goes over with the kept texts next to it in one piece when their run ends; an item made anew
// appends its text in between.
class CTextRuns {
public:
    CTextRuns(const std::string& kept, std::string& text, std::vector<uint32_t>& ends)
        : m_kept(kept), m_text(text), m_ends(ends)
    {
    }
    // The next item is as it was: its kept text is kept[begin, end).
    void Keep(uint32_t begin, uint32_t end)
    {
        // runEnd is begin while the run goes on; after a made text it starts again.
        if (m_runEnd != begin) {
            TakeRun();
            m_runBegin = begin;
        }
        m_runEnd = end;
        m_ends.push_back(uint32_t(m_text.size() + (m_runEnd - m_runBegin)));
    }
    // The next item is made anew: its text is appended to what this gives, then Made() ends it.
    std::string& Make()
    {
        TakeRun();
        return m_text;
    }
    void Made() { m_ends.push_back(uint32_t(m_text.size())); }
    // After the last item.
    void Finish() { TakeRun(); }

private:
    void TakeRun()
    {
        m_text.append(m_kept, m_runBegin, m_runEnd - m_runBegin);
        m_runBegin = m_runEnd;
    }

    const std::string& m_kept;
    std::string& m_text;
    std::vector<uint32_t>& m_ends;
    size_t m_runBegin = 0;
    size_t m_runEnd = 0;
};

// The lines of a table as the file holds them: the header line, then for each record its line
// start, its text from a kept block and the line end. The blocks are shared, never changed.
class CTableLines : public CSharedFileBytes {
public:
    using Blocks = std::vector<std::shared_ptr<const CTableTextCache::RecordBlock>>;
    CTableLines(const CVarTable& table, const std::string& prefix, const Blocks& blocks)
        : m_blocks(blocks)
    {
        const std::string lineStart = TableLineStart(table, prefix);
        std::string header;
        AppendTableHeaderLine(table, lineStart, false, false, header);
        CStdioFile::AppendTextAsWritten(header.data(), header.size(), m_header);
        CStdioFile::AppendTextAsWritten(lineStart.data(), lineStart.size(), m_lineStart);
        m_size = m_header.size();
        for (const auto& block : m_blocks)
            m_size += block->text.size() + block->ends.size() * (m_lineStart.size() + 2);
    }
    size_t GetSize() const override { return m_size; }
    void HandRuns(CRunSink& sink) const override
    {
        // The lines are short: their bytes are copied where the sink keeps its own (a run each
        // would cost more to hand over than to copy).
        sink.Copy(m_header.data(), m_header.size());
        for (const auto& block : m_blocks) {
            const char* text = block->text.data();
            uint32_t begin = 0;
            for (const uint32_t end : block->ends) {
                sink.Copy(m_lineStart.data(), m_lineStart.size());
                sink.Copy(text + begin, end - begin);
                sink.Copy("\r\n", 2);
                begin = end;
            }
        }
    }

private:
    std::string m_header;
    std::string m_lineStart;
    Blocks m_blocks;
    size_t m_size = 0;
};
}  // namespace

CTableTextCache::CTableTextCache(int blockRecords) : m_blockRecords(std::max(blockRecords, 1)) {}

void CTableTextCache::RemakeBlock(Column& kept, const CVarColumn& cells, size_t b, size_t records,
                                  bool compare)
{
    const size_t first = b * size_t(m_blockRecords);
    const size_t last = std::min(records, first + size_t(m_blockRecords));
    if (kept.blocks.size() <= b)
        kept.blocks.resize(b + 1);
    TextBlock& block = kept.blocks[b];
    const size_t keptCount = std::min(block.ends.size(), last - first);
    const bool numeric = IsNumeric(cells);
    const auto begin = [&block](size_t k) { return k == 0 ? 0 : block.ends[k - 1]; };
    if (compare) {
        bool changed = keptCount != block.ends.size() || keptCount != last - first;
        for (size_t k = 0; k < keptCount; ++k) {
            const size_t r = first + k;
            const bool same =
                numeric
                    ? kept.payloads[r] == PayloadBits(cells, int(r))
                    : IsFileTextOf(
                          cells.Strings()[r],
                          std::string_view(block.text).substr(begin(k), block.ends[k] - begin(k)));
            m_remake[r] = !same;
            changed = changed || !same;
        }
        if (!changed)
            return;
    }
    TextBlock& fresh = m_scratch;
    fresh.text.clear();
    fresh.ends.clear();
    CTextRuns runs(block.text, fresh.text, fresh.ends);
    for (size_t r = first; r < last; ++r) {
        const size_t k = r - first;
        const bool make = k >= keptCount || m_remake[r] != 0;
        m_remake[r] = 0;
        if (!make) {
            runs.Keep(begin(k), block.ends[k]);
            continue;
        }
        MarkMade(r);
        ++m_cellsMade;
        cells.AppendFileText(int(r), runs.Make());
        runs.Made();
        if (numeric)
            kept.payloads[r] = PayloadBits(cells, int(r));
    }
    runs.Finish();
    // Texts of 4 GB or more cannot be indexed: such a table is written from its cells.
    if (fresh.text.size() >= UINT32_MAX)
        throw std::length_error("cell texts of 4 GB");
    std::swap(block, fresh);
}

void CTableTextCache::Refresh(Column& kept, const CVarTable& table, int column, int records)
{
    const CVarColumn& cells = table.GetColumn(column);
    const uint64_t version = table.GetColumnVersion(column);
    const uint64_t writes = table.GetColumnWriteVersion(column);
    const size_t count = size_t(records);
    if (kept.made && kept.version == version && kept.kind == cells.GetKind() &&
        kept.records == count)
        return;
    if (!kept.made || kept.kind != cells.GetKind() ||
        cells.GetKind() == CVarColumn::Kind::kObject) {
        kept.blocks.clear();
        kept.payloads.clear();
        kept.records = 0;
    }
    // While the texts are made the column counts as not made, so that an error leaves none.
    kept.made = false;
    const bool numeric = IsNumeric(cells);
    if (numeric)
        kept.payloads.resize(std::max(kept.records, count));
    const size_t perBlock = size_t(m_blockRecords);
    const size_t blocks = (count + perBlock - 1) / perBlock;
    // The kept records written since, when the table still knows them.
    std::vector<int>& written = m_written;
    written.clear();
    if (kept.records <= count &&
        (kept.records == 0 || table.GetColumnWritesSince(column, kept.writes, written))) {
        const size_t keptCount = kept.records;
        std::erase_if(written, [&](int r) { return r < 0 || size_t(r) >= keptCount; });
        std::sort(written.begin(), written.end());
        written.erase(std::unique(written.begin(), written.end()), written.end());
        for (const int r : written)
            m_remake[size_t(r)] = 1;
        // The blocks of the records written, then those from the one the records are
        // appended to (whose written records they take along).
        const size_t appendFrom = count > keptCount ? keptCount / perBlock : blocks;
        size_t done = SIZE_MAX;
        for (const int r : written) {
            const size_t b = size_t(r) / perBlock;
            if (b >= appendFrom)
                break;
            if (b != done)
                RemakeBlock(kept, cells, b, count, false);
            done = b;
        }
        for (size_t b = appendFrom; b < blocks; ++b)
            RemakeBlock(kept, cells, b, count, false);
    } else {
        for (size_t b = 0; b < blocks; ++b)
            RemakeBlock(kept, cells, b, count, true);
        kept.blocks.resize(blocks);
    }
    if (numeric)
        kept.payloads.resize(count);
    kept.records = count;
    kept.made = true;
    kept.version = version;
    kept.writes = writes;
    kept.kind = cells.GetKind();
}

void CTableTextCache::AppendRecordText(size_t r, std::string& out)
{
    const size_t b = r / size_t(m_blockRecords);
    const size_t k = r % size_t(m_blockRecords);
    m_line.clear();
    for (const Column& column : m_columns) {
        const TextBlock& block = column.blocks[b];
        const uint32_t begin = k == 0 ? 0 : block.ends[k - 1];
        m_line += '\t';
        m_line.append(block.text, begin, block.ends[k] - begin);
    }
    CStdioFile::AppendTextAsWritten(m_line.data(), m_line.size(), out);
}

void CTableTextCache::RefreshBlocks(int records)
{
    const size_t perBlock = size_t(m_blockRecords);
    const size_t count = (size_t(records) + perBlock - 1) / perBlock;
    m_blocks.resize(count);
    for (size_t b = 0; b < count; ++b) {
        const size_t first = b * perBlock;
        const size_t last = std::min(size_t(records), first + perBlock);
        std::shared_ptr<const RecordBlock>& kept = m_blocks[b];
        const size_t keptCount = kept ? kept->ends.size() : 0;
        if (keptCount == last - first && !m_madeBlocks[b])
            continue;
        // The block in use stays as it is for whoever holds it: its successor is a new one.
        auto fresh = std::make_shared<RecordBlock>();
        fresh->text.reserve(kept ? kept->text.size() + 64 : 0);
        fresh->ends.reserve(last - first);
        for (size_t r = first; r < last; ++r) {
            const size_t k = r - first;
            if (k < keptCount && !m_madeRecords[r]) {
                const uint32_t begin = k == 0 ? 0 : kept->ends[k - 1];
                fresh->text.append(kept->text, begin, kept->ends[k] - begin);
            } else {
                AppendRecordText(r, fresh->text);
            }
            if (fresh->text.size() >= UINT32_MAX)
                throw std::length_error("record texts of 4 GB");
            fresh->ends.push_back(uint32_t(fresh->text.size()));
            m_madeRecords[r] = 0;
        }
        m_madeBlocks[b] = 0;
        ++m_blocksMade;
        kept = std::move(fresh);
    }
}

void CTableTextCache::Forget()
{
    m_columns.clear();
    m_blocks.clear();
    m_remake.clear();
    m_madeRecords.clear();
    m_madeBlocks.clear();
}

bool CKeptTableIdentity::Holds(const CVarTable& table, size_t keptColumns)
{
    if (m_table == &table && m_generation == table.GetStructureGeneration() &&
        keptColumns == size_t(table.GetColumnCount()))
        return true;
    m_table = &table;
    m_generation = table.GetStructureGeneration();
    return false;
}

void CTableTextCache::WriteTable(const CVarTable& table, const std::string& prefix,
                                 CStdioFile& file)
{
    m_cellsMade = 0;
    m_blocksMade = 0;
    if (!file.IsTextMode()) {
        table.WriteTable(prefix, file, false);
        return;
    }
    const int columns = table.GetColumnCount();
    const size_t records = size_t(table.GetRecordCount());
    if (!m_identity.Holds(table, m_columns.size())) {
        m_columns.assign(size_t(columns), Column());
        m_blocks.clear();
    }
    // The marks are zero between writings: the records and blocks added come unmarked.
    m_madeRecords.resize(records);
    m_madeBlocks.resize((records + size_t(m_blockRecords) - 1) / size_t(m_blockRecords));
    if (m_remake.size() < records)
        m_remake.resize(records);
    try {
        for (int c = 0; c < columns; ++c)
            Refresh(m_columns[size_t(c)], table, c, int(records));
        RefreshBlocks(int(records));
    } catch (const std::length_error&) {
        // A block of 4 GB cannot be indexed: the table is written from its cells.
        Forget();
        table.WriteTable(prefix, file, false);
        return;
    }
    file.WriteShared(std::make_shared<const CTableLines>(table, prefix, m_blocks));
}
