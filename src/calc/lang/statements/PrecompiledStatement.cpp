/*
 * Runs one compiled statement, either through the tree statement's Execute or by evaluating a
 * typed expression and storing its value in the bound target. The expression type fixes the setter
 * at compile time. After Release both kinds do nothing, because Execute tests the pointers first.
 */
#include "calc/lang/statements/PrecompiledStatement.h"

#include "calc/lang/statements/CalcStatement.h"
#include "calc/lang/terminals/PrecompiledLValue.h"
#include "calc/tables/MultiVarTable.h"

#include <type_traits>

void CPrecompiledStatementDefault::Execute(CMultiVarTable& tables) const
{
    if (m_statement)
        m_statement->Execute(tables);
}

// The cast must read m_target, declared before m_simpleTarget, because the move has emptied the
// parameter.
template <class Expression>
CPrecompiledStatementAssignment<Expression>::CPrecompiledStatementAssignment(
    std::unique_ptr<CPrecompiledLValue> target, std::unique_ptr<Expression> expression)
    : m_target(std::move(target)),
      m_simpleTarget(dynamic_cast<const CPrecompiledLValueSimple*>(m_target.get())),
      m_expression(std::move(expression))
{
}

template <class Expression>
CPrecompiledStatementAssignment<Expression>::~CPrecompiledStatementAssignment() = default;

template <class Expression>
void CPrecompiledStatementAssignment<Expression>::Release()
{
    m_target.reset();
    // This borrowed pointer would dangle once the target is deleted.
    m_simpleTarget = nullptr;
    m_expression = CPrecompiledOperand<Expression>();
}

template <class Expression>
void CPrecompiledStatementAssignment<Expression>::Execute(CMultiVarTable& tables) const
{
    if (!m_target || !m_expression)
        return;
    // Evaluated before the store: x = x + 1 with x at 4 reads 4, then stores 5.
    const auto value = CompiledValue(m_expression, tables);
    if constexpr (std::is_same_v<Expression, CPrecompiledRealExpression>) {
        if (m_simpleTarget)
            m_simpleTarget->StoreReal(tables, value);
        else
            m_target->SetReal(tables, value);
    } else if constexpr (std::is_same_v<Expression, CPrecompiledStringExpression>)
        m_target->SetString(tables, value);
    else if constexpr (std::is_same_v<Expression, CPrecompiledBooleanExpression>)
        m_target->SetBoolean(tables, value);
    else
        m_target->SetColor(tables, value);
}

// Matches the header's extern declarations; a further expression type needs both, and its own
// branch in Execute, whose last else calls SetColor.
template class CPrecompiledStatementAssignment<CPrecompiledRealExpression>;
template class CPrecompiledStatementAssignment<CPrecompiledStringExpression>;
template class CPrecompiledStatementAssignment<CPrecompiledBooleanExpression>;
template class CPrecompiledStatementAssignment<CPrecompiledColorExpression>;
