// The fast forms of the compiled table functions (fused loops over the columns, the group index
// of same()) against the tree evaluation: the same result to the last bit at every record, also
// where the order of the additions decides the last bit, for keys that are not numbers, for
// -0 and 0, and after the columns they read were written.

#include "calc/ExpressionTestSupport.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/PrecompiledExpression.h"
#include "calc/lang/VarTableExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace expr_test;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// "globals" (1 record): limit (real) 5.
// "subjects" (9 records): Group (real), Value (real), Role (int):
//   group 1 holds 1e16, 1, -1e16, 1 (in this order the sum is 1, in the reverse order 0);
//   group -0 and group 0 are one group; a group that is not a number equals nothing.
// The levels: ("globals", 0) and an iteration over "subjects".
void MakeTables(CMultiVarTable& set)
{
    set.AddTable(g_tableGlobals);
    CVarTable& globals = *set.FindTable(g_tableGlobals);
    globals.AddVariable("limit", CValueReal(0));
    globals.AddRecord();
    globals.SetValue(0, 0, CValueReal(5));

    set.AddTable(g_tableSubjects);
    CVarTable& subjects = *set.FindTable(g_tableSubjects);
    subjects.AddVariable(g_varGroup, CValueReal(0));
    subjects.AddVariable("Value", CValueReal(0));
    subjects.AddVariable("Role", CValueInt(0));
    const double groups[] = {1, 2, 1, -0.0, 1, kNaN, 1, 0, 2};
    const double values[] = {1e16, 3, 1, 0.5, -1e16, 7, 1, 0.25, kNaN};
    const int roles[] = {1, 2, 2, 1, 3, 2, 1, 2, 2};
    for (int r = 0; r < 9; ++r) {
        subjects.AddRecord();
        subjects.SetValue(0, r, CValueReal(groups[r]));
        subjects.SetValue(1, r, CValueReal(values[r]));
        subjects.SetValue(2, r, CValueInt(roles[r]));
    }
    set.SetContext1(g_tableGlobals, 0);
}

// Equal texts mean equal doubles, every not-a-number the same.
std::string Bits(double x)
{
    return std::isnan(x) ? "nan" : std::to_string(std::bit_cast<uint64_t>(x));
}

class TableFunctionPlan : public ::testing::Test {
protected:
    void SetUp() override { MakeTables(tables); }

    // The tree's and the compiled form's results at every record of "subjects", two rounds
    // (the group index is built in the second).
    void ExpectAgreement(const std::string& text)
    {
        const Tree tree = Parse(text);
        ASSERT_NE(tree, nullptr);
        CPrecompiledRealPtr compiled;
        {
            CVarTableIteration level(tables, subjectsDesignation);
            level.Next();
            ASSERT_EQ(CheckText(*tree, tables), "ok") << text;
            compiled = tree->CompileReal(tables);
        }
        ASSERT_NE(compiled, nullptr) << text;
        for (int round = 0; round < 2; ++round) {
            int record = 0;
            for (CVarTableIteration level(tables, subjectsDesignation); level.Next(); ++record)
                EXPECT_EQ(Bits(compiled->Evaluate(tables)), Bits(tree->EvaluateReal(tables)))
                    << text << " at record " << record << " in round " << round;
            EXPECT_EQ(record, tables.FindTable(g_tableSubjects)->GetRecordCount());
        }
        EXPECT_EQ(tables.GetContextCount(), 1) << text;
    }

    CMultiVarTable tables;
    const CVarTableExpression subjectsDesignation{g_tableSubjects};
};
}  // namespace

TEST_F(TableFunctionPlan, EveryFastFormGivesThePlainResultAtEveryRecord)
{
    const char* const texts[] = {
        // The group index: an equality with the value one level out.
        "sum(same(Group), Value)",
        "average(same(Group), Value)",
        "product(same(Group), Value)",
        "minimum(same(Group), Value)",
        "maximum(same(Group), Value)",
        "stddev(same(Group), Value)",
        "count(same(Group))",
        "find(same(Group), Value)",
        "sum(same(Group), 2)",
        "sum(Group == :Group, Value)",
        "sum(:Group == Group, Value)",
        "sum(same(Role), Value)",
        "subjects.sum(same(Group), Value)",
        // Fused loops: a column compared with a number or an outer variable.
        "sum(Group < 2, Value)",
        "sum(3 > Group, Value)",
        "count(Value <= limit)",
        "minimum(Group == 2, Value)",
        "maximum(Group != 2, Value)",
        "find(Group >= 2, Value)",
        "find(Group > 99, Value)",
        "sum(same(Group), limit)",
        "average(Value > 0, :Group)",
        // Conjunctions of such comparisons; the last two with a part that is none.
        "count((Group == 1) & (Value > 0))",
        "sum((Group == 1) & (Value < 2), Value)",
        "sum((Value >= 0.25) & (Group < 2), Value)",
        "count((Value > 0) & (Group != 2) & (Value <= limit))",
        "sum(same(Group) & (Value > 0.5), Value)",
        "sum((Value <= limit) & same(Role), :Group)",
        "find((Value > 0) & (Group == 2), Value)",
        "minimum((Group == 1) & (Value > 100000), Value)",
        "sum((Group == 1) & (Value > -1), Value)",
        "count((Value > limit - 5) & (Group != -2 * 1))",
        "count(Group == -1 + 2)",
        "count((Group == 1) & (Value > Group))",
        "count((Group == 1) & ((Value == 1) | (Value == 0.25)))",
    };
    for (const char* text : texts)
        ExpectAgreement(text);
}

TEST_F(TableFunctionPlan, TheGroupIndexFollowsWritesToItsColumns)
{
    const Tree tree = Parse("sum(same(Group), Value)");
    ASSERT_NE(tree, nullptr);
    std::unique_ptr<CCalcProgram> program(ParseProgram("Result = sum(same(Group), Value);"));
    ASSERT_NE(program, nullptr);
    CVarTable& subjects = *tables.FindTable(g_tableSubjects);
    subjects.AddVariable("Result", CValueReal(0));
    {
        CVarTableIteration level(tables, subjectsDesignation);
        level.Next();
        program->Compile(tables);
    }
    // Result of every record after a compiled run, and what the tree gives there.
    const auto run = [&] {
        std::string compiledResults, treeResults;
        for (CVarTableIteration level(tables, subjectsDesignation); level.Next();)
            program->ExecuteCompiled(tables);
        for (CVarTableIteration level(tables, subjectsDesignation); level.Next();) {
            CValueReal result;
            tables.GetVariable("Result", result, 0);
            compiledResults += Bits(result.GetValue()) + " ";
            treeResults += Bits(tree->EvaluateReal(tables)) + " ";
        }
        EXPECT_EQ(compiledResults, treeResults);
        return compiledResults;
    };
    const std::string before = run();
    EXPECT_EQ(run(), before);  // the index now

    // A value written by name, a group written by a compiled store, a record added: each is
    // seen by the next run.
    subjects.SetValue(1, 3, CValueReal(100));
    const std::string valueWritten = run();
    EXPECT_NE(valueWritten, before);
    {
        std::unique_ptr<CCalcProgram> regroup(ParseProgram("Group = 2;"));
        CVarTableIteration level(tables, subjectsDesignation);
        level.Next();
        regroup->Compile(tables);
        regroup->ExecuteCompiled(tables);
    }
    const std::string groupWritten = run();
    EXPECT_NE(groupWritten, valueWritten);
    subjects.SetValue(0, subjects.AddRecord(), CValueReal(2));
    run();
}

TEST_F(TableFunctionPlan, AStaleBindingIsNotReadThroughTheFastForms)
{
    CPrecompiledRealPtr compiled;
    {
        CVarTableIteration level(tables, subjectsDesignation);
        level.Next();
        const Tree tree = Parse("sum(same(Group), Value)");
        ASSERT_NE(tree, nullptr);
        compiled = tree->CompileReal(tables);
    }
    ASSERT_NE(compiled, nullptr);
    // "subjects" is replaced by a table with other columns: the compiled form must not read
    // its columns by the old column numbers.
    tables.RemoveTable(g_tableSubjects);
    tables.AddTable(g_tableSubjects);
    CVarTable& other = *tables.FindTable(g_tableSubjects);
    other.AddVariable("Value", CValueReal(0));
    other.AddVariable(g_varGroup, CValueReal(0));
    other.SetValue(0, other.AddRecord(), CValueReal(4));
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    for (CVarTableIteration level(tables, subjectsDesignation); level.Next();)
        EXPECT_EQ(compiled->Evaluate(tables), 0);
    ASSERT_EQ(ui.m_shown.size(), 1u);
    EXPECT_NE(ui.m_shown[0].find("no longer fits"), std::string::npos);
}

TEST_F(TableFunctionPlan, WhatAFastFormFoundIsNotUsedAfterItsTableOrLevelChanged)
{
    // sum(same(Group), Value) of the current table and count(Role == 2) of "subjects", each
    // run once over "subjects" (so that they found their table), then run where another
    // table with the same columns, there all along, stands (the current table), and after
    // "subjects" was replaced (the named table): never the results of the table they found
    // before.
    tables.AddTable("others");
    CVarTable& others = *tables.FindTable("others");
    others.AddVariable(g_varGroup, CValueReal(0));
    others.AddVariable("Value", CValueReal(0));
    others.AddVariable("Role", CValueInt(0));
    others.AddRecord();
    others.SetValue(0, 0, CValueReal(1));
    others.SetValue(1, 0, CValueReal(4));
    CPrecompiledRealPtr sameGroup, roles;
    {
        CVarTableIteration level(tables, subjectsDesignation);
        level.Next();
        const Tree same = Parse("sum(same(Group), Value)");
        const Tree count = Parse("subjects.count(Role == 2)");
        ASSERT_TRUE(same && count);
        sameGroup = same->CompileReal(tables);
        roles = count->CompileReal(tables);
    }
    ASSERT_TRUE(sameGroup && roles);
    for (CVarTableIteration level(tables, subjectsDesignation); level.Next();) {
        sameGroup->Evaluate(tables);
        EXPECT_EQ(roles->Evaluate(tables), 5);
    }

    {
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        const CVarTableExpression othersDesignation{"others"};
        for (CVarTableIteration level(tables, othersDesignation); level.Next();)
            EXPECT_EQ(sameGroup->Evaluate(tables), 0);
        ASSERT_EQ(ui.m_shown.size(), 1u);
        EXPECT_NE(ui.m_shown[0].find("no longer fits"), std::string::npos);
    }

    tables.RemoveTable(g_tableSubjects);
    tables.AddTable(g_tableSubjects);
    CVarTable& replaced = *tables.FindTable(g_tableSubjects);
    replaced.AddVariable(g_varGroup, CValueReal(0));
    replaced.AddVariable("Value", CValueReal(0));
    replaced.AddVariable("Role", CValueInt(0));
    replaced.AddRecords(3);
    replaced.SetValue(2, 0, CValueInt(2));
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    for (CVarTableIteration level(tables, subjectsDesignation); level.Next();)
        EXPECT_EQ(roles->Evaluate(tables), 0);
    ASSERT_EQ(ui.m_shown.size(), 1u);
    EXPECT_NE(ui.m_shown[0].find("no longer fits"), std::string::npos);
}
