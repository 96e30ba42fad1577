// The compiled forms against the tree evaluation: a corpus of expressions (every operator and
// built-in at least once) and of small programs runs through the tree interpreter and through
// its compiled form over the same tables, after its check in the same context, and the results
// must agree. Every point where the two differ on purpose has a test of its own; so have the
// classes that each construct compiles to, the edges of the compiled forms and compiled nodes
// with absent operands.

#include "calc/ExpressionTestSupport.h"
#include "calc/MultiVarTableTestSupport.h"

#include "calc/lang/BuiltinSemantics.h"
#include "calc/lang/CalcExpression.h"
#include "calc/lang/PrecompiledConstants.h"
#include "calc/lang/PrecompiledDefault.h"
#include "calc/lang/VarTableExpression.h"
#include "calc/lang/colors/PrecompiledColor.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/functions/PrecompiledArithmetic.h"
#include "calc/lang/functions/PrecompiledStrings.h"
#include "calc/lang/logic/PrecompiledLogic.h"
#include "calc/lang/logic/PrecompiledOptions.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/lang/tablefunctions/PrecompiledTableFunctions.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/ColorMath.h"
#include "calc/values/Random.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>
#include <memory>
#include <string>
#include <vector>

using namespace expr_test;

namespace {
// Builds a small set of tables, evaluates each expression once from its tree and once from its
// compiled form, and turns both results into text so that one string comparison serves numbers,
// strings, truth values and colours. The corpus tests go through Run: Checked parses and checks
// the text, RunTree evaluates it, the shared random generator is seeded again, and RunCompiled
// compiles, evaluates and notes the class. The fixture's tables are filled anew for each test, so
// a test may change them; program tests fill further sets with MakeTables because programs write
// to their tables. Compiling looks at the tables and levels as they stand at that moment, which is
// why several tests compile first and alter the tables afterwards.
constexpr int32_t Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// The tables of a treatment seen from subject 2's input:
//   "globals"   (1 record):  Period (int) 2, x (real) 2, name (string) "Tree", flag (boolean)
//                            TRUE, paint (colour) rgb255(10, 20, 30)
//   "subjects"  (4 records): Subject (real) 1..4, Group (real) 1 2 1 2, Profit (real) 10.5 -3 0
//                            7.25, word (string), ok (boolean) T F T F, tint (colour) red blue
//                            green red, offer[1..3] (real) Subject x 10 + index
//   "contracts" (3 records): Seller (real) 1 2 1, Price (real) 4 8 5
//   "nothing"   (no record): v (real)
// with the levels ("globals", 0) and ("subjects", 1).
void MakeTables(CMultiVarTable& set)
{
    set.SetNumSubjects(4);
    set.AddTable(g_tableGlobals);
    CVarTable& globals = *set.FindTable(g_tableGlobals);
    globals.AddVariable(g_varPeriod, CValueInt(0));
    globals.AddVariable("x", CValueReal(0));
    globals.AddVariable("name", CValueString(""));
    globals.AddVariable("flag", CValueBoolean(false));
    globals.AddVariable("paint", CValueColor(0));
    globals.AddRecord();
    globals.SetValueByName(g_varPeriod, 0, CValueInt(2));
    globals.SetValueByName("x", 0, CValueReal(2));
    globals.SetValueByName("name", 0, CValueString("Tree"));
    globals.SetValueByName("flag", 0, CValueBoolean(true));
    // Red takes the lowest byte: 10 + 20 * 256 + 30 * 65536 = 1971210, which ColorResult writes as
    // #1E140A, blue digits first.
    globals.SetValueByName("paint", 0, CValueColor(Rgb(10, 20, 30)));

    set.AddTable(g_tableSubjects);
    CVarTable& subjects = *set.FindTable(g_tableSubjects);
    subjects.AddVariable(g_varSubject, CValueReal(0));
    subjects.AddVariable(g_varGroup, CValueReal(0));
    subjects.AddVariable(g_varProfit, CValueReal(0));
    subjects.AddVariable("word", CValueString(""));
    subjects.AddVariable("ok", CValueBoolean(false));
    subjects.AddVariable("tint", CValueColor(0));
    subjects.DefineArray("offer", 1, 3, 1, CValueReal(0));
    const double profits[] = {10.5, -3, 0, 7.25};
    const char* const words[] = {"apple", "Banana split", " cherry pie ", "apple"};
    const int32_t tints[] = {kColorRed, kColorBlue, kColorGreen, kColorRed};
    for (int s = 1; s <= 4; ++s) {
        // AddRecord gives the index of the new record, counted from 0, while s counts from 1. The
        // arrays above are read by record and the formulas use s, so subject 2 is record 1 and
        // gets Profit -3, Group 2 and the word "Banana split".
        const int record = subjects.AddRecord();
        subjects.SetValueByName(g_varSubject, record, CValueReal(s));
        subjects.SetValueByName(g_varGroup, record, CValueReal(s % 2 == 1 ? 1 : 2));
        subjects.SetValueByName(g_varProfit, record, CValueReal(profits[record]));
        subjects.SetValueByName("word", record, CValueString(words[record]));
        subjects.SetValueByName("ok", record, CValueBoolean(s % 2 == 1));
        subjects.SetValueByName("tint", record, CValueColor(tints[record]));
        // Each element gets a value that tells both its subject and its index, so reading the
        // wrong record or the wrong element shows in the result: subject 2 has 21, 22 and 23.
        for (int i = 1; i <= 3; ++i)
            subjects.SetValueByName("offer[" + std::to_string(i) + "]", record,
                                    CValueReal(s * 10 + i));
    }

    set.AddTable("contracts");
    CVarTable& contracts = *set.FindTable("contracts");
    contracts.AddVariable("Seller", CValueReal(0));
    contracts.AddVariable("Price", CValueReal(0));
    const int sellers[] = {1, 2, 1};
    const double prices[] = {4, 8, 5};
    for (int c = 0; c < 3; ++c) {
        const int record = contracts.AddRecord();
        contracts.SetValueByName("Seller", record, CValueReal(sellers[c]));
        contracts.SetValueByName("Price", record, CValueReal(prices[c]));
    }

    set.AddTable("nothing");
    // The column exists although no record does, so expressions over v pass their check and reach
    // the empty iteration that the tests are after.
    set.FindTable("nothing")->AddVariable("v", CValueReal(0));

    // Record 1 is subject 2, and the expected values in the tests rest on it: a bare Profit is -3,
    // ok is FALSE, tint is blue. Names that subjects lacks, such as x or flag, are found one level
    // out in globals. Moving this level changes nearly every literal expected below.
    set.SetContext2(g_tableGlobals, 0, g_tableSubjects, 1);
}

// A number written so that equal texts mean equal doubles (every not-a-number as "nan").
std::string RealText(double x) { return std::isnan(x) ? "nan" : StrFormat("%.17g", x); }

// A value of a type as text: numbers as RealText, texts quoted, truth values, colours in hex.
std::string RealResult(double x) { return RealText(x); }
// The quotes keep a string apart from a number with the same digits and make an empty string or
// outer blanks visible in a failure message. Quotes inside the string are not escaped.
std::string StringResult(const std::string& s) { return "\"" + s + "\""; }
std::string BooleanResult(bool b) { return b ? "TRUE" : "FALSE"; }
// The cast is needed because %X takes an unsigned argument. Six digits are a minimum, so a value
// with bits above the three colour bytes prints longer and cannot pass for a plain colour.
std::string ColorResult(int32_t c) { return StrFormat("#%06X", unsigned(c)); }

// What one run of an expression gives: its value as text and the class of its compiled form.
struct Outcome {
    // Holds "<not compiled>" when compiling gave no form and "<no type>" when the tree has no type
    // to evaluate in.
    std::string value;
    // Stays empty when there is no compiled form, so a corpus entry that fails to compile fails
    // its class comparison too.
    std::string compiledClass;
};

// The compiled form of the tree in the type of the tree (real for int), evaluated.
Outcome RunCompiled(const CCalcExpression& tree, CMultiVarTable& tables)
{
    Outcome outcome;
    // Generic because each Compile function returns a pointer to a different class whose Evaluate
    // has its own result type. The form is taken by value, so the lambda owns it and destroys it
    // on return; only the two texts outlive the call.
    const auto run = [&](auto owned, auto format) {
        if (!owned) {
            outcome.value = "<not compiled>";
            return;
        }
        // The class is asked of the object itself, so this is the concrete node at the top of the
        // compiled form and not the declared pointer type. Nodes below the top are not looked at.
        outcome.compiledClass = owned->GetRuntimeClass()->m_lpszClassName;
        outcome.value = format(owned->Evaluate(tables));
    };
    // The tree's type picks the compile function, and RunTree switches over the same types, so
    // both sides are formatted alike. An int is compiled and evaluated as a real; that is why
    // Period alone ends up as a real variable node.
    switch (tree.GetType(tables)) {
    case kTypeReal:
    case kTypeInt: run(tree.CompileReal(tables), RealResult); break;
    case kTypeString: run(tree.CompileString(tables), StringResult); break;
    case kTypeBoolean:
        // A compiled truth value arrives as a number, and anything but 0 counts as true. Comparing
        // with 0 first keeps the text the same whatever nonzero value a node gives.
        run(tree.CompileBoolean(tables), [](int b) { return BooleanResult(b != 0); });
        break;
    case kTypeColor: run(tree.CompileColor(tables), ColorResult); break;
    // RunTree answers with the same text for such a tree, so two evaluations without a type
    // compare as equal; callers that need a real value must check the expression first.
    default: outcome.value = "<no type>"; break;
    }
    return outcome;
}

// The tree evaluation in the same type.
std::string RunTree(const CCalcExpression& tree, CMultiVarTable& tables)
{
    // The type is asked again here instead of being passed in, so each side stands on its own. A
    // real and an int both go through EvaluateReal, matching the real form that RunCompiled
    // evaluates.
    switch (tree.GetType(tables)) {
    case kTypeReal:
    case kTypeInt: return RealResult(tree.EvaluateReal(tables));
    case kTypeString: return StringResult(tree.EvaluateString(tables));
    case kTypeBoolean: return BooleanResult(tree.EvaluateBoolean(tables));
    case kTypeColor: return ColorResult(tree.EvaluateColor(tables));
    default: return "<no type>";
    }
}

// A corpus entry: the text and the class its compiled form has.
struct CompiledCase {
    const char* text;
    // Names the outermost node only: "1 + 2 * 3 - 4 / 8" is listed as an addition because the
    // addition is evaluated last.
    const char* compiledClass;
};

// Fixture for all tests here. GoogleTest makes a new object for each test, so the tables start
// from the same contents every time, whatever an earlier test added, removed or moved.
class CompiledDifferential : public ::testing::Test {
protected:
    void SetUp() override { MakeTables(tables); }
    // Many tests seed the generator that GetRandomGenerator hands out, and that one is not part of
    // the fixture. Resetting it after each test keeps a fixed seed from carrying over into the
    // next.
    void TearDown() override { GetRandomGenerator().Reset(); }

    // The tree of the text, which must pass its check here.
    Tree Checked(const std::string& text)
    {
        // A text that does not parse gives a null tree. The check is skipped then and null is
        // returned, so callers test the pointer before they use it.
        Tree tree = Parse(text);
        if (tree) {
            // An EXPECT and not an ASSERT, since a function that returns a value cannot use the
            // latter: a refused check is recorded as a failure, with the text, and the tree still
            // goes back to the caller.
            EXPECT_EQ(CheckText(*tree, tables), "ok") << text;
        }
        return tree;
    }

    // The tree's and the compiled form's results, each from the same seed of the random
    // generator.
    void Run(const std::string& text, std::string& treeValue, Outcome& compiled)
    {
        // Results leave through the reference parameters because ASSERT macros need a function
        // that returns void. When the assertion fails, only Run is left and the caller goes on
        // with its outputs unchanged.
        const Tree tree = Checked(text);
        ASSERT_NE(tree, nullptr);
        GetRandomGenerator().Seed(5);
        treeValue = RunTree(*tree, tables);
        // Without this second seeding the compiled form would go on where the tree stopped, and
        // every text with random() would differ. Compiling happens after it as well, so a compile
        // step that drew a number would show as a disagreement.
        GetRandomGenerator().Seed(5);
        compiled = RunCompiled(*tree, tables);
    }

    // Every case agrees with the tree evaluation and compiles to its class.
    void ExpectAgreement(const std::vector<CompiledCase>& cases)
    {
        for (const CompiledCase& c : cases) {
            // Declared inside the loop so that each case starts with empty results and cannot pass
            // on what the case before it left behind.
            std::string tree;
            Outcome compiled;
            Run(c.text, tree, compiled);
            // Both sides are text, so a not-a-number agrees with a not-a-number, which a
            // comparison of doubles would refuse. On the other hand, the numbers must match to the
            // last bit, as RealText writes 17 significant digits.
            EXPECT_EQ(compiled.value, tree) << c.text;
            // A matching value alone does not show that the compiled form did the work, because a
            // Default form leaves the evaluation to the tree and agrees anyway. The class tells
            // the two apart.
            EXPECT_EQ(compiled.compiledClass, c.compiledClass) << c.text;
        }
    }

    // One set serves both evaluators within a test, the tree first, so the expressions compared
    // through Run must leave it as they found it.
    CMultiVarTable tables;
};
}  // namespace

// ---- Agreement -------------------------------------------------------------------------------

TEST_F(CompiledDifferential, OperatorsAndNumberFunctionsAgree)
{
    // Seen from subject 2, where Profit is -3 and x and Period are 2. A leading minus compiles to
    // a subtraction and takes in the whole quotient, so "-1 / 0" is a Subt node over a division.
    // pi() becomes a plain Number node. The divisions by zero, the roots and logarithms of numbers
    // outside their domain and the index of 2.4 are here so that both evaluators end in the same
    // infinity, not-a-number or element.
    ExpectAgreement({
        {"1 + 2 * 3 - 4 / 8", "CPrecompiledRealExpressionAddi"},
        {"Profit + x", "CPrecompiledRealExpressionAddi"},
        {"-Profit", "CPrecompiledRealExpressionSubt"},
        {"Period * Subject", "CPrecompiledRealExpressionMult"},
        {"Profit / 7", "CPrecompiledRealExpressionDivi"},
        {"1 / 0", "CPrecompiledRealExpressionDivi"},
        {"-1 / 0", "CPrecompiledRealExpressionSubt"},
        {"0 / 0", "CPrecompiledRealExpressionDivi"},
        {"max(Profit, 1)", "CPrecompiledRealExpressionMax"},
        {"min(Profit, -1)", "CPrecompiledRealExpressionMin"},
        {"mod(17, 5)", "CPrecompiledRealExpressionMod"},
        {"mod(-17, 5)", "CPrecompiledRealExpressionMod"},
        {"mod(5, 0)", "CPrecompiledRealExpressionMod"},
        {"power(2, 10)", "CPrecompiledRealExpressionPower"},
        {"power(-8, 1/3)", "CPrecompiledRealExpressionPower"},
        {"power(0, -1)", "CPrecompiledRealExpressionPower"},
        {"round(2.5, 1)", "CPrecompiledRealExpressionRound"},
        {"round(-1234.5678, 0.01)", "CPrecompiledRealExpressionRound"},
        {"rounddown(-2.7, 1)", "CPrecompiledRealExpressionRounddown"},
        {"roundup(2.1, 0.5)", "CPrecompiledRealExpressionRoundup"},
        {"abs(Profit)", "CPrecompiledRealExpressionAbs"},
        {"atan(1)", "CPrecompiledRealExpressionAtan"},
        {"cos(pi())", "CPrecompiledRealExpressionCos"},
        {"exp(1)", "CPrecompiledRealExpressionExp"},
        {"ln(10)", "CPrecompiledRealExpressionLn"},
        {"ln(0)", "CPrecompiledRealExpressionLn"},
        {"ln(-1)", "CPrecompiledRealExpressionLn"},
        {"log(1000)", "CPrecompiledRealExpressionLog"},
        {"log(0)", "CPrecompiledRealExpressionLog"},
        {"sin(x)", "CPrecompiledRealExpressionSin"},
        {"sqrt(2)", "CPrecompiledRealExpressionSqrt"},
        {"sqrt(-1)", "CPrecompiledRealExpressionSqrt"},
        {"pi()", "CPrecompiledRealExpressionNumber"},
        {"random()", "CPrecompiledRealExpressionRandom"},
        {"random() + random() * 10", "CPrecompiledRealExpressionAddi"},
        {"randomgauss()", "CPrecompiledRealExpressionRandomGauss"},
        {"randompoisson(4)", "CPrecompiledRealExpressionRandomPoisson"},
        {"randompoisson(30)", "CPrecompiledRealExpressionRandomPoisson"},
        {"Period", "CPrecompiledRealExpressionVariable"},
        {"offer[2] + offer[Period + 0.4]", "CPrecompiledRealExpressionAddi"},
        {":x + \\x + x", "CPrecompiledRealExpressionAddi"},
    });
}

// From subject 2, word is "Banana split" and name is "Tree". The entries include positions before
// the start and past the end, such as mid from -4 over 100 characters and a deletion at 9 in a
// name of four letters, because these are where two implementations most easily part.
TEST_F(CompiledDifferential, TextFunctionsAgree)
{
    // Texts with the byte \xe9 are ordinary literals because a raw string would keep the escape as
    // four characters. The byte lies above 127, so code() and the string comparisons must treat
    // the sign of a char alike in both evaluators.
    ExpectAgreement({
        {R"("a" + word + name)", "CPrecompiledStringExpressionAddi"},
        {"len(word)", "CPrecompiledRealExpressionLen"},
        {"upper(word)", "CPrecompiledStringExpressionUpper"},
        {"lower(name)", "CPrecompiledStringExpressionLower"},
        {R"(trim(" a b  "))", "CPrecompiledStringExpressionTrim"},
        {"code(word)", "CPrecompiledRealExpressionCode"},
        {R"(code(""))", "CPrecompiledRealExpressionCode"},
        {"code(\"\xe9\")", "CPrecompiledRealExpressionCode"},
        {"char(65 + Period)", "CPrecompiledStringExpressionChar"},
        {"char(0)", "CPrecompiledStringExpressionChar"},
        {"format(Profit / 7, 0.01)", "CPrecompiledStringExpressionFormat"},
        {"format(1234.5, 1)", "CPrecompiledStringExpressionFormat"},
        {R"(stringtonumber("12.5"))", "CPrecompiledRealExpressionStringtonumber"},
        {R"(stringtonumber(word, -1))", "CPrecompiledRealExpressionStringtonumber"},
        {R"(stringtonumber("7", random()))", "CPrecompiledRealExpressionStringtonumber"},
        {R"(countstringsubstrings("aaaa", "aa"))",
         "CPrecompiledRealExpressionCountstringsubstrings"},
        {R"(countstringsubwords("a cat, a catalog", "cat"))",
         "CPrecompiledRealExpressionCountstringsubwords"},
        {R"(countstringletters(word, "aaz"))", "CPrecompiledRealExpressionCountstringletters"},
        {R"(countstringletters("Hello World", "AAZ "))",
         "CPrecompiledRealExpressionCountstringletters"},
        {R"(mid(word, 2, 3))", "CPrecompiledStringExpressionMid"},
        {R"(mid(word, -4, 100))", "CPrecompiledStringExpressionMid"},
        {R"(pos(word, "a", 1))", "CPrecompiledRealExpressionPos"},
        {R"(pos("abcabc", "c", 4))", "CPrecompiledRealExpressionPos"},
        {R"(countstringsubstringwithnonseparators("ab ab,abx", "ab", " ,"))",
         "CPrecompiledRealExpressionCountstringsubstringwithnonseparators"},
        {R"(countstringsubstringwithseparators("ab ab,abx", "ab", " ,"))",
         "CPrecompiledRealExpressionCountstringsubstringwithseparators"},
        {R"(replaceall(word, "p", "pp"))", "CPrecompiledStringExpressionReplaceall"},
        {R"(stringinsert(name, 3, "-"))", "CPrecompiledStringExpressionStringinsert"},
        {R"(stringdelete(name, 2, 2))", "CPrecompiledStringExpressionStringdelete"},
        {R"(stringdelete(name, 9, 2))", "CPrecompiledStringExpressionStringdelete"},
        {"name", "CPrecompiledStringExpressionVariable"},
        {R"("lit")", "CPrecompiledStringExpressionString"},
    });
}

// For option switches the class follows the type of the values and not that of the options, so a
// switch over the number Profit with texts as values is a String form. The comparisons are the
// other way round: their class follows the operands, as the result is always a truth value.
TEST_F(CompiledDifferential, LogicComparisonsAndConditionalsAgree)
{
    // The entry that mixes & and | is an And node at the top, so it groups as FALSE & (random() >
    // 0.5 | random() < 0.5) and gives FALSE. "optionswitch(Profit + 0.2, 1, 10, 3, 30)" looks up
    // -2.8, which lies 3.8 from option 1 and 5.8 from option 3, and so gives 10. The switch over
    // "pear" and "plum" has no option equal to word, and others list an option twice; both
    // evaluators must settle these alike.
    ExpectAgreement({
        {"TRUE", "CPrecompiledBooleanExpressionTrue"},
        {"FALSE", "CPrecompiledBooleanExpressionFalse"},
        {"not(ok)", "CPrecompiledBooleanExpressionNot"},
        {"flag & ok", "CPrecompiledBooleanExpressionAnd"},
        {"and(ok, FALSE)", "CPrecompiledBooleanExpressionAnd"},
        {"ok | flag", "CPrecompiledBooleanExpressionOr"},
        {"or(FALSE, ok)", "CPrecompiledBooleanExpressionOr"},
        {"FALSE & random() > 0.5 | random() < 0.5", "CPrecompiledBooleanExpressionAnd"},
        {"Profit < 0", "CPrecompiledBooleanExpressionCmpSTReal"},
        {"Profit <= -3", "CPrecompiledBooleanExpressionCmpSEReal"},
        {"Profit == -3", "CPrecompiledBooleanExpressionCmpEQReal"},
        {"Profit != -3", "CPrecompiledBooleanExpressionCmpNEReal"},
        {"Profit >= 0", "CPrecompiledBooleanExpressionCmpGEReal"},
        {"Profit > -4", "CPrecompiledBooleanExpressionCmpGTReal"},
        {"0 / 0 == 0 / 0", "CPrecompiledBooleanExpressionCmpEQReal"},
        {"0 / 0 != 0 / 0", "CPrecompiledBooleanExpressionCmpNEReal"},
        {"Subject < Period", "CPrecompiledBooleanExpressionCmpSTReal"},  // real with int
        {R"(word < "apple")", "CPrecompiledBooleanExpressionCmpSTString"},
        {R"(word <= "Banana split")", "CPrecompiledBooleanExpressionCmpSEString"},
        {R"(name == "Tree")", "CPrecompiledBooleanExpressionCmpEQString"},
        {R"(name != "tree")", "CPrecompiledBooleanExpressionCmpNEString"},
        {R"("ab" >= "abc")", "CPrecompiledBooleanExpressionCmpGEString"},
        {"\"\xe9\" > \"z\"", "CPrecompiledBooleanExpressionCmpGTString"},
        {"ok < flag", "CPrecompiledBooleanExpressionCmpSTBoolean"},
        {"ok <= FALSE", "CPrecompiledBooleanExpressionCmpSEBoolean"},
        {"ok == FALSE", "CPrecompiledBooleanExpressionCmpEQBoolean"},
        {"flag != ok", "CPrecompiledBooleanExpressionCmpNEBoolean"},
        {"ok >= flag", "CPrecompiledBooleanExpressionCmpGEBoolean"},
        {"flag > ok", "CPrecompiledBooleanExpressionCmpGTBoolean"},
        {"tint == blue()", "CPrecompiledBooleanExpressionCmpEQColor"},
        {"tint != paint", "CPrecompiledBooleanExpressionCmpNEColor"},
        {"if(ok, Profit, x)", "CPrecompiledRealExpressionIf"},
        {"if(ok, Period, Period)", "CPrecompiledRealExpressionIf"},
        {R"(if(Profit < 0, "loss", word))", "CPrecompiledStringExpressionIf"},
        {"if(flag, ok, TRUE)", "CPrecompiledBooleanExpressionIf"},
        {"if(ok, tint, paint)", "CPrecompiledColorExpressionIf"},
        {"if(random() < 0.5, random(), 2)", "CPrecompiledRealExpressionIf"},
        {R"(optionswitch(Profit, -3, "minus three", 0, "zero", 10, "ten"))",
         "CPrecompiledStringOptionValuesExpression"},
        {"optionswitch(Profit + 0.2, 1, 10, 3, 30)", "CPrecompiledRealOptionValuesExpression"},
        {R"(optionswitch(word, "apple", red(), "Banana split", blue()))",
         "CPrecompiledColorOptionValuesExpression"},
        {R"(optionswitch(word, "pear", 1, "plum", 2))", "CPrecompiledRealOptionValuesExpression"},
        {R"(optionswitch(name, "Tree", 1, "Bush", 2, "Tree", 3))",
         "CPrecompiledRealOptionValuesExpression"},
        {R"(optionswitch(ok, FALSE, "no", TRUE, "yes", FALSE, "again"))",
         "CPrecompiledStringOptionValuesExpression"},
        {"optionswitch(ok, TRUE, flag, FALSE, not(flag))",
         "CPrecompiledBooleanOptionValuesExpression"},
        {"optionswitch(tint, red(), 1, blue(), 2, green(), 3)",
         "CPrecompiledRealOptionValuesExpression"},
        {"optionswitch(1, 1, random(), 2, random() * 2)", "CPrecompiledRealOptionValuesExpression"},
        {"ok", "CPrecompiledBooleanExpressionVariable"},
    });
}

// The colour names compile to one Value node each, with nothing left to call. hsl and hsl255 share
// a class while rgb and rgb255 have one each, and an optional weight does not change the class of
// mix, mixlinear or outcolor.
TEST_F(CompiledDifferential, ColourFunctionsAgree)
{
    // Several arguments lie outside their range on purpose, among them 300 and Profit, which is -3
    // here, for rgb255, and 1.5 as a weight for mixlinear. Both evaluators have to bring them to
    // the same colour.
    ExpectAgreement({
        {"white()", "CPrecompiledColorExpressionValue"},
        {"black()", "CPrecompiledColorExpressionValue"},
        {"red()", "CPrecompiledColorExpressionValue"},
        {"green()", "CPrecompiledColorExpressionValue"},
        {"blue()", "CPrecompiledColorExpressionValue"},
        {"yellow()", "CPrecompiledColorExpressionValue"},
        {"cyan()", "CPrecompiledColorExpressionValue"},
        {"magenta()", "CPrecompiledColorExpressionValue"},
        {"rgb(0.5, 1.2, -1)", "CPrecompiledColorExpressionRGB"},
        {"rgb255(10, 300, Profit)", "CPrecompiledColorExpressionRGB255"},
        {"hsl(0.3, 0.5, 0.4)", "CPrecompiledColorExpressionHSL"},
        {"hsl255(100, 200, Subject * 30)", "CPrecompiledColorExpressionHSL"},
        {"mix(tint, paint)", "CPrecompiledColorExpressionMix"},
        {"mix(red(), blue(), 0.25)", "CPrecompiledColorExpressionMix"},
        {"mixlinear(red(), blue(), 0.25)", "CPrecompiledColorExpressionMixLinear"},
        {"mixlinear(tint, white(), 1.5)", "CPrecompiledColorExpressionMixLinear"},
        {"outcolor(paint, white())", "CPrecompiledColorExpressionOutcolor"},
        {"outcolor(tint, paint, 0.3)", "CPrecompiledColorExpressionOutcolor"},
        {"getred(paint)", "CPrecompiledRealExpressionValueRed"},
        {"getgreen(paint)", "CPrecompiledRealExpressionValueGreen"},
        {"getblue(paint)", "CPrecompiledRealExpressionValueBlue"},
        {"gethue(paint)", "CPrecompiledRealExpressionValueHue"},
        {"getsaturation(paint)", "CPrecompiledRealExpressionValueSaturation"},
        {"getlightness(paint)", "CPrecompiledRealExpressionValueLightness"},
        {"getred255(paint)", "CPrecompiledRealExpressionValueRed255"},
        {"getgreen255(paint)", "CPrecompiledRealExpressionValueGreen255"},
        {"getblue255(paint)", "CPrecompiledRealExpressionValueBlue255"},
        {"gethue255(paint)", "CPrecompiledRealExpressionValueHue255"},
        {"getsaturation255(paint)", "CPrecompiledRealExpressionValueSaturation255"},
        {"getlightness255(paint)", "CPrecompiledRealExpressionValueLightness255"},
        {"getint(tint)", "CPrecompiledRealExpressionValueInt"},
        {"getcolorcomplexity(rgb255(12, 128, 255))",
         "CPrecompiledRealExpressionValueColorComplexity"},
        {"tint", "CPrecompiledColorExpressionVariable"},
    });
}

// A table function opens a level over its table, so inside it a colon reaches the record that the
// expression was called from. For subject 2, "contracts.sum(Seller == :Subject, Price)" picks the
// one contract with seller 2 and gives 8, and "sum(same(Group), Profit)" adds -3 and 7.25 to 4.25.
TEST_F(CompiledDifferential, TableFunctionsAgree)
{
    // median has no compiled node of its own and shows up as a Default form. In "sum(random() <
    // 0.5, random())" the second draw happens for selected records only, so the sums agree only if
    // both evaluators draw in the same order for the same records.
    ExpectAgreement({
        {"count()", "CPrecompiledRealExpressionCount"},
        {"count(ok)", "CPrecompiledRealExpressionCount"},
        {"contracts.count(Seller == 1)", "CPrecompiledRealExpressionCount"},
        {"nothing.count()", "CPrecompiledRealExpressionCount"},
        {"average(Profit)", "CPrecompiledRealExpressionAverage"},
        {"average(Group == 2, Profit)", "CPrecompiledRealExpressionAverage"},
        {"stddev(Profit)", "CPrecompiledRealExpressionStddev"},
        {"stddev(Group == 2, Subject)", "CPrecompiledRealExpressionStddev"},
        {"sum(Profit)", "CPrecompiledRealExpressionSum"},
        {"sum(same(Group), Profit)", "CPrecompiledRealExpressionSum"},
        {"sum(same(Group == 2), Profit)", "CPrecompiledRealExpressionSum"},
        {"sum(same(count(Group == :Group)), Profit)", "CPrecompiledRealExpressionSum"},
        {"contracts.sum(Seller == :Subject, Price)", "CPrecompiledRealExpressionSum"},
        {"product(Subject)", "CPrecompiledRealExpressionProduct"},
        {"minimum(Profit)", "CPrecompiledRealExpressionMinimum"},
        {"maximum(ok, Profit)", "CPrecompiledRealExpressionMaximum"},
        {"median(Profit)", "CPrecompiledRealExpressionDefault"},
        {"find(Subject == 3, Profit)", "CPrecompiledRealExpressionFind"},
        {"find(Subject > 1, word)", "CPrecompiledStringExpressionFind"},
        {"find(Subject == 2, ok)", "CPrecompiledBooleanExpressionFind"},
        {"find(Group == 2, tint)", "CPrecompiledColorExpressionFind"},
        {"find(Subject > 9, Profit)", "CPrecompiledRealExpressionFind"},
        {"find(Subject > 9, word)", "CPrecompiledStringExpressionFind"},
        {"regressionslope(Subject, Profit)", "CPrecompiledRealExpressionRegressionSlope"},
        {"contracts.regressionslope(Seller == 1, Seller, Price)",
         "CPrecompiledRealExpressionRegressionSlope"},
        {"sum(count(:Group == Group) * Profit)", "CPrecompiledRealExpressionSum"},
        {"sum(countstringletters(word, word))", "CPrecompiledRealExpressionSum"},
        {"sum(random() < 0.5, random())", "CPrecompiledRealExpressionSum"},
        {"Profit - average(Profit)", "CPrecompiledRealExpressionSubt"},
        {"nothing.average(v)", "CPrecompiledRealExpressionAverage"},
        {"nothing.stddev(v)", "CPrecompiledRealExpressionStddev"},
        {"nothing.sum(v)", "CPrecompiledRealExpressionSum"},
        {"nothing.product(v)", "CPrecompiledRealExpressionProduct"},
        {"nothing.minimum(v)", "CPrecompiledRealExpressionMinimum"},
        {"nothing.maximum(v)", "CPrecompiledRealExpressionMaximum"},
        {"nothing.regressionslope(v, v)", "CPrecompiledRealExpressionRegressionSlope"},
    });
}

TEST_F(CompiledDifferential, TableFunctionsReadTheRecordTheirLevelStandsOnWhenEvaluated)
{
    // One compiled form, evaluated for every subject: the outer level moves, the form stays.
    const Tree tree = Checked("sum(Group == :Group, Profit) + Profit");
    ASSERT_NE(tree, nullptr);
    // Compiled once, before the loop. Whatever the form keeps from this moment must not include
    // the record of subject 2, which is current now.
    const std::unique_ptr<CPrecompiledRealExpression> compiled(tree->CompileReal(tables));
    ASSERT_NE(compiled, nullptr);
    std::string treeValues, compiledValues;
    for (int record = 0; record < 4; ++record) {
        // Sets both levels again with another subject record. The form has to read the outer Group
        // and the bare Profit through these levels at each evaluation.
        tables.SetContext2(g_tableGlobals, 0, g_tableSubjects, record);
        treeValues += RealText(tree->EvaluateReal(tables)) + " ";
        compiledValues += RealText(compiled->Evaluate(tables)) + " ";
    }
    // Groups 1 and 2 have profits of 10.5 and 4.25 in all. Adding each subject's own profit gives
    // 10.5 + 10.5 = 21, 4.25 - 3 = 1.25, 10.5 + 0 = 10.5 and 4.25 + 7.25 = 11.5.
    EXPECT_EQ(treeValues, "21 1.25 10.5 11.5 ");
    EXPECT_EQ(compiledValues, treeValues);
    // Each evaluation opens a level for its table; the count of 2 shows that all of them were
    // closed again.
    EXPECT_EQ(tables.GetContextCount(), 2);
}

TEST_F(CompiledDifferential, SameComparesAVariableWithItsValueOneLevelOut)
{
    // As a table function over "subjects" sees it from subject 2 (group 2).
    CVarTableIteration records(tables, CVarTableExpression(g_tableSubjects));
    // Parsed, checked and compiled after the iteration was opened, because same() needs a level
    // further out to compare with. The iteration has to stay alive until the last evaluation.
    const Tree tree = Checked("same(Group)");
    ASSERT_NE(tree, nullptr);
    const std::unique_ptr<CPrecompiledBooleanExpression> compiled(tree->CompileBoolean(tables));
    // Group is a real, so the whole call shrinks to one equality of reals, with no node for same()
    // itself.
    ASSERT_NE(dynamic_cast<CPrecompiledBooleanExpressionCmpEQReal*>(compiled.get()), nullptr);
    // Any other argument is left to the tree evaluation, which sets the level aside itself.
    const Tree other = Checked("same(Group == 2)");
    const std::unique_ptr<CPrecompiledBooleanExpression> otherForm(other->CompileBoolean(tables));
    EXPECT_NE(dynamic_cast<CPrecompiledBooleanExpressionDefault*>(otherForm.get()), nullptr);

    std::string treeValues, compiledValues;
    // Both forms are evaluated on the same record before Next moves on, so they share the level
    // instead of each running an iteration of its own.
    while (records.Next()) {
        treeValues += BooleanResult(tree->EvaluateBoolean(tables)) + " ";
        compiledValues += BooleanResult(compiled->Evaluate(tables) != 0) + " ";
    }
    // The records have groups 1, 2, 1, 2 and the level outside stands on subject 2 with group 2,
    // so the second and fourth match.
    EXPECT_EQ(treeValues, "FALSE TRUE FALSE TRUE ");
    EXPECT_EQ(compiledValues, treeValues);
}

// ---- The edges of the compiled forms -----------------------------------------------------------

TEST_F(CompiledDifferential, AggregatesOverNoRecordAndOneRecord)
{
    // Fixed numbers and not a comparison with the tree. An empty product is 1, and an empty
    // minimum or maximum gives the limit a search would start from, 1.7e308 or -1.7e308. One
    // record has no spread along x, yet the slope is 0 and not the not-a-number that 0 / 0 would
    // give. For group 2 the deviation runs over 0.2 and 0.4: mean 0.3, each 0.1 away, so 0.1 when
    // divided by the number of records; dividing by one less would give about 0.141.
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"nothing.average(v)", 0.0},
        {"nothing.stddev(v)", 0.0},
        {"nothing.sum(v)", 0.0},
        {"nothing.product(v)", 1.0},
        {"nothing.minimum(v)", 1.7e308},
        {"nothing.maximum(v)", -1.7e308},
        {"nothing.count()", 0.0},
        {"regressionslope(Subject == 2, Subject, Profit)", 0.0},
        {"stddev(Group == 2, 0.1 * Subject)", 0.1},
    };
    for (const auto& c : cases) {
        const Tree tree = Checked(c.text);
        ASSERT_NE(tree, nullptr);
        const std::unique_ptr<CPrecompiledRealExpression> compiled(tree->CompileReal(tables));
        ASSERT_NE(compiled, nullptr) << c.text;
        // Compares with a tolerance of a few units in the last place, since 0.1 * Subject has no
        // exact binary form and the deviation need not hit 0.1 exactly.
        EXPECT_DOUBLE_EQ(compiled->Evaluate(tables), c.expected) << c.text;
    }
}

TEST_F(CompiledDifferential, RealOptionSwitchChoosesTheNearestOptionAndTheFirstOfEquallyNearOnes)
{
    // With options 1 and 3, the value 2.4 is 1.4 and 0.6 away and takes "three", while 1.9 is 0.9
    // and 1.1 away and takes "one". The value 2 is 1 away from both and stays with the first.
    // Values outside the options, -5 and 99, take the end nearer to them.
    const struct {
        const char* value;
        const char* expected;
    } cases[] = {{"2.4", "three"}, {"2", "one"}, {"1.9", "one"}, {"-5", "one"}, {"99", "three"}};
    for (const auto& c : cases) {
        std::string tree;
        Outcome compiled;
        Run(std::string("optionswitch(") + c.value + R"(, 1, "one", 3, "three"))", tree, compiled);
        // The literal pins the rule itself; agreement with the tree alone would also hold if both
        // chose wrongly in the same way.
        EXPECT_EQ(compiled.value, StringResult(c.expected)) << c.value;
        EXPECT_EQ(compiled.value, tree) << c.value;
    }
}

TEST_F(CompiledDifferential, ShortCircuitsAndConditionalsEvaluateOnlyWhatDecides)
{
    // Whether the compiled form of the text drew from the random generator.
    const auto draws = [&](const std::string& text) {
        // Works by position in the random sequence: evaluate from a known seed, draw one number,
        // and compare it with the first number of that seed. If they are equal, the evaluation
        // drew nothing.
        const Tree tree = Checked(text);
        std::unique_ptr<CPrecompiledExpression> compiled;
        if (tree->GetType(tables) == kTypeBoolean)
            compiled = tree->CompileBoolean(tables);
        else
            compiled = tree->CompileReal(tables);
        // Seeded after compiling, so that only the evaluation can move the generator.
        GetRandomGenerator().Seed(3);
        // The pointer is held by the common base class so that one variable fits both types; the
        // casts get back to the class whose Evaluate can be called.
        if (auto* b = dynamic_cast<CPrecompiledBooleanExpression*>(compiled.get()))
            b->Evaluate(tables);
        else if (auto* r = dynamic_cast<CPrecompiledRealExpression*>(compiled.get()))
            r->Evaluate(tables);
        const double next = RandomUniform();
        GetRandomGenerator().Seed(3);
        // Unequal means that the number drawn after the evaluation was no longer the first one, so
        // at least one draw came before it.
        return RandomUniform() != next;
    };
    // The pairs swap the deciding operand. The EXPECT_TRUE halves matter as much as the others:
    // they show that the helper does notice a draw when the second operand is needed.
    EXPECT_FALSE(draws("FALSE & random() > 0"));
    EXPECT_TRUE(draws("TRUE & random() > 0"));
    EXPECT_FALSE(draws("TRUE | random() > 0"));
    EXPECT_TRUE(draws("FALSE | random() > 0"));
    EXPECT_FALSE(draws("if(TRUE, 1, random())"));
    EXPECT_TRUE(draws("if(FALSE, 1, random())"));
    // Option 1 equals the value, so the value paired with option 2 must stay unevaluated.
    EXPECT_FALSE(draws("optionswitch(1, 1, 5, 2, random())"));
    // The condition selects no record, so there is none for which the value would be needed.
    EXPECT_FALSE(draws("find(FALSE, random())"));
}

TEST_F(CompiledDifferential, LetterSetsFollowThePatternOfEachEvaluation)
{
    // The pattern changes from record to record (and back): the kept letter set must follow.
    std::string tree;
    Outcome compiled;
    Run(R"(sum(countstringletters("aabbcc", if(Group == 1, "a", "bbc"))))", tree, compiled);
    // In "aabbcc" the pattern "a" finds 2 letters and "bbc" finds 4. Groups 1, 2, 1, 2 give 2 + 4
    // + 2 + 4 = 12, whereas a letter set kept from the first record would give 8.
    EXPECT_EQ(compiled.value, "12");
    EXPECT_EQ(compiled.value, tree);
}

TEST_F(CompiledDifferential, GettimeReadsTheClockInSeconds)
{
    const Tree tree = Checked("gettime()");
    const std::unique_ptr<CPrecompiledRealExpression> compiled(tree->CompileReal(tables));
    // The class is asserted here because gettime() cannot stand in the corpus: two evaluations
    // read the clock at different moments, so their texts need not agree.
    ASSERT_NE(dynamic_cast<CPrecompiledRealExpressionGettime*>(compiled.get()), nullptr);
    // Takes the clock before and after the evaluation and expects the result in between. Equal
    // readings pass, since the clock may not have moved on.
    const double before = GetTimeSeconds();
    const double now = compiled->Evaluate(tables);
    EXPECT_LE(before, now);
    EXPECT_LE(now, GetTimeSeconds());
}

// ---- Differences from the tree evaluation ------------------------------------------------------

TEST_F(CompiledDifferential, DifferenceNoCheckModeSubstitutesForDomainErrors)
{
    // The mode makes the tree put in a harmless number where the operation has no result: 0 for
    // the logarithms and mod, and the dividend itself for a division, so Profit / 0 gives -3. The
    // compiled form does not look at the mode and gives the plain floating-point result. Outside
    // the mode the corpus shows both agreeing on such texts.
    const struct {
        const char* text;
        const char* inCheckMode;  // the tree's result while the check's dry run is on
        const char* compiled;
    } cases[] = {
        {"ln(0)", "0", "-inf"},
        {"log(0)", "0", "-inf"},
        {"Profit / 0", "-3", "-inf"},
        {"mod(5, 0)", "0", "nan"},
    };
    for (const auto& c : cases) {
        const Tree tree = Checked(c.text);
        ASSERT_NE(tree, nullptr);
        const std::unique_ptr<CPrecompiledRealExpression> compiled(tree->CompileReal(tables));
        ASSERT_NE(compiled, nullptr);
        // Opened after the check and after compiling, so only the two evaluations below run in the
        // mode; the scope ends with each round of the loop.
        CCheckModeScope checkMode(tables);
        EXPECT_EQ(RealText(tree->EvaluateReal(tables)), c.inCheckMode) << c.text;
        EXPECT_EQ(RealText(compiled->Evaluate(tables)), c.compiled) << c.text;
    }
}

TEST_F(CompiledDifferential, DifferenceRealsAndIntsCompareAsNumbersAndColoursAreOrdered)
{
    // A real compared with an int compares the numbers, in both forms.
    ExpectAgreement({
        {"x == Period", "CPrecompiledBooleanExpressionCmpEQReal"},
        {"x > Period", "CPrecompiledBooleanExpressionCmpGTReal"},
    });
    // The check refuses an int on the left of a real; evaluated all the same, both forms
    // compare the numbers.
    for (const char* text : {"Period <= x", "Period == x", "Period > x"}) {
        // Parse and not Checked, because Checked would report the refusal as a failure.
        const Tree tree = Parse(text);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(RunCompiled(*tree, tables).value, RunTree(*tree, tables)) << text;
        // Period and x are both 2, so <= and == hold and only > does not. The literal also shows
        // that the tree compares the numbers and does not merely answer FALSE for mixed types.
        EXPECT_EQ(RunTree(*tree, tables), std::string(text) == "Period > x" ? "FALSE" : "TRUE");
    }
    // Colours: the tree orders none, the compiled form by the packed value (blue over green
    // over red).
    const struct {
        // Blue sits in the highest byte and decides first. For subject 2 the tint Rgb(0, 0, 255)
        // is 16711680 and paint is 1971210, so tint > paint holds. == and != are missing here
        // because both evaluators agree on them.
        const char* text;
        const char* compiled;
    } cases[] = {
        {"red() < blue()", "TRUE"}, {"blue() <= green()", "FALSE"}, {"green() > red()", "TRUE"},
        {"red() >= red()", "TRUE"}, {"tint > paint", "TRUE"},       {"white() > cyan()", "TRUE"},
    };
    for (const auto& c : cases) {
        std::string tree;
        Outcome compiled;
        Run(c.text, tree, compiled);
        // FALSE for each case, even for red() >= red(), where the two sides are equal.
        EXPECT_EQ(tree, "FALSE") << c.text;
        EXPECT_EQ(compiled.value, c.compiled) << c.text;
    }
}

TEST_F(CompiledDifferential, DifferenceCountWithoutConditionReadsTheTableBoundWhenCompiling)
{
    // OLDsubjects stands for "subjects" while there is no such table; once one exists, the tree
    // counts it, the compiled form still the table it found.
    const Tree old = Parse("OLDsubjects.count()");
    ASSERT_NE(old, nullptr);
    {
        // The check runs in check mode, and the braces end the mode before anything is compiled or
        // evaluated.
        CCheckModeScope checkMode(tables);
        EXPECT_EQ(CheckText(*old, tables), "ok");
    }
    // At this point OLDsubjects can only mean "subjects", and the form ties itself to that table.
    const std::unique_ptr<CPrecompiledRealExpression> compiled(old->CompileReal(tables));
    ASSERT_NE(compiled, nullptr);
    EXPECT_EQ(compiled->Evaluate(tables), 4);
    tables.AddRecord(g_tableSubjects);
    // The added record is counted, so the form keeps hold of the table and not of the number of
    // records it had when compiling.
    EXPECT_EQ(compiled->Evaluate(tables), 5);
    // From here on the name has a table of its own with one record. The tree looks the name up at
    // each evaluation and gives 1; the compiled form stays at the 5 records of "subjects".
    tables.AddTable("OLDsubjects");
    tables.AddRecord("OLDsubjects");
    EXPECT_EQ(old->EvaluateReal(tables), 1);
    EXPECT_EQ(compiled->Evaluate(tables), 5);

    // A count with a condition iterates as the tree does.
    const Tree withCondition = Parse("OLDsubjects.count(TRUE)");
    ASSERT_NE(withCondition, nullptr);
    // Compiled only now, with both tables present, and evaluated against the single record of the
    // new one.
    const std::unique_ptr<CPrecompiledRealExpression> iterating(withCondition->CompileReal(tables));
    ASSERT_NE(iterating, nullptr);
    EXPECT_EQ(iterating->Evaluate(tables), 1);
    EXPECT_EQ(withCondition->EvaluateReal(tables), 1);
}

TEST_F(CompiledDifferential, CountWithoutConditionCountsAgainWhenItsTableWasReplaced)
{
    const Tree tree = Checked("contracts.count()");
    const std::unique_ptr<CPrecompiledRealExpression> compiled(tree->CompileReal(tables));
    ASSERT_NE(compiled, nullptr);
    // Evaluated once while the bound table still exists, so the later calls show the same form
    // coping with its loss.
    EXPECT_EQ(compiled->Evaluate(tables), 3);
    // The set replaces its "contracts" table: the bound one is gone, so the form iterates the
    // designation instead of reading a table that is no longer there.
    tables.RemoveTable("contracts");
    // With no table of that name left there is nothing to iterate, and the count is 0 instead of
    // an error or the old 3.
    EXPECT_EQ(compiled->Evaluate(tables), 0);
    tables.AddTable("contracts");
    tables.AddRecord("contracts");
    // The new table has the old name but is another object. The form must find it by name again,
    // or it would stay at 0.
    EXPECT_EQ(compiled->Evaluate(tables), tree->EvaluateReal(tables));
    EXPECT_EQ(compiled->Evaluate(tables), 1);
}

TEST_F(CompiledDifferential, DifferenceFindStopsAtTheFirstSelectedRecord)
{
    // The condition draws a random number at every record it is evaluated for: the tree at all
    // four records, the compiled form only up to the first selected one.
    const Tree tree = Checked("find(random() < 2, Subject)");
    ASSERT_NE(tree, nullptr);
    const std::unique_ptr<CPrecompiledRealExpression> compiled(tree->CompileReal(tables));
    ASSERT_NE(compiled, nullptr);
    GetRandomGenerator().Seed(11);
    // Notes the first five numbers of the seed: four for the records and one more to recognise
    // where the sequence goes on.
    std::vector<double> stream;
    for (int i = 0; i < 5; ++i)
        stream.push_back(RandomUniform());

    GetRandomGenerator().Seed(11);
    // The tree also gives the first hit, although it goes on through the rest; the two differ in
    // the draws and not in the result.
    EXPECT_EQ(tree->EvaluateReal(tables), 1);
    // The next number is the fifth, so exactly four were used up, one for each record.
    EXPECT_EQ(RandomUniform(), stream[4]);
    GetRandomGenerator().Seed(11);
    EXPECT_EQ(compiled->Evaluate(tables), 1);
    // The next number is the second, so one record was enough.
    EXPECT_EQ(RandomUniform(), stream[1]);
    // Leaving the iteration early must still close its level, or later names would be looked up
    // from the wrong record.
    EXPECT_EQ(tables.GetContextCount(), 2);
}

TEST_F(CompiledDifferential, DifferenceFindOfBooleanOrColourOverNoRecordIsFalseOrBlack)
{
    // Both forms give the default of the type.
    std::string tree;
    Outcome compiled;
    // flag is TRUE in globals and can be read from inside the table function. The FALSE expected
    // here can therefore only come from finding no record, not from the variable.
    Run("find(Subject > 9, flag)", tree, compiled);
    EXPECT_EQ(compiled.value, "FALSE");
    EXPECT_EQ(compiled.value, tree);
    // The same holds for paint, which is rgb255(10, 20, 30) and not black.
    Run("find(Subject > 9, paint)", tree, compiled);
    EXPECT_EQ(compiled.value, ColorResult(kColorBlack));
    EXPECT_EQ(compiled.value, tree);
}

TEST_F(CompiledDifferential, DifferenceColourOptionSwitchNeverEvaluatesTheFirstOption)
{
    // With the first option and a later one both equal, the tree takes the first pair, the
    // compiled form the later one.
    std::string tree;
    Outcome compiled;
    // The compiled switch compares from the second option on and falls back to the first pair when
    // none of them is equal. Here the second option is red as well, so it wins and gives 2, while
    // the tree stops at the first pair with 1.
    Run("optionswitch(red(), red(), 1, red(), 2)", tree, compiled);
    EXPECT_EQ(tree, "1");
    EXPECT_EQ(compiled.value, "2");
    // Without an equal option after the first, both take the first pair.
    Run("optionswitch(red(), red(), 1, blue(), 2)", tree, compiled);
    EXPECT_EQ(compiled.value, "1");
    EXPECT_EQ(compiled.value, tree);

    // The first option is not even evaluated: it draws no random number.
    const Tree drawing = Checked("optionswitch(blue(), rgb(random(), 0, 0), 1, blue(), 2)");
    const std::unique_ptr<CPrecompiledRealExpression> form(drawing->CompileReal(tables));
    ASSERT_NE(form, nullptr);
    GetRandomGenerator().Seed(2);
    // The first number of the seed. Getting the same number after the evaluation shows that
    // rgb(random(), 0, 0) was not evaluated.
    const double first = RandomUniform();
    GetRandomGenerator().Seed(2);
    // blue() equals the second option, so the result is 2 whatever the first option would have
    // been.
    EXPECT_EQ(form->Evaluate(tables), 2);
    EXPECT_EQ(RandomUniform(), first);
}

// ---- Compiled forms of trees that were not checked ---------------------------------------------

TEST_F(CompiledDifferential, AbsentOperandsEvaluateAsTheDefaultOfTheirType)
{
    using Real = CPrecompiledRealExpressionNumber;
    // Takes the owning pointer type, so that a node made in the call converts to a temporary which
    // keeps it alive for the evaluation and frees it afterwards.
    const auto real = [&](const CPrecompiledRealPtr& e) { return e->Evaluate(tables); };
    // The absent left operand counts as 0, which leaves 0 + 2.
    EXPECT_EQ(
        real(std::make_unique<CPrecompiledRealExpressionAddi>(nullptr, std::make_unique<Real>(2))),
        2);
    // The default goes in for the operand and not for the result: cos(0) is 1, where a node that
    // gave up on a null operand would return 0.
    EXPECT_EQ(real(std::make_unique<CPrecompiledRealExpressionCos>(nullptr)), 1);
    EXPECT_EQ(real(std::make_unique<CPrecompiledRealExpressionLen>(nullptr)), 0);
    EXPECT_EQ(
        real(std::make_unique<CPrecompiledRealExpressionCountstringletters>(nullptr, nullptr)), 0);
    EXPECT_EQ(real(std::make_unique<CPrecompiledRealExpressionValueInt>(nullptr)), 0);
    // An absent condition counts as FALSE and leads to the second branch, which is absent too, so
    // the result is 0 and not the 1 of the first branch.
    EXPECT_EQ(real(std::make_unique<CPrecompiledRealExpressionIf>(
                  nullptr, std::make_unique<Real>(1), nullptr)),
              0);
    EXPECT_EQ(real(std::make_unique<CPrecompiledRealExpressionSum>(nullptr, nullptr, nullptr)), 0);
    EXPECT_EQ(real(std::make_unique<CPrecompiledRealExpressionFind>(
                  std::make_unique<CVarTableExpression>(g_tableSubjects), nullptr, nullptr)),
              0);
    // With neither a table named nor a binding, the count is taken over the table of the current
    // level, "subjects", and with no condition all four records count.
    EXPECT_EQ(real(std::make_unique<CPrecompiledRealExpressionCount>(nullptr, CPrecompiledBinding(),
                                                                     nullptr)),
              4);
    // A switch without values has no value to choose.
    EXPECT_THROW(real(std::make_unique<CPrecompiledRealOptionValuesExpression>(
                     nullptr, nullptr, std::vector<CPrecompiledRealPtr>())),
                 CInvalidArgException);
}

TEST_F(CompiledDifferential, OperandsWithoutCompiledFormLeaveTheirNodeToTheTreeEvaluation)
{
    // "soon" does not exist when compiling: cos() keeps its tree (a Default form), the sum
    // around it is compiled, and the variable is read once it exists.
    const Tree tree = Parse("cos(soon) + 1");
    ASSERT_NE(tree, nullptr);
    // Compiled and evaluated once while the variable is still missing; only the class is looked
    // at, since the value is not the point here.
    const Outcome before = RunCompiled(*tree, tables);
    EXPECT_EQ(before.compiledClass, "CPrecompiledRealExpressionAddi");
    const std::unique_ptr<CPrecompiledRealExpression> compiled(tree->CompileReal(tables));
    ASSERT_NE(compiled, nullptr);
    // Added after the second form was compiled. The new column holds 0, so the result is cos(0) +
    // 1 = 2, and reaching it does not take a new compilation.
    tables.FindTable(g_tableSubjects)->AddVariable("soon", CValueReal(0));
    EXPECT_EQ(compiled->Evaluate(tables), 2);
}

TEST_F(CompiledDifferential, CompiledFormsOfUncheckedTreesAgreeWithTheTree)
{
    // Operands of the wrong type have no compiled form: their nodes are left to the tree
    // evaluation, so the compiled forms give what the tree gives.
    const char* const texts[] = {
        R"(cos("a"))",
        R"(len(1))",
        R"("a" & TRUE)",
        R"(mid(1, "a", "b"))",
        R"(rgb("a", 1, 2))",
        "getred(1)",
        R"(sum("a"))",
        R"(if(1, 2, 3))",
        R"(optionswitch("a", 1, 2))",
        "count(Profit)",
        "Period == 1",
        R"(optionswitch(1, "a", 2, 3, 4))",
        R"(not("a"))",
        R"(find(TRUE, "a" + 1))",
    };
    for (const char* text : texts) {
        const Tree tree = Parse(text);
        ASSERT_NE(tree, nullptr) << text;
        // Makes sure that each text really is refused. Period == 1 is among them because it has an
        // int on the left of a real.
        EXPECT_NE(CheckText(*tree, tables), "ok") << text;
        // Covers both ways out: a typed tree whose wrong operands each evaluator must handle
        // alike, and a tree without a type, for which both sides give the same fixed text.
        EXPECT_EQ(RunCompiled(*tree, tables).value, RunTree(*tree, tables)) << text;
    }
    // Evaluating with wrong operands passes through table functions too; their levels must be
    // closed on these paths as well.
    EXPECT_EQ(tables.GetContextCount(), 2);
}

// ---- Programs ----------------------------------------------------------------------------------

namespace {
// Every cell of every table of the set as text, table by table, record by record.
std::string TablesText(const CMultiVarTable& set)
{
    std::string text;
    // Tables are taken by position, and the name and contents of the same position belong
    // together. The order of tables and of columns is thus part of the text, and a table without
    // records shows as its name alone.
    for (int t = 0; t < set.GetTableCount(); ++t) {
        const CVarTable& table = *set.GetTable(t);
        text += set.GetTableName(t) + ":";
        for (int record = 0; record < table.GetRecordCount(); ++record) {
            text += " [";
            for (const std::string& name : table.GetVariableNames())
                text +=
                    " " + name + "=" + tableset_test::Cell(set, set.GetTableName(t), name, record);
            text += " ]";
        }
        text += "\n";
    }
    return text;
}
}  // namespace

// Both runs start from equal tables and the same seed, and afterwards everything they could have
// written is compared: cells, recorded changes and open levels.
TEST_F(CompiledDifferential, ProgramsAgree)
{
    // Run from subject 2. In the counting loops k goes 1, 3, 9, 27, 81, 243, and the repeat loop
    // then takes away 7 until k is no longer positive, which is after 35 rounds at -2. The indexes
    // 9 and -9 lie outside the array's 1 to 3, so both evaluators must deal with such an
    // assignment alike.
    const char* const programs[] = {
        // assignments of every type, array elements, an outer level
        "Profit = Profit * 2 + random(); word = upper(word) + format(Profit, 0.1); "
        "ok = not(ok) | Profit > 0; tint = mix(tint, :paint, 0.3); "
        "offer[Subject] = offer[1] + offer[3] * Period; offer[9] = -1; offer[-9] = -2; "
        ":x = :x + sum(Profit); :name = :name + char(65 + count(ok)); "
        ":flag = ok != :flag; :paint = if(ok, rgb255(1, 2, 3), hsl(0.5, 0.5, 0.5));",
        // a loop over a table with conditionals and table functions inside
        "subjects.do { Profit = Profit + count(same(Group)) * :x; "
        "if (Profit > 20) { word = \"rich\"; } elsif (Profit > 10) { word = \"fine\"; } "
        "else { word = lower(word); } }",
        // counting loops
        "n = 0; for (i, 3) { n = n + i * Subject; } k = 1; while (k < 100) { k = k * 3; } "
        "repeat { k = k - 7; } while (k > 0); Profit = n + k;",
        // new records and a loop over them
        "contracts.new { Price = average(Profit); Seller = Subject; } "
        "contracts.do { Price = Price + Seller * random(); }",
        // array elements by computed indexes, find and option switches
        "offer[2] = 5; offer[Subject - 1] = find(Group == 2, Profit); "
        "tint = optionswitch(word, \"apple\", red(), \"Banana split\", green()); "
        "ok = optionswitch(Profit, 0, FALSE, -3, TRUE);",
        // table functions evaluated again after what they read changed: a column written in
        // the loop, records appended, a variable read one level out, a table function inside
        "contracts.do { if (count(Seller == contracts.count() + 1) < 2) "
        "{ Seller = contracts.count() + 1; } }",
        "k = 0; for (i, 3) { contracts.new { Price = 9 + i; } "
        "k = k + contracts.count(Price > 4) * 10 + contracts.sum(Price); } :x = k;",
        "Profit = contracts.count(Seller == Subject); subjects.do { word = "
        "format(contracts.count(Seller == Subject) + count(Profit > average(Profit)), 1); "
        "Profit = Profit + 1; }",
    };
    for (const char* text : programs) {
        const std::unique_ptr<CCalcProgram> program(ParseProgram(text));
        ASSERT_NE(program, nullptr) << text;
        {
            // The check gets a set of its own, so nothing it does to the tables can reach the two
            // sets that are compared.
            CMultiVarTable checkSet;
            MakeTables(checkSet);
            CRecordingMessageUi ui;
            CScopedMessageUi scope(ui);
            EXPECT_TRUE(program->Check(checkSet)) << text;
            // The streamed part is evaluated only when the expectation fails, so front() is called
            // only if there is at least one message.
            EXPECT_TRUE(ui.m_shown.empty()) << text << ": " << ui.m_shown.front();
        }
        CMultiVarTable treeSet, compiledSet;
        MakeTables(treeSet);
        MakeTables(compiledSet);
        GetRandomGenerator().Seed(9);
        program->Execute(treeSet);
        // One program object serves both runs: the tree run is over before the program is compiled
        // against the second set. Compiling comes before the second seeding, so that
        // ExecuteCompiled starts at the same point of the random sequence as Execute did.
        program->Compile(compiledSet);
        GetRandomGenerator().Seed(9);
        program->ExecuteCompiled(compiledSet);
        // The compiled forms were made for compiledSet, which lives only for this round of the
        // loop, so they are given back before the set goes away.
        program->ReleaseCompiled();
        EXPECT_EQ(TablesText(compiledSet), TablesText(treeSet)) << text;
        // Equal cells could still hide a different course, such as a value written twice or a new
        // record reported differently, so the recorded changes are compared too.
        EXPECT_EQ(tableset_test::Changes(compiledSet), tableset_test::Changes(treeSet)) << text;
        EXPECT_EQ(compiledSet.GetContextCount(), 2) << text;
    }
}

TEST_F(CompiledDifferential, ATableFunctionCountsAgainOnlyWhatItReadsChanged)
{
    // Each record is taken while fewer than two carry the mark: a count that kept its first
    // result would mark all three; one that reads the outer Subject where contracts has no such
    // column counts each subject's own contracts.
    const std::unique_ptr<CCalcProgram> program(ParseProgram(
        "contracts.do { if (count(Seller == 7) < 2) { Seller = 7; } } "
        "subjects.do { Profit = contracts.count(Seller == Subject) + contracts.count(Price > 4); "
        "contracts.new { Seller = 1; Price = 6; } }"));
    ASSERT_NE(program, nullptr);
    // A set of its own, in which only the tree evaluation runs; the expected cells are written out
    // by hand instead of being taken from a second evaluator.
    CMultiVarTable set;
    MakeTables(set);
    program->Execute(set);
    const auto cell = [&](const char* table, const char* name, int record) {
        return tableset_test::Cell(set, table, name, record);
    };
    // The count before each record is 0, 1 and 2, so the first two are marked and the third keeps
    // its seller, 1.
    EXPECT_EQ(cell("contracts", "Seller", 0), "7");
    EXPECT_EQ(cell("contracts", "Seller", 1), "7");
    EXPECT_EQ(cell("contracts", "Seller", 2), "1");
    // Subject 1 has one contract of its own and sees two prices above 4; every subject after
    // it sees the contract that each subject before it added.
    const char* const profits[] = {"3", "3", "4", "5"};
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(cell("subjects", "Profit", s), profits[s]) << s;
}

// ---- Random expressions ----------------------------------------------------------------------

namespace {
// Random expression texts over the tables of MakeTables, built from the operators, number and
// text functions, logic, comparisons, same() and table functions (nothing that reads the clock
// or the random generator). Checks may refuse some of them; the ones that pass must give the same
// result in both evaluators.
class CRandomExpressions {
public:
    // The seed fixes the numbers drawn, so a text that fails comes up again when the same build is
    // run once more.
    explicit CRandomExpressions(uint32_t seed) : m_random(seed) {}

    std::string Real(int depth)
    {
        static const char* const kAtoms[] = {"x",   "Profit", "Group",    "Subject", ":Subject",
                                             "\\x", "Period", "offer[2]", "0",       "1",
                                             "2.5", "(-3)",   "0.1",      "1000000"};
        // Ends the recursion: at depth 0 an atom is certain, above it the chance is one in four,
        // which mixes short and long texts. The calls below pass a smaller depth, so nesting is
        // bounded by the starting value.
        if (depth <= 0 || Pick(4) == 0)
            return kAtoms[Pick(std::size(kAtoms))];
        // Pick(14) gives 0 to 13, and default stands for 13 alone. A new case needs a larger
        // number here, or it can never be chosen. Operands without brackets may regroup when the
        // text is parsed; that does no harm, because both evaluators work from the same tree.
        switch (Pick(14)) {
        case 0: return Real(depth - 1) + " + " + Real(depth - 1);
        case 1: return Real(depth - 1) + " - (" + Real(depth - 1) + ")";
        case 2: return "(" + Real(depth - 1) + ") * " + Real(depth - 1);
        case 3: return "(" + Real(depth - 1) + ") / (" + Real(depth - 1) + ")";
        case 4: return Call("abs", {Real(depth - 1)});
        case 5: return Call(Pick(2) ? "round" : "rounddown", {Real(depth - 1), Real(depth - 1)});
        case 6: return Call(Pick(2) ? "mod" : "roundup", {Real(depth - 1), Real(depth - 1)});
        case 7: return Call(Pick(2) ? "max" : "min", {Real(depth - 1), Real(depth - 1)});
        case 8: return Call("power", {Real(depth - 1), Pick(2) ? "2" : "0.5"});
        case 9: return Call("if", {Boolean(depth - 1), Real(depth - 1), Real(depth - 1)});
        // Real, Boolean and String call each other, so conditions, texts and numbers nest in one
        // another under the same depth limit.
        case 10: return "offer[" + Real(depth - 1) + "]";
        case 11: return "subjects." + Call(TableFunction(), {Boolean(depth - 1), Real(depth - 1)});
        case 12: return Call("len", {String(depth - 1)});
        default: return Call("sum", {"same(Group)", Real(depth - 1)});
        }
    }

    std::string Boolean(int depth)
    {
        static const char* const kComparisons[] = {"<", "<=", "==", "!=", ">=", ">"};
        // Of the leaves, flag comes up in two of three draws, and TRUE and ok share the rest.
        if (depth <= 0 || Pick(5) == 0)
            return Pick(3) == 0 ? (Pick(2) ? "TRUE" : "ok") : "flag";
        switch (Pick(5)) {
        case 0: return Real(depth - 1) + kComparisons[Pick(6)] + Real(depth - 1);
        // The brackets keep the grouping as it was built; without them & and | would be grouped by
        // the parser's own precedence.
        case 1: return "(" + Boolean(depth - 1) + ") & (" + Boolean(depth - 1) + ")";
        case 2: return "(" + Boolean(depth - 1) + ") | (" + Boolean(depth - 1) + ")";
        case 3: return Call("not", {Boolean(depth - 1)});
        default: return String(depth - 1) + kComparisons[Pick(6)] + String(depth - 1);
        }
    }

    std::string String(int depth)
    {
        if (depth <= 0 || Pick(3) == 0)
            return Pick(2) ? "word" : "\"ab\"";
        switch (Pick(4)) {
        // Start and length are arbitrary numbers, so negative, fractional and huge ones, or
        // results of a division by zero, reach the string functions as well.
        case 0: return Call("mid", {String(depth - 1), Real(depth - 1), Real(depth - 1)});
        case 1: return Call(Pick(2) ? "upper" : "trim", {String(depth - 1)});
        case 2: return Call("format", {Real(depth - 1), Pick(2) ? "0.01" : "1"});
        default: return Call("if", {Boolean(depth - 1), String(depth - 1), String(depth - 1)});
        }
    }

private:
    // Gives 0 to n - 1; n must not be 0, since the remainder would be undefined.
    size_t Pick(size_t n) { return size_t(m_random() % n); }
    const char* TableFunction()
    {
        // median is kept in the list although it compiles to a Default form, so mixtures of
        // compiled nodes and tree evaluation occur as well.
        static const char* const kNames[] = {"sum",     "minimum", "maximum", "average",
                                             "product", "count",   "stddev",  "median"};
        return kNames[Pick(std::size(kNames))];
    }
    static std::string Call(const std::string& name, std::initializer_list<std::string> args)
    {
        std::string text = name + "(";
        bool first = true;
        for (const std::string& a : args) {
            // Lets the caller pass the same two arguments for each table function: {"ok",
            // "Profit"} becomes "sum(ok, Profit)" but "count(ok)".
            if (name == "count" && !first)
                break;  // count takes the condition only
            text += (first ? "" : ", ") + a;
            first = false;
        }
        return text + ")";
    }

    std::mt19937 m_random;
};
}  // namespace

TEST_F(CompiledDifferential, RandomExpressionsThatPassTheirCheckAgree)
{
    CRandomExpressions generator(20261214);
    int compared = 0;
    for (int round = 0; round < 600; ++round) {
        // Takes the three result types in turn, 200 texts each. Strings start one level lower than
        // the others.
        const std::string text = round % 3 == 0   ? generator.Boolean(4)
                                 : round % 3 == 1 ? generator.Real(4)
                                                  : generator.String(3);
        // Takes up what a refused check reports, so that such messages are expected here and do
        // not get in the way of the run.
        CRecordingMessageUi ui;
        CScopedMessageUi scope(ui);
        const Tree tree(ParseExpression(text));
        // The generator may write texts that fail their check but none that fail to parse, so a
        // null tree stops the test and names the text.
        ASSERT_NE(tree, nullptr) << text;
        if (!tree->Check(tables))
            continue;
        ++compared;
        // No seeding is needed around the two evaluations, as the generated texts contain nothing
        // that draws a random number.
        const std::string treeValue = RunTree(*tree, tables);
        const Outcome compiled = RunCompiled(*tree, tables);
        EXPECT_EQ(compiled.value, treeValue) << text;
    }
    // Guards against a test that passes because nearly everything was refused. More than 200 of
    // the 600 must be compared, and as each type supplies 200, at least two types have to be among
    // them.
    EXPECT_GT(compared, 200);
}
