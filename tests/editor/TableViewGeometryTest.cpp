// The grid's geometry: positions and scroll sizes, counts, inserting and removing rows and
// columns, font scaling and the errors of bad indexes.

#include "GridTestSupport.h"

#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <numeric>
#include <vector>

namespace {
std::vector<int32_t> Values(const CArray<int32_t>& array) { return {array.begin(), array.end()}; }

// GetRowHeights fills an array passed to it instead of returning one, so this copies the result
// into a vector that can be compared with a literal list and printed when a check fails.
std::vector<int32_t> RowHeights(const CTableView& view)
{
    CArray<int32_t> heights;
    view.GetRowHeights(heights);
    return Values(heights);
}

std::vector<int32_t> ColumnWidths(const CTableView& view)
{
    CArray<int32_t> widths;
    view.GetColumnWidths(widths);
    return Values(widths);
}

// There is one more position than rows: position i is the line above row i, and position
// GetRowCount() is the line below the last row. Hence the loop runs up to and including the count,
// and an empty view still gives one position, 9.
std::vector<int32_t> RowPositions(const CTableView& view)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i <= view.GetRowCount(); ++i)
        out.push_back(view.GetRowPosition(i));
    return out;
}

// Same scheme as RowPositions, from the left edge: the last entry is the line right of the last
// column.
std::vector<int32_t> ColumnPositions(const CTableView& view)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i <= view.GetColumnCount(); ++i)
        out.push_back(view.GetColumnPosition(i));
    return out;
}

// The size setters of the view take a CArray, which is filled here value by value so that the
// tests can write Array({1, 2, 3}).
CArray<int32_t> Array(std::initializer_list<int32_t> values)
{
    CArray<int32_t> array;
    for (int32_t v : values)
        array.Add(v);
    return array;
}
}  // namespace

// The defaults the other tests count from: the first line lies at 9, and the total size is the
// last position plus 3, so 9 + 3 = 12 both ways without a row or column.
TEST(TableViewGeometry, ANewViewIsEmptyWithItsDefaults)
{
    CTableView view;
    EXPECT_EQ(view.GetFontSize(), 12);
    EXPECT_EQ(view.GetFont(), (CGridFont{"Arial", -12, 400}));
    EXPECT_EQ(view.GetRowCount(), 0);
    EXPECT_EQ(view.GetColumnCount(), 0);
    EXPECT_EQ(view.GetDefaultRowHeight(), 18);
    EXPECT_EQ(view.GetDefaultColumnWidth(), 88);
    EXPECT_EQ(RowPositions(view), std::vector<int32_t>{9});
    EXPECT_EQ(ColumnPositions(view), std::vector<int32_t>{9});
    EXPECT_FALSE(view.HasSelection());
    EXPECT_EQ(view.GetMouseState(), CTableView::Idle);
    EXPECT_EQ(view.GetTotalSize(), (CGridSize{12, 12}));
}

TEST(TableViewGeometry, PositionsAndScrollSizesFollowEveryChange)
{
    CTestGridView view;
    CRecordingGridWindow window;
    view.SetWindow(&window);

    view.OnInitialUpdate();
    // After the initial update the scroll sizes are fixed start values, not the 12 x 12 that the
    // empty grid's positions would give. They hold until the row and column counts below are set.
    EXPECT_EQ(view.GetTotalSize(), (CGridSize{100, 100}));
    EXPECT_EQ(view.GetPageSize(), (CGridSize{10, 10}));
    EXPECT_EQ(view.GetLineSize(), (CGridSize{1, 1}));
    EXPECT_EQ(window.m_scrollSizeChanges, 1);

    view.SetDefaultRowHeight(20);
    view.SetDefaultColumnWidth(100);
    EXPECT_EQ(window.m_scrollSizeChanges, 1) << "a default alone recomputes nothing";
    view.SetRowCount(3);
    view.SetColumnCount(2);
    EXPECT_EQ(RowPositions(view), (std::vector<int32_t>{9, 29, 49, 69}));
    EXPECT_EQ(ColumnPositions(view), (std::vector<int32_t>{9, 109, 209}));
    // Last positions plus 3: 209 + 3 = 212 wide and 69 + 3 = 72 high. With these defaults a line
    // is one column of 100 by one row of 20, and a page is 5 such columns by 10 such rows.
    EXPECT_EQ(view.GetTotalSize(), (CGridSize{212, 72}));
    EXPECT_EQ(view.GetPageSize(), (CGridSize{500, 200}));
    EXPECT_EQ(view.GetLineSize(), (CGridSize{100, 20}));
    // One change from the initial update and one from each of the two count setters.
    EXPECT_EQ(window.m_scrollSizeChanges, 3);

    // Only the lines below the changed row move: row 1 shrinks from 20 to 5, so 49 becomes 34 and
    // 69 becomes 54, while 9 and 29 stay.
    view.SetRowHeight(1, 5);
    EXPECT_EQ(RowPositions(view), (std::vector<int32_t>{9, 29, 34, 54}));
    view.SetAllColumnWidths(7);
    EXPECT_EQ(ColumnPositions(view), (std::vector<int32_t>{9, 16, 23}));
    EXPECT_EQ(view.GetTotalSize(), (CGridSize{26, 57}));
    // A cell starts one pixel after its left and top lines and ends at its right and bottom lines:
    // columns 16 to 23 give 17 .. 23, rows 29 to 34 give 30 .. 34.
    EXPECT_EQ(view.GetCellRect(1, 1), (CPixelRect{17, 30, 23, 34}));

    // Sizes kept from a closed window come back only while their count still fits; the
    // positions are recomputed either way.
    view.SetRowHeights(Array({1, 2}));
    EXPECT_EQ(RowHeights(view), (std::vector<int32_t>{20, 5, 20}));
    view.SetRowHeights(Array({1, 2, 3}));
    EXPECT_EQ(RowHeights(view), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(RowPositions(view), (std::vector<int32_t>{9, 10, 12, 15}));
    view.SetColumnWidths(Array({4, 5}));
    EXPECT_EQ(ColumnWidths(view), (std::vector<int32_t>{4, 5}));

    // New rows get the default height of the moment; fewer rows keep the others.
    view.SetDefaultRowHeight(25);
    // The fourth row gets 25; shrinking to 2 drops it together with the row of height 3. Growing
    // again to 3 does not bring the 3 back but adds a row of 25.
    view.SetRowCount(4);
    view.SetRowCount(2);
    view.SetRowCount(3);
    EXPECT_EQ(RowHeights(view), (std::vector<int32_t>{1, 2, 25}));
}

// A sum past the 32-bit range must stop at INT32_MAX, since a wrapped value would put later rows
// at negative positions. Here 9 + INT32_MAX already exceeds it, so every line after the first sits
// at the limit, and so do the total size with its added 3 and the cell top with its added 1.
TEST(TableViewGeometry, HugeSizesSaturateInsteadOfOverflowing)
{
    CTableView view;
    view.SetRowCount(3);
    view.SetColumnCount(1);
    view.SetRowHeight(0, INT32_MAX);
    EXPECT_EQ(RowPositions(view), (std::vector<int32_t>{9, INT32_MAX, INT32_MAX, INT32_MAX}));
    EXPECT_EQ(view.GetTotalSize().cy, INT32_MAX);
    EXPECT_EQ(view.GetCellRect(2, 0).top, INT32_MAX);
}

// Valid indexes run from 0 to count - 1, but an insert position may equal the count, which
// appends; so 3 is the first bad one for two rows. RemoveRows(1, 2) starts at a valid row but
// would reach row 2, which does not exist.
TEST(TableViewGeometry, BadIndexesRaiseInvalidArgument)
{
    CTableView view;
    view.SetRowCount(2);
    view.SetColumnCount(2);
    EXPECT_THROW(view.SetRowHeight(2, 10), CInvalidArgException);
    EXPECT_THROW(view.SetColumnWidth(-1, 10), CInvalidArgException);
    EXPECT_THROW(view.GetRowHeight(-1), CInvalidArgException);
    EXPECT_THROW(view.GetColumnWidth(2), CInvalidArgException);
    EXPECT_THROW(view.InsertRows(3, 1), CInvalidArgException);
    EXPECT_THROW(view.InsertColumns(-1, 1), CInvalidArgException);
    EXPECT_THROW(view.RemoveRows(1, 2), CInvalidArgException);
    EXPECT_THROW(view.SetRowCount(-1), CInvalidArgException);
    // Nothing changed on the way.
    EXPECT_EQ(view.GetRowCount(), 2);
    EXPECT_EQ(view.GetColumnCount(), 2);
    EXPECT_EQ(RowPositions(view), (std::vector<int32_t>{9, 27, 45}));
}

// Each size is multiplied by new font size / old font size and truncated, for the defaults as well
// as for rows and columns already there. Truncation adds up over several steps: from 12 to 1 the
// row height 18 becomes 1, and back at 12 it is 12, not 18.
TEST(TableViewGeometry, FontSizeScalesEverySize)
{
    struct Case {
        std::vector<int32_t> sizes;  // font sizes set one after the other, from 12
        int32_t fontSize;
        int32_t defaultRowHeight, defaultColumnWidth, rowHeight, columnWidth;
    };
    const Case cases[] = {
        {{18}, 18, 27, 132, 27, 132},
        {{6}, 6, 9, 44, 9, 44},
        {{7}, 7, 10, 51, 10, 51},  // 10.5 and 51.33 truncated
        {{12}, 12, 18, 88, 18, 88},
        {{0}, 12, 18, 88, 18, 88},  // below 1: nothing changes
        {{-5}, 12, 18, 88, 18, 88},
        {{0, 24}, 24, 36, 176, 36, 176},  // ... so the next size still scales by 24 / 12
        {{18, 12}, 12, 18, 88, 18, 88},
        {{1, 12}, 12, 12, 84, 12, 84},  // 1.5 and 7.33 truncated on the way down
    };
    for (const Case& c : cases) {
        CTableView view;
        view.SetRowCount(2);
        view.SetColumnCount(2);
        for (int32_t size : c.sizes)
            view.SetFontSize(size);
        const std::string label = "sizes " + std::to_string(c.sizes.front()) + " ..";
        EXPECT_EQ(view.GetFontSize(), c.fontSize) << label;
        EXPECT_EQ(view.GetFont(), (CGridFont{"Arial", -c.fontSize, 400})) << label;
        EXPECT_EQ(view.GetDefaultRowHeight(), c.defaultRowHeight) << label;
        EXPECT_EQ(view.GetDefaultColumnWidth(), c.defaultColumnWidth) << label;
        EXPECT_EQ(RowHeights(view), std::vector<int32_t>(2, c.rowHeight)) << label;
        EXPECT_EQ(ColumnWidths(view), std::vector<int32_t>(2, c.columnWidth)) << label;
        // The offset of 9 in front of the first row does not scale with the font; only the two
        // rows do.
        EXPECT_EQ(view.GetRowPosition(2), 9 + 2 * c.rowHeight) << label;
        EXPECT_EQ(view.GetColumnPosition(2), 9 + 2 * c.columnWidth) << label;
    }
}

// A new row n copies the height and cells of row n - count, or of row n - 1 when n - count is
// negative. Inserting 2 rows at 3 thus copies row 1 to 3 and row 2 to 4. Rows are filled from the
// top down, because a later one may copy a row that was itself just inserted.
TEST(TableViewGeometry, InsertedRowsRepeatTheRowsAboveThem)
{
    struct Case {
        const char* name;
        // The new rows go in front of the row that has index position before the insert; position
        // 4 in a grid of 4 rows appends.
        int32_t position, count;
        std::vector<int32_t> heights;
        // The calls the view is expected to record, in order: one move per column for each copied
        // row, then a single update, which comes even when no row is inserted.
        std::vector<std::string> hooks;
    };
    // Rows of heights 11, 12, 13, 14 and two columns.
    const Case cases[] = {
        {"one row after row 1",
         2,
         1,
         {11, 12, 12, 13, 14},
         {"move 0 1,0>2,0", "move 0 1,1>2,1", "update"}},
        {"a block of two after rows 1 and 2",
         3,
         2,
         {11, 12, 13, 12, 13, 14},
         {"move 0 1,0>3,0", "move 0 1,1>3,1", "move 0 2,0>4,0", "move 0 2,1>4,1", "update"}},
        {"at the end", 4, 1, {11, 12, 13, 14, 14}, {"move 0 3,0>4,0", "move 0 3,1>4,1", "update"}},
        // Fewer rows above than are inserted: a new row without a row count places above it
        // repeats the row just above it, itself already a copy of row 0.
        {"three after row 0",
         1,
         3,
         {11, 11, 11, 11, 12, 13, 14},
         {"move 0 0,0>1,0", "move 0 0,1>1,1", "move 0 1,0>2,0", "move 0 1,1>2,1", "move 0 0,0>3,0",
          "move 0 0,1>3,1", "update"}},
        // At the top there is nothing to repeat: the default height and no move.
        {"two at the top", 0, 2, {18, 18, 11, 12, 13, 14}, {"update"}},
        {"none", 2, 0, {11, 12, 13, 14}, {"update"}},
    };
    for (const Case& c : cases) {
        CTestGridView view;
        view.SetRowCount(4);
        view.SetColumnCount(2);
        view.SetRowHeights(Array({11, 12, 13, 14}));
        view.InsertRows(c.position, c.count);
        EXPECT_EQ(view.GetRowCount(), int32_t(c.heights.size())) << c.name;
        EXPECT_EQ(RowHeights(view), c.heights) << c.name;
        EXPECT_EQ(view.m_hooks, c.hooks) << c.name;
        EXPECT_EQ(view.GetRowPosition(view.GetRowCount()),
                  9 + std::accumulate(c.heights.begin(), c.heights.end(), 0))
            << c.name;
    }
}

// The same rule turned sideways: the new column 2 copies width 40 from column 1, with one move per
// row. The selected cell lies left of the insert and stays selected.
TEST(TableViewGeometry, InsertedColumnsRepeatTheColumnsLeftOfThem)
{
    CTestGridView view;
    view.SetRowCount(2);
    view.SetColumnCount(3);
    view.SetColumnWidths(Array({30, 40, 50}));
    view.SetSelection(0, 1);
    view.InsertColumns(2, 1);
    EXPECT_EQ(ColumnWidths(view), (std::vector<int32_t>{30, 40, 40, 50}));
    EXPECT_EQ(view.m_hooks,
              (std::vector<std::string>{"move 0 0,1>0,2", "move 0 1,1>1,2", "update"}));
    EXPECT_TRUE(view.HasSelection()) << "the selection still fits";
    EXPECT_EQ(view.GetRightLine(), 9 + 160);
}

// Arguments are the first index and the number to remove, so RemoveRows(1, 2) takes out the
// heights 12 and 13. The selection goes even though the selected cell 0,0 is not among the removed
// rows.
TEST(TableViewGeometry, RemovingDropsTheSelectionAndCallsNoHook)
{
    CTestGridView view;
    view.SetRowCount(5);
    view.SetColumnCount(3);
    view.SetRowHeights(Array({11, 12, 13, 14, 15}));
    view.SetColumnWidths(Array({30, 40, 50}));
    view.SetSelection(0, 0);
    view.RemoveRows(1, 2);
    EXPECT_EQ(RowHeights(view), (std::vector<int32_t>{11, 14, 15}));
    EXPECT_EQ(RowPositions(view), (std::vector<int32_t>{9, 20, 34, 49}));
    EXPECT_FALSE(view.HasSelection());
    view.SetSelection(0, 0);
    view.RemoveColumns(0, 1);
    EXPECT_EQ(ColumnWidths(view), (std::vector<int32_t>{40, 50}));
    EXPECT_EQ(view.GetColumnCount(), 2);
    EXPECT_FALSE(view.HasSelection());
    EXPECT_TRUE(view.m_hooks.empty());
}

TEST(TableViewGeometry, FewerRowsOrColumnsThanTheSelectionReachesDropIt)
{
    struct Case {
        // An extent counts the rows or columns beyond the anchor and may be negative: anchor row 3
        // with extent -2 covers rows 1 .. 3. An anchor of -1 stands for the whole length in that
        // direction, so shrinking that direction does not drop the selection.
        int32_t anchorRow, anchorColumn, rowExtent, columnExtent;
        int32_t rows, columns;
        bool kept;
    };
    // A 5 x 5 grid shrunk to rows x columns.
    const Case cases[] = {
        {1, 1, 2, 0, 4, 5, true},    // rows 1 .. 3 still there
        {1, 1, 2, 0, 3, 5, false},   // row 3 is gone
        {3, 1, -2, 0, 3, 5, false},  // the anchor row is gone
        {3, 1, -2, 0, 4, 5, true},
        {-1, 2, 0, 1, 1, 4, true},  // whole columns 2 .. 3, one row left
        {-1, 2, 0, 1, 5, 3, false},
        {2, -1, 0, 0, 5, 1, true},  // a whole row survives any column count
        {2, -1, 0, 0, 2, 5, false},
        {-1, -1, 0, 0, 0, 0, true},  // everything: there is always everything
    };
    for (const Case& c : cases) {
        CTableView view;
        view.SetRowCount(5);
        view.SetColumnCount(5);
        // The span is selected while the grid is still 5 x 5, so that it fits in every case and
        // only the shrinking below can drop it.
        SelectSpan(view, c.anchorRow, c.anchorColumn, c.rowExtent, c.columnExtent);
        view.SetRowCount(c.rows);
        view.SetColumnCount(c.columns);
        EXPECT_EQ(view.HasSelection(), c.kept)
            << "anchor " << c.anchorRow << "," << c.anchorColumn << " extent " << c.rowExtent << ","
            << c.columnExtent << " to " << c.rows << " x " << c.columns;
    }
}
