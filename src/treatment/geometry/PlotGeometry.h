#pragma once
// The rules by which a plot box's items become pixels: the mapping of world coordinates to the
// pixels of the box's coordinate area, and the shapes of lines with arrowheads, pies, points
// (polygons or stars) and rectangles. The server draws no plot; these are the rules that the
// drawing side follows, as plain functions of evaluated numbers. The plot items evaluate their
// compiled settings and hand the numbers to them (PlotItems.h).
//
// Invariants: no computed number reaches an int without TruncToPixel (PixelGeometry.h), so a
// value that is not a number, an infinity or a huge value saturates instead of being converted
// undefined; a division by zero (a zero scale, a zero start of a logarithmic axis, a zero corner
// count) is never made: its quotient counts as not computed, which moves no pixel and gives no
// length; a point has at most kMaxPlotPointCorners corners.

#include "treatment/geometry/PixelGeometry.h"

#include <cstdint>
#include <optional>
#include <vector>

// How a drawn plot box maps world coordinates to pixels; supplied by the drawing side, one per
// drawn box. Pixel columns grow to the right and rows downward; world y grows upward.
struct PlotMapping {
    // The axes are logarithmic (natural logarithm).
    int32_t xLogarithmic = 0;
    int32_t yLogarithmic = 0;
    // The world coordinates shown at the pixels xPixelStart and yPixelStart.
    double xStart = 0.0;
    double yStart = 0.0;
    int32_t xPixelStart = 0;
    int32_t yPixelStart = 0;
    // World units per pixel (logarithm units on a logarithmic axis).
    double xUnitsPerPixel = 1.0;
    double yUnitsPerPixel = 1.0;
};

// The pixel column of world x: xPixelStart + trunc((x - xStart) / xUnitsPerPixel), or with a
// logarithmic axis xPixelStart + trunc(ln(x / xStart) / xUnitsPerPixel).
int32_t MapPlotX(const PlotMapping& mapping, double x);
// The pixel row of world y: yPixelStart - trunc((y - yStart) / yUnitsPerPixel), or with a
// logarithmic axis yPixelStart - trunc(ln(y / yStart) / yUnitsPerPixel).
int32_t MapPlotY(const PlotMapping& mapping, double y);
CPixelPoint MapPlotPoint(const PlotMapping& mapping, double x, double y);

// trunc(|length / unitsPerPixel|): a world length in pixels, not mapped logarithmically (the
// radii of a pie).
int32_t PlotPixelLength(double length, double unitsPerPixel);

// A line on the screen: its end points and the corners of the arrowheads, triangles with their
// tips at the ends (P1, A1, B1 and P2, A2, B2). The corners of an arrowhead that does not exist
// are left as they are.
struct CPlotLineGeometry {
    CPixelPoint p1;
    CPixelPoint p2;
    bool hasArrow1 = false;
    CPixelPoint a1;
    CPixelPoint b1;
    bool hasArrow2 = false;
    CPixelPoint a2;
    CPixelPoint b2;
};

// The line from (x1, y1) to (x2, y2). Its direction in pixels is v = trunc((x2 - x1) × 10 /
// xUnitsPerPixel), w = trunc((y2 - y1) × 10 / yUnitsPerPixel) (world differences, also on
// logarithmic axes), the unit vector (c, d) = (v, -w) / |(v, w)|, or (1, 0) when v = w = 0.
// An arrowhead exists when its size was given (arrowGiven) and half the arrow width, h, is
// greater than 0; with E its size: A1 = P1 + (trunc(E·c − h·d), trunc(h·c + E·d)),
// B1 = P1 + (trunc(E·c + h·d), trunc(E·d − h·c)); with F the second size:
// A2 = P2 − (trunc(F·c − h·d), trunc(F·d + h·c)), B2 = P2 − (trunc(F·c + h·d), trunc(F·d − h·c)).
void ComputePlotLineShape(const PlotMapping& mapping, double x1, double y1, double x2, double y2,
                          bool arrow1Given, double arrowSize1, bool arrow2Given, double arrowSize2,
                          double arrowWidth, CPlotLineGeometry& line);

// The most corners a point shape has: more are not told apart from a circle.
constexpr int32_t kMaxPlotPointCorners = 1000;

// The corner offsets (pixels from the point's centre) of a point shape of numEdges corners
// (rounded, at most kMaxPlotPointCorners), the first at the angle startAt (degrees), at the
// distance size: corner i lies at the angle i × 2π / numEdges + startAt × π / 180, at
// (trunc(cos × size + 0.5), trunc(sin × size + 0.5)); rows grow downward, so growing angles
// turn clockwise. A polygon repeats its first corner at the end to close it; a star has one
// ray per corner. No corner at all when numEdges is not a number or rounds to less than 1.
void ComputePlotPointCorners(double numEdges, double startAt, double size, bool isStar,
                             std::vector<int32_t>& xOffsets, std::vector<int32_t>& yOffsets);

// The two world edges of a rectangle on one axis from those of its centre, size, low edge and
// high edge that are set: low = the low edge; else centre − size × 0.5, or 2 × centre − high
// without size; else high − size. high likewise (centre + size × 0.5, 2 × centre − low,
// low + size). False when an edge needs a value that is not set.
bool ComputePlotRectSpan(std::optional<double> centre, std::optional<double> size,
                         std::optional<double> low, std::optional<double> high, double& lowEdge,
                         double& highEdge);
