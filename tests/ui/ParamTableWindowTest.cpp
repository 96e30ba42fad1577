// The parameter table window under the offscreen platform: real mouse and key events drag a
// block (copied, the origin kept), edit a cell by double click (the document becomes modified)
// and run Partner with Ctrl+0 on a selection.

#include "core/messages/Message.h"
#include "session/documents/ServerDoc.h"
#include "treatment/params/GameParam.h"
#include "treatment/params/GenParam.h"
#include "treatment/params/Params.h"
#include "ui/GridWidget.h"
#include "ui/ParamTableWindow.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Rows 30 high from y = 9, columns 90 wide from x = 9.
QPoint CellCentre(int row, int column) { return {9 + 90 * column + 45, 9 + 30 * row + 15}; }

class CConfirmingEditor : public IParamCellEditor {
public:
    bool EditParam(CParam& object, CGenParam&, CPeriodParam*, CRole*) override
    {
        object.SetName("edited");
        ++m_edits;
        return true;
    }
    int m_edits = 0;
};

class ParamTableWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_doc.OnNewDocument();
        CGameParam& t = m_doc.GetTreatment();
        t.GetGenParam().numsubjects = 4;
        t.GetGenParam().numgroups = 2;
        t.GetGenParam().numactualperiods = 3;
        t.AdjustParamTable();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                Cell(r, c).SetName(std::to_string(r) + "." + std::to_string(c));
                Cell(r, c).SetGroup(9);
            }
        m_window = std::make_unique<CPGXTableView>(m_doc);
        m_window->SetCellEditor(&m_editor);
        m_window->OnInitialUpdate(12);
        m_doc.SetModifiedFlag(false);
        m_window->GetWidget()->resize(600, 300);
        m_window->GetWidget()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window->GetWidget()));
    }
    CSubjectParam& Cell(int r, int c)
    {
        return *m_doc.GetTreatment().GetParamTable().GetCell(r, c);
    }
    QWidget* Viewport() { return m_window->GetWidget()->viewport(); }

    CRecordingMessageUi m_ui;
    CScopedMessageUi m_scopedUi{m_ui};
    CConfirmingEditor m_editor;
    CServerDoc m_doc;
    std::unique_ptr<CPGXTableView> m_window;
};

TEST_F(ParamTableWindowTest, DraggingABlockCopiesItAndKeepsTheOrigin)
{
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, CellCentre(1, 1));
    QTest::mouseMove(Viewport(), CellCentre(1, 2));
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, CellCentre(1, 2));
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, CellCentre(1, 1));
    QTest::mouseMove(Viewport(), CellCentre(2, 3));
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, CellCentre(2, 3));
    EXPECT_EQ(Cell(0, 0).GetName(), "0.0");
    EXPECT_EQ(Cell(0, 1).GetName(), "0.1");
    EXPECT_EQ(Cell(1, 2).GetName(), "0.0");
    EXPECT_EQ(Cell(1, 3).GetName(), "0.1");
    EXPECT_EQ(Cell(1, 0).GetName(), "1.0");
    EXPECT_TRUE(m_doc.IsModified());
}

TEST_F(ParamTableWindowTest, ADoubleClickEditsTheCellAndModifiesTheDocument)
{
    QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, CellCentre(2, 3));
    EXPECT_EQ(m_editor.m_edits, 1);
    EXPECT_EQ(Cell(1, 2).GetName(), "edited");
    EXPECT_TRUE(m_doc.IsModified());
}

// From the keyboard: the arrows move between the cells, Enter edits the current cell as a
// double click does, and Ctrl+C and Ctrl+V copy a block selected with Shift+arrows.
TEST_F(ParamTableWindowTest, TheArrowsMoveBetweenCellsAndEnterEditsOne)
{
    QWidget* grid = m_window->GetWidget();
    grid->setFocus();
    // From the corner: down to the first period, right to the third subject.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right})
        QTest::keyClick(grid, key);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(m_editor.m_edits, 1);
    EXPECT_EQ(Cell(0, 2).GetName(), "edited");
    EXPECT_TRUE(m_doc.IsModified());
    // Two cells of the first period copied onto the second's.
    QTest::keyClick(grid, Qt::Key_Home);
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Left);
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Cell(1, 0).GetName(), "0.0");
    EXPECT_EQ(Cell(1, 1).GetName(), "0.1");
    EXPECT_EQ(Cell(1, 2).GetName(), "1.2");
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(ParamTableWindowTest, CtrlZeroMakesPartnersOfTheSelection)
{
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, CellCentre(2, 1));
    QTest::mouseMove(Viewport(), CellCentre(3, 4));
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, CellCentre(3, 4));
    m_window->GetWidget()->setFocus();
    QTest::keyClick(m_window->GetWidget(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(Cell(0, 0).GetGroup(), 9);
    for (int r = 1; r < 3; ++r) {
        EXPECT_EQ(Cell(r, 0).GetGroup(), 1);
        EXPECT_EQ(Cell(r, 1).GetGroup(), 1);
        EXPECT_EQ(Cell(r, 2).GetGroup(), 2);
        EXPECT_EQ(Cell(r, 3).GetGroup(), 2);
    }
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(ParamTableWindowTest, TheKeptLayoutIsTakenWhenItsCountsMatch)
{
    m_window->SetColumnWidth(2, 40);
    m_window->HandBackState(m_doc);
    CPGXTableView again(m_doc);
    again.OnInitialUpdate(12);
    EXPECT_EQ(again.GetColumnWidth(2), 40);
    m_doc.m_rowHeights.Add(5);  // one more than the rows: not taken
    CPGXTableView third(m_doc);
    third.OnInitialUpdate(12);
    EXPECT_EQ(third.GetRowHeight(1), 30);
}

}  // namespace
