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
std::unique_ptr<CVarTableExpression> CloneDesignation(const CVarTableExpression* designation)
{
    // A default-constructed expression stands for the current table, so callers get a pointer they
    // can dereference in both cases. The compiled form owns this clone, and the node keeps its own
    // designation.
    return designation ? CloneAs(designation) : std::make_unique<CVarTableExpression>();
}

// The condition compiled as a boolean; a True form when there is none.
CPrecompiledBooleanPtr CompileCondition(const CCalcExpression* condition, CMultiVarTable& tables)
{
    // A condition that is present but yields no compiled form stays null here and is not replaced
    // by True. IsSelected takes a null condition as selecting every record, so HasOperands reports
    // such a node as incomplete.
    return condition ? condition->CompileBoolean(tables)
                     : std::make_unique<CPrecompiledBooleanExpressionTrue>();
}

// The table the innermost level stands on, bound by name; no table for a designation that has
// none of its own (an iterator's table lives only while its level does).
CPrecompiledBinding BindLevelTable(const CVarTableExpression& designation, CMultiVarTable& tables)
{
    // A binding without a table makes count iterate instead of reading a record count.
    if (designation.IsIterator() || tables.GetContextCount() == 0)
        return {};
    CVarTable* table = tables.FindTable(tables.GetCurrentTableName());
    return table ? tables.BindTable(table, -1) : CPrecompiledBinding();
}

// A table function of the real family: the condition and the value compiled in a level of
// the designation's clone, which the compiled form keeps.
template <class T>
std::unique_ptr<T> CompileAggregate(std::unique_ptr<CVarTableExpression> designation,
                                    const CCalcExpression* condition, const CCalcExpression* value,
                                    CMultiVarTable& tables)
{
    // The level must be open before the condition and the value are compiled, since they read the
    // record of the innermost level. Moving the pointer into the node below leaves the designation
    // object where it is, so it outlives the level, which closes on return.
    CVarTableIteration level(tables, *designation);
    CPrecompiledBooleanPtr compiledCondition = CompileCondition(condition, tables);
    CPrecompiledRealPtr compiledValue = CompileRealOf(value, tables);
    auto compiled = std::make_unique<T>(std::move(designation), std::move(compiledCondition),
                                        std::move(compiledValue));
    // The innermost level's index is the context count less one, so this must run while the level
    // is open: with one level outside, the new one makes the count 2 and the index 1.
    compiled->MakePlan(tables.GetContextCount() - 1);
    return compiled;
}

// find in the result type of TCompile.
template <class TFind, class TCompile>
std::unique_ptr<TFind> CompileFind(std::unique_ptr<CVarTableExpression> designation,
                                   const CCalcExpression* condition, const CCalcExpression* value,
                                   CMultiVarTable& tables)
{
    CVarTableIteration level(tables, *designation);
    CPrecompiledBooleanPtr compiledCondition = CompileCondition(condition, tables);
    // TCompile sets the type of the compiled value, which must match the value type that the
    // constructor of TFind takes.
    auto compiledValue = TCompile::Of(value, tables);
    auto compiled = std::make_unique<TFind>(std::move(designation), std::move(compiledCondition),
                                            std::move(compiledValue));
    // Only the find of real values gets a plan here. For string, color and boolean values MakePlan
    // does nothing and evaluation iterates.
    compiled->MakePlan(tables.GetContextCount() - 1);
    return compiled;
}
}  // namespace

// Picks the compiled node by function code. The designation is cloned and the expressions are only
// read through plain pointers, so the tree stays intact and can be compiled again.
std::unique_ptr<CPrecompiledRealExpression> CCalcGFun::CompileReal(CMultiVarTable& tables) const
{
    // Generic because each case passes a different node type. The base class form is handed over
    // as a callable rather than built up front.
    const auto orDefault = [&](auto node) {
        return CompiledOrDefault(std::move(node),
                                 [&] { return CCalcExpression::CompileReal(tables); });
    };
    const CCalcExpression* condition = m_condition.get();
    const CCalcExpression* value = m_argument1.get();
    switch (m_code) {
    case kCount: {
        std::unique_ptr<CVarTableExpression> designation = CloneDesignation(m_designation.get());
        CVarTableIteration level(tables, *designation);
        // Bound while the level stands on the table and before the designation is moved into the
        // node. Evaluation uses the binding only when there is no condition.
        const CPrecompiledBinding table = BindLevelTable(*designation, tables);
        CPrecompiledBooleanPtr compiledCondition = CompileBooleanOf(condition, tables);
        // A null compiled condition means either that none was written or that the written one has
        // no compiled form. The second case must not reach the count node, which would take it as
        // no condition and return 10 for a table of 10 records of which 3 match.
        if (condition && !compiledCondition)
            return CCalcExpression::CompileReal(tables);
        auto count = std::make_unique<CPrecompiledRealExpressionCount>(
            std::move(designation), table, std::move(compiledCondition));
        count->MakePlan(tables.GetContextCount() - 1);
        return count;
    }
    // From average to maximum the cases differ only in the node type, which fixes the aggregate
    // that its Evaluate runs.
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
        std::unique_ptr<CVarTableExpression> designation = CloneDesignation(m_designation.get());
        CVarTableIteration level(tables, *designation);
        CPrecompiledBooleanPtr compiledCondition = CompileCondition(condition, tables);
        // The first argument is x and the second y, both compiled in the same level so that they
        // read the same record. No plan is made for this node, so its evaluation iterates.
        CPrecompiledRealPtr x = CompileRealOf(value, tables);
        CPrecompiledRealPtr y = CompileRealOf(m_argument2.get(), tables);
        return orDefault(std::make_unique<CPrecompiledRealExpressionRegressionSlope>(
            std::move(designation), std::move(compiledCondition), std::move(x), std::move(y)));
    }
    case kFind:
        // A find whose type cannot be assigned to real gives null, not the base class form, so
        // callers must expect null from this case.
        if (!IsAssignableType(kTypeReal, GetType(tables)))
            return nullptr;
        return orDefault(CompileFind<CPrecompiledRealExpressionFind, CCompileReal>(
            CloneDesignation(m_designation.get()), condition, value, tables));
    default:
        // median and the correlations have no form of their own.
        return CCalcExpression::CompileReal(tables);
    }
}

std::unique_ptr<CPrecompiledStringExpression> CCalcGFun::CompileString(CMultiVarTable& tables) const
{
    // The code is tested first, so the result type is computed only for find. The type must match
    // exactly here, whereas CompileReal accepts what can be assigned to real.
    if (m_code != kFind || GetType(tables) != kTypeString)
        return CCalcExpression::CompileString(tables);
    return CompiledOrDefault(
        CompileFind<CPrecompiledStringExpressionFind, CCompileString>(
            CloneDesignation(m_designation.get()), m_condition.get(), m_argument1.get(), tables),
        [&] { return CCalcExpression::CompileString(tables); });
}

std::unique_ptr<CPrecompiledColorExpression> CCalcGFun::CompileColor(CMultiVarTable& tables) const
{
    // As for strings, any other code or result type is left to the base class.
    if (m_code != kFind || GetType(tables) != kTypeColor)
        return CCalcExpression::CompileColor(tables);
    return CompiledOrDefault(
        CompileFind<CPrecompiledColorExpressionFind, CCompileColor>(
            CloneDesignation(m_designation.get()), m_condition.get(), m_argument1.get(), tables),
        [&] { return CCalcExpression::CompileColor(tables); });
}

std::unique_ptr<CPrecompiledBooleanExpression> CCalcGFun::CompileBoolean(
    CMultiVarTable& tables) const
{
    if (m_code != kFind || GetType(tables) != kTypeBoolean)
        return CCalcExpression::CompileBoolean(tables);
    // The condition and the value are both compiled as booleans here but keep separate roles: the
    // first selects the record, the second is the result read from it.
    return CompiledOrDefault(
        CompileFind<CPrecompiledBooleanExpressionFind, CCompileBoolean>(
            CloneDesignation(m_designation.get()), m_condition.get(), m_argument1.get(), tables),
        [&] { return CCalcExpression::CompileBoolean(tables); });
}
