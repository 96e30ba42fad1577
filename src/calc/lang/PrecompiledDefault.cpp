/*
 * Carries a compiled evaluation back to the tree interpreter. Each form clones its tree node at
 * construction and owns the clone, so it does not depend on the lifetime of the tree it was
 * compiled from. Evaluate passes the caller's table set to the clone's evaluation of the matching
 * type.
 */
#include "calc/lang/PrecompiledDefault.h"

#include "calc/lang/CalcExpression.h"

VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionDefault, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledStringExpressionDefault, CPrecompiledStringExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionDefault, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledColorExpressionDefault, CPrecompiledColorExpression)

CPrecompiledDefaultNode::CPrecompiledDefaultNode(const CCalcExpression& node)
    : m_node(static_cast<CCalcExpression*>(node.Clone()))
{
}

// Defined here because deleting the clone needs the complete CCalcExpression, which the header
// only declares.
CPrecompiledDefaultNode::~CPrecompiledDefaultNode() = default;

// The tree interpreter evaluates into a temporary value of the type (CCalcExpression).

double CPrecompiledRealExpressionDefault::Evaluate(CMultiVarTable& tables) const
{
    return GetNode().EvaluateReal(tables);
}

std::string CPrecompiledStringExpressionDefault::Evaluate(CMultiVarTable& tables) const
{
    return GetNode().EvaluateString(tables);
}

int CPrecompiledBooleanExpressionDefault::Evaluate(CMultiVarTable& tables) const
{
    // Reduces the node's answer to exactly 1 or 0, as the boolean base promises its callers.
    return GetNode().EvaluateBoolean(tables) ? 1 : 0;
}

int32_t CPrecompiledColorExpressionDefault::Evaluate(CMultiVarTable& tables) const
{
    return GetNode().EvaluateColor(tables);
}
