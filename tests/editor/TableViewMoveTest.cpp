// Moving the selection: the order in which cells reach MoveCells (every source read before it
// is overwritten) and the test whether a move stays inside the table.

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// A 6 x 5 grid with the selection set as anchor and extent.
class TableViewMoveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_view.SetRowCount(6);
        m_view.SetColumnCount(5);
    }

    CTestGridView m_view;
};
}  // namespace

TEST_F(TableViewMoveTest, EverySourceIsReadBeforeItIsOverwritten)
{
    struct Case {
        const char* name;
        int32_t anchorRow, anchorColumn, rowExtent, columnExtent;
        int32_t dr, dc;
        std::vector<std::string> moves;
        CGridCell anchor;
    };
    // The block of rows 1 .. 2 and columns 1 .. 2, drawn from either corner.
    const Case cases[] = {
        {"down: the bottom row first",
         1,
         1,
         1,
         1,
         1,
         0,
         {"2,1>3,1", "2,2>3,2", "1,1>2,1", "1,2>2,2"},
         {2, 1}},
        {"up: the top row first",
         2,
         2,
         -1,
         -1,
         -1,
         0,
         {"1,1>0,1", "1,2>0,2", "2,1>1,1", "2,2>1,2"},
         {1, 2}},
        {"right: the rightmost column first",
         1,
         1,
         1,
         1,
         0,
         1,
         {"2,2>2,3", "1,2>1,3", "2,1>2,2", "1,1>1,2"},
         {1, 2}},
        {"left: the leftmost column first",
         1,
         1,
         1,
         1,
         0,
         -1,
         {"2,1>2,0", "1,1>1,0", "2,2>2,1", "1,2>1,1"},
         {1, 0}},
        {"down and right: rows decide",
         1,
         1,
         1,
         1,
         1,
         1,
         {"2,1>3,2", "2,2>3,3", "1,1>2,2", "1,2>2,3"},
         {2, 2}},
        {"nowhere: no move", 1, 1, 1, 1, 0, 0, {}, {1, 1}},
        // Whole rows move only up and down, whole columns only sideways.
        {"whole rows down",
         2,
         -1,
         0,
         0,
         1,
         3,
         {"2,0>3,0", "2,1>3,1", "2,2>3,2", "2,3>3,3", "2,4>3,4"},
         {3, -1}},
        {"whole columns left",
         -1,
         3,
         0,
         0,
         4,
         -1,
         {"5,3>5,2", "4,3>4,2", "3,3>3,2", "2,3>2,2", "1,3>1,2", "0,3>0,2"},
         {-1, 2}},
        {"everything: no move", -1, -1, 0, 0, 1, 1, {}, {-1, -1}},
    };
    for (const Case& c : cases) {
        m_view.m_hooks.clear();
        SelectSpan(m_view, c.anchorRow, c.anchorColumn, c.rowExtent, c.columnExtent);
        m_view.MoveSelection(MouseKeyShift, c.dr, c.dc);
        std::vector<std::string> moves;
        for (const std::string& hook : StartingWith(m_view.m_hooks, "move "))
            moves.push_back(hook.substr(std::string("move 4 ").size()));
        EXPECT_EQ(moves, c.moves) << c.name;
        EXPECT_EQ(m_view.m_hooks.back(), "update") << c.name;
        EXPECT_EQ(m_view.GetAnchor(), c.anchor) << c.name;
        EXPECT_EQ(m_view.GetExtent(), (CGridCell{c.rowExtent, c.columnExtent})) << c.name;
    }
}

TEST_F(TableViewMoveTest, WithoutASelectionNothingMoves)
{
    m_view.MoveSelection(0, 1, 1);
    EXPECT_TRUE(m_view.m_hooks.empty());
    EXPECT_TRUE(m_view.CanMoveSelection(100, 100));
}

TEST_F(TableViewMoveTest, AMoveMustStayInsideTheTable)
{
    struct Case {
        int32_t anchorRow, anchorColumn, rowExtent, columnExtent;
        int32_t dr, dc;
        bool allowed;
    };
    // The grid has rows 0 .. 5 and columns 0 .. 4.
    const Case cases[] = {
        {1, 1, 1, 1, 3, 2, true},                                  // rows 4 .. 5, columns 3 .. 4
        {1, 1, 1, 1, 4, 0, false},                                 // row 6
        {1, 1, 1, 1, 0, 3, false},                                 // column 5
        {1, 1, 1, 1, -1, -1, true},   {1, 1, 1, 1, -2, 0, false},  // row -1: not into the margin
        {2, 2, -1, -1, -1, 0, true},  // drawn backwards: rows 1 .. 2 to 0 .. 1
        {2, 2, -1, -1, -2, 0, false}, {3, -1, 2, 0, 1, 0, false},  // whole rows 3 .. 5, one down
        {3, -1, 2, 0, -3, 0, true},   {-1, 0, 0, 4, 0, 1, false},  // all columns as whole columns
        {-1, -1, 0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SelectSpan(m_view, c.anchorRow, c.anchorColumn, c.rowExtent, c.columnExtent);
        EXPECT_EQ(bool(m_view.CanMoveSelection(c.dr, c.dc)), c.allowed)
            << c.anchorRow << "," << c.anchorColumn << " +" << c.rowExtent << "," << c.columnExtent
            << " by " << c.dr << "," << c.dc;
    }
}
