// How deeply trees of the language may nest, and trees that are long without being deep: every
// kind of nesting is accepted up to the limit wherever a tree is made (typed, stored and read
// back) and refused one level beyond it with a clear message; every walk of a tree at the limit
// runs on a thread stack a quarter of the default size, under the sanitizers of the test build;
// chains of one operator and statement lists of any length are walked without recursion.

#include "calc/CalcRecordTest.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/PrecompiledExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/functions/CalcFunctions.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/lang/statements/StatementsControlFlow.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"

#include <pthread.h>

#include <functional>

namespace {

constexpr int kLimit = CVersionArchive::kMaxTreeNesting;
const std::string kTooDeep =
    "The program text is nested too deeply (more than 1000 levels): line 1 (or above)";

std::string Repeat(const std::string& text, int times)
{
    std::string result;
    result.reserve(text.size() * size_t(times));
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// Runs the job on a thread whose stack is a quarter of the default 8 MiB, and waits for it.
void OnSmallStack(const std::function<void()>& job)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, size_t(2) << 20);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&job)),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// The set the walks run in: every variable the texts use, one record in every table (nested
// table functions stay linear), b false (nested loops run no pass).
void MakeTables(CMultiVarTable& tables)
{
    for (const char* name : {"globals", "subjects", "t"}) {
        tables.AddTable(name);
        CVarTable* table = tables.FindTable(name);
        table->AddRecords(1);
        table->AddVariable("x", CValueReal(2.0));
        table->AddVariable("a", CValueReal(1.0));
        table->AddVariable("y", CValueReal(0.5));
        table->AddVariable("i", CValueReal(0.0));
        table->AddVariable("b", CValueBoolean(false));
        table->AddVariable("s", CValueString("s"));
    }
    tables.PushContext("globals", 0);
    tables.PushContext("subjects", 0);
}

struct Parsed {
    std::unique_ptr<EEXObject> tree;  // a CCalcExpression or a CCalcProgram
    std::vector<std::string> messages;
};

Parsed Parse(const std::string& text, bool program)
{
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    Parsed parsed;
    if (program)
        parsed.tree = ParseProgram(text);
    else
        parsed.tree = ParseExpression(text);
    parsed.messages = ui.m_shown;
    return parsed;
}

std::vector<uint8_t> StoreDocument(const EEXObject& object)
{
    CMemoryStream stream;
    CVersionArchive ar(&stream, CArchive::store, CVersionArchive::kCurrentVersion);
    StoreObject(ar, &object);
    ar.Close();
    return stream.Data();
}

std::unique_ptr<EEXObject> LoadDocument(const std::vector<uint8_t>& bytes)
{
    CMemoryStream stream(bytes);
    CVersionArchive ar(&stream, CArchive::load, CVersionArchive::kCurrentVersion);
    return LoadObject(ar);
}

// The archive error that reading the object's document gives; empty when it loads.
std::string LoadError(const EEXObject& object)
{
    try {
        LoadDocument(StoreDocument(object));
    } catch (const CArchiveException& e) {
        return std::to_string(e.m_cause) + " " + e.m_strFileName;
    }
    return "";
}

// Every walk of a tree: stored and read back to the same bytes, copied, checked, its variables
// collected, evaluated by the interpreter and compiled, and for an expression printed and
// parsed again to the same text.
void WalkEverything(const EEXObject& tree)
{
    CRecordingMessageUi ui;
    CScopedMessageUi scope(ui);
    CMultiVarTable tables;
    MakeTables(tables);
    const std::vector<uint8_t> bytes = StoreDocument(tree);
    const std::unique_ptr<EEXObject> loaded = LoadDocument(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(StoreDocument(*loaded), bytes);
    const std::unique_ptr<EEXObject> copy(tree.Clone());
    EXPECT_EQ(StoreDocument(*copy), bytes);
    CMultiVarTable collector;
    if (const auto* expression = dynamic_cast<const CCalcExpression*>(&tree)) {
        const std::string text = expression->GetText();
        const std::unique_ptr<CCalcExpression> again(ParseExpression(text));
        ASSERT_NE(again, nullptr) << text.substr(0, 200);
        EXPECT_EQ(again->GetText(), text);
        {
            CCheckModeScope checkMode(tables);
            expression->Check(tables);
        }
        expression->CollectVariables(collector, tables);
        std::unique_ptr<CValue> value(CreateValue(expression->GetType(tables)));
        if (!value)
            return;
        expression->Evaluate(tables, *value);
        if (value->GetType() == kTypeReal) {
            const std::unique_ptr<CPrecompiledRealExpression> compiled(
                expression->CompileReal(tables));
            ASSERT_NE(compiled, nullptr);
            EXPECT_EQ(compiled->Evaluate(tables), static_cast<CValueReal&>(*value).GetValue());
        }
    } else {
        auto& program = const_cast<CCalcProgram&>(dynamic_cast<const CCalcProgram&>(tree));
        {
            CCheckModeScope checkMode(tables);
            program.Check(tables);
        }
        program.CollectVariables(collector, tables);
        program.Execute(tables);
        program.Compile(tables);
        program.ExecuteCompiled(tables);
        program.ReleaseCompiled();
    }
}

struct Nesting {
    const char* what;
    std::string open, middle, close;
    bool program;
    int deepest;  // the most levels of open/close that are accepted
};

std::string Nested(const Nesting& n, int levels)
{
    return Repeat(n.open, levels) + n.middle + Repeat(n.close, levels);
}

const Nesting kNestings[] = {
    // One level per call, sign, index, operand or block; the leaf is a level too.
    {"calls", "abs(", "x", ")", false, kLimit - 1},
    {"signs", "-", "x", "", false, kLimit - 1},
    {"indices", "x[", "1", "]", false, kLimit - 1},
    {"if()", "if(b, ", "1", ", 2)", false, kLimit - 1},
    // The innermost colour has its own three numbers below it.
    {"colours", "mix(rgb(1, 2, 3), ", "rgb(1, 2, 3)", ", 0.5)", false, kLimit - 2},
    {"right operands", "a+(", "y", ")", false, kLimit - 1},
    {"left operands of a logic operator", "(", "b", ") & b", false, kLimit - 1},
    // A table function has its designation below it.
    {"table functions", "t.sum(x > 1, ", "x", ")", false, kLimit - 2},
    // Each option switch has an option list.
    {"option switches", "optionswitch(x, 1, ", "2", ")", false, kLimit / 2 - 1},
    // A block is a statement and a program; the innermost assignment adds two levels.
    {"while", "while (b) { ", "x = 1;", " }", true, (kLimit - 4) / 2},
    {"do", "t.do { ", "x = 1;", " }", true, (kLimit - 4) / 2},
    {"for", "for (i, 1, 2) { ", "x = 1;", " }", true, (kLimit - 4) / 2},
    {"launch programs", "q = treatment(\"f.vxt\") { donowintreatment { ", "x = 1;", " } }", true,
     (kLimit - 4) / 3},
};

}  // namespace

class NestingLimitRecords : public CalcRecordTest {};

TEST_F(NestingLimitRecords, EveryNestingWorksToTheLimitAndOneLevelMoreIsRefused)
{
    for (const Nesting& n : kNestings) {
        SCOPED_TRACE(n.what);
        const Parsed deepest = Parse(Nested(n, n.deepest), n.program);
        ASSERT_NE(deepest.tree, nullptr);
        EXPECT_TRUE(deepest.messages.empty());
        OnSmallStack([&] {
            WalkEverything(*deepest.tree);
            // Deleting happens on the small stack too.
            const_cast<Parsed&>(deepest).tree.reset();
        });
        const Parsed deeper = Parse(Nested(n, n.deepest + 1), n.program);
        EXPECT_EQ(deeper.tree, nullptr);
        EXPECT_EQ(deeper.messages, std::vector<std::string>{kTooDeep});
    }
    // An elsif chain nests one level per branch.
    const std::string branches = "if (b) { x = 1; }" + Repeat(" elsif (b) { x = 2; }", kLimit - 5);
    const Parsed chain = Parse(branches, true);
    ASSERT_NE(chain.tree, nullptr);
    OnSmallStack([&] { WalkEverything(*chain.tree); });
    EXPECT_EQ(Parse(branches + " elsif (b) { x = 2; }", true).messages,
              std::vector<std::string>{kTooDeep});
}

TEST(NestingLimit, TextsDeeperThanTheParserStacksGetTheSameMessage)
{
    // Parentheses make no node: the parser's stacks (20000 entries) bound them.
    const std::string parenthesised = Repeat("(", 15000) + "x" + Repeat(")", 15000);
    const Parsed fits = Parse(parenthesised, false);
    ASSERT_NE(fits.tree, nullptr);
    EXPECT_EQ(static_cast<CCalcExpression&>(*fits.tree).GetText(), "x");
    EXPECT_EQ(Parse(Repeat("(", 25000) + "x" + Repeat(")", 25000), false).messages,
              std::vector<std::string>{kTooDeep});
    // The input: about 3,400 signs printed to a text that did not parse again.
    EXPECT_EQ(Parse(Repeat("-", 3400) + "x", false).messages, std::vector<std::string>{kTooDeep});
}

TEST_F(NestingLimitRecords, StoredTreesDeeperThanTheLimitAreRefused)
{
    const std::string refused =
        std::to_string(CArchiveException::badSchema) + " program is nested too deeply";
    // Calls built by hand: at the limit they load, one more is refused.
    std::unique_ptr<CCalcExpression> calls(new CCalcVar(1, "x"));
    for (int level = 1; level < kLimit; ++level)
        calls.reset(new CCalcFun1(1, CCalcFun1::kAbs, calls.release()));
    EXPECT_EQ(LoadError(*calls), "");
    calls.reset(new CCalcFun1(1, CCalcFun1::kAbs, calls.release()));
    EXPECT_EQ(LoadError(*calls), refused);

    // An operator whose left operand needs parentheses ((x*y+y)*y+y ...) nests one level,
    // though the operators are read in a loop.
    std::unique_ptr<CCalcExpression> operators(new CCalcVar(1, "x"));
    for (int level = 0; level <= 2 * kLimit; ++level)
        operators.reset(new CCalcFun2(1, level % 2 ? CCalcFun2::kAdd : CCalcFun2::kMultiply,
                                      operators.release(), new CCalcVar(1, "y")));
    EXPECT_EQ(LoadError(*operators), refused);

    // Blocks: the deepest loop program that parses, in one more loop.
    const Parsed loops = Parse(Nested(kNestings[9], kNestings[9].deepest), true);
    ASSERT_NE(loops.tree, nullptr);
    EXPECT_EQ(LoadError(*loops.tree), "");
    auto* program = new CCalcProgram;
    program->Add(static_cast<CCalcProgram&>(*loops.tree).GetStatement(0)->Clone());
    auto* outermost = new CCalcProgram;
    outermost->Add(new CStatementWHILE(new CCalcVar(1, "b"), program));
    EXPECT_EQ(LoadError(*std::unique_ptr<CCalcProgram>(outermost)), refused);
}

TEST_F(NestingLimitRecords, LongChainsAndProgramsWorkThroughEveryWalk)
{
    // The sums: 2,000 terms were stored but did not load again; 100,000 overflowed
    // the stack when printed.
    const Parsed assignment = Parse("x = y" + Repeat("+y", 1999) + ";", true);
    ASSERT_NE(assignment.tree, nullptr);
    OnSmallStack([&] { WalkEverything(*assignment.tree); });
    for (int terms : {2000, 100000}) {
        const std::string sum = "y" + Repeat("+y", terms - 1);
        const Parsed expression = Parse(sum, false);
        ASSERT_NE(expression.tree, nullptr);
        OnSmallStack([&] {
            WalkEverything(*expression.tree);
            CMultiVarTable tables;
            MakeTables(tables);
            EXPECT_EQ(static_cast<CCalcExpression&>(*expression.tree).EvaluateReal(tables),
                      terms * 0.5);
            const_cast<Parsed&>(expression).tree.reset();
        });
    }

    // Texts added, numbers mixed in, and every operator in one chain.
    const std::string texts = "s + \"-\"" + Repeat(" + s + \"-\"", 5000);
    const std::string mixed = "1" + Repeat(" - 2 + 3 * 4 / 2", 5000);
    for (const auto& [text, expected] :
         {std::pair<std::string, std::string>{texts, Repeat("s-", 5001)},
          std::pair<std::string, std::string>{mixed, "20001"}}) {
        const Parsed parsed = Parse(text, false);
        ASSERT_NE(parsed.tree, nullptr);
        OnSmallStack([&] {
            CMultiVarTable tables;
            MakeTables(tables);
            const auto& tree = static_cast<CCalcExpression&>(*parsed.tree);
            std::unique_ptr<CValue> value(CreateValue(tree.GetType(tables)));
            tree.Evaluate(tables, *value);
            EXPECT_EQ(value->GetText(), expected);
            WalkEverything(tree);
        });
    }

    // and / or chains: the first operand that decides ends the evaluation.
    const std::string logic = "b | x<1" + Repeat(" | x<1 | b", 10000) + " | x>1 & b | x>1";
    const Parsed chain = Parse(logic, false);
    ASSERT_NE(chain.tree, nullptr);
    EXPECT_EQ(static_cast<CCalcExpression&>(*chain.tree).GetText(), logic);
    OnSmallStack([&] {
        WalkEverything(*chain.tree);
        CMultiVarTable tables;
        MakeTables(tables);
        EXPECT_TRUE(static_cast<CCalcExpression&>(*chain.tree).EvaluateBoolean(tables));
        const std::unique_ptr<CPrecompiledBooleanExpression> compiled(
            static_cast<CCalcExpression&>(*chain.tree).CompileBoolean(tables));
        ASSERT_NE(compiled, nullptr);
        EXPECT_EQ(compiled->Evaluate(tables), 1);
    });

    // A program of 20,000 statements (the parser's stack bounded them at about 10,000).
    const Parsed statements = Parse(Repeat("x = x + 1;\r\n", 20000), true);
    ASSERT_NE(statements.tree, nullptr);
    OnSmallStack([&] {
        WalkEverything(*statements.tree);
        CMultiVarTable tables;
        MakeTables(tables);
        static_cast<CCalcProgram&>(*statements.tree).Execute(tables);
        const CVarTable& subjects = *tables.FindTable("subjects");
        CValueReal x;
        subjects.GetValue(subjects.FindColumn("x"), 0, x);
        EXPECT_EQ(x.GetValue(), 20002.0);
    });
}
