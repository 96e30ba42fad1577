/*
 * Turns plot coordinates into screen pixels and works out lines with arrowheads, point markers and
 * rectangle spans. The mapping functions divide a world distance by the units per pixel and move
 * the axis's start pixel by the result. A division by zero yields NaN, which travels through the
 * arithmetic until TruncToPixel makes it 0 or OffsetPixel ignores it.
 */
#include "treatment/geometry/PlotGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kNotComputed = std::numeric_limits<double>::quiet_NaN();
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

// a / b, or not computed when b is 0.
double Quotient(double a, double b) { return b == 0.0 ? kNotComputed : a / b; }

// The pixel distance of a world coordinate from the start of its axis.
double AxisOffset(double value, double start, double unitsPerPixel, bool logarithmic)
{
    // With the natural logarithm, unitsPerPixel counts log units: from 1 to 100 at 0.01 per pixel
    // is 4.605 / 0.01, truncated to 460 pixels. A negative ratio gives NaN, so the point stays at
    // the axis start.
    const double units = logarithmic ? std::log(Quotient(value, start)) : value - start;
    return Quotient(units, unitsPerPixel);
}

CPixelPoint Offset(const CPixelPoint& point, double dx, double dy)
{
    return {OffsetPixel(point.x, dx), OffsetPixel(point.y, dy)};
}
}  // namespace

int32_t MapPlotX(const PlotMapping& mapping, double x)
{
    return OffsetPixel(mapping.xPixelStart, AxisOffset(x, mapping.xStart, mapping.xUnitsPerPixel,
                                                       mapping.xLogarithmic != 0));
}

int32_t MapPlotY(const PlotMapping& mapping, double y)
{
    // Rows grow downward: the truncated distance is subtracted.
    const double offset = std::trunc(
        AxisOffset(y, mapping.yStart, mapping.yUnitsPerPixel, mapping.yLogarithmic != 0));
    return OffsetPixel(mapping.yPixelStart, -offset);
}

CPixelPoint MapPlotPoint(const PlotMapping& mapping, double x, double y)
{
    return {MapPlotX(mapping, x), MapPlotY(mapping, y)};
}

int32_t PlotPixelLength(double length, double unitsPerPixel)
{
    return TruncToPixel(std::fabs(Quotient(length, unitsPerPixel)));
}

void ComputePlotLineShape(const PlotMapping& mapping, double x1, double y1, double x2, double y2,
                          bool arrow1Given, double arrowSize1, bool arrow2Given, double arrowSize2,
                          double arrowWidth, CPlotLineGeometry& line)
{
    line.p1 = MapPlotPoint(mapping, x1, y1);
    line.p2 = MapPlotPoint(mapping, x2, y2);
    // Measuring in tenths of a pixel keeps the direction of very short lines: half a pixel still
    // counts as 5.
    const double v = TruncToPixel(Quotient((x2 - x1) * 10, mapping.xUnitsPerPixel));
    const double w = TruncToPixel(Quotient((y2 - y1) * 10, mapping.yUnitsPerPixel));
    const double length = std::sqrt(v * v + w * w);
    // (c, d) is the unit vector from p1 to p2 on the screen, d negated because rows grow downward.
    // A zero length points right instead of dividing by zero.
    const double c = length == 0.0 ? 1.0 : v / length;
    const double d = length == 0.0 ? 0.0 : -w / length;
    const double h = arrowWidth * 0.5;
    line.hasArrow1 = arrow1Given && h > 0;
    line.hasArrow2 = arrow2Given && h > 0;
    if (line.hasArrow1) {
        const double e = arrowSize1;
        // The corners lie arrowSize1 along the line from the tip p1 and half the width to either
        // side: size 10 and width 6 on a line to the right give offsets (10, 3) and (10, -3).
        line.a1 = Offset(line.p1, e * c - h * d, h * c + e * d);
        line.b1 = Offset(line.p1, e * c + h * d, e * d - h * c);
    }
    if (line.hasArrow2) {
        const double f = arrowSize2;
        // The same shape turned round, since this head reaches back from p2 towards p1.
        line.a2 = Offset(line.p2, -std::trunc(f * c - h * d), -std::trunc(f * d + h * c));
        line.b2 = Offset(line.p2, -std::trunc(f * c + h * d), -std::trunc(f * d - h * c));
    }
}

void ComputePlotPointCorners(double numEdges, double startAt, double size, bool isStar,
                             std::vector<int32_t>& xOffsets, std::vector<int32_t>& yOffsets)
{
    xOffsets.clear();
    yOffsets.clear();
    // Halves round up, so 4.5 gives 5 edges; the cap bounds the arrays even for an infinite count.
    const int32_t edges = std::min(TruncToPixel(numEdges + 0.5), kMaxPlotPointCorners);
    if (std::isnan(numEdges) || edges < 1)
        return;
    // A polygon closes by repeating its first corner.
    const int32_t corners = isStar ? edges : edges + 1;
    xOffsets.resize(size_t(corners));
    yOffsets.resize(size_t(corners));
    // The step divides by the corner count as given, not as rounded.
    const double step = kTwoPi / numEdges;
    const double start = startAt * kPi / 180;
    for (int32_t i = 0; i < corners; ++i) {
        const double angle = i * step + start;
        xOffsets[size_t(i)] = TruncToPixel(std::cos(angle) * size + 0.5);
        yOffsets[size_t(i)] = TruncToPixel(std::sin(angle) * size + 0.5);
    }
}

bool ComputePlotRectSpan(std::optional<double> centre, std::optional<double> size,
                         std::optional<double> low, std::optional<double> high, double& lowEdge,
                         double& highEdge)
{
    // One edge from the others; sign -1 for the low edge, +1 for the high one.
    const auto edge = [&](std::optional<double> own, std::optional<double> other,
                          double sign) -> std::optional<double> {
        // A given edge wins over centre and size. Centre 5 and size 4 give 3 and 7; centre 5 and
        // high 8 mirror to low 2.
        if (own)
            return own;
        if (centre) {
            if (size)
                return *centre + sign * *size * 0.5;
            if (other)
                return 2 * *centre - *other;
            return std::nullopt;
        }
        if (other && size)
            return *other + sign * *size;
        return std::nullopt;
    };
    const std::optional<double> lowValue = edge(low, high, -1.0);
    const std::optional<double> highValue = edge(high, low, 1.0);
    // One missing edge fails the whole span and leaves both outputs untouched.
    if (!lowValue || !highValue)
        return false;
    lowEdge = *lowValue;
    highEdge = *highValue;
    return true;
}
