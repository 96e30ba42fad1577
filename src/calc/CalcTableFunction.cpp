/*
 * Builds, copies, archives and prints the call node of a table function. A call is first made from
 * its code and expressions alone; the constructor with a designation then takes those parts over
 * and deletes the first node. The code selects the usage text, which also supplies the function
 * name for printing. The result type starts as kTypeNone in each constructor.
 */
#include "calc/CalcTableFunction.h"

#include "calc/CalcNodeSupport.h"
#include "calc/CalcVisitors.h"
#include "calc/Value.h"
#include "calc/VarTableExpression.h"
#include "core/VersionArchive.h"

VX_IMPLEMENT_CLASS(CCalcGFun, CCalcExpression)

namespace {
// The position of an entry is its function code, so code 3 gives "sum([b,]r)". Codes are archived:
// reordering or inserting entries would change what stored calls print.
const char* const kTableFunctionUsage[] = {
    "count([b])",        "average([b,]r)",   "stddev([b,]r)",
    "sum([b,]r)",        "product([b,]r)",   "minimum([b,]r)",
    "maximum([b,]r)",    "median([b,]r)",    "find([b,]r)",
    "regressionslope([b,]r1,r2)", "pearsoncorr([b,]r1,r2)", "spearmancorr([b,]r1,r2)",
};
} // namespace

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

// The initialisers read from call, so it must not be null, and it must come from new because it is
// deleted below.
CCalcGFun::CCalcGFun(int32_t line, CVarTableExpression* designation, CCalcGFun* call)
    : m_code(call->m_code),
      m_designation(designation),
      m_condition(std::move(call->m_condition)),
      m_argument1(std::move(call->m_argument1)),
      m_argument2(std::move(call->m_argument2)),
      m_resultType(kTypeNone)
{
    m_line = line;
    // The expressions have already moved out and stay alive in this node.
    delete call;
}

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
    // Only 0 to 5 are accepted, so the check-only result codes 6 to 8 cannot be loaded as a cached
    // type.
    const int32_t resultType = ReadInt32InRange(ar, kTypeNone, kTypeColor);
    m_designation = std::move(designation);
    m_resultType = resultType;
}

EEXObject* CCalcGFun::Clone() const { return new CCalcGFun(*this); }

std::string CCalcGFun::GetText() const
{
    std::string prefix;
    // Code 3 on a table named Trades with just a first argument Profit gives "Trades.sum(Profit)";
    // without a named table it gives "sum(Profit)".
    if (m_designation && m_designation->IsNamedTable())
        prefix = m_designation->GetTableName() + ".";
    return prefix + CallText(CallName(GetUsageText()),
                             {m_condition.get(), m_argument1.get(), m_argument2.get()});
}

void CCalcGFun::Accept(CCalcExpression_visitor& visitor) { visitor.Visit(*this); }
