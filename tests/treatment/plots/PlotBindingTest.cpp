// Plot boxes and plot items before and during a run: the variable passes in the items' table
// contexts, compiling once with the fallbacks of empty settings, and the evaluation of the
// compiled settings into pixels.

#include "calc/lang/VarTableCursor.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "treatment/geometry/PlotGeometry.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"
#include "treatment/elements/Programs.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// One pixel per world unit, the origin at pixel (0, 0).
PlotMapping UnitMapping()
{
    // Fields not set here keep their defaults. Pixel y runs downwards, so a positive world y gets
    // a negative pixel y: world (20, 2) lands on pixel (20, -2), which explains the signs in the
    // expected points below.
    PlotMapping mapping;
    mapping.xUnitsPerPixel = 1;
    mapping.yUnitsPerPixel = 1;
    return mapping;
}

// Flattens the context stack to (table, current record) pairs, outermost level first. Comparing it
// with the expected levels after a pass shows that each pushed or popped level was put back,
// including its record number.
std::vector<std::pair<std::string, int>> Contexts(const CMultiVarTable& tables)
{
    // GetContexts fills two parallel lists, so entry i of the names belongs to entry i of the
    // records.
    std::vector<std::string> names;
    CLongArray records;
    tables.GetContexts(names, records);
    std::vector<std::pair<std::string, int>> levels;
    for (size_t i = 0; i < names.size(); ++i)
        levels.emplace_back(names[i], records.GetAt(int(i)));
    return levels;
}

using Levels = std::vector<std::pair<std::string, int>>;

// The full set of a treatment: "globals" (Period 2, q 7, ps 5), "subjects" (Subject 1 and 2,
// sv 5, the array w[1..3]) and "contracts" (cx 10 and 20, cy 1 and 2), in the context of
// globals and the first subject; the session set has the same tables without variables.
class PlotBindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_full.SetNumSubjects(2);
        m_full.AddTable("globals");
        // The reference is fetched after AddTable and is finished with before the next table is
        // added, so it never has to outlive a change to the list of tables.
        CVarTable& globals = *m_full.FindTable("globals");
        globals.AddVariable("Period", CValueInt(2));
        globals.AddVariable("q", CValueReal(7));
        globals.AddVariable("ps", CValueReal(5));
        // The variables come first because the new record takes their prototype values: record 0
        // then holds Period 2, q 7 and ps 5 without being set separately.
        globals.AddRecord();

        m_full.AddTable("subjects");
        CVarTable& subjects = *m_full.FindTable("subjects");
        // The 0 is just the prototype. The loop below overwrites it in each new record, so record
        // 0 holds Subject 1 and record 1 holds Subject 2.
        subjects.AddVariable("Subject", CValueInt(0));
        subjects.AddVariable("sv", CValueReal(5));
        // Low bound 1, high bound 3, step 1. The array takes three columns, which matters for the
        // column counts checked later.
        subjects.DefineArray("w", 1, 3, 1, CValueReal(0));
        for (int s = 1; s <= 2; ++s)
            subjects.SetValueByName("Subject", subjects.AddRecord(), CValueInt(s));

        m_full.AddTable("contracts");
        CVarTable& contracts = *m_full.FindTable("contracts");
        contracts.AddVariable("cx", CValueReal(0));
        contracts.AddVariable("cy", CValueReal(0));
        for (int r = 0; r < 2; ++r) {
            contracts.AddRecord();
            contracts.SetValueByName("cx", r, CValueReal(10.0 * (r + 1)));
            contracts.SetValueByName("cy", r, CValueReal(r + 1.0));
        }
        // "contracts" is left out of the context on purpose of the lookups: cx and cy are unknown
        // until a level for that table is pushed. The current subject is record 0, so sv evaluates
        // to 5 and Subject to 1.
        m_full.SetContext2("globals", 0, "subjects", 0);

        for (const char* name : {"globals", "subjects", "contracts"})
            m_session.AddTable(name);
        // The session tables have no records, so "subjects" stands at record -1. The passes must
        // bring back this -1 as well as the table name.
        m_session.SetContext2("globals", 0, "subjects", -1);
    }

    bool Has(const CMultiVarTable& set, const std::string& table, const std::string& name) const
    {
        // Looks at the declaration, not at a record, so it also works on the session tables
        // without records. The table itself must exist, since the result of FindTable is used
        // unchecked.
        return set.FindTable(table)->GetPrototype(name) != nullptr;
    }
    bool IsArray(const CMultiVarTable& set, const std::string& table, const std::string& name,
                 double& low, double& high) const
    {
        // The step is compared once the bounds have been found. An array with a step other than 1
        // counts as no array here, and the caller reads low and high after a true result.
        double step = 0;
        return set.FindTable(table)->GetArrayBounds(name, low, high, step) && step == 1.0;
    }

    CMultiVarTable m_full;
    CMultiVarTable m_session;
    // Shared by the passes as their position in the tree. A pass that extends it must shorten it
    // again, so it has to be empty once the pass returns.
    EEXStageTreeItemPath m_path;
    // Must stay declared before m_scopedUi: members are constructed in this order and destroyed in
    // reverse, so the recorder exists for as long as the scope object that refers to it.
    CRecordingMessageUi m_ui;
    CScopedMessageUi m_scopedUi{m_ui};
};

template <class T>
T* AddChild(EEXPlotItem& parent)
{
    // The parent's list takes ownership. The returned pointer is for setting fields and must not
    // be deleted or used after the parent is gone.
    return parent.m_children.Add(std::make_unique<T>());
}

template <class T>
T* AddItem(EEXPlotWindow& box)
{
    return box.m_plotItems.Add(std::make_unique<T>());
}
}  // namespace

// ---- The variable passes ------------------------------------------------------------------------

TEST_F(PlotBindingTest, NewInputDeclaresItsVariablesInItsTable)
{
    EEXPlotInput input;
    input.table = "contracts";
    input.xvariable = "px";
    input.yvariable = "3";  // a number names no variable
    input.eventtime = "et";
    // "contracts" is not in the current context, so the pass has to enter it for the declaration
    // and leave it again, which the context comparison below verifies.
    input.DeclareVariables(m_full, &m_path);
    EXPECT_TRUE(Has(m_full, "contracts", "px"));
    EXPECT_TRUE(Has(m_full, "contracts", "et"));
    EXPECT_FALSE(Has(m_full, "subjects", "px"));
    // cx, cy, px and et make four columns; the "3" has added none.
    EXPECT_EQ(m_full.FindTable("contracts")->GetColumnCount(), 4);
    EXPECT_EQ(Contexts(m_full), (Levels{{"globals", 0}, {"subjects", 0}}));

    // For "subjects" no level is pushed: the current record is the subject's.
    input.table = "subjects";
    // The same input is reused with new settings, and the two emptied names declare nothing, so sx
    // is the single new column.
    input.xvariable = "sx";
    input.yvariable = "";
    input.eventtime = "";
    input.DeclareVariables(m_full, &m_path);
    EXPECT_TRUE(Has(m_full, "subjects", "sx"));
    EXPECT_FALSE(Has(m_full, "contracts", "sx"));
    EXPECT_EQ(m_full.FindTable("subjects")->GetColumnCount(), 6);  // Subject sv w[1..3] sx
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(PlotBindingTest, SelectInputInsideAGraphDeclaresOutsideTheGraphsTable)
{
    EEXPlotWindow box;
    // A graph visits its children with its own table as the innermost level. An input with the
    // select action directly below it has to step out of that level, so that its variables land in
    // "subjects".
    auto* graph = AddItem<EEXPlotGraph>(box);
    graph->table = "contracts";
    auto* inGraph = AddChild<EEXPlotInput>(*graph);
    inGraph->action = plotInputSelect;
    inGraph->xvariable = "gx";
    inGraph->yvariable = "";
    // Inside a line inside the graph the parent is no graph: nothing is popped.
    auto* line = AddChild<EEXPlotLine>(*graph);
    auto* inLine = AddChild<EEXPlotInput>(*line);
    inLine->action = plotInputSelect;
    inLine->xvariable = "lx";
    // Directly in the box nothing is popped either.
    auto* inBox = AddItem<EEXPlotInput>(box);
    inBox->action = plotInputSelect;
    inBox->xvariable = "bx";

    // A single pass over the box covers the three positions. gx and bx end up in "subjects" and lx
    // in "contracts", because the line passes on the context it was given.
    box.DeclareVariables(m_full, &m_path);
    EXPECT_TRUE(Has(m_full, "subjects", "gx"));
    EXPECT_FALSE(Has(m_full, "contracts", "gx"));
    EXPECT_TRUE(Has(m_full, "contracts", "lx"));
    EXPECT_TRUE(Has(m_full, "subjects", "bx"));
    EXPECT_TRUE(m_path.IsEmpty());
    EXPECT_EQ(Contexts(m_full), (Levels{{"globals", 0}, {"subjects", 0}}));

    // The input pass pops alike: an array reference of the input inside the graph is defined
    // in the session set's "subjects".
    inGraph->xvariable = "ga[4]";
    // The box is run again with the changed name, now writing to the session set. A plain name
    // would leave no trace in this pass, hence the array reference.
    box.CollectInputVariables(m_session, m_full, &m_path);
    double low = 0, high = 0;
    EXPECT_TRUE(IsArray(m_session, "subjects", "ga", low, high));
    EXPECT_FALSE(IsArray(m_session, "contracts", "ga", low, high));
    EXPECT_EQ(Contexts(m_session), (Levels{{"globals", 0}, {"subjects", -1}}));
}

TEST_F(PlotBindingTest, ArrayReferencesDefineOneElementUnlessTheArrayExists)
{
    // An index is an expression: "1+1" gives element 2. A reference to an unknown array defines
    // that one element, so v becomes the array 2..2, while the existing w must keep its bounds
    // 1..3.
    EEXPlotInput input;
    input.table = "subjects";
    input.xvariable = "v[2]";
    input.yvariable = "w[1+1]";  // w is an array 1..3 already
    input.DeclareVariables(m_full, &m_path);
    double low = 0, high = 0;
    ASSERT_TRUE(IsArray(m_full, "subjects", "v", low, high));
    EXPECT_EQ(low, 2);
    EXPECT_EQ(high, 2);
    ASSERT_TRUE(IsArray(m_full, "subjects", "w", low, high));
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 3);

    // Whether an array exists is decided in the set being filled. The session set has no w yet, so
    // here w becomes 2..2 although the full set holds 1..3.
    input.CollectInputVariables(m_session, m_full, &m_path);
    ASSERT_TRUE(IsArray(m_session, "subjects", "v", low, high));
    EXPECT_EQ(low, 2);
    EXPECT_EQ(high, 2);
    ASSERT_TRUE(IsArray(m_session, "subjects", "w", low, high));
    EXPECT_EQ(low, 2);
    EXPECT_EQ(high, 2);
    // Plain names and numbers define nothing in the input pass.
    EXPECT_EQ(m_session.FindTable("subjects")->GetColumnCount(), 2);
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(PlotBindingTest, DragInputDefinesAllSixDragVariables)
{
    EEXPlotWindow box;
    auto* input = AddItem<EEXPlotInput>(box);
    // With the drag action the six snap settings supply the names and xvariable is ignored. The
    // input's table is left at its default, yet the variables go to "subjects", the innermost
    // level of the context.
    input->action = plotInputDrag;
    input->dragsnapx0 = "a[1]";
    input->dragsnapy0 = "b[1]";
    input->dragsnapx = "c[1]";
    input->dragsnapy = "d[1]";
    input->dragsnapxcorrected = "e[1]";
    input->dragsnapycorrected = "f[1]";
    input->xvariable = "notdragged";
    // Both passes must define the arrays on their own: this one runs while the full set does not
    // know them yet, and the next one does not consult the session set.
    box.CollectInputVariables(m_session, m_full, &m_path);
    box.DeclareVariables(m_full, &m_path);
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
        double low = 0, high = 0;
        EXPECT_TRUE(IsArray(m_session, "subjects", name, low, high)) << name;
        EXPECT_TRUE(IsArray(m_full, "subjects", name, low, high)) << name;
    }
    EXPECT_FALSE(Has(m_full, "subjects", "notdragged"));
}

TEST_F(PlotBindingTest, PlainItemVisitsNoChildrenButEveryKindDoes)
{
    // Puts an input below the given item, runs both passes from the item and returns whether the
    // input was reached. The item is owned by the call and dies with it. Each call needs a new
    // name, since a variable declared earlier stays in the shared tables and would give a false
    // success.
    const auto declares = [this](std::unique_ptr<EEXPlotItem> item, const std::string& name) {
        auto* input = AddChild<EEXPlotInput>(*item);
        input->table = "subjects";
        input->xvariable = name;
        // The input pass ignores plain names, so an array reference is needed to see whether that
        // pass reached the child. Both passes must agree, which the comparison with declared
        // checks.
        input->yvariable = name + "a[1]";
        item->DeclareVariables(m_full, &m_path);
        item->CollectInputVariables(m_session, m_full, &m_path);
        double low = 0, high = 0;
        const bool declared = Has(m_full, "subjects", name);
        EXPECT_EQ(IsArray(m_session, "subjects", name + "a", low, high), declared) << name;
        return declared;
    };
    // The base class stops at its own settings; the derived kinds below hand the passes on to
    // their children.
    EXPECT_FALSE(declares(std::make_unique<EEXPlotItem>(), "plain"));
    EXPECT_TRUE(declares(std::make_unique<EEXPlotAxis>(), "axis"));
    EXPECT_TRUE(declares(std::make_unique<EEXPlotLine>(), "line"));
    EXPECT_TRUE(declares(std::make_unique<EEXPlotPie>(), "pie"));
    EXPECT_TRUE(declares(std::make_unique<EEXPlotPoint>(), "point"));
    EXPECT_TRUE(declares(std::make_unique<EEXPlotRect>(), "rect"));
    EXPECT_TRUE(declares(std::make_unique<EEXPlotText>(), "text"));
    EXPECT_TRUE(m_path.IsEmpty());
}

TEST_F(PlotBindingTest, CollectingTakesWhatTheSettingsRead)
{
    // What is built into a plot box, and whether the variable (q in "globals" unless named)
    // is collected into the session set.
    struct Case {
        // Printed when a check fails, since the loop runs all cases through the same two
        // expectations.
        const char* what;
        std::function<void(EEXPlotWindow&)> build;
        const char* table;
        bool collected;
        const char* name = "q";
    };
    // A leading "<>" turns on inserts, so the q in "<q|1>" is read; without it a text is literal.
    // An axis label format without "<>" is itself an expression, except when it begins with "!".
    // The negative cases matter as much as the others: they show that q is not collected from
    // strings that are never evaluated.
    const Case cases[] = {
        {"text with inserts",
         [](EEXPlotWindow& b) { AddItem<EEXPlotText>(b)->text = "<>value <q|1>"; }, "globals",
         true},
        {"text without inserts",
         [](EEXPlotWindow& b) { AddItem<EEXPlotText>(b)->text = "value <q|1>"; }, "globals", false},
        {"font is no expression", [](EEXPlotWindow& b) { AddItem<EEXPlotText>(b)->font = "q"; },
         "globals", false},
        {"axis label format expression",
         [](EEXPlotWindow& b) { AddItem<EEXPlotAxis>(b)->datalabelformat = "q"; }, "globals", true},
        {"axis label format with inserts",
         [](EEXPlotWindow& b) { AddItem<EEXPlotAxis>(b)->datalabelformat = "<>x<q|1>"; }, "globals",
         true},
        {"axis label format handed to the text parser",
         [](EEXPlotWindow& b) { AddItem<EEXPlotAxis>(b)->datalabelformat = "!q"; }, "globals",
         false},
        {"plot box setting", [](EEXPlotWindow& b) { b.xleft = "q"; }, "globals", true},
        {"rectangle picture",
         [](EEXPlotWindow& b) { AddItem<EEXPlotRect>(b)->picture = "<>p<q|1>.png"; }, "globals",
         true},
        {"graph condition on its table",
         [](EEXPlotWindow& b) { AddItem<EEXPlotGraph>(b)->condition = "cx > 0"; }, "contracts",
         true, "cx"},
        {"graph child on the graph's table",
         [](EEXPlotWindow& b) { AddChild<EEXPlotPoint>(*AddItem<EEXPlotGraph>(b))->y = "cy"; },
         "contracts", true, "cy"},
        {"new input reference in its table",
         [](EEXPlotWindow& b) { AddItem<EEXPlotInput>(b)->xvariable = "cx"; }, "contracts", true,
         "cx"},
        {"drag program",
         [](EEXPlotWindow& b) {
             // The drag program is scanned for variables too: q is merely read on the right-hand
             // side and still has to reach the session set.
             auto* input = AddItem<EEXPlotInput>(b);
             input->action = plotInputDrag;
             input->dragsnapprogram = "sv = q;";
         },
         "globals", true},
        {"plain item: display condition only",
         [](EEXPlotWindow& b) {
             // Although a plain item passes nothing on to children, its own display condition is
             // still collected.
             auto* item = AddItem<EEXPlotItem>(b);
             item->displaycondition = "q > 1";
         },
         "globals", true},
    };
    for (const Case& c : cases) {
        // A new session set for each case, because a variable collected once stays in its table
        // and would hide a later case that collects nothing.
        CMultiVarTable session;
        for (const char* name : {"globals", "subjects", "contracts"})
            session.AddTable(name);
        session.SetContext2("globals", 0, "subjects", -1);
        EEXPlotWindow box;
        c.build(box);
        // Names are looked up in the full set and the variables found are added to the session
        // set. The box has to be built before this call.
        box.CollectVariables(session, m_full, &m_path);
        EXPECT_EQ(Has(session, c.table, c.name), c.collected) << c.what;
        EXPECT_EQ(Contexts(session), (Levels{{"globals", 0}, {"subjects", -1}})) << c.what;
    }
    EXPECT_TRUE(m_path.IsEmpty());
}

// ---- Compiling ----------------------------------------------------------------------------------

TEST_F(PlotBindingTest, ItemsCompileOnceUntilReleased)
{
    // x1 evaluates to sv, which is 5. The other three coordinates are constants, so p1.x alone
    // shows which text was compiled.
    EEXPlotLine line;
    line.x1 = "sv";
    line.y1 = "0";
    line.x2 = "1";
    line.y2 = "0";
    line.Precompile(m_full, 0);
    EXPECT_TRUE(line.IsPrecompiled());
    CPlotLineGeometry geometry;
    ASSERT_TRUE(line.ComputeScreenGeometry(m_full, UnitMapping(), geometry));
    EXPECT_EQ(geometry.p1, (CPixelPoint{5, 0}));

    // Changing the text of a compiled item has no effect: the second Precompile returns with the
    // old expression, and p1.x stays 5 instead of becoming 10.
    line.x1 = "sv * 2";
    line.Precompile(m_full, 0);
    ASSERT_TRUE(line.ComputeScreenGeometry(m_full, UnitMapping(), geometry));
    EXPECT_EQ(geometry.p1, (CPixelPoint{5, 0}));

    // After a release the coordinates count as absent, so no line can be computed. The next
    // Precompile reads the current text and gives 5 * 2 = 10.
    line.ReleasePrecompiled();
    EXPECT_FALSE(line.IsPrecompiled());
    EXPECT_FALSE(line.ComputeScreenGeometry(m_full, UnitMapping(), geometry));
    line.Precompile(m_full, 0);
    ASSERT_TRUE(line.ComputeScreenGeometry(m_full, UnitMapping(), geometry));
    EXPECT_EQ(geometry.p1, (CPixelPoint{10, 0}));
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(PlotBindingTest, GraphCompilesItsChildrenOnItsTableAndItsInputsOutside)
{
    EEXPlotGraph graph;
    graph.table = "contracts";
    // True for record 1 alone, where cx is 20; record 0 has 10.
    graph.condition = "cx > 15";
    auto* point = AddChild<EEXPlotPoint>(graph);
    point->x = "cx";
    point->y = "cy";
    auto* input = AddChild<EEXPlotInput>(graph);
    input->displaycondition = "cx > 0";  // contracts is not in the input's context
    auto* subjectInput = AddChild<EEXPlotInput>(graph);
    // sv is 5, so this condition is false once compiled. That makes it distinguishable from an
    // absent condition, which displays the item.
    subjectInput->displaycondition = "sv > 100";

    // The graph enters "contracts" to compile its condition and the point, and compiles the inputs
    // outside that level. Hence cx is unknown to the input but not to the point, and exactly one
    // message appears. A failed setting does not stop the item from counting as compiled.
    graph.Precompile(m_full, 0);
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{"Unknown variable: cx"});
    EXPECT_TRUE(point->IsPrecompiled());
    EXPECT_TRUE(input->IsPrecompiled());
    EXPECT_EQ(Contexts(m_full), (Levels{{"globals", 0}, {"subjects", 0}}));
    // The input's condition is absent, the other one is compiled.
    EXPECT_TRUE(input->IsDisplayed(m_full));
    EXPECT_FALSE(subjectInput->IsDisplayed(m_full));

    // The compiled point expects the levels it was compiled on, so "contracts" has to be pushed
    // before evaluating. Record 1 has cx 20 and cy 2. The level is popped again so that the
    // following checks start from the original context.
    m_full.PushContext("contracts", 1);
    EXPECT_EQ(point->MapPosition(m_full, UnitMapping()), (CPixelPoint{20, -2}));
    m_full.PopContext();

    // The cursor exists between Precompile and ReleasePrecompiled. Select evaluates the condition
    // for the records and keeps the record numbers that pass, here just 1.
    ASSERT_NE(graph.GetCursor(), nullptr);
    ASSERT_TRUE(graph.GetCursor()->Select(m_full));
    ASSERT_EQ(graph.GetCursor()->GetSelection().GetSize(), 1);
    EXPECT_EQ(graph.GetCursor()->GetSelection().GetAt(0), 1);

    graph.ReleasePrecompiled();
    EXPECT_EQ(graph.GetCursor(), nullptr);
    EXPECT_FALSE(point->IsPrecompiled());
    EXPECT_FALSE(input->IsPrecompiled());
}

TEST_F(PlotBindingTest, PlotBoxCompilesItsItemsOnTheLastSubjectAndRestoresTheContext)
{
    EEXPlotWindow box;
    auto* point = AddItem<EEXPlotPoint>(box);
    point->x = "Subject";
    point->y = "Period";
    // The context has no "subjects" level, so the box must add one itself for Subject to be known
    // to its items, and remove it afterwards.
    m_full.SetContext1("globals", 0);
    box.Precompile(m_full, 0);
    EXPECT_TRUE(m_ui.m_shown.empty());
    EXPECT_EQ(Contexts(m_full), (Levels{{"globals", 0}}));
    // Evaluation uses the levels current at that moment: record 1 of "subjects" gives Subject 2,
    // and Period is 2, so the point is at pixel (2, -2).
    m_full.SetContext2("globals", 0, "subjects", 1);
    EXPECT_EQ(point->MapPosition(m_full, UnitMapping()), (CPixelPoint{2, -2}));

    box.ReleasePrecompiled();
    EXPECT_FALSE(point->IsPrecompiled());
}

TEST_F(PlotBindingTest, InputCompilesItsProgramsInModeZeroOnly)
{
    // In mode 1 the input's own settings are still compiled and its programs are left alone.
    // Releasing works in both cases, whether or not the program was compiled.
    for (int32_t mode : {0, 1}) {
        EEXPlotInput input;
        auto* program = input.m_programs.Add(std::make_unique<EEXProgram>());
        program->SetProgramText("sv = 1;");
        input.Precompile(m_full, mode);
        EXPECT_TRUE(input.IsPrecompiled());
        EXPECT_EQ(program->IsPrecompiled(), mode == 0) << mode;
        input.ReleasePrecompiled();
        EXPECT_FALSE(program->IsPrecompiled());
    }
}

TEST_F(PlotBindingTest, UnknownVariablesAreReportedAndLeaveTheSettingAbsent)
{
    EEXPlotLine line;
    line.x1 = "nosuch";
    line.y1 = "0";
    line.x2 = "0";
    line.y2 = "";  // required: without it there is no line
    line.Precompile(m_full, 0);
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{"Unknown variable: nosuch"});
    CPlotLineGeometry geometry;
    // Marker values: when the method returns false it must leave the caller's geometry untouched.
    geometry.p1 = {-7, -7};
    EXPECT_FALSE(line.ComputeScreenGeometry(m_full, UnitMapping(), geometry));
    EXPECT_EQ(geometry.p1, (CPixelPoint{-7, -7}));

    // Messages accumulate, so the list is emptied before the point adds its own.
    m_ui.m_shown.clear();
    EEXPlotPoint point;
    point.numedges = "edges + 1";
    point.Precompile(m_full, 0);
    EXPECT_EQ(m_ui.m_shown, std::vector<std::string>{"Unknown variable: edges"});
    // Without a number of edges no shape is built, so the very first NextVertex reports the end.
    point.UpdateShape(m_full);
    CPixelPoint corner;
    EXPECT_FALSE(point.NextVertex(m_full, UnitMapping(), corner));
}

// ---- Evaluating ---------------------------------------------------------------------------------

TEST_F(PlotBindingTest, EmptySettingsTakeTheirFallbacks)
{
    EEXPlotPie pie;
    // The sign of a radius is dropped: -10 gives 10 pixels. The empty y radius takes over the
    // world radius and is then mapped with its own scale, 10 / 0.5 = 20.
    pie.xradius = "-10";
    pie.Precompile(m_full, 0);
    CPixelPoint centre{-7, -7};
    int32_t xRadius = -1, yRadius = -1;
    PlotMapping mapping = UnitMapping();
    mapping.yUnitsPerPixel = 0.5;
    pie.ComputeScreenGeometry(m_full, mapping, centre, xRadius, yRadius);
    EXPECT_EQ(centre, (CPixelPoint{0, 0}));
    EXPECT_EQ(xRadius, 10);
    EXPECT_EQ(yRadius, 20);  // the x radius, not mapped logarithmically
    // Starts at values that are no valid fallback, so a result of 0 and 360 must have been written
    // by the call: an empty pie is a full circle.
    double start = -1, size = -1;
    pie.GetAngles(m_full, start, size);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(size, 360);
    // GetLineColor returns the colour and stores it in the argument as well, with 0 for an empty
    // setting. GetFillColor instead returns false, because no fill colour means no fill rather
    // than black.
    int32_t colour = 99;
    EXPECT_EQ(pie.GetLineColor(m_full, colour), 0);
    EXPECT_EQ(colour, 0);
    EXPECT_FALSE(pie.GetFillColor(m_full, colour));
    EXPECT_EQ(pie.GetLineWidth(m_full), 0);

    EEXPlotText text;
    text.textcolor = "";
    text.Precompile(m_full, 0);
    EXPECT_EQ(text.MapPosition(m_full, UnitMapping()), (CPixelPoint{0, 0}));
    EXPECT_EQ(text.GetTextColor(m_full), 0);
    EXPECT_EQ(text.GetWidth(m_full), 0);
    EXPECT_EQ(text.GetOrientation(m_full), 0);
    EXPECT_EQ(text.GetFontSize(m_full), 0);
    EXPECT_FALSE(text.IsBold(m_full));
    EXPECT_FALSE(text.IsItalic(m_full));
    EXPECT_FALSE(text.IsUnderline(m_full));

    EEXPlotGraph graph;
    graph.Precompile(m_full, 0);
    // An empty connection colour is reported like an empty fill colour, by false, unlike the line
    // colour of a pie.
    EXPECT_FALSE(graph.GetConnectionColor(m_full, colour));
    EXPECT_EQ(graph.GetConnectionWidth(m_full), 0);
    EXPECT_FALSE(graph.GetFillColor(m_full, colour));
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(PlotBindingTest, SettingsEvaluateInTheTables)
{
    EEXPlotText text;
    text.x = "q";
    text.y = "-q";
    // Numbers lose their fraction instead of being rounded: 7 * 10.9 = 76.3 gives 76, and the font
    // size 12.7 below gives 12, not 13.
    text.width = "q * 10.9";
    text.orientation = "45";
    // Red is the lowest byte of the colour number and blue the third, so pure blue is 0xFF0000 and
    // rgb255(1,2,3) further down is 0x030201.
    text.textcolor = "rgb255(0,0,255)";
    text.fontsize = "12.7";
    text.bold = "TRUE";
    text.italic = "q < 1";
    text.underline = "q > 1";
    text.Precompile(m_full, 0);
    EXPECT_EQ(text.MapPosition(m_full, UnitMapping()), (CPixelPoint{7, 7}));
    EXPECT_EQ(text.GetWidth(m_full), 76);
    EXPECT_EQ(text.GetOrientation(m_full), 45);
    EXPECT_EQ(text.GetTextColor(m_full), 0xFF0000);
    EXPECT_EQ(text.GetFontSize(m_full), 12);
    EXPECT_TRUE(text.IsBold(m_full));
    EXPECT_FALSE(text.IsItalic(m_full));
    EXPECT_TRUE(text.IsUnderline(m_full));

    EEXPlotGraph graph;
    graph.connectioncolor = "rgb255(255,0,0)";
    graph.connectionwidth = "2.9";
    graph.fillcolor = "rgb255(0,255,0)";
    graph.Precompile(m_full, 0);
    int32_t colour = 0;
    EXPECT_TRUE(graph.GetConnectionColor(m_full, colour));
    EXPECT_EQ(colour, 0xFF);
    EXPECT_EQ(graph.GetConnectionWidth(m_full), 2);
    EXPECT_TRUE(graph.GetFillColor(m_full, colour));
    EXPECT_EQ(colour, 0xFF00);

    EEXPlotLine line;
    line.x1 = "0";
    line.y1 = "0";
    line.x2 = "100";
    line.y2 = "0";
    // The arrow reaches back 10 from the tip at x 100, so its base is at x 90. Its width q - 2 = 5
    // gives 2.5 to each side, which comes out as -2 and 2 pixels.
    line.arrowsize2 = "10";
    line.arrowwidth = "q - 2";
    line.linecolor = "rgb255(1,2,3)";
    // 7 / 2 is 3.5 in the expression and becomes a line width of 3.
    line.linewidth = "q / 2";
    line.Precompile(m_full, 0);
    CPlotLineGeometry geometry;
    ASSERT_TRUE(line.ComputeScreenGeometry(m_full, UnitMapping(), geometry));
    EXPECT_FALSE(geometry.hasArrow1);  // arrowsize1 is empty
    EXPECT_TRUE(geometry.hasArrow2);
    EXPECT_EQ(geometry.a2, (CPixelPoint{90, -2}));
    EXPECT_EQ(geometry.b2, (CPixelPoint{90, 2}));
    EXPECT_EQ(line.GetLineColor(m_full, colour), 0x030201);
    EXPECT_EQ(colour, 0x030201);
    EXPECT_EQ(line.GetLineWidth(m_full), 3);
    EXPECT_TRUE(m_ui.m_shown.empty());
}

TEST_F(PlotBindingTest, RectanglesNeedTwoSettingsPerAxis)
{
    EEXPlotRect rect;
    rect.x = "0";
    // Two settings fix an axis, and they need not be the two edges. Centre 0 and width 10 give -5
    // to 5; centre 0 and top q - 2 = 5 put the bottom at -5 by symmetry.
    rect.width = "10";
    rect.y = "0";
    rect.top = "q - 2";
    rect.Precompile(m_full, 0);
    CPixelRect pixels;
    ASSERT_TRUE(rect.ComputeScreenRect(m_full, UnitMapping(), pixels));
    // World left -5, right 5, bottom -5, top 5; the pixel top is above the pixel bottom.
    EXPECT_EQ(pixels, (CPixelRect{-5, -5, 5, 5}));

    EEXPlotRect half;
    // The x axis has its two settings, but y has its centre alone. One incomplete axis is enough
    // for the whole rectangle to fail, and the output then keeps its previous values.
    half.x = "0";
    half.left = "1";
    half.y = "0";
    half.Precompile(m_full, 0);
    pixels = {1, 2, 3, 4};
    EXPECT_FALSE(half.ComputeScreenRect(m_full, UnitMapping(), pixels));
    EXPECT_EQ(pixels, (CPixelRect{1, 2, 3, 4}));
}

TEST_F(PlotBindingTest, PointShapesFollowTheirSettings)
{
    EEXPlotPoint point;  // 4 corners from 45 degrees, radius 5
    point.x = "10";
    point.y = "10";
    point.size = "ps";
    point.Precompile(m_full, 0);
    // UpdateShape has to come first: it evaluates the settings and sets the walk back to the first
    // corner. NextVertex then yields one corner per call and ends the loop with false.
    const auto corners = [&] {
        std::vector<CPixelPoint> all;
        point.UpdateShape(m_full);
        CPixelPoint corner;
        while (point.NextVertex(m_full, UnitMapping(), corner))
            all.push_back(corner);
        return all;
    };
    // The centre is pixel (10, -10). At 45 degrees each offset is 5 * 0.7071 = 3.54, seen here as
    // +4 and -3. The first corner is repeated at the end to close the outline, so four corners
    // give five vertices.
    const std::vector<CPixelPoint> square{{14, -6}, {7, -6}, {7, -13}, {14, -13}, {14, -6}};
    EXPECT_EQ(corners(), square);
    EXPECT_EQ(corners(), square);  // the same shape again from the first corner
    EXPECT_EQ(point.GetSize(m_full), 5);

    // The new size is picked up without recompiling, since the expression is evaluated anew by
    // UpdateShape. The offset is now 10 * 0.7071 = 7.07, so the first corner is (10 + 7, -10 + 7).
    m_full.FindTable("globals")->SetValueByName("ps", 0, CValueReal(10));
    EXPECT_EQ(corners().front(), (CPixelPoint{17, -3}));
    point.isstar = 1;
    point.ReleasePrecompiled();
    point.Precompile(m_full, 0);
    // The shape is kept over a release: it changes with the evaluated numbers only.
    EXPECT_EQ(corners().size(), 5u);
    // Going from 10 back to 5 is a changed number, so the shape is rebuilt and isstar takes effect
    // at last: four vertices, with no closing one.
    m_full.FindTable("globals")->SetValueByName("ps", 0, CValueReal(5));
    EXPECT_EQ(corners().size(), 4u);

    int32_t colour = 99;
    EXPECT_EQ(point.GetLineColor(m_full, colour), 0);  // "rgb(0,0,0)"
    EXPECT_EQ(point.GetLineWidth(m_full), 1);
    EXPECT_FALSE(point.GetFillColor(m_full, colour));

    EEXPlotPoint empty;
    // An empty size leaves the point without a shape, while GetSize still answers, with 0.
    empty.size = "";
    empty.Precompile(m_full, 0);
    empty.UpdateShape(m_full);
    CPixelPoint corner;
    EXPECT_FALSE(empty.NextVertex(m_full, UnitMapping(), corner));
    EXPECT_EQ(empty.GetSize(m_full), 0);
}

TEST_F(PlotBindingTest, DisplayConditionsDecideWhatIsShown)
{
    struct Case {
        const char* condition;
        bool compile;
        bool displayed;
    };
    // sv is 5 for the current subject. An item is hidden just when a compiled condition evaluates
    // to false; an empty condition and one that was never compiled both display it.
    const Case cases[] = {
        {"", true, true},
        {"sv > 10", true, false},
        {"sv > 1", true, true},
        {"sv > 10", false, true},  // not compiled: no condition
    };
    for (const Case& c : cases) {
        EEXPlotAxis axis;
        axis.displaycondition = c.condition;
        if (c.compile)
            axis.Precompile(m_full, 0);
        EXPECT_EQ(axis.IsDisplayed(m_full), c.displayed) << c.condition << c.compile;
    }
}
