#pragma once
// Compiled colour functions and the colour value functions, with the conversions of
// ColorMath.h that the tree evaluation uses.

#include "calc/lang/PrecompiledOperations.h"

using CPrecompiledColorOfReals =
    CPrecompiledTernary<CPrecompiledColorExpression, CPrecompiledRealExpression,
                        CPrecompiledRealExpression, CPrecompiledRealExpression>;
// Two colours and the weight of the first.
using CPrecompiledColorOfColorsAndReal =
    CPrecompiledTernary<CPrecompiledColorExpression, CPrecompiledColorExpression,
                        CPrecompiledColorExpression, CPrecompiledRealExpression>;
using CPrecompiledRealOfColor =
    CPrecompiledUnary<CPrecompiledRealExpression, CPrecompiledColorExpression>;

// rgb(r, g, b) of unit values, rgb255(r, g, b) of channel values.
VX_PRECOMPILED_OPERATION(CPrecompiledColorExpressionRGB, CPrecompiledColorOfReals, int32_t)
VX_PRECOMPILED_OPERATION(CPrecompiledColorExpressionRGB255, CPrecompiledColorOfReals, int32_t)
// mix, linearmix (mixlinear), outcolor of two colours and a weight.
VX_PRECOMPILED_OPERATION(CPrecompiledColorExpressionMix, CPrecompiledColorOfColorsAndReal, int32_t)
VX_PRECOMPILED_OPERATION(CPrecompiledColorExpressionMixLinear, CPrecompiledColorOfColorsAndReal,
                         int32_t)
VX_PRECOMPILED_OPERATION(CPrecompiledColorExpressionOutcolor, CPrecompiledColorOfColorsAndReal,
                         int32_t)

// hsl(h, s, l) of unit values and hsl255(h, s, l) of values 0..255, which are scaled to units
// first.
class CPrecompiledColorExpressionHSL final : public CPrecompiledColorOfReals {
    VX_DECLARE_CLASS(CPrecompiledColorExpressionHSL)
public:
    // Takes the three operands; scale255 for hsl255.
    CPrecompiledColorExpressionHSL(CPrecompiledRealPtr hue, CPrecompiledRealPtr saturation,
                                   CPrecompiledRealPtr lightness, bool scale255)
        : CPrecompiledColorOfReals(std::move(hue), std::move(saturation), std::move(lightness)),
          m_scale255(scale255)
    {
    }
    int32_t Evaluate(CMultiVarTable& tables) const override;
    bool IsScaled255() const { return m_scale255; }

private:
    bool m_scale255;
};

// The colour value functions getred ... getcolorcomplexity (ValueInt is getint).
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionValueRed, CPrecompiledRealOfColor, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionValueGreen, CPrecompiledRealOfColor, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionValueBlue, CPrecompiledRealOfColor, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionValueHue, CPrecompiledRealOfColor, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionValueSaturation, CPrecompiledRealOfColor, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionValueLightness, CPrecompiledRealOfColor, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionValueRed255, CPrecompiledRealOfColor, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionValueGreen255, CPrecompiledRealOfColor, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionValueBlue255, CPrecompiledRealOfColor, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionValueHue255, CPrecompiledRealOfColor, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionValueSaturation255, CPrecompiledRealOfColor,
                         double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionValueLightness255, CPrecompiledRealOfColor,
                         double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionValueInt, CPrecompiledRealOfColor, double)
VX_PRECOMPILED_OPERATION(CPrecompiledRealExpressionValueColorComplexity, CPrecompiledRealOfColor,
                         double)
