// Run-time table windows without a window: binding a window to its table by (number, name),
// following handlers that end, the lazy refresh through the update to-do list, the grid's
// counts, texts and column widths, and writing the table to a file.

#include "app/LoopbackAppTest.h"
#include "editor/GridTestSupport.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/containers/NumberArrays.h"
#include "editor/TableDataWindows.h"
#include "platform/EventLoop.h"
#include "protocol/InternalEvents.h"
#include "session/clients/GOrQHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// A running treatment as the table windows see it: its own table set; a CGEMMNextPeriod for
// it runs m_onEvent inside the event handling.
class CTablesHandler : public CGOrQHandler {
public:
    CMultiVarTable& GetDatabase() override { return m_tables; }
    void OnNextPeriod(CPlayer*, CGEMMNextPeriod*) override
    {
        if (m_onEvent)
            m_onEvent();
    }
    CTablesHandler& WithTable(const std::string& name, int records,
                              const std::vector<std::string>& variables = {"Period", "Profit"})
    {
        m_tables.AddTable(name);
        CVarTable* table = m_tables.FindTable(name);
        for (const std::string& variable : variables)
            table->AddVariable(variable, CValueReal(0));
        for (int r = 0; r < records; ++r)
            m_tables.AddRecord(name);
        return *this;
    }
    CVarTable& Table(const std::string& name) { return *m_tables.FindTable(name); }

    CMultiVarTable m_tables{1};
    std::function<void()> m_onEvent;
};

// Each letter 7 pixels wide.
class CFakeMeasure : public ITextMeasure {
public:
    int32_t MeasureTextWidth(const std::string& text) override { return int32_t(text.size()) * 7; }
};

// A view that counts its updates.
class CCountingView : public CTableDataView {
public:
    using CTableDataView::CTableDataView;
    void OnUpdate() override
    {
        ++m_updates;
        CTableDataView::OnUpdate();
    }
    int m_updates = 0;
};

// The windows of the test: one counting view per document, made at once.
class CFakeTableFrame : public ITableWindowFrame {
public:
    void CreateTableWindow(CTableDataDoc& document) override
    {
        auto view = std::make_unique<CCountingView>(document, &m_measure, 12);
        view->OnInitialUpdate();
        m_views[&document] = std::move(view);
    }
    void ShowTableWindows(CTableDataDoc& document) override
    {
        m_shown.push_back(document.GetTitle());
    }
    CFakeMeasure m_measure;
    std::map<const CTableDataDoc*, std::unique_ptr<CCountingView>> m_views;
    std::vector<std::string> m_shown;
};

class TableDataTest : public CLoopbackAppTest {
protected:
    void SetUp() override
    {
        CLoopbackAppTest::SetUp();
        m_windows = std::make_unique<CTableWindows>(*m_app, &m_frame);
        m_app->GetSession().SetSessionWindows(m_windows.get());
    }
    void TearDown() override
    {
        // Windows before the handlers and the application.
        m_frame.m_views.clear();
        m_windows.reset();
        m_app->GetSession().SetSessionWindows(nullptr);
        m_handlers.clear();
        CLoopbackAppTest::TearDown();
    }

    // A handler with the tables that build gives it, started with the next treatment number.
    CTablesHandler& Start(const std::function<void(CTablesHandler&)>& build = {})
    {
        m_handlers.push_back(std::make_unique<CTablesHandler>());
        CTablesHandler& handler = *m_handlers.back();
        if (build)
            build(handler);
        m_app->GetSession().RegisterHandler(handler, CLongArray());
        m_app->GetSession().StartGameOrQuester(handler);
        return handler;
    }
    static std::function<void(CTablesHandler&)> Tables(const std::string& name, int records)
    {
        return [=](CTablesHandler& h) { h.WithTable(name, records); };
    }
    CTableDataDoc& Open(int32_t number, const std::string& name)
    {
        CTableDataDoc* document = m_windows->OpenTableWindow(number, name);
        EXPECT_NE(document, nullptr);
        return *document;
    }
    CCountingView& View(const CTableDataDoc& document) { return *m_frame.m_views.at(&document); }
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        for (const auto& document : m_windows->GetDocuments())
            titles.push_back(document->GetTitle() + " #" +
                             std::to_string(document->GetTreatmentNumber()));
        return titles;
    }

    CFakeTableFrame m_frame;
    std::unique_ptr<CTableWindows> m_windows;
    std::vector<std::unique_ptr<CTablesHandler>> m_handlers;
};

TEST_F(TableDataTest, AWindowBindsLazilyByNumberAndName)
{
    Start().WithTable("subjects", 2).WithTable("globals", 1);
    Start().WithTable("subjects", 3);

    // Unbound: the most recently started handler that has the table.
    CTableDataDoc& subjects = Open(-1, "subjects");
    EXPECT_EQ(subjects.GetTitle(), "2 subjects table");
    EXPECT_EQ(View(subjects).GetRowCount(), 4);
    // The same command again: its number (-1) matches no bound window.
    Open(-1, "subjects");
    // A number names its handler; the session-level table wins over every handler.
    Open(1, "subjects");
    Open(-1, "globals");
    Open(-1, "clients");
    Open(7, "nowhere");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"2 subjects table #2", "2 subjects table #2",
                                                  "1 subjects table #1", "1 globals table #1",
                                                  "clients table #-2", "7 nowhere table #7"}));
    // A table that exists nowhere: an empty grid.
    EXPECT_EQ(View(*m_windows->GetDocuments().back()).GetRowCount(), 0);
    EXPECT_EQ(View(*m_windows->GetDocuments().back()).GetColumnCount(), 0);
}

TEST_F(TableDataTest, FindTableWindowMatchesTheNumberOrASessionLevelWindow)
{
    Start();
    Start();
    Start();
    Start();
    Start().WithTable("subjects", 1);  // treatment 5
    CTableDataDoc& five = Open(5, "subjects");
    CTableDataDoc& clients = Open(-1, "clients");
    struct CCase {
        int32_t number;
        std::string name;
        const CTableDataDoc* found;
    } cases[] = {{5, "subjects", &five},   {4, "subjects", nullptr}, {-1, "subjects", nullptr},
                 {5, "Subjects", nullptr}, {3, "clients", &clients}, {-1, "clients", &clients}};
    for (const CCase& c : cases)
        EXPECT_EQ(m_windows->FindTableWindow(c.number, c.name), c.found)
            << c.number << " " << c.name;
    // Opening what is open shows it.
    EXPECT_EQ(m_windows->OpenTableWindow(5, "subjects"), &five);
    EXPECT_EQ(m_frame.m_shown, std::vector<std::string>{"5 subjects table"});
}

TEST_F(TableDataTest, AWindowFollowsTheHandlersThatEndAndComeBack)
{
    CTablesHandler& first = Start().WithTable("subjects", 1);
    CTablesHandler& second = Start().WithTable("subjects", 4);
    CTableDataDoc& document = Open(-1, "subjects");
    ASSERT_EQ(document.GetTreatmentNumber(), 2);

    // Treatment 2 ends: the window lets go of its table at once and is detached.
    m_app->GetSession().RemoveHandler(second);
    EXPECT_EQ(document.GetCurrentTable(), &first.Table("subjects"));
    EXPECT_EQ(document.GetTitle(), "1 subjects table");
    EXPECT_EQ(View(document).GetRowCount(), 2);

    // No treatment left: empty, title kept.
    m_app->GetSession().RemoveHandler(first);
    EXPECT_EQ(document.GetCurrentTable(), nullptr);
    EXPECT_EQ(View(document).GetRowCount(), 0);
    EXPECT_EQ(document.GetTitle(), "1 subjects table");

    // A new treatment with the table: the window takes it when the treatment starts.
    Start(Tables("subjects", 2));
    EXPECT_EQ(document.GetTitle(), "3 subjects table");
    EXPECT_EQ(View(document).GetRowCount(), 3);
}

TEST_F(TableDataTest, AHandlerDeletedWhileItsWindowIsOpenIsNeverRead)
{
    Start().WithTable("subjects", 3);
    CTableDataDoc& document = Open(-1, "subjects");
    ASSERT_NE(document.GetCurrentTable(), nullptr);
    // Deleted without leaving the running handlers first (its set goes with it): the set's
    // destruction resets the window.
    m_app->GetSession().GetEventHandler().RemoveHandler(m_handlers.back().get());
    m_handlers.back().reset();
    EXPECT_EQ(document.GetCurrentTable(), nullptr);
    CRecordingCanvas canvas({0, 0, 1000, 1000});
    View(document).OnDraw(canvas);
    // No cell of the gone table is read: the one text drawn is the window's own, which says
    // why it is empty.
    const std::vector<std::string> texts = StartingWith(canvas.m_calls, "text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(document.GetNoTableText()), std::string::npos) << texts[0];
    m_windows->ProcessUpdateToDo();
    EXPECT_EQ(View(document).GetRowCount(), 0);
}

TEST_F(TableDataTest, SeveralChangesDuringOneEventCostOneRedrawAfterIt)
{
    CTablesHandler& handler = Start().WithTable("subjects", 1).WithTable("globals", 1);
    CTableDataDoc& subjects = Open(-1, "subjects");
    CTableDataDoc& globals = Open(-1, "globals");
    const int subjectsBefore = View(subjects).m_updates;
    const int globalsBefore = View(globals).m_updates;
    handler.m_onEvent = [&] {
        for (int i = 0; i < 5; ++i) {
            handler.Table("subjects").SetValue(1, 0, CValueReal(i));
            m_app->GetSession().UpdateTableWindowsOfHandler(&handler);
        }
        // Nothing is redrawn during the event.
        EXPECT_EQ(View(subjects).m_updates, subjectsBefore);
        EXPECT_EQ(m_windows->GetUpdateToDo().size(), 2u);
    };
    m_app->GetSession().PostEvent(std::make_unique<CGEMMNextPeriod>(handler.GetId(), 1));
    EXPECT_EQ(View(subjects).m_updates, subjectsBefore + 1);
    EXPECT_EQ(View(globals).m_updates, globalsBefore + 1);
    EXPECT_TRUE(m_windows->GetUpdateToDo().empty());
    EXPECT_EQ(View(subjects).GetCellText(1, 1), "4");
}

TEST_F(TableDataTest, EveryPathOfTheRuntimeRedrawsOnceAfterTheEvent)
{
    // The ways a running treatment or questionnaire tells the windows of a change: the
    // questionnaire's table change, the payment's rows of a table, the clock's update of every
    // handler's views. Each path, used several times during one event, redraws the window once
    // after the event, with the changed value.
    struct CCase {
        const char* path;
        std::function<void(CTablesHandler&)> tell;
    } cases[] = {
        {"OnTableChanged",
         [&](CTablesHandler& h) { m_app->GetSession().OnTableChanged(h.GetId(), "subjects"); }},
        {"RefreshTableWindowRows",
         [&](CTablesHandler& h) {
             m_app->GetSession().RefreshTableWindowRows(h.GetId(), "subjects", h.m_tables);
         }},
        {"UpdateAllHandlerViews",
         [&](CTablesHandler&) { m_app->GetSession().GetEventHandler().UpdateAllHandlerViews(); }},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.path);
        Start().WithTable("subjects", 1);
        CTablesHandler& handler = Start().WithTable("subjects", 2);
        CTableDataDoc& document = Open(handler.GetId(), "subjects");
        CTableDataDoc& other = Open(handler.GetId() - 1, "subjects");
        const int before = View(document).m_updates;
        const int otherBefore = View(other).m_updates;
        handler.m_onEvent = [&] {
            for (int i = 1; i <= 3; ++i) {
                handler.Table("subjects").SetValue(1, 1, CValueReal(i));
                c.tell(handler);
            }
            EXPECT_EQ(View(document).m_updates, before);
            const auto& toDo = m_windows->GetUpdateToDo();
            EXPECT_EQ(std::count(toDo.begin(), toDo.end(), &document), 1);
        };
        m_app->GetSession().PostEvent(std::make_unique<CGEMMNextPeriod>(handler.GetId(), 1));
        EXPECT_EQ(View(document).m_updates, before + 1);
        EXPECT_EQ(View(document).GetCellText(2, 1), "3");
        EXPECT_TRUE(m_windows->GetUpdateToDo().empty());
        // The window of the other treatment's table is not asked to redraw.
        if (std::string(c.path) != "UpdateAllHandlerViews") {
            EXPECT_EQ(View(other).m_updates, otherBefore);
        }
        m_frame.m_views.clear();
        while (!m_windows->GetDocuments().empty())
            m_windows->CloseDocument(*m_windows->GetDocuments().back());
    }

    // A set without the table, a table without a window: nothing is queued.
    CTablesHandler& handler = Start().WithTable("globals", 1);
    m_app->GetSession().RefreshTableWindowRows(handler.GetId(), "subjects", handler.m_tables);
    m_app->GetSession().OnTableChanged(handler.GetId(), "globals");
    EXPECT_TRUE(m_windows->GetUpdateToDo().empty());
}

TEST_F(TableDataTest, ATableNamedTimeIsRedrawnAtOnceDuringTheEvent)
{
    CTablesHandler& handler = Start().WithTable("time", 1);
    CTableDataDoc& document = Open(handler.GetId(), "time");
    const int before = View(document).m_updates;
    handler.m_onEvent = [&] {
        handler.Table("time").SetValue(1, 0, CValueReal(7));
        m_app->GetSession().OnTableChanged(handler.GetId(), "time");
        EXPECT_EQ(View(document).m_updates, before + 1);
        EXPECT_EQ(View(document).GetCellText(1, 1), "7");
        m_app->GetSession().RefreshTableWindowRows(handler.GetId(), "time", handler.m_tables);
        EXPECT_EQ(View(document).m_updates, before + 2);
    };
    m_app->GetSession().PostEvent(std::make_unique<CGEMMNextPeriod>(handler.GetId(), 1));
    EXPECT_EQ(View(document).m_updates, before + 2);
}

TEST_F(TableDataTest, AWindowQueuedByTheRuntimeSurvivesItsHandlerDeletedInTheSameEvent)
{
    CTablesHandler& first = Start().WithTable("subjects", 1);
    Start().WithTable("subjects", 4);
    CTableDataDoc& document = Open(-1, "subjects");
    ASSERT_EQ(document.GetTreatmentNumber(), 2);
    first.m_onEvent = [&] {
        // Treatment 2's window is queued by each path, then treatment 2 ends and is deleted
        // before the queued refresh runs.
        CTablesHandler& second = *m_handlers.back();
        m_app->GetSession().OnTableChanged(2, "subjects");
        m_app->GetSession().RefreshTableWindowRows(2, "subjects", second.m_tables);
        m_app->GetSession().GetEventHandler().UpdateAllHandlerViews();
        m_app->GetSession().RemoveHandler(second);
        m_handlers.pop_back();
    };
    m_app->GetSession().PostEvent(std::make_unique<CGEMMNextPeriod>(first.GetId(), 1));
    EXPECT_EQ(document.GetCurrentTable(), &first.Table("subjects"));
    EXPECT_EQ(document.GetTitle(), "1 subjects table");
    EXPECT_EQ(View(document).GetRowCount(), 2);
    CRecordingCanvas canvas({0, 0, 1000, 1000});
    View(document).OnDraw(canvas);
    EXPECT_EQ(StartingWith(canvas.m_calls, "text").size(), 4u);
}

TEST_F(TableDataTest, TheGridShowsNamesAndFileTextsAndWidensLongNames)
{
    CTablesHandler& handler = Start().WithTable("subjects", 2, {"Period", "AVeryLongVariableName"});
    CVarTable& table = handler.Table("subjects");
    table.AddVariable("Text", CValueString(""));
    table.SetValue(0, 1, CValueReal(2.5));
    table.SetValue(2, 0, CValueString("a\tb"));
    CTableDataDoc& document = Open(-1, "subjects");
    CCountingView& view = View(document);
    ASSERT_EQ(view.GetRowCount(), 3);
    ASSERT_EQ(view.GetColumnCount(), 3);
    struct CCase {
        int32_t row, column;
        std::string text;
    } cases[] = {{0, 0, "Period"}, {0, 1, "AVeryLongVariableName"},
                 {1, 0, "0"},      {2, 0, "2.5"},
                 {3, 0, ""},       {0, 3, ""}};
    for (const CCase& c : cases)
        EXPECT_EQ(view.GetCellText(c.row, c.column), c.text) << c.row << "," << c.column;
    EXPECT_EQ(view.GetCellText(1, 2), table.GetValueCell(2, 0)->GetFileText());

    // 6 letters: 42 x 1.05 + 6 = 50 stays at the default 60; 21 letters: 147 x 1.05 + 6 =
    // 160.35 -> 160.
    EXPECT_EQ(view.GetColumnWidth(0), 60);
    EXPECT_EQ(view.GetColumnWidth(1), 160);
    EXPECT_EQ(view.GetRowHeight(0), 18);

    // Texts at the bottom of their cells, centred when they fit, else from the left.
    CRecordingCanvas canvas({0, 0, 1000, 1000});
    view.OnDraw(canvas);
    const auto texts = StartingWith(canvas.m_calls, "text");
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts[0], "text (10,10,69,27) Period 12");
    // A table without records: the header row only.
    handler.WithTable("empty", 0);
    EXPECT_EQ(View(Open(-1, "empty")).GetRowCount(), 1);
}

// Each column is as wide as the texts it has shown (width x 1.05 + 6 with 7 pixels a letter):
// a value wider than its name widens the column at the paint that draws it (and the grid is
// drawn again, the value whole and centred); only drawn cells count; a column never narrows,
// and one the experimenter resized keeps its width.
TEST_F(TableDataTest, ColumnsWidenForTheValuesTheyShow)
{
    CTablesHandler& handler = Start().WithTable("launches", 40, {"TreatmentNumber"});
    CVarTable& table = handler.Table("launches");
    table.AddVariable("File", CValueString(""));
    table.AddVariable("Status", CValueString(""));
    table.SetValue(1, 0, CValueString("public_goods_9.vxt"));                 // 20 with quotes: 153
    table.SetValue(1, 39, CValueString("a_much_longer_treatment_file.vxt"));  // 34: 255
    CTableDataDoc& document = Open(-1, "launches");
    CCountingView& view = View(document);
    CRecordingGridWindow window;
    view.SetWindow(&window);
    // "TreatmentNumber": 15 letters, 116; "File" and "Status" keep the default 60.
    ASSERT_EQ(view.GetColumnWidth(0), 116);
    ASSERT_EQ(view.GetColumnWidth(1), 60);

    // The first rows are in sight.
    const CPixelRect top{0, 0, 1000, 200};
    auto paint = [&](const CPixelRect& clip) {
        CRecordingCanvas canvas(clip);
        window.m_invalidations.clear();
        view.OnDraw(canvas);
        return StartingWith(canvas.m_calls, "text");
    };
    paint(top);
    EXPECT_EQ(view.GetColumnWidth(1), 153);
    EXPECT_EQ(window.m_invalidations, std::vector<std::string>{"all"});
    const auto texts = paint(top);
    EXPECT_TRUE(window.m_invalidations.empty()) << "a grid that fits is drawn once";
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [](const std::string& t) {
                               return t.find(" \"public_goods_9.vxt\" 12") != std::string::npos;
                           }),
              texts.end())
        << "centred";
    EXPECT_EQ(view.GetColumnWidth(0), 116) << "no value is wider than the name";

    // A value changed at run time widens its column at the next paint; a shorter one later
    // leaves the width.
    table.SetValue(2, 0, CValueString("finished_and_paid"));  // 19 with quotes: 145
    view.OnUpdate();
    paint(top);
    EXPECT_EQ(view.GetColumnWidth(2), 145);
    table.SetValue(2, 0, CValueString("ok"));
    view.OnUpdate();
    paint(top);
    EXPECT_EQ(view.GetColumnWidth(2), 145);

    // The last record counts once it is drawn.
    EXPECT_EQ(view.GetColumnWidth(1), 153);
    paint({0, 600, 1000, 800});
    EXPECT_EQ(view.GetColumnWidth(1), 255);

    // A column the experimenter made narrower keeps its width.
    view.SetColumnWidth(1, 90);
    view.SetColumnWidth(2, 60);
    paint({0, 0, 1000, 800});
    EXPECT_EQ(view.GetColumnWidth(1), 90);
    EXPECT_EQ(view.GetColumnWidth(2), 60);
    view.SetWindow(nullptr);
}

TEST_F(TableDataTest, SaveAsSaveAndExportWriteTheTableOrSayItIsEmpty)
{
    CTablesHandler& handler = Start().WithTable("subjects", 1);
    handler.Table("subjects").SetValue(1, 0, CValueReal(12.5));
    CTableDataDoc& document = Open(-1, "subjects");
    const std::string expected = "subjects\tPeriod\tProfit\r\nsubjects\t0\t12.5\r\n";

    EXPECT_FALSE(document.DoFileSave());  // never saved: no path, no message
    ASSERT_TRUE(document.OnSaveDocument(Wd("out.txt")));
    EXPECT_EQ(m_dir.Read("out.txt"), expected);
    handler.Table("subjects").SetValue(1, 0, CValueReal(3));
    EXPECT_TRUE(document.DoFileSave());
    EXPECT_EQ(m_dir.Read("out.txt"), "subjects\tPeriod\tProfit\r\nsubjects\t0\t3\r\n");

    CScriptedSaveDialog dialog;
    CScopedFileDialogUi scopedDialog(dialog);
    dialog.m_answers = {Wd("export.txt")};
    document.OnFileExportTable();
    EXPECT_EQ(dialog.m_asked, std::vector<std::string>{".txt subjects"});
    EXPECT_EQ(m_dir.Read("export.txt"), "subjects\tPeriod\tProfit\r\nsubjects\t0\t3\r\n");

    // No such table anywhere.
    CTableDataDoc& missing = Open(-1, "summary");
    missing.OnFileExportTable();
    EXPECT_FALSE(missing.OnSaveDocument(Wd("none.txt")));
    EXPECT_FALSE(missing.DoFileSave());
    EXPECT_EQ(m_ui.m_shown,
              (std::vector<std::string>{"Table is empty", "Table is empty", "Table is empty"}));
    EXPECT_FALSE(document.OnSaveDocument(m_dir.Path() + "/no/such/dir/x.txt"));
    EXPECT_EQ(m_ui.m_shown.back(), "File could not be saved.");
}

TEST_F(TableDataTest, ClosingAWindowTakesItsDocumentOutOfTheListsAndTheTableSets)
{
    CTablesHandler& handler = Start().WithTable("subjects", 1);
    CTableDataDoc& document = Open(-1, "subjects");
    handler.m_onEvent = [&] {
        m_app->GetSession().UpdateTableWindowsOfHandler(&handler);
        ASSERT_EQ(m_windows->GetUpdateToDo().size(), 1u);
        // The window closes while its update waits.
        m_frame.m_views.erase(&document);
        m_windows->CloseDocument(document);
        EXPECT_TRUE(m_windows->GetUpdateToDo().empty());
    };
    m_app->GetSession().PostEvent(std::make_unique<CGEMMNextPeriod>(handler.GetId(), 1));
    EXPECT_TRUE(m_windows->GetDocuments().empty());
    // The set's structure changes reach no handler of the closed document.
    handler.m_tables.RemoveTable("subjects");
}

}  // namespace
