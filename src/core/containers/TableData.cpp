/*
 * Collects text cells by table, column and row and writes a table out as lines of text. A value
 * set on the list goes to the named table, then to the named column, and each is created on first
 * use. Columns grow separately while the table keeps the common row count, so reading has to cover
 * cells that a column never received. Writing fetches names and cells alike through GetCell.
 */
#include "core/containers/TableData.h"

#include "core/text/GlobalNames.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <memory>
#include <utility>

namespace {

// Writes the text in text mode: every line feed goes to the file as CR LF.
void WriteText(CByteStream& file, const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    file.Write(out.data(), out.size());
}

}  // namespace

// ---- CColumnData ----

const std::string& CColumnData::GetAt(int row) const
{
    // Rows past the column's own cells give the missing text, but gaps below its highest set row
    // are empty strings: with only row 2 set, rows 0 and 1 are empty and row 3 is missing.
    if (row < 0 || size_t(row) >= m_cells.size())
        return g_missingCellText;
    return m_cells[size_t(row)];
}

void CColumnData::SetAt(int row, const std::string& value)
{
    if (row < 0)
        throw CInvalidArgException();
    if (size_t(row) >= m_cells.size())
        m_cells.resize(size_t(row) + 1);
    m_cells[size_t(row)] = value;
}

// ---- CTableData ----

CTableData::CTableData(const CTableData& source) : CObject(source), m_rowCount(source.m_rowCount)
{
    // Columns are held by pointer, so each one is copied into a new object; the two tables then
    // share no cells.
    m_columns.reserve(source.m_columns.size());
    for (const auto& column : source.m_columns)
        m_columns.push_back(std::make_unique<CColumnData>(*column));
}

CTableData::~CTableData() = default;

void CTableData::RemoveAll()
{
    m_columns.clear();
    m_rowCount = 0;
}

CColumnData* CTableData::FindColumn(const std::string& name) const
{
    for (const auto& column : m_columns)
        if (column->GetName() == name)
            return column.get();
    return nullptr;
}

void CTableData::SetValue(const std::string& columnName, int row, const std::string& value)
{
    // Tested before the lookup, because a missing column would otherwise be appended for a row
    // that is then refused.
    if (row >= kMaxRowCount)
        throw CInvalidArgException();
    CColumnData* column = FindColumn(columnName);
    if (!column)
        column = m_columns.emplace_back(std::make_unique<CColumnData>(columnName)).get();
    // A negative row skips this and also the row count below, which is never negative.
    if (row >= 0)
        column->SetAt(row, value);
    // Last, so that a failure above leaves the row count as it was.
    if (row >= m_rowCount)
        m_rowCount = row + 1;
}

const std::string& CTableData::GetCell(int column, int row) const
{
    // The row is tested against the table's count here; GetAt then covers a column shorter than
    // the table.
    if (column < 0 || column >= GetColumnCount() || row < -1 || row >= m_rowCount)
        return g_missingCellText;
    const CColumnData* data = m_columns[size_t(column)].get();
    return row == -1 ? data->GetName() : data->GetAt(row);
}

void CTableData::WriteToFile(const std::string& title, CByteStream& file, bool byColumns) const
{
    const int columns = GetColumnCount();
    std::string line;
    if (byColumns) {
        for (int c = 0; c < columns; ++c) {
            // Row -1 yields the column name, so the line starts with it. A table without columns
            // writes no line in this form.
            line = GetCell(c, -1);
            for (int r = 0; r < m_rowCount; ++r) {
                line += g_tab;
                line += GetCell(c, r);
            }
            line += g_newline;
            WriteText(file, line);
        }
    } else {
        // Row -1 is the header line of the column names.
        for (int r = -1; r < m_rowCount; ++r) {
            // The title opens every line, the header included. A table without rows still gets its
            // header line, and one without columns gets just the title and a tab.
            line = title;
            line += g_tab;
            for (int c = 0; c < columns; ++c) {
                line += GetCell(c, r);
                line += g_tab;
            }
            line += g_newline;
            WriteText(file, line);
        }
    }
    file.Flush();
}

// ---- CTableDataList ----

CTableDataList::CTableDataList(const CTableDataList& source)
    : CObject(source), m_names(source.m_names)
{
    m_tables.reserve(source.m_tables.size());
    for (const auto& table : source.m_tables)
        m_tables.push_back(std::make_unique<CTableData>(*table));
}

CTableDataList::~CTableDataList() = default;

CTableData* CTableDataList::GetTable(const std::string& name)
{
    // A linear search. The pointer returned stays valid when more tables are appended, since the
    // tables themselves do not move.
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name)
            return m_tables[i].get();
    // Everything that can fail comes before the table is added, so that the two arrays stay
    // parallel.
    std::string newName = name;
    // With room reserved and the name already copied, the push_back below cannot throw after the
    // table has been added.
    m_names.reserve(m_names.size() + 1);
    CTableData* table = m_tables.emplace_back(std::make_unique<CTableData>()).get();
    m_names.push_back(std::move(newName));
    return table;
}

void CTableDataList::SetValue(const std::string& tableName, const std::string& columnName, int row,
                              const std::string& value)
{
    GetTable(tableName)->SetValue(columnName, row, value);
}

void CTableDataList::ClearAll()
{
    // The tables are emptied in place, so pointers obtained from GetTable remain usable, while
    // column pointers do not.
    for (const auto& table : m_tables)
        table->RemoveAll();
}
