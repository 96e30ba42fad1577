// The compile operations of the colour functions and the colour value functions.

#include "calc/lang/colors/CalcColorFunctions.h"

#include "calc/lang/CalcCompileSupport.h"
#include "calc/lang/PrecompiledConstants.h"
#include "calc/lang/colors/PrecompiledColor.h"

namespace {
// Codes of CCalcColorFunction3.
enum : int32_t { kRgb, kRgb255, kHsl, kHsl255, kMix, kMixLinear, kOutColor };

template <class T>
CPrecompiledRealExpression* MakeColorValue(CPrecompiledColorExpression* color)
{
    return new T(color);
}

// The colour value classes by code of CCalcValueOfColor.
using ColorValueFactory = CPrecompiledRealExpression* (*)(CPrecompiledColorExpression*);
const ColorValueFactory kColorValueFactories[] = {
    MakeColorValue<CPrecompiledRealExpressionValueRed>,
    MakeColorValue<CPrecompiledRealExpressionValueGreen>,
    MakeColorValue<CPrecompiledRealExpressionValueBlue>,
    MakeColorValue<CPrecompiledRealExpressionValueHue>,
    MakeColorValue<CPrecompiledRealExpressionValueSaturation>,
    MakeColorValue<CPrecompiledRealExpressionValueLightness>,
    MakeColorValue<CPrecompiledRealExpressionValueRed255>,
    MakeColorValue<CPrecompiledRealExpressionValueGreen255>,
    MakeColorValue<CPrecompiledRealExpressionValueBlue255>,
    MakeColorValue<CPrecompiledRealExpressionValueHue255>,
    MakeColorValue<CPrecompiledRealExpressionValueSaturation255>,
    MakeColorValue<CPrecompiledRealExpressionValueLightness255>,
    MakeColorValue<CPrecompiledRealExpressionValueInt>,
    MakeColorValue<CPrecompiledRealExpressionValueColorComplexity>,
};
} // namespace

CPrecompiledColorExpression* CCalcColorFunction0::CompileColor(CMultiVarTable&) const
{
    return new CPrecompiledColorExpressionValue(ComputeColor());
}

CPrecompiledColorExpression* CCalcColorFunction3::CompileColor(CMultiVarTable& tables) const
{
    if (m_code < kRgb || m_code > kOutColor)
        return CCalcExpression::CompileColor(tables);
    const auto orDefault = [&](auto* node) {
        return CompiledOrDefault(node, [&] { return CCalcExpression::CompileColor(tables); });
    };
    const CCalcExpression* first = m_first.get();
    const CCalcExpression* second = m_second.get();
    CPrecompiledRealExpression* third = CompileRealOf(m_third.get(), tables);
    switch (m_code) {
    case kRgb:
        return orDefault(new CPrecompiledColorExpressionRGB(CompileRealOf(first, tables),
                                                            CompileRealOf(second, tables), third));
    case kRgb255:
        return orDefault(new CPrecompiledColorExpressionRGB255(
            CompileRealOf(first, tables), CompileRealOf(second, tables), third));
    case kHsl:
    case kHsl255:
        return orDefault(new CPrecompiledColorExpressionHSL(
            CompileRealOf(first, tables), CompileRealOf(second, tables), third, m_code == kHsl255));
    case kMix:
        return orDefault(new CPrecompiledColorExpressionMix(CompileColorOf(first, tables),
                                                            CompileColorOf(second, tables), third));
    case kMixLinear:
        return orDefault(new CPrecompiledColorExpressionMixLinear(
            CompileColorOf(first, tables), CompileColorOf(second, tables), third));
    default:
        return orDefault(new CPrecompiledColorExpressionOutcolor(
            CompileColorOf(first, tables), CompileColorOf(second, tables), third));
    }
}

CPrecompiledRealExpression* CCalcValueOfColor::CompileReal(CMultiVarTable& tables) const
{
    if (m_code < 0 || size_t(m_code) >= std::size(kColorValueFactories))
        return CCalcExpression::CompileReal(tables);
    CPrecompiledColorExpression* color = CompileColorOf(m_argument.get(), tables);
    if (!color)
        return CCalcExpression::CompileReal(tables);
    return kColorValueFactories[m_code](color);
}
