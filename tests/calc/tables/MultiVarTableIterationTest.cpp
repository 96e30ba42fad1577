// Iteration over table designations: the levels they push, the records they visit and the
// temporary tables of iterators.

#include "calc/MultiVarTableTestSupport.h"
#include "calc/lang/VarTableExpression.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "core/messages/Message.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tableset_test;

namespace {
using Texts = std::vector<std::string>;

CCalcNumber* Num(double v) { return new CCalcNumber(1, v); }

std::unique_ptr<CVarTableExpression> Range(const std::string& variable, double from, double to,
                                           double step)
{
    return std::make_unique<CVarTableExpression>(CVarTableExpression::LoopVariable{variable},
                                                 Num(from), Num(to), Num(step), 1);
}

// Runs the whole iteration and gives, per visited record, the value of name read by name in
// the innermost level.
std::string Visit(CMultiVarTable& set, const CVarTableExpression& designation,
                  const std::string& name)
{
    const int levels = set.GetContextCount();
    const int tables = set.GetTableCount();
    BeginIteration(set, designation);
    std::string text;
    int guard = 0;
    while (set.NextIteration() && ++guard < 100) {
        CValueString value;
        text += (text.empty() ? "" : " ") +
                (set.GetVariable(name, value, 0) ? value.GetValue() : std::string("?"));
    }
    // The level and any temporary table are gone afterwards.
    EXPECT_EQ(set.GetContextCount(), levels);
    EXPECT_EQ(set.GetTableCount(), tables);
    return text;
}
}  // namespace

TEST(MultiVarTableIteration, DesignationsVisitTheirRecords)
{
    struct Case {
        const char* what;
        std::unique_ptr<CVarTableExpression> designation;
        const char* name;
        const char* values;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"named table", std::make_unique<CVarTableExpression>("subjects"), "Subject", "1 2 3"});
    cases.push_back(
        {"current table", std::make_unique<CVarTableExpression>(1), "Subject", "1 2 3"});
    cases.push_back({"OLD falls back to the table",
                     std::make_unique<CVarTableExpression>("OLDsubjects"), "Subject", "1 2 3"});
    cases.push_back({"missing table", std::make_unique<CVarTableExpression>("missing"), "x", ""});
    cases.push_back({"1 to 3", Range("i", 1, 3, 1), "i", "1 2 3"});
    cases.push_back({"1 to 2 by 0.5", Range("i", 1, 2, 0.5), "i", "1 1.5 2"});
    cases.push_back({"0 to 1 by 0.1 without drift", Range("i", 0, 1, 0.1), "i",
                     "0 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1"});
    cases.push_back({"from above to", Range("i", 3, 1, 1), "i", ""});
    cases.push_back(
        {"subjects",
         std::make_unique<CVarTableExpression>(CVarTableExpression::LoopVariable{"s"}, 1), "s",
         "1 2 3"});
    // The iterator's own variable hides the outer levels' variable of that name.
    cases.push_back({"named like a variable", Range("x", 5, 6, 1), "x", "5 6"});
    for (const Case& c : cases) {
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        CMultiVarTable set(1);
        MakeSubjectInput(set);
        EXPECT_EQ(Visit(set, *c.designation, c.name), c.values) << c.what;
        EXPECT_TRUE(ui.m_shown.empty()) << c.what;
    }
}

TEST(MultiVarTableIteration, StepsThatNeverEndGiveNoRecordsAndAnError)
{
    struct Case {
        double from, to, step;
    };
    for (const Case& c : {Case{1, 3, 0}, {1, 3, -1}, {3, 1, -1}, {0, 0, -1}, {1, 1e12, 1}}) {
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        CMultiVarTable set(1);
        MakeSubjectInput(set);
        EXPECT_EQ(Visit(set, *Range("i", c.from, c.to, c.step), "i"), "") << c.step;
        EXPECT_EQ(ui.m_shown.size(), 1u) << c.step;
    }
    // All three zero is the one record 0.
    CMultiVarTable set(1);
    MakeSubjectInput(set);
    EXPECT_EQ(Visit(set, *Range("i", 0, 0, 0), "i"), "0");
}

TEST(MultiVarTableIteration, CheckModeGivesIteratorsOneRecordWithZero)
{
    CMultiVarTable set(1);
    MakeSubjectInput(set);
    CCheckModeScope check(set);
    EXPECT_EQ(Visit(set, *Range("i", 1, 3, 1), "i"), "0");
    EXPECT_EQ(Visit(set, CVarTableExpression(CVarTableExpression::LoopVariable{"s"}, 1), "s"), "0");
}

TEST(MultiVarTableIteration, AnIteratorNeverTakesAUserTable)
{
    CMultiVarTable set(1);
    MakeSubjectInput(set);
    // An iterator named like a table: the table is neither used nor removed.
    const auto designation = Range("globals", 1, 2, 1);
    BeginIteration(set, *designation);
    EXPECT_TRUE(set.NextIteration());
    CValueReal value;
    EXPECT_TRUE(set.GetVariable("globals", value, 0));
    EXPECT_EQ(value.GetValue(), 1);
    // Nested iterators of the same variable have tables of their own.
    BeginIteration(set, *designation);
    EXPECT_TRUE(set.NextIteration());
    EXPECT_TRUE(set.NextIteration());
    EXPECT_TRUE(set.GetVariable("globals", value, 1));
    EXPECT_EQ(value.GetValue(), 1);
    EXPECT_EQ(set.GetTableCount(), 4);

    // The stack cannot be listed by name while an iterator level is on it.
    Texts names;
    CLongArray records;
    EXPECT_FALSE(set.GetContexts(names, records));
    EXPECT_EQ(names, (Texts{"globals", "subjects", "", ""}));

    set.EndIteration();
    set.EndIteration();
    EXPECT_EQ(set.GetTableCount(), 2);
    EXPECT_EQ(Cell(set, "globals", "x", 0), "100");
    EXPECT_TRUE(set.HasContexts("globals", "subjects"));
}

TEST(MultiVarTableIteration, LeavingEarlyAndTheLevelsOnTheStack)
{
    CMultiVarTable set(1);
    MakeSubjectInput(set);
    BeginIteration(set, CVarTableExpression("subjects"));
    EXPECT_EQ(set.GetContextCount(), 3);
    std::string name;
    int record = 0;
    set.GetCurrentContext(name, record);
    EXPECT_EQ(name + ":" + std::to_string(record), "subjects:-1");
    EXPECT_TRUE(set.NextIteration());
    // A write in the iteration level goes to the record it stands on.
    set.SetVariable("Profit", CValueReal(4), 0);
    EXPECT_EQ(Cell(set, "subjects", "Profit", 0), "4");
    set.EndIteration();
    EXPECT_EQ(set.GetContextCount(), 2);

    // A current-table designation needs a level to take the table from.
    set.ClearContexts();
    EXPECT_THROW(BeginIteration(set, CVarTableExpression(1)), CInvalidArgException);
    EXPECT_THROW(set.EndIteration(), CInvalidArgException);
    EXPECT_FALSE(set.NextIteration());
}

TEST(MultiVarTableIteration, TheIterationScopeRemovesItsLevelOnEveryWayOut)
{
    CMultiVarTable set(1);
    MakeSubjectInput(set);
    // Run to the end: the level goes with the last Next.
    std::string visited;
    {
        CVarTableIteration level(set, *Range("i", 1, 3, 1));
        while (level.Next()) {
            CValueString value;
            set.GetVariable("i", value, 0);
            visited += value.GetValue();
        }
        EXPECT_EQ(set.GetContextCount(), 2);
        EXPECT_FALSE(level.Next());
    }
    EXPECT_EQ(visited, "123");
    EXPECT_EQ(set.GetContextCount(), 2);

    // Left early, also by an exception: the level and its temporary table go with the scope.
    EXPECT_THROW(
        {
            CVarTableIteration level(set, *Range("i", 1, 3, 1));
            EXPECT_TRUE(level.Next());
            EXPECT_EQ(set.GetContextCount(), 3);
            throw CInvalidArgException();
        },
        CInvalidArgException);
    EXPECT_EQ(set.GetContextCount(), 2);
    EXPECT_EQ(set.GetTableCount(), 2);
    EXPECT_TRUE(set.HasContexts("globals", "subjects"));

    // The current table of an empty stack: no level and no records.
    set.ClearContexts();
    {
        CVarTableIteration level(set, CVarTableExpression(1));
        EXPECT_EQ(set.GetContextCount(), 0);
        EXPECT_FALSE(level.Next());
    }
    EXPECT_EQ(set.GetContextCount(), 0);
}

TEST(MultiVarTableIteration, ReferencesAreCheckedForReadOnlyStandardVariables)
{
    CMultiVarTable set(1);
    MakeSubjectInput(set);
    const CCalcVar period(1, "Period", 1);
    const CCalcVar periodHere(1, "Period", 0);
    const CCalcVar profit(1, "Profit", 0);
    const CCalcVar subject(1, "Subject", 0);
    EXPECT_FALSE(period.IsAssignableIn(set));     // globals
    EXPECT_TRUE(periodHere.IsAssignableIn(set));  // subjects
    EXPECT_TRUE(profit.IsAssignableIn(set));
    EXPECT_FALSE(subject.IsAssignableIn(set));
}
