#pragma once
// Compiled operators and number functions: + - * / on numbers, the functions of numbers and the
// random numbers. They compute with the routines of BuiltinSemantics.h and Random.h, as the tree
// evaluation does, but never in check mode: a zero divisor, mod by 0 and the logarithm of 0 give
// infinity or not-a-number, with none of the check's substitutes.

#include "calc/lang/PrecompiledOperations.h"

using CPrecompiledRealOfReal =
    CPrecompiledUnary<CPrecompiledRealExpression, CPrecompiledRealExpression>;
using CPrecompiledRealOfReals =
    CPrecompiledBinary<CPrecompiledRealExpression, CPrecompiledRealExpression>;

// The fields of the functions without arguments: none.
class CPrecompiledRealNullary : public CPrecompiledRealExpression {
public:
    bool HasOperands() const { return true; }
};

// abs, atan, cos, exp, ln, log, sin, sqrt, randompoisson of one number.
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionAbs, CPrecompiledRealOfReal, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionAtan, CPrecompiledRealOfReal, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionCos, CPrecompiledRealOfReal, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionExp, CPrecompiledRealOfReal, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionLn, CPrecompiledRealOfReal, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionLog, CPrecompiledRealOfReal, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionSin, CPrecompiledRealOfReal, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionSqrt, CPrecompiledRealOfReal, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionRandomPoisson, CPrecompiledRealOfReal, double)

// The operators + - * / of numbers (a leading minus is 0 - x) and max, min, mod, power, round,
// rounddown, roundup of (left, right).
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionAddi, CPrecompiledRealOfReals, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionSubt, CPrecompiledRealOfReals, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionMult, CPrecompiledRealOfReals, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionDivi, CPrecompiledRealOfReals, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionMax, CPrecompiledRealOfReals, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionMin, CPrecompiledRealOfReals, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionMod, CPrecompiledRealOfReals, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionPower, CPrecompiledRealOfReals, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionRound, CPrecompiledRealOfReals, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionRounddown, CPrecompiledRealOfReals, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionRoundup, CPrecompiledRealOfReals, double)

// gettime() (the monotonic clock in seconds), random(), randomgauss().
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionGettime, CPrecompiledRealNullary, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionRandom, CPrecompiledRealNullary, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionRandomGauss, CPrecompiledRealNullary, double)
