/*
 * Checks the statement classes of the language and the program that holds them, without running
 * the parser. One table pairs a builder for each sample statement with its expected stored bytes
 * and visitor entry. The record tests store, load, clone and truncate those samples, and further
 * hand-made records must be refused with a given cause. The later tests work on whole programs:
 * first their records, copies and appending, then running, checking and compiling with statements
 * that write each call into a shared log. In those tests the text of the log proves both the order
 * of the calls and which calls were left out.
 */
#include "calc/StatementRecords.h"
#include "calc/lang/VarTableExpression.h"
#include "calc/lang/statements/CalcStatement.h"
#include "calc/lang/statements/StatementsControlFlow.h"
#include "calc/lang/statements/StatementsLaterArrayClient.h"
#include "calc/lang/statements/StatementsTables.h"
#include "calc/lang/statements/TreatmentLaunch.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
using Statement = std::unique_ptr<CCalcStatement>;
using Loop = CVarTableExpression::LoopVariable;

CCalcExpression* Num(double v, int32_t line = 1) { return new CCalcNumber(line, v); }
CCalcVar* Var(const std::string& name, int32_t line = 1) { return new CCalcVar(line, name); }
CCalcStatement* Assign(const std::string& name, double v)
{
    return new CStatementAssignment(Var(name), Num(v));
}

// A program of the statements, in order, as the parser builds it.
CCalcProgram* Program(std::initializer_list<CCalcStatement*> statements)
{
    // The caller owns the result: it goes either into a statement constructor or into a
    // unique_ptr. The program in turn deletes the statements added to it, so one statement must
    // not be put into two programs.
    auto* program = new CCalcProgram;
    for (CCalcStatement* s : statements)
        program->Add(s);
    return program;
}

// One row of the table that drives the record, clone, truncation and visitor tests. A new row is
// picked up by all of them without further code.
struct StatementCase {
    const char* text;  // the program text the statement stands for
    // A function and not a finished object, because the tests destroy what they build and each
    // needs a fresh statement.
    std::function<CCalcStatement*()> build;
    // The exact bytes expected from storing the statement. The same bytes serve as input for
    // loading, so both directions are held to one layout.
    Bytes record;
    // The entry the recording visitor must add when the statement accepts it.
    const char* visited;
};

// One statement of each class, built as the parser builds it, with its object record.
std::vector<StatementCase> StatementCases()
{
    // The table is made anew on each call. The row order matters to the visitor test only, which
    // compares the entries as one list.
    return {
        {"x = 1;", [] { return Assign("x", 1); },
         Record("CStatementAssignment", Concat({VarRecord("x"), NumberRecord(1)})), "Assignment"},
        {"a[2] = \"s\";",
         [] {
             // The target here is an array element, so the left side of an assignment is not
             // always a plain variable. Its index 2 is stored as a nested number record after the
             // name.
             return new CStatementAssignment(new CCalcArrayVar(1, "a", Num(2)),
                                             new CCalcString(1, "s"));
         },
         Record(
             "CStatementAssignment",
             Concat({Record("CCalcArrayVar", Concat({I32(1), I32(0), Str("a"), NumberRecord(2)})),
                     StringRecord("s")})),
         "Assignment"},
        {"if (c) { y = 2; } elsif (d) { } else { z = 3; }",
         [] {
             // An elsif is an if statement in the else part of the one before, and the final else
             // is an if without condition. The chain is therefore three levels deep: c, then d,
             // then a null condition. The null program given for d is stored like an empty one.
             return new CStatementIF(
                 Var("c"), Program({Assign("y", 2)}),
                 new CStatementIF(Var("d"), nullptr,
                                  new CStatementIF(nullptr, Program({Assign("z", 3)}), nullptr)));
         },
         Record("CStatementIF",
                Concat({VarRecord("c"), ProgramBody({AssignmentRecord("y", 2)}),
                        Record("CStatementIF",
                               Concat({VarRecord("d"), ProgramBody({}),
                                       Record("CStatementIF",
                                              Concat({kNullRecord,
                                                      ProgramBody({AssignmentRecord("z", 3)}),
                                                      kNullRecord}))}))})),
         "IF"},
        {"while (c) { }", [] { return new CStatementWHILE(Var("c"), Program({})); },
         Record("CStatementWHILE", Concat({VarRecord("c"), ProgramBody({})})), "WHILE"},
        // the condition is stored before the program
        {"repeat { x = 1; } while (c);",
         [] { return new CStatementREPEAT(Program({Assign("x", 1)}), Var("c")); },
         Record("CStatementREPEAT",
                Concat({VarRecord("c"), ProgramBody({AssignmentRecord("x", 1)})})),
         "REPEAT"},
        {"for (i, 3) { }",
         [] {
             // Only the bound 3 is given, and the record holds the numbers 1, 3 and 1, so the
             // first and the third are filled in. The array names[2, 4] below gives 2, 4 and 1,
             // where only the third is filled in. The loop variable is stored twice, as a name and
             // as a variable record.
             return new CStatementFOR(new CVarTableExpression(Var("i"), Num(3), 1), Program({}));
         },
         Record("CStatementFOR", Concat({DesignationRecord(4, "i", NumberRecord(1), NumberRecord(3),
                                                           NumberRecord(1), VarRecord("i"), 1),
                                         ProgramBody({})})),
         "FOR"},
        {"prices.do { x = 1; }",
         [] {
             // The three numbers after the name come back unchanged as the last three values of
             // the designation record.
             return new CStatementDO(new CVarTableExpression("prices", 1, 1, 6),
                                     Program({Assign("x", 1)}));
         },
         Record("CStatementDO", Concat({DesignationRecord(1, "prices", kNullRecord, kNullRecord,
                                                          kNullRecord, kNullRecord, 1, 1, 6),
                                        ProgramBody({AssignmentRecord("x", 1)})})),
         "DO"},
        {"new { }", [] { return new CStatementNEW(new CVarTableExpression(1), Program({})); },
         Record("CStatementNEW", Concat({DesignationRecord(0, "", kNullRecord, kNullRecord,
                                                           kNullRecord, kNullRecord, 1),
                                         ProgramBody({})})),
         "NEW"},
        {"later (5) repeat { x = 1; }",
         [] { return new CStatementLATER(1, Num(5), Program({Assign("x", 1)})); },
         Record("CStatementLATER",
                Concat({I32(1), NumberRecord(5), ProgramBody({AssignmentRecord("x", 1)})})),
         "LATER"},
        {"string array names[2, 4];",
         [] {
             // The type code is stored in front of the designation: 3 for this string array, 1 for
             // the plain array in the next row. The loop variable has a name but no variable
             // reference, so that slot of the record is null, unlike in the for statement.
             return new CStatementArray(3,
                                        new CVarTableExpression(Loop{"names"}, Num(2), Num(4), 1));
         },
         Record("CStatementArray",
                Concat({I32(3), DesignationRecord(4, "names", NumberRecord(2), NumberRecord(4),
                                                  NumberRecord(1), kNullRecord, 1)})),
         "Array"},
        {"array x[];", [] { return new CStatementArray(1, new CVarTableExpression(Loop{"x"}, 1)); },
         Record("CStatementArray",
                Concat({I32(1), DesignationRecord(3, "x", kNullRecord, kNullRecord, kNullRecord,
                                                  kNullRecord, 1)})),
         "Array"},
        {"clientremove();", [] { return new CStatementClientDropout(1); },
         Record("CStatementClientDropout", I32(1)), "ClientDropout"},
        {"clientreplace();", [] { return new CStatementClientDropout(2); },
         Record("CStatementClientDropout", I32(2)), "ClientDropout"},
        {"n = treatment(\"t.vxt\") { }",
         [] { return new CStatementTreatmentLaunch(Var("n"), new CCalcString(1, "t.vxt"), nullptr); },
         Record("CStatementTreatmentLaunch",
                Concat({I32(2), VarRecord("n"), StringRecord("t.vxt"), I32(0), I32(0), kNullRecord,
                        kNullRecord, I32(0), I32(0)})),
         "TreatmentLaunch"},
    };
}

class StatementRecords : public StatementRecordTest {};

// A statement that writes what is done with it into a shared log.
class CLoggingStatement : public CCalcStatement {
public:
    // The value of passes is what Check returns, so a test can let a chosen statement fail. The
    // log is held by reference and must outlive the statement, which is why the tests declare it
    // before the program.
    CLoggingStatement(std::string name, std::string& log, bool passes = true)
        : m_name(std::move(name)), m_log(log), m_passes(passes)
    {
    }
    // Execute and ExecuteCompiled write different words, so the log shows which of the two paths a
    // program took.
    void Execute(CMultiVarTable&) const override { m_log += "run " + m_name + ";"; }
    void ExecuteCompiled(CMultiVarTable&) const override { m_log += "fast " + m_name + ";"; }
    bool Check(CMultiVarTable&) const override
    {
        // The entry is written before the result is returned, so a failing check appears in the
        // log too.
        m_log += "check " + m_name + ";";
        return m_passes;
    }
    void CollectVariables(CMultiVarTable&, CMultiVarTable&) const override
    {
        m_log += "collect " + m_name + ";";
    }
    void Compile(CMultiVarTable&) override { m_log += "compile " + m_name + ";"; }
    void ReleaseCompiled() override { m_log += "release " + m_name + ";"; }

private:
    std::string m_name;
    std::string& m_log;
    bool m_passes;
};
}  // namespace

TEST_F(StatementRecords, EachStatementStoresItsLayoutAndReadsBack)
{
    for (const StatementCase& c : StatementCases()) {
        // Adds the program text to a failure message, since all rows share the same lines of code.
        SCOPED_TRACE(c.text);
        Statement built(c.build());
        EXPECT_EQ(StoreRecord(*built), c.record);
        Statement loaded = LoadExactly<CCalcStatement>(c.record);
        // Ends the whole test on a null result, because the next lines dereference it. The rows
        // after it are then not tried.
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetRuntimeClass(), built->GetRuntimeClass());
        // Storing the loaded object again shows that reading filled its fields: a value dropped or
        // swapped while loading would change the bytes.
        EXPECT_EQ(StoreRecord(*loaded), c.record);
    }
}

TEST_F(StatementRecords, CloneIsADeepCopyOfTheSameClass)
{
    for (const StatementCase& c : StatementCases()) {
        SCOPED_TRACE(c.text);
        Statement original(c.build());
        Statement clone(original->Clone());
        EXPECT_EQ(clone->GetRuntimeClass(), original->GetRuntimeClass());
        original.reset();  // a clone that shared anything would now read freed memory
        // Compares with the expected bytes, not with the original, which is gone by now.
        EXPECT_EQ(StoreRecord(*clone), c.record);
    }
}

TEST_F(StatementRecords, EveryCutOfAStoredStatementEndsInAnArchiveError)
{
    for (const StatementCase& c : StatementCases()) {
        SCOPED_TRACE(c.text);
        // Runs from the empty input up to one byte short of the full record. The full length is
        // left out because it loads without an error. The cuts fall inside numbers, names and
        // nested records alike, so each read must notice the end of the data.
        for (size_t n = 0; n < c.record.size(); ++n) {
            const Bytes cut(c.record.begin(), c.record.begin() + std::ptrdiff_t(n));
            EXPECT_THROW(LoadRecord<CCalcStatement>(cut), CArchiveException) << n;
        }
    }
}

TEST_F(StatementRecords, RecordsThatCannotBeRunAreRefused)
{
    // A designation that a do statement accepts, used to show that for and array refuse it.
    const Bytes named =
        DesignationRecord(1, "prices", kNullRecord, kNullRecord, kNullRecord, kNullRecord, 1);
    // A designation with a name but no variable record. An array statement accepts this form, so
    // the two array rows that use it fail because of their type codes 6 and 0 alone.
    const Bytes byName =
        DesignationRecord(3, "i", kNullRecord, kNullRecord, kNullRecord, kNullRecord, 1);
    struct Case {
        const char* what;
        Bytes record;
        // In these rows the cause is 6 when a nested object is missing or of the wrong class, and
        // 7 when the classes fit but a kind, type code or designation does not suit the statement.
        int cause;
    };
    const Case cases[] = {
        {"assignment without target",
         Record("CStatementAssignment", Concat({kNullRecord, NumberRecord(1)})), 6},
        {"assignment to a number",
         Record("CStatementAssignment", Concat({NumberRecord(1), NumberRecord(1)})), 6},
        {"assignment without expression",
         Record("CStatementAssignment", Concat({VarRecord("x"), kNullRecord})), 6},
        {"else part that is no if",
         Record("CStatementIF",
                Concat({VarRecord("c"), ProgramBody({}), AssignmentRecord("x", 1)})),
         6},
        {"while without condition",
         Record("CStatementWHILE", Concat({kNullRecord, ProgramBody({})})), 6},
        {"program holding an expression",
         Record("CStatementWHILE", Concat({VarRecord("c"), ProgramBody({VarRecord("x")})})), 6},
        {"program holding a null statement",
         Record("CStatementWHILE", Concat({VarRecord("c"), ProgramBody({kNullRecord})})), 6},
        {"for over a named table", Record("CStatementFOR", Concat({named, ProgramBody({})})), 7},
        {"for without loop variable reference",
         Record("CStatementFOR", Concat({byName, ProgramBody({})})), 7},
        {"do over an iterator", Record("CStatementDO", Concat({byName, ProgramBody({})})), 7},
        {"new without designation", Record("CStatementNEW", Concat({kNullRecord, ProgramBody({})})),
         6},
        {"later of kind 2",
         Record("CStatementLATER", Concat({I32(2), NumberRecord(1), ProgramBody({})})), 7},
        {"array of type 6", Record("CStatementArray", Concat({I32(6), byName})), 7},
        {"array of type 0", Record("CStatementArray", Concat({I32(0), byName})), 7},
        {"array over a named table", Record("CStatementArray", Concat({I32(1), named})), 7},
        {"client dropout of kind 3", Record("CStatementClientDropout", I32(3)), 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadErrorCause<CCalcStatement>(c.record), c.cause) << c.what;

    // A program body starts with its number of statements, and -1 must be refused before it is
    // used as a count. Only the exception type is checked here, not the cause.
    EXPECT_THROW(
        LoadRecord<CCalcStatement>(Record("CStatementWHILE", Concat({VarRecord("c"), I32(-1)}))),
        CArchiveException);
}

TEST(Statements, AcceptCallsTheOverloadOfTheOwnClassOnly)
{
    CRecordingProgramVisitor visitor;
    // Filled in the loop in table order, so one comparison at the end finds missing, additional
    // and swapped visits.
    std::vector<std::string> expected;
    for (const StatementCase& c : StatementCases()) {
        Statement s(c.build());
        s->Accept(visitor);
        expected.push_back(c.visited);
    }
    // An if with a body and an else part is visited once, not descended into.
    EXPECT_EQ(visitor.m_visited, expected);

    CRecordingProgramVisitor baseVisitor;
    CCalcStatement base;
    // The base class can be accepted as well, but it has no overload to call and leaves the list
    // empty.
    base.Accept(baseVisitor);
    EXPECT_TRUE(baseVisitor.m_visited.empty());
}

TEST(Statements, ParserConstructionHoldsWhatItWasGiven)
{
    // The raw pointers are kept to compare identity: the getters must return the very objects
    // passed in, not copies. The if statement takes them over, so nothing is deleted here.
    auto* condition = Var("c");
    auto* body = Program({Assign("x", 1)});
    auto* elsePart = new CStatementIF(nullptr, nullptr, nullptr);
    CStatementIF ifStatement(condition, body, elsePart);
    EXPECT_EQ(ifStatement.GetCondition(), condition);
    EXPECT_EQ(&ifStatement.GetProgram(), body);
    EXPECT_EQ(ifStatement.GetElsePart(), elsePart);
    // A missing program is an empty one.
    EXPECT_EQ(elsePart->GetProgram().GetSize(), 0);
    // The condition, unlike the program, stays null. That is how a final else is told from an if
    // with a condition.
    EXPECT_EQ(elsePart->GetCondition(), nullptr);

    auto* target = Var("x");
    CStatementAssignment assignment(target, Num(1));
    EXPECT_EQ(assignment.GetLeftSide(), target);

    // do and new without designation work on the current table.
    CStatementDO doStatement(nullptr, nullptr);
    // The null designation is replaced by a real object, so the getter can be dereferenced without
    // a check.
    EXPECT_EQ(doStatement.GetDesignation()->GetKind(), CVarTableExpression::kCurrentTable);

    CStatementLATER later(CStatementLATER::kRepeat, Num(2), nullptr);
    // Ties the constant kRepeat to the number 1 that is stored in the record of a later statement.
    EXPECT_EQ(later.GetKind(), 1);
    EXPECT_EQ(later.GetProgram().GetSize(), 0);

    CStatementArray array(kTypeColor, new CVarTableExpression(Loop{"c"}, 1));
    EXPECT_EQ(array.GetTypeCode(), kTypeColor);
    EXPECT_EQ(array.GetDesignation()->GetTableName(), "c");
}

// ---- programs -----------------------------------------------------------------------------

TEST_F(StatementRecords, ProgramStoresItsStatementsAsRecordsAndIsNotCompiledWhenRead)
{
    std::unique_ptr<CCalcProgram> program(
        Program({Assign("x", 1), new CStatementClientDropout(1)}));
    // The body is the number of statements followed by one full record for each, here 2 and then
    // two records. An empty program is just the count 0, as checked further down.
    const Bytes record =
        Record("CCalcProgram",
               ProgramBody({AssignmentRecord("x", 1), Record("CStatementClientDropout", I32(1))}));
    EXPECT_EQ(StoreRecord(*program), record);

    auto loaded = LoadExactly<CCalcProgram>(record);
    ASSERT_TRUE(loaded);
    // Must hold before a statement is fetched by index, because an index outside the program
    // throws.
    ASSERT_EQ(loaded->GetSize(), 2);
    EXPECT_STREQ(loaded->GetStatement(0)->GetRuntimeClass()->m_lpszClassName,
                 "CStatementAssignment");
    EXPECT_FALSE(loaded->IsCompiled());

    EXPECT_EQ(StoreRecord(CCalcProgram()), Record("CCalcProgram", I32(0)));
    EXPECT_EQ(LoadErrorCause<CCalcProgram>(Record("CCalcProgram", ProgramBody({NumberRecord(1)}))),
              6);
    // The program holds two statements, so index 2 is the first invalid one. It raises an
    // exception and does not give a null pointer.
    EXPECT_THROW(loaded->GetStatement(2), CInvalidArgException);
}

TEST_F(StatementRecords, ProgramCloneCopiesEveryStatementInOrder)
{
    std::unique_ptr<CCalcProgram> program(Program({Assign("a", 1), Assign("b", 2)}));
    // Taken before the original is destroyed, as there is nothing left to compare with afterwards.
    const Bytes before = StoreRecord(*program);
    std::unique_ptr<CCalcProgram> clone(program->Clone());
    EXPECT_NE(clone->GetStatement(0), program->GetStatement(0));
    program.reset();
    EXPECT_EQ(StoreRecord(*clone), before);
    EXPECT_FALSE(clone->IsCompiled());
}

TEST_F(StatementRecords, AppendMovesTheStatementsAndLeavesTheOtherEmpty)
{
    CCalcProgram first;
    first.Add(Assign("a", 1));
    first.Add(Assign("b", 2));
    auto other =
        std::unique_ptr<CCalcProgram>(Program({Assign("c", 3), Assign("d", 4), Assign("e", 5)}));
    // Must be fetched before the append, since the other program is empty after it. The pointer
    // then shows that the statement itself was moved and not cloned.
    CCalcStatement* moved = other->GetStatement(0);

    first.Append(*other);
    EXPECT_EQ(other->GetSize(), 0);
    other.reset();  // deletes none of the moved statements
    ASSERT_EQ(first.GetSize(), 5);
    // The first program had two statements, so the first one moved lands at index 2 and the size
    // is 2 + 3 = 5.
    EXPECT_EQ(first.GetStatement(2), moved);
    std::string names;
    // The cast below is unchecked. It holds because only assignments were added to either program.
    for (int i = 0; i < first.GetSize(); ++i)
        names += static_cast<const CStatementAssignment*>(first.GetStatement(i))
                     ->GetLeftSide()
                     ->GetName();
    EXPECT_EQ(names, "abcde");

    first.Append(first);  // appending a program to itself changes nothing
    EXPECT_EQ(first.GetSize(), 5);
}

TEST(CalcProgram, RunsChecksAndCollectsEveryStatementInOrder)
{
    CMultiVarTable tables;
    std::string log;
    CCalcProgram program;
    program.Add(new CLoggingStatement("a", log));
    program.Add(new CLoggingStatement("b", log));

    // The calls are made on a program that was never compiled. ExecuteCompiled only passes the
    // call on: the log has no compile entry.
    program.Execute(tables);
    program.ExecuteCompiled(tables);
    program.CollectVariables(tables, tables);
    EXPECT_TRUE(program.Check(tables));
    EXPECT_EQ(log, "run a;run b;fast a;fast b;collect a;collect b;check a;check b;");

    // The check ends at the first failing statement.
    log.clear();
    CCalcProgram failing;
    failing.Add(new CLoggingStatement("a", log, false));
    failing.Add(new CLoggingStatement("b", log));
    // The first statement fails, so the second is never asked and the log stops after "check a;".
    EXPECT_FALSE(failing.Check(tables));
    EXPECT_EQ(log, "check a;");

    CCalcProgram empty;
    EXPECT_TRUE(empty.Check(tables));
    empty.Compile(tables);
    // The program keeps this state itself. With no statements there is nothing to ask, and it
    // still counts as compiled.
    EXPECT_TRUE(empty.IsCompiled());
}

TEST(CalcProgram, CompilesOnceUntilReleased)
{
    CMultiVarTable tables;
    std::string log;
    CCalcProgram program;
    program.Add(new CLoggingStatement("a", log));

    // Must leave no trace in the log: a release reaches the statements only if the program was
    // compiled before.
    program.ReleaseCompiled();  // nothing compiled yet: nothing to release
    program.Compile(tables);
    // The second call does nothing, so the log holds a single compile entry for two calls.
    program.Compile(tables);
    program.ExecuteCompiled(tables);
    EXPECT_TRUE(program.IsCompiled());
    EXPECT_EQ(log, "compile a;fast a;");

    log.clear();
    program.ReleaseCompiled();
    // The first release resets the state, so this one is not passed on. The compile after it works
    // again, which gives exactly one release and one compile entry.
    program.ReleaseCompiled();
    EXPECT_FALSE(program.IsCompiled());
    program.Compile(tables);
    EXPECT_EQ(log, "release a;compile a;");

    // A copy is not compiled.
    std::unique_ptr<CCalcProgram> clone(program.Clone());
    // The source was compiled again just above, so a false result shows that the copy does not
    // take over that state.
    EXPECT_FALSE(clone->IsCompiled());
}
