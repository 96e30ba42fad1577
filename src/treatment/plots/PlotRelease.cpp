// The release of the compiled forms of the plot box and the plot items, in the order that
// elements/ElementRelease.cpp writes out for every element class.

#include "calc/lang/PrecompiledExpression.h"
#include "calc/lang/VarTableCursor.h"
#include "calc/lang/statements/CalcProgram.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"

// ---- Plot box -----------------------------------------------------------------------------------

void EEXPlotWindow::ReleasePrecompiled()
{
    // The box part is released first; m_plotItems belongs to this class, so the base call does not
    // reach it.
    EEXWindow::ReleasePrecompiled();
    m_plotItems.ReleasePrecompiled();
}

// ---- Plot items ---------------------------------------------------------------------------------

void EEXPlotItem::ReleasePrecompiled()
{
    // Marks the item as uncompiled along with dropping its compiled forms, so the flag never
    // claims forms that are gone.
    SetPrecompiled(false);
    m_compiledDisplayCondition.reset();
    // Each child releases itself in turn, so the call runs down the whole subtree.
    m_children.ReleasePrecompiled();
}

void EEXPlotGraph::ReleasePrecompiled()
{
    EEXPlotItem::ReleasePrecompiled();
    m_compiledConnectionColor.reset();
    m_compiledConnectionWidth.reset();
    m_compiledFillColor.reset();
    // The cursor goes together with the expressions compiled beside it.
    m_cursor.reset();
}

void EEXPlotInput::ReleasePrecompiled()
{
    EEXPlotItem::ReleasePrecompiled();
    // Checkers and programs sit in lists of their own, outside m_children, so the base call leaves
    // them untouched.
    m_checkers.ReleasePrecompiled();
    m_programs.ReleasePrecompiled();
}

void EEXPlotLine::ReleasePrecompiled()
{
    EEXPlotItem::ReleasePrecompiled();
    // Assigning an empty value drops all compiled expressions at once; a member added to
    // m_compiled needs no line here.
    m_compiled = {};
}

void EEXPlotPie::ReleasePrecompiled()
{
    EEXPlotItem::ReleasePrecompiled();
    m_compiled = {};
}

void EEXPlotPoint::ReleasePrecompiled()
{
    EEXPlotItem::ReleasePrecompiled();
    m_compiled = {};
}

void EEXPlotRect::ReleasePrecompiled()
{
    EEXPlotItem::ReleasePrecompiled();
    m_compiled = {};
}

void EEXPlotText::ReleasePrecompiled()
{
    EEXPlotItem::ReleasePrecompiled();
    m_compiled = {};
}
