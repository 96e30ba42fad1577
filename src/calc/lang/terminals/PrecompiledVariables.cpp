/*
 * Gives compiled expressions the current value of a table variable or an array element, with one
 * class per result kind. Nothing is computed here: a variable form hands its stored cell to the
 * table set, an array form hands the set to its array info. Evaluate looks the value up again on
 * each call, so what it returns follows the set's current state.
 */
#include "calc/lang/terminals/PrecompiledVariables.h"

#include "calc/lang/terminals/PrecompiledArrayInfo.h"
#include "calc/tables/BoundCells.h"
#include "calc/tables/MultiVarTable.h"

VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionVariable, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledStringExpressionVariable, CPrecompiledStringExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionVariable, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledColorExpressionVariable, CPrecompiledColorExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionArrayVariable, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledStringExpressionArrayVariable, CPrecompiledStringExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionArrayVariable,
                            CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledColorExpressionArrayVariable, CPrecompiledColorExpression)

double CPrecompiledRealExpressionVariable::Evaluate(CMultiVarTable& tables) const
{
    // Unlike the other three variable forms, this one goes through the cell's cache, so a repeated
    // read can skip the full check of the binding. An int cell is widened, so 7 comes back as 7.0.
    return ReadBoundNumber(tables, m_cell);
}

std::string CPrecompiledStringExpressionVariable::Evaluate(CMultiVarTable& tables) const
{
    // The table is asked for on each call and not kept, because the binding may stop fitting the
    // set between two evaluations; null then selects the fallback.
    CVarTable* table = tables.GetBoundTable(m_cell.m_binding);
    return table ? tables.GetString(table, m_cell.m_binding.m_contextIndex, m_cell.m_column)
                 : std::string();
}

int CPrecompiledBooleanExpressionVariable::Evaluate(CMultiVarTable& tables) const
{
    CVarTable* table = tables.GetBoundTable(m_cell.m_binding);
    // The && binds tighter than the ?:, so a null table yields 0 without GetBoolean being called,
    // and a true cell yields exactly 1.
    return table && tables.GetBoolean(table, m_cell.m_binding.m_contextIndex, m_cell.m_column) ? 1
                                                                                               : 0;
}

int32_t CPrecompiledColorExpressionVariable::Evaluate(CMultiVarTable& tables) const
{
    CVarTable* table = tables.GetBoundTable(m_cell.m_binding);
    // The fallback 0 cannot be told apart from a cell that really holds 0.
    return table ? tables.GetColor(table, m_cell.m_binding.m_contextIndex, m_cell.m_column) : 0;
}

// ---------------------------------------------------------------------------------------------

CPrecompiledRealExpressionArrayVariable::CPrecompiledRealExpressionArrayVariable(
    std::unique_ptr<CPrecompiledArrayInfo> info)
    : m_info(std::move(info))
{
}
// Defaulted here and not in the header, where CPrecompiledArrayInfo is only declared: unique_ptr
// needs the complete type to delete it. The other three array forms do the same.
CPrecompiledRealExpressionArrayVariable::~CPrecompiledRealExpressionArrayVariable() = default;
double CPrecompiledRealExpressionArrayVariable::Evaluate(CMultiVarTable& tables) const
{
    // m_info is used without a test, so the constructor must be given an existing array info.
    return m_info->GetReal(tables);
}

CPrecompiledStringExpressionArrayVariable::CPrecompiledStringExpressionArrayVariable(
    std::unique_ptr<CPrecompiledArrayInfo> info)
    : m_info(std::move(info))
{
}
CPrecompiledStringExpressionArrayVariable::~CPrecompiledStringExpressionArrayVariable() = default;
std::string CPrecompiledStringExpressionArrayVariable::Evaluate(CMultiVarTable& tables) const
{
    return m_info->GetString(tables);
}

CPrecompiledBooleanExpressionArrayVariable::CPrecompiledBooleanExpressionArrayVariable(
    std::unique_ptr<CPrecompiledArrayInfo> info)
    : m_info(std::move(info))
{
}
CPrecompiledBooleanExpressionArrayVariable::~CPrecompiledBooleanExpressionArrayVariable() = default;
int CPrecompiledBooleanExpressionArrayVariable::Evaluate(CMultiVarTable& tables) const
{
    return m_info->GetBoolean(tables);
}

CPrecompiledColorExpressionArrayVariable::CPrecompiledColorExpressionArrayVariable(
    std::unique_ptr<CPrecompiledArrayInfo> info)
    : m_info(std::move(info))
{
}
CPrecompiledColorExpressionArrayVariable::~CPrecompiledColorExpressionArrayVariable() = default;
int32_t CPrecompiledColorExpressionArrayVariable::Evaluate(CMultiVarTable& tables) const
{
    return m_info->GetColor(tables);
}
