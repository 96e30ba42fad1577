// The compile operations of the scalar built-in functions and the arithmetic operators.

#include "calc/CalcFunctions.h"

#include "calc/BuiltinSemantics.h"
#include "calc/CalcCompileSupport.h"
#include "calc/PrecompiledArithmetic.h"
#include "calc/PrecompiledConstants.h"
#include "calc/PrecompiledStrings.h"

// ---- CCalcFun0 -------------------------------------------------------------------------------

CPrecompiledRealExpression* CCalcFun0::CompileReal(CMultiVarTable& tables) const
{
    // Pi is fixed at compile time as a plain number. Time and random values get nodes of their
    // own, because they have to be produced on evaluation. A code without a case goes to the base
    // class.
    switch (m_code) {
    case kPi: return new CPrecompiledRealExpressionNumber(Pi());
    case kGettime: return new CPrecompiledRealExpressionGettime();
    case kRandom: return new CPrecompiledRealExpressionRandom();
    case kRandomGauss: return new CPrecompiledRealExpressionRandomGauss();
    default: return CCalcExpression::CompileReal(tables);
    }
}

// ---- CCalcFun1 -------------------------------------------------------------------------------

CPrecompiledRealExpression* CCalcFun1::CompileReal(CMultiVarTable& tables) const
{
    const CCalcExpression* argument = m_argument.get();
    // These two turn a text into a number. They come first because their operand compiles as a
    // string, and because the range test below would pass them on to the base class.
    if (m_code == kLen)
        return new CPrecompiledRealExpressionLen(CompileStringOf(argument, tables));
    if (m_code == kCode)
        return new CPrecompiledRealExpressionCode(CompileStringOf(argument, tables));
    // The functions of texts have no real form; nor have codes outside the catalogue.
    if (m_code < kAbs || m_code > kSqrt)
        return CCalcExpression::CompileReal(tables);
    // Compiled only after the range test. x is a raw pointer that goes into the node created
    // below; on the base class path no node would take it.
    CPrecompiledRealExpression* x = CompileRealOf(argument, tables);
    switch (m_code) {
    case kAbs: return new CPrecompiledRealExpressionAbs(x);
    case kAtan: return new CPrecompiledRealExpressionAtan(x);
    case kCos: return new CPrecompiledRealExpressionCos(x);
    case kExp: return new CPrecompiledRealExpressionExp(x);
    case kLn: return new CPrecompiledRealExpressionLn(x);
    case kLog: return new CPrecompiledRealExpressionLog(x);
    case kRandomPoisson: return new CPrecompiledRealExpressionRandomPoisson(x);
    case kSin: return new CPrecompiledRealExpressionSin(x);
    // Only kSqrt is left for the default after the range test. A new code placed between kAbs and
    // kSqrt needs its own case, or it would compile as a square root.
    default: return new CPrecompiledRealExpressionSqrt(x);
    }
}

CPrecompiledStringExpression* CCalcFun1::CompileString(CMultiVarTable& tables) const
{
    const CCalcExpression* argument = m_argument.get();
    // Upper, lower and trim map text to text, while kChar makes a text from a number and so
    // compiles its operand as a real. The numeric functions, and len and code, have no case here
    // and go to the base class.
    switch (m_code) {
    case kUpper: return new CPrecompiledStringExpressionUpper(CompileStringOf(argument, tables));
    case kLower: return new CPrecompiledStringExpressionLower(CompileStringOf(argument, tables));
    case kTrim: return new CPrecompiledStringExpressionTrim(CompileStringOf(argument, tables));
    case kChar: return new CPrecompiledStringExpressionChar(CompileRealOf(argument, tables));
    default: return CCalcExpression::CompileString(tables);
    }
}

// ---- CCalcFun2 -------------------------------------------------------------------------------

CPrecompiledRealExpression* CCalcFun2::CompileReal(CMultiVarTable& tables) const
{
    const CCalcExpression* left = m_left.get();
    const CCalcExpression* right = m_right.get();
    // Mixed operands, a text and then a number, so this code cannot share the paths below, where
    // both operands have the same type.
    if (m_code == kStringToNumber)
        return new CPrecompiledRealExpressionStringtonumber(CompileStringOf(left, tables),
                                                            CompileRealOf(right, tables));
    // The test by range needs the three counting codes to stay next to each other, as they are in
    // the usage table. Both operands are texts and the result is a number.
    if (m_code >= kCountStringSubstrings && m_code <= kCountStringLetters) {
        CPrecompiledStringExpression* s = CompileStringOf(left, tables);
        CPrecompiledStringExpression* t = CompileStringOf(right, tables);
        switch (m_code) {
        case kCountStringSubstrings: return new CPrecompiledRealExpressionCountstringsubstrings(s, t);
        case kCountStringSubwords: return new CPrecompiledRealExpressionCountstringsubwords(s, t);
        // Stands for kCountStringLetters, the one code of the range not named above.
        default: return new CPrecompiledRealExpressionCountstringletters(s, t);
        }
    }
    // Texts added, format and codes outside the catalogue have no real form of their own.
    if (m_code < kAdd || m_code >= kFormat || (m_code == kAdd && AddsStrings(tables)))
        return CCalcExpression::CompileReal(tables);
    // From here the code lies between kAdd and kRoundUp and both operands compile as numbers: the
    // text functions have returned already, and format and added texts went to the base class. Two
    // separate statements also fix the order, left before right, which two arguments of a single
    // call would not guarantee.
    CPrecompiledRealExpression* x = CompileRealOf(left, tables);
    CPrecompiledRealExpression* y = CompileRealOf(right, tables);
    switch (m_code) {
    case kAdd: return new CPrecompiledRealExpressionAddi(x, y);
    case kSubtract: return new CPrecompiledRealExpressionSubt(x, y);
    case kMultiply: return new CPrecompiledRealExpressionMult(x, y);
    case kDivide: return new CPrecompiledRealExpressionDivi(x, y);
    case kMax: return new CPrecompiledRealExpressionMax(x, y);
    case kMin: return new CPrecompiledRealExpressionMin(x, y);
    case kMod: return new CPrecompiledRealExpressionMod(x, y);
    case kPower: return new CPrecompiledRealExpressionPower(x, y);
    case kRound: return new CPrecompiledRealExpressionRound(x, y);
    case kRoundDown: return new CPrecompiledRealExpressionRounddown(x, y);
    // Stands for kRoundUp, the last code before kFormat.
    default: return new CPrecompiledRealExpressionRoundup(x, y);
    }
}

CPrecompiledStringExpression* CCalcFun2::CompileString(CMultiVarTable& tables) const
{
    // Addition is the only operator with two forms. CompileReal makes the same AddsStrings test
    // and declines when it is true, so a sum is either joined here or added there, never both. The
    // two tests must stay in step.
    if (m_code == kAdd && AddsStrings(tables))
        return new CPrecompiledStringExpressionAddi(CompileStringOf(m_left.get(), tables),
                                                    CompileStringOf(m_right.get(), tables));
    // The result is a text, but both operands compile as reals.
    if (m_code == kFormat)
        return new CPrecompiledStringExpressionFormat(CompileRealOf(m_left.get(), tables),
                                                      CompileRealOf(m_right.get(), tables));
    // Codes with a numeric result, including a sum of numbers, are left to the base class.
    return CCalcExpression::CompileString(tables);
}

// ---- CCalcFun3 -------------------------------------------------------------------------------

CPrecompiledRealExpression* CCalcFun3::CompileReal(CMultiVarTable& tables) const
{
    const CCalcExpression* first = m_first.get();
    const CCalcExpression* second = m_second.get();
    const CCalcExpression* third = m_third.get();
    // Only functions with a numeric result have a case here. The operand types differ from code to
    // code, so each case compiles its own operands, and nothing is compiled before the code is
    // known.
    switch (m_code) {
    case kPos:
        // Follows pos(str, substr, start): two texts, then the start as a number.
        return new CPrecompiledRealExpressionPos(CompileStringOf(first, tables),
                                                 CompileStringOf(second, tables),
                                                 CompileRealOf(third, tables));
    // Unlike kPos, the third operand is a text here and in the next case.
    case kCountWithNonSeparators:
        return new CPrecompiledRealExpressionCountstringsubstringwithnonseparators(
            CompileStringOf(first, tables), CompileStringOf(second, tables),
            CompileStringOf(third, tables));
    case kCountWithSeparators:
        return new CPrecompiledRealExpressionCountstringsubstringwithseparators(
            CompileStringOf(first, tables), CompileStringOf(second, tables),
            CompileStringOf(third, tables));
    // The functions that return texts, such as kMid, end up here along with unknown codes.
    default: return CCalcExpression::CompileReal(tables);
    }
}

CPrecompiledStringExpression* CCalcFun3::CompileString(CMultiVarTable& tables) const
{
    const CCalcExpression* first = m_first.get();
    const CCalcExpression* second = m_second.get();
    const CCalcExpression* third = m_third.get();
    // The counterpart of CompileReal: the codes with a case there have none here, so each known
    // code has one direct form.
    switch (m_code) {
    case kMid:
        return new CPrecompiledStringExpressionMid(CompileStringOf(first, tables),
                                                   CompileRealOf(second, tables),
                                                   CompileRealOf(third, tables));
    case kReplaceAll:
        return new CPrecompiledStringExpressionReplaceall(CompileStringOf(first, tables),
                                                          CompileStringOf(second, tables),
                                                          CompileStringOf(third, tables));
    // The number stands between the two texts, as in stringinsert(str, at, strtoinsert).
    case kStringInsert:
        return new CPrecompiledStringExpressionStringinsert(CompileStringOf(first, tables),
                                                            CompileRealOf(second, tables),
                                                            CompileStringOf(third, tables));
    // Takes its operands like kMid: the text, then two numbers for position and length.
    case kStringDelete:
        return new CPrecompiledStringExpressionStringdelete(CompileStringOf(first, tables),
                                                            CompileRealOf(second, tables),
                                                            CompileRealOf(third, tables));
    default: return CCalcExpression::CompileString(tables);
    }
}
