/*
 * Pins down how a table grows, reads and prints, and how a list of tables hands out its members by
 * name. Cases are written as lists of Cell, put in by Fill and read back as joined rows by Rows or
 * as exact output bytes by Written. Columns have lengths of their own, so reading tells an empty
 * cell inside a column from a "-" past its end. The list tests rely on GetTable creating a table
 * at the first lookup and on its pointer staying good while the list grows or is cleared.
 */
#include "core/containers/TableData.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// One SetValue call as data. The order of a vector of cells matters, because columns stand in the
// order in which they are first named.
struct Cell {
    std::string column;
    int row;
    std::string value;
};

// Every cell of the table by GetCell, the header row (-1) first; each row as its cells joined
// with "|".
std::vector<std::string> Rows(const CTableData& table)
{
    std::vector<std::string> rows;
    // Starting at -1 gives even an empty table one string, its empty header, so the result has
    // GetRowCount() + 1 entries.
    for (int r = -1; r < table.GetRowCount(); ++r) {
        std::string row;
        for (int c = 0; c < table.GetColumnCount(); ++c)
            row += (c ? "|" : "") + table.GetCell(c, r);
        rows.push_back(row);
    }
    return rows;
}

void Fill(CTableData& table, const std::vector<Cell>& cells)
{
    for (const Cell& cell : cells)
        table.SetValue(cell.column, cell.row, cell.value);
}

std::string Written(const CTableData& table, const std::string& title, bool byColumns)
{
    // Collected in memory, so the line ends are compared byte for byte as WriteToFile produced
    // them.
    CMemoryStream stream;
    table.WriteToFile(title, stream, byColumns);
    return std::string(stream.Data().begin(), stream.Data().end());
}

}  // namespace

TEST(TableData, EmptyTable)
{
    CTableData table;
    EXPECT_EQ(table.GetColumnCount(), 0);
    EXPECT_EQ(table.GetRowCount(), 0);
    // Row -1 gives a name just for a column that exists; with no column 0 it is "-" like any cell
    // outside.
    EXPECT_EQ(table.GetCell(0, -1), "-");
    EXPECT_EQ(table.GetCell(0, 0), "-");
}

TEST(TableData, SetValue)
{
    struct Case {
        const char* what;
        std::vector<Cell> cells;
        int columnCount;
        int rowCount;
        std::vector<std::string> rows;  // header row first
    };
    // In the second case row 5 gives b six cells, of which 0 to 4 are empty, while a keeps its
    // single cell. Row 1 therefore reads "-" for a and nothing for b, joined as "-|".
    const Case cases[] = {
        {"one cell", {{"a", 0, "x"}}, 1, 1, {"a", "x"}},
        {"row 5 of a new column: cells 0 to 4 empty, other columns '-' where never set",
         {{"a", 0, "x"}, {"b", 5, "y"}},
         2,
         6,
         {"a|b", "x|", "-|", "-|", "-|", "-|", "-|y"}},
        {"columns in the order first set; a later cell grows only its column",
         {{"b", 1, "1"}, {"a", 0, "2"}, {"b", 0, "3"}},
         2,
         2,
         {"b|a", "3|2", "1|-"}},
        {"a cell set again is replaced", {{"a", 0, "old"}, {"a", 0, "new"}}, 1, 1, {"a", "new"}},
        {"names compare exactly: case and blanks make other columns",
         {{"a", 0, "1"}, {"A", 0, "2"}, {"a ", 0, "3"}, {"a", 1, "4"}},
         3,
         2,
         {"a|A|a ", "1|2|3", "4|-|-"}},
        {"a negative row only creates the column", {{"a", -1, "x"}}, 1, 0, {"a"}},
        {"a negative row does not lower the row count nor touch the cells",
         {{"a", 2, "x"}, {"a", -1, "y"}, {"b", -5, "z"}},
         2,
         3,
         {"a|b", "|-", "|-", "x|-"}},
        {"an empty column name is a name like any other",
         {{"", 0, "x"}, {"", 1, "y"}},
         1,
         2,
         {"", "x", "y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTableData table;
        Fill(table, c.cells);
        EXPECT_EQ(table.GetRowCount(), c.rowCount);
        EXPECT_EQ(table.GetColumnCount(), c.columnCount);
        EXPECT_EQ(Rows(table), c.rows);
    }
}

TEST(TableData, GetCell)
{
    CTableData table;
    // "name" gets one cell and "age" three, so the row count is 3 and "name" has nothing of its
    // own in rows 1 and 2.
    Fill(table, {{"name", 0, "Ann"}, {"age", 2, "40"}});
    struct Case {
        int column, row;
        const char* expected;
    };
    const Case cases[] = {
        {0, -1, "name"}, {1, -1, "age"},  // row -1: the column name
        {0, 0, "Ann"},   {1, 2, "40"},    // cells
        {1, 0, ""},      {1, 1, ""},      // skipped over inside the column: empty
        {0, 1, "-"},     {0, 2, "-"},     // past the column's cells
        {0, 3, "-"},     {1, 3, "-"},     // at the row count
        {0, -2, "-"},    {0, INT_MIN, "-"}, {2, -1, "-"},
        {2, 0, "-"},  // column at the column count
        {-1, -1, "-"},   {-1, 0, "-"},      {INT_MAX, 0, "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.GetCell(c.column, c.row), c.expected)
            << "column " << c.column << ", row " << c.row;
}

TEST(TableData, ColumnGetAt)
{
    CColumnData column("c");
    column.SetAt(2, "z");
    EXPECT_EQ(column.GetName(), "c");
    // Unlike GetCell, GetAt does not answer row -1 with the name: the header row belongs to the
    // table, and for a column -1 is simply outside.
    const std::pair<int, const char*> cases[] = {{0, ""},  {1, ""},   {2, "z"},
                                                 {3, "-"}, {-1, "-"}, {INT_MAX, "-"}};
    for (const auto& [row, expected] : cases)
        EXPECT_EQ(column.GetAt(row), expected) << "row " << row;
}

TEST(TableData, RowsBeyondTheLimitAreRefusedWithoutChange)
{
    CTableData table;
    table.SetValue("a", 1, "x");
    // Rows count from 0, so kMaxRowCount itself is the first row refused.
    for (int row : {CTableData::kMaxRowCount, CTableData::kMaxRowCount + 1, INT_MAX}) {
        EXPECT_THROW(table.SetValue("a", row, "y"), CInvalidArgException) << row;
        // With an unknown name the refused call must not leave a new column behind; the column
        // count below would otherwise be 2.
        EXPECT_THROW(table.SetValue("new", row, "y"), CInvalidArgException) << row;
    }
    EXPECT_EQ(table.GetColumnCount(), 1);
    EXPECT_EQ(table.GetRowCount(), 2);
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"a", "", "x"}));

    // The last row that may be set.
    table.SetValue("b", CTableData::kMaxRowCount - 1, "last");
    // A single cell in the last row is enough to raise the count to the limit, since the count
    // follows the longest column.
    EXPECT_EQ(table.GetRowCount(), CTableData::kMaxRowCount);
    EXPECT_EQ(table.GetCell(1, CTableData::kMaxRowCount - 1), "last");
}

TEST(TableData, CopyIsDeep)
{
    CTableData source;
    // Column c has a name and no cells; the copy must carry it all the same.
    Fill(source, {{"a", 0, "1"}, {"b", 3, "2"}, {"c", -1, ""}});
    CTableData copy(source);
    // The two changes look for different kinds of sharing: shared cells would show "changed" in
    // the copy, a shared set of columns would show a fourth column and eight rows.
    source.SetValue("a", 0, "changed");
    source.SetValue("d", 7, "new");
    EXPECT_EQ(copy.GetRowCount(), 4);
    EXPECT_EQ(copy.GetColumnCount(), 3);
    EXPECT_EQ(Rows(copy), (std::vector<std::string>{"a|b|c", "1||-", "-||-", "-||-", "-|2|-"}));
}

TEST(TableData, WriteToFile)
{
    struct Case {
        const char* what;
        std::vector<Cell> cells;
        bool byColumns;
        std::string expected;
    };
    // Period has two cells, Profit one and Extra three with the first two empty. Row 1 is thus
    // "2", "-" and an empty cell, which by rows leaves two TABs in succession before the line end.
    const std::vector<Cell> sample = {
        {"Period", 0, "1"}, {"Profit", 0, "2.5"}, {"Period", 1, "2"}, {"Extra", 2, "e"}};
    const Case cases[] = {
        {"by rows: every line begins with the title and ends with TAB CR LF", sample, false,
         "T\tPeriod\tProfit\tExtra\t\r\n"
         "T\t1\t2.5\t\t\r\n"
         "T\t2\t-\t\t\r\n"
         "T\t-\t-\te\t\r\n"},
        {"by columns: the name, then TAB and each cell; no title, no trailing TAB", sample, true,
         "Period\t1\t2\t-\r\n"
         "Profit\t2.5\t-\t-\r\n"
         "Extra\t\t\te\r\n"},
        {"two columns without rows, by rows: the header line only",
         {{"a", -1, ""}, {"b", -1, ""}},
         false,
         "T\ta\tb\t\r\n"},
        {"two columns without rows, by columns: the names",
         {{"a", -1, ""}, {"b", -1, ""}},
         true,
         "a\r\nb\r\n"},
        {"empty table by rows: the title line", {}, false, "T\t\r\n"},
        {"empty table by columns: nothing", {}, true, ""},
        {"line feeds in a cell are written as CR LF too; other bytes unchanged",
         {{"q", 0, "one\ntwo\r\xE4"}},
         false,
         "T\tq\t\r\nT\tone\r\ntwo\r\xE4\t\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTableData table;
        Fill(table, c.cells);
        EXPECT_EQ(Written(table, "T", c.byColumns), c.expected);
    }
}

TEST(TableData, WriteToFileFlushesAndLeavesTheFileOpen)
{
    const std::string path = ::testing::TempDir() + "vx_tabledata_write.xls";
    CTableData table;
    table.SetValue("a", 0, "1");
    {
        CFileStream file(path, CFileStream::modeWrite);
        table.WriteToFile("S", file, false);
        // Flushed: the data is on disk while the file is still open.
        std::ifstream in(path, std::ios::binary);
        // Opened as binary and read through a stream buffer iterator, which skips no white space,
        // so CR, LF and TAB all take part in the comparison.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "S\ta\t\r\nS\t1\t\r\n");
        // Still open: a second table follows in the same file.
        table.WriteToFile("S", file, true);
        file.Close();
    }
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "S\ta\t\r\nS\t1\t\r\na\t1\r\n");
    std::remove(path.c_str());
}

TEST(TableDataList, GetTableByExactName)
{
    CTableDataList list;
    CTableData* first = list.GetTable("Answers");
    // Fatal on null, because the next line already uses the pointer.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetColumnCount(), 0);
    EXPECT_EQ(list.GetTable("Answers"), first);
    EXPECT_EQ(list.GetSize(), 1);

    // A name that differs only in case makes a second table.
    CTableData* second = list.GetTable("answers");
    EXPECT_NE(second, first);
    EXPECT_EQ(list.GetSize(), 2);
    // Looked up again after the list has grown: adding a table must not move the ones handed out
    // before.
    EXPECT_EQ(list.GetTable("Answers"), first);
    EXPECT_EQ(list.GetTable("answers"), second);
}

TEST(TableDataList, SetValueGoesToTheNamedTable)
{
    CTableDataList list;
    list.SetValue("Q1", "income", 2, "3000");
    list.SetValue("Q2", "age", 0, "30");
    list.SetValue("Q1", "sex", 0, "f");
    // Counted before the lookups below, since GetTable adds a table for a name it does not find.
    EXPECT_EQ(list.GetSize(), 2);
    // Row 2 gives income three cells, while sex has one at row 0. Row 0 is therefore an empty cell
    // and "f", and row 2 is "3000" and "-".
    EXPECT_EQ(Rows(*list.GetTable("Q1")),
              (std::vector<std::string>{"income|sex", "|f", "|-", "3000|-"}));
    EXPECT_EQ(Rows(*list.GetTable("Q2")), (std::vector<std::string>{"age", "30"}));
}

TEST(TableDataList, ClearAllEmptiesTablesAndKeepsThem)
{
    CTableDataList list;
    list.SetValue("Q1", "a", 4, "x");
    list.SetValue("Q2", "b", -1, "");
    CTableData* q1 = list.GetTable("Q1");
    CTableData* q2 = list.GetTable("Q2");
    list.ClearAll();
    EXPECT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list.GetTable("Q1"), q1);
    EXPECT_EQ(list.GetTable("Q2"), q2);
    for (CTableData* table : {q1, q2}) {
        EXPECT_EQ(table->GetColumnCount(), 0);
        EXPECT_EQ(table->GetRowCount(), 0);
        EXPECT_EQ(table->GetCell(0, -1), "-");
    }
    // The emptied tables fill again from scratch.
    list.SetValue("Q1", "c", 0, "y");
    // Had the old column a with its five cells survived, the header and the number of rows would
    // both differ.
    EXPECT_EQ(Rows(*q1), (std::vector<std::string>{"c", "y"}));
}

TEST(TableDataList, CopyIsDeep)
{
    CTableDataList source;
    source.SetValue("Q1", "a", 0, "1");
    source.SetValue("Q1", "b", 2, "2");
    source.SetValue("Q2", "c", -1, "");
    // The lookup alone creates Q3, so the copy also has to keep a table without columns.
    source.GetTable("Q3");

    CTableDataList copy(source);
    EXPECT_EQ(copy.GetSize(), 3);
    CTableData* q1 = copy.GetTable("Q1");
    EXPECT_NE(q1, source.GetTable("Q1"));
    EXPECT_EQ(q1->GetRowCount(), 3);
    EXPECT_EQ(Rows(*q1), Rows(*source.GetTable("Q1")));
    EXPECT_EQ(Rows(*copy.GetTable("Q2")), (std::vector<std::string>{"c"}));
    EXPECT_EQ(copy.GetTable("Q3")->GetColumnCount(), 0);
    EXPECT_EQ(copy.GetSize(), 3);  // the lookups found every name

    // Changes to either side leave the other alone.
    source.SetValue("Q1", "a", 0, "changed");
    source.ClearAll();
    copy.SetValue("Q2", "c", 0, "new");
    EXPECT_EQ(Rows(*q1), (std::vector<std::string>{"a|b", "1|", "-|", "-|2"}));
    // This comes after the copy's Q2 was filled again; a table shared by both lists would now show
    // column c here.
    EXPECT_EQ(source.GetTable("Q2")->GetColumnCount(), 0);
}
