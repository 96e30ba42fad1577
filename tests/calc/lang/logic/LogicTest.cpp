// TRUE, FALSE, not, and, or, the comparisons, same(), if() and optionswitch(): results, types
// and the messages of their checks.

#include "calc/ExpressionTestSupport.h"
#include "calc/MultiVarTableTestSupport.h"

#include "calc/lang/VarTableExpression.h"
#include "calc/lang/logic/CalcLogic.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Random.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace expr_test;

namespace {
// rgb255(r, g, b) packed.
constexpr int32_t Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// Subject 2's input (MakeSubjectInput: x is 20 in its record, Period the int 2 and
// TreatmentNumber the int 7 in "globals") with, in "globals", the colours red and blue and the
// boolean flag TRUE, and in "subjects" the groups 1, 2, 1.
class Logic : public ::testing::Test {
protected:
    void SetUp() override
    {
        tableset_test::MakeSubjectInput(tables);
        CVarTable& globals = *tables.FindTable(g_tableGlobals);
        globals.AddVariable("red", CValueColor(Rgb(255, 0, 0)));
        globals.AddVariable("blue", CValueColor(Rgb(0, 0, 255)));
        globals.AddVariable("flag", CValueBoolean(true));
        CVarTable& subjects = *tables.FindTable(g_tableSubjects);
        subjects.AddVariable(g_varGroup, CValueInt(0));
        for (int record = 0; record < 3; ++record)
            subjects.SetValueByName(g_varGroup, record, CValueInt(record == 1 ? 2 : 1));
    }

    // Whether evaluating the text drew from the random generator.
    bool Draws(const std::string& text)
    {
        const Tree tree = Parse(text);
        GetRandomGenerator().Seed(1);
        if (tree)
            ResultText(*tree, tables);
        const double next = RandomUniform();
        GetRandomGenerator().Seed(1);
        const bool drew = RandomUniform() != next;
        GetRandomGenerator().Reset();
        return drew;
    }

    CMultiVarTable tables;
};
}  // namespace

TEST_F(Logic, BooleanOperatorsAndTheirShortCircuit)
{
    ExpectResults(tables, {
                              {"TRUE", "TRUE"},
                              {"FALSE", "FALSE"},
                              {"not(TRUE)", "FALSE"},
                              {"not(flag)", "FALSE"},
                              {"TRUE & FALSE", "FALSE"},
                              {"and(TRUE, flag)", "TRUE"},
                              {"FALSE | TRUE", "TRUE"},
                              {"or(FALSE, FALSE)", "FALSE"},
                              {"FALSE & 1 / 0 > 0", "FALSE"},
                              {"TRUE | FALSE", "TRUE"},
                              {"FALSE & FALSE | TRUE", "FALSE"},  // read as FALSE & (FALSE | TRUE)
                              {"(FALSE & FALSE) | TRUE", "TRUE"},
                          });
    EXPECT_FALSE(Draws("FALSE & random() > 0"));
    EXPECT_FALSE(Draws("TRUE | random() > 0"));
    EXPECT_TRUE(Draws("TRUE & random() > 0"));
    EXPECT_TRUE(Draws("FALSE | random() > 0"));
}

TEST_F(Logic, ComparisonsOfEachType)
{
    const char* const operators[] = {"<", "<=", "==", "!=", ">=", ">"};
    const struct {
        const char* left;
        const char* right;
        const char* results;  // one letter per operator: T or F
    } rows[] = {
        {"1", "2", "TTFTFF"},
        {"2", "2", "FTTFTF"},
        {R"("a")", R"("b")", "TTFTFF"},
        {R"("b")", R"("b")", "FTTFTF"},
        {R"("B")", R"("a")", "TTFTFF"},
        {"flag", "TRUE", "FTTFTF"},
        // a real and an int compare as numbers: x is 20, Period 2, TreatmentNumber 7
        {"x", "Period", "FFFTTT"},
        {"TreatmentNumber", "7", "FTTFTF"},
        {"Period", "TreatmentNumber", "TTFTFF"},
        // colours are equal or not, never ordered
        {"red", "red", "FFTFFF"},
        {"red", "blue", "FFFTFF"},
        // values of different types are never equal
        {R"("1")", "1", "FFFTFF"},
    };
    for (const auto& row : rows) {
        for (int code = 0; code < 6; ++code) {
            const std::string text =
                std::string(row.left) + " " + operators[code] + " " + row.right;
            EXPECT_EQ(ResultText(text, tables), row.results[code] == 'T' ? "TRUE" : "FALSE")
                << text;
        }
    }
    // A code outside 0-5 gives TRUE.
    CCalcFunCmp unknown(1, 6, new CCalcNumber(1, 1), new CCalcNumber(1, 2));
    EXPECT_EQ(ResultText(unknown, tables), "TRUE");
}

TEST_F(Logic, ConditionalEvaluatesOneBranch)
{
    ExpectResults(tables, {
                              {"if(TRUE, 1, 2)", "1"},
                              {R"(if(FALSE, "a", "b"))", "b"},
                              {"if(Period < 5, Period, 0)", "2"},
                              {"if(flag, red, blue)", "rgb255(255,0,0)"},
                          });
    EXPECT_FALSE(Draws("if(TRUE, 1, random())"));
    EXPECT_TRUE(Draws("if(FALSE, 1, random())"));
}

TEST_F(Logic, OptionSwitchPicksTheMatchingPair)
{
    ExpectResults(
        tables,
        {
            {R"(optionswitch(2.4, 1, "one", 2, "two", 3, "three"))", "two"},  // the nearest
            {R"(optionswitch(2.5, 1, "one", 2, "two", 3, "three"))", "two"},  // the first nearest
            {R"(optionswitch(2.6, 1, "one", 2, "two", 3, "three"))", "three"},
            {R"(optionswitch(-40, 1, "one", 2, "two", 3, "three"))", "one"},
            {R"(optionswitch(1.0e9, 1, "one", 2, "two", 3, "three"))", "three"},
            {R"(optionswitch("x", "a", 10, "b", 20))", "10"},  // none equal: the first pair
            {R"(optionswitch("b", "a", 10, "b", 20))", "20"},
            {R"(optionswitch("B", "a", 10, "b", 20))", "10"},
            {R"(optionswitch(flag, FALSE, "n", TRUE, "y"))", "y"},
            {R"(optionswitch(blue, red, "r", blue, "b"))", "b"},
            // int options are numbers too
            {R"(optionswitch(Period, TreatmentNumber, "seven", Period, "two"))", "two"},
        });
}

TEST_F(Logic, ResultTypes)
{
    const struct {
        const char* text;
        int32_t type;
    } cases[] = {
        {"TRUE", kTypeBoolean},
        {"not(1)", kTypeBoolean},
        {R"("a" < 1)", kTypeBoolean},
        {"same(x)", kTypeBoolean},
        {"if(TRUE, 1, 2)", kTypeReal},
        {"if(TRUE, 1, Period)", kTypeReal},
        {"if(TRUE, Period, 1)", kTypeReal},
        {"if(TRUE, Period, Period)", kTypeInt},
        {R"(if(TRUE, nosuch, "a"))", kTypeString},
        {R"(if(TRUE, "a", nosuch))", kTypeString},
        {R"(if(TRUE, 1, "a"))", kTypeNone},
        {R"(optionswitch(1, 1, "a", 2, "b"))", kTypeString},
        {R"(optionswitch(1, 1, "a", 2, 2))", kTypeNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypeOfText(c.text, tables), c.type) << c.text;

    const Tree sameTypes = Parse(R"(optionswitch(1, 1, "a"))");
    const Tree otherTypes = Parse(R"(optionswitch("a", 1, "a"))");
    ASSERT_TRUE(sameTypes && otherTypes);
    EXPECT_EQ(static_cast<CCalcFunOptionSwitch&>(*sameTypes).GetOptionType(tables), kTypeReal);
    EXPECT_EQ(static_cast<CCalcFunOptionSwitch&>(*otherTypes).GetOptionType(tables), kTypeNone);
}

TEST_F(Logic, ChecksAndTheirMessages)
{
    const std::vector<TextCase> cases = {
        {"not(TRUE)", "ok"},
        {"not(1)", ""},  // not boolean: fails without a message of its own
        {"TRUE & 1", ""},
        {"nosuch | TRUE", "Unknown variable: nosuch"},
        {"FALSE & flag", "ok"},
        {R"("a" < 1)", "Comparing incompatible types"},
        {R"(1 < "a")", "Comparing incompatible types"},
        {"x == Period", "ok"},                            // real with int
        {"Period == 1", "Comparing incompatible types"},  // int with real
        {"red < blue", "ok"},
        {"red == 1", "Comparing incompatible types"},
        {"nosuch == 1", "Unknown variable: nosuch"},
        {"if(TRUE, 1, 2)", "ok"},
        {R"(if(TRUE, 1, "a"))", "Expressions x and y of 'if (a, x, y)' have different types."},
        {"if(1, 1, 2)", ""},  // the condition is no boolean
        {"if(TRUE, 1, nosuch)", "Unknown variable: nosuch"},
        {R"(optionswitch(1, 1, "a", 2, "b"))", "ok"},
        {R"(optionswitch(1, 1, "a", "b", "c"))", "Incompatible types in options"},
        {"optionswitch(\"a\", 1, 2)", "Incompatible types between option and options"},
        {R"(optionswitch(1, 1, 2, 3, "x"))", "Incompatible types in values (labels)"},
        // a real and an int option do not mix
        {"optionswitch(1, 1, 2, Period, 3)", "Incompatible types in options"},
        {"optionswitch(nosuch, 1, 2)", "Unknown variable: nosuch"},
        {"optionswitch(1, 1, nosuch)", "Incompatible types in values (labels)"},
        {"same(x)", "ok"},
        {"same(nosuch)", "Unknown variable: nosuch"},
    };
    ExpectChecks(tables, cases);
}

TEST_F(Logic, MessagesReportTheLineOfTheNodeExceptThoseOfTheOptionList)
{
    CurrentSourceLine() = -1;
    CheckText("\r\n\"a\" < 1", tables);
    EXPECT_EQ(CurrentSourceLine(), 2);
    CheckText("\r\n\r\nif(TRUE, 1, \"a\")", tables);
    EXPECT_EQ(CurrentSourceLine(), 3);
    const Tree options = Parse("\r\n\r\n\r\noptionswitch(1, 1, \"a\", \"b\", \"c\")");
    ASSERT_NE(options, nullptr);
    CurrentSourceLine() = 3;
    EXPECT_EQ(CheckText(*options, tables), "Incompatible types in options");
    EXPECT_EQ(CurrentSourceLine(), 3);
}

TEST_F(Logic, SameComparesTheIteratedRecordWithTheEnclosingOne)
{
    // As sum(same(Group), ...) over "subjects" sees it from subject 1 (group 1).
    const Tree sameGroup = Parse("same(Group)");
    ASSERT_NE(sameGroup, nullptr);
    tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
    std::string seen;
    {
        CVarTableIteration records(tables, CVarTableExpression(g_tableSubjects));
        while (records.Next()) {
            EXPECT_EQ(CheckText(*sameGroup, tables), "ok");
            seen += ResultText(*sameGroup, tables) + " ";
        }
    }
    EXPECT_EQ(seen, "TRUE FALSE TRUE ");
    EXPECT_EQ(tables.GetContextCount(), 2);
    // Without the iteration the enclosing level is "globals", which has no Group.
    EXPECT_EQ(CheckText(*sameGroup, tables), "Unknown variable: Group");
}

TEST_F(Logic, SameLeavesAnIterationOverAnIteratorGoingOn)
{
    // The level of a loop over a temporary iterator table: same(i) looks at i once more from
    // the enclosing level (where there is no i), and the loop carries on through all three
    // values and removes its table at the end.
    const int tableCount = tables.GetTableCount();
    const Tree sameI = Parse("same(i)");
    const Tree i = Parse("i");
    ASSERT_TRUE(sameI && i);
    std::string seen;
    {
        const CVarTableExpression loop(CVarTableExpression::LoopVariable{"i"},
                                       new CCalcNumber(1, 3), 1);
        CVarTableIteration values(tables, loop);
        while (values.Next())
            seen += ResultText(*i, tables) + ":" + ResultText(*sameI, tables) + " ";
    }
    EXPECT_EQ(seen, "1:FALSE 2:FALSE 3:FALSE ");
    EXPECT_EQ(tables.GetTableCount(), tableCount);
    EXPECT_EQ(tables.GetContextCount(), 2);
}

TEST_F(Logic, SameWithoutAnEnclosingLevelDoesNotFail)
{
    const Tree sameX = Parse("same(x)");
    ASSERT_NE(sameX, nullptr);
    tables.SetContext1(g_tableGlobals, 0);
    EXPECT_EQ(ResultText(*sameX, tables), "FALSE");  // x is not found without a level
    EXPECT_EQ(tables.GetContextCount(), 1);
    tables.ClearContexts();
    EXPECT_EQ(ResultText(*sameX, tables), "FALSE");
    EXPECT_EQ(tables.GetContextCount(), 0);
}

TEST_F(Logic, OperandsCollectTheirVariables)
{
    // same(x) collects x in the current context and again one level out.
    EXPECT_EQ(CollectedText("same(x)", tables), "globals: x; subjects: x");
    EXPECT_EQ(CollectedText("if(not(flag), optionswitch(Period, 1, only), :x)", tables),
              "globals: flag Period x; subjects: only");
}

TEST_F(Logic, UncheckedTreesEvaluateWithoutFailing)
{
    const auto number = [](double v) { return new CCalcNumber(1, v); };
    const auto truth = [] { return new CCalcBoolFun0(1, CCalcBoolFun0::kTrue); };
    auto* mixedOptions = new COptionValueList(new CCalcString(1, "a"), number(1));
    mixedOptions->Append(number(2), number(2));
    const struct {
        Tree tree;
        const char* expected;
    } cases[] = {
        {Tree(new CCalcFunCmp(1, kCompareEqual, nullptr, nullptr)), "FALSE"},
        {Tree(new CCalcFunCmp(1, kCompareNotEqual, nullptr, number(1))), "TRUE"},
        {Tree(new CCalcBoolFun1(1, CCalcBoolFun1::kNot, nullptr)), "TRUE"},
        {Tree(new CCalcBoolFun2(1, CCalcBoolFun2::kAnd, nullptr, truth())), "FALSE"},
        {Tree(new CCalcIF(1, nullptr, number(1), number(2))), "2"},
        {Tree(new CCalcIF(1, truth(), nullptr, number(2))), "0"},
        {Tree(new CCalcBoolFun1R(1, CCalcBoolFun1R::kSame, nullptr)), "FALSE"},
        // options of different types: the first pair
        {Tree(new CCalcFunOptionSwitch(1, number(2), mixedOptions)), "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResultText(*c.tree, tables), c.expected) << c.tree->GetText();

    CCalcFunOptionSwitch empty;
    EXPECT_EQ(empty.GetType(tables), kTypeNone);
    CValueReal receiver(5);
    empty.Evaluate(tables, receiver);
    EXPECT_EQ(receiver.GetValue(), 0.0);
    EXPECT_EQ(CheckText(empty, tables), "Incompatible types in options");

    // Kinds and operators outside their ranges give a value without type.
    const Tree bad[] = {Tree(new CCalcBoolFun0(1, 2)), Tree(new CCalcBoolFun1(1, 1, truth())),
                        Tree(new CCalcBoolFun1R(1, 1, truth())),
                        Tree(new CCalcBoolFun2(1, 2, truth(), truth()))};
    for (const Tree& tree : bad) {
        CValue receiverOfType(kTypeBoolean);
        tree->Evaluate(tables, receiverOfType);
        EXPECT_EQ(receiverOfType.GetType(), kTypeNone) << tree->GetText();
    }
}
