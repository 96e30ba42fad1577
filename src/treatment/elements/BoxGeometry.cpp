// Where a box stands on a subject's screen. A screen's boxes are placed one after the other in
// the free rectangle that the boxes before them left: on each axis a box has a near distance, a
// size and a far distance, each a geometry text (an expression followed by "p" for pixels or
// "%" for a share of the free extent, or "0"), and its cut flags take the part of the free
// rectangle beside it away from the boxes after it.
//
// The server lays out no screen itself; these are the rules that a box's geometry follows on
// the subjects' screens. A geometry text that does not evaluate to a finite number counts as
// not given, so the placement only ever uses computed values.

#include "calc/lang/BuiltinSemantics.h"
#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/values/Value.h"
#include "treatment/geometry/PixelGeometry.h"
#include "treatment/elements/Window.h"

#include <cmath>

std::unique_ptr<CCalcExpression> EEXWindow::ParseGeometryValue(const std::string& text,
                                                               std::string& unit)
{
    unit.clear();
    std::string value = StringTrim(text);
    if (value.empty())
        return nullptr;
    if (value == "0")
        return std::unique_ptr<CCalcExpression>(ParseExpression(value));
    unit = value.substr(value.size() - 1);
    value.pop_back();
    if (unit != "p" && unit != "%")
        return nullptr;
    return std::unique_ptr<CCalcExpression>(ParseExpression(value));
}

bool EEXWindow::EvaluateGeometryValue(int32_t extent, const std::string& text, int32_t& pixels,
                                      CMultiVarTable& tables)
{
    std::string unit;
    const std::unique_ptr<CCalcExpression> expression = ParseGeometryValue(text, unit);
    if (!expression)
        return false;
    CValueReal result(0.0);
    expression->Evaluate(tables, result);
    const double value = result.GetValue();
    if (!std::isfinite(value))
        return false;
    if (unit == "%") {
        pixels = TruncToPixel(static_cast<double>(extent) * value / 100.0);
        return true;
    }
    if (unit == "p") {
        pixels = TruncToPixel(std::floor(value + 0.5));
        return true;
    }
    if (value != 0.0)
        return false;
    pixels = 0;
    return true;
}

void EEXWindow::PlaceBox(int32_t nearEdge, int32_t farEdge, const std::string& nearText,
                         const std::string& sizeText, const std::string& farText, int32_t& start,
                         int32_t& end, CMultiVarTable& tables) const
{
    // Sums and differences of int32 pixels are taken in 64 bits; a product of two of them in
    // double precision. The results saturate to int32.
    const int64_t a = nearEdge;
    const int64_t b = farEdge;
    const int64_t extent = b - a;
    const int32_t extentPixels = TruncToPixel(static_cast<double>(extent));
    int32_t near = 0;
    int32_t size = 0;
    int32_t far = 0;
    const bool hasNear =
        !nearText.empty() && EvaluateGeometryValue(extentPixels, nearText, near, tables);
    const bool hasSize =
        !sizeText.empty() && EvaluateGeometryValue(extentPixels, sizeText, size, tables);
    const bool hasFar =
        !farText.empty() && EvaluateGeometryValue(extentPixels, farText, far, tables);
    const int64_t n = near;
    const int64_t s = size;
    const int64_t f = far;

    int64_t first = a;
    int64_t last = b;
    if (hasNear && hasSize && hasFar) {
        // Proportions: only the sum and the whole factor q matter.
        const int64_t sum = n + s + f;
        if (sum >= 1) {
            const int64_t q = extent / sum;
            start = TruncToPixel(static_cast<double>(a) + static_cast<double>(n) * double(q));
            end = TruncToPixel(static_cast<double>(b) - static_cast<double>(f) * double(q));
            return;
        }
    } else if (hasNear && hasSize) {
        first = a + n;
        last = a + n + s;
    } else if (hasNear) {
        first = a + n;
        last = hasFar ? b - f : b;
    } else if (hasSize && hasFar) {
        first = b - f - s;
        last = b - f;
    } else if (hasSize) {
        // Centred; the halving truncates toward zero.
        const int64_t margin = (extent - s) / 2;
        first = a + margin;
        last = b - margin;
    } else if (hasFar) {
        last = b - f;
    }
    start = TruncToPixel(static_cast<double>(first));
    end = TruncToPixel(static_cast<double>(last));
}

CPixelRect EEXWindow::CutRemainingRect(CPixelRect& remaining, CMultiVarTable& tables) const
{
    CPixelRect box;
    PlaceBox(remaining.left, remaining.right, left, width, right, box.left, box.right, tables);
    PlaceBox(remaining.top, remaining.bottom, top, height, bottom, box.top, box.bottom, tables);
    if (cutleft)
        remaining.left = box.right;
    if (cutright)
        remaining.right = box.left;
    if (cuttop)
        remaining.top = box.bottom;
    if (cutbottom)
        remaining.bottom = box.top;
    return box;
}
