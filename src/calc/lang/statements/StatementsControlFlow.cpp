/*
 * Runs the branching and looping statements of a program: a condition or a counting range decides
 * whether and how often an owned body program runs. Execute works on the expression tree; Compile
 * adds compiled conditions and bounds beside that tree, and ExecuteCompiled uses them, going back
 * to the tree where one is missing. While and repeat share one loop routine and for has its own,
 * each fed with small functions that hide which form is running. Loading an archive releases the
 * compiled forms before it replaces the tree, since they stand for the old expressions. The
 * methods use the body without a null test, so even a default statement creates an empty program.
 */
#include "calc/lang/statements/StatementsControlFlow.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/CalcOwnedObjects.h"
#include "calc/lang/CalcVisitors.h"
#include "calc/lang/PrecompiledConstants.h"
#include "calc/lang/VarTableExpression.h"
#include "calc/lang/front/SourceLine.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/lang/terminals/CalcTerminals.h"
#include "calc/lang/terminals/PrecompiledLValue.h"
#include "calc/lang/terminals/PrecompiledVariables.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "core/text/NumberText.h"
#include "platform/BreakKey.h"
#include "platform/Format.h"

#include <cmath>

// The interpreted and the compiled runs of a statement go through the same loop routines; they
// differ only in how a condition, a bound or the body is evaluated. A part that did not
// compile runs with the interpreter.

namespace {
// The loops stop early only when the experimenter asks for it.
bool BreakRequested() { return IsBreakKeyPending(); }

// A missing condition counts as false here, so a while without one runs no pass and a repeat
// without one ends after its first. The if statement must not use this for its parts, because
// there a missing condition means else and has to run.
bool EvaluateCondition(const CCalcExpression* condition, CMultiVarTable& tables)
{
    return condition && condition->EvaluateBoolean(tables);
}

// The compiled condition, or the tree condition where it did not compile.
bool EvaluateCompiledCondition(const CPrecompiledBooleanExpression* compiled,
                               const CCalcExpression* condition, CMultiVarTable& tables)
{
    // The choice is made at each evaluation by the pointer alone, so a statement that was never
    // compiled still gives the interpreter's answer. A compiled condition yields a number, and any
    // value but 0 is true.
    return compiled ? compiled->Evaluate(tables) != 0 : EvaluateCondition(condition, tables);
}

// A new compiled boolean form of the condition, or null.
std::unique_ptr<CPrecompiledBooleanExpression> CompileCondition(const CCalcExpression* condition,
                                                                CMultiVarTable& tables)
{
    // Null has to stay a valid result: it sends EvaluateCompiledCondition back to the tree
    // condition.
    return condition ? condition->CompileBoolean(tables) : nullptr;
}

// Runs the body, then again as long as the condition holds; the break key ends the loop after
// a pass.
template <class RunBody, class Holds>
void RepeatWhile(RunBody runBody, Holds holds)
{
    // The body runs before the condition is asked, which suits repeat directly; while has to test
    // once before it enters. With a while condition that gives true, true, false, the first true
    // is used up by the caller, and the body runs twice.
    do {
        runBody();
        // The test stands between body and condition, so that a loop whose condition never turns
        // false can still be stopped, and the condition is not evaluated again after the request.
        if (BreakRequested())
            return;
    } while (holds());
}

// Shared by while and repeat, so both collect the variables of the condition before those of the
// body, although repeat runs its body first.
void CollectLoop(const CCalcExpression* condition, const CCalcProgram& program,
                 CMultiVarTable& collector, CMultiVarTable& source)
{
    if (condition)
        condition->CollectVariables(collector, source);
    program.CollectVariables(collector, source);
}
}  // namespace

VX_IMPLEMENT_CLASS(CStatementIF, CCalcStatement)

CStatementIF::CStatementIF() : m_program(new CCalcProgram) {}

// The statement takes ownership of the pointers. A null condition marks the part as an else; an
// elsif is a further CStatementIF in elsePart, so a whole chain hangs on its first part.
CStatementIF::CStatementIF(CCalcExpression* condition, CCalcProgram* program,
                           CStatementIF* elsePart)
    : m_condition(condition), m_program(ProgramOrEmpty(program)), m_elsePart(elsePart)
{
}

// Copies the tree only. The compiled condition is not carried over, so a clone starts uncompiled
// and needs its own Compile.
CStatementIF::CStatementIF(const CStatementIF& source)
    : CCalcStatement(source),
      m_condition(CloneOwned(source.m_condition)),
      m_program(CloneOwned(source.m_program)),
      m_elsePart(CloneOwned(source.m_elsePart))
{
}

CStatementIF::~CStatementIF() = default;

CStatementIF* CStatementIF::Clone() const { return new CStatementIF(*this); }

// Storing and loading must keep the same order: condition, body, else part. The condition and the
// else part may both be null in the archive, as an else has no condition and the last part has no
// successor.
void CStatementIF::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        StoreObject(ar, m_condition.get());
        m_program->Serialize(ar);
        StoreObject(ar, m_elsePart.get());
        return;
    }
    // Everything is read into locals first, so that an exception from a damaged archive leaves the
    // statement as it was.
    auto condition = LoadOwned<CCalcExpression>(ar);
    auto program = LoadProgramInPlace(ar);
    auto elsePart = LoadOwned<CStatementIF>(ar);
    // Must come before the members are replaced: Compile keeps a compiled condition that is
    // already there and ExecuteCompiled prefers it, so an old one would decide for the newly
    // loaded condition.
    ReleaseCompiled();
    m_condition = std::move(condition);
    m_program = std::move(program);
    m_elsePart = std::move(elsePart);
}

bool CStatementIF::Check(CMultiVarTable& tables) const
{
    // The first part that fails ends the check. An else part has no condition to check, so its
    // body alone counts.
    for (const CStatementIF* part = this; part; part = part->m_elsePart.get()) {
        if (part->m_condition && !part->m_condition->CheckBoolean(tables))
            return false;
        if (!part->m_program->Check(tables))
            return false;
    }
    return true;
}

void CStatementIF::Execute(CMultiVarTable& tables) const
{
    // The elsif chain is walked in a loop rather than by recursion.
    for (const CStatementIF* part = this; part; part = part->m_elsePart.get()) {
        // An else ends the walk in check mode too. Nothing chained behind it would be reached.
        if (!part->m_condition) {
            part->m_program->Execute(tables);
            return;
        }
        // Take three parts whose conditions give false, true, false: a normal run evaluates two
        // conditions and runs the second body alone, while check mode evaluates all three and runs
        // all three bodies.
        const bool holds = part->m_condition->EvaluateBoolean(tables);
        // In check mode every branch runs once.
        if (holds || tables.IsCheckMode())
            part->m_program->Execute(tables);
        // Check mode goes on past a condition that holds, or the branches behind it would be left
        // out of the dry run.
        if (holds && !tables.IsCheckMode())
            return;
    }
}

// Has no check mode of its own: the first part that holds runs and ends the walk, whatever mode
// the tables are in.
void CStatementIF::ExecuteCompiled(CMultiVarTable& tables) const
{
    for (const CStatementIF* part = this; part; part = part->m_elsePart.get()) {
        // Without a compiled condition there are two cases: no condition at all is an else and
        // holds, otherwise the tree decides. The null test has to come first, as it guards the
        // call behind it.
        const bool holds = part->m_compiledCondition
                               ? part->m_compiledCondition->Evaluate(tables) != 0
                               : !part->m_condition || part->m_condition->EvaluateBoolean(tables);
        if (holds) {
            part->m_program->ExecuteCompiled(tables);
            return;
        }
    }
}

void CStatementIF::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    // Collects from every branch, because which of them runs is known only when the conditions are
    // evaluated.
    for (const CStatementIF* part = this; part; part = part->m_elsePart.get()) {
        if (part->m_condition)
            part->m_condition->CollectVariables(collector, source);
        part->m_program->CollectVariables(collector, source);
    }
}

void CStatementIF::Compile(CMultiVarTable& tables)
{
    for (CStatementIF* part = this; part; part = part->m_elsePart.get()) {
        // Compiling again keeps a condition that is already compiled; ReleaseCompiled has to come
        // first to get a new one. A condition that did not compile is still null and is tried
        // again.
        if (!part->m_compiledCondition) {
            // The else gets a constant true, so that after Compile a null compiled condition means
            // just one thing: the condition did not compile.
            if (part->m_condition)
                part->m_compiledCondition = CompileCondition(part->m_condition.get(), tables);
            else
                part->m_compiledCondition = std::make_unique<CPrecompiledBooleanExpressionTrue>();
        }
        part->m_program->Compile(tables);
    }
}

// Clears the whole chain and its bodies but leaves the trees, so the statement can still be run or
// compiled again.
void CStatementIF::ReleaseCompiled()
{
    for (CStatementIF* part = this; part; part = part->m_elsePart.get()) {
        part->m_compiledCondition.reset();
        part->m_program->ReleaseCompiled();
    }
}

// Passes on this part alone; a visitor that needs the body or the elsif parts has to go to them
// itself.
void CStatementIF::Accept(CCalcProgram_visitor& visitor) { visitor.Visit(*this); }

// ---------------------------------------------------------------------------------------------

VX_IMPLEMENT_CLASS(CStatementWHILE, CCalcStatement)

CStatementWHILE::CStatementWHILE() : m_program(new CCalcProgram) {}

CStatementWHILE::CStatementWHILE(CCalcExpression* condition, CCalcProgram* program)
    : m_condition(condition), m_program(ProgramOrEmpty(program))
{
}

CStatementWHILE::CStatementWHILE(const CStatementWHILE& source)
    : CCalcStatement(source),
      m_condition(CloneOwned(source.m_condition)),
      m_program(CloneOwned(source.m_program))
{
}

CStatementWHILE::~CStatementWHILE() = default;

CStatementWHILE* CStatementWHILE::Clone() const { return new CStatementWHILE(*this); }

// The condition is loaded with LoadRequired, unlike that of an if: a while without a condition has
// no meaning.
void CStatementWHILE::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        StoreObject(ar, m_condition.get());
        m_program->Serialize(ar);
        return;
    }
    auto condition = LoadRequired<CCalcExpression>(ar);
    auto program = LoadProgramInPlace(ar);
    ReleaseCompiled();
    m_condition = std::move(condition);
    m_program = std::move(program);
}

bool CStatementWHILE::Check(CMultiVarTable& tables) const
{
    // The order of the operands guards the call on a null condition, so a default-constructed
    // while fails the check instead of crashing. The body is not checked once the condition has
    // failed.
    return m_condition && m_condition->CheckBoolean(tables) && m_program->Check(tables);
}

void CStatementWHILE::Execute(CMultiVarTable& tables) const
{
    // The body runs here even if the condition is false, so that it is covered, and just once even
    // if the condition stays true, so that the dry run ends.
    if (tables.IsCheckMode()) {
        // The dry run evaluates the condition once and runs the body once.
        EvaluateCondition(m_condition.get(), tables);
        m_program->Execute(tables);
        return;
    }
    // One function serves both the test before the first pass and the tests after each pass, so
    // the two cannot drift apart.
    const auto holds = [&] { return EvaluateCondition(m_condition.get(), tables); };
    if (holds())
        RepeatWhile([&] { m_program->Execute(tables); }, holds);
}

void CStatementWHILE::ExecuteCompiled(CMultiVarTable& tables) const
{
    // Captures by reference, which is fine because the loop ends before this method returns.
    const auto holds = [&] {
        return EvaluateCompiledCondition(m_compiledCondition.get(), m_condition.get(), tables);
    };
    if (holds())
        RepeatWhile([&] { m_program->ExecuteCompiled(tables); }, holds);
}

void CStatementWHILE::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    CollectLoop(m_condition.get(), *m_program, collector, source);
}

void CStatementWHILE::Compile(CMultiVarTable& tables)
{
    // If the condition does not compile, the body is compiled all the same and the loop runs with
    // the tree condition.
    if (!m_compiledCondition)
        m_compiledCondition = CompileCondition(m_condition.get(), tables);
    m_program->Compile(tables);
}

void CStatementWHILE::ReleaseCompiled()
{
    m_compiledCondition.reset();
    m_program->ReleaseCompiled();
}

void CStatementWHILE::Accept(CCalcProgram_visitor& visitor) { visitor.Visit(*this); }

// ---------------------------------------------------------------------------------------------

VX_IMPLEMENT_CLASS(CStatementREPEAT, CCalcStatement)

CStatementREPEAT::CStatementREPEAT() : m_program(new CCalcProgram) {}

// The body comes first among the arguments, the reverse of while; the statement takes ownership of
// both.
CStatementREPEAT::CStatementREPEAT(CCalcProgram* program, CCalcExpression* condition)
    : m_program(ProgramOrEmpty(program)), m_condition(condition)
{
}

CStatementREPEAT::CStatementREPEAT(const CStatementREPEAT& source)
    : CCalcStatement(source),
      m_program(CloneOwned(source.m_program)),
      m_condition(CloneOwned(source.m_condition))
{
}

CStatementREPEAT::~CStatementREPEAT() = default;

CStatementREPEAT* CStatementREPEAT::Clone() const { return new CStatementREPEAT(*this); }

// The archive holds the condition before the body, the same layout as while and not the order in
// which repeat runs them.
void CStatementREPEAT::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        StoreObject(ar, m_condition.get());
        m_program->Serialize(ar);
        return;
    }
    auto condition = LoadRequired<CCalcExpression>(ar);
    auto program = LoadProgramInPlace(ar);
    ReleaseCompiled();
    m_condition = std::move(condition);
    m_program = std::move(program);
}

bool CStatementREPEAT::Check(CMultiVarTable& tables) const
{
    // The body is checked before the condition, in the order in which the loop runs them.
    return m_program->Check(tables) && m_condition && m_condition->CheckBoolean(tables);
}

void CStatementREPEAT::Execute(CMultiVarTable& tables) const
{
    // The dry run makes one pass and then evaluates the condition once without using its result,
    // so it ends whatever the condition says.
    if (tables.IsCheckMode()) {
        m_program->Execute(tables);
        EvaluateCondition(m_condition.get(), tables);
        return;
    }
    // The condition is one for going on: the loop ends when it turns false, not when it turns
    // true. A condition that is false from the start still gives one pass.
    RepeatWhile([&] { m_program->Execute(tables); },
                [&] { return EvaluateCondition(m_condition.get(), tables); });
}

void CStatementREPEAT::ExecuteCompiled(CMultiVarTable& tables) const
{
    RepeatWhile([&] { m_program->ExecuteCompiled(tables); },
                [&] {
                    return EvaluateCompiledCondition(m_compiledCondition.get(), m_condition.get(),
                                                     tables);
                });
}

void CStatementREPEAT::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    CollectLoop(m_condition.get(), *m_program, collector, source);
}

void CStatementREPEAT::Compile(CMultiVarTable& tables)
{
    if (!m_compiledCondition)
        m_compiledCondition = CompileCondition(m_condition.get(), tables);
    m_program->Compile(tables);
}

void CStatementREPEAT::ReleaseCompiled()
{
    m_compiledCondition.reset();
    m_program->ReleaseCompiled();
}

void CStatementREPEAT::Accept(CCalcProgram_visitor& visitor) { visitor.Visit(*this); }

// ---------------------------------------------------------------------------------------------

VX_IMPLEMENT_CLASS(CStatementFOR, CCalcStatement)

CStatementFOR::CStatementFOR() : m_program(new CCalcProgram) {}

// Takes ownership of both. The range may be null, as in a default-constructed statement, and the
// methods below test for that.
CStatementFOR::CStatementFOR(CVarTableExpression* range, CCalcProgram* program)
    : m_range(range), m_program(ProgramOrEmpty(program))
{
}

CStatementFOR::CStatementFOR(const CStatementFOR& source)
    : CCalcStatement(source),
      m_range(CloneOwned(source.m_range)),
      m_program(CloneOwned(source.m_program))
{
}

CStatementFOR::~CStatementFOR() = default;

CStatementFOR* CStatementFOR::Clone() const { return new CStatementFOR(*this); }

void CStatementFOR::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        StoreObject(ar, m_range.get());
        m_program->Serialize(ar);
        return;
    }
    // The range is tested before the body is read and before any member changes, so a rejected
    // archive leaves the old loop in place.
    auto range = LoadRequired<CVarTableExpression>(ar);
    // The loop runs over its variable reference: a range without one cannot run.
    if (!range->IsIterator() || !range->GetVariable())
        throw CArchiveException(CArchiveException::badSchema, "for range is no loop");
    auto program = LoadProgramInPlace(ar);
    ReleaseCompiled();
    m_range = std::move(range);
    m_program = std::move(program);
}

namespace {
// The last argument covers a bound that the range does not have: the default of 1 at the start of
// the loop, and the value in use after a pass, so that a missing bound stays constant.
double EvaluateBound(const CCalcExpression* bound, CMultiVarTable& tables, double otherwise)
{
    return bound ? bound->EvaluateReal(tables) : otherwise;
}

// Reports a loop that cannot run with its step: it would run forever or away from its end.
void ShowStepError(const CVarTableExpression& range, double from, double to, double step)
{
    // Set before the message is shown, because the statements of the body may have left the
    // current line elsewhere.
    CurrentSourceLine() = range.GetLine();
    ShowMessage(StrFormat("for( %s, ... ) cannot run from %s to %s with the increment %s.",
                          range.GetTableName().c_str(), NumberToString(from).c_str(),
                          NumberToString(to).c_str(), NumberToString(step).c_str()));
}

// Names the bound wanted, so that a single function can serve the start of the loop and the
// renewal after each pass.
enum class Bound { kFrom, kTo, kStep };

const CCalcExpression* TreeBound(const CVarTableExpression& range, Bound which)
{
    return which == Bound::kFrom ? range.GetFrom()
           : which == Bound::kTo ? range.GetTo()
                                 : range.GetStep();
}

// Null has two causes here, a range without this bound and a bound that did not compile; the
// caller asks the tree next, which settles both.
const CPrecompiledRealExpression* CompiledBound(const CVarTableExpression& range, Bound which)
{
    return which == Bound::kFrom ? range.GetCompiledFrom()
           : which == Bound::kTo ? range.GetCompiledTo()
                                 : range.GetCompiledStep();
}

// The counting loop of for, interpreted and compiled alike, from the bounds' first values.
// bound(which, current) gives the upper bound or the step again after a pass (current where
// the range has no such bound); setCounter and getCounter write and read the loop variable;
// runBody runs the program.
template <class BoundAt, class SetCounter, class GetCounter, class RunBody>
void RunCountingLoop(const CVarTableExpression& range, double from, double to, double step,
                     BoundAt bound, SetCounter setCounter, GetCounter getCounter, RunBody runBody)
{
    // A step of 0 would never end, a negative step counting away from the end never start:
    // neither runs, and the program is told. A positive step over an empty range (say from 1
    // to 0 subjects, the default step) is an ordinary loop that runs no pass. A loop from a
    // value to itself runs once with any step.
    const bool wrongSign = step < 0 && from < to;
    // Values that are not finite are refused as well: with an infinite end the comparison below
    // would hold for good, and with NaN it would be false at once and skip the loop without a
    // word. From 1 to 10 by -1 is reported; from 10 to 1 by 1 runs no pass and shows nothing.
    if (!std::isfinite(from) || !std::isfinite(to) || !std::isfinite(step) || step == 0 ||
        wrongSign) {
        ShowStepError(range, from, to, step);
        return;
    }
    double x = from;
    // The direction is taken from the current step before each pass, since the step may change its
    // sign on the way. From 1 to 2 by 0.5 the passes see 1, 1.5 and 2; from 5 to 5 by -1 there is
    // one pass, as 4 >= 5 fails.
    while (step > 0 ? x <= to : x >= to) {
        // The counter is written only for a pass that runs. After a loop from 1 to 3 the variable
        // therefore holds 3 and not 4, unless the body changed it, and a loop without a pass
        // leaves it untouched.
        setCounter(x);
        runBody();
        if (BreakRequested())
            return;
        // Read back: the body may change the counter.
        x = getCounter();
        // The end and the step are evaluated anew after each pass, the start is not. If the body
        // raises n from 3 to 4 in a loop from 1 to n, a fourth pass follows.
        to = bound(Bound::kTo, to);
        step = bound(Bound::kStep, step);
        // A wrong sign is not reported once the loop has begun. With x = 2, an end of 5 and a step
        // that has become -1, x turns into 1, 1 >= 5 is false and the loop simply ends.
        if (!std::isfinite(to) || !std::isfinite(step) || step == 0) {
            // The message gets the counter as it stands now in place of the start value.
            ShowStepError(range, x, to, step);
            return;
        }
        // The step is added to the value read back: a body that sets the counter from 2 to 5 makes
        // the next value 6 with a step of 1.
        x += step;
    }
}
}  // namespace

bool CStatementFOR::Check(CMultiVarTable& tables) const
{
    // A missing range or variable fails the check without a message from here.
    const CCalcVar* variable = m_range ? m_range->GetVariable() : nullptr;
    if (!variable || !variable->CheckAssignable(kTypeReal, tables))
        return false;
    // The counter has to be a simple variable; an element of an array is refused.
    if (!variable->IsSimple())
        return false;
    // The counter is written on every pass: a read-only standard variable cannot count.
    if (!variable->IsAssignableIn(tables)) {
        CurrentSourceLine() = variable->GetLine();
        ShowMessage(StrFormat("Variable \"%s\" is read only.", variable->GetName().c_str()));
        return false;
    }
    // Gives the counter a number before the range and the body are checked, so that both find it
    // assigned. The check thus writes to the tables, although it leaves the statement unchanged.
    variable->SetValue(tables, CValueReal(0));
    return m_range->Check(tables) && m_program->Check(tables);
}

void CStatementFOR::Execute(CMultiVarTable& tables) const
{
    const CCalcVar* variable = m_range ? m_range->GetVariable() : nullptr;
    if (!variable)
        return;
    // The dry run makes one pass with the counter at 0 and does not evaluate the bounds, so their
    // values cannot make it long or stop it.
    if (tables.IsCheckMode()) {
        variable->SetValue(tables, CValueReal(0));
        m_program->Execute(tables);
        return;
    }
    const CVarTableExpression& range = *m_range;
    // The subject iterator has no bound expressions: it runs to the number of subjects.
    const auto bound = [&](Bound which, double current) {
        return EvaluateBound(TreeBound(range, which), tables, current);
    };
    // The bounds are evaluated in the order from, to, step.
    const double from = bound(Bound::kFrom, 1.0);
    // The number of subjects is read once: after a pass the iterator has no end expression to
    // evaluate, and the value in use is kept. With 24 subjects and the defaults of 1, the passes
    // run from 1 to 24.
    const double to = range.GetKind() == CVarTableExpression::kSubjectIterator
                          ? tables.GetNumSubjects()
                          : bound(Bound::kTo, 1.0);
    // The bounds are evaluated into locals before the call, because C++ does not fix the order in
    // which the arguments of a call are evaluated.
    const double step = bound(Bound::kStep, 1.0);
    RunCountingLoop(
        range, from, to, step, bound, [&](double x) { variable->SetValue(tables, CValueReal(x)); },
        [&] { return variable->EvaluateReal(tables); }, [&] { m_program->Execute(tables); });
}

void CStatementFOR::ExecuteCompiled(CMultiVarTable& tables) const
{
    const CCalcVar* variable = m_range ? m_range->GetVariable() : nullptr;
    if (!variable)
        return;
    const CVarTableExpression& range = *m_range;
    // Without a compiled range the whole loop goes to the interpreter, its body included, even if
    // the body has compiled forms.
    if (!range.IsCompiled()) {
        Execute(tables);
        return;
    }
    // The compiled bounds, or the tree's where a bound did not compile; the subject iterator
    // compiled its bounds to constants.
    const auto bound = [&](Bound which, double current) {
        // Decided for each bound on its own, so a compiled end can go with a step from the tree.
        if (const CPrecompiledRealExpression* compiled = CompiledBound(range, which))
            return compiled->Evaluate(tables);
        return EvaluateBound(TreeBound(range, which), tables, current);
    };
    // Both pointers are fetched once for the whole loop, so the compiled forms of the range must
    // stay in place until it ends.
    const CPrecompiledLValueSimple* target = range.GetCompiledTarget();
    const CPrecompiledRealExpressionVariable* value = range.GetCompiledValue();
    const double from = bound(Bound::kFrom, 1.0);
    // Needs no case for the subject iterator, whose end is a constant fixed when the range was
    // compiled; Execute asks the tables at each start instead.
    const double to = bound(Bound::kTo, 1.0);
    const double step = bound(Bound::kStep, 1.0);
    RunCountingLoop(
        range, from, to, step, bound,
        [&](double x) {
            // Writing and reading back fall to the tree variable independently of each other; both
            // ways reach the same variable, so they can be mixed.
            if (target)
                target->SetReal(tables, x);
            else
                variable->SetValue(tables, CValueReal(x));
        },
        [&] { return value ? value->Evaluate(tables) : variable->EvaluateReal(tables); },
        [&] { m_program->ExecuteCompiled(tables); });
}

void CStatementFOR::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    if (!m_range)
        return;
    // The counter is collected by its name, ahead of the bounds and the body. Without a range the
    // method has already returned, and the body is not collected either.
    collector.CollectVariable(m_range->GetTableName(), 0, source);
    // Any of the three may be null, as a range can leave out bounds or, for the subject iterator,
    // have none.
    for (const CCalcExpression* bound : {m_range->GetFrom(), m_range->GetTo(), m_range->GetStep()})
        if (bound)
            bound->CollectVariables(collector, source);
    m_program->CollectVariables(collector, source);
}

void CStatementFOR::Compile(CMultiVarTable& tables)
{
    // The range keeps the compiled bounds, target and value itself, so this statement has no
    // compiled member to guard as the other loops do.
    if (m_range)
        m_range->Compile(tables);
    m_program->Compile(tables);
}

void CStatementFOR::ReleaseCompiled()
{
    // The range drops its own compiled forms but stays, so the loop can still be interpreted or
    // compiled again.
    if (m_range)
        m_range->FreeCompiled();
    m_program->ReleaseCompiled();
}

void CStatementFOR::Accept(CCalcProgram_visitor& visitor) { visitor.Visit(*this); }
