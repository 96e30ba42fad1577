// The compile operations of the colour functions and the colour value functions.

#include "calc/lang/colors/CalcColorFunctions.h"

#include "calc/lang/CalcCompileSupport.h"
#include "calc/lang/PrecompiledConstants.h"
#include "calc/lang/colors/PrecompiledColor.h"

#include <memory>

namespace {
// Codes of CCalcColorFunction3.
enum : int32_t { kRgb, kRgb255, kHsl, kHsl255, kMix, kMixLinear, kOutColor };

// Gives each value class a factory of one common signature, so that the table below can hold plain
// function pointers. The colour operand moves into the new node, which owns it from then on.
template <class T>
CPrecompiledRealPtr MakeColorValue(CPrecompiledColorPtr color)
{
    return std::make_unique<T>(std::move(color));
}

// The colour value classes by code of CCalcValueOfColor.
using ColorValueFactory = CPrecompiledRealPtr (*)(CPrecompiledColorPtr);
// The position in this table is the function code, so the order must match the codes of the
// scanner's keyword table: getred has code 0 and picks the first entry, gethue255 has code 9 and
// picks the tenth. A new function goes at the end with the next code.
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
}  // namespace

// Calls ComputeColor once, while compiling, and stores the result in the node; the tables are not
// needed because these functions have no operands.
std::unique_ptr<CPrecompiledColorExpression> CCalcColorFunction0::CompileColor(
    CMultiVarTable&) const
{
    return std::make_unique<CPrecompiledColorExpressionValue>(ComputeColor());
}

std::unique_ptr<CPrecompiledColorExpression> CCalcColorFunction3::CompileColor(
    CMultiVarTable& tables) const
{
    // The qualified call reaches the base class version; an unqualified one would come back here
    // without end.
    if (m_code < kRgb || m_code > kOutColor)
        return CCalcExpression::CompileColor(tables);
    // Pairs a freshly built node with the fallback to the base class compilation, so each case
    // below only has to name its node class and operand types.
    const auto orDefault = [&](auto node) {
        return CompiledOrDefault(std::move(node),
                                 [&] { return CCalcExpression::CompileColor(tables); });
    };
    const CCalcExpression* first = m_first.get();
    const CCalcExpression* second = m_second.get();
    // The third operand is a real for all seven codes, while the first two are reals for codes 0
    // to 3 and colours for 4 to 6. Only the third can therefore be compiled ahead of the switch.
    CPrecompiledRealPtr third = CompileRealOf(m_third.get(), tables);
    switch (m_code) {
    case kRgb:
        return orDefault(std::make_unique<CPrecompiledColorExpressionRGB>(
            CompileRealOf(first, tables), CompileRealOf(second, tables), std::move(third)));
    case kRgb255:
        return orDefault(std::make_unique<CPrecompiledColorExpressionRGB255>(
            CompileRealOf(first, tables), CompileRealOf(second, tables), std::move(third)));
    // Both codes share one node class; the flag passed last selects the conversion at evaluation.
    case kHsl:
    case kHsl255:
        return orDefault(std::make_unique<CPrecompiledColorExpressionHSL>(
            CompileRealOf(first, tables), CompileRealOf(second, tables), std::move(third),
            m_code == kHsl255));
    case kMix:
        return orDefault(std::make_unique<CPrecompiledColorExpressionMix>(
            CompileColorOf(first, tables), CompileColorOf(second, tables), std::move(third)));
    case kMixLinear:
        return orDefault(std::make_unique<CPrecompiledColorExpressionMixLinear>(
            CompileColorOf(first, tables), CompileColorOf(second, tables), std::move(third)));
    // Only kOutColor gets here, since the range check above has turned away codes outside 0 to 6.
    default:
        return orDefault(std::make_unique<CPrecompiledColorExpressionOutcolor>(
            CompileColorOf(first, tables), CompileColorOf(second, tables), std::move(third)));
    }
}

std::unique_ptr<CPrecompiledRealExpression> CCalcValueOfColor::CompileReal(
    CMultiVarTable& tables) const
{
    if (m_code < 0 || size_t(m_code) >= std::size(kColorValueFactories))
        return CCalcExpression::CompileReal(tables);
    CPrecompiledColorPtr color = CompileColorOf(m_argument.get(), tables);
    // Tested before the factory call, so that no value node is built around a null colour.
    if (!color)
        return CCalcExpression::CompileReal(tables);
    return kColorValueFactories[m_code](std::move(color));
}
