// The keyboard of the grid view, as in a spreadsheet: the current cell moved by the arrow keys,
// Home and End (with Ctrl to the table's corners), the selection extended with Shift, Enter as
// a double click on the current cell, Space the view's own; the mouse sets the cell the keys go
// on from.
//
// The grid of these tests: 5 rows of 18 and 4 columns of 88 pixels, as in TableViewMouseTest.

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kShift = MouseKeyShift;
constexpr uint32_t kCtrl = MouseKeyControl;

// A point well inside cell (row, column); -1 is the margin.
CPixelPoint At(int32_t row, int32_t column)
{
    return {column < 0 ? 4 : 9 + 88 * column + 40, row < 0 ? 4 : 9 + 18 * row + 9};
}

// The selection as "anchor row,anchor column +row extent,column extent", or "none".
std::string SelectionText(const CTableView& view)
{
    if (!view.HasSelection())
        return "none";
    const CGridCell anchor = view.GetAnchor(), extent = view.GetExtent();
    return std::to_string(anchor.m_row) + "," + std::to_string(anchor.m_column) + " +" +
           std::to_string(extent.m_row) + "," + std::to_string(extent.m_column);
}

// A view that counts Space and can take it.
class CKeyGridView : public CTestGridView {
public:
    bool OnSpace(int32_t row, int32_t column) override
    {
        m_hooks.push_back("space " + Cell(row, column));
        return m_takesSpace;
    }
    bool m_takesSpace = true;
};

class TableViewKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_view.SetRowCount(5);
        m_view.SetColumnCount(4);
        m_view.SetWindow(&m_window);
    }

    CKeyGridView m_view;
    CRecordingGridWindow m_window;
};

struct KeyCase {
    const char* name;
    // The selection before (as SelectSpan takes it), none when has is false.
    bool has;
    int32_t anchorRow, anchorColumn, rowExtent, columnExtent;
    std::vector<std::pair<EGridKey, uint32_t>> keys;
    const char* selection;  // after the keys
    CGridCell current;      // after the keys
};

TEST_F(TableViewKeysTest, KeysMoveTheCurrentCellAndShiftExtendsTheSelection)
{
    using K = EGridKey;
    // clang-format off
    const KeyCase cases[] = {
        {"without a selection the keys start at the first cell",
         false, 0, 0, 0, 0, {{K::Down, 0}},                     "1,0 +0,0",   {1, 0}},
        {"arrows move by one cell",
         true, 2, 1, 0, 0, {{K::Right, 0}, {K::Right, 0}, {K::Up, 0}}, "1,3 +0,0", {1, 3}},
        {"arrows stop at the edges",
         true, 4, 3, 0, 0, {{K::Down, 0}, {K::Right, 0}},       "4,3 +0,0",   {4, 3}},
        {"the top left stays at the top left",
         true, 0, 0, 0, 0, {{K::Up, 0}, {K::Left, 0}},          "0,0 +0,0",   {0, 0}},
        {"an arrow goes on from the other corner of a block",
         true, 1, 1, 2, 1, {{K::Left, 0}},                      "3,1 +0,0",   {3, 1}},
        {"Home and End go to the ends of the row",
         true, 2, 1, 0, 0, {{K::End, 0}},                       "2,3 +0,0",   {2, 3}},
        {"Home",
         true, 2, 2, 0, 0, {{K::Home, 0}},                      "2,0 +0,0",   {2, 0}},
        {"Ctrl+End goes to the last cell, Ctrl+Home to the first",
         true, 2, 1, 0, 0, {{K::End, kCtrl}},                   "4,3 +0,0",   {4, 3}},
        {"Ctrl+Home",
         true, 3, 2, 0, 0, {{K::Home, kCtrl}},                  "0,0 +0,0",   {0, 0}},
        {"Shift+arrows extend from the anchor",
         true, 1, 1, 0, 0, {{K::Down, kShift}, {K::Right, kShift}}, "1,1 +1,1", {2, 2}},
        {"Shift+arrows come back over the anchor",
         true, 2, 2, 0, 0, {{K::Up, kShift}, {K::Up, kShift}, {K::Left, kShift}}, "2,2 +-2,-1",
         {0, 1}},
        {"Shift+arrow without a selection selects from the current cell",
         false, 0, 0, 0, 0, {{K::Right, kShift}},               "0,0 +0,1",   {0, 1}},
        {"Shift+End extends to the end of the row",
         true, 1, 1, 0, 0, {{K::End, kShift}},                  "1,1 +0,2",   {1, 3}},
        {"Shift+Ctrl+Home extends to the first cell",
         true, 2, 2, 0, 0, {{K::Home, kShift | kCtrl}},         "2,2 +-2,-2", {0, 0}},
        {"whole rows stay whole rows",
         true, 1, -1, 0, 0, {{K::Down, kShift}, {K::Down, kShift}}, "1,-1 +2,0", {3, 0}},
        {"whole columns stay whole columns",
         true, -1, 2, 0, 0, {{K::Left, kShift}},                "-1,2 +0,-1", {0, 1}},
        {"an arrow in whole rows selects a cell",
         true, 1, -1, 1, 0, {{K::Down, 0}},                     "3,0 +0,0",   {3, 0}},
        {"Shift leaves everything selected",
         true, -1, -1, 0, 0, {{K::Down, kShift}},               "-1,-1 +0,0", {1, 0}},
    };
    // clang-format on
    for (const KeyCase& c : cases) {
        CKeyGridView view;
        view.SetRowCount(5);
        view.SetColumnCount(4);
        if (c.has)
            SelectSpan(view, c.anchorRow, c.anchorColumn, c.rowExtent, c.columnExtent);
        for (const auto& [key, flags] : c.keys)
            EXPECT_TRUE(view.OnKeyDown(key, flags)) << c.name;
        EXPECT_EQ(SelectionText(view), c.selection) << c.name;
        EXPECT_EQ(view.GetCurrentCell(), c.current) << c.name;
        EXPECT_TRUE(view.m_hooks.empty()) << c.name;
    }
}

TEST_F(TableViewKeysTest, EnterIsADoubleClickOnTheCurrentCellAndSpaceTheViewsOwn)
{
    SelectSpan(m_view, 1, 1, 2, 1);
    EXPECT_TRUE(m_view.OnKeyDown(EGridKey::Enter, 0));
    EXPECT_TRUE(m_view.OnKeyDown(EGridKey::Space, 0));
    m_view.m_takesSpace = false;
    EXPECT_FALSE(m_view.OnKeyDown(EGridKey::Space, 0)) << "a view that uses no Space";
    EXPECT_EQ(m_view.m_hooks, (std::vector<std::string>{"double 0 3,2", "space 3,2", "space 3,2"}));
    EXPECT_EQ(SelectionText(m_view), "1,1 +2,1") << "Enter and Space leave the selection";
}

TEST_F(TableViewKeysTest, TheMouseSetsTheCellTheKeysGoOnFrom)
{
    // A press on a cell: the keys go on from it.
    m_view.OnLButtonDown(0, At(2, 3));
    m_view.OnLButtonUp(0, At(2, 3));
    EXPECT_EQ(m_view.GetCurrentCell(), (CGridCell{2, 3}));
    m_view.OnKeyDown(EGridKey::Left, 0);
    EXPECT_EQ(SelectionText(m_view), "2,2 +0,0");
    // A row taken in the margin: its first cell; Shift+Down takes the next row whole.
    m_view.OnLButtonDown(0, At(1, -1));
    m_view.OnLButtonUp(0, At(1, -1));
    EXPECT_EQ(m_view.GetCurrentCell(), (CGridCell{1, 0}));
    m_view.OnKeyDown(EGridKey::Down, kShift);
    EXPECT_EQ(SelectionText(m_view), "1,-1 +1,0");
    // A selection dragged with the mouse: the keys go on from where it ends.
    m_view.OnLButtonDown(0, At(0, 0));
    m_view.OnMouseMove(0, At(3, 2));
    m_view.OnLButtonUp(0, At(3, 2));
    EXPECT_EQ(m_view.GetCurrentCell(), (CGridCell{3, 2}));
    // A press outside the table drops the selection; the keys stay where they were.
    m_view.OnLButtonDown(0, {600, 300});
    m_view.OnLButtonUp(0, {600, 300});
    EXPECT_FALSE(m_view.HasSelection());
    m_view.OnKeyDown(EGridKey::Right, 0);
    EXPECT_EQ(SelectionText(m_view), "3,3 +0,0");
}

TEST_F(TableViewKeysTest, AMoveRepaintsTheSelectionWhereItWasAndWhereItGoes)
{
    SelectSpan(m_view, 1, 1, 0, 0);
    m_window.m_invalidations.clear();
    m_view.OnKeyDown(EGridKey::Down, 0);
    EXPECT_EQ(m_window.m_invalidations,
              (std::vector<std::string>{CRecordingCanvas::Text(m_view.GetCellRect(1, 1)),
                                        CRecordingCanvas::Text(m_view.GetCellRect(2, 1))}));
}

TEST_F(TableViewKeysTest, AnEmptyTableOrAMouseActionTakesNoKey)
{
    // A mouse action in progress (a selection being dragged) keeps its selection.
    m_view.OnLButtonDown(0, At(1, 1));
    EXPECT_FALSE(m_view.OnKeyDown(EGridKey::Down, 0));
    EXPECT_FALSE(m_view.OnKeyDown(EGridKey::Enter, 0));
    m_view.OnLButtonUp(0, At(1, 1));
    EXPECT_EQ(SelectionText(m_view), "1,1 +0,0");
    EXPECT_EQ(m_view.m_hooks, std::vector<std::string>{"clicked 1,1"}) << "the mouse's only";
    m_view.m_hooks.clear();
    // A table whose rows went: the current cell stays inside the table.
    m_view.SetRowCount(2);
    EXPECT_EQ(m_view.GetCurrentCell(), (CGridCell{1, 1}));
    m_view.SetRowCount(0);
    for (EGridKey key : {EGridKey::Down, EGridKey::Enter, EGridKey::Space, EGridKey::End})
        EXPECT_FALSE(m_view.OnKeyDown(key, 0));
    EXPECT_TRUE(m_view.m_hooks.empty());
}

}  // namespace
