// Compiled evaluators: variables and array elements bound to their tables, the Default
// wrappers, compiled assignments and the compiled runs of statements and programs, and the
// refusal of compiled code whose tables were replaced.

#include "calc/ExpressionTestSupport.h"

#include "calc/lang/PrecompiledConstants.h"
#include "calc/lang/PrecompiledDefault.h"
#include "calc/lang/PrecompiledExpression.h"
#include "calc/lang/VarTableExpression.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/lang/statements/CalcStatement.h"
#include "calc/lang/statements/PrecompiledStatement.h"
#include "calc/lang/statements/StatementsControlFlow.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/lang/terminals/PrecompiledArrayInfo.h"
#include "calc/lang/terminals/PrecompiledLValue.h"
#include "calc/lang/terminals/PrecompiledVariables.h"
#include "platform/BreakKey.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tableset_test;
using expr_test::Parse;

namespace {

// MakeSubjectInput (subject 2's input: "globals" record 0, "subjects" record 1) with, in
// "subjects", a boolean flag (true), a colour c (0x00112233) and offer[1..3] = 1, 2, 3 in
// every record; in "globals" a real g that "subjects" does not have.
void MakeSet(CMultiVarTable& set)
{
    MakeSubjectInput(set);
    CVarTable& subjects = *set.FindTable(g_tableSubjects);
    subjects.AddVariable("flag", CValueBoolean(true));
    subjects.AddVariable("c", CValueColor(0x00112233));
    for (int record = 0; record < subjects.GetRecordCount(); ++record)
        for (int k = 1; k <= 3; ++k)
            subjects.SetArrayElement("offer", k, record, CValueReal(k));
    set.FindTable(g_tableGlobals)->AddVariable("g", CValueReal(0));
}

// The display text of a compiled form's value for the wanted kind, "<null>" when the tree
// does not compile to it.
std::string Compiled(const std::string& text, char kind, CMultiVarTable& set)
{
    const expr_test::Tree tree = Parse(text);
    if (!tree)
        return "<no parse>";
    switch (kind) {
    case 'r':
        if (CPrecompiledRealPtr form{tree->CompileReal(set)})
            return CValueReal(form->Evaluate(set)).GetText();
        break;
    case 's':
        if (CPrecompiledStringPtr form{tree->CompileString(set)})
            return form->Evaluate(set);
        break;
    case 'b':
        if (CPrecompiledBooleanPtr form{tree->CompileBoolean(set)})
            return std::to_string(form->Evaluate(set));
        break;
    case 'c':
        if (CPrecompiledColorPtr form{tree->CompileColor(set)})
            return std::to_string(form->Evaluate(set));
        break;
    }
    return "<null>";
}

CPrecompiledRealPtr CompileReal(const std::string& text, CMultiVarTable& set)
{
    const expr_test::Tree tree = Parse(text);
    return CPrecompiledRealPtr(tree ? tree->CompileReal(set) : nullptr);
}

std::unique_ptr<CCalcProgram> ParseProgramText(const std::string& text)
{
    std::unique_ptr<CCalcProgram> program(ParseProgram(text));
    EXPECT_TRUE(program) << text;
    return program ? std::move(program) : std::make_unique<CCalcProgram>();
}

const CStatementAssignment& Assignment(const CCalcProgram& program, int index = 0)
{
    return dynamic_cast<const CStatementAssignment&>(*program.GetStatement(index));
}

// Every cell of every table, table by table and record by record.
std::string Snapshot(const CMultiVarTable& set) { return CellsText(set); }

// A program run in a fresh set of MakeSet: compiled and run compiled, or interpreted. The
// hook runs just before the run.
struct ProgramRun {
    CMultiVarTable set;
    std::unique_ptr<CCalcProgram> program;

    ProgramRun(const std::string& text, bool compiled, void (*beforeRun)(CMultiVarTable&) = nullptr)
        : program(ParseProgramText(text))
    {
        MakeSet(set);
        if (compiled)
            program->Compile(set);
        if (beforeRun)
            beforeRun(set);
        if (compiled)
            program->ExecuteCompiled(set);
        else
            program->Execute(set);
    }
    std::string Subject(const std::string& name) const
    {
        return Cell(set, g_tableSubjects, name, 1);
    }
    std::string Global(const std::string& name) const { return Cell(set, g_tableGlobals, name, 0); }
};

// The messages shown while the scope lives.
struct ShownMessages {
    CRecordingMessageUi ui;
    CScopedMessageUi scope{ui};
};

struct BreakKeyScope {
    BreakKeyScope() { ClearBreakKey(); }
    ~BreakKeyScope() { ClearBreakKey(); }
};
}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading variables and array elements

TEST(CompiledEvaluators, VariablesCompileToTheirTypeOnly)
{
    CMultiVarTable set;
    MakeSet(set);
    const struct {
        const char* text;
        char kind;
        const char* result;
    } cases[] = {
        {"x", 'r', "20"},      // the inner level's x, not the outer one's 100
        {":x", 'r', "100"},    // one level out
        {"\\x", 'r', "100"},   // the outermost level
        {"Period", 'r', "2"},  // an int variable reads as a number
        {"only", 's', "s2"},        {"flag", 'b', "1"},        {"c", 'c', "1122867"},  // 0x00112233
        {"x", 's', "<null>"},  // no conversions: another type does not compile
        {"only", 'r', "<null>"},    {"Period", 'b', "<null>"}, {"flag", 'r', "<null>"},
        {"missing", 'r', "<null>"},  // a name that does not resolve
        {"5.5", 'r', "5.5"},         // constants
        {"\"text\"", 's', "text"},  {"5.5", 's', "<null>"},    {"\"text\"", 'r', "<null>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Compiled(c.text, c.kind, set), c.result) << c.text << " as " << c.kind;
}

TEST(CompiledEvaluators, MovingALevelReadsAnotherRecordWithoutRecompiling)
{
    CMultiVarTable set;
    MakeSet(set);
    const CPrecompiledRealPtr x = CompileReal("x", set);
    const CPrecompiledRealPtr outer = CompileReal("TreatmentNumber", set);
    ASSERT_TRUE(x && outer);
    EXPECT_EQ(x->Evaluate(set), 20);
    for (int record : {2, 0, 1}) {
        set.SetContext2(g_tableGlobals, 0, g_tableSubjects, record);
        EXPECT_EQ(x->Evaluate(set), 10.0 * (record + 1));
        EXPECT_EQ(outer->Evaluate(set), 7);
    }
}

TEST(CompiledEvaluators, AVariableFoundOutsideStaysBoundThereWhenTheInnerTableGetsIt)
{
    CMultiVarTable set;
    MakeSet(set);
    const CPrecompiledRealPtr number = CompileReal("TreatmentNumber", set);
    ASSERT_TRUE(number);
    set.FindTable(g_tableSubjects)->AddVariable(g_varTreatmentNumber, CValueInt(55));
    ShownMessages shown;
    EXPECT_EQ(number->Evaluate(set), 7);
    // The interpreter looks the name up again and finds the inner one now.
    EXPECT_EQ(expr_test::ResultText("TreatmentNumber", set), "55");
    EXPECT_TRUE(shown.ui.m_shown.empty());  // appending a variable leaves bindings valid
}

TEST(CompiledEvaluators, ArrayElementsTakeTheTablesElementRule)
{
    CMultiVarTable set;
    MakeSet(set);
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"offer[1]", "1"},       {"offer[3]", "3"},
        {"offer[5]", "3"},                             // beyond the maximum: the last element
        {"offer[-2]", "1"},                            // below the minimum: the first element
        {"offer[2.4]", "2"},     {"offer[2.5]", "3"},  // the nearest element, halfway goes up
        {"offer[x / 10]", "2"},                        // an index read from the table
        {"offer[ln(-1)]", "0"},                        // not a number: no element
        {":offer[2]", "<null>"},                       // "globals" has no such array
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Compiled(c.text, 'r', set), c.result) << c.text;
        // The interpreter reads the same element.
        if (std::string(c.result) != "<null>") {
            EXPECT_EQ(CValueReal(Parse(c.text)->EvaluateReal(set)).GetText(), c.result) << c.text;
        }
    }
    // Elements of another type fall back to the Default wrapper, which refuses the type too.
    EXPECT_EQ(Compiled("offer[1]", 's', set), "<null>");
}

TEST(CompiledEvaluators, ArrayElementFormsAndTheirBinding)
{
    CMultiVarTable set;
    MakeSet(set);
    const expr_test::Tree index = Parse("Subject + 5");
    std::unique_ptr<CPrecompiledArrayInfo> info = CompileArrayElement(set, "offer", index.get(), 0);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetTable(), set.FindTable(g_tableSubjects));
    EXPECT_EQ(info->GetContextIndex(), 1);
    EXPECT_EQ(info->GetFirstColumn(), 3);
    EXPECT_EQ(info->GetLastColumn(), 5);
    EXPECT_EQ(info->GetElementType(), kTypeReal);
    EXPECT_EQ(info->GetColumn(set), 5);  // index 7: the last element
    EXPECT_EQ(info->GetElementName(set), "offer[3]");
    info->SetReal(set, 8);
    EXPECT_EQ(info->GetReal(set), 8);
    EXPECT_EQ(Changes(set), "subjects new[] changed[1] vars[offer[3]]");

    // From the outermost level, or without autoscope from the innermost only, no table has it.
    EXPECT_EQ(CompileArrayElement(set, "offer", index.get(), -1), nullptr);
    EXPECT_EQ(CompileArrayElement(set, "offer", nullptr, 0), nullptr);
    set.PushContext(g_tableGlobals, 0);
    EXPECT_NE(CompileArrayElement(set, "offer", index.get(), 0), nullptr);
    set.SetAutoscope(0);
    EXPECT_EQ(CompileArrayElement(set, "offer", index.get(), 0), nullptr);
}

TEST(CompiledEvaluators, DefaultWrappersRunTheTreeAndSeeTrialValues)
{
    CMultiVarTable set;
    MakeSet(set);
    const expr_test::Tree sum = Parse("x * 2");
    const expr_test::Tree text = Parse("only + \"!\"");
    const expr_test::Tree test = Parse("x > 15");
    const expr_test::Tree colour = Parse("c");
    CPrecompiledRealExpressionDefault real(*sum);
    CPrecompiledStringExpressionDefault string(*text);
    CPrecompiledBooleanExpressionDefault boolean(*test);
    CPrecompiledColorExpressionDefault color(*colour);
    EXPECT_EQ(real.Evaluate(set), 40);
    EXPECT_EQ(string.Evaluate(set), "s2!");
    EXPECT_EQ(boolean.Evaluate(set), 1);
    EXPECT_EQ(color.Evaluate(set), 0x00112233);
    // A Default form holds its own copy of the tree.
    EXPECT_NE(&real.GetNode(), sum.get());

    set.BeginTrial();
    set.SetVariable("x", CValueReal(5), 0);
    EXPECT_EQ(real.Evaluate(set), 10);
    EXPECT_EQ(boolean.Evaluate(set), 0);
    // A bound read sees the table, not the trial value.
    EXPECT_EQ(CompileReal("x", set)->Evaluate(set), 20);
}

TEST(CompiledEvaluators, TheBaseCompilesToADefaultWrapperOfItsType)
{
    CMultiVarTable set;
    MakeSet(set);
    // median has no typed form: it runs through the Default wrapper.
    const expr_test::Tree median = Parse("median(x)");
    CPrecompiledRealPtr real{median->CompileReal(set)};
    ASSERT_TRUE(real);
    EXPECT_NE(dynamic_cast<CPrecompiledRealExpressionDefault*>(real.get()), nullptr);
    EXPECT_EQ(real->Evaluate(set), 20);
    EXPECT_EQ(median->CompileString(set), nullptr);
    EXPECT_EQ(median->CompileBoolean(set), nullptr);
    EXPECT_EQ(median->CompileColor(set), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Assignments

TEST(CompiledEvaluators, AssignmentsChooseTheirFormByTheExpressionsType)
{
    enum Form { kReal, kString, kBoolean, kColor, kDefault };
    const struct {
        const char* program;
        Form form;
        const char* variable;
        const char* stored;
    } cases[] = {
        {"x = 5;", kReal, "x", "5"},
        {"only = \"new\";", kString, "only", "new"},
        // The target's type does not choose: a boolean into a real stores 1.
        {"x = TRUE;", kBoolean, "x", "1"},
        {"c = rgb(1, 0, 0);", kColor, "c", "rgb255(255,0,0)"},
        {"offer[2] = 9;", kReal, "offer[2]", "9"},
        {"offer[7] = 9;", kReal, "offer[3]", "9"},   // beyond the maximum: the last element
        {"offer[-1] = 9;", kReal, "offer[1]", "9"},  // below the minimum: the first element
        {"x = Period;", kDefault, "x", "2"},         // an int expression
        {"fresh = 5;", kDefault, "fresh", "5"},      // a variable that does not exist yet
    };
    for (const auto& c : cases) {
        CMultiVarTable set;
        MakeSet(set);
        const std::unique_ptr<CCalcProgram> program = ParseProgramText(c.program);
        program->Compile(set);
        const CPrecompiledStatement* compiled = Assignment(*program).GetCompiled();
        ASSERT_TRUE(compiled) << c.program;
        const bool right[] = {
            dynamic_cast<const CPrecompiledStatementAssignmentReal*>(compiled) != nullptr,
            dynamic_cast<const CPrecompiledStatementAssignmentString*>(compiled) != nullptr,
            dynamic_cast<const CPrecompiledStatementAssignmentBoolean*>(compiled) != nullptr,
            dynamic_cast<const CPrecompiledStatementAssignmentColor*>(compiled) != nullptr,
            dynamic_cast<const CPrecompiledStatementDefault*>(compiled) != nullptr,
        };
        EXPECT_TRUE(right[c.form]) << c.program;
        program->ExecuteCompiled(set);
        EXPECT_EQ(Cell(set, g_tableSubjects, c.variable, 1), c.stored) << c.program;
    }
}

TEST(CompiledEvaluators, ADefaultAssignmentCreatesTheVariableAtTheReferencesLevel)
{
    const ProgramRun run("fresh = 5; :later2 = 6;", true);
    EXPECT_EQ(run.Subject("fresh"), "5");
    EXPECT_EQ(run.Global("fresh"), "<none>");
    EXPECT_EQ(run.Global("later2"), "6");
    EXPECT_EQ(run.Subject("later2"), "<none>");
}

TEST(CompiledEvaluators, AVariableOnlyOutsideIsWrittenThereByTheCompiledForm)
{
    const ProgramRun compiled("g = 3;", true);
    EXPECT_EQ(compiled.Global("g"), "3");
    EXPECT_EQ(compiled.Subject("g"), "<none>");

    // The interpreter creates the variable at the reference's own level instead.
    const ProgramRun interpreted("g = 3;", false);
    EXPECT_EQ(interpreted.Global("g"), "0");
    EXPECT_EQ(interpreted.Subject("g"), "3");
}

TEST(CompiledEvaluators, CompiledStoresIgnoreTrialModeAndRecordTheChange)
{
    const auto beginTrial = [](CMultiVarTable& set) { set.BeginTrial(); };
    ProgramRun compiled("x = 5; offer[2] = 7;", true, beginTrial);
    EXPECT_EQ(compiled.Subject("x"), "5");
    EXPECT_EQ(compiled.Subject("offer[2]"), "7");
    EXPECT_EQ(compiled.set.GetTrialItemCount(), 0);
    EXPECT_EQ(Changes(compiled.set), "subjects new[] changed[1] vars[offer[2],x]");
    compiled.set.DiscardTrial();
    EXPECT_EQ(compiled.Subject("x"), "5");

    const ProgramRun interpreted("x = 5; offer[2] = 7;", false, beginTrial);
    EXPECT_EQ(interpreted.Subject("x"), "20");
    EXPECT_EQ(interpreted.set.GetTrialItemCount(), 2);
    EXPECT_EQ(Changes(interpreted.set), "");
}

TEST(CompiledEvaluators, CompiledStoresAreTypeCheckedByTheCell)
{
    CMultiVarTable set;
    MakeSet(set);
    const std::unique_ptr<CCalcProgram> program = ParseProgramText("x = 1; x = \"text\";");
    program->Compile(set);
    ShownMessages shown;
    program->ExecuteCompiled(set);
    EXPECT_EQ(Cell(set, g_tableSubjects, "x", 1), "1");
    ASSERT_EQ(shown.ui.m_shown.size(), 1u);
    EXPECT_NE(shown.ui.m_shown[0].find("x"), std::string::npos) << shown.ui.m_shown[0];
}

TEST(CompiledEvaluators, AStoreIntoARecordTheTableLacksIsReportedNotMade)
{
    CMultiVarTable set;
    MakeSet(set);
    const std::unique_ptr<CCalcProgram> program = ParseProgramText("x = 1;");
    program->Compile(set);
    set.SetContext2(g_tableGlobals, 0, g_tableSubjects, 1);
    set.FindTable(g_tableSubjects)->DeleteAllRecords();
    set.FindTable(g_tableSubjects)->AddRecord();  // record 1 is gone
    ShownMessages shown;
    program->ExecuteCompiled(set);
    EXPECT_EQ(
        shown.ui.m_shown,
        std::vector<std::string>{
            "Variable \"x\" of table \"subjects\" cannot be set: the table has no record 1."});
    EXPECT_EQ(Changes(set), "");
}

// ---------------------------------------------------------------------------------------------
// Statements and programs

TEST(CompiledEvaluators, CompiledRunsOfTheStatementsMatchTheInterpreter)
{
    const char* const programs[] = {
        "if (x > 15) { Profit = 1; } elsif (x > 5) { Profit = 2; } else { Profit = 3; }",
        "if (x > 25) { Profit = 1; } elsif (x > 15) { Profit = 2; } else { Profit = 3; }",
        "if (x > 25) { Profit = 1; } else { Profit = 3; }",
        "if (x > 25) { Profit = 1; }",
        "while (Profit < 5) { Profit = Profit + 2; }",
        "repeat { Profit = Profit + 1; } while (Profit < 3);",
        "for (n, 2, 8, 3) { Profit = Profit + n; }",
        "for (n, 4) { Profit = Profit * 10 + n; }",
        "for (n) { offer[n] = n * n; }",
        "for (n, 5, 1, -2) { Profit = Profit * 10 + n; }",
        "for (n, 1, 10) { n = n + 1; Profit = Profit + 1; }",
        "k = 2; for (n, 1, 5, k) { k = 1; Profit = Profit * 10 + n; }",
        "for (n, 1, 3, 0) { Profit = 1; }",
        "for (fresh, 3) { Profit = Profit + fresh; }",
        "subjects.do { Profit = x * 2; }",
        "globals.do { x = x + 1; }",
        "subjects.do { if (Subject == 2) { offer[Subject] = 5; } }",
        "contracts.new { price = 9; } contracts.new { price = price + 1; }",
        "subjects.do { for (n, 2) { Profit = Profit + n * Subject; } }",
        "while (x < 23) { x = x + 1; subjects.do { Profit = Profit + 1; } }",
    };
    for (const char* text : programs) {
        std::string results[2];
        std::string messages[2];
        for (int compiled = 0; compiled < 2; ++compiled) {
            CMultiVarTable set;
            MakeSet(set);
            // Declared as the declaration pass would: the loop counters and k.
            set.FindTable(g_tableSubjects)->AddVariable("n", CValueReal(0));
            set.FindTable(g_tableSubjects)->AddVariable("k", CValueReal(0));
            set.AddTable(g_tableContracts);
            CVarTable& contracts = *set.FindTable(g_tableContracts);
            contracts.AddVariable(g_varPeriod, CValueInt(0));
            contracts.AddVariable("price", CValueReal(0));
            const std::unique_ptr<CCalcProgram> program = ParseProgramText(text);
            ShownMessages shown;
            if (compiled) {
                program->Compile(set);
                program->ExecuteCompiled(set);
            } else {
                program->Execute(set);
            }
            results[compiled] = Snapshot(set);
            for (const std::string& message : shown.ui.m_shown)
                messages[compiled] += message + "\n";
        }
        EXPECT_EQ(results[1], results[0]) << text;
        EXPECT_EQ(messages[1], messages[0]) << text;
    }
}

TEST(CompiledEvaluators, CompiledLoopsStopOnTheBreakKey)
{
    BreakKeyScope clear;
    SetBreakKeyPending();
    for (const char* text : {
             "while (TRUE) { Profit = Profit + 1; }",
             "repeat { Profit = Profit + 1; } while (TRUE);",
             "for (n, 1, 1000000) { Profit = Profit + 1; }",
         }) {
        CMultiVarTable set;
        MakeSet(set);
        set.FindTable(g_tableSubjects)->AddVariable("n", CValueReal(0));
        const std::unique_ptr<CCalcProgram> program = ParseProgramText(text);
        program->Compile(set);
        program->ExecuteCompiled(set);
        EXPECT_EQ(Cell(set, g_tableSubjects, g_varProfit, 1), "1") << text;
    }
}

TEST(CompiledEvaluators, TheForLoopBindsItsCounterAndBounds)
{
    CMultiVarTable set;
    MakeSet(set);
    set.FindTable(g_tableSubjects)->AddVariable("n", CValueReal(0));
    const std::unique_ptr<CCalcProgram> program =
        ParseProgramText("for (n, x / 10, 4) { } for (i) { }");
    program->Compile(set);
    const auto& bounded = dynamic_cast<const CStatementFOR&>(*program->GetStatement(0));
    const CVarTableExpression& range = *bounded.GetRange();
    ASSERT_TRUE(range.IsCompiled());
    ASSERT_TRUE(range.GetCompiledTarget() && range.GetCompiledValue());
    EXPECT_EQ(range.GetCompiledTarget()->GetColumn(),
              set.FindTable(g_tableSubjects)->FindColumn("n"));
    EXPECT_EQ(range.GetCompiledFrom()->Evaluate(set), 2);
    EXPECT_EQ(range.GetCompiledTo()->Evaluate(set), 4);
    EXPECT_EQ(range.GetCompiledStep()->Evaluate(set), 1);

    // The subject iterator counts to the number of subjects; its counter i does not exist
    // yet, so the loop writes it with the interpreter.
    const auto& subjects = dynamic_cast<const CStatementFOR&>(*program->GetStatement(1));
    const CVarTableExpression& all = *subjects.GetRange();
    EXPECT_EQ(all.GetCompiledTarget(), nullptr);
    EXPECT_EQ(all.GetCompiledTo()->Evaluate(set), 3);
    program->ExecuteCompiled(set);
    EXPECT_EQ(Cell(set, g_tableSubjects, "i", 1), "3");

    program->ReleaseCompiled();
    EXPECT_FALSE(range.IsCompiled());
    EXPECT_EQ(range.GetCompiledFrom(), nullptr);
}

TEST(CompiledEvaluators, CompilingIsIdempotentAndReleaseReturnsToTheInterpreter)
{
    CMultiVarTable set;
    MakeSet(set);
    const std::unique_ptr<CCalcProgram> program =
        ParseProgramText("x = x + 1; if (x > 0) { Profit = Profit + 1; }");
    program->Compile(set);
    const CPrecompiledStatement* first = Assignment(*program).GetCompiled();
    ASSERT_TRUE(first);
    program->Compile(set);
    EXPECT_EQ(Assignment(*program).GetCompiled(), first);
    // The statement itself is guarded too.
    const_cast<CCalcStatement*>(program->GetStatement(0))->Compile(set);
    EXPECT_EQ(Assignment(*program).GetCompiled(), first);
    program->ExecuteCompiled(set);
    EXPECT_EQ(Cell(set, g_tableSubjects, "x", 1), "21");
    EXPECT_EQ(Cell(set, g_tableSubjects, g_varProfit, 1), "1");

    program->ReleaseCompiled();
    EXPECT_FALSE(program->IsCompiled());
    EXPECT_EQ(Assignment(*program).GetCompiled(), nullptr);
    // Released statements run with the interpreter.
    program->ExecuteCompiled(set);
    EXPECT_EQ(Cell(set, g_tableSubjects, "x", 1), "22");
    EXPECT_EQ(Cell(set, g_tableSubjects, g_varProfit, 1), "2");

    // A copy starts uncompiled.
    program->Compile(set);
    const std::unique_ptr<CCalcProgram> copy(program->Clone());
    EXPECT_FALSE(copy->IsCompiled());
    EXPECT_EQ(Assignment(*copy).GetCompiled(), nullptr);
}

TEST(CompiledEvaluators, ReleasedCompiledStatementsDoNothing)
{
    CMultiVarTable set;
    MakeSet(set);
    const std::unique_ptr<CCalcProgram> program = ParseProgramText("x = 5;");
    std::unique_ptr<CPrecompiledLValue> target(
        const_cast<CStatementAssignment&>(Assignment(*program)).CompileTarget(set));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->GetName(set), "x");
    CPrecompiledStatementAssignmentReal assignment(
        std::move(target), std::make_unique<CPrecompiledRealExpressionNumber>(5));
    assignment.Release();
    EXPECT_EQ(assignment.GetTarget(), nullptr);
    assignment.Execute(set);
    EXPECT_EQ(Cell(set, g_tableSubjects, "x", 1), "20");

    CPrecompiledStatementDefault fallback(program->GetStatement(0));
    fallback.Release();
    fallback.Execute(set);
    EXPECT_EQ(Cell(set, g_tableSubjects, "x", 1), "20");
}

// ---------------------------------------------------------------------------------------------
// Compiled code and the tables it is bound to

TEST(CompiledEvaluators, CodeCompiledBeforeATableWasReplacedDoesNotRun)
{
    CMultiVarTable set;
    MakeSet(set);
    const std::unique_ptr<CCalcProgram> program = ParseProgramText("Profit = x; g = x;");
    const CPrecompiledRealPtr x = CompileReal("x", set);
    program->Compile(set);

    // "subjects" is replaced by a copy of itself: the old table object is gone.
    std::unique_ptr<CVarTable> copy(set.FindTable(g_tableSubjects)->Clone());
    set.RemoveTable(g_tableSubjects);
    set.InsertTable(g_tableSubjects, copy);

    ShownMessages shown;
    program->ExecuteCompiled(set);
    EXPECT_EQ(Cell(set, g_tableSubjects, g_varProfit, 1), "0");
    EXPECT_EQ(Cell(set, g_tableGlobals, "g", 0), "0");  // nothing at all ran
    EXPECT_EQ(x->Evaluate(set), 0);
    program->ExecuteCompiled(set);
    // One message per change of the tables, however often stale code is asked to run.
    ASSERT_EQ(shown.ui.m_shown.size(), 1u);
    EXPECT_NE(shown.ui.m_shown[0].find("no longer fits"), std::string::npos);

    // Compiled again, the program runs on the new table.
    program->ReleaseCompiled();
    program->Compile(set);
    program->ExecuteCompiled(set);
    EXPECT_EQ(Cell(set, g_tableSubjects, g_varProfit, 1), "20");
    EXPECT_EQ(Cell(set, g_tableGlobals, "g", 0), "20");
    EXPECT_EQ(shown.ui.m_shown.size(), 1u);
}

namespace {
// Changes after which code compiled before no longer fits the set.
struct StaleCase {
    const char* what;
    void (*change)(CMultiVarTable&);
};
const StaleCase kStaleCases[] = {
    {"a table's variables replaced in place",
     [](CMultiVarTable& set) {
         CVarTable& subjects = *set.FindTable(g_tableSubjects);
         subjects.Clear();
         subjects.AddVariable("only", CValueString(""));
         subjects.AddVariable("x", CValueReal(0));
         subjects.AddRecords(3);
     }},
    {"all tables deleted and made again",
     [](CMultiVarTable& set) {
         set.DeleteAll();
         MakeSet(set);
     }},
    {"another table at the bound level",
     [](CMultiVarTable& set) {
         set.AddTable("other");
         set.FindTable("other")->AddVariable("x", CValueReal(1));
         set.FindTable("other")->AddRecords(2);
         set.SetContext2(g_tableGlobals, 0, "other", 1);
     }},
    {"the set loaded from its copy",
     [](CMultiVarTable& set) {
         const std::unique_ptr<CMultiVarTable> copy(set.Clone());
         set.Copy(*copy);
     }},
};
}  // namespace

TEST(CompiledEvaluators, BoundFormsRefuseWhatNoLongerFits)
{
    for (const StaleCase& c : kStaleCases) {
        CMultiVarTable set;
        MakeSet(set);
        const CPrecompiledRealPtr x = CompileReal("x", set);
        const CPrecompiledRealPtr element = CompileReal("offer[2]", set);
        std::unique_ptr<CPrecompiledLValue> target(
            const_cast<CStatementAssignment&>(Assignment(*ParseProgramText("x = 1;")))
                .CompileTarget(set));
        c.change(set);
        ShownMessages shown;
        EXPECT_EQ(x->Evaluate(set), 0) << c.what;
        EXPECT_EQ(element->Evaluate(set), 0) << c.what;
        target->SetReal(set, 99);
        EXPECT_NE(Cell(set, g_tableSubjects, "x", 1), "99") << c.what;
        EXPECT_EQ(shown.ui.m_shown.size(), 1u) << c.what;
    }
}

TEST(CompiledEvaluators, BoundFormsThatRanRefuseWhatNoLongerFits)
{
    // As above, with every form run once before the change: what the forms noted of their
    // bindings then must not be used afterwards.
    for (const StaleCase& c : kStaleCases) {
        CMultiVarTable set;
        MakeSet(set);
        const CPrecompiledRealPtr x = CompileReal("x", set);
        const CPrecompiledRealPtr sum = CompileReal("x + offer[2] * 2", set);
        const std::unique_ptr<CCalcProgram> program = ParseProgramText("Profit = x + 1;");
        program->Compile(set);
        EXPECT_EQ(x->Evaluate(set), 20) << c.what;
        EXPECT_EQ(sum->Evaluate(set), 24) << c.what;
        program->ExecuteCompiled(set);
        EXPECT_EQ(Cell(set, g_tableSubjects, g_varProfit, 1), "21") << c.what;
        set.FindTable(g_tableSubjects)->SetValueByName(g_varProfit, 1, CValueReal(0));
        c.change(set);
        ShownMessages shown;
        EXPECT_EQ(x->Evaluate(set), 0) << c.what;
        EXPECT_EQ(sum->Evaluate(set), 0) << c.what;
        program->ExecuteCompiled(set);
        EXPECT_NE(Cell(set, g_tableSubjects, g_varProfit, 1), "21") << c.what;
        EXPECT_EQ(shown.ui.m_shown.size(), 1u) << c.what;
    }

    // Another table that was there all along, put at the bound level: nothing else changed.
    CMultiVarTable set;
    MakeSet(set);
    set.AddTable("other");
    CVarTable& other = *set.FindTable("other");
    other.AddVariable(g_varSubject, CValueInt(0));
    other.AddVariable(g_varProfit, CValueReal(0));
    other.AddVariable("x", CValueReal(0));
    other.AddRecords(2);
    other.SetValue(2, 1, CValueReal(55));
    const CPrecompiledRealPtr x = CompileReal("x", set);
    const std::unique_ptr<CCalcProgram> program = ParseProgramText("Profit = x + 1;");
    program->Compile(set);
    EXPECT_EQ(x->Evaluate(set), 20);
    program->ExecuteCompiled(set);
    set.SetContext2(g_tableGlobals, 0, "other", 1);
    ShownMessages shown;
    EXPECT_EQ(x->Evaluate(set), 0);
    program->ExecuteCompiled(set);
    EXPECT_EQ(Cell(set, "other", g_varProfit, 1), "0");
    EXPECT_EQ(shown.ui.m_shown.size(), 1u);
}

namespace {
// Runs the program at every record of the innermost level's table, the stack set as the
// runtime sets it for each record: ("globals", 0) and the table at the record.
void RunOverRecords(const CCalcProgram& program, CMultiVarTable& set)
{
    const std::string table = set.GetCurrentTableName();
    for (int record = 0; record < set.FindTable(table)->GetRecordCount(); ++record) {
        set.SetContext2(g_tableGlobals, 0, table, record);
        program.ExecuteCompiled(set);
    }
}
}  // namespace

TEST(CompiledEvaluators, RunsOverRecordsRefuseWhatNoLongerFits)
{
    // The program runs over the records as the runtime runs it (its levels set again for every
    // record, so they stay and only move), then the tables change under it and the same
    // stack is set again: the program must not run on what it no longer fits.
    for (const StaleCase& c : kStaleCases) {
        CMultiVarTable set;
        MakeSet(set);
        const std::unique_ptr<CCalcProgram> program =
            ParseProgramText("Profit = x + 1; :g = :g + Profit;");
        program->Compile(set);
        RunOverRecords(*program, set);
        RunOverRecords(*program, set);
        EXPECT_EQ(Cell(set, g_tableSubjects, g_varProfit, 2), "31") << c.what;
        EXPECT_EQ(Cell(set, g_tableGlobals, "g", 0), "126") << c.what;
        c.change(set);
        const std::string before = Snapshot(set);
        ShownMessages shown;
        RunOverRecords(*program, set);
        EXPECT_EQ(Snapshot(set), before) << c.what;
        EXPECT_EQ(shown.ui.m_shown.size(), 1u) << c.what;
        if (!shown.ui.m_shown.empty()) {
            EXPECT_EQ(shown.ui.m_shown[0],
                      "Compiled code no longer fits the tables it was compiled for (a table was "
                      "replaced or changed its variables): it is not run.")
                << c.what;
        }
    }

    // A table replaced by another one of its name between two runs, the levels set again on
    // that name: they stay levels on the name, and what was bound to the old table refuses.
    CMultiVarTable set;
    MakeSet(set);
    const std::unique_ptr<CCalcProgram> program = ParseProgramText("Profit = x + 1;");
    program->Compile(set);
    RunOverRecords(*program, set);
    const uint64_t stamp = set.GetLevelStamp(1);
    std::unique_ptr<CVarTable> copy(set.FindTable(g_tableSubjects)->Clone());
    set.RemoveTable(g_tableSubjects);
    set.InsertTable(g_tableSubjects, copy);
    set.FindTable(g_tableSubjects)->SetValueByName(g_varProfit, 0, CValueReal(-1));
    ShownMessages shown;
    RunOverRecords(*program, set);
    EXPECT_EQ(set.GetLevelStamp(1), stamp);
    EXPECT_EQ(Cell(set, g_tableSubjects, g_varProfit, 0), "-1");
    EXPECT_EQ(shown.ui.m_shown.size(), 1u);
    // Compiled again, it runs on the new table.
    program->ReleaseCompiled();
    program->Compile(set);
    RunOverRecords(*program, set);
    EXPECT_EQ(Cell(set, g_tableSubjects, g_varProfit, 0), "11");
    EXPECT_EQ(shown.ui.m_shown.size(), 1u);
}

namespace {
// MakeSet with a table "notes" (a real v, no records) for programs that add records.
void MakeSetWithNotes(CMultiVarTable& set)
{
    MakeSet(set);
    set.AddTable("notes");
    set.FindTable("notes")->AddVariable("v", CValueReal(0));
    set.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
}

// Programs whose statements change what the compiled statements after them are bound to: the
// cells of tables move, levels are pushed, set aside and moved, inner programs run.
const char* const kProgramsThatMoveThings[] = {
    // records added to another table between two compiled statements
    "Profit = x * 2; notes.new { v = Profit; } x = x + Profit + notes.count(v > 0);",
    // a variable that does not exist when compiling, added by the interpreter's assignment
    "added = x + 1; Profit = x * 3; x = Profit - 1;",
    // same() sets the subject's level aside and puts it back; array elements by index
    "Profit = x; offer[Subject] = Profit + offer[1]; x = sum(same(Subject), offer[2]) + Profit;",
    // inner programs of if, with their own runs, and an outer level written
    "if (x > 15) { Profit = x; :g = :g + 1; } else { Profit = -x; } x = Profit + :g;",
    // a loop over the program's own table pushes and moves a level of it
    "subjects.do { Profit = Profit + x; } :g = :g + Profit; x = x + 1;",
};
}  // namespace

TEST(CompiledEvaluators, RunsOverRecordsFollowStatementsThatMoveWhatTheyAreBoundTo)
{
    for (const char* text : kProgramsThatMoveThings) {
        const std::unique_ptr<CCalcProgram> program = ParseProgramText(text);
        CMultiVarTable tree, run, perStore;
        MakeSetWithNotes(tree);
        MakeSetWithNotes(run);
        MakeSetWithNotes(perStore);
        program->Compile(run);
        ShownMessages shown;
        for (int pass = 0; pass < 2; ++pass) {
            for (int record = 0; record < 3; ++record) {
                tree.SetContext2(g_tableGlobals, 0, g_tableSubjects, record);
                program->Execute(tree);
            }
            RunOverRecords(*program, run);
        }
        // The same program compiled in the third set, run with every read and store checked.
        program->ReleaseCompiled();
        program->Compile(perStore);
        {
            CPerStoreChecksScope perStoreChecks;
            RunOverRecords(*program, perStore);
            RunOverRecords(*program, perStore);
        }
        program->ReleaseCompiled();
        EXPECT_EQ(Snapshot(run), Snapshot(tree)) << text;
        EXPECT_EQ(Snapshot(run), Snapshot(perStore)) << text;
        EXPECT_EQ(AllChanges(run), AllChanges(perStore)) << text;
        EXPECT_TRUE(shown.ui.m_shown.empty()) << text << ": " << shown.ui.m_shown.front();
    }
}

TEST(CompiledEvaluators, ChangeRecordsOfARunAreThoseOfMarkingEveryStore)
{
    // What the clients receive and the session log holds is made from the change records:
    // runs over records must leave exactly the records that marking every store leaves, also
    // across the records being read, cleared, appended and written by name between the runs.
    struct Step {
        const char* what;
        void (*step)(CMultiVarTable&, const CCalcProgram&);
    };
    const Step steps[] = {
        {"a run", [](CMultiVarTable& set, const CCalcProgram& p) { RunOverRecords(p, set); }},
        {"the records read",
         [](CMultiVarTable& set, const CCalcProgram&) { (void)AllChanges(set); }},
        {"a run after the records were read",
         [](CMultiVarTable& set, const CCalcProgram& p) { RunOverRecords(p, set); }},
        {"the records read in the middle of a run",
         [](CMultiVarTable& set, const CCalcProgram& p) {
             for (int record = 0; record < 3; ++record) {
                 set.SetContext2(g_tableGlobals, 0, g_tableSubjects, record);
                 p.ExecuteCompiled(set);
                 (void)AllChanges(set);
             }
         }},
        {"cleared, then a run",
         [](CMultiVarTable& set, const CCalcProgram& p) {
             set.ClearChangeInfo();
             RunOverRecords(p, set);
         }},
        {"cleared, a record appended and one variable written by name, then a run",
         [](CMultiVarTable& set, const CCalcProgram& p) {
             set.ClearChangeInfo();
             set.AddRecord(g_tableSubjects);
             set.SetContext2(g_tableGlobals, 0, g_tableSubjects, 1);
             set.SetVariable("k", CValueReal(7), 0);
             RunOverRecords(p, set);
         }},
        {"cleared, then the records in another order under a deeper stack",
         [](CMultiVarTable& set, const CCalcProgram& p) {
             set.ClearChangeInfo();
             for (int record = 0; record < 4; ++record) {
                 set.SetContext3(g_tableGlobals, 0, g_tableSubjects, 3 - record, g_tableSubjects,
                                 record);
                 p.ExecuteCompiled(set);
             }
         }},
    };
    const char* const programs[] = {
        "Profit = x + 1; k = Profit * 2; :g = :g + k; Profit = Profit + :g;",
        ":g = :g + 1; Profit = x; if (x > 15) { k = 1; } else { :x = 5; k = 2; }",
    };
    for (const char* text : programs) {
        const std::unique_ptr<CCalcProgram> program = ParseProgramText(text);
        CMultiVarTable run, perStore;
        for (CMultiVarTable* set : {&run, &perStore}) {
            MakeSet(*set);
            set->FindTable(g_tableSubjects)->AddVariable("k", CValueReal(0));
            set->SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
        }
        const std::unique_ptr<CCalcProgram> perStoreProgram = ParseProgramText(text);
        program->Compile(run);
        perStoreProgram->Compile(perStore);
        for (const Step& step : steps) {
            step.step(run, *program);
            {
                CPerStoreChecksScope perStoreChecks;
                step.step(perStore, *perStoreProgram);
            }
            EXPECT_EQ(AllChanges(run), AllChanges(perStore)) << text << ": " << step.what;
            EXPECT_EQ(Snapshot(run), Snapshot(perStore)) << text << ": " << step.what;
        }
    }
}

TEST(CompiledEvaluators, BoundFormsFollowTheirCellsWhereverTheyMove)
{
    // A read and a store, each used once; then the cells move (records added, the table's
    // columns grown), the level is set again on the same table at other records, and the
    // records run out: the forms read and write the right cells and record the changes.
    CMultiVarTable set;
    MakeSet(set);
    const CPrecompiledRealPtr x = CompileReal("x", set);
    const std::unique_ptr<CCalcProgram> program = ParseProgramText("Profit = x * 2;");
    program->Compile(set);
    EXPECT_EQ(x->Evaluate(set), 20);
    program->ExecuteCompiled(set);
    EXPECT_EQ(Cell(set, g_tableSubjects, g_varProfit, 1), "40");

    CVarTable& subjects = *set.FindTable(g_tableSubjects);
    const int added = subjects.AddRecord();
    subjects.AddRecords(200);
    subjects.SetValueByName("x", added, CValueReal(5));
    set.SetContext2(g_tableGlobals, 0, g_tableSubjects, added);
    EXPECT_EQ(x->Evaluate(set), 5);
    set.ClearChangeInfo();
    program->ExecuteCompiled(set);
    EXPECT_EQ(Cell(set, g_tableSubjects, g_varProfit, added), "10");
    EXPECT_EQ(Changes(set), "subjects new[] changed[3] vars[Profit]");

    subjects.AddVariable("later", CValueReal(0));
    subjects.SetValueByName("x", 0, CValueReal(6));
    set.SetContext2(g_tableGlobals, 0, g_tableSubjects, 0);
    program->ExecuteCompiled(set);
    EXPECT_EQ(x->Evaluate(set), 6);
    EXPECT_EQ(Cell(set, g_tableSubjects, g_varProfit, 0), "12");

    // A record the table does not have: reported, nothing written.
    const std::unique_ptr<CCalcProgram> seven = ParseProgramText("Profit = 7;");
    seven->Compile(set);
    seven->ExecuteCompiled(set);
    EXPECT_EQ(Cell(set, g_tableSubjects, g_varProfit, 0), "7");
    set.SetContext2(g_tableGlobals, 0, g_tableSubjects, subjects.GetRecordCount());
    {
        ShownMessages shown;
        seven->ExecuteCompiled(set);
        EXPECT_EQ(shown.ui.m_shown,
                  std::vector<std::string>{"Variable \"Profit\" of table \"subjects\" cannot "
                                           "be set: the table has no record 204."});
    }

    // Levels taken off and put on again: the same table, another record.
    set.SetContext2(g_tableGlobals, 0, g_tableSubjects, 2);
    EXPECT_EQ(x->Evaluate(set), 30);
    program->ExecuteCompiled(set);
    EXPECT_EQ(Cell(set, g_tableSubjects, g_varProfit, 2), "60");
    EXPECT_EQ(Changes(set), "subjects new[] changed[0,2,3] vars[Profit]");
}

TEST(CompiledEvaluators, CompiledCodeRunsOnlyInTheSetItWasCompiledIn)
{
    CMultiVarTable set;
    MakeSet(set);
    const std::unique_ptr<CCalcProgram> program = ParseProgramText("Profit = x;");
    const CPrecompiledRealPtr x = CompileReal("x", set);
    program->Compile(set);
    const std::unique_ptr<CMultiVarTable> copy(set.Clone());
    ShownMessages shown;
    program->ExecuteCompiled(*copy);
    EXPECT_EQ(Cell(*copy, g_tableSubjects, g_varProfit, 1), "0");
    EXPECT_EQ(x->Evaluate(*copy), 0);
    EXPECT_EQ(shown.ui.m_shown.size(), 1u);
    // The set itself still runs it.
    program->ExecuteCompiled(set);
    EXPECT_EQ(Cell(set, g_tableSubjects, g_varProfit, 1), "20");
    EXPECT_EQ(shown.ui.m_shown.size(), 1u);
}

TEST(CompiledEvaluators, AContextIndexOutsideTheStackRaises)
{
    CMultiVarTable set;
    MakeSet(set);
    const CPrecompiledRealPtr x = CompileReal("x", set);
    set.SetContext1(g_tableGlobals, 0);
    EXPECT_THROW(x->Evaluate(set), CInvalidArgException);
}

TEST(CompiledEvaluators, CodeBoundToAnIteratorLevelUsesTheLevelsCurrentTable)
{
    CMultiVarTable set;
    MakeSet(set);
    const std::unique_ptr<CCalcProgram> program = ParseProgramText("Profit = x;");
    program->Compile(set);
    const CVarTableExpression range(CVarTableExpression::LoopVariable{"i"}, new CCalcNumber(0, 1),
                                    new CCalcNumber(0, 3), 0);
    BeginIteration(set, range);
    const CPrecompiledRealPtr i = CompileReal("i", set);
    const CPrecompiledRealPtr x = CompileReal("x", set);
    ASSERT_TRUE(i && x);
    set.EndIteration();  // the temporary table is gone with its level

    // Every iteration makes a new temporary table; the binding follows the level.
    for (int pass = 0; pass < 2; ++pass) {
        ShownMessages shown;
        BeginIteration(set, range);
        double sum = 0;
        while (set.NextIteration())
            sum += i->Evaluate(set) + x->Evaluate(set);
        EXPECT_EQ(sum, 1 + 2 + 3 + 3 * 20);
        EXPECT_TRUE(shown.ui.m_shown.empty());
    }
    // Temporary tables coming and going leave other compiled code valid.
    program->ExecuteCompiled(set);
    EXPECT_EQ(Cell(set, g_tableSubjects, g_varProfit, 1), "20");
    // Outside its level the iterator's binding cannot run.
    EXPECT_THROW(i->Evaluate(set), CInvalidArgException);
}
