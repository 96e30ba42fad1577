#pragma once
// The texts of a table's cells as the last table line writing made them, kept column by column,
// so that a table written again and again (the session tables, appended to the session data
// file at the end of every treatment) costs a copy of the texts of the cells that are as they
// were, and the making of the others only. The lines are byte for byte what
// CVarTable::WriteTable writes without types.
//
// A column keeps its cells' texts in blocks of records. One whose change version is the one its
// texts were made at gives them again as they are; one whose table still knows the records
// written since (CVarTable::GetColumnWritesSince) makes the texts of those records and of the
// appended ones only, remaking the blocks they are in; in any other column that changed, a cell
// whose payload is the one its text was made from keeps its text, and a block none of whose
// cells changed stays as it is (a cell of a column of value objects is always written anew).
// The text of each record's line after its line start (the cells' texts, each after a tab, as
// the file holds them) is kept too, in blocks of records that are shared and never changed: a
// block is made anew when a cell's text of one of its records was made. So a writing costs the
// making of the changed cells, the copies of the blocks they are in and a step for each block.
// A writing hands the file the table's lines as the header, the line start and these blocks
// (CStdioFile::WriteShared), so that a file that holds its writes (the inspection dump, the
// session data file in a turn) holds references to the blocks, not copies, and the lines are
// joined only when they go out; what is written into the table after it does not change them.

#include "calc/tables/KeptColumnStamp.h"
#include "calc/tables/TableText.h"
#include "calc/tables/VarColumn.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CStdioFile;
class CVarTable;

class CTableTextCache {
public:
    // The records of a block of kept line texts.
    static constexpr int kBlockRecords = 64;
    explicit CTableTextCache(int blockRecords = kBlockRecords);

    // table.WriteTable(prefix, file, false), from the texts kept where they still hold.
    void WriteTable(const CVarTable& table, const std::string& prefix, CStdioFile& file);
    // What the last writing made: the texts of cells, and the blocks of records' texts.
    size_t GetCellsMade() const { return m_cellsMade; }
    size_t GetBlocksMade() const { return m_blocksMade; }

    // The texts after the line starts of a block of records, as the file holds them, the
    // line of record k of the block ending at ends[k].
    struct RecordBlock {
        std::string text;
        std::vector<uint32_t> ends;
    };

private:
    // The texts of a block of cells, one after the other, the one of the block's cell k ending
    // at ends[k].
    struct TextBlock {
        std::string text;
        std::vector<uint32_t> ends;
    };
    struct Column : CKeptColumnStamp {
        std::vector<uint64_t> payloads;  // the bits of each numeric cell the texts were made from
        std::vector<TextBlock> blocks;   // the texts, by blocks of m_blockRecords cells
        size_t records = 0;              // the cells of which texts are kept
    };
    // The texts of column c of the table as it is now.
    void Refresh(Column& kept, const CVarTable& table, int column, int records);
    // Makes block b of the column's texts again for records records: the texts of the cells
    // appended and, when compare, of those whose cells differ from the kept texts, otherwise of
    // those marked in m_remake (whose marks it clears). Throws std::length_error for a block of
    // 4 GB.
    void RemakeBlock(Column& kept, const CVarColumn& cells, size_t b, size_t records, bool compare);
    // The record's text was made at this writing.
    void MarkMade(size_t record)
    {
        m_madeRecords[record] = 1;
        m_madeBlocks[record / size_t(m_blockRecords)] = 1;
    }
    // The blocks of the records' texts (m_blocks) from the kept ones and the columns' texts
    // of the records whose cells' texts were made (m_madeRecords, whose marks it clears).
    void RefreshBlocks(int records);
    // The texts of the cells of record r, each after a tab, appended to out as the file holds
    // them.
    void AppendRecordText(size_t r, std::string& out);
    // Forgets every kept text.
    void Forget();

    int m_blockRecords;
    CKeptTableIdentity m_identity;
    std::vector<Column> m_columns;
    // Where the texts of a block are made before they replace the kept ones.
    TextBlock m_scratch;
    std::vector<int> m_written;  // the records written since the texts were made
    // Nonzero for a record whose cell's text is to be made in the column refreshed.
    std::vector<uint8_t> m_remake;
    // The records' texts after their line starts, by blocks of m_blockRecords records: those
    // of the table's records at the last writing (none after a writing from the cells).
    std::vector<std::shared_ptr<const RecordBlock>> m_blocks;
    // Nonzero for a record of which a cell's text was made at this writing, and for a block
    // with such a record; zero between writings.
    std::vector<uint8_t> m_madeRecords;
    std::vector<uint8_t> m_madeBlocks;
    std::string m_line;  // where a record's text is made
    size_t m_cellsMade = 0;
    size_t m_blocksMade = 0;
};
