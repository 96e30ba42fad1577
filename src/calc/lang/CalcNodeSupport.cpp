/*
 * Serves the node classes in three ways: it prints calls and infix operands as program text,
 * forwards operations to children that may be null, and stores or loads groups of owned children.
 * For infix text, OperandText asks OperandBinding how tightly an operand binds, and that refines
 * the operand's GetPrecedence. The forwarding functions test the pointer once, so that the nodes
 * need not.
 */
#include "calc/lang/CalcNodeSupport.h"

#include "calc/lang/front/SourceLine.h"
#include "calc/lang/functions/CalcFunctions.h"
#include "calc/values/Value.h"
#include "core/messages/Message.h"
#include "core/objects/VersionArchive.h"

#include <vector>

std::string TextOf(const CCalcExpression* expression)
{
    return expression ? expression->GetText() : std::string();
}

std::string CallName(const std::string& usageText)
{
    // Without a "(" find returns npos, which substr takes as the rest of the text. "max(a, b)"
    // gives "max".
    return usageText.substr(0, usageText.find('('));
}

std::string CallText(const std::string& name,
                     std::initializer_list<const CCalcExpression*> arguments)
{
    std::string text = name + "(";
    bool first = true;
    for (const CCalcExpression* argument : arguments) {
        // An absent argument is dropped together with its comma: first stays true until something
        // has been printed, so (null, b, c) gives "name(b, c)".
        if (!argument)
            continue;
        if (!first)
            text += ", ";
        text += argument->GetText();
        first = false;
    }
    return text + ")";
}

int32_t OperandBinding(const CCalcExpression& expression)
{
    // GetPrecedence puts "*" with "/" and "+" with "-", but the grammar binds the members of each
    // pair differently, so the operator code of a CCalcFun2 has to split them.
    const auto* arithmetic = dynamic_cast<const CCalcFun2*>(&expression);
    switch (expression.GetPrecedence()) {
    case 0: return kBindAtom;
    case 1:
        return arithmetic && arithmetic->GetCode() == CCalcFun2::kDivide ? kBindDivide
                                                                         : kBindMultiply;
    // Anything else on this level (a negative number) begins with a minus sign.
    case 2:
        return arithmetic && arithmetic->GetCode() == CCalcFun2::kAdd ? kBindAdd : kBindSubtract;
    case 3: return kBindComparison;
    // Level 4, and any level not listed, counts as the loosest binding, so such an operand gets
    // parentheses under every tighter operator.
    default: return kBindLogic;
    }
}

std::string OperandText(const CCalcExpression* operand, int32_t ownBinding, EInfixGrouping grouping,
                        bool rightOperand)
{
    if (!operand)
        return std::string();
    const int32_t binding = OperandBinding(*operand);
    // A sum under "-" has 3 < 4 and prints as a - (b + c). A difference under "+" has 4 > 3 and
    // stays bare: a + b - c, which the grammar reads back as a + (b - c).
    bool parenthesise = binding < ownBinding;
    if (binding == ownBinding) {
        switch (grouping) {
        // At equal binding the grouping decides: with left, (x op y) op z prints bare, while x op
        // (y op z) keeps its parentheses.
        case EInfixGrouping::left: parenthesise = rightOperand; break;
        case EInfixGrouping::right: parenthesise = !rightOperand; break;
        case EInfixGrouping::none: parenthesise = true; break;
        }
    }
    std::string text = operand->GetText();
    return parenthesise ? "(" + text + ")" : text;
}

double RealOf(const CCalcExpression* child, CMultiVarTable& tables)
{
    return child ? child->EvaluateReal(tables) : 0.0;
}

std::string StringOf(const CCalcExpression* child, CMultiVarTable& tables)
{
    return child ? child->EvaluateString(tables) : std::string();
}

bool BooleanOf(const CCalcExpression* child, CMultiVarTable& tables)
{
    return child ? child->EvaluateBoolean(tables) : false;
}

int32_t ColorOf(const CCalcExpression* child, CMultiVarTable& tables)
{
    return child ? child->EvaluateColor(tables) : 0;
}

void EvaluateOf(const CCalcExpression* child, CMultiVarTable& tables, CValue& out)
{
    if (child)
        child->Evaluate(tables, out);
    else
        out.Reset();
}

int32_t TypeOf(const CCalcExpression* child, CMultiVarTable& tables)
{
    return child ? child->GetType(tables) : kTypeNone;
}

bool CheckOf(const CCalcExpression* child, CMultiVarTable& tables)
{
    return !child || child->Check(tables);
}

// Unlike CheckOf, which lets an absent child pass, this refuses one, since a missing child cannot
// supply the boolean.
bool CheckBooleanOf(const CCalcExpression* child, CMultiVarTable& tables)
{
    return child && child->CheckBoolean(tables);
}

void CollectOf(const CCalcExpression* child, CMultiVarTable& collector, CMultiVarTable& source)
{
    if (child)
        child->CollectVariables(collector, source);
}

bool IsNumberType(int32_t type) { return IsAssignableType(kTypeReal, type); }

void AssignUntyped(CValue& out) { out.Assign(CValue()); }

void ShowCheckMessage(const CCalcExpression& node, const std::string& message)
{
    // The line is not restored afterwards, so CurrentSourceLine stays at the failed node.
    CurrentSourceLine() = node.GetLine();
    ShowMessage(message);
}

void SerializeExpressions(CVersionArchive& ar, std::initializer_list<CCalcExpressionPtr*> children)
{
    // No count is stored, so reading must be given as many children, in the same order, as writing
    // was.
    if (ar.IsStoring()) {
        for (CCalcExpressionPtr* child : children)
            StoreObject(ar, child->get());
        return;
    }
    // LoadOwned throws on a record of the wrong class. Collecting the children here first means
    // that if the third of three fails, the two already read are freed and the node keeps its old
    // children.
    std::vector<CCalcExpressionPtr> loaded;
    loaded.reserve(children.size());
    for (size_t i = 0; i < children.size(); ++i)
        loaded.push_back(LoadOwned<CCalcExpression>(ar));
    size_t i = 0;
    // Only moves remain at this point; each assignment deletes the child it replaces.
    for (CCalcExpressionPtr* child : children)
        *child = std::move(loaded[i++]);
}
