// Variable references and array elements: their values, types, checks, assignments and what
// they collect; and the refusal of iterating designations where a table is expected.

#include "ExpressionBuilders.h"
#include "MultiVarTableTestSupport.h"

#include "calc/CalcNodeSupport.h"
#include "calc/MultiVarTable.h"
#include "calc/VarTableExpression.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace expr;
using tableset_test::Cell;

namespace {
// Subject 2's input (MakeSubjectInput): in its record x is 20, only "s2" and offer[1..3] 0;
// "globals" has x 100 and the int Period 2.
class VariableReference : public ::testing::Test {
protected:
    void SetUp() override { tableset_test::MakeSubjectInput(tables); }

    // Takes ownership of reference. Returns "ok" when the check passes, otherwise the first
    // message shown, or an empty string when the check fails without a message, so a silent
    // refusal can be told from a reported one.
    std::string Assignable(CCalcVar* reference, int32_t type)
    {
        std::unique_ptr<CCalcVar> owned(reference);
        CRecordingMessageUi ui;
        // Declared after ui: locals are destroyed in reverse order, so the recorder outlives the
        // scope that refers to it.
        CScopedMessageUi scope(ui);
        const bool passed = owned->CheckAssignable(type, tables);
        return passed ? "ok" : ui.m_shown.empty() ? "" : ui.m_shown.front();
    }

    // Takes ownership of reference and frees it after the write; only the change in tables remains
    // for the test to look at.
    void Set(CCalcVar* reference, const CValue& value)
    {
        std::unique_ptr<CCalcVar> owned(reference);
        owned->SetValue(tables, value);
    }

    // Googletest builds a new fixture object for each test, so cells written by one test are not
    // seen by the next.
    CMultiVarTable tables;
};
} // namespace

TEST_F(VariableReference, ValuesAndTypesAreFoundFromTheLevelOutward)
{
    // Elements 2 and 3 get different values while element 1 stays 0, so the value read below tells
    // which element an index reached.
    tables.FindTable(g_tableSubjects)->SetValueByName("offer[2]", 1, CValueReal(5));
    tables.FindTable(g_tableSubjects)->SetValueByName("offer[3]", 1, CValueReal(9));
    struct Row {
        std::shared_ptr<CCalcExpression> tree;
        int32_t type;
        std::string value;
    };
    // The two values of x show where the search ended: level 0 finds 20 in the subject's record,
    // while level 1 and level -1 both arrive at the 100 in "globals". Out of range indexes are
    // clamped at both ends: 9 reads element 3, and -9 reads element 1.
    const std::vector<Row> rows = {
        {Tree(V("x")), kTypeReal, "20"},
        {Tree(V("x", 1)), kTypeReal, "100"},
        {Tree(V("x", -1)), kTypeReal, "100"},
        {Tree(V("Period")), kTypeInt, "2"},  // not in "subjects": found one level out
        {Tree(V("only")), kTypeString, "s2"},
        {Tree(V("nosuch")), kTypeNone, "<untyped>"},
        {Tree(E("offer", N(2))), kTypeReal, "5"},
        {Tree(E("offer", V("Period"))), kTypeReal, "5"},
        {Tree(E("offer", N(9))), kTypeReal, "9"},  // clamped to the last element
        {Tree(E("offer", N(-9))), kTypeReal, "0"},
        {Tree(E("offer", N(2.4))), kTypeReal, "5"},  // the nearest element
        {Tree(E("offer", N(2), 1)), kTypeNone, "<untyped>"},
        {Tree(E("nosuch", N(1))), kTypeNone, "<untyped>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tree->GetText());
        EXPECT_EQ(row.tree->GetType(tables), row.type);
        EXPECT_EQ(ResultText(*row.tree, tables), row.value);
    }
    // A reference that finds nothing leaves the receiver as it is.
    CValueReal receiver(5);
    // The receiver starts at 5, a value neither reference could supply, so any write to it would
    // show.
    Tree(V("nosuch"))->Evaluate(tables, receiver);
    Tree(E("nosuch", N(1)))->Evaluate(tables, receiver);
    EXPECT_EQ(receiver.GetValue(), 5);
}

TEST_F(VariableReference, ChecksAndTheirMessages)
{
    struct Row {
        std::shared_ptr<CCalcExpression> tree;
        std::string expected;
    };
    // A level sets where the search starts and it only goes outward: "only" exists in "subjects",
    // so at level 1 it is unknown. When the index itself is at fault, as with nosuchindex, its own
    // message is the one reported, not the one about the array.
    const std::vector<Row> rows = {
        {Tree(V("x")), "ok"},
        {Tree(V("nosuch")), "Unknown variable: nosuch"},
        {Tree(V("only", 1)), "Unknown variable: only"},
        {Tree(E("offer", N(1))), "ok"},
        {Tree(E("offer", N(99))), "ok"},  // clamped at run time
        {Tree(E("offer", V("Period"))), "ok"},
        {Tree(E("offer", S("a"))), "Index has wrong type, array variable: offer"},
        {Tree(E("offer", nullptr)), "Index has wrong type, array variable: offer"},
        {Tree(E("offer", V("nosuchindex"))), "Unknown variable: nosuchindex"},
        {Tree(E("nosuch", N(1))), "Undefined array variable: nosuch"},
        {Tree(E("offer", N(1), 1)), "Undefined array variable: offer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tree->GetText());
        EXPECT_EQ(CheckText(*row.tree, tables), row.expected);
    }

    // The typed checks add no message of their own.
    CRecordingMessageUi ui;
    // One recorder covers the four checks below, including the two that fail, and its list must
    // still be empty at the end.
    CScopedMessageUi scope(ui);
    EXPECT_TRUE(Tree(V("Period"))->CheckReal(tables));
    EXPECT_TRUE(Tree(Cmp(0, V("x"), N(1)))->CheckBoolean(tables));
    EXPECT_FALSE(Tree(N(1))->CheckString(tables));
    EXPECT_FALSE(Tree(V("x"))->CheckString(tables));
    EXPECT_TRUE(ui.m_shown.empty());
}

TEST_F(VariableReference, FailedChecksReportTheLineOfTheReference)
{
    // The two references stand on different lines, 8 and 9, so the second failure has to replace
    // the line left by the first.
    Tree unknown(OnLine(8, V("nosuch")));
    Tree badIndex(OnLine(9, new CCalcArrayVar(9, "offer", S("a"))));
    // No tree here stands on line -1, so the 8 expected next can only come from the failed check.
    CurrentSourceLine() = -1;
    CheckText(*unknown, tables);
    EXPECT_EQ(CurrentSourceLine(), 8);
    CheckText(*badIndex, tables);
    EXPECT_EQ(CurrentSourceLine(), 9);
    // "Wrong type: " leaves the line as it is.
    CurrentSourceLine() = 3;
    EXPECT_EQ(Assignable(new CCalcVar(12, "x"), kTypeString), "Wrong type: x");
    EXPECT_EQ(CurrentSourceLine(), 3);
    EXPECT_EQ(Assignable(new CCalcArrayVar(13, "offer", N(1)), kTypeString),
              "Array variable has wrong type: offer");
    EXPECT_EQ(CurrentSourceLine(), 13);
}

TEST_F(VariableReference, AssignableTypes)
{
    // The rules differ by the type already held: the real x takes an int or a real, while the int
    // Period refuses a real. An array element must exist beforehand, whereas a plain variable need
    // not.
    EXPECT_EQ(Assignable(V("fresh"), kTypeString), "ok");  // the assignment creates it
    EXPECT_EQ(Assignable(V("x"), kTypeString), "Wrong type: x");
    EXPECT_EQ(Assignable(V("x"), kTypeInt), "ok");
    EXPECT_EQ(Assignable(V("x"), kTypeReal), "ok");
    EXPECT_EQ(Assignable(V("Period"), kTypeReal), "Wrong type: Period");
    EXPECT_EQ(Assignable(V("only"), kTypeString), "ok");
    EXPECT_EQ(Assignable(E("offer", N(1)), kTypeInt), "ok");
    EXPECT_EQ(Assignable(E("offer", N(1)), kTypeString), "Array variable has wrong type: offer");
    EXPECT_EQ(Assignable(E("nosuch", N(1)), kTypeReal), "Undefined array variable: nosuch");
}

TEST_F(VariableReference, AssignmentsWriteAtTheLevelOfTheReference)
{
    // The order matters for offer[2]: it is written as 3 first, then as 6 through the index
    // Period, which is 2. The index 2.6 goes to element 3, which keeps its 4.
    Set(V("x"), CValueReal(5));
    Set(V("x", 1), CValueReal(7));
    Set(V("fresh"), CValueString("a"));
    Set(E("offer", N(2)), CValueReal(3));
    Set(E("offer", N(2.6)), CValueReal(4));  // the nearest element: 3
    Set(E("offer", V("Period")), CValueReal(6));
    EXPECT_EQ(Cell(tables, g_tableSubjects, "x", 1), "5");
    EXPECT_EQ(Cell(tables, g_tableGlobals, "x", 0), "7");
    EXPECT_EQ(Cell(tables, g_tableSubjects, "fresh", 1), "a");
    // The new variable must appear in the table of the reference's own level only.
    EXPECT_EQ(Cell(tables, g_tableGlobals, "fresh", 0), "<none>");
    EXPECT_EQ(Cell(tables, g_tableSubjects, "offer[2]", 1), "6");
    EXPECT_EQ(Cell(tables, g_tableSubjects, "offer[3]", 1), "4");
    EXPECT_EQ(Cell(tables, g_tableSubjects, "offer[1]", 0), "0");
}

TEST_F(VariableReference, ReferencesCollectTheirVariablesAndArrays)
{
    // The collector starts with two tables and none of the variables, so a column found later was
    // put there by CollectVariables.
    CMultiVarTable collector;
    collector.AddTable(g_tableGlobals);
    collector.AddTable(g_tableSubjects);
    collector.SetContext2(g_tableGlobals, 0, g_tableSubjects, -1);
    Tree(V("x", 1))->CollectVariables(collector, tables);
    // This collects two things at different levels: the array goes to "subjects", and the index
    // variable Period to "globals", where it was found.
    Tree(E("offer", V("Period")))->CollectVariables(collector, tables);
    Tree(V("nosuch"))->CollectVariables(collector, tables);
    const CVarTable& globals = *collector.FindTable(g_tableGlobals);
    const CVarTable& subjects = *collector.FindTable(g_tableSubjects);
    // FindColumn gives a negative number for a name the table lacks, hence the comparisons with 0.
    EXPECT_GE(globals.FindColumn("x"), 0);
    EXPECT_LT(subjects.FindColumn("x"), 0);
    EXPECT_TRUE(subjects.IsArray("offer"));
    EXPECT_GE(globals.FindColumn("Period"), 0);
    EXPECT_LT(subjects.FindColumn("nosuch"), 0);
    EXPECT_LT(globals.FindColumn("nosuch"), 0);
}

TEST(CheckNotIterator, RefusesDesignationsThatIterate)
{
    const std::string message = "In this version, iterators are not supported. Please use for( "
                                "i, ... ) { statements } instead.";
    struct Row {
        // A function rather than a finished object, so that the rows can be copied into the vector
        // and the loop owns what it builds.
        std::function<CVarTableExpression*()> build;
        bool passes;
    };
    const std::vector<Row> rows = {
        {[] { return new CVarTableExpression(1); }, true},
        {[] { return new CVarTableExpression(std::string("subjects")); }, true},
        {[] { return new CVarTableExpression(CVarTableExpression::LoopVariable{"i"}, 1); }, false},
        {[] { return new CVarTableExpression(CVarTableExpression::LoopVariable{"i"}, N(1), N(3), 1); },
         false},
    };
    for (const Row& row : rows) {
        std::unique_ptr<CVarTableExpression> designation(row.build());
        CRecordingMessageUi ui;
        // The recorder is new for each row, so the exact comparison below means one message for a
        // refusal and none for a pass.
        CScopedMessageUi scope(ui);
        EXPECT_EQ(CheckNotIterator(*designation), row.passes) << designation->GetKind();
        EXPECT_EQ(ui.m_shown, row.passes ? std::vector<std::string>{}
                                         : std::vector<std::string>{message});
    }
}
