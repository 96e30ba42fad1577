// The typed bases of the compiled expressions.

#include "calc/lang/PrecompiledExpression.h"

#include "calc/lang/PrecompiledConstants.h"
#include "calc/lang/PrecompiledOperations.h"
#include "calc/lang/terminals/PrecompiledVariables.h"

VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledExpression, EEXObject)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpression, CPrecompiledExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledStringExpression, CPrecompiledExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpression, CPrecompiledExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledColorExpression, CPrecompiledExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledOptionExpression, CPrecompiledExpression)

void CPrecompiledExpression::Serialize(CVersionArchive& /*ar*/) {}

// Decides once how Evaluate will read the operand, so the type tests are not repeated for each
// record. A null node matches no case and leaves the defaults, the number 0.
CPrecompiledRealOperand::CPrecompiledRealOperand(std::unique_ptr<CPrecompiledRealExpression> node)
    : m_node(std::move(node))
{
    // Read from m_node, because the parameter was emptied by the move.
    const CPrecompiledRealExpression* held = m_node.get();
    if (held)
        m_kind = Kind::kNode;
    // The general kind set above is replaced when the node is a constant or a variable. A
    // dynamic_cast of null gives null, so an absent node needs no test of its own.
    if (const auto* number = dynamic_cast<const CPrecompiledRealExpressionNumber*>(held)) {
        m_kind = Kind::kNumber;
        m_number = number->GetValue();
    } else if (const auto* variable =
                   dynamic_cast<const CPrecompiledRealExpressionVariable*>(held)) {
        m_kind = Kind::kVariable;
        // Points into the node, which m_node keeps alive. Moving the operand hands over the same
        // node, so the address remains valid.
        m_cell = &variable->GetCell();
    }
}
