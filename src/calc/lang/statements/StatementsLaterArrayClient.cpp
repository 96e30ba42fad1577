/*
 * Implements three statements of the calc language: one that hands a program to the host to run
 * after a delay, one that declares an array table over a numeric range, and one that takes the
 * current client out of its treatment. Check runs against the variable tables first and reports
 * mistakes through ShowMessage; Execute then does the work and silently gives up when something it
 * needs is absent. The delayed statement captures the table names and records of the current
 * context, since these are needed when its program runs later. The array statement defines its
 * table during Check as well as during Execute, both through Define. The tables' check mode marks
 * a dry run, in which nothing is scheduled and no client is removed.
 */
#include "calc/lang/statements/StatementsLaterArrayClient.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/CalcOwnedObjects.h"
#include "calc/lang/CalcVisitors.h"
#include "calc/lang/LanguageHost.h"
#include "calc/lang/VarTableExpression.h"
#include "calc/lang/front/SourceLine.h"
#include "calc/lang/statements/CalcProgram.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/messages/Message.h"
#include "platform/LoopThread.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {
// The delay of a later statement in milliseconds, held far inside the clock's range so that the
// due time can never overflow: about 146 million years either way.
constexpr double kMaxDelayMilliseconds = 4.6e18;

// Turns a delay into an absolute time on the loop clock. With the clock at 10000, 2.5 seconds
// gives 12500; a negative delay gives a time already past.
int64_t DueMilliseconds(double seconds)
{
    double delay = seconds * 1000.0;
    // A delay that is not a number runs at once.
    if (std::isnan(delay))
        delay = 0;
    // Converting a double outside the int64_t range is undefined, so the clamp must come before
    // the cast. It also brings infinities into range, but would let a NaN through, hence the test
    // above.
    delay = std::clamp(delay, -kMaxDelayMilliseconds, kMaxDelayMilliseconds);
    const int64_t now = GetLoopMilliseconds();
    const int64_t offset = static_cast<int64_t>(delay);
    // now is never negative and at most a few centuries of milliseconds.
    if (offset > 0 && now > INT64_MAX - offset)
        return INT64_MAX;
    return now + offset;
}
}  // namespace

VX_IMPLEMENT_CLASS(CStatementLATER, CCalcStatement)

CStatementLATER::CStatementLATER() : CStatementLATER(kOnce, nullptr, nullptr) {}

// Takes ownership of both pointers. Seconds may stay null, which Check and Execute test for, while
// the program is dereferenced without a test and so must never be null.
CStatementLATER::CStatementLATER(int32_t kind, CCalcExpression* seconds, CCalcProgram* program)
    : m_kind(kind), m_seconds(seconds), m_program(ProgramOrEmpty(program))
{
}

// The owned parts are cloned because unique_ptr members cannot be copied; the copy can then
// outlive its source.
CStatementLATER::CStatementLATER(const CStatementLATER& source)
    : CCalcStatement(source),
      m_kind(source.m_kind),
      m_seconds(CloneOwned(source.m_seconds)),
      m_program(CloneOwned(source.m_program))
{
}

CStatementLATER::~CStatementLATER() = default;

CStatementLATER* CStatementLATER::Clone() const { return new CStatementLATER(*this); }

// The order is kind, seconds, program, and both branches must keep to it or stored data can no
// longer be read.
void CStatementLATER::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(m_kind);
        StoreObject(ar, m_seconds.get());
        m_program->Serialize(ar);
        return;
    }
    // Everything is read into locals first, so an exception part way through leaves the statement
    // as it was.
    const int32_t kind = ReadInt32InRange(ar, kOnce, kRepeat);
    auto seconds = LoadRequired<CCalcExpression>(ar);
    auto program = LoadProgramInPlace(ar);
    m_kind = kind;
    m_seconds = std::move(seconds);
    m_program = std::move(program);
}

bool CStatementLATER::Check(CMultiVarTable& tables) const
{
    if (!m_seconds)
        return false;
    // The type is tested before the expression itself is checked; both real and integer delays are
    // accepted.
    const int32_t type = m_seconds->GetType(tables);
    if (type != kTypeReal && type != kTypeInt) {
        // Sets the current source line to that of the delay expression before the message is
        // shown.
        CurrentSourceLine() = m_seconds->GetLine();
        ShowMessage("Later expression has wrong type");
        return false;
    }
    // The program is checked only if the delay expression passes.
    return m_seconds->Check(tables) && m_program->Check(tables);
}

void CStatementLATER::Execute(CMultiVarTable& tables) const
{
    if (!m_seconds)
        return;
    // Here the delay is evaluated only to exercise the expression; its value is dropped and no
    // event is added.
    if (tables.IsCheckMode()) {
        // The dry run runs the delayed program at once.
        m_seconds->EvaluateReal(tables);
        m_program->Execute(tables);
        return;
    }
    // Names and records together describe the context levels at this moment, and go to the host
    // with the event.
    std::vector<std::string> names;
    CLongArray records;
    // A level of a temporary iterator table cannot be restored later.
    if (!tables.GetContexts(names, records))
        return;
    const int64_t due = DueMilliseconds(m_seconds->EvaluateReal(tables));
    GetLanguageHost().AddLaterEvent(tables.GetTreatmentNumber(), due, names, records, m_kind,
                                    *m_seconds, *m_program);
}

void CStatementLATER::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    if (m_seconds)
        m_seconds->CollectVariables(collector, source);
    m_program->CollectVariables(collector, source);
}

void CStatementLATER::Accept(CCalcProgram_visitor& visitor) { visitor.Visit(*this); }

// ---------------------------------------------------------------------------------------------

VX_IMPLEMENT_CLASS(CStatementArray, CCalcStatement)

CStatementArray::CStatementArray() : m_typeCode(kTypeReal) {}

CStatementArray::CStatementArray(int32_t typeCode, CVarTableExpression* designation)
    : m_typeCode(typeCode), m_designation(designation)
{
}

CStatementArray::CStatementArray(const CStatementArray& source)
    : CCalcStatement(source),
      m_typeCode(source.m_typeCode),
      m_designation(CloneOwned(source.m_designation))
{
}

CStatementArray::~CStatementArray() = default;

CStatementArray* CStatementArray::Clone() const { return new CStatementArray(*this); }

// Stores the type code, then the designation.
void CStatementArray::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(m_typeCode);
        StoreObject(ar, m_designation.get());
        return;
    }
    const int32_t typeCode = ReadInt32InRange(ar, kTypeReal, kTypeColor);
    auto designation = LoadRequired<CVarTableExpression>(ar);
    // Tested while the designation is still a local, so a rejected one never replaces the present
    // member.
    if (!designation->IsIterator())
        throw CArchiveException(CArchiveException::badSchema, "array without bounds");
    m_typeCode = typeCode;
    m_designation = std::move(designation);
}

// Besides validating, a successful check defines the array, so that statements checked afterwards
// can find it.
bool CStatementArray::Check(CMultiVarTable& tables) const
{
    if (!m_designation)
        return false;
    const std::string& name = m_designation->GetTableName();
    if (!m_designation->Check(tables)) {
        ShowMessage("array variable already defined " + name);
        return false;
    }
    // Defaults for bounds that are not given: with 24 subjects the range is 1 to 24 in steps of 1.
    double from = 1, to = tables.GetNumSubjects(), step = 1;
    if (m_designation->GetKind() == CVarTableExpression::kRangeIterator) {
        // Pairs each bound with its message and the variable it overwrites, so one loop serves all
        // three. If only the upper bound is given, as 10, the result is 1 to 10 in steps of 1.
        const struct {
            const CCalcExpression* bound;
            const char* message;
            double* value;
        } bounds[] = {
            {m_designation->GetFrom(), "array variable: unknown Min ", &from},
            {m_designation->GetTo(), "array variable: unknown Max ", &to},
            {m_designation->GetStep(), "array variable: unknown Inc ", &step},
        };
        for (const auto& [bound, message, value] : bounds) {
            if (!bound)
                continue;
            // A bound is evaluated only after its own check has passed.
            if (!bound->Check(tables)) {
                ShowMessage(message + name);
                return false;
            }
            *value = bound->EvaluateReal(tables);
        }
        // Written as a negation so that a NaN step is refused along with zero and negative ones.
        if (!(step > 0)) {
            CurrentSourceLine() = m_designation->GetLine();
            ShowMessage("Increment of array variable must be strictly positive");
            return false;
        }
    }
    Define(tables, from, to, step);
    return true;
}

// Evaluates the bounds afresh, as their values may differ from those seen during Check; absent
// bounds keep the same defaults.
void CStatementArray::Execute(CMultiVarTable& tables) const
{
    if (!m_designation)
        return;
    double from = 1, to = tables.GetNumSubjects(), step = 1;
    if (m_designation->GetKind() == CVarTableExpression::kRangeIterator) {
        if (const CCalcExpression* bound = m_designation->GetFrom())
            from = bound->EvaluateReal(tables);
        if (const CCalcExpression* bound = m_designation->GetTo())
            to = bound->EvaluateReal(tables);
        if (const CCalcExpression* bound = m_designation->GetStep())
            step = bound->EvaluateReal(tables);
    }
    Define(tables, from, to, step);
}

// The prototype conveys the element type to the table and is destroyed on return. If no value can
// be created for the type code, no array is defined.
void CStatementArray::Define(CMultiVarTable& tables, double from, double to, double step) const
{
    const std::unique_ptr<CValue> prototype(CreateValue(m_typeCode));
    if (prototype)
        tables.DefineArray(m_designation->GetTableName(), from, to, step, *prototype);
}

// A compiled run passes over the declaration: bounds are not evaluated and Define is not called.
void CStatementArray::ExecuteCompiled(CMultiVarTable&) const {}

void CStatementArray::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    if (m_designation)
        collector.CollectArray(m_designation->GetTableName(), 0, source);
}

void CStatementArray::Accept(CCalcProgram_visitor& visitor) { visitor.Visit(*this); }

// ---------------------------------------------------------------------------------------------

VX_IMPLEMENT_CLASS(CStatementClientDropout, CCalcStatement)

CStatementClientDropout::CStatementClientDropout() : CStatementClientDropout(kRelease) {}

CStatementClientDropout::CStatementClientDropout(int32_t kind) : m_kind(kind) {}

CStatementClientDropout* CStatementClientDropout::Clone() const
{
    return new CStatementClientDropout(*this);
}

void CStatementClientDropout::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring())
        ar.WriteInt32(m_kind);
    else
        m_kind = ReadInt32InRange(ar, kRelease, kReplace);
}

bool CStatementClientDropout::Check(CMultiVarTable& tables) const
{
    // These two kinds are refused whatever the current table; other kinds go on to the table test.
    switch (m_kind) {
    case kRelease: ShowMessage("clientrelease not yet implemented"); return false;
    case kReplace: ShowMessage("clientreplace not yet implemented"); return false;
    default: break;
    }
    const std::string current = tables.GetCurrentTableName();
    // The presence of a subjects table tells a treatment from a questionnaire. A treatment allows
    // the subjects or the clients table, a questionnaire only the clients table.
    if (tables.FindTable(g_tableSubjects)) {
        if (current != g_tableSubjects && current != g_tableClients) {
            ShowMessage(
                "In treatments, dropout commands (clientrelease,...) have to run in the "
                "subjects or in the clients table");
            return false;
        }
    } else if (current != g_tableClients) {
        ShowMessage(
            "In questionnaires, dropout commands (clientrelease,...) have to run in the "
            "clients table");
        return false;
    }
    return true;
}

// Works out a zero-based client index from the current context, then asks the host to remove that
// client. In any other table it does nothing.
void CStatementClientDropout::Execute(CMultiVarTable& tables) const
{
    if (tables.IsCheckMode() || tables.GetContextCount() == 0)
        return;
    std::string current;
    int record = -1;
    tables.GetCurrentContext(current, record);
    int clientIndex = -1;
    if (current == g_tableSubjects) {
        CValueReal number;
        if (!tables.GetVariable(g_varClientNumber, number, 0))
            return;
        const double index = number.GetValue() - 1;
        // The client number counts from 1, so 5 becomes index 4 and 0 becomes -1, which is
        // refused. The negated test also stops NaN, and the upper limit keeps the cast to int
        // defined.
        if (!(index >= 0 && index <= INT_MAX))
            return;
        clientIndex = int(index);
    } else if (current == g_tableClients) {
        CValueReal treatment;
        if (!tables.GetVariable(g_varTreatmentNumber, treatment, 0) || treatment.GetValue() == -1 ||
            record < 0)
            return;
        // In the clients table the current record is itself the index, so nothing is subtracted.
        clientIndex = record;
    } else {
        return;
    }
    // Taking the client out may change the set's levels: they are put back afterwards.
    CVarTableContextSaver saved(tables);
    // The saver above must be constructed before this call and stay in scope through it, since it
    // restores the levels when it is destroyed.
    GetLanguageHost().RemoveClientFromTreatment(clientIndex, 1);
}

void CStatementClientDropout::Accept(CCalcProgram_visitor& visitor) { visitor.Visit(*this); }
