// The plot items' settings evaluated in a table set, and turned into pixels by the rules of
// PlotGeometry.h. Only compiled settings are evaluated: a setting without compiled form is
// absent (its getter gives the documented default, a shape that needs it is not computed).

#include "calc/lang/PrecompiledExpression.h"
#include "calc/lang/VarTableCursor.h"
#include "treatment/geometry/PlotGeometry.h"
#include "treatment/plots/PlotItems.h"

#include <cmath>

namespace {
// The value of a compiled real setting; fallback when it is absent.
double RealOr(const std::unique_ptr<CPrecompiledRealExpression>& form, CMultiVarTable& tables,
              double fallback)
{
    // The fallback stands in only for a missing form. A value that was computed is passed on as it
    // is, even 0.
    return form ? form->Evaluate(tables) : fallback;
}

// Keeps an absent setting apart from one that evaluates to 0, which RealOr with fallback 0 cannot
// do. ComputeScreenRect needs the difference, because there an absent edge is found from other
// settings.
std::optional<double> OptionalReal(const std::unique_ptr<CPrecompiledRealExpression>& form,
                                   CMultiVarTable& tables)
{
    if (!form)
        return std::nullopt;
    return form->Evaluate(tables);
}

// A line colour: black when absent; given in colour and returned.
int32_t LineColorOf(const std::unique_ptr<CPrecompiledColorExpression>& form,
                    CMultiVarTable& tables, int32_t& colour)
{
    // colour is written in both cases, so the caller need not set it beforehand.
    colour = form ? form->Evaluate(tables) : 0;
    return colour;
}

// A colour that may be absent (no fill, no connection line): false then, colour untouched.
bool OptionalColorOf(const std::unique_ptr<CPrecompiledColorExpression>& form,
                     CMultiVarTable& tables, int32_t& colour)
{
    if (!form)
        return false;
    colour = form->Evaluate(tables);
    return true;
}

// An absent form counts as false, and the null test comes first so that it is never evaluated. Any
// value other than 0 is true.
bool BooleanOf(const std::unique_ptr<CPrecompiledBooleanExpression>& form, CMultiVarTable& tables)
{
    return form && form->Evaluate(tables) != 0;
}
}  // namespace

// ---- Graph --------------------------------------------------------------------------------------

bool EEXPlotGraph::GetConnectionColor(CMultiVarTable& tables, int32_t& colour) const
{
    return OptionalColorOf(m_compiledConnectionColor, tables, colour);
}

// Truncated, not rounded: 2.7 gives 2 and 0.9 gives 0. A result of 0 therefore does not tell
// whether the width was absent or merely small.
int32_t EEXPlotGraph::GetConnectionWidth(CMultiVarTable& tables) const
{
    return TruncToPixel(RealOr(m_compiledConnectionWidth, tables, 0.0));
}

bool EEXPlotGraph::GetFillColor(CMultiVarTable& tables, int32_t& colour) const
{
    return OptionalColorOf(m_compiledFillColor, tables, colour);
}

// ---- Line ---------------------------------------------------------------------------------------

EEXPlotLine::EEXPlotLine() = default;

// Defined here and not in the header, which only forward-declares the expression classes: a
// unique_ptr can delete its object only where the class is complete. The other kinds that hold
// compiled forms do the same.
EEXPlotLine::~EEXPlotLine() = default;

bool EEXPlotLine::ComputeScreenGeometry(CMultiVarTable& tables, const PlotMapping& mapping,
                                        CPlotLineGeometry& line) const
{
    const CCompiled& c = m_compiled;
    // Tested before anything is evaluated or written: the four forms are dereferenced below
    // without a further test, and line must stay untouched on failure. An end point has no
    // sensible fallback, unlike the arrow settings.
    if (!c.x1 || !c.y1 || !c.x2 || !c.y2)
        return false;
    // Whether an end has an arrowhead is told by its text, its size by the compiled form. A size
    // text that was not compiled is thus passed as a present arrowhead of size 0.
    ComputePlotLineShape(mapping, c.x1->Evaluate(tables), c.y1->Evaluate(tables),
                         c.x2->Evaluate(tables), c.y2->Evaluate(tables), !arrowsize1.empty(),
                         RealOr(c.arrowsize1, tables, 0.0), !arrowsize2.empty(),
                         RealOr(c.arrowsize2, tables, 0.0), RealOr(c.arrowwidth, tables, 0.0),
                         line);
    return true;
}

int32_t EEXPlotLine::GetLineColor(CMultiVarTable& tables, int32_t& colour) const
{
    return LineColorOf(m_compiled.linecolor, tables, colour);
}

int32_t EEXPlotLine::GetLineWidth(CMultiVarTable& tables) const
{
    return TruncToPixel(RealOr(m_compiled.linewidth, tables, 0.0));
}

// ---- Pie ----------------------------------------------------------------------------------------

EEXPlotPie::EEXPlotPie() = default;

EEXPlotPie::~EEXPlotPie() = default;

// Cannot fail, unlike the line and the rectangle: a pie without compiled settings is centred at
// world point (0, 0) with radii computed from 0.
void EEXPlotPie::ComputeScreenGeometry(CMultiVarTable& tables, const PlotMapping& mapping,
                                       CPixelPoint& centre, int32_t& xRadius,
                                       int32_t& yRadius) const
{
    centre =
        MapPlotPoint(mapping, RealOr(m_compiled.x, tables, 0.0), RealOr(m_compiled.y, tables, 0.0));
    // Each radius is converted with the scale of its own axis. Equal world radii therefore give an
    // ellipse on the screen when the two axes have different units per pixel.
    xRadius = PlotPixelLength(RealOr(m_compiled.xradius, tables, 0.0), mapping.xUnitsPerPixel);
    yRadius = PlotPixelLength(RealOr(m_compiled.yradius, tables, 0.0), mapping.yUnitsPerPixel);
}

void EEXPlotPie::GetAngles(CMultiVarTable& tables, double& start, double& size) const
{
    start = RealOr(m_compiled.anglestart, tables, 0.0);
    // An absent size means the full 360 degrees, not 0, so a pie with neither angle set is a whole
    // one starting at 0.
    size = RealOr(m_compiled.anglesize, tables, 360.0);
}

int32_t EEXPlotPie::GetLineColor(CMultiVarTable& tables, int32_t& colour) const
{
    return LineColorOf(m_compiled.linecolor, tables, colour);
}

int32_t EEXPlotPie::GetLineWidth(CMultiVarTable& tables) const
{
    return TruncToPixel(RealOr(m_compiled.linewidth, tables, 0.0));
}

bool EEXPlotPie::GetFillColor(CMultiVarTable& tables, int32_t& colour) const
{
    return OptionalColorOf(m_compiled.fillcolor, tables, colour);
}

// ---- Point --------------------------------------------------------------------------------------

EEXPlotPoint::EEXPlotPoint() = default;

EEXPlotPoint::~EEXPlotPoint() = default;

CPixelPoint EEXPlotPoint::MapPosition(CMultiVarTable& tables, const PlotMapping& mapping) const
{
    return MapPlotPoint(mapping, RealOr(m_compiled.x, tables, 0.0),
                        RealOr(m_compiled.y, tables, 0.0));
}

double EEXPlotPoint::GetSize(CMultiVarTable& tables) const
{
    return RealOr(m_compiled.size, tables, 0.0);
}

// Begins one walk over the corners: call this, then NextVertex until it returns false. The corner
// offsets are kept between calls and serve again as long as the three values stay the same.
void EEXPlotPoint::UpdateShape(CMultiVarTable& tables)
{
    // Reset ahead of both early returns, so that an unchanged shape is also walked again from its
    // first corner.
    m_corner = 0;
    if (!m_compiled.numedges || !m_compiled.startat || !m_compiled.size) {
        // Nothing to evaluate: no corners, and the next shape is computed anew.
        m_cornerX.clear();
        m_cornerY.clear();
        // Without this, a point cached for 4 edges, start 45 and size 5 whose forms go away and
        // come back with the same values would match the cache and keep the emptied corner lists.
        // NaN compares unequal to everything, so the match fails.
        m_shapeEdges = std::nan("");
        return;
    }
    // Evaluated on every call, since the results may change with the tables. The cache saves only
    // the computing of the corners.
    const double edges = m_compiled.numedges->Evaluate(tables);
    const double start = m_compiled.startat->Evaluate(tables);
    const double size = m_compiled.size->Evaluate(tables);
    // A value that is not a number never equals the cached one.
    if (edges == m_shapeEdges && start == m_shapeStart && size == m_shapeSize)
        return;
    m_shapeEdges = edges;
    m_shapeStart = start;
    m_shapeSize = size;
    // The corners are offsets from the centre and depend on neither position nor mapping, so
    // points at different places can share one computed shape.
    ComputePlotPointCorners(edges, start, size, isstar != 0, m_cornerX, m_cornerY);
}

bool EEXPlotPoint::NextVertex(CMultiVarTable& tables, const PlotMapping& mapping,
                              CPixelPoint& point)
{
    // Also the answer at once for a shape without corners. It stays false until UpdateShape resets
    // the cursor.
    if (m_corner >= m_cornerX.size())
        return false;
    // The position is evaluated once per walk. With four stored corners the first call maps the
    // centre, the next three reuse it and the fifth returns false; a change of record or mapping
    // during the walk has no effect on the centre.
    if (m_corner == 0)
        m_centre = MapPosition(tables, mapping);
    // Only the length of m_cornerX is tested above, so both lists must have the same length.
    point = {OffsetPixel(m_centre.x, m_cornerX[m_corner]),
             OffsetPixel(m_centre.y, m_cornerY[m_corner])};
    ++m_corner;
    return true;
}

int32_t EEXPlotPoint::GetLineColor(CMultiVarTable& tables, int32_t& colour) const
{
    return LineColorOf(m_compiled.linecolor, tables, colour);
}

int32_t EEXPlotPoint::GetLineWidth(CMultiVarTable& tables) const
{
    return TruncToPixel(RealOr(m_compiled.linewidth, tables, 0.0));
}

bool EEXPlotPoint::GetFillColor(CMultiVarTable& tables, int32_t& colour) const
{
    return OptionalColorOf(m_compiled.fillcolor, tables, colour);
}

// ---- Rectangle ----------------------------------------------------------------------------------

EEXPlotRect::EEXPlotRect() = default;

EEXPlotRect::~EEXPlotRect() = default;

// Solves the two axes separately, so one may be given by centre and size and the other by its
// edges. When the horizontal span fails, the vertical settings are not evaluated.
bool EEXPlotRect::ComputeScreenRect(CMultiVarTable& tables, const PlotMapping& mapping,
                                    CPixelRect& rect) const
{
    const CCompiled& c = m_compiled;
    double leftEdge = 0, rightEdge = 0, bottomEdge = 0, topEdge = 0;
    if (!ComputePlotRectSpan(OptionalReal(c.x, tables), OptionalReal(c.width, tables),
                             OptionalReal(c.left, tables), OptionalReal(c.right, tables), leftEdge,
                             rightEdge) ||
        !ComputePlotRectSpan(OptionalReal(c.y, tables), OptionalReal(c.height, tables),
                             OptionalReal(c.bottom, tables), OptionalReal(c.top, tables),
                             bottomEdge, topEdge))
        return false;
    // The vertical span was found as bottom and then top, while the pixel rectangle takes left,
    // top, right, bottom, so the two change places here.
    rect = {MapPlotX(mapping, leftEdge), MapPlotY(mapping, topEdge), MapPlotX(mapping, rightEdge),
            MapPlotY(mapping, bottomEdge)};
    return true;
}

int32_t EEXPlotRect::GetLineColor(CMultiVarTable& tables, int32_t& colour) const
{
    return LineColorOf(m_compiled.linecolor, tables, colour);
}

int32_t EEXPlotRect::GetLineWidth(CMultiVarTable& tables) const
{
    return TruncToPixel(RealOr(m_compiled.linewidth, tables, 0.0));
}

bool EEXPlotRect::GetFillColor(CMultiVarTable& tables, int32_t& colour) const
{
    return OptionalColorOf(m_compiled.fillcolor, tables, colour);
}

// ---- Text ---------------------------------------------------------------------------------------

EEXPlotText::EEXPlotText() = default;

EEXPlotText::~EEXPlotText() = default;

CPixelPoint EEXPlotText::MapPosition(CMultiVarTable& tables, const PlotMapping& mapping) const
{
    return MapPlotPoint(mapping, RealOr(m_compiled.x, tables, 0.0),
                        RealOr(m_compiled.y, tables, 0.0));
}

int32_t EEXPlotText::GetWidth(CMultiVarTable& tables) const
{
    return TruncToPixel(RealOr(m_compiled.width, tables, 0.0));
}

// Passed on as a real number, not truncated like the width and the font size.
double EEXPlotText::GetOrientation(CMultiVarTable& tables) const
{
    return RealOr(m_compiled.orientation, tables, 0.0);
}

// Returns the colour only, without the second output that the line colour getters have. An absent
// colour is 0, black.
int32_t EEXPlotText::GetTextColor(CMultiVarTable& tables) const
{
    return m_compiled.textcolor ? m_compiled.textcolor->Evaluate(tables) : 0;
}

// An absent font size gives 0, which the caller must be ready for.
int32_t EEXPlotText::GetFontSize(CMultiVarTable& tables) const
{
    return TruncToPixel(RealOr(m_compiled.fontsize, tables, 0.0));
}

bool EEXPlotText::IsBold(CMultiVarTable& tables) const
{
    return BooleanOf(m_compiled.bold, tables);
}

bool EEXPlotText::IsItalic(CMultiVarTable& tables) const
{
    return BooleanOf(m_compiled.italic, tables);
}

bool EEXPlotText::IsUnderline(CMultiVarTable& tables) const
{
    return BooleanOf(m_compiled.underline, tables);
}
