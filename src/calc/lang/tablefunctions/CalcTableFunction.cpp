// The table function node: check, evaluation over a table's records, text and stored form
// (compiling it: CalcTableFunctionCompile.cpp).

#include "calc/lang/tablefunctions/CalcTableFunction.h"

#include "calc/lang/CalcNodeSupport.h"
#include "calc/lang/CalcVisitors.h"
#include "calc/lang/VarTableExpression.h"
#include "calc/lang/tablefunctions/AggregateMemo.h"
#include "calc/lang/front/SourceLine.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/TableStatistics.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "core/objects/VersionArchive.h"

#include <memory>
#include <vector>

VX_IMPLEMENT_CLASS(CCalcGFun, CCalcExpression)

namespace {
// Indexed by the function code, so the order must follow the codes. GetText also takes the
// function's name from here, so a change of wording before the bracket changes the program text.
const char* const kTableFunctionUsage[] = {
    "count([b])",
    "average([b,]r)",
    "stddev([b,]r)",
    "sum([b,]r)",
    "product([b,]r)",
    "minimum([b,]r)",
    "maximum([b,]r)",
    "median([b,]r)",
    "find([b,]r)",
    "regressionslope([b,]r1,r2)",
    "pearsoncorr([b,]r1,r2)",
    "spearmancorr([b,]r1,r2)",
};

// Holds only while the codes from kCount to kSpearmanCorr stay contiguous; a code added outside
// that range would evaluate to a reset value.
bool IsKnownCode(int32_t code)
{
    return code >= CCalcGFun::kCount && code <= CCalcGFun::kSpearmanCorr;
}

bool HasTwoValues(int32_t code)
{
    return code >= CCalcGFun::kRegressionSlope && code <= CCalcGFun::kSpearmanCorr;
}

// A missing argument counts as 0 instead of being dereferenced, since Check, which demands it, is
// a separate call.
double ArgumentReal(const std::unique_ptr<CCalcExpression>& argument, CMultiVarTable& tables)
{
    return argument ? argument->EvaluateReal(tables) : 0.0;
}
}  // namespace

CCalcGFun::CCalcGFun() : m_code(0), m_resultType(kTypeNone) {}

CCalcGFun::CCalcGFun(int32_t line, int32_t code, CCalcExpression* condition,
                     CCalcExpression* argument1, CCalcExpression* argument2)
    : m_code(code),
      m_condition(condition),
      m_argument1(argument1),
      m_argument2(argument2),
      m_resultType(kTypeNone)
{
    m_line = line;
}

// Puts a designation in front of a call already built. The call must be non-null and allocated
// with new: its condition and arguments are moved out and the emptied node is deleted here, so the
// caller must not use it again.
CCalcGFun::CCalcGFun(int32_t line, CVarTableExpression* designation, CCalcGFun* call)
    : m_code(call->m_code),
      m_designation(designation),
      m_condition(std::move(call->m_condition)),
      m_argument1(std::move(call->m_argument1)),
      m_argument2(std::move(call->m_argument2)),
      m_resultType(kTypeNone)
{
    m_line = line;
    delete call;
}

// The cached result type isn't copied, so the clone works it out for the tables it is used with.
// The memo isn't copied either, and the clone makes one from its own tree.
CCalcGFun::CCalcGFun(const CCalcGFun& source)
    : CCalcExpression(source),
      m_code(source.m_code),
      m_designation(CloneOwned(source.m_designation)),
      m_condition(CloneOwned(source.m_condition)),
      m_argument1(CloneOwned(source.m_argument1)),
      m_argument2(CloneOwned(source.m_argument2)),
      m_resultType(kTypeNone)
{
}

CCalcGFun::~CCalcGFun() = default;

const char* CCalcGFun::GetUsageText() const { return CatalogueText(kTableFunctionUsage, m_code); }

void CCalcGFun::Serialize(CVersionArchive& ar)
{
    CCalcExpression::Serialize(ar);
    SerializeInt32(ar, m_code);
    if (ar.IsStoring()) {
        StoreObject(ar, m_designation.get());
        SerializeExpressions(ar, {&m_condition, &m_argument1, &m_argument2});
        ar.WriteInt32(m_resultType);
        return;
    }
    std::unique_ptr<CVarTableExpression> designation = LoadOwned<CVarTableExpression>(ar);
    SerializeExpressions(ar, {&m_condition, &m_argument1, &m_argument2});
    const int32_t resultType = ReadInt32InRange(ar, kTypeNone, kTypeColor);
    m_designation = std::move(designation);
    m_resultType = resultType;
    // The memo was collected from the expressions just replaced. Clearing the flag too makes Memo
    // examine the loaded tree; with the flag left set, a null memo would be taken as the final
    // answer.
    m_memo.reset();
    m_memoMade = false;
}

EEXObject* CCalcGFun::Clone() const { return new CCalcGFun(*this); }

std::string CCalcGFun::GetText() const
{
    std::string prefix;
    if (m_designation && m_designation->IsNamedTable())
        prefix = m_designation->GetTableName() + ".";
    return prefix + CallText(CallName(GetUsageText()),
                             {m_condition.get(), m_argument1.get(), m_argument2.get()});
}

void CCalcGFun::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }

const CVarTableExpression& CCalcGFun::Designation() const
{
    static const CVarTableExpression currentTable;
    return m_designation ? *m_designation : currentTable;
}

void CCalcGFun::Evaluate(CMultiVarTable& tables, CValue& out) const
{
    // find is handled apart because its result has the type of its argument, whereas the other
    // known codes give a real. It also never uses the memo.
    if (m_code == kFind)
        EvaluateFind(tables, out);
    else if (IsKnownCode(m_code))
        out.Assign(CValueReal(Aggregate(tables)));
    else
        out.Reset();
}

double CCalcGFun::Aggregate(CMultiVarTable& tables) const
{
    // Not implemented: the check refuses them.
    if (m_code == kPearsonCorr || m_code == kSpearmanCorr)
        return 0;
    // The level must be open before the memo is asked, because the stamp takes the function's
    // table from the innermost context. An early return closes the level again through its
    // destructor.
    CVarTableIteration level(tables, Designation());
    CAggregateMemo* memo = Memo();
    if (double kept = 0; memo && memo->Find(tables, kept))
        return kept;
    const double result = AggregateOver(level, tables);
    if (memo)
        memo->Keep(result);
    return result;
}

CAggregateMemo* CCalcGFun::Memo() const
{
    // The flag tells a function not examined yet from one examined and refused, where m_memo is
    // null as well. Without it a refused function would have its tree walked at every evaluation.
    if (!m_memoMade) {
        m_memo = CAggregateMemo::Make(*this);
        m_memoMade = true;
    }
    return m_memo.get();
}

// Expects a level that hasn't been advanced yet and runs it to its end. With values 2, 5 and 9 and
// a condition true for the first two, x is 2 and then 5, and the 9 is never evaluated.
double CCalcGFun::AggregateOver(CVarTableIteration& level, CMultiVarTable& tables) const
{
    CTableAggregate aggregate;
    CStandardDeviationSums deviation;
    CRegressionSums regression;
    std::vector<double> medianValues;
    while (level.Next()) {
        if (m_condition && !m_condition->EvaluateBoolean(tables))
            continue;
        // count has no value to read, so a 0 is added just to raise the number of entries; any
        // argument given to it is not evaluated.
        if (m_code == kCount) {
            aggregate.Add(0);
            continue;
        }
        const double x = ArgumentReal(m_argument1, tables);
        aggregate.Add(x);
        if (m_code == kStddev)
            deviation.Add(x);
        else if (m_code == kMedian)
            medianValues.push_back(x);
        else if (m_code == kRegressionSlope)
            regression.Add(x, ArgumentReal(m_argument2, tables));
    }
    switch (m_code) {
    case kCount: return aggregate.GetCount();
    case kAverage: return aggregate.GetAverage();
    case kStddev: return deviation.GetResult();
    case kSum: return aggregate.GetSum();
    case kProduct: return aggregate.GetProduct();
    case kMinimum: return aggregate.GetMinimum();
    case kMaximum: return aggregate.GetMaximum();
    case kMedian: return Median(medianValues);
    case kRegressionSlope: return regression.GetSlope();
    default: return 0;
    }
}

void CCalcGFun::EvaluateFind(CMultiVarTable& tables, CValue& out) const
{
    bool found = false;
    // The records after the first selected one are still visited: their conditions are
    // evaluated (and may draw random numbers) but not used.
    for (CVarTableIteration level(tables, Designation()); level.Next();) {
        // The condition stands to the left of found so that it is still evaluated after a match;
        // swapping the two would skip those evaluations and change the sequence of random draws.
        if ((m_condition && !m_condition->EvaluateBoolean(tables)) || found)
            continue;
        found = true;
        if (m_argument1)
            m_argument1->Evaluate(tables, out);
        else
            out.Reset();
    }
    if (found)
        return;
    // Nothing was selected, so the result is a newly created value of the function's type, or a
    // reset one if no such value can be made. The loop's level is closed by now, and GetType may
    // open one of its own.
    if (const std::unique_ptr<CValue> none{CreateValue(GetType(tables))})
        out.Assign(*none);
    else
        out.Reset();
}

int32_t CCalcGFun::GetType(CMultiVarTable& tables) const
{
    // Once determined, the type is returned without looking at the tables again, and that includes
    // a type read from a stream. A find without argument stays at kTypeNone.
    if (m_resultType != kTypeNone || !IsKnownCode(m_code))
        return m_resultType;
    if (m_code != kFind) {
        m_resultType = kTypeReal;
    } else if (m_argument1) {
        // The argument may name columns of the designated table, so its type is asked for with
        // that table's level open.
        CVarTableIteration level(tables, Designation());
        m_resultType = m_argument1->GetType(tables);
    }
    return m_resultType;
}

// An absent optional child passes, and an absent required one falls through to the message. A
// child that fails its own check returns at once, without the wrong type message on top.
bool CCalcGFun::CheckChild(const CCalcExpression* child, bool required, int32_t wanted,
                           CMultiVarTable& tables) const
{
    if (!child && !required)
        return true;
    if (child && !child->Check(tables))
        return false;
    if (child && IsAssignableType(wanted, child->GetType(tables)))
        return true;
    CurrentSourceLine() = m_line;
    ShowMessage(std::string("Argument of ") + GetUsageText() + " has wrong type");
    return false;
}

bool CCalcGFun::Check(CMultiVarTable& tables) const
{
    if (m_code == kPearsonCorr || m_code == kSpearmanCorr) {
        CurrentSourceLine() = m_line;
        ShowMessage(" pearsoncorr und spearmancorr not yet implemented. ");
        return false;
    }
    const CVarTableExpression& designation = Designation();
    if (!CheckNotIterator(designation) || !designation.Check(tables))
        return false;
    // find takes any type that its result type (the argument's, once cached) accepts.
    const int32_t wanted = m_code == kFind ? GetType(tables) : kTypeReal;
    // Opened only after the designation has passed its check, and kept open while the children are
    // checked, since they are evaluated at this level too.
    CVarTableIteration level(tables, designation);
    bool passed = CheckChild(m_condition.get(), false, kTypeBoolean, tables);
    // CheckChild stands before && passed so that it runs even after an earlier failure, and one
    // check can report several wrong arguments. Only count may go without its first argument.
    passed = CheckChild(m_argument1.get(), m_code != kCount, wanted, tables) && passed;
    passed = CheckChild(m_argument2.get(), HasTwoValues(m_code), kTypeReal, tables) && passed;
    return passed;
}

void CCalcGFun::CollectVariables(CMultiVarTable& collector, CMultiVarTable& source) const
{
    // The level is opened on the collector, not on the source, and stays open while the children
    // add their variables; the source is just passed on.
    CVarTableIteration level(collector, Designation());
    for (const CCalcExpression* child : {m_condition.get(), m_argument1.get(), m_argument2.get()})
        if (child)
            child->CollectVariables(collector, source);
}
