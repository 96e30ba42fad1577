// The world-to-pixel rules of plot boxes and the shapes of their items, as plain functions.

#include "treatment/geometry/PlotGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace {
// Pins down the plain functions that turn world coordinates of a plot box into pixels and lay out
// lines, arrowheads, point shapes and rectangle edges. Two helpers supply the mappings, a third
// gathers a point shape's two coordinate lists into pairs, and the tests compare exact integers,
// mostly row by row from tables. Infinite and not-a-number inputs run through the same checks,
// because converting such a double to int32_t is undefined in C++: the functions have to saturate,
// give 0 or stay at the start pixel instead.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
const double kNan = std::nan("");

// World x from -100 at column 10, half a unit per pixel; world y 0 at row 300, two units per
// pixel.
PlotMapping LinearMapping()
{
    PlotMapping mapping;
    mapping.xStart = -100;
    mapping.xPixelStart = 10;
    mapping.xUnitsPerPixel = 0.5;
    mapping.yStart = 0;
    mapping.yPixelStart = 300;
    mapping.yUnitsPerPixel = 2;
    return mapping;
}

// One pixel per world unit, the origin at pixel (0, 0).
PlotMapping UnitMapping()
{
    // The start members keep their defaults, and the expected shapes rely on these being 0 and
    // linear: world (0, 100) lands on pixel (0, -100), since rows grow downward.
    PlotMapping mapping;
    mapping.xUnitsPerPixel = 1;
    mapping.yUnitsPerPixel = 1;
    return mapping;
}

using Offsets = std::vector<std::pair<int32_t, int32_t>>;

// Gives the corner offsets as (x, y) pairs, so that a whole shape can be compared with one literal
// list.
Offsets Corners(double numEdges, double startAt, double size, bool isStar)
{
    // Both lists start with a leftover 99. A shape without corners must therefore come back with
    // size 0, which shows that the function replaces the content of the lists and does not append
    // to it.
    std::vector<int32_t> xs{99};
    std::vector<int32_t> ys{99};
    ComputePlotPointCorners(numEdges, startAt, size, isStar, xs, ys);
    EXPECT_EQ(xs.size(), ys.size());
    Offsets corners;
    for (size_t i = 0; i < xs.size(); ++i)
        corners.emplace_back(xs[i], ys[i]);
    return corners;
}
}  // namespace

// Each axis is mapped as start pixel plus or minus trunc((value - start) / units per pixel). For x
// = 0 that is 100 / 0.5 = 200 columns, so column 210; for y = 10 it is 10 / 2 = 5 rows up, so row
// 295.
TEST(PlotGeometry, WorldCoordinatesMapToPixels)
{
    struct Case {
        const char* what;
        PlotMapping mapping;
        double x, y;
        int32_t column, row;
    };
    // On a logarithmic axis the units per pixel count natural logarithms. With a start of 1, the
    // value e is 1 / 0.01 = 100 columns right of column 10 and 1 / 0.1 = 10 rows above row 300,
    // hence (110, 290).
    PlotMapping logarithmic = LinearMapping();
    logarithmic.xLogarithmic = 1;
    logarithmic.xStart = 1;
    logarithmic.xUnitsPerPixel = 0.01;
    logarithmic.yLogarithmic = 1;
    logarithmic.yStart = 1;
    logarithmic.yUnitsPerPixel = 0.1;
    // Zero units per pixel would divide by zero; the expected result is the start pixel for
    // whatever value is mapped.
    PlotMapping flat = LinearMapping();
    flat.xUnitsPerPixel = 0;
    flat.yUnitsPerPixel = 0;
    // Only the x start is 0 here. Its logarithm is minus infinity, yet the column has to stay at
    // 10, unlike the value 0 on an axis with a valid start, which saturates at kIntMin.
    PlotMapping zeroStart = logarithmic;
    zeroStart.xStart = 0;
    const Case cases[] = {
        {"x 0", LinearMapping(), 0, 0, 210, 300},
        {"trunc(-1.4) is -1", LinearMapping(), -100.7, 0, 9, 300},
        {"rows grow downward", LinearMapping(), -100, 10, 10, 295},
        {"below the start", LinearMapping(), -100, -10, 10, 305},
        {"rows truncate", LinearMapping(), -100, 1.5, 10, 300},
        {"natural logarithm", logarithmic, std::exp(1.0), std::exp(1.0), 110, 290},
        {"log of the start", logarithmic, 1, 1, 10, 300},
        {"zero scale moves nothing", flat, 1000, -1000, 10, 300},
        {"zero start of a log axis", zeroStart, 5, 1, 10, 300},
        {"log of a negative value", logarithmic, -1, 1, 10, 300},
        {"log of 0", logarithmic, 0, 1, kIntMin, 300},
        {"huge values saturate", LinearMapping(), 1e300, 1e300, kIntMax, kIntMin},
        {"infinities saturate", LinearMapping(), -kInf, -kInf, kIntMin, kIntMax},
        {"not a number stays at the start", LinearMapping(), kNan, kNan, 10, 300},
    };
    for (const Case& c : cases) {
        // The combined function and the two single-axis functions must agree for each case, so a
        // change to one of them has to be made in the others too.
        EXPECT_EQ(MapPlotPoint(c.mapping, c.x, c.y), (CPixelPoint{c.column, c.row})) << c.what;
        EXPECT_EQ(MapPlotX(c.mapping, c.x), c.column) << c.what;
        EXPECT_EQ(MapPlotY(c.mapping, c.y), c.row) << c.what;
    }
}

// A length is the truncated absolute quotient: -20 / 0.5 gives 40 and 10 / 3 gives 3. No start
// value takes part, so the sign of the world length is lost.
TEST(PlotGeometry, PixelLengthsAreAbsoluteAndNeverDivideByZero)
{
    EXPECT_EQ(PlotPixelLength(-20, 0.5), 40);
    EXPECT_EQ(PlotPixelLength(10, 3), 3);
    // A zero scale gives length 0, not the saturated value that an infinite quotient would
    // produce.
    EXPECT_EQ(PlotPixelLength(10, 0), 0);
    EXPECT_EQ(PlotPixelLength(kNan, 1), 0);
    EXPECT_EQ(PlotPixelLength(kInf, 1), kIntMax);
}

// With (c, d) as the unit direction on the screen, the corners at the first end are p1 + size ×
// (c, d) ± half width × (-d, c); at the second end the size is subtracted. For width 5 the
// sideways offset of 2.5 is truncated to 2, hence (10, 2) and (10, -2).
TEST(PlotGeometry, LinesHaveArrowheadsAtTheirEnds)
{
    struct Case {
        const char* what;
        double x1, y1, x2, y2;
        bool arrow1Given;
        double size1;
        bool arrow2Given;
        double size2;
        double width;
        CPlotLineGeometry expected;
    };
    // A marker that no expected arrowhead corner equals. Finding it again after the call proves
    // that corners are left alone when their arrowhead is absent.
    const CPixelPoint untouched{-7, -7};
    // An arrowhead needs a given size and a usable width: a width of 0 or one that is not a number
    // drops both heads, while the end points are still computed. The second end swaps the sideways
    // signs, so going up, a1 is (2, -10) but a2 is (-2, -80).
    const Case cases[] = {
        // Along x: (c, d) = (1, 0); half width 2.5.
        {"to the right",
         0,
         0,
         100,
         0,
         true,
         10,
         true,
         10,
         5,
         {{0, 0}, {100, 0}, true, {10, 2}, {10, -2}, true, {90, -2}, {90, 2}}},
        // Up in the world, up on the screen: (c, d) = (0, -1).
        {"upward",
         0,
         0,
         0,
         100,
         true,
         10,
         true,
         20,
         5,
         {{0, 0}, {0, -100}, true, {2, -10}, {-2, -10}, true, {-2, -80}, {2, -80}}},
        // No direction: (1, 0).
        {"a point",
         5,
         5,
         5,
         5,
         true,
         4,
         false,
         0,
         6,
         {{5, -5}, {5, -5}, true, {9, -2}, {9, -8}, false, untouched, untouched}},
        {"no width, no arrowheads",
         0,
         0,
         100,
         0,
         true,
         10,
         true,
         10,
         0,
         {{0, 0}, {100, 0}, false, untouched, untouched, false, untouched, untouched}},
        {"sizes not given",
         0,
         0,
         100,
         0,
         false,
         10,
         false,
         10,
         5,
         {{0, 0}, {100, 0}, false, untouched, untouched, false, untouched, untouched}},
        {"a width that is not a number",
         0,
         0,
         100,
         0,
         true,
         10,
         true,
         10,
         kNan,
         {{0, 0}, {100, 0}, false, untouched, untouched, false, untouched, untouched}},
    };
    for (const Case& c : cases) {
        CPlotLineGeometry line;
        // Preset before the call, since the corners are compared even where no arrowhead is
        // expected.
        line.a1 = line.b1 = line.a2 = line.b2 = untouched;
        ComputePlotLineShape(UnitMapping(), c.x1, c.y1, c.x2, c.y2, c.arrow1Given, c.size1,
                             c.arrow2Given, c.size2, c.width, line);
        EXPECT_EQ(line.p1, c.expected.p1) << c.what;
        EXPECT_EQ(line.p2, c.expected.p2) << c.what;
        EXPECT_EQ(line.hasArrow1, c.expected.hasArrow1) << c.what;
        EXPECT_EQ(line.a1, c.expected.a1) << c.what;
        EXPECT_EQ(line.b1, c.expected.b1) << c.what;
        EXPECT_EQ(line.hasArrow2, c.expected.hasArrow2) << c.what;
        EXPECT_EQ(line.a2, c.expected.a2) << c.what;
        EXPECT_EQ(line.b2, c.expected.b2) << c.what;
    }
}

TEST(PlotGeometry, LinesOfUncomputedValuesStayDefined)
{
    PlotMapping flat = UnitMapping();
    flat.xUnitsPerPixel = 0;
    // The x values 0 and 10 fall on the same column under the zero scale, so the line shrinks to
    // one pixel.
    CPlotLineGeometry line;
    // A zero scale gives no direction along x: the arrowhead points along (1, 0) all the same.
    ComputePlotLineShape(flat, 0, 0, 10, 0, true, 1e300, true, kNan, 4, line);
    EXPECT_EQ(line.p1, (CPixelPoint{0, 0}));
    // The size 1e300 saturates along x while the half width of 4 / 2 = 2 still shows along y: one
    // extreme coordinate must not spoil the other.
    EXPECT_EQ(line.a1, (CPixelPoint{kIntMax, 2}));
    EXPECT_EQ(line.b1, (CPixelPoint{kIntMax, -2}));
    // A size that is no number moves no corner away from the end point.
    EXPECT_EQ(line.a2, (CPixelPoint{0, 0}));
    EXPECT_EQ(line.b2, (CPixelPoint{0, 0}));
}

// Corner i lies at the start angle plus i × 360 / numEdges degrees. A polygon repeats its first
// corner at the end to close the outline; a star lists each corner once. For three corners, 120°
// gives x = trunc(-5 + 0.5) = -4 and y = trunc(8.66 + 0.5) = 9.
TEST(PlotGeometry, PointShapesArePolygonsOrStars)
{
    // Each offset is trunc(value + 0.5): cos 45° × 5 = 3.54 gives 4, -3.54 gives -3.
    EXPECT_EQ(Corners(4, 45, 5, false), (Offsets{{4, 4}, {-3, 4}, {-3, -3}, {4, -3}, {4, 4}}));
    EXPECT_EQ(Corners(4, 45, 5, true), (Offsets{{4, 4}, {-3, 4}, {-3, -3}, {4, -3}}));
    EXPECT_EQ(Corners(3, 0, 10, true), (Offsets{{10, 0}, {-4, 9}, {-4, -8}}));
    // 2.6 corners round to 3, but the step divides by 2.6.
    EXPECT_EQ(Corners(2.6, 0, 10, true).size(), 3u);
    // The step is 360 / 2.6 = 138.46°, so x is trunc(-7.49 + 0.5) = -6 and y is trunc(6.63 + 0.5)
    // = 7. A step of 120° would give (-4, 9).
    EXPECT_EQ(Corners(2.6, 0, 10, true)[1], (std::pair<int32_t, int32_t>{-6, 7}));
    // Growing angles turn clockwise on the screen (rows grow downward).
    EXPECT_EQ(Corners(4, 0, 10, true)[1], (std::pair<int32_t, int32_t>{0, 10}));
}

TEST(PlotGeometry, PointCornerCountsAreClampedAndNeverDivideByZero)
{
    struct Case {
        double numEdges;
        size_t polygonCorners;
        size_t starCorners;
    };
    // The count is rounded to the nearest whole number and held between 0 and 1000: 0.4 gives no
    // corner, 0.5 gives one, 999.6 gives 1000. A polygon has one entry more for closing, except
    // that zero corners stay zero entries.
    const Case cases[] = {
        {0, 0, 0},     {0.4, 0, 0}, {0.5, 2, 1},         {-3, 0, 0},        {kNan, 0, 0},
        {-kInf, 0, 0}, {1, 2, 1},   {999.6, 1001, 1000}, {1e9, 1001, 1000}, {kInf, 1001, 1000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Corners(c.numEdges, 0, 5, false).size(), c.polygonCorners) << c.numEdges;
        EXPECT_EQ(Corners(c.numEdges, 0, 5, true).size(), c.starCorners) << c.numEdges;
    }
    // A size or start angle that is no number gives offsets, never an undefined conversion.
    for (const auto& [x, y] : Corners(4, kNan, 5, false))
        EXPECT_TRUE(x == 0 && y == 0);
    // At angle 0 the sine is 0, and 0 times infinity is not a number, which becomes offset 0; the
    // other products are infinite and saturate. The condition accepts these outcomes without
    // fixing which corner gets which.
    for (const auto& [x, y] : Corners(4, 0, kInf, true))
        EXPECT_TRUE(x == kIntMax || x == kIntMin || x == 0 || y == kIntMax || y == kIntMin);
}

// Two known settings out of four determine the span. Centre 0 with high edge 5 mirrors to low edge
// -5; low edge 1 with size 4 gives high edge 5; high edge 3 with size 4 gives low edge -1.
TEST(PlotGeometry, RectangleEdgesComeFromTheGivenSettings)
{
    struct Case {
        const char* what;
        std::optional<double> centre, size, low, high;
        bool found;
        double lowEdge, highEdge;
    };
    const auto none = std::nullopt;
    // When both edges are given they take precedence over centre and size, so 100 and 100 have no
    // influence beside 1 and 3. A single setting is not enough and must report false.
    const Case cases[] = {
        {"centre and size", 0, 10, none, none, true, -5, 5},
        {"centre and high edge", 0, none, none, 5, true, -5, 5},
        {"centre and low edge", 2, none, 1, none, true, 1, 3},
        {"both edges", none, none, 1, 3, true, 1, 3},
        {"low edge and size", none, 4, 1, none, true, 1, 5},
        {"high edge and size", none, 4, none, 3, true, -1, 3},
        {"more than two: the edges win", 100, 100, 1, 3, true, 1, 3},
        {"centre only", 2, none, none, none, false, 0, 0},
        {"size only", none, 4, none, none, false, 0, 0},
        {"low edge only", none, none, 1, none, false, 0, 0},
        {"nothing", none, none, none, none, false, 0, 0},
    };
    for (const Case& c : cases) {
        // The edges are compared after a failed call as well, so they must still be 0 when no span
        // was found.
        double low = 0;
        double high = 0;
        EXPECT_EQ(ComputePlotRectSpan(c.centre, c.size, c.low, c.high, low, high), c.found)
            << c.what;
        EXPECT_EQ(low, c.lowEdge) << c.what;
        EXPECT_EQ(high, c.highEdge) << c.what;
    }
}
