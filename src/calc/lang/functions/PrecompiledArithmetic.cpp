/*
 * Computes the values of the compiled number functions. Each operation with operands reads them
 * through CompiledReal with the caller's tables, the left one before the right, and applies one
 * routine or operator to the doubles. The operands are expressions themselves, so a call on the
 * root works down the compiled tree and the results come back up as plain doubles, without a
 * CValue. No Evaluate here tests its operands or keeps anything between calls. The three
 * operations without operands ignore the tables and ask the clock or the random number routines
 * instead.
 */
#include "calc/lang/functions/PrecompiledArithmetic.h"

#include "calc/lang/BuiltinSemantics.h"
#include "calc/values/Random.h"

#include <cmath>

// The second name is the class of the result, not the alias with the operands that the header
// derives from. A new operation needs a line here as well as its declaration and its Evaluate.
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionAbs, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionAtan, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionCos, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionExp, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionLn, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionLog, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionSin, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionSqrt, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionRandomPoisson, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionAddi, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionSubt, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionMult, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionDivi, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionMax, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionMin, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionMod, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionPower, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionRound, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionRounddown, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionRoundup, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionGettime, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionRandom, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionRandomGauss, CPrecompiledRealExpression)

double CPrecompiledRealExpressionAbs::Evaluate(CMultiVarTable& tables) const
{
    const double x = CompiledReal(m_operand, tables);
    return Absolute(x);
}

double CPrecompiledRealExpressionAtan::Evaluate(CMultiVarTable& tables) const
{
    const double x = CompiledReal(m_operand, tables);
    // The angle is in radians, between -pi/2 and pi/2: an operand of 1 gives about 0.785.
    return std::atan(x);
}

double CPrecompiledRealExpressionCos::Evaluate(CMultiVarTable& tables) const
{
    const double x = CompiledReal(m_operand, tables);
    // The operand is taken in radians: 0 gives 1, and 180 is not half a turn.
    return std::cos(x);
}

double CPrecompiledRealExpressionExp::Evaluate(CMultiVarTable& tables) const
{
    const double x = CompiledReal(m_operand, tables);
    // Grows past the range of a double for operands above about 709.78 and is then infinity; large
    // negative operands go down to 0.
    return std::exp(x);
}

double CPrecompiledRealExpressionLn::Evaluate(CMultiVarTable& tables) const
{
    const double x = CompiledReal(m_operand, tables);
    // Goes through the shared routine and not straight to std::log, so that a change to the
    // logarithm reaches the compiled and the tree evaluation together.
    return NaturalLog(x);
}

double CPrecompiledRealExpressionLog::Evaluate(CMultiVarTable& tables) const
{
    const double x = CompiledReal(m_operand, tables);
    return DecimalLog(x);
}

double CPrecompiledRealExpressionSin::Evaluate(CMultiVarTable& tables) const
{
    const double x = CompiledReal(m_operand, tables);
    return std::sin(x);
}

double CPrecompiledRealExpressionSqrt::Evaluate(CMultiVarTable& tables) const
{
    const double x = CompiledReal(m_operand, tables);
    // A negative operand gives not-a-number, which then passes through the arithmetic above it; 9
    // gives 3.
    return std::sqrt(x);
}

double CPrecompiledRealExpressionRandomPoisson::Evaluate(CMultiVarTable& tables) const
{
    const double x = CompiledReal(m_operand, tables);
    // Drawn anew at each evaluation: the same operand can give another result, so the value must
    // not be kept for reuse.
    return RandomPoisson(x);
}

double CPrecompiledRealExpressionAddi::Evaluate(CMultiVarTable& tables) const
{
    // Two statements fix the order left, then right. Inside one expression C++ would leave the
    // order open, and with operands that draw random numbers the result could then change.
    const double x = CompiledReal(m_left, tables);
    const double y = CompiledReal(m_right, tables);
    return x + y;
}

double CPrecompiledRealExpressionSubt::Evaluate(CMultiVarTable& tables) const
{
    const double x = CompiledReal(m_left, tables);
    const double y = CompiledReal(m_right, tables);
    // Order matters here: left 3 and right 5 give -2. For a leading minus the left operand is 0,
    // so 5 becomes 0 - 5 = -5.
    return x - y;
}

double CPrecompiledRealExpressionMult::Evaluate(CMultiVarTable& tables) const
{
    const double x = CompiledReal(m_left, tables);
    const double y = CompiledReal(m_right, tables);
    // Plain double product: too large a result becomes infinity, and 0 times infinity is
    // not-a-number.
    return x * y;
}

double CPrecompiledRealExpressionDivi::Evaluate(CMultiVarTable& tables) const
{
    const double x = CompiledReal(m_left, tables);
    const double y = CompiledReal(m_right, tables);
    return Divide(x, y);
}

double CPrecompiledRealExpressionMax::Evaluate(CMultiVarTable& tables) const
{
    const double x = CompiledReal(m_left, tables);
    const double y = CompiledReal(m_right, tables);
    return Max(x, y);
}

double CPrecompiledRealExpressionMin::Evaluate(CMultiVarTable& tables) const
{
    const double x = CompiledReal(m_left, tables);
    const double y = CompiledReal(m_right, tables);
    return Min(x, y);
}

double CPrecompiledRealExpressionMod::Evaluate(CMultiVarTable& tables) const
{
    const double x = CompiledReal(m_left, tables);
    const double y = CompiledReal(m_right, tables);
    // The left operand is the number divided and the right one the divisor; swapping them changes
    // the result.
    return Modulo(x, y);
}

double CPrecompiledRealExpressionPower::Evaluate(CMultiVarTable& tables) const
{
    const double x = CompiledReal(m_left, tables);
    const double y = CompiledReal(m_right, tables);
    return Power(x, y);
}

double CPrecompiledRealExpressionRound::Evaluate(CMultiVarTable& tables) const
{
    const double x = CompiledReal(m_left, tables);
    const double y = CompiledReal(m_right, tables);
    // The second operand is handed on as a double, with no cut to a whole number here; what it
    // means is up to the routine, as in the two functions below.
    return Round(x, y);
}

double CPrecompiledRealExpressionRounddown::Evaluate(CMultiVarTable& tables) const
{
    const double x = CompiledReal(m_left, tables);
    const double y = CompiledReal(m_right, tables);
    return RoundDown(x, y);
}

double CPrecompiledRealExpressionRoundup::Evaluate(CMultiVarTable& tables) const
{
    const double x = CompiledReal(m_left, tables);
    const double y = CompiledReal(m_right, tables);
    return RoundUp(x, y);
}

double CPrecompiledRealExpressionGettime::Evaluate(CMultiVarTable&) const
{
    // Read at each evaluation, so two uses in one formula can give different times.
    return GetTimeSeconds();
}

double CPrecompiledRealExpressionRandom::Evaluate(CMultiVarTable&) const { return RandomUniform(); }

double CPrecompiledRealExpressionRandomGauss::Evaluate(CMultiVarTable&) const
{
    return RandomGauss();
}
