// The grid window under the offscreen platform: real mouse events through QTest select, drag
// and resize, and the painted pixels show the cells' texts and the selection.

#include "editor/GridTestSupport.h"
#include "ui/GridWidget.h"

#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Default geometry: rows 18 high from y = 9, columns 88 wide from x = 9.
QPoint CellCentre(int row, int column) { return {9 + 88 * column + 44, 9 + 18 * row + 9}; }

class GridWidgetTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_view.SetRowCount(6);
        m_view.SetColumnCount(4);
        m_widget = std::make_unique<CGridWidget>(&m_view);
        m_widget->resize(600, 300);
        m_widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_widget.get()));
    }
    QWidget* Viewport() { return m_widget->viewport(); }
    QImage Grab() { return Viewport()->grab().toImage(); }

    CTestGridView m_view;
    std::unique_ptr<CGridWidget> m_widget;
};

TEST_F(GridWidgetTest, APressAndReleaseSelectsACellAndClicksIt)
{
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, CellCentre(2, 1));
    ASSERT_TRUE(m_view.HasSelection());
    EXPECT_EQ(m_view.GetAnchor(), (CGridCell{2, 1}));
    EXPECT_EQ(m_view.m_hooks, std::vector<std::string>{"clicked 2,1"});
    EXPECT_EQ(m_view.GetMouseState(), CTableView::Idle);

    // The selected cell is painted inverted: its white background became black.
    const QImage image = Grab();
    const QPoint inside = CellCentre(2, 1) + QPoint(-40, -7);
    EXPECT_EQ(image.pixelColor(inside), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(CellCentre(3, 1) + QPoint(-40, -7)), QColor(Qt::white));
}

TEST_F(GridWidgetTest, PressingInARowMarginAndDraggingSelectsWholeRows)
{
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, QPoint(4, CellCentre(1, 0).y()));
    QTest::mouseMove(Viewport(), QPoint(4, CellCentre(3, 0).y()));
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, QPoint(4, CellCentre(3, 0).y()));
    EXPECT_EQ(m_view.GetAnchor(), (CGridCell{1, -1}));
    EXPECT_EQ(m_view.GetExtent(), (CGridCell{2, 0}));
    EXPECT_TRUE(m_view.IsCellSelected(3, 3));
    EXPECT_FALSE(m_view.IsCellSelected(4, 0));
}

TEST_F(GridWidgetTest, DraggingASelectedBlockMovesItsCells)
{
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, CellCentre(1, 1));
    QTest::mouseMove(Viewport(), CellCentre(2, 1));
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, CellCentre(2, 1));
    m_view.m_hooks.clear();

    QTest::mousePress(Viewport(), Qt::LeftButton, {}, CellCentre(1, 1));
    EXPECT_EQ(m_view.GetMouseState(), CTableView::DraggingCells);
    QTest::mouseMove(Viewport(), CellCentre(2, 2));
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, CellCentre(2, 2));
    // Released where the drag last was: that cell is offered the click first (not handled),
    // then the block moves down and right by one, the bottom row first.
    EXPECT_EQ(m_view.m_hooks, (std::vector<std::string>{"clicked 2,2", "move 1 2,1>3,2",
                                                        "move 1 1,1>2,2", "update"}));
    EXPECT_EQ(m_view.GetAnchor(), (CGridCell{2, 2}));
}

TEST_F(GridWidgetTest, DraggingAColumnBorderResizesTheColumnWithTheResizeCursor)
{
    const int border = 9 + 88 * 2;  // between columns 1 and 2
    const int y = CellCentre(1, 0).y();
    QTest::mouseMove(Viewport(), QPoint(border + 1, y));
    EXPECT_EQ(Viewport()->cursor().shape(), Qt::SizeHorCursor);
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, QPoint(border + 1, y));
    EXPECT_EQ(m_view.GetMouseState(), CTableView::ResizingColumn);
    QTest::mouseMove(Viewport(), QPoint(border + 31, y));
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, QPoint(border + 31, y));
    EXPECT_EQ(m_view.GetColumnWidth(1), 118);
    EXPECT_EQ(m_view.GetColumnWidth(2), 88);
    QTest::mouseMove(Viewport(), CellCentre(2, 2));
    EXPECT_EQ(Viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(GridWidgetTest, ADoubleClickReachesTheViewWithItsCell)
{
    QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, CellCentre(4, 3));
    EXPECT_EQ(StartingWith(m_view.m_hooks, "double"), std::vector<std::string>{"double 1 4,3"});
}

TEST_F(GridWidgetTest, TheScrollBarsFollowTheTableAndShiftTheHitTests)
{
    m_view.SetRowCount(100);
    // Bottom line 9 + 1800, + 3.
    EXPECT_EQ(m_widget->verticalScrollBar()->maximum(), 9 + 1800 + 3 - Viewport()->height());
    m_widget->verticalScrollBar()->setValue(180);
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, CellCentre(0, 0));
    EXPECT_EQ(m_view.GetAnchor(), (CGridCell{10, 0}));
}

// The keys through QTest: the arrows, Home, End and Shift reach the view; the current cell is
// scrolled into view; Enter is a double click on it; Page Down, which the view does not take,
// scrolls.
TEST_F(GridWidgetTest, KeysMoveTheSelectionAndTheCurrentCellStaysInSight)
{
    m_view.SetRowCount(100);
    m_view.SetColumnCount(20);
    EXPECT_EQ(m_widget->focusPolicy(), Qt::StrongFocus) << "Tab and a click give it the focus";
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, CellCentre(1, 1));
    m_view.m_hooks.clear();
    QTest::keyClick(m_widget.get(), Qt::Key_Down);
    QTest::keyClick(m_widget.get(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(m_view.GetAnchor(), (CGridCell{2, 1}));
    EXPECT_EQ(m_view.GetExtent(), (CGridCell{0, 1}));
    QTest::keyClick(m_widget.get(), Qt::Key_Return);
    EXPECT_EQ(m_view.m_hooks, std::vector<std::string>{"double 0 2,2"});

    // The last column is far to the right: End scrolls to it, and the selected cell is painted
    // inverted where it now stands.
    QTest::keyClick(m_widget.get(), Qt::Key_End);
    EXPECT_EQ(m_view.GetAnchor(), (CGridCell{2, 19}));
    const CPixelRect last = m_view.GetCellRect(2, 19);
    const int scrollX = m_widget->horizontalScrollBar()->value();
    EXPECT_GT(scrollX, 0);
    EXPECT_LE(last.right + 1 - scrollX, Viewport()->width());
    EXPECT_GE(last.left - scrollX, 0);
    const QPoint inside((last.left + last.right) / 2 - scrollX, last.top + 3);
    EXPECT_EQ(Grab().pixelColor(inside), QColor(Qt::black));
    // Ctrl+End: the last row comes into sight too; Ctrl+Home goes back to the top left corner
    // with the margins.
    QTest::keyClick(m_widget.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(m_view.GetAnchor(), (CGridCell{99, 19}));
    const int scrollY = m_widget->verticalScrollBar()->value();
    EXPECT_LE(m_view.GetCellRect(99, 19).bottom + 1 - scrollY, Viewport()->height());
    EXPECT_GE(m_view.GetCellRect(99, 19).top - scrollY, 0);
    QTest::keyClick(m_widget.get(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(m_view.GetAnchor(), (CGridCell{0, 0}));
    EXPECT_EQ(m_widget->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(m_widget->verticalScrollBar()->value(), 0);

    // Page Down is the scroll area's.
    QTest::keyClick(m_widget.get(), Qt::Key_PageDown);
    EXPECT_GT(m_widget->verticalScrollBar()->value(), 0);
    EXPECT_EQ(m_view.GetAnchor(), (CGridCell{0, 0}));
}

TEST_F(GridWidgetTest, ADetachedViewIsNeitherPaintedNorClicked)
{
    m_widget->SetView(nullptr);
    EXPECT_EQ(m_view.GetWindow(), nullptr);
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, CellCentre(1, 1));
    EXPECT_FALSE(m_view.HasSelection());
    const QImage image = Grab();
    EXPECT_EQ(image.pixelColor(CellCentre(1, 1)), QColor(Qt::white));
    // Grid lines are gone with the view.
    EXPECT_EQ(image.pixelColor(QPoint(9, 50)), QColor(Qt::white));
}

}  // namespace
