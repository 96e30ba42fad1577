/*
 * Evaluates compiled colour expressions: each node first evaluates its operands against the
 * variable tables, then passes the plain numbers to a conversion of ColorMath.h. Colours travel
 * between nodes as int32_t and components as double, so the building and mixing nodes return
 * int32_t and the value nodes return double. Evaluation runs recursively from the outer node to
 * its operands; in getred(mix(a, b, w)) the mix is worked out before its red part is taken. The
 * nodes change none of their own members while evaluating, and the tables are handed down by
 * reference.
 */
#include "calc/lang/colors/PrecompiledColor.h"

#include "calc/values/ColorMath.h"

// The second name in these lines is the expression type the class counts as, not the operand alias
// (such as CPrecompiledColorOfReals) that the header names as its base. A class added to the
// header needs its own line here.
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledColorExpressionRGB, CPrecompiledColorExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledColorExpressionRGB255, CPrecompiledColorExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledColorExpressionHSL, CPrecompiledColorExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledColorExpressionMix, CPrecompiledColorExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledColorExpressionMixLinear, CPrecompiledColorExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledColorExpressionOutcolor, CPrecompiledColorExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionValueRed, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionValueGreen, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionValueBlue, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionValueHue, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionValueSaturation, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionValueLightness, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionValueRed255, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionValueGreen255, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionValueBlue255, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionValueHue255, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionValueSaturation255,
                            CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionValueLightness255, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionValueInt, CPrecompiledRealExpression)
VX_IMPLEMENT_CLASS_NOCREATE(CPrecompiledRealExpressionValueColorComplexity,
                            CPrecompiledRealExpression)

// ---- Building and mixing -----------------------------------------------------------------------

int32_t CPrecompiledColorExpressionRGB::Evaluate(CMultiVarTable& tables) const
{
    // The first two operands are read into locals to fix the order first, second, third. C++
    // leaves the order of evaluating call arguments open, which would show with operands that draw
    // random numbers, as in rgb(random(), random(), random()).
    const double red = CompiledReal(m_first, tables);
    const double green = CompiledReal(m_second, tables);
    return RgbUnitsToColor(red, green, CompiledReal(m_third, tables));
}

int32_t CPrecompiledColorExpressionRGB255::Evaluate(CMultiVarTable& tables) const
{
    // The same fixed operand order as for unit values. The channel values go on unscaled, because
    // Rgb255ToColor takes them as they are: rgb255(255, 0, 0) passes 255, 0 and 0.
    const double red = CompiledReal(m_first, tables);
    const double green = CompiledReal(m_second, tables);
    return Rgb255ToColor(red, green, CompiledReal(m_third, tables));
}

int32_t CPrecompiledColorExpressionHSL::Evaluate(CMultiVarTable& tables) const
{
    const double hue = CompiledReal(m_first, tables);
    const double saturation = CompiledReal(m_second, tables);
    // The third operand gets a local too, since either of the two conversions below may use it.
    const double lightness = CompiledReal(m_third, tables);
    // The flag was fixed at compile time by the function code, so one node keeps to one scale for
    // its whole life.
    return m_scale255 ? Hsl255ToRgb(hue, saturation, lightness)
                      : HslToRgb(hue, saturation, lightness);
}

int32_t CPrecompiledColorExpressionMix::Evaluate(CMultiVarTable& tables) const
{
    // Both colours are evaluated before the weight, in the order they are written. The weight
    // belongs to the first colour and is passed on without a range check here.
    const int32_t first = CompiledColor(m_first, tables);
    const int32_t second = CompiledColor(m_second, tables);
    return MixColors(first, second, CompiledReal(m_third, tables));
}

int32_t CPrecompiledColorExpressionMixLinear::Evaluate(CMultiVarTable& tables) const
{
    // Operands and order are those of the plain mix; the two nodes differ only in the ColorMath
    // function that combines the colours.
    const int32_t first = CompiledColor(m_first, tables);
    const int32_t second = CompiledColor(m_second, tables);
    return MixColorsLinear(first, second, CompiledReal(m_third, tables));
}

int32_t CPrecompiledColorExpressionOutcolor::Evaluate(CMultiVarTable& tables) const
{
    // The first colour and the weight come before MixColors and OutColor in the same positions, so
    // swapping the operands here would change which colour the weight applies to.
    const int32_t first = CompiledColor(m_first, tables);
    const int32_t second = CompiledColor(m_second, tables);
    return OutColor(first, second, CompiledReal(m_third, tables));
}

// ---- Colour values -----------------------------------------------------------------------------

double CPrecompiledRealExpressionValueRed::Evaluate(CMultiVarTable& tables) const
{
    // The value nodes share this pattern: evaluate the colour operand, then let GetColorComponent
    // pick one part by its selector. The node stores no result, so getred(c) and getgreen(c) each
    // evaluate c for themselves.
    return GetColorComponent(EColorComponent::red, CompiledColor(m_operand, tables));
}

double CPrecompiledRealExpressionValueGreen::Evaluate(CMultiVarTable& tables) const
{
    return GetColorComponent(EColorComponent::green, CompiledColor(m_operand, tables));
}

double CPrecompiledRealExpressionValueBlue::Evaluate(CMultiVarTable& tables) const
{
    return GetColorComponent(EColorComponent::blue, CompiledColor(m_operand, tables));
}

double CPrecompiledRealExpressionValueHue::Evaluate(CMultiVarTable& tables) const
{
    // Hue, saturation and lightness are derived from the int32_t colour by GetColorComponent, not
    // remembered from an hsl() operand.
    return GetColorComponent(EColorComponent::hue, CompiledColor(m_operand, tables));
}

double CPrecompiledRealExpressionValueSaturation::Evaluate(CMultiVarTable& tables) const
{
    return GetColorComponent(EColorComponent::saturation, CompiledColor(m_operand, tables));
}

double CPrecompiledRealExpressionValueLightness::Evaluate(CMultiVarTable& tables) const
{
    return GetColorComponent(EColorComponent::lightness, CompiledColor(m_operand, tables));
}

double CPrecompiledRealExpressionValueRed255::Evaluate(CMultiVarTable& tables) const
{
    // The 255 forms have selectors of their own, so the scaling is left to GetColorComponent and
    // is not repeated in these nodes.
    return GetColorComponent(EColorComponent::red255, CompiledColor(m_operand, tables));
}

double CPrecompiledRealExpressionValueGreen255::Evaluate(CMultiVarTable& tables) const
{
    return GetColorComponent(EColorComponent::green255, CompiledColor(m_operand, tables));
}

double CPrecompiledRealExpressionValueBlue255::Evaluate(CMultiVarTable& tables) const
{
    return GetColorComponent(EColorComponent::blue255, CompiledColor(m_operand, tables));
}

double CPrecompiledRealExpressionValueHue255::Evaluate(CMultiVarTable& tables) const
{
    return GetColorComponent(EColorComponent::hue255, CompiledColor(m_operand, tables));
}

double CPrecompiledRealExpressionValueSaturation255::Evaluate(CMultiVarTable& tables) const
{
    return GetColorComponent(EColorComponent::saturation255, CompiledColor(m_operand, tables));
}

double CPrecompiledRealExpressionValueLightness255::Evaluate(CMultiVarTable& tables) const
{
    return GetColorComponent(EColorComponent::lightness255, CompiledColor(m_operand, tables));
}

double CPrecompiledRealExpressionValueInt::Evaluate(CMultiVarTable& tables) const
{
    // The whole colour comes back as a real. A double holds every int32_t value exactly, so no bit
    // of the colour is lost on the way.
    return GetColorComponent(EColorComponent::packed, CompiledColor(m_operand, tables));
}

double CPrecompiledRealExpressionValueColorComplexity::Evaluate(CMultiVarTable& tables) const
{
    // Belongs to code 13, the last entry of the factory table in the compile step.
    return GetColorComponent(EColorComponent::complexity, CompiledColor(m_operand, tables));
}
