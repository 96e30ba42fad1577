// Painting through a recording canvas: the order of a paint, the cells it draws (inside the
// clip box, large enough, still in the model) and the mouse feedback painted last.
//
// The grid of these tests: 3 rows of 18 and 3 columns of 88 pixels: row lines at y = 9, 27,
// 45, 63 and column lines at x = 9, 97, 185, 273. Its model has only 2 x 2 cells.

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
class TableViewPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_view.SetRowCount(3);
        m_view.SetColumnCount(3);
        m_view.m_modelRows = 2;
        m_view.m_modelColumns = 2;
    }

    std::vector<std::string> Paint(CPixelRect clip)
    {
        CRecordingCanvas canvas(clip);
        m_view.OnDraw(canvas);
        return canvas.m_calls;
    }

    CTestGridView m_view;
};
}  // namespace

TEST_F(TableViewPaintTest, APaintDrawsLinesThenTheModelsCellsThenTheSelection)
{
    m_view.SetSelection(1, 1);
    const std::vector<std::string> expected = {
        "font Arial -12 400",
        "fill (0,0,300,100)",
        // The lines run through the margins to the window's edge.
        "line 0,9 273,9",
        "line 0,27 273,27",
        "line 0,45 273,45",
        "line 0,63 273,63",
        "line 9,0 9,63",
        "line 97,0 97,63",
        "line 185,0 185,63",
        "line 273,0 273,63",
        // Row 2 and column 2 are beyond the model: nothing is drawn there.
        "text (10,10,97,27) 0,0 12",
        "text (98,10,185,27) 0,1 12",
        "text (10,28,97,45) 1,0 12",
        "text (98,28,185,45) 1,1 12",
        "invert (98,28,185,45)",
    };
    EXPECT_EQ(Paint({0, 0, 300, 100}), expected);
}

TEST_F(TableViewPaintTest, OnlyCellsThatMeetTheClipBoxAreDrawn)
{
    struct Case {
        CPixelRect clip;
        std::vector<std::string> cells;
    };
    const Case cases[] = {
        {{0, 30, 300, 40}, {"text (10,28,97,45) 1,0 12", "text (98,28,185,45) 1,1 12"}},
        {{97, 0, 98, 100}, {}},  // the line between two columns only
        {{96, 26, 99, 29},
         {"text (10,10,97,27) 0,0 12", "text (98,10,185,27) 0,1 12", "text (10,28,97,45) 1,0 12",
          "text (98,28,185,45) 1,1 12"}},
        {{0, 63, 300, 100}, {}},  // below the table
        {{150, 40, 151, 41}, {"text (98,28,185,45) 1,1 12"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartingWith(Paint(c.clip), "text"), c.cells) << CRecordingCanvas::Text(c.clip);
}

TEST_F(TableViewPaintTest, CellsOfTwoPixelsOrLessAreNotDrawn)
{
    struct Case {
        int32_t width;
        bool drawn;
    };
    // A column of width w has a cell of w - 1 pixels inside its lines.
    const Case cases[] = {{1, false}, {3, false}, {4, true}, {0, false}, {-5, false}};
    for (const Case& c : cases) {
        m_view.SetColumnWidth(1, c.width);
        const auto texts = StartingWith(Paint({0, 0, 300, 100}), "text");
        const bool drawn = std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
            return t.find(" 0,1 ") != std::string::npos;
        });
        EXPECT_EQ(drawn, c.drawn) << "width " << c.width;
    }
}

TEST_F(TableViewPaintTest, AModelSmallerThanTheGridPaintsWithoutError)
{
    m_view.m_modelRows = 0;
    std::vector<std::string> calls;
    EXPECT_NO_THROW(calls = Paint({0, 0, 300, 100}));
    EXPECT_TRUE(StartingWith(calls, "text").empty());
    EXPECT_EQ(StartingWith(calls, "line").size(), 8u);

    // A grid without rows or columns paints its first lines and its background.
    CTestGridView empty;
    CRecordingCanvas canvas({0, 0, 50, 50});
    empty.OnDraw(canvas);
    EXPECT_EQ(canvas.m_calls, (std::vector<std::string>{"font Arial -12 400", "fill (0,0,50,50)",
                                                        "line 0,9 9,9", "line 9,0 9,9"}));
}

TEST_F(TableViewPaintTest, TheMouseFeedbackIsPaintedLast)
{
    // A block dragged one cell down and right: the selection, then a frame of 2 pixels.
    m_view.SetSelection(0, 0);
    m_view.OnLButtonDown(0, {50, 18});
    m_view.OnMouseMove(0, {140, 36});
    auto calls = Paint({0, 0, 300, 100});
    EXPECT_EQ(StartingWith(calls, "invert"),
              (std::vector<std::string>{"invert (10,10,97,27)", "invert (98,28,185,45)",
                                        "invert (100,30,183,43)"}));
    EXPECT_EQ(calls.back(), "invert (100,30,183,43)");
    m_view.OnLButtonUp(0, {140, 36});

    // A column border dragged 13 pixels right: the line where the border would go.
    m_view.ClearSelection();
    m_view.OnLButtonDown(0, {97, 30});
    m_view.OnMouseMove(0, {110, 30});
    calls = Paint({0, 0, 300, 100});
    EXPECT_EQ(StartingWith(calls, "invert"), (std::vector<std::string>{"invert (110,0,111,63)"}));
    m_view.OnLButtonUp(0, {110, 30});
    EXPECT_TRUE(StartingWith(Paint({0, 0, 300, 100}), "invert").empty());
}
