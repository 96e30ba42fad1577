// The typed bases of the compiled expressions.

#include "calc/lang/PrecompiledExpression.h"

VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledExpression, EEXObject)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpression, CPrecompiledExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledStringExpression, CPrecompiledExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpression, CPrecompiledExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledColorExpression, CPrecompiledExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledOptionExpression, CPrecompiledExpression)

void CPrecompiledExpression::Serialize(CVersionArchive& /*ar*/) {}
