// Hit tests of points at and around the grid lines and margins, and the selection model.
//
// The grid of these tests: 3 rows of 18 and 4 columns of 88 pixels: row lines at y = 9, 27, 45,
// 63 and column lines at x = 9, 97, 185, 273, 361.

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {
class TableViewSelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_view.SetRowCount(3);
        m_view.SetColumnCount(4);
        m_view.SetWindow(&m_window);
    }

    CTestGridView m_view;
    CRecordingGridWindow m_window;
};

constexpr std::nullopt_t kNone = std::nullopt;
}  // namespace

TEST_F(TableViewSelectionTest, PointsOnAGridLineBelongToTheCellAboveAndLeft)
{
    struct Case {
        CPixelPoint point;
        std::optional<CGridCell> cell;
    };
    const Case cases[] = {
        {{0, 0}, CGridCell{-1, -1}},  // the corner
        {{9, 9}, CGridCell{-1, -1}},  // on the first lines: still the margins
        {{10, 10}, CGridCell{0, 0}},
        {{97, 27}, CGridCell{0, 0}},  // on the lines of cell (0, 0)'s right and bottom
        {{98, 28}, CGridCell{1, 1}},
        {{5, 30}, CGridCell{1, -1}},  // the row margin
        {{9, 63}, CGridCell{2, -1}},
        {{100, 5}, CGridCell{-1, 1}},  // the column margin
        {{361, 0}, CGridCell{-1, 3}},
        {{361, 63}, CGridCell{2, 3}},  // the last cell's corner
        {{362, 63}, kNone},            // right of the table
        {{361, 64}, kNone},            // below it
        {{-1, 5}, kNone},
        {{5, -1}, kNone},
    };
    for (const Case& c : cases) {
        const auto cell = m_view.HitTestCell(c.point);
        EXPECT_EQ(cell, c.cell) << c.point.x << "," << c.point.y;
        const bool inner = c.cell && c.cell->m_row >= 0 && c.cell->m_column >= 0;
        EXPECT_EQ(m_view.HitTestInnerCell(c.point).has_value(), inner)
            << c.point.x << "," << c.point.y;
        const bool rowMargin = c.cell && c.cell->m_column == -1 && c.cell->m_row != -1;
        EXPECT_EQ(m_view.HitTestRowMargin(c.point),
                  rowMargin ? std::optional<int32_t>(c.cell->m_row) : kNone)
            << c.point.x << "," << c.point.y;
        const bool columnMargin = c.cell && c.cell->m_row == -1 && c.cell->m_column != -1;
        EXPECT_EQ(m_view.HitTestColumnMargin(c.point),
                  columnMargin ? std::optional<int32_t>(c.cell->m_column) : kNone)
            << c.point.x << "," << c.point.y;
    }
}

TEST_F(TableViewSelectionTest, BordersLieWithinTwoPixelsOfALineColumnsFirst)
{
    struct Case {
        CPixelPoint point;
        std::optional<CGridBorder> border;
    };
    const Case cases[] = {
        {{7, 30}, kNone},  // left of the row margin's end: no border
        {{9, 30}, CGridBorder{-1, 0}},
        {{11, 30}, CGridBorder{-1, 0}},
        {{12, 36}, kNone},  // three pixels off every line
        {{95, 36}, CGridBorder{-1, 1}},
        {{99, 36}, CGridBorder{-1, 1}},
        {{100, 36}, kNone},
        {{99, 29}, CGridBorder{-1, 1}},  // near a row line too: the column wins
        {{50, 25}, CGridBorder{1, -1}},
        {{50, 29}, CGridBorder{1, -1}},
        {{50, 30}, kNone},
        {{50, 9}, CGridBorder{0, -1}},
        {{50, 8}, kNone},  // in the column margin above the first line
        {{50, 63}, CGridBorder{3, -1}},
        {{50, 65}, kNone},  // below the table
        {{361, 30}, CGridBorder{-1, 4}},
        {{363, 30}, kNone},  // right of the table
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_view.HitTestBorder(c.point), c.border) << c.point.x << "," << c.point.y;
}

TEST_F(TableViewSelectionTest, HitTestsTakeTheScrollPositionIntoAccount)
{
    m_window.m_scroll = {100, 20};
    EXPECT_EQ(m_view.HitTestCell({5, 10}), (CGridCell{1, 1}));
    EXPECT_EQ(m_view.HitTestBorder({85, 10}), (CGridBorder{-1, 2}));
    EXPECT_EQ(m_view.HitTestCell({262, 10}), kNone);
}

TEST_F(TableViewSelectionTest, SelectionsCoverTheirSpans)
{
    struct Case {
        const char* name;
        int32_t anchorRow, anchorColumn, rowExtent, columnExtent;
        std::vector<CGridCell> in, out;
        CCellRange range;
        CPixelRect rect;
    };
    const Case cases[] = {
        {"block",
         1,
         1,
         1,
         2,
         {{1, 1}, {2, 3}, {1, 2}},
         {{0, 1}, {1, 0}, {1, -1}},
         {1, 1, 3, 2},
         {98, 28, 361, 63}},
        {"block drawn backwards",
         2,
         3,
         -1,
         -2,
         {{1, 1}, {2, 3}},
         {{0, 1}, {1, 0}},
         {1, 1, 3, 2},
         {98, 28, 361, 63}},
        {"one cell",
         0,
         0,
         0,
         0,
         {{0, 0}},
         {{0, 1}, {1, 0}, {-1, -1}},
         {0, 0, 0, 0},
         {10, 10, 97, 27}},
        {"whole rows",
         2,
         -1,
         -1,
         0,
         {{1, 0}, {2, 3}, {1, -1}},
         {{0, 0}, {-1, 1}},
         {0, 1, 3, 2},
         {0, 28, 361, 63}},
        {"whole columns",
         -1,
         1,
         0,
         2,
         {{0, 1}, {2, 3}, {-1, 2}},
         {{0, 0}, {1, -1}},
         {1, 0, 3, 2},
         {98, 0, 361, 63}},
        {"everything", -1, -1, 0, 0, {{0, 0}, {2, 3}, {-1, -1}}, {}, {0, 0, 3, 2}, {0, 0, 361, 63}},
        // The rectangle stays inside the table when the selection reaches beyond it.
        {"beyond the table", 2, 3, 5, 5, {{2, 3}}, {{1, 3}}, {3, 2, 8, 7}, {274, 46, 361, 63}},
        {"rows beyond the table",
         1,
         -1,
         7,
         0,
         {{1, 0}, {8, 0}},
         {{0, 0}},
         {0, 1, 3, 8},
         {0, 28, 361, 63}},
    };
    for (const Case& c : cases) {
        SelectSpan(m_view, c.anchorRow, c.anchorColumn, c.rowExtent, c.columnExtent);
        for (const CGridCell& cell : c.in)
            EXPECT_TRUE(m_view.IsCellSelected(cell.m_row, cell.m_column)) << c.name << " " << cell;
        for (const CGridCell& cell : c.out)
            EXPECT_FALSE(m_view.IsCellSelected(cell.m_row, cell.m_column)) << c.name << " " << cell;
        EXPECT_EQ(m_view.GetSelectedCells(), c.range) << c.name;
        EXPECT_EQ(m_view.GetSelectionRect(), c.rect) << c.name;
    }
}

TEST_F(TableViewSelectionTest, WithoutASelectionNothingIsSelected)
{
    SelectSpan(m_view, 1, 1, 0, 0);
    m_view.ClearSelection();
    EXPECT_FALSE(m_view.IsCellSelected(1, 1));
    EXPECT_EQ(m_view.GetSelectedCells(), kNone);
    EXPECT_EQ(m_view.GetMovedSelectionCells(), kNone);
    EXPECT_EQ(m_view.GetSelectionRect(), CPixelRect{});

    // Extending without a selection starts one.
    m_view.ExtendSelection(2, 3);
    EXPECT_TRUE(m_view.HasSelection());
    EXPECT_EQ(m_view.GetAnchor(), (CGridCell{2, 3}));
    EXPECT_EQ(m_view.GetExtent(), (CGridCell{0, 0}));

    // A table without rows or columns has no selection rectangle, even for "everything".
    CTableView empty;
    empty.SetSelection(-1, -1);
    EXPECT_EQ(empty.GetSelectionRect(), CPixelRect{});
}
