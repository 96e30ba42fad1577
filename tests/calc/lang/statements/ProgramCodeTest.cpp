// The register code of compiled programs (ProgramCode.h) against the forms it stands for: each
// program of a corpus runs over the records of "subjects" as the runtime runs it, once with its
// code, once with every read and store of the compiled statements checked (no bound run, so no
// code), and once by the tree interpreter. The cells must agree to the bit, and the code's run
// must leave the change records and the counted writes of its compiled statements.

#include "calc/MultiVarTableTestSupport.h"

#include "calc/lang/front/CalcParser.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/lang/statements/CalcStatement.h"
#include "calc/lang/statements/ProgramCode.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "platform/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tableset_test;

namespace {

// MakeSubjectInput with, in "subjects", the reals a, b, c, d and zero (0) and the int n, and in
// "globals" a real g: ("globals", 0), ("subjects", 1).
void MakeSet(CMultiVarTable& set)
{
    MakeSubjectInput(set);
    CVarTable& subjects = *set.FindTable(g_tableSubjects);
    for (const char* name : {"a", "b", "c", "d", "zero"})
        subjects.AddVariable(name, CValueReal(0));
    subjects.AddVariable("n", CValueInt(0));
    set.FindTable(g_tableGlobals)->AddVariable("g", CValueReal(0));
}

std::unique_ptr<CCalcProgram> ParseProgramText(const std::string& text)
{
    std::unique_ptr<CCalcProgram> program(ParseProgram(text));
    EXPECT_TRUE(program) << text;
    return program ? std::move(program) : std::make_unique<CCalcProgram>();
}

// A number as text that tells every two doubles apart (the sign of a zero too); every
// not-a-number as "nan".
std::string Bits(double x) { return std::isnan(x) ? "nan" : StrFormat("%.17g", x); }

// Every cell of every table: numbers by Bits, other cells by their texts.
std::string Cells(const CMultiVarTable& set)
{
    return CellsText(set, [](const CVarTable& table, int column, int record) {
        const CValueView cell = table.GetValueCell(column, record);
        const int32_t type = cell.GetType();
        return type == kTypeReal || type == kTypeInt ? Bits(table.GetNumber(column, record))
                                                     : cell->GetText();
    });
}

// The versions of every column of every table (the writes counted).
std::string Versions(const CMultiVarTable& set)
{
    std::string text;
    for (int t = 0; t < set.GetTableCount(); ++t) {
        const CVarTable& table = *set.GetTable(t);
        for (int column = 0; column < table.GetColumnCount(); ++column)
            text += StrFormat("%s.%s=%llu/%llu ", table.GetName().c_str(),
                              table.GetVariableName(column).c_str(),
                              (unsigned long long)table.GetColumnVersion(column),
                              (unsigned long long)table.GetColumnWriteVersion(column));
    }
    return text;
}

enum class ERunForm { code, perStore, tree };

// Sets the stack for a record of "subjects", as the runtime does for a program of its table.
using CSetStack = std::function<void(CMultiVarTable&, int record)>;

void AtRecord(CMultiVarTable& set, int record)
{
    set.SetContext2(g_tableGlobals, 0, g_tableSubjects, record);
}

// The program in a set of MakeSet, run in the form over the records of "subjects" twice, the
// change records passed on in between.
struct FormRun {
    CMultiVarTable set;
    std::unique_ptr<CCalcProgram> program;

    FormRun(const std::string& text, ERunForm form, const CSetStack& setStack)
        : program(ParseProgramText(text))
    {
        MakeSet(set);
        // Compiled in the stack it runs in, as the runtime compiles.
        setStack(set, 0);
        if (form != ERunForm::tree)
            program->Compile(set);
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                set.ClearChangeInfo();
            for (int record = 0; record < 3; ++record) {
                setStack(set, record);
                if (form == ERunForm::tree) {
                    program->Execute(set);
                } else if (form == ERunForm::perStore) {
                    CPerStoreChecksScope perStoreChecks;
                    program->ExecuteCompiled(set);
                } else {
                    program->ExecuteCompiled(set);
                }
            }
        }
    }
};

struct CodeCase {
    const char* program;
    int codedStatements;  // the statements that segments of the code hold
};

// clang-format off
const CodeCase kCases[] = {
    // arithmetic, conditionals with cheap branches (choices) and a division by an int
    {"a = x * 2 + 1; b = if(a > 25, a - 25, 25 - a); c = a * b / (1 + Subject); "
     "d = if(Subject == 2, c, -c); Profit = (a + b + c + d) / 4; x = Profit * Profit - a;", 6},
    // not-a-number, infinities and signed zeros through every comparison and choice
    {"a = 0 / zero; b = -zero; c = 1 / b; d = max(a, 1) + min(1, a) + max(b, zero) + "
     "min(zero, b); Profit = if(a < 1, 1, 2) + if(a <= 1, 4, 8) + if(a == a, 16, 32) + "
     "if(a != a, 64, 128) + if(a >= 1, 256, 512) + if(a > 1, 1024, 2048); "
     "x = if(b == zero, c, -c) + max(zero, b) * 0;", 6},
    // the functions of numbers, each taking the accumulator or a register as either operand
    {"a = mod(x, 7) + power(Subject, 2) + round(x / 3, 0.5) + rounddown(x, 4) + roundup(x, 4); "
     "b = abs(a - 100) + sqrt(x) + exp(1) + ln(x) + log(x) + sin(x) + cos(x) + atan(x); "
     "c = max(a, b) - min(b, a) + power(2, x / 10) - mod(100, x) + round(a, b) - "
     "roundup(b, 3) + rounddown(7, 2); d = abs(-a) + abs(b - a);", 4},
    // logic, conditions of any form, nested and expensive branches (jumps)
    {"a = if((x > 15 & Subject < 3) | not(x == 20), 1, 2); "
     "b = if(if(x > 10, Subject, 0) >= 2, x, -x); c = if(x > 15, x * x + 1, x / 3 - 2); "
     "d = if(not(a == 1), if(b > 0, b * 2, b / 2), if(c > 100, c - 100, c + 100)); "
     "Profit = if(and(x > 5, x < 25), 1, 0) + if(not(x > 5), 4, 8) + "
     "if(or(a == 1, b < 0), 16, 32);",
     5},
    // an outer level written and read, a variable written twice and read in between
    {":g = :g + x; Profit = :g * 2; :x = :x - 1; a = :x + x; a = a + 1; b = a * a; a = b - a;",
     7},
    // statements the code cannot hold split it: a text, a table function, a store into an
    // int column, an array element
    {"a = x + 1; only = \"s\" + only; b = a * 2; c = subjects.count(x > 15) + b; d = c + 1; "
     "n = a + b; Profit = n + d; offer[2] = Profit; a = offer[2] + Subject;", 4},
    // int cells read, an int in a comparison and a variable of the outer table of its name
    {"a = Subject * 2 + Period; b = if(Subject > Period, Subject, Period) + TreatmentNumber; "
     "c = :x + x;", 3},
};
// clang-format on

}  // namespace

TEST(ProgramCode, RunsAsTheCompiledStatementsAndTheInterpreterDo)
{
    for (const CodeCase& c : kCases) {
        const FormRun code(c.program, ERunForm::code, AtRecord);
        const FormRun perStore(c.program, ERunForm::perStore, AtRecord);
        const FormRun tree(c.program, ERunForm::tree, AtRecord);
        EXPECT_EQ(Cells(code.set), Cells(perStore.set)) << c.program;
        EXPECT_EQ(Cells(code.set), Cells(tree.set)) << c.program;
        EXPECT_EQ(AllChanges(code.set), AllChanges(perStore.set)) << c.program;
        EXPECT_EQ(Versions(code.set), Versions(perStore.set)) << c.program;
        // The code made its segments and ran them; with every store checked it did not.
        const CProgramCode* made = code.program->GetCode();
        ASSERT_NE(made, nullptr) << c.program;
        EXPECT_EQ(made->GetSegmentStatementCount(), c.codedStatements) << c.program;
        EXPECT_GT(made->GetCodeRuns(), 0u) << c.program;
        ASSERT_NE(perStore.program->GetCode(), nullptr) << c.program;
        EXPECT_EQ(perStore.program->GetCode()->GetCodeRuns(), 0u) << c.program;
    }
}

TEST(ProgramCode, ACellReachedThroughTwoLevelsIsOneCell)
{
    // The table "subjects" at two levels: at the same record the variables of both levels are
    // the same cells, and a store through one is read through the other.
    const char* const program =
        "Profit = x; :Profit = Profit + 1; a = Profit * 2; :a = :Profit + a; x = a + :a;";
    for (const int outer : {0, 1, 2}) {
        const auto twoLevels = [outer](CMultiVarTable& set, int record) {
            set.SetContext3(g_tableGlobals, 0, g_tableSubjects, outer, g_tableSubjects, record);
        };
        const FormRun code(program, ERunForm::code, twoLevels);
        const FormRun perStore(program, ERunForm::perStore, twoLevels);
        const FormRun tree(program, ERunForm::tree, twoLevels);
        EXPECT_EQ(Cells(code.set), Cells(perStore.set)) << outer;
        EXPECT_EQ(Cells(code.set), Cells(tree.set)) << outer;
        EXPECT_EQ(AllChanges(code.set), AllChanges(perStore.set)) << outer;
        EXPECT_EQ(Versions(code.set), Versions(perStore.set)) << outer;
        EXPECT_GT(code.program->GetCode()->GetCodeRuns(), 0u) << outer;
    }
}

TEST(ProgramCode, FollowsItsStatementsWhenTheyChange)
{
    CMultiVarTable set;
    MakeSet(set);
    const std::unique_ptr<CCalcProgram> program = ParseProgramText("a = x + 1;");
    program->Compile(set);
    program->ExecuteCompiled(set);
    EXPECT_EQ(Cell(set, g_tableSubjects, "a", 1), "21");
    const CProgramCode* first = program->GetCode();
    ASSERT_NE(first, nullptr);

    // A statement appended runs too.
    const std::unique_ptr<CCalcProgram> more = ParseProgramText("b = a * 3;");
    program->Append(*more);
    program->ExecuteCompiled(set);
    EXPECT_EQ(Cell(set, g_tableSubjects, "b", 1), "63");

    // The statement's compiled form released and made again with another expression: the
    // code runs the new one.
    CStatementAssignment& assignment =
        dynamic_cast<CStatementAssignment&>(*program->GetStatement(0));
    std::unique_ptr<CCalcProgram> other = ParseProgramText("a = x * 10;");
    CStatementAssignment& replacement =
        dynamic_cast<CStatementAssignment&>(*other->GetStatement(0));
    std::unique_ptr<CCalcStatement> taken(replacement.Clone());
    program->SetAt(0, taken.release());
    delete &assignment;
    program->GetStatement(0)->Compile(set);
    program->ExecuteCompiled(set);
    EXPECT_EQ(Cell(set, g_tableSubjects, "a", 1), "200");
    EXPECT_EQ(Cell(set, g_tableSubjects, "b", 1), "600");

    // The same statement compiled again in another stack, where x is the one of "globals":
    // the code runs what it is bound to now.
    const std::unique_ptr<CCalcProgram> increment = ParseProgramText("x = x + 1;");
    increment->Compile(set);
    increment->ExecuteCompiled(set);
    EXPECT_EQ(Cell(set, g_tableSubjects, "x", 1), "21");
    CCalcStatement& statement = *increment->GetStatement(0);
    statement.ReleaseCompiled();
    set.SetContext1(g_tableGlobals, 0);
    statement.Compile(set);
    set.SetContext2(g_tableGlobals, 0, g_tableSubjects, 1);
    increment->ExecuteCompiled(set);
    EXPECT_EQ(Cell(set, g_tableSubjects, "x", 1), "21");
    EXPECT_EQ(Cell(set, g_tableGlobals, "x", 0), "101");

    // Released and compiled again as a whole.
    program->ReleaseCompiled();
    EXPECT_EQ(program->GetCode(), nullptr);
    program->Compile(set);
    set.SetContext2(g_tableGlobals, 0, g_tableSubjects, 2);
    program->ExecuteCompiled(set);
    EXPECT_EQ(Cell(set, g_tableSubjects, "b", 2), "900");
    EXPECT_GT(program->GetCode()->GetCodeRuns(), 0u);
}

TEST(ProgramCode, KeepsTheWriteMemoryOfAColumnThatRemembersItsWrites)
{
    // A kept form of "subjects" asked for a column's write version: the code's stores are
    // remembered as the compiled stores' are.
    std::vector<std::string> written;
    for (const ERunForm form : {ERunForm::code, ERunForm::perStore}) {
        CMultiVarTable set;
        MakeSet(set);
        CVarTable& subjects = *set.FindTable(g_tableSubjects);
        const int column = subjects.FindColumn("a");
        const uint64_t since = subjects.GetColumnWriteVersion(column);
        const std::unique_ptr<CCalcProgram> program = ParseProgramText("a = x + 1; b = a;");
        program->Compile(set);
        for (const int record : {2, 0, 2}) {
            set.SetContext2(g_tableGlobals, 0, g_tableSubjects, record);
            if (form == ERunForm::perStore) {
                CPerStoreChecksScope perStoreChecks;
                program->ExecuteCompiled(set);
            } else {
                program->ExecuteCompiled(set);
            }
        }
        std::vector<int> records;
        ASSERT_TRUE(subjects.GetColumnWritesSince(column, since, records));
        std::string text;
        for (const int record : records)
            text += std::to_string(record) + " ";
        written.push_back(text);
    }
    EXPECT_EQ(written[0], written[1]);
    EXPECT_EQ(written[0], "2 0 2 ");
}
