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
        sink.Add(m_header.data(), m_header.size());
        for (const auto& block : m_blocks) {
            const char* text = block->text.data();
            uint32_t begin = 0;
            for (const uint32_t end : block->ends) {
                sink.Add(m_lineStart.data(), m_lineStart.size());
                sink.Add(text + begin, end - begin);
                sink.Add("\r\n", 2);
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

void CTableTextCache::Remake(Column& kept, const CVarColumn& cells, const std::vector<int>& records)
{
    const bool numeric = IsNumeric(cells);
    Column& fresh = m_scratch;
    fresh.text.clear();
    fresh.text.reserve(kept.text.size() + 64 * records.size());
    fresh.ends = kept.ends;
    fresh.payloads = kept.payloads;
    size_t from = 0;    // the next byte of the kept texts to take over
    int64_t shift = 0;  // how far the texts after the last one made moved
    size_t next = 0;    // the next record whose end is moved
    const auto moveEnds = [&](size_t upTo) {
        for (; next < upTo; ++next)
            fresh.ends[next] = uint32_t(int64_t(kept.ends[next]) + shift);
    };
    for (const int record : records) {
        const size_t r = size_t(record);
        moveEnds(r);
        const size_t begin = r == 0 ? 0 : kept.ends[r - 1];
        fresh.text.append(kept.text, from, begin - from);
        cells.AppendFileText(record, fresh.text);
        fresh.ends[r] = uint32_t(fresh.text.size());
        m_madeRecords[r] = 1;
        if (numeric)
            fresh.payloads[r] = PayloadBits(cells, record);
        from = kept.ends[r];
        shift = int64_t(fresh.text.size()) - int64_t(from);
        next = r + 1;
    }
    moveEnds(kept.ends.size());
    fresh.text.append(kept.text, from, kept.text.size() - from);
    std::swap(kept.text, fresh.text);
    std::swap(kept.ends, fresh.ends);
    std::swap(kept.payloads, fresh.payloads);
}

void CTableTextCache::Refresh(Column& kept, const CVarTable& table, int column, int records)
{
    const CVarColumn& cells = table.GetColumn(column);
    const uint64_t version = table.GetColumnVersion(column);
    const uint64_t writes = table.GetColumnWriteVersion(column);
    if (kept.made && kept.version == version && kept.kind == cells.GetKind() &&
        kept.ends.size() == size_t(records))
        return;
    const bool reuse =
        kept.made && kept.kind == cells.GetKind() && cells.GetKind() != CVarColumn::Kind::kObject;
    const size_t keptCount = reuse ? kept.ends.size() : 0;
    const bool numeric = IsNumeric(cells);
    // The kept records written since, when the table still knows them.
    std::vector<int>& written = m_written;
    written.clear();
    if (reuse && keptCount <= size_t(records) &&
        table.GetColumnWritesSince(column, kept.writes, written)) {
        std::erase_if(written, [&](int r) { return r < 0 || size_t(r) >= keptCount; });
        std::sort(written.begin(), written.end());
        written.erase(std::unique(written.begin(), written.end()), written.end());
        if (!written.empty())
            Remake(kept, cells, written);
        // Then the texts of the records appended.
        for (int r = int(keptCount); r < records; ++r) {
            m_madeRecords[size_t(r)] = 1;
            cells.AppendFileText(r, kept.text);
            kept.ends.push_back(uint32_t(kept.text.size()));
            if (numeric)
                kept.payloads.push_back(PayloadBits(cells, r));
        }
        kept.made = kept.text.size() < UINT32_MAX;
        kept.version = version;
        kept.writes = writes;
        return;
    }
    Column& fresh = m_scratch;
    fresh.text.clear();
    fresh.ends.clear();
    fresh.payloads.clear();
    fresh.text.reserve(kept.text.size());
    fresh.ends.reserve(size_t(records));
    CTextRuns runs(kept.text, fresh.text, fresh.ends);
    for (int r = 0; r < records; ++r) {
        const uint64_t bits = numeric ? PayloadBits(cells, r) : 0;
        if (numeric)
            fresh.payloads.push_back(bits);
        if (size_t(r) < keptCount) {
            const uint32_t begin = r == 0 ? 0 : kept.ends[size_t(r) - 1];
            const uint32_t end = kept.ends[size_t(r)];
            const bool same =
                numeric ? kept.payloads[size_t(r)] == bits
                        : IsFileTextOf(cells.Strings()[size_t(r)],
                                       std::string_view(kept.text).substr(begin, end - begin));
            if (same) {
                runs.Keep(begin, end);
                continue;
            }
        }
        m_madeRecords[size_t(r)] = 1;
        cells.AppendFileText(r, runs.Make());
        runs.Made();
    }
    runs.Finish();
    // Texts of 4 GB or more cannot be indexed: such a column is written from its cells.
    fresh.made = fresh.text.size() < UINT32_MAX;
    fresh.version = version;
    fresh.writes = writes;
    fresh.kind = cells.GetKind();
    std::swap(kept, fresh);
}

void CTableTextCache::AppendRecordText(int r, std::string& out)
{
    m_line.clear();
    for (const CColumnTexts& column : m_texts) {
        const uint32_t begin = r == 0 ? 0 : column.ends[r - 1];
        m_line += '\t';
        m_line.append(column.text + begin, column.ends[r] - begin);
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
        bool remake = keptCount != last - first;
        for (size_t r = first; r < last && !remake; ++r)
            remake = m_madeRecords[r] != 0;
        if (!remake)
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
                AppendRecordText(int(r), fresh->text);
            }
            if (fresh->text.size() >= UINT32_MAX)
                throw std::length_error("record texts of 4 GB");
            fresh->ends.push_back(uint32_t(fresh->text.size()));
        }
        kept = std::move(fresh);
    }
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
    const int columns = table.GetColumnCount();
    const int records = table.GetRecordCount();
    if (!m_identity.Holds(table, m_columns.size())) {
        m_columns.assign(size_t(columns), Column());
        m_blocks.clear();
    }
    m_texts.assign(size_t(columns), CColumnTexts());
    m_madeRecords.assign(size_t(records), 0);
    bool allMade = true;
    for (int c = 0; c < columns; ++c) {
        Column& kept = m_columns[size_t(c)];
        Refresh(kept, table, c, records);
        if (kept.made)
            m_texts[size_t(c)] = CColumnTexts{kept.text.data(), kept.ends.data()};
        else
            allMade = false;
    }
    if (allMade && file.IsTextMode()) {
        try {
            RefreshBlocks(records);
            file.WriteShared(std::make_shared<const CTableLines>(table, prefix, m_blocks));
            return;
        } catch (const std::length_error&) {
            // A block of 4 GB cannot be indexed: the table is written from its cells.
        }
    }
    m_blocks.clear();
    WriteTableWithCellTexts(table, prefix, file, m_texts, m_lines);
}
