// The mouse state machine from press to release: selecting, dragging, resizing, double clicks
// and the cursor.
//
// The grid of these tests: 5 rows of 18 and 4 columns of 88 pixels: row lines at y = 9, 27, 45,
// 63, 81, 99 and column lines at x = 9, 97, 185, 273, 361.

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
// A point well inside cell (row, column); -1 is the margin.
CPixelPoint At(int32_t row, int32_t column)
{
    // The margin takes the first 9 pixels and 4 lies inside it. At(1, 2) is {225, 36}: 40 right of
    // the column line at 185 and 9 below the row line at 27, so a press there takes the cell and
    // not a border.
    return {column < 0 ? 4 : 9 + 88 * column + 40, row < 0 ? 4 : 9 + 18 * row + 9};
}

// Only x puts this point outside: 400 is right of the last column line at 361, while y = 50 is
// still level with row 2.
const CPixelPoint kOutside{400, 50};

struct Event {
    enum Kind { Down, Move, Up } kind;
    CPixelPoint point;
    // Run passes these flags on with the event; a move is built without any and sends 0.
    uint32_t keyFlags = 0;
};

Event Down(CPixelPoint p, uint32_t keyFlags = 0) { return {Event::Down, p, keyFlags}; }
Event Move(CPixelPoint p) { return {Event::Move, p}; }
Event Up(CPixelPoint p, uint32_t keyFlags = 0) { return {Event::Up, p, keyFlags}; }

// A selection set before the events; no anchor: none.
struct Selection {
    // Tells no selection from the single cell 0,0, whose four numbers are zero as well. While it
    // is false, Apply and Text ignore the other fields.
    bool has = false;
    // An extent counts on from the anchor, so 0 is a single row or column and a negative one goes
    // up or left: anchor 3,2 with -2,-2 covers rows 1 to 3 and columns 0 to 2. An anchor row of -1
    // stands for whole columns, an anchor column of -1 for whole rows, both for everything.
    int32_t anchorRow = 0, anchorColumn = 0, rowExtent = 0, columnExtent = 0;
};

Selection None() { return {}; }
Selection Sel(int32_t anchorRow, int32_t anchorColumn, int32_t rowExtent, int32_t columnExtent)
{
    return {true, anchorRow, anchorColumn, rowExtent, columnExtent};
}

// Selections are compared as text, so a failed check prints both readably and two without a
// selection are equal whatever their numbers hold.
std::string Text(const Selection& s)
{
    if (!s.has)
        return "none";
    return std::to_string(s.anchorRow) + "," + std::to_string(s.anchorColumn) + " +" +
           std::to_string(s.rowExtent) + "," + std::to_string(s.columnExtent);
}

// Events from a press to its release on a view with a selection set before.
struct PressCase {
    const char* name;
    Selection before;
    std::vector<Event> events;        // the last one is the release
    CTableView::EMouseState pressed;  // the state before the release
    Selection after;
    // The exact calls in their order; an empty list demands that no hook was called.
    std::vector<std::string> hooks;
    // With 1 the view has handled the click: a new selection is then dropped, and a pressed
    // selection is not moved. It stands last so that most cases can leave it out.
    int32_t clickAnswer = 0;  // the view's answer to a click
};

class TableViewMouseTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }

    void Reset()
    {
        // A new view starts without a selection, without recorded hooks and idle, so nothing of an
        // earlier case reaches the next one. Pointers or settings taken from the old view are gone
        // after this.
        m_view = std::make_unique<CTestGridView>();
        m_view->SetRowCount(5);
        m_view->SetColumnCount(4);
        m_view->SetWindow(&m_window);
        // The window is shared by all cases of a test, so its record has to be emptied here.
        // Coming last, this also drops whatever the setup above caused.
        m_window.m_invalidations.clear();
    }

    // Without a selection this leaves the view as it is and does not clear one, so it counts on a
    // Reset before it. Repaints caused by selecting stay in the window's record.
    void Apply(const Selection& selection)
    {
        if (selection.has)
            SelectSpan(*m_view, selection.anchorRow, selection.anchorColumn, selection.rowExtent,
                       selection.columnExtent);
    }

    // Runs the events; returns the state before the last one.
    CTableView::EMouseState Run(const std::vector<Event>& events)
    {
        // Returned as it is when there are no events.
        CTableView::EMouseState before = m_view->GetMouseState();
        for (const Event& e : events) {
            // Taken anew before each event, so after the loop it is the state between the last two
            // events: for a press, a move and a release, the state while the button was still
            // down. For a lone press it is the state before that press.
            before = m_view->GetMouseState();
            switch (e.kind) {
            case Event::Down: m_view->OnLButtonDown(e.keyFlags, e.point); break;
            case Event::Move: m_view->OnMouseMove(e.keyFlags, e.point); break;
            case Event::Up: m_view->OnLButtonUp(e.keyFlags, e.point); break;
            }
        }
        return before;
    }

    // Brings the view's selection into the form of the cases, so that Text can write both sides
    // alike.
    Selection Current() const
    {
        if (!m_view->HasSelection())
            return {};
        const CGridCell anchor = m_view->GetAnchor(), extent = m_view->GetExtent();
        return Sel(anchor.m_row, anchor.m_column, extent.m_row, extent.m_column);
    }

    // Runs each case on a new view: the state while pressed, idle after the release, the
    // selection after it, the hooks called and a repaint of everything at the end.
    void RunPressCases(const std::vector<PressCase>& cases)
    {
        for (const PressCase& c : cases) {
            // Has to come before the answer and the selection are set, as it replaces the view
            // that holds them.
            Reset();
            m_view->m_clickAnswer = c.clickAnswer;
            Apply(c.before);
            EXPECT_EQ(Run(c.events), c.pressed) << c.name;
            EXPECT_EQ(m_view->GetMouseState(), CTableView::Idle) << c.name;
            EXPECT_EQ(Text(Current()), Text(c.after)) << c.name;
            EXPECT_EQ(m_view->m_hooks, c.hooks) << c.name;
            // Stops here because back() on an empty vector is undefined. ASSERT leaves the
            // function, so the cases after a failing one are not run.
            ASSERT_FALSE(m_window.m_invalidations.empty()) << c.name;
            // Just the last repaint is checked; the ones before it differ from case to case.
            EXPECT_EQ(m_window.m_invalidations.back(), "all erase") << c.name;
        }
    }

    std::unique_ptr<CTestGridView> m_view;
    CRecordingGridWindow m_window;
};

}  // namespace

TEST_F(TableViewMouseTest, PressingAndDraggingSelects)
{
    using S = CTableView;
    // The extent is the last accepted cell minus the pressed one: from 3,2 to 1,0 gives -2,-2. A
    // click is reported when the release is on the cell where the mouse already was, even after a
    // drag: moved to 2,3 and released there gives "clicked 2,3", while a press on 0,0 released on
    // 1,1 without a move gives none. Whole rows, whole columns and the corner report no click.
    RunPressCases({
        {"a click on a cell",
         None(),
         {Down(At(1, 2)), Up(At(1, 2))},
         S::SelectingCells,
         Sel(1, 2, 0, 0),
         {"clicked 1,2"}},
        {"a click the view handles drops the selection",
         None(),
         {Down(At(1, 2)), Up(At(1, 2))},
         S::SelectingCells,
         None(),
         {"clicked 1,2"},
         1},
        {"dragging over cells",
         None(),
         {Down(At(0, 0)), Move(At(1, 1)), Move(At(2, 3)), Up(At(2, 3))},
         S::SelectingCells,
         Sel(0, 0, 2, 3),
         {"clicked 2,3"}},
        {"dragging back up and left",
         None(),
         {Down(At(3, 2)), Move(At(1, 0)), Up(At(1, 0))},
         S::SelectingCells,
         Sel(3, 2, -2, -2),
         {"clicked 1,0"}},
        {"released on another cell without a move",
         None(),
         {Down(At(0, 0)), Up(At(1, 1))},
         S::SelectingCells,
         Sel(0, 0, 1, 1),
         {}},
        {"a block ignores the margins",
         None(),
         {Down(At(1, 1)), Move(At(2, -1)), Move(At(-1, 2)), Up(At(-1, 2))},
         S::SelectingCells,
         Sel(1, 1, 0, 0),
         {}},
        {"the row margin selects whole rows",
         None(),
         {Down(At(1, -1)), Move(At(3, 2)), Up(At(3, 2))},
         S::SelectingRows,
         Sel(1, -1, 2, 0),
         {}},
        {"whole rows extend from the margin too",
         None(),
         {Down(At(4, -1)), Up(At(2, -1))},
         S::SelectingRows,
         Sel(4, -1, -2, 0),
         {}},
        {"the column margin selects whole columns",
         None(),
         {Down(At(-1, 2)), Move(At(-1, 0)), Up(At(3, 0))},
         S::SelectingColumns,
         Sel(-1, 2, 0, -2),
         {}},
        {"the corner selects everything",
         None(),
         {Down(At(-1, -1)), Move(At(2, 2)), Up(At(2, 2))},
         S::CornerPressed,
         Sel(-1, -1, 0, 0),
         {}},
        {"a press outside drops the selection",
         Sel(1, 1, 1, 1),
         {Down(kOutside), Up(kOutside)},
         S::Idle,
         None(),
         {}},
        {"a press in a selection of everything starts anew",
         Sel(-1, -1, 0, 0),
         {Down(At(1, 1)), Up(At(1, 1))},
         S::SelectingCells,
         Sel(1, 1, 0, 0),
         {"clicked 1,1"}},
        {"a press beside the selection starts anew",
         Sel(1, 1, 1, 1),
         {Down(At(0, 3)), Up(At(0, 3))},
         S::SelectingCells,
         Sel(0, 3, 0, 0),
         {"clicked 0,3"}},
    });
}

TEST_F(TableViewMouseTest, PressingInsideTheSelectionDragsIt)
{
    using S = CTableView;
    // The shift is the release cell minus the pressed one: whole rows pressed at 1,2 and released
    // at 3,0 go down by 2, the column being ignored. The number after "move" is the key flags of
    // the release. Moving down, the lower row goes first, so 2,2 has left for 3,3 before 1,1 lands
    // on it. A shift that would leave the table, as rows 3 and 4 down by one, moves nothing and
    // calls no "update"; a shift of zero calls "update" alone.
    RunPressCases({
        {"a block one down and one right",
         Sel(1, 1, 1, 1),
         {Down(At(1, 1)), Move(At(2, 2)), Up(At(2, 2), MouseKeyControl)},
         S::DraggingCells,
         Sel(2, 2, 1, 1),
         {"clicked 2,2", "move 8 2,1>3,2", "move 8 2,2>3,3", "move 8 1,1>2,2", "move 8 1,2>2,3",
          "update"}},
        {"released elsewhere than the last move",
         Sel(1, 1, 0, 0),
         {Down(At(1, 1)), Move(At(2, 2)), Up(At(1, 0))},
         S::DraggingCells,
         Sel(1, 0, 0, 0),
         {"move 0 1,1>1,0", "update"}},
        {"a click on the selection that the view handles moves nothing",
         Sel(1, 1, 1, 1),
         {Down(At(2, 2)), Up(At(2, 2))},
         S::DraggingCells,
         Sel(1, 1, 1, 1),
         {"clicked 2,2"},
         1},
        {"a click on the selection that the view ignores moves by nothing",
         Sel(1, 1, 1, 1),
         {Down(At(2, 2)), Up(At(2, 2))},
         S::DraggingCells,
         Sel(1, 1, 1, 1),
         {"clicked 2,2", "update"}},
        {"not beyond the last row",
         Sel(3, 2, 1, 1),
         {Down(At(3, 2)), Up(At(4, 2))},
         S::DraggingCells,
         Sel(3, 2, 1, 1),
         {}},
        {"not into the margin",
         Sel(1, 1, 0, 0),
         {Down(At(1, 1)), Up(At(1, -1))},
         S::DraggingCells,
         Sel(1, 1, 0, 0),
         {}},
        {"whole rows only up and down",
         Sel(1, -1, 1, 0),
         {Down(At(1, 2)), Move(At(3, 0)), Up(At(3, 0))},
         S::DraggingRows,
         Sel(3, -1, 1, 0),
         {"move 0 2,0>4,0", "move 0 2,1>4,1", "move 0 2,2>4,2", "move 0 2,3>4,3", "move 0 1,0>3,0",
          "move 0 1,1>3,1", "move 0 1,2>3,2", "move 0 1,3>3,3", "update"}},
        {"whole rows from the margin",
         Sel(2, -1, 0, 0),
         {Down(At(2, -1)), Up(At(0, -1))},
         S::DraggingRows,
         Sel(0, -1, 0, 0),
         {"move 0 2,0>0,0", "move 0 2,1>0,1", "move 0 2,2>0,2", "move 0 2,3>0,3", "update"}},
        {"whole columns only sideways",
         Sel(-1, 0, 0, 0),
         {Down(At(-1, 0)), Move(At(4, 2)), Up(At(4, 2))},
         S::DraggingColumns,
         Sel(-1, 2, 0, 0),
         {"move 0 4,0>4,2", "move 0 3,0>3,2", "move 0 2,0>2,2", "move 0 1,0>1,2", "move 0 0,0>0,2",
          "update"}},
    });
}

TEST_F(TableViewMouseTest, DraggingABorderResizes)
{
    struct Case {
        const char* name;
        Selection before;
        CPixelPoint press, release;
        CTableView::EMouseState pressed;
        std::vector<int32_t> widths, heights;
    };
    using S = CTableView;
    // Round brackets make 4 widths of 88 and 5 heights of 18; braces would make lists of the two
    // numbers themselves.
    const std::vector<int32_t> w88(4, 88), h18(5, 18);
    // The size changes by the way from press to release, not by the distance to the line: 183 to
    // 150 gives 88 - 33 = 55, although the line is at 185. Where that falls below 1, as 88 - 97,
    // the size is 1. The border changed is the end of the column or row before it, so the first
    // line has nothing to resize. Selected whole columns all end at the same width, but only if
    // the dragged one is among them.
    const Case cases[] = {
        // clang-format off
        {"a column wider", None(), {97, 30}, {120, 30}, S::ResizingColumn,
         {111, 88, 88, 88}, h18},
        {"a column narrower, grabbed left of its line", None(), {183, 30}, {150, 30},
         S::ResizingColumn, {88, 55, 88, 88}, h18},
        {"the last column from the right line", None(), {361, 30}, {370, 90},
         S::ResizingColumn, {88, 88, 88, 97}, h18},
        {"to nothing gives 1", None(), {97, 30}, {0, 30}, S::ResizingColumn, {1, 88, 88, 88},
         h18},
        {"the leftmost border changes nothing", None(), {10, 30}, {60, 30}, S::ResizingColumn,
         w88, h18},
        {"the topmost border changes nothing", None(), {50, 10}, {50, 60}, S::ResizingRow, w88,
         h18},
        {"a row", None(), {50, 45}, {50, 55}, S::ResizingRow, w88, {18, 28, 18, 18, 18}},
        {"a selection of cells does not count", Sel(0, 0, 4, 3), {185, 30}, {200, 30},
         S::ResizingColumn, {88, 103, 88, 88}, h18},
        {"a column among selected whole columns resizes them all", Sel(-1, 0, 0, 2),
         {185, 30}, {200, 30}, S::ResizingColumn, {103, 103, 103, 88}, h18},
        {"a column outside them is resized alone", Sel(-1, 3, 0, -1), {97, 30}, {110, 30},
         S::ResizingColumn, {101, 88, 88, 88}, h18},
        {"everything selected: every column", Sel(-1, -1, 0, 0), {97, 30}, {80, 30},
         S::ResizingColumn, {71, 71, 71, 71}, h18},
        {"whole rows selected: only they resize with a row", Sel(0, -1, 1, 0), {50, 45},
         {50, 55}, S::ResizingRow, w88, {28, 28, 18, 18, 18}},
        {"whole rows selected: a column resizes alone", Sel(0, -1, 1, 0), {97, 30}, {120, 30},
         S::ResizingColumn, {111, 88, 88, 88}, h18},
        // clang-format on
    };
    for (const Case& c : cases) {
        Reset();
        Apply(c.before);
        EXPECT_EQ(Run({Down(c.press), Move({c.release.x, c.release.y}), Up(c.release)}), c.pressed)
            << c.name;
        // All sizes are read back, so a column or row that changed without being dragged fails the
        // case too.
        std::vector<int32_t> widths, heights;
        for (int32_t i = 0; i < m_view->GetColumnCount(); ++i)
            widths.push_back(m_view->GetColumnWidth(i));
        for (int32_t i = 0; i < m_view->GetRowCount(); ++i)
            heights.push_back(m_view->GetRowHeight(i));
        EXPECT_EQ(widths, c.widths) << c.name;
        EXPECT_EQ(heights, c.heights) << c.name;
        EXPECT_EQ(Text(Current()), Text(c.before)) << c.name << ": the selection stays";
        // A press on a border is neither a click on a cell nor a move of the selection.
        EXPECT_TRUE(m_view->m_hooks.empty()) << c.name;
    }
}

TEST_F(TableViewMouseTest, FeedbackIsRepaintedWhereItWasAndWhereItGoes)
{
    // A resize line follows the mouse: each move repaints the old and the new line.
    Run({Down({97, 30})});
    // The line is one pixel wide and runs from the top of the margin to the last row line, 9 + 5 *
    // 18 = 99. Run does not reset the view, so the button stays down for the moves that follow.
    EXPECT_EQ(m_window.m_invalidations, (std::vector<std::string>{"(97,0,98,99)"}));
    m_window.m_invalidations.clear();
    Run({Move({97, 30})});
    EXPECT_TRUE(m_window.m_invalidations.empty()) << "the same point draws nothing anew";
    // Only x counts for a column's line: 97 goes to 110, and the change of y from 30 to 70 leaves
    // no trace in the rectangles.
    Run({Move({110, 70})});
    EXPECT_EQ(m_window.m_invalidations,
              (std::vector<std::string>{"(97,0,98,99)", "(110,0,111,99)"}));
    Run({Up({110, 70})});

    // A dragged block: the selection, then the frame at the old and the new place.
    Reset();
    Apply(Sel(1, 1, 0, 0));
    Run({Down(At(1, 1))});
    // The record still holds the repaint from Apply, as only Reset emptied it. Before the first
    // move the old and the new place of the frame are the same. The cell's rectangle starts one
    // pixel after its lines at 97 and 27 and ends at those at 185 and 45.
    EXPECT_EQ(m_window.m_invalidations,
              (std::vector<std::string>{"(98,28,185,45)", "(98,28,185,45)", "(98,28,185,45)"}));
    m_window.m_invalidations.clear();
    Run({Move(At(2, 2))});
    EXPECT_EQ(m_window.m_invalidations,
              (std::vector<std::string>{"(98,28,185,45)", "(186,46,273,63)"}));
    // Asked with the button still down: the block pressed at 1,1 would land on 2,2.
    EXPECT_EQ(m_view->GetMovedSelectionCells(), (CCellRange{2, 2, 2, 2}));
}

TEST_F(TableViewMouseTest, DoubleClicksReachTheViewWithTheirCell)
{
    struct Case {
        CPixelPoint point;
        std::vector<std::string> hooks;
    };
    // A double click in the margin arrives with -1 for the row or column, and one exactly on the
    // table's last lines, {361, 99}, still belongs to the last cell. Outside the table no hook is
    // called.
    const Case cases[] = {
        // clang-format off
        {At(1, 2), {"double 9 1,2"}},
        {At(3, -1), {"double 9 3,-1"}},
        {At(-1, 0), {"double 9 -1,0"}},
        {At(-1, -1), {"double 9 -1,-1"}},
        {{361, 99}, {"double 9 4,3"}},
        {kOutside, {}},
        // clang-format on
    };
    for (const Case& c : cases) {
        Reset();
        // Sent without a press before it. The flags reach the hook unchanged, which is the 9 in
        // the expected texts.
        m_view->OnLButtonDblClk(MouseKeyLeft | MouseKeyControl, c.point);
        EXPECT_EQ(m_view->m_hooks, c.hooks) << c.point.x << "," << c.point.y;
        EXPECT_EQ(m_view->GetMouseState(), CTableView::Idle);
    }
}

TEST_F(TableViewMouseTest, TheCursorShowsWhereABorderCanBeDragged)
{
    struct Case {
        // Events without a release, so that the cursor is asked for in the middle of an action.
        std::vector<Event> before;
        CPixelPoint point;
        EGridCursor cursor;
    };
    // While idle the point decides: {98, 46} is one pixel from both the column line at 97 and the
    // row line at 45. Once a button is down the action decides, so a resize keeps its cursor even
    // over a cell or outside the table.
    const Case cases[] = {
        // clang-format off
        {{}, {97, 50}, EGridCursor::ResizeColumn},
        {{}, {50, 46}, EGridCursor::ResizeRow},
        {{}, {98, 46}, EGridCursor::ResizeColumn},   // both: the column first
        {{}, At(1, 1), EGridCursor::Arrow},
        {{}, kOutside, EGridCursor::Arrow},
        {{Down({97, 50})}, At(1, 1), EGridCursor::ResizeColumn},
        {{Down({50, 45})}, kOutside, EGridCursor::ResizeRow},
        {{Down(At(1, 1))}, {97, 50}, EGridCursor::Arrow},   // selecting: no resize cursor
        // clang-format on
    };
    for (const Case& c : cases) {
        Reset();
        Run(c.before);
        EXPECT_EQ(m_view->GetCursor(c.point), c.cursor) << c.point.x << "," << c.point.y;
    }
}
