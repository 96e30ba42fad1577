/*
 * Answers for the constant leaves of the compiled expressions: each Evaluate ignores the table set
 * and returns the value given at construction, or a fixed 1 or 0 for the two truth values.
 */
#include "calc/lang/PrecompiledConstants.h"

VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionNumber, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledStringExpressionString, CPrecompiledStringExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledColorExpressionValue, CPrecompiledColorExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionTrue, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionFalse, CPrecompiledBooleanExpression)

double CPrecompiledRealExpressionNumber::Evaluate(CMultiVarTable&) const { return m_value; }

// Returns a copy of the held text, so the result stays usable after the node is deleted.
std::string CPrecompiledStringExpressionString::Evaluate(CMultiVarTable&) const { return m_value; }

int32_t CPrecompiledColorExpressionValue::Evaluate(CMultiVarTable&) const { return m_value; }

int CPrecompiledBooleanExpressionTrue::Evaluate(CMultiVarTable&) const { return 1; }

int CPrecompiledBooleanExpressionFalse::Evaluate(CMultiVarTable&) const { return 0; }
