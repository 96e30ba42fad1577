#pragma once
// The texts of a table's cells as the last table line writing made them, kept column by column,
// so that a table written again and again (the session tables, appended to the session data
// file at the end of every treatment) costs a copy of the texts of the cells that are as they
// were, and the making of the others only. The lines are byte for byte what
// CVarTable::WriteTable writes without types.
//
// A column whose change version is the one its texts were made at gives them again as they are;
// one whose table still knows the records written since (CVarTable::GetColumnWritesSince: a
// few writes, or only records appended) makes the texts of those records and of the appended
// ones only; in any other column that changed, a cell whose payload is the one its text was
// made from keeps its text (a cell of a column of value objects is always written anew).
// The text of each record's line after its line start (the cells' texts, each after a tab, as
// the file holds them) is kept too, in blocks of records that are shared and never changed: a
// block is made anew when a cell's text of one of its records was made. A writing hands the
// file the table's lines as the header, the line start and these blocks (CStdioFile::
// WriteShared), so that a file that holds its writes (the inspection dump, the session data file
// in a turn) holds references to the blocks, not copies, and the lines are joined only when
// they go out; what is written into the table after it does not change them.

#include "calc/tables/KeptColumnStamp.h"
#include "calc/tables/TableText.h"
#include "calc/tables/VarColumn.h"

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

    // The texts after the line starts of a block of records, as the file holds them, the
    // line of record k of the block ending at ends[k].
    struct RecordBlock {
        std::string text;
        std::vector<uint32_t> ends;
    };

private:
    struct Column : CKeptColumnStamp {
        std::vector<uint64_t> payloads;  // the bits of each numeric cell the texts were made from
        std::string text;                // the texts, one after the other
        std::vector<uint32_t> ends;      // where each cell's text ends in text
    };
    // The texts of column c of the table as it is now.
    void Refresh(Column& kept, const CVarTable& table, int column, int records);
    // Makes again the texts of the records (in order, each once, all kept ones).
    void Remake(Column& kept, const CVarColumn& cells, const std::vector<int>& records);
    // The blocks of the records' texts (m_blocks) from the kept ones and the columns' texts
    // (m_texts) of the records whose cells' texts were made (m_madeRecords).
    void RefreshBlocks(int records);
    // The texts of the cells of record r, each after a tab, appended to out as the file holds
    // them.
    void AppendRecordText(int r, std::string& out);

    int m_blockRecords;
    CKeptTableIdentity m_identity;
    std::vector<Column> m_columns;
    // Where the texts of a column are made before they replace the kept ones.
    Column m_scratch;
    std::vector<int> m_written;         // the records written since the texts were made
    std::vector<CColumnTexts> m_texts;  // of the columns, for the writing
    // The records' texts after their line starts, by blocks of m_blockRecords records: those
    // of the table's records at the last writing (none after a writing from the cells).
    std::vector<std::shared_ptr<const RecordBlock>> m_blocks;
    // Nonzero for a record of which a cell's text was made at this writing.
    std::vector<uint8_t> m_madeRecords;
    std::string m_line;   // where a record's text is made
    std::string m_lines;  // where the lines are made, kept for the next writing
};
