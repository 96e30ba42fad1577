/*
 * Gives expression nodes their default behaviour. The typed evaluations, typed checks and compile
 * operations are all built on the virtuals Evaluate, GetType and Check, so a subclass can override
 * those three and inherit the rest. A plain base node has type kTypeNone, so it passes Check but
 * fails each typed check and compiles to null. The current source line kept here is one variable
 * shared by all callers.
 */
#include "calc/lang/CalcExpression.h"

#include "calc/lang/PrecompiledDefault.h"
#include "calc/lang/front/SourceLine.h"
#include "calc/values/Value.h"
#include "core/objects/VersionArchive.h"

VX_IMPLEMENT_CLASS(CCalcExpression, EEXObject)

int32_t& CurrentSourceLine()
{
    // Returned by reference, so callers set the line by assigning to the call, as ShowCheckMessage
    // does. The value starts at 1 and, being a plain static, is shared between threads.
    static int32_t line = 1;
    return line;
}

CCalcExpression::CCalcExpression() : m_line(0) {}

// Both branches handle the same single int32; a field added to one must be added to the other at
// the same place, or the records after it are read out of step.
void CCalcExpression::Serialize(CVersionArchive& ar)
{
    if (ar.IsStoring())
        ar.WriteInt32(m_line);
    else
        m_line = ar.ReadInt32();
}

// A subclass that does not override this is copied as a plain CCalcExpression and loses its own
// members.
EEXObject* CCalcExpression::Clone() const { return new CCalcExpression(*this); }

void CCalcExpression::Evaluate(CMultiVarTable&, CValue& out) const
{
    CValue none;
    out.Assign(none);
}

double CCalcExpression::EvaluateReal(CMultiVarTable& tables) const
{
    // The local's type picks the conversion: Evaluate assigns into a real here, and into a string,
    // colour or boolean in the next three methods. A subclass whose Evaluate calls one of these
    // typed methods on itself must override that method, or the two call each other without end.
    CValueReal v(0.0);
    Evaluate(tables, v);
    return v.GetValue();
}

std::string CCalcExpression::EvaluateString(CMultiVarTable& tables) const
{
    CValueString v;
    Evaluate(tables, v);
    return v.GetValue();
}

int32_t CCalcExpression::EvaluateColor(CMultiVarTable& tables) const
{
    CValueColor v;
    Evaluate(tables, v);
    return static_cast<int32_t>(v.GetValue());
}

bool CCalcExpression::EvaluateBoolean(CMultiVarTable& tables) const
{
    CValueBoolean v;
    Evaluate(tables, v);
    return v.GetValue();
}

int32_t CCalcExpression::GetType(CMultiVarTable&) const { return kTypeNone; }

bool CCalcExpression::Check(CMultiVarTable&) const { return true; }

bool CCalcExpression::CheckReal(CMultiVarTable& tables) const
{
    // Check goes first, so GetType is asked only of a node that passed. When the type alone is
    // wrong the result is a silent false, and the caller has to report it.
    if (!Check(tables))
        return false;
    int32_t t = GetType(tables);
    return t == kTypeReal || t == kTypeInt;
}

bool CCalcExpression::CheckBoolean(CMultiVarTable& tables) const
{
    return Check(tables) && GetType(tables) == kTypeBoolean;
}

bool CCalcExpression::CheckString(CMultiVarTable& tables) const
{
    return Check(tables) && GetType(tables) == kTypeString;
}

bool CCalcExpression::CheckColor(CMultiVarTable& tables) const
{
    return Check(tables) && GetType(tables) == kTypeColor;
}

void CCalcExpression::CollectVariables(CMultiVarTable&, CMultiVarTable&) const {}

// The Default wrappers: a node without a typed form of its own runs through the tree
// interpreter, when its type in this context is the wanted one.

std::unique_ptr<CPrecompiledRealExpression> CCalcExpression::CompileReal(
    CMultiVarTable& tables) const
{
    // Only the type is asked here, not Check. An int node gets a real form as well, while a string
    // node gives null, which a parent built with CompiledOrDefault answers with its own Default
    // form.
    const int32_t type = GetType(tables);
    return type == kTypeReal || type == kTypeInt
               ? std::make_unique<CPrecompiledRealExpressionDefault>(*this)
               : nullptr;
}

std::unique_ptr<CPrecompiledStringExpression> CCalcExpression::CompileString(
    CMultiVarTable& tables) const
{
    return GetType(tables) == kTypeString
               ? std::make_unique<CPrecompiledStringExpressionDefault>(*this)
               : nullptr;
}

std::unique_ptr<CPrecompiledColorExpression> CCalcExpression::CompileColor(
    CMultiVarTable& tables) const
{
    return GetType(tables) == kTypeColor
               ? std::make_unique<CPrecompiledColorExpressionDefault>(*this)
               : nullptr;
}

std::unique_ptr<CPrecompiledBooleanExpression> CCalcExpression::CompileBoolean(
    CMultiVarTable& tables) const
{
    return GetType(tables) == kTypeBoolean
               ? std::make_unique<CPrecompiledBooleanExpressionDefault>(*this)
               : nullptr;
}

// Level 0 counts as an atom, which OperandText leaves without parentheses under an infix operator;
// a node that prints an infix text must override this.
int32_t CCalcExpression::GetPrecedence() const { return 0; }

std::string CCalcExpression::GetText() const { return "???"; }

// Visitors pass over a node class that does not override this, without any notice.
void CCalcExpression::Accept(CCalcExpression_visitor&) {}
