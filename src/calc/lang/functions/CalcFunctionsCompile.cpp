// The compile operations of the scalar built-in functions and the arithmetic operators.

#include "calc/lang/functions/CalcFunctions.h"

#include "calc/lang/BuiltinSemantics.h"
#include "calc/lang/CalcCompileSupport.h"
#include "calc/lang/PrecompiledConstants.h"
#include "calc/lang/functions/PrecompiledArithmetic.h"
#include "calc/lang/functions/PrecompiledStrings.h"

// ---- CCalcFun0 -------------------------------------------------------------------------------

std::unique_ptr<CPrecompiledRealExpression> CCalcFun0::CompileReal(CMultiVarTable& tables) const
{
    // With no operands there is nothing to compile first and no child that could be missing, so
    // the nodes are returned directly, without the orDefault step the other classes use.
    switch (m_code) {
    // Pi is folded into a number node while compiling. The other three codes need nodes of their
    // own, because their values have to be produced at each evaluation and a number stored here
    // would freeze them.
    case kPi: return std::make_unique<CPrecompiledRealExpressionNumber>(Pi());
    case kGettime: return std::make_unique<CPrecompiledRealExpressionGettime>();
    case kRandom: return std::make_unique<CPrecompiledRealExpressionRandom>();
    case kRandomGauss: return std::make_unique<CPrecompiledRealExpressionRandomGauss>();
    default: return CCalcExpression::CompileReal(tables);
    }
}

// ---- CCalcFun1 -------------------------------------------------------------------------------

std::unique_ptr<CPrecompiledRealExpression> CCalcFun1::CompileReal(CMultiVarTable& tables) const
{
    // Generic, because each case passes a different node class. The base compile goes in as a
    // callable, so it is not run up front for a node that turns out usable. Both lambdas capture
    // by reference and must not outlive this call.
    const auto orDefault = [&](auto node) {
        return CompiledOrDefault(std::move(node),
                                 [&] { return CCalcExpression::CompileReal(tables); });
    };
    const CCalcExpression* argument = m_argument.get();
    // len and code give a number but read a text, so their argument is compiled as a string. Both
    // codes (9 and 13) lie above kSqrt and must be handled before the range test below, which
    // would send them to the base class.
    if (m_code == kLen)
        return orDefault(
            std::make_unique<CPrecompiledRealExpressionLen>(CompileStringOf(argument, tables)));
    if (m_code == kCode)
        return orDefault(
            std::make_unique<CPrecompiledRealExpressionCode>(CompileStringOf(argument, tables)));
    // The functions of texts have no real form; nor have codes outside the catalogue.
    if (m_code < kAbs || m_code > kSqrt)
        return CCalcExpression::CompileReal(tables);
    // From here the code is 0 to 8, and all of these functions take one real argument. Compiling
    // it once is enough: exactly one case runs, so x is moved from only once.
    CPrecompiledRealPtr x = CompileRealOf(argument, tables);
    switch (m_code) {
    case kAbs: return orDefault(std::make_unique<CPrecompiledRealExpressionAbs>(std::move(x)));
    case kAtan: return orDefault(std::make_unique<CPrecompiledRealExpressionAtan>(std::move(x)));
    case kCos: return orDefault(std::make_unique<CPrecompiledRealExpressionCos>(std::move(x)));
    case kExp: return orDefault(std::make_unique<CPrecompiledRealExpressionExp>(std::move(x)));
    case kLn: return orDefault(std::make_unique<CPrecompiledRealExpressionLn>(std::move(x)));
    case kLog: return orDefault(std::make_unique<CPrecompiledRealExpressionLog>(std::move(x)));
    case kRandomPoisson:
        return orDefault(std::make_unique<CPrecompiledRealExpressionRandomPoisson>(std::move(x)));
    case kSin: return orDefault(std::make_unique<CPrecompiledRealExpressionSin>(std::move(x)));
    // After the range test only kSqrt can arrive here. A new real function given a code inside the
    // range needs its own case, or it would be compiled as a square root.
    default: return orDefault(std::make_unique<CPrecompiledRealExpressionSqrt>(std::move(x)));
    }
}

// The counterpart of CompileReal for the four codes with a text result. The result type selects
// the method, while the argument type is chosen case by case: a string for upper, lower and trim,
// a number for char.
std::unique_ptr<CPrecompiledStringExpression> CCalcFun1::CompileString(CMultiVarTable& tables) const
{
    const auto orDefault = [&](auto node) {
        return CompiledOrDefault(std::move(node),
                                 [&] { return CCalcExpression::CompileString(tables); });
    };
    const CCalcExpression* argument = m_argument.get();
    switch (m_code) {
    case kUpper:
        return orDefault(
            std::make_unique<CPrecompiledStringExpressionUpper>(CompileStringOf(argument, tables)));
    case kLower:
        return orDefault(
            std::make_unique<CPrecompiledStringExpressionLower>(CompileStringOf(argument, tables)));
    case kTrim:
        return orDefault(
            std::make_unique<CPrecompiledStringExpressionTrim>(CompileStringOf(argument, tables)));
    case kChar:
        return orDefault(
            std::make_unique<CPrecompiledStringExpressionChar>(CompileRealOf(argument, tables)));
    default: return CCalcExpression::CompileString(tables);
    }
}

// ---- CCalcFun2 -------------------------------------------------------------------------------

std::unique_ptr<CPrecompiledRealExpression> CCalcFun2::CompileReal(CMultiVarTable& tables) const
{
    // The count stops at limit + 1, which is enough to tell that a chain is too long without
    // walking all of it. In a + b + c + d the top node has two operators below it. The scope has
    // to be a named local: it then lives until the return and so spans the compilation of the
    // operands, which re-enters this method for nested operators.
    const CChainCompileScope chain(SpineLinksBelow(CChainCompileScope::kMaxCompiledOperators));
    // Compiling recurses into the left operand, unlike the walks that go down the spine in a loop,
    // so its depth has to be bounded. The test stands before any operand is compiled; later it
    // would come after the recursion it is meant to stop. Functions such as max are not subject to
    // it.
    if (IsOperator() && chain.TooDeep())
        return CCalcExpression::CompileReal(tables);
    const auto orDefault = [&](auto node) {
        return CompiledOrDefault(std::move(node),
                                 [&] { return CCalcExpression::CompileReal(tables); });
    };
    const CCalcExpression* left = m_left.get();
    const CCalcExpression* right = m_right.get();
    if (m_code == kStringToNumber) {
        // The second argument may be absent: then the fallback is 0.
        auto node = std::make_unique<CPrecompiledRealExpressionStringtonumber>(
            CompileStringOf(left, tables), CompileRealOf(right, tables));
        // A node without a second operand is accepted only if the source has no second argument
        // and the text itself compiled. If a second argument exists but gave no compiled form, the
        // node takes the orDefault path, so that the written fallback is not silently replaced by
        // 0.
        if (!right && node->GetLeft())
            return node;
        return orDefault(std::move(node));
    }
    // Codes 13 to 15 read two texts and give a number. They must be taken out here, as must
    // stringtonumber above, because the test below turns away every code from kFormat (11)
    // upwards.
    if (m_code >= kCountStringSubstrings && m_code <= kCountStringLetters) {
        CPrecompiledStringPtr s = CompileStringOf(left, tables);
        CPrecompiledStringPtr t = CompileStringOf(right, tables);
        switch (m_code) {
        case kCountStringSubstrings:
            return orDefault(std::make_unique<CPrecompiledRealExpressionCountstringsubstrings>(
                std::move(s), std::move(t)));
        case kCountStringSubwords:
            return orDefault(std::make_unique<CPrecompiledRealExpressionCountstringsubwords>(
                std::move(s), std::move(t)));
        // Only kCountStringLetters (15) is left at this point.
        default:
            return orDefault(std::make_unique<CPrecompiledRealExpressionCountstringletters>(
                std::move(s), std::move(t)));
        }
    }
    // Texts added, format and codes outside the catalogue have no real form of their own.
    if (m_code < kAdd || m_code >= kFormat || (m_code == kAdd && AddsStrings(tables)))
        return CCalcExpression::CompileReal(tables);
    // The operands keep their order up to the node's constructor, which matters for subtraction,
    // division, mod, power and the roundings: 7 - 2 must not become 2 - 7.
    CPrecompiledRealPtr x = CompileRealOf(left, tables);
    CPrecompiledRealPtr y = CompileRealOf(right, tables);
    switch (m_code) {
    case kAdd:
        return orDefault(
            std::make_unique<CPrecompiledRealExpressionAddi>(std::move(x), std::move(y)));
    // This also serves the leading minus: -x arrives as 0 - x, with the number 0 as its left
    // operand.
    case kSubtract:
        return orDefault(
            std::make_unique<CPrecompiledRealExpressionSubt>(std::move(x), std::move(y)));
    case kMultiply:
        return orDefault(
            std::make_unique<CPrecompiledRealExpressionMult>(std::move(x), std::move(y)));
    case kDivide:
        return orDefault(
            std::make_unique<CPrecompiledRealExpressionDivi>(std::move(x), std::move(y)));
    case kMax:
        return orDefault(
            std::make_unique<CPrecompiledRealExpressionMax>(std::move(x), std::move(y)));
    case kMin:
        return orDefault(
            std::make_unique<CPrecompiledRealExpressionMin>(std::move(x), std::move(y)));
    case kMod:
        return orDefault(
            std::make_unique<CPrecompiledRealExpressionMod>(std::move(x), std::move(y)));
    case kPower:
        return orDefault(
            std::make_unique<CPrecompiledRealExpressionPower>(std::move(x), std::move(y)));
    case kRound:
        return orDefault(
            std::make_unique<CPrecompiledRealExpressionRound>(std::move(x), std::move(y)));
    case kRoundDown:
        return orDefault(
            std::make_unique<CPrecompiledRealExpressionRounddown>(std::move(x), std::move(y)));
    // Only kRoundUp (10) is left, since the range test admitted 0 to 10 and the cases above cover
    // 0 to 9.
    default:
        return orDefault(
            std::make_unique<CPrecompiledRealExpressionRoundup>(std::move(x), std::move(y)));
    }
}

// Two codes can give a text here: an addition of two strings and format. The other operators and
// functions go to the base class at the end.
std::unique_ptr<CPrecompiledStringExpression> CCalcFun2::CompileString(CMultiVarTable& tables) const
{
    // The same depth limit as in CompileReal, needed because a long concatenation such as s + t +
    // u + ... recurses through its left operands in the same way.
    const CChainCompileScope chain(SpineLinksBelow(CChainCompileScope::kMaxCompiledOperators));
    if (IsOperator() && chain.TooDeep())
        return CCalcExpression::CompileString(tables);
    const auto orDefault = [&](auto node) {
        return CompiledOrDefault(std::move(node),
                                 [&] { return CCalcExpression::CompileString(tables); });
    };
    // Both operands are compiled inside one argument list, where C++ leaves the order of
    // evaluation open. Nothing may therefore depend on the left one being compiled first.
    if (m_code == kAdd && AddsStrings(tables))
        return orDefault(std::make_unique<CPrecompiledStringExpressionAddi>(
            CompileStringOf(m_left.get(), tables), CompileStringOf(m_right.get(), tables)));
    // format takes two numbers although its result is a text, so its operands go through the real
    // compiler.
    if (m_code == kFormat)
        return orDefault(std::make_unique<CPrecompiledStringExpressionFormat>(
            CompileRealOf(m_left.get(), tables), CompileRealOf(m_right.get(), tables)));
    return CCalcExpression::CompileString(tables);
}

// ---- CCalcFun3 -------------------------------------------------------------------------------

std::unique_ptr<CPrecompiledRealExpression> CCalcFun3::CompileReal(CMultiVarTable& tables) const
{
    const auto orDefault = [&](auto node) {
        return CompiledOrDefault(std::move(node),
                                 [&] { return CCalcExpression::CompileReal(tables); });
    };
    const CCalcExpression* first = m_first.get();
    const CCalcExpression* second = m_second.get();
    const CCalcExpression* third = m_third.get();
    // The three codes with a number as result. They differ in the third argument: pos takes a
    // number there, the two counting functions a third text. The remaining codes give texts and
    // are compiled by CompileString.
    switch (m_code) {
    case kPos:
        return orDefault(std::make_unique<CPrecompiledRealExpressionPos>(
            CompileStringOf(first, tables), CompileStringOf(second, tables),
            CompileRealOf(third, tables)));
    case kCountWithNonSeparators:
        return orDefault(
            std::make_unique<CPrecompiledRealExpressionCountstringsubstringwithnonseparators>(
                CompileStringOf(first, tables), CompileStringOf(second, tables),
                CompileStringOf(third, tables)));
    case kCountWithSeparators:
        return orDefault(
            std::make_unique<CPrecompiledRealExpressionCountstringsubstringwithseparators>(
                CompileStringOf(first, tables), CompileStringOf(second, tables),
                CompileStringOf(third, tables)));
    default: return CCalcExpression::CompileReal(tables);
    }
}

// Covers mid, replaceall, stringinsert and stringdelete. The first argument is a string in each of
// them; the types of the other two must match what the node's constructor expects.
std::unique_ptr<CPrecompiledStringExpression> CCalcFun3::CompileString(CMultiVarTable& tables) const
{
    const auto orDefault = [&](auto node) {
        return CompiledOrDefault(std::move(node),
                                 [&] { return CCalcExpression::CompileString(tables); });
    };
    const CCalcExpression* first = m_first.get();
    const CCalcExpression* second = m_second.get();
    const CCalcExpression* third = m_third.get();
    switch (m_code) {
    case kMid:
        return orDefault(std::make_unique<CPrecompiledStringExpressionMid>(
            CompileStringOf(first, tables), CompileRealOf(second, tables),
            CompileRealOf(third, tables)));
    case kReplaceAll:
        return orDefault(std::make_unique<CPrecompiledStringExpressionReplaceall>(
            CompileStringOf(first, tables), CompileStringOf(second, tables),
            CompileStringOf(third, tables)));
    // The position is a number and the inserted piece a string, whereas mid and stringdelete take
    // numbers in both places and replaceall takes strings.
    case kStringInsert:
        return orDefault(std::make_unique<CPrecompiledStringExpressionStringinsert>(
            CompileStringOf(first, tables), CompileRealOf(second, tables),
            CompileStringOf(third, tables)));
    case kStringDelete:
        return orDefault(std::make_unique<CPrecompiledStringExpressionStringdelete>(
            CompileStringOf(first, tables), CompileRealOf(second, tables),
            CompileRealOf(third, tables)));
    default: return CCalcExpression::CompileString(tables);
    }
}
