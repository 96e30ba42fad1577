// The tree rules of the plot box, the plot items and the slide (whose children are plot boxes),
// in the order that elements/TreeRules.cpp writes out for every element class.

#include "treatment/elements/SlideShow.h"
#include "treatment/elements/TreeRuleParts.h"
#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"

// ---- Plot box -----------------------------------------------------------------------------------

bool EEXPlotWindow::CanContain(const EEXStageTreeItem& child) const
{
    return Is<EEXPlotItem>(child) || Is<EEXOnOffTrigger>(child);
}

bool EEXPlotWindow::CanInsertBetween(const EEXStageTreeItem& child,
                                     const EEXStageTreeItem* previous,
                                     const EEXStageTreeItem* next) const
{
    // Keeps the plot items together behind the triggers. With triggers T1, T2 and item P1, a new
    // item fits between T2 and P1 or at the end, but not between T1 and T2.
    if (Is<EEXPlotItem>(child))
        return Is<EEXPlotItem>(previous) || next == nullptr || Is<EEXPlotItem>(next);
    // For a trigger only the element before it counts.
    if (Is<EEXOnOffTrigger>(child))
        return TriggerGoesFirst(previous);
    return false;
}

// ---- Slides -------------------------------------------------------------------------------------

bool EEXSlide::CanContain(const EEXStageTreeItem& child) const { return Is<EEXPlotWindow>(child); }

bool EEXSlide::CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                                const EEXStageTreeItem*) const
{
    // The next element is ignored: a slide holds plot boxes only, so whatever follows is one too.
    return Is<EEXPlotWindow>(child) && NoneOr<EEXPlotWindow>(previous);
}

// ---- Plot items ---------------------------------------------------------------------------------

bool EEXPlotItem::CanContain(const EEXStageTreeItem& child) const
{
    // The narrow default for plot items; kinds that hold other children override it.
    return Is<EEXPlotInput>(child);
}

bool EEXPlotGraph::CanContain(const EEXStageTreeItem& child) const
{
    // Widens the default from plot inputs to every kind of plot item.
    return Is<EEXPlotItem>(child);
}

bool EEXPlotInput::CanContain(const EEXStageTreeItem& child) const
{
    // Replaces the default without calling it; CanInsertBetween uses the matching helper, so the
    // two must change together.
    return CanContainCheckersThenPrograms(child);
}

bool EEXPlotInput::CanInsertBetween(const EEXStageTreeItem& child, const EEXStageTreeItem* previous,
                                    const EEXStageTreeItem* next) const
{
    return CanInsertCheckersThenPrograms(child, previous, next);
}
