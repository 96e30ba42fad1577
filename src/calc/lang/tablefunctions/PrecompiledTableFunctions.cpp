/*
 * Evaluates the compiled table functions by moving a context level over the records of the
 * designation and reading the condition and values at each selected record. The level lives in the
 * shared table set, so operands may be evaluated only while it is open. Functions with a real
 * value, apart from the regression slope, go through Aggregate, which tries the prepared plan
 * before iterating. The other finds use FindFirst, while the slope and count visit records through
 * ForEachSelected. Running totals are locals, so nothing carries over in the node from one
 * evaluation to the next.
 */
#include "calc/lang/tablefunctions/PrecompiledTableFunctions.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/TableStatistics.h"

VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionAverage, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionStddev, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionSum, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionProduct, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionMinimum, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionMaximum, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionFind, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledStringExpressionFind, CPrecompiledStringExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionFind, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledColorExpressionFind, CPrecompiledColorExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionRegressionSlope, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionCount, CPrecompiledRealExpression)

namespace {
const CVarTableExpression& DesignationOf(const std::unique_ptr<CVarTableExpression>& designation)
{
    // One shared constant serves every node without a designation. Being static, it outlives any
    // level opened on the returned reference.
    static const CVarTableExpression currentTable;
    return designation ? *designation : currentTable;
}

bool IsSelected(const CPrecompiledBooleanPtr& condition, CMultiVarTable& tables)
{
    // Needs an open level standing on a record, because the condition reads that record. Any
    // nonzero result counts as true.
    return !condition || condition->Evaluate(tables) != 0;
}

// Calls visit at every selected record of the designation, in a level opened for this run.
template <class TVisit>
void ForEachSelected(const std::unique_ptr<CVarTableExpression>& designation,
                     const CPrecompiledBooleanPtr& condition, CMultiVarTable& tables, TVisit visit)
{
    // Next is called before the first visit, so a table without records gives no visit at all.
    for (CVarTableIteration level(tables, DesignationOf(designation)); level.Next();)
        if (IsSelected(condition, tables))
            visit();
}

// The value at the first selected record, the default of its type when there is none. The
// level is closed right after that record.
template <class TValue>
auto FindFirst(const std::unique_ptr<CVarTableExpression>& designation,
               const CPrecompiledBooleanPtr& condition, const std::unique_ptr<TValue>& value,
               CMultiVarTable& tables) -> decltype(CompiledValue(value, tables))
{
    for (CVarTableIteration level(tables, DesignationOf(designation)); level.Next();)
        if (IsSelected(condition, tables))
            return CompiledValue(value, tables);
    return {};
}

// The aggregate over the values at the selected records: through the plan when it applies.
template <class TAggregate>
double Aggregate(const std::unique_ptr<CVarTableExpression>& designation,
                 const CPrecompiledBooleanPtr& condition, const CPrecompiledRealPtr& value,
                 const std::unique_ptr<CColumnConditionPlan>& plan, CMultiVarTable& tables)
{
    double result = 0;
    // When the plan declines, its result is ignored and the iteration below starts afresh with a
    // new aggregate.
    if (plan && plan->Evaluate<TAggregate>(DesignationOf(designation), tables, result))
        return result;
    TAggregate aggregate;
    for (CVarTableIteration level(tables, DesignationOf(designation)); level.Next();) {
        if (!IsSelected(condition, tables))
            continue;
        aggregate.Add(CompiledReal(value, tables));
        // Decided at compile time per aggregate. With 4 and 7 at the selected records, a sum goes
        // on to 11, while an aggregate that stops at the first ends with 4.
        if constexpr (TAggregate::kStopsAtFirst)
            break;
    }
    // With no record selected, this is the result of an aggregate that was never added to, such as
    // 1 for a product.
    return aggregate.GetResult();
}
}  // namespace

#define VX_PRECOMPILED_AGGREGATE(Name, TAggregate)                                         \
    double Name::Evaluate(CMultiVarTable& tables) const                                    \
    {                                                                                      \
        return Aggregate<TAggregate>(m_designation, m_condition, m_value, m_plan, tables); \
    }

// The real find is listed with the aggregates so that it can use the plan too, which FindFirst
// does not consult.
VX_PRECOMPILED_AGGREGATE(CPrecompiledRealExpressionAverage, CAverageAggregate)
VX_PRECOMPILED_AGGREGATE(CPrecompiledRealExpressionSum, CSumAggregate)
VX_PRECOMPILED_AGGREGATE(CPrecompiledRealExpressionProduct, CProductAggregate)
VX_PRECOMPILED_AGGREGATE(CPrecompiledRealExpressionMinimum, CMinimumAggregate)
VX_PRECOMPILED_AGGREGATE(CPrecompiledRealExpressionMaximum, CMaximumAggregate)
VX_PRECOMPILED_AGGREGATE(CPrecompiledRealExpressionStddev, CStandardDeviationSums)
VX_PRECOMPILED_AGGREGATE(CPrecompiledRealExpressionFind, CFirstValue)

#undef VX_PRECOMPILED_AGGREGATE

double CPrecompiledRealExpressionRegressionSlope::Evaluate(CMultiVarTable& tables) const
{
    CRegressionSums sums;
    ForEachSelected(m_designation, m_condition, tables, [&] {
        // Held in a local so that x is evaluated before y; C++ does not fix the order of function
        // arguments.
        const double x = CompiledReal(m_value, tables);
        sums.Add(x, CompiledReal(m_secondValue, tables));
    });
    return sums.GetSlope();
}

std::string CPrecompiledStringExpressionFind::Evaluate(CMultiVarTable& tables) const
{
    // Yields the empty text when no record is selected.
    return FindFirst(m_designation, m_condition, m_value, tables);
}

int CPrecompiledBooleanExpressionFind::Evaluate(CMultiVarTable& tables) const
{
    return FindFirst(m_designation, m_condition, m_value, tables);
}

int32_t CPrecompiledColorExpressionFind::Evaluate(CMultiVarTable& tables) const
{
    return FindFirst(m_designation, m_condition, m_value, tables);
}

double CPrecompiledRealExpressionCount::Evaluate(CMultiVarTable& tables) const
{
    // The binding is checked before its table is read, since the set may have changed since
    // compiling. If it no longer fits, the records are counted one by one.
    if (!m_condition && m_table.m_table && tables.IsBindingCurrent(m_table))
        return m_table.m_table->GetRecordCount();
    // The visits below add to this same variable, so the plan has to leave it at 0 whenever it
    // returns false.
    double count = 0;
    if (m_plan && m_plan->Evaluate<CCountAggregate>(DesignationOf(m_designation), tables, count))
        return count;
    ForEachSelected(m_designation, m_condition, tables, [&] { count += 1; });
    return count;
}
