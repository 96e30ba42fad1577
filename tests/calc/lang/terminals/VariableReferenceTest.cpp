// Variable references and array elements: their values, types, checks, assignments and what
// they collect.

#include "calc/ExpressionTestSupport.h"
#include "calc/MultiVarTableTestSupport.h"

#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/tables/MultiVarTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace expr_test;
using tableset_test::Cell;

namespace {
// Subject 2's input (MakeSubjectInput): in its record x is 20, only "s2" and offer[1..3] 0;
// "globals" has x 100 and the int Period 2.
class VariableReference : public ::testing::Test {
protected:
    void SetUp() override { tableset_test::MakeSubjectInput(tables); }

    // The reference of a text (as the left side of an assignment reads it).
    static std::unique_ptr<CCalcVar> Reference(const std::string& text)
    {
        std::unique_ptr<CCalcVar> reference(ParseVariableReference(text, kTypeReal));
        EXPECT_NE(reference, nullptr) << text;
        return reference;
    }

    std::string Assignable(const std::string& text, int32_t type)
    {
        const std::unique_ptr<CCalcVar> reference = Reference(text);
        if (!reference)
            return "<no parse>";
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        const bool passed = reference->CheckAssignable(type, tables);
        return passed ? "ok" : ui.m_shown.empty() ? "" : ui.m_shown.front();
    }

    void Set(const std::string& text, const CValue& value)
    {
        if (const std::unique_ptr<CCalcVar> reference = Reference(text))
            reference->SetValue(tables, value);
    }

    CMultiVarTable tables;
};
}  // namespace

TEST_F(VariableReference, ValuesAndTypesAreFoundFromTheLevelOutward)
{
    tables.FindTable(g_tableSubjects)->SetValueByName("offer[2]", 1, CValueReal(5));
    tables.FindTable(g_tableSubjects)->SetValueByName("offer[3]", 1, CValueReal(9));
    const struct {
        const char* text;
        int32_t type;
        const char* value;
    } rows[] = {
        {"x", kTypeReal, "20"},
        {":x", kTypeReal, "100"},
        {"\\x", kTypeReal, "100"},
        {"Period", kTypeInt, "2"},  // not in "subjects": found one level out
        {"only", kTypeString, "s2"},
        {"nosuch", kTypeNone, "<untyped>"},
        {"offer[2]", kTypeReal, "5"},
        {"offer[Period]", kTypeReal, "5"},
        {"offer[9]", kTypeReal, "9"},  // clamped to the last element
        {"offer[-9]", kTypeReal, "0"},
        {"offer[2.4]", kTypeReal, "5"},  // the nearest element
        {"offer[1/0]", kTypeReal, "9"},
        {"offer[0/0]", kTypeNone, "<untyped>"},  // not-a-number finds no element
        {":offer[2]", kTypeNone, "<untyped>"},
        {"nosuch[1]", kTypeNone, "<untyped>"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TypeOfText(row.text, tables), row.type) << row.text;
        EXPECT_EQ(ResultText(row.text, tables), row.value) << row.text;
    }
    // A reference that finds nothing leaves the receiver as it is.
    CValueReal receiver(5);
    for (const char* text : {"nosuch", "nosuch[1]"})
        if (const Tree tree = Parse(text))
            tree->Evaluate(tables, receiver);
    EXPECT_EQ(receiver.GetValue(), 5);
}

// One reference evaluated again and again finds its variable anew whenever the names of the
// table it read may have changed, and keeps finding it through the outer levels.
TEST_F(VariableReference, AReferenceEvaluatedAgainFollowsTheTablesNames)
{
    const Tree tree = Parse("x");
    ASSERT_TRUE(tree);
    const auto value = [&] {
        CValueReal out(-1);
        tree->Evaluate(tables, out);
        return out.GetValue();
    };
    CVarTable& subjects = *tables.FindTable(g_tableSubjects);
    EXPECT_EQ(value(), 20);
    EXPECT_EQ(tree->GetType(tables), kTypeReal);
    // Another record of the same table.
    tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, 2);
    EXPECT_EQ(value(), 30);
    // A variable added under the same name takes it over.
    subjects.AddVariable("x", CValueString("new"));
    EXPECT_EQ(tree->GetType(tables), kTypeString);
    CValueString text;
    tree->Evaluate(tables, text);
    EXPECT_EQ(text.GetValue(), "new");
    // The table becomes a copy of one with as many columns, x first.
    CVarTable other(g_tableSubjects);
    other.AddVariable("x", CValueReal(4));
    while (other.GetColumnCount() < subjects.GetColumnCount())
        other.AddVariable("y" + std::to_string(other.GetColumnCount()), CValueString(""));
    other.AddRecords(3);
    subjects = other;
    EXPECT_EQ(value(), 4);
    EXPECT_EQ(tree->GetType(tables), kTypeReal);
    // Without the variable at its level the reference looks outward ("globals" has x 100),
    // and finds it at its level again once it is there.
    CVarTable without(g_tableSubjects);
    without.AddVariable("y", CValueReal(1));
    without.AddRecords(3);
    subjects = without;
    EXPECT_EQ(value(), 100);
    subjects.AddVariable("x", CValueReal(5));
    EXPECT_EQ(value(), 5);
    // The level on another table.
    tables.SetContext1(g_tableGlobals, 0);
    EXPECT_EQ(value(), 100);
}

TEST_F(VariableReference, ChecksAndTheirMessages)
{
    const std::vector<TextCase> rows = {
        {"x", "ok"},
        {"nosuch", "Unknown variable: nosuch"},
        {":only", "Unknown variable: only"},
        {"offer[1]", "ok"},
        {"offer[99]", "ok"},  // clamped at run time
        {"offer[Period]", "ok"},
        {"offer[\"a\"]", "Index has wrong type, array variable: offer"},
        {"offer[nosuchindex]", "Unknown variable: nosuchindex"},
        {"nosuch[1]", "Undefined array variable: nosuch"},
        {":offer[1]", "Undefined array variable: offer"},
    };
    ExpectChecks(tables, rows);
    // An element of a damaged record without index.
    EXPECT_EQ(CheckText(CCalcArrayVar(1, "offer", nullptr), tables),
              "Index has wrong type, array variable: offer");

    // The typed checks add no message of their own.
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    const Tree period = Parse("Period"), comparison = Parse("x < 1"), number = Parse("1"),
               x = Parse("x");
    ASSERT_TRUE(period && comparison && number && x);
    EXPECT_TRUE(period->CheckReal(tables));
    EXPECT_TRUE(comparison->CheckBoolean(tables));
    EXPECT_FALSE(number->CheckString(tables));
    EXPECT_FALSE(x->CheckString(tables));
    EXPECT_TRUE(ui.m_shown.empty());
}

TEST_F(VariableReference, FailedChecksReportTheLineOfTheReference)
{
    CurrentSourceLine() = -1;
    CheckText("\r\nnosuch", tables);
    EXPECT_EQ(CurrentSourceLine(), 2);
    CheckText("\r\n\r\noffer[\"a\"]", tables);
    EXPECT_EQ(CurrentSourceLine(), 3);
    // "Wrong type: " leaves the line as it is; the array's message sets it.
    const std::unique_ptr<CCalcVar> x = Reference("\r\nx");
    const std::unique_ptr<CCalcVar> offer = Reference("\r\n\r\noffer[1]");
    ASSERT_TRUE(x && offer);
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    CurrentSourceLine() = 7;
    EXPECT_FALSE(x->CheckAssignable(kTypeString, tables));
    EXPECT_EQ(CurrentSourceLine(), 7);
    EXPECT_FALSE(offer->CheckAssignable(kTypeString, tables));
    EXPECT_EQ(CurrentSourceLine(), 3);
    EXPECT_EQ(ui.m_shown,
              (std::vector<std::string>{"Wrong type: x", "Array variable has wrong type: offer"}));
}

TEST_F(VariableReference, AssignableTypes)
{
    EXPECT_EQ(Assignable("fresh", kTypeString), "ok");  // the assignment creates it
    EXPECT_EQ(Assignable("x", kTypeString), "Wrong type: x");
    EXPECT_EQ(Assignable("x", kTypeInt), "ok");
    EXPECT_EQ(Assignable("x", kTypeReal), "ok");
    EXPECT_EQ(Assignable("Period", kTypeReal), "Wrong type: Period");
    EXPECT_EQ(Assignable("only", kTypeString), "ok");
    EXPECT_EQ(Assignable("offer[1]", kTypeInt), "ok");
    EXPECT_EQ(Assignable("offer[1]", kTypeString), "Array variable has wrong type: offer");
    EXPECT_EQ(Assignable("nosuch[1]", kTypeReal), "Undefined array variable: nosuch");
}

TEST_F(VariableReference, AssignmentsWriteAtTheLevelOfTheReference)
{
    Set("x", CValueReal(5));
    Set(":x", CValueReal(7));
    Set("fresh", CValueString("a"));
    Set("offer[2]", CValueReal(3));
    Set("offer[2.6]", CValueReal(4));  // the nearest element: 3
    Set("offer[Period]", CValueReal(6));
    EXPECT_EQ(Cell(tables, g_tableSubjects, "x", 1), "5");
    EXPECT_EQ(Cell(tables, g_tableGlobals, "x", 0), "7");
    EXPECT_EQ(Cell(tables, g_tableSubjects, "fresh", 1), "a");
    EXPECT_EQ(Cell(tables, g_tableGlobals, "fresh", 0), "<none>");
    EXPECT_EQ(Cell(tables, g_tableSubjects, "offer[2]", 1), "6");
    EXPECT_EQ(Cell(tables, g_tableSubjects, "offer[3]", 1), "4");
    EXPECT_EQ(Cell(tables, g_tableSubjects, "offer[1]", 0), "0");
}

TEST_F(VariableReference, ReferencesCollectTheirVariablesAndArrays)
{
    EXPECT_EQ(CollectedText(":x", tables), "globals: x; subjects:");
    EXPECT_EQ(CollectedText("offer[Period]", tables),
              "globals: Period; subjects: offer[1] offer[2] offer[3]");
    EXPECT_EQ(CollectedText("nosuch + nosuch[1]", tables), "globals:; subjects:");
}
