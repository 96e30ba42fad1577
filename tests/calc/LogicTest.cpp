// TRUE, FALSE, not, and, or, the comparisons, same(), if() and optionswitch(): results, types
// and the messages of their checks.

#include "ExpressionBuilders.h"
#include "MultiVarTableTestSupport.h"

#include "calc/MultiVarTable.h"
#include "calc/Random.h"
#include "calc/VarTableExpression.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace expr;

namespace {
// The tree is shared because a vector built from a braced list copies its elements, which a sole
// owner of the tree would not allow.
struct Case {
    std::shared_ptr<CCalcExpression> tree;
    std::string expected;
};

// Takes ownership of the raw tree, so the builders can be nested inside a case list without any
// clean-up in the tests.
Case C(CCalcExpression* tree, std::string expected) { return {Tree(tree), std::move(expected)}; }

// rgb255(r, g, b) packed.
constexpr int32_t Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// Subject 2's input (MakeSubjectInput) with, in "globals", the colours red and blue and the
// boolean flag TRUE, and in "subjects" the groups 1, 2, 1.
class Logic : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come first: it creates the tables looked up below and leaves the contexts at
        // globals record 0 and subjects record 1, the levels at which the tests evaluate unless
        // they set others.
        tableset_test::MakeSubjectInput(tables);
        CVarTable& globals = *tables.FindTable(g_tableGlobals);
        // Packed, red is 255 and blue is 255 << 16 = 16711680, so the two differ as numbers as
        // well as in their text.
        globals.AddVariable("red", CValueColor(Rgb(255, 0, 0)));
        globals.AddVariable("blue", CValueColor(Rgb(0, 0, 255)));
        globals.AddVariable("flag", CValueBoolean(true));
        CVarTable& subjects = *tables.FindTable(g_tableSubjects);
        // The three subject records exist already, so the new column gets its values record by
        // record below.
        subjects.AddVariable(g_varGroup, CValueInt(0));
        // Records count from 0: record 1, which is subject 2, gets group 2, and records 0 and 2
        // get group 1.
        for (int record = 0; record < 3; ++record)
            subjects.SetValueByName(g_varGroup, record, CValueInt(record == 1 ? 2 : 1));
    }

    // Runs each tree against the fixture's tables. With checks set it compares the text of
    // CheckText, where "ok" is a pass and an empty text a failure without a message; otherwise it
    // compares the text of the computed value.
    void Expect(const std::vector<Case>& cases, bool checks)
    {
        for (const Case& c : cases) {
            // All cases share one EXPECT line, so the trace is what tells which expression failed.
            SCOPED_TRACE(c.tree->GetText());
            EXPECT_EQ(checks ? CheckText(*c.tree, tables) : ResultText(*c.tree, tables),
                      c.expected);
        }
    }

    // Whether the evaluation drew from the random generator.
    bool Draws(CCalcExpression* tree)
    {
        Tree owned(tree);
        // From a known seed, an evaluation that draws nothing leaves the first number of the
        // sequence for the RandomUniform call below; one that draws leaves a later number.
        GetRandomGenerator().Seed(1);
        owned->EvaluateBoolean(tables);
        const double next = RandomUniform();
        GetRandomGenerator().Seed(1);
        // After seeding again this is the first number of the sequence. If it equals next, the
        // evaluation took none; if it differs, at least one was used up.
        const bool drew = RandomUniform() != next;
        // The generator is shared, so it is not left in the middle of the sequence that the seed 1
        // started.
        GetRandomGenerator().Reset();
        return drew;
    }

    CMultiVarTable tables;
};

// An operand that has to draw a random number when it is evaluated, which makes its evaluation
// visible to Draws. Code 5 is the operator ">".
CCalcExpression* RandomIsPositive() { return Cmp(5, F0(CCalcFun0::kRandom), N(0)); }
} // namespace

TEST_F(Logic, BooleanOperatorsAndTheirShortCircuit)
{
    // The division by zero stands on the right of an and whose left side is FALSE, so the result
    // is settled before that operand matters.
    Expect({
               C(True(), "TRUE"),
               C(False(), "FALSE"),
               C(Not(True()), "FALSE"),
               C(Not(V("flag")), "FALSE"),
               C(And(True(), False()), "FALSE"),
               C(And(True(), V("flag")), "TRUE"),
               C(Or(False(), True()), "TRUE"),
               C(Or(False(), False()), "FALSE"),
               C(And(False(), Cmp(5, F2(CCalcFun2::kDivide, N(1), N(0)), N(0))), "FALSE"),
               C(Or(True(), False()), "TRUE"),
           },
           false);
    // The result alone cannot prove a short circuit, since FALSE and anything is FALSE. These two
    // lines show that the right operand is not evaluated once the left one decides.
    EXPECT_FALSE(Draws(And(False(), RandomIsPositive())));
    EXPECT_FALSE(Draws(Or(True(), RandomIsPositive())));
    // The counterpart: when the left side leaves the result open, the right one is evaluated. This
    // also proves that Draws can notice a draw at all.
    EXPECT_TRUE(Draws(And(True(), RandomIsPositive())));
    EXPECT_TRUE(Draws(Or(False(), RandomIsPositive())));
}

TEST_F(Logic, ComparisonsOfEachType)
{
    // The position in this array is the operator code passed to Cmp; the texts themselves serve
    // just the failure message.
    const char* const codes[] = {"<", "<=", "==", "!=", ">=", ">"};
    struct Row {
        // Functions instead of finished nodes, because a comparison takes over its operands and
        // each row needs new ones for six trees.
        std::function<CCalcExpression*()> left, right;
        const char* results;  // one letter per code: T or F
    };
    // Each result string reads in the order of codes: 1 against 2 gives "TTFTFF", that is < and <=
    // true, == false, != true, >= and > false. The row "B" against "a" shows that strings compare
    // by case, the capital first, as in the character codes 66 and 97.
    const std::vector<Row> rows = {
        {[] { return N(1); }, [] { return N(2); }, "TTFTFF"},
        {[] { return N(2); }, [] { return N(2); }, "FTTFTF"},
        {[] { return S("a"); }, [] { return S("b"); }, "TTFTFF"},
        {[] { return S("b"); }, [] { return S("b"); }, "FTTFTF"},
        {[] { return S("B"); }, [] { return S("a"); }, "TTFTFF"},
        {[] { return V("flag"); }, [] { return True(); }, "FTTFTF"},
        // a real and an int compare as numbers: x is 20, Period 2, TreatmentNumber 7
        {[] { return V("x"); }, [] { return V("Period"); }, "FFFTTT"},
        {[] { return V("TreatmentNumber"); }, [] { return N(7); }, "FTTFTF"},
        {[] { return V("Period"); }, [] { return V("TreatmentNumber"); }, "TTFTFF"},
        // colours are equal or not, never ordered
        {[] { return V("red"); }, [] { return V("red"); }, "FFTFFF"},
        {[] { return V("red"); }, [] { return V("blue"); }, "FFFTFF"},
        // values of different types are never equal
        {[] { return S("1"); }, [] { return N(1); }, "FFFTFF"},
    };
    for (const Row& row : rows) {
        for (int32_t code = 0; code < 6; ++code) {
            Tree tree(Cmp(code, row.left(), row.right()));
            SCOPED_TRACE(tree->GetText());
            // For 2 against 2, code 1 picks the second letter of "FTTFTF", a T, so <= must be
            // TRUE.
            EXPECT_EQ(tree->EvaluateBoolean(tables), row.results[code] == 'T') << codes[code];
        }
    }
    // A code outside 0-5 gives TRUE.
    EXPECT_EQ(ResultText(*Tree(Cmp(6, N(1), N(2))), tables), "TRUE");
}

TEST_F(Logic, ConditionalEvaluatesOneBranch)
{
    // In the third case Period is 2, so 2 < 5 selects Period itself and its int value prints as
    // "2".
    Expect({
               C(If(True(), N(1), N(2)), "1"),
               C(If(False(), S("a"), S("b")), "b"),
               C(If(Cmp(0, V("Period"), N(5)), V("Period"), N(0)), "2"),
               C(If(V("flag"), V("red"), V("blue")), "rgb255(255,0,0)"),
           },
           false);
    // Draws evaluates a tree as a boolean, so the numeric if() is wrapped in a comparison with 1.
    // The random number sits in the branch not taken here and in the taken one on the next line.
    EXPECT_FALSE(Draws(Cmp(2, If(True(), N(1), F0(CCalcFun0::kRandom)), N(1))));
    EXPECT_TRUE(Draws(Cmp(2, If(False(), N(1), F0(CCalcFun0::kRandom)), N(1))));
}

TEST_F(Logic, OptionSwitchPicksTheMatchingPair)
{
    // Builds a new switch over the options 1, 2 and 3 for each number looked up, as each tree owns
    // its nodes.
    auto three = [](CCalcExpression* find) {
        return Switch(find, {{N(1), S("one")}, {N(2), S("two")}, {N(3), S("three")}});
    };
    // Numbers go to the nearest option, however far away: 2.4 is 0.4 from 2 and 0.6 from 3, giving
    // "two", while 2.5 is 0.5 from both and the earlier pair wins. Strings have no nearest option:
    // they must match exactly, including case, or the first pair is used, which is why "B" gives
    // 10 and not 20.
    Expect({
               C(three(N(2.4)), "two"),   // the nearest option
               C(three(N(2.5)), "two"),   // the first of the two nearest
               C(three(N(2.6)), "three"),
               C(three(N(-40)), "one"),
               C(three(N(1e9)), "three"),
               C(Switch(S("x"), {{S("a"), N(10)}, {S("b"), N(20)}}), "10"),  // none: the first
               C(Switch(S("b"), {{S("a"), N(10)}, {S("b"), N(20)}}), "20"),
               C(Switch(S("B"), {{S("a"), N(10)}, {S("b"), N(20)}}), "10"),
               C(Switch(V("flag"), {{False(), S("n")}, {True(), S("y")}}), "y"),
               C(Switch(V("blue"), {{V("red"), S("r")}, {V("blue"), S("b")}}), "b"),
               // int options are numbers too
               C(Switch(V("Period"), {{V("TreatmentNumber"), S("seven")}, {V("Period"), S("two")}}),
                 "two"),
           },
           false);
}

TEST_F(Logic, ResultTypes)
{
    struct TypeCase {
        std::shared_ptr<CCalcExpression> tree;
        int32_t type;
    };
    // The type of if() comes from both branches, whatever the condition selects. Real with int
    // gives real in either order, int with int stays int, and real with string gives no type. An
    // unknown variable leaves the type to the other branch.
    const std::vector<TypeCase> cases = {
        {Tree(True()), kTypeBoolean},
        {Tree(Not(N(1))), kTypeBoolean},
        {Tree(Cmp(0, S("a"), N(1))), kTypeBoolean},
        {Tree(Same(V("x"))), kTypeBoolean},
        {Tree(If(True(), N(1), N(2))), kTypeReal},
        {Tree(If(True(), N(1), V("Period"))), kTypeReal},
        {Tree(If(True(), V("Period"), N(1))), kTypeReal},
        {Tree(If(True(), V("Period"), V("Period"))), kTypeInt},
        {Tree(If(True(), V("nosuch"), S("a"))), kTypeString},
        {Tree(If(True(), S("a"), V("nosuch"))), kTypeString},
        {Tree(If(True(), N(1), S("a"))), kTypeNone},
        {Tree(Switch(N(1), {{N(1), S("a")}, {N(2), S("b")}})), kTypeString},
        {Tree(Switch(N(1), {{N(1), S("a")}, {N(2), N(2)}})), kTypeNone},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.tree->GetText());
        EXPECT_EQ(c.tree->GetType(tables), c.type);
    }
    // The option type covers the value looked up as well as the options: a real with a real option
    // gives real, a string with a real option gives no type. The string label has no part in it.
    CCalcFunOptionSwitch sameTypes(1, N(1), new COptionValueList(N(1), S("a")));
    CCalcFunOptionSwitch otherTypes(1, S("a"), new COptionValueList(N(1), S("a")));
    EXPECT_EQ(sameTypes.GetOptionType(tables), kTypeReal);
    EXPECT_EQ(otherTypes.GetOptionType(tables), kTypeNone);
}

TEST_F(Logic, ChecksAndTheirMessages)
{
    // The checks are stricter than evaluation. Period == 1 is refused because the int stands on
    // the left of a real, although ComparisonsOfEachType evaluates TreatmentNumber against 7 as
    // numbers. They also look at branches that would not be taken: if(TRUE, 1, nosuch) reports the
    // unknown variable.
    Expect({
               C(Not(True()), "ok"),
               C(Not(N(1)), ""),  // not boolean: fails without a message of its own
               C(And(True(), N(1)), ""),
               C(Or(V("nosuch"), True()), "Unknown variable: nosuch"),
               C(And(False(), V("flag")), "ok"),
               C(Cmp(0, S("a"), N(1)), "Comparing incompatible types"),
               C(Cmp(0, N(1), S("a")), "Comparing incompatible types"),
               C(Cmp(2, V("x"), V("Period")), "ok"),  // real with int
               C(Cmp(2, V("Period"), N(1)), "Comparing incompatible types"),  // int with real
               C(Cmp(0, V("red"), V("blue")), "ok"),
               C(Cmp(2, V("red"), N(1)), "Comparing incompatible types"),
               C(Cmp(2, V("nosuch"), N(1)), "Unknown variable: nosuch"),
               C(If(True(), N(1), N(2)), "ok"),
               C(If(True(), N(1), S("a")),
                 "Expressions x and y of 'if (a, x, y)' have different types."),
               C(If(N(1), N(1), N(2)), ""),  // the condition is no boolean
               C(If(True(), N(1), V("nosuch")), "Unknown variable: nosuch"),
               C(Switch(N(1), {{N(1), S("a")}, {N(2), S("b")}}), "ok"),
               C(Switch(N(1), {{N(1), S("a")}, {S("b"), S("c")}}), "Incompatible types in options"),
               C(Switch(S("a"), {{N(1), N(2)}}), "Incompatible types between option and options"),
               C(Switch(N(1), {{N(1), N(2)}, {N(3), S("x")}}),
                 "Incompatible types in values (labels)"),
               // a real and an int option do not mix
               C(Switch(N(1), {{N(1), N(2)}, {V("Period"), N(3)}}), "Incompatible types in options"),
               C(Switch(V("nosuch"), {{N(1), N(2)}}), "Unknown variable: nosuch"),
               C(Same(V("x")), "ok"),
               C(Same(V("nosuch")), "Unknown variable: nosuch"),
           },
           true);
}

TEST_F(Logic, MessagesReportTheLineOfTheNodeExceptThoseOfTheOptionList)
{
    // Each tree gets a line of its own, so the line found after a check tells which node set it.
    Tree comparison(OnLine(4, Cmp(0, S("a"), N(1))));
    Tree conditional(OnLine(5, If(True(), N(1), S("a"))));
    Tree options(OnLine(6, Switch(N(1), {{N(1), S("a")}, {S("b"), S("c")}})));
    // Starts from a value that none of the nodes carries, so the 4 below can come from nothing but
    // the check.
    CurrentSourceLine() = -1;
    CheckText(*comparison, tables);
    EXPECT_EQ(CurrentSourceLine(), 4);
    CheckText(*conditional, tables);
    EXPECT_EQ(CurrentSourceLine(), 5);
    CheckText(*options, tables);
    // The line is still 5, left by the check of the conditional, and not the 6 of the switch. The
    // three checks therefore have to run in this order.
    EXPECT_EQ(CurrentSourceLine(), 5);
}

TEST_F(Logic, SameComparesTheIteratedRecordWithTheEnclosingOne)
{
    // As a table function over "subjects" sees it in subject 2's input (group 2).
    Tree sameGroup(Same(V(g_varGroup)));
    const CVarTableExpression subjects(g_tableSubjects);
    // Moves the enclosing subject from record 1 to record 0, so the iterated groups 1, 2, 1 are
    // compared with 1 and give TRUE, FALSE, TRUE. With subject 2 the result would be FALSE, TRUE,
    // FALSE.
    tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);  // subject 1, group 1
    std::string seen;
    tables.BeginIteration(subjects);
    while (tables.NextIteration()) {
        // During the iteration the enclosing level is a subject record, so Group is found on both
        // sides and the check passes.
        EXPECT_EQ(CheckText(*sameGroup, tables), "ok");
        seen += ResultText(*sameGroup, tables) + " ";
    }
    EXPECT_EQ(seen, "TRUE FALSE TRUE ");
    // Two levels again: the one that the iteration added is gone once NextIteration has returned
    // false.
    EXPECT_EQ(tables.GetContextCount(), 2);
    // Without the iteration the enclosing level is "globals", which has no Group.
    EXPECT_EQ(CheckText(*sameGroup, tables), "Unknown variable: Group");
}

TEST_F(Logic, SameLeavesAnIterationOverAnIteratorGoingOn)
{
    // for(i, 3) over the level of a temporary iterator table: same(i) looks at i once more
    // from the enclosing level (where there is no i) and the loop carries on through all three
    // values, removing its table at the end.
    const int tableCount = tables.GetTableCount();
    Tree sameI(Same(V("i")));
    Tree i(V("i"));
    // Runs i from 1 to 3 in steps of 1.
    const CVarTableExpression loop(CVarTableExpression::LoopVariable{"i"}, N(3), 1);
    std::string seen;
    tables.BeginIteration(loop);
    while (tables.NextIteration())
        seen += ResultText(*i, tables) + ":" + ResultText(*sameI, tables) + " ";
    // The numbers 1, 2, 3 prove that evaluating same(i) neither moves nor ends the loop; FALSE
    // follows from i being unknown one level further out.
    EXPECT_EQ(seen, "1:FALSE 2:FALSE 3:FALSE ");
    EXPECT_EQ(tables.GetTableCount(), tableCount);
    EXPECT_EQ(tables.GetContextCount(), 2);
}

TEST_F(Logic, SameWithoutAnEnclosingLevelDoesNotFail)
{
    Tree sameX(Same(V("x")));
    // Leaves one level, globals. It does have an x, but there is nothing around it to compare
    // with, so same(x) is FALSE and not an error.
    tables.SetContext1(g_tableGlobals, 0);
    EXPECT_EQ(ResultText(*sameX, tables), "FALSE");  // x is not found without a level
    tables.ClearContexts();
    EXPECT_EQ(ResultText(*sameX, tables), "FALSE");
    // Whatever same() does to the levels while it evaluates must be undone, even when it starts
    // from none.
    EXPECT_EQ(tables.GetContextCount(), 0);
}

TEST_F(Logic, SameCollectsInBothContexts)
{
    CMultiVarTable collector;
    collector.AddTable(g_tableGlobals);
    collector.AddTable(g_tableSubjects);
    // The collector's tables have no records, hence record -1 for the inner level, as in
    // MakeEmptySubjectInput.
    collector.SetContext2(g_tableGlobals, 0, g_tableSubjects, -1);
    Tree sameX(Same(V("x")));
    sameX->CollectVariables(collector, tables);
    // same(x) reads x at the iterated and at the enclosing level, so it must be declared in both
    // tables. If one were left out, a later reader of the collected set would miss half of what
    // the expression needs.
    EXPECT_GE(collector.FindTable(g_tableSubjects)->FindColumn("x"), 0);
    EXPECT_GE(collector.FindTable(g_tableGlobals)->FindColumn("x"), 0);
    EXPECT_EQ(collector.GetContextCount(), 2);
}

TEST_F(Logic, UncheckedTreesEvaluateWithoutFailing)
{
    // Evaluation must cope with trees that would not pass a check. A missing condition counts as
    // FALSE, so if() takes its second value, 2, and not() gives TRUE. A missing value is equal to
    // nothing, not even to another missing one, and a missing branch reads as 0.
    Expect({
               C(Cmp(2, nullptr, nullptr), "FALSE"),
               C(Cmp(3, nullptr, N(1)), "TRUE"),
               C(Not(nullptr), "TRUE"),
               C(And(nullptr, True()), "FALSE"),
               C(If(nullptr, N(1), N(2)), "2"),
               C(If(True(), nullptr, N(2)), "0"),
               C(Same(nullptr), "FALSE"),
               // options of different types: the first pair
               C(Switch(N(2), {{S("a"), N(1)}, {N(2), N(2)}}), "1"),
           },
           false);
    // A switch without a value to look up and without options.
    CCalcFunOptionSwitch empty;
    EXPECT_EQ(empty.GetType(tables), kTypeNone);
    // Starts at 5 so that the 0 expected below proves that Evaluate wrote to the receiver.
    CValueReal receiver(5);
    empty.Evaluate(tables, receiver);
    EXPECT_EQ(receiver.GetValue(), 0.0);
    EXPECT_EQ(CheckText(empty, tables), "Incompatible types in options");
    // Kinds and operators outside their ranges give a value without type.
    for (CCalcExpression* bad : {static_cast<CCalcExpression*>(new CCalcBoolFun0(1, 2)),
                                 static_cast<CCalcExpression*>(new CCalcBoolFun1(1, 1, True())),
                                 static_cast<CCalcExpression*>(new CCalcBoolFun1R(1, 1, True())),
                                 static_cast<CCalcExpression*>(new CCalcBoolFun2(1, 2, True(), True()))}) {
        Tree tree(bad);
        // Starts as a boolean, the type these nodes normally give, so kTypeNone shows that the
        // evaluation took the type away.
        CValue receiverOfType(kTypeBoolean);
        tree->Evaluate(tables, receiverOfType);
        EXPECT_EQ(receiverOfType.GetType(), kTypeNone) << tree->GetText();
    }
}
