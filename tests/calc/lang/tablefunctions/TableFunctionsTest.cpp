// Table functions over small "globals", "subjects" and "contracts" tables: the aggregates with
// and without condition and over no records, the levels they iterate on, their types, their
// checks with the exact messages, and trees that were never checked.

#include "calc/lang/VarTableExpression.h"
#include "calc/lang/front/SourceLine.h"
#include "calc/lang/tablefunctions/CalcTableFunction.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/TableStatistics.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {
using Texts = std::vector<std::string>;
using Tree = std::function<CCalcExpression*()>;

// Stand-ins for the variable reference and the comparison nodes, whose evaluation is built
// elsewhere: a variable read by name from a level, and "<" / "==" of two numbers.
class Column : public CCalcExpression {
public:
    // The level counts outward: 0 is the record of the innermost level, 1 the one enclosing it,
    // which program text reaches with ':'.
    Column(std::string name, int32_t level) : m_name(std::move(name)), m_level(level) {}
    EEXObject* Clone() const override { return new Column(*this); }
    void Evaluate(CMultiVarTable& tables, CValue& out) const override
    {
        tables.GetVariable(m_name, out, m_level);
    }
    int32_t GetType(CMultiVarTable& tables) const override
    {
        return tables.GetVariableType(m_name, m_level);
    }
    bool Check(CMultiVarTable& tables) const override
    {
        // The lookup itself is the test, made at the level the column will be read from, so a name
        // that exists just in another table fails.
        if (tables.GetVariableCell(m_name, m_level, false))
            return true;
        // The node puts its own line in place before the message; the check tests read it
        // afterwards to see which node complained last.
        CurrentSourceLine() = GetLine();
        ShowMessage("Unknown variable: " + m_name);
        return false;
    }
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override
    {
        // The level is passed on unchanged, so the collector's levels have to be nested like those
        // of the source.
        collector.CollectVariable(m_name, m_level, source);
    }

private:
    std::string m_name;
    int32_t m_level;
};

// Does not override Check, so it serves the tests that evaluate, clone or collect; the check tests
// use plain columns and constants as conditions.
class Compare : public CCalcExpression {
public:
    // Takes ownership of both operands. Neither may be null, because the methods below use them
    // without a test.
    Compare(bool less, CCalcExpression* left, CCalcExpression* right)
        : m_less(less), m_left(left), m_right(right)
    {
    }
    void Evaluate(CMultiVarTable& tables, CValue& out) const override
    {
        // Both sides are read as doubles, so an operand that is not a number makes either
        // comparison false.
        const double a = m_left->EvaluateReal(tables), b = m_right->EvaluateReal(tables);
        out.Assign(CValueBoolean(m_less ? a < b : a == b));
    }
    EEXObject* Clone() const override
    {
        // The unique_ptr members rule out the copy constructor that Column uses, so both operands
        // are cloned one by one.
        return new Compare(m_less, static_cast<CCalcExpression*>(m_left->Clone()),
                           static_cast<CCalcExpression*>(m_right->Clone()));
    }
    int32_t GetType(CMultiVarTable&) const override { return kTypeBoolean; }
    void CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const override
    {
        m_left->CollectVariables(collector, source);
        m_right->CollectVariables(collector, source);
    }

private:
    bool m_less;
    std::unique_ptr<CCalcExpression> m_left, m_right;
};

// Variables are on line 3.
CCalcExpression* Var(const std::string& name, int32_t level = 0)
{
    auto* column = new Column(name, level);
    column->SetLine(3);
    return column;
}
CCalcExpression* Num(double v) { return new CCalcNumber(1, v); }
CCalcExpression* Text(const std::string& s) { return new CCalcString(1, s); }
CCalcExpression* Less(CCalcExpression* a, CCalcExpression* b) { return new Compare(true, a, b); }
CCalcExpression* Equal(CCalcExpression* a, CCalcExpression* b) { return new Compare(false, a, b); }

// A table function as the parser builds it: the call, then given its table (the current table
// when table is empty).
CCalcGFun* Call(int32_t code, CCalcExpression* condition, CCalcExpression* argument1 = nullptr,
                CCalcExpression* argument2 = nullptr, const std::string& table = "",
                int32_t line = 1)
{
    // An empty name selects the constructor without a table, which stands for the current one.
    auto* designation =
        table.empty() ? new CVarTableExpression(line) : new CVarTableExpression(table, line, 1, 1);
    // Two nested nodes: the outer one holds the designation, the inner one the code, condition and
    // arguments. The code is not examined here, so tests can pass one outside the catalogue, such
    // as 12.
    return new CCalcGFun(line, designation,
                         new CCalcGFun(line, code, condition, argument1, argument2));
}

// The records must exist beforehand: values go to rows 0, 1, 2 and so on, and no record is added
// here. All columns made this way are real.
void AddColumn(CVarTable& table, const std::string& name, const std::vector<double>& values)
{
    table.AddVariable(name, CValueReal(0));
    for (size_t r = 0; r < values.size(); ++r)
        table.SetValueByName(name, int(r), CValueReal(values[r]));
}

// "globals" (1 record); "subjects" (4 records: Subject 1..4, Group 1 1 2 2, x 3 1 2 4, name
// "a".."d", flag TRUE FALSE TRUE TRUE); "contracts" (5 records: q 1 2 3 5 5, p 2 4 6 1 9, mark
// FALSE TRUE TRUE FALSE FALSE). The current record is subject 2.
void MakeTables(CMultiVarTable& set)
{
    set.SetNumSubjects(4);
    set.AddTable(g_tableGlobals);
    CVarTable& globals = *set.FindTable(g_tableGlobals);
    globals.AddVariable(g_varPeriod, CValueInt(1));
    globals.AddRecord();

    set.AddTable(g_tableSubjects);
    CVarTable& subjects = *set.FindTable(g_tableSubjects);
    for (int s = 0; s < 4; ++s)
        subjects.AddRecord();
    AddColumn(subjects, g_varSubject, {1, 2, 3, 4});
    AddColumn(subjects, g_varGroup, {1, 1, 2, 2});
    AddColumn(subjects, "x", {3, 1, 2, 4});
    subjects.AddVariable("name", CValueString());
    subjects.AddVariable("flag", CValueBoolean());
    for (int s = 0; s < 4; ++s) {
        subjects.SetValueByName("name", s, CValueString(std::string(1, char('a' + s))));
        // FALSE just for s = 1, which is subject 2 and thus the current record. A function that
        // read the current record instead of the iterated one would show it.
        subjects.SetValueByName("flag", s, CValueBoolean(s != 1));
    }

    set.AddTable(g_tableContracts);
    CVarTable& contracts = *set.FindTable(g_tableContracts);
    for (int r = 0; r < 5; ++r)
        contracts.AddRecord();
    AddColumn(contracts, "q", {1, 2, 3, 5, 5});
    AddColumn(contracts, "p", {2, 4, 6, 1, 9});
    contracts.AddVariable("mark", CValueBoolean());
    // Rows 1 and 2 are set; the other three are not written and keep the value of the column's
    // prototype, FALSE.
    contracts.SetValueByName("mark", 1, CValueBoolean(true));
    contracts.SetValueByName("mark", 2, CValueBoolean(true));

    // Two levels: the globals record outside and row 1 of subjects inside. Functions without a
    // table name therefore run over subjects, and the tests expect to find exactly these two
    // levels afterwards.
    set.SetContext2(g_tableGlobals, 0, g_tableSubjects, 1);
}

// The display text of the tree's value, evaluated into a value of its own type (a real when
// the type is unknown).
std::string Show(const CCalcExpression& tree, CMultiVarTable& set)
{
    // The type has to be asked first, since the value that receives the result must exist before
    // Evaluate runs. For a type without a value class CreateValue gives null, and the real below
    // takes its place.
    std::unique_ptr<CValue> value(CreateValue(tree.GetType(set)));
    if (!value)
        value = std::make_unique<CValueReal>(0);
    tree.Evaluate(set, *value);
    return value->GetText();
}

struct EvaluationCase {
    const char* what;
    // A function instead of a pointer, so a tree is built, owned and destroyed within the run of
    // its row.
    Tree tree;
    const char* text;
};

void ExpectValues(const std::vector<EvaluationCase>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh tables for each row, so nothing a tree leaves behind can influence the next one.
        CMultiVarTable set;
        MakeTables(set);
        std::unique_ptr<CCalcExpression> tree(c.tree());
        EXPECT_EQ(Show(*tree, set), c.text);
        // The iteration levels are gone again.
        EXPECT_EQ(set.GetContextCount(), 2);
        EXPECT_EQ(set.GetCurrentTableName(), g_tableSubjects);
        // Evaluating must not leave a table behind either.
        EXPECT_EQ(set.GetTableCount(), 3);
    }
}

const std::string kContracts = g_tableContracts;
}  // namespace

TEST(TableFunctions, CountSumAverageProductOverTheSelectedRecords)
{
    using F = CCalcGFun;
    // Worked on x = 3, 1, 2, 4: the sum is 10, the average 10 / 4 = 2.5 and the product 24. The
    // current record is subject 2 in group 1, so the own group holds 3 and 1, which gives 4. Over
    // no records sum and average give 0 and the product gives 1, so a caller cannot tell an empty
    // selection from a real result by the value alone.
    ExpectValues({
        {"count() over five records",
         [] { return Call(F::kCount, nullptr, nullptr, nullptr, kContracts); }, "5"},
        {"count() over the current table", [] { return Call(F::kCount, nullptr); }, "4"},
        {"count with a condition",
         [] { return Call(F::kCount, Equal(Var("q"), Num(5)), nullptr, nullptr, kContracts); },
         "2"},
        {"count with a condition never true",
         [] { return Call(F::kCount, Equal(Var("q"), Num(9)), nullptr, nullptr, kContracts); },
         "0"},
        {"sum", [] { return Call(F::kSum, nullptr, Var("x")); }, "10"},
        {"sum over no records", [] { return Call(F::kSum, Less(Var("x"), Num(0)), Var("x")); },
         "0"},
        {"sum of the own group (':' reaches the enclosing record)",
         [] { return Call(F::kSum, Equal(Var("Group"), Var("Group", 1)), Var("x")); }, "4"},
        {"average", [] { return Call(F::kAverage, nullptr, Var("x")); }, "2.5"},
        {"average over no records",
         [] { return Call(F::kAverage, Less(Var("x"), Num(0)), Var("x")); }, "0"},
        {"product", [] { return Call(F::kProduct, nullptr, Var("x")); }, "24"},
        {"product over no records",
         [] { return Call(F::kProduct, Less(Var("x"), Num(0)), Var("x")); }, "1"},
    });
}

TEST(TableFunctions, MinimumMaximumMedianAndStddev)
{
    using F = CCalcGFun;
    // For the even list 1, 2, 3, 4 the median is the mean of the middle two, (2 + 3) / 2 = 2.5.
    // The spread divides by the number of records: the squared deviations from 2.5 add up to 5,
    // and the root of 5 / 4 is 1.118; dividing by 3 would give 1.291. Minimum and maximum over no
    // records give the huge values 1.7e+308 and -1.7e+308, not 0.
    ExpectValues({
        {"minimum", [] { return Call(F::kMinimum, nullptr, Var("x")); }, "1"},
        {"maximum", [] { return Call(F::kMaximum, nullptr, Var("x")); }, "4"},
        {"minimum over no records",
         [] { return Call(F::kMinimum, Less(Var("x"), Num(0)), Var("x")); }, "1.7e+308"},
        {"maximum over no records",
         [] { return Call(F::kMaximum, Less(Var("x"), Num(0)), Var("x")); }, "-1.7e+308"},
        {"median of 3, 1, 2",
         [] { return Call(F::kMedian, Less(Var("Subject"), Num(4)), Var("x")); }, "2"},
        {"median of 3, 1, 2, 4", [] { return Call(F::kMedian, nullptr, Var("x")); }, "2.5"},
        {"median over no records",
         [] { return Call(F::kMedian, Less(Var("x"), Num(0)), Var("x")); }, "0"},
        {"stddev of 2 and 4",
         [] { return Call(F::kStddev, Less(Var("q"), Num(3)), Var("p"), nullptr, kContracts); },
         "1"},
        {"stddev of one record",
         [] { return Call(F::kStddev, Less(Var("q"), Num(2)), Var("p"), nullptr, kContracts); },
         "0"},
        {"stddev over no records",
         [] { return Call(F::kStddev, Less(Var("q"), Num(0)), Var("p"), nullptr, kContracts); },
         "0"},
        {"stddev of 3, 1, 2, 4 (population form)",
         [] { return Call(F::kStddev, nullptr, Var("x")); }, "1.11803398874989"},
    });
}

TEST(TableFunctions, RegressionSlopeFindAndTheCorrelations)
{
    using F = CCalcGFun;
    // Find takes the first match: mark is TRUE in rows 1 and 2, where p is 4 and 6, so the result
    // is 4. Over no records it gives the default of its argument's type: 0, an empty text or
    // FALSE. The two correlations evaluate to 0 here, while their Check fails, as the check test
    // shows.
    ExpectValues({
        {"slope through (1,2), (2,4), (3,6)",
         [] {
             // The first argument is x and the second y: p rises by 2 whenever q rises by 1, so
             // the slope is 2.
             return Call(F::kRegressionSlope, Less(Var("q"), Num(4)), Var("q"), Var("p"),
                         kContracts);
         },
         "2"},
        {"slope with all x equal",
         [] {
             // Both records have q = 5, so x has no spread and the denominator is 0; the result is
             // 0 instead of a division by zero.
             return Call(F::kRegressionSlope, Equal(Var("q"), Num(5)), Var("q"), Var("p"),
                         kContracts);
         },
         "0"},
        {"slope of one record",
         [] {
             // A single record has no spread in x either and takes the same way out.
             return Call(F::kRegressionSlope, Equal(Var("q"), Num(1)), Var("q"), Var("p"),
                         kContracts);
         },
         "0"},
        {"slope over no records",
         [] {
             return Call(F::kRegressionSlope, Equal(Var("q"), Num(0)), Var("q"), Var("p"),
                         kContracts);
         },
         "0"},
        {"slope is y on x, not x on y",
         [] {
             // The same three points with the arguments exchanged: q rises by 1 for each 2 of p,
             // hence 0.5. This fixes which argument is which.
             return Call(F::kRegressionSlope, Less(Var("q"), Num(4)), Var("p"), Var("q"),
                         kContracts);
         },
         "0.5"},
        {"find at the first of two selected records",
         [] { return Call(F::kFind, Var("mark"), Var("p"), nullptr, kContracts); }, "4"},
        {"find of a string", [] { return Call(F::kFind, Var("flag"), Var("name")); }, "a"},
        {"find of a real over no records",
         [] { return Call(F::kFind, Less(Var("x"), Num(0)), Var("x")); }, "0"},
        {"find of a string over no records",
         [] { return Call(F::kFind, Less(Var("x"), Num(0)), Var("name")); }, ""},
        {"find of a boolean over no records",
         [] { return Call(F::kFind, Less(Var("x"), Num(0)), Var("flag")); }, "FALSE"},
        {"pearsoncorr gives 0",
         [] { return Call(F::kPearsonCorr, nullptr, Var("q"), Var("p"), kContracts); }, "0"},
        {"spearmancorr gives 0",
         [] { return Call(F::kSpearmanCorr, nullptr, Var("q"), Var("p"), kContracts); }, "0"},
    });
}

TEST(TableFunctions, ATableFunctionInAConditionIteratesOnItsOwnLevel)
{
    using F = CCalcGFun;
    ExpectValues({
        // For each subject, the inner find looks up that subject's own record: ':' reaches
        // the record of the outer iteration, not the current record of the program.
        {"count of the subjects whose flag the inner find returns",
         [] {
             // The inner condition compares the Subject of its own iteration with that of the
             // counting one. The flags are TRUE, FALSE, TRUE, TRUE, so 3 are counted. If ':' led
             // to the program's current record, subject 2, each inner find would return FALSE and
             // the count would be 0.
             return Call(F::kCount, Call(F::kFind, Equal(Var("Subject"), Var("Subject", 1)),
                                         Var("flag"), nullptr, g_tableSubjects));
         },
         "3"},
        {"sum over contracts of the subjects' count of larger x",
         [] {
             // The inner count reads x from the subjects it iterates on and p from the contract
             // one level further out. That subjects is also the program's current table must not
             // matter.
             return Call(
                 F::kSum, nullptr,
                 Call(F::kCount, Less(Var("p", 1), Var("x")), nullptr, nullptr, g_tableSubjects),
                 nullptr, kContracts);
         },
         // p 2 4 6 1 9: subjects with x above p: 2, 0, 0, 3, 0.
         "5"},
    });
}

TEST(TableFunctions, ResultTypes)
{
    CMultiVarTable set;
    MakeTables(set);
    struct Case {
        const char* what;
        Tree tree;
        int32_t type;
    };
    // Count and median are real whatever they are given, even a string column, because asking for
    // the type is no check. Find has the type of its argument, looked up inside its own table:
    // mark exists just in contracts. An unknown variable or code gives kTypeNone.
    const Case cases[] = {
        {"count", [] { return Call(CCalcGFun::kCount, nullptr); }, kTypeReal},
        {"median", [] { return Call(CCalcGFun::kMedian, nullptr, Var("name")); }, kTypeReal},
        {"find of a string", [] { return Call(CCalcGFun::kFind, nullptr, Var("name")); },
         kTypeString},
        {"find of a column of contracts",
         [] { return Call(CCalcGFun::kFind, nullptr, Var("mark"), nullptr, kContracts); },
         kTypeBoolean},
        {"find of an unknown variable",
         [] { return Call(CCalcGFun::kFind, nullptr, Var("nothing")); }, kTypeNone},
        {"a code outside the catalogue", [] { return Call(12, nullptr, Var("x")); }, kTypeNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cast holds because the rows build their trees with Call, which returns a CCalcGFun.
        std::unique_ptr<CCalcGFun> tree(static_cast<CCalcGFun*>(c.tree()));
        EXPECT_EQ(tree->GetType(set), c.type);
        EXPECT_EQ(tree->GetResultType(set), c.type);
        // Looking up the type may enter the function's table, and that level has to be left again.
        EXPECT_EQ(set.GetContextCount(), 2);
    }

    // Once known, find's type stays with the node; a copy determines it again.
    std::unique_ptr<CCalcGFun> find(Call(CCalcGFun::kFind, nullptr, Var("name")));
    // This first call fixes the type, so it has to come before the column is exchanged.
    EXPECT_EQ(find->GetType(set), kTypeString);
    // The column's name goes over to a new real column.
    set.FindTable(g_tableSubjects)->AddVariable("name", CValueReal(0));
    // The answer is now out of date on purpose: a tree whose columns change type has to be copied
    // or built anew to notice it.
    EXPECT_EQ(find->GetType(set), kTypeString);
    std::unique_ptr<CCalcExpression> copy(static_cast<CCalcExpression*>(find->Clone()));
    EXPECT_EQ(copy->GetType(set), kTypeReal);
}

TEST(TableFunctions, ChecksWithTheirMessagesAndLine)
{
    using F = CCalcGFun;
    struct Case {
        const char* what;
        Tree tree;
        // The expected result of Check; a passing row expects no message as well.
        bool passes;
        Texts messages;
        // The line of the last message: the variable's (3) or the table function's (7).
        int32_t line = 7;
    };
    // The message quotes the function's form, so it is the same for a wrong condition and a wrong
    // value.
    const std::string wrongSum = "Argument of sum([b,]r) has wrong type";
    // Conditions must be boolean and the values of sum, average and regressionslope numbers, while
    // find also takes a string. A missing table is reported alone, since its columns cannot be
    // looked up. In the row where both arguments are bad, the string condition brings the type
    // message and the unknown variable a second one; the variable reports last, so the line is 3
    // and not 7.
    const Case cases[] = {
        {"sum of a number column",
         [] { return Call(F::kSum, nullptr, Var("x"), nullptr, "", 7); },
         true,
         {}},
        {"count without anything",
         [] { return Call(F::kCount, nullptr, nullptr, nullptr, "", 7); },
         true,
         {}},
        {"count of a named table with a condition",
         [] { return Call(F::kCount, Var("mark"), nullptr, nullptr, kContracts, 7); },
         true,
         {}},
        {"find of a string",
         [] { return Call(F::kFind, Var("flag"), Var("name"), nullptr, "", 7); },
         true,
         {}},
        {"regressionslope of two numbers",
         [] { return Call(F::kRegressionSlope, nullptr, Var("q"), Var("p"), kContracts, 7); },
         true,
         {}},
        {"pearsoncorr",
         [] { return Call(F::kPearsonCorr, nullptr, Var("q"), Var("p"), kContracts, 7); },
         false,
         {" pearsoncorr und spearmancorr not yet implemented. "}},
        {"spearmancorr",
         [] { return Call(F::kSpearmanCorr, nullptr, Var("q"), Var("p"), kContracts, 7); },
         false,
         {" pearsoncorr und spearmancorr not yet implemented. "}},
        {"a missing table",
         [] { return Call(F::kSum, nullptr, Var("x"), nullptr, "prices", 7); },
         false,
         {"No DB \"prices\" available."}},
        {"a column of another table",
         [] { return Call(F::kSum, nullptr, Var("p"), nullptr, "", 7); },
         false,
         {"Unknown variable: p"},
         3},
        {"sum of a string",
         [] { return Call(F::kSum, nullptr, Var("name"), nullptr, "", 7); },
         false,
         {wrongSum}},
        {"a condition that is a number",
         [] { return Call(F::kCount, Var("x"), nullptr, nullptr, "", 7); },
         false,
         {"Argument of count([b]) has wrong type"}},
        {"every argument is examined",
         [] { return Call(F::kSum, Text("c"), Var("nothing"), nullptr, "", 7); },
         false,
         {wrongSum, "Unknown variable: nothing"},
         3},
        {"the second value of regressionslope",
         [] { return Call(F::kRegressionSlope, nullptr, Var("q"), Var("mark"), kContracts, 7); },
         false,
         {"Argument of regressionslope([b,]r1,r2) has wrong type"}},
        {"find of an unknown type",
         [] { return Call(F::kFind, nullptr, new CCalcExpression, nullptr, "", 7); },
         false,
         {"Argument of find([b,]r) has wrong type"}},
        {"a missing value",
         [] { return new CCalcGFun(7, F::kAverage, nullptr, nullptr, nullptr); },
         false,
         {"Argument of average([b,]r) has wrong type"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMultiVarTable set;
        MakeTables(set);
        CRecordingMessageUi ui;
        // Declared after the recorder and so destroyed before it, which means that the scope never
        // outlives the object it was given.
        CScopedMessageUi scope(ui);
        std::unique_ptr<CCalcExpression> tree(c.tree());
        // A marker that is no line number: a passing check must leave it alone, a failing one must
        // replace it.
        CurrentSourceLine() = -1;
        EXPECT_EQ(tree->Check(set), c.passes);
        EXPECT_EQ(ui.m_shown, c.messages);
        EXPECT_EQ(CurrentSourceLine(), c.passes ? -1 : c.line);
        // Holds for the failing rows too: a check that stops early still has to leave the levels
        // it entered.
        EXPECT_EQ(set.GetContextCount(), 2);
    }
}

TEST(TableFunctions, IteratorDesignationsAreRefused)
{
    CMultiVarTable set;
    MakeTables(set);
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    // An iterator i up to 3 in place of a table. The argument uses i as a variable, which no table
    // has.
    const CCalcGFun tree(4,
                         new CVarTableExpression(CVarTableExpression::LoopVariable{"i"}, Num(3), 4),
                         new CCalcGFun(4, CCalcGFun::kSum, nullptr, Var("i"), nullptr));
    CurrentSourceLine() = -1;
    EXPECT_FALSE(tree.Check(set));
    // Exactly one message: the designation is refused before the argument is examined, otherwise
    // the unknown i would be reported as well.
    EXPECT_EQ(ui.m_shown, Texts{"In this version, iterators are not supported. Please use for( "
                                "i, ... ) { statements } instead."});
    EXPECT_EQ(CurrentSourceLine(), 4);
    // The refused iterator must not leave a table of its own in the set.
    EXPECT_EQ(set.GetTableCount(), 3);
}

TEST(TableFunctions, PreviousPeriodTablesInCheckMode)
{
    CMultiVarTable set;
    MakeTables(set);
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    const std::unique_ptr<CCalcGFun> old(
        Call(CCalcGFun::kSum, nullptr, Var("p"), nullptr, "OLD" + kContracts));
    // The check run has the current tables in place of the previous period's.
    {
        // Within this scope the name OLDcontracts leads to contracts, although no table of that
        // name exists; the sum of p is 2 + 4 + 6 + 1 + 9 = 22.
        CCheckModeScope checking(set);
        EXPECT_TRUE(old->Check(set));
        EXPECT_EQ(Show(*old, set), "22");
    }
    EXPECT_TRUE(ui.m_shown.empty());
    // The same tree fails once the scope has ended, so what the first check found must not be kept
    // in the node.
    EXPECT_FALSE(old->Check(set));
    EXPECT_EQ(ui.m_shown, Texts{"No DB \"OLDcontracts\" available."});
}

TEST(TableFunctions, TreesThatWereNeverCheckedEvaluateSafely)
{
    CMultiVarTable set;
    MakeTables(set);
    // No designation: the current table.
    EXPECT_EQ(Show(CCalcGFun(), set), "4");
    // Missing values count as 0.
    EXPECT_EQ(Show(*std::unique_ptr<CCalcGFun>(Call(CCalcGFun::kSum, nullptr)), set), "0");
    // Show asks for the type first, so find without a value has to get through both the type
    // lookup and the evaluation.
    EXPECT_EQ(Show(*std::unique_ptr<CCalcGFun>(Call(CCalcGFun::kFind, nullptr)), set), "0");
    // A code outside the catalogue gives the default of the wanted type.
    CValueString text("kept");
    // The target starts with a text, so the test sees that it is overwritten with the default and
    // not merely left untouched.
    std::unique_ptr<CCalcGFun>(Call(12, nullptr, Var("x")))->Evaluate(set, text);
    EXPECT_EQ(text.GetValue(), "");
    // The current table without any context level has no records.
    set.ClearContexts();
    EXPECT_EQ(Show(CCalcGFun(), set), "0");
    // Having no table to run over gives the same result as a selection without records.
    EXPECT_EQ(Show(*std::unique_ptr<CCalcGFun>(Call(CCalcGFun::kMinimum, nullptr, Var("x"))), set),
              "1.7e+308");
    // A function called without any level must not leave one behind.
    EXPECT_EQ(set.GetContextCount(), 0);
}

TEST(TableFunctions, CollectVariablesInTheLevelOfTheirTable)
{
    CMultiVarTable source;
    MakeTables(source);
    CMultiVarTable collector;
    // The collector starts with the same tables but without columns, so a column found later can
    // only come from collecting. Each table gets a record for the levels to stand on.
    for (const std::string& name : {g_tableGlobals, g_tableSubjects, kContracts}) {
        collector.AddTable(name);
        collector.FindTable(name)->AddRecord();
    }
    // Nested like the source, so that level 1 seen from inside contracts means subjects in both
    // sets.
    collector.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
    // The argument p < :x mixes two levels: p belongs to contracts, x to the subject outside it.
    const std::unique_ptr<CCalcGFun> tree(
        Call(CCalcGFun::kSum, Var("mark"), Less(Var("p"), Var("x", 1)), nullptr, kContracts));
    tree->CollectVariables(collector, source);
    EXPECT_EQ(collector.GetContextCount(), 2);
    const CVarTable& contracts = *collector.FindTable(kContracts);
    // The collected columns have the types they have in the source: mark is boolean and p real.
    ASSERT_TRUE(contracts.GetPrototype("mark") && contracts.GetPrototype("p"));
    EXPECT_EQ(contracts.GetPrototype("mark")->GetType(), kTypeBoolean);
    EXPECT_EQ(contracts.GetPrototype("p")->GetType(), kTypeReal);
    // x has to land in subjects, one level out, and not in the table the function runs over; -1
    // means that there is no such column.
    EXPECT_EQ(contracts.FindColumn("x"), -1);
    EXPECT_GE(collector.FindTable(g_tableSubjects)->FindColumn("x"), 0);
}

TEST(TableStatistics, SortingAndRoundingEdges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Not-a-number sorts after every number; the median never reads outside the list.
    std::vector<double> values = {nan, 3, 1, nan, 2};
    // Sorted, the list is 1, 2, 3 and then the two that are not numbers; the middle one of five is
    // 3. They count towards the length, otherwise the median would be 2.
    EXPECT_EQ(Median(values), 3);
    // Median sorts the caller's list in place, so the original order is lost after the call.
    EXPECT_EQ(values[0], 1);
    EXPECT_TRUE(std::isnan(values[4]));
    values = {};
    // An empty list has no middle element and gives 0.
    EXPECT_EQ(Median(values), 0);
    // An order used for sorting must never put a value before itself, and a plain "<" gives no
    // consistent order for values that are not numbers. The two zeros count as equal.
    EXPECT_FALSE(RealTotalOrderLess(nan, nan));
    EXPECT_FALSE(RealTotalOrderLess(-0.0, 0.0));

    // Equal values that no double holds exactly: the sums of squares round differently from
    // the square of the sum, yet the spread and the denominator are exactly 0.
    const std::vector<double> tenths(7, 0.1);
    EXPECT_EQ(PopulationStandardDeviation(tenths), 0);
    EXPECT_EQ(RegressionSlope(tenths, {1, 2, 3, 4, 5, 6, 7}), 0);
    // The squares are near 1e18, where neighbouring doubles lie 128 apart, while the squared
    // deviations of x add up to just 2. A formula with the difference of large sums would lose
    // them; deviations from the mean, -1, 0 and 1, keep them and give -2.
    EXPECT_DOUBLE_EQ(RegressionSlope({1e9 + 1, 1e9 + 2, 1e9 + 3}, {5, 3, 1}), -2);
    // The same with two values: the mean is 1e9 + 3 and both deviations have size 1, so the result
    // is 1.
    EXPECT_DOUBLE_EQ(PopulationStandardDeviation({1e9 + 2, 1e9 + 4}), 1);
}
