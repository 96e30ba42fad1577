#pragma once
// In-memory tables of text cells, addressed by column name and row number, and a list of such
// tables by name. The data file tools and the questionnaire collect values in them and write
// them out as tab-separated text.

#include "platform/RuntimeClass.h"

#include <memory>
#include <string>
#include <vector>

class CByteStream;

// One column: its name and its cells by row. The cell array may be shorter than the table.
class CColumnData : public CObject {
public:
    explicit CColumnData(const std::string& name) : m_name(name) {}
    CColumnData(const CColumnData&) = default;
    CColumnData& operator=(const CColumnData&) = default;

    const std::string& GetName() const { return m_name; }
    // The cell at row, or g_missingCellText ("-") outside the cell array.
    const std::string& GetAt(int row) const;
    // Stores the value at row (0 or more), growing the cell array with empty cells.
    void SetAt(int row, const std::string& value);

private:
    std::string m_name;
    std::vector<std::string> m_cells;
};

class CTableData : public CObject {
public:
    // Rows 0 to kMaxRowCount - 1 can be set. The row numbers often come from files (client
    // numbers, line counts), and a row makes every line up to it exist, so a larger row is
    // refused instead of filling memory and the written file.
    static constexpr int kMaxRowCount = 1 << 20;

    // An empty table: no columns, no rows.
    CTableData() = default;
    // A deep copy: the same counts and copies of every column.
    CTableData(const CTableData& source);
    CTableData& operator=(const CTableData&) = delete;
    ~CTableData() override;

    int GetColumnCount() const { return int(m_columns.size()); }
    // One more than the highest row ever set.
    int GetRowCount() const { return m_rowCount; }

    // Sets the cell of the named column (exact, case-sensitive) at row. A row at or past the
    // row count makes the row count row + 1. A missing column is appended. A negative row only
    // makes sure the column exists. A row of kMaxRowCount or more raises CInvalidArgException
    // and changes nothing.
    void SetValue(const std::string& columnName, int row, const std::string& value);
    // For a column in the table and -1 <= row < row count: row -1 gives the column's name,
    // another row its cell ("-" where the column has none); any other pair gives "-".
    const std::string& GetCell(int column, int row) const;

    // Writes the table as tab-separated text to the file and flushes it; the file stays open.
    // Lines end in a line feed, which is written as CR LF (text mode).
    // By rows: the header line "title TAB name TAB ... name TAB", then per row "title TAB cell
    // TAB ... cell TAB". By columns: per column "name TAB cell ... TAB cell", no title.
    void WriteToFile(const std::string& title, CByteStream& file, bool byColumns) const;

private:
    friend class CTableDataList;

    // Deletes every column; both counts become 0.
    void RemoveAll();
    CColumnData* FindColumn(const std::string& name) const;

    // In the order in which they were first set.
    std::vector<std::unique_ptr<CColumnData>> m_columns;
    int m_rowCount = 0;
};

// Tables by name, in the order of their creation.
class CTableDataList : public CObject {
public:
    CTableDataList() = default;
    // A deep copy: the same names, and for each table a copy of it.
    CTableDataList(const CTableDataList& source);
    CTableDataList& operator=(const CTableDataList&) = delete;
    ~CTableDataList() override;

    int GetSize() const { return int(m_names.size()); }

    // The table of that name (exact comparison, first match); a missing one is appended empty.
    CTableData* GetTable(const std::string& name);
    // GetTable(tableName), then its SetValue.
    void SetValue(const std::string& tableName, const std::string& columnName, int row,
                  const std::string& value);
    // Empties every table (columns deleted, counts 0); the names and the tables stay.
    void ClearAll();

private:
    std::vector<std::string> m_names;
    std::vector<std::unique_ptr<CTableData>> m_tables;  // m_tables[i] is named m_names[i]
};
