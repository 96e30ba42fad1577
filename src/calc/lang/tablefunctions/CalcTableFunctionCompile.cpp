// The compile operations of the table functions.

#include "calc/lang/tablefunctions/CalcTableFunction.h"

#include "calc/lang/CalcCompileSupport.h"
#include "calc/lang/PrecompiledConstants.h"
#include "calc/lang/VarTableExpression.h"
#include "calc/lang/tablefunctions/PrecompiledTableFunctions.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/values/Value.h"

#include <memory>

namespace {
// A clone of the designation, the current table when there is none.
CVarTableExpression* CloneDesignation(const CVarTableExpression* designation)
{
    return designation ? designation->Clone() : new CVarTableExpression();
}

// The condition compiled as a boolean; a True form when there is none.
CPrecompiledBooleanExpression* CompileCondition(const CCalcExpression* condition,
                                                CMultiVarTable& tables)
{
    return condition ? condition->CompileBoolean(tables) : new CPrecompiledBooleanExpressionTrue();
}

// The table the innermost level stands on, bound by name; no table for a designation that has
// none of its own (an iterator's table lives only while its level does).
CPrecompiledBinding BindLevelTable(const CVarTableExpression& designation, CMultiVarTable& tables)
{
    if (designation.IsIterator() || tables.GetContextCount() == 0)
        return {};
    CVarTable* table = tables.FindTable(tables.GetCurrentTableName());
    return table ? tables.BindTable(table, -1) : CPrecompiledBinding();
}

// A table function of the real family: the condition and the value compiled in a level of
// the designation's clone, which the compiled form keeps.
template <class T>
T* CompileAggregate(CVarTableExpression* designation, const CCalcExpression* condition,
                    const CCalcExpression* value, CMultiVarTable& tables)
{
    std::unique_ptr<CVarTableExpression> owned(designation);
    CVarTableIteration level(tables, *owned);
    CPrecompiledBooleanExpression* compiledCondition = CompileCondition(condition, tables);
    T* compiled = new T(owned.release(), compiledCondition, CompileRealOf(value, tables));
    compiled->MakePlan(tables.GetContextCount() - 1);
    return compiled;
}

// find in the result type of TCompile.
template <class TFind, class TCompile>
TFind* CompileFind(CVarTableExpression* designation, const CCalcExpression* condition,
                   const CCalcExpression* value, CMultiVarTable& tables)
{
    std::unique_ptr<CVarTableExpression> owned(designation);
    CVarTableIteration level(tables, *owned);
    CPrecompiledBooleanExpression* compiledCondition = CompileCondition(condition, tables);
    TFind* compiled = new TFind(owned.release(), compiledCondition, TCompile::Of(value, tables));
    compiled->MakePlan(tables.GetContextCount() - 1);
    return compiled;
}
} // namespace

CPrecompiledRealExpression* CCalcGFun::CompileReal(CMultiVarTable& tables) const
{
    const auto orDefault = [&](auto* node) {
        return CompiledOrDefault(node, [&] { return CCalcExpression::CompileReal(tables); });
    };
    const CCalcExpression* condition = m_condition.get();
    const CCalcExpression* value = m_argument1.get();
    switch (m_code) {
    case kCount: {
        std::unique_ptr<CVarTableExpression> designation(CloneDesignation(m_designation.get()));
        CVarTableIteration level(tables, *designation);
        const CPrecompiledBinding table = BindLevelTable(*designation, tables);
        CPrecompiledBooleanExpression* compiledCondition = CompileBooleanOf(condition, tables);
        if (condition && !compiledCondition)
            return CCalcExpression::CompileReal(tables);
        auto* count =
            new CPrecompiledRealExpressionCount(designation.release(), table, compiledCondition);
        count->MakePlan(tables.GetContextCount() - 1);
        return count;
    }
    case kAverage:
        return orDefault(CompileAggregate<CPrecompiledRealExpressionAverage>(
            CloneDesignation(m_designation.get()), condition, value, tables));
    case kStddev:
        return orDefault(CompileAggregate<CPrecompiledRealExpressionStddev>(
            CloneDesignation(m_designation.get()), condition, value, tables));
    case kSum:
        return orDefault(CompileAggregate<CPrecompiledRealExpressionSum>(
            CloneDesignation(m_designation.get()), condition, value, tables));
    case kProduct:
        return orDefault(CompileAggregate<CPrecompiledRealExpressionProduct>(
            CloneDesignation(m_designation.get()), condition, value, tables));
    case kMinimum:
        return orDefault(CompileAggregate<CPrecompiledRealExpressionMinimum>(
            CloneDesignation(m_designation.get()), condition, value, tables));
    case kMaximum:
        return orDefault(CompileAggregate<CPrecompiledRealExpressionMaximum>(
            CloneDesignation(m_designation.get()), condition, value, tables));
    case kRegressionSlope: {
        std::unique_ptr<CVarTableExpression> designation(CloneDesignation(m_designation.get()));
        CVarTableIteration level(tables, *designation);
        CPrecompiledBooleanExpression* compiledCondition = CompileCondition(condition, tables);
        CPrecompiledRealExpression* x = CompileRealOf(value, tables);
        return orDefault(new CPrecompiledRealExpressionRegressionSlope(
            designation.release(), compiledCondition, x, CompileRealOf(m_argument2.get(), tables)));
    }
    case kFind:
        if (!IsAssignableType(kTypeReal, GetType(tables)))
            return nullptr;
        return orDefault(CompileFind<CPrecompiledRealExpressionFind, CCompileReal>(
            CloneDesignation(m_designation.get()), condition, value, tables));
    default:
        // median and the correlations have no form of their own.
        return CCalcExpression::CompileReal(tables);
    }
}

CPrecompiledStringExpression* CCalcGFun::CompileString(CMultiVarTable& tables) const
{
    if (m_code != kFind || GetType(tables) != kTypeString)
        return CCalcExpression::CompileString(tables);
    return CompiledOrDefault(
        CompileFind<CPrecompiledStringExpressionFind, CCompileString>(
            CloneDesignation(m_designation.get()), m_condition.get(), m_argument1.get(), tables),
        [&] { return CCalcExpression::CompileString(tables); });
}

CPrecompiledColorExpression* CCalcGFun::CompileColor(CMultiVarTable& tables) const
{
    if (m_code != kFind || GetType(tables) != kTypeColor)
        return CCalcExpression::CompileColor(tables);
    return CompiledOrDefault(
        CompileFind<CPrecompiledColorExpressionFind, CCompileColor>(
            CloneDesignation(m_designation.get()), m_condition.get(), m_argument1.get(), tables),
        [&] { return CCalcExpression::CompileColor(tables); });
}

CPrecompiledBooleanExpression* CCalcGFun::CompileBoolean(CMultiVarTable& tables) const
{
    if (m_code != kFind || GetType(tables) != kTypeBoolean)
        return CCalcExpression::CompileBoolean(tables);
    return CompiledOrDefault(
        CompileFind<CPrecompiledBooleanExpressionFind, CCompileBoolean>(
            CloneDesignation(m_designation.get()), m_condition.get(), m_argument1.get(), tables),
        [&] { return CCalcExpression::CompileBoolean(tables); });
}
