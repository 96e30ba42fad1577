#pragma once
// Compiled logic, comparisons and conditionals. And and or evaluate their right operand only
// when the left one does not decide; if evaluates its condition and then only the chosen
// branch.
//
// A comparison is compiled in the type of its left operand (the right one compiled in the same
// type): numbers (reals and ints alike) compare as doubles, with not-a-number unequal to
// everything; texts byte by byte as unsigned characters; truth values as 0 and 1; colours are
// equal when their packed values are, and ordered by the packed value as an unsigned number
// (more blue is greater, then green, then red), where the tree evaluation orders no colours.
// The comparison codes are 0 ST "<", 1 SE "<=", 2 EQ "==", 3 NE "!=", 4 GE ">=", 5 GT ">".

#include "calc/lang/PrecompiledOperations.h"

using CPrecompiledBooleanOfBoolean =
    CPrecompiledUnary<CPrecompiledBooleanExpression, CPrecompiledBooleanExpression>;
using CPrecompiledBooleanOfBooleans =
    CPrecompiledBinary<CPrecompiledBooleanExpression, CPrecompiledBooleanExpression>;

// not(x), x & y, x | y.
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionNot, CPrecompiledBooleanOfBoolean, int)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionAnd, CPrecompiledBooleanOfBooleans, int)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionOr, CPrecompiledBooleanOfBooleans, int)

// The comparisons of two operands of one type.
template <class TOperand>
using CPrecompiledComparisonOf = CPrecompiledBinary<CPrecompiledBooleanExpression, TOperand>;

using CPrecompiledComparisonOfReal = CPrecompiledComparisonOf<CPrecompiledRealExpression>;
using CPrecompiledComparisonOfString = CPrecompiledComparisonOf<CPrecompiledStringExpression>;
using CPrecompiledComparisonOfBoolean = CPrecompiledComparisonOf<CPrecompiledBooleanExpression>;
using CPrecompiledComparisonOfColor = CPrecompiledComparisonOf<CPrecompiledColorExpression>;

VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpSTReal, CPrecompiledComparisonOfReal, int)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpSEReal, CPrecompiledComparisonOfReal, int)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpEQReal, CPrecompiledComparisonOfReal, int)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpNEReal, CPrecompiledComparisonOfReal, int)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpGEReal, CPrecompiledComparisonOfReal, int)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpGTReal, CPrecompiledComparisonOfReal, int)

VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpSTString, CPrecompiledComparisonOfString,
                         int)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpSEString, CPrecompiledComparisonOfString,
                         int)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpEQString, CPrecompiledComparisonOfString,
                         int)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpNEString, CPrecompiledComparisonOfString,
                         int)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpGEString, CPrecompiledComparisonOfString,
                         int)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpGTString, CPrecompiledComparisonOfString,
                         int)

VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpSTBoolean, CPrecompiledComparisonOfBoolean,
                         int)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpSEBoolean, CPrecompiledComparisonOfBoolean,
                         int)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpEQBoolean, CPrecompiledComparisonOfBoolean,
                         int)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpNEBoolean, CPrecompiledComparisonOfBoolean,
                         int)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpGEBoolean, CPrecompiledComparisonOfBoolean,
                         int)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpGTBoolean, CPrecompiledComparisonOfBoolean,
                         int)

VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpSTColor, CPrecompiledComparisonOfColor,
                         int)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpSEColor, CPrecompiledComparisonOfColor,
                         int)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpEQColor, CPrecompiledComparisonOfColor,
                         int)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpNEColor, CPrecompiledComparisonOfColor,
                         int)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpGEColor, CPrecompiledComparisonOfColor,
                         int)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionCmpGTColor, CPrecompiledComparisonOfColor,
                         int)

// if(condition, x, y) of each result type.
template <class TBase>
using CPrecompiledConditional =
    CPrecompiledTernary<TBase, CPrecompiledBooleanExpression, TBase, TBase>;
using CPrecompiledRealConditional = CPrecompiledConditional<CPrecompiledRealExpression>;
using CPrecompiledStringConditional = CPrecompiledConditional<CPrecompiledStringExpression>;
using CPrecompiledBooleanConditional = CPrecompiledConditional<CPrecompiledBooleanExpression>;
using CPrecompiledColorConditional = CPrecompiledConditional<CPrecompiledColorExpression>;

VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionIf, CPrecompiledRealConditional, double)
VX_PRECOMPILED_OPERATION(CPrecompiledStringExpressionIf, CPrecompiledStringConditional, std::string)
VX_PRECOMPILED_OPERATION(CPrecompiledBooleanExpressionIf, CPrecompiledBooleanConditional, int)
VX_PRECOMPILED_OPERATION(CPrecompiledColorExpressionIf, CPrecompiledColorConditional, int32_t)

// The code (0 ST .. 5 GT) and the operands of a compiled comparison of numbers; false for every
// other compiled node.
bool GetRealComparison(const CPrecompiledBooleanExpression& node, int32_t& code,
                       const CPrecompiledRealExpression*& left,
                       const CPrecompiledRealExpression*& right);
