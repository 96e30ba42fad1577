#pragma once
// Compiled table functions. Each keeps its own clone of the function's table designation and,
// at every evaluation, opens one context level for it (CVarTableIteration) and moves that
// level from record to record; the condition and the values were compiled inside such a level,
// so they read the level's record. Values travel as doubles (find: in its result type); no
// CValue is made.
//
// The aggregates are those of TableStatistics.h, as in the tree evaluation; each function
// computes only the one it returns. An absent condition selects every record (the compiled
// condition of a function without one is a True form, and count keeps none). A condition that
// compares a column of the iterated table with what does not depend on the record runs as a
// fused loop or through a group index (TableFunctionPlan.h), with the same results.
//
// Where the compiled forms differ from the tree evaluation:
// - count without a condition reads the record count of the table that the designation stood on
//   when compiling, without iterating (it iterates when that binding no longer fits the set, and
//   for designations that have no table of their own);
// - find stops at its first selected record: the conditions of later records are not evaluated.

#include "calc/lang/PrecompiledOperations.h"
#include "calc/lang/VarTableExpression.h"
#include "calc/lang/tablefunctions/TableFunctionPlan.h"
#include "calc/tables/PrecompiledBinding.h"

#include <memory>
#include <type_traits>

// The designation, the condition and the value(s) of a table function, owned (any may be null;
// an absent designation stands for the current table).
template <class TBase, class TValue>
class CPrecompiledTableFunction : public TBase {
public:
    CPrecompiledTableFunction(std::unique_ptr<CVarTableExpression> designation,
                              CPrecompiledBooleanPtr condition, std::unique_ptr<TValue> value)
        : m_designation(std::move(designation)),
          m_condition(std::move(condition)),
          m_value(std::move(value))
    {
    }
    const CVarTableExpression* GetDesignation() const { return m_designation.get(); }
    const CPrecompiledBooleanExpression* GetCondition() const { return m_condition.get(); }
    const TValue* GetValue() const { return m_value.get(); }
    bool HasOperands() const { return m_condition && m_value; }
    // Prepares the fast forms (TableFunctionPlan.h) for the condition and the value, compiled
    // in a level at context index level. Only for functions of a real value.
    void MakePlan(int level)
    {
        if constexpr (std::is_same_v<TValue, CPrecompiledRealExpression>)
            m_plan = CColumnConditionPlan::Make(m_condition.get(), m_value.get(), level);
    }

protected:
    std::unique_ptr<CVarTableExpression> m_designation;
    std::unique_ptr<CPrecompiledBooleanExpression> m_condition;
    std::unique_ptr<TValue> m_value;
    std::unique_ptr<CColumnConditionPlan> m_plan;
};

using CPrecompiledRealTableFunction =
    CPrecompiledTableFunction<CPrecompiledRealExpression, CPrecompiledRealExpression>;

// average, stddev, sum, product, minimum, maximum of the value over the selected records.
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionAverage, CPrecompiledRealTableFunction, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionStddev, CPrecompiledRealTableFunction, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionSum, CPrecompiledRealTableFunction, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionProduct, CPrecompiledRealTableFunction, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionMinimum, CPrecompiledRealTableFunction, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionMaximum, CPrecompiledRealTableFunction, double)

// find(condition, value) of each result type: the value at the first selected record; 0, the
// empty text, false or black when no record is selected.
using CPrecompiledStringTableFunction =
    CPrecompiledTableFunction<CPrecompiledStringExpression, CPrecompiledStringExpression>;
using CPrecompiledBooleanTableFunction =
    CPrecompiledTableFunction<CPrecompiledBooleanExpression, CPrecompiledBooleanExpression>;
using CPrecompiledColorTableFunction =
    CPrecompiledTableFunction<CPrecompiledColorExpression, CPrecompiledColorExpression>;

VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionFind, CPrecompiledRealTableFunction, double)
VX_PRECOMPILED_OPERATION(CPrecompiledStringExpressionFind, CPrecompiledStringTableFunction,
                         std::string)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionFind, CPrecompiledBooleanTableFunction, int)
VX_PRECOMPILED_OPERATION(CPrecompiledColorExpressionFind, CPrecompiledColorTableFunction, int32_t)

// regressionslope(condition, x, y): the least-squares slope of y on x over the selected records.
class CPrecompiledRealExpressionRegressionSlope final : public CPrecompiledRealTableFunction {
    VX_DECLARE_CLASS(CPrecompiledRealExpressionRegressionSlope)
public:
    CPrecompiledRealExpressionRegressionSlope(std::unique_ptr<CVarTableExpression> designation,
                                              CPrecompiledBooleanPtr condition,
                                              CPrecompiledRealPtr x, CPrecompiledRealPtr y)
        : CPrecompiledRealTableFunction(std::move(designation), std::move(condition), std::move(x)),
          m_secondValue(std::move(y))
    {
    }
    double Evaluate(CMultiVarTable& tables) const override;
    const CPrecompiledRealExpression* GetSecondValue() const { return m_secondValue.get(); }
    bool HasOperands() const
    {
        return CPrecompiledRealTableFunction::HasOperands() && m_secondValue;
    }

private:
    CPrecompiledRealPtr m_secondValue;
};

// count(condition): the number of selected records. Without a condition, the record count of
// the table bound when compiling (table: a binding made with CMultiVarTable::BindTable, with no
// table for a designation that has none of its own).
class CPrecompiledRealExpressionCount final : public CPrecompiledRealExpression {
    VX_DECLARE_CLASS(CPrecompiledRealExpressionCount)
public:
    // The designation and the condition may be null (none).
    CPrecompiledRealExpressionCount(std::unique_ptr<CVarTableExpression> designation,
                                    const CPrecompiledBinding& table,
                                    CPrecompiledBooleanPtr condition)
        : m_designation(std::move(designation)), m_table(table), m_condition(std::move(condition))
    {
    }
    double Evaluate(CMultiVarTable& tables) const override;
    const CVarTableExpression* GetDesignation() const { return m_designation.get(); }
    const CPrecompiledBinding& GetTable() const { return m_table; }
    const CPrecompiledBooleanExpression* GetCondition() const { return m_condition.get(); }
    // As CPrecompiledTableFunction::MakePlan.
    void MakePlan(int level)
    {
        m_plan = CColumnConditionPlan::Make(m_condition.get(), nullptr, level);
    }

private:
    std::unique_ptr<CVarTableExpression> m_designation;
    CPrecompiledBinding m_table;
    CPrecompiledBooleanPtr m_condition;
    std::unique_ptr<CColumnConditionPlan> m_plan;
};
