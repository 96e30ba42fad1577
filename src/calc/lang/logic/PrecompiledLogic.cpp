/*
 * Evaluates compiled logic, comparison and conditional nodes by first evaluating their operands
 * against the variable tables passed down through each call. Logic and comparison nodes answer
 * with an int used as a truth value, while conditionals return the type of their branches. And, Or
 * and the conditionals evaluate only the operands they need; comparisons evaluate both, left
 * first, through two shared helpers that take the comparison code. GetRealComparison goes the
 * other way and recovers the code and operands from a finished number comparison, so its pairs of
 * class and code must agree with those in the Evaluate methods.
 */
#include "calc/lang/logic/PrecompiledLogic.h"

#include "calc/lang/BuiltinSemantics.h"

// The second argument is the base class, which follows the result and not the operands:
// comparisons of strings or colors are still boolean expressions, while each conditional is based
// on the expression type it returns.
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionNot, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionAnd, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionOr, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpSTReal, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpSEReal, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpEQReal, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpNEReal, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpGEReal, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpGTReal, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpSTString, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpSEString, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpEQString, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpNEString, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpGEString, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpGTString, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpSTBoolean,
                            CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpSEBoolean,
                            CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpEQBoolean,
                            CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpNEBoolean,
                            CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpGEBoolean,
                            CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpGTBoolean,
                            CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpSTColor, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpSEColor, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpEQColor, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpNEColor, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpGEColor, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionCmpGTColor, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionIf, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledStringExpressionIf, CPrecompiledStringExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledBooleanExpressionIf, CPrecompiledBooleanExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledColorExpressionIf, CPrecompiledColorExpression)

// ---- Logic -------------------------------------------------------------------------------------

int CPrecompiledBooleanExpressionNot::Evaluate(CMultiVarTable& tables) const
{
    // Turns any nonzero operand into 0 and zero into 1, so the result is exactly 0 or 1 whatever
    // nonzero value the operand used for true.
    return CompiledBoolean(m_operand, tables) ? 0 : 1;
}

int CPrecompiledBooleanExpressionAnd::Evaluate(CMultiVarTable& tables) const
{
    // The right operand is not evaluated when the left is 0, so its cost and any effect on the
    // tables are skipped. When the left is nonzero the right value is returned as it comes,
    // without being turned into 0 or 1.
    if (!CompiledBoolean(m_left, tables))
        return 0;
    return CompiledBoolean(m_right, tables);
}

int CPrecompiledBooleanExpressionOr::Evaluate(CMultiVarTable& tables) const
{
    // Mirror of And: a nonzero left side settles the result as exactly 1 and the right side is not
    // run. Otherwise the right value is passed on unchanged.
    if (CompiledBoolean(m_left, tables))
        return 1;
    return CompiledBoolean(m_right, tables);
}

// ---- Comparisons -------------------------------------------------------------------------------

namespace {
// Both operands in order, then the comparison by code.
template <class TOperand, class TCompare>
int CompareOperands(int32_t code, const TOperand& left, const TOperand& right,
                    CMultiVarTable& tables, TCompare compare)
{
    // Two separate statements fix the order. Written as arguments of the compare call, the
    // operands could be evaluated in either order, which would matter if evaluating one changes
    // something in the tables that the other reads.
    const auto a = CompiledValue(left, tables);
    const auto b = CompiledValue(right, tables);
    // Here the code is an ordinary run-time argument, so one compare function serves all six
    // comparisons of its type.
    return compare(code, a, b) ? 1 : 0;
}

// The same for numbers, with the comparison of the code compiled in.
template <int32_t TCode>
int CompareNumberOperands(const CPrecompiledRealOperand& left, const CPrecompiledRealOperand& right,
                          CMultiVarTable& tables)
{
    // Ints need no case of their own, because CompileComparison compiles them as reals and both
    // sides arrive as doubles.
    const double a = CompiledReal(left, tables);
    const double b = CompiledReal(right, tables);
    // With 2 on the left and 2.5 on the right, the code kCompareLess gives 1 and kCompareGreater
    // gives 0. The code is a template argument, so each of the six number classes gets its own
    // instance and no code has to be looked up for each evaluation.
    return CComparisonOfCode<TCode>()(a, b) ? 1 : 0;
}
}  // namespace

// The link between this class and kCompareLess is stated in three places: here, in MakeComparison
// where the node is chosen, and in GetRealComparison where it is read back. They have to change
// together, and the same holds for the other five number classes.
int CPrecompiledBooleanExpressionCmpSTReal::Evaluate(CMultiVarTable& tables) const
{
    return CompareNumberOperands<kCompareLess>(m_left, m_right, tables);
}

int CPrecompiledBooleanExpressionCmpSEReal::Evaluate(CMultiVarTable& tables) const
{
    return CompareNumberOperands<kCompareLessOrEqual>(m_left, m_right, tables);
}

int CPrecompiledBooleanExpressionCmpEQReal::Evaluate(CMultiVarTable& tables) const
{
    return CompareNumberOperands<kCompareEqual>(m_left, m_right, tables);
}

int CPrecompiledBooleanExpressionCmpNEReal::Evaluate(CMultiVarTable& tables) const
{
    return CompareNumberOperands<kCompareNotEqual>(m_left, m_right, tables);
}

int CPrecompiledBooleanExpressionCmpGEReal::Evaluate(CMultiVarTable& tables) const
{
    return CompareNumberOperands<kCompareGreaterOrEqual>(m_left, m_right, tables);
}

int CPrecompiledBooleanExpressionCmpGTReal::Evaluate(CMultiVarTable& tables) const
{
    return CompareNumberOperands<kCompareGreater>(m_left, m_right, tables);
}

// All six string comparisons, equality included, go through CompareStrings. What counts as equal
// and what counts as smaller are therefore decided in one function, and a special case added to
// just one of these methods could make them contradict each other.
int CPrecompiledBooleanExpressionCmpSTString::Evaluate(CMultiVarTable& tables) const
{
    return CompareOperands(kCompareLess, m_left, m_right, tables, CompareStrings);
}

int CPrecompiledBooleanExpressionCmpSEString::Evaluate(CMultiVarTable& tables) const
{
    return CompareOperands(kCompareLessOrEqual, m_left, m_right, tables, CompareStrings);
}

int CPrecompiledBooleanExpressionCmpEQString::Evaluate(CMultiVarTable& tables) const
{
    return CompareOperands(kCompareEqual, m_left, m_right, tables, CompareStrings);
}

int CPrecompiledBooleanExpressionCmpNEString::Evaluate(CMultiVarTable& tables) const
{
    return CompareOperands(kCompareNotEqual, m_left, m_right, tables, CompareStrings);
}

int CPrecompiledBooleanExpressionCmpGEString::Evaluate(CMultiVarTable& tables) const
{
    return CompareOperands(kCompareGreaterOrEqual, m_left, m_right, tables, CompareStrings);
}

int CPrecompiledBooleanExpressionCmpGTString::Evaluate(CMultiVarTable& tables) const
{
    return CompareOperands(kCompareGreater, m_left, m_right, tables, CompareStrings);
}

// Booleans are compared as ints, so they have an order as well as equality: with 0 on the left and
// 1 on the right, less gives 1 and greater or equal gives 0.
int CPrecompiledBooleanExpressionCmpSTBoolean::Evaluate(CMultiVarTable& tables) const
{
    return CompareOperands(kCompareLess, m_left, m_right, tables, CompareByCode<int>);
}

int CPrecompiledBooleanExpressionCmpSEBoolean::Evaluate(CMultiVarTable& tables) const
{
    return CompareOperands(kCompareLessOrEqual, m_left, m_right, tables, CompareByCode<int>);
}

int CPrecompiledBooleanExpressionCmpEQBoolean::Evaluate(CMultiVarTable& tables) const
{
    return CompareOperands(kCompareEqual, m_left, m_right, tables, CompareByCode<int>);
}

int CPrecompiledBooleanExpressionCmpNEBoolean::Evaluate(CMultiVarTable& tables) const
{
    return CompareOperands(kCompareNotEqual, m_left, m_right, tables, CompareByCode<int>);
}

int CPrecompiledBooleanExpressionCmpGEBoolean::Evaluate(CMultiVarTable& tables) const
{
    return CompareOperands(kCompareGreaterOrEqual, m_left, m_right, tables, CompareByCode<int>);
}

int CPrecompiledBooleanExpressionCmpGTBoolean::Evaluate(CMultiVarTable& tables) const
{
    return CompareOperands(kCompareGreater, m_left, m_right, tables, CompareByCode<int>);
}

// Colors are evaluated as int32_t values but are not handed to CompareByCode<int> as booleans are;
// CompareColors decides both their order and their equality.
int CPrecompiledBooleanExpressionCmpSTColor::Evaluate(CMultiVarTable& tables) const
{
    return CompareOperands(kCompareLess, m_left, m_right, tables, CompareColors);
}

int CPrecompiledBooleanExpressionCmpSEColor::Evaluate(CMultiVarTable& tables) const
{
    return CompareOperands(kCompareLessOrEqual, m_left, m_right, tables, CompareColors);
}

int CPrecompiledBooleanExpressionCmpEQColor::Evaluate(CMultiVarTable& tables) const
{
    return CompareOperands(kCompareEqual, m_left, m_right, tables, CompareColors);
}

int CPrecompiledBooleanExpressionCmpNEColor::Evaluate(CMultiVarTable& tables) const
{
    return CompareOperands(kCompareNotEqual, m_left, m_right, tables, CompareColors);
}

int CPrecompiledBooleanExpressionCmpGEColor::Evaluate(CMultiVarTable& tables) const
{
    return CompareOperands(kCompareGreaterOrEqual, m_left, m_right, tables, CompareColors);
}

int CPrecompiledBooleanExpressionCmpGTColor::Evaluate(CMultiVarTable& tables) const
{
    return CompareOperands(kCompareGreater, m_left, m_right, tables, CompareColors);
}

namespace {
// Tests the node for one comparison class. The three outputs are written only on a match, so a
// failed attempt leaves them as they were for the next one.
template <class TComparison>
bool MatchComparison(const CPrecompiledBooleanExpression& node, int32_t thisCode, int32_t& code,
                     const CPrecompiledRealExpression*& left,
                     const CPrecompiledRealExpression*& right)
{
    const auto* comparison = dynamic_cast<const TComparison*>(&node);
    if (!comparison)
        return false;
    code = thisCode;
    // The caller receives plain pointers to operands that the node keeps, so they must not be
    // deleted or used after the node is gone.
    left = comparison->GetLeft();
    right = comparison->GetRight();
    return true;
}
}  // namespace

// Returns true with the code and both operands when the node is a number comparison. For any other
// node, a string comparison or an And for instance, it returns false and leaves the outputs
// untouched, so the result must be tested before they are read.
bool GetRealComparison(const CPrecompiledBooleanExpression& node, int32_t& code,
                       const CPrecompiledRealExpression*& left,
                       const CPrecompiledRealExpression*& right)
{
    // The chain stops at the first match. For a greater-or-equal node the first four attempts
    // fail, the fifth sets the code to kCompareGreaterOrEqual with the two operands, and the sixth
    // is not made.
    return MatchComparison<CPrecompiledBooleanExpressionCmpSTReal>(node, kCompareLess, code, left,
                                                                   right) ||
           MatchComparison<CPrecompiledBooleanExpressionCmpSEReal>(node, kCompareLessOrEqual, code,
                                                                   left, right) ||
           MatchComparison<CPrecompiledBooleanExpressionCmpEQReal>(node, kCompareEqual, code, left,
                                                                   right) ||
           MatchComparison<CPrecompiledBooleanExpressionCmpNEReal>(node, kCompareNotEqual, code,
                                                                   left, right) ||
           MatchComparison<CPrecompiledBooleanExpressionCmpGEReal>(node, kCompareGreaterOrEqual,
                                                                   code, left, right) ||
           MatchComparison<CPrecompiledBooleanExpressionCmpGTReal>(node, kCompareGreater, code,
                                                                   left, right);
}

// ---- Conditionals ------------------------------------------------------------------------------

double CPrecompiledRealExpressionIf::Evaluate(CMultiVarTable& tables) const
{
    // The condition runs first and then just one branch, so a branch that is not chosen costs
    // nothing and changes nothing. The order of the three operands is that of the constructor call
    // in CompileConditional: condition, value when nonzero, value when zero.
    return CompiledBoolean(m_first, tables) ? CompiledReal(m_second, tables)
                                            : CompiledReal(m_third, tables);
}

std::string CPrecompiledStringExpressionIf::Evaluate(CMultiVarTable& tables) const
{
    return CompiledBoolean(m_first, tables) ? CompiledString(m_second, tables)
                                            : CompiledString(m_third, tables);
}

int CPrecompiledBooleanExpressionIf::Evaluate(CMultiVarTable& tables) const
{
    // The chosen branch is returned as it comes, as And and Or do with their right side, so a
    // nonzero result is not turned into 1 here.
    return CompiledBoolean(m_first, tables) ? CompiledBoolean(m_second, tables)
                                            : CompiledBoolean(m_third, tables);
}

int32_t CPrecompiledColorExpressionIf::Evaluate(CMultiVarTable& tables) const
{
    // Both branches were compiled as colors before the node was made, so no type has to be tested
    // or converted when it runs.
    return CompiledBoolean(m_first, tables) ? CompiledColor(m_second, tables)
                                            : CompiledColor(m_third, tables);
}
