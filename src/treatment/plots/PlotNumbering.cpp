// The numbering of the plot box and the plot items, in the order that
// elements/ElementNumbering.cpp writes out for every element class (the clients number the same
// tree in the same order: change nothing here without changing the protocol).

#include "treatment/plots/PlotItems.h"
#include "treatment/plots/PlotWindow.h"

// ---- Plot box -----------------------------------------------------------------------------------

void EEXPlotWindow::AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index)
{
    EEXWindow::AssignIds(counter, index);
    m_plotItems.AssignIds(counter, index);
}

// ---- Plot items ---------------------------------------------------------------------------------

void EEXPlotItem::AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index)
{
    EEXStageTreeItem::AssignIds(counter, index);
    m_children.AssignIds(counter, index);
}

void EEXPlotInput::AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index)
{
    EEXPlotItem::AssignIds(counter, index);
    m_checkers.AssignIds(counter, index);
    m_programs.AssignIds(counter, index);
}
