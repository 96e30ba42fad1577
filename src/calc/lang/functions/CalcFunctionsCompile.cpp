// The compile operations of the scalar built-in functions and the arithmetic operators.

#include "calc/lang/functions/CalcFunctions.h"

#include "calc/lang/BuiltinSemantics.h"
#include "calc/lang/CalcCompileSupport.h"
#include "calc/lang/PrecompiledConstants.h"
#include "calc/lang/functions/PrecompiledArithmetic.h"
#include "calc/lang/functions/PrecompiledStrings.h"

// ---- CCalcFun0 -------------------------------------------------------------------------------

CPrecompiledRealExpression* CCalcFun0::CompileReal(CMultiVarTable& tables) const
{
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
    const auto orDefault = [&](auto* node) {
        return CompiledOrDefault(node, [&] { return CCalcExpression::CompileReal(tables); });
    };
    const CCalcExpression* argument = m_argument.get();
    if (m_code == kLen)
        return orDefault(new CPrecompiledRealExpressionLen(CompileStringOf(argument, tables)));
    if (m_code == kCode)
        return orDefault(new CPrecompiledRealExpressionCode(CompileStringOf(argument, tables)));
    // The functions of texts have no real form; nor have codes outside the catalogue.
    if (m_code < kAbs || m_code > kSqrt)
        return CCalcExpression::CompileReal(tables);
    CPrecompiledRealExpression* x = CompileRealOf(argument, tables);
    switch (m_code) {
    case kAbs: return orDefault(new CPrecompiledRealExpressionAbs(x));
    case kAtan: return orDefault(new CPrecompiledRealExpressionAtan(x));
    case kCos: return orDefault(new CPrecompiledRealExpressionCos(x));
    case kExp: return orDefault(new CPrecompiledRealExpressionExp(x));
    case kLn: return orDefault(new CPrecompiledRealExpressionLn(x));
    case kLog: return orDefault(new CPrecompiledRealExpressionLog(x));
    case kRandomPoisson: return orDefault(new CPrecompiledRealExpressionRandomPoisson(x));
    case kSin: return orDefault(new CPrecompiledRealExpressionSin(x));
    default: return orDefault(new CPrecompiledRealExpressionSqrt(x));
    }
}

CPrecompiledStringExpression* CCalcFun1::CompileString(CMultiVarTable& tables) const
{
    const auto orDefault = [&](auto* node) {
        return CompiledOrDefault(node, [&] { return CCalcExpression::CompileString(tables); });
    };
    const CCalcExpression* argument = m_argument.get();
    switch (m_code) {
    case kUpper:
        return orDefault(new CPrecompiledStringExpressionUpper(CompileStringOf(argument, tables)));
    case kLower:
        return orDefault(new CPrecompiledStringExpressionLower(CompileStringOf(argument, tables)));
    case kTrim:
        return orDefault(new CPrecompiledStringExpressionTrim(CompileStringOf(argument, tables)));
    case kChar:
        return orDefault(new CPrecompiledStringExpressionChar(CompileRealOf(argument, tables)));
    default: return CCalcExpression::CompileString(tables);
    }
}

// ---- CCalcFun2 -------------------------------------------------------------------------------

CPrecompiledRealExpression* CCalcFun2::CompileReal(CMultiVarTable& tables) const
{
    const CChainCompileScope chain(SpineLinksBelow(CChainCompileScope::kMaxCompiledOperators));
    if (IsOperator() && chain.TooDeep())
        return CCalcExpression::CompileReal(tables);
    const auto orDefault = [&](auto* node) {
        return CompiledOrDefault(node, [&] { return CCalcExpression::CompileReal(tables); });
    };
    const CCalcExpression* left = m_left.get();
    const CCalcExpression* right = m_right.get();
    if (m_code == kStringToNumber) {
        // The second argument may be absent: then the fallback is 0.
        auto* node = new CPrecompiledRealExpressionStringtonumber(CompileStringOf(left, tables),
                                                                  CompileRealOf(right, tables));
        if (!right && node->GetLeft())
            return node;
        return orDefault(node);
    }
    if (m_code >= kCountStringSubstrings && m_code <= kCountStringLetters) {
        CPrecompiledStringExpression* s = CompileStringOf(left, tables);
        CPrecompiledStringExpression* t = CompileStringOf(right, tables);
        switch (m_code) {
        case kCountStringSubstrings:
            return orDefault(new CPrecompiledRealExpressionCountstringsubstrings(s, t));
        case kCountStringSubwords:
            return orDefault(new CPrecompiledRealExpressionCountstringsubwords(s, t));
        default: return orDefault(new CPrecompiledRealExpressionCountstringletters(s, t));
        }
    }
    // Texts added, format and codes outside the catalogue have no real form of their own.
    if (m_code < kAdd || m_code >= kFormat || (m_code == kAdd && AddsStrings(tables)))
        return CCalcExpression::CompileReal(tables);
    CPrecompiledRealExpression* x = CompileRealOf(left, tables);
    CPrecompiledRealExpression* y = CompileRealOf(right, tables);
    switch (m_code) {
    case kAdd: return orDefault(new CPrecompiledRealExpressionAddi(x, y));
    case kSubtract: return orDefault(new CPrecompiledRealExpressionSubt(x, y));
    case kMultiply: return orDefault(new CPrecompiledRealExpressionMult(x, y));
    case kDivide: return orDefault(new CPrecompiledRealExpressionDivi(x, y));
    case kMax: return orDefault(new CPrecompiledRealExpressionMax(x, y));
    case kMin: return orDefault(new CPrecompiledRealExpressionMin(x, y));
    case kMod: return orDefault(new CPrecompiledRealExpressionMod(x, y));
    case kPower: return orDefault(new CPrecompiledRealExpressionPower(x, y));
    case kRound: return orDefault(new CPrecompiledRealExpressionRound(x, y));
    case kRoundDown: return orDefault(new CPrecompiledRealExpressionRounddown(x, y));
    default: return orDefault(new CPrecompiledRealExpressionRoundup(x, y));
    }
}

CPrecompiledStringExpression* CCalcFun2::CompileString(CMultiVarTable& tables) const
{
    const CChainCompileScope chain(SpineLinksBelow(CChainCompileScope::kMaxCompiledOperators));
    if (IsOperator() && chain.TooDeep())
        return CCalcExpression::CompileString(tables);
    const auto orDefault = [&](auto* node) {
        return CompiledOrDefault(node, [&] { return CCalcExpression::CompileString(tables); });
    };
    if (m_code == kAdd && AddsStrings(tables))
        return orDefault(new CPrecompiledStringExpressionAddi(
            CompileStringOf(m_left.get(), tables), CompileStringOf(m_right.get(), tables)));
    if (m_code == kFormat)
        return orDefault(new CPrecompiledStringExpressionFormat(
            CompileRealOf(m_left.get(), tables), CompileRealOf(m_right.get(), tables)));
    return CCalcExpression::CompileString(tables);
}

// ---- CCalcFun3 -------------------------------------------------------------------------------

CPrecompiledRealExpression* CCalcFun3::CompileReal(CMultiVarTable& tables) const
{
    const auto orDefault = [&](auto* node) {
        return CompiledOrDefault(node, [&] { return CCalcExpression::CompileReal(tables); });
    };
    const CCalcExpression* first = m_first.get();
    const CCalcExpression* second = m_second.get();
    const CCalcExpression* third = m_third.get();
    switch (m_code) {
    case kPos:
        return orDefault(new CPrecompiledRealExpressionPos(CompileStringOf(first, tables),
                                                           CompileStringOf(second, tables),
                                                           CompileRealOf(third, tables)));
    case kCountWithNonSeparators:
        return orDefault(new CPrecompiledRealExpressionCountstringsubstringwithnonseparators(
            CompileStringOf(first, tables), CompileStringOf(second, tables),
            CompileStringOf(third, tables)));
    case kCountWithSeparators:
        return orDefault(new CPrecompiledRealExpressionCountstringsubstringwithseparators(
            CompileStringOf(first, tables), CompileStringOf(second, tables),
            CompileStringOf(third, tables)));
    default: return CCalcExpression::CompileReal(tables);
    }
}

CPrecompiledStringExpression* CCalcFun3::CompileString(CMultiVarTable& tables) const
{
    const auto orDefault = [&](auto* node) {
        return CompiledOrDefault(node, [&] { return CCalcExpression::CompileString(tables); });
    };
    const CCalcExpression* first = m_first.get();
    const CCalcExpression* second = m_second.get();
    const CCalcExpression* third = m_third.get();
    switch (m_code) {
    case kMid:
        return orDefault(new CPrecompiledStringExpressionMid(CompileStringOf(first, tables),
                                                             CompileRealOf(second, tables),
                                                             CompileRealOf(third, tables)));
    case kReplaceAll:
        return orDefault(new CPrecompiledStringExpressionReplaceall(
            CompileStringOf(first, tables), CompileStringOf(second, tables),
            CompileStringOf(third, tables)));
    case kStringInsert:
        return orDefault(new CPrecompiledStringExpressionStringinsert(
            CompileStringOf(first, tables), CompileRealOf(second, tables),
            CompileStringOf(third, tables)));
    case kStringDelete:
        return orDefault(new CPrecompiledStringExpressionStringdelete(
            CompileStringOf(first, tables), CompileRealOf(second, tables),
            CompileRealOf(third, tables)));
    default: return CCalcExpression::CompileString(tables);
    }
}
