// The windows that watch a session, in the real main window under the offscreen platform, while
// two scripted clients play the example ultimatum game over loopback: the Connection Monitor and
// a "subjects" table window follow every step without being asked (the clients' inputs, the
// periods, the treatment's end), and both open wide enough to show every column.

#include "LoopbackFrameFixture.h"

#include "app/LauncherSubject.h"
#include "calc/tables/VarTable.h"
#include "core/files/ImportFile.h"
#include "platform/Format.h"
#include "session/game/Game.h"
#include "treatment/params/StateNames.h"
#include "ui/GridWidget.h"
#include "ui/QtText.h"

#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <functional>

namespace {

class SessionWindowsLiveTest : public CLoopbackFrameTest {
protected:
    SessionWindowsLiveTest() { m_runStartUp = true; }

    void SetUp() override
    {
        // The clients read what the server sends through the same registry.
        RegisterCoreClasses();
        CLoopbackFrameTest::SetUp();
        m_frame->resize(1600, 700);
    }

    CTableDataWindow* SubjectsWindow()
    {
        for (EEXWEMDIChildWindow* child : m_frame->GetChildWindows())
            if (auto* window = dynamic_cast<CTableDataWindow*>(child))
                return window;
        return nullptr;
    }
    // The values of a variable in the subjects window, by record.
    std::vector<std::string> SubjectsColumn(const std::string& variable)
    {
        std::vector<std::string> texts;
        const CTableDataView& view = SubjectsWindow()->GetView();
        for (int column = 0; column < view.GetColumnCount(); ++column)
            if (view.GetCellText(0, column) == variable)
                for (int row = 1; row < view.GetRowCount(); ++row)
                    texts.push_back(view.GetCellText(row, column));
        return texts;
    }

    // The subjects answer what they are asked until the condition holds (checked after every
    // message and every short wait, while the server's loop runs); false at the deadline.
    bool PlayUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            for (size_t i = 0; i < m_clients.size(); ++i) {
                std::unique_ptr<CGameEvent> event =
                    m_clients[i]->Receive(std::chrono::milliseconds(5));
                if (event)
                    if (std::unique_ptr<CGameEvent> answer = m_subjects[i].OnEvent(*event)) {
                        EXPECT_TRUE(m_clients[i]->Send(*answer));
                    }
                if (done())
                    return true;
            }
        }
        return false;
    }

    // Whether the window's grid shows something on its first line (the grid's lines or a text)
    // rather than an empty area.
    static bool ShowsText(CTableDataWindow& window)
    {
        const QImage image = window.GetGrid().viewport()->grab().toImage();
        const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
        for (int y = CTableDataView::kNoTableMargin; y < CTableDataView::kNoTableMargin + 16; ++y)
            for (int x = CTableDataView::kNoTableMargin; x < 200 && x < image.width(); ++x)
                if (image.pixel(x, y) != background)
                    return true;
        return false;
    }

    std::vector<CLauncherSubject> m_subjects{CLauncherSubject(0), CLauncherSubject(1)};
};

TEST_F(SessionWindowsLiveTest, TheMonitorAndASubjectsWindowFollowTwoClientsThroughATreatment)
{
    m_frame->ExecuteCommand(cmdConnectionMonitor);
    // All seven columns in sight.
    EXPECT_EQ(Monitor()->GetGrid().horizontalScrollBar()->maximum(), 0);
    CLongArray list;
    ConnectPlayers(2, list);
    Matcher().MarkSelected(list);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"client name", "pc1", "pc2"}));

    EEXImportFile file(VX_SOURCE_DIR "/examples/ultimatum.txt");
    auto game = std::make_unique<CGame>();
    ASSERT_TRUE(game->ImportText(file));
    // Opened before the treatment starts: empty, at its default size.
    m_frame->ExecuteCommand(cmdSubjectsTable);
    ASSERT_NE(SubjectsWindow(), nullptr);
    EXPECT_EQ(SubjectsWindow()->GetView().GetColumnCount(), 0);
    EXPECT_EQ(SubjectsWindow()->width(), 520);
    // It says why it is empty.
    EXPECT_EQ(SubjectsWindow()->GetDocument().GetNoTableText(),
              "No running treatment has a table \"subjects\".");
    EXPECT_TRUE(ShowsText(*SubjectsWindow()));
    m_app->GetSession().StartAdoptedHandler(std::move(game), list);

    // The first stage: the proposer is in it, the responder waits; both windows show it.
    const auto offerStage = [&] {
        std::vector<std::string> states = Column(4);
        std::sort(states.begin(), states.end());
        return states == std::vector<std::string>{"*** Offer ***", "- Offer -", "state"};
    };
    ASSERT_TRUE(PlayUntil(offerStage)) << Column(4)[1] << " " << Column(4)[2];
    EXPECT_EQ(Column(3), (std::vector<std::string>{"treatment", "1", "1"}));
    EXPECT_EQ(FromQString(SubjectsWindow()->windowTitle()), "1 subjects table");
    EXPECT_EQ(SubjectsColumn("Subject"), (std::vector<std::string>{"1", "2"}));
    // Its table came: the window widened from its default size to show every column (the main
    // window has the room).
    EXPECT_GT(SubjectsWindow()->width(), 520);
    EXPECT_EQ(SubjectsWindow()->GetGrid().horizontalScrollBar()->maximum(), 0);

    // The proposer's offer reaches the window with no refresh asked for.
    const std::string offer = StrFormat("%g", CLauncherSubject::kOffer);
    ASSERT_TRUE(PlayUntil([&] {
        const std::vector<std::string> offers = SubjectsColumn("Offer");
        return std::count(offers.begin(), offers.end(), offer) == 1;
    }));
    // Then the periods go by in both windows.
    ASSERT_TRUE(PlayUntil([&] {
        return SubjectsColumn("Period") == std::vector<std::string>{"3", "3"};
    }));

    // The treatment ends: the clients are ready again, the window lets go of the table and
    // keeps its title.
    ASSERT_TRUE(PlayUntil([&] {
        return Column(4) == std::vector<std::string>{"state", "Ready", "Ready"};
    }));
    EXPECT_TRUE(PlayUntil([&] { return SubjectsWindow()->GetView().GetRowCount() == 0; }));
    EXPECT_EQ(Column(3), (std::vector<std::string>{"treatment", "---", "---"}));
    EXPECT_EQ(SubjectsWindow()->GetDocument().GetCurrentTable(), nullptr);
    EXPECT_EQ(FromQString(SubjectsWindow()->windowTitle()), "1 subjects table");
    // It says that its treatment ended, in place of an empty area.
    EXPECT_EQ(SubjectsWindow()->GetDocument().GetNoTableText(), CTableDataDoc::kTreatmentEndedText);
    EXPECT_TRUE(ShowsText(*SubjectsWindow()));
    for (const CLauncherSubject& subject : m_subjects)
        EXPECT_EQ(subject.Inputs(), 3);
    // Both still paint.
    EXPECT_FALSE(Monitor()->GetGrid().viewport()->grab().isNull());
    EXPECT_FALSE(SubjectsWindow()->GetGrid().viewport()->grab().isNull());
}

// A keyboard user works the Connection Monitor: the arrows and Space mark the clients for a
// start, F5 starts the treatment opened before (the monitor is the active window), End and
// Space set the stop-after-this-period mark; every column is as wide as the texts it shows.
TEST_F(SessionWindowsLiveTest, AKeyboardUserMarksClientsStartsAndStopsFromTheMonitor)
{
    m_subjects.push_back(CLauncherSubject(2));
    CLongArray list;
    ConnectPlayers(3, list);
    ASSERT_NE(m_frame->GetDocuments().OpenDocumentFile(VX_SOURCE_DIR "/examples/ultimatum.vxt"),
              nullptr);
    m_frame->ExecuteCommand(cmdConnectionMonitor);
    ASSERT_NE(Monitor(), nullptr);
    QApplication::setActiveWindow(m_frame.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    CGridWidget& grid = Monitor()->GetGrid();
    grid.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.hasFocus(); }));

    // pc2 and pc3: down to pc2, Space; Shift+Down takes pc3 along, Space marks both (as pc3's
    // mark would be set by a click).
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"selected", "[  ]", "[x]", "[  ]"}));
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"selected", "[  ]", "[x]", "[x]"}));

    // F5 from the monitor starts the ultimatum game with the marked clients.
    EXPECT_TRUE(m_frame->GetCommandState(cmdStartTreatment).enabled);
    QTest::keyClick(&grid, Qt::Key_F5);
    const auto offerStage = [&] {
        std::vector<std::string> states = Column(4);
        std::sort(states.begin() + 2, states.end());
        return states == std::vector<std::string>{"state", GetStateName(stateReady),
                                                  "*** Offer ***", "- Offer -"};
    };
    ASSERT_TRUE(PlayUntil(offerStage)) << Column(4)[1] << " " << Column(4)[2];
    EXPECT_EQ(Column(3), (std::vector<std::string>{"treatment", "---", "1", "1"}));

    // End goes to the stop mark of pc3's row; Space sets it (for the treatment: both players).
    QTest::keyClick(&grid, Qt::Key_End);
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(Column(6), (std::vector<std::string>{"stop after period", "[  ]", "[x]", "[x]"}));

    // Each column is as wide as what it shows, in the grid's font.
    grid.viewport()->grab();
    grid.viewport()->grab();
    CQtTextMeasure measure;
    const CConnectionView& view = Monitor()->GetView();
    measure.SetView(&view);
    for (int column = 0; column < view.GetColumnCount(); ++column)
        for (int row = 0; row < view.GetRowCount(); ++row) {
            const std::string text = view.GetCellText(row, column);
            EXPECT_GE(view.GetColumnWidth(column),
                      ColumnWidthForText(measure.MeasureTextWidth(text)))
                << text;
        }

    // The period ends and so does the treatment: the two played one period.
    ASSERT_TRUE(PlayUntil([&] {
        return Column(4) == std::vector<std::string>{"state", GetStateName(stateReady),
                                                     GetStateName(stateReady),
                                                     GetStateName(stateReady)};
    })) << Column(4)[2];
    EXPECT_EQ(m_subjects[0].Inputs(), 0);
    EXPECT_EQ(m_subjects[1].Inputs() + m_subjects[2].Inputs(), 2);
}

}  // namespace
