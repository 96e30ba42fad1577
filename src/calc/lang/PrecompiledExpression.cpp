// The typed bases of the compiled expressions and the structure generations of bindings.

#include "calc/lang/PrecompiledExpression.h"

#include "calc/tables/PrecompiledBinding.h"

#include <atomic>

VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledExpression, EEXObject)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpression, CPrecompiledExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledStringExpression, CPrecompiledExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpression, CPrecompiledExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledColorExpression, CPrecompiledExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledOptionExpression, CPrecompiledExpression)

void CPrecompiledExpression::Serialize(CVersionArchive& /*ar*/) {}

uint64_t NextStructureGeneration()
{
    static std::atomic<uint64_t> s_last{0};
    return ++s_last;
}
